// The colour selector under the launcher's private X server: the layout of a 300 × 420
// selector read from its children, colours kept opaque without the alpha flag, change
// broadcasts and their suppression, slider texts in the three display modes, the
// display-mode buttons, storing into a swatch, and the selector box in a patcher view.
// The picture goes to pictures/colour_selector.png in the build tree.
#include <string>
#include <vector>

#include "graphics/ColourSupport/JColourSelector.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/colorpanel.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace patcher_test;

namespace {

// Runs real selector objects and compares their geometry, pixels, listener counts and text
// conversions with fixed values. The first three tests build a selector directly, while the last
// reaches one through a patcher, a box and a view. Swatch colours are handled by free functions
// outside the selector, so the fixture resets them before and after a test. Change messages and
// triggered clicks arrive through the message queue, so the tests deliver them before they read
// the result.
symbol *S(const char *t)
{
    return gensym(t);
}

// Counts callbacks, not colour changes. JUCE merges changes made before a delivery into one
// callback, so the test delivers after each change to keep the two numbers equal.
struct Counter : juce::ChangeListener {
    int heard = 0;
    void changeListenerCallback(juce::ChangeBroadcaster *) override { ++heard; }
};

class GuiColourSelector : public PatcherTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so without a display neither the base set-up nor the test
        // body runs.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest";
        PatcherTest::SetUp();
        swatches_reset();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the swatches are reset while the base fixture is still
        // up.
        swatches_reset();
        PatcherTest::TearDown();
    }
};

// Gives "x y width height" relative to the parent component. A missing part gives "none", so it
// shows up as a text mismatch instead of a null dereference.
std::string bounds(juce::Component *c)
{
    return c ? c->getBounds().toString().toStdString() : "none";
}

TEST_F(GuiColourSelector, LaysOutItsPartsAndSevenRowsOfSwatches)
{
    ColourSelectorWithSwatches selector(31, 4, 7);
    // The rectangles below hold for this size only, so a wrong size ends the test here.
    ASSERT_EQ(selector.getWidth(), 300);
    ASSERT_EQ(selector.getHeight(), 420);
    EXPECT_EQ(selector.getName(), "Colour");
    EXPECT_EQ(selector.getSwatchComponentCount(), 56);
    // Swatches run eight to a row, 35 apart across and 22 apart down. Index 55 is row 6, column 7:
    // x is 10 + 7 * 35 = 255 and y is 260 + 6 * 22 = 392. The sliders are 23 apart, which puts
    // slider 3 at 138 + 69 = 207.
    const struct {
        const char *what;
        juce::Component *part;
        const char *rect;
    } parts[] = {
        {"preview", selector.getPreview(), "8 8 284 22"},
        {"colour space", selector.getColourSpace(), "4 38 247 100"},
        {"hue strip", selector.getHueStrip(), "255 38 41 100"},
        {"red slider", selector.getSlider(0), "60 138 216 21"},
        {"alpha slider", selector.getSlider(3), "60 207 216 21"},
        {"0-255", selector.getButton(1), "8 234 47 20"},
        {"0-1", selector.getButton(2), "58 234 37 20"},
        {"hex", selector.getButton(3), "98 234 37 20"},
        {"store", selector.getButton(4), "142 234 47 20"},
        {"save", selector.getButton(6), "242 234 47 20"},
        {"first swatch", selector.getSwatch(0), "10 260 31 18"},
        {"eighth swatch", selector.getSwatch(7), "255 260 31 18"},
        {"ninth swatch", selector.getSwatch(8), "10 282 31 18"},
        {"last swatch", selector.getSwatch(55), "255 392 31 18"},
    };
    for (const auto &p : parts) EXPECT_EQ(bounds(p.part), p.rect) << p.what;
    selector.setCurrentColour(juce::Colour(0xff3da4b5));
    const juce::Image image = ruvtest::write_component_picture(selector, "colour_selector.png");
    // The first swatch is black, the second white, in checks overlaid with their colours.
    EXPECT_EQ(image.getPixelAt(20, 268).getBrightness(), 0.0f);
    // The second swatch covers x 45 to 75 and y 260 to 277, so this point lies well inside it.
    EXPECT_GT(image.getPixelAt(55, 268).getBrightness(), 0.99f);
    // The field inside its gap of 7: the hue at full saturation and brightness top right,
    // black at the bottom.
    const juce::Colour pure(selector.hue, 1.0f, 1.0f, 1.0f), corner = image.getPixelAt(4 + 247 - 8, 38 + 7);
    // The sample is (243, 45). The colour space covers x 4 to 250 and starts at y 38, so a gap of
    // 7 leaves a field from x 11 to 243 with its top row at 45. Each channel may be 4 levels off
    // the pure hue.
    EXPECT_NEAR(corner.getRed(), pure.getRed(), 4);
    EXPECT_NEAR(corner.getGreen(), pure.getGreen(), 4);
    EXPECT_NEAR(corner.getBlue(), pure.getBlue(), 4);
    // Row 130 is the last one of the field, as the colour space ends before y 138 and the gap
    // takes 7 rows. The limit of 0.03 allows about 7 levels of 255.
    EXPECT_LT(image.getPixelAt(4 + 8, 38 + 100 - 8).getBrightness(), 0.03f);
    // x 7 is inside the gap, which spans 4 to 10, and x 2 is left of the colour space altogether.
    EXPECT_EQ(image.getPixelAt(4 + 3, 38 + 50), image.getPixelAt(2, 38 + 50)) << "the gap shows the background";
}

TEST_F(GuiColourSelector, ColoursBroadcastsAndDisplayModes)
{
    // Flag 1 is left out here and set in the second selector below, which keeps the alpha of 0x80.
    JColourSelector opaque(4 | 16, 4, 7);
    opaque.setCurrentColour(juce::Colour(0x80ff0000));
    EXPECT_EQ(opaque.getCurrentColour(), juce::Colour(0xffff0000)) << "without the alpha flag colours are opaque";

    // Declared before the selector it listens to, so it is destroyed after it.
    Counter counter;
    JColourSelector selector(1 | 4 | 16, 4, 7);
    selector.addChangeListener(&counter);
    selector.setCurrentColour(juce::Colour(0x80102030));
    EXPECT_EQ(selector.getCurrentColour(), juce::Colour(0x80102030));
    // Delivers the pending change message at once; without this the count would still be 0.
    selector.dispatchPendingMessages();
    EXPECT_EQ(counter.heard, 1);
    selector.setCurrentColour(juce::Colour(0x80102030));
    selector.dispatchPendingMessages();
    EXPECT_EQ(counter.heard, 1) << "the current colour again is no change";
    selector.setCurrentColour(juce::Colour(0xff000000), true);
    selector.dispatchPendingMessages();
    EXPECT_EQ(counter.heard, 1) << "suppressed";
    // One level in each channel is enough to count as a change.
    selector.setCurrentColour(juce::Colour(0xff010101));
    selector.dispatchPendingMessages();
    EXPECT_EQ(counter.heard, 2) << "the next change broadcasts again";
    selector.removeChangeListener(&counter);

    // The slider's value stays on the 0 to 255 scale in each mode; only the text differs. In mode
    // 2 "0.5" becomes 0.5 * 255 = 127.5, unrounded. In mode 3, 171 shows as "AB", 10 as "A"
    // without a leading zero, and "zz", having no hex digit, reads as 0. Typed numbers out of
    // range are clamped.
    const struct {
        int mode;
        const char *typed;
        double value;
        double shown;
        const char *text;
    } texts[] = {
        {1, "300", 255, 200, "200"}, {1, "-4", 0, 255, "255"},  {2, "0.5", 127.5, 255, "1.00"},
        {3, "ff", 255, 171, "AB"},   {3, "zz", 0, 10, "A"},
    };
    juce::Slider *red = selector.getSlider(0);
    for (const auto &t : texts) {
        // The same slider is used for all rows, and its conversions follow the mode set last.
        selector.setDisplayMode(t.mode);
        EXPECT_DOUBLE_EQ(red->getValueFromText(t.typed), t.value) << t.typed;
        EXPECT_EQ(red->getTextFromValue(t.shown).toStdString(), t.text);
    }
    // The display-mode buttons act as one group; clicking the one that is on leaves it on.
    selector.getButton(1)->triggerClick();
    selector.dispatchPendingMessages();
    // triggerClick only posts the click, so the loop runs for 20 ms to let it arrive. The table
    // left mode 3 on, so reading mode 1 afterwards proves the click took effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(selector.getDisplayMode(), 1);
    EXPECT_TRUE(selector.getButton(1)->getToggleState());
    EXPECT_FALSE(selector.getButton(3)->getToggleState());
    selector.getButton(1)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(selector.getButton(1)->getToggleState());
    EXPECT_EQ(selector.getDisplayMode(), 1);
}

TEST_F(GuiColourSelector, StoreModePutsTheColourIntoTheSwatchPressed)
{
    ColourSelectorWithSwatches selector(31, 4, 7);
    selector.setCurrentColour(juce::Colour(0xff336699));
    // The synchronous notification runs the button's handler before the call returns, so store
    // mode can be checked on the next line.
    selector.getButton(4)->setToggleState(true, juce::sendNotificationSync);
    ASSERT_TRUE(selector.isStoreMode());
    // Store mode lasts for one press: the press writes the current colour, ends the mode and
    // releases the button.
    selector.swatchPressed(5);
    EXPECT_FALSE(selector.isStoreMode());
    EXPECT_FALSE(selector.getButton(4)->getToggleState());
    EXPECT_EQ(selector.getSwatchColour(5), juce::Colour(0xff336699));
    EXPECT_EQ(swatches_isdirty(), 1);
    selector.swatchPressed(1);
    EXPECT_EQ(selector.getCurrentColour(), juce::Colours::white) << "a press out of store mode picks the swatch";
}

TEST_F(GuiColourSelector, TheBoxShowsTheSelectorInAViewAndFollowsIt)
{
    auto *patcher = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *box = make_box(patcher, R"({"box": {"ruvclass": "colorselector", "color": [1.0, 0.0, 0.0, 1.0],
        "patching_rect": [10.0, 10.0, 300.0, 420.0]}})");
    ASSERT_NE(box, nullptr);
    atom av[2];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(view, nullptr);
    juce::Component *contained = nullptr;
    // The view writes its answer through the pointer. If it stays null, the cast gives null too
    // and the assertion below reports it.
    object_method(view, S("getcontainedcomponent"), box, &contained);
    auto *selector = dynamic_cast<ColourSelectorWithSwatches *>(contained);
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isEmbedded());
    // The box lists red, green, blue, alpha from 0 to 1, while juce::Colour takes alpha first, so
    // 1, 0, 0, 1 becomes 0xffff0000.
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xffff0000));
    selector->setCurrentColour(juce::Colour(0xff00ff00));
    // From selector to box: the change message is delivered before the box's attribute is read
    // back.
    selector->dispatchPendingMessages();
    double c[4] = {};
    object_attr_getdouble_array(box, S("color"), 4, c);
    EXPECT_DOUBLE_EQ(c[1], 1.0);
    EXPECT_DOUBLE_EQ(c[0], 0.0);
    // From box to selector: the new colour is there on return, with no message delivery in
    // between.
    colorselector_setcolor(box, 0, 0, 1, 1);
    EXPECT_EQ(selector->getCurrentColour(), juce::Colour(0xff0000ff));
    // The view was made on the patcher, so it is freed first. The selector pointer must not be
    // used after this.
    object_free(view);
    object_free(patcher);
}

}  // namespace
