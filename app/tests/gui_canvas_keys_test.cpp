// Keys typed into a patcher window through the launcher's private X server, checked
// in the document: arrows nudge the selection by a pixel or the grid, one undo step
// each; Tab deselects; Delete and Backspace remove the selection; a single key
// shipped in the "init" folder places an object box at the mouse, and a key command
// naming a view method that is not a key-command kind does nothing; zoom keys step
// through the zoom table. Every kernel key-down is matched by one key-up.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/jucewind.h"
#include "app/toplevelwindow.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "x_input.h"

namespace fs = std::filesystem;

namespace {

// Drives a patcher window with synthetic X key events and reads the outcome back from the patcher,
// its view and its undo controller. The fixture opens a fresh copy of a small document for each
// test and hands over only once the window is active and the canvas holds the keyboard focus,
// since keys sent earlier would go elsewhere. A test then sets a selection, sends keys and lets
// the message loop run before it looks at anything. Undo puts the document back between steps, so
// later steps rely on earlier ones having been undone.
symbol *S(const char *s)
{
    return gensym(s);
}

// X keysyms: the letters equal their lower-case ASCII codes, so a capital needs Shift held as a
// separate key.
constexpr unsigned long kRight = 0xff53, kLeft = 0xff51, kUp = 0xff52, kDown = 0xff54, kTab = 0xff09,
                        kDelete = 0xffff, kBackSpace = 0xff08, kKeyN = 0x6e, kKeyQ = 0x71, kKeyA = 0x61,
                        kReturn = 0xff0d;

// What the global event notifier tells its listeners: "key" or "keyup" and the code.
std::vector<std::string> g_events;

// The object header comes first because the allocated listener is handled through a plain object
// pointer.
struct Listener {
    object ob;
};

// The data is read as an array of 64-bit integers whose second element is the key code. Code 97
// with the message "key" is stored as "key 97".
void listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    const auto *v = static_cast<const int64_t *>(data);
    g_events.push_back(std::string(msg->name) + " " + std::to_string(v[1]));
}

// The static local registers the class on the first call and hands the same class back afterwards,
// so it is never registered twice.
ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("canvas_keys_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

class GuiCanvasKeys : public ::testing::Test {
protected:
    // A failed assertion or a skip leaves the remaining members null, and the test body does not
    // run.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(input.ok());
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        jpatcher_api_init();
        jmenu_startup();

        // The document is opened from a copy under HOME, so the fixture itself is never the open
        // file; a copy left by an earlier run is overwritten.
        const fs::path copy = fs::path(std::getenv("HOME")) / "keys_boxes.ruvpat";
        fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "keys_boxes.ruvpat", copy,
                      fs::copy_options::overwrite_existing);
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(copy.c_str(), &path, name), 0);
        patcher = static_cast<object *>(fileload(name, path));
        ASSERT_NE(patcher, nullptr);
        view = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0);
        ASSERT_NE(view, nullptr);
        object_method(view, S("getwind"), &wind);
        object *app = static_cast<object *>(S("ruv")->thing);
        // Focus is asked for only after the application reports this window as active. The window
        // system answers asynchronously, so the loop has to run in between.
        ASSERT_TRUE(
            ruvtest::run_loop_until([&] { return object_attr_getobj(app, S("activewindow")) == wind; }));
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        // The tests edit the document, so the view is unlocked before the canvas takes the focus.
        object_attr_setlong(view, S("locked"), 0);
        canvas->grabKeyboardFocus();
        ASSERT_TRUE(
            ruvtest::run_loop_until([&] { return canvas->getContentComponent()->hasKeyboardFocus(false); }));
        ruvtest::run_loop(200);
        controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher));
    }
    void TearDown() override
    {
        // Runs after a skipped or failed SetUp too, when there may be no patcher to free.
        if (patcher) object_free(patcher);
    }

    // Presses the keys in the order given and releases them in reverse, so a modifier listed first
    // is down for the whole stroke: Shift, Right gives Shift down, Right down, Right up, Shift up.
    // The loop then runs so that the events are handled before the caller checks anything.
    void press(std::initializer_list<unsigned long> keys)
    {
        for (unsigned long k : keys) input.key(k, true);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) input.key(*k, false);
        ruvtest::run_loop(150);
    }
    object *box(const char *id)
    {
        return jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), S(id));
    }
    // Gives the left and top of the box's patching rectangle; width and height are read but
    // dropped.
    juce::Point<double> corner(const char *id)
    {
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(box(id), S("patching_rect"), 4, r);
        return {r[0], r[1]};
    }
    // Both lists are sent on every call, so leaving out the cords passes a count of zero for them
    // and select({}) passes zero for both.
    void select(std::vector<object *> boxes, std::vector<object *> lines = {})
    {
        std::vector<atom> a(boxes.size()), l(lines.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
        for (size_t i = 0; i < lines.size(); ++i) atom_setobj(&l[i], lines[i]);
        canvas->setSelectedBoxes(static_cast<long>(a.size()), a.data());
        canvas->setSelectedLines(static_cast<long>(l.size()), l.data());
    }
    long count_boxes()
    {
        long n = 0;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) ++n;
        return n;
    }
    long count_lines()
    {
        long n = 0;
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) ++n;
        return n;
    }

    // Built with the fixture, before SetUp has looked for a display, which is why SetUp checks
    // ok() before any key is sent.
    ruvtest::XInput input;
    object *patcher = nullptr;
    object *view = nullptr;
    object *wind = nullptr;
    PatcherComponent *canvas = nullptr;
    jpatchercontroller *controller = nullptr;
};

TEST_F(GuiCanvasKeys, ArrowsNudgeByAPixelOrTheGridInOneUndoStepEach)
{
    // Shift swaps the step that gridsnap chooses: 1 without either, 15 with one of them, and 1
    // again with both. Vertical distances grow downwards, so Up is negative.
    struct Case {
        unsigned long key;
        bool shift, gridsnap;
        double dx, dy;
    };
    const Case cases[] = {
        {kRight, false, false, 1, 0}, {kRight, true, false, 15, 0}, {kDown, false, true, 0, 15},
        {kLeft, true, true, -1, 0},   {kUp, false, false, 0, -1},   {kUp, true, false, 0, -15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.shift ? " shift" : "") + (c.gridsnap ? " gridsnap" : ""));
        object_attr_setlong(view, S("gridsnap"), c.gridsnap ? 1 : 0);
        // Two boxes are selected so that one press must move both by the same amount.
        select({box("obj-1"), box("obj-2")});
        const juce::Point<double> a = corner("obj-1"), b = corner("obj-2");
        if (c.shift)
            press({ruvtest::kShiftL, c.key});
        else
            press({c.key});
        EXPECT_EQ(corner("obj-1"), a + juce::Point<double>(c.dx, c.dy));
        EXPECT_EQ(corner("obj-2"), b + juce::Point<double>(c.dx, c.dy));
        ASSERT_TRUE(jpatchercontroller_canundo(controller));
        EXPECT_STREQ(jpatchercontroller_topundoname(controller), "Move boxes");
        // Also puts the boxes back, so every case starts from the same corners.
        jpatchercontroller_undo(controller);
        EXPECT_EQ(corner("obj-1"), a) << "one press, one step";
    }
    // Nothing selected: the arrows move nothing.
    select({});
    const juce::Point<double> a = corner("obj-1");
    press({kRight});
    EXPECT_EQ(corner("obj-1"), a);
}

TEST_F(GuiCanvasKeys, TabDeselectsAndDeleteOrBackspaceRemoveTheSelection)
{
    // Only proves that the document has a cord to delete; the steps below look the cord up again,
    // as deletion and undo come in between.
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);
    select({box("obj-1")}, {});
    press({kTab});
    EXPECT_EQ(canvas->boxselectcount(), 0);
    EXPECT_EQ(count_boxes(), 2);

    for (unsigned long key : {kDelete, kBackSpace}) {
        SCOPED_TRACE(key);
        // A box and a cord go in one step; undo brings both back.
        select({box("obj-2")}, {jpatcher_get_firstline(patcher)});
        press({key});
        EXPECT_EQ(count_boxes(), 1);
        EXPECT_EQ(count_lines(), 0);
        ASSERT_TRUE(jpatchercontroller_canundo(controller));
        // The second half of the loop, and the Backspace round after it, need the box and the cord
        // back.
        jpatchercontroller_undo(controller);
        EXPECT_EQ(count_boxes(), 2);
        EXPECT_EQ(count_lines(), 1);
        // A cord alone.
        select({}, {jpatcher_get_firstline(patcher)});
        press({key});
        EXPECT_EQ(count_boxes(), 2);
        EXPECT_EQ(count_lines(), 0);
        jpatchercontroller_undo(controller);
        EXPECT_EQ(count_lines(), 1);
    }
    // Nothing selected: nothing goes.
    select({});
    press({kDelete});
    EXPECT_EQ(count_boxes(), 2);
}

TEST_F(GuiCanvasKeys, ASingleKeyPlacesAnObjectBoxAtTheMouseAndOtherKindsAreIgnored)
{
    short init = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((fs::path(RUV_SOURCE_DIR) / "init").c_str(), &init, name), 0);
    // Loads the shipped key commands, without which the N key would have no command to run. Only
    // the folder's path id is used; the name is not.
    startup_doload(init, STARTUP_FOLDER_INIT);
    object_attr_setlong(view, S("gridsnap"), 1);
    select({});
    int sx = 0, sy = 0;
    canvas->canvasToScreen(200, 160, sx, sy);
    // The offset puts the mouse off the grid, at 201, 163 on a canvas at 100%. The nearest
    // multiples of 15 are 195 and 165, whereas rounding down would give 150 for the second.
    input.move(sx + 1, sy + 3);
    ruvtest::run_loop(150);
    press({kKeyN});
    ASSERT_EQ(count_boxes(), 3);
    object *made = nullptr;
    // The new box has no id known beforehand, so it is found as the one that is neither of the
    // document's two.
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (b != box("obj-1") && b != box("obj-2")) made = b;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), S("newobj"));
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(made, S("patching_rect"), 4, r);
    EXPECT_EQ(juce::Point<double>(r[0], r[1]), juce::Point<double>(195, 165)) << "at the mouse, on the grid";
    // It opens for typing at once, nothing selected.
    ASSERT_NE(canvas->getCurrentEditBox(), nullptr);
    EXPECT_EQ(canvas->getCurrentEditBox()->getBox(), made);
    EXPECT_FALSE(canvas->isBoxSelected(made));
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "insertobject");
    // Shift-Return ends the typing and, with patching mechanics on, the canvas takes a
    // Shift-N: the key command places the next object box at the mouse, open for typing.
    ASSERT_EQ(preferences_getlong(S("patchingmechanics")), 1);
    // Symbols are unique for their text, so the saved id can be compared by pointer later without
    // going back to the box.
    symbol *madeId = jbox_get_id(made);
    // The letter goes into the box open for typing, so the next stroke ends an edit that holds
    // text.
    press({kKeyA});
    press({ruvtest::kShiftL, kReturn});
    EXPECT_EQ(count_boxes(), 4);
    ASSERT_NE(canvas->getCurrentEditBox(), nullptr);
    EXPECT_NE(jbox_get_id(canvas->getCurrentEditBox()->getBox()), madeId);
    // Typing has to end here, or the Q below would become text in the box instead of reaching the
    // canvas as a key command.
    canvas->endEditBox();

    // "close" is a view method but no key-command kind: the window stays.
    object *app = static_cast<object *>(S("ruv")->thing);
    atom av[3];
    // The atoms give the key, the word "patcher" and the message the key should send.
    atom_setsym(av, S("q"));
    atom_setsym(av + 1, S("patcher"));
    atom_setsym(av + 2, S("close"));
    object_method_typed(app, S("definecommand"), 3, av, nullptr);
    select({});
    press({kKeyQ});
    EXPECT_EQ(jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0), view);
    EXPECT_TRUE(canvas->isShowing());
    EXPECT_EQ(count_boxes(), 4);
}

TEST_F(GuiCanvasKeys, EveryKernelKeyDownIsMatchedByOneKeyUp)
{
    // Has to come before the lookup below, which finds the notifier through its symbol.
    ASSERT_EQ(global_eventnotifier_init(), 1);
    object *notifier = static_cast<object *>(S("##eventnotifier##")->thing);
    auto *listener = static_cast<object *>(object_alloc(listener_class()));
    ASSERT_EQ(object_attach_byptr_register(listener, notifier, S("nobox")), RUV_ERR_NONE);
    // The list is global, so it is emptied after attaching and before the first key whose events
    // count.
    g_events.clear();
    select({box("obj-1")});
    press({kKeyA});
    press({kRight});
    // Held: the second press of the key only repeats.
    input.key(kKeyA, true);
    ruvtest::run_loop(100);
    // No release comes between the two presses, as with a key held down. The expected list has a
    // single "key 97" for both.
    input.key(kKeyA, true);
    ruvtest::run_loop(100);
    input.key(kKeyA, false);
    ruvtest::run_loop(150);
    // Detached before it is freed, so the notifier is not left with a listener that is gone.
    object_detach_byptr(listener, notifier);
    object_free(listener);
    // Code 97 is the letter a and -12 the right arrow. Each down is followed directly by its own
    // up, in the order typed.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"key 97", "keyup 97", "key -12", "keyup -12", "key 97", "keyup 97"}));
    EXPECT_TRUE(PatcherComponent::getCurrentKeysDown().empty());
}

}  // namespace

// Stands outside the unnamed namespace but can still use the fixture and its helpers, which are
// visible throughout the same source file.
TEST_F(GuiCanvasKeys, ZoomKeysOfTheKeyCommandTableStepThroughTheZoomTable)
{
    object *app = static_cast<object *>(S("ruv")->thing);
    // "j" zooms in, "k" out, "l" back to 100%.
    const std::pair<const char *, long> keys[] = {{"j", 1}, {"k", -1}, {"l", 0}};
    // Each command carries a fourth atom, the direction, which is handed on with the "zoomkey"
    // message.
    for (auto [key, direction] : keys) {
        atom av[4];
        atom_setsym(av, S(key));
        atom_setsym(av + 1, S("patcher"));
        atom_setsym(av + 2, S("zoomkey"));
        atom_setlong(av + 3, direction);
        object_method_typed(app, S("definecommand"), 4, av, nullptr);
    }
    select({});
    const long boxes = count_boxes();
    // Each zoom depends on the press before it: from 1, two j give 1.25 and 1.5, k goes back to
    // 1.25, l jumps to 1, and two k give 0.75 and 0.5. Changing the order changes the expected
    // values.
    const std::pair<unsigned long, double> presses[] = {
        {0x6a, 1.25}, {0x6a, 1.5}, {0x6b, 1.25}, {0x6c, 1.0}, {0x6b, 0.75}, {0x6b, 0.5}};
    for (auto [key, zoom] : presses) {
        press({key});
        EXPECT_DOUBLE_EQ(object_attr_getfloat(view, S("zoomfactor")), zoom) << key;
    }
    EXPECT_EQ(count_boxes(), boxes) << "zoom keys make no box";
}
