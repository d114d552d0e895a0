// The palette popup under the launcher's private X server: the window's sizes for
// the icon counts of one and of several categories, the empty palette (two comments,
// and two line boxes once their class exists) opened by a double click and shown
// again by the next, the labels, the underline and the category switch, pointing at
// and releasing on an icon, and the window freed from under the popup.
#include <cstddef>
#include <string>
#include <vector>

#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/boxes/palettepopup.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "peer_process.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Needs no display, since palettepopup_layoutfor works on three counts alone. The rows follow two
// sums: the width is 32 per column plus 16 but never under 240, and the height is 32 per row plus
// 49, or plus 82 once there are tabs. So 15 columns give 496, while 5 columns would give 176 and
// are raised to 240.
TEST(PalettePopupLayout, RowsColumnsAndSizeFollowTheIconCountsAndTheCategories)
{
    struct Case {
        long icons, categories, largest;
        long rows, columns;
        double width, height;
    } cases[] = {
        {0, 0, 0, 0, 17, 560, 49},     // nothing given: the empty palette
        {5, 1, 5, 1, 5, 240, 81},      // one short row, the least width
        {17, 1, 17, 1, 17, 560, 81},   // exactly one full row
        {20, 1, 20, 2, 17, 560, 113},  // three over: a second row
        {29, 1, 29, 2, 15, 496, 113},  // twelve over: narrower rows, still two
        {34, 1, 34, 2, 17, 560, 113},
        {4, 3, 9, 1, 9, 304, 114},  // tabs: one row as wide as the largest category
        {1, 2, 4, 1, 4, 240, 114},
    };
    for (const Case &c : cases) {
        // Of 29 icons two rows take 15 and 14, so the columns drop to 15, while 20 icons keep 17
        // columns and leave 3 for the second row. With several categories the largest one sets the
        // columns: 9 of them give 32 * 9 + 16 = 304.
        const PalettePopupLayout l = palettepopup_layoutfor(c.icons, c.categories, c.largest);
        const std::string what = std::to_string(c.icons) + " in " + std::to_string(c.categories);
        EXPECT_EQ(l.rows, c.rows) << what;
        EXPECT_EQ(l.columns, c.columns) << what;
        EXPECT_EQ(l.width, c.width) << what;
        EXPECT_EQ(l.height, c.height) << what;
    }
}

// A stand-in for the bundle's line box: a box with the two attributes the palette sets.
struct LineBox {
    // Has to stay the first member, because the same pointer is used as the LineBox, as its box
    // and as a plain object.
    jbox b;
    // Four doubles in a row: register_line_class declares the attribute with that type and count
    // at this offset, so a change here must be made there too.
    double linecolor[4];
    // Starts at 1 in linebox_new; the empty palette test expects the palette to have put 2 on its
    // underline.
    long border;
};
// Set at the end of register_line_class and read by linebox_new for its allocation, so no line box
// may be made through this constructor earlier. It stays null when a class of that name was
// already there.
ruvclass *g_line = nullptr;

// The order matters: defaults first, then the box part, then the attributes from the dictionary,
// which may overwrite the defaults, and jbox_ready last, when the box has its final values.
void *linebox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<LineBox *>(object_alloc(g_line));
    if (!x) return nullptr;
    x->border = 1;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is its own inner object, as there is no separate object behind it.
    x->b.inner_object = &x->b.ob;
    // Runs after border got its default, so a border given in the dictionary wins over the 1.
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

// Both attributes lie inside the struct, so the box part is all there is to release.
void linebox_free(LineBox *x)
{
    jbox_free(&x->b);
}

void register_line_class()
{
    // The bundle's own class, when a test before this one loaded it, serves as well.
    if (g_line || class_findbyname(S("box"), S("vell.line"))) return;
    // The gimme argument type matches the symbol, count and atoms that linebox_new takes; another
    // type list would call it with the wrong arguments.
    ruvclass *c =
        class_new("vell.line", reinterpret_cast<method>(linebox_new), reinterpret_cast<method>(linebox_free),
                  sizeof(LineBox), nullptr, atomtype_gimme, 0);
    // Goes with linebox_new, which looks for a dictionary among its arguments to take the
    // attributes from.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_array_new("linecolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(LineBox, linecolor)));
    class_addattr(c, attr_offset_new("border", S("long"), 0, nullptr, nullptr, offsetof(LineBox, border)));
    class_register(S("box"), c);
    g_line = c;
}

// The owner view the popup tells of the class released on.
struct Owner {
    // No state beyond the object header: what the owner is told goes to g_inserted.
    object ob;
};
// Made by the first owner_new and kept for the rest of the process, since the class can be
// registered under its name once.
ruvclass *g_owner = nullptr;
// Outlives a single test, so a test has to clear it before the release it wants to look at.
std::vector<std::string> g_inserted;

// A call without arguments is recorded as an empty name, so it shows up as a wrong entry in the
// comparison and not as a read past the atoms.
void owner_insertincenter(Owner *, symbol *, long argc, atom *argv)
{
    g_inserted.push_back(argc > 0 ? atom_getsym(argv)->name : "");
}

// The new object belongs to the caller; the fixture's owner() keeps it and TearDown frees it.
object *owner_new()
{
    if (!g_owner) {
        // The lambda captures nothing, so the plus sign can turn it into a plain function pointer.
        // It reads g_owner when an object is made, by which time the assignment has happened.
        g_owner = class_new("palettetestowner",
                            reinterpret_cast<method>(+[]() -> void * { return object_alloc(g_owner); }),
                            nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(g_owner, reinterpret_cast<method>(owner_insertincenter), "insertincenter",
                        atomtype_gimme, 0);
        class_register(S("nobox"), g_owner);
    }
    return static_cast<object *>(object_new(S("nobox"), S("palettetestowner")));
}

// The digests the reference pages would give.
dictionary *digest_info(symbol *name_space, symbol *classname)
{
    // Symbols are unique per name, so comparing pointers compares names. Classes other than pack
    // get null, which is how the tests reach the case of an icon without a digest.
    if (name_space != S("box") || classname != S("pack")) return nullptr;
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("digest"), "Make a list");
    return d;
}

// A null box gives a rectangle of zeros, so a missing box fails the comparison that follows and
// does not crash the test.
rect rect_of(object *box)
{
    rect r{};
    if (box) jbox_get_patching_rect(box, &r);
    return r;
}

// Reads the rectangle from the first view, which is where the window's size shows; without a
// patcher or a view it stays all zeros.
rect view_rect(object *patcher)
{
    rect r{};
    if (object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr)
        object_attr_get_rect(view, S("rect"), &r);
    return r;
}

// The assertion returns from this helper alone, so the calling test goes on after a missing box.
// Coordinates are compared exactly.
void expect_at(object *box, double x, double y, const char *what)
{
    ASSERT_NE(box, nullptr) << what;
    const rect r = rect_of(box);
    EXPECT_EQ(r.x, x) << what;
    EXPECT_EQ(r.y, y) << what;
}

// A missing comment gives "(none)" and not an empty string, so a step that expects empty text
// still fails when the box is not there.
std::string text_of(object *comment)
{
    symbol *s = comment ? object_attr_getsym(comment, S("text")) : nullptr;
    return s ? s->name : "(none)";
}

// Does nothing when there is no view or canvas; the picture is for looking at, and no test depends
// on it.
void picture(object *patcher, const char *name)
{
    PatcherComponent *canvas = nullptr;
    if (object *view = jpatcher_get_firstview(patcher)) object_method(view, S("patchercomponent"), &canvas);
    if (canvas) ruvtest::write_component_picture(*canvas, name);
}

// Owns the popups and the owner made through its helpers, so a test that stops at a failed
// assertion still has them freed.
class GuiPalettePopup : public PatcherTest {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp at this point, before the classes and the digest provider
        // are set up.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        editorboxes_initclass();
        // The setter hands back the provider it replaces, which TearDown puts in place again so
        // that later tests do not get this file's digests.
        previous_ = object_refpage_setclassinfoprovider(digest_info);
    }
    void TearDown() override
    {
        // Popups go before the owner, because a popup may have been given that owner and must not
        // outlive it.
        for (object *p : popups_) object_free(p);
        if (owner_) object_free(owner_);
        object_refpage_setclassinfoprovider(previous_);
        PatcherTest::TearDown();
    }
    object *popup(const char *paletteJson = nullptr)
    {
        auto *p = static_cast<object *>(object_new(S("box"), S("palettepopup")));
        if (!p) return nullptr;
        // Recorded before the palette is set, so the popup is freed whatever happens afterwards.
        popups_.push_back(p);
        if (paletteJson) {
            dictionary *d = parse(paletteJson);
            palettepopup_setpalette(p, d);
            // This helper lets go of its dictionary straight after the call, before any window is
            // built, so the double click has to work without the caller's reference.
            if (d) object_free(d);
        }
        return p;
    }
    object *owner()
    {
        // Made on first use and then handed out again, so one test works with a single owner.
        if (!owner_) owner_ = owner_new();
        return owner_;
    }

    classinfo_provider previous_ = nullptr;
    std::vector<object *> popups_;
    object *owner_ = nullptr;
};

// Twenty icons in one category, the second class given as a secondary one.
std::string one_category()
{
    std::string primary;
    // Adds cls0 to cls17 between pack and route, 20 classes in all: pack is icon 0, cls17 is icon
    // 18 and route is icon 19. The comma goes before every name but the first, as the text around
    // it already has one after pack.
    for (int i = 0; i < 18; ++i) primary += std::string(i ? ", " : "") + "\"cls" + std::to_string(i) + "\"";
    return R"({"categories": [{"name": "Basic", "primary_classes": ["pack", )" + primary +
           R"(], "secondary_classes": ["route"]}]})";
}

// The categories hold 4, 6 + 3 = 9 and 2 classes. The second is the largest and sets the width for
// all three, even while a smaller one is on show.
const char *kThreeCategories = R"({"categories": [
    {"name": "Math", "primary_classes": ["a1", "a2", "a3", "a4"]},
    {"name": "Lists", "primary_classes": ["b1", "b2", "b3", "b4", "b5", "b6"], "secondary_classes": ["b7", "b8", "b9"]},
    {"name": "Time", "primary_classes": ["c1", "c2"]}]})";

}  // namespace

// The empty palette of a process where no line class was ever made: two comments and
// neither line. Its exit status: 1 a line class exists already, 2 no popup, 4 no
// palette patcher, 8 not two boxes, 16 a line box.
RUV_TEST_PEER(palette_before_lines)
{
    if (class_findbyname(S("box"), S("vell.line"))) return 1;
    // Borrows the fixture's set-up outside a test run: TestBody has to be defined before an object
    // can be made, and the using line makes the protected SetUp callable.
    struct Classes : PatcherTest {
        void TestBody() override {}
        using PatcherTest::SetUp;
    } classes;
    classes.SetUp();
    editorboxes_initclass();
    auto *p = static_cast<object *>(object_new(S("box"), S("palettepopup")));
    if (!p) return 2;
    object_method(p, S("dblclick"));
    // Bits are added up, so a wrong box count and a stray line come back together as 8 + 16 = 24.
    int failures = 0;
    if (object *patcher = palettepopup_getpatcher(p)) {
        if (jpatcher_get_count(patcher) != 2) failures |= 8;
        if (palettepopup_getbox(p, "separator", 0, 0) || palettepopup_getbox(p, "underline", 0, 0)) failures |= 16;
    } else {
        failures |= 4;
    }
    object_free(p);
    return failures;
}

// A registered class stays for the life of the process, so the round without lines is sure to be
// run only in a peer process; the loop repeats it here when the class does not exist yet.
TEST_F(GuiPalettePopup, ADoubleClickShowsTheEmptyPaletteWithItsLinesOnlyOnceTheirClassExists)
{
    {
        ruvtest::PeerProcess peer("palette_before_lines", {}, 30000);
        EXPECT_EQ(peer.wait(), 0) << "in a process of its own: 1 a line class existed, 2 no popup, 4 no "
                                     "palette patcher, 8 not two boxes, 16 a line box";
    }
    // Here a test before this one may have made the class already.
    for (const bool lines : {false, true}) {
        if (lines) register_line_class();
        // Skips just the round without lines; the other round works with either class, the
        // bundle's or the one made here.
        if (!lines && class_findbyname(S("box"), S("vell.line"))) continue;
        object *p = popup();
        ASSERT_NE(p, nullptr);
        object_method(p, S("dblclick"));
        object *patcher = palettepopup_getpatcher(p);
        ASSERT_NE(patcher, nullptr);
        EXPECT_EQ(object_attr_getlong(patcher, S("locked")), 1);
        const rect v = view_rect(patcher);
        EXPECT_EQ(v.width, 560);
        EXPECT_EQ(v.height, 49);
        EXPECT_EQ(jpatcher_get_count(patcher), lines ? 4 : 2)
            << "two comments, and the lines when they can be made";
        expect_at(palettepopup_getbox(p, "title", 0, 0), 8, 17, "title");
        expect_at(palettepopup_getbox(p, "description", 0, 0), 108, 17, "description");
        // The description begins at 108 and runs to the right edge, 452 wide.
        EXPECT_EQ(rect_of(palettepopup_getbox(p, "description", 0, 0)).width, 560 - 108);
        object *separator = palettepopup_getbox(p, "separator", 0, 0);
        object *underline = palettepopup_getbox(p, "underline", 0, 0);
        if (lines) {
            expect_at(separator, 0, 17, "separator");
            EXPECT_EQ(rect_of(separator).width, 560);
            ASSERT_NE(underline, nullptr);
            EXPECT_EQ(object_attr_getlong(underline, S("border")), 2);
            expect_at(underline, -100, -100, "an underline without tabs stays off the canvas");
            picture(patcher, "palettepopup_empty.png");
        } else {
            EXPECT_EQ(separator, nullptr);
            EXPECT_EQ(underline, nullptr);
        }

        object *view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        // Hiding the window first makes the second double click visible in the result, and the
        // unchanged patcher pointer shows that nothing was rebuilt.
        patcherview_set_visible(view, 0);
        object_method(p, S("dblclick"));
        EXPECT_EQ(palettepopup_getpatcher(p), patcher) << "the second double click shows the same window";
        EXPECT_EQ(patcherview_get_visible(jpatcher_get_firstview(patcher)), 1);
    }
}

TEST_F(GuiPalettePopup, OneCategoryLaysItsIconsOnRowsAndTellsOfTheIconPointedAt)
{
    object *p = popup(one_category().c_str());
    ASSERT_NE(p, nullptr);
    palettepopup_setowner(p, owner(), nullptr);
    object_method(p, S("dblclick"));
    object *patcher = palettepopup_getpatcher(p);
    ASSERT_NE(patcher, nullptr);
    // Twenty icons in one category make two rows of at most 17: 32 * 17 + 16 = 560 wide and 32 * 2
    // + 49 = 113 high.
    const rect v = view_rect(patcher);
    EXPECT_EQ(v.width, 560);
    EXPECT_EQ(v.height, 113);
    expect_at(palettepopup_getbox(p, "icon", 0, 0), 12, 12, "first icon");
    // With 17 columns, icon i lies at 32 * (i % 17) + 12 across and 32 * (i / 17) + 12 down, so 16
    // is at 524, 12 and 17 starts again at 12, 44.
    expect_at(palettepopup_getbox(p, "icon", 16, 0), 32 * 16 + 12, 12, "last of the first row");
    expect_at(palettepopup_getbox(p, "icon", 17, 0), 12, 44, "first of the second row");
    object *route = palettepopup_getbox(p, "icon", 19, 0);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(object_attr_getsym(route, S("dataname")), S("route"))
        << "secondary classes follow the primary ones";
    EXPECT_EQ(object_attr_getsym(route, S("filename")), S("route.svg"));
    EXPECT_EQ(palettepopup_getbox(p, "screen", 0, 0), nullptr) << "one category has no click screen";
    object *label = palettepopup_getbox(p, "label", 0, 0);
    expect_at(label, 8, 32 * 2 + 17, "a single label sits on the title line");
    EXPECT_EQ(text_of(label), "Basic");
    EXPECT_EQ(object_attr_getlong(label, S("hidden")), 0);

    object *title = palettepopup_getbox(p, "title", 0, 0);
    object *description = palettepopup_getbox(p, "description", 0, 0);
    object *pack = palettepopup_getbox(p, "icon", 0, 0);
    // The steps run in order on the same two comments, and the last one leaves the pointer on
    // route, which the check of the hidden label after the loop relies on.
    struct Step {
        object *icon;
        const char *message;
        const char *title, *description;
    } steps[] = {
        {pack, "mouseenter", "pack", "Make a list"},
        {pack, "mouseleave", "", ""},
        {route, "mouseenter", "route", ""},  // no reference page: no digest
    };
    for (const Step &s : steps) {
        // The message is sent in the icon's name, so no real pointer has to be moved over the
        // window.
        object_notify(s.icon, S(s.message), nullptr);
        EXPECT_EQ(text_of(title), s.title) << s.message;
        EXPECT_EQ(text_of(description), s.description) << s.message;
    }
    EXPECT_EQ(object_attr_getlong(label, S("hidden")), 1) << "pointing at an icon hides the lone label";
    picture(patcher, "palettepopup_one_category.png");

    g_inserted.clear();
    object_notify(route, S("mouseup"), nullptr);
    EXPECT_EQ(g_inserted, std::vector<std::string>{"route"});
}

TEST_F(GuiPalettePopup, SeveralCategoriesGetTabsAnUnderlineAndSwitchByTheirClickScreens)
{
    register_line_class();
    object *p = popup(kThreeCategories);
    ASSERT_NE(p, nullptr);
    object_method(p, S("dblclick"));
    object *patcher = palettepopup_getpatcher(p);
    ASSERT_NE(patcher, nullptr);
    // The chosen category carries over from one palette to the next, so the test picks the first
    // itself and does not depend on what ran before.
    palettepopup_switchtocategory(p, 0);
    EXPECT_EQ(palettepopup_getcurrentcategory(p), 0);
    const rect v = view_rect(patcher);
    EXPECT_EQ(v.width, 32 * 9 + 16) << "as wide as the largest category";
    EXPECT_EQ(v.height, 32 + 82);

    // The labels spread over the width at the top, each with its click screen.
    double right = 0;
    for (long c = 0; c < 3; ++c) {
        object *label = palettepopup_getbox(p, "label", c, 0);
        object *screen = palettepopup_getbox(p, "screen", c, 0);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(screen, nullptr);
        const rect l = rect_of(label), s = rect_of(screen);
        EXPECT_EQ(l.y, 5);
        EXPECT_EQ(l.height, 30);
        EXPECT_EQ(s.x, l.x);
        EXPECT_EQ(s.width, l.width);
        if (c == 0) {
            EXPECT_EQ(l.x, 8);
        }
        EXPECT_GT(l.x, right) << "labels do not overlap";
        right = l.x + l.width;
    }
    // The last edge should be 304 - 8 - 3 = 293, with a small tolerance because label widths need
    // not be whole numbers.
    EXPECT_NEAR(right, v.width - 8 - 3, 1e-3) << "the last label ends at the right margin";
    const rect first = rect_of(palettepopup_getbox(p, "label", 0, 0));
    object *underline = palettepopup_getbox(p, "underline", 0, 0);
    expect_at(underline, first.x + 2, 25, "underline under the first label");
    EXPECT_EQ(rect_of(underline).width, first.width);
    expect_at(palettepopup_getbox(p, "icon", 3, 0), 32 * 3 + 12, 45, "icons sit under the tabs");
    expect_at(palettepopup_getbox(p, "icon", 0, 1), -100, -100, "other categories stay off the canvas");
    expect_at(palettepopup_getbox(p, "separator", 0, 0), 0, 32 + 17 + 33, "separator");

    // A press on the third click screen.
    object *screen = palettepopup_getbox(p, "screen", 2, 0);
    using Press = void (*)(object *, object *, pt, long);
    // The point is passed by value, so the method is fetched and called with its exact signature
    // and not through object_method.
    auto press = reinterpret_cast<Press>(zgetfn(screen, S("mousedown")));
    ASSERT_NE(press, nullptr);
    press(screen, jpatcher_get_firstview(patcher), pt{3, 3}, 0);
    EXPECT_EQ(palettepopup_getcurrentcategory(p), 2);
    // Icons put aside are also shrunk to 10, so one at -100 ends at -90 and no part of it reaches
    // the canvas.
    const rect gone = rect_of(palettepopup_getbox(p, "icon", 3, 0));
    EXPECT_EQ(gone.x, -100);
    EXPECT_EQ(gone.width, 10) << "the previous category's icons go off the canvas";
    expect_at(palettepopup_getbox(p, "icon", 1, 2), 32 + 12, 45, "the chosen category's icons");
    const rect third = rect_of(palettepopup_getbox(p, "label", 2, 0));
    expect_at(underline, third.x + 2, 25, "underline under the third label");
    picture(patcher, "palettepopup_categories.png");

    // The choice is remembered for the next palette.
    object *next = popup(kThreeCategories);
    object_method(next, S("dblclick"));
    EXPECT_EQ(palettepopup_getcurrentcategory(next), 2);
    // Puts the remembered choice back to the first category for palettes made later in the
    // process.
    palettepopup_switchtocategory(next, 0);
}

TEST_F(GuiPalettePopup, APaletteWhoseWindowIsFreedBuildsItAgainAndBadCategoriesAreSkipped)
{
    // Entries that are not dictionaries are no categories.
    const char *palette =
        R"({"categories": [1, "two", {"name": "Only", "primary_classes": ["x1", 3, "x2"]}]})";
    object *p = popup(palette);
    ASSERT_NE(p, nullptr);
    object_method(p, S("dblclick"));
    object *patcher = palettepopup_getpatcher(p);
    ASSERT_NE(patcher, nullptr);
    // The number and the string are passed over without using up an index, so "Only" is category 0
    // and, being alone, gets no click screen. In the same way x1 and x2 become icons 0 and 1 with
    // no gap for the 3.
    EXPECT_NE(palettepopup_getbox(p, "label", 0, 0), nullptr);
    EXPECT_EQ(palettepopup_getbox(p, "label", 1, 0), nullptr);
    EXPECT_EQ(palettepopup_getbox(p, "screen", 0, 0), nullptr);
    EXPECT_NE(palettepopup_getbox(p, "icon", 1, 0), nullptr) << "non-symbol class names are skipped";
    EXPECT_EQ(palettepopup_getbox(p, "icon", 2, 0), nullptr);

    // The window goes while the popup still refers to it; from here on the patcher variable must
    // not be used, and the popup has to answer null for the window and its boxes.
    object_free(patcher);
    EXPECT_EQ(palettepopup_getpatcher(p), nullptr) << "the popup forgets the freed window";
    EXPECT_EQ(palettepopup_getbox(p, "title", 0, 0), nullptr);
    object_method(p, S("dblclick"));
    EXPECT_NE(palettepopup_getpatcher(p), nullptr) << "and builds it again";

    std::string seven = R"({"categories": [)";
    for (int i = 0; i < 7; ++i)
        seven += std::string(i ? ", " : "") + R"({"name": "c)" + std::to_string(i) +
                 R"(", "primary_classes": ["k"]})";
    seven += "]}";
    object *many = popup(seven.c_str());
    object_method(many, S("dblclick"));
    // Seven categories are given and the labels end at index 5, so c6 is the one left out.
    EXPECT_NE(palettepopup_getbox(many, "label", 5, 0), nullptr);
    EXPECT_EQ(palettepopup_getbox(many, "label", 6, 0), nullptr) << "at most six categories";
}
