// The number holders and accumulators: int, float, abs and accum, with their hot and
// cold inlets, "set", "send" to a named receiver, and their rounding rules.
#include <functional>

#include "builtins_support.h"
#include "ruv/msgobjects.h"
#include "ruv/post.h"

namespace {

using namespace builtins_test;

// One row of the table: the box is made from classname and args, drive sends it messages, and
// expected is the whole log in order, so an extra output line fails a row just as a missing one
// does.
struct NumberCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    std::function<void(Box &)> drive;
    Texts expected;
};

class NumberObjects : public BuiltinsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberObjects, MessagesInAndOut)
{
    const NumberCase &c = GetParam();
    Box b(c.classname, c.args);
    // A refused creation has to end the row here, because drive sends to the box without checking
    // it.
    ASSERT_TRUE(b) << c.label;
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Holders, NumberObjects,
    ::testing::Values(NumberCase{"int keeps its argument, the right inlet only stores",
                                 "int",
                                 {A(5)},
                                 [](Box &b) {
                                     // The first bang shows the argument 5. The 7 at inlet 1 adds
                                     // no line and appears only at the second bang. Floats into
                                     // inlet 0 lose their fraction toward zero: 3.9 gives 3, and
                                     // -2.9 gives -2 where a floor would give -3.
                                     b.bang();
                                     b.send(1, 7);
                                     b.bang();
                                     b.send(0, 3.9);
                                     b.send(0, -2.9);
                                 },
                                 {"o0 int 5", "o0 int 7", "o0 int 3", "o0 int -2"}},
                      NumberCase{"i is int; set stores without output",
                                 "i",
                                 {},
                                 [](Box &b) {
                                     // The single expected line comes from the bang, so "set" must
                                     // store 9 without sending it.
                                     b.message(0, "set", {A(9)});
                                     b.bang();
                                 },
                                 {"o0 int 9"}},
                      NumberCase{"abs in integer mode",
                                 "abs",
                                 {},
                                 [](Box &b) {
                                     // The fraction is dropped, not rounded: -2.7 gives 2, not 3.
                                     b.send(0, -4);
                                     b.send(0, -2.7);
                                     // The most negative 64-bit integer has no positive
                                     // counterpart, since its magnitude is one more than
                                     // INT64_MAX. The expected result is the same value unchanged.
                                     b.send(0, static_cast<atom_long>(INT64_MIN));
                                 },
                                 {"o0 int 4", "o0 int 2", "o0 int " + std::to_string(INT64_MIN)}},
                      NumberCase{"abs in float mode",
                                 "abs",
                                 {A(0.0)},
                                 [](Box &b) {
                                     // The float argument 0.0 selects this mode, so the integer -3
                                     // comes out as a float. Negative zero must lose its sign: a
                                     // test of the form "x < 0 ? -x : x" would pass it through,
                                     // because -0.0 is not less than zero.
                                     b.send(0, -3);
                                     b.send(0, -0.0);
                                     b.send(0, -1.25);
                                 },
                                 {"o0 float 3", "o0 float 0", "o0 float 1.25"}},
                      NumberCase{"integer accum keeps the fraction and rounds halves away from zero",
                                 "accum",
                                 {A(10)},
                                 [](Box &b) {
                                     // Inlet 1 adds and inlet 2 multiplies, both without output:
                                     // 10 + 5 = 15, then 15 * 0.5 = 7.5, which the bang sends as
                                     // 8. The fraction has to survive in the stored value, or the
                                     // bang would send 7. The values -2.5 and 2.5 then give -3 and
                                     // 3, where rounding halves to even would give -2 and 2.
                                     b.send(1, 5);
                                     b.send(2, 0.5);
                                     b.bang();
                                     b.send(0, -2.5);
                                     b.send(0, 2.5);
                                 },
                                 {"o0 int 8", "o0 int -3", "o0 int 3"}},
                      NumberCase{"float accum adds, multiplies and sets",
                                 "accum",
                                 {A(1.5)},
                                 [](Box &b) {
                                     // 1.5 + 0.25 = 1.75, then 1.75 * 2 = 3.5. "set" replaces the
                                     // total, and its integer 2 still leaves as a float.
                                     b.send(1, 0.25);
                                     b.bang();
                                     b.send(2, 2.0);
                                     b.bang();
                                     b.message(0, "set", {A(2)});
                                     b.bang();
                                 },
                                 {"o0 float 1.75", "o0 float 3.5", "o0 float 2"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(BuiltinsTest, AccumRefusesABadArgument)
{
    ConsoleCapture cap;
    // The temporary vector lives until the end of the full expression, so the pointer from data()
    // stays valid throughout the creation call.
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("accum"), 1, std::vector<atom>{A("x")}.data()), nullptr);
    EXPECT_EQ(cap.texts(1), Texts{"accum: bad input arg"});
}

TEST_F(BuiltinsTest, IntSendReachesTheBoundReceiverOnly)
{
    Box receiver("int");
    Box sender("int", {A(4)});
    ASSERT_TRUE(receiver && sender);
    // Equal strings give the same symbol, so binding thing here is what lets "send" find the
    // receiver by name.
    symbol *name = gensym("numbertest_int_receiver");
    name->thing = receiver.obj();
    ConsoleCapture cap;
    // The sender keeps the 11 as well: its later bang sends 11, not its argument 4, and not the 12
    // addressed to the unbound name.
    sender.message(0, "send", {A("numbertest_int_receiver"), A(11)});
    sender.message(0, "send", {A("numbertest_nobody"), A(12)});
    sender.bang();
    // A number where the receiver's name belongs produces the error checked below.
    sender.message(0, "send", {A(3)});
    // The symbol outlives this test, so it must not go on pointing at a receiver that is about to
    // leave scope.
    name->thing = nullptr;
    // The receiver's own outlet fires; a name bound to nothing does not change the value.
    EXPECT_EQ(log(), (Texts{"o0 int 11", "o0 int 11"}));
    EXPECT_EQ(cap.texts(1), Texts{"missing or incorrect arguments to send"});
}

class LegacyNumbers : public BuiltinsTest {
protected:
    static object *make(const char *, std::vector<atom> args)
    {
        // Calls the constructor directly, so no class lookup by name is involved. An empty
        // argument list starts the holder at 0.0.
        return static_cast<object *>(float_new(args.empty() ? 0.0 : atom_getfloat(&args[0])));
    }
};

TEST_F(LegacyNumbers, FloatHolderStoresAndSends)
{
    Box f(make("float", {A(2.5)}));
    Box g(make("f", {}));
    ASSERT_TRUE(f && g);
    // Both boxes log as "o0", so only the order of the calls tells their lines apart. Inlet 0
    // sends the 2 at once, while the 0.75 at inlet 1 waits for the bang.
    f.bang();
    g.bang();
    f.send(0, 2);
    f.send(1, 0.75);
    f.bang();
    EXPECT_EQ(log(), (Texts{"o0 float 2.5", "o0 float 0", "o0 float 2", "o0 float 0.75"}));
}

TEST_F(LegacyNumbers, FloatSendTakesAnIntegerExactly)
{
    Box receiver(make("float", {}));
    Box sender(make("float", {}));
    ASSERT_TRUE(receiver && sender);
    gensym("numbertest_float_receiver")->thing = receiver.obj();
    // 16777217 is 2^24 + 1, the first positive integer a 32-bit float cannot hold. A value passed
    // on in single precision would arrive as 16777216.
    sender.message(0, "send", {A("numbertest_float_receiver"), A(16777217)});
    gensym("numbertest_float_receiver")->thing = nullptr;
    EXPECT_EQ(log(), Texts{"o0 float 16777217"});
}

TEST_F(BuiltinsTest, NumberObjectsDescribeTheirInlets)
{
    Box i("int");
    Box a("accum");
    ASSERT_TRUE(i && a);
    // The leading space is part of these texts, and the comparison is exact.
    EXPECT_EQ(i.assist(ASSIST_INLET, 0), " bang Outputs Value, int Sets and Outputs Value");
    EXPECT_EQ(i.assist(ASSIST_INLET, 1), " Set Value Without Output");
    EXPECT_EQ(a.assist(ASSIST_INLET, 2), " Multiplies Current Value by Input");
    EXPECT_EQ(a.assist(ASSIST_OUTLET, 0), " Accumulator Output");
    EXPECT_FALSE(i.cold(0));
    EXPECT_TRUE(i.cold(1));
    EXPECT_TRUE(a.cold(2));
}

}  // namespace
