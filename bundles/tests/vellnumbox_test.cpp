// The number box of the widget bundle, loaded by class name: its outlets for messages
// and drags, its styles (clamping, margins, justification, the colours the inspector
// offers), its sizes, its painting at points (the styles also as pictures), the text
// colour its field asks for, and its settings through saving and reopening.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "vell_test_support.h"
#include "vellwidgets_fixture.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

// Setup ties the class name to the bundle, so making a box by name can find it, and this has to
// happen before the first numbox() call. The helpers then make a box of 44 by 15 with optional
// extra attributes and call its mouse methods directly. Tests usually configure a box, start
// recording, act on it and compare what was heard; reading the transcript also empties it, so each
// comparison covers what happened since the last one.
class VellNumbox : public VellPatcher {
protected:
    void SetUp() override
    {
        VellPatcher::SetUp();
        nametab_add(S("vell.numbox"), S("vellwidgets"), nullptr, 0);
    }
    object *numbox(const std::string &extra = "")
    {
        // The extra attributes go in as an argument of the format, not as part of it, so a percent
        // sign in them stays plain text.
        return newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                 "@ruvclass vell.numbox @patching_rect 10 10 44 15 %s", extra.c_str());
    }
    void mouse(object *box, const char *message, double x, double y, long modifiers)
    {
        using mouse_fn = void (*)(object *, object *, double, double, long);
        // The method is called through a pointer of its exact C type, because the coordinates are
        // doubles and must be passed as such. The cast is not checked, so mouse_fn has to match
        // the signature of each mouse method called this way.
        auto fn = reinterpret_cast<mouse_fn>(zgetfn(box, S(message)));
        // A fatal assertion inside a helper leaves the helper but not the test, which goes on with
        // its next line.
        ASSERT_NE(fn, nullptr) << message;
        fn(box, reinterpret_cast<object *>(view()), x, y, modifiers);
    }
    // The distance is relative to the previous drag event, not to the press. Negative values point
    // up and raise the number.
    void drag(object *box, double dy, long modifiers = 0) { mouse(box, "mousedragdelta", 0, dy, modifiers); }
    static rect box_rect(object *box)
    {
        rect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    // The press handler sets this field of the box when it accepts a drag, so it tells whether a
    // press started one.
    static long dragging(object *box) { return reinterpret_cast<jbox *>(box)->mousedragdelta; }
};

// ---- messages and drags -------------------------------------------------------------

struct ValueCase {
    const char *label;
    // Applied before recording starts, so anything the configuration sends stays out of the
    // expected texts.
    std::string settings;
    Texts messages;             // sent first
    std::vector<double> drags;  // then vertical drags after a press in the middle
    // One transcript for messages and drags together, in the order they were sent.
    Texts expected;
};

class VellNumboxValues : public VellNumbox, public ::testing::WithParamInterface<ValueCase> {};

// For a single change the normalised value leaves outlet 1 before the value leaves outlet 0, so a
// receiver of the value already has its normalised form.
TEST_P(VellNumboxValues, SendTheNormalisedValueThenTheValue)
{
    const ValueCase &c = GetParam();
    object *box = numbox();
    ASSERT_NE(box, nullptr);
    configure(box, c.settings);
    record(box);
    for (const std::string &m : c.messages) send(box, m);
    if (!c.drags.empty()) {
        // The point (20, 7) lies near the middle of the 44 by 15 box. The press must be accepted
        // before the drags mean anything, hence the fatal check below.
        mouse(box, "mousedown", 20, 7, 0);
        ASSERT_EQ(dragging(box), 1) << c.label;
        for (double dy : c.drags) drag(box, dy);
    }
    EXPECT_EQ(heard(), c.expected) << c.label;
}

// The default range is 0 to 127. 500 is clipped to 127, normalised 1, and 12.7 / 127 = 0.1. As an
// integer 2.6 becomes 3, and 3 / 127 = 0.023622. Ten pixels up give 10 / 127 = 0.0787402, then
// four down leave 6. Five steps lie a quarter of the range apart, so one step is 31.75: two drags
// of 2 pixels stay below the 5 needed, the third makes 6 and sends, and 9 down returns to 0.
INSTANTIATE_TEST_SUITE_P(
    Values, VellNumboxValues,
    ::testing::Values(ValueCase{"float clips, set sends nothing, bang sends what was set",
                                "",
                                {"float 500", "set 12.7", "bang"},
                                {},
                                {"o1 float 1", "o0 float 127", "o1 float 0.1", "o0 float 12.7"}},
                      ValueCase{"an integer number box sends ints; assign sends too",
                                "type 1",
                                {"float 2.6", "assign 9"},
                                {},
                                {"o1 float 0.023622", "o0 int 3", "o1 float 0.0708661", "o0 int 9"}},
                      ValueCase{"a drag up raises by 1/127 of the range per pixel, down lowers",
                                "",
                                {},
                                {-10, 4},
                                {"o1 float 0.0787402", "o0 float 10", "o1 float 0.0472441", "o0 float 6"}},
                      ValueCase{"with 5 steps one step per 5 pixels",
                                "steps 5",
                                {},
                                {-2, -2, -2, 9},
                                {"o1 float 0.25", "o0 float 31.75", "o1 float 0", "o0 float 0"}},
                      ValueCase{"a drag down at the bottom sends nothing", "", {}, {6}, {}}),
    [](const ::testing::TestParamInfo<ValueCase> &info) { return "case" + std::to_string(info.index); });

// A refused change must not be lost: the box notes the refusal in set_status and tries again on
// the next drag.
TEST_F(VellNumbox, ADragRetriesAValueTheParameterRefused)
{
    object *box = numbox();
    ASSERT_NE(box, nullptr);
    // Starting at the top matters. A later drag up cannot move the position there, so output from
    // it can come from the retry alone.
    send(box, "set 127");
    record(box);
    mouse(box, "mousedown", 20, 7, 0);
    object *p = object_parameter_getparameter(box);
    ASSERT_NE(p, nullptr);
    // Opened after the press, so the drag has already started when the parameter begins to refuse
    // changes.
    param_begin_setting_state(p, 2, 0, 0);
    drag(box, 10);
    param_end_setting_state(p);
    EXPECT_NE(common(box)->set_status, 0) << "the parameter refused the change";
    // Drops whatever was recorded up to here, so the next comparison sees the retry alone.
    heard();
    // Dragging further up at the top does not move the position, but the refused
    // change is tried again; once it took, the same drag sends nothing.
    drag(box, -1);
    EXPECT_EQ(heard(), (Texts{"o1 float 1", "o0 float 127"}));
    EXPECT_EQ(common(box)->set_status, 0);
    drag(box, -1);
    EXPECT_EQ(heard(), Texts{});
}

// A press in the strip at the right edge resets the value and a press left of it starts a drag.
// While a macro holds the value, neither happens.
TEST_F(VellNumbox, TheTriangleResetsAndStartsNoDragUnlessAMacroHoldsTheValue)
{
    object *box = numbox("@appearance 1");
    ASSERT_NE(box, nullptr);
    configure(box, "initial 63.5");
    send(box, "set 100");
    record(box);
    const rect r = box_rect(box);
    // Inside the triangle's strip at the right edge.
    mouse(box, "mousedown", r.width - 4, r.height / 2, 0);
    // The reset takes 100 back to the initial 63.5, which normalises to 63.5 / 127 = 0.5.
    EXPECT_EQ(dragging(box), 0);
    EXPECT_EQ(heard(), (Texts{"o1 float 0.5", "o0 float 63.5"}));
    // Left of the strip: a drag starts.
    mouse(box, "mousedown", r.width - 11, r.height / 2, 0);
    EXPECT_EQ(dragging(box), 1);
    // The press sends nothing by itself; output would need a drag to follow.
    EXPECT_EQ(heard(), Texts{});

    send(box, "set 100");
    // Written straight into the box's state, so no macro has to run. The value is set to 100
    // first, because the hold would also keep later changes out.
    common(box)->automation_state = VELL_MACRO_HELD;
    mouse(box, "mousedown", r.width - 4, r.height / 2, 0);
    EXPECT_EQ(dragging(box), 0);
    mouse(box, "mousedown", 10, r.height / 2, 0);
    EXPECT_EQ(dragging(box), 0) << "no drag while a macro holds the value";
    send(box, "float 3");
    // One comparison covers both presses and the float message: no reset to 63.5, no drag and no
    // 3. The check below shows that the stored value did not move either.
    EXPECT_EQ(heard(), Texts{});
    EXPECT_EQ(common(box)->value.load(), 100);
}

TEST_F(VellNumbox, KeysAndTypingGoThroughTheUnitStyle)
{
    object *box = numbox();
    ASSERT_NE(box, nullptr);
    // The range goes up to 20000, so the typed 440 is not clipped and normalises to 440 / 20000 =
    // 0.022.
    configure(box, "unitstyle 3 range 0 20000");
    record(box);
    using key_fn = long (*)(object *, object *, long, long, long);
    auto key = reinterpret_cast<key_fn>(zgetfn(box, S("key")));
    ASSERT_NE(key, nullptr);
    auto *v = reinterpret_cast<object *>(view());
    // A result of 1 means the box took the key, 0 that it left it alone.
    EXPECT_EQ(key(box, v, '7', 0, '7'), 1);
    EXPECT_EQ(key(box, v, 'x', 0, 'x'), 0) << "hertz takes no letters";
    // Read after both keys, so it also shows that the refused letter put no text into the field.
    EXPECT_EQ(view_sent_, Texts{"insertboxtext 7"});
    object *field = jbox_get_textfield(box);
    ASSERT_NE(field, nullptr);
    // The text carries its unit, as a displayed value would. Entering it has to read the number
    // and drop the "Hz".
    object_method(field, S("settext"), "440 Hz");
    object_method(box, S("enter"));
    EXPECT_EQ(heard(), (Texts{"o1 float 0.022", "o0 float 440"}));
    EXPECT_EQ(key(box, v, -7, 0, 0), 1);
    EXPECT_EQ(heard(), (Texts{"o1 float 0", "o0 float 0"})) << "backspace resets to the initial value";
}

// ---- styles -------------------------------------------------------------------------

TEST_F(VellNumbox, StylesClampAndSetMarginsAndJustification)
{
    struct Case {
        long given;
        long stored;
        double right;  // right text margin
    };
    // Styles run from 0 to 4, so 9 is stored as 4 and -3 as 0. Style 1 has the wider right margin,
    // 7 instead of 3, which keeps the digits away from its triangle.
    for (const Case &c : {Case{9, 4, 3}, Case{-3, 0, 3}, Case{1, 1, 7}, Case{2, 2, 3}, Case{3, 3, 3}}) {
        object *box = numbox("@appearance " + std::to_string(c.given));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(object_attr_getlong(box, S("appearance")), c.stored) << c.given;
        double l = 0, t = 0, r = 0, b = 0;
        textfield_get_textmargins(jbox_get_textfield(box), &l, &t, &r, &b);
        // Comparing the four margins as one vector prints them together when one is wrong.
        EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({3, 0.5, c.right, 0.5})) << c.given;
        // A style given at creation leaves the justification at 1, even for LCD. The end of the
        // test shows the contrast: changing an existing box to LCD sets it to 0.
        EXPECT_EQ(object_attr_getlong(box, S("textjustification")), 1)
            << "the box's own, also in LCD" << c.given;
        // Vertically centred whatever the horizontal part.
        EXPECT_EQ(textfield_get_justification(jbox_get_textfield(box)) & (8 | 16 | 32), 32) << c.given;
    }
    // The same style again changes nothing: margins set meanwhile stay.
    object *box = numbox("@appearance 1");
    object *field = jbox_get_textfield(box);
    // Margins of 1 serve as a mark, since no style uses them. Had setting style 1 again rebuilt
    // the field, the right margin would be back at 7.
    textfield_set_textmargins(field, 1, 1, 1, 1);
    object_attr_setlong(box, S("appearance"), 1);
    double l = 0, t = 0, r = 0, b = 0;
    textfield_get_textmargins(field, &l, &t, &r, &b);
    EXPECT_EQ(r, 1);
    object_attr_setlong(box, S("appearance"), 4);
    EXPECT_EQ(object_attr_getlong(box, S("textjustification")), 0) << "changed to LCD it is left-justified";
}

TEST_F(VellNumbox, EachStyleOffersItsColours)
{
    const std::vector<const char *> colours = {"activetricolor",   "activetricolor2",   "tricolor",
                                               "tricolor2",        "activeslidercolor", "activebgcolor",
                                               "bordercolor",      "focusbordercolor",  "textcolor",
                                               "inactivelcdcolor", "lcdcolor",          "lcdbgcolor"};
    // Lists the enabled colours of each style. A name in the full list above that is absent from a
    // style's set is expected to be disabled, so a new colour has to be entered in both places.
    const std::map<long, std::set<std::string>> offered = {
        {0, {"activebgcolor", "bordercolor", "focusbordercolor", "textcolor"}},
        {1,
         {"activetricolor", "activetricolor2", "tricolor", "tricolor2", "activebgcolor", "bordercolor",
          "focusbordercolor", "textcolor"}},
        {2, {"activeslidercolor", "activebgcolor", "bordercolor", "focusbordercolor", "textcolor"}},
        {3, {"activeslidercolor", "activebgcolor", "bordercolor", "focusbordercolor", "textcolor"}},
        {4, {"inactivelcdcolor", "lcdcolor", "lcdbgcolor"}}};
    object *box = numbox();
    ASSERT_NE(box, nullptr);
    // Through every style and back, so that each change of style is seen.
    for (long style : {4L, 1L, 2L, 3L, 0L, 4L}) {
        // Style 4 is reached twice, first on the new box and last from style 0, so its colours are
        // checked after two different predecessors.
        object_attr_setlong(box, S("appearance"), style);
        // Both sides are reduced to a bool, disabled on the left and not offered on the right, so
        // one comparison catches a colour wrongly enabled as well as one wrongly disabled.
        for (const char *name : colours)
            EXPECT_EQ(object_attr_getdisabled(box, S(name)) != 0, offered.at(style).count(name) == 0)
                << "style " << style << " " << name;
    }
}

TEST_F(VellNumbox, SizesFollowTheFontLine)
{
    const auto [mw, mh] = letter_size();
    // Rounds the line height up to whole pixels. The small amount taken off first keeps a tiny
    // excess from adding a pixel: 12.00001 becomes 12, not 13.
    const double H = std::ceil(mh - 0.0001);
    struct Case {
        const char *extra;
        double w, h;           // proposed
        double width, height;  // result
    };
    // Sizes that are not finite, and negative ones, must end at the smallest size like any that is
    // too small. They need their own cases, because comparisons with NaN are false and an infinite
    // height would otherwise pass as a tall one.
    const double inf = INFINITY, nan = NAN;
    for (const Case &c :
         {Case{"", 200, 40, 200, H + 3}, Case{"@appearance 4", 200, 40, 200, 40},
          Case{"@appearance 4", 200, 2, 200, H + 1}, Case{"@appearance 2", 1, 1, mw + 6, H + 3},
          Case{"@appearance 4", nan, inf, mw + 6, H + 1}, Case{"@appearance 4", -5, -40, mw + 6, H + 1}}) {
        object *box = numbox(c.extra);
        ASSERT_NE(box, nullptr) << c.extra;
        rect r{0, 0, c.w, c.h};
        // The box corrects the proposed rectangle in place. The width is at least one letter plus
        // 6. The height is fixed at the font line plus 3, except in LCD, where the line plus 1 is
        // a lower limit and 40 is kept.
        object_method(box, S("oksize"), box, &r, S("patching_rect"));
        EXPECT_EQ(r.width, c.width) << c.extra << " " << c.w << " x " << c.h;
        EXPECT_EQ(r.height, c.height) << c.extra << " " << c.w << " x " << c.h;
    }
    // A box made at the default size keeps its width and gets one font line.
    object *box = newobject_sprintf(reinterpret_cast<object *>(patcher_), "@ruvclass vell.numbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box_rect(box).width, 44);
    EXPECT_EQ(box_rect(box).height, H + 3);
}

// ---- painting -----------------------------------------------------------------------

class VellNumboxPaint : public VellNumbox {
protected:
    // Paints and checks colours at points (x given as a fraction of the width when
    // below 1), writing the picture.
    void expect(object *box, const char *picture, std::vector<std::tuple<double, double, jrgba>> points)
    {
        t_jsurface *s = paint(box);
        // Written before the checks, so the picture exists even when a point has the wrong colour.
        write_png(s, picture);
        const rect r = box_rect(box);
        for (auto [px, py, colour] : points) {
            // An x strictly between 0 and 1 is a share of the width: 0.5 in a box 44 wide is
            // column 22. Exactly 0 and 1 stay pixel columns, which the border tests rely on, and y
            // is always in pixels.
            const long x = std::lround(px < 1 && px > 0 ? px * r.width : px), y = std::lround(py);
            EXPECT_TRUE(near(pixel(s, x, y), colour))
                << picture << " at " << x << "," << y << ": " << describe(pixel(s, x, y)) << " wanted "
                << describe(colour);
        }
        // The checks above do not stop the test, so the surface is freed even after a mismatch.
        jgraphics_surface_destroy(s);
    }
};

TEST_F(VellNumboxPaint, BarsFollowTheValue)
{
    const jrgba bg = palette("control_text_bg"), bar = palette("value_bar");
    // If the two palette colours were alike, the checks below could not tell a bar from the
    // background.
    ASSERT_FALSE(near(bg, bar));
    object *box = numbox("@appearance 2");
    ASSERT_NE(box, nullptr);
    const double mid = box_rect(box).height / 2;
    expect(box, "vellnumbox_slider_bottom", {{4, mid, bg}, {0.5, mid, bg}});
    send(box, "set 127");
    expect(box, "vellnumbox_slider_top",
           {{3, mid, bar}, {0.5, mid, bar}, {box_rect(box).width - 3, mid, bar}});
    // 63.5 is half of 127, so the bar ends in the middle: a quarter of the width lies inside it,
    // three quarters outside.
    send(box, "set 63.5");
    expect(box, "vellnumbox_slider_half", {{0.25, mid, bar}, {0.75, mid, bg}});

    // In style 3 the bar grows from the middle towards the value. At 63.5 it has no length. 95.25
    // is 0.75 of the range, so it covers 0.6 but not 0.4, and 0 fills the left half instead.
    object_attr_setlong(box, S("appearance"), 3);
    expect(box, "vellnumbox_bipolar_middle", {{0.4, mid, bg}, {0.6, mid, bg}});
    send(box, "set 95.25");
    expect(box, "vellnumbox_bipolar_three_quarters", {{0.4, mid, bg}, {0.6, mid, bar}});
    send(box, "set 0");
    expect(box, "vellnumbox_bipolar_bottom", {{3, mid, bar}, {0.4, mid, bar}, {0.6, mid, bg}});
}

TEST_F(VellNumboxPaint, BackgroundsBordersAndFrames)
{
    const jrgba white{1, 1, 1, 1};
    object *box = numbox();
    ASSERT_NE(box, nullptr);
    const rect r = box_rect(box);
    const double mid = r.height / 2;
    // Column 1 carries the border, while column 0 lies outside it and stays white until the box
    // has the focus.
    expect(box, "vellnumbox_default",
           {{0.5, mid, palette("control_text_bg")}, {1, mid, palette("contrast_frame")}, {0, mid, white}});
    // A box that is not active loses its background, so the middle reads white, but it keeps its
    // border.
    object_attr_setlong(box, S("active"), 0);
    expect(box, "vellnumbox_default_disabled", {{0.5, mid, white}, {1, mid, palette("contrast_frame")}});
    object_attr_setlong(box, S("active"), 1);
    // Set directly in the box's state, so the focus frame can be painted without a real change of
    // focus.
    common(box)->hasfocus = 1;
    expect(box, "vellnumbox_default_focus",
           {{0, mid, palette("focus_frame")}, {1, mid, palette("contrast_frame")}});

    object_attr_setlong(box, S("appearance"), 4);
    common(box)->hasfocus = 0;
    const jrgba lcdbg = palette("lcd_bg");
    // The LCD look has no border: column 1 already shows the background colour.
    expect(box, "vellnumbox_lcd", {{1, 1, lcdbg}, {1, mid, lcdbg}, {0.5, mid, lcdbg}, {0, mid, white}});
    common(box)->hasfocus = 1;
    const jrgba tick = palette("lcd_control_fg");
    // In LCD the focus appears as marks at the corners, so points next to two corners carry the
    // mark's colour while the middle of the left edge stays background.
    expect(box, "vellnumbox_lcd_focus",
           {{1, 2, tick}, {2, 1, tick}, {r.width - 2, r.height - 2, tick}, {1, mid, lcdbg}});
    // The focus is still set, so the marks remain and change to the inactive colour.
    object_attr_setlong(box, S("active"), 0);
    expect(box, "vellnumbox_lcd_focus_disabled",
           {{1, 2, palette("lcd_control_fg_zombie")}, {0.5, mid, lcdbg}});
}

// The colour depends on two conditions, whether the value equals the initial one and whether the
// box is active. The four pictures go through the four combinations, changing one condition at a
// time.
TEST_F(VellNumboxPaint, TheTriangleShowsWhetherTheValueIsTheInitialOne)
{
    object *box = numbox("@appearance 1");
    ASSERT_NE(box, nullptr);
    configure(box, "initial 20");
    send(box, "set 20");
    const rect r = box_rect(box);
    const double mid = r.height / 2;
    expect(box, "vellnumbox_triangle_initial", {{r.width - 4, mid, palette("control_bg")}});
    send(box, "set 21");
    expect(box, "vellnumbox_triangle_changed", {{r.width - 4, mid, palette("numbox_triangle")}});
    // The value is still 21 here. The triangle takes the colour it had in the active box at its
    // initial value, so the background colour alone does not tell these two states apart.
    object_attr_setlong(box, S("active"), 0);
    expect(box, "vellnumbox_triangle_disabled", {{r.width - 4, mid, palette("control_bg")}});
    send(box, "set 20");
    expect(box, "vellnumbox_triangle_initial_disabled", {{r.width - 4, mid, palette("control_zombie")}});
}

TEST_F(VellNumbox, TheFieldDrawsInTheColourOfTheStyle)
{
    object *box = numbox();
    ASSERT_NE(box, nullptr);
    // Asks the box afresh at each call and starts from an empty colour, so an answer from an
    // earlier style cannot pass for a new one.
    auto colour = [&] {
        jrgba c{};
        object_method(box, S("gettextdisplaycolor"), &c);
        return c;
    };
    EXPECT_TRUE(near(colour(), palette("control_fg"))) << describe(colour());
    object_attr_setlong(box, S("appearance"), 4);
    EXPECT_TRUE(near(colour(), palette("lcd_control_fg"))) << describe(colour());
    object_attr_setlong(box, S("active"), 0);
    EXPECT_TRUE(near(colour(), palette("lcd_control_fg_zombie"))) << describe(colour());
    jrgba caret{};
    // Asked while the box is an inactive LCD one, so the caret's red does not follow the colour of
    // the text.
    object_method(box, S("getcaretcolor"), &caret);
    EXPECT_TRUE(near(caret, jrgba{1, 0, 0, 1}));
}

// ---- documents ----------------------------------------------------------------------

// An LCD number box saved with its justification set to the right keeps it when
// reopened, though choosing LCD makes it left; its value starts at the minimum.
TEST_F(VellNumbox, AReopenedNumberBoxKeepsItsStyleAndJustification)
{
    object *box = numbox("@appearance 4");
    ASSERT_NE(box, nullptr);
    // Set after the box exists, because the value has to differ from both the 1 a new box has and
    // the 0 that a change to LCD gives.
    object_attr_setlong(box, S("textjustification"), 2);
    object_attr_setsym(box, S("_parameter_longname"), S("Gain"));
    dictionary *d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(box), d);
    // No saved value here is -1, so a lookup that wrote nothing would not look like a match.
    atom_long v = -1;
    EXPECT_EQ(dictionary_getlong(d, S("appearance"), &v), RUV_ERR_NONE);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(dictionary_getlong(d, S("textjustification"), &v), RUV_ERR_NONE);
    EXPECT_EQ(v, 2);
    object_free(d);

    // Written by hand instead of reusing the dictionary above, so reading is tested apart from
    // saving. The style comes before the justification, as the case at risk is the style's own
    // left setting winning over the saved 2.
    const std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"ruvclass\": "
        "\"vell.numbox\", \"patching_rect\": [10, 10, 60, 30], \"appearance\": 4, \"textjustification\": 2, "
        "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"Gain\", "
        "\"parameter_range\": [-10, 10]}}}}], \"lines\": []}}";
    jpatcher *p = ruvbench::patcher_from_text(text);
    ASSERT_NE(p, nullptr);
    sched_dequeue();
    object *back = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getlong(back, S("appearance")), 4);
    EXPECT_EQ(object_attr_getlong(back, S("textjustification")), 2);
    // The name stands in the saved parameter settings under "valueof", not among the box's plain
    // attributes, so this shows that those settings were read.
    EXPECT_EQ(object_attr_getsym(back, S("_parameter_longname")), S("Gain"));
    // No value is saved, so the box starts at the lower end of its saved range of -10 to 10, not
    // at 0.
    EXPECT_EQ(common(back)->value.load(), -10);
    rect r{};
    jbox_get_patching_rect(back, &r);
    EXPECT_EQ(r.height, 30) << "an LCD box keeps a taller size";
    // The colours offered in the inspector must follow the loaded style too, although nobody
    // changed the appearance after the box was made.
    EXPECT_TRUE(object_attr_getdisabled(back, S("textcolor")));
    EXPECT_FALSE(object_attr_getdisabled(back, S("lcdcolor")));
    object_free(p);
}

}  // namespace
