// Where bubbles go, on the launcher's private X server (one 1280 × 1024 display):
// next to a point of an area such as a box, above or below the area and never over
// it, moved to the other side where the display's edge or the bias says so; and
// beside a rectangle, on the side with the most room. Without a compositing manager
// a bubble's corners, margin and translucent circle show the window beneath it.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics/plain_x11.h"
#include "gui_display.h"
#include "patcher/view/components/bubble.h"
#include "pictures.h"
#include "x_input.h"

namespace {

// A bubble whose content is 88 × 12, so that it is 100 × 20 with its margins.
class SizedBubble : public MyBubbleContentComponent {
protected:
    juce::Point<int> getContentSize() override { return {88, 12}; }
};

class GuiBubble : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        const auto *display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(display->totalArea, juce::Rectangle<int>(0, 0, 1280, 1024));
    }
};

TEST_F(GuiBubble, NextToAPointTheBubbleSitsAboveOrBelowItsAreaAndToOneSideOfThePoint)
{
    struct Case {
        const char *what;
        juce::Rectangle<int> area;
        juce::Point<int> point;
        int bias;
        juce::Point<int> body;  // top left
    };
    const juce::Rectangle<int> box(300, 300, 100, 20);
    const Case cases[] = {
        {"a left inlet: above the box, left of the inlet", box, {305, 301}, 0, {190, 272}},
        {"a right inlet: above the box, right of the inlet", box, {395, 301}, 0, {410, 272}},
        {"an outlet: below the box", box, {305, 319}, 0, {190, 328}},
        {"no room above: below", {300, 10, 100, 20}, {305, 11}, 0, {190, 38}},
        {"no room below: above, even for an outlet", {300, 999, 100, 20}, {305, 1018}, 0, {190, 971}},
        {"no room on the left: right", {5, 300, 100, 20}, {10, 301}, 0, {25, 272}},
        {"no room on the right: left", {1170, 300, 100, 20}, {1265, 301}, 0, {1150, 272}},
        {"a bias to the right", box, {305, 301}, 1, {320, 272}},
        {"a bias to the left", box, {395, 301}, -1, {280, 272}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SizedBubble bubble;
        bubble.setBias(c.bias);
        bubble.setPosition(c.point.x, c.point.y, c.area);
        const juce::Rectangle<int> body = bubble.getBodyBounds();
        EXPECT_EQ(body, juce::Rectangle<int>(c.body.x, c.body.y, 100, 20));
        EXPECT_FALSE(body.intersects(c.area)) << "the bubble leaves its area in view";
        EXPECT_TRUE(bubble.getBounds().contains(body));
    }

    // The circle marks the point from the bubble's side of it, within the bounds.
    SizedBubble marked;
    marked.setUseCircle(true, 0, 3, MyBubbleComponent::kCircleAtTop, false);
    marked.setPosition(305, 301, box);
    EXPECT_EQ(marked.getTip(), juce::Point<int>(300, 296));
    EXPECT_EQ(marked.getBounds(), juce::Rectangle<int>(190, 272, 113, 27));
    EXPECT_FALSE(marked.getBounds().intersects(box));
}

TEST_F(GuiBubble, BesideARectangleTheBubbleTakesTheSideWithTheMostRoom)
{
    struct Case {
        const char *what;
        juce::Rectangle<int> target;
        juce::Point<int> tip, body;
    };
    const Case cases[] = {
        {"as much room on every side: below", {300, 300, 680, 424}, {640, 734}, {590, 740}},
        {"left and right alike and larger than above and below: right",
         {590, 462, 100, 100},
         {700, 512},
         {706, 502}},
        {"most room on the left", {1150, 500, 100, 20}, {1140, 510}, {1034, 500}},
        {"most room above", {300, 900, 680, 100}, {640, 890}, {590, 864}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SizedBubble bubble;
        bubble.setUseCircle(true, 0, 3, MyBubbleComponent::kCircleAtTop, false);
        bubble.setPosition(c.target);
        EXPECT_EQ(bubble.getTip(), c.tip);
        EXPECT_EQ(bubble.getBodyBounds(), juce::Rectangle<int>(c.body.x, c.body.y, 100, 20));
        EXPECT_FALSE(bubble.getUseCircle()) << "beside a rectangle the bubble has no circle";
    }
}

// An opaque window of one colour.
struct Backdrop : juce::Component {
    Backdrop() { setOpaque(true); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colour(0xff00a000)); }
};

TEST_F(GuiBubble, WithoutACompositorTheEdgesShowTheWindowBeneathInsteadOfBlack)
{
    ASSERT_FALSE(plainx_compositor_running());
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    input.move(1270, 1010);
    constexpr uint32_t kGreen = 0x00a000, kFill = 0xfff0b0;
    Backdrop backdrop;
    backdrop.setBounds(100, 100, 400, 300);
    backdrop.addToDesktop(0);
    backdrop.setVisible(true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return input.pixel(300, 250) == kGreen; }));

    auto *bubble = new MyBubbleMessageComponent;
    bubble->setFadeTimes(0, 0);
    bubble->setRound(6);
    bubble->setColours(juce::Colour(kFill | 0xff000000u), juce::Colour(kFill | 0xff000000u),
                       juce::Colours::grey);
    bubble->setUseCircle(true, 3, 3, MyBubbleComponent::kCircleAtTop, false);
    bubble->showAt(205, 251, {200, 250, 100, 20}, "bang: starts");
    const juce::Rectangle<int> bounds = bubble->getScreenBounds(), body = bubble->getBodyBounds();
    const juce::Point<int> tip = bubble->getTip();
    ASSERT_TRUE(backdrop.getScreenBounds().contains(bounds));
    EXPECT_TRUE(ruvtest::run_loop_until([&] {
        return input.pixel(body.getX() + 3, body.getCentreY()) == kFill;
    })) << "the bubble is on screen";

    // What the screen shows around the bubble, for a person to look at.
    const juce::Rectangle<int> around = bounds.expanded(4);
    juce::Image picture(juce::Image::RGB, around.getWidth(), around.getHeight(), false);
    for (int y = 0; y < around.getHeight(); ++y)
        for (int x = 0; x < around.getWidth(); ++x)
            picture.setPixelAt(x, y,
                               juce::Colour(input.pixel(around.getX() + x, around.getY() + y) | 0xff000000u));
    ruvtest::write_picture(picture, "bubble_without_compositor.png");
    auto at = [&](juce::Point<int> p) {
        return picture.getPixelAt(p.x - around.getX(), p.y - around.getY());
    };

    EXPECT_EQ(at(bounds.getTopLeft()).getARGB() & 0xffffff, kGreen) << "the margin is cut away";
    EXPECT_EQ(at(body.getTopLeft()).getARGB() & 0xffffff, kGreen) << "so is the corner outside the rounding";
    // No pixel of the body's rounded corners, partly covered ones too, comes out dark:
    // they blend the grey outline and the fill with the green beneath.
    const juce::Rectangle<int> corners[] = {
        body.withSize(6, 6), body.withLeft(body.getRight() - 6).withHeight(6),
        body.withTop(body.getBottom() - 6).withWidth(6),
        body.withTrimmedLeft(body.getWidth() - 6).withTrimmedTop(body.getHeight() - 6)};
    for (const juce::Rectangle<int> &corner : corners)
        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            for (int x = corner.getX(); x < corner.getRight(); ++x) {
                const juce::Colour c = at({x, y});
                EXPECT_GE(c.getRed() + c.getGreen() + c.getBlue(), 150) << "dark pixel at " << x << ", " << y;
            }
    // The half-transparent red circle over the inlet lets the green through.
    const juce::Colour circle = at(tip);
    EXPECT_GT(circle.getRed(), 90);
    EXPECT_GT(circle.getGreen(), 40) << "the circle blends with the window beneath";
    bubble->fadeOutAndDelete();
}

}  // namespace
