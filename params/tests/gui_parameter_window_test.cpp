// The Parameters window under the launcher's private X server: the hub's
// "show_window" opens one window at the remembered rectangle, titled after the hub's
// patcher; its table box answers the table view for every cell (texts, menus and what
// can be edited follow each parameter's type); edits go through the patcher's
// controller and are undone there; rows of removed boxes grey out; sorting by "#"
// follows the hub's order both ways.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "gui_display.h"
#include "parameter_fixture.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/windowitem.h"

namespace paramtest {

namespace {

// Fixture for the tests below. A test makes parameter boxes with param_box, calls show to list
// them and open the window, then reaches the window through window(), table() and the cell
// helpers. The cell helpers take a patcher box and turn it into its parameter with param(),
// because the table's row handles are the parameter objects, not the boxes.
class GuiParameterWindow : public ParamPatcher {
protected:
    // The skip returns before the base SetUp has run, yet GoogleTest still calls TearDown for a
    // skipped test. That is why the event loop in TearDown sits behind the same display check.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ParamPatcher::SetUp();
        jdataview_initclass();
        paramwindows_initclass();
    }
    void TearDown() override
    {
        // The hub frees its window with itself.
        ParamPatcher::TearDown();
        // Runs the loop briefly after the patcher is torn down, so that window work still queued
        // is handled before the next test starts.
        if (ruvtest::has_display()) ruvtest::run_loop(20);
    }

    // A parameter box of the given type and long name, gathered into the hub's list.
    object *param_box(const char *name, long type, long order = 0)
    {
        // A failed box comes back as nullptr and is passed on, so callers assert on the result
        // before using it.
        object *b = box("@parameter_enable 1");
        if (!b) return nullptr;
        rename(b, name);
        make_number(b, type);
        // The order is written even when it is the default 0; the undo test counts on 0 as the
        // value to come back to.
        object_attr_setlong(param(b), S("parameter_order"), order);
        return b;
    }
    void show()
    {
        // Boxes have to be gathered into the hub's list before the window opens, so a test creates
        // its boxes and sets their attributes before calling show.
        gather_and_swap();
        object_method(hub(), S("show_window"));
    }
    // The Parameters window among the application's windows.
    static object *window()
    {
        // Stays null when no window matches, which is how a test sees that the window has closed.
        // The callback captures nothing, so the result travels through the argument pointer.
        object *found = nullptr;
        windowlist_traverse(
            [](void *view, void *arg, void *) -> long {
                auto *owner = static_cast<object *>(object_attr_getobj(view, S("owner")));
                // Application windows without an owner, or with an owner of another class, are
                // passed over. Symbols are compared by pointer.
                if (!owner || object_classname(owner) != S("param_hub_window")) return 0;
                *static_cast<object **>(arg) = static_cast<object *>(owner);
                return 1;
            },
            &found);
        return found;
    }
    static int windows()
    {
        int n = 0;
        windowlist_traverse(
            [](void *view, void *arg, void *) -> long {
                // Same match as in window(), but the callback returns 0 even on a hit, so that the
                // traversal goes on and a second Parameters window would be counted.
                auto *owner = static_cast<object *>(object_attr_getobj(view, S("owner")));
                if (owner && object_classname(owner) == S("param_hub_window")) ++*static_cast<int *>(arg);
                return 0;
            },
            &n);
        return n;
    }
    static object *view_of(object *w) { return static_cast<object *>(object_method(w, S("getpatcherview"))); }
    static jdataview *table(object *w)
    {
        // Two steps lead to the table: the window hands out its viewer box through the pointer
        // argument, and that box holds the data view in its "dv" attribute. Without a viewer the
        // result is null.
        object *box = nullptr;
        object_method(w, S("getviewer"), &box);
        return box ? static_cast<jdataview *>(object_attr_getobj(box, S("dv"))) : nullptr;
    }
    static std::vector<double> rect_of(object *view)
    {
        std::vector<double> r(4, 0.0);
        object_attr_getdouble_array(view, S("rect"), 4, r.data());
        return r;
    }
    static std::string text(jdataview *dv, const char *col, object *b)
    {
        // The "?" is there so that a call which writes nothing can be told from a cell whose text
        // really is empty, as is expected for the range of a blob.
        char buf[512] = "?";
        jdataview_getcelltext(dv, S(col), param(b), buf, sizeof buf);
        return buf;
    }
    // The menu of a cell as "name" or "(name)" for a disabled item.
    static std::string menu(jdataview *dv, const char *col, object *b)
    {
        atom items[32];
        // n goes in as the capacity of items and comes back as the number of entries. A cell
        // without a menu has to bring it back as 0, which yields the empty string.
        long n = 32, current = -1;
        char *enabled = nullptr;
        jdataview_getcellmenu(dv, S(col), param(b), &n, items, &enabled, &current);
        std::string out;
        for (long i = 0; i < n; ++i) {
            // With no enabled array, each entry counts as disabled and is printed in parentheses.
            const bool on = enabled && enabled[i];
            out +=
                std::string(i ? "|" : "") + (on ? "" : "(") + atom_getsym(items + i)->name + (on ? "" : ")");
        }
        // The flags are allocated by the call and belong to the caller, so they are freed here.
        if (enabled) sysmem_freeptr(enabled);
        return out;
    }
    static void set(jdataview *dv, const char *col, object *b, atom value)
    {
        jdataview_setcellvalue(dv, S(col), param(b), 1, &value);
    }
    static atom sym(const char *s)
    {
        atom a;
        atom_setsym(&a, S(s));
        return a;
    }
    static atom num(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    jpatchercontroller *controller()
    {
        return reinterpret_cast<jpatchercontroller *>(
            jpatcher_get_controller(reinterpret_cast<object *>(patcher_)));
    }
    std::vector<std::string> row_names(jdataview *dv)
    {
        std::vector<std::string> names;
        // The array of rows is the caller's to free, but the parameters it points to are not. A
        // null array gives an empty list of names.
        void **rows = jdataview_getallrows(dv);
        const long n = jdataview_getnumrows(dv);
        for (long i = 0; rows && i < n; ++i)
            names.push_back(object_attr_getsym(rows[i], S("parameter_longname"))->name);
        if (rows) sysmem_freeptr(rows);
        return names;
    }
};

}  // namespace

TEST_F(GuiParameterWindow, OpensOnceAndReopensWhereItWasClosed)
{
    ASSERT_NE(param_box("gain", PARAM_TYPE_FLOAT), nullptr);
    show();
    object *w = window();
    ASSERT_NE(w, nullptr);
    object *view = view_of(w);
    ASSERT_NE(view, nullptr);
    symbol *name = object_attr_getsym(reinterpret_cast<object *>(patcher_), S("name"));
    const std::string title = std::string("Parameter Objects in ") + (name ? name->name : "");
    object *wp = patcherview_get_patcher(view);
    ASSERT_NE(wp, nullptr);
    EXPECT_EQ(std::string(object_attr_getsym(wp, S("title"))->name), title);
    EXPECT_EQ(object_attr_getlong(wp, S("locked")), 1);
    EXPECT_EQ(rect_of(view), (std::vector<double>{50, 100, 1050, 300}));
    ASSERT_NE(table(w), nullptr);
    EXPECT_EQ(jdataview_getnumrows(table(w)), 1);

    // A second call brings the same window forward.
    object_method(hub(), S("show_window"));
    // Gives a wrongly opened second window time to appear before the windows are counted.
    ruvtest::run_loop(30);
    EXPECT_EQ(window(), w);
    EXPECT_EQ(windows(), 1);

    // Closing the window (freeing its patcher) keeps its rectangle for the next one.
    const double moved[4] = {70, 120, 900, 250};
    object_attr_setdouble_array(view, S("rect"), 4, const_cast<double *>(moved));
    // The rectangle is read back instead of reusing the numbers just set, since the window system
    // may adjust a requested position or size.
    const std::vector<double> closed = rect_of(view);
    // From here on w, view and wp are dead pointers. The new window is not compared with w,
    // because an allocator may hand out the same address again.
    object_free(wp);
    EXPECT_EQ(window(), nullptr);
    object_method(hub(), S("show_window"));
    object *again = window();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(rect_of(view_of(again)), closed);
    EXPECT_EQ(jdataview_getnumrows(table(again)), 1);
}

TEST_F(GuiParameterWindow, CellsFollowEachParametersType)
{
    object *f = param_box("cutoff", PARAM_TYPE_FLOAT, 1), *i = param_box("steps", PARAM_TYPE_INT, 2);
    object *e = param_box("shape", PARAM_TYPE_ENUM, 3), *blob = param_box("state", PARAM_TYPE_BLOB, 4);
    ASSERT_TRUE(f && i && e && blob);
    object_attr_setlong(param(blob), S("parameter_invisible"), 1);
    // These settings decide the type menus expected below: 1 leaves Float, Int and Enum open to
    // choice, 0 gives no menu at all, and 3 shows the whole list with only the blob's own type
    // enabled.
    object_attr_setlong(param(f), S("parameter_type_enable"), 1);
    object_attr_setlong(param(i), S("parameter_type_enable"), 0);
    object_attr_setlong(param(blob), S("parameter_type_enable"), 3);
    // Unit styles are numbered from 0 in menu order: Integer is 0, Frequency (Hertz) is 3, so 4
    // reads as "Loudness (Decibels)".
    object_attr_setlong(param(f), S("parameter_unitstyle"), 4);
    show();
    jdataview *dv = table(window());
    ASSERT_NE(dv, nullptr);
    ASSERT_EQ(jdataview_getnumrows(dv), 4);

    struct Cell {
        const char *column;
        object *row;
        const char *text;
    } const texts[] = {
        {"parameter_longname", f, "cutoff"},
        {"parameter_type", f, "Float"},
        {"parameter_type", i, "Int (0-255)"},
        {"parameter_type", blob, "Blob"},
        {"parameter_unitstyle", f, "Loudness (Decibels)"},
        {"parameter_modmode", f, "None"},
        {"parameter_invisible", f, "Automated and Stored"},
        {"parameter_invisible", blob, "1"},
        {"parameter_order", i, "2"},
        {"parameter_range", blob, ""},
        {"parameter_initial", blob, "empty"},
    };
    for (const Cell &c : texts) EXPECT_EQ(text(dv, c.column, c.row), c.text) << c.column;

    // Expected items use the notation of menu(): entries joined by "|", disabled ones in
    // parentheses.
    struct Menu {
        const char *column;
        object *row;
        const char *items;
    } const menus[] = {
        {"parameter_type", f, "Float|Int (0-255)|Enum|(Blob)|(File)"},
        {"parameter_type", i, ""},
        {"parameter_type", blob, "(Float)|(Int (0-255))|(Enum)|Blob|(File)"},
        {"parameter_modmode", f, "None|Unipolar|Bipolar|Additive|Absolute"},
        {"parameter_modmode", i, "None|(Unipolar)|(Bipolar)|(Additive)|Absolute"},
        {"parameter_invisible", blob, "(Automated and Stored)|Stored Only|Hidden"},
        {"parameter_unitstyle", e,
         "Integer|Floating-point|Milliseconds|Frequency (Hertz)|Loudness (Decibels)|Percent|Stereo Pan|"
         "Semitones|Midi Note Names|Custom|Native (Type-based)"},
        {"tool", f, "Reveal in Patcher|(-)|(Set to Initial Value)|Update Initial Value"},
    };
    for (const Menu &m : menus) EXPECT_EQ(menu(dv, m.column, m.row), m.items) << m.column;

    // Being editable is separate from having an enabled menu entry: the blob's type cell lists
    // "Blob" as enabled but still refuses edits.
    struct Editable {
        const char *column;
        object *row;
        long editable;
    } const editable[] = {
        {"parameter_type", f, 1},     {"parameter_type", i, 0},          {"parameter_type", blob, 0},
        {"parameter_range", f, 1},    {"parameter_range", blob, 0},      {"parameter_longname", blob, 1},
        {"parameter_units", f, 0},    {"parameter_modrange", f, 0},      {"parameter_invisible", blob, 1},
        {"parameter_exponent", e, 1}, {"parameter_mapping_index", f, 0},
    };
    for (const Editable &c : editable)
        EXPECT_EQ(jdataview_getcelleditable(dv, S(c.column), param(c.row)), c.editable) << c.column;
}

TEST_F(GuiParameterWindow, EditsGoThroughTheControllerAndAreUndone)
{
    object *f = param_box("cutoff", PARAM_TYPE_FLOAT);
    ASSERT_NE(f, nullptr);
    object_attr_setlong(param(f), S("parameter_type_enable"), 1);
    show();
    jdataview *dv = table(window());
    ASSERT_NE(dv, nullptr);
    // Taken before any edit, as the starting short name is not set by this test and the undo has
    // to restore exactly this text.
    const std::string shortname = text(dv, "parameter_shortname", f);

    set(dv, "parameter_type", f, sym("Int (0-255)"));
    EXPECT_EQ(object_attr_getlong(param(f), S("parameter_type")), PARAM_TYPE_INT);
    // The menu is worked out from the current type, so switching to Int disables Unipolar, Bipolar
    // and Additive at once.
    EXPECT_EQ(menu(dv, "parameter_modmode", f), "None|(Unipolar)|(Bipolar)|(Additive)|Absolute");
    set(dv, "parameter_unitstyle", f, sym("no such style"));
    // An unknown style name falls back to 10, which is "Native (Type-based)", the last entry when
    // counting from 0.
    EXPECT_EQ(object_attr_getlong(param(f), S("parameter_unitstyle")), 10);
    set(dv, "parameter_shortname", f, sym("cut"));
    EXPECT_EQ(text(dv, "parameter_shortname", f), "cut");
    set(dv, "parameter_order", f, num(7));
    EXPECT_EQ(text(dv, "parameter_order", f), "7");

    jpatchercontroller *c = controller();
    ASSERT_NE(c, nullptr);
    // Each of the four edits is an undo step of its own, taken back newest first: order from 7 to
    // 0, then short name, unit style and type.
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getlong(param(f), S("parameter_order")), 0);
    jpatchercontroller_undo(c);
    EXPECT_EQ(text(dv, "parameter_shortname", f), shortname);
    jpatchercontroller_undo(c);
    // The undo before this one takes back the unit style and goes unchecked; this one restores the
    // type.
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getlong(param(f), S("parameter_type")), PARAM_TYPE_FLOAT);
    EXPECT_EQ(menu(dv, "parameter_modmode", f), "None|Unipolar|Bipolar|Additive|Absolute");
}

TEST_F(GuiParameterWindow, ToolMenuSetsAndStoresInitialValues)
{
    // Tool commands are chosen by their index in the menu, and the separator counts: Reveal is 0,
    // "-" is 1, Set to Initial Value is 2 and Update Initial Value is 3.
    object *f = param_box("level", PARAM_TYPE_FLOAT);
    ASSERT_NE(f, nullptr);
    object_attr_setfloat(owner(f), S("valueof"), 0.25);
    show();
    jdataview *dv = table(window());
    ASSERT_NE(dv, nullptr);
    // Without an initial value, "Update Initial Value" only switches it on.
    set(dv, "tool", f, num(3));
    EXPECT_EQ(object_attr_getlong(param(f), S("parameter_initial_enable")), 1);
    EXPECT_EQ(menu(dv, "tool", f), "Reveal in Patcher|(-)|Set to Initial Value|Update Initial Value");
    // Read back rather than assumed to be 0.25, because the first update only switches the initial
    // value on.
    const double initial = object_attr_getfloat(param(f), S("parameter_initial"));
    // Moves the value 0.5 away from the initial one; otherwise setting it back would change
    // nothing and the check would pass regardless.
    object_attr_setfloat(owner(f), S("valueof"), initial + 0.5);
    set(dv, "tool", f, num(2));
    EXPECT_DOUBLE_EQ(static_cast<Valued *>(static_cast<void *>(owner(f)))->value, initial);
}

TEST_F(GuiParameterWindow, OrderSortFollowsTheHubBothWaysAndRemovedBoxesGreyOut)
{
    // Three boxes share order 2, so the names must break the tie, and "ab" beside "a" covers a
    // name that is a prefix of another. The boxes are created in an order that matches neither
    // sorted result.
    std::vector<object *> boxes = {param_box("b", PARAM_TYPE_FLOAT, 2), param_box("a", PARAM_TYPE_FLOAT, 2),
                                   param_box("c", PARAM_TYPE_FLOAT, 1), param_box("ab", PARAM_TYPE_FLOAT, 2)};
    show();
    jdataview *dv = table(window());
    ASSERT_NE(dv, nullptr);
    // Ascending puts c first with order 1, then a, ab, b by name. Descending is the exact mirror,
    // ties included.
    jdataview_sort(dv, S("parameter_order"), 1);
    EXPECT_EQ(row_names(dv), (std::vector<std::string>{"c", "a", "ab", "b"}));
    jdataview_sort(dv, S("parameter_order"), 0);
    EXPECT_EQ(row_names(dv), (std::vector<std::string>{"b", "ab", "a", "c"}));

    // A deleted box leaves a row whose cells can no longer be edited, and an edit of
    // it is dropped.
    object *gone = param(boxes[0]);
    jpatcher_deleteobj(patcher_, boxes[0]);
    // Guards the lines below, which still use the parameter after its box is gone. They call the
    // table directly because the helpers would need the deleted box.
    ASSERT_FALSE(object_isnogood(gone)) << "an orphan stays in the hub's list";
    EXPECT_EQ(jdataview_getcelleditable(dv, S("parameter_shortname"), gone), 0);
    atom v = sym("x");
    jdataview_setcellvalue(dv, S("parameter_shortname"), gone, 1, &v);
    EXPECT_NE(object_attr_getsym(gone, S("parameter_shortname")), S("x"));
}

TEST_F(GuiParameterWindow, ToolGlyphsAreBlueForLiveParametersAndGreyForOrphans)
{
    object *live = param_box("live", PARAM_TYPE_FLOAT, 1), *orphan = param_box("orphan", PARAM_TYPE_FLOAT, 2);
    ASSERT_TRUE(live && orphan);
    show();
    object *w = window();
    ASSERT_NE(w, nullptr);
    // Deleted only after the window is open, so its row already exists and has to change to grey;
    // the loop that follows leaves time for the repaint.
    jpatcher_deleteobj(patcher_, orphan);
    ruvtest::run_loop(100);
    PatcherComponent *canvas = nullptr;
    object_method(view_of(w), S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    const juce::Image picture = ruvtest::write_component_picture(*canvas, "parameter_window_tools.png");
    // Down the middle of the tool column: the glyph colours met, in row order.
    std::vector<std::string> glyphs;
    for (int y = 0; y < picture.getHeight(); ++y) {
        const juce::Colour c = picture.getPixelAt(8, y);
        const char *kind = nullptr;
        // The tolerance allows for small rendering differences: blue accepts red 56 to 66, green
        // 159 to 169 and blue 176 to 186, while grey accepts 125 to 131 in each channel. Other
        // pixels, such as background and blended edges, are ignored.
        if (std::abs(c.getRed() - 61) < 6 && std::abs(c.getGreen() - 164) < 6 &&
            std::abs(c.getBlue() - 181) < 6)
            kind = "blue";
        else if (std::abs(c.getRed() - 128) < 4 && std::abs(c.getGreen() - 128) < 4 &&
                 std::abs(c.getBlue() - 128) < 4)
            kind = "grey";
        // Repeats of the last colour are collapsed, so a glyph many pixels high adds one entry.
        // The result shows the order of colours from top to bottom, not the number of glyphs.
        if (kind && (glyphs.empty() || glyphs.back() != kind)) glyphs.push_back(kind);
    }
    EXPECT_EQ(glyphs, (std::vector<std::string>{"blue", "grey"}));
}

}  // namespace paramtest
