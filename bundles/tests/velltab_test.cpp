// The tab box of the widget bundle, loaded by class name: its layouts checked through
// clicks at the tab edges (equal widths, proportional widths, Vell Mode, several
// lines), what its outlets send for messages, keys, clicks and drags, the blink of
// Button Mode on the test's scheduler, enums it cannot lay out, its painting and
// pictures read back from image surfaces, and saving and reopening.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "console_capture.h"
#include "ruv/dictionary.h"
#include "ruv/jfont.h"
#include "ruv/json.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "vellpictures_support.h"

namespace {

using namespace velltest;

// Tests vell.tab boxes mainly through their behaviour: a point is clicked and the index leaving
// outlet 0 tells which tab lies there, so layouts are checked without reading any geometry. A
// choice is heard as three texts, the normalised value from outlet 2, the item from outlet 1 and
// the index from outlet 0. Recorders have to be attached before the first click, since clicked()
// reads its answer from them. Tables of cases cover layouts, messages and state colours; the
// remaining tests cover changing enums, drags, blinking on a scheduler stepped by advance(),
// pictures and documents. Several tests also capture the console, to check the errors posted and
// how often.
class VellTab : public VellPictureWidgets {
protected:
    object *tab(double w, double h, const std::string &extra = "") { return make("vell.tab", w, h, extra); }
    // The index a click at the point chose, or -1 when it chose nothing.
    long clicked(object *box, double x, double y)
    {
        // Throws away what was heard before, so an earlier choice cannot be taken for the result
        // of this click.
        heard();
        mouse(box, "mousedown", x, y);
        mouse(box, "mouseup", x, y);
        long index = -1;
        // The prefix keeps out the item outlet, which can send an int of its own as "o1 int". The
        // prefix is 7 characters long, so "o0 int 12" gives 12. If there were several, the last
        // one would count.
        for (const std::string &line : heard())
            if (line.rfind("o0 int ", 0) == 0) index = std::stol(line.substr(7));
        return index;
    }
};

// ---- layouts through clicks at the tab edges -------------------------------------------

struct Hit {
    double x, y;
    long index;  // -1: between tabs
};

struct LayoutCase {
    const char *label;
    double width, height;
    std::string attributes;
    // An empty text leaves the enum alone, so the box keeps the three items it is made with.
    std::string items;  // "" keeps one two three
    std::vector<Hit> hits;
};

class VellTabLayouts : public VellTab, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(VellTabLayouts, ClicksAtTheEdgesChooseTheTabsThere)
{
    const LayoutCase &c = GetParam();
    object *box = tab(c.width, c.height, c.attributes);
    ASSERT_NE(box, nullptr);
    if (!c.items.empty()) set_enum(box, c.items);
    record(box);
    // The hits share one box, so the selection carries over from one to the next. The first layout
    // chooses index 0 twice in a row, at 1.5 and at 31.8, which also needs a click on the selected
    // tab to send again.
    for (const Hit &h : c.hits)
        EXPECT_EQ(clicked(box, h.x, h.y), h.index) << c.label << " at " << h.x << ", " << h.y;
}

// Equal cells of 33.3 less 1.5 on both sides put the first tab at 1.5 to 31.8 and the second at
// 34.8 to 65.2. A spacing of 20 takes 5 from each side instead: 5 to 28.3. In Vell Mode, 103 less
// two margins of 2 and three gaps of 5 leaves 84, or four columns of 21. At 105 the remaining 86
// gives 22, 22, 21 and 21, so the columns start at 2, 29, 56 and 82.
INSTANTIATE_TEST_SUITE_P(Edges, VellTabLayouts,
                         ::testing::Values(
                             // Cells of 33.3: each tab keeps 1.5 of its cell on every side.
                             LayoutCase{"equal widths on one line",
                                        100,
                                        20,
                                        "@multiline 0",
                                        "",
                                        {{1.4, 10, -1},
                                         {1.5, 10, 0},
                                         {31.8, 10, 0},
                                         {32, 10, -1},
                                         {34.9, 10, 1},
                                         {65.1, 10, 1},
                                         {68.2, 10, 2},
                                         {98.5, 10, 2},
                                         {98.6, 10, -1},
                                         {50, 1.4, -1},
                                         {50, 1.5, 1},
                                         {50, 18.5, 1},
                                         {50, 18.6, -1}}},
                             LayoutCase{"wider spacing keeps a quarter of it on each side",
                                        100,
                                        20,
                                        "@multiline 0 @spacing_x 20",
                                        "",
                                        {{4.9, 10, -1}, {5, 10, 0}, {28.3, 10, 0}, {28.4, 10, -1}}},
                             // Wa 99: columns of 21 with gaps of 5 and nothing left over.
                             LayoutCase{"Vell Mode, 103 wide",
                                        103,
                                        20,
                                        "@vellmode 1 @multiline 0",
                                        "a b c d",
                                        {{1.9, 10, -1},
                                         {2, 10, 0},
                                         {23, 10, 0},
                                         {23.1, 10, -1},
                                         {28, 10, 1},
                                         {101, 10, 3},
                                         {101.1, 10, -1},
                                         {10, 1.9, -1},
                                         {10, 18, 0},
                                         {10, 18.1, -1}}},
                             // Wa 101: two pixels left over go to the first two columns.
                             LayoutCase{"Vell Mode, 105 wide",
                                        105,
                                        20,
                                        "@vellmode 1 @multiline 0",
                                        "a b c d",
                                        {{24, 10, 0},
                                         {24.1, 10, -1},
                                         {29, 10, 1},
                                         {51, 10, 1},
                                         {51.1, 10, -1},
                                         {56, 10, 2},
                                         {77, 10, 2},
                                         {77.1, 10, -1},
                                         {82, 10, 3},
                                         {103, 10, 3}}},
                             LayoutCase{"proportional widths: one narrow letter beside five wide ones",
                                        100,
                                        20,
                                        "@mode 1 @multiline 0",
                                        "i WWWWW",
                                        {{10, 10, 0}, {40, 10, 1}, {98.5, 10, 1}, {98.6, 10, -1}}},
                             LayoutCase{"a spacing mode other than the two lays out nothing",
                                        100,
                                        20,
                                        "@mode 2 @multiline 0",
                                        "",
                                        {{15, 10, -1}, {50, 10, -1}}}));

TEST_F(VellTab, TabsTakeAsManyLinesAsTheHeightAllows)
{
    // Room for three lines of letters: 7 items stay on one line, 4 take two lines of 2.
    const double mh = letter_height();
    ASSERT_GT(mh, 0);
    // Half a line more than three, so rounding down cannot cost the third line.
    const double h = std::floor(3.5 * mh);
    object *seven = tab(100, h, "");
    ASSERT_NE(seven, nullptr);
    set_enum(seven, "a b c d e f g");
    record(seven);
    // The two clicks are at different heights but both find a tab of the same line, so a single
    // line fills the whole height. Cell 1 runs from 14.3 to 28.6, and cell 6 from 85.7 to 100.
    EXPECT_EQ(clicked(seven, 25, h * 0.75), 1) << "one line of cells 14.3 wide";
    EXPECT_EQ(clicked(seven, 95, h * 0.25), 6);

    object *four = tab(100, h, "");
    ASSERT_NE(four, nullptr);
    set_enum(four, "a b c d");
    record(four);
    // Items fill the first line from left to right before the second starts, so index 2 is at the
    // lower left.
    EXPECT_EQ(clicked(four, 25, h * 0.25), 0);
    EXPECT_EQ(clicked(four, 75, h * 0.25), 1);
    EXPECT_EQ(clicked(four, 25, h * 0.75), 2);
    EXPECT_EQ(clicked(four, 75, h * 0.75), 3);
    EXPECT_EQ(clicked(four, 25, h / 2), -1) << "between the lines";

    // The lines shown are kept per view.
    t_jsurface *s = paint(four);
    // The count is stored for the view that was painted; the presentation has not been painted yet
    // and still reads 0.
    EXPECT_EQ(object_attr_getlong(four, S("num_lines_patching")), 2);
    EXPECT_EQ(object_attr_getlong(four, S("num_lines_presentation")), 0);
    // From here on the same view paints as a presentation, so the next paint writes the other
    // count.
    view()->presentation = 1;
    object_attr_setlong(four, S("multiline"), 0);
    t_jsurface *p = paint(four);
    EXPECT_EQ(object_attr_getlong(four, S("num_lines_presentation")), 1);
    write_png(s, "velltab_two_lines");
    jgraphics_surface_destroy(s);
    jgraphics_surface_destroy(p);
}

TEST_F(VellTab, MoreThanSixtyFourItemsAreCutOnEveryLayout)
{
    ConsoleCapture cap;
    object *box = tab(6400, 20, "@multiline 0");
    ASSERT_NE(box, nullptr);
    // Sixty-five items, t0 to t64, one more than the tab shows.
    std::string items;
    for (int i = 0; i < 65; ++i) items += "t" + std::to_string(i) + " ";
    set_enum(box, items);
    record(box);
    // The last cell shown covers 6300 to 6400. If the width were divided among 65 cells, the same
    // point would fall into cell 64.
    EXPECT_EQ(clicked(box, 6350, 10), 63) << "cells of 100 for the 64 tabs shown, not 98.5 for 65";
    t_jsurface *s = paint(box);
    jgraphics_surface_destroy(s);
    const std::string cut = "65, that's a lot of tabs! Truncating to 64.";
    // Laying out posts the message, not setting the enum. The mousedown and mouseup of the click
    // together post it once.
    EXPECT_EQ(cap.texts(1), (Texts{cut, cut})) << "one for the click, one for the paint";
}

TEST_F(VellTab, AnEnumItCannotLayOutPaintsNothingAndIgnoresClicks)
{
    ConsoleCapture cap;
    object *box = tab(100, 20, "@multiline 0");
    ASSERT_NE(box, nullptr);
    record(box);
    // With the parameter switched off there is no enum to lay out. The click and the paint each
    // run into this, and each posts its own error.
    object_attr_setlong(box, S("parameter_enable"), 0);
    EXPECT_EQ(clicked(box, 15, 10), -1);
    t_jsurface *s = paint(box);
    EXPECT_TRUE(near(pixel(s, 15, 10), jrgba{1, 1, 1, 1}, 0.02)) << "nothing painted over the white";
    jgraphics_surface_destroy(s);
    EXPECT_EQ(cap.texts(1), (Texts{"Something bad happend, don't know why but...",
                                   "Something bad happend, don't know why but..."}));
}

// ---- messages -------------------------------------------------------------------------

struct MessageCase {
    const char *label;
    std::string attributes;
    Texts messages;
    Texts expected;
    // The value held at the end. It is checked apart from the outlets because silent messages
    // change it without sending anything.
    double value;
};

class VellTabMessages : public VellTab, public ::testing::WithParamInterface<MessageCase> {};

// Turns the two made-up names key_up and key_down into calls of the box's key handler, and sends
// everything else as message text. This way keys and messages can be mixed in one list and keep
// their order.
void deliver(object *box, const std::string &m)
{
    if (m == "key_up" || m == "key_down") {
        using key_fn = long (*)(object *, object *, long, long, long);
        auto fn = reinterpret_cast<key_fn>(zgetfn(box, S("key")));
        ASSERT_NE(fn, nullptr);
        // The handler gets no view and must return 0 for both arrows, even where it does nothing,
        // as in Button Mode.
        EXPECT_EQ(fn(box, nullptr, m == "key_up" ? VELL_KEY_UP : VELL_KEY_DOWN, 0, 0), 0);
    } else {
        send(box, m);
    }
}

TEST_P(VellTabMessages, SendTheNormalisedValueTheItemThenTheIndex)
{
    const MessageCase &c = GetParam();
    ConsoleCapture cap;
    object *box = tab(100, 20, c.attributes);
    ASSERT_NE(box, nullptr);
    record(box);
    for (const std::string &m : c.messages) deliver(box, m);
    EXPECT_EQ(heard(), c.expected) << c.label;
    EXPECT_EQ(common(box)->value.load(), c.value) << c.label;
    // No case may post an error, and that includes the symbol that matches no item.
    EXPECT_EQ(cap.texts(1), Texts{}) << c.label;
}

// Outlet 2 sends index / (items - 1), so three items give 0, 0.5 and 1. A float of 7 is clipped to
// index 2. After setsymbol three, the unknown item four leaves the value at 2 and sends nothing.
// The third down arrow is already on the last tab and sends index 2 again without wrapping round.
// With the box inactive, the key is ignored but int 2 still gets through.
INSTANTIATE_TEST_SUITE_P(
    Values, VellTabMessages,
    ::testing::Values(
        MessageCase{"int and float select by index, clipped to the items",
                    "",
                    {"int 1", "float 7"},
                    {"o2 float 0.5", "o1 two", "o0 int 1", "o2 float 1", "o1 three", "o0 int 2"},
                    2},
        MessageCase{"set selects silently, bang and outputvalue send",
                    "",
                    {"set 2", "bang", "outputvalue"},
                    {"o2 float 1", "o1 three", "o0 int 2", "o2 float 1", "o1 three", "o0 int 2"},
                    2},
        MessageCase{"symbols select by item",
                    "",
                    {"symbol two", "setsymbol three", "symbol four"},
                    {"o2 float 0.5", "o1 two", "o0 int 1"},
                    2},
        MessageCase{"the down arrow selects the next tab, the up arrow the previous",
                    "",
                    {"key_down", "key_down", "key_down", "key_up"},
                    {"o2 float 0.5", "o1 two", "o0 int 1", "o2 float 1", "o1 three", "o0 int 2", "o2 float 1",
                     "o1 three", "o0 int 2", "o2 float 0.5", "o1 two", "o0 int 1"},
                    1},
        MessageCase{"Button Mode takes no arrows", "@button 1", {"key_down"}, {}, 0},
        MessageCase{"a disabled tab sends only when forced",
                    "@active 0",
                    {"key_down", "int 2"},
                    {"o2 float 1", "o1 three", "o0 int 2"},
                    2},
        MessageCase{"assign sends", "", {"assign 1"}, {"o2 float 0.5", "o1 two", "o0 int 1"}, 1}));

// The item outlet sends what the current items say, however they were changed: through
// the box's mirror of the range or on the parameter itself, items that read as numbers
// going out as numbers.
TEST_F(VellTab, TheItemSentFollowsEveryNewEnum)
{
    ConsoleCapture cap;
    object *box = tab(100, 20);
    ASSERT_NE(box, nullptr);
    record(box);
    // Changes the enum on the parameter object and goes round the attribute of the box, so the box
    // has to notice a change that it did not make itself.
    auto on_parameter = [&](const char *items) {
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, items), RUV_ERR_NONE);
        object *p = object_parameter_getparameter(box);
        ASSERT_NE(p, nullptr);
        object_attr_setvalueof(p, S("parameter_enum"), ac, av);
        sysmem_freeptr(av);
    };
    struct Step {
        std::function<void()> change;
        const char *message;
        Texts expected;
    };
    // The steps build on each other: an empty change keeps the enum of the step before. Index 1
    // shows the new item count as well, going out as 0.5 of three items, 1 of two and 0.333333 of
    // four.
    const Step steps[] = {
        {[] {}, "int 1", {"o2 float 0.5", "o1 two", "o0 int 1"}},
        {[&] { set_enum(box, "1 2.5 x"); }, "int 0", {"o2 float 0", "o1 int 1", "o0 int 0"}},
        {[] {}, "int 1", {"o2 float 0.5", "o1 float 2.5", "o0 int 1"}},
        {[] {}, "int 2", {"o2 float 1", "o1 x", "o0 int 2"}},
        {[&] { set_enum(box, "solo duo"); }, "int 1", {"o2 float 1", "o1 duo", "o0 int 1"}},
        {[&] { on_parameter("red green blue yellow"); },
         "int 1",
         {"o2 float 0.333333", "o1 green", "o0 int 1"}},
    };
    for (const Step &step : steps) {
        step.change();
        // Drops anything the change of the enum may have sent, so only the answer to the message
        // is compared.
        heard();
        send(box, step.message);
        EXPECT_EQ(heard(), step.expected) << step.message;
    }
    EXPECT_EQ(cap.texts(1), Texts{});
}

TEST_F(VellTab, ASymbolMessageWithANumberPostsAnError)
{
    ConsoleCapture cap;
    object *box = tab(100, 20);
    ASSERT_NE(box, nullptr);
    record(box);
    // The argument is read as an int, not as text, so it is refused before any item is chosen: one
    // error and no output.
    send(box, "symbol 3");
    EXPECT_EQ(heard(), Texts{});
    EXPECT_EQ(cap.texts(1), Texts{"symbol expects a symbol as argument."});
}

TEST_F(VellTab, ADragAcrossSelectsEachTabEntered)
{
    object *box = tab(100, 20, "@multiline 0");
    ASSERT_NE(box, nullptr);
    record(box);
    // The press already selects the first tab. The move to 20 stays inside it and sends nothing,
    // and 33 falls into the gap between 31.8 and 34.8 and keeps the selection. Moving to 50 and 85
    // enters the other two tabs, and the release adds nothing.
    mouse(box, "mousedown", 15, 10);
    mouse(box, "mousedrag", 20, 10);
    mouse(box, "mousedrag", 33, 10);  // between tabs
    mouse(box, "mousedrag", 50, 10);
    mouse(box, "mousedrag", 85, 10);
    mouse(box, "mouseup", 85, 10);
    EXPECT_EQ(heard(), (Texts{"o2 float 0", "o1 one", "o0 int 0", "o2 float 0.5", "o1 two", "o0 int 1",
                              "o2 float 1", "o1 three", "o0 int 2"}));
}

// ---- Button Mode -----------------------------------------------------------------------

TEST_F(VellTab, InButtonModeTheChosenTabLightsForTheBlinkTime)
{
    object *box = tab(100, 20, "@multiline 0 @button 1 @blinktime 40");
    ASSERT_NE(box, nullptr);
    // Paints again on every call, so the answer is the state at this moment of the test's clock.
    // The x values used, 5, 40 and 70, lie near the left edges of the three tabs, away from the
    // middle where the text is.
    auto shown = [&](long x) {
        t_jsurface *s = paint(box);
        const jrgba c = pixel(s, x, 10);
        jgraphics_surface_destroy(s);
        return near(c, palette("control_selection"), 0.02);
    };
    EXPECT_FALSE(shown(5)) << "nothing lights before a choice";
    mouse(box, "mousedown", 50, 10);
    mouse(box, "mouseup", 50, 10);
    EXPECT_TRUE(shown(40));
    // The clock stands still between calls of advance(), so the edge can be tested exactly: lit at
    // 39 of the 40 milliseconds, dark at 40.
    advance(39);
    EXPECT_TRUE(shown(40));
    advance(1);
    EXPECT_FALSE(shown(40));
    // Selects the third tab without lighting it, which shows that in Button Mode a selection alone
    // is not painted.
    send(box, "set 2");
    EXPECT_FALSE(shown(70)) << "set neither sends nor arms";
    send(box, "int 0");
    EXPECT_TRUE(shown(5));
    // Leaves Button Mode while the blink of int 0 is still running. The 100 milliseconds that
    // follow take it past its end, and the tab must stay lit all the same.
    object_attr_setlong(box, S("button"), 0);
    advance(100);
    EXPECT_TRUE(shown(5)) << "outside Button Mode the selection always shows";
    EXPECT_EQ(object_attr_getlong(box, S("blinktime")), 40);
    // Below the minimum, so 20 is stored. The 40 given when the box was made was read back
    // unchanged just before.
    object_attr_setlong(box, S("blinktime"), 5);
    EXPECT_EQ(object_attr_getlong(box, S("blinktime")), 20) << "blink times are clipped";
}

// ---- painting -----------------------------------------------------------------------------

struct PaintCase {
    const char *label;
    std::string attributes;
    long x;
    const char *entry;  // "": the white behind the box
};

class VellTabPaint : public VellTab, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(VellTabPaint, TabsTakeTheColoursOfTheirState)
{
    const PaintCase &c = GetParam();
    object *box = tab(100, 20, "@multiline 0 " + c.attributes);
    ASSERT_NE(box, nullptr);
    // Selects the second tab silently, so x 50 probes the selected tab, 15 and 85 the others and
    // 33 the gap.
    send(box, "set 1");
    t_jsurface *s = paint(box);
    // Row 4 is inside the tab but above its text, so a letter cannot change the colour that is
    // read.
    const jrgba got = pixel(s, c.x, 4);
    const jrgba want = *c.entry ? palette(c.entry) : jrgba{1, 1, 1, 1};
    EXPECT_TRUE(near(got, want, 0.02)) << c.label << ": " << describe(got);
    jgraphics_surface_destroy(s);
}

// Appearance 1 and the inactive state must each replace the normal colours, and Vell Mode must
// keep the normal colour of a selection.
INSTANTIATE_TEST_SUITE_P(
    States, VellTabPaint,
    ::testing::Values(PaintCase{"the selected tab", "", 50, "control_selection"},
                      PaintCase{"another tab", "", 85, "control_bg"},
                      PaintCase{"between the tabs", "", 33, ""},
                      PaintCase{"selected, disabled", "@active 0", 50, "control_zombie"},
                      PaintCase{"selected in LCD", "@appearance 1", 50, "lcd_control_fg"},
                      PaintCase{"another in LCD", "@appearance 1", 15, "lcd_bg"},
                      PaintCase{"Vell Mode selected", "@vellmode 1", 50, "control_selection"}));

// Each layout, also as a picture, with the second tab chosen: the colours along the
// tops of the tabs, above their texts, show where each layout puts them.
TEST_F(VellTab, EachLayoutDrawsItsTabsWhereItLaysThemOut)
{
    struct Probe {
        double x;
        const char *entry;  // empty: the background between tabs
    };
    // In a box 120 wide the equal cells are 40 wide, so 40 and 80 fall into gaps from 1.5 before
    // to 1.5 after the cell edge. In Vell Mode, 120 less 4 for margins and 15 for gaps leaves 101,
    // so the columns are 26, 25, 25 and 25 wide: the first ends at 28, the second runs from 33 to
    // 58 and the third from 63 to 88.
    const struct {
        const char *name, *attributes, *items;
        double y;
        std::vector<Probe> probes;
    } cases[] = {
        {"velltab_equal",
         "@multiline 0",
         "one two three",
         4,
         {{20, "control_bg"}, {40, ""}, {60, "control_selection"}, {80, ""}, {100, "control_bg"}}},
        // The wide item takes most of the width: its tab reaches far left of the middle third.
        {"velltab_proportional",
         "@multiline 0 @mode 1",
         "i WWWWW mm",
         4,
         {{7, "control_bg"}, {30, "control_selection"}, {60, "control_selection"}, {108, "control_bg"}}},
        // Four cells 25 or 26 wide, 5 apart, inside a margin of 2.
        {"velltab_vellmode",
         "@vellmode 1 @multiline 0",
         "a b c d",
         5,
         {{0, ""}, {15, "control_bg"}, {30, ""}, {45, "control_selection"}, {75, "control_bg"}}},
        {"velltab_lcd",
         "@appearance 1 @multiline 0",
         "one two three",
         4,
         {{20, "lcd_bg"}, {60, "lcd_control_fg"}, {100, "lcd_bg"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        object *box = tab(120, 24, c.attributes);
        ASSERT_NE(box, nullptr);
        // The items come before the selection, so index 1 is chosen among the items of this case
        // and not among the default ones.
        set_enum(box, c.items);
        send(box, "set 1");
        t_jsurface *s = paint(box);
        write_png(s, c.name);
        for (const Probe &p : c.probes) {
            const jrgba got = pixel(s, static_cast<long>(p.x), static_cast<long>(c.y));
            // An empty entry stands for the white behind the box: gaps and margins are not painted
            // at all.
            const jrgba want = *p.entry ? palette(p.entry) : jrgba{1, 1, 1, 1};
            EXPECT_TRUE(near(got, want, 0.05)) << "at " << p.x << ": " << describe(got);
        }
        jgraphics_surface_destroy(s);
    }
}

// ---- pictures ------------------------------------------------------------------------------

TEST_F(VellTab, PicturesReplaceTheItemTexts)
{
    ConsoleCapture cap;
    object *box = tab(100, 20,
                      "@multiline 0 @mode 1 @usepicture 1 @pictures vellpicture_red.png vellpicture_blue.svg "
                      "vellpicture_missing.png");
    ASSERT_NE(box, nullptr);
    // Mode 1 was asked for, but with pictures in use the box sets it back to 0, since there are no
    // item texts to measure.
    EXPECT_EQ(object_attr_getlong(box, S("mode")), 0) << "pictures take equal widths";
    EXPECT_EQ(cap.texts(1), Texts{"can't find vellpicture_missing.png"});
    t_jsurface *s = paint(box);
    // The first surface is already painted and keeps the original colours, so the two can be
    // compared after the attribute has changed.
    object_attr_setlong(box, S("remapsvgcolors"), 1);
    t_jsurface *remapped = paint(box);
    // The PNG and the SVG appear in their own colours, at the centres of the first and second tab.
    // The third name was not found, so its tab shows the plain body without a picture.
    EXPECT_TRUE(near(pixel(s, 15, 10), jrgba{1, 0, 0, 1}, 0.02)) << describe(pixel(s, 15, 10));
    EXPECT_TRUE(near(pixel(s, 50, 10), jrgba{0, 0, 1, 1}, 0.02)) << describe(pixel(s, 50, 10));
    EXPECT_TRUE(near(pixel(s, 85, 10), palette("control_bg"), 0.02))
        << "the missing picture's tab keeps its body";
    // With remapping on, the blue of the SVG is replaced by a palette colour.
    EXPECT_TRUE(near(pixel(remapped, 50, 10), palette("control_fg_off"), 0.02))
        << describe(pixel(remapped, 50, 10));
    write_png(s, "velltab_pictures");
    jgraphics_surface_destroy(s);
    jgraphics_surface_destroy(remapped);
}

TEST_F(VellTab, AtMostSixtyFourPictures)
{
    object *box = tab(100, 20);
    ASSERT_NE(box, nullptr);
    // One name too many, p0 to p64. The list must be cut at its end, which leaves p63 as the last
    // name.
    std::vector<atom> names(65);
    for (int i = 0; i < 65; ++i) atom_setsym(&names[i], S(("p" + std::to_string(i) + ".png").c_str()));
    object_attr_setvalueof(box, S("pictures"), 65, names.data());
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box, S("pictures"), &ac, &av), 0);
    EXPECT_EQ(ac, 64);
    // Guards the index: with fewer than 64 atoms returned, av + 63 would lie outside the array.
    if (ac == 64) {
        EXPECT_EQ(atom_getsym(av + 63), S("p63.png"));
    }
    sysmem_freeptr(av);
}

// ---- documents ---------------------------------------------------------------------------

TEST_F(VellTab, SettingsSurviveSavingAndReopening)
{
    // Pictures are named but usepicture is 0, since using them would set mode back to 0. A plain
    // tab breaks into several lines and is not in Button Mode, so losing multiline or button on
    // the way would show.
    object *box = tab(120, 40,
                      "@button 1 @blinktime 300 @mode 1 @multiline 0 @spacing_x 9 @appearance 1 @rounded 3 "
                      "@usepicture 0 @pictures vellpicture_red.png");
    ASSERT_NE(box, nullptr);
    dictionary *whole = dictionary_new();
    // Saves the whole patcher, not just the box, so the text has the form that reopening expects.
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, whole), RUV_ERR_NONE);
    jsonwriter *w = jsonwriter_new();
    ASSERT_EQ(jsonwriter_writedictionary(w, whole), 0);
    ruv_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    // The text is copied into a string before the writer is freed. Without output the string is
    // empty, and the reopening below reports the failure.
    const std::string saved = out && *out ? std::string(*out) : std::string();
    object_free(w);
    object_free(whole);

    jpatcher *reopened = ruvbench::patcher_from_text(saved);
    ASSERT_NE(reopened, nullptr) << saved;
    sched_dequeue();
    object *back = jpatcher_get_firstobject(reinterpret_cast<object *>(reopened));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getlong(back, S("button")), 1);
    EXPECT_EQ(object_attr_getlong(back, S("blinktime")), 300);
    EXPECT_EQ(object_attr_getlong(back, S("mode")), 1);
    EXPECT_EQ(object_attr_getlong(back, S("multiline")), 0);
    EXPECT_EQ(object_attr_getfloat(back, S("spacing_x")), 9);
    EXPECT_EQ(object_attr_getlong(back, S("appearance")), 1);
    EXPECT_EQ(object_attr_getfloat(back, S("rounded")), 3);
    // Starts as null, so the comparison fails cleanly if no name is written into it.
    symbol *pictures[1] = {nullptr};
    EXPECT_EQ(object_attr_getsym_array(back, S("pictures"), 1, pictures), 1);
    EXPECT_EQ(pictures[0], S("vellpicture_red.png"));
    object_free(reopened);
}

TEST_F(VellTab, AReopenedTabTakesItsItemsFromTheDocument)
{
    const std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"ruvclass\": "
        "\"vell.tab\", \"patching_rect\": [10, 10, 100, 20], \"multiline\": 0, "
        "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_enum\": [\"red\", \"green\", "
        "\"blue\"]}}}}], "
        "\"lines\": []}}";
    jpatcher *p = ruvbench::patcher_from_text(text);
    ASSERT_NE(p, nullptr);
    sched_dequeue();
    object *box = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(box, nullptr);
    // The items of the document replace the default ones, and no attribute is set from the test to
    // help.
    EXPECT_EQ(enum_of(box), "red green blue");
    record(box);
    // The click goes to the third tab, 68.2 to 98.5, which shows that the layout uses the restored
    // items and that the parameter takes the new index.
    EXPECT_EQ(clicked(box, 85, 10), 2);
    EXPECT_EQ(common(box)->value.load(), 2);
    object_free(p);
}

}  // namespace
