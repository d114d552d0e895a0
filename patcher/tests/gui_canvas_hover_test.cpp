// Hover feedback on a canvas under the launcher's private X server, driven by the
// window peer's own mouse events: the near-mouse state over ports and boxes, port
// and box highlights, the assistance bubble's delays, look, text and place beside
// its box, the clue texts, the mouse-near look and resize cursors of cords, and a
// real press over a port's hint, which reaches the canvas beneath.
#include <string>

#include "gui_display.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// An object with two inlets (the right one cold) and an outlet that tells what they take.
struct Ports {
    // The header has to be the first member: object_alloc's result is cast to Ports, and the class
    // is registered with sizeof(Ports) as the size of the whole object.
    object ob;
};
// Null until register_ports has made the class, so it doubles as the mark that the class is
// already registered.
ruvclass *g_ports = nullptr;

// Appends one inlet only. The tests still address inlets 0 and 1, because index 0 is the object's
// own left inlet and the appended one is index 1. The arguments are ignored, so the box text needs
// nothing after the name.
void *ports_new(symbol *, long, atom *)
{
    auto *x = static_cast<Ports *>(object_alloc(g_ports));
    if (!x) return nullptr;
    inlet_append(&x->ob, x, nullptr, nullptr);
    outlet_append(&x->ob, nullptr, nullptr);
    return x;
}

// Writes "takes 0" for the left inlet, "takes 1" for the right one and "gives 0" for the outlet.
// The "hoverports: " that the tests see in front is not written here. The caller's buffer must
// hold ASSIST_BUFSIZE characters, which is where longer text is cut.
void ports_assist(Ports *, void *, long kind, long index, char *text)
{
    std::snprintf(text, ASSIST_BUFSIZE, "%s %ld", kind == ASSIST_INLET ? "takes" : "gives", index);
}

// Runs before each test, while the class may be made only once per process. The two box class
// initialisers stand before the guard and so are called every time.
void register_ports()
{
    jbogus_initclass();
    jnewobj_initclass();
    if (g_ports) return;
    g_ports = class_new("hoverports", reinterpret_cast<method>(ports_new), nullptr, sizeof(Ports), nullptr,
                        atomtype_gimme, 0);
    class_addmethod(g_ports, reinterpret_cast<method>(ports_assist), "assist", atomtype_cant, 0);
    // The stock inlet answer calls the left inlet hot and the others cold, and the getCircleCold
    // checks rest on that.
    class_addmethod(g_ports, reinterpret_cast<method>(stdinletinfo), "inletinfo", atomtype_cant, 0);
    // The "box" name space is where the text of a newobj box is looked up, so without this the
    // patcher's boxes would not find "hoverports".
    class_register(S("box"), g_ports);
}

// The window stands far enough from the screen's left edge for a bubble left of obj-1.
const char *kPatcher = R"({"patcher": {"rect": [240, 50, 400, 300],
 "boxes": [
    {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "hoverports", "patching_rect": [60, 60, 90, 22]}},
    {"box": {"id": "obj-2", "ruvclass": "newobj", "text": "hoverports", "patching_rect": [60, 200, 90, 22]}},
    {"box": {"id": "obj-3", "ruvclass": "newobj", "text": "hoverports", "patching_rect": [0, 250, 40, 22]}}],
 "lines": [
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0],
                   "midpoints": [70, 100, 200, 100, 200, 150, 70, 150]}}]}})";

// Gives each test a fresh, unlocked patcher in a shown window. Mouse events go straight into the
// peer, so near state, highlights and clues can be checked as soon as moveTo returns. What waits
// on a delay, such as the bubble, needs the message loop to run first.
class GuiCanvasHover : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_ports();
        dictionary *d = parse(kPatcher);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The dictionary belongs to this function and is freed before the assertion, so it does
        // not leak when the patcher could not be made.
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        park_pointer();
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        jpatcher_set_locked(reinterpret_cast<object *>(patcher_), 0);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // A peer exists only once the window is on the desktop, and screen coordinates mean
        // nothing before that. Everything below relies on this wait.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isShowing() && canvas_->getPeer(); }));
        peer_ = canvas_->getPeer();
        box_ = canvas_->boxComponentFromBox(jpatcher_getboxfromid(patcher_, S("obj-1")));
        ASSERT_NE(box_, nullptr);
        assistance_ = canvas_->findListener<AssistancePatcherComponentListener>();
        ASSERT_NE(assistance_, nullptr);
        ruvtest::run_loop(50);
    }
    void TearDown() override
    {
        // The modifiers are static and outlive the test. A test that stops at a failed assertion
        // in the middle of a drag would otherwise leave its button down for the next one.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // Null when SetUp was skipped or failed before the patcher was made, since TearDown runs
        // in those cases too.
        if (patcher_) object_free(patcher_);
        // Bubbles that fade go once their fade is over.
        ruvtest::run_loop(50);
        PatcherTest::TearDown();
    }
    // The real pointer, wherever the tests before left it, would send the canvas
    // moves of its own once the window shows under it: it waits in the far corner.
    static void park_pointer()
    {
        ruvtest::XInput input;
        const juce::Displays::Display *screen =
            juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        // Without input or a screen the pointer simply stays where it is; the fixture does not
        // fail for it.
        if (!input.ok() || !screen) return;
        // The right and bottom edges are exclusive, so the last pixel is one less: on a screen
        // 1024 wide that is x 1023.
        input.move(screen->totalArea.getRight() - 1, screen->totalArea.getBottom() - 1);
    }
    // The screen point at the centre of a port of obj-1, or of another box.
    juce::Point<int> port(long index, bool outlet, const char *id = "obj-1")
    {
        object *b = jpatcher_getboxfromid(patcher_, S(id));
        rect r{}, p{};
        double extra = 0;
        jbox_get_patching_rect(b, &r);
        // The port's rectangle comes back relative to the box's corner, hence the sum with r
        // below. The last argument picks outlets (1) or inlets (0).
        jbox_ioplacement(reinterpret_cast<jbox *>(b), view_, index, &p, &extra, outlet ? 1 : 0);
        int x = 0, y = 0;
        canvas_->canvasToScreen(r.x + p.x + p.width / 2, r.y + p.y + p.height / 2, x, y);
        return {x, y};
    }
    // The centre of obj-1, at canvas point (105, 71) for the rectangle in kPatcher. It is clear of
    // the ports, so tests also move here to leave a port.
    juce::Point<int> body()
    {
        rect r{};
        jbox_get_patching_rect(box_->getBox(), &r);
        int x = 0, y = 0;
        canvas_->canvasToScreen(r.x + r.width / 2, r.y + r.height / 2, x, y);
        return {x, y};
    }
    // Sends one event with whatever currentModifiers holds at the time. Presses and releases are
    // made this way: change the button flags, then call again with the same point. Each call is
    // handled before it returns.
    void moveTo(juce::Point<int> screen)
    {
        peer_->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                peer_->globalToLocal(screen.toFloat()), juce::ModifierKeys::currentModifiers,
                                juce::MouseInputSource::defaultPressure, 0.0f,
                                juce::Time::currentTimeMillis());
    }
    // Null while no assistance component exists. Fetch it anew after each move and never keep it,
    // because leaving a port destroys the component. A bubble can exist before it is visible, so
    // some waits ask for both.
    MyBubbleMessageComponent *bubble()
    {
        AssistanceComponent *a = assistance_->getAssistanceComponent();
        return a ? a->getBubble() : nullptr;
    }

    // The one object TearDown frees; the pointers below are borrowed and are of no use once it is
    // gone.
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    juce::ComponentPeer *peer_ = nullptr;
    BoxComponent *box_ = nullptr;
    AssistancePatcherComponentListener *assistance_ = nullptr;
};

}  // namespace

// One unbroken walk: left inlet, right inlet, outlet, body, empty canvas. The order matters, since
// the shorter delay of 200 is expected only because the pointer has just come from another port of
// the same box.
TEST_F(GuiCanvasHover, PortsHighlightAndShowTheirAssistanceSoonerForTheNextPortOfTheBox)
{
    moveTo(port(0, false));
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitInlet);
    EXPECT_EQ(canvas_->getNearComponent(), box_);
    EXPECT_EQ(box_->getHilitedInlet(), 0);
    EXPECT_EQ(jclue_lastheadline(), "connect");
    EXPECT_EQ(jclue_lasttext(), "Drag to connect from this inlet");
    EXPECT_EQ(assistance_->getPendingDelay(), 750);
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() && bubble()->isVisible(); }));
    EXPECT_EQ(bubble()->getText(), "hoverports: takes 0");
    EXPECT_FALSE(bubble()->getCircleCold()) << "the left inlet is hot";
    EXPECT_EQ(bubble()->getCirclePlace(), MyBubbleComponent::kCircleAtTop);
    EXPECT_TRUE(bubble()->getShowBubble());
    ruvtest::write_component_picture(*bubble(), "assistance_bubble.png");

    moveTo(port(1, false));
    EXPECT_EQ(canvas_->getNearIndex(), 1);
    EXPECT_EQ(box_->getHilitedInlet(), 1);
    // Has to be checked before the loop runs again, because the wait below brings up the bubble of
    // the new port.
    EXPECT_EQ(assistance_->getAssistanceComponent(), nullptr) << "leaving a port takes its bubble away";
    EXPECT_EQ(assistance_->getPendingDelay(), 200) << "the next inlet of the same box within two seconds";
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() != nullptr; }));
    EXPECT_TRUE(bubble()->getCircleCold()) << "the right inlet is cold";

    moveTo(port(0, true));
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitOutlet);
    EXPECT_EQ(box_->getHilitedOutlet(), 0);
    EXPECT_EQ(box_->getHilitedInlet(), -1);
    EXPECT_EQ(jclue_lasttext(), "Click and drag to connect from the outlet");
    EXPECT_EQ(assistance_->getPendingDelay(), 200);
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() != nullptr; }));
    EXPECT_EQ(bubble()->getCirclePlace(), MyBubbleComponent::kCircleAtBottom);

    moveTo(body());
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitBox);
    EXPECT_TRUE(box_->getHover());
    EXPECT_EQ(box_->getHilitedOutlet(), -1);
    EXPECT_EQ(assistance_->getAssistanceComponent(), nullptr);
    EXPECT_EQ(jclue_lasttext(), "");

    // The lower right corner is clear of everything: obj-3 lies at the lower left, and the cord
    // reaches no further right than x 200.
    moveTo(canvas_->getScreenBounds().getBottomRight() - juce::Point<int>(30, 30));
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitNone);
    EXPECT_FALSE(box_->getHover());
}

TEST_F(GuiCanvasHover, TheAssistanceBubbleSitsBesideItsBoxAndLeavesTheBoxInView)
{
    rect r{};
    jbox_get_patching_rect(box_->getBox(), &r);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas_->canvasToScreen(r.x, r.y, x0, y0);
    canvas_->canvasToScreen(r.x + r.width, r.y + r.height, x1, y1);
    // Built from two converted corners rather than from the patching size, so it holds for any
    // zoom or scroll of the canvas.
    const juce::Rectangle<int> boxOnScreen(x0, y0, x1 - x0, y1 - y0);
    struct Case {
        const char *what;
        long index;
        bool outlet;
        bool above, left;
    };
    // The box's middle lies right of its left ports and left of its right inlet.
    const Case cases[] = {
        {"the left inlet: above the box, to its left", 0, false, true, true},
        {"the right inlet: above the box, to its right", 1, false, true, false},
        {"the outlet: below the box, to its left", 0, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Going back to the body takes the previous case's bubble away, so the wait below can only
        // be met by this case's own.
        moveTo(body());
        ruvtest::run_loop(20);
        const juce::Point<int> at = port(c.index, c.outlet);
        moveTo(at);
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() && bubble()->isVisible(); }));
        const juce::Rectangle<int> bounds = bubble()->getScreenBounds(), body = bubble()->getBodyBounds();
        EXPECT_FALSE(bounds.intersects(boxOnScreen)) << "nothing of the bubble covers the box";
        // The body keeps 8 pixels from the box: with the box's top at y 110, a bubble above it
        // ends at 102.
        EXPECT_EQ(c.above ? body.getBottom() : body.getY(),
                  c.above ? boxOnScreen.getY() - 8 : boxOnScreen.getBottom() + 8);
        // Sideways the body starts 15 pixels from the port's centre, not from the box's edge. For
        // a port at x 300 its right edge is at 285 when it goes left, and its left edge at 315
        // when it goes right.
        EXPECT_EQ(c.left ? body.getRight() : body.getX(), c.left ? at.x - 15 : at.x + 15);
        // The mark is 5 pixels off the port on both axes: for a port at (300, 110) and a bubble
        // above and to the left it is (295, 105).
        EXPECT_EQ(bubble()->getTip(), at + juce::Point<int>(c.left ? -5 : 5, c.above ? -5 : 5))
            << "the port's mark sits by the port";
    }
}

// Each case expects the side opposite to the one its inlet gets without a cord, so a bias that was
// ignored would fail both.
TEST_F(GuiCanvasHover, WhileConnectingTheBubbleLeansAwayFromTheSideTheCordComesFrom)
{
    struct Case {
        const char *what;
        const char *from;
        long inlet;
        int bias;
        bool left;
    };
    // Without a cord the left inlet's bubble goes left and the right inlet's right.
    const Case cases[] = {
        {"a cord from far left of the box: right", "obj-3", 0, 1, false},
        {"a cord starting under the box: left", "obj-2", 1, -1, true},
    };
    const juce::Point<int> empty = canvas_->getScreenBounds().getBottomRight() - juce::Point<int>(30, 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const juce::Point<int> from = port(0, true, c.from), to = port(c.inlet, false);
        // Hover first, so that the canvas is near the outlet, then the same point with the button
        // down, which makes the press.
        moveTo(from);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        moveTo(from);
        // Multiplying before dividing makes the fourth step land exactly on the inlet: a distance
        // of 50 gives 12, 25, 37 and 50.
        for (int step = 1; step <= 4; ++step) moveTo(from + (to - from) * step / 4);
        ASSERT_TRUE(canvas_->hasPendingLines());
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() && bubble()->isVisible(); }));
        EXPECT_EQ(bubble()->getBias(), c.bias);
        const juce::Rectangle<int> body = bubble()->getBodyBounds();
        EXPECT_EQ(c.left ? body.getRight() : body.getX(), c.left ? to.x - 15 : to.x + 15);
        // Let go over empty canvas: the cord is dropped.
        moveTo(empty);
        // The release is the flag cleared and one more event at the same point. It also leaves no
        // button down for the next case.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        moveTo(empty);
        EXPECT_FALSE(canvas_->hasPendingLines());
    }
}

TEST_F(GuiCanvasHover, TheCommandKeyPresentationAndTheAssistancePreferenceEachHoldTheBubbleBack)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
    moveTo(port(0, false));
    EXPECT_EQ(box_->getHilitedInlet(), -1) << "no highlight with the command key";
    EXPECT_EQ(assistance_->getPendingDelay(), 0) << "no assistance with the command key";
    moveTo(body());
    EXPECT_FALSE(box_->getHover());
    // Cleared before the next parts, which would otherwise see no bubble because of the key and
    // not for the reason they check.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    object_attr_setlong(view_, S("presentation"), 1);
    // Called directly instead of waiting out the delay, so a missing bubble cannot just mean that
    // its time has not come.
    assistance_->makeAssistanceComponent(canvas_);
    EXPECT_EQ(assistance_->getAssistanceComponent(), nullptr) << "no bubble in presentation";
    object_attr_setlong(view_, S("presentation"), 0);
    ruvtest::run_loop(20);

    // The preference is shared by the whole process, so its value is kept here and put back at the
    // end.
    const long before = preferences_getlong(S("assistance"));
    preferences_setlong(S("assistance"), 0);
    moveTo(port(1, false));
    // With the preference off the component is still made, only with its bubble not shown. The
    // wait therefore asks for existence and not visibility, and the text is looked for in the clue
    // instead.
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() != nullptr; }));
    EXPECT_FALSE(bubble()->getShowBubble());
    EXPECT_EQ(jclue_lastheadline(), "hoverports");
    EXPECT_EQ(jclue_lasttext(), "hoverports: takes 1");
    moveTo(body());
    EXPECT_EQ(jclue_lasttext(), "");
    preferences_setlong(S("assistance"), before);
}

// Sets the near state by hand, without mouse events. The four midpoints in kPatcher make five
// segments, 0 to 4. The first and last hang on the ports and keep the normal cursor. An inner one
// gets the cursor for the direction across it: segment 1 runs level at y 100, so up and down.
TEST_F(GuiCanvasHover, InnerCordSegmentsShowResizeCursorsAndTheCordItsMouseOverLook)
{
    object *line = jpatcher_get_firstline(reinterpret_cast<object *>(patcher_));
    ASSERT_NE(line, nullptr);
    PatchlineComponent *cord = canvas_->lineComponentFromLine(line);
    ASSERT_NE(cord, nullptr);
    // The cursor is set on the content component and not on the cord, so that is where it is read.
    juce::Component *content = canvas_->getContentComponent();
    // Segments from the outlet: down, across, down (x 200), back across, down.
    const struct {
        long segment;
        juce::MouseCursor::StandardCursorType cursor;
    } cases[] = {{0, juce::MouseCursor::NormalCursor},
                 {1, juce::MouseCursor::UpDownResizeCursor},
                 {2, juce::MouseCursor::LeftRightResizeCursor},
                 {4, juce::MouseCursor::NormalCursor}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.segment);
        canvas_->updateMouseNearParameters(PatcherComponent::HitLine, cord, c.segment);
        EXPECT_TRUE(cord->getMouseIsOver());
        EXPECT_TRUE(content->getMouseCursor() == juce::MouseCursor(c.cursor));
        canvas_->updateMouseNearParameters(PatcherComponent::HitNone, nullptr, 0);
        EXPECT_FALSE(cord->getMouseIsOver());
        EXPECT_TRUE(content->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    }

    // Leaves the cord as the near component on purpose, so that freeing it tests whether the
    // canvas lets go of its pointer. From here on cord must not be used.
    canvas_->updateMouseNearParameters(PatcherComponent::HitLine, cord, 2);
    object_free(line);
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitNone) << "a freed cord is near no more";
    EXPECT_TRUE(content->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

// Uses the real X pointer, since events put into the canvas's own peer would never meet the bubble
// lying over it.
TEST_F(GuiCanvasHover, APressOverAPortsHintReachesTheCanvasAndStartsACord)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const juce::Point<int> outlet = port(0, true);
    input.move(outlet.x, outlet.y);
    ASSERT_TRUE(ruvtest::run_loop_until([this] { return bubble() && bubble()->isVisible(); }));
    // The hint's mark lies beside the outlet and within the reach of its press.
    const juce::Point<int> mark = bubble()->getTip();
    ASSERT_TRUE(bubble()->getScreenBounds().contains(mark));
    double cx = 0, cy = 0;
    canvas_->screenToCanvas(mark.x, mark.y, cx, cy);
    long hit = 0, index = -1;
    // Makes sure that the box itself counts the mark as its outlet. Otherwise a press there could
    // start no cord, whatever the bubble did with it.
    jbox_hittest(reinterpret_cast<jbox *>(box_->getBox()), view_, 0, &hit, &index, cx, cy);
    ASSERT_EQ(hit, PatcherComponent::HitOutlet);

    input.pressAt(mark.x, mark.y);
    // X events come in through the message loop, so the press, and each step of the drag below,
    // gets time to be handled before the next.
    ruvtest::run_loop(60);
    const juce::Point<int> inlet = port(1, false, "obj-2");
    for (int step = 1; step <= 6; ++step) {
        input.move(mark.x + (inlet.x - mark.x) * step / 6, mark.y + (inlet.y - mark.y) * step / 6);
        ruvtest::run_loop(40);
    }
    input.button(1, false);
    ruvtest::run_loop(100);
    object *from = jpatcher_getboxfromid(patcher_, S("obj-1")),
           *to = jpatcher_getboxfromid(patcher_, S("obj-2"));
    bool joined = false;
    // The patcher already holds a cord from this outlet to inlet 0 of obj-2. Only the inlet
    // number, 1, tells the new cord from it, so all four ends are compared.
    for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(patcher_)); l;
         l = jpatchline_get_nextline(l))
        joined = joined || (jpatchline_get_box1(l) == from && jpatchline_get_outletnum(l) == 0 &&
                            jpatchline_get_box2(l) == to && jpatchline_get_inletnum(l) == 1);
    EXPECT_TRUE(joined) << "the press went to the canvas beneath the hint and dragged a cord out";
}
