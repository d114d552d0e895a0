// The dial box of the widget bundle, loaded by class name: what its outlets send for
// messages, drags and keys (tables of cases), the text entry through the unit style,
// the layout of its styles, its painting at points (the styles also as pictures),
// the per-thread guard of its output, saving and reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/support/patcher_text.h"
#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"
#include "vellwidgets_fixture.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

// Parameter settings through the dial's mirror attributes: each name followed by its
// numbers ("type 1 range 0 20000").
void configure(object *box, const std::string &settings)
{
    if (settings.empty()) return;
    long ac = 0;
    atom *av = nullptr;
    // ASSERT_EQ returns from this function only, so after a text that cannot be parsed the calling
    // test goes on with the box as it was.
    ASSERT_EQ(atom_setparse(&ac, &av, settings.c_str()), RUV_ERR_NONE);
    for (long i = 0; i < ac;) {
        // The atom at i has to be a symbol, which holds as long as the text begins with a name,
        // since each round ends on the next symbol. "type 1 range 0 20000" gives five atoms: i = 0
        // takes "type" with one number, i = 2 takes "range" with two, and i = 5 ends the loop.
        const std::string name = std::string("_parameter_") + atom_getsym(av + i)->name;
        long n = 1;
        while (i + n < ac && av[i + n].type != atomtype_sym) ++n;
        // n counts the name as well, so n - 1 numbers are passed, starting just after it. A name
        // with no number behind it passes a count of 0.
        object_attr_setvalueof(box, S(name.c_str()), n - 1, av + i + 1);
        i += n;
    }
    sysmem_freeptr(av);
}

// Adds direct mouse calls to the patcher fixture. The dial's handlers can then be tested with
// exact box points and modifiers, without a window.
class VellDial : public VellPatcher {
protected:
    // A mouse message with a box point, as the view sends it.
    void mouse(object *box, const char *message, double x, double y, long modifiers)
    {
        using mouse_fn = void (*)(object *, object *, double, double, long);
        // The handler is looked up by name and called through its full signature, because x and y
        // have to arrive as doubles. The null check comes first, as a missing handler would
        // otherwise be called through a null pointer.
        auto fn = reinterpret_cast<mouse_fn>(zgetfn(box, S(message)));
        ASSERT_NE(fn, nullptr) << message;
        fn(box, reinterpret_cast<object *>(view()), x, y, modifiers);
    }
};

// ---- messages -------------------------------------------------------------------------

struct MessageCase {
    // The label names the case in failure texts; the test names themselves are just "case" and the
    // index.
    const char *label;
    std::string settings;  // parameter settings, pairs of name and value
    Texts messages;
    // One line for each outlet message in the order of arrival, as "o<outlet> <type> <value>".
    Texts expected;
};

class VellDialMessages : public VellDial, public ::testing::WithParamInterface<MessageCase> {};

// The settings go in before the recorders are attached, so anything the dial sends while it is
// being configured stays out of the expected lists.
TEST_P(VellDialMessages, SendTheNormalisedValueThenTheValue)
{
    const MessageCase &c = GetParam();
    ConsoleCapture cap;
    object *box = dial();
    ASSERT_NE(box, nullptr);
    configure(box, c.settings);
    record(box);
    for (const std::string &m : c.messages) send(box, m);
    EXPECT_EQ(heard(), c.expected) << c.label;
    // The console texts are checked as well, so a case that sends the right values but leaves a
    // line in texts(1) still fails.
    EXPECT_EQ(cap.texts(1), Texts{}) << c.label;
}

// The normalised position leaves outlet 1 before the value leaves outlet 0, and with the default
// range it is the value over 127: 63.5 gives 0.5. With 5 steps the positions are 0, 0.25, 0.5,
// 0.75 and 1, so 40 (0.315) falls to 0.25, which is 31.75. An integer dial rounds first and then
// takes the position, so 2.6 becomes 3 and 3 / 127 = 0.023622. In the disabled case the second
// "active 1" is silent because nothing changed since the first.
INSTANTIATE_TEST_SUITE_P(
    Values, VellDialMessages,
    ::testing::Values(
        MessageCase{
            "a float dial clips to its range and sends floats",
            "",
            {"float 63.5", "float 500", "int -3"},
            {"o1 float 0.5", "o0 float 63.5", "o1 float 1", "o0 float 127", "o1 float 0", "o0 float 0"}},
        MessageCase{"set sends nothing, bang and outputvalue send what was set",
                    "",
                    {"set 12.7", "bang", "outputvalue"},
                    {"o1 float 0.1", "o0 float 12.7", "o1 float 0.1", "o0 float 12.7"}},
        MessageCase{"an integer dial rounds and sends ints",
                    "type 1",
                    {"float 2.6", "int 7"},
                    {"o1 float 0.023622", "o0 int 3", "o1 float 0.0551181", "o0 int 7"}},
        MessageCase{"steps quantise the value", "steps 5", {"float 40"}, {"o1 float 0.25", "o0 float 31.75"}},
        MessageCase{"init sends the initial value",
                    "initial 25.4",
                    {"float 100", "init"},
                    {"o1 float 0.787402", "o0 float 100", "o1 float 0.2", "o0 float 25.4"}},
        MessageCase{"rawfloat sets the normalised position",
                    "",
                    {"rawfloat 0.25", "rawfloat 3"},
                    {"o1 float 0.25", "o0 float 31.75", "o1 float 1", "o0 float 127"}},
        MessageCase{"disabled it sends nothing; enabled again it sends a changed value once",
                    "",
                    {"active 0", "set 20", "rawfloat 0.5", "active 1", "active 0", "active 1"},
                    {"o1 float 0.5", "o0 float 63.5"}},
        MessageCase{"an empty range shows and sends its minimum at position 0",
                    "range 5 5",
                    {"float 3", "float 9", "rawfloat 0.7"},
                    {"o1 float 0", "o0 float 5", "o1 float 0", "o0 float 5", "o1 float 0", "o0 float 5"}}),
    [](const ::testing::TestParamInfo<MessageCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(VellDial, AMacroHeldValueIgnoresMessagesAndClicks)
{
    object *box = dial("@triangle 1");
    ASSERT_NE(box, nullptr);
    record(box);
    // The state is written straight into the shared part of the box, so the test needs no macro to
    // hold the value.
    common(box)->automation_state = VELL_MACRO_HELD;
    for (const char *m : {"float 20", "set 30", "assign 40"}) send(box, m);
    mouse(box, "mousedown", 20.5, 10.0, 0L);
    EXPECT_EQ(heard(), Texts{});
    // Silence alone would not do: the value must not be stored either, or a later bang would send
    // it.
    EXPECT_EQ(common(box)->value.load(), 0);
    // mousedragdelta is what a press in the ring sets to 1, so 0 shows that no drag was begun.
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->mousedragdelta, 0);
}

TEST_F(VellDial, AnInactiveDeviceSendsOnlyWhenForced)
{
    object *box = dial();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(common(box)->device_state, 0) << "an ordinary patcher's device is active";
    record(box);
    // Any output is held back from here on, but the value still moves, which the bang below relies
    // on.
    common(box)->device_state = 1;
    send(box, "rawfloat 0.5");
    EXPECT_EQ(heard(), Texts{});
    // bang sends in spite of the inactive device, and what it sends is the position that rawfloat
    // stored in silence: 0.5 of 127 is 63.5.
    send(box, "bang");
    EXPECT_EQ(heard(), (Texts{"o1 float 0.5", "o0 float 63.5"}));
}

TEST_F(VellDial, AssistTextsAndPresets)
{
    object *box = dial();
    ASSERT_NE(box, nullptr);
    char text[ASSIST_BUFSIZE];
    // The first number chooses inlet (1) or outlet (2) and the second its index. They are written
    // as longs because the tuple's types are passed on unchanged to the method call.
    for (auto [io, index, expected] : {std::tuple{1L, 0L, "(int/float) Parameter Value (0.00-127.00)"},
                                       std::tuple{2L, 0L, "(int/float) Parameter Value (0.00-127.00)"},
                                       std::tuple{2L, 1L, "Parameter Raw Value (0.-1.)"}}) {
        // Emptied for each round, so that a text left from the round before cannot pass for the
        // answer.
        text[0] = 0;
        object_method(box, S("assist"), box, io, index, text);
        EXPECT_STREQ(text, expected) << io << " " << index;
    }
}

// ---- mouse ------------------------------------------------------------------------------

struct DragCase {
    const char *label;
    std::string settings;
    long modifiers;
    // The deltas are relative and given one per event; negative ones point up and raise the value.
    std::vector<double> deltas;  // vertical drag deltas after a press in the ring
    Texts expected;
};

class VellDialDrags : public VellDial, public ::testing::WithParamInterface<DragCase> {};

// The press and the drag use different handlers. The press only has to start the drag, which the
// check on mousedragdelta makes sure of before the first delta is sent.
TEST_P(VellDialDrags, DragsUpRaiseTheValue)
{
    const DragCase &c = GetParam();
    object *box = dial();
    ASSERT_NE(box, nullptr);
    configure(box, c.settings);
    record(box);
    // The ring's centre: half the width, 14 below the top plus the name's line.
    mouse(box, "mousedown", 20.5, 20.0, c.modifiers);
    ASSERT_EQ(reinterpret_cast<jbox *>(box)->mousedragdelta, 1) << c.label;
    using drag_fn = void (*)(object *, object *, double, double, long);
    auto drag = reinterpret_cast<drag_fn>(zgetfn(box, S("mousedragdelta")));
    // The horizontal delta stays 0, so the cases say nothing about sideways movement.
    for (double dy : c.deltas) drag(box, reinterpret_cast<object *>(view()), 0, dy, c.modifiers);
    EXPECT_EQ(heard(), c.expected) << c.label;
}

// From 0, ten pixels up give 10 / 127 = 0.0787402, three more give 13, and two down give 11. Shift
// turns ten pixels into one unit. With steps, the first -3 is short of the 5 pixels a step needs
// and sends nothing, the second makes 6 and moves to 0.25, the -4 sends nothing, and 10 down goes
// back to 0. A drag that leaves the value where it is, like the one at the bottom, expects an
// empty list.
INSTANTIATE_TEST_SUITE_P(
    Mouse, VellDialDrags,
    ::testing::Values(DragCase{"a float dial moves 1/127 of its range per pixel",
                               "",
                               0,
                               {-10, -3, 2},
                               {"o1 float 0.0787402", "o0 float 10", "o1 float 0.102362", "o0 float 13",
                                "o1 float 0.0866142", "o0 float 11"}},
                      DragCase{
                          "shift moves a tenth as far", "", 2, {-10}, {"o1 float 0.00787402", "o0 float 1"}},
                      DragCase{"with steps one step per 5 pixels",
                               "steps 5",
                               0,
                               {-3, -3, -4, 10},
                               {"o1 float 0.25", "o0 float 31.75", "o1 float 0", "o0 float 0"}},
                      DragCase{"down at the bottom changes nothing", "", 0, {5}, {}}),
    [](const ::testing::TestParamInfo<DragCase> &info) { return "case" + std::to_string(info.index); });

// Covers the three places a click can land: empty ground, the triangle, and the ring with a double
// click. Hiding the name takes its line out of the layout, so the ring's centre is at a fixed
// height.
TEST_F(VellDial, ClicksResetOnTheTriangleAndDoNothingElsewhere)
{
    object *box = dial("@triangle 1 @showname 0");
    ASSERT_NE(box, nullptr);
    configure(box, "initial 63.5");
    // The value is moved away from the initial 63.5, as a reset to the value already held would
    // prove little. It is done before record and with "set", so the lists start empty.
    send(box, "set 100");
    record(box);
    // Outside the ring, the triangle nor the text: nothing.
    mouse(box, "mousedown", 1.0, 1.0, 0L);
    // A click beside everything must neither start a drag nor send.
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->mousedragdelta, 0);
    EXPECT_EQ(heard(), Texts{});
    // The triangle sits above the ring's top (centre 20.5, 20; radius 12).
    mouse(box, "mousedown", 20.5, 4.0, 0L);
    // The ring's top edge lies near 20 - 12 = 8, so a press at 4 hits the triangle above it. It
    // resets the value at once and does not begin a drag.
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->mousedragdelta, 0);
    EXPECT_EQ(heard(), (Texts{"o1 float 0.5", "o0 float 63.5"}));
    // Moved away again, so that the double click has something to reset.
    send(box, "set 100");
    mouse(box, "mousedoubleclick", 20.5, 20.0, 0L);
    EXPECT_EQ(heard(), (Texts{"o1 float 0.5", "o0 float 63.5"}));
}

// ---- keys ---------------------------------------------------------------------------

struct KeyCase {
    const char *label;
    std::string settings;
    // Negative codes are the keys that type nothing: in the table -9 and -12 raise the value, -10
    // and -11 lower it, and -7 and -6 reset it. Positive codes are the characters themselves.
    std::vector<std::pair<long, long>> keys;  // key code and modifiers, or a character as code
    Texts expected;
    // Typing goes to the view as "insertboxtext" with the character, while stepping and resetting
    // leave this list empty.
    Texts view;  // what the view was sent
};

class VellDialKeys : public VellDial, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(VellDialKeys, StepResetAndStartTyping)
{
    const KeyCase &c = GetParam();
    object *box = dial();
    ASSERT_NE(box, nullptr);
    configure(box, c.settings);
    record(box);
    using key_fn = long (*)(object *, object *, long, long, long);
    auto key = reinterpret_cast<key_fn>(zgetfn(box, S("key")));
    // The last argument is the typed character, so it repeats a positive code and is 0 for a
    // negative one.
    for (auto [k, m] : c.keys) key(box, reinterpret_cast<object *>(view()), k, m, k > 0 ? k : 0);
    EXPECT_EQ(heard(), c.expected) << c.label;
    // Both lists are compared, so a key that steps the value and also opens the text entry is
    // caught.
    EXPECT_EQ(view_sent_, c.view) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VellDialKeys,
    ::testing::Values(
        KeyCase{"arrows step a float dial by 1/127, with shift 1/1270",
                "unitstyle 1",
                {{-9, 0}, {-12, 0}, {-10, 2}},
                {"o1 float 0.00787402", "o0 float 1", "o1 float 0.015748", "o0 float 2", "o1 float 0.0149606",
                 "o0 float 1.9"},
                {}},
        KeyCase{"steps 5 move in quarters; up at the top sends nothing",
                "steps 5",
                {{-9, 0}, {-9, 0}, {-9, 0}, {-9, 0}, {-9, 0}},
                {"o1 float 0.25", "o0 float 31.75", "o1 float 0.5", "o0 float 63.5", "o1 float 0.75",
                 "o0 float 95.25", "o1 float 1", "o0 float 127"},
                {}},
        KeyCase{"an integer dial of 0 to 10 moves by one",
                "type 1 range 0 10",
                {{-9, 0}, {-9, 0}, {-11, 0}},
                {"o1 float 0.1", "o0 int 1", "o1 float 0.2", "o0 int 2", "o1 float 0.1", "o0 int 1"},
                {}},
        KeyCase{"backspace and delete reset to the initial value",
                "initial 12.7",
                {{-9, 0}, {-7, 0}, {-6, 0}},
                {"o1 float 0.00787402", "o0 float 1", "o1 float 0.1", "o0 float 12.7", "o1 float 0.1",
                 "o0 float 12.7"},
                {}},
        KeyCase{"digits open the text, letters are refused",
                "",
                {{'4', 0}, {'x', 0}, {'.', 0}},
                {},
                {"insertboxtext 4", "insertboxtext ."}},
        KeyCase{"note names take note letters and sharps",
                "unitstyle 8",
                {{'C', 0}, {'#', 0}, {'h', 0}},
                {},
                {"insertboxtext C", "insertboxtext #"}},
        KeyCase{"pan takes c, hertz does not", "unitstyle 6", {{'c', 0}}, {}, {"insertboxtext c"}},
        KeyCase{"hertz refuses letters", "unitstyle 3", {{'c', 0}, {'x', 0}}, {}, {}}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(VellDial, TypedTextGoesThroughTheUnitStyle)
{
    object *box = dial();
    ASSERT_NE(box, nullptr);
    // The range has to reach past 1200, or the typed value would be clipped to 127 and the unit
    // could not be told from the clipping.
    configure(box, "unitstyle 3 range 0 20000");
    record(box);
    object *field = jbox_get_textfield(box);
    ASSERT_NE(field, nullptr);
    // Return ends the edit; the text then comes back through "enter".
    using filter_fn = long (*)(object *, object *, long *, long *, long *);
    auto filter = reinterpret_cast<filter_fn>(zgetfn(box, S("keyfilter")));
    // The filter gets the key, the modifiers and the character by address, so they have to be
    // variables that outlive the call.
    long k = -4, m = 0, ch = 0;
    // The result 0 goes with a key that is not passed on to the text; the filter handles it by
    // telling the view to end the edit.
    EXPECT_EQ(filter(box, reinterpret_cast<object *>(view()), &k, &m, &ch), 0);
    EXPECT_EQ(view_sent_, Texts{"endeditbox"});
    // The test plays the view's part here: it puts the typed text into the field and then sends
    // "enter". The "k" multiplies by 1000, so 1.2 becomes 1200, and 1200 / 20000 gives the
    // position 0.06.
    object_method(field, S("settext"), "1.2 kHz");
    object_method(box, S("enter"));
    EXPECT_EQ(heard(), (Texts{"o1 float 0.06", "o0 float 1200"}));

    // Text the style cannot read changes nothing; the value is shown again.
    object_method(field, S("settext"), "loud");
    object_method(box, S("enter"));
    EXPECT_EQ(heard(), Texts{});
    // This mark has the field's text made again from the value, which replaces the unreadable
    // "loud".
    EXPECT_EQ(common(box)->text_dirty, 1);
    char text[64] = {0};
    object_method(box, S("tostring"), text, 64L);
    EXPECT_STREQ(text, "1.20 kHz");

    // Escape puts the value's text back and ends the edit, sending nothing.
    view_sent_.clear();
    object_method(field, S("settext"), "99");
    k = -3;
    EXPECT_EQ(filter(box, reinterpret_cast<object *>(view()), &k, &m, &ch), 0);
    EXPECT_EQ(view_sent_, Texts{"endeditbox"});
    // The field itself is read this time, because escape has to replace the "99" there and not
    // merely leave the value alone.
    EXPECT_STREQ(static_cast<const char *>(object_method(field, S("getptr"))), "1.20 kHz");
    EXPECT_EQ(heard(), Texts{});

    // With the value hidden, nothing is typed at all.
    object_attr_setlong(box, S("shownumber"), 0);
    ch = '5';
    k = '5';
    EXPECT_EQ(filter(box, reinterpret_cast<object *>(view()), &k, &m, &ch), 0);
}

// ---- layout -------------------------------------------------------------------------

TEST_F(VellDial, StylesClampAndLayOut)
{
    struct Case {
        const char *extra;
        char appearance;
        double width, height;  // after a proposal of 100 x 100
    };
    // Appearances outside 0 to 3 are clamped, so 7 becomes 3 and -1 becomes 0. Style 1 has the
    // fixed width 25 only when both the name and the number are hidden; with the number shown it
    // takes the proposed 100. A height of -1 leaves the height unchecked.
    for (const Case &c : {Case{"@appearance 7", 3, 100, -1}, Case{"@appearance -1", 0, 100, -1},
                          Case{"@appearance 1 @showname 0 @shownumber 0", 1, 25, -1},
                          Case{"@appearance 1 @showname 0", 1, 100, -1}, Case{"@appearance 2", 2, 100, 80}}) {
        object *box = dial(c.extra);
        ASSERT_NE(box, nullptr) << c.extra;
        EXPECT_EQ(object_attr_getlong(box, S("appearance")), c.appearance) << c.extra;
        rect r{0, 0, 100, 100};
        // oksize changes the proposed rectangle in place, so the answer is read from r after the
        // call. The box itself is not resized by this.
        object_method(box, S("oksize"), box, &r, S("patching_rect"));
        EXPECT_EQ(r.width, c.width) << c.extra;
        if (c.height >= 0) {
            EXPECT_EQ(r.height, c.height) << c.extra;
        }
    }
    // A setter stores the clamped style and resizes the box.
    object *box = dial();
    // Unlike the loop above, this goes through the attribute's setter and then reads the box's own
    // rectangle, where the change of style has to show at once.
    object_attr_setlong(box, S("appearance"), 2);
    rect r{};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.height, 80);
    EXPECT_EQ(r.width, 50) << "a panel without a proposed size is 50 wide";
}

// ---- painting -----------------------------------------------------------------------

// A point on the ring at normalised position t of the default (Vertical) dial.
std::pair<long, long> on_ring(double t, double cx, double cy, double r)
{
    // The angle runs clockwise from straight up: t = 0 is -150 degrees, 0.5 the top and 1 is 150
    // degrees. That is why x takes the sine, and y subtracts the cosine, as y grows downwards.
    const double theta = (-150 + 300 * t) * M_PI / 180;
    // Pixel n covers n to n + 1 and has its middle at n + 0.5, so half a pixel comes off before
    // rounding. For t = 0.5 around (20.5, 14) at radius 12 the point (20.5, 2) becomes pixel (20,
    // 2).
    return {std::lround(cx + std::sin(theta) * r - 0.5), std::lround(cy - std::cos(theta) * r - 0.5)};
}

// The value sits at 0.75, so 0.4 lies on the value arc and 0.95 on the bare ring beyond it. Both
// probes keep well away from the needle and the arc's end, where colours mix.
TEST_F(VellDial, PaintsTheValueArcTheRingAndTheNeedle)
{
    object *box = dial("@showname 0 @shownumber 1");
    ASSERT_NE(box, nullptr);
    send(box, "set 95.25");  // three quarters
    t_jsurface *s = paint(box);
    write_png(s, "velldial_vertical_three_quarters");
    // Centre (20.5, 14), radius 12.
    const auto [ax, ay] = on_ring(0.4, 20.5, 14, 12);
    EXPECT_TRUE(near(pixel(s, ax, ay), palette("value_arc"))) << describe(pixel(s, ax, ay));
    const auto [bx, by] = on_ring(0.95, 20.5, 14, 12);
    EXPECT_TRUE(near(pixel(s, bx, by), palette("dial_fg"))) << describe(pixel(s, bx, by));
    // The needle, half-way out towards three quarters.
    const auto [nx, ny] = on_ring(0.75, 20.5, 14, 6);
    // Radius 6 is inside the ring of radius 12, so the needle is read without the ring's colour.
    EXPECT_TRUE(near(pixel(s, nx, ny), palette("dial_needle"))) << describe(pixel(s, nx, ny));
    jgraphics_surface_destroy(s);

    // Disabled, the inactive colours.
    object_attr_setlong(box, S("active"), 0);
    // The same point is read again after a new painting: the value has not moved, only the colour
    // of the arc may differ.
    s = paint(box);
    EXPECT_TRUE(near(pixel(s, ax, ay), palette("value_arc_zombie"))) << describe(pixel(s, ax, ay));
    jgraphics_surface_destroy(s);
}

// The ring, the value arc and the needle are two pixels wide: their colour where they
// run, the background a pixel and a half to either side.
TEST_F(VellDial, TheRingTheArcAndTheNeedleAreTwoPixelsWide)
{
    object *box = dial("@showname 0 @shownumber 0");
    ASSERT_NE(box, nullptr);
    send(box, "set 95.25");  // three quarters
    t_jsurface *s = paint(box);
    const jrgba white{1, 1, 1, 1};
    struct Case {
        const char *what;
        double t, radius;
        const char *colour;  // null: the background
    };
    // A stroke two pixels wide on radius 12 covers 11 to 13, so the probes at 9.5 and 14.5 lie a
    // pixel and a half off its edges. The ring is probed at 0.9, past the value at 0.75, where no
    // value arc covers it. A wider stroke would colour the probes that expect the background.
    const Case cases[] = {
        {"the value arc", 0.4, 12, "value_arc"},     {"outside the value arc", 0.4, 14.5, nullptr},
        {"inside the value arc", 0.4, 9.5, nullptr}, {"the ring", 0.9, 12, "dial_fg"},
        {"outside the ring", 0.9, 14.5, nullptr},    {"inside the ring", 0.9, 9.5, nullptr},
        {"the needle", 0.75, 7, "dial_needle"},      {"beyond the needle's end", 0.75, 14.5, nullptr},
    };
    for (const Case &c : cases) {
        const auto [x, y] = on_ring(c.t, 20.5, 14, c.radius);
        const jrgba want = c.colour ? palette(c.colour) : white;
        // The tolerance leaves room for the smoothing of slanted strokes, whose edge pixels are
        // blends.
        EXPECT_TRUE(near(pixel(s, x, y), want, 0.12)) << c.what << ": " << describe(pixel(s, x, y));
    }
    // Beside the needle, across it: two pixels off its middle is background.
    const double theta = (-150 + 300 * 0.75) * M_PI / 180;
    // The direction (sin, -cos) runs along the needle, so (cos, sin) runs across it. Starting at
    // radius 7, the point is moved 2.5 to either side; the needle reaches 1 from its middle, so
    // both points should be white.
    for (const int side : {-1, 1}) {
        const double mx = 20.5 + std::sin(theta) * 7 + side * std::cos(theta) * 2.5;
        const double my = 14 - std::cos(theta) * 7 + side * std::sin(theta) * 2.5;
        const long px = std::lround(mx - 0.5), py = std::lround(my - 0.5);
        EXPECT_TRUE(near(pixel(s, px, py), white, 0.12))
            << "side " << side << ": " << describe(pixel(s, px, py));
    }
    jgraphics_surface_destroy(s);
}

// With the triangle the arc grows from the middle, and 63.5 of 127 is exactly there, so the arc
// has no length. A dial that filled from its minimum would show the value colour at 0.2.
TEST_F(VellDial, ABipolarDialAtTheMiddleShowsNoValueArc)
{
    object *box = dial("@showname 0 @triangle 1");
    ASSERT_NE(box, nullptr);
    send(box, "set 63.5");
    t_jsurface *s = paint(box);
    write_png(s, "velldial_bipolar_middle");
    // Centre 20 (14 + 6 for the triangle).
    for (double t : {0.2, 0.8}) {
        const auto [x, y] = on_ring(t, 20.5, 20, 12);
        EXPECT_TRUE(near(pixel(s, x, y), palette("dial_fg"))) << t << " " << describe(pixel(s, x, y));
    }
    // The gap just after the middle (2 pixels wide) lets the white through.
    const auto [gx, gy] = on_ring(0.5 + 0.0175, 20.5, 20, 12);
    // 0.0175 of the 300 degree sweep is 5.25 degrees, about 1.1 pixels along a ring of radius 12.
    // The pixel there may also take in some of the ring, so the test asks for enough red and not
    // for pure white.
    EXPECT_GT(pixel(s, gx, gy).red, 0.45) << describe(pixel(s, gx, gy));
    jgraphics_surface_destroy(s);
}

TEST_F(VellDial, FocusTicksAndAutomationDot)
{
    object *box = dial("@showname 0");
    ASSERT_NE(box, nullptr);
    // Focus and automation are set directly in the shared part, so the painting is tested without
    // a focused window or a running automation.
    common(box)->hasfocus = 1;
    common(box)->automation_state = VELL_AUTOMATED | VELL_AUTOMATION_ACTIVE;
    t_jsurface *s = paint(box);
    write_png(s, "velldial_focus_automation");
    EXPECT_TRUE(near(pixel(s, 0, 0), palette("focus_frame"))) << describe(pixel(s, 0, 0));
    EXPECT_TRUE(near(pixel(s, 40, 0), palette("focus_frame"))) << describe(pixel(s, 40, 0));
    // The frame is drawn only at the corners, so the middle of the top edge must still show the
    // background. The box is 41 wide, which makes 40 its last column.
    EXPECT_TRUE(near(pixel(s, 20, 0), jrgba{1, 1, 1, 1})) << describe(pixel(s, 20, 0));
    // The dot's square begins at (0, -1): its centre lies at (4, 3).
    EXPECT_TRUE(near(pixel(s, 4, 3), palette("active_automation"), 0.2)) << describe(pixel(s, 4, 3));
    jgraphics_surface_destroy(s);
}

// Each style, also as a picture: the value arc up to the value (from the middle with
// the triangle), the ring beyond it, the needle, the triangle in the value's colour, the
// background inside the ring, and the panel's title band and frame, where the style
// lays them out for the name above the dial.
TEST_F(VellDial, EachStyleDrawsItsPartsWhereItLaysThemOut)
{
    // The name's line above the dial is as high as the font's letter, so the expected centres are
    // worked out from the measured height and do not assume a font size. A height of 0 would shift
    // them without notice, hence the check.
    const double mh = letter_height();
    ASSERT_GT(mh, 0);
    struct Style {
        const char *name;
        double start, sweep;  // the ring's first angle and its sweep, in degrees
        double cx;            // negative: the middle of the box
        double cy, radius;
    };
    // The centres include the name's line for the vertical and large styles, and for the large one
    // also 6 for its triangle. The tiny dial has a fixed centre at x = 12, while the others follow
    // the width of the box.
    const Style styles[] = {
        {"vertical", -150, 300, -1, 14 + mh, 12},
        {"tiny", -180, 270, 12, 24, 9},
        {"panel", -150, 300, -1, 51, 12},
        {"large", -150, 300, -1, 19.75 + mh + 6, 17},
    };
    const jrgba white{1, 1, 1, 1};
    const double value = 80 / 127.0;
    for (int style = 0; style < 4; ++style) {
        const Style &st = styles[style];
        SCOPED_TRACE(st.name);
        // Styles 1 and 3 get the triangle and 0 and 2 do not, so the loop covers both ways of
        // drawing the arc.
        const bool triangle = style % 2 != 0;
        object *box =
            dial("@appearance " + std::to_string(style) + " @triangle " + std::to_string(style % 2));
        ASSERT_NE(box, nullptr);
        // The short name is given so that the dial has a name to show in the line above it.
        object_attr_setsym(box, S("_parameter_shortname"), S("Cutoff"));
        send(box, "set 80");
        t_jsurface *s = paint(box);
        write_png(s, "velldial_style_" + std::to_string(style));
        rect r{};
        jbox_get_patching_rect(box, &r);
        const double cx = st.cx < 0 ? r.width / 2 : st.cx;
        struct Probe {
            const char *what;
            double x, y;
            jrgba colour;
        };
        std::vector<Probe> probes;
        // Turns a place on the dial, given as position and radius, into a point of the picture
        // with the style's own start angle and sweep. It works like on_ring but puts off the
        // rounding to pixels until the loop over the probes.
        auto on_dial = [&](const char *what, double t, double radius, const jrgba &colour) {
            const double theta = (st.start + st.sweep * t) * M_PI / 180;
            probes.push_back({what, cx + std::sin(theta) * radius, st.cy - std::cos(theta) * radius, colour});
        };
        // 80 / 127 is about 0.63. With the triangle the arc runs from 0.5 to there, so 0.57 is on
        // it; without, it runs from 0, so 0.3 is.
        on_dial("the value arc", triangle ? 0.57 : 0.3, st.radius, palette("value_arc"));
        on_dial("the ring beyond the value", 0.9, st.radius, palette("dial_fg"));
        on_dial("the needle", value, st.radius * 0.6, palette("dial_needle"));
        on_dial("inside the ring", 0.1, st.radius * 0.45, white);
        if (triangle) {
            // Below the middle a dial with a triangle shows the bare ring, where one without it
            // would show the value arc.
            on_dial("the ring before the middle", 0.2, st.radius, palette("dial_fg"));
            // The triangle points at the centre from just outside the ring's middle;
            // its middle lies a third of its size back from the tip.
            const double mid = st.start + st.sweep / 2, size = style == 1 ? 5 : 8;
            const double d1 = (-45 - mid) * M_PI / 180, d2 = (45 - mid) * M_PI / 180;
            // The tip lies 1.5 beyond the ring's radius, which is half a pixel clear of a stroke
            // that reaches 1 outwards.
            const double tx = cx + std::sin(mid * M_PI / 180) * (st.radius + 1.5);
            const double ty = st.cy - std::cos(mid * M_PI / 180) * (st.radius + 1.5);
            // d1 and d2 are the directions of the two sides that leave the tip. The mean of the
            // three corners is the tip plus a third of the sum of those sides. For the tiny style
            // they point up and left, so with size 5 the probe lies 5 / 3 left of the tip and 5 /
            // 3 above it.
            probes.push_back({"the triangle, in the value's colour",
                              tx - (std::sin(d1) + std::sin(d2)) * size / 3,
                              ty - (std::cos(d1) + std::cos(d2)) * size / 3, palette("value_arc")});
        }
        if (style == 2) {
            probes.push_back({"the title band", r.width / 2, 24, palette("macro_title")});
            probes.push_back({"the frame", 0.5, 45, palette("surface_frame")});
        }
        for (const Probe &p : probes) {
            // The same half pixel comes off as in on_ring.
            const long px = std::lround(p.x - 0.5), py = std::lround(p.y - 0.5);
            EXPECT_TRUE(near(pixel(s, px, py), p.colour, 0.12))
                << p.what << " at " << px << ", " << py << ": " << describe(pixel(s, px, py));
        }
        jgraphics_surface_destroy(s);
    }
}

// ---- threads ------------------------------------------------------------------------

// While the dial sends on one thread, a value from another thread is still sent; on
// the same thread it is dropped.
void resend_from_another_thread(Recorder *r, void *arg)
{
    auto *box = static_cast<object *>(arg);
    // Taken off first, because the sends below reach this recorder again and would otherwise call
    // the hook without end.
    r->hook = nullptr;
    std::thread other([box] { send(box, "float 127"); });
    // Joining before the next send fixes the order of the lines and has the other thread's output
    // finished while the first send is still under way.
    other.join();
    send(box, "float 50");  // the same thread: re-entry is refused
}

TEST_F(VellDial, AValueFromAnotherThreadDuringOutputIsNotLost)
{
    object *box = dial();
    ASSERT_NE(box, nullptr);
    record(box);
    // Outlet 1 fires first, so a hook there runs in the middle of the output, before outlet 0 has
    // sent.
    recorders_[1]->hook = resend_from_another_thread;
    recorders_[1]->hook_arg = box;
    send(box, "float 0");
    const Texts got = heard();
    // "float 0" sends its position and is then interrupted. The other thread sends both of its
    // lines. The 50 gets no outlet 1 line of its own, but its value is stored, and the interrupted
    // send ends with it: outlet 0 gives 50 and not 0.
    EXPECT_EQ(got, (Texts{"o1 float 0", "o1 float 1", "o0 float 127", "o0 float 50"}));
}

// ---- documents ----------------------------------------------------------------------

TEST_F(VellDial, SettingsSurviveSavingAndReopening)
{
    object *box = dial("@appearance 3 @triangle 1 @showname 0");
    ASSERT_NE(box, nullptr);
    object_attr_setsym(box, S("_parameter_longname"), S("Cutoff"));
    send(box, "set 40");
    dictionary *d = dictionary_new();
    // The dictionary is read directly, so a setting that is missing from it cannot be covered up
    // by a default.
    jbox_appendtodictionary(reinterpret_cast<jbox *>(box), d);
    dictionary *saved = d;
    // Starting from -1, which none of the settings uses, keeps a value that was never filled in
    // from matching the expected 0.
    atom_long v = -1;
    EXPECT_EQ(dictionary_getlong(saved, S("appearance"), &v), RUV_ERR_NONE);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(dictionary_getlong(saved, S("triangle"), &v), RUV_ERR_NONE);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(dictionary_getlong(saved, S("showname"), &v), RUV_ERR_NONE);
    EXPECT_EQ(v, 0);
    object_free(d);
}

// The time the undo controller sees. It moves only when a test changes it, so the distance between
// edits does not depend on the speed of the machine.
double g_now = 10000;
double test_clock()
{
    return g_now;
}

// The long name, the settings and the last value come back with an undone deletion.
TEST_F(VellDial, TurningIsNoUndoStepAttributeEditsAndDeletionsAre)
{
    // The clock is set for the controllers as a whole and not for one of them, so the test puts it
    // back with null at its end.
    jpatchercontroller_setclock(test_clock);
    object *box = dial("@appearance 3");
    ASSERT_NE(box, nullptr);
    object_attr_setsym(box, S("_parameter_longname"), S("Resonance"));
    auto *c =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(patcher_)));
    ASSERT_NE(c, nullptr);
    // The state is taken after the long name was set, so only the turning that follows can change
    // it.
    const long before = jpatchercontroller_canundo(c);
    send(box, "float 30");
    mouse(box, "mousedown", 20.5, 20.0, 0L);
    EXPECT_EQ(jpatchercontroller_canundo(c), before) << "turning is never an undo step";

    g_now += 1000;
    atom target, v;
    atom_setobj(&target, box);
    atom_setlong(&v, 1);
    ASSERT_EQ(jpatchercontroller_setattr(c, 1, &target, S("triangle"), 0, 1, &v), 0);
    EXPECT_EQ(object_attr_getlong(box, S("triangle")), 1);
    jpatchercontroller_undo(c);
    // Only the attribute edit is undone. If the message or the click had left a step, it would
    // stand between and the triangle would still be on.
    EXPECT_EQ(object_attr_getlong(box, S("triangle")), 0);

    g_now += 1000;
    // The cut removes the box, so the old pointer is not used again and the box that comes back is
    // looked up anew.
    ASSERT_EQ(jpatchercontroller_cutboxes(c, 1, &target), 0);
    EXPECT_EQ(jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)), nullptr);
    g_now += 1000;
    jpatchercontroller_undo(c);
    // Work that the undo left in the queue is done here, before the box is inspected.
    sched_dequeue();
    object *back = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getsym(back, S("_parameter_longname")), S("Resonance"));
    EXPECT_EQ(object_attr_getlong(back, S("appearance")), 3);
    // 30 is what the message sent before the cut. It is not written in any setting above, so it
    // has to have been kept with the deleted box.
    EXPECT_EQ(common(back)->value.load(), 30) << "the last value comes back too";
    jpatchercontroller_setclock(nullptr);
}

// The parameter settings of a dial are written with its box, under its value's
// attribute settings, and come back from them.
TEST_F(VellDial, SavedParameterSettingsComeBack)
{
    object *box = dial();
    ASSERT_NE(box, nullptr);
    object_attr_setsym(box, S("_parameter_longname"), S("Cutoff"));
    configure(box, "range 20 90 initial_enable 1 initial 33");
    dictionary *d = dictionary_new();
    // The whole patcher is written and not just the box, because the second half of the test opens
    // this dictionary again.
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    dictionary *saved = nullptr;
    {
        // The settings lie deep in the document: patcher, first entry of boxes, box,
        // saved_attribute_attributes, valueof. Each step asserts, as the next one would use a null
        // pointer.
        object *pd = nullptr, *b = nullptr, *saa = nullptr, *valueof = nullptr;
        ASSERT_EQ(dictionary_getdictionary(d, S("patcher"), &pd), 0);
        long n = 0;
        atom *av = nullptr;
        ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(pd), S("boxes"), &n, &av), 0);
        ASSERT_EQ(n, 1);
        ASSERT_EQ(dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av)), S("box"), &b), 0);
        ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(b), S("saved_attribute_attributes"),
                                           &saa),
                  0);
        ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(saa), S("valueof"), &valueof), 0);
        // This still belongs to d, so d must stay alive for as long as saved is read.
        saved = reinterpret_cast<dictionary *>(valueof);
    }
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(saved, S("parameter_longname"), &name), 0);
    // Symbols with the same name are one and the same pointer, so comparing the pointers compares
    // the names.
    EXPECT_EQ(name, S("Cutoff"));
    // In byte order of their names, so that saving the same dial again gives the same
    // bytes whatever order the attribute's table holds them in.
    {
        long n = 0;
        symbol **keys = nullptr;
        ASSERT_EQ(dictionary_getkeys_ordered(saved, &n, &keys), 0);
        std::vector<std::string> names;
        // The names are copied into strings because the key list is given back right after the
        // loop.
        for (long i = 0; i < n; ++i) names.push_back(keys[i]->name);
        dictionary_freekeys(saved, n, keys);
        // Four settings were made, and an empty or very short list would count as sorted without
        // showing anything.
        EXPECT_GE(names.size(), 4u);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << ::testing::PrintToString(names);
    }
    double mmax = 0;
    EXPECT_EQ(dictionary_getfloat(saved, S("parameter_mmax"), &mmax), 0);
    // The range was set as one pair, 20 and 90, but its upper end is written under a name of its
    // own.
    EXPECT_EQ(mmax, 90);
    long initial = 0;
    EXPECT_EQ(dictionary_getlong(saved, S("parameter_initial_enable"), &initial), 0);
    EXPECT_EQ(initial, 1);

    // Read back into a patcher of its own, the dial has them again.
    object *pd = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("patcher"), &pd), 0);
    // A second patcher is used, so the first dial and its values cannot stand in for what was
    // read.
    auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(again, nullptr);
    jpatcher_fromdictionary(again, reinterpret_cast<dictionary *>(pd));
    sched_dequeue();
    object *copy = jpatcher_get_firstobject(reinterpret_cast<object *>(again));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_attr_getsym(copy, S("_parameter_longname")), S("Cutoff"));
    // The initial value arrives with the parameters' next turn on the scheduler; the
    // scheduler's time goes back to where it was for the tests after this one.
    const double current = systimer_getcurrenttime();
    // Each turn moves the time on by 50 and lets the scheduler and the queue run. It stops as soon
    // as the value is 33; if that does not happen in five turns, the check after the loop fails
    // and the test does not hang.
    for (int turn = 0; turn < 5 && common(copy)->value.load() != 33; ++turn) {
        systimer_setcurrenttime(systimer_gettime() + 50);
        sched_poll(1);
        sched_dequeue();
    }
    systimer_setcurrenttime(current);
    // The system time and the global scheduler keep their own time, so both are put back.
    scheduler_settime(scheduler_getglobal(), current);
    EXPECT_EQ(common(copy)->value.load(), 33) << "it starts at its enabled initial value";
    object_free(again);
    object_free(d);
}

// A reopened dial without an enabled initial value starts at its minimum, with its
// settings and long name as saved.
TEST_F(VellDial, AReopenedDialKeepsItsSettingsAndStartsAtItsMinimum)
{
    // The range is written here as a single pair, while the test above reads its upper end under a
    // separate name. No value and no initial setting are given, so the dial has to choose its
    // start by itself.
    const std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"ruvclass\": "
        "\"vell.dial\", \"patching_rect\": [10, 10, 41, 47], \"appearance\": 3, \"triangle\": 1, "
        "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_longname\": \"Cutoff\", "
        "\"parameter_range\": [20, 90]}}}}], \"lines\": []}}";
    jpatcher *p = ruvbench::patcher_from_text(text);
    ASSERT_NE(p, nullptr);
    sched_dequeue();
    object *box = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("appearance")), 3);
    EXPECT_EQ(object_attr_getlong(box, S("triangle")), 1);
    EXPECT_EQ(object_attr_getsym(box, S("_parameter_longname")), S("Cutoff"));
    // The start is the range's minimum 20 and not 0, and its normalised position is therefore 0.
    EXPECT_EQ(common(box)->value.load(), 20);
    EXPECT_EQ(common(box)->distance.load(), 0);
    object_free(p);
}

}  // namespace
