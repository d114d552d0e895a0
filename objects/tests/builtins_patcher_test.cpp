// The built-in objects inside a patcher made from its document dictionary (the form a
// loaded document takes): object boxes made from their text, patch cords between them,
// and what reaches a recording box at the end of the chain.
#include <cstddef>

#include "builtins_support.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/legacyhelpers.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

using namespace builtins_test;

// The recording class as a box class, so that an object box can make it by name.
void register_box_recorder()
{
    static bool done = [] {
        register_box_recorder_class("builtins_test_boxrecorder", as_method(+[](symbol *) -> void * {
                                        auto *x = static_cast<Recorder *>(object_alloc(class_findbyname(
                                            gensym("box"), gensym("builtins_test_boxrecorder"))));
                                        std::snprintf(x->name, sizeof x->name, "end");
                                        return x;
                                    }));
        return true;
    }();
    (void)done;
}

class PatcherBoxes : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
        register_box_recorder();
        patcher_ = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        BuiltinsTest::TearDown();
    }
    // An object box with the text, made as the patcher makes the boxes of a document.
    object *box(const char *text)
    {
        char json[512];
        std::snprintf(json, sizeof json,
                      R"({"box": {"ruvclass": "newobj", "text": "%s", "patching_rect": [10, 10, 60, 22]}})",
                      text);
        dictionary *d = ruvtest::dictionary_from_json(json);
        if (!d) return nullptr;
        atom a, result{};
        atom_setobj(&a, d);
        long err = jpatcher_newobject(patcher_, nullptr, 1, &a, &result);
        object_free(d);
        return err ? nullptr : static_cast<object *>(atom_getobj(&result));
    }
    bool cord(object *from, long outlet, object *to, long inlet)
    {
        return jpatcher_doconnectobj(patcher_, from, outlet, to, inlet) != nullptr;
    }

    jpatcher *patcher_ = nullptr;
};

TEST_F(PatcherBoxes, AChainOfObjectBoxesConnectsAndRuns)
{
    object *plus = box("+ 1");
    object *fan = box("t i b");
    object *list = box("pack 0 0");
    object *end = box("builtins_test_boxrecorder");
    ASSERT_TRUE(plus && fan && list && end);
    ASSERT_EQ(object_classname(jbox_get_object(plus)), gensym("+"));
    ASSERT_TRUE(cord(plus, 0, fan, 0));
    ASSERT_TRUE(cord(fan, 1, list, 1));
    ASSERT_TRUE(cord(fan, 0, list, 0));
    ASSERT_TRUE(cord(list, 0, end, 0));
    atom n = A(4);
    typedmess(jbox_get_object(plus), gensym("int"), 1, &n);
    // The bang reaches the cold inlet of pack (which takes nothing from it), then 5 the left.
    EXPECT_EQ(log(), (Texts{"end list 5 0"}));
    // The operator names itself from its box's text.
    char text[ASSIST_BUFSIZE] = "";
    object_method(jbox_get_object(plus), gensym("assist"), nullptr, ASSIST_OUTLET, 0L, text);
    EXPECT_STREQ(text, "Result = Left + Right");
}

TEST_F(PatcherBoxes, SendAndReceiveBoxesOfOnePatcher)
{
    object *s = box("s builtins_patcher_bus");
    object *r = box("r builtins_patcher_bus");
    object *end = box("builtins_test_boxrecorder");
    ASSERT_TRUE(s && r && end);
    ASSERT_TRUE(cord(r, 0, end, 0));
    atom n = A(8);
    typedmess(jbox_get_object(s), gensym("int"), 1, &n);
    EXPECT_EQ(log(), (Texts{"end int 8"}));
}

TEST_F(PatcherBoxes, AFloatArgumentToAnIntegerOnlyOperatorLeavesAPlaceholder)
{
    ConsoleCapture cap;
    object *b = box("<< 1.5");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(object_classname(jbox_get_object(b)), gensym("<<"));
    ASSERT_FALSE(cap.texts().empty());
    EXPECT_EQ(cap.texts()[0], "int only");
    EXPECT_EQ(cap.rows()[0].obj, b);
}

}  // namespace

// A box tells whether its object has a method of a name, as a result atom, and the
// legacy query of object boxes reads the same answer.
TEST_F(PatcherBoxes, ABoxAnswersWhetherItsObjectUnderstandsAMessage)
{
    object *fan = box("t b i 42");
    ASSERT_NE(fan, nullptr);
    struct Case {
        const char *selector;
        long understood;
    } const cases[] = {{"bang", 1}, {"int", 1}, {"frobnicate", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector);
        atom selector, result{};
        atom_setsym(&selector, gensym(c.selector));
        ASSERT_EQ(object_method_typed(fan, gensym("understands"), 1, &selector, &result), RUV_ERR_NONE);
        EXPECT_EQ(atom_gettype(&result), atomtype_long);
        EXPECT_EQ(atom_getlong(&result), c.understood);
        EXPECT_EQ(newex_knows(fan, gensym(c.selector)), c.understood ? -1 : 0);
    }
    atom none{};
    ASSERT_EQ(object_method_typed(fan, gensym("understands"), 0, nullptr, &none), RUV_ERR_NONE);
    EXPECT_EQ(atom_getlong(&none), 0) << "nothing asked, nothing understood";
}
