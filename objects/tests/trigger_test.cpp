// The trigger object: what each argument kind makes (outlet and output), the output
// order from right to left, and the conversions of each kind of input.
#include <functional>

#include "builtins_support.h"

namespace {

using namespace builtins_test;

// One trigger, the input to drive it with, and the log it should leave. Each expected text names
// the outlet and then the message, in the order of firing, so "o1 int 5" before "o0 bang" means
// that the right outlet went first.
struct TriggerCase {
    const char *label;
    std::vector<atom> args;
    std::function<void(Box &)> drive;
    Texts expected;
};

class TriggerOutputs : public BuiltinsTest, public ::testing::WithParamInterface<TriggerCase> {};

// Each case gets a new box, and the whole log is compared, so a wrong order, a missing output or
// an extra one fails alike.
TEST_P(TriggerOutputs, FireRightToLeftInTheirOwnKinds)
{
    const TriggerCase &c = GetParam();
    Box b("trigger", c.args);
    ASSERT_TRUE(b) << c.label;
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
}

// The labels contain spaces, which test names may not, so cases are named by position, starting at
// case0, and the label is printed on failure. Adding a case in the middle renames the ones after
// it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TriggerOutputs,
    ::testing::Values(
        TriggerCase{"b i", {A("b"), A("i")}, [](Box &b) { b.send(0, 5); }, {"o1 int 5", "o0 bang"}},
        TriggerCase{"constants",
                    {A(1), A(2.5), A("foo")},
                    [](Box &b) { b.message(0, "bar", {A(9)}); },
                    {"o2 foo", "o1 float 2.5", "o0 int 1"}},
        TriggerCase{"no arguments", {}, [](Box &b) { b.send(0, 3.7); }, {"o1 int 3", "o0 int 3"}},
        TriggerCase{"no arguments truncate negative floats toward zero",
                    {},
                    [](Box &b) { b.send(0, -3.7); },
                    {"o1 int -3", "o0 int -3"}},
        TriggerCase{"s of an int is the empty message", {A("s")}, [](Box &b) { b.send(0, 7); }, {"o0 ''"}},
        TriggerCase{"s of messages",
                    {A("s")},
                    [](Box &b) {
                        // A message passes through s with its arguments, and a bang stays a bang;
                        // only a number, as in the case before, loses its value.
                        b.message(0, "foo", {A(1), A(2)});
                        b.message(0, "foo");
                        b.bang();
                    },
                    {"o0 foo 1 2", "o0 foo", "o0 bang"}},
        TriggerCase{"l of every input",
                    {A("l")},
                    [](Box &b) {
                        // Despite its letter, l doesn't turn everything into a list: a single int
                        // leaves as an int and a bang as a bang.
                        b.list(0, {A(1), A(2)});
                        b.send(0, 4);
                        b.send(0, 1.5);
                        b.bang();
                        b.message(0, "foo", {A(1)});
                        b.message(0, "foo");
                    },
                    {"o0 list 1 2", "o0 int 4", "o0 float 1.5", "o0 bang", "o0 foo 1", "o0 foo"}},
        TriggerCase{"i and f of a list take its first atom",
                    {A("f"), A("i")},
                    [](Box &b) {
                        // The i outlet is on the right and fires first: 2.7 is cut to 2 there,
                        // then f gives 2.7. The second list starts with a symbol, which counts as
                        // 0 for both, and its later 2 is ignored.
                        b.list(0, {A(2.7), A("x")});
                        b.list(0, {A("x"), A(2)});
                    },
                    {"o1 int 2", "o0 float 2.7", "o1 int 0", "o0 float 0"}},
        TriggerCase{"i and f of a message are 0",
                    {A("f"), A("i")},
                    [](Box &b) { b.message(0, "foo", {A(5)}); },
                    {"o1 int 0", "o0 float 0"}},
        TriggerCase{"an unreplaced abstraction argument passes the input by its type",
                    {A("#1")},
                    [](Box &b) {
                        b.send(0, 3);
                        b.send(0, 2.5);
                        b.message(0, "foo", {A(3)});
                        b.bang();
                    },
                    {"o0 int 3", "o0 float 2.5", "o0 foo 3", "o0 bang"}},
        TriggerCase{"letters count only alone",
                    {A("ii"), A("bb"), A("getx")},
                    [](Box &b) { b.bang(); },
                    {"o2 getx", "o1 bb", "o0 ii"}},
        TriggerCase{"an empty list does nothing", {A("b"), A("i")}, [](Box &b) { b.direct("list"); }, {}}),
    [](const ::testing::TestParamInfo<TriggerCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(BuiltinsTest, TriggerArgumentsChooseTheOutletTypes)
{
    object *obj = nullptr;
    atom args[] = {A("i"), A("f"), A("b"), A("l"), A("s"), A(3), A(2.5), A("foo"), A("getx"), A("#1")};
    obj = static_cast<object *>(object_new_typed(gensym("box"), gensym("t"), 10, args));
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(outlet_count(obj), 10);
    // Null stands for an outlet without a type. Constants take the type of their value, and "foo"
    // its own name, but "getx" gets no type although it too is sent as a constant.
    const char *types[] = {"int", "float", "bang", nullptr, nullptr, "int", "float", "foo", nullptr, nullptr};
    for (long i = 0; i < 10; ++i) {
        symbol *t = outlet_gettype(outlet_nth(obj, i));
        if (types[i])
            EXPECT_EQ(t, gensym(types[i])) << i;
        else
            EXPECT_EQ(t, nullptr) << i;
    }
    object_free(obj);

    // Without arguments: two untyped outlets. An argument that is no number or symbol
    // makes nothing.
    Box plain("trigger");
    EXPECT_EQ(plain.outlets(), 2);
    EXPECT_EQ(outlet_gettype(outlet_nth(plain.obj(), 0)), nullptr);
    // The second atom is only a placeholder that the next line overwrites with an object; the
    // existing box serves as that object. The int alone then gets an outlet, hence the count of 1.
    atom odd[] = {A(1), A(1)};
    atom_setobj(&odd[1], plain.obj());
    obj = static_cast<object *>(object_new_typed(gensym("box"), gensym("trigger"), 2, odd));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(outlet_count(obj), 1);
    object_free(obj);
}

TEST_F(BuiltinsTest, TriggerDescribesItsOutletsByOrderAndKind)
{
    Box b("t", {A("b"), A("i"), A("f"), A("s"), A("l"), A("#2"), A(-4), A(2.5), A("foo")});
    ASSERT_TRUE(b);
    EXPECT_EQ(b.assist(ASSIST_INLET, 0), "Message to be Fanned to Multiple Outputs");
    // The order number is the outlet count minus the index, since the rightmost fires first: with
    // 9 outlets, index 0 gives 9 and index 8 gives 1. Constants show their value, floats with six
    // decimals.
    const Texts expected = {
        "Output Order 9 (bang)",   "Output Order 8 (int)",      "Output Order 7 (float)",
        "Output Order 6 (symbol)", "Output Order 5 (list)",     "Output Order 4 (anything)",
        "Output Order 3 (-4)",     "Output Order 2 (2.500000)", "Output Order 1 (foo)"};
    for (long i = 0; i < 9; ++i) EXPECT_EQ(b.assist(ASSIST_OUTLET, i), expected[static_cast<size_t>(i)]);
    // An index past the last outlet is still answered: 9 - 11 = -2, with bang as the kind.
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 11), "Output Order -2 (bang)");
}

}  // namespace
