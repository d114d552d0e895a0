// The small control objects: bangbang's bangs from right to left, change's filtering
// and transition outlets, stripnote dropping note-offs, and swap and fswap exchanging
// their inlets' values.
#include <functional>

#include "builtins_support.h"
#include "ruv/msgobjects.h"

namespace {

using namespace builtins_test;

using ControlCase = BoxCase;

// Runs one row of the tables below per test, each on a new box, so no stored value carries over
// between cases. A row gives a label, the class name, its arguments, the number of outlets, the
// messages to send and the log expected. The tests are named by index because the labels contain
// spaces and signs, which test names may not.
class SmallControl : public BuiltinsTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(SmallControl, MessagesInAndOut)
{
    const ControlCase &c = GetParam();
    std::string name = c.classname;
    // These two are made through the creator, the others directly by class name. A new row for a
    // class that only the creator knows must be added to this condition.
    bool legacy = name == "swap" || name == "fswap";
    Box b = legacy ? Box(from_creator(c.classname, c.args)) : Box(c.classname, c.args);
    check_case(c, b);
}

// The argument is the number of outlets within limits: none or 0 gives 2, 3 gives 3, and 100 is
// cut to 40. The bangs run from the highest outlet down to 0, so the order of the log entries
// matters as much as their number. The row for 100 sends nothing and only has its outlets to
// check.
INSTANTIATE_TEST_SUITE_P(
    Bangbang, SmallControl,
    ::testing::Values(
        ControlCase{"no argument: two outlets, right first",
                    "bangbang",
                    {},
                    2,
                    [](Box &b) { b.send(0, 7); },
                    {"o1 bang", "o0 bang"}},
        ControlCase{"0 gives two outlets", "b", {A(0)}, 2, [](Box &b) { b.bang(); }, {"o1 bang", "o0 bang"}},
        ControlCase{"100 gives forty", "bangbang", {A(100)}, 40, [](Box &) {}, {}},
        ControlCase{"any message makes the bangs",
                    "bangbang",
                    {A(3)},
                    3,
                    [](Box &b) {
                        // The content of a message is ignored: an unknown name with an argument
                        // and a float each set off one full round, so two messages on three
                        // outlets give six bangs.
                        b.message(0, "foo", {A(1)});
                        b.send(0, 1.5);
                    },
                    {"o2 bang", "o1 bang", "o0 bang", "o2 bang", "o1 bang", "o0 bang"}}),
    [](const auto &info) { return std::to_string(info.index); });

// The left outlet reports a value that differs from the stored one, which is 0 unless an argument
// sets it. The middle outlet sends 1 when the value leaves 0 and the right one sends 1 when it
// returns to 0. Both come before the left outlet's report, so something fed from the left outlet
// already knows of the transition.
INSTANTIATE_TEST_SUITE_P(Change, SmallControl,
                         ::testing::Values(ControlCase{"from 0: 3 3 0 0 2",
                                                       "change",
                                                       {},
                                                       3,
                                                       [](Box &b) {
                                                           // The first 3 leaves 0, so outlet 1 and then outlet
                                                           // 0 send; the second 3 is a repeat and silent. The
                                                           // first 0 sends on outlets 2 and 0, the second is
                                                           // silent, and 2 leaves 0 again.
                                                           for (int n : {3, 3, 0, 0, 2}) b.send(0, n);
                                                       },
                                                       {"o1 int 1", "o0 int 3", "o2 int 1", "o0 int 0",
                                                        "o1 int 1", "o0 int 2"}},
                                           ControlCase{"+ reports rises with 1",
                                                       "change",
                                                       {A("+")},
                                                       3,
                                                       [](Box &b) {
                                                           // The left outlet sends 1 for a rise instead of the
                                                           // value. Going from 0 to 1 also counts as leaving 0,
                                                           // from 1 to 5 is only a rise, and the fall to 2
                                                           // sends nothing.
                                                           for (int n : {1, 5, 2}) b.send(0, n);
                                                       },
                                                       {"o1 int 1", "o0 int 1", "o0 int 1"}},
                                           ControlCase{"- reports falls with -1",
                                                       "change",
                                                       {A(5), A("-")},
                                                       3,
                                                       [](Box &b) {
                                                           // Starting from 5, the rise to 7 is silent. The fall
                                                           // to 2 sends -1, and the fall to 0 sends the right
                                                           // outlet's 1 first and then -1.
                                                           for (int n : {7, 2, 0}) b.send(0, n);
                                                       },
                                                       {"o0 int -1", "o2 int 1", "o0 int -1"}},
                                           ControlCase{"a float without a float argument is truncated",
                                                       "change",
                                                       {},
                                                       3,
                                                       [](Box &b) {
                                                           // Both floats are cut to 2 before they are compared,
                                                           // so the second is a repeat.
                                                           b.send(0, 2.7);
                                                           b.send(0, 2.2);
                                                       },
                                                       {"o1 int 1", "o0 int 2"}},
                                           ControlCase{"a float argument keeps floats",
                                                       "change",
                                                       {A(0.5)},
                                                       3,
                                                       [](Box &b) {
                                                           // The stored value starts at 0.5, not 0, so the
                                                           // first 2.7 gives no transition on outlet 1. The
                                                           // second 2.7 is a repeat, and 0.0 is reported as a
                                                           // float after the transition on outlet 2.
                                                           b.send(0, 2.7);
                                                           b.send(0, 2.7);
                                                           b.send(0, 0.0);
                                                       },
                                                       {"o0 float 2.7", "o2 int 1", "o0 float 0"}},
                                           ControlCase{"set stores without output",
                                                       "change",
                                                       {},
                                                       3,
                                                       [](Box &b) {
                                                           // The stored 5 makes the 5 that follows a repeat.
                                                           // The 6 then comes from a value other than 0, so the
                                                           // middle outlet stays silent.
                                                           b.message(0, "set", {A(5)});
                                                           b.send(0, 5);
                                                           b.send(0, 6);
                                                       },
                                                       {"o0 int 6"}},
                                           ControlCase{"mode changes the left outlet's report",
                                                       "change",
                                                       {},
                                                       3,
                                                       [](Box &b) {
                                                           b.send(0, 4);
                                                           // The new mode compares with the value already
                                                           // stored: 1 is below 4, so the left outlet sends -1.
                                                           b.message(0, "mode", {A("-")});
                                                           b.send(0, 1);
                                                           // A mode that is neither + nor - returns to plain
                                                           // reporting, so 9 is sent as itself. The stored
                                                           // value was 1, hence no transition.
                                                           b.message(0, "mode", {A("x")});
                                                           b.send(0, 9);
                                                       },
                                                       {"o1 int 1", "o0 int 4", "o0 int -1", "o0 int 9"}}),
                         [](const auto &info) { return std::to_string(info.index); });

// The right inlet stores the velocity and sends nothing; a pitch on the left inlet sends the pair,
// or nothing when the stored velocity is 0. The velocity leaves first, so a receiver has it before
// the pitch arrives.
INSTANTIATE_TEST_SUITE_P(Stripnote, SmallControl,
                         ::testing::Values(ControlCase{"a note-on passes, velocity first",
                                                       "stripnote",
                                                       {},
                                                       2,
                                                       [](Box &b) {
                                                           // The velocity has to be sent before the pitch,
                                                           // because the pitch is judged by the velocity stored
                                                           // at that moment.
                                                           b.send(1, 64);
                                                           b.send(0, 60);
                                                       },
                                                       {"o1 int 64", "o0 int 60"}},
                                           ControlCase{"a note-off is dropped",
                                                       "stripnote",
                                                       {},
                                                       2,
                                                       [](Box &b) {
                                                           b.send(1, 0);
                                                           b.send(0, 60);
                                                       },
                                                       {}},
                                           ControlCase{"floats are truncated",
                                                       "stripnote",
                                                       {},
                                                       2,
                                                       [](Box &b) {
                                                           // Truncation comes before the test for a note-off.
                                                           // The 20.9 and 61.8 pass as 20 and 61, but 0.4
                                                           // becomes 0, so the pitch 62 after it is dropped.
                                                           b.send(1, 20.9);
                                                           b.send(0, 61.8);
                                                           b.send(1, 0.4);
                                                           b.send(0, 62.0);
                                                       },
                                                       {"o1 int 20", "o0 int 61"}}),
                         [](const auto &info) { return std::to_string(info.index); });

// The number from the left inlet leaves by the right outlet first, then the stored right value by
// the left outlet. The two types are settled separately: swap sends its left value as an int and
// fswap as a float, while in both the right value is a float only when the argument is one. That
// is why fswap without an argument answers 1 with float 1 and int 0.
INSTANTIATE_TEST_SUITE_P(Swap, SmallControl,
                         ::testing::Values(ControlCase{"swap exchanges",
                                                       "swap",
                                                       {},
                                                       2,
                                                       [](Box &b) {
                                                           // The 2 is stored without output; the 1 then sets
                                                           // off both outlets, with 1 on the right and 2 on the
                                                           // left.
                                                           b.send(1, 2);
                                                           b.send(0, 1);
                                                       },
                                                       {"o1 int 1", "o0 int 2"}},
                                           ControlCase{"swap truncates a float on the left",
                                                       "swap",
                                                       {A(3)},
                                                       2,
                                                       [](Box &b) { b.send(0, 4.9); },
                                                       {"o1 int 4", "o0 int 3"}},
                                           ControlCase{"a float argument makes the right value a float",
                                                       "swap",
                                                       {A(0.5)},
                                                       2,
                                                       [](Box &b) {
                                                           // The 2 replaces the stored 0.5 but keeps its type,
                                                           // so it leaves as float 2. The bang repeats the left
                                                           // value, still 0 and an int.
                                                           b.send(1, 2);
                                                           b.bang();
                                                       },
                                                       {"o1 int 0", "o0 float 2"}},
                                           ControlCase{"fswap sends its left value as a float",
                                                       "fswap",
                                                       {},
                                                       2,
                                                       [](Box &b) { b.send(0, 1); },
                                                       {"o1 float 1", "o0 int 0"}},
                                           ControlCase{"fswap keeps the float",
                                                       "fswap",
                                                       {A(1.25)},
                                                       2,
                                                       [](Box &b) { b.send(0, 2.5); },
                                                       {"o1 float 2.5", "o0 float 1.25"}}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(BuiltinsTest, SwapWarnsOfExtraArguments)
{
    ConsoleCapture cap;
    // The second argument only draws the warning: the object is still made, and the bang below
    // shows the first argument, 1, as the stored right value beside a left value of 0.
    Box b(from_creator("swap", {A(1), A(2)}));
    ASSERT_TRUE(b);
    EXPECT_EQ(cap.texts(2), (Texts{"swap: too many arguments"}));
    b.bang();
    EXPECT_EQ(log(), (Texts{"o1 int 0", "o0 int 1"}));
}

// Older documents reach stripnote through the legacy creator too.
TEST_F(BuiltinsTest, StripnoteIsARowOfTheCreator)
{
    Box b(from_creator("stripnote", {}));
    ASSERT_TRUE(b);
    // The creator must return an object of the class itself, which the pair sent below then shows
    // working as in the table.
    EXPECT_EQ(object_classname(b.obj()), gensym("stripnote"));
    b.send(1, 90);
    b.send(0, 61);
    EXPECT_EQ(log(), (Texts{"o1 int 90", "o0 int 61"}));
}

TEST_F(BuiltinsTest, SmallControlAssistTexts)
{
    // Three outlets are the fewest that have a first, a middle and a last, and bangbang words each
    // of them differently. Since the bangs run from right to left, outlet 2 is the first and
    // outlet 0 the last.
    Box bb("bangbang", {A(3)});
    Box ch("change");
    Box sn("stripnote");
    Box sw(from_creator("swap", {}));
    EXPECT_EQ(bb.assist(ASSIST_OUTLET, 2), "First bang Output");
    EXPECT_EQ(bb.assist(ASSIST_OUTLET, 1), "bang Output After Right Outlet");
    EXPECT_EQ(bb.assist(ASSIST_OUTLET, 0), "Last bang Output");
    EXPECT_EQ(ch.assist(ASSIST_OUTLET, 2), " 1 for Logical Transition from Non-Zero to 0");
    EXPECT_EQ(sn.assist(ASSIST_OUTLET, 1), " Velocity if Note-on Message");
    EXPECT_EQ(sw.assist(ASSIST_INLET, 1), " Sets Value for Left Outlet");
    // The inlets that only store a value report themselves as cold; the left inlet of swap sets
    // off output, so it must not.
    EXPECT_TRUE(sn.cold(1));
    EXPECT_TRUE(sw.cold(1));
    EXPECT_FALSE(sw.cold(0));
}

}  // namespace
