// The console list component painted from a small model into an image: the badge,
// the time-stamp pill, an error row's colours and the stripes below the rows; the
// picture is also written to pictures/ in the build tree.
#include <gtest/gtest.h>

#include <vector>

#include "editor/console/eventviewercomponent.h"
#include "pictures.h"

namespace {

// The strings are borrowed pointers; the tests fill them with literals, which outlive the model. A
// kind of 1 marks an error row, whose background is kError whatever its index.
struct Row {
    const char *name;
    const char *text;
    long badge;
    int kind;
};

// kEven and kOdd lie 20 apart in each channel, well beyond the default tolerance of near(), so a
// stripe of the wrong parity fails its check.
const juce::Colour kEven(240, 240, 240), kOdd(220, 220, 220), kError(250, 190, 190), kText(20, 20, 20),
    kName(30, 30, 140), kHilite(200, 30, 30), kSelected(120, 150, 220);

class FixedModel : public EventViewerModel {
public:
    std::vector<Row> rows;
    bool times = false;
    juce::Font font{"Liberation Sans", 13.0f, juce::Font::plain};
    std::vector<int> overRows;
    int width = 0;

    // Gives null for an index outside the rows. The background colour and line count allow for
    // that, as stripes are painted below the last row too; getDataForRow and getBadgeForRow need
    // an index that has a row.
    const Row *row(int i) const { return i >= 0 && i < (int)rows.size() ? &rows[(size_t)i] : nullptr; }
    // Asking for the count also refreshes the cached one, so getCachedNumRows stays at 0 until
    // getNumRows has run on a filled model.
    void getNumRows(int &count) override { count = cached = (int)rows.size(); }
    int getCachedNumRows() override { return cached; }
    void getDataForRow(int i, juce::String &name, float &nameWidth, juce::String &text) override
    {
        name = row(i)->name;
        nameWidth = 0;
        text = juce::String::fromUTF8(row(i)->text);
    }
    void getBadgeForRow(int i, long &badge) override { badge = row(i)->badge; }
    int getLinesForRow(int i) override { return row(i) ? 1 : 0; }
    void getBackgroundRowColor(int i, juce::Colour &c) override
    {
        // With the two rows of the first test, index 1 is of kind 1 and gives kError, while
        // indexes 2 and 3 have no row and go by parity alone: kEven, then kOdd.
        c = (row(i) && row(i)->kind == 1) ? kError : (i % 2 ? kOdd : kEven);
    }
    void getSelectedBackgroundRowColor(int, juce::Colour &c) override { c = kSelected; }
    void getBackgroundColor(juce::Colour &c) override { c = kEven; }
    void getTextRowColor(int, juce::Colour &c) override { c = kText; }
    void getObjectTextColor(int, bool highlighted, juce::Colour &c) override
    {
        c = highlighted ? kHilite : kName;
    }
    void updateData() override {}
    juce::Font getFont() override { return font; }
    void setFont(juce::Font f) override { font = f; }
    // Kept so that a test can see that the component passed its width on.
    void setDestinationWidth(int w) override { width = w; }
    void selectionChanged() override {}
    void rowClicked(int, const juce::MouseEvent &) override {}
    void rowDoubleClicked(int) override {}
    void mouseIsOverRow(int i) override { overRows.push_back(i); }
    void openFiles(const juce::StringArray &) override {}
    bool getShowTimes() override { return times; }
    // Measured from one fixed text, so the width does not depend on the stamp a row shows.
    float getTimeStampWidth() override { return font.getStringWidthFloat(">5 mins"); }
    juce::String getTimeStampForRow(int) override { return "< 30 s"; }

private:
    int cached = 0;
};

// Compares channel by channel and ignores alpha. With the default tolerance 240 matches 234 but
// not 233.
bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

std::string describe(juce::Colour c)
{
    return std::to_string(c.getRed()) + "," + std::to_string(c.getGreen()) + "," +
           std::to_string(c.getBlue());
}

}  // namespace

TEST(EventViewerPicture, BadgeTimePillErrorRowAndStripes)
{
    FixedModel model;
    model.rows = {{"print", "hello from a print object", 12, 0}, {"", "an error without a name", 0, 1}};
    model.times = true;
    EventViewerComponent component(&model);
    component.setBounds(0, 0, 400, 140);
    const int lh = component.getLineHeightForFontHeight();
    // A 13 point font gives 19.5, cut to 19. The samples below therefore fall at y 9, 28, 47 and
    // 66, the middles of rows 0 to 3.
    EXPECT_EQ(lh, static_cast<int>(model.font.getHeight() * 1.5f));
    EXPECT_GT(model.width, 0) << "the model lays rows out for the list's width";

    const juce::Image picture = component.createComponentSnapshot(component.getLocalBounds());
    ruvtest::write_picture(picture, "console_eventviewer.png");

    // The badge: a blue ellipse from x 8, its label in white.
    const juce::Font bold = model.font.boldened();
    // The badge is as wide as its bold label plus 4, but at least 0.7 of a line, 13.3 here, so
    // that a short label still gets a full ellipse.
    const float bw = std::max(bold.getStringWidthFloat("12") + 4, 0.7f * lh);
    // One pixel inside the left edge and at mid-height, where the ellipse is widest, so the sample
    // meets the fill and not the label.
    const juce::Colour badge = picture.getPixelAt(9, lh / 2);
    EXPECT_TRUE(near(badge, juce::Colour(95, 173, 210))) << describe(badge);
    // The pill after the badge, darker than the row.
    const int pill = static_cast<int>(bw + 15 - 4 + 2);
    const juce::Colour pillColour = picture.getPixelAt(pill, lh / 2);
    // The even grey of 240 darkened to nine tenths is 216.
    EXPECT_TRUE(near(pillColour, kEven.withMultipliedBrightness(0.9f))) << describe(pillColour);
    // The error row's background, right of its text.
    const juce::Colour error = picture.getPixelAt(395, lh + lh / 2);
    EXPECT_TRUE(near(error, kError)) << describe(error);
    // Below the two rows the stripes go on: index 2 even, index 3 odd.
    EXPECT_TRUE(near(picture.getPixelAt(395, 2 * lh + lh / 2), kEven));
    EXPECT_TRUE(near(picture.getPixelAt(395, 3 * lh + lh / 2), kOdd));
    // Some text was drawn in the text colour on the first row.
    bool inked = false;
    // Glyph edges blend into the background, hence the wide tolerance of 40. The name's colour
    // still cannot pass for the text's, since their blues are 120 apart.
    for (int x = 100; x < 390 && !inked; ++x)
        for (int y = 0; y < lh && !inked; ++y) inked = near(picture.getPixelAt(x, y), kText, 40);
    EXPECT_TRUE(inked);
}

TEST(EventViewerPicture, AnEmptyListStillShowsStripes)
{
    FixedModel model;
    EventViewerComponent component(&model);
    component.setBounds(0, 0, 200, 100);
    const int lh = component.getLineHeightForFontHeight();
    const juce::Image picture = component.createComponentSnapshot(component.getLocalBounds());
    ruvtest::write_picture(picture, "console_eventviewer_empty.png");
    // With lines of 19 pixels the samples run from y 9 to y 85, five stripes; the next, at 104,
    // would lie outside the picture.
    for (int k = 0; k * lh + lh / 2 < 100; ++k)
        EXPECT_TRUE(near(picture.getPixelAt(100, k * lh + lh / 2), k % 2 ? kOdd : kEven)) << k;
}

TEST(EventViewerPicture, ScrollToEndShowsTheLastRow)
{
    FixedModel model;
    for (int i = 0; i < 100; ++i) model.rows.push_back({"print", "row", 0, 0});
    EventViewerComponent component(&model);
    component.setBounds(0, 0, 200, 100);
    // The list takes its row count and content height from this call, and the scroll position is
    // worked out from them.
    component.getList().updateContent();
    component.scrollToEnd(false);
    auto *viewport = component.getList().getViewport();
    // The lower edge of the view meets the end of the content, so the last row is wholly in sight.
    EXPECT_EQ(viewport->getViewPositionY() + viewport->getMaximumVisibleHeight(),
              component.getList().getTotalHeight());
}
