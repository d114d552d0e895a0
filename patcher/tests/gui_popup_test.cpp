// Popups beside boxes under the launcher's private X server: where a popup goes
// around its target (from 1 pixel away, on the roomiest side), how long texts wrap,
// how it follows its box and lasts (1.5 s after the last text or after the pointer
// left it), the popup API's bad inputs, and "print" with "popup" on. The bare X
// server has no window manager to say which application is in front, so the tests
// say it through the bubbles' seam.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/popup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shown_canvas.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// The answer the bubbles get when they ask whether the application is in front. It is global
// because the seam takes a plain function, which cannot carry any state of the fixture.
bool g_front = true;
bool in_front()
{
    return g_front;
}

// The popups on the desktop.
std::vector<PopupComponent *> popups()
{
    // Looks at all top-level components and keeps those that are popups, hidden ones too, so a
    // test has to check visibility separately. The pointers are borrowed and go stale as soon as a
    // popup is deleted.
    std::vector<PopupComponent *> found;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *p = dynamic_cast<PopupComponent *>(desktop.getComponent(i))) found.push_back(p);
    return found;
}

// Builds just enough of an event to call mouseEnter and mouseExit directly, without moving the
// real pointer. The component serves as both the receiver and the origin; positions and clicks are
// zero.
juce::MouseEvent event_for(juce::Component &c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0, &c,
                            &c, now, {}, now, 0, false);
}

class GuiPopup : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        internals_initclass();
        // One test sets this to false and the variable outlives it, so it is put back before each
        // test.
        g_front = true;
        MyBubbleContentComponent::setForegroundTest(in_front);
        ASSERT_TRUE(w.open(400, 300));
        // A position of 300, 300 keeps the window away from the edges of the display, so there is
        // room for a popup around the box.
        w.host.setTopLeftPosition(300, 300);
        box = make_box(w.p,
                       R"({"ruvclass": "newobj", "text": "print here", "patching_rect": [40, 60, 80, 22]})");
        ASSERT_NE(box, nullptr);
        // The box's component is waited for, because the tests look it up at once and a popup is
        // placed beside it.
        ruvtest::run_loop_until([this] { return w.canvas->boxComponentFromBox(box) != nullptr; });
        ruvtest::run_loop(30);
    }
    void TearDown() override
    {
        // popups() returns its own vector, so deleting a popup, which takes it off the desktop,
        // does not disturb this loop. It clears what a test left behind after a failed assertion.
        for (PopupComponent *p : popups()) delete p;
        w.close();
        MyBubbleContentComponent::setForegroundTest(nullptr);
        PatcherTest::TearDown();
    }
    CanvasWindow w;
    object *box = nullptr;
};

}  // namespace

TEST_F(GuiPopup, APopupPointsAtItsTargetFromOnePixelOnTheRoomiestSide)
{
    enum Side { below, right, left, above };
    struct Case {
        const char *what;
        juce::Rectangle<int> target;
        Side side;
    };
    // The display is 1280 × 1024.
    const Case cases[] = {
        {"as much room everywhere: below", {300, 300, 680, 424}, below},
        {"left and right alike, more than above and below: right", {590, 462, 100, 100}, right},
        {"most room on the left", {1150, 500, 100, 20}, left},
        {"most room above", {300, 900, 680, 100}, above},
        {"most room below", {300, 10, 680, 100}, below},
    };
    // Room is the distance from the target to each display edge. The first target has 300 on all
    // four sides, as 1280 - 980 = 300 and 1024 - 724 = 300, so below wins the tie. The second has
    // 590 left and right but 462 above and below.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PopupComponent popup(nullptr);
        // The text is set before the position, since the body that has to fit beside the target
        // gets its size from the text.
        popup.setText("value 42");
        popup.setPosition(c.target);
        const juce::Point<int> tip = popup.getTip();
        const juce::Rectangle<int> body = popup.getBodyBounds();
        const juce::Rectangle<int> t = c.target;
        switch (c.side) {
            case below:
                // For the first target the tip is at 300 + 680 / 2 = 640 and 724 + 1 = 725. The
                // arrow takes up 6 pixels, so the body starts at 731. The other sides mirror this.
                EXPECT_EQ(tip, juce::Point<int>(t.getX() + t.getWidth() / 2, t.getBottom() + 1));
                EXPECT_EQ(body.getY(), tip.y + 6);
                break;
            case above:
                EXPECT_EQ(tip, juce::Point<int>(t.getX() + t.getWidth() / 2, t.getY() - 1));
                EXPECT_EQ(body.getBottom(), tip.y - 6);
                break;
            case right:
                EXPECT_EQ(tip, juce::Point<int>(t.getRight() + 1, t.getY() + t.getHeight() / 2));
                EXPECT_EQ(body.getX(), tip.x + 6);
                break;
            case left:
                EXPECT_EQ(tip, juce::Point<int>(t.getX() - 1, t.getY() + t.getHeight() / 2));
                EXPECT_EQ(body.getRight(), tip.x - 6);
                break;
        }
        EXPECT_FALSE(body.intersects(t)) << "the popup leaves its target in view";
        EXPECT_TRUE(popup.getBounds().contains(tip)) << "the arrow reaches the tip";
    }
}

TEST_F(GuiPopup, LongTextsWrapAtTwoHundredFiftyPixelsAndShortOnesStayOnOneLine)
{
    // Has to measure like the font of the popup, or the text built below would not end right at
    // the limit.
    const juce::Font font(13.0f);
    // Tries one more letter before adding it, so the loop ends with the longest text that still
    // fits. The narrow "i" makes the steps small, and the width is rounded up because part of a
    // pixel still needs a whole one.
    juce::String fits;
    while (std::ceil(font.getStringWidthFloat(fits + "i")) <= MyBubbleMessageComponent::kWrapWidth)
        fits << "i";
    PopupComponent popup(nullptr);
    popup.setText(fits);
    EXPECT_FALSE(popup.isWrapped()) << "a text of 250 pixels stays on one line";
    popup.setText(fits + "i");
    EXPECT_TRUE(popup.isWrapped()) << "one of 251 is wrapped";

    popup.setText("two\nlines");
    EXPECT_FALSE(popup.isWrapped());
    EXPECT_EQ(popup.getText(), "two lines") << "a short text shows its newlines as spaces";

    juce::String longer;
    for (int i = 0; i < 12; ++i) longer << "word" << i << " ";
    popup.setText(longer);
    popup.setPosition(juce::Rectangle<int>(600, 500, 40, 20));
    EXPECT_TRUE(popup.isWrapped());
    // The limit applies to the text; the 40 leaves room for what the body adds around it. Being
    // higher than two lines shows that the text really was broken up.
    EXPECT_LE(popup.getBodyBounds().getWidth(), MyBubbleMessageComponent::kWrapWidth + 40);
    EXPECT_GT(popup.getBodyBounds().getHeight(), 2 * static_cast<int>(font.getHeight()));
}

TEST_F(GuiPopup, ThePopupFollowsItsBoxFlashesAtEachTextAndLastsWhileHovered)
{
    popper *handle = popup_new();
    popup_show(handle, box, w.view, "first");
    std::vector<PopupComponent *> shown = popups();
    ASSERT_EQ(shown.size(), 1u);
    PopupComponent *popup = shown[0];
    BoxComponent *target = w.canvas->boxComponentFromBox(box);
    EXPECT_EQ(popup->getBoxComponent(), target);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->getText(), "first");
    EXPECT_TRUE(popup->isIndicatorLit());
    EXPECT_TRUE(popup->isTimerRunning());
    EXPECT_EQ(popup->getTimerInterval(), PopupComponent::kDurationMs);
    const juce::Rectangle<int> t = target->getScreenBounds();
    const juce::Point<int> tip = popup->getTip();
    // The test does not care which side was chosen. The smallest of the four distances is 0 as
    // soon as the tip lies exactly 1 pixel outside one of the edges.
    EXPECT_EQ(std::min({std::abs(tip.x - (t.getX() - 1)), std::abs(tip.x - (t.getRight() + 1)),
                        std::abs(tip.y - (t.getY() - 1)), std::abs(tip.y - (t.getBottom() + 1))}),
              0)
        << "1 pixel from the box";

    // The mark has to go out first; otherwise finding it lit after the second text would prove
    // nothing.
    ASSERT_TRUE(ruvtest::run_loop_until([popup] { return !popup->isIndicatorLit(); }));
    popup_show(handle, box, w.view, "second");
    EXPECT_EQ(popups().size(), 1u) << "the handle's popup is used again";
    EXPECT_EQ(popup->getText(), "second");
    EXPECT_TRUE(popup->isIndicatorLit()) << "the mark flashes at each text";

    // Hovering keeps it; leaving starts the full time again.
    popup->mouseEnter(event_for(*popup));
    EXPECT_FALSE(popup->isTimerRunning());
    popup->mouseExit(event_for(*popup));
    EXPECT_TRUE(popup->isTimerRunning());
    EXPECT_EQ(popup->getTimerInterval(), PopupComponent::kDurationMs);

    // Moving the box moves the popup.
    const juce::Point<int> before = popup->getTip();
    // Moves only the component, not the box in the patcher, and the popup is checked without
    // running the message loop, so it has to follow within this very call.
    w.canvas->boxComponentFromBox(box)->setTopLeftPosition(target->getPosition() + juce::Point<int>(30, 20));
    EXPECT_EQ(popup->getTip(), before + juce::Point<int>(30, 20));
    // Freeing the handle deletes its popup at once, so the popup pointer must not be used after
    // this line.
    popup_free(handle);
    EXPECT_TRUE(popups().empty());
}

// Two outcomes are kept apart: without a handle, a view or a canvas no popup is made at all, while
// without a box or with the application behind a popup exists but stays hidden.
TEST_F(GuiPopup, NothingShowsWithoutAHandleACanvasAComponentOrTheApplicationInFront)
{
    popup_show(nullptr, box, w.view, "none");
    popup_free(nullptr);
    EXPECT_TRUE(popups().empty());

    popper *handle = popup_new();
    object *bare = recordingview_new(1);
    popup_show(handle, box, bare, "no canvas");
    EXPECT_TRUE(popups().empty()) << "a view without a canvas makes no popup";
    popup_show(handle, box, nullptr, "no view");
    EXPECT_TRUE(popups().empty());

    popup_show(handle, nullptr, w.view, "no box");
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_FALSE(popups()[0]->isVisible()) << "a popup for no component never shows";
    popup_free(handle);
    EXPECT_TRUE(popups().empty());
    object_free(bare);

    g_front = false;
    // The previous handle was freed above, so a new one is needed. The box and view are good this
    // time, which leaves the foreground answer as the only reason to stay hidden.
    handle = popup_new();
    popup_show(handle, box, w.view, "behind");
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_FALSE(popups()[0]->isVisible()) << "in the background nothing shows";
    popup_free(handle);
}

TEST_F(GuiPopup, APopupGoesWithItsBox)
{
    popper *handle = popup_new();
    popup_show(handle, box, w.view, "soon gone");
    ASSERT_EQ(popups().size(), 1u);
    object_free(box);
    // The fixture's pointer is cleared along with the box, so nothing can use it afterwards.
    box = nullptr;
    // The popup need not be gone when object_free returns, so the message loop runs until it is.
    // The handle outlives it and must not keep pointing at it, which the next popup_show puts to
    // the test.
    ASSERT_TRUE(ruvtest::run_loop_until([] { return popups().empty(); }));
    popup_show(handle, nullptr, w.view, "after");
    EXPECT_EQ(popups().size(), 1u) << "the next text makes a new popup";
    popup_free(handle);
}

TEST_F(GuiPopup, PrintWithPopupOnShowsItsLastText)
{
    // The attribute and the messages go to the object inside the box, not to the box itself.
    object *print = jbox_get_object(box);
    ASSERT_NE(print, nullptr);
    object_attr_setlong(print, S("popup"), 1);
    atom av[2];
    atom_setsym(av, S("hello"));
    atom_setlong(av + 1, 3);
    // Two texts are sent before the message loop runs again, so the popup has to end up with the
    // later one.
    object_method_typed(print, S("list"), 2, av, nullptr);
    object_method_typed(print, S("last"), 0, nullptr, nullptr);
    // The size is tested first, so the element is read only when there is one.
    ASSERT_TRUE(ruvtest::run_loop_until([] { return popups().size() == 1 && popups()[0]->isVisible(); }));
    EXPECT_EQ(popups()[0]->getText(), "last") << "the last text, without the print's name";
    EXPECT_EQ(popups()[0]->getBoxComponent(), w.canvas->boxComponentFromBox(box));
    object_attr_setlong(print, S("popup"), 0);
    EXPECT_TRUE(popups().empty()) << "switching it off takes the popup away";
}
