// The message gates: gate and switch point a forwarding inlet at an outlet; grab
// sends a message to another object and takes that object's answers out of its own
// outlets.
#include <functional>

#include "builtins_support.h"
#include "ruv/msgobjects.h"
#include "ruv/post.h"

namespace {

using namespace builtins_test;

using GateCase = BoxCase;

// Feeds messages to gate, switch and grab boxes and compares the shared log of their outlets, or
// the captured console, with the expected texts. The table cases give a class, its arguments, its
// outlet count, a function that sends the messages and the log it must leave. They run through one
// parameterized test, instantiated once for gate and once for switch. The grab tests wire a real
// int object to a grab box by hand, and wrap that object in a box of its own, so that its normal
// output can be told from the answers grab takes.
class Gates : public BuiltinsTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gates, MessagesInAndOut)
{
    const GateCase &c = GetParam();
    Box b(c.classname, c.args);
    check_case(c, b);
}

INSTANTIATE_TEST_SUITE_P(Gate, Gates,
                         ::testing::Values(GateCase{"out-of-range numbers open the nearest outlet, 0 closes",
                                                    "gate",
                                                    {A(2)},
                                                    2,
                                                    [](Box &b) {
                                                        b.send(1, 10);  // closed: dropped
                                                        // 3 is past the last of the two outlets, so outlet 2
                                                        // opens and 11 leaves by "o1": outlet numbers start
                                                        // at 1, log names at 0.
                                                        b.send(0, 3);
                                                        b.send(1, 11);
                                                        b.send(0, -1);
                                                        b.message(1, "foo", {A(1)});
                                                        // A bang reports the number of the open outlet
                                                        // through the left outlet, here 1, and leaves the
                                                        // gate as it is.
                                                        b.bang();
                                                        b.send(0, 0);
                                                        b.send(1, 12);
                                                        // Truncating to 2, or rounding to 3 and then
                                                        // limiting, both give outlet 2, so this shows that a
                                                        // float is accepted, not how it is rounded.
                                                        b.send(0, 2.9);
                                                        b.list(1, {A(1), A(2)});
                                                    },
                                                    {"o1 int 11", "o0 foo 1", "o0 int 1", "o1 list 1 2"}},
                                           GateCase{"no arguments: one outlet, closed",
                                                    "gate",
                                                    {},
                                                    1,
                                                    [](Box &b) {
                                                        b.send(1, 5);
                                                        // The bang answers 0 for a closed gate, and the 5
                                                        // sent before it has left no trace in the log.
                                                        b.bang();
                                                    },
                                                    {"o0 int 0"}},
                                           GateCase{"the second argument opens at once",
                                                    "gate",
                                                    {A(3), A(2)},
                                                    3,
                                                    [](Box &b) { b.send(1, 5); },
                                                    {"o1 int 5"}}),
                         [](const auto &info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(Switch, Gates,
                         ::testing::Values(GateCase{"a negative number opens its absolute value",
                                                    "switch",
                                                    {A(3)},
                                                    1,
                                                    [](Box &b) {
                                                        // Inlet 0 is the control and the inputs start at
                                                        // inlet 1, so -2 opens inlet 2: the 30 sent to inlet
                                                        // 3 is dropped and the 20 passes.
                                                        b.send(0, -2);
                                                        b.send(3, 30);
                                                        b.send(2, 20);
                                                        b.bang();
                                                        // 9 is limited to the last input, 3, so now 31
                                                        // passes and 21 is dropped.
                                                        b.send(0, 9);
                                                        b.send(3, 31);
                                                        b.send(2, 21);
                                                    },
                                                    {"o0 int 20", "o0 int 2", "o0 int 31"}},
                                           GateCase{"no arguments: two inputs, none open",
                                                    "switch",
                                                    {},
                                                    1,
                                                    [](Box &b) {
                                                        b.send(1, 1);
                                                        b.send(2, 2);
                                                        // Two inputs exist but neither is open, so the only
                                                        // output is the bang's report of 0.
                                                        b.bang();
                                                    },
                                                    {"o0 int 0"}}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(BuiltinsTest, GateAndSwitchTexts)
{
    // The second argument opens outlet 2 of the gate and input 1 of the switch, so each box has
    // one open and one closed side to describe.
    Box g("gate", {A(2), A(2)});
    Box s("switch", {A(2), A(1)});
    ASSERT_TRUE(g && s);
    EXPECT_EQ(g.assist(ASSIST_OUTLET, 1), "Gate Output 2 (Currently Open)");
    EXPECT_EQ(g.assist(ASSIST_OUTLET, 0), "Gate Output 1 (Currently Closed)");
    EXPECT_EQ(g.assist(ASSIST_INLET, 0), " 0 Closes gate, Non-zero Opens Gate Outlet");
    EXPECT_EQ(s.assist(ASSIST_INLET, 1), "Switch Input 1 (Currently Open)");
    EXPECT_EQ(s.assist(ASSIST_INLET, 2), "Switch Input 2 (Currently Closed)");
    // Only the control inlet is cold.
    EXPECT_TRUE(g.cold(0));
    EXPECT_FALSE(g.cold(1));
    EXPECT_TRUE(s.cold(0));
    EXPECT_FALSE(s.cold(1));

    // The capture starts before the direct call because the text is expected on the console, not
    // at an outlet.
    ConsoleCapture cap;
    g.direct("hello");
    EXPECT_EQ(cap.texts(), Texts{"hello"});
}

// grab's result outlets: the int object it reaches answers a bang with its value.
TEST_F(BuiltinsTest, GrabTakesTheAnswerOfTheConnectedObject)
{
    Box grab("grab");
    ASSERT_TRUE(grab);
    ASSERT_EQ(grab.outlets(), 2);
    object *held = static_cast<object *>(
        object_new_typed(gensym("box"), gensym("int"), 1, std::vector<atom>{A(42)}.data()));
    ASSERT_NE(held, nullptr);
    Box heard(held);  // records what the int sends through its own outlet
    // Outlet 0 gives the results and outlet 1 is the one wired to the target. The box's own
    // recorder already hangs on that outlet, which is why "o1" lines appear below.
    outlet_add(outlet_nth(grab.obj(), 1), held);

    grab.bang();
    grab.send(0, 7);
    // The test's recorder on the connection outlet is grabbed too (it has no outlets).
    EXPECT_EQ(log(), (Texts{"o0 int 42", "o1 bang", "o0 int 7", "o1 int 7"}));
    Log::get().clear();
    heard.bang();  // afterwards the int answers through its own connections again
    // This line now comes from the int's own recorder, and its value shows that the 7 sent through
    // grab was stored.
    EXPECT_EQ(log(), Texts{"o0 int 7"});
}

TEST_F(BuiltinsTest, GrabRefusesAConnectionToARightInlet)
{
    Box grab("grab");
    object *held = static_cast<object *>(object_new_typed(gensym("box"), gensym("int"), 0, nullptr));
    ASSERT_TRUE(grab && held);
    Box heard(held);
    // Inlet 1 is the right inlet of the int, which grab does not accept as a target.
    outlet_add(outlet_nth(grab.obj(), 1), inlet_nth(held, 1));
    ConsoleCapture cap;
    grab.send(0, 5);
    heard.bang();
    EXPECT_EQ(cap.texts(1), Texts{"grab: can only connect to leftmost inlet"});
    // The recorder on the connection outlet still gets the 5, but the int answers the bang with
    // its initial 0, so the 5 did not reach it.
    EXPECT_EQ(log(), (Texts{"o1 int 5", "o0 int 0"}));
}

TEST_F(BuiltinsTest, GrabByName)
{
    Box grab("grab", {A(1), A("gatetest_grab_target")});
    ASSERT_TRUE(grab);
    // With a target name given there is no connection outlet, so only the single result outlet
    // remains.
    EXPECT_EQ(grab.outlets(), 1);
    grab.bang();  // bound to nothing: nothing happens
    object *held = static_cast<object *>(
        object_new_typed(gensym("box"), gensym("int"), 1, std::vector<atom>{A(3)}.data()));
    ASSERT_NE(held, nullptr);
    Box heard(held);
    // The name is bound after the box was made, so grab has to look at the symbol when a message
    // arrives and not only at creation.
    gensym("gatetest_grab_target")->thing = held;
    grab.bang();
    // The symbol table outlives the test, so the binding is cleared before the int goes away and
    // no later lookup can find a dead object.
    gensym("gatetest_grab_target")->thing = nullptr;
    EXPECT_EQ(log(), Texts{"o0 int 3"});
}

}  // namespace
