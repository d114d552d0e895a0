// The arithmetic, comparison and logic operators: results of both forms, what the
// right inlet and "set" store, division and remainder by zero, the refused float
// argument of the integer-only operators, registration with the word names, and the
// editor texts; results down a chain of operators, and an operator feeding itself.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "builtins_support.h"
#include "ruv/binbuf.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"

namespace {

using namespace builtins_test;

constexpr atom_long kMax = std::numeric_limits<atom_long>::max();
constexpr atom_long kMin = std::numeric_limits<atom_long>::min();
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row: op and args create the box, drive feeds it, and expected is the complete log. The type
// of the atom in args, integer or float, decides which form of the operator the row tests.
struct OpCase {
    const char *label;
    const char *op;
    std::vector<atom> args;
    std::function<void(Box &)> drive;
    Texts expected;
};

class OperatorResults : public BuiltinsTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(OperatorResults, LeftInletComputesRightInletStores)
{
    const OpCase &c = GetParam();
    Box b(c.op, c.args);
    ASSERT_TRUE(b) << c.label;
    // The inlet count is settled before drive runs, because many rows send to inlet 1.
    ASSERT_EQ(b.outlets(), 1);
    ASSERT_EQ(b.inlets(), 2);
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
}

// The atom_long parameter makes the argument an integer atom whatever literal the row is written
// with, which selects the integer form.
OpCase int_case(const char *label, const char *op, atom_long right, std::function<void(Box &)> drive,
                Texts expected)
{
    return {label, op, {A(right)}, std::move(drive), std::move(expected)};
}

// The double parameter keeps whole numbers as float atoms, so 4.0 or 3.0 still selects the float
// form.
OpCase float_case(const char *label, const char *op, double right, std::function<void(Box &)> drive,
                  Texts expected)
{
    return {label, op, {A(right)}, std::move(drive), std::move(expected)};
}

std::function<void(Box &)> ints(std::vector<atom_long> lefts)
{
    // The list is captured by value, since the returned function runs long after this one has
    // returned and its parameter is gone.
    return [lefts](Box &b) {
        for (atom_long n : lefts) b.send(0, n);
    };
}

std::function<void(Box &)> floats(std::vector<double> lefts)
{
    return [lefts](Box &b) {
        for (double f : lefts) b.send(0, f);
    };
}

// Rows without a drive body of their own, worked out: -2.9 truncates to -2, so adding 1 gives -1;
// -7 / 2 gives -3, not the floor -4; -7 % 3 gives -1. The quotient of kMin and -1 would be 2^63,
// which does not fit and traps on some processors, so kMin itself is expected, with remainder 0. A
// symbol or a missing argument counts as 0: 5 + 0 = 5 and 5 * 0 = 0.
INSTANTIATE_TEST_SUITE_P(
    IntegerForm, OperatorResults,
    ::testing::Values(int_case("plus", "+", 3, ints({4, -10}), {"o0 int 7", "o0 int -7"}),
                      int_case("plus truncates a float left operand", "+", 1, floats({2.9, -2.9}),
                               {"o0 int 3", "o0 int -1"}),
                      int_case("plus wraps", "+", 1, ints({kMax}), {"o0 int " + std::to_string(kMin)}),
                      int_case("minus", "-", 2, ints({5, -5}), {"o0 int 3", "o0 int -7"}),
                      int_case("times", "*", 3, ints({-4}), {"o0 int -12"}),
                      int_case("div truncates toward zero", "/", 2, ints({-7, 7}), {"o0 int -3", "o0 int 3"}),
                      int_case("div by a zero argument divides by 1", "/", 0,
                               [](Box &b) {
                                   // A zero divisor acts as 1 whether it came as the argument (7 /
                                   // 1 = 7) or through the right inlet (9 / 1 = 9). An ordinary
                                   // divisor then works as usual: 9 / 3 = 3.
                                   b.send(0, 7);
                                   b.send(1, 0);
                                   b.send(0, 9);
                                   b.send(1, 3);
                                   b.send(0, 9);
                               },
                               {"o0 int 7", "o0 int 9", "o0 int 3"}),
                      int_case("div of the most negative value by -1 does not trap", "/", -1, ints({kMin}),
                               {"o0 int " + std::to_string(kMin)}),
                      int_case("modulo keeps the sign of the left operand", "%", 3, ints({-7, 7}),
                               {"o0 int -1", "o0 int 1"}),
                      int_case("modulo by zero takes 1", "%", 0,
                               [](Box &b) {
                                   // With 1 in place of the zero divisor each remainder is 0, both
                                   // for the argument and for the inlet.
                                   b.send(0, 5);
                                   b.send(1, 0);
                                   b.send(0, 6);
                               },
                               {"o0 int 0", "o0 int 0"}),
                      int_case("modulo of the most negative value by -1", "%", -1, ints({kMin}),
                               {"o0 int 0"}),
                      int_case("greater", ">", 2, ints({3, 2}), {"o0 int 1", "o0 int 0"}),
                      int_case("greater or equal", ">=", 2, ints({2, 1}), {"o0 int 1", "o0 int 0"}),
                      int_case("less", "<", 2, ints({1, 2}), {"o0 int 1", "o0 int 0"}),
                      int_case("less or equal", "<=", 2, ints({2, 3}), {"o0 int 1", "o0 int 0"}),
                      int_case("equal", "==", 2, ints({2, 3}), {"o0 int 1", "o0 int 0"}),
                      int_case("not equal", "!=", 2, ints({2, 3}), {"o0 int 0", "o0 int 1"}),
                      int_case("logical and", "&&", 7,
                               [](Box &b) {
                                   // Any nonzero operand counts as true, negative ones too: 0 && 7
                                   // is 0 and -3 && 7 is 1. Once the right operand is 0, 5 gives
                                   // 0.
                                   b.send(0, 0);
                                   b.send(0, -3);
                                   b.send(1, 0);
                                   b.send(0, 5);
                               },
                               {"o0 int 0", "o0 int 1", "o0 int 0"}),
                      int_case("bitwise and", "&", 12, ints({10}), {"o0 int 8"}),
                      int_case("logical or", "||", 0, ints({0, 9}), {"o0 int 0", "o0 int 1"}),
                      int_case("bitwise or", "|", 12, ints({3}), {"o0 int 15"}),
                      int_case("shift right copies the sign", ">>", 1,
                               [](Box &b) {
                                   // -8 >> 1 is -4. The count -1 taken modulo 64 is 63, and
                                   // shifting -8 by 63 leaves only copies of the sign bit, which
                                   // is -1. A shift that fills with zeros would give 1.
                                   b.send(0, -8);
                                   b.send(1, -1);  // 63
                                   b.send(0, -8);
                               },
                               {"o0 int -4", "o0 int -1"}),
                      int_case("shift left takes the count modulo 64", "<<", 1,
                               [](Box &b) {
                                   // 65 modulo 64 is 1, so 1 becomes 2. A count of 63 moves the
                                   // bit into the sign position, which gives kMin. In C++ a shift
                                   // of a 64-bit value by 64 or more is undefined, so the count
                                   // has to be reduced first.
                                   b.send(1, 65);
                                   b.send(0, 1);
                                   b.send(1, 63);
                                   b.send(0, 1);
                               },
                               {"o0 int 2", "o0 int " + std::to_string(kMin)}),
                      int_case("set stores without output, bang recomputes", "-", 2,
                               [](Box &b) {
                                   // "set" stores the left operand without output, and the bang
                                   // then computes 5 - 2 = 3.
                                   b.direct("set", {A(5)});
                                   b.bang();
                               },
                               {"o0 int 3"}),
                      int_case("a float into the right inlet is truncated", "+", 0,
                               [](Box &b) {
                                   // 2.7 is stored as 2, so 1 + 2 = 3. Rounding would store 3 and
                                   // give 4.
                                   b.send(1, 2.7);
                                   b.send(0, 1);
                               },
                               {"o0 int 3"}),
                      int_case("a list spreads over both inlets", "+", 100,
                               [](Box &b) {
                                   // The 4 has to be stored on the right before the 3 triggers the
                                   // calculation; in the other order the first result would be 3 +
                                   // 100 = 103. The bang shows that both operands were kept.
                                   b.list(0, {A(3), A(4)});
                                   b.bang();
                               },
                               {"o0 int 7", "o0 int 7"}),
                      OpCase{"a symbol argument gives 0", "+", {A("foo")}, ints({5}), {"o0 int 5"}},
                      OpCase{"no argument gives 0", "*", {}, ints({5}), {"o0 int 0"}}),
    [](const ::testing::TestParamInfo<OpCase> &info) { return "case" + std::to_string(info.index); });

// Arithmetic rows expect floats, while comparison rows expect the integers 0 and 1. A zero divisor
// is not replaced here: division gives inf, -inf or nan, and modulo gives nan. Modulo keeps the
// sign of the left operand, so -7.5 by 3 leaves -1.5. With NaN on the right, "==" and "<" give 0
// and only "!=" gives 1, as IEEE comparison requires.
INSTANTIATE_TEST_SUITE_P(
    FloatForm, OperatorResults,
    ::testing::Values(float_case("plus widens an int", "+", 1.5, ints({2}), {"o0 float 3.5"}),
                      float_case("minus", "-", 0.5, floats({2.0}), {"o0 float 1.5"}),
                      float_case("times", "*", 2.5, ints({2}), {"o0 float 5"}),
                      float_case("div", "/", 4.0,
                                 [](Box &b) {
                                     // The integer 1 is widened before the division, giving 0.25
                                     // and not 0. With 0.5 stored on the right, 1.0 gives 2.
                                     b.send(0, 1);
                                     b.send(1, 0.5);
                                     b.send(0, 1.0);
                                 },
                                 {"o0 float 0.25", "o0 float 2"}),
                      float_case("div by zero", "/", 0.0, floats({1.0, -1.0, 0.0}),
                                 {"o0 float inf", "o0 float -inf", "o0 float nan"}),
                      float_case("modulo", "%", 3.0, floats({-7.5}), {"o0 float -1.5"}),
                      float_case("modulo by zero", "%", 0.0, floats({5.0}), {"o0 float nan"}),
                      float_case("greater sends integers", ">", 1.5, ints({2, 1}), {"o0 int 1", "o0 int 0"}),
                      float_case("greater or equal", ">=", 1.5, floats({1.5}), {"o0 int 1"}),
                      float_case("less", "<", 1.5, floats({1.4}), {"o0 int 1"}),
                      float_case("less or equal", "<=", 1.5, floats({1.6}), {"o0 int 0"}),
                      float_case("equal", "==", 1.5, floats({1.5, 1.0}), {"o0 int 1", "o0 int 0"}),
                      float_case("not equal", "!=", 1.5, floats({1.5}), {"o0 int 0"}),
                      float_case("comparisons with NaN", "==", kNaN, floats({1.0}), {"o0 int 0"}),
                      float_case("not equal with NaN", "!=", kNaN, floats({1.0}), {"o0 int 1"}),
                      float_case("less with NaN", "<", kNaN, floats({1.0}), {"o0 int 0"}),
                      float_case("an int into the right inlet is widened", "+", 0.5,
                                 [](Box &b) {
                                     // An integer at the right inlet does not change the form: 1 +
                                     // 2 is still sent as the float 3.
                                     b.send(1, 2);
                                     b.send(0, 1);
                                 },
                                 {"o0 float 3"}),
                      float_case("set and bang", "+", 1.0,
                                 [](Box &b) {
                                     // 5.5 + 1.0 = 6.5, and the one expected line comes from the
                                     // bang, not from "set".
                                     b.direct("set", {A(5.5)});
                                     b.bang();
                                 },
                                 {"o0 float 6.5"})),
    [](const ::testing::TestParamInfo<OpCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(BuiltinsTest, IntegerOnlyOperatorsRefuseAFloatArgumentForTheBox)
{
    ConsoleCapture cap;
    // Stands in for the box that is creating the operator. Only its address matters, because the
    // console row is checked to name it.
    object *box = static_cast<object *>(object_alloc(feeder_class()));
    symbol *poundb = gensym("#B");
    void *saved = poundb->thing;
    for (const char *op : {"&&", "&", "||", "|", ">>", "<<"}) {
        // Rows from the previous operator have to go, since the checks below expect exactly one
        // row and read it at index 0.
        cap.clear();
        poundb->thing = box;
        atom arg = A(1.5);
        void *x = object_new_typed(gensym("box"), gensym(op), 1, &arg);
        // Restored straight after the creation and before any check, because a failing ASSERT_EQ
        // leaves the function and would otherwise leave "#B" pointing at this test's object.
        poundb->thing = saved;
        EXPECT_EQ(x, nullptr) << op;
        ASSERT_EQ(cap.rows().size(), 1u) << op;
        EXPECT_EQ(cap.rows()[0].text, "int only");
        EXPECT_EQ(cap.rows()[0].kind, POST_KIND_ERROR);
        EXPECT_EQ(cap.rows()[0].obj, box);
    }
    object_free(box);
}

TEST_F(BuiltinsTest, OperatorsRegisterWithTheirWordNamesAndTheFloatFormHidesBehindTheIntegerClass)
{
    // Each operator with the word that both its file name and its help name must resolve to. A new
    // operator needs a pair here to be covered.
    const std::vector<std::pair<const char *, const char *>> words = {
        {"+", "plus"},        {"-", "minus"},          {"*", "times"},    {"/", "div"},
        {">", "greaterthan"}, {">=", "greaterthaneq"}, {"<", "lessthan"}, {"<=", "lessthaneq"},
        {"==", "equals"},     {"!=", "notequals"},     {"&&", "logand"},  {"&", "bitand"},
        {"||", "logor"},      {"|", "bitor"},          {"%", "modulo"},   {">>", "shiftright"},
        {"<<", "shiftleft"}};
    for (auto [op, word] : words) {
        ruvclass *c = class_findbyname(gensym("box"), gensym(op));
        // Stops before c is dereferenced on the next line.
        ASSERT_NE(c, nullptr) << op;
        EXPECT_STREQ(c->filename->name, word) << op;
        // Starts empty, so a lookup that writes nothing shows up as a mismatch.
        char file[MAX_FILENAME_CHARS] = "";
        EXPECT_EQ(nametab_filename(file, gensym(op)), 1) << op;
        EXPECT_STREQ(file, word);
        char help[MAX_FILENAME_CHARS] = "";
        nametab_helpname(help, gensym(op));
        EXPECT_STREQ(help, word) << op;
    }
    Box i("+", {A(1)});
    Box f("+", {A(1.5)});
    ASSERT_TRUE(i && f);
    // The name "+" finds the integer class only. An object made with a float argument has another
    // class, though it shares the file name "plus", so comparing an object's class with the result
    // of the name lookup does not recognise the float form.
    EXPECT_EQ(object_class(i.obj()), class_findbyname(gensym("box"), gensym("+")));
    EXPECT_NE(object_class(f.obj()), object_class(i.obj()));
    EXPECT_STREQ(object_class(f.obj())->filename->name, "plus");
}

// A stand-in box: the box base record with the box's text.
struct FakeBox {
    // Must stay the first member: the allocated object is used as a FakeBox, and the address of
    // the base object inside b is handed out as the object itself.
    jbox b;
};

void fakebox_free(FakeBox *x)
{
    if (x->b.text) atombuf_free(static_cast<atombuf *>(x->b.text));
}

object *fake_box(std::vector<atom> text)
{
    // The static initialiser makes and registers the class once, on the first call; later calls
    // reuse it.
    static ruvclass *c = [] {
        ruvclass *r =
            class_new("builtins_test_box", nullptr, as_method(fakebox_free), sizeof(FakeBox), nullptr, 0);
        // The class goes into a name space of its own, so lookups in "box" do not find it.
        class_register(gensym("nobox"), r);
        return r;
    }();
    auto *x = static_cast<FakeBox *>(object_alloc(c));
    x->b.text = atombuf_new(static_cast<long>(text.size()), text.data());
    // The caller owns the result and releases it with object_free.
    return &x->b.ob;
}

TEST_F(BuiltinsTest, OperatorTextsForTheEditor)
{
    Box b("*", {A(2)});
    ASSERT_TRUE(b);
    EXPECT_EQ(b.assist(ASSIST_INLET, 0), "Set Left Operand, Trigger the Calculation");
    EXPECT_EQ(b.assist(ASSIST_INLET, 1), "Set Right Operand");
    // Past the last inlet the text comes back empty, even though the buffer started with "kept".
    // Pack and unpack differ here and leave it as it was.
    EXPECT_EQ(b.assist(ASSIST_INLET, 2, "kept"), "");
    // Made without a box (by a script), the outlet has no operator name to show.
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 0), "Result");
    // Filled beforehand, so the check after the call can show that a failed "opname" leaves the
    // caller's buffer alone.
    char name[256] = "untouched";
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(b.obj(), gensym("opname"), name)), -1);
    EXPECT_STREQ(name, "untouched");

    object *box = fake_box({A("*"), A(2)});
    // With a box attached under "#B", the operator name can be taken from the first atom of the
    // box's text, here "*". Both the outlet text and "opname" change their answer because of it.
    object_obex_storeflags(b.obj(), gensym("#B"), box, ELEMENT_PLAIN);
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 0), "Result = Left * Right");
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(b.obj(), gensym("opname"), name)), 0);
    EXPECT_STREQ(name, "*");
    EXPECT_FALSE(b.cold(0));
    EXPECT_TRUE(b.cold(1));
    // The entry has to go before the box is freed, or the operator would be left holding a pointer
    // to released memory.
    object_obex_chuck(b.obj(), gensym("#B"));
    object_free(box);
}

TEST_F(BuiltinsTest, AnOperatorReportsMessagesItDoesNotAnswer)
{
    ConsoleCapture cap;
    Box b("+", {A(1)});
    ASSERT_TRUE(b);
    // Operators do not treat an unknown selector as data, whereas pack fills its elements from
    // such a message. The only effect is the console line, with nothing sent from the outlet.
    b.direct("frobnicate");
    EXPECT_EQ(cap.texts(), (Texts{"doesn't understand \"frobnicate\""}));
    EXPECT_TRUE(log().empty());
}

// Raw operators joined by plain connections, each outlet's only one, fed through an
// untyped outlet of their own: every hop after the first is an operator's send to its
// only connection.
class OperatorChains : public BuiltinsTest {
protected:
    // Frees everything the helpers made, in order of creation. It runs before the base fixture's
    // destructor.
    ~OperatorChains() override
    {
        for (object *x : made_) object_free(x);
    }
    // The type of arg picks the form, as in the tables above. The pointer returned is borrowed,
    // because made_ releases the object.
    object *op(const char *name, atom arg)
    {
        made_.push_back(static_cast<object *>(object_new_typed(gensym("box"), gensym(name), 1, &arg)));
        return made_.back();
    }
    Recorder *recorder(const char *name)
    {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        // The name becomes the prefix of the recorder's log lines, as in "r int 0". Longer names
        // are cut to the size of the array.
        std::snprintf(r->name, sizeof r->name, "%s", name);
        made_.push_back(&r->ob);
        return r;
    }
    // Makes a separate object whose only job is to own the outlet that drives the chain. Being
    // untyped, the outlet is not tied to one message type.
    outlet *feed(object *to)
    {
        made_.push_back(static_cast<object *>(object_alloc(feeder_class())));
        outlet *o = outlet_new(made_.back(), nullptr);
        // EXPECT and not ASSERT, because ASSERT macros return without a value and this function
        // has to return one.
        EXPECT_EQ(outlet_add(o, to), 0);
        return o;
    }

private:
    // Owns each object created through the helpers, so tests must not free them themselves.
    std::vector<object *> made_;
};

TEST_F(OperatorChains, ResultsPassDownAChainOfBothForms)
{
    // The argument types alternate, so integer and float forms follow one another and every hop
    // has to convert what it receives.
    object *plus = op("+", A(1)), *times = op("*", A(0.5)), *minus = op("-", A(3)), *ge = op(">=", A(2.0));
    Recorder *r = recorder("r");
    // These assertions also guard the run below: a missing link would leave the log empty and hide
    // which hop failed.
    ASSERT_EQ(outlet_add(outlet_nth(plus, 0), times), 0);
    ASSERT_EQ(outlet_add(outlet_nth(times, 0), minus), 0);
    ASSERT_EQ(outlet_add(outlet_nth(minus, 0), ge), 0);
    ASSERT_EQ(outlet_add(outlet_nth(ge, 0), r), 0);
    outlet *in = feed(plus);
    // (n + 1) * 0.5, truncated by the integer "-", less 3, compared with 2.
    for (atom_long n : {8, 9, 10, -7}) outlet_int(in, n);
    EXPECT_EQ(log(), (Texts{"r int 0", "r int 1", "r int 1", "r int 0"}));
    // Back at zero, so each nested send has taken its level off the count again.
    EXPECT_EQ(outlet_thread_depth(), 0);
}

// An operator whose only connection is its own left inlet sends each result straight
// back in: the send stops where the stack ends, says so once, and the operator works
// again afterwards.
TEST_F(OperatorChains, AnOperatorFeedingItselfStopsAtTheStacksLimit)
{
    // The expected pairs follow from a left operand of 5: 5 + 1 = 6, 5 + 1.5 = 6.5 and 5 - 2 = 3.
    // The bang repeats the result because the 5 is still stored.
    const struct {
        const char *op;
        atom arg;
        Texts then;  // after 5 and a bang, once it feeds a recorder instead
    } rows[] = {{"+", A(1), {"r int 6", "r int 6"}},
                {"+", A(1.5), {"r float 6.5", "r float 6.5"}},
                {"-", A(2), {"r int 3", "r int 3"}}};
    for (const auto &row : rows) {
        // Each row gets a fresh operator; those of earlier rows stay alive until the fixture is
        // destroyed.
        object *x = op(row.op, row.arg);
        outlet *out = outlet_nth(x, 0);
        ASSERT_EQ(outlet_add(out, x), 0) << row.op;
        outlet *in = feed(x);
        {
            // Limited to this block, so it captures only what the runaway send posts.
            ConsoleCapture cap;
            // A non-null result tells the caller that the send was cut short.
            EXPECT_NE(outlet_int(in, 0), nullptr) << row.op;
            // One line in all, however many nested sends have to unwind.
            EXPECT_EQ(cap.texts(), Texts{"stack overflow"}) << row.op;
        }
        // Both counters have to return to zero, or the stopped send would still affect the sends
        // that follow on this thread.
        EXPECT_EQ(outlet_overflow_count(), 0) << row.op;
        EXPECT_EQ(outlet_thread_depth(), 0) << row.op;

        // The loop has to be cut before the recorder is connected, otherwise the next send would
        // run into the limit again.
        outlet_rm(out, x);
        ASSERT_EQ(outlet_add(out, recorder("r")), 0) << row.op;
        // Replaces whatever left operand the runaway left behind, so the expected values do not
        // depend on how deep it went.
        outlet_int(in, 5);
        object_method(x, gensym("bang"));
        EXPECT_EQ(log(), row.then) << row.op;
        // Each row compares the whole log, so lines from this one must not carry over.
        Log::get().clear();
    }
}

}  // namespace

namespace {

long trace_position(const std::string &step)
{
    // Matches only at the start of the line. The " (" after the step name prevents a match with a
    // longer name that begins the same way. The result is the index of the first matching line, or
    // -1 if there is none.
    for (long i = 0; i < ruv_startup_tracecount(); ++i)
        if (std::string(ruv_startup_traceline(i)).rfind("start " + step + " (", 0) == 0) return i;
    return -1;
}

TEST(BuiltinsStartup, TheOperatorsAreSetUpInTheEarlyStartUpAfterTheJsonClasses)
{
    long at = trace_position("obj2_init");
    // Guards the next line, since -1 is not a usable line index.
    ASSERT_GE(at, 0);
    EXPECT_STREQ(ruv_startup_traceline(at), "start obj2_init (built-in objects)");
    EXPECT_GT(at, trace_position("jsonwriter_initclass"));
    // If fileformat_init were absent its position would be -1, and this check would fail as well.
    EXPECT_LT(at, trace_position("fileformat_init"));
}

}  // namespace
