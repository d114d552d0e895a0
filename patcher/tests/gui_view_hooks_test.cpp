// The toolkit hooks of patcher windows under the launcher's private X server, driven
// by the window peer's own event entries: the kernel event context each kind of event
// runs in, mouse listeners in canvas coordinates, the view under a screen point and
// the limit of deferred paint rectangles.
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "window_quiet.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// A copy of the fields of one kernel event context. The -1 values stand for nothing noted yet,
// which the wait for a paint relies on.
struct Seen {
    long type = -1;
    long variant = -1;
    object *source = nullptr;
};

// Reads the context in force at the moment of the call, so it has to be called from inside an
// event handler. The fields are copied because the handlers' notes are compared after the events
// are over. Without a context the result keeps its -1 defaults.
Seen innermost()
{
    eventcontext *c = eventcontext_get();
    if (!c) return {};
    return {c->type, c->variant, c->source};
}

// Notes the kernel context of each kind of event that reaches it.
struct Probe : juce::Component, juce::KeyListener, juce::ComponentListener {
    Seen mouse, key, window;
    void mouseDown(const juce::MouseEvent &) override { mouse = innermost(); }
    void paint(juce::Graphics &) override { paint_ = innermost(); }
    bool keyPressed(const juce::KeyPress &, juce::Component *) override
    {
        key = innermost();
        // Reports the key as used, which stops JUCE from offering it to further components.
        return true;
    }
    void componentBroughtToFront(juce::Component &) override { window = innermost(); }
    Seen paint_;
};

// A peer takes event positions relative to its own window, while the tests work out screen
// positions, so each click passes through this conversion.
juce::Point<float> peer_point(juce::ComponentPeer *peer, juce::Point<int> screen)
{
    return peer->globalToLocal(screen.toFloat());
}

// Enters at the peer as a real event from the window system would, so whatever the peer sets up
// around its events is in force when handlers run. The first call carries the left button and is
// the press; the second lacks it and is the release. The same position and a time one millisecond
// later make it a click and not a drag.
void click(juce::ComponentPeer *peer, juce::Point<float> at, juce::ModifierKeys extra = {})
{
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto down = extra.withFlags(juce::ModifierKeys::leftButtonModifier);
    const juce::int64 t = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(mouse, at, down, juce::MouseInputSource::defaultPressure, 0.0f, t);
    peer->handleMouseEvent(mouse, at, extra, juce::MouseInputSource::defaultPressure, 0.0f, t + 1);
}

// A mouse-listener target: records the calls it gets.
struct Watcher {
    // Must stay first, because the kernel handles a Watcher through a pointer to its object
    // header.
    object ob;
};
ruvclass *g_watcher = nullptr;
struct Call {
    std::string what;
    object *view;
    double x, y;
    long modifiers;
    long variant;
};
// Shared by all watchers and never emptied by the handlers, so a test clears it before the click
// it wants to look at.
std::vector<Call> g_calls;

// The parameters must match what the view passes to a mouse listener: the class registration casts
// the function, so the compiler does not check them. The event context is read here, while the
// event is still running.
void watcher_mousedown(Watcher *, object *view, double x, double y, long modifiers)
{
    g_calls.push_back({"mousedown", view, x, y, modifiers, innermost().variant});
}
void watcher_mouseup(Watcher *, object *view, double x, double y, long modifiers)
{
    g_calls.push_back({"mouseup", view, x, y, modifiers, innermost().variant});
}

// Registers the class on the first call and reuses it afterwards. The caller frees the object
// returned.
object *new_watcher()
{
    if (!g_watcher) {
        // The lambda captures nothing, so the plus sign turns it into a plain function pointer. It
        // reads g_watcher when an object is made, by which time the assignment is done.
        g_watcher = class_new("hookswatcher",
                              reinterpret_cast<method>(+[]() -> void * { return object_alloc(g_watcher); }),
                              nullptr, sizeof(Watcher), nullptr, 0, 0);
        class_addmethod(g_watcher, reinterpret_cast<method>(watcher_mousedown), "mousedown", atomtype_cant,
                        0);
        class_addmethod(g_watcher, reinterpret_cast<method>(watcher_mouseup), "mouseup", atomtype_cant, 0);
        class_register(S("nobox"), g_watcher);
    }
    return static_cast<object *>(object_new(S("nobox"), S("hookswatcher")));
}

// Works on the window the patcher opens for itself, unlike a canvas placed in a host component,
// because the peer of that window is what is being tested. The patcher is the one object freed;
// view, holder, canvas, top component and peer are borrowed from it.
class GuiViewHooks : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        // The holder is kept because the window's events are expected to name it as their source.
        object_method(view_, S("getholder"), &holder_);
        ASSERT_NE(holder_, nullptr);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        top_ = canvas_->getTopLevelComponent();
        // A component has a peer only while it is on the desktop, so the wait must come before the
        // peer is read and stored.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return top_->getPeer() && canvas_->isShowing(); }));
        peer_ = top_->getPeer();
        ruvtest::run_loop(50);
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        PatcherTest::TearDown();
    }

    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    object *holder_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    juce::Component *top_ = nullptr;
    juce::ComponentPeer *peer_ = nullptr;
};

}  // namespace

// One probe hears all four kinds: as a child of the window it gets the mouse press and the paint,
// and as a listener on the top component it gets the key and the move to the front. Each handler
// notes the context it ran in, and the table then compares the notes.
TEST_F(GuiViewHooks, EveryKindOfWindowEventRunsInAUserInterfaceContextFromTheHolder)
{
    Probe probe;
    probe.setBounds(0, 0, 40, 40);
    top_->addAndMakeVisible(probe);
    // JUCE offers a key press to the focused component and then to its parents, so a listener at
    // the top hears it wherever the focus is, unless something below uses the key.
    top_->addKeyListener(&probe);
    top_->addComponentListener(&probe);

    const juce::Point<int> corner = probe.getScreenPosition() + juce::Point<int>(5, 5);
    click(peer_, peer_point(peer_, corner));
    peer_->handleKeyPress(juce::KeyPress('a'));
    probe.repaint();
    // A repaint request only marks the area; painting follows from the message loop. A paint
    // outside any event context would leave the type at -1 and let this wait run out.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return probe.paint_.type != -1; }));
    peer_->handleBroughtToFront();

    const struct {
        const char *kind;
        const Seen &seen;
        long variant;
    } cases[] = {{"mouse", probe.mouse, EVENTCONTEXT_VARIANT_MOUSE},
                 {"keyboard", probe.key, EVENTCONTEXT_VARIANT_KEYBOARD},
                 {"paint", probe.paint_, EVENTCONTEXT_VARIANT_PAINT},
                 {"window", probe.window, EVENTCONTEXT_VARIANT_WINDOW}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.seen.type, EVENTCONTEXT_CLASS_UI);
        EXPECT_EQ(c.seen.variant, c.variant) << "the window peer does not bracket its events";
        EXPECT_EQ(c.seen.source, holder_);
    }
    // The probe is a local variable and the window outlives it, so it is taken off both listener
    // lists and out of the window first.
    top_->removeKeyListener(&probe);
    top_->removeComponentListener(&probe);
    top_->removeChildComponent(&probe);
}

TEST_F(GuiViewHooks, MouseListenersHearCanvasPointsAtTheZoomAndAreRemovedByTarget)
{
    object *watcher = new_watcher();
    ASSERT_NE(watcher, nullptr);
    // The answer is a number carried in a pointer, hence the cast: 0 when the listener was added,
    // -1 for a null target.
    EXPECT_EQ((long)object_method(view_, S("addmouselistener"), watcher), 0);
    EXPECT_EQ((long)object_method(view_, S("addmouselistener"), nullptr), -1);
    ASSERT_TRUE(canvas_->ZoomTo(2.0));
    ruvtest::run_loop(20);
    const juce::Point<double> origin(0, 0);
    // With the canvas origin scrolled into view, the clicks at canvas (0, 0) and (30, 15) below
    // land on visible canvas.
    canvas_->scrollViewportTo(&origin, false);
    ruvtest::run_loop(20);

    int ox = 0, oy = 0, rx = 0, ry = 0;
    // Comparing two converted points makes the result independent of where the window lies. The
    // first one, (ox, oy), is also the base for the clicks below.
    canvas_->canvasToScreen(0, 0, ox, oy);
    canvas_->canvasToScreen(100, 0, rx, ry);
    EXPECT_EQ(rx - ox, 200) << "canvas x 100 at zoom 2";

    g_calls.clear();
    // The toolkit takes the keys of a mouse event from its record of the keyboard.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    // The keyboard record is shared by the whole process, so it is reset straight after this click
    // and the later ones carry no shift.
    click(peer_, peer_point(peer_, {ox, oy}), juce::ModifierKeys::shiftModifier);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].what, "mousedown");
    EXPECT_EQ(g_calls[0].view, view_);
    EXPECT_DOUBLE_EQ(g_calls[0].x, 0.0);
    EXPECT_DOUBLE_EQ(g_calls[0].y, 0.0);
    // Only the shift bit is tested, so other bits, such as one for a pressed button, do not
    // matter.
    EXPECT_EQ(g_calls[0].modifiers & 2, 2) << "shift in the kernel's encoding";
    EXPECT_EQ(g_calls[0].variant, EVENTCONTEXT_VARIANT_MOUSE);
    EXPECT_EQ(g_calls[1].what, "mouseup");

    g_calls.clear();
    // 60 and 30 pixels from the origin at zoom 2 are canvas point (30, 15).
    click(peer_, peer_point(peer_, {ox + 60, oy + 30}));
    ASSERT_FALSE(g_calls.empty());
    EXPECT_DOUBLE_EQ(g_calls[0].x, 30.0);
    EXPECT_DOUBLE_EQ(g_calls[0].y, 15.0);

    EXPECT_EQ((long)object_method(view_, S("removemouselistener"), watcher), 0);
    // The listener was added once, so the first removal used up the one entry and the second finds
    // nothing.
    EXPECT_EQ((long)object_method(view_, S("removemouselistener"), watcher), -1) << "none is left";
    g_calls.clear();
    click(peer_, peer_point(peer_, {ox, oy}));
    EXPECT_TRUE(g_calls.empty());
    // Freed only after it was removed, so the view holds no entry for a dead object.
    object_free(watcher);
}

TEST_F(GuiViewHooks, TheViewUnderAScreenPointIsTheCanvasesAndNothingElse)
{
    const juce::Point<int> inside = canvas_->getScreenBounds().getCentre();
    EXPECT_EQ(patcherview_findpatcherview(inside.x, inside.y), view_);
    const juce::Rectangle<int> window = top_->getScreenBounds();
    EXPECT_EQ(patcherview_findpatcherview(window.getRight() + 50, window.getBottom() + 50), nullptr);
}

// Paint counts of children laid out in a row with gaps between them.
struct Row : juce::Component {
    struct Cell : juce::Component {
        int paints = 0;
        void paint(juce::Graphics &g) override
        {
            ++paints;
            g.fillAll(juce::Colours::grey);
        }
    };
    Cell cells[5];
    int paints = 0;  // every paint of the window reaches the row that fills it
    void paint(juce::Graphics &) override { ++paints; }
    Row()
    {
        // The cells start at 10, 50, 90, 130 and 170 and are 20 wide, which leaves gaps of 20, so
        // repaints of different cells never touch.
        for (int i = 0; i < 5; ++i) {
            cells[i].setBounds(10 + i * 40, 10, 20, 20);
            addAndMakeVisible(cells[i]);
        }
    }
    // The row's own count is left running, since the wait for a quiet window watches it for
    // change.
    void reset()
    {
        for (Cell &c : cells) c.paints = 0;
    }
};

// Repainting cells 0, 2 and 4 gives three separate rectangles. With a limit of 2 they are merged
// into one reaching from 10 to 190, which also covers cells 1 and 3; with 3 or 100 they stay
// apart. So whether the cells between are painted shows which path was taken.
TEST(GuiDeferredPaintRects, AboveTheLimitTheWindowPaintsTheBoundingRectangleOnce)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Row row;
    row.setBounds(100, 100, 230, 40);
    row.addToDesktop(0);
    row.setVisible(true);
    juce::ComponentPeer *peer = row.getPeer();
    ASSERT_NE(peer, nullptr);
    // The last cell having been painted shows that the first paint of the new window has come
    // through.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return row.cells[4].paints > 0; }));
    auto quiet = [&] { return ruvtest::wait_until_window_quiet(row, [&] { return row.paints; }); };

    // The limit of 3 equals the number of rectangles and shows that merging starts above the
    // limit, not at it. Coming after 2, it also shows that a lowered limit can be raised again.
    struct {
        long limit;
        bool between_painted;
    } cases[] = {{100, false}, {2, true}, {3, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        {
            ConsoleCapture console;
            ruv_set_maxdeferredpaintrects(nullptr, c.limit);
            EXPECT_EQ(console.texts(), std::vector<std::string>{"Vod of " + std::to_string(c.limit) +
                                                                " paint rectangles will be deferred"});
        }
        // A late expose of the map would repaint every cell.
        ASSERT_TRUE(quiet());
        // Cleared only once the window is quiet, so the counts below come from the three repaints
        // alone.
        row.reset();
        for (int i : {0, 2, 4}) row.cells[i].repaint();
        // The peer paints once the server has taken its last image.
        ASSERT_TRUE(
            ruvtest::run_loop_until([&] { return row.cells[0].paints > 0 && row.cells[4].paints > 0; }));
        EXPECT_EQ(row.cells[0].paints, 1);
        EXPECT_EQ(row.cells[4].paints, 1);
        EXPECT_EQ(row.cells[1].paints > 0, c.between_painted);
        EXPECT_EQ(row.cells[3].paints > 0, c.between_painted);
    }
    // The limit belongs to the process-wide desktop, so it is lifted here to keep later tests from
    // inheriting 3.
    juce::Desktop::getInstance().setMaxDeferredPaintRects(std::numeric_limits<int>::max());
}
