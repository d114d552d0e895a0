// Boxes of a document opened with no window to show it keep their rectangles as read
// until their size is needed, so that a patch that only runs never starts the font
// system: whatever then asks for a size, saves the document, or changes a box's
// rectangle, text or font finds the box as it would have been had it been sized when
// it was read, and the document saves to the same bytes.
#include <functional>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "gui_display.h"
#include "ruv/attr.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"

namespace {

using namespace builtins_test;

class BoxSizedLater : public BuiltinsTest {
public:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
    }
    void TearDown() override
    {
        close();
        BuiltinsTest::TearDown();
    }

    // Four text boxes, each read with a rectangle its text changes, and a cord with
    // bends from the right outlet of a box read with no width.
    jpatcher *open()
    {
        close();
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        const std::string file = RUV_FIXTURES_DIR "/documents/sized_later.ruvpat";
        if (path_frompathname(file.c_str(), &path, name) != 0) {
            ADD_FAILURE() << "no fixture " << file;
            return nullptr;
        }
        ConsoleCapture cap;
        patcher_ = static_cast<jpatcher *>(fileload(name, path));
        EXPECT_EQ(cap.texts(), Texts{});
        return patcher_;
    }
    void close()
    {
        if (patcher_) object_free(patcher_);
        patcher_ = nullptr;
    }
    std::string saved() { return saved_text(patcher_); }
    object *box(const char *id)
    {
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
             b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == gensym(id)) return b;
        ADD_FAILURE() << "no box " << id;
        return nullptr;
    }
    static rect asked_rect(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Every box asked for its rectangle, as a window showing them would.
    void size_every_box()
    {
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
             b = jbox_get_nextobject(b))
            asked_rect(b);
    }

    jpatcher *patcher_ = nullptr;
};

// Boxes at the ends of a cord with bends are sized as the cord is read: its bends are
// kept straight with their ports.
TEST_F(BoxSizedLater, ABoxKeepsItsReadRectangleUntilItsSizeIsAsked)
{
    // Where windows can be shown, every box is sized as it is read.
    if (ruvtest::has_display()) GTEST_SKIP() << "runs without a display";
    ASSERT_NE(open(), nullptr);
    struct Case {
        const char *id;
        bool kept;
        rect read;
        double width, height;  // as sized; a width of 0 stands for "wider than read"
    };
    const Case cases[] = {
        {"obj-1", true, {30, 30, 50, 22}, 50, 35},
        {"obj-3", true, {150, 30, 80, 22}, 80, 49},
        {"obj-2", false, {30, 200, 75, 100}, 75, 22},
        {"obj-4", false, {150, 120, 0, 22}, 0, 22},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        auto *b = reinterpret_cast<jbox *>(box(c.id));
        ASSERT_NE(b, nullptr);
        const rect held = b->patching_rect;
        EXPECT_EQ((b->state & JBOX_STATE_TEXTDEFERRED) != 0, c.kept);
        const rect r = asked_rect(&b->ob);
        EXPECT_FALSE(b->state & JBOX_STATE_TEXTDEFERRED);
        EXPECT_EQ(r.x, c.read.x);
        EXPECT_EQ(r.y, c.read.y);
        if (c.width > 0) {
            EXPECT_EQ(r.width, c.width);
        } else {
            EXPECT_GT(r.width, 20);
        }
        EXPECT_EQ(r.height, c.height);
        // Held as read until asked, and as sized from then on.
        const rect before = c.kept ? c.read : r;
        EXPECT_EQ(held.width, before.width);
        EXPECT_EQ(held.height, before.height);
        EXPECT_EQ(b->patching_rect.width, r.width);
        EXPECT_EQ(b->patching_rect.height, r.height);
    }
}

// Each change is made once to the document as read and once to the document with every
// box sized first: the two save alike, box by box and cord by cord.
TEST_F(BoxSizedLater, AChangeToABoxNotYetSizedEndsAsOnASizedBox)
{
    using Change = std::function<void(BoxSizedLater &)>;
    auto set = [](const char *id, const char *name, std::vector<atom> values) -> Change {
        return [=](BoxSizedLater &t) mutable {
            object *b = t.box(id);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(object_attr_setvalueof(b, gensym(name), static_cast<long>(values.size()), values.data()),
                      RUV_ERR_NONE);
        };
    };
    struct Case {
        const char *what;
        Change change;
    };
    const std::vector<Case> cases = {
        {"nothing", [](BoxSizedLater &) {}},
        {"a font size", set("obj-1", "fontsize", {A(16.0)})},
        {"a font name", set("obj-3", "fontname", {A("Courier")})},
        {"a position", set("obj-1", "patching_position", {A(60.0), A(45.0)})},
        {"a size", set("obj-3", "patching_size", {A(120.0), A(10.0)})},
        {"two values of the rectangle", set("obj-2", "patching_rect", {A(10.0), A(220.0)})},
        {"presentation", set("obj-4", "presentation", {A(1)})},
        {"a new text",
         [](BoxSizedLater &t) {
             object *b = t.box("obj-3");
             ASSERT_NE(b, nullptr);
             atom words[3] = {A("a"), A("much"), A("longer one than before it was")};
             typedmess(b, gensym("set"), 3, words);
         }},
        {"bends given to a cord",
         [](BoxSizedLater &t) {
             object *from = t.box("obj-4");
             ASSERT_NE(from, nullptr);
             for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(t.patcher_)); l;
                  l = jpatchline_get_nextline(l))
                 if (jpatchline_get_box1(l) == from) {
                     atom bends[4] = {A(228.5), A(150.0), A(39.5), A(150.0)};
                     ASSERT_EQ(object_attr_setvalueof(l, gensym("midpoints"), 4, bends), RUV_ERR_NONE);
                 }
         }},
    };
    ASSERT_NE(open(), nullptr);
    size_every_box();
    const std::string untouched = saved();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(open(), nullptr);
        c.change(*this);
        const std::string unsized = saved();
        ASSERT_NE(open(), nullptr);
        size_every_box();
        c.change(*this);
        const std::string sized = saved();
        EXPECT_EQ(unsized, sized);
        if (std::string(c.what) != "nothing") {
            EXPECT_NE(sized, untouched);
        }
    }
    // The sizes are saved, not the rectangles read.
    EXPECT_NE(untouched.find("[ 30.0, 30.0, 50.0, 35.0 ]"), std::string::npos) << untouched;
    EXPECT_NE(untouched.find("[ 30.0, 200.0, 75.0, 22.0 ]"), std::string::npos) << untouched;
}

}  // namespace
