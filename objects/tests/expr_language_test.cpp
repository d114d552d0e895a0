// The expression language through the exported pair expr_new / expr_eval: results
// and their kinds, the division and wrapping rules, the functions, table access
// through a stand-in "tabledata" class, and every compile and run-time message with
// the token dump that follows it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "builtins_support.h"
#include "expr_support.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/random.h"

namespace {

using namespace builtins_test;

// Puts the kind before the value, so that "int 3" and "float 3" differ in a comparison. A symbol
// atom holding a null pointer is written as "symbol null".
std::string result_text(const atom &a)
{
    switch (a.type) {
        case atomtype_long:
            return "int " + std::to_string(a.value.v_long);
        case atomtype_float:
            return "float " + float_text(a.value.v_float);
        case atomtype_sym:
            return std::string("symbol ") + (a.value.v_sym ? a.value.v_sym->name : "null");
        case atomtype_none:
            return "none";
        default:
            return "?";
    }
}

// The expression written as one word: the compiler sees exactly this text.
struct Compiled {
    explicit Compiled(const std::string &text) : Compiled(std::vector<atom>{A(text.c_str())}) {}
    explicit Compiled(std::vector<atom> words)
    {
        // A recognisable filler: the tests can tell which parts of the kind atoms expr_new writes
        // and which it leaves.
        for (atom &t : types) atom_setlong(&t, 99);
        // Null when the text does not compile. Tests that expect an object check x before they
        // evaluate.
        x = expr_new(static_cast<long>(words.size()), words.data(), types);
    }
    // The struct owns the compiled object, which is why copying is deleted below: two copies would
    // free it twice.
    ~Compiled()
    {
        if (x) object_free(x);
    }
    Compiled(const Compiled &) = delete;
    Compiled &operator=(const Compiled &) = delete;

    // The result text, or "failed".
    std::string eval(std::vector<atom> args = {})
    {
        atom r;
        // Also a filler. If expr_eval reported success without writing a result, the text would be
        // "int -12345".
        atom_setlong(&r, -12345);
        if (!expr_eval(x, static_cast<long>(args.size()), args.data(), &r)) return "failed";
        return result_text(r);
    }

    void *x = nullptr;
    // One kind per possible input; the language has nine, $i1 to $i9 and the like.
    atom types[9];
};

// One expression, the arguments it is evaluated with and what must come out.
struct ValueCase {
    const char *text;
    // Assigned by position: the first atom is for input 1. Inputs beyond the end count as not
    // given.
    std::vector<atom> args;
    // In the form made by result_text, or "failed" when the evaluation gives no result.
    std::string result;
    Texts console;  // what the evaluation posts
};

// Shows the expression itself when GoogleTest prints a parameter.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.text;
}

class ExprValues : public BuiltinsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExprValues, EvaluateToTheirValueAndKind)
{
    const ValueCase &c = GetParam();
    Compiled e(c.text);
    ASSERT_NE(e.x, nullptr) << c.text;
    // Started after compiling, so only rows posted by the evaluation are compared.
    ConsoleCapture cap;
    EXPECT_EQ(e.eval(c.args), c.result) << c.text;
    EXPECT_EQ(cap.texts(), c.console) << c.text;
}

// The smallest 64-bit integer as text, which several wrapping cases below end in.
const std::string kMin = std::to_string(std::numeric_limits<int64_t>::min());

// Division of integers cuts toward zero (-7 / 2 is -3), and one float operand makes / and < float.
// The operators %, &&, <<, | and their like cut floats to integers first: 0.5 && 1 is 0 && 1, and
// 5 % 0.5 is a division by zero. A zero divisor acts as 1: 1 / 0 gives 1. Shift counts wrap at 64,
// so 1 << 65 is 2. Precedence is that of C: 6 & 3 | 8 ^ 1 is 2 | 9 = 11. The literal
// 18446744073709551617 is 2^64 + 1 and wraps to 1.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExprValues,
    ::testing::Values(
        ValueCase{"1 + 2 * 3", {}, "int 7", {}}, ValueCase{"(1 + 2) * 3", {}, "int 9", {}},
        ValueCase{"[1 + 2] * 3", {}, "int 9", {}}, ValueCase{"7 / 2", {}, "int 3", {}},
        ValueCase{"7 / 2.", {}, "float 3.5", {}}, ValueCase{"-7 / 2", {}, "int -3", {}},
        ValueCase{"-7 % 2", {}, "int -1", {}}, ValueCase{"7.9 % 2", {}, "int 1", {}},
        ValueCase{"1 / 0", {}, "int 1", {"divide by zero detected"}},
        ValueCase{"1.5 / 0", {}, "float 1.5", {}},
        ValueCase{"3 / 0.", {}, "float 3", {"divide by zero detected"}},
        ValueCase{"5 % 0.5", {}, "int 0", {"divide by zero detected"}},
        ValueCase{"1 < 2.5", {}, "float 1", {}}, ValueCase{"1 < 2", {}, "int 1", {}},
        ValueCase{"0.5 && 1", {}, "int 0", {}}, ValueCase{"1.5 || 0", {}, "int 1", {}},
        ValueCase{"10 - 4 - 3", {}, "int 3", {}}, ValueCase{"2 - -1", {}, "int 3", {}},
        ValueCase{"-(-1)", {}, "int 1", {}}, ValueCase{"3 < 2 < 1", {}, "int 1", {}},
        ValueCase{"0x1F", {}, "int 31", {}}, ValueCase{"0X1f + 0", {}, "int 31", {}},
        ValueCase{".", {}, "float 0", {}}, ValueCase{"2.5 * 2", {}, "float 5", {}},
        ValueCase{"6 & 3 | 8 ^ 1", {}, "int 11", {}}, ValueCase{"1 << 65", {}, "int 2", {}},
        ValueCase{"-8 >> 1", {}, "int -4", {}}, ValueCase{"2.9 << 1", {}, "int 4", {}},
        ValueCase{"~0", {}, "int -1", {}}, ValueCase{"!0. + !3", {}, "int 1", {}},
        ValueCase{"-2.5", {}, "float -2.5", {}}, ValueCase{"1 == 1.0", {}, "float 1", {}},
        ValueCase{"2 != 2", {}, "int 0", {}}, ValueCase{"2 >= 3 || 3 <= 3", {}, "int 1", {}},
        // Integers wrap in 64 bits; the smallest integer over -1 stays itself.
        ValueCase{"9223372036854775807 + 1", {}, "int " + kMin, {}},
        ValueCase{"18446744073709551617", {}, "int 1", {}},
        ValueCase{"$i1 / -1", {A(std::numeric_limits<atom_long>::min())}, "int " + kMin, {}},
        ValueCase{"$i1 % -1", {A(std::numeric_limits<atom_long>::min())}, "int 0", {}},
        ValueCase{"-$i1", {A(std::numeric_limits<atom_long>::min())}, "int " + kMin, {}},
        ValueCase{"$i1 * 2", {A(std::numeric_limits<atom_long>::max())}, "int -2", {}},
        // Floats that no integer holds become integers defined: NaN 0, others clamped.
        ValueCase{"$f1 % 7", {A(std::nan(""))}, "int 0", {}},
        ValueCase{"$f1 | 0", {A(1e300)}, "int " + std::to_string(std::numeric_limits<int64_t>::max()), {}},
        ValueCase{"$f1 >> 63", {A(-1e300)}, "int -1", {}}));

// In the second case neither atom fits its input, so the sum is 0 + 0.0. $i3 alone leaves a gap at
// input 2 and reads 0 here. The letters of an input may be upper case. A signal input compiles but
// fails when evaluated.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ExprValues,
    ::testing::Values(ValueCase{"$i1 + $f2", {A(1), A(2.5)}, "float 3.5", {}},
                      // An atom only reaches an input of its own type.
                      ValueCase{"$i1 + $f2", {A(1.5), A(2)}, "float 0", {}},
                      ValueCase{"$i1 + $i3", {A(1)}, "int 1", {}},
                      ValueCase{"$I1 * $F2", {A(3), A(0.5)}, "float 1.5", {}},
                      ValueCase{"size(\"$s1\")", {A("nothing_here")}, "int 0", {}},
                      ValueCase{"$~1 * 2", {A(1)}, "failed", {"ex_eval: unexpected type 20"}}));

// min and max return the chosen argument with its own kind, and the second on a tie: max(2, 2.0)
// is float 2, max(2.0, 2) is int 2. pow of two integers is cut to an integer, so pow(2, -1) is 0.
// fact wraps in 64 bits: 21! less 3 * 2^64 is -4249290049419214848, and from 66! on the product
// holds 2^64 as a factor and stays 0. An argument of the wrong type posts a row and gives 0, while
// indexing a table that does not exist makes the whole evaluation fail.
INSTANTIATE_TEST_SUITE_P(
    Functions, ExprValues,
    ::testing::Values(
        ValueCase{"min(2, 3.5)", {}, "int 2", {}}, ValueCase{"min(3.5, 2)", {}, "int 2", {}},
        ValueCase{"max(2, 2.0)", {}, "float 2", {}}, ValueCase{"max(2.0, 2)", {}, "int 2", {}},
        ValueCase{"pow(2, 10)", {}, "int 1024", {}}, ValueCase{"pow(2, -1)", {}, "int 0", {}},
        ValueCase{"pow(2., -1)", {}, "float 0.5", {}}, ValueCase{"fact(0)", {}, "int 1", {}},
        ValueCase{"fact(-3)", {}, "int 0", {}}, ValueCase{"fact(5)", {}, "int 120", {}},
        ValueCase{"fact(21)", {}, "int -4249290049419214848", {}},
        ValueCase{"fact(9223372036854775807)", {}, "int 0", {}}, ValueCase{"round(2.5)", {}, "float 3", {}},
        ValueCase{"round(-2.5)", {}, "float -3", {}}, ValueCase{"int(-2.7)", {}, "int -2", {}},
        ValueCase{"float(3)", {}, "float 3", {}}, ValueCase{"ceil(1.2) + floor(-1.2)", {}, "float 0", {}},
        ValueCase{"sqrt(16) + exp(0) + ln(1) + log(1) + log10(100)", {}, "float 7", {}},
        ValueCase{"sin(0) + cos(0) + tan(0) + asin(0) + acos(1) + atan(0)", {}, "float 1", {}},
        ValueCase{"atan2(1, 0) * 2", {}, "float 3.141592654", {}},
        ValueCase{"sinh(0) + cosh(0) + tanh(0)", {}, "float 1", {}},
        ValueCase{"abs(-3) + abs(2)", {}, "int 5", {}}, ValueCase{"abs(-2.5)", {}, "float 2.5", {}},
        ValueCase{"bitfill(3) + bitfill(2.9)", {}, "int 127", {}},
        ValueCase{"min($i1 + 1, max(2, 3)) * 10", {A(1)}, "int 20", {}},
        ValueCase{"sqrt(-1)", {}, "float nan", {}}, ValueCase{"random(5, 5)", {}, "int 5", {}},
        ValueCase{"checksum(1, 2, 3)", {}, "int 0", {"checksum: no current object"}},
        ValueCase{"size(3)", {}, "int 0", {"size: need a table name"}},
        ValueCase{"sum(1) + avg(2.5)", {}, "int 0", {"sum: need a table name", "avg: need a table name"}},
        ValueCase{"Sum(\"t\", 1.5, 2)", {}, "int 0", {"Sum: boundries have to be int values"}},
        ValueCase{"Avg(\"t\", 1, \"u\")", {}, "int 0", {"Avg: boundries have to be int values"}},
        ValueCase{"store(\"t\", 1, 2.5)", {}, "int 0", {"store: arguments have to be integer"}},
        ValueCase{"store(1, 1, 2)", {}, "int 0", {"store: need a table name"}},
        ValueCase{
            "Sum(2, 0, 1) + Avg(2, 0, 1)", {}, "int 0", {"Sum: need a table name", "Avg: need a table name"}},
        // A name no table answers counts as an empty table.
        ValueCase{"size(\"expr_test_no_table\") + sum(\"expr_test_no_table\")", {}, "int 0", {}},
        ValueCase{"store(\"expr_test_no_table\", 0, 9)", {}, "int 9", {}},
        ValueCase{"expr_test_no_table[0]", {}, "failed", {"no such table \"expr_test_no_table\""}}));

TEST_F(BuiltinsTest, RandomStaysWithinItsNarrowedBounds)
{
    // The upper bound is not reached: with 0 and 10 the results are 0 to 9, which the array of ten
    // flags relies on.
    Compiled low("random(0, 10)");
    Compiled wide("random(0, 40000)");
    Compiled down("random(10, 0)");
    ASSERT_TRUE(low.x && wide.x && down.x);
    // A fixed seed makes the draws repeatable, so the check that all ten values occur cannot pass
    // in one run and fail in the next.
    rand_setseed(1234);
    std::vector<bool> seen(10);
    for (int i = 0; i < 2000; ++i) {
        atom r;
        ASSERT_EQ(expr_eval(low.x, 0, nullptr, &r), 1);
        ASSERT_EQ(r.type, atomtype_long);
        ASSERT_GE(r.value.v_long, 0);
        ASSERT_LT(r.value.v_long, 10);
        // The two range assertions above keep this index inside the array.
        seen[static_cast<size_t>(r.value.v_long)] = true;
        ASSERT_EQ(expr_eval(wide.x, 0, nullptr, &r), 1);
        // 40000 narrowed to 16 bits is -25536; the shift rounds toward the lower bound.
        ASSERT_LE(r.value.v_long, 0);
        ASSERT_GE(r.value.v_long, -25536);
        // Bounds given in reverse are accepted; either end may come up here.
        ASSERT_EQ(expr_eval(down.x, 0, nullptr, &r), 1);
        ASSERT_GE(r.value.v_long, 0);
        ASSERT_LE(r.value.v_long, 10);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 10);
}

// ---- tables ---------------------------------------------------------------------

class ExprTables : public BuiltinsTest {
protected:
    // Compiles the text anew for each call, so a case takes nothing over from the one before but
    // the contents of the tables.
    std::string eval(const char *text, std::vector<atom> args = {})
    {
        Compiled e(text);
        EXPECT_NE(e.x, nullptr) << text;
        return e.x ? e.eval(std::move(args)) : "not compiled";
    }
};

TEST_F(ExprTables, ElementsSizesSumsAndAverages)
{
    // Each table answers to its name while it is in scope. The second holds small numbers so that
    // it can supply indexes into the first.
    Table t("expr_test_t", {10, 20, 30});
    Table u("expr_test_u", {1, 2});
    Table empty("expr_test_empty", {});
    ConsoleCapture cap;
    struct Case {
        const char *text;
        std::string result;
    };
    // Index 4 wraps round three elements to 1, and -5 ends at element 0. A float index
    // interpolates and the result is cut: 1.25 gives 20 + 0.25 * 10 = 22.5, so 22; at 2.5 nothing
    // follows the last element, so it stays 30. Index -1 yields the name, which sum accepts. In
    // Sum the end is exclusive and -1 means through the last: 1 to -1 is 20 + 30 = 50. A start
    // below zero counts as 0: -3 to 2 is 10 + 20 = 30.
    const Case cases[] = {
        {"expr_test_t[1]", "int 20"},
        {"expr_test_t[4]", "int 20"},
        {"expr_test_t[-5]", "int 10"},
        {"expr_test_t[0.5]", "int 15"},
        {"expr_test_t[1.25]", "int 22"},
        {"expr_test_t[2.5]", "int 30"},
        {"expr_test_t[-1]", "symbol expr_test_t"},
        {"sum(expr_test_t[-1])", "int 60"},
        {"size(\"expr_test_t\")", "int 3"},
        {"avg(\"expr_test_t\")", "int 20"},
        {"Sum(\"expr_test_t\", 1, -1)", "int 50"},
        {"Sum(\"expr_test_t\", -3, 2)", "int 30"},
        {"Sum(\"expr_test_t\", 2, 1)", "int 0"},
        {"Avg(\"expr_test_t\", 0, 4)", "int 15"},
        {"Avg(\"expr_test_t\", 0, -1)", "int 0"},
        {"Avg(\"expr_test_t\", 1, 3)", "int 25"},
        {"expr_test_t[expr_test_u[1]]", "int 30"},
        {"expr_test_empty[2] + size(\"expr_test_empty\") + avg(\"expr_test_empty\")", "int 0"},
    };
    for (const Case &c : cases) EXPECT_EQ(eval(c.text), c.result) << c.text;
    EXPECT_EQ(cap.texts(), Texts{});

    // The inner index -1 yields a symbol, which cannot serve as an index, so the evaluation fails
    // with a row naming the outer table.
    EXPECT_EQ(eval("expr_test_t[expr_test_u[-1]]"), "failed");
    EXPECT_EQ(cap.texts(), Texts{"bad argument for table \"expr_test_t\""});
}

TEST_F(ExprTables, StoreWritesAnElementAndNotifiesTheTable)
{
    Table t("expr_test_t", {10, 20, 30});
    // Index 4 wraps to element 1, as it does in reading. The result is the value stored, and the
    // table is notified once.
    EXPECT_EQ(eval("store(\"expr_test_t\", 4, 7)"), "int 7");
    EXPECT_EQ(t.values(), (std::vector<int64_t>{10, 7, 30}));
    EXPECT_EQ(t.modified(), 1);
    // -2 lands on element 0. The store is carried out before the right operand is read, so the sum
    // is 5 + 5 = 10 and not 5 + 10.
    EXPECT_EQ(eval("store(\"expr_test_t\", -2, 5) + expr_test_t[0]"), "int 10");
    EXPECT_EQ(t.values(), (std::vector<int64_t>{5, 7, 30}));
    Table empty("expr_test_empty", {});
    // There is no element to write, so the value is passed through and the table is not notified.
    EXPECT_EQ(eval("store(\"expr_test_empty\", 0, 3)"), "int 3");
    EXPECT_EQ(empty.modified(), 0);
}

TEST_F(ExprTables, SymbolInputsNameTables)
{
    Table t("expr_test_t", {10, 20, 30});
    Compiled e("$s1[2] + size(\"$s2\")");
    ASSERT_NE(e.x, nullptr);
    // Kind 3 is a symbol input. The second input counts as one although it is written inside
    // quotes.
    EXPECT_EQ(e.types[0].type, 3);
    EXPECT_EQ(e.types[1].type, 3);
    ConsoleCapture cap;
    // Element 2 plus the size: 30 + 3 = 33.
    EXPECT_EQ(e.eval({A("expr_test_t"), A("expr_test_t")}), "int 33");
    // Inputs past the arguments are cleared: no name for the table.
    EXPECT_EQ(e.eval(), "failed");
    // Indexing a missing table fails, whereas size of a missing name gives 0 in the function cases
    // above.
    EXPECT_EQ(e.eval({A("expr_test_missing"), A("expr_test_t")}), "failed");
    EXPECT_EQ(cap.texts(), (Texts{"no string for inlet 1", "no such table \"expr_test_missing\""}));
}

// A formatter bound to "__sxformat__" answers the checksum.
struct Formatter {
    // Holds nothing but the object header, which must come first in an instance; both classes
    // below use it.
    object ob;
};

TEST_F(BuiltinsTest, ChecksumAsksTheBoundFormatter)
{
    // Static, so the class is made and registered once even if the test runs repeatedly in one
    // process.
    static ruvclass *c = [] {
        ruvclass *r = class_new("expr_test_formatter", nullptr, nullptr, sizeof(Formatter), nullptr, 0);
        // The plus sign turns the lambda into a plain function pointer for as_method. The answer
        // goes back through the out pointer as a single byte, not as a return value.
        class_addmethod(r, as_method(+[](Formatter *, long a, long b, long cc, unsigned char *out) {
                            *out = static_cast<unsigned char>((a + b + cc) & 0x7f);
                        }),
                        "checksum", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    // The same class without the method, for a bound object that cannot answer.
    static ruvclass *mute = [] {
        ruvclass *r = class_new("expr_test_mute", nullptr, nullptr, sizeof(Formatter), nullptr, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    // 9.5 is cut to 9, so the formatter adds 100 + 20 + 9 = 129 and keeps the low seven bits,
    // which gives 1.
    Compiled e("checksum(100, 20, 9.5)");
    ASSERT_NE(e.x, nullptr);
    auto *f = static_cast<object *>(object_alloc(c));
    auto *m = static_cast<object *>(object_alloc(mute));
    symbol *bound = gensym("__sxformat__");
    ConsoleCapture cap;
    // Bound only after compiling: the formatter is looked up at each evaluation, so the same
    // compiled object can meet two of them in turn.
    bound->thing = f;
    EXPECT_EQ(e.eval(), "int 1");
    bound->thing = m;
    // The bound object has no such method, so the result is 0 and the one expected row is posted.
    EXPECT_EQ(e.eval(), "int 0");
    // The symbol outlives both objects and must not point at either once they are freed.
    bound->thing = nullptr;
    EXPECT_EQ(cap.texts(), Texts{"doesn't understand \"checksum\""});
    object_free(f);
    object_free(m);
}

// ---- the exported pair ----------------------------------------------------------

TEST_F(BuiltinsTest, ExprNewReportsTheInputKinds)
{
    // Inputs 2 and 5 are left out on purpose: kinds are reported by input number, with 0 for a
    // gap. The others are 1 for integer, 2 for float, 3 for symbol and 4 for signal.
    Compiled e(std::vector<atom>{A("$i1"), A("+"), A("$f3"), A("+"), A("size(\"$s4\")"), A("+"), A("$~6")});
    ASSERT_NE(e.x, nullptr);
    std::vector<long> kinds;
    for (const atom &t : e.types) kinds.push_back(t.type);
    EXPECT_EQ(kinds, (std::vector<long>{1, 0, 2, 3, 0, 4, 0, 0, 0}));
    // The value parts of the kind atoms are left as they were.
    EXPECT_EQ(e.types[0].value.v_long, 99);

    // No kinds array: none written, the object still made.
    atom words[] = {A("$i1"), A("*"), A(2)};
    // A bare pointer without the wrapper, so this test has to free it itself.
    void *x = expr_new(3, words, nullptr);
    ASSERT_NE(x, nullptr);
    atom args[12];
    // All arguments are 4, so $i1 * 2 must give 8 whatever their number.
    for (atom &a : args) atom_setlong(&a, 4);
    atom r;
    // At most nine arguments are read; a null result atom is left alone.
    EXPECT_EQ(expr_eval(x, 12, args, &r), 1);
    EXPECT_EQ(result_text(r), "int 8");
    // Success is still reported, although there is nowhere to put the value.
    EXPECT_EQ(expr_eval(x, 1, args, nullptr), 1);
    // With a null argument array the count of 5 is not believed: the input is cleared and 0 * 2
    // gives 0.
    EXPECT_EQ(expr_eval(x, 5, nullptr, &r), 1);
    EXPECT_EQ(result_text(r), "int 0");
    object_free(x);
}

TEST_F(BuiltinsTest, ExprEvalRefusesOtherObjects)
{
    ConsoleCapture cap;
    atom r;
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, &r), 0);
    // A real object of another class, which expr_eval must recognise as foreign instead of reading
    // it as an expression. Null gets the same message.
    Box other("int", {});
    EXPECT_EQ(expr_eval(other.obj(), 0, nullptr, &r), 0);
    EXPECT_EQ(cap.texts(), (Texts{"invalid object for expr_eval", "invalid object for expr_eval"}));
}

TEST_F(BuiltinsTest, MissingArgumentsAreZeroUntilGiven)
{
    Compiled e("$i1 + $f2 * 10");
    ASSERT_NE(e.x, nullptr);
    EXPECT_EQ(e.eval({A(3)}), "float 3");
    // 3 + 0.5 * 10 = 8. The call after it passes nothing and gets 0, so values do not linger
    // between evaluations; the result stays a float because $f2 is one.
    EXPECT_EQ(e.eval({A(3), A(0.5)}), "float 8");
    EXPECT_EQ(e.eval(), "float 0");
}

TEST_F(BuiltinsTest, CompilationsOnSeveralThreadsDoNotMeet)
{
    // Each compilation lexes from its own position in its own text.
    auto work = [](int k, std::vector<std::string> *out) {
        for (int i = 0; i < 200; ++i) {
            // For k = 2 and i = 3 the text is "2 * (3 + 1) - $i1", which gives 7 with 1 as the
            // input.
            const std::string text = std::to_string(k) + " * (" + std::to_string(i) + " + 1) - $i1";
            Compiled e(text);
            atom one = A(1);
            atom r;
            // The order of the tests matters: r holds a value only once the evaluation has
            // succeeded.
            if (!e.x || !expr_eval(e.x, 1, &one, &r) || r.value.v_long != k * (i + 1) - 1)
                out->push_back(text);
        }
    };
    // Each thread writes to a vector of its own, so no lock is needed; they are read only after
    // every thread has been joined.
    std::vector<std::string> bad[4];
    std::vector<std::thread> threads;
    // k + 2 gives each thread different texts, so a mix-up between compilations would show as a
    // wrong number.
    for (int k = 0; k < 4; ++k) threads.emplace_back(work, k + 2, &bad[k]);
    for (std::thread &t : threads) t.join();
    for (const auto &b : bad) EXPECT_EQ(b, std::vector<std::string>{});
}

// Texts strung together from the language's pieces at random (with a fixed seed):
// each compiles or fails with "bad expression ..." last, and each that compiles
// evaluates to an integer, a float or a symbol, or fails; the sanitizers watch the
// rest.
TEST_F(BuiltinsTest, RandomTextsCompileOrFailCleanly)
{
    // "t" is a table and "u" is not, so symbol inputs meet both cases below.
    Table t("t", {4, 5, 6});
    // Valid tokens stand beside broken ones, such as a lone quote, "7e", "$i0" and "$x", so that
    // every stage from lexing to evaluation gets bad input.
    const char *pieces[] = {"(",     ")",       "[",    "]",
                            "$i1",   "$f2",     "$s3",  "$~4",
                            "$i0",   "$x",      "1",    "2.5",
                            "0x1F",  ".",       "7e",   "-",
                            "+",     "*",       "/",    "%",
                            "!",     "~",       "&&",   "||",
                            "<<",    ">>",      "==",   "!=",
                            "<",     ">=",      "&",    "|",
                            "^",     "=",       ";",    ",",
                            "\"t\"", "\"$s3\"", "\"",   "t",
                            "min",   "sin",     "fact", "random",
                            "store", "Sum",     "size", "pow",
                            "foo",   "@",       "\t",   "9223372036854775807",
                            "-1",    "0"};
    // The state of this xorshift generator must not be zero, or it would stay zero for ever.
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    // Returns a number from 0 to n - 1 and advances the shared state, so adding or moving a call
    // changes all the texts that follow.
    auto next = [&seed](uint64_t n) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed % n;
    };
    long made = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        const uint64_t length = 1 + next(9);
        for (uint64_t i = 0; i < length; ++i) {
            text += pieces[next(sizeof pieces / sizeof pieces[0])];
            // No space follows in about one case of three, so neighbours can fuse into new tokens:
            // "1" and "2.5" become "12.5".
            if (next(3)) text += ' ';
        }
        // A new capture in each round keeps the rows of earlier texts out of the check on the last
        // row.
        ConsoleCapture cap;
        Compiled e(text);
        if (!e.x) {
            const Texts rows = cap.texts();
            // Must hold before back() is called.
            ASSERT_FALSE(rows.empty()) << text;
            EXPECT_EQ(rows.back().rfind("bad expression ", 0), 0u) << text;
            continue;
        }
        ++made;
        for (int k = 0; k < 3; ++k) {
            // The integer runs from -2 to 2, so table indexes go below zero, and the float from 0
            // to 2 in steps of a half. Items in a braced list are evaluated from left to right,
            // which keeps the draws repeatable.
            const std::string r = e.eval({A(static_cast<atom_long>(next(5)) - 2),
                                          A(0.5 * static_cast<double>(next(5))), A(next(2) ? "t" : "u")});
            // The "none" and "?" of result_text are left out here, so a result atom of another
            // type fails the test.
            EXPECT_TRUE(r == "failed" || r.rfind("int ", 0) == 0 || r.rfind("float ", 0) == 0 ||
                        r.rfind("symbol ", 0) == 0)
                << text << " gave " << r;
        }
    }
    // Guards against a run in which nearly every text is refused and the evaluations above are
    // hardly tried.
    EXPECT_GT(made, 100);
}

// ---- compile-time messages ------------------------------------------------------

struct CompileCase {
    const char *text;
    Texts console;  // every row, the dump lines included, then "bad expression ..."
};

void PrintTo(const CompileCase &c, std::ostream *os)
{
    *os << c.text;
}

class ExprCompileErrors : public BuiltinsTest, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(ExprCompileErrors, PostTheirMessages)
{
    const CompileCase &c = GetParam();
    // Started before compiling, unlike in the value tests, because here the compiler's own rows
    // are the subject.
    ConsoleCapture cap;
    Compiled e(c.text);
    EXPECT_EQ(e.x, nullptr) << c.text;
    Texts expected = c.console;
    // Each atom is written with a space after it, so even a single word ends in one. Adding this
    // row here keeps it out of every case.
    expected.push_back(std::string("bad expression ") + c.text + " ");
    EXPECT_EQ(cap.texts(), expected) << c.text;
}

// A lexing message quotes the text from the offending token to the end, not the token alone: "$i10
// + 1" comes back whole, with the space added after the atom. For "$i1e" two rows appear, since
// reading the number fails first and then the input that contains it.
INSTANTIATE_TEST_SUITE_P(
    Lexing, ExprCompileErrors,
    ::testing::Values(CompileCase{"1e3", {"expr: syntax error 1e3 "}},
                      CompileCase{"2 + 2.5e3", {"expr: syntax error 2.5e3 "}},
                      CompileCase{"1.2.3", {"expr: syntax error 1.2.3 "}},
                      CompileCase{"0x1.5", {"expr: syntax error 0x1.5 "}},
                      CompileCase{"$i1 + $f1", {"inlets can only have one type: $f1 "}},
                      CompileCase{"$i0", {"inlet out of range: $i0 "}},
                      CompileCase{"$i10 + 1", {"inlet out of range: $i10 + 1 "}},
                      CompileCase{"$x1", {"syntax error $x1 "}},
                      CompileCase{"$i1.5", {"syntax error $i1.5 "}}, CompileCase{"$i", {"syntax error $i "}},
                      CompileCase{"$i1e", {"expr: syntax error 1e ", "syntax error $i1e "}},
                      CompileCase{"a = 1", {" ="}}, CompileCase{"1;2", {"expr: ';' not implemented"}},
                      CompileCase{"1 @ 2", {"syntax error @ 2 "}},
                      CompileCase{"size(\"\")", {"empty symbol: \"\") "}},
                      CompileCase{"size(\"3\")", {"bad symbol name: \"3\") "}},
                      CompileCase{"size(\"t)", {"missing '\"'"}}));

// A group must close with the kind of bracket that opened it. Names of functions are case
// sensitive, so Min is unknown although min exists, and a bare name with neither a call nor an
// index is refused.
INSTANTIATE_TEST_SUITE_P(Matching, ExprCompileErrors,
                         ::testing::Values(CompileCase{"(1 + 2", {"open parenthesis not matched"}},
                                           CompileCase{"t[1", {"open bracket not matched"}},
                                           CompileCase{"(1 + 2]", {"parenthesis or brackets not matched"}},
                                           CompileCase{"foo(1)", {"function foo not found"}},
                                           CompileCase{"Min(1, 2)", {"function Min not found"}},
                                           CompileCase{"foo", {"bad string \"foo\""}},
                                           CompileCase{"1 + 2)", {"parenthesis or brackets not matched"}}));

// Most of these messages are followed by the tokens the parser was working on, one to a row, ended
// by an empty row. Operands carry a space after them and operators do not. The dump covers the
// part at fault: "2 * []" lists the brackets alone. Messages about the number of arguments come
// without a dump. A symbol input passed to a function has to be quoted, as in size("$s1"); without
// quotes it needs an index.
INSTANTIATE_TEST_SUITE_P(
    Parsing, ExprCompileErrors,
    ::testing::Values(CompileCase{"sin(1, 2)", {"function \"sin\" needs 1 arguments"}},
                      CompileCase{"min(1)", {"function \"min\" needs 2 arguments"}},
                      CompileCase{"sin()", {"missing argument", "sin ", "(", ") ", ""}},
                      CompileCase{"(1, 2)", {"illegal comma", ",", "2 ", ""}},
                      CompileCase{"min(, 2)", {"illegal comma", ",", "2 ", ""}},
                      CompileCase{"min(1, )", {"illegal comma", "1 ", ",", ""}},
                      CompileCase{"1 2", {"missing operation", "1 ", "2 ", ""}},
                      CompileCase{"()", {"empty \"()\"", "(", ") ", ""}},
                      CompileCase{"2 * []", {"empty \"[]\"", "[", "] ", ""}},
                      CompileCase{"\"abc\" + 1",
                                  {"symbols allowed for functions only", "\"abc\" ", "+", "1 ", ""}},
                      CompileCase{"- -1", {"missing operand", "-", ""}},
                      CompileCase{"* 1 2", {"missing operand", "*", "1 ", "2 ", ""}},
                      CompileCase{"1 +", {"missing operand", "1 ", "+", ""}},
                      CompileCase{"* $i1", {"not a uniary operator", "*", "$i1 ", ""}},
                      CompileCase{"$i1 !", {"ex_parse: unary operator should be first"}},
                      CompileCase{"1 ! 2", {"missing operation", "1 ", "!", "2 ", ""}},
                      CompileCase{"size($s1)", {"tables need left bracket", "$s1 ", ""}},
                      CompileCase{"1 + 2.5 * $f2 - (3", {"open parenthesis not matched"}}));

TEST_F(BuiltinsTest, AnEmptyExpressionFailsWithoutAMessageOfItsOwn)
{
    ConsoleCapture cap;
    // One atom of three spaces, which appear in the row between the fixed text and the space added
    // after the atom.
    Compiled blank("   ");
    // No atoms at all, so nothing follows the fixed text.
    Compiled none(std::vector<atom>{});
    EXPECT_EQ(blank.x, nullptr);
    EXPECT_EQ(none.x, nullptr);
    EXPECT_EQ(cap.texts(), (Texts{"bad expression     ", "bad expression "}));
}

TEST_F(BuiltinsTest, LongTextIsCutAt255Characters)
{
    // 300 atoms "1 + 1 + ...": the text ends before the first atom that does not fit
    // in 255 characters (the 128th), and what is left is compiled.
    std::vector<atom> words;
    // Every atom takes two characters, itself and a space, so 127 atoms fill 254. They are 64 ones
    // and 63 plus signs and end in a one, which is why the rest compiles and gives 64.
    for (int i = 0; i < 150; ++i) {
        words.push_back(A(1));
        words.push_back(A("+"));
    }
    ConsoleCapture cap;
    Compiled cut(words);
    ASSERT_NE(cut.x, nullptr);
    EXPECT_EQ(cap.texts(), Texts{"expr: args truncated"});
    EXPECT_EQ(cut.eval(), "int 64");

    // The same cut bounds the nesting of groups.
    std::vector<atom> open(300, A("("));
    // Drops the rows of the first compilation, which would otherwise shift the three checked
    // below.
    cap.clear();
    Compiled deep(open);
    EXPECT_EQ(deep.x, nullptr);
    const Texts t = cap.texts();
    // Checked before the rows are indexed. The third is the "bad expression" row with the cut
    // text, which is not compared.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], "expr: args truncated");
    EXPECT_EQ(t[1], "open parenthesis not matched");
}

TEST_F(BuiltinsTest, ArgumentsBecomeTextAtomByAtom)
{
    // Floats are written with six decimals, integers as they are; a comma atom
    // separates arguments.
    atom comma;
    comma.type = atomtype_comma;
    // The type alone says what this atom is; the value is set so that none of it stays
    // uninitialised.
    comma.value.v_long = 0;
    // Becomes a call of min with 2.5 and 2, which returns the integer 2 with its own kind.
    std::vector<atom> words{A("min("), A(2.5), comma, A(2), A(")")};
    Compiled e(words);
    ASSERT_NE(e.x, nullptr);
    EXPECT_EQ(e.eval(), "int 2");
    ConsoleCapture cap;
    atom semi;
    semi.type = atomtype_semi;
    semi.value.v_long = 0;
    // The semicolon atom reaches the compiler as the character ";" and is refused there. The
    // echoed text shows the space written after each atom.
    Compiled s(std::vector<atom>{A(1), semi, A(2)});
    EXPECT_EQ(s.x, nullptr);
    EXPECT_EQ(cap.texts(), (Texts{"expr: ';' not implemented", "bad expression 1 ; 2 "}));
}

}  // namespace
