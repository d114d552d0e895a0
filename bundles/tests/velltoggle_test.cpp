// The toggle box: what it sends for messages, clicks and keys (tables of cases), the
// host's lock, the appearance switch of its colour attributes, and its painting read
// back from images (pictures of both looks into the build tree).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/object.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

// Drives real toggle boxes through messages, clicks, keys and attributes, then checks both the
// output text and the number held in the box's common record. The two are checked apart because a
// box can change silently: "set 5" stores 1 and sends nothing until "outputvalue" asks for it.
// Where output matters, record is called right after make, before the first action. The painting
// test skips the output and reads one pixel per case instead.
struct ToggleCase {
    const char *label;
    const char *attrs;
    Texts messages;
    Texts expected;
    double value;
};

// Every row runs as a test with its own fixture, so neither a box nor its output carries over from
// one row to the next.
class VellToggleMessages : public VellBoxes, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(VellToggleMessages, SendZeroOrOne)
{
    const ToggleCase &c = GetParam();
    object *box = make("vell.toggle", "10 10 15 15", c.attrs);
    ASSERT_NE(box, nullptr);
    record(box);
    // All messages of a row go to the same box in order, so state builds up: "int 1" then "int 0"
    // gives two outputs and leaves 0.
    for (const std::string &m : c.messages) send(box, m);
    EXPECT_EQ(heard(), c.expected) << c.label;
    EXPECT_EQ(common(box)->value.load(), c.value) << c.label;
}

// Any number but zero counts as on: 0.2 is not cut down to 0, and -3 and 5 both become 1. Tests
// are named by index because the labels contain spaces, which GoogleTest does not accept in test
// names.
INSTANTIATE_TEST_SUITE_P(
    Table, VellToggleMessages,
    ::testing::Values(ToggleCase{"a fraction is on", "", {"float 0.2"}, {"o0 int 1"}, 1},
                      ToggleCase{"a negative number is on", "", {"int -3"}, {"o0 int 1"}, 1},
                      ToggleCase{"zero", "", {"int 1", "int 0"}, {"o0 int 1", "o0 int 0"}, 0},
                      ToggleCase{"bang flips", "", {"bang", "bang", "bang"}, {"o0 int 1", "o0 int 0", "o0 int 1"}, 1},
                      ToggleCase{"set is silent", "", {"set 5", "outputvalue"}, {"o0 int 1"}, 1},
                      ToggleCase{"assign sends", "", {"assign 1"}, {"o0 int 1"}, 1},
                      ToggleCase{"init sends the initial value", "", {"int 1", "init"}, {"o0 int 1", "o0 int 0"}, 0},
                      // Forced sends pass a switched-off box.
                      ToggleCase{"bang while disabled", "@active 0", {"bang"}, {"o0 int 1"}, 1}),
    [](const auto &info) { return std::to_string(info.index); });

class VellToggle : public VellBoxes {};

// Positions count from the box's own corner, so 15, 15 is the far corner of this 15 by 15 box and
// still counts as inside, while 20, 5 is outside. Without outputmode the press alone flips the box
// and the release adds nothing; with outputmode 1 the press only arms it.
TEST_F(VellToggle, ClicksFlipOnPressOrOnAReleaseInside)
{
    struct Step {
        const char *message;
        double x, y;
    };
    struct Case {
        const char *attrs;
        std::vector<Step> steps;
        Texts expected;
        double value;
    } cases[] = {
        {"", {{"mousedown", 5, 5}, {"mouseup", 5, 5}}, {"o0 int 1"}, 1},
        {"@outputmode 1", {{"mousedown", 5, 5}}, {}, 0},
        {"@outputmode 1", {{"mousedown", 5, 5}, {"mouseup", 20, 5}}, {}, 0},
        {"@outputmode 1", {{"mousedown", 5, 5}, {"mouseup", 15, 15}}, {"o0 int 1"}, 1},
        // A switched-off box still flips, silently.
        {"@active 0", {{"mousedown", 5, 5}}, {}, 1},
    };
    for (const Case &c : cases) {
        object *box = make("vell.toggle", "10 10 15 15", c.attrs);
        ASSERT_NE(box, nullptr);
        record(box);
        for (const Step &s : c.steps) mouse(box, s.message, s.x, s.y);
        EXPECT_EQ(heard(), c.expected) << c.attrs;
        EXPECT_EQ(common(box)->value.load(), c.value) << c.attrs;
    }
}

// Up turns the box on and down turns it off. A result of 1 means the key was used; left returns 0
// and adds no output, so the list ends after two entries.
TEST_F(VellToggle, ArrowKeysSetIt)
{
    object *box = make("vell.toggle", "10 10 15 15");
    ASSERT_NE(box, nullptr);
    record(box);
    EXPECT_EQ(key(box, VELL_KEY_UP), 1);
    EXPECT_EQ(key(box, VELL_KEY_DOWN), 1);
    EXPECT_EQ(key(box, VELL_KEY_LEFT), 0);
    EXPECT_EQ(heard(), (Texts{"o0 int 1", "o0 int 0"}));
}

TEST_F(VellToggle, TheHostsLockKeepsTheValue)
{
    object *box = make("vell.toggle", "10 10 15 15");
    ASSERT_NE(box, nullptr);
    record(box);
    // The flag is added with "or", so other bits of the automation state stay as they were.
    common(box)->automation_state |= VELL_MACRO_HELD;
    // Even "set", which sends nothing in any case, must leave the value alone, so the value is
    // checked as well as the output.
    for (const char *m : {"set 1", "int 1", "float 1", "bang", "assign 1"}) send(box, m);
    mouse(box, "mousedown", 5, 5);
    EXPECT_EQ(common(box)->value.load(), 0);
    EXPECT_EQ(heard(), Texts{});
}

TEST_F(VellToggle, TheLcdLookSwitchesWhichColoursAreEditable)
{
    object *box = make("vell.toggle", "10 10 15 15");
    ASSERT_NE(box, nullptr);
    const char *plain[] = {"bgcolor", "activebgcolor", "activebgoncolor", "bgoncolor", "bordercolor"};
    const char *lcd[] = {"lcdcolor", "inactivelcdcolor"};
    // The order matters: 1 turns the LCD look on, 0 shows that the colours switch back, and 7
    // shows that any nonzero setting is stored as 1.
    for (long appearance : {1L, 0L, 7L}) {
        object_attr_setlong(box, S("appearance"), appearance);
        // Doubles as the expected disabled state: with on at 1 the plain colours are disabled and
        // the LCD ones editable, with 0 the reverse.
        const long on = appearance != 0;
        EXPECT_EQ(object_attr_getlong(box, S("appearance")), on);
        for (const char *a : plain) EXPECT_EQ(object_attr_getdisabled(box, S(a)), on) << a;
        for (const char *a : lcd) EXPECT_EQ(object_attr_getdisabled(box, S(a)), !on) << a;
    }
}

TEST_F(VellToggle, PaintsTheFillOfItsStateAndLook)
{
    const jrgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    struct Case {
        const char *attrs;
        double value;
        jrgba centre;
        const char *picture;
    } cases[] = {
        {"@activebgcolor 1 0 0 1 @activebgoncolor 0 1 0 1", 0, red, "vell.toggle"},
        {"@activebgcolor 1 0 0 1 @activebgoncolor 0 1 0 1", 1, green, nullptr},
        {"@active 0 @bgcolor 0 0 1 1 @bgoncolor 1 0 0 1", 0, blue, nullptr},
        {"@appearance 1 @lcdcolor 0 0 1 1", 1, blue, "vell.toggle.lcd"},
        // In the LCD look an off toggle is only framed.
        {"@appearance 1 @lcdcolor 0 0 1 1", 0, white, nullptr},
    };
    for (const Case &c : cases) {
        object *box = make("vell.toggle", "10 10 20 20", c.attrs);
        ASSERT_NE(box, nullptr);
        // "set" puts the box in the wanted state without output.
        send(box, c.value ? "set 1" : "set 0");
        t_jsurface *s = paint(box);
        // The box is 20 by 20, so 10, 10 is its middle, well away from the frame.
        EXPECT_TRUE(near(pixel(s, 10, 10), c.centre)) << c.attrs << " " << describe(pixel(s, 10, 10));
        if (c.picture) write_png(s, c.picture);
        jgraphics_surface_destroy(s);
    }
}

}  // namespace
