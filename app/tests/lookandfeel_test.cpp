// The application look rendered into images and compared at points: tabs and their
// widths, table headers with sort triangles, outlined buttons, scroll-bar thumbs,
// list rows and section headers, with theme colours read at paint time. The
// pictures go to build/test/pictures/lookandfeel_*.png.
#include "graphics/jgraphics/lookandfeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "pictures.h"
#include "ruv/dictionary.h"
#include "ruv/jcolor.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "test_json.h"

namespace {

// The name is registered only on its first use, while the colour is written on every call. A
// second call with the same name therefore replaces the value, which lets SetUp restore what an
// earlier test changed and lets a test change the theme halfway through.
void set_theme(const char *name, juce::Colour c)
{
    const jrgba v{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    if (!jcolor_lookup(gensym(name)))
        jcolor_new(gensym(name), &v, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr);
    jcolor_setcolor(gensym(name), &v, nullptr);
}

// The values differ from one another, so a pixel that equals one of them tells which theme colour
// painted it. Two names sharing a value would let a mix-up between them pass.
const juce::Colour kActiveTab(0xff3060c0), kInactiveTab(0xff20a040), kTopLine(0xffc02020),
    kBottomLine(0xff202020), kPostText(0xff000000), kHeader(0xff8080f0), kSortOn(0xfff0a000),
    kFadeOver(0xff404040), kFadeIdle(0xffa0a0a0);

// Each test paints through laf_ into an image of its own and reads single pixels back, so no
// window has to be open.
class LookAndFeel : public ::testing::Test {
protected:
    // Runs before each test. The colour table outlives a fixture: the tab test leaves
    // patcher_active_tab at 0xff777700, and this puts kActiveTab back for the next one.
    void SetUp() override
    {
        set_theme("patcher_active_tab", kActiveTab);
        set_theme("patcher_inactive_tab", kInactiveTab);
        set_theme("patcher_tab_top_line", kTopLine);
        set_theme("patcher_tab_bottom_line", kBottomLine);
        set_theme("patcher_tab_text_active", juce::Colours::white);
        set_theme("patcher_tab_text_inactive", juce::Colours::white);
        set_theme("ruvwindow_posttext", kPostText);
        set_theme("toolbar_background_active", kHeader);
        set_theme("toolbar_enabled_on", kSortOn);
        set_theme("toolbar_enabled_off", juce::Colours::black);
        set_theme("toolbar_disabled_active", juce::Colours::black);
        set_theme("scrollbar_fading_mouseover", kFadeOver);
        set_theme("scrollbar_fading_nonmouseover", kFadeIdle);
    }

    // The image starts out fully transparent, so an alpha of 0 at a point later proves that the
    // paint call left it alone. The returned image shares the pixels that the Graphics drew into.
    juce::Image render(int width, int height, const std::function<void(juce::Graphics &)> &paint)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        paint(g);
        return image;
    }

    static void write_picture(const juce::Image &image, const std::string &name)
    {
        ruvtest::write_picture(image, "lookandfeel_" + name + ".png");
    }

    // A new look for each test, as gtest builds a new fixture each time; margins and styles set on
    // it do not carry over. It outlives the components that a test body declares.
    RuvLookAndFeel laf_;
};

// Gives the pixel as 0xAARRGGBB for exact comparison, which suits opaque colours. Translucent
// strokes are checked through their alpha with a tolerance instead.
juce::uint32 argb(const juce::Image &image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

TEST_F(LookAndFeel, TabsFillWithTheThemesTabColoursAndLines)
{
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&laf_);
    bar.addTab("A", juce::Colours::white, -1);
    bar.addTab("AB", juce::Colours::white, -1);
    bar.addTab("Patcher", juce::Colours::white, -1);
    // Makes the first tab the front one. The third, "Patcher", stands for a tab behind.
    bar.setCurrentTabIndex(0);
    juce::TabBarButton &front = *bar.getTabButton(0), &back = *bar.getTabButton(2);

    // Widths: the bold name plus 30, at least 60 from two characters on.
    const int a = laf_.getTabButtonBestWidth(front, 24);
    // For "A" the result is the text plus 30 and nothing more, so it lies between 30 and 60.
    EXPECT_GT(a, 30);
    EXPECT_LT(a, 60) << "one character has no minimum";
    // Exactly 60 means that the minimum decided: the bold "AB" is narrower than 30, so text plus
    // 30 falls short of it.
    EXPECT_EQ(laf_.getTabButtonBestWidth(*bar.getTabButton(1), 24), 60);
    EXPECT_GT(laf_.getTabButtonBestWidth(back, 24), 60);

    // The bar never gets a size, so the buttons are given the size of the image by hand.
    front.setSize(80, 24);
    back.setSize(80, 24);
    const juce::Image f =
        render(80, 24, [&](juce::Graphics &g) { laf_.drawTabButton(front, g, false, false); });
    const juce::Image b =
        render(80, 24, [&](juce::Graphics &g) { laf_.drawTabButton(back, g, false, false); });
    write_picture(f, "tab_front");
    write_picture(b, "tab_back");
    // Column 3 is near the left edge, clear of the name, and row 12 is halfway down, so only the
    // fill shows there.
    EXPECT_EQ(argb(f, 3, 12), kActiveTab.getARGB());
    EXPECT_EQ(argb(b, 3, 12), kInactiveTab.getARGB());
    EXPECT_EQ(argb(f, 3, 1), kTopLine.getARGB());
    // Row 23 is the last of the 24 rows.
    EXPECT_EQ(argb(f, 3, 23), kBottomLine.getARGB());
    EXPECT_EQ(argb(b, 79, 12), kTopLine.getARGB()) << "the separator of a tab behind";
    EXPECT_EQ(argb(b, 79, 1), kTopLine.getARGB());
    // The last column of the front tab keeps the fill colour; its red and blue may each be off by
    // 2.
    EXPECT_NEAR(f.getPixelAt(79, 12).getRed(), kActiveTab.getRed(), 2) << "no separator for the front tab";
    EXPECT_NEAR(f.getPixelAt(79, 12).getBlue(), kActiveTab.getBlue(), 2);

    // A theme change shows at the next paint.
    set_theme("patcher_active_tab", juce::Colour(0xff777700));
    const juce::Image again =
        render(80, 24, [&](juce::Graphics &g) { laf_.drawTabButton(front, g, false, false); });
    // Same look, same button and no notice of the change: a colour kept from the first paint would
    // still give kActiveTab here.
    EXPECT_EQ(argb(again, 3, 12), 0xff777700u);
    // Takes the look off the bar while both still exist.
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeel, ABarBackgroundHasItsTopAndBottomLines)
{
    const juce::Image image = render(50, 20, [&](juce::Graphics &g) { laf_.paintBarBackground(g, 50, 20); });
    // The top line sits at row 1, not row 0, so the fill shows above it as well as below. Row 19
    // is the last of 20.
    EXPECT_EQ(argb(image, 10, 0), kInactiveTab.getARGB());
    EXPECT_EQ(argb(image, 10, 1), kTopLine.getARGB());
    EXPECT_EQ(argb(image, 10, 10), kInactiveTab.getARGB());
    EXPECT_EQ(argb(image, 10, 19), kBottomLine.getARGB());
}

TEST_F(LookAndFeel, SortedColumnsShowTheirDirectionsTriangle)
{
    juce::TableHeaderComponent header;
    header.setLookAndFeel(&laf_);
    header.addColumn("Name", 1, 100);
    header.addColumn("Size", 2, 60);
    header.setSize(160, 30);
    const juce::Image background =
        render(160, 30, [&](juce::Graphics &g) { laf_.drawTableHeaderBackground(g, header); });
    write_picture(background, "table_header");
    EXPECT_EQ(argb(background, 50, 10), kHeader.getARGB());
    // The first column is 100 wide and covers x 0 to 99, so its separator falls on its own last
    // pixel.
    EXPECT_NE(argb(background, 99, 10), kHeader.getARGB()) << "a line at the first column's right edge";
    EXPECT_NE(argb(background, 50, 29), kHeader.getARGB()) << "a line along the bottom";

    // w = 9, x = 94 - 11.25: an upward triangle is wide near 0.6 of the height.
    const int h = 30;
    const float w = 0.3f * h, x = 94 - 1.25f * w;
    // Draws one column with an empty name over a transparent image. With no text and no
    // background, a pixel that has alpha can be taken for the triangle.
    auto column = [&](int flags) {
        return render(100, h, [&](juce::Graphics &g) {
            laf_.drawTableHeaderColumn(g, header, "", 1, 100, h, false, false, flags);
        });
    };
    const juce::Image up = column(juce::TableHeaderComponent::sortedForwards);
    const juce::Image down = column(juce::TableHeaderComponent::sortedBackwards);
    const juce::Image none = column(0);
    write_picture(up, "sorted_forwards");
    // With h = 30 these are rows 17 and 12, one on each side of the middle at 15.
    const int nearBase = (int)(0.57f * h), nearTop = (int)(0.43f * h);
    // 82.75 + 1.8 gives column 84, close to the left corner. A triangle covers that column only
    // near its wide side, so the two rows tell up from down.
    const int left = (int)(x + 0.2f * w);
    EXPECT_EQ(argb(up, left, nearBase), kSortOn.getARGB());
    EXPECT_EQ(up.getPixelAt(left, nearTop).getAlpha(), 0);
    EXPECT_EQ(argb(down, left, nearTop), kSortOn.getARGB());
    EXPECT_EQ(down.getPixelAt(left, nearBase).getAlpha(), 0);
    // Without a sort flag nothing is drawn at the point that the upward triangle fills.
    EXPECT_EQ(none.getPixelAt(left, nearBase).getAlpha(), 0);
    header.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeel, OutlinedButtonsFadeWhenDisabledAndThickenWhenHighlighted)
{
    juce::TextButton button("Go");
    button.setSize(60, 30);
    auto draw = [&](bool highlighted) {
        return render(60, 30, [&](juce::Graphics &g) {
            laf_.drawButtonBackground(g, button, juce::Colours::red, highlighted, false);
        });
    };
    // Outside an active window the outline is at 0.85; disabled at 0.5; never filled.
    const juce::Image plain = draw(false);
    write_picture(plain, "button");
    EXPECT_NEAR(plain.getPixelAt(0, 15).getAlpha(), 217, 2);
    EXPECT_EQ(plain.getPixelAt(1, 15).getAlpha(), 0) << "a one-pixel stroke";
    // The red passed as background colour must not show up in the middle either.
    EXPECT_EQ(plain.getPixelAt(30, 15).getAlpha(), 0) << "outline only";
    const juce::Image highlighted = draw(true);
    EXPECT_NEAR(highlighted.getPixelAt(0, 15).getAlpha(), 217, 2);
    EXPECT_NEAR(highlighted.getPixelAt(1, 15).getAlpha(), 217, 2) << "two pixels wide, half a pixel in";
    button.setEnabled(false);
    // 0.5 * 255 rounds to 128.
    EXPECT_NEAR(draw(false).getPixelAt(0, 15).getAlpha(), 128, 2);
}

TEST_F(LookAndFeel, ScrollBarThumbs)
{
    juce::ScrollBar bar(true);
    bar.setAutoHide(false);
    bar.setSize(15, 200);
    // The thumb is always passed as starting at 20 and 100 long, whatever range the bar holds. A
    // thumb that disappears is thus the drawing's own decision, taken from the bar's range.
    auto draw = [&](bool over) {
        return render(15, 200, [&](juce::Graphics &g) {
            laf_.drawScrollbar(g, bar, 0, 0, 15, 200, true, 20, 100, over, false);
        });
    };
    bar.setRangeLimits(0, 100);
    // The visible range equals the limits, so there is nothing to scroll.
    bar.setCurrentRange(0, 100);
    const juce::Image fits = draw(false);
    EXPECT_EQ(fits.getPixelAt(8, 70).getAlpha(), 0) << "content that fits shows no thumb";
    // Now half of the content is visible, and the same call has to draw the thumb.
    bar.setRangeLimits(0, 200);
    bar.setCurrentRange(0, 100);
    const juce::Image idle = draw(false);
    write_picture(idle, "scrollbar");
    // Row 70 is the middle of a thumb running from 20 to 120. These greys are fixed and do not
    // come from the theme.
    EXPECT_EQ(argb(idle, 8, 70), juce::Colour(193, 193, 193).getARGB());
    EXPECT_EQ(argb(draw(true), 8, 70), juce::Colour(125, 125, 125).getARGB());
    // Row 22 lies inside the passed thumb but above 20 + 4 = 24, where the painting begins.
    EXPECT_EQ(idle.getPixelAt(8, 22).getAlpha(), 0) << "the thumb starts 4 in";
    EXPECT_EQ(idle.getPixelAt(2, 70).getAlpha(), 0) << "inset 4";

    // A bar that hides itself takes the two theme colours instead, and its thumb covers x 2 to 9:
    // column 5 is inside, column 10 just outside.
    bar.setAutoHide(true);
    const juce::Image fading = draw(false);
    EXPECT_EQ(argb(fading, 5, 70), kFadeIdle.getARGB());
    EXPECT_EQ(argb(draw(true), 5, 70), kFadeOver.getARGB());
    EXPECT_EQ(fading.getPixelAt(10, 70).getAlpha(), 0) << "7 wide from 2 in";
}

TEST_F(LookAndFeel, ListHeadersAndRows)
{
    // With these flags the same grey line runs along the top and bottom rows, and the fill begins
    // at row 1.
    const juce::Image header =
        render(120, 20, [&](juce::Graphics &g) { laf_.fillHeaderBackground(g, 120, 20, false, true); });
    EXPECT_EQ(argb(header, 10, 0), juce::Colour(153, 153, 153).getARGB());
    EXPECT_EQ(argb(header, 10, 19), juce::Colour(153, 153, 153).getARGB());
    const juce::Colour top = header.getPixelAt(10, 1);
    EXPECT_NEAR(top.getBlue(), 249, 2);
    // Both flags are turned round here: the top line becomes darker, and the bottom row no longer
    // has that line colour.
    const juce::Image selected =
        render(120, 20, [&](juce::Graphics &g) { laf_.fillHeaderBackground(g, 120, 20, true, false); });
    EXPECT_EQ(argb(selected, 10, 0), juce::Colour(153, 153, 153).darker(0.4f).getARGB());
    EXPECT_NE(argb(selected, 10, 19), juce::Colour(153, 153, 153).darker(0.4f).getARGB());

    // Open triangles point down, closed ones right.
    auto triangle = [&](bool open) {
        return render(30, 20, [&](juce::Graphics &g) {
            laf_.drawDisclosureTriangle(g, juce::Colours::black, 0, 20, open);
        });
    };
    const juce::Image open = triangle(true), closed = triangle(false);
    // The open triangle covers column 13 at row 7 but no longer at row 15, and column 10 is
    // already free at row 12: wide at the top, narrowing downwards.
    EXPECT_EQ(open.getPixelAt(13, 7).getAlpha(), 255);
    EXPECT_EQ(open.getPixelAt(13, 15).getAlpha(), 0);
    EXPECT_EQ(open.getPixelAt(10, 12).getAlpha(), 0);
    // The closed one covers its left part at mid-height, while the point further right and higher
    // up, (16, 7), stays empty.
    EXPECT_EQ(closed.getPixelAt(11, 10).getAlpha(), 255);
    EXPECT_EQ(closed.getPixelAt(16, 7).getAlpha(), 0);

    const juce::Font font = juce::Font(13.0f);
    const juce::Image section = render(200, 20, [&](juce::Graphics &g) {
        laf_.paintSectionHeader(g, 200, 20, false, "Objects", true, true, font, "12", true);
    });
    write_picture(section, "section_header");
    bool extra = false;
    // Searches the area where "12" has to end, up to x = 195 in a 200-wide header. Glyph shapes
    // depend on the font, so one dark pixel anywhere in it is enough.
    for (int x = 180; x < 195; ++x)
        for (int y = 4; y < 16; ++y) extra = extra || section.getPixelAt(x, y).getBrightness() < 0.3f;
    EXPECT_TRUE(extra) << "the extra text ends 5 pixels before the right edge";

    const juce::Image row = render(200, 20, [&](juce::Graphics &g) {
        // paintRowItem fills the row with whatever colour the Graphics holds, so the caller has to
        // set it first.
        g.setColour(juce::Colours::white);
        laf_.paintRowItem(g, 200, 20, false, false, font, {}, {}, "metro", "timer", true);
    });
    write_picture(row, "row");
    EXPECT_EQ(argb(row, 2, 2), 0xffffffffu) << "filled with the caller's colour";
}

TEST_F(LookAndFeel, PopupMenuItemsAreSizedByTheMenuFont)
{
    int width = 0, height = 0;
    // A separator without a standard height is 10 high; given one of 22, it takes half of that,
    // 11.
    laf_.getIdealPopupMenuItemSize("-", true, 0, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 10);
    laf_.getIdealPopupMenuItemSize("-", true, 22, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 11);
    // The system font at 14 high, one and a half times that per item.
    EXPECT_FLOAT_EQ(laf_.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_TRUE(laf_.getPopupMenuFont().isBold());
    laf_.getIdealPopupMenuItemSize("Open", false, 0, width, height);
    // 14 * 1.5 = 21. The width then adds one item height on each side of the text, 42 in all,
    // rounding the text width up.
    EXPECT_EQ(height, 21);
    EXPECT_EQ(width, 2 * 21 + (int)std::ceil(laf_.getPopupMenuFont().getStringWidthFloat("Open")));
    // A margin set by hand replaces the item height on both sides: 2 * 5 = 10.
    laf_.menuLeftMargin = 5;
    laf_.getIdealPopupMenuItemSize("Open", false, 0, width, height);
    EXPECT_EQ(width, 10 + (int)std::ceil(laf_.getPopupMenuFont().getStringWidthFloat("Open")));
    EXPECT_EQ(laf_.getPopupMenuBorderSize(), 1);
    EXPECT_TRUE(laf_.getMenuWindowFlags() & juce::ComponentPeer::windowHasDropShadow);
    // Style 2 leaves the drop shadow out of the window flags.
    laf_.menuStyle = 2;
    EXPECT_FALSE(laf_.getMenuWindowFlags() & juce::ComponentPeer::windowHasDropShadow);
    // 242 of 255 is about 0.95, a menu background that is slightly see-through.
    EXPECT_EQ(laf_.findColour(PopupMenuLook::menuBackgroundColourId).getAlpha(), 242);
}

TEST_F(LookAndFeel, WidgetsItMakes)
{
    juce::Toolbar toolbar;
    // The look hands over a plain pointer that the caller owns, here and for the caret and the
    // text box below.
    std::unique_ptr<juce::Button> missing(laf_.createToolbarMissingItemsButton(toolbar));
    EXPECT_EQ(missing->getName(), "DummyToolbarMissingItemsButton");
    EXPECT_FALSE(missing->getWantsKeyboardFocus());
    int clicks = 0;
    missing->onClick = [&] { ++clicks; };
    missing->triggerClick();
    // triggerClick only posts a message. Without running the loop the count would be 0 for any
    // button, and the check would prove nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(clicks, 0);

    juce::Component owner;
    std::unique_ptr<juce::CaretComponent> caret(laf_.createCaretComponent(&owner));
    caret->setCaretPosition({5, 6, 10, 20});
    // The caret keeps the position and height it is given but is 1 wide instead of 10.
    EXPECT_EQ(caret->getBounds(), juce::Rectangle<int>(5, 6, 1, 20));

    juce::Slider slider(juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    // Both colours are set before the text box is made, since it takes them from the slider at
    // that moment.
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::red);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::blue);
    std::unique_ptr<juce::Label> box(laf_.createSliderTextBox(slider));
    EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colours::red);
    // On a bar-style slider the label has no background, so the bar shows behind the number; the
    // editor's background is 0.7 opaque.
    EXPECT_EQ(box->findColour(juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_NEAR(box->findColour(juce::TextEditor::backgroundColourId).getFloatAlpha(), 0.7f, 0.01f);
    EXPECT_EQ(box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ(laf_.getDefaultScrollbarWidth(), 15);

    // Rounded corners only where asked.
    juce::Path path;
    // The flags ask for the top-left and bottom-right corners. The points checked lie half a pixel
    // inside each corner, where rounding cuts the shape away and a square corner does not.
    createRoundedPath(path, true, false, false, true, 0, 0, 40, 20, 8);
    EXPECT_FALSE(path.contains(0.5f, 0.5f));
    EXPECT_TRUE(path.contains(39.5f, 0.5f));
    EXPECT_TRUE(path.contains(0.5f, 19.5f));
    EXPECT_FALSE(path.contains(39.5f, 19.5f));
    EXPECT_TRUE(path.contains(20, 10));
}

}  // namespace
