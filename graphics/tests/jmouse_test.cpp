// Keys, modifiers and displays between the toolkit and the kernel: the conversions as
// tables, the display calls over a faked display list (several displays, double
// density), and in a private X server the modifier state held through XTEST and the
// pointer moved and read back, after a move the toolkit queued too.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "gui_display.h"
#include "x_input.h"

namespace {

using M = juce::ModifierKeys;
using K = juce::KeyPress;

TEST(KeyConversion, ModifiersBothWays)
{
    // Both tables use this struct, but the roles change: toolkit is the input in the first and the
    // expected result in the second, which does not use autorepeat.
    struct Case {
        int toolkit;
        long autorepeat;
        long kernel;
    };
    const Case toKernel[] = {
        {M::ctrlModifier, 0, eCommandKey},  // Ctrl is the command key, never the popup click
        {M::shiftModifier, 0, eShiftKey},
        {kRuvSuperModifier, 0, eControlKey | ePopupMenu},
        {M::altModifier, 0, eAltKey},
        {M::leftButtonModifier, 0, eLeftButton},
        {M::rightButtonModifier, 0, eRightButton | ePopupMenu},
        {M::middleButtonModifier, 0, eMiddleButton},
        {kRuvCapsLockModifier, 0, eCapsLock},
        {0, 1, eAutoRepeat},
        {M::shiftModifier | M::ctrlModifier | M::rightButtonModifier, 0,
         eShiftKey | eCommandKey | eRightButton | ePopupMenu},
    };
    for (const Case &c : toKernel)
        EXPECT_EQ(ruv_modifiers_from_juce_modifier_keys(M(c.toolkit), c.autorepeat), c.kernel) << c.toolkit;

    // The way back is not an inverse. ePopupMenu becomes two toolkit flags, Super and the right
    // button, while caps lock and autorepeat become none. In the round trip below, popup and shift
    // therefore come back as four bits: shift, control, right button and popup, because Super and
    // the right button both add the popup bit.
    const Case toToolkit[] = {
        {M::ctrlModifier, 0, eCommandKey},
        {M::shiftModifier | kRuvSuperModifier | M::rightButtonModifier, 0, ePopupMenu | eShiftKey},
        {M::altModifier | M::middleButtonModifier, 0, eAltKey | eMiddleButton},
        {0, 0, eCapsLock | eAutoRepeat},
    };
    for (const Case &c : toToolkit)
        EXPECT_EQ(juce_modifiers_from_ruv_modifiers(c.kernel).getRawFlags(), c.toolkit) << c.kernel;
    // There and back again.
    EXPECT_EQ(
        ruv_modifiers_from_juce_modifier_keys(juce_modifiers_from_ruv_modifiers(ePopupMenu | eShiftKey), 0),
        eShiftKey | eControlKey | eRightButton | ePopupMenu);
}

// Every conversion is found by its plain name, the one returning a toolkit class too.
TEST(KeyConversion, EachConversionIsExportedByItsName)
{
    const struct {
        const char *name;
        void *function;
    } cases[] = {
        {"ruv_modifiers_from_juce_modifier_keys",
         reinterpret_cast<void *>(&ruv_modifiers_from_juce_modifier_keys)},
        {"juce_modifiers_from_ruv_modifiers", reinterpret_cast<void *>(&juce_modifiers_from_ruv_modifiers)},
        {"ruv_keycode_from_juce_keycode", reinterpret_cast<void *>(&ruv_keycode_from_juce_keycode)},
        {"juce_keycode_from_ruv_keycode", reinterpret_cast<void *>(&juce_keycode_from_ruv_keycode)},
        {"ruv_character_from_juce_keypress", reinterpret_cast<void *>(&ruv_character_from_juce_keypress)},
        {"juce_textcharacter_from_ruv_character",
         reinterpret_cast<void *>(&juce_textcharacter_from_ruv_character)},
    };
    // dlsym looks the plain name up among the symbols of the running program, so a name exported
    // in C++-mangled form gives null and fails here. Comparing addresses also rules out another
    // function under the same name.
    for (const auto &c : cases) EXPECT_EQ(dlsym(RTLD_DEFAULT, c.name), c.function) << c.name;
}

TEST(KeyConversion, KeyCodesAndCharacters)
{
    struct Code {
        int toolkit;
        long kernel;
    };
    // Letters arrive as upper-case codes and leave as lower-case ones ('A', 65, becomes 97),
    // special keys become negative numbers, and a printable key such as '5' passes unchanged.
    const Code codes[] = {{'A', 97},
                          {'Z', 122},
                          {' ', -2},
                          {K::escapeKey, -3},
                          {K::returnKey, -4},
                          {K::tabKey, -5},
                          {K::deleteKey, -6},
                          {K::backspaceKey, -7},
                          {K::upKey, -9},
                          {K::rightKey, -12},
                          {K::endKey, -16},
                          {K::F1Key, -17},
                          {K::F16Key, -32},
                          {K::numberPad0, -33},
                          {K::numberPad9, -42},
                          {K::numberPadDelete, -50},
                          {K::rewindKey, -54},
                          {'5', '5'}};
    for (const Code &c : codes) {
        EXPECT_EQ(ruv_keycode_from_juce_keycode(c.toolkit), c.kernel) << c.toolkit;
        // Letters are left out of the way back because it does not undo the case: 97 stays 97, as
        // checked below, and does not become 'A' again.
        if (c.toolkit < 'A' || c.toolkit > 'Z') {
            EXPECT_EQ(juce_keycode_from_ruv_keycode(c.kernel), c.toolkit);
        }
    }
    EXPECT_EQ(juce_keycode_from_ruv_keycode(65), 65);
    EXPECT_EQ(juce_keycode_from_ruv_keycode(97), 97);
    EXPECT_EQ(juce_keycode_from_ruv_keycode(-99), -99);

    struct Character {
        const char *what;
        K key;
        long kernel;
    };
    // The third constructor argument is the key's text. With Ctrl that text is 1, yet the letter
    // is wanted: 97, or 65 with Shift. Super turns a character into its control character, the low
    // five bits: 'a' (97) gives 1 and '[' (91) gives 27. With Alt held as well this does not
    // happen, and the text 229 is kept.
    const Character characters[] = {
        {"a", K('a', 0, 'a'), 'a'},
        {"Ctrl+A: the command key keeps the letter", K('A', M::ctrlModifier, 1), 97},
        {"Ctrl+Shift+A", K('A', M::ctrlModifier | M::shiftModifier, 1), 65},
        {"Super+A: the control character", K('a', kRuvSuperModifier, 'a'), 1},
        {"Super+[", K('[', kRuvSuperModifier, '['), 27},
        {"Super+Alt+A keeps its text", K('a', kRuvSuperModifier | M::altModifier, 229), 229},
        {"up", K(K::upKey, 0, 0), 30},
        {"down", K(K::downKey, 0, 0), 31},
        {"left", K(K::leftKey, 0, 0), 28},
        {"right", K(K::rightKey, 0, 0), 29},
        {"F5", K(K::F5Key, 0, 0), 16},
        {"F13 has no character", K(K::F13Key, 0, 0), 0},
        {"forward delete", K(K::deleteKey, 0, 0), 127},
        {"home", K(K::homeKey, 0, 0), 1},
        {"end", K(K::endKey, 0, 0), 4},
        {"page up", K(K::pageUpKey, 0, 0), 11},
        {"page down", K(K::pageDownKey, 0, 0), 12},
    };
    for (const Character &c : characters)
        EXPECT_EQ(ruv_character_from_juce_keypress(c.key), c.kernel) << c.what;
    // These numbers stand for keys without text in the table above, so the toolkit gets 0 for
    // them. The codes in the next loop keep their value, 27 among them.
    for (long none : {1, 4, 11, 12, 16, 28, 29, 30, 31, 127})
        EXPECT_EQ(juce_textcharacter_from_ruv_character(none), 0);
    for (long own : {27, 32, 97, 229}) EXPECT_EQ(juce_textcharacter_from_ruv_character(own), own);
}

class FakedDisplays : public testing::Test {
protected:
    void SetUp() override
    {
        // A 1920 × 1080 display with a panel at the top, and a double-density one to its right.
        jmonitor_set_displays(
            std::vector<JMonitorDisplay>{{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1.0},
                                         {{1920, 0, 1280, 800}, {1920, 0, 1280, 800}, 2.0}});
    }
    // The list set in SetUp outlives the test object, so it is taken out again after each test,
    // even a failed one; otherwise later display calls would still see the two invented displays.
    void TearDown() override { jmonitor_set_displays(std::nullopt); }

    static std::vector<double> values(const rect &r) { return {r.x, r.y, r.width, r.height}; }
};

TEST_F(FakedDisplays, AreasAndScaleFactors)
{
    EXPECT_EQ(jmonitor_getnumdisplays(), 2);
    rect r{};
    // The first argument chooses between the area without the panel (1) and the whole display (0);
    // the second is the display's index.
    jmonitor_getdisplayrect(1, 0, &r);
    EXPECT_EQ(values(r), (std::vector<double>{0, 30, 1920, 1050}));
    jmonitor_getdisplayrect(0, 0, &r);
    EXPECT_EQ(values(r), (std::vector<double>{0, 0, 1920, 1080}));
    // r still holds the first display's area here, so the zeros show that an index out of range
    // clears the result, past the last display as well as below 0.
    jmonitor_getdisplayrect(0, 2, &r);
    EXPECT_EQ(values(r), (std::vector<double>{0, 0, 0, 0}));
    jmonitor_getdisplayrect(0, -1, &r);
    EXPECT_EQ(values(r), (std::vector<double>{0, 0, 0, 0}));
    // The union is 1920 + 1280 = 3200 wide and 1080 high. Leaving out the panel changes nothing:
    // the second display starts at y = 0 and the first still ends at 30 + 1050 = 1080.
    jmonitor_getdisplayrect_foralldisplays(0, &r);
    EXPECT_EQ(values(r), (std::vector<double>{0, 0, 3200, 1080}));
    jmonitor_getdisplayrect_foralldisplays(1, &r);
    EXPECT_EQ(values(r), (std::vector<double>{0, 0, 3200, 1080}));
    jmonitor_getdisplayrect_forpoint(1, &r, 2000.7, 10);
    EXPECT_EQ(values(r), (std::vector<double>{1920, 0, 1280, 800}));
    // Truncated: 1919.9 is still on the first display.
    jmonitor_getdisplayrect_forpoint(0, &r, 1919.9, 10);
    EXPECT_EQ(values(r), (std::vector<double>{0, 0, 1920, 1080}));

    EXPECT_EQ(jmonitor_getdisplayscalefactor(1), 2.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(-1), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(2), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(2500, 400), 2.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(100, 400), 1.0);
}

TEST(GuiInputState, ModifiersHeldAndThePointer)
{
    // The launcher gives this suite a private X server under ctest; a program run by
    // hand gets one with RUV_TEST_DISPLAY=1.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    ruvtest::XInput x;
    ASSERT_TRUE(x.ok()) << "the launcher's X server and the XTEST extension";
    // Exact values are compared from here on, so no modifier may be held at the start, and a key
    // is released and checked before the next one is pressed.
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 0);
    struct Case {
        unsigned long key;
        long bits;
    };
    const Case cases[] = {{ruvtest::kShiftL, eShiftKey},
                          {ruvtest::kControlL, eCommandKey},
                          {ruvtest::kAltL, eAltKey},
                          {ruvtest::kSuperL, eControlKey | ePopupMenu}};
    for (const Case &c : cases) {
        x.key(c.key, true);
        EXPECT_EQ(jkeyboard_getcurrentmodifiers(), c.bits) << c.key;
        x.key(c.key, false);
        EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 0) << c.key;
    }

    // Fractions are cut off, not rounded: 100.9 becomes 100.
    jmouse_setposition_global(100.9, 50.2);
    long px = -1, py = -1;
    jmouse_getposition_global(&px, &py);
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 50);
    jmouse_setposition_global(7, 9);
    jmouse_getposition_global(&px, nullptr);
    EXPECT_EQ(px, 7);

    // A move the toolkit has queued on its own connection (as it puts the pointer back
    // after a drag in delta mode) lands before ours, not once its loop flushes.
    juce::Desktop::setMousePosition({300, 200});
    jmouse_setposition_global(40, 30);
    // Running the loop gives a late toolkit move the chance to arrive; read at once, the position
    // could look right with 300, 200 still waiting in the queue.
    ruvtest::run_loop(50);
    jmouse_getposition_global(&px, &py);
    EXPECT_EQ(px, 40);
    EXPECT_EQ(py, 30);
}

}  // namespace
