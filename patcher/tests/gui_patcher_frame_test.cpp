// The patcher window's frame under the launcher's private X server, with plain
// components in its toolbar slots: where the canvas and the toolbars lie for each
// toolbar mode and pin state, the two bounds mappings, the view's rectangles with
// toolbars around the canvas, the window growing and shrinking around a canvas that
// stays in place on screen, the drawer's room rules, and the bar slots. A window with
// every slot filled goes to pictures/patcher_frame.png in the build tree.
#include <string>
#include <vector>

#include "app/toplevelwindow.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_viewport.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;
using Position = PatcherFrameToolbar::Position;
using Mode = PatcherToolbarMode;
using Rect = juce::Rectangle<int>;

namespace juce {
// Rectangles print as themselves in failures.
[[maybe_unused]] static void PrintTo(const Rectangle<int> &r, std::ostream *os)
{
    *os << r.toString();
}
}  // namespace juce

namespace {

// A toolbar that is only a coloured component: it has items or not, and is pinned or not.
class PlainToolbar : public juce::Component, public PatcherFrameToolbar {
public:
    // A pinned toolbar starts out shown and an unpinned one not; setShown can then part the two,
    // as for an unpinned toolbar that has slid in.
    PlainToolbar(juce::Colour colour, bool items, bool pinned)
        : colour_(colour), items_(items), pinned_(pinned), shown_(pinned)
    {
    }
    // The toolbar is itself the component the frame places, so the tests can read its bounds
    // directly.
    juce::Component &getComponent() override { return *this; }
    bool hasItems() const override { return items_; }
    bool isPinned() const override { return pinned_; }
    bool isShown() const override { return shown_; }
    void setShown(bool shown) { shown_ = shown; }
    void paint(juce::Graphics &g) override { g.fillAll(colour_); }
    void setPinned(bool pinned) { pinned_ = pinned; }
    void updateToolbar() override { ++updates; }
    void toolbarChanged() override { ++rebuilds; }
    void updateTimer() override { ++timers; }
    // One item, bound to a command.
    void addItem(symbol *command, Rect bounds)
    {
        // There is room for one command, so a second call moves the item and replaces the command
        // it answers to.
        command_ = command;
        item_.setBounds(bounds);
        addAndMakeVisible(item_);
    }
    juce::Component *getToolbarItemComponent(symbol *command) override
    {
        // The null check matters: command_ is null until addItem is called, so a null command
        // would otherwise match a toolbar without an item.
        return command && command == command_ ? &item_ : nullptr;
    }
    // Count the frame's calls; the test of refreshes sets them to zero and then compares them.
    int updates = 0, rebuilds = 0, timers = 0;

private:
    symbol *command_ = nullptr;
    juce::Component item_;
    juce::Colour colour_;
    bool items_, pinned_, shown_;
};

// The height given here is the room a bar asks for in its slot; the width of 100 is replaced when
// the frame lays the bar out.
class Bar : public juce::Component {
public:
    Bar(juce::Colour colour, int height) : colour_(colour) { setSize(100, height); }
    void paint(juce::Graphics &g) override { g.fillAll(colour_); }

private:
    juce::Colour colour_;
};

// Indexed by Position: bottom orange, top blue, left green and right red. The picture test looks
// the pixels up in this order.
const juce::Colour kColours[4] = {juce::Colours::orange, juce::Colours::blue, juce::Colours::green,
                                  juce::Colours::red};

// Opens an empty patcher in a real window and keeps borrowed pointers to its view, frame and
// canvas. Tests fill the toolbar slots themselves and let animations end before they measure.
class GuiPatcherFrame : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        // The frame keeps the pinnable mode for this id, while the layout test shows another id
        // turning it into shown always. It is set before the view is made.
        object_attr_setsym(patcher, S("toolbarid"), S("patchereditor"));
        view = jpatcher_vis(patcher);
        ASSERT_NE(view, nullptr);
        object_method(view, S("getframecomponent"), &frame);
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_TRUE(frame && canvas);
        top = frame->getTopLevelComponent();
        // Sizes and screen positions mean something once the window has a native peer and the
        // canvas is showing; the short loop after it lets pending events arrive.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return top->getPeer() && canvas->isShowing(); }));
        ruvtest::run_loop(50);
    }
    void TearDown() override
    {
        if (patcher) object_free(patcher);
        PatcherTest::TearDown();
    }
    // Fills the four slots; the pins in the order bottom, top, left, right.
    void fill(std::vector<bool> pins, std::vector<bool> items = {true, true, true, true})
    {
        // Both lists need four entries, as they are indexed without a check.
        for (int p = 0; p < 4; ++p) {
            auto t = std::make_unique<PlainToolbar>(kColours[p], items[p], pins[p]);
            // The plain pointer is kept before the frame takes ownership. Calling fill again puts
            // new toolbars in the slots, so pointers from an earlier call must not be used after
            // it.
            toolbars[p] = t.get();
            frame->setToolbar(static_cast<Position>(p), std::move(t));
        }
    }
    // Waits for the frame's own animation and then runs the loop a little longer for what was
    // queued behind it. Bars slide on the desktop's animator, which the bar test waits for
    // separately.
    void settle()
    {
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return !frame->isAnimating(); }));
        ruvtest::run_loop(30);
    }
    // Goes through the view's attribute, as a saved document would, and runs the loop so that the
    // window has moved before it is measured.
    void set_rect(const char *name, Rect r)
    {
        atom av[4];
        atom_setfloat(av, r.getX());
        atom_setfloat(av + 1, r.getY());
        atom_setfloat(av + 2, r.getWidth());
        atom_setfloat(av + 3, r.getHeight());
        object_attr_setvalueof(view, S(name), 4, av);
        ruvtest::run_loop(80);
    }
    Rect get_rect(const char *name)
    {
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(view, S(name), 4, r);
        // The fractions are cut off, which loses nothing while the tests use whole pixels.
        return {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
                static_cast<int>(r[3])};
    }
    Rect on_screen(juce::Component &c) { return c.getScreenBounds(); }
    // The right edge of the display the frame is on.
    int screen_right() const
    {
        const auto *d =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(frame->getScreenBounds());
        // Gives 0 when no display is found, which the drawer test's check for more than 1000 turns
        // into a clear failure.
        return d ? d->userArea.getRight() : 0;
    }

    jpatcher *patcher = nullptr;
    object *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::Component *top = nullptr;
    // Borrowed from the frame, which owns the toolbars, and in the order of Position.
    PlainToolbar *toolbars[4] = {};
};

}  // namespace

TEST_F(GuiPatcherFrame, TheCanvasAndToolbarsLieByModeAndPinStateAndTheMappingsAgree)
{
    struct Case {
        const char *what;
        symbol *toolbarid;
        Mode mode;
        std::vector<bool> pins, items;
        // The mode the frame reports afterwards, which differs from the one asked for when
        // pinnable meets another toolbar id.
        Mode modeTaken;
        Rect canvas, bottom, top, left, right;
    };
    symbol *editor = S("patchereditor"), *other = S("othertoolbar");
    const std::vector<bool> all{true, true, true, true}, none{false, false, false, false};
    // Toolbars are 34 thick in a frame of 400 by 300, so four of them leave 332 by 232. Unpinned
    // top and left give their room back, for 366 by 266, and rest at -34. The side toolbars then
    // start at -34 as well and are 300 + 34 = 334 high.
    const Case cases[] = {
        {"shown always: every toolbar with items takes room",
         editor,
         Mode::alwaysShown,
         all,
         all,
         Mode::alwaysShown,
         {34, 34, 332, 232},
         {0, 266, 400, 34},
         {0, 0, 400, 34},
         {0, 0, 34, 300},
         {366, 0, 34, 300}},
        {"shown always: the pins do not count",
         editor,
         Mode::alwaysShown,
         none,
         all,
         Mode::alwaysShown,
         {34, 34, 332, 232},
         {0, 266, 400, 34},
         {0, 0, 400, 34},
         {0, 0, 34, 300},
         {366, 0, 34, 300}},
        {"pinnable and pinned",
         editor,
         Mode::pinnable,
         all,
         all,
         Mode::pinnable,
         {34, 34, 332, 232},
         {0, 266, 400, 34},
         {0, 0, 400, 34},
         {0, 0, 34, 300},
         {366, 0, 34, 300}},
        {"pinnable: unpinned top and left rest just outside",
         editor,
         Mode::pinnable,
         {true, false, false, true},
         all,
         Mode::pinnable,
         {0, 0, 366, 266},
         {0, 266, 400, 34},
         {0, -34, 400, 34},
         {-34, -34, 34, 334},
         {366, -34, 34, 334}},
        {"hidden: no toolbar takes room",
         editor,
         Mode::hidden,
         all,
         all,
         Mode::hidden,
         {0, 0, 400, 300},
         {0, 300, 400, 34},
         {0, -34, 400, 34},
         {-34, -34, 34, 368},
         {400, -34, 34, 368}},
        {"pinnable is shown always for other toolbars",
         other,
         Mode::pinnable,
         none,
         all,
         Mode::alwaysShown,
         {34, 34, 332, 232},
         {0, 266, 400, 34},
         {0, 0, 400, 34},
         {0, 0, 34, 300},
         {366, 0, 34, 300}},
        {"a toolbar without items takes nothing",
         editor,
         Mode::alwaysShown,
         all,
         {true, true, false, true},
         Mode::alwaysShown,
         {0, 34, 366, 232},
         {0, 266, 400, 34},
         {0, 0, 400, 34},
         {-34, 0, 34, 300},
         {366, 0, 34, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The id goes in before the mode, because whether pinnable is kept depends on it.
        object_attr_setsym(view, S("toolbarid"), c.toolbarid);
        frame->setToolbarMode(c.mode, false);
        fill(c.pins, c.items);
        frame->setSize(400, 300);
        // Setting pins and items tells the frame nothing, so the layout is asked for, without a
        // sliding time.
        frame->layout(0);
        EXPECT_EQ(frame->getToolbarMode(), c.modeTaken);
        EXPECT_EQ(canvas->getBounds(), c.canvas);
        // In the order of Position, so that p picks the toolbar and its expected bounds alike.
        const Rect want[4] = {c.bottom, c.top, c.left, c.right};
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(toolbars[p]->getBounds(), want[p]);
            // Visibility follows the items, not the pins: an unpinned or hidden toolbar is still a
            // visible component and merely lies outside the frame.
            EXPECT_EQ(toolbars[p]->isVisible(), static_cast<bool>(c.items[p]));
        }
        // The two mappings undo each other. In the first row the canvas at 34, 34 moves to 534,
        // 104, and taking the toolbars off again gives a window at 500, 70; the shift is the same
        // in every row, so one window rectangle serves them all.
        EXPECT_EQ(frame->getBoundsForPatcherComponentBounds(c.canvas.translated(500, 70)),
                  Rect(500, 70, 400, 300));
        EXPECT_EQ(frame->getPatcherComponentBoundsForWindowBounds({500, 70, 400, 300}),
                  c.canvas.translated(500, 70));
        EXPECT_EQ(frame->getBoundsForPatcherAndVisibleBars(), frame->getLocalBounds());
    }
    // A window too small for its toolbars leaves an empty canvas, never a negative one.
    EXPECT_EQ(frame->getPatcherComponentBoundsForWindowBounds({10, 10, 20, 20}).getWidth(), 0);
}

TEST_F(GuiPatcherFrame, TheViewsRectanglesAreTheCanvasesWithToolbarsAroundIt)
{
    frame->setToolbarMode(Mode::alwaysShown, false);
    fill({true, true, true, true});
    set_rect("rect", {200, 160, 300, 200});
    EXPECT_EQ(on_screen(*canvas), Rect(200, 160, 300, 200)) << "the canvas takes the rectangle";
    EXPECT_EQ(get_rect("rect"), Rect(200, 160, 300, 200));
    // The canvas at 200, 160 with 34 on every side puts the frame at 166, 126 and makes it 368 by
    // 268.
    EXPECT_EQ(on_screen(*frame), Rect(166, 126, 368, 268)) << "the toolbars lie around it";
    const Rect window = get_rect("windowrect");
    // The window rectangle may include a title bar and borders, so the frame has to lie in it but
    // need not equal it.
    EXPECT_TRUE(window.contains(on_screen(*frame))) << window.toString();
    EXPECT_EQ(on_screen(*toolbars[PatcherFrameToolbar::left]).getRight(), 200);

    // Screen points convert at the canvas, not at the window.
    auto to_canvas = reinterpret_cast<void (*)(object *, long, long, double *, double *)>(
        object_method_direct_getmethod(view, S("screentocanvas")));
    ASSERT_NE(to_canvas, nullptr);
    double cx = -1, cy = -1;
    // Ten right and twenty down from the canvas corner; measured from the frame's corner at 166,
    // 126 the same point would come out as 44, 54.
    to_canvas(view, 200 + 10, 160 + 20, &cx, &cy);
    EXPECT_NEAR(cx, 10, 0.5);
    EXPECT_NEAR(cy, 20, 0.5);

    // A bar that takes room from the canvas is saved with it.
    Bar message(juce::Colours::yellow, 24);
    // The slot keeps a pointer to a bar that lives on this test's stack, so it has to be cleared
    // before the test ends.
    frame->getMessageSlot().setBarComponent(&message);
    frame->getMessageSlot().animateBar(true, 0);
    frame->layout(0);
    // The window does not change for the bar: the top of the canvas moves from 160 to 184 and its
    // height falls from 200 to 176.
    EXPECT_EQ(on_screen(*canvas), Rect(200, 184, 300, 176)) << "the bar takes its height from the canvas";
    rect saved{0, 0, 0, 0};
    // The saved rectangle counts the bar's 24 pixels back in, so opening the document again
    // without the message does not make the canvas smaller.
    object_method(view, S("getsaverect"), &saved);
    EXPECT_EQ(Rect(static_cast<int>(saved.x), static_cast<int>(saved.y), static_cast<int>(saved.width),
                   static_cast<int>(saved.height)),
              Rect(200, 160, 300, 200));
    frame->getMessageSlot().setBarComponent(nullptr);
}

TEST_F(GuiPatcherFrame, PinningAndUnpinningMoveTheWindowAroundACanvasThatStaysInPlace)
{
    frame->setToolbarMode(Mode::pinnable, false);
    fill({true, true, false, true});
    set_rect("rect", {300, 200, 300, 200});
    // With left unpinned the frame lies at 300, 166 and is 334 by 268; these two rectangles are
    // what every later position is compared with.
    const Rect canvasBefore = on_screen(*canvas), frameBefore = on_screen(*frame);

    toolbars[PatcherFrameToolbar::left]->setPinned(true);
    // Changing the flag on the toolbar does nothing by itself; the frame starts the move when it
    // is told of the change.
    frame->notifyToolbarPinChanged(toolbars[PatcherFrameToolbar::left]);
    EXPECT_TRUE(frame->isAnimating());
    settle();
    EXPECT_EQ(on_screen(*canvas), canvasBefore);
    // withLeft moves the left edge and leaves the right one, so the frame goes from x 300 to 266
    // and from 334 to 368 wide.
    EXPECT_EQ(on_screen(*frame), frameBefore.withLeft(frameBefore.getX() - 34))
        << "the window grew to the left";
    EXPECT_EQ(on_screen(*toolbars[PatcherFrameToolbar::left]).getRight(), canvasBefore.getX());

    // A change while the window moves finishes the move first.
    toolbars[PatcherFrameToolbar::left]->setPinned(false);
    frame->notifyToolbarPinChanged(toolbars[PatcherFrameToolbar::left]);
    // Comes while the window is still moving. If the new move started from a halfway position, the
    // canvas would end up a few pixels off, which the comparison after settle would catch.
    frame->setToolbarMode(Mode::hidden, true);
    settle();
    EXPECT_EQ(on_screen(*canvas), canvasBefore);
    EXPECT_EQ(on_screen(*frame), canvasBefore) << "no toolbar is left around the canvas";

    // Turning the toolbars on through the view brings them back around the canvas.
    object_attr_setchar(view, S("toolbarvisible"), 0);
    object_attr_setchar(view, S("toolbarvisible"), 1);
    settle();
    EXPECT_EQ(frame->getToolbarMode(), Mode::pinnable);
    EXPECT_EQ(on_screen(*canvas), canvasBefore);
    // Left was unpinned again above, so the frame returns to the size it had before that toolbar
    // was first pinned.
    EXPECT_EQ(on_screen(*frame), frameBefore);
}

TEST_F(GuiPatcherFrame, TheDrawerOpensBesideTheWindowOrInsideItWhenThereIsNoRoom)
{
    frame->setToolbarMode(Mode::alwaysShown, false);
    // Toolbars without items take no room, so the frame and the canvas coincide and the numbers
    // below come from the drawer and its 3 pixel divider alone.
    fill({true, true, true, true}, {false, false, false, false});
    const int right = screen_right();
    // A row with 600 of room puts a window 400 wide at 1000 left of the display's right edge, so a
    // narrower display could not hold it.
    ASSERT_GT(right, 1000) << "the display is too small for this test";
    Bar content(juce::Colours::purple, 10);
    struct Case {
        const char *what;
        int roomRight;  // from the window's right edge to the display's
        long drawerwidth;
        bool windowGrows;
        int drawerWidth;
    };
    // With room beside it the window grows by the drawer and the divider: 300 makes it 703 wide. A
    // room of 300 holds the 290 drawer and the divider with 7 to spare. With 200 of room the
    // window stays at 400, and the canvas gives up 300, of which 3 are the divider and 297 the
    // drawer.
    const Case cases[] = {
        {"a negative width opens an empty drawer", 600, -40, true, 0},
        {"room enough: the window grows", 600, 300, true, 300},
        {"less room than the width but 280 or more: narrowed to the room", 300, 400, true, 290},
        // The canvas gives up the drawer's width, the divider included.
        {"under 280: the canvas makes room", 200, 300, false, 297},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_attr_setlong(view, S("drawerwidth"), c.drawerwidth);
        // From the second row on the drawer exists and has a width of its own, so the new one has
        // to reach it as well as the attribute. In a frame without a drawer yet there is nothing
        // to tell.
        if (DrawerComponent *drawer = frame->getDrawer()) drawer->storeWidth(static_cast<int>(c.drawerwidth));
        // Places the window so that its right edge lies exactly roomRight from the display's.
        set_rect("rect", {right - c.roomRight - 400, 200, 400, 300});
        const Rect canvasBefore = on_screen(*canvas), frameBefore = on_screen(*frame);
        ASSERT_EQ(frameBefore.getRight(), right - c.roomRight);
        frame->openDrawer(&content);
        settle();
        EXPECT_TRUE(frame->isDrawerOpen());
        EXPECT_EQ(frame->getDrawerWidth(), c.drawerWidth);
        // The content is measured inside the drawer, so it starts at 0, 0 and runs the full height
        // of the frame.
        EXPECT_EQ(content.getBounds(), Rect(0, 0, c.drawerWidth, frame->getHeight()));
        if (c.windowGrows) {
            EXPECT_EQ(on_screen(*canvas), canvasBefore);
            EXPECT_EQ(on_screen(*frame), frameBefore.withWidth(frameBefore.getWidth() + 3 + c.drawerWidth));
        } else {
            EXPECT_EQ(on_screen(*frame), frameBefore);
            EXPECT_EQ(on_screen(*canvas),
                      canvasBefore.withWidth(canvasBefore.getWidth() - 3 - c.drawerWidth));
        }
        EXPECT_EQ(on_screen(*frame->getDrawer()).getRight(), on_screen(*frame).getRight());
        frame->closeDrawer();
        settle();
        EXPECT_FALSE(frame->getDrawer()->isVisible());
        // Closing has to give back exactly what opening took, in the window or in the canvas, so
        // the next row starts clean.
        EXPECT_EQ(on_screen(*frame), frameBefore);
        EXPECT_EQ(on_screen(*canvas), canvasBefore);
    }
}

TEST_F(GuiPatcherFrame, DraggingTheDividerSizesTheDrawerAndBelowFiftyClosesIt)
{
    fill({true, true, true, true}, {false, false, false, false});
    object_attr_setlong(view, S("drawerwidth"), 200);
    set_rect("rect", {100, 200, 400, 300});
    Bar content(juce::Colours::purple, 10);
    frame->openDrawer(&content);
    settle();
    DividerComponent *divider = frame->getDivider();
    ASSERT_NE(divider, nullptr);
    // Plays one press, the moves and the release straight into the divider. The numbers are
    // offsets from where the press was, not steps to add up, and the list must not be empty, as
    // the release uses its last entry.
    auto drag = [&](std::vector<int> dx) {
        const juce::Time now = juce::Time::getCurrentTime();
        auto event = [&](int x) {
            const juce::Point<float> at(static_cast<float>(x), 10.0f), from(0.0f, 10.0f);
            // Each event carries the press position and time as well as its own, since a divider
            // measures a drag from the press; the last argument marks the event as dragged once it
            // has left that point.
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                    juce::ModifierKeys(), 0, 0, 0, 0, 0, divider, divider, now, from, now, 1,
                                    x != 0);
        };
        divider->mouseDown(event(0));
        for (int x : dx) divider->mouseDrag(event(x));
        divider->mouseUp(event(dx.back()));
    };
    drag({-20, -60});
    // The offset from the press is -60, so 200 becomes 260; adding up -20 and -60 would have given
    // 280.
    EXPECT_EQ(frame->getDrawerWidth(), 260) << "dragged to the left, the drawer widens";
    EXPECT_EQ(object_attr_getlong(view, S("drawerwidth")), 260) << "and keeps the width";
    EXPECT_EQ(canvas->getWidth(), 400 - 60);
    // At 100 the drawer would be 160 wide and stays open; at 215 it would have 260 - 215 = 45,
    // under the limit of 50.
    drag({100, 215});
    settle();
    EXPECT_FALSE(frame->isDrawerOpen()) << "45 px wide, the drawer closes";
    EXPECT_EQ(object_attr_getlong(view, S("drawerwidth")), 260) << "and opens again as wide as before";
}

TEST_F(GuiPatcherFrame, BarsTakeRoomUnderTheTopToolbarUnlessItIsUnpinned)
{
    frame->setToolbarMode(Mode::pinnable, false);
    fill({true, true, true, true});
    frame->setSize(400, 300);
    Bar find(juce::Colours::cyan, 20), message(juce::Colours::yellow, 24);
    frame->getFindSlot().setBarComponent(&find);
    frame->getMessageSlot().setBarComponent(&message);
    EXPECT_FALSE(frame->isFindVisible()) << "a bar starts hidden";
    frame->getMessageSlot().animateBar(true, 0);
    frame->setFindVisible(true, false);
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE(animator.isAnimating(&frame->getFindSlot()));
    // A find bar slides in even when false is passed, unlike the message bar shown with a time of
    // 0, so the heights can be checked only after the slide.
    ruvtest::run_loop_until([&] { return !animator.isAnimating(&frame->getFindSlot()); });
    frame->setFindVisible(true, false);
    EXPECT_FALSE(animator.isAnimating(&frame->getFindSlot())) << "a shown bar does not slide again";
    EXPECT_TRUE(frame->isFindVisible());
    // 20 for the find bar and 24 for the message bar. The canvas then starts at 34 + 44 = 78 and
    // keeps 300 - 68 - 44 = 188 of the height.
    EXPECT_EQ(frame->getHeightOfTopBarsThatCurrentlyConsumePatcherSpace(), 44);
    EXPECT_EQ(canvas->getBounds(), Rect(34, 34 + 44, 332, 300 - 68 - 44));
    EXPECT_EQ(frame->getFindSlot().getBounds(), Rect(34, 34, 332, 20)) << "between the side toolbars";
    // The message bar comes below the find bar, at 34 + 20 = 54.
    EXPECT_EQ(frame->getMessageSlot().getBounds(), Rect(34, 54, 332, 24));

    toolbars[PatcherFrameToolbar::top]->setPinned(false);
    frame->layout(0);
    // With the top toolbar unpinned the find bar lies over the canvas and takes nothing from it,
    // while the message bar still pushes the canvas down by 24. The height of all bars counts
    // both.
    EXPECT_EQ(frame->getHeightOfTopBarsThatCurrentlyConsumePatcherSpace(), 24) << "only the message bar";
    EXPECT_EQ(frame->getHeightOfAllTopBars(), 44);
    EXPECT_EQ(canvas->getBounds().getY(), 24);

    frame->setFindVisible(false, false);
    // The bar counts towards the heights until it has slid out, so the test waits before it reads
    // them.
    ruvtest::run_loop_until([&] { return !animator.isAnimating(&frame->getFindSlot()); });
    EXPECT_FALSE(frame->isFindVisible());
    EXPECT_EQ(frame->getHeightOfAllTopBars(), 24);

    // The click screen leaves uncovered the toolbars its border names, and the bars.
    frame->addClickScreen(view, juce::BorderSize<int>(1, 1, 0, 0));
    ASSERT_NE(frame->getClickScreen(), nullptr);
    // The border names top and left, so the screen starts at 34 across and at 34 + 24 = 58 down,
    // below the message bar, although the top toolbar is unpinned by now. Right and bottom are not
    // named and get covered: 400 - 34 = 366 wide and 300 - 58 = 242 high.
    EXPECT_EQ(frame->getClickScreen()->getBounds(), Rect(34, 34 + 24, 366, 300 - 34 - 24));
    frame->removeClickScreen();
    EXPECT_EQ(frame->getClickScreen(), nullptr);
    // Both bars are local to this test, so the slots let go of them before they are destroyed.
    frame->getFindSlot().setBarComponent(nullptr);
    frame->getMessageSlot().setBarComponent(nullptr);
}

TEST_F(GuiPatcherFrame, AWindowWithEverySlotFilledIsPictured)
{
    frame->setToolbarMode(Mode::alwaysShown, false);
    fill({true, true, true, true});
    set_rect("rect", {150, 150, 320, 220});
    Bar message(juce::Colours::yellow, 24), find(juce::Colours::cyan, 20), content(juce::Colours::purple, 10);
    frame->getFindSlot().setBarComponent(&find);
    frame->getMessageSlot().setBarComponent(&message);
    frame->getFindSlot().animateBar(true, 0);
    frame->getMessageSlot().animateBar(true, 0);
    object_attr_setlong(view, S("drawerwidth"), 120);
    frame->openDrawer(&content);
    settle();
    frame->layout(0);
    // At a scale of 1 a pixel of the image has the same coordinates as a point in the frame, which
    // lets the spots below be worked out from the bounds.
    const juce::Image image = frame->createComponentSnapshot(frame->getLocalBounds(), true, 1.0f);
    ASSERT_TRUE(ruvtest::write_picture(image, "patcher_frame.png"));

    const Rect c = canvas->getBounds();
    struct Spot {
        const char *what;
        juce::Point<int> at;
        juce::Colour colour;
    };
    // Every point is the middle of its part: 17 is half a toolbar, 34 + 10 half the find bar, 34 +
    // 20 + 12 half the message bar, and 60 from the right edge half the drawer of 120.
    const Spot spots[] = {
        {"bottom toolbar", {c.getCentreX(), c.getBottom() + 17}, kColours[0]},
        {"top toolbar", {c.getCentreX(), 17}, kColours[1]},
        {"left toolbar", {17, c.getCentreY()}, kColours[2]},
        {"right toolbar", {c.getRight() + 17, c.getCentreY()}, kColours[3]},
        {"find bar", {c.getCentreX(), 34 + 10}, juce::Colours::cyan},
        {"message bar", {c.getCentreX(), 34 + 20 + 12}, juce::Colours::yellow},
        {"drawer", {frame->getWidth() - 60, c.getCentreY()}, juce::Colours::purple},
    };
    for (const Spot &s : spots) {
        SCOPED_TRACE(s.what);
        // The colours are compared without their alpha, as text, so that a failure prints readable
        // values.
        EXPECT_EQ(image.getPixelAt(s.at.x, s.at.y).toDisplayString(false), s.colour.toDisplayString(false));
    }
    EXPECT_EQ(c, Rect(34, 34 + 44, 320, 220)) << "the window grew around the canvas for the drawer";
    frame->getFindSlot().setBarComponent(nullptr);
    frame->getMessageSlot().setBarComponent(nullptr);
}

TEST_F(GuiPatcherFrame, CommandsAndEditsRefreshTheToolbarsOnceAndANewToolbarIdRebuildsThem)
{
    fill({true, true, true, true});
    // Lets the refreshes caused by fill itself run first, so that they are not counted after the
    // reset in the next line.
    ruvtest::run_loop(50);
    for (PlainToolbar *t : toolbars) t->updates = t->timers = t->rebuilds = 0;
    // A request only queues a refresh, and a second one made before the loop runs joins it.
    object_method(view, S("commandupdate"));
    object_method(view, S("commandupdate"));
    ruvtest::run_loop(100);
    for (PlainToolbar *t : toolbars) EXPECT_EQ(t->updates, 1) << "two requests, one refresh";

    jpatcher_notifybegintransaction(patcher, nullptr);
    jpatcher_notifyendtransaction(patcher, nullptr);
    ruvtest::run_loop(100);
    for (PlainToolbar *t : toolbars) {
        // Beginning and ending the edit restart the timers once apiece, which makes 2. The updates
        // stand at 2 because one is left over from the requests above and the edit adds one more.
        EXPECT_EQ(t->timers, 2) << "each end of an edit restarts the timers";
        EXPECT_EQ(t->updates, 2) << "and the end refreshes the items";
    }

    object_attr_setsym(view, S("toolbarid"), S("othertoolbar"));
    // Setting the same id again is no change, so it must not rebuild the toolbars; the count of 1
    // after two settings shows that.
    object_attr_setsym(view, S("toolbarid"), S("othertoolbar"));
    for (PlainToolbar *t : toolbars) EXPECT_EQ(t->rebuilds, 1);
    object_attr_setchar(view, S("toolbarvisible"), 0);
    EXPECT_EQ(frame->getToolbarMode(), Mode::hidden);
}

TEST_F(GuiPatcherFrame, AToolbarItemsBoundsAreFoundByItsCommand)
{
    frame->setToolbarMode(Mode::alwaysShown, false);
    fill({true, true, true, true});
    toolbars[PatcherFrameToolbar::right]->addItem(S("lock"), {0, 40, 34, 29});
    set_rect("rect", {200, 160, 300, 200});
    // The right toolbar starts where the canvas ends, at 200 + 300 = 500, and its top is at 160 -
    // 34 = 126, so the item lies at 500, 166 on the screen.
    const Rect item = Rect(0, 40, 34, 29) + on_screen(*toolbars[PatcherFrameToolbar::right]).getPosition();
    ASSERT_EQ(item.getX(), 500);

    rect r{1, 1, 1, 1};
    long bar = -1;
    // Gives back two things: the item's rectangle on the screen and the Position of the toolbar
    // that holds it.
    object_method(view, S("gettoolbaritemscreenboundsandbar"), S("lock"), &r, &bar);
    EXPECT_EQ(Rect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                   static_cast<int>(r.height)),
              item);
    EXPECT_EQ(bar, PatcherFrameToolbar::right);
    object_method(view, S("gettoolbaritemcanvasbounds"), S("lock"), &r);
    // Measured from the canvas corner at 200, 160, the item is at 300, 6, just past the canvas
    // width of 300.
    EXPECT_NEAR(r.x, 300, 0.5) << "the item lies right of the canvas";
    EXPECT_NEAR(r.y, item.getY() - 160, 0.5);
    EXPECT_NEAR(r.width, 34, 0.5);
    EXPECT_NEAR(r.height, 29, 0.5);

    bar = -1;
    // No toolbar has an item for this command. The rectangle still holds the values from the call
    // before, so the zeros must have been written, while the toolbar number is left as it was.
    object_method(view, S("gettoolbaritemcanvasboundsandbar"), S("save"), &r, &bar);
    EXPECT_TRUE(r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0) << "no item, no rectangle";
    EXPECT_EQ(bar, -1);
}

TEST_F(GuiPatcherFrame, AWindowGrowingPastTheDisplayIsKeptOnItAndASlidInToolbarStaysPut)
{
    frame->setToolbarMode(Mode::pinnable, false);
    fill({true, true, false, true});
    const auto *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(frame->getScreenBounds());
    ASSERT_NE(display, nullptr);
    const int left = display->userArea.getX();
    // Left is unpinned and takes no room, so the canvas and the frame both start at the edge of
    // the display and nothing can grow further to the left.
    set_rect("rect", {left, 200, 300, 200});
    ASSERT_EQ(on_screen(*frame).getX(), left);
    const Rect canvasBefore = on_screen(*canvas);

    toolbars[PatcherFrameToolbar::left]->setPinned(true);
    frame->notifyToolbarPinChanged(toolbars[PatcherFrameToolbar::left]);
    settle();
    EXPECT_EQ(on_screen(*frame).getX(), left) << "the window stays on the display";
    // The growth of 34 still happens, but to the right, so the canvas cannot keep its place and
    // moves by that much.
    EXPECT_EQ(on_screen(*frame).getWidth(), 334 + 34);
    EXPECT_EQ(on_screen(*canvas), canvasBefore.translated(34, 0)) << "and the canvas moved with it";

    // An unpinned toolbar that slid in lies where it slid to; one resting outside is
    // put back there.
    PlainToolbar &top = *toolbars[PatcherFrameToolbar::top];
    top.setPinned(false);
    top.setShown(true);
    frame->layout(0);
    // Moves the toolbar by hand to where a slide would have brought it; the layout that follows
    // must leave it there as long as it counts as shown.
    top.setTopLeftPosition(0, 0);
    frame->layout(0);
    EXPECT_EQ(top.getPosition(), juce::Point<int>(0, 0));
    top.setShown(false);
    frame->layout(0);
    // Once no longer shown, the toolbar goes back to just above the canvas, by its own thickness
    // of 34.
    EXPECT_EQ(top.getY(), canvas->getY() - 34);
}

TEST_F(GuiPatcherFrame, FocusComingToTheFrameGoesBackToWhereItWasInsideOrToTheCanvas)
{
    fill({true, true, true, true});
    Bar find(juce::Colours::cyan, 20);
    // A plain component does not take the focus, and without this the bar could not stand for a
    // focused find field.
    find.setWantsKeyboardFocus(true);
    frame->getFindSlot().setBarComponent(&find);
    frame->getFindSlot().animateBar(true, 0);
    juce::Component &container = frame->getFocusContainer();

    juce::Component::unfocusAllComponents();
    // Switched off first, so that the later check proves the focus turned it on.
    object_attr_setchar(view, S("active"), 0);
    container.grabKeyboardFocus();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->hasKeyboardFocus(true); }))
        << "nothing was focused inside before: the canvas takes it";
    EXPECT_NE(object_attr_getchar(view, S("active")), 0) << "focus inside the frame activates the view";

    // From here on the frame has a last focused component inside it, which the second grab of the
    // container should return to in place of the canvas.
    find.grabKeyboardFocus();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return find.hasKeyboardFocus(false); }));
    EXPECT_TRUE(frame->anyTopBarsHaveFocus());
    ruvtest::run_loop(50);  // the desktop tells focus listeners later
    container.grabKeyboardFocus();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return find.hasKeyboardFocus(false); })) << "back to the bar";
    frame->setFindVisible(false, false);
    // Checked without a wait: the focus has to move during the call, before the bar has finished
    // sliding out.
    EXPECT_TRUE(canvas->hasKeyboardFocus(true))
        << "a find bar hidden while focused hands the focus to the canvas";
    frame->getFindSlot().setBarComponent(nullptr);
}

TEST_F(GuiPatcherFrame, ResizingTheWindowByHandKeepsTheCanvasLimitsInsideTheToolbars)
{
    auto *window = dynamic_cast<RuvTopLevelWindow *>(top);
    ASSERT_NE(window, nullptr);
    frame->setToolbarMode(Mode::alwaysShown, false);
    fill({true, true, true, true});
    set_rect("rect", {200, 160, 300, 200});
    PatcherBoundsConstrainer &constrainer = window->getPatcherConstrainer();
    // These limits are meant for the canvas, not for the window around it.
    constrainer.setSizeLimits(200, 150, 32768, 32768);
    const Rect before = window->getBounds();
    // What the title bar and borders add to the frame, measured here because it depends on the
    // window in use.
    const int aroundW = before.getWidth() - frame->getWidth(),
              aroundH = before.getHeight() - frame->getHeight();

    Rect proposed = before.withSize(100, 100);
    // The flags say that the bottom and right edges are being dragged, so the correction must grow
    // the window there and leave its corner in place. A canvas of 200 by 150 with 34 on each side
    // needs a frame of 268 by 218.
    constrainer.checkBounds(proposed, before, {}, false, false, true, true);
    EXPECT_EQ(proposed.getWidth(), 200 + 68 + aroundW) << "the least canvas width, with the side toolbars";
    EXPECT_EQ(proposed.getHeight(), 150 + 68 + aroundH);
    EXPECT_EQ(proposed.getPosition(), before.getPosition());

    proposed = before.withWidth(before.getWidth() + 40);
    constrainer.checkBounds(proposed, before, {}, false, false, false, true);
    EXPECT_EQ(proposed, before.withWidth(before.getWidth() + 40))
        << "sizes within the limits are taken as they come";
    constrainer.setSizeLimits(50, 50, 32768, 32768);
}

TEST_F(GuiPatcherFrame,
       ADrawerOpenedInsideTheWindowShowsTheSelectionAndClosingScrollsBackUnlessTheUserScrolled)
{
    fill({true, true, true, true}, {false, false, false, false});
    // The box spans 360 to 390, inside a canvas 400 wide but outside the 100 that are left once
    // the drawer is open, so showing it calls for a scroll.
    object *box =
        make_box(patcher, R"({"ruvclass": "newobj", "text": "t", "patching_rect": [360, 100, 30, 20]})");
    ASSERT_NE(box, nullptr);
    // A far box gives the canvas room to scroll.
    ASSERT_NE(
        make_box(patcher, R"({"ruvclass": "newobj", "text": "t", "patching_rect": [1500, 900, 30, 20]})"),
        nullptr);
    ruvtest::run_loop(50);
    // The selection decides what the canvas scrolls to when the drawer takes its room.
    canvas->getBoxSelection().select(canvas->boxComponentFromBox(box));
    object_attr_setlong(view, S("drawerwidth"), 300);
    // Leaves 200 beside the window, too little for a drawer, so it opens inside and the canvas
    // gets 400 - 300 = 100.
    set_rect("rect", {screen_right() - 200 - 400, 200, 400, 300});
    PatcherViewport &viewport = *canvas->getViewport();
    Bar content(juce::Colours::purple, 10);
    const juce::Point<int> start = viewport.getViewPosition();

    frame->openDrawer(&content);
    settle();
    ASSERT_EQ(canvas->getWidth(), 100) << "no room beside the window";
    const juce::Point<int> shown = viewport.getViewPosition();
    EXPECT_GT(shown.x, start.x) << "the canvas scrolled to the selected box";
    frame->closeDrawer();
    settle();
    EXPECT_EQ(viewport.getViewPosition(), start);

    frame->openDrawer(&content);
    settle();
    viewport.setViewPosition(shown.x + 5, shown.y);
    // Read back rather than assumed, since a viewport may limit the position it is given.
    const juce::Point<int> scrolled = viewport.getViewPosition();
    frame->closeDrawer();
    settle();
    // Closing goes back to the old position only if the view still is where opening put it; these
    // 5 pixels count as the user's own scroll.
    EXPECT_EQ(viewport.getViewPosition(), scrolled) << "the user's scroll stays";
}

TEST_F(GuiPatcherFrame, CtrlWhileResizingTheWindowByHandSizesTheDrawerInsteadOfTheCanvas)
{
    auto *window = dynamic_cast<RuvTopLevelWindow *>(top);
    ASSERT_NE(window, nullptr);
    fill({true, true, true, true}, {false, false, false, false});
    object_attr_setlong(view, S("drawerwidth"), 200);
    set_rect("rect", {100, 200, 400, 300});
    Bar content(juce::Colours::purple, 10);
    frame->openDrawer(&content);
    settle();
    // The canvas of 400, the divider of 3 and the drawer of 200.
    ASSERT_EQ(frame->getWidth(), 603);
    PatcherBoundsConstrainer &constrainer = window->getPatcherConstrainer();
    const Rect start = window->getBounds();
    const int around = start.getWidth() - frame->getWidth();
    // In order, each from where the one before left the window.
    struct Step {
        const char *what;
        bool ctrl, byHand;
        int frameWidth, canvasWidth, drawerWidth;
    };
    // From 603 to 653 the drawer takes the 50. Without Ctrl or without a drag the canvas takes the
    // change, 80 and then 20. At 530 the drawer would be left with 530 - 3 - 500 = 27, so it stays
    // at 250 and the canvas shrinks to 530 - 3 - 250 = 277.
    const Step steps[] = {
        {"Ctrl while dragging: the drawer takes the change", true, true, 653, 400, 250},
        {"without Ctrl the canvas takes it", false, true, 733, 480, 250},
        {"Ctrl without a drag: the canvas", true, false, 753, 500, 250},
        {"under 50 px left for the drawer: it keeps its width", true, true, 530, 277, 250},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // JUCE keeps the modifier keys in one global value, so a held key can be set here; it is
        // cleared again after the resize so that no later step or test sees it.
        juce::ModifierKeys::currentModifiers =
            step.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        // The start and end calls are what marks a resize as done by hand, so the row without them
        // stands for a change made by the program.
        if (step.byHand) constrainer.resizeStart();
        window->setBounds(start.withWidth(step.frameWidth + around));
        if (step.byHand) constrainer.resizeEnd();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        EXPECT_EQ(canvas->getWidth(), step.canvasWidth);
        EXPECT_EQ(frame->getDrawerWidth(), step.drawerWidth);
    }
    EXPECT_EQ(object_attr_getlong(view, S("drawerwidth")), 250)
        << "the drawer keeps the width it was dragged to";
}

TEST_F(GuiPatcherFrame, InKioskModeTheSideAndTopToolbarsAndTheDrawerTakeNoRoom)
{
    frame->setToolbarMode(Mode::alwaysShown, false);
    fill({true, true, true, true});
    object_attr_setlong(view, S("drawerwidth"), 100);
    set_rect("rect", {100, 200, 300, 200});
    Bar content(juce::Colours::purple, 10);
    frame->openDrawer(&content);
    settle();
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // The whole window becomes the kiosk component, not just the frame.
    desktop.setKioskModeComponent(top, false);
    ruvtest::run_loop(100);
    frame->layout(0);
    // The canvas fills the frame completely, without the toolbars' 34 on each side and without the
    // drawer's 100 and its divider.
    EXPECT_EQ(canvas->getBounds(), frame->getLocalBounds());
    EXPECT_FALSE(frame->getDrawer()->isVisible());
    EXPECT_EQ(toolbars[PatcherFrameToolbar::bottom]->getY(), frame->getHeight()) << "below the canvas";

    // Passing null leaves kiosk mode. It has to happen before the test ends, because the desktop
    // outlives this window.
    desktop.setKioskModeComponent(nullptr);
    ruvtest::run_loop(100);
    frame->layout(0);
    EXPECT_TRUE(frame->getDrawer()->isVisible()) << "out of kiosk mode the open drawer shows again";
    EXPECT_EQ(canvas->getX(), 34);
}

TEST_F(GuiPatcherFrame, TheFrameShowsTheCanvasesBackgroundLockedOrEditing)
{
    atom c[4];
    auto set_colour = [&](const char *name, float r, float g, float b) {
        atom_setfloat(c, r), atom_setfloat(c + 1, g), atom_setfloat(c + 2, b), atom_setfloat(c + 3, 1);
        object_attr_setvalueof(patcher, S(name), 4, c);
    };
    // Editing gets red and the locked state blue; bgcolor is the same blue, so the locked result
    // does not depend on which of the two is used.
    set_colour("editing_bgcolor", 1, 0, 0);
    set_colour("locked_bgcolor", 0, 0, 1);
    set_colour("bgcolor", 0, 0, 1);
    // Calls paint directly on a small image, so the pixel shows the frame's own background without
    // the canvas or toolbars drawn over it.
    auto painted = [&] {
        juce::Image image(juce::Image::ARGB, 4, 4, true);
        juce::Graphics g(image);
        frame->paint(g);
        return image.getPixelAt(1, 1);
    };
    object_attr_setchar(view, S("locked"), 0);
    EXPECT_EQ(painted(), juce::Colours::red);
    object_attr_setchar(view, S("locked"), 1);
    // Compared with what the canvas itself reports, since the frame has to match the canvas
    // whatever colour that turns out to be; the next check makes sure it is no longer the editing
    // colour.
    EXPECT_EQ(painted(), canvas->getCurrentBackgroundColour());
    EXPECT_NE(painted(), juce::Colours::red);
}
