// The calendar button's picture of a month: one small cell per day from the first
// day's column, six rows at most, today's cell in its own colour
// (pictures/toolbarcalendar_june2024.png).
#include "editor/components/toolbarcalendar.h"

#include <gtest/gtest.h>

#include "pictures.h"

namespace {

const juce::Colour kBase{0xff404040}, kToday{0xff20a040};

juce::Image month_picture(long firstweekday, const char *picture)
{
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        ToolbarCalendarComponent::paintMonth(g, 40, 30, 2024, 6, 10, firstweekday, kBase, kToday);
    }
    ruvtest::write_picture(image, picture);
    return image;
}

TEST(ToolbarCalendarPicture, AThirtyDayMonthFromSaturdayFillsOneCellThenEndsInTheSixthRow)
{
    struct Case {
        long firstweekday;
        int x, y;  // a cell's top-left, origin (10, 6), pitch 3 by 4
        juce::Colour expected;
    };
    const juce::Colour white = juce::Colours::white;
    const Case cases[] = {
        {1, 10 + 18, 6, kBase},       // 1 June, Saturday, alone in the first row
        {1, 10 + 15, 6, white},       // no day before it
        {1, 10 + 3, 6 + 8, kToday},   // 10 June, a Monday, third row
        {1, 10, 6 + 20, kBase},       // 30 June, sixth row
        {1, 10 + 3, 6 + 20, white},   // nothing after it
        {2, 10 + 15, 6, kBase},       // Monday-first: Saturday is column 5
        {2, 10 + 18, 6, kBase},       // and 2 June follows it
        {2, 10, 6 + 8, kToday},       // 10 June opens the third row
        {2, 10 + 18, 6 + 16, kBase},  // 30 June ends the fifth row
        {2, 10, 6 + 20, white},       // no sixth row
    };
    const juce::Image sunday = month_picture(1, "toolbarcalendar_june2024.png");
    const juce::Image monday = month_picture(2, "toolbarcalendar_june2024_monday.png");
    for (const Case &c : cases) {
        const juce::Image &image = c.firstweekday == 1 ? sunday : monday;
        EXPECT_EQ(image.getPixelAt(c.x, c.y), c.expected) << c.firstweekday << " at " << c.x << "," << c.y;
        EXPECT_EQ(image.getPixelAt(c.x + 1, c.y + 2), c.expected) << "a cell is 2 by 3";
    }
}

}  // namespace
