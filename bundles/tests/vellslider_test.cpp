// The slider of the widget bundle, loaded by class name: its sizes in both
// orientations, the attributes the inspector offers, clicks that jump or only start
// a drag, drags in both orientations and with steps, the double click on the thumb,
// its painting at points (as pictures too) and its settings through saving and
// reopening.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/typedcall.h"
#include "vell_test_support.h"
#include "vellwidgets_fixture.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

// Sends vell.slider boxes the messages a view would send and checks their outlets, rectangles,
// attributes and pixels. SetUp registers the class name and measures the height of a letter; track
// ends and box heights are computed from that height, so the expectations follow the font in use.
// A test usually makes a box, gives it a starting value, attaches recorders and then sends mouse
// messages. heard() hands back the outlet texts since its last call, the normalised value from
// outlet 1 ahead of the real one from outlet 0. Clicks and drags run as parameterised tables,
// while painting is probed at single pixels of an image surface.
class VellSlider : public VellPatcher {
protected:
    void SetUp() override
    {
        VellPatcher::SetUp();
        // Ties the class name to the vellwidgets bundle. It has to happen before the first
        // slider(), which names the class only inside its text.
        nametab_add(S("vell.slider"), S("vellwidgets"), nullptr, 0);
        mh_ = letter_size().second;
    }
    // The rect is text in the order x, y, width, height. The default of 39 by 95 is what top() and
    // bottom() count on, and it puts the centre line at 19.5, the x used by the click tests.
    object *slider(const std::string &extra = "", const char *rect = "10 10 39 95")
    {
        return newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                 "@ruvclass vell.slider @patching_rect %s %s", rect, extra.c_str());
    }
    // Looks the handler up by message name and calls it through a typed pointer, so the argument
    // list must match mouse_fn exactly. Coordinates are relative to the box, not to the patcher.
    void mouse(object *box, const char *message, double x, double y, long modifiers = 0)
    {
        using mouse_fn = void (*)(object *, object *, double, double, long);
        auto fn = reinterpret_cast<mouse_fn>(zgetfn(box, S(message)));
        // A failed ASSERT leaves this helper but not the test that called it: a missing handler is
        // reported and not called, and the test runs on.
        ASSERT_NE(fn, nullptr) << message;
        fn(box, reinterpret_cast<object *>(view()), x, y, modifiers);
    }
    static rect box_rect(object *box, const char *which = "patching_rect")
    {
        // Zeroed first, so a rectangle that is not filled in reads as 0 by 0 and fails the size
        // checks.
        rect r{};
        jbox_get_rect_for_sym(box, S(which), &r);
        return r;
    }
    // Reads the field of the jbox directly. After a mousedown, 1 means that a drag follows and 0
    // that the click missed.
    static long dragging(object *box) { return reinterpret_cast<jbox *>(box)->mousedragdelta; }
    // The vertical track of a slider 95 high with name and value shown.
    double top() const { return 6 + mh_; }
    // Holds only for a box 95 high with both text lines. With letters 12 high the track would run
    // from 18 to 77, which is 59 pixels.
    double bottom() const { return 95 - 6 - mh_; }
    double mh_ = 0;
};

// ---- sizes and attributes -----------------------------------------------------------

TEST_F(VellSlider, SizesInBothOrientations)
{
    // A horizontal slider needs 16 beside its name line; the value line adds its own height and a
    // gap of 2. With letters 12 high that makes 28 and 42.
    const double named = std::round(mh_ + 16), full = std::round(mh_ + 16 + 2 + mh_);
    struct Case {
        const char *extra;
        double w, h;
        double width, height;
    };
    // Vertical sizes round up, so 60.5 by 120.2 becomes 61 by 121, and have a minimum of 18 by 50.
    // Negative, NAN and infinite sizes fall back to that minimum. Across, the width has a minimum
    // of 50, and the height asked for is ignored: it follows from the lines shown.
    for (const Case &c :
         {Case{"", 10, 20, 18, 50}, Case{"", 60.5, 120.2, 61, 121}, Case{"", NAN, INFINITY, 18, 50},
          Case{"", -4, 0, 18, 50}, Case{"@orientation 1 @showname 0 @shownumber 0", 30, 80, 50, 18},
          Case{"@orientation 1 @shownumber 0", 120, 3, 120, named},
          Case{"@orientation 1", 120, 300, 120, full}, Case{"@orientation 1", NAN, -1, 50, full}}) {
        object *box = slider(c.extra);
        ASSERT_NE(box, nullptr) << c.extra;
        rect r{0, 0, c.w, c.h};
        // oksize changes the rectangle in place, so r is both the request and the answer.
        object_method(box, S("oksize"), box, &r, S("patching_rect"));
        EXPECT_EQ(r.width, c.width) << c.extra << " " << c.w << " x " << c.h;
        EXPECT_EQ(r.height, c.height) << c.extra << " " << c.w << " x " << c.h;
    }
    // Made at the default size; orientations out of range clamp.
    object *box = newobject_sprintf(reinterpret_cast<object *>(patcher_), "@ruvclass vell.slider");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_rect(box).width, 39);
    EXPECT_EQ(box_rect(box).height, 95);
    // Given as floats to show the conversion too: 5 clamps to 1, -2 clamps to 0, and 0.5 loses its
    // fraction and becomes 0.
    for (auto [given, stored] : {std::pair{5.0, 1L}, std::pair{-2.0, 0L}, std::pair{0.5, 0L}}) {
        atom a;
        atom_setfloat(&a, given);
        object_attr_setvalueof(box, S("orientation"), 1, &a);
        EXPECT_EQ(object_attr_getlong(box, S("orientation")), stored) << given;
    }
}

TEST_F(VellSlider, AHorizontalSliderTakesTheHeightOfItsLinesInBothViews)
{
    // Both views start at heights that do not depend on the font, 40 and 60, so the box itself has
    // to correct the two rectangles when it is made.
    object *box = slider("@orientation 1 @presentation 1 @presentation_rect 5 5 140 60", "10 10 120 40");
    ASSERT_NE(box, nullptr);
    const double full = std::round(2 * mh_ + 18), named = std::round(mh_ + 16);
    EXPECT_EQ(box_rect(box).height, full);
    EXPECT_EQ(box_rect(box, "presentation_rect").height, full);
    // Changing the attribute must resize both rectangles at once, not only the one of the view in
    // use.
    object_attr_setlong(box, S("shownumber"), 0);
    EXPECT_EQ(box_rect(box).height, named);
    EXPECT_EQ(box_rect(box, "presentation_rect").height, named);
    EXPECT_EQ(box_rect(box).width, 120) << "the widths stay";
    EXPECT_EQ(box_rect(box, "presentation_rect").width, 140);
    EXPECT_EQ(object_attr_getlong(jbox_get_textfield(box), S("visible")), 0) << "the value line is hidden";
    object_attr_setlong(box, S("showname"), 0);
    // With both lines hidden the height is the bare 18, the same minimum that oksize gives.
    EXPECT_EQ(box_rect(box).height, 18);
    // Back to vertical the box keeps its size.
    object_attr_setlong(box, S("orientation"), 0);
    // A height of 18 is under the vertical minimum of 50, so switching the orientation does not
    // apply the size limits by itself.
    EXPECT_EQ(box_rect(box).height, 18);
}

TEST_F(VellSlider, TheInspectorOffersWhatAppliesNow)
{
    object *box = slider();
    ASSERT_NE(box, nullptr);
    struct Case {
        long showname, shownumber;
        bool textcolor_disabled;
    };
    // The text colour is of use while at least one line is shown, so it is disabled for the pair 0
    // and 0 alone. The four cases cover every combination, in an order that also enables it again.
    for (const Case &c : {Case{0, 0, true}, Case{1, 0, false}, Case{0, 1, false}, Case{1, 1, false}}) {
        object_attr_setlong(box, S("showname"), c.showname);
        object_attr_setlong(box, S("shownumber"), c.shownumber);
        EXPECT_EQ(object_attr_getdisabled(box, S("textcolor")) != 0, c.textcolor_disabled)
            << c.showname << " " << c.shownumber;
    }
    EXPECT_FALSE(object_attr_getdisabled(box, S("relative")));
    // Type 2 makes the parameter an enum. Going back to type 0 must enable the attribute again, so
    // the state follows the parameter and is not set once for good.
    configure(box, "type 2");
    EXPECT_TRUE(object_attr_getdisabled(box, S("relative"))) << "an enum parameter has no mousing mode";
    configure(box, "type 0");
    EXPECT_FALSE(object_attr_getdisabled(box, S("relative")));

    // Reopened with an enum parameter and both lines off.
    const std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"ruvclass\": "
        "\"vell.slider\", \"patching_rect\": [10, 10, 39, 95], \"showname\": 0, \"shownumber\": 0, "
        "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_type\": 2, \"parameter_enum\": [\"a\", "
        "\"b\", \"c\"]}}}}], \"lines\": []}}";
    // The same two rules must hold when the settings come from a document and no attribute is
    // changed by hand afterwards.
    jpatcher *p = ruvbench::patcher_from_text(text);
    ASSERT_NE(p, nullptr);
    sched_dequeue();
    object *back = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(object_attr_getdisabled(back, S("relative")));
    EXPECT_TRUE(object_attr_getdisabled(back, S("textcolor")));
    object_free(p);
}

// ---- clicks -------------------------------------------------------------------------

struct ClickCase {
    const char *label;
    std::string extra;
    const char *rect;
    // Three readings share y: 0 to 1 is a fraction of the vertical track, a negative number is a
    // distance below it, and anything above 1 is a plain box coordinate, as the horizontal cases
    // use.
    double x, y;  // a negative y counts from the bottom of the track (vertical)
    long drag;    // whether a drag follows
    Texts expected;
};

class VellSliderClicks : public VellSlider, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(VellSliderClicks, JumpOrOnlyDrag)
{
    const ClickCase &c = GetParam();
    object *box = slider(c.extra, c.rect);
    ASSERT_NE(box, nullptr);
    // Starts at the middle of 0 to 127, so a jump to either end is a real change. It is sent
    // before the recorders are attached and so cannot show up in heard().
    send(box, "set 63.5");
    record(box);
    // Vertical points on the track are given as fractions of it from the top.
    double y = c.y;
    // The range includes both ends: 1 is the bottom of the track, where the value is 0. A vertical
    // click on pixel row 1 therefore cannot be written in this table.
    if (c.y >= 0 && c.y <= 1) y = top() + (bottom() - top()) * c.y;
    // Subtracting a negative number moves down: -3 gives bottom() + 3, a point on the value text.
    if (c.y < 0) y = bottom() - c.y;
    mouse(box, "mousedown", c.x, y);
    EXPECT_EQ(dragging(box), c.drag) << c.label;
    EXPECT_EQ(heard(), c.expected) << c.label;
}

// Vertically, x must lie between 11 left and 15 right of the centre line: for a width of 39 that
// is 8.5 to 34.5, so 8 and 35 miss. A width of 25 has its centre at 12.5, and x 2 is still inside.
// Across, 112 wide leaves a track from 6 to 106, so x 31 is 25 of 100 pixels, or 31.75 of 127.
// Without a name that track ends at y 6, and the band 15 further down, at 21.
INSTANTIATE_TEST_SUITE_P(
    Mouse, VellSliderClicks,
    ::testing::Values(
        ClickCase{"a click a quarter down the track jumps to three quarters",
                  "",
                  "10 10 39 95",
                  19.5,
                  0.25,
                  1,
                  {"o1 float 0.75", "o0 float 95.25"}},
        ClickCase{"up to 15 right of the centre line hits",
                  "",
                  "10 10 39 95",
                  34.5,
                  1,
                  1,
                  {"o1 float 0", "o0 float 0"}},
        ClickCase{"more than 11 left of the centre line misses", "", "10 10 39 95", 8, 0.5, 0, {}},
        ClickCase{"more than 15 right misses", "", "10 10 39 95", 35, 0.5, 0, {}},
        ClickCase{"below the track, on the value, only drags", "", "10 10 39 95", 19.5, -3, 1, {}},
        ClickCase{"a slider 25 wide jumps on the value text too",
                  "",
                  "10 10 25 95",
                  2,
                  -3,
                  1,
                  {"o1 float 0", "o0 float 0"}},
        ClickCase{"relative never jumps", "@relative 1", "10 10 39 95", 19.5, 0.25, 1, {}},
        ClickCase{"horizontal: a quarter along the track",
                  "@orientation 1 @showname 0",
                  "10 10 112 40",
                  31,
                  5,
                  1,
                  {"o1 float 0.25", "o0 float 31.75"}},
        ClickCase{"horizontal: the band reaches 15 below the track",
                  "@orientation 1 @showname 0",
                  "10 10 112 40",
                  6,
                  21,
                  1,
                  {"o1 float 0", "o0 float 0"}},
        ClickCase{"horizontal: below the band, on the value, nothing",
                  "@orientation 1 @showname 0",
                  "10 10 112 40",
                  31,
                  22,
                  0,
                  {}}),
    [](const ::testing::TestParamInfo<ClickCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(VellSlider, AClickWhileAMacroHoldsTheValueDoesNothing)
{
    object *box = slider();
    ASSERT_NE(box, nullptr);
    record(box);
    // Writes the state directly, with no automation running. While it is set, the click, the drag
    // and the float message must all leave the value at 0 and send nothing.
    common(box)->automation_state = VELL_MACRO_HELD;
    mouse(box, "mousedown", 19.5, top() + 5);
    EXPECT_EQ(dragging(box), 0);
    mouse(box, "mousedragdelta", 0, -20);
    send(box, "float 30");
    EXPECT_EQ(heard(), Texts{});
    EXPECT_EQ(common(box)->value.load(), 0);
}

// ---- drags --------------------------------------------------------------------------

struct DragCase {
    const char *label;
    std::string extra;
    std::string settings;
    long modifiers;
    // Screen direction counts: a negative number is up in a vertical slider and raises the value,
    // while across a positive one raises it.
    std::vector<double> deltas;  // the drag along the slider's axis
    Texts expected;
};

class VellSliderDrags : public VellSlider, public ::testing::WithParamInterface<DragCase> {};

TEST_P(VellSliderDrags, UpAndRightIncrease)
{
    const DragCase &c = GetParam();
    object *box = slider(c.extra, "10 10 112 95");
    ASSERT_NE(box, nullptr);
    configure(box, c.settings);
    record(box);
    // The axis is read from the attribute text, so a horizontal case has to spell it exactly as
    // "orientation 1".
    const bool across = c.extra.find("orientation 1") != std::string::npos;
    // The deltas are sent without a mousedown, so the value starts from 0 and no click has moved
    // it first.
    for (double d : c.deltas) mouse(box, "mousedragdelta", across ? d : 0, across ? 0 : d, c.modifiers);
    EXPECT_EQ(heard(), c.expected) << c.label;
}

// A plain drag moves one unit of 127 per pixel, whatever the length of the track: 10 right is 10 /
// 127 = 0.0787402. Shift divides that by ten. Five steps lie 0.25 or 31.75 apart. The stepped case
// travels 26 pixels but sends one step up and one down, so opposite moves offset each other. With
// command, 6 pixels are 0.047 of the range, less than half a step, so each move sends 0 again.
INSTANTIATE_TEST_SUITE_P(
    Mouse, VellSliderDrags,
    ::testing::Values(
        DragCase{"127 pixels up cross the range",
                 "",
                 "",
                 0,
                 {-127, 1},
                 {"o1 float 1", "o0 float 127", "o1 float 0.992126", "o0 float 126"}},
        DragCase{"with shift 1270 pixels", "", "", 2, {-127}, {"o1 float 0.1", "o0 float 12.7"}},
        DragCase{"right increases across",
                 "@orientation 1",
                 "",
                 0,
                 {10, -4},
                 {"o1 float 0.0787402", "o0 float 10", "o1 float 0.0472441", "o0 float 6"}},
        DragCase{"steps: one per 5 pixels, in the direction of the event that crossed",
                 "",
                 "steps 5",
                 0,
                 {-6, 2, 2, -7, 9},
                 {"o1 float 0.25", "o0 float 31.75", "o1 float 0", "o0 float 0"}},
        DragCase{"steps across: right raises",
                 "@orientation 1",
                 "steps 5",
                 0,
                 {2, 2, 2},
                 {"o1 float 0.25", "o0 float 31.75"}},
        DragCase{"command makes a stepped drag continuous: each move is sent, held on its step",
                 "",
                 "steps 5",
                 1,
                 {-2, -2, -2},
                 {"o1 float 0", "o0 float 0", "o1 float 0", "o0 float 0", "o1 float 0", "o0 float 0"}}),
    [](const ::testing::TestParamInfo<DragCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(VellSlider, ADoubleClickOnTheThumbResets)
{
    object *box = slider();
    ASSERT_NE(box, nullptr);
    configure(box, "initial 63.5");
    // Puts the value away from the initial one, so a reset can be told from a double click that
    // does nothing.
    send(box, "set 127");
    record(box);
    // The thumb of a full slider sits at the top of the track, right of the centre.
    mouse(box, "mousedoubleclick", 19.5 + 6, top() + 6);
    EXPECT_EQ(heard(), Texts{}) << "below the thumb";
    mouse(box, "mousedoubleclick", 19.5 + 6, top());
    EXPECT_EQ(heard(), (Texts{"o1 float 0.5", "o0 float 63.5"}));

    object *across = slider("@orientation 1 @showname 0", "10 60 112 40");
    ASSERT_NE(across, nullptr);
    // This slider was never moved, yet the double click still sends: a reset reports its value
    // even when nothing changes. At 0 the thumb sits at x 6, the start of the track.
    record(across);
    mouse(across, "mousedoubleclick", 6, 12);  // track 4 to 6; the thumb hangs below
    EXPECT_EQ(heard(), (Texts{"o1 float 0", "o0 float 0"}));
}

// ---- painting -----------------------------------------------------------------------

TEST_F(VellSlider, PaintsTrackAndThumb)
{
    const jrgba white{1, 1, 1, 1}, track = palette("meter_bg"), thumb = palette("control_fill_handle");
    object *box = slider();
    ASSERT_NE(box, nullptr);
    object_attr_setsym(box, S("_parameter_shortname"), S("Level"));
    send(box, "set 31.75");  // a quarter: the thumb three quarters down
    // The value grows upwards, so a quarter of the range, 31.75 of 127, lies three quarters down
    // from the top.
    const double y0 = top() + (bottom() - top()) * 0.75;
    t_jsurface *s = paint(box);
    write_png(s, "vellslider_vertical_quarter");
    EXPECT_TRUE(near(pixel(s, 20, std::lround(top() + 4)), track))
        << describe(pixel(s, 20, std::lround(top() + 4)));
    // Three pixels left of the probe above and already white, which limits how far the track may
    // reach to the left.
    EXPECT_TRUE(near(pixel(s, 17, std::lround(top() + 4)), white));
    EXPECT_TRUE(near(pixel(s, 29, std::lround(y0 - 0.5)), thumb))
        << describe(pixel(s, 29, std::lround(y0 - 0.5)));
    jgraphics_surface_destroy(s);

    // Focused the thumb takes the focus colour; a transparent track is not drawn.
    common(box)->hasfocus = 1;
    const jrgba none{0, 0, 0, 0};
    atom clear[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(clear + i, (&none.red)[i]);
    // The fourth component, alpha, is 0, so the pixel that showed the track before must now show
    // the white behind it.
    object_attr_setvalueof(box, S("slidercolor"), 4, clear);
    s = paint(box);
    write_png(s, "vellslider_vertical_focus_no_track");
    EXPECT_TRUE(near(pixel(s, 20, std::lround(top() + 4)), white))
        << describe(pixel(s, 20, std::lround(top() + 4)));
    EXPECT_TRUE(near(pixel(s, 29, std::lround(y0 - 0.5)), palette("control_fg_on")));
    EXPECT_TRUE(near(pixel(s, 0, 0), palette("focus_frame"))) << "focus ticks";
    jgraphics_surface_destroy(s);
}

TEST_F(VellSlider, PaintsAHorizontalSlider)
{
    object *box = slider("@orientation 1", "10 10 112 40");
    ASSERT_NE(box, nullptr);
    object_attr_setsym(box, S("_parameter_shortname"), S("Pan"));
    send(box, "set 127");
    t_jsurface *s = paint(box);
    write_png(s, "vellslider_horizontal_full");
    const long track_y = static_cast<long>(std::floor(mh_ + 2)) + 1;  // inside the track's two rows
    EXPECT_TRUE(near(pixel(s, 50, track_y), palette("meter_bg"))) << describe(pixel(s, 50, track_y));
    // The thumb at the far end, pointing up from below the track.
    EXPECT_TRUE(near(pixel(s, 106, track_y + 8), palette("control_fill_handle")))
        << describe(pixel(s, 106, track_y + 8));
    // The same row near the left end stays white, so the thumb is at the end for 127 and nowhere
    // near the start.
    EXPECT_TRUE(near(pixel(s, 20, track_y + 8), jrgba{1, 1, 1, 1}));
    jgraphics_surface_destroy(s);
}

// ---- documents ----------------------------------------------------------------------

TEST_F(VellSlider, SettingsSurviveSavingAndReopening)
{
    object *box = slider("@orientation 1 @relative 1 @showname 0", "10 10 150 40");
    ASSERT_NE(box, nullptr);
    object_attr_setsym(box, S("_parameter_longname"), S("Send"));
    dictionary *d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(box), d);
    for (auto [key, value] :
         {std::pair{"orientation", 1L}, std::pair{"relative", 1L}, std::pair{"showname", 0L}}) {
        // Starts at -1, which none of the expected values is, so a key that is not stored cannot
        // pass by chance.
        atom_long v = -1;
        EXPECT_EQ(dictionary_getlong(d, S(key), &v), RUV_ERR_NONE) << key;
        EXPECT_EQ(v, value) << key;
    }
    object_free(d);

    // Reopening is tested on a written text and not on the dictionary above. Its height of 70 is
    // wrong for this slider on purpose of the check below, which expects the height to be worked
    // out again.
    const std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"ruvclass\": "
        "\"vell.slider\", \"patching_rect\": [10, 10, 150, 70], \"orientation\": 1, \"relative\": 1, "
        "\"showname\": 0, \"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"Send\", "
        "\"parameter_range\": [-70, 6]}}}}], \"lines\": []}}";
    jpatcher *p = ruvbench::patcher_from_text(text);
    ASSERT_NE(p, nullptr);
    sched_dequeue();
    object *back = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getlong(back, S("orientation")), 1);
    EXPECT_EQ(object_attr_getlong(back, S("relative")), 1);
    EXPECT_EQ(object_attr_getsym(back, S("_parameter_longname")), S("Send"));
    // The document gives a range but no value, so the slider starts at the low end, -70, and not
    // at 0.
    EXPECT_EQ(common(back)->value.load(), -70);
    rect r{};
    jbox_get_patching_rect(back, &r);
    EXPECT_EQ(r.width, 150);
    // 18 for the bare slider plus a gap of 2 and the value line; the 70 from the document is not
    // kept.
    EXPECT_EQ(r.height, std::round(20 + mh_)) << "the value line under the track";
    object_free(p);
}

}  // namespace
