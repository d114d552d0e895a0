// The view holder of boxes whose class can show a patcher view, without a display:
// the holder's class is known by name once box classes are registered, a box that
// can show a view gets its holder and its eight view attributes when it is ready even
// when its saved form named none of them (and saves them in their order), and a box
// that cannot show one gets neither.
#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jboxview.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// A box class with the view messages whose boxes can show a view when their saved
// form says "can" 1; it makes no holder itself.
struct ViewBox {
    jbox b;
    long can;
};

ruvclass *g_viewbox = nullptr;

void *viewbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ViewBox *>(object_alloc(g_viewbox));
    if (!x) return nullptr;
    if (jbox_new(&x->b, boxflag_boxview, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    atom_long can = 0;
    dictionary_getdeflong(object_dictionaryarg(argc, argv), S("can"), &can, 0);
    x->can = static_cast<long>(can);
    jbox_ready(&x->b);
    return x;
}

void viewbox_free(ViewBox *x)
{
    jbox_free(&x->b);
}

long viewbox_candisplayview(ViewBox *x)
{
    return x->can;
}

void register_viewbox()
{
    if (g_viewbox) return;
    g_viewbox =
        class_new("viewholdingbox", reinterpret_cast<method>(viewbox_new),
                  reinterpret_cast<method>(viewbox_free), sizeof(ViewBox), nullptr, atomtype_gimme, 0);
    g_viewbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_viewbox, boxflag_boxview);
    class_addmethod(g_viewbox, reinterpret_cast<method>(viewbox_candisplayview), "candisplayview",
                    atomtype_cant, 0);
    class_register(S("box"), g_viewbox);
}

const std::vector<std::string> kEight{"viewvisibility", "offset",        "lockeddragscroll", "clickthrough",
                                      "enablehscroll",  "enablevscroll", "bgmode",           "border"};

class BoxViewHolder : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_viewbox();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    jpatcher *p = nullptr;
};

}  // namespace

TEST_F(BoxViewHolder, TheHolderClassIsKnownByNameOnceBoxClassesAreRegistered)
{
    ruvclass *c = class_findbyname(S("nobox"), S("jboxview"));
    ASSERT_NE(c, nullptr) << "no holder was made yet, and a look-up finds the class";
    EXPECT_NE(class_findbyname(S("nobox"), S("jboxview")), nullptr);
}

TEST_F(BoxViewHolder, AFreshBoxThatCanShowAViewHasItsHolderAndViewAttributesWhenReady)
{
    struct Case {
        long can;
        bool holder;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.can);
        const std::string json =
            R"({"ruvclass": "viewholdingbox", "patching_rect": [10, 10, 80, 40], "can": )" +
            std::to_string(c.can) + "}";
        object *box = make_box(p, json.c_str());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(jbox_get_jboxview(box) != nullptr, c.holder);
        for (const std::string &name : kEight)
            EXPECT_EQ(object_attr_get(box, S(name.c_str())) != nullptr, c.holder) << name;
        EXPECT_EQ(jboxview_display_containingview(box), 0) << "no default visibility: the view is hidden";
        if (!c.holder) continue;
        EXPECT_EQ(object_attr_getlong(box, S("border")), 0);
        object_attr_setlong(box, S("border"), 1);
        dictionary *outer = nullptr;
        dictionary *entry = saved_box(p, 0, &outer);
        ASSERT_NE(entry, nullptr);
        std::vector<std::string> found;
        for (const std::string &k : keys_of(entry))
            for (const std::string &name : kEight)
                if (k == name) found.push_back(k);
        EXPECT_EQ(found, kEight) << "the eight are saved in their order";
        atom_long border = 0;
        dictionary_getlong(entry, S("border"), &border);
        EXPECT_EQ(border, 1);
        object_free(outer);
        object_free(box);
    }
}
