// Scaling boxes with the overlay of the Arrange commands, on a shown canvas under the
// launcher's private X server, driven by the window peer's own mouse events: the
// handles' drags per mode with their readouts and one undo step each, the cords'
// midpoints following, the readout in the clue window or a bubble, the make-space
// square, the inspector button's strip at a box's left edge with the action menu it
// opens (chosen through the X server too), and the ids of the menu's self-filling
// and submenu commands.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/box_scaling_component.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/components/inspector_button.h"
#include "patcher/view/components/mouse_hider.h"
#include "patcher/view/components/post_circular_menu.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchline.h"
#include "ruv/jpopupmenu.h"
#include "ruv/linklist.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "test_files.h"
#include "test_json.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Two boxes spanning (100, 100)-(200, 150), a cord with two midpoints between them, a
// third box far below and to the right, and an object box low at the left.
const char *kPatcher = R"({"patcher": {"rect": [60, 40, 600, 500],
 "boxes": [
    {"box": {"id": "obj-1", "ruvclass": "scalebox", "patching_rect": [100, 100, 40, 20]}},
    {"box": {"id": "obj-2", "ruvclass": "scalebox", "patching_rect": [160, 130, 40, 20]}},
    {"box": {"id": "obj-3", "ruvclass": "scalebox", "patching_rect": [400, 400, 40, 20]}},
    {"box": {"id": "obj-4", "ruvclass": "newobj", "text": "scaleprobe", "patching_rect": [10, 300, 90, 22]}}],
 "lines": [
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0], "midpoints": [110, 124, 170, 124]}}]}})";

// An object with one outlet, for an object box.
struct Probe {
    // The object header is the first member, so the pointer from object_alloc serves both as a
    // Probe and as an object.
    object ob;
};
ruvclass *g_probe = nullptr;

// The arguments are ignored. A failed allocation is returned as null before the outlet is added to
// the new object.
void *probe_new(symbol *, long, atom *)
{
    auto *x = static_cast<Probe *>(object_alloc(g_probe));
    if (!x) return nullptr;
    outlet_append(&x->ob, nullptr, nullptr);
    return x;
}

// A box without text, whose rectangle is exactly what it is given, with an inlet and
// an outlet.
struct ScaleBox {
    jbox b;
};
// Set in the same pass as g_probe, so the one check on g_probe in register_probe covers both
// classes.
ruvclass *g_scalebox = nullptr;

// Construction has a fixed order: the jbox part is set up from the arguments first, then the inner
// object and the outlet are added, and jbox_ready comes last, when the box is complete. If
// jbox_new reports an error, the half-made box is freed here and null is returned, so the caller
// has nothing to clean up.
void *scalebox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ScaleBox *>(object_alloc(g_scalebox));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        if (x) object_free(x);
        return nullptr;
    }
    // The box stands for itself: its inner object is the same object, not a separate one as for a
    // box that holds typed text.
    x->b.inner_object = reinterpret_cast<object *>(x);
    // The patch cord in kPatcher names outlet 0 of obj-1 as its source, so the box needs this
    // outlet for the cord to exist.
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void scalebox_free(ScaleBox *x)
{
    jbox_free(&x->b);
}

// Called from every SetUp. The two initclass calls run each time, while the test's own classes are
// made once per process, because they stay registered from one test to the next.
void register_probe()
{
    jbogus_initclass();
    jnewobj_initclass();
    if (g_probe) return;
    g_probe = class_new("scaleprobe", reinterpret_cast<method>(probe_new), nullptr, sizeof(Probe), nullptr,
                        atomtype_gimme, 0);
    class_register(S("box"), g_probe);
    g_scalebox =
        class_new("scalebox", reinterpret_cast<method>(scalebox_new), reinterpret_cast<method>(scalebox_free),
                  sizeof(ScaleBox), nullptr, atomtype_gimme, 0);
    g_scalebox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_scalebox, 0);
    class_register(S("box"), g_scalebox);
}

// Reads the rectangle afresh on each call, in canvas coordinates, so a test can compare the model
// before and after a drag or an undo.
rect box_rect(jpatcher *p, const char *id)
{
    rect r{};
    jbox_get_patching_rect(jpatcher_getboxfromid(p, S(id)), &r);
    return r;
}

class GuiBoxScaling : public PatcherTest {
protected:
    // Builds a fresh patcher from kPatcher for each test and returns once its canvas is on the
    // screen with a window peer. send() needs that peer, and screen() needs a placed canvas, so a
    // test body may use both at once.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_probe();
        // Readouts go to the clue window unless a test asks for bubbles. Setting this for each
        // test also undoes the value 1 that the bubble test leaves behind if one of its ASSERTs
        // returns early.
        preferences_setlong(S("layoutbubbles"), 0);
        dictionary *d = parse(kPatcher);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The patcher has been built from the dictionary by now. Freeing it before the check on
        // patcher_ means it is released on the failing path too.
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        // The tests move and resize boxes, which is editing, so the patcher is unlocked before the
        // first event.
        jpatcher_set_locked(reinterpret_cast<object *>(patcher_), 0);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // The window comes up through the event loop, so the peer is not taken straight after
        // creation; the loop turns until the canvas shows and has one.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isShowing() && canvas_->getPeer(); }));
        peer_ = canvas_->getPeer();
        ruvtest::run_loop(30);
    }
    void TearDown() override
    {
        // send() writes this process-wide JUCE value. Left set, a held key or button would carry
        // over into the next test.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // GoogleTest runs TearDown even when SetUp skipped or stopped at an ASSERT, so the patcher
        // may not have been made.
        if (patcher_) object_free(patcher_);
        ruvtest::run_loop(30);
        PatcherTest::TearDown();
    }
    jpatchercontroller *ctl()
    {
        return reinterpret_cast<jpatchercontroller *>(
            jpatcher_get_controller(reinterpret_cast<object *>(patcher_)));
    }
    // Takes ids from kPatcher and hands the boxes to the canvas as object atoms, in the order
    // given. The vector keeps the atoms contiguous, as the call expects an array.
    void select(std::initializer_list<const char *> ids)
    {
        std::vector<atom> a;
        for (const char *id : ids) {
            atom x;
            atom_setobj(&x, jpatcher_getboxfromid(patcher_, S(id)));
            a.push_back(x);
        }
        canvas_->setSelectedBoxes(static_cast<long>(a.size()), a.data());
    }
    // Turns canvas coordinates into whole screen pixels. The tests write positions in the
    // patcher's own numbers and leave the window's place on the screen to this conversion.
    juce::Point<int> screen(double cx, double cy)
    {
        int x = 0, y = 0;
        canvas_->canvasToScreen(cx, cy, x, y);
        return {x, y};
    }
    // Delivers one mouse state synchronously, so the canvas has reacted when this returns. JUCE
    // works out press, drag and release from how the button flags differ from the previous call:
    // the same point sent with no button, with the left button and again with none makes a click.
    // The position is in screen pixels and is converted for the peer.
    void send(juce::Point<int> at, juce::ModifierKeys mods)
    {
        // Code that reads the global modifiers instead of the event's own must see the same keys,
        // so both are given the same value.
        juce::ModifierKeys::currentModifiers = mods;
        peer_->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, peer_->globalToLocal(at.toFloat()), mods,
            juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }
    // A left-button drag in steps, with keys held throughout; the clue window's texts
    // are kept as they stood before the release.
    void drag(juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys keys = {})
    {
        // A plain move first brings the pointer to the start, so the press that follows arrives
        // where the pointer already is.
        send(from, keys);
        const juce::ModifierKeys down = keys.withFlags(juce::ModifierKeys::leftButtonModifier);
        send(from, down);
        // Multiplying before dividing keeps the last step exact in whole pixels. For a way of (50,
        // 25) the steps are (12, 6), (25, 12), (37, 18) and (50, 25); dividing first would end at
        // (48, 24).
        for (int i = 1; i <= 4; ++i) send(from + (to - from) * i / 4, down);
        headline_ = jclue_lastheadline();
        readout_ = jclue_lasttext();
        send(to, keys);
    }
    std::string headline_, readout_;
    // Null while no overlay is up. It is asked anew each time because the commands create and
    // remove the overlay during a test.
    BoxScalingComponent *overlay() const { return canvas_->getScalingComponent(); }

    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    juce::ComponentPeer *peer_ = nullptr;
};

// The rectangles come out of floating-point scaling, so they are compared within a millionth of a
// pixel; the label names the step that failed.
void expect_rect(const rect &r, double x, double y, double w, double h, const char *what)
{
    EXPECT_NEAR(r.x, x, 1e-6) << what;
    EXPECT_NEAR(r.y, y, 1e-6) << what;
    EXPECT_NEAR(r.width, w, 1e-6) << what;
    EXPECT_NEAR(r.height, h, 1e-6) << what;
}

// The shipped interface definitions, with their "modifymenu".
bool load_shipped_interface()
{
    const std::string text =
        ruvtest::read_file(std::filesystem::path(RUV_SOURCE_DIR) / "interfaces/ruvinterface.json");
    dictionary *d = ruvtest::dictionary_from_json(text.c_str());
    if (!d) return false;
    object *interface = nullptr;
    dictionary_getdictionary(d, S("interface"), &interface);
    // The inner dictionary belongs to d, so it is used before d is freed. Callers look the menus
    // up afterwards, so the menus do not lean on d.
    if (interface) jmenu_interface_fromdictionary(reinterpret_cast<dictionary *>(interface));
    object_free(d);
    // Only the pointer's being null matters here; what it pointed to went with d.
    return interface != nullptr;
}

}  // namespace

// Takes one corner drag through its whole life: overlay up, drag, readout, boxes and cord scaled,
// a single undo, overlay down. The top-left corner of the span stays fixed while the bottom-right
// one is pulled.
TEST_F(GuiBoxScaling, ScaleObjectsMultipliesPositionsAndSizesWithOneUndoStep)
{
    select({"obj-1", "obj-2"});
    object_method(view_, S("scaleboxes"));
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->getScaleMode(), BoxScalingComponent::ScaleMode);
    EXPECT_TRUE(canvas_->isScaleActive());
    EXPECT_TRUE(canvas_->getBoxSizingComponents().empty()) << "the selection shows no handles while scaling";
    // The one cord runs between two selected boxes, so it belongs to what the overlay scales.
    EXPECT_EQ(overlay()->getLines().size(), 1u);
    const juce::Rectangle<double> span = overlay()->getRect();
    // The span is the union of the two boxes: from (100, 100) to obj-2's far corner at 160 + 40 =
    // 200 and 130 + 20 = 150, which is 100 wide and 50 high.
    expect_rect(rect{span.getX(), span.getY(), span.getWidth(), span.getHeight()}, 100, 100, 100, 50, "span");
    ruvtest::write_component_picture(*canvas_, "box_scaling_overlay.png");

    // Pulling the corner by (50, 25) makes the span 150 by 75, a factor of 1.5 each way. Obj-1
    // becomes 40 * 1.5 = 60 by 20 * 1.5 = 30. Obj-2's offset from the fixed corner, (60, 30),
    // becomes (90, 45), which puts it at (190, 145).
    drag(screen(200, 150), screen(250, 175));
    EXPECT_EQ(headline_, "Scale Objects");
    EXPECT_EQ(readout_, "width=150.0% height=150.0%");
    expect_rect(box_rect(patcher_, "obj-1"), 100, 100, 60, 30, "obj-1 scaled from the corner");
    expect_rect(box_rect(patcher_, "obj-2"), 190, 145, 60, 30, "obj-2 scaled from the corner");
    expect_rect(box_rect(patcher_, "obj-3"), 400, 400, 40, 20, "obj-3 is not in the set");
    long ac = 0;
    atom *av = nullptr;
    object *line = static_cast<object *>(jpatcher_get_firstline(reinterpret_cast<object *>(patcher_)));
    // The call allocates the atom array for the caller, and it is released with sysmem_freeptr
    // below. Four atoms are two points, as x, y, x, y.
    ASSERT_EQ(object_attr_getvalueof(line, S("midpoints"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 4);
    // The bend scales with the boxes (124 -> 136); the cord's straight ends stay under
    // its ports.
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    // The bend lay 24 below the fixed corner: 100 + 24 * 1.5 = 136. The x values are checked
    // against the cord's real end points, since those follow the ports and not the scale factor.
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 136);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 3), 136);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), sx);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), ex);
    EXPECT_GT(ex, 190) << "the end follows obj-2";
    sysmem_freeptr(av);
    EXPECT_FALSE(overlay()->isDragging());
    ASSERT_TRUE(jpatchercontroller_canundo(ctl()));
    const std::string name = jpatchercontroller_topundoname(ctl());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with "Scale".
    EXPECT_EQ(name.rfind("Scale", 0), 0u) << name;

    jpatchercontroller_undo(ctl());
    expect_rect(box_rect(patcher_, "obj-1"), 100, 100, 40, 20, "obj-1 after undo");
    expect_rect(box_rect(patcher_, "obj-2"), 160, 130, 40, 20, "obj-2 after undo");
    // An empty history after one undo shows two things: the four drag steps were merged into one,
    // and neither selecting nor opening the overlay had recorded anything.
    EXPECT_FALSE(jpatchercontroller_canundo(ctl())) << "the drag left one undo step";

    // The command is a toggle, so sending it a second time closes the overlay and gives the
    // selection its ordinary handles again.
    object_method(view_, S("scaleboxes"));
    EXPECT_EQ(overlay(), nullptr) << "the same command again removes the overlay";
    EXPECT_FALSE(canvas_->getBoxSizingComponents().empty()) << "the handles come back";
}

// Runs the same drag twice on the same boxes, first plain and then with Command, to show that the
// modifier during the drag, not the command that opened the overlay, decides whether sizes change.
TEST_F(GuiBoxScaling, ScaleSpacingMovesBoxesButKeepsTheirSizesUnlessCommandIsHeld)
{
    select({"obj-1", "obj-2"});
    object_method(view_, S("scalespacing"));
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(canvas_->isScaleSpaceActive());
    drag(screen(200, 150), screen(250, 175));
    EXPECT_EQ(headline_, "Scale Object Spacing");
    // The drag itself asks for 150%. Obj-2 moves to (190, 145) but stays 40 by 20, so the boxes
    // end at (230, 165). Their outline is 130 by 65 against 100 by 50, which gives 130% both ways.
    EXPECT_EQ(readout_, "width=130.0% height=130.0%") << "the outline hugs the boxes, which keep their sizes";
    expect_rect(box_rect(patcher_, "obj-2"), 190, 145, 40, 20, "positions scale, sizes stay");

    jpatchercontroller_undo(ctl());
    // The second drag starts at the original corner (200, 150), so the loop turns first to let the
    // overlay settle around the restored boxes.
    ruvtest::run_loop(20);
    drag(screen(200, 150), screen(250, 175), juce::ModifierKeys(juce::ModifierKeys::commandModifier));
    EXPECT_EQ(headline_, "Scale Objects");
    expect_rect(box_rect(patcher_, "obj-2"), 190, 145, 60, 30, "command scales the sizes too");
}

// The first drag is lopsided on purpose, and the second starts inside the rectangle, away from the
// handles, so that it moves the boxes instead of scaling them.
TEST_F(GuiBoxScaling, ShiftKeepsTheRectanglesProportionsAndAMoveShowsItsOffset)
{
    select({"obj-1", "obj-2"});
    object_method(view_, S("scaleboxes"));
    // Free of Shift, this pull of (100, 10) would give 200% by 60 / 50 = 120%. With Shift the
    // larger factor is used for both sides.
    drag(screen(200, 150), screen(300, 160), juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(readout_, "width=200.0% height=200.0%");
    jpatchercontroller_undo(ctl());
    ruvtest::run_loop(20);
    // The middle of the span, (150, 125), lies between the two boxes and on no handle, so the
    // overlay takes the press as a move.
    drag(screen(150, 125), screen(170, 135));
    EXPECT_EQ(headline_, "Move Objects");
    // A hex escape goes on for as long as hex digits follow. The letters x and y are not hex
    // digits, so each escape ends where it should and the literal need not be split.
    EXPECT_EQ(readout_, juce::String::fromUTF8("\xce\x94x=20 \xce\x94y=10").toStdString());
    expect_rect(box_rect(patcher_, "obj-1"), 120, 110, 40, 20, "moved");
}

// With an empty set there is no span to divide by or to outline. The overlay must still exist, and
// a full press, drag and release on it must leave the patcher and its undo history alone.
TEST_F(GuiBoxScaling, AnOverlayWithoutBoxesChangesNothing)
{
    canvas_->deselectAll();
    object_method(view_, S("scaleboxes"));
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(overlay()->getBoxes().empty());
    EXPECT_EQ(overlay()->getWidth(), 0) << "nothing to outline";
    // A handle's drag handed to the overlay directly: its top-left handle's place.
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    auto event = [&](juce::Point<float> at) {
        // Positions are relative to the overlay, and the press point stays {6, 6} in all three
        // events, so the one at {60, 60} stands for a pull of (54, 54). The final true marks the
        // mouse as having been dragged. An overlay of zero width cannot be hit through the window,
        // which is why events are made by hand.
        return juce::MouseEvent(source, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, overlay(), overlay(),
                                juce::Time::getCurrentTime(), {6, 6}, juce::Time::getCurrentTime(), 1, true);
    };
    EXPECT_EQ(overlay()->sizingModeForPosition({6, 6}), BoxScalingComponent::TopLeft);
    overlay()->mouseDown(event({6, 6}));
    overlay()->mouseDrag(event({60, 60}));
    overlay()->mouseUp(event({60, 60}));
    // These three share the size 40 by 20. Obj-4 has a size of its own and is left out of the
    // loop.
    for (const char *id : {"obj-1", "obj-2", "obj-3"}) {
        const rect r = box_rect(patcher_, id);
        EXPECT_TRUE(r.width == 40 && r.height == 20) << id;
    }
    // Even a drag that changes nothing must not open an undo step, or the user would get an undo
    // without effect.
    EXPECT_FALSE(jpatchercontroller_canundo(ctl())) << "no step either";
}

// The makespace command has no position of its own and works from the last press on the canvas, so
// the click has to come before the command.
TEST_F(GuiBoxScaling, MakeSpaceSelectsTheBoxesBelowAndRightOfTheLastPressAndPushesThemAway)
{
    // A press on empty canvas at (150, 90): obj-1 lies more than 66% left of it.
    send(screen(150, 90), {});
    send(screen(150, 90), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    send(screen(150, 90), {});
    object_method(view_, S("makespace"));
    ASSERT_NE(overlay(), nullptr);
    std::vector<object *> expected{jpatcher_getboxfromid(patcher_, S("obj-2")),
                                   jpatcher_getboxfromid(patcher_, S("obj-3"))};
    std::vector<object *> got = overlay()->getBoxes();
    // Both lists are sorted by address because the order in which the overlay keeps its boxes is
    // not part of what is tested.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "obj-1 lies more than 66% left of the square, obj-4 left and below";
    EXPECT_EQ(canvas_->boxselectcount(), 2);
    // The drag starts 10 inside the square's corner and goes (30, 30). Obj-2 moves from (160, 130)
    // to (190, 160) and obj-3 from (400, 400) to (430, 430), with sizes kept: this mode only
    // shifts.
    drag(screen(160, 100), screen(190, 130));
    expect_rect(box_rect(patcher_, "obj-2"), 190, 160, 40, 20, "pushed");
    expect_rect(box_rect(patcher_, "obj-3"), 430, 430, 40, 20, "pushed");
    expect_rect(box_rect(patcher_, "obj-1"), 100, 100, 40, 20, "left alone");
    ASSERT_TRUE(jpatchercontroller_canundo(ctl()));
    EXPECT_EQ(std::string(jpatchercontroller_topundoname(ctl())).rfind("Move", 0), 0u);
}

// Checks the two hit areas as plain geometry, without events: the overlay's handles for a
// rectangle of 100 by 50, and the strip at a box's left edge where the inspector button appears.
TEST_F(GuiBoxScaling, HandleSquaresAndTheButtonStripFollowTheirGeometry)
{
    struct Case {
        int handle;
        double x, y;
    } cases[] = {{0, -3, -3}, {1, 47, -3}, {2, 97, -3}, {3, 97, 22},
                 {4, 97, 47}, {5, 47, 47}, {6, -3, 47}, {7, -3, 22}};
    // The handles are numbered clockwise from the top-left corner, and each is a 6 by 6 square
    // centred on its point. Handle 3 sits at the middle of the right side, (100, 25), so its
    // square starts at (97, 22).
    for (const Case &c : cases) {
        const juce::Rectangle<double> r = BoxScalingComponent::handleRect(c.handle, 100, 50);
        EXPECT_EQ(r, juce::Rectangle<double>(c.x, c.y, 6, 6)) << "handle " << c.handle;
    }

    BoxComponent *box = canvas_->boxComponentFromBox(jpatcher_getboxfromid(patcher_, S("obj-1")));
    ASSERT_NE(box, nullptr);
    double x = 0, y = 0, w = 0, h = 0;
    box->getBoundsCanvasRelative(x, y, w, h);
    // The component is larger than the box by this margin, so the box's own left edge is at x + m,
    // and the strip is measured from there.
    const double m = box->getMargin();
    // The points sit on either side of each limit. Across, the strip takes in its left edge and
    // leaves out its right one: 0 and 5.9 are inside, 6 and -0.1 are not. Down, it begins a tenth
    // of the component's height below the margin, that value included.
    struct Point {
        double px, py;
        bool over;
    } points[] = {{x + m, y + h / 2, true},
                  {x + m + 5.9, y + h / 2, true},
                  {x + m + 6, y + h / 2, false},
                  {x + m - 0.1, y + h / 2, false},
                  {x + m, y + m + 0.1 * h - 0.01, false},
                  {x + m, y + m + 0.1 * h, true}};
    for (const Point &p : points)
        EXPECT_EQ(PostCircularMenu::isCanvasPointOverButton(box, p.px, p.py), p.over) << p.px << "," << p.py;
}

// The first half moves the pointer on and off the strip. The second makes the menu without showing
// it and hands the chosen id to the action directly, so no menu loop runs.
TEST_F(GuiBoxScaling, TheInspectorButtonShowsOverTheStripAndItsMenuSendsTheChosenCommand)
{
    BoxComponent *box = canvas_->boxComponentFromBox(jpatcher_getboxfromid(patcher_, S("obj-4")));
    ASSERT_NE(box, nullptr);
    // Obj-4 starts at (10, 300) and is 22 high, so (14, 311) is 4 inside its left edge, within the
    // strip of 6, and at half its height.
    send(screen(14, 311), {});
    ASSERT_NE(canvas_->getInspectorButton(), nullptr) << "the strip at the left edge shows the button";
    EXPECT_EQ(canvas_->getInspectorButton()->getBoxComponent(), box);
    EXPECT_NEAR(canvas_->getInspectorButton()->getWidth(), 18, 1) << "18 screen pixels";
    send(screen(55, 311), {});
    EXPECT_EQ(canvas_->getInspectorButton(), nullptr) << "the middle of the box does not";
    send(screen(14, 311), {});
    ASSERT_NE(canvas_->getInspectorButton(), nullptr);
    // True means the canvas used the key itself; Escape then goes no further.
    EXPECT_TRUE(canvas_->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(canvas_->getInspectorButton(), nullptr) << "Escape takes the button away";

    // The shipped menus: choosing "Duplicate" from the box's menu duplicates the box.
    ASSERT_TRUE(load_shipped_interface());
    t_jmenu *definition = jmenu_lookup(S("modifymenu"));
    ASSERT_NE(definition, nullptr);
    PostCircularMenu menu(box, canvas_, definition);
    ASSERT_TRUE(menu.makePopup());
    // Zero stands for an item without an id, which makes it usable as "not found" in the check
    // after the loop.
    long dupId = 0;
    const long n = linklist_getsize(definition->items);
    for (long i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(definition->items, i));
        // Separators have no command and are passed over. The item is found by its message, so
        // neither its place in the menu nor its label matters.
        if (item && item->command && jcommand_getmessage(item->command) == S("dup")) dupId = (long)item->id;
    }
    ASSERT_NE(dupId, 0);
    atom sel;
    atom_setobj(&sel, box->getBox());
    // The duplicate command acts on the selection, so the box the menu belongs to is selected
    // first.
    canvas_->setSelectedBoxes(1, &sel);
    const long before = jpatcher_get_count(reinterpret_cast<object *>(patcher_));
    // A popup result carries the item's id above the low 16 bits, which stay free for a place in
    // an enumerated list. An item with id 5 is sent as 5 << 16 = 327680.
    PostCircularMenu::popupAction(definition, box->getBox(), menu.getPopupMenu(),
                                  static_cast<int>(dupId << 16), nullptr, view_, true);
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(patcher_)), before + 1);
}

// Covers the distance rule on its own, then the hider's state. The hider is a single instance
// shared by the whole process, so the test ends with it showing the pointer again.
TEST_F(GuiBoxScaling, ThePointerHidesWhileTypingUntilItMovesFarEnoughOrIsPressed)
{
    struct Case {
        float dx, dy;
        bool far;
    } cases[] = {{3, 0, false}, {3.1f, 0, true}, {0, -3, false}, {2.2f, 2.2f, true}};
    // The limit is a straight-line distance of more than 3 pixels. Exactly 3 is still near,
    // whichever the direction, while (2.2, 2.2) is about 3.11 away and counts as far, although
    // neither axis passes 3.
    for (const Case &c : cases)
        EXPECT_EQ(MouseHider::movedFar({10, 10}, {10 + c.dx, 10 + c.dy}), c.far) << c.dx << "," << c.dy;

    MouseHider *hider = MouseHider::getInstance();
    BoxComponent *box = canvas_->boxComponentFromBox(jpatcher_getboxfromid(patcher_, S("obj-4")));
    ASSERT_NE(box, nullptr);
    select({"obj-4"});
    const juce::KeyPress key('x', juce::ModifierKeys(), 'x');
    ASSERT_TRUE(canvas_->beginEditOfSelectedBox(key));
    EXPECT_TRUE(hider->isHidden()) << "an edit begun from a key hides the pointer";
    hider->hideUntilMouseMoves();
    EXPECT_TRUE(hider->isHidden());
    hider->showCursor();
    // Hiding is a state and not a count, so a second hide needs no second show to balance it.
    EXPECT_FALSE(hider->isHidden()) << "one show undoes two hides";
    canvas_->endEditBox();
}

// Sends its events one by one instead of using drag(), because the font has to be looked at in the
// middle of the drag, before and after the key is let go.
TEST_F(GuiBoxScaling, ReleasingCommandDuringASpacingDragPutsTheStartFontSizeBack)
{
    object *text = jpatcher_getboxfromid(patcher_, S("obj-4"));
    const double font = jbox_get_fontsize(text);
    ASSERT_GT(font, 0);
    select({"obj-4"});
    object_method(view_, S("scalespacing"));
    ASSERT_NE(overlay(), nullptr);
    // The corner is taken from the box as it stands, since a text box may have been fitted to its
    // text when it was made.
    const rect r = box_rect(patcher_, "obj-4");
    const juce::Point<int> corner = screen(r.x + r.width, r.y + r.height);
    const juce::ModifierKeys command(juce::ModifierKeys::commandModifier |
                                     juce::ModifierKeys::leftButtonModifier);
    send(corner, {});
    send(corner, command);
    // Two steps with Command held. For a box of 90 by 22 the second one, (45, 11), is a factor of
    // 1.5 both ways, enough for the font to grow.
    send(corner + juce::Point<int>(20, 10), command);
    send(corner + juce::Point<int>(45, 11), command);
    EXPECT_GT(jbox_get_fontsize(text), font) << "with Command the sizes and the font scale";
    // The next step of the drag, without Command.
    send(corner + juce::Point<int>(46, 11), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    // The comparison is exact: the font must be put back from the value kept at the start of the
    // drag. Dividing the scaled size by the factor could miss it by a rounding error.
    EXPECT_EQ(jbox_get_fontsize(text), font) << "without it the font is as it started";
    send(corner + juce::Point<int>(46, 11), {});
    jpatchercontroller_undo(ctl());
    // The undo must bring back the same font and rectangle even though the font changed up and
    // down within the drag.
    EXPECT_EQ(jbox_get_fontsize(text), font);
    expect_rect(box_rect(patcher_, "obj-4"), r.x, r.y, r.width, r.height, "undone");
}

namespace {

// The X server's current pointer image, read through XFixes: whether any of its
// pixels can be seen. False when the server cannot be asked.
struct PointerImage {
    // Without this flag a server that could not be reached would look like a hidden pointer. Tests
    // therefore ASSERT it before they rely on visible.
    bool asked = false;
    bool visible = false;
};

// The layout of XFixes's cursor image record (the X headers' macros clash with the
// canvas's names).
struct CursorImage {
    // The order and types of the fields must stay as they are, because the library fills the
    // memory and this struct is laid over it.
    short x, y;
    unsigned short width, height, xhot, yhot;
    unsigned long serial;
    // One unsigned long for each pixel, even where that type is 64 bits wide; the 32-bit ARGB
    // value is in the low half. Reading the array as 32-bit integers would go wrong there.
    unsigned long *pixels;
    unsigned long atom;
    const char *name;
};

// Opens a connection of its own for each reading. It therefore sees what the server really shows,
// and a request still waiting in the application's output buffer does not count. Each step that
// fails returns the default, with asked still false.
PointerImage read_pointer_image()
{
    PointerImage out;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void *fixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!x11 || !fixes) return out;
    auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XCloseDisplay"));
    auto release = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XFree"));
    auto image = reinterpret_cast<CursorImage *(*)(void *)>(dlsym(fixes, "XFixesGetCursorImage"));
    if (!open || !close || !release || !image) return out;
    // A null name makes Xlib use the DISPLAY variable, so this reaches the same private server as
    // the test.
    void *d = open(nullptr);
    if (!d) return out;
    if (CursorImage *c = image(d)) {
        out.asked = true;
        // The top byte of an ARGB pixel is its opacity, so 0xff000000, opaque black, is visible
        // and 0 is not. The cast comes before the product because two unsigned shorts are
        // multiplied as int, which large values would overflow.
        for (unsigned long i = 0; i < static_cast<unsigned long>(c->width) * c->height; ++i)
            if ((c->pixels[i] >> 24) & 0xff) out.visible = true;
        release(c);
    }
    close(d);
    return out;
}

}  // namespace

// Uses real input through the X server, and asks the server rather than JUCE what the pointer
// looks like, so the whole way from the keystroke to the displayed image is covered.
TEST_F(GuiBoxScaling, TheXServerShowsNoPointerWhileABoxIsTypedIntoUntilThePointerMoves)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const juce::Point<int> over = screen(55, 311);
    input.move(over.x, over.y);
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isMouseOver(true); }));
    ASSERT_TRUE(read_pointer_image().asked) << "the server tells its pointer image";
    EXPECT_TRUE(read_pointer_image().visible);

    select({"obj-4"});
    ASSERT_TRUE(canvas_->beginEditOfSelectedBox(juce::KeyPress('p', juce::ModifierKeys(), 'p')));
    // The image is polled while the loop turns, since hiding the pointer may take some turns to
    // come through.
    ASSERT_TRUE(ruvtest::run_loop_until([] { return !read_pointer_image().visible; }))
        << "typing hides the pointer";
    // Looked at as soon as the move has been handled, before the hider's own pace could
    // hide again a pointer the move showed.
    struct MoveCount : juce::MouseListener {
        // Counts the moves the canvas or any of its children receive. Without it, the check that
        // the pointer is still hidden could pass simply because the move had not arrived yet.
        int moves = 0;
        void mouseMove(const juce::MouseEvent &) override { ++moves; }
    } counted;
    canvas_->addMouseListener(&counted, true);
    // Two pixels each way is a distance of about 2.83, just under the limit of 3.
    input.move(over.x + 2, over.y + 2);
    const bool moved = ruvtest::run_loop_until([&] { return counted.moves > 0; });
    const bool visible = read_pointer_image().visible;
    // The listener lives on the stack, so it is removed before the ASSERT, which can leave the
    // test early and would otherwise leave the canvas with a dangling pointer.
    canvas_->removeMouseListener(&counted);
    ASSERT_TRUE(moved) << "the canvas heard the move";
    EXPECT_FALSE(visible) << "a move of under 3 pixels keeps it hidden";
    // Twelve pixels from the place where typing hid the pointer, well over the limit.
    input.move(over.x + 12, over.y);
    EXPECT_TRUE(ruvtest::run_loop_until([] { return read_pointer_image().visible; }))
        << "a longer move shows it";
    canvas_->endEditBox();
}

TEST_F(GuiBoxScaling, APointerHiddenOrShownReachesTheServerBeforeTheEventLoopTurns)
{
    // Nothing else may send the window system's requests on for a long while: the
    // pointer must change as it is told to, not at the next repaint or event.
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const juce::Point<int> over = screen(300, 200);
    input.move(over.x, over.y);
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isMouseOver(true); }));
    // Lets all work from the move and the window's opening run out, so that no late request can
    // carry the cursor change to the server in the loop below.
    ruvtest::run_loop(100);
    ASSERT_TRUE(read_pointer_image().asked) << "the server tells its pointer image";
    ASSERT_TRUE(read_pointer_image().visible);
    juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    struct Step {
        bool hide;
        const char *what;
    } steps[] = {{true, "hidden"}, {false, "shown again"}, {true, "hidden again"}};
    // The event loop does not run between a change and its reading. As the reading uses another
    // connection, the expected image can appear only if the change was sent out at once.
    for (const Step &s : steps) {
        if (s.hide)
            mouse.hideCursor();
        else
            mouse.forceMouseCursorUpdate();
        EXPECT_EQ(read_pointer_image().visible, !s.hide) << s.what;
    }
    // The last step leaves the pointer hidden, so it is shown again for the tests that follow.
    mouse.forceMouseCursorUpdate();
}

namespace {

// Commands of the box menu whose enumerators answer on the patcher view: one fills
// the popup itself, one lists items for a submenu of its own; neither has an id.
const char *kEnumeratingInterface = R"({
 "commands": [
    {"message": "bmplain", "label": "Plain", "target": "owner"},
    {"message": "bmself", "label": "Self", "target": "owner", "enummsg": "bmselfenum",
     "enumtarget": "bmenumtarget", "flags": 2048},
    {"message": "bmsub", "label": "Sub", "target": "owner", "enummsg": "bmsubenum", "flags": 8}],
 "menus": [
    {"id": "bmtestmenu", "label": "Test", "commands": ["bmplain", "-", "bmself", "bmsub"]},
    {"id": "bmselfonly", "label": "Only", "commands": ["bmself"]}]})";

// The enumerators are plain functions called through the class, with no access to the fixture, so
// they report through these globals. The test clears them first.
std::vector<long> g_selfBases;
long g_menuFormCalls = 0;
std::vector<std::string> g_sent;

// The self-filling enumerator: (box, id base, address of the popup).
void view_selfenum(object *, object *, long base, t_jpopupmenu **menu)
{
    // Each item's id is the base with the item's position in the low bits, so Alpha is base | 0
    // and Beta base | 1. The base is recorded to show how often, and with which value, the view
    // was asked.
    g_selfBases.push_back(base);
    jpopupmenu_additem(*menu, base | 0, "Alpha", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(*menu, base | 1, "Beta", nullptr, 0, 0, nullptr);
}

// Hands back one item for a submenu the caller builds, and sets no ids. The array comes from
// sysmem because it has to outlive this call; the remaining outputs are left untouched.
void view_subenum(object *, symbol *, object *, long *count, symbol ***items, void ***, void ***, void **,
                  char *)
{
    *count = 1;
    *items = static_cast<symbol **>(sysmem_newptrclear(sizeof(symbol *)));
    (*items)[0] = gensym("Gamma");
}

void view_chosen(object *, symbol *s, long argc, atom *argv)
{
    // For an enumerated item the arguments are its position and its text, which gives lines such
    // as "bmself 1 Beta". A plain command without arguments leaves just its message name.
    std::string line = s->name;
    if (argc >= 2) line += " " + std::to_string(atom_getlong(argv)) + " " + atom_getsym(argv + 1)->name;
    g_sent.push_back(line);
}

// The enumeration receiver the menu model would ask with the menu form (menu,
// command): a self-filling command must never be asked so.
void target_menuform(object *, void *, void *)
{
    ++g_menuFormCalls;
}

// May be called repeatedly. The classes outlive the test, so methods and receiver are added once
// per process, while the symbol's binding is renewed on every call.
void install_enumerators()
{
    ruvclass *view = class_findbyname(S("nobox"), S("patcherview"));
    ASSERT_NE(view, nullptr);
    static bool added = false;
    if (!added) {
        added = true;
        class_addmethod(view, reinterpret_cast<method>(view_selfenum), "bmselfenum", atomtype_cant, 0);
        class_addmethod(view, reinterpret_cast<method>(view_subenum), "bmsubenum", atomtype_cant, 0);
        for (const char *m : {"bmplain", "bmself", "bmsub"})
            class_addmethod(view, reinterpret_cast<method>(view_chosen), m, atomtype_gimme, 0);
    }
    static object *target = [] {
        ruvclass *c = class_new("bmenumtarget", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(target_menuform), "bmselfenum", atomtype_cant, 0);
        class_register(S("nobox"), c);
        return static_cast<object *>(object_alloc(c));
    }();
    // The interface names the receiver by this symbol, and the object is reached through the
    // symbol's thing, so it must be bound before the interface is loaded.
    S("bmenumtarget")->thing = target;
}

std::vector<long> definition_ids(t_jmenu *definition)
{
    std::vector<long> ids;
    for (long i = 0; i < linklist_getsize(definition->items); ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(definition->items, i));
        // Separators have no command and are left out: the four entries of "bmtestmenu" give three
        // ids.
        if (item && item->command) ids.push_back(static_cast<long>(item->id));
    }
    return ids;
}

// The texts of a popup's items (a submenu's as "Title/Item"), and their ids.
void items_of(const juce::PopupMenu &menu, const std::string &prefix, std::vector<std::string> &texts,
              std::vector<long> &ids)
{
    // Walks depth first and lists only items that can be chosen. A submenu's own entry is replaced
    // by its contents with the title in front, so texts and ids stay in step, one id for each
    // text.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (item.isSeparator || item.isSectionHeader) continue;
        if (item.subMenu) {
            items_of(*item.subMenu, prefix + item.text.toStdString() + "/", texts, ids);
            continue;
        }
        texts.push_back(prefix + item.text.toStdString());
        ids.push_back(item.itemID);
    }
}

}  // namespace

TEST_F(GuiBoxScaling, SelfFillingAndSubmenuCommandsWithoutIdsTakeIdsFromOneHundredInMenuOrder)
{
    install_enumerators();
    g_selfBases.clear();
    g_sent.clear();
    g_menuFormCalls = 0;
    dictionary *d = ruvtest::dictionary_from_json(kEnumeratingInterface);
    ASSERT_NE(d, nullptr);
    jmenu_interface_fromdictionary(d);
    object_free(d);
    t_jcommand *self = jcommand_lookup(S("bmself"));
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(jcommand_getflags(self) & JCOMMAND_FLAG_SELF_FILLING) << "read from the interface file";
    t_jmenu *definition = jmenu_lookup(S("bmtestmenu"));
    ASSERT_NE(definition, nullptr);
    // These ids come from the loaded definition, before any popup. The plain command has one, and
    // the two enumerating commands still have 0.
    const std::vector<long> before = definition_ids(definition);
    ASSERT_EQ(before.size(), 3u) << "the plain item, and one place each for the enumerating commands";
    EXPECT_NE(before[0], 0);
    EXPECT_EQ(before[1], 0);
    EXPECT_EQ(before[2], 0);
    // Refreshing the menus keeps the self-filling command's place and never asks its
    // enumerator with a menu.
    jmenu_command_invalidate(S("bmself"), nullptr, nullptr);
    jmenu_invalidate(definition, nullptr);
    EXPECT_EQ(definition_ids(definition), before);
    EXPECT_EQ(g_menuFormCalls, 0);

    BoxComponent *box = canvas_->boxComponentFromBox(jpatcher_getboxfromid(patcher_, S("obj-4")));
    ASSERT_NE(box, nullptr);
    PostCircularMenu menu(box, canvas_, definition);
    ASSERT_TRUE(menu.makePopup());
    const std::vector<long> after = definition_ids(definition);
    // Making the popup writes the missing ids into the definition itself, from 100 upwards in menu
    // order. The action later finds the command by that id, so definition and popup must belong
    // together.
    EXPECT_EQ(after, (std::vector<long>{before[0], 100, 101}));
    const long base = (100L << 16) | PostCircularMenu::kEnumBit;
    // A list of one entry also shows that the enumerator was asked exactly once.
    EXPECT_EQ(g_selfBases, std::vector<long>{base});

    std::vector<std::string> texts;
    std::vector<long> ids;
    items_of(*jpopupmenu_getjucemenu(menu.getPopupMenu()), "", texts, ids);
    EXPECT_EQ(texts, (std::vector<std::string>{"Plain", "Alpha", "Beta", "Sub/Gamma"}));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[2], base | 1);
    // Gamma is the first item of its list, so its low bits add nothing to the base of id 101.
    EXPECT_EQ(ids[3], (101L << 16) | PostCircularMenu::kEnumBit);

    object *b = box->getBox();
    // The high part of the id, 100, selects the "bmself" entry, and the low part, 1, its second
    // item. The text "Beta" is known only from the popup, which is why the popup is passed along
    // as well.
    PostCircularMenu::popupAction(definition, b, menu.getPopupMenu(), static_cast<int>(ids[2]), nullptr,
                                  view_, true);
    PostCircularMenu::popupAction(definition, b, menu.getPopupMenu(), static_cast<int>(ids[3]), nullptr,
                                  view_, true);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"bmself 1 Beta", "bmsub 0 Gamma"}));

    // A menu of nothing but self-filled items is still shown.
    PostCircularMenu only(box, canvas_, jmenu_lookup(S("bmselfonly")));
    EXPECT_TRUE(only.makePopup());
}

namespace {

// The screen bounds of the open menu window's items, in their order, read on the main
// thread while the menu runs; any thread may ask.
class MenuItemsWatch : private juce::Timer {
public:
    // Must be made on the main thread. JUCE timers fire there, also while a menu is open, so the
    // components are touched on no other thread.
    MenuItemsWatch() { startTimer(5); }
    ~MenuItemsWatch() override { stopTimer(); }
    // For the driver thread: polls for up to ten seconds and returns a copy of the bounds, or an
    // empty list if no menu came up.
    std::vector<juce::Rectangle<int>> wait() const
    {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < until;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!items_.empty()) return items_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    void timerCallback() override
    {
        auto *modal = juce::ModalComponentManager::getInstance();
        if (modal->getNumModalComponents() == 0) return;
        juce::Component *window = modal->getModalComponent(0);
        std::vector<juce::Rectangle<int>> found;
        for (juce::Component *item : window->getChildren())
            if (item->isVisible() && item->getHeight() > 0) found.push_back(item->getScreenBounds());
        std::lock_guard<std::mutex> lock(mutex_);
        // The first full reading is kept and later ones are ignored, so the bounds handed out stay
        // the same even if the menu changes or closes.
        if (items_.empty() && window->isShowing()) items_ = found;
    }
    mutable std::mutex mutex_;
    std::vector<juce::Rectangle<int>> items_;
};

}  // namespace

// The main thread has to keep the event loop and the menu running, so a second thread moves and
// clicks the pointer. That thread touches the X input and the watcher, but no component.
TEST_F(GuiBoxScaling, ThroughTheXServerTheInspectorButtonOpensTheMenuAndItsLastItemDuplicatesTheBox)
{
    using namespace std::chrono_literals;
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(load_shipped_interface());

    // The pointer over the strip at the box's left edge brings the button.
    const juce::Point<int> strip = screen(14, 311);
    // Starts 30 pixels to the right of the strip and then goes onto it, so a real move into the
    // strip takes place even if the pointer was already there.
    input.move(strip.x + 30, strip.y);
    ruvtest::run_loop(50);
    input.move(strip.x, strip.y);
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->getInspectorButton() != nullptr; }));
    const juce::Point<int> button = canvas_->getInspectorButton()->getScreenBounds().getCentre();
    // With nothing selected beforehand, the later count of one selected box can only come from the
    // menu's action.
    canvas_->deselectAll();
    const long before = jpatcher_get_count(reinterpret_cast<object *>(patcher_));

    // A press on the button opens the menu, centred at the box's left edge; the
    // shipped menu ends with "Duplicate".
    MenuItemsWatch watch;
    // Written by the driver and read here only after join(), which makes the plain vector
    // sufficient without a lock.
    std::vector<juce::Rectangle<int>> items;
    std::atomic<bool> driven{false};
    std::thread driver([&] {
        input.move(button.x, button.y);
        std::this_thread::sleep_for(100ms);
        input.button(1, true);
        std::this_thread::sleep_for(60ms);
        input.button(1, false);
        items = watch.wait();
        if (!items.empty()) {
            const juce::Point<int> at = items.back().getCentre();
            for (int i = 0; i < 6; ++i) {
                // Shifts by one pixel to and fro, because a move to the place where the pointer
                // already is produces no motion event, and the menu highlights items on motion.
                input.move(at.x + (i % 2), at.y);
                std::this_thread::sleep_for(25ms);
            }
            // The toolkit takes no release in a menu's first quarter second.
            std::this_thread::sleep_for(300ms);
            input.button(1, true);
            std::this_thread::sleep_for(60ms);
            input.button(1, false);
        }
        // Set on the path without a menu as well, so the wait below knows when the driver is done.
        driven = true;
    });
    const bool chosen = ruvtest::run_loop_until(
        [&] { return driven && jpatcher_get_count(reinterpret_cast<object *>(patcher_)) == before + 1; });
    // Joined before the first ASSERT: leaving the test with a joinable thread would end the
    // process through std::terminate.
    driver.join();
    ASSERT_EQ(items.size(), 6u) << "the box's class as header, then cut, copy, paste, clear and duplicate";
    EXPECT_TRUE(chosen) << "the chosen item duplicated the box";
    EXPECT_EQ(canvas_->boxselectcount(), 1) << "the duplicate is the selection";
    // The first and last items together span the menu's whole height, so the middle of their union
    // is the menu's middle. It may be off by one item's height.
    const juce::Rectangle<int> menu = items.front().getUnion(items.back());
    EXPECT_LE(std::abs(menu.getCentreY() - button.y), items.front().getHeight())
        << "the menu is centred at the box's vertical middle";
    juce::ModifierKeys::getCurrentModifiersRealtime();
}

namespace {

// The message bubbles on the desktop.
std::vector<MyBubbleMessageComponent *> message_bubbles()
{
    std::vector<MyBubbleMessageComponent *> out;
    auto &desktop = juce::Desktop::getInstance();
    // Bubbles are windows of their own, so they are found among the desktop's components and not
    // under the canvas. Hidden ones do not count.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *b = dynamic_cast<MyBubbleMessageComponent *>(desktop.getComponent(i)))
            if (b->isVisible()) out.push_back(b);
    return out;
}

}  // namespace

// Does the drag by hand and holds the button down, because the bubble exists only between the
// first step and the release and has to be read, measured and drawn in that time.
TEST_F(GuiBoxScaling, WithLayoutBubblesTheReadoutShowsInABubbleBesideTheRectangleUntilTheRelease)
{
    // Set before the overlay is made, so the whole drag runs with the preference on.
    preferences_setlong(S("layoutbubbles"), 1);
    select({"obj-1", "obj-2"});
    object_method(view_, S("scaleboxes"));
    ASSERT_NE(overlay(), nullptr);
    ASSERT_TRUE(message_bubbles().empty());
    const juce::Point<int> from = screen(200, 150), to = screen(250, 175);
    const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
    send(from, {});
    send(from, down);
    for (int i = 1; i <= 4; ++i) send(from + (to - from) * i / 4, down);
    ruvtest::run_loop(30);
    std::vector<MyBubbleMessageComponent *> bubbles = message_bubbles();
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->getText(), "scale: width=150.0% height=150.0%");
    // The rectangle, now (100, 100)-(250, 175), grown by 10 on the screen: the
    // bubble stays clear of it.
    const juce::Rectangle<int> around(screen(100, 100) - juce::Point<int>(10, 10),
                                      screen(250, 175) + juce::Point<int>(10, 10));
    // The rectangle is put together from two converted corners, so it is in screen pixels like the
    // bubble's bounds.
    EXPECT_FALSE(bubbles[0]->getScreenBounds().intersects(around))
        << bubbles[0]->getScreenBounds().toString();
    // The window with the bubble, a window of its own, drawn where it stands.
    juce::Component *window = canvas_->getTopLevelComponent();
    juce::Image picture = window->createComponentSnapshot(window->getLocalBounds());
    {
        // The block ends the Graphics before the picture is written, so all drawing into the image
        // is finished by then.
        juce::Graphics g(picture);
        // Both positions are in screen pixels; their difference is the bubble's place within the
        // window's picture.
        const juce::Point<int> at = bubbles[0]->getScreenPosition() - window->getScreenPosition();
        g.drawImageAt(bubbles[0]->createComponentSnapshot(bubbles[0]->getLocalBounds()), at.x, at.y);
    }
    ruvtest::write_picture(picture, "box_scaling_drag.png");
    send(to, {});
    EXPECT_TRUE(ruvtest::run_loop_until([] { return message_bubbles().empty(); }))
        << "gone after the release";
    preferences_setlong(S("layoutbubbles"), 0);
}
