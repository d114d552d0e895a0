// The saved form of documents of built-in object boxes, byte for byte: a document
// saved by Ruv opens and saves to exactly its own bytes again (boxes of several kinds,
// box attributes given or left alone, a subpatcher, a placeholder, cords), and a box
// attribute set and then set back to its default leaves the saved form as it was.
#include <string>
#include <utility>
#include <vector>

#include "builtins_support.h"
#include "ruv/attr.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace {

using namespace builtins_test;

const std::string kSaved = RUV_FIXTURES_DIR "/saved/";

class SavedForm : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        patcher_ = nullptr;
        BuiltinsTest::TearDown();
    }

    // Opens the fixture as a user's document is opened; only its placeholder speaks.
    jpatcher *open(const char *file)
    {
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname((kSaved + file).c_str(), &path, name) != 0) {
            ADD_FAILURE() << "no such fixture " << file;
            return nullptr;
        }
        ConsoleCapture cap;
        patcher_ = static_cast<jpatcher *>(fileload(name, path));
        EXPECT_EQ(cap.texts(), Texts{"nosuchclass: no such object"});
        return patcher_;
    }

    std::string saved() { return saved_text(patcher_); }

    object *box_with_id(const char *id)
    {
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
             b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == gensym(id)) return b;
        return nullptr;
    }

    jpatcher *patcher_ = nullptr;
};

TEST_F(SavedForm, ADocumentSavesToItsOwnBytes)
{
    ASSERT_NE(open("kinds.ruvpat"), nullptr);
    EXPECT_EQ(jpatcher_getboxcount(patcher_), 9);
    const std::string expected = ruvtest::read_file(kSaved + "kinds.ruvpat");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(saved(), expected);
    // Asking for attributes of boxes that never had them set changes nothing saved.
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
         b = jbox_get_nextobject(b)) {
        for (const char *name : {"textcolor", "textfield", "fontsize", "hidden", "color"}) {
            long ac = 0;
            atom *av = nullptr;
            object_attr_getvalueof(b, gensym(name), &ac, &av);
            if (av) sysmem_freeptr(av);
        }
    }
    EXPECT_EQ(saved(), expected);
}

TEST_F(SavedForm, AnAttributeSetAndResetToItsDefaultIsLeftOut)
{
    ASSERT_NE(open("kinds.ruvpat"), nullptr);
    const std::string before = saved();
    object *plain = box_with_id("obj-1");
    ASSERT_NE(plain, nullptr);
    struct Case {
        const char *name;
        atom on, off;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"hidden", A(1), A(0), "\"hidden\" : 1"},
        {"background", A(1), A(0), "\"background\" : 1"},
        {"ignoreclick", A(1), A(0), "\"ignoreclick\" : 1"},
        {"presentation", A(1), A(0), "\"presentation\" : 1"},
        {"varname", A("named"), A(""), "\"varname\" : \"named\""},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(object_attr_setvalueof(plain, gensym(c.name), 1, &c.on), 0);
        const std::string set = saved();
        EXPECT_NE(set, before);
        EXPECT_NE(set.find(c.text), std::string::npos);
        ASSERT_EQ(object_attr_setvalueof(plain, gensym(c.name), 1, &c.off), 0);
        // Into the background and out again leaves the box at the back of the others;
        // the document lists it first, at the front, where it stood.
        jbox_bringtofront(reinterpret_cast<jbox *>(plain));
        EXPECT_EQ(saved(), before);
    }
}

}  // namespace

namespace {

// A subpatcher box keeps its patcher when retyped: its text alone changes, through
// texts shorter and longer than the one it was saved with.
TEST_F(SavedForm, ARetypedSubpatcherBoxSavesItsLatestTextAndBackAsBefore)
{
    ASSERT_NE(open("kinds.ruvpat"), nullptr);
    const std::string before = saved();
    object *sub = box_with_id("obj-7");
    ASSERT_NE(sub, nullptr);
    for (const char *text : {"p in", "p", "p inner and a name much longer than that", "p x", "p inner"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(jnewobj_settext(sub, text), sub) << "the same box, its patcher kept";
        char *now = jnewobj_gettext(sub);
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, text);
        sysmem_freeptr(now);
        EXPECT_NE(saved().find("\"text\" : \"" + std::string(text) + "\""), std::string::npos);
    }
    EXPECT_EQ(saved(), before);
}

}  // namespace
