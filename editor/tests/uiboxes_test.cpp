// The editor's small boxes: the text label's truncation to a width at character
// boundaries, its texts and attributes; the click screen calling its listener
// directly and never a freed one; and, under the private X server, a label over a
// rounded panel painted in a patcher view (pictures/label_over_panel.png).
#include "objects/ui/uiboxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "gui_display.h"
#include "patcher/boxes/clickscreen.h"
#include "patcher/view/components/box_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace editortest;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// A missing symbol gives "(none)", which keeps it apart from a label whose text is empty.
std::string text_of(object *box)
{
    symbol *s = object_attr_getsym(box, S("text"));
    return s ? s->name : "(none)";
}

// Measures in Arial bold 12, the font the truncation test gives its label. The two must stay the
// same, or the widths compared there mean nothing.
double measured(const std::string &text)
{
    t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 12);
    double w = 0, h = 0;
    jfont_text_measure(f, text.c_str(), &w, &h);
    jfont_destroy(f);
    return w;
}

// Sends text, width and suffix in the order the message takes them; the width is in the same unit
// as measured() returns.
void truncate(object *box, const char *text, long width, const char *suffix)
{
    atom av[3];
    atom_setsym(av, S(text));
    atom_setlong(av + 1, width);
    atom_setsym(av + 2, S(suffix));
    object_method_typed(box, S("setwithtruncation"), 3, av, nullptr);
}

// The patcher is a member and so is built before SetUp runs; the box classes are initialised after
// it but still before a test makes its first box.
class LabelBoxes : public ::testing::Test {
protected:
    void SetUp() override { editorboxes_initclass(); }
    ShownPatcher shown{true};
};

}  // namespace

TEST_F(LabelBoxes, TruncationKeepsTheLongestStartThatFitsWithTheSuffix)
{
    object *label =
        shown.box("@ruvclass comment @patching_rect 0. 0. 100. 20. @fontname Arial @fontsize 12 @fontface 1");
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(object_classname(label), S("comment"));
    // Two spaces and one arrow character of three bytes, so the suffix is 5 bytes long but 3
    // characters.
    const std::string arrow = "  \xe2\x96\xbe";
    struct Case {
        const char *text;
        long width;
    };
    const Case cases[] = {
        {"Class", 200},                            // fits whole
        {"Patcher with a rather long name", 80},   // shortened
        {"h\xc3\xa9ll\xc3\xb6 w\xc3\xb6rld", 40},  // cut between two-byte characters
        {"Anything", 1},                           // not even the suffix fits: the suffix alone
    };
    for (const Case &c : cases) {
        truncate(label, c.text, c.width, arrow.c_str());
        const std::string got = text_of(label);
        // Checked first because the subtraction below would wrap round to a huge position if the
        // text were shorter than the suffix.
        ASSERT_GE(got.size(), arrow.size()) << c.text;
        EXPECT_EQ(got.substr(got.size() - arrow.size()), arrow) << c.text;
        const std::string kept = got.substr(0, got.size() - arrow.size());
        // Searching backwards from position 0 can match only there, so this asks whether the text
        // begins with the kept part. An empty kept part passes, as the case of width 1 needs.
        EXPECT_EQ(std::string(c.text).rfind(kept, 0), 0u) << "a start of the text: " << got;
        // A cut inside a two-byte character would leave its first byte alone, which is not valid
        // UTF-8.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(got.c_str(), (int)got.size())) << got;
        const juce::String whole = juce::String::fromUTF8(c.text);
        // Counts characters rather than bytes: the first word of the accented case has 5
        // characters in 7 bytes, and adding "one more" must add a whole one.
        const int chars = juce::String::fromUTF8(kept.c_str()).length();
        if (chars < whole.length()) {
            // One more character would not have fitted.
            EXPECT_GT(measured(whole.substring(0, chars + 1).toStdString() + arrow), (double)c.width)
                << c.text;
        }
        // When nothing is kept, the suffix stands alone and may be wider than the limit, so the
        // upper bound applies only to results that kept some text.
        if (!kept.empty()) {
            EXPECT_LE(measured(got), (double)c.width) << got;
        }
    }
    EXPECT_EQ(text_of(shown.box("@ruvclass comment @text is")), "is");
    // With no arguments the text becomes empty, not missing, so text_of gives "" and not "(none)".
    object_method_typed(label, S("set"), 0, nullptr, nullptr);
    EXPECT_EQ(text_of(label), "");
    atom words[2];
    atom_setsym(words, S("two"));
    atom_setlong(words + 1, 2);
    // The atoms are joined with a space, the number written as text.
    object_method_typed(label, S("set"), 2, words, nullptr);
    EXPECT_EQ(text_of(label), "two 2");
    truncate(label, "x", 10, "");  // too few arguments are ignored
    // The call above left "x" with an empty suffix; this one brings a single argument and must not
    // change it.
    object_method_typed(label, S("setwithtruncation"), 1, words, nullptr);
    EXPECT_EQ(text_of(label), "x");
}

namespace {

struct Heard {
    std::string what;
    object *screen, *view;
    double x, y;
    long modifiers;
};

// One list for the whole process, so a test clears it before counting.
std::vector<Heard> &heard()
{
    static std::vector<Heard> h;
    return h;
}

// Gets the listener itself first, then the screen, the view, the point by value and the modifiers.
// The cast at registration hides this list from the compiler, so it has to match the call the
// click screen makes.
void listener_down(object *, object *screen, object *view, pt where, long modifiers)
{
    heard().push_back({"down", screen, view, where.x, where.y, modifiers});
}

void listener_up(object *, object *screen, object *view, pt where, long modifiers)
{
    heard().push_back({"up", screen, view, where.x, where.y, modifiers});
}

object *new_listener()
{
    // The initialiser of a local static runs once, so the class is registered on the first call
    // and reused afterwards.
    static ruvclass *c = [] {
        ruvclass *k = class_new("clickscreentest_listener", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_down), "clickscreen_mousedown", atomtype_cant,
                        0);
        class_addmethod(k, reinterpret_cast<method>(listener_up), "clickscreen_mouseup", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// A press or release as a box component hands it to its box.
void click(object *screen, const char *what, object *view, double x, double y, long modifiers)
{
    using Fn = void (*)(object *, object *, pt, long);
    method fn = zgetfn(screen, S(what));
    // A failed ASSERT leaves only this helper, not the test that called it; it still keeps the
    // null function from being called.
    ASSERT_NE(fn, nullptr) << what;
    reinterpret_cast<Fn>(fn)(screen, view, pt{x, y}, modifiers);
}

}  // namespace

TEST_F(LabelBoxes, AClickScreenCallsItsLiveListenerDirectly)
{
    object *screen = shown.box("@ruvclass clickscreen @patching_rect 0. 0. 100. 100.");
    ASSERT_NE(screen, nullptr);
    heard().clear();
    click(screen, "mousedown", shown.view(), 3, 4, 0);  // no listener yet
    EXPECT_TRUE(heard().empty());

    object *listener = new_listener();
    object_attr_setobj(screen, S("listener"), listener);
    click(screen, "mousedown", shown.view(), 5, 6, 17);
    click(screen, "mouseup", shown.view(), 7, 8, 0);
    // Stops the test here if a call is missing, since both entries are read by index next.
    ASSERT_EQ(heard().size(), 2u);
    EXPECT_EQ(heard()[0].what, "down");
    EXPECT_EQ(heard()[0].screen, screen);
    EXPECT_EQ(heard()[0].view, shown.view());
    EXPECT_EQ(heard()[0].x, 5);
    EXPECT_EQ(heard()[0].y, 6);
    EXPECT_EQ(heard()[0].modifiers, 17);
    EXPECT_EQ(heard()[1].what, "up");

    // The screen's attribute is not reset before the listener is freed, so the release below comes
    // while the screen was last told to use a dead object. The count must stay at 2.
    object_free(listener);
    click(screen, "mouseup", shown.view(), 1, 1, 0);
    EXPECT_EQ(heard().size(), 2u) << "a freed listener is never called";
}

TEST(GuiLabelBoxes, ALabelOverARoundedPanelPaintsItsTextAndBackgrounds)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    // These tests do not use the LabelBoxes fixture, so they initialise the box classes themselves
    // before making a box.
    editorboxes_initclass();
    ShownPatcher shown(true);
    object *panel =
        shown.box("@ruvclass panel @patching_rect 0. 0. 120. 30. @rounded 0 @bgcolor 0.37 0.38 0.39 1");
    object *label = shown.box(
        "@ruvclass comment @patching_rect 5. 4. 100. 20. @fontname Arial @fontsize 12 "
        "@textcolor 0.9 0.9 0.9 1 @bgcolor 0.8 0. 0. 1 @fontface 1 @text Patcher");
    object *rounded = shown.box("@ruvclass panel @patching_rect 0. 40. 40. 40. @rounded 20 @bgcolor 0 0 1 1");
    ASSERT_TRUE(panel && label && rounded);
    BoxComponent *pc = shown.component(panel), *lc = shown.component(label), *rc = shown.component(rounded);
    ASSERT_TRUE(pc && lc && rc);
    const juce::Image p = snapshot(pc, "label_panel");
    // Row 2 is above the label, which starts at 4, so the panel's own colour is expected there.
    EXPECT_EQ(box_pixel(p, pc, 60, 2), juce::Colour::fromFloatRGBA(0.37f, 0.38f, 0.39f, 1.0f));
    const juce::Image l = snapshot(lc, "label_over_panel");
    // Near the lower right corner of the 100 by 20 label, well past the end of its short word, so
    // only the background shows.
    EXPECT_EQ(box_pixel(l, lc, 95, 18), juce::Colour::fromFloatRGBA(0.8f, 0, 0, 1));
    int light = 0;  // text pixels: the light text colour on the red ground
    // The ground has no green and the text about 230 (0.9 of 255), so the limit of 150 leaves out
    // edge pixels that the text covers only faintly.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (box_pixel(l, lc, x, y).getGreen() > 150) ++light;
    EXPECT_GT(light, 20) << "the text is drawn";
    // A character the label's font lacks comes from a font that has it: the filled
    // arrow of a drop-down label, not the hollow box of a missing glyph.
    object *arrow = shown.box(
        "@ruvclass comment @patching_rect 0. 100. 40. 20. @fontsize 12 @fontface 1 "
        "@textcolor 1 1 1 1 @bgcolor 0 0 0 1 @text \"\xe2\x96\xbe\"");
    ASSERT_NE(arrow, nullptr);
    BoxComponent *ac = shown.component(arrow);
    ASSERT_NE(ac, nullptr);
    const juce::Image a = snapshot(ac, "label_arrow");
    // The starting values lie outside the 40 by 20 label, so the first bright pixel replaces all
    // four. With no bright pixel, right stays -1 and left 99, and the check after the loop fails.
    int left = 99, right = -1, top = 99, bottom = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (box_pixel(a, ac, x, y).getBrightness() > 0.5f) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "the arrow is drawn";
    // Looks at the middle of the arrow's bounds: a filled shape is bright there, while a hollow
    // box would be bright only along its edges.
    EXPECT_GT(box_pixel(a, ac, (left + right) / 2, (top + bottom) / 2).getBrightness(), 0.5f) << "filled";
    const juce::Image r = snapshot(rc, "label_rounded_panel");
    EXPECT_EQ(box_pixel(r, rc, 20, 20), juce::Colours::blue);
    // Even with a corner radius of only 10 this pixel would lie outside the arc, about 12 from its
    // centre, so the white ground shows through.
    EXPECT_EQ(box_pixel(r, rc, 1, 1), juce::Colours::white) << "the corner is cut round";
}

TEST(GuiLabelBoxes, APanelDrawsItsBorderAndItsGradient)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    editorboxes_initclass();
    ShownPatcher shown(true);
    object *panel = shown.box(
        "@ruvclass panel @patching_rect 0. 0. 60. 60. @rounded 0 @mode 1 @grad1 1 0 0 1 @grad2 0 0 1 1 "
        "@border 4 @bordercolor 0 1 0 1");
    ASSERT_NE(panel, nullptr);
    BoxComponent *pc = shown.component(panel);
    ASSERT_NE(pc, nullptr);
    const juce::Image p = snapshot(pc, "panel_border_gradient");
    // Column 1 is inside the border, which takes columns 0 to 3 of the panel.
    EXPECT_EQ(box_pixel(p, pc, 1, 30), juce::Colours::lime) << "the border";
    // Both points lie just inside the 4 wide border, a tenth of the height from either end. The
    // colours are already slightly mixed there, about 230 of one and 25 of the other, so limits
    // are checked instead of exact colours.
    const juce::Colour top = box_pixel(p, pc, 30, 6), bottom = box_pixel(p, pc, 30, 54);
    EXPECT_GT(top.getRed(), 200) << "grad1 at the top";
    EXPECT_LT(top.getBlue(), 55);
    EXPECT_GT(bottom.getBlue(), 200) << "grad2 at the bottom";
    EXPECT_LT(bottom.getRed(), 55);
}
