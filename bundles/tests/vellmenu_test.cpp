// The menu box: what it sends for the messages that select items (a table), its
// errors, the pictures it keeps and reports, the height its font gives it, the
// appearance switch and its painting of texts and recoloured pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "vellboxes_support.h"

#ifndef RUV_FIXTURES_DIR
#error "RUV_FIXTURES_DIR must name bundles/tests/fixtures"
#endif

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

// Each case makes a fresh menu box, sends messages in order, then compares the whole transcript of
// its outlets with expected and the stored index with value. The second check is needed because a
// silent message leaves the transcript empty: for "set 2" the stored 2 is the one sign that it
// worked.
struct MenuCase {
    const char *label;
    Texts messages;
    Texts expected;
    double value;
};

class VellMenuMessages : public VellBoxes, public ::testing::WithParamInterface<MenuCase> {};

// Recording starts after the box is made and before the first message, so the transcript holds
// what the messages cause and nothing from the box's creation. An extra output fails a case just
// as a missing one does.
TEST_P(VellMenuMessages, SendRawValueItemAndIndex)
{
    const MenuCase &c = GetParam();
    object *box = make("vell.menu", "10 10 100 15");
    ASSERT_NE(box, nullptr);
    record(box);
    for (const std::string &m : c.messages) send(box, m);
    EXPECT_EQ(heard(), c.expected) << c.label;
    EXPECT_EQ(common(box)->value.load(), c.value) << c.label;
}

// The expected texts run from outlet 2 down to outlet 0, so the index on outlet 0 arrives last.
// The raw value is the index divided by the highest index: with three items, index 1 gives 1/2 =
// 0.5 and index 2 gives 1. "rawfloat 1" goes the other way, 1 * 2 = index 2. Cases are named by
// number because the labels contain spaces, which a test name may not.
INSTANTIATE_TEST_SUITE_P(
    Table, VellMenuMessages,
    ::testing::Values(
        MenuCase{"symbol", {"symbol two"}, {"o2 float 0.5", "o1 two", "o0 int 1"}, 1},
        MenuCase{"not an item", {"symbol four"}, {}, 0},
        MenuCase{"setsymbol is silent", {"setsymbol three", "bang"}, {"o2 float 1", "o1 three", "o0 int 2"}, 2},
        MenuCase{"set is silent", {"set 2"}, {}, 2},
        MenuCase{"int", {"int 1"}, {"o2 float 0.5", "o1 two", "o0 int 1"}, 1},
        // The parameter keeps the index inside the enumeration.
        MenuCase{"past the end", {"int 7"}, {"o2 float 1", "o1 three", "o0 int 2"}, 2},
        MenuCase{"outputvalue", {"outputvalue"}, {"o2 float 0", "o1 one", "o0 int 0"}, 0},
        MenuCase{"raw value", {"rawfloat 1"}, {"o2 float 1", "o1 three", "o0 int 2"}, 2},
        MenuCase{"assign", {"assign 1"}, {"o2 float 0.5", "o1 two", "o0 int 1"}, 1}),
    [](const auto &info) { return std::to_string(info.index); });

// For tests that need more than a message table. Setup puts the fixtures folder on the search
// path, so a picture can be named by its bare file name.
class VellMenu : public VellBoxes {
protected:
    void SetUp() override
    {
        VellBoxes::SetUp();
        // A fatal failure during setup keeps the test body from running, so a missing folder is
        // reported here and not as a puzzling picture error later.
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_FIXTURES_DIR, 0, 0), 0);
    }
};

// The menu starts at index 0. Three steps down lead to 1, 2 and again 2, and one step up leads
// back to 1.
TEST_F(VellMenu, SymbolWantsASymbolAndKeysStep)
{
    object *box = make("vell.menu", "10 10 100 15");
    ASSERT_NE(box, nullptr);
    record(box);
    {
        // The inner block ends the capture before the key presses, so they play no part in the
        // console check.
        ConsoleCapture cap;
        send(box, "symbol 3");
        EXPECT_EQ(cap.texts(), Texts{"symbol expects a symbol as argument."});
    }
    EXPECT_EQ(heard(), Texts{});
    EXPECT_EQ(key(box, VELL_KEY_DOWN), 1);
    EXPECT_EQ(key(box, VELL_KEY_DOWN), 1);
    // At the last item the key is still taken (1) and the item is sent again, which is why the
    // transcript below holds index 2 twice.
    EXPECT_EQ(key(box, VELL_KEY_DOWN), 1);
    EXPECT_EQ(common(box)->value.load(), 2);
    EXPECT_EQ(key(box, VELL_KEY_UP), 1);
    EXPECT_EQ(common(box)->value.load(), 1);
    EXPECT_EQ(heard(), (Texts{"o2 float 0.5", "o1 two", "o0 int 1", "o2 float 1", "o1 three", "o0 int 2",
                              "o2 float 1", "o1 three", "o0 int 2", "o2 float 0.5", "o1 two", "o0 int 1"}));
}

TEST_F(VellMenu, KeepsSixtyFourPictures)
{
    object *box = make("vell.menu", "10 10 100 15");
    ASSERT_NE(box, nullptr);
    std::vector<atom> names(70);
    // The names are p0.png to p69.png. Keeping the first 64 makes p63.png the last one left, so
    // the check on the last entry also shows that the surplus was cut from the end.
    for (int i = 0; i < 70; ++i) atom_setsym(&names[i], S(("p" + std::to_string(i) + ".png").c_str()));
    object_attr_setvalueof(box, S("pictures"), 70, names.data());
    // A zero count with a null pointer asks the getter to allocate the atoms, and the caller must
    // free them afterwards.
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(box, S("pictures"), &ac, &av);
    ASSERT_EQ(ac, 64);
    EXPECT_EQ(atom_getsym(av + 63), S("p63.png"));
    sysmem_freeptr(av);
    // Missing files are reported only once pictures are in use.
    ConsoleCapture cap;
    atom one;
    atom_setsym(&one, S("vellmenu_missing.png"));
    // Replacing the 64 names by a single one leaves one missing file to report, so exactly one
    // console line is expected below.
    object_attr_setvalueof(box, S("pictures"), 1, &one);
    EXPECT_EQ(cap.texts(), Texts{});
    object_attr_setlong(box, S("usepicture"), 1);
    EXPECT_EQ(cap.texts(), Texts{"can't find vellmenu_missing.png"});
}

// Stands in for the object that gathers file names. The object header has to stay the first
// member, because the object system handles the structure through a pointer to it. The list
// belongs to the test and must outlive the collector.
struct Collector {
    object ob;
    Texts *files;
};

// Takes its arguments as a list of atoms and keeps the second, the file name. The count is checked
// first, so a shorter list is ignored instead of being read past its end.
void collector_addfile(Collector *c, symbol *, long ac, atom *av)
{
    if (ac >= 2) c->files->push_back(atom_getsym(av + 1)->name);
}

TEST_F(VellMenu, ReportsItsPictureFilesOnlyWhileItUsesThem)
{
    // The static initialiser runs once per process, so repeating the test does not register the
    // class a second time.
    static ruvclass *k = [] {
        ruvclass *c = class_new("velltest_collector", nullptr, nullptr, sizeof(Collector), nullptr, 0, 0);
        class_addmethod(c, vell_method(collector_addfile), "addfile", atomtype_gimme, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    Texts files;
    auto *collector = static_cast<Collector *>(object_alloc(k));
    // Set before the first "fileusage" call, since collector_addfile follows this pointer without
    // checking it.
    collector->files = &files;
    object *box = make("vell.menu", "10 10 100 15", "@pictures vellmenu_square.svg");
    ASSERT_NE(box, nullptr);
    object_method(box, S("fileusage"), collector);
    EXPECT_EQ(files, Texts{});
    // Using pictures turns on two things together: the file is reported, and the attribute that
    // names it becomes editable. Switching back below disables the attribute again.
    object_attr_setlong(box, S("usepicture"), 1);
    EXPECT_EQ(object_attr_getdisabled(box, S("pictures")), 0);
    object_method(box, S("fileusage"), collector);
    EXPECT_EQ(files, Texts{"vellmenu_square.svg"});
    object_attr_setlong(box, S("usepicture"), 0);
    EXPECT_EQ(object_attr_getdisabled(box, S("pictures")), 1);
    object_free(collector);
}

TEST_F(VellMenu, ItsFontSetsItsHeight)
{
    object *box = make("vell.menu", "10 10 100 15");
    ASSERT_NE(box, nullptr);
    rect r{};
    jbox_get_patching_rect(box, &r);
    // The height depends on the font, so it is read from the box and reused as the expected value
    // instead of being written as a number.
    const double height = r.height;
    EXPECT_GE(height, 15);
    // The proposed 120 by 30 keeps its width but not its height.
    rect tall{10, 10, 120, 30};
    jbox_set_patching_rect(box, &tall);
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.height, height);
    EXPECT_EQ(r.width, 120);
    // The width has a lower limit of 15, while the height again ignores the proposal.
    rect tiny{10, 10, 4, 4};
    jbox_set_patching_rect(box, &tiny);
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 15);
    EXPECT_EQ(r.height, height);
}

// The two groups of colours trade places: the LCD look disables the first and enables the second.
// The way back is checked with one colour from each group.
TEST_F(VellMenu, TheLcdLookSwitchesWhichColoursAreEditable)
{
    object *box = make("vell.menu", "10 10 100 15");
    ASSERT_NE(box, nullptr);
    object_attr_setlong(box, S("appearance"), 1);
    for (const char *a : {"activebgcolor", "textcolor", "bordercolor", "focusbordercolor", "hltcolor",
                          "hlttextcolor", "tricolor"})
        EXPECT_EQ(object_attr_getdisabled(box, S(a)), 1) << a;
    for (const char *a : {"lcdcolor", "inactivelcdcolor", "lcdbgcolor"})
        EXPECT_EQ(object_attr_getdisabled(box, S(a)), 0) << a;
    object_attr_setlong(box, S("appearance"), 0);
    EXPECT_EQ(object_attr_getdisabled(box, S("tricolor")), 0);
    EXPECT_EQ(object_attr_getdisabled(box, S("lcdcolor")), 1);
}

TEST_F(VellMenu, PaintsTheItemAndRecolouredPictures)
{
    object *box = make("vell.menu", "10 10 100 30",
                       "@textcolor 1 0 0 1 @activebgcolor 1 1 1 1 @tricolor 0 0 1 1 @fontsize 20");
    ASSERT_NE(box, nullptr);
    rect r{};
    jbox_get_patching_rect(box, &r);
    // Leaves out the 16 rightmost columns, where the triangle is drawn, and counts pixels that are
    // clearly red, so the soft edges of letters do not matter.
    auto count_red = [](t_jsurface *s, long w, long h) {
        long n = 0;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w - 16; ++x) {
                const jrgba p = pixel(s, x, y);
                if (p.red > 0.6 && p.green < 0.4 && p.blue < 0.4) ++n;
            }
        return n;
    };
    const long w = static_cast<long>(r.width), h = static_cast<long>(r.height);
    t_jsurface *text = paint(box);
    EXPECT_GT(count_red(text, w, h), 5);
    // The triangle at the right edge.
    EXPECT_TRUE(near(pixel(text, w - 7, h / 2 - 1), jrgba{0, 0, 1, 1})) << describe(pixel(text, w - 7, h / 2 - 1));
    write_png(text, "vell.menu");
    jgraphics_surface_destroy(text);

    // Empties the list before the picture under test is set.
    object_attr_setvalueof(box, S("pictures"), 0, nullptr);
    atom svg;
    atom_setsym(&svg, S("vellmenu_square.svg"));
    object_attr_setvalueof(box, S("pictures"), 1, &svg);
    object_attr_setlong(box, S("usepicture"), 1);
    t_jsurface *plain = paint(box);
    const jrgba middle = pixel(plain, 45, h / 2);
    // Red alone tells the picture from its surroundings: the white background and the red text
    // colour both have a red part of 1, so a value under 0.2 must come from the picture's own dark
    // colour.
    EXPECT_LT(middle.red, 0.2) << describe(middle);
    jgraphics_surface_destroy(plain);
    // The same picture at the same point now has to show the text colour, 1 0 0, instead of its
    // own.
    object_attr_setlong(box, S("remapsvgcolors"), 1);
    t_jsurface *remapped = paint(box);
    EXPECT_TRUE(near(pixel(remapped, 45, h / 2), jrgba{1, 0, 0, 1})) << describe(pixel(remapped, 45, h / 2));
    write_png(remapped, "vell.menu.picture");
    jgraphics_surface_destroy(remapped);
}

}  // namespace
