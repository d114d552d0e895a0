// The Arrange and zoom commands of a patcher view, sent as the menus send them, with the
// shipped interface read so that undo steps carry the menus' texts: each command edits
// the selection in its rectangles, leaves one undo step that puts everything back, and
// is disabled (and changes nothing) when the selection is too small or the view locked.
// The zoom commands step through the view's zoom table, and the mapping mode keeps
// its toolbar check marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "shipped_interface.h"

namespace {

// Drives a patcher view's commands against a small patcher of three boxes and one cord, and checks
// the effect through the patcher's attributes and its controller's undo records. The fixture
// builds patcher, view, canvas and controller afresh for every test; its helpers set a selection,
// ask whether a command is enabled, send it, and read back rectangles, stacking and undo state.
// The table tests share one patcher across their cases, so an edit has to be undone, or shown to
// change nothing, before the next case starts. The selection goes in through the canvas, while
// commands go to the view by name.
symbol *S(const char *s)
{
    return gensym(s);
}

// Edits a second apart never continue one another.
double g_now = 0;
// Returns whatever g_now holds, so time stands still for the controller except where command()
// moves it on.
double test_clock()
{
    return g_now;
}

// A rectangle as the attributes store it: position first, then size, in the order rect_of reads
// the four numbers.
struct Box {
    double x, y, w, h;
};

class GuiViewArrange : public testing::Test {
protected:
    void SetUp() override
    {
        // After a skip, or a failed assertion below, the test body does not run but TearDown still
        // does, which is why the pointers start out null.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        jpatcher_api_init();
        internals_initclass();
        // The clock is replaced before the patcher exists, so its edits are timed by the test from
        // the start. The first command() then runs at 11000.
        jpatchercontroller_setclock(test_clock);
        g_now = 10000;
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        object_attr_setlong(patcher, S("locked"), 0);
        // Patching and presentation rectangles differ, so a case shows which one it moved.
        const char *boxes[] = {
            "@ruvclass newobj @text \"t b\" @varname A @patching_rect 10 20 40 22 @presentation 1 "
            "@presentation_rect 300 300 40 22",
            "@ruvclass newobj @text \"t b\" @varname B @patching_rect 130 100 60 22 @presentation 1 "
            "@presentation_rect 400 340 60 22",
            "@ruvclass newobj @text \"t b\" @varname C @patching_rect 250 160 40 22 @presentation 1 "
            "@presentation_rect 500 380 40 22"};
        for (const char *b : boxes) ASSERT_NE(newobject_sprintf(patcher, "%s", b), nullptr) << b;
        auto *p = reinterpret_cast<jpatcher *>(patcher);
        // The cord from A's first outlet to C's first inlet is the one that "-" stands for in the
        // selection strings. B has no cord.
        line = jpatcher_doconnectobj(p, box("A"), 0, box("C"), 0);
        ASSERT_NE(line, nullptr);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(view, nullptr);
        // The view hands its canvas back through the pointer passed in; canvas stays null if
        // nothing is written, and the assertion stops the test there.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(600, 500);
        object_attr_setlong(view, S("locked"), 0);
        controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    }
    void TearDown() override
    {
        // The view goes before the patcher it was made on. Canvas, cord and controller are not
        // freed here; they were obtained from these two objects.
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        // The clock is process-wide state, so the replacement is taken out again rather than left
        // for later tests.
        jpatchercontroller_setclock(nullptr);
    }

    object *box(const std::string &name)
    {
        return jpatcher_getboxfromvarname(reinterpret_cast<jpatcher *>(patcher), S(name.c_str()));
    }
    // Reads one of a box's two rectangles by attribute name. The numbers start at zero, so a read
    // that fills nothing gives an empty rectangle that matches no expected one.
    Box rect_of(const std::string &name, const char *which = "patching_rect")
    {
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(box(name), S(which), 4, r);
        return {r[0], r[1], r[2], r[3]};
    }
    // The order is A, B, C whatever is selected, and expect_boxes relies on it to name the box
    // that differs.
    std::vector<Box> all(const char *which)
    {
        return {rect_of("A", which), rect_of("B", which), rect_of("C", which)};
    }
    // Varnames in selection order; "-" selects the cord as well.
    void select(const std::string &names)
    {
        std::vector<atom> boxes, lines;
        // Each character is one name, so the varnames must be single letters: "AB-" gives two
        // boxes and one cord.
        for (char n : names) {
            atom a;
            if (n == '-')
                atom_setobj(&a, line), lines.push_back(a);
            else
                atom_setobj(&a, box(std::string(1, n))), boxes.push_back(a);
        }
        // Both lists are set each time, even when empty, so nothing from the previous case stays
        // selected: "A" clears the cord and "-" clears the boxes.
        canvas->setSelectedBoxes(static_cast<long>(boxes.size()), boxes.data());
        canvas->setSelectedLines(static_cast<long>(lines.size()), lines.data());
    }
    long enabled(const char *command)
    {
        long dummy = 0;
        // The answer comes back as an untyped pointer-sized value, so it goes through intptr_t
        // before being narrowed to the long the tests compare with 0 or 1.
        return static_cast<long>(reinterpret_cast<intptr_t>(object_method(view, S("updatecommand"), S(command), &dummy)));
    }
    void command(const char *name)
    {
        // Time moves on before the command is sent, so it cannot be merged with the edit before
        // it; otherwise the count of undo steps might not rise by one per command. Undo is sent
        // the same way.
        g_now += 1000;
        atom rv{};
        object_method_typed(view, S(name), 0, nullptr, &rv);
    }
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(controller)); }
    std::string top()
    {
        const char *n = jpatchercontroller_topundoname(controller);
        // A null name becomes an empty string, because building a std::string from null is
        // undefined. It then fails the comparison with the menu text in the ordinary way.
        return n ? n : "";
    }
    // Spells the patcher's object list as one letter per box, from first to last, so a restacking
    // shows as a changed word. A box without a varname appears as "?".
    std::string stacking()
    {
        std::string out;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            symbol *v = jbox_get_varname(b);
            out += v ? v->name : "?";
        }
        return out;
    }

    object *patcher = nullptr;
    object *view = nullptr;
    object *line = nullptr;
    PatcherComponent *canvas = nullptr;
    jpatchercontroller *controller = nullptr;
};

// Compares box by box. The sizes are asserted first because the loop indexes both lists by the
// length of the first, and the trace turns the index into a letter: 1 reads as "box B".
void expect_boxes(const std::vector<Box> &got, const std::vector<Box> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("box " + std::string(1, static_cast<char>('A' + i)));
        EXPECT_DOUBLE_EQ(got[i].x, want[i].x);
        EXPECT_DOUBLE_EQ(got[i].y, want[i].y);
        EXPECT_DOUBLE_EQ(got[i].w, want[i].w);
        EXPECT_DOUBLE_EQ(got[i].h, want[i].h);
    }
}

}  // namespace

TEST_F(GuiViewArrange, EachCommandEditsTheSelectionInOneUndoStepNamedByItsMenu)
{
    struct Case {
        const char *command;
        const char *selection;
        bool presentation;
        std::vector<Box> after;  // patching or presentation rectangles of A, B, C
        const char *undo;
    };
    // Both sets are taken before any edit and serve twice: as the rectangles a command must leave
    // alone, and as the state that undo must restore.
    const std::vector<Box> patching = all("patching_rect"), shown = all("presentation_rect");
    // Selection order decides nothing for the edges: the outermost edge wins.
    const Case cases[] = {
        {"align_left", "BA", false, {{10, 20, 40, 22}, {10, 100, 60, 22}, {250, 160, 40, 22}}, "Align Left"},
        {"align_center", "AC", false, {{130, 20, 40, 22}, {130, 100, 60, 22}, {130, 160, 40, 22}},
         "Align Center"},
        {"align_right", "ABC", false, {{250, 20, 40, 22}, {230, 100, 60, 22}, {250, 160, 40, 22}},
         "Align Right"},
        {"align_top", "CB", false, {{10, 20, 40, 22}, {130, 100, 60, 22}, {250, 100, 40, 22}}, "Align Top"},
        {"align_middle", "AB", false, {{10, 60, 40, 22}, {130, 60, 60, 22}, {250, 160, 40, 22}},
         "Align Middle"},
        {"align_bottom", "BC", false, {{10, 20, 40, 22}, {130, 160, 60, 22}, {250, 160, 40, 22}},
         "Align Bottom"},
        // Span 10 to 290 less 140 of widths: gaps of 70, in order of x.
        {"distribute_horizontally", "CAB", false, {{10, 20, 40, 22}, {120, 100, 60, 22}, {250, 160, 40, 22}},
         "Distribute Horizontally"},
        // Span 20 to 182 less 66 of heights: gaps of 48.
        {"distribute_vertically", "BCA", false, {{10, 20, 40, 22}, {130, 90, 60, 22}, {250, 160, 40, 22}},
         "Distribute Vertically"},
        // A row (wider than tall): every top edge to that of the leftmost box.
        {"lineup", "AB", false, {{10, 20, 40, 22}, {130, 20, 60, 22}, {250, 160, 40, 22}}, "Line Up"},
        // In a presentation view the presentation rectangles move and the others stay.
        {"align_left", "ABC", true, {{300, 300, 40, 22}, {300, 340, 60, 22}, {300, 380, 40, 22}},
         "Align Left"},
        {"align_bottom", "AC", true, {{300, 380, 40, 22}, {400, 340, 60, 22}, {500, 380, 40, 22}},
         "Align Bottom"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on " + c.selection + (c.presentation ? " presented" : ""));
        // Set for every case, not just the presented ones, since the view would otherwise keep the
        // mode of the case before.
        object_attr_setlong(view, S("presentation"), c.presentation ? 1 : 0);
        select(c.selection);
        // Stops here if the canvas did not take the whole selection; the rectangles below would
        // then be wrong for a reason unrelated to the command.
        ASSERT_EQ(canvas->getBoxSelection().size(), static_cast<int>(std::string(c.selection).size()));
        EXPECT_EQ(enabled(c.command), 1);
        const long before = undos();
        command(c.command);
        // For align_center on A and C the span is 10 to 290, its centre 150, so boxes 40 wide
        // start at 130. For align_middle on A and B the span is 20 to 122, its centre 71, so boxes
        // 22 high start at 60.
        expect_boxes(all(c.presentation ? "presentation_rect" : "patching_rect"), c.after);
        // The other kind of rectangle must be untouched, unselected boxes included, so a command
        // that moved both kinds would fail here.
        expect_boxes(all(c.presentation ? "patching_rect" : "presentation_rect"),
                     c.presentation ? patching : shown);
        EXPECT_EQ(undos(), before + 1);
        EXPECT_EQ(top(), c.undo);
        // Undo is also what readies the next case, whose expected rectangles are worked out from
        // the starting layout.
        command("undo");
        expect_boxes(all("patching_rect"), patching);
        expect_boxes(all("presentation_rect"), shown);
    }
}

TEST_F(GuiViewArrange, RestackingCordsAndLiningUpBoxesWithACordAreOneStepEach)
{
    struct Case {
        const char *command;
        const char *selection;
        const char *stacking;  // boxes back to front afterwards
        const char *undo;
    };
    // From CBA, bringing C to the front moves it to the end, giving BAC; sending A to the back
    // moves it to the start, giving ACB. The cord cases keep CBA. Line Up takes a cord alone, with
    // no box selected.
    const Case cases[] = {
        {"bringtofront", "C", "BAC", "Bring to Front"},
        {"sendtoback", "A", "ACB", "Send to Back"},
        {"route", "-", "CBA", "Route"},
        {"lineup", "-", "CBA", "Line Up"},
        {"lineup", "AB-", "CBA", "Line Up"},
    };
    // Made one after another, each box lies behind the one made before it.
    ASSERT_EQ(stacking(), "CBA");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on " + c.selection);
        select(c.selection);
        EXPECT_EQ(enabled(c.command), 1);
        const long before = undos();
        command(c.command);
        EXPECT_EQ(stacking(), c.stacking);
        EXPECT_EQ(undos(), before + 1);
        EXPECT_EQ(top(), c.undo);
        command("undo");
        EXPECT_EQ(stacking(), "CBA");
        // Lining up A and B puts B's top edge at A's 20, so 100 shows that the box move was undone
        // together with the cord. In the cases that move no box the check simply holds.
        EXPECT_EQ(rect_of("B").y, 100) << "lining up is taken back with the cord's";
    }
}

TEST_F(GuiViewArrange, TooSmallASelectionOrALockedViewDisablesTheCommandAndLeavesNoStep)
{
    struct Case {
        const char *command;
        const char *selection;
        bool locked;
    };
    // Aligning and lining up boxes need two, distributing needs three, routing needs a cord, and
    // restacking needs a box. The locked cases use selections that are large enough, so there only
    // the lock can disable the command.
    const Case cases[] = {
        {"align_left", "A", false},     {"align_bottom", "-", false},    {"distribute_vertically", "AB", false},
        {"lineup", "A", false},         {"route", "ABC", false},         {"bringtofront", "-", false},
        {"sendtoback", "", false},      {"align_left", "ABC", true},     {"distribute_horizontally", "ABC", true},
        {"lineup", "AB-", true},        {"route", "-", true},            {"bringtofront", "A", true},
    };
    const std::vector<Box> patching = all("patching_rect");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on '" + c.selection + (c.locked ? "' locked" : "'"));
        // The previous case may have left the view locked, so it is unlocked before selecting and
        // the case's own lock is set only afterwards.
        object_attr_setlong(view, S("locked"), 0);
        select(c.selection);
        object_attr_setlong(view, S("locked"), c.locked ? 1 : 0);
        EXPECT_EQ(enabled(c.command), 0);
        const long before = undos();
        // The command is sent although it is disabled, to show that it checks the selection and
        // lock itself and does not depend on the menu being greyed.
        command(c.command);
        EXPECT_EQ(undos(), before);
        expect_boxes(all("patching_rect"), patching);
        EXPECT_EQ(stacking(), "CBA");
    }
}

TEST_F(GuiViewArrange, ZoomCommandsStepThroughTheZoomTable)
{
    struct Case {
        double from;
        const char *command;
        double to;
    };
    // A step goes to the nearest entry strictly beyond the current factor, so 1.1 goes up to 1.25
    // or down to 1.0, while 1.25 goes down to 1.0. At the ends, 4.0 and 0.25, the factor stays
    // put, yet the command remains enabled.
    const Case cases[] = {
        {1.0, "zoomin", 1.25},  {1.1, "zoomin", 1.25}, {1.1, "zoomout", 1.0},  {1.25, "zoomout", 1.0},
        {0.3, "zoomout", 0.25}, {4.0, "zoomin", 4.0},  {0.25, "zoomout", 0.25}, {5.0, "zoomout", 4.0},
        {0.1, "zoomin", 0.25},  {3.0, "zoomreset", 1.0}, {2.0, "zoomin", 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.command);
        object_attr_setfloat(view, S("zoomfactor"), c.from);
        // Confirms that the attribute keeps a factor that is not in the table, such as 1.1 or 5.0,
        // so the step really starts from there.
        ASSERT_DOUBLE_EQ(object_attr_getfloat(view, S("zoomfactor")), c.from);
        EXPECT_EQ(enabled(c.command), 1);
        command(c.command);
        EXPECT_DOUBLE_EQ(object_attr_getfloat(view, S("zoomfactor")), c.to);
    }
    // The key-command kind takes its argument (then the mouse's canvas point) alike.
    const std::pair<long, double> keys[] = {{1, 1.25}, {1, 1.5}, {-1, 1.25}, {0, 1.0}, {-1, 0.75}};
    // Unlike the cases above, the keys run on from one another, so the start is fixed once: 1.0
    // goes to 1.25, 1.5, back to 1.25, then 0 resets to 1.0 and -1 gives 0.75.
    object_attr_setfloat(view, S("zoomfactor"), 1.0);
    for (auto [direction, to] : keys) {
        atom av[3];
        atom_setlong(av, direction);
        atom_setfloat(av + 1, 50);
        atom_setfloat(av + 2, 60);
        object_method_typed(view, S("zoomkey"), 3, av, nullptr);
        EXPECT_DOUBLE_EQ(object_attr_getfloat(view, S("zoomfactor")), to) << direction;
    }
}

TEST_F(GuiViewArrange, TheMappingModeChecksItsToolbarCommandAndHoldsTheLearningBox)
{
    struct Case {
        long on;
        const char *kind;
        long mode, midi, key;
    };
    // Mode 2 is key mapping, 1 is MIDI mapping and 0 is none; an unknown kind gives 0 even when
    // switched on. The last case turns MIDI on again because the learning box checks after the
    // loop need a mode in force.
    const Case cases[] = {{1, "key", 2, 0, 1}, {1, "midi", 1, 1, 0}, {1, "other", 0, 0, 0},
                          {0, "midi", 0, 0, 0}, {1, "midi", 1, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + " " + c.kind);
        object_method(view, S("mappingenabled"), reinterpret_cast<void *>(c.on), S(c.kind), nullptr);
        EXPECT_EQ(object_attr_getlong(view, S("ismappingenabled")), c.mode);
        // Starting from -1 keeps a state that was never written from passing as unchecked, which
        // is 0.
        long midi = -1, key = -1;
        jmenu_command_getstate(S("midimap"), &midi);
        jmenu_command_getstate(S("keymap"), &key);
        EXPECT_EQ(midi, c.midi);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(enabled("midimap"), 1);
        EXPECT_EQ(midi, c.midi) << "the enabler shows the same mark";
    }

    // In a mapping mode the view holds the box learning a mapping, until the mode ends.
    object_method(view, S("setlearningfocusbox"), box("B"));
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), box("B"));
    // Passing null lets go of the learning box while the mode stays on.
    object_method(view, S("setlearningfocusbox"), nullptr);
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), nullptr);
    object_method(view, S("setlearningfocusbox"), box("A"));
    // A is being learned when the mode is switched off, so the null that follows shows that ending
    // the mode releases the box by itself.
    object_method(view, S("mappingenabled"), reinterpret_cast<void *>(0), S("midi"), nullptr);
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), nullptr);
    object_method(view, S("setlearningfocusbox"), box("A"));
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), nullptr) << "no mode, no learning box";
}
