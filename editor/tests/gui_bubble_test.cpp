// Where bubbles go, on the launcher's private X server (one 1280 × 1024 display):
// next to a point of an area such as a box, above or below the area and never over
// it, moved to the other side where the display's edge or the bias says so; and
// beside a rectangle, on the side with the most room.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/components/bubble.h"
#include "gui_display.h"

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

}  // namespace
