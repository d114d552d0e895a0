// The "expr" and "if" boxes: their inlets and outlets, what each inlet stores, when
// they send, the messages of wrong types, their assist texts, and documents whose
// boxes are fed by trigger constants and print what they compute.
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "expr_support.h"
#include "headless_run.h"
#include "loadbang_fixture.h"
#include "ruv/msgobjects.h"
#include "ruv/path.h"

namespace {

using namespace builtins_test;

// One row of the tables below: a box to make, what it must look like, what to do to it and what
// must come of that. The expr and if suites share it.
struct BoxCase {
    const char *label;
    const char *classname;
    // The words typed after the class name, one atom each.
    std::vector<atom> args;
    long inlets;
    long outlets;
    // Runs after the inlet and outlet counts are checked. The order of its calls matters, since a
    // box keeps what earlier calls stored.
    std::function<void(Box &)> drive;
    // Each entry starts with "o" and the outlet index, counted from 0 at the left.
    Texts expected;  // what reaches the outlets
    Texts console;   // what is posted meanwhile
};

// GoogleTest finds this by argument type and uses it to name the parameter in its output;
// otherwise it would print the bytes of the struct.
void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << c.label;
}

class ExprBoxes : public BuiltinsTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ExprBoxes, StoreEvaluateAndSend)
{
    const BoxCase &c = GetParam();
    // Started before the box is made, so messages posted during creation count against the console
    // list too.
    ConsoleCapture cap;
    Box b(c.classname, c.args);
    // Stops here if no box was made, since the calls below need one.
    ASSERT_TRUE(b) << c.label;
    EXPECT_EQ(b.inlets(), c.inlets) << c.label;
    EXPECT_EQ(b.outlets(), c.outlets) << c.label;
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
    EXPECT_EQ(cap.texts(), c.console) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Expr, ExprBoxes,
    ::testing::Values(BoxCase{"an inlet per input up to the highest; an unused one ignores integers",
                              "expr",
                              {A("$i1"), A("+"), A("$i3")},
                              3,
                              1,
                              [](Box &b) {
                                  // Inlet 1 belongs to $i2, which the expression never reads, so 5
                                  // goes nowhere. Inlet 2 stores 3 silently, then 4 at the left
                                  // evaluates 4 + 3 = 7.
                                  b.send(1, 5);
                                  b.send(2, 3);
                                  b.send(0, 4);
                              },
                              {"o0 int 7"},
                              {}},
                      BoxCase{"float and integer inputs convert what arrives",
                              "expr",
                              {A("$f1"), A("*"), A(2), A("+"), A("$i2")},
                              2,
                              1,
                              [](Box &b) {
                                  // 3 becomes 3.0 and gives 3.0 * 2 + 0 = 6. The 2.9 is cut to 2
                                  // for $i2, so 0.5 gives 0.5 * 2 + 2 = 3.
                                  b.send(0, 3);
                                  b.send(1, 2.9);
                                  b.send(0, 0.5);
                              },
                              {"o0 float 6", "o0 float 3"},
                              {}},
                      BoxCase{"the left inlet outputs even when its input is not used",
                              "expr",
                              {A("$i2")},
                              2,
                              1,
                              [](Box &b) {
                                  // Integer, float and bang at the left each trigger one
                                  // evaluation, and each yields the 8 stored at the right.
                                  b.send(1, 8);
                                  b.send(0, 1);
                                  b.send(0, 2.5);
                                  b.bang();
                              },
                              {"o0 int 8", "o0 int 8", "o0 int 8"},
                              {}},
                      BoxCase{"set stores without output",
                              "expr",
                              {A("$i1"), A("-"), A("$f2")},
                              2,
                              1,
                              [](Box &b) {
                                  // The first set gives 1 - 2.0 = -1 on the bang. The second is
                                  // shorter than the inlets: 7.9 is cut to 7 and $f2 keeps its 2,
                                  // so the next bang gives 5.
                                  b.message(0, "set", {A(1), A(2)});
                                  b.bang();
                                  b.message(0, "set", {A(7.9)});
                                  b.bang();
                              },
                              {"o0 float -1", "o0 float 5"},
                              {}},
                      BoxCase{"a list is spread over the inlets",
                              "expr",
                              {A("$i1"), A("+"), A("$f2")},
                              2,
                              1,
                              [](Box &b) {
                                  // Both atoms are stored before the one evaluation: 1 + 2.5 =
                                  // 3.5, a single output for the whole list.
                                  b.list(0, {A(1), A(2.5)});
                              },
                              {"o0 float 3.5"},
                              {}},
                      BoxCase{"a signal input has no inlet and never evaluates",
                              "expr",
                              {A("$i1"), A("+"), A("$~2")},
                              1,
                              1,
                              [](Box &b) { b.send(0, 1); },
                              {},
                              {"bad type (14) inlet = 1", "ex_eval: unexpected type 20"}},
                      BoxCase{"a symbol result is not sent",
                              "expr",
                              {A("expr_box_test_t[-1]")},
                              1,
                              1,
                              [](Box &b) {
                                  // The box already exists when the table is made, so the name is
                                  // looked up at evaluation. Index -1 yields the table's name as a
                                  // symbol, which the box reports instead of sending.
                                  Table t("expr_box_test_t", {1});
                                  b.bang();
                              },
                              {},
                              {"bang: unrecognized result 7"}},
                      BoxCase{"messages of the wrong type for an input",
                              "expr",
                              {A("$i1"), A("+"), A("$s2[0]"), A("+"), A("$i3")},
                              3,
                              1,
                              [](Box &b) {
                                  // The digit in these message names counts from 0 while the
                                  // posted text counts from 1: in1 is reported as inlet 2, and in9
                                  // as inlet 10, past the highest of nine inputs.
                                  b.direct("in1", {A(5)});
                                  b.direct("ft1", {A(1.5)});
                                  b.direct("sm1", {A(3)});
                                  b.direct("sm2", {A("foo")});
                                  b.direct("in9", {A(1)});
                                  b.direct("ft9", {A(1.0)});
                                  b.direct("sm9", {A("foo")});
                                  // Posts two rows: the symbol does not fit $i1, and the
                                  // evaluation that follows anyway finds no table name in $s2.
                                  b.direct("symbol", {A("foo")});
                              },
                              {},
                              {"expr_integer: bad type for inlet 2", "expr_flt: bad type for inlet 2",
                               "list: inlet 2 expects a symbol", "list: bad type for inlet 3",
                               "expr_integer: inlet out of range 10", "expr_flt: inlet out of range 10",
                               "list: inlet out of range 10", "set: bad type for inlet 1",
                               "no string for inlet 2"}},
                      BoxCase{"set walks its atoms from the last and skips what it cannot store",
                              "expr",
                              {A("$f1"), A("+"), A("$i2")},
                              2,
                              1,
                              [](Box &b) {
                                  // Ten atoms are one more than there can be inputs, so only the
                                  // tenth is reported; the third to the ninth are dropped
                                  // silently. The first two are stored, giving 1.0 + 1 = 2.
                                  std::vector<atom> many(10, A(1));
                                  b.message(0, "set", many);
                                  b.bang();
                                  // 2.5 is cut to 2 for $i2 and "x" is refused for $f1, which
                                  // keeps its 1, so the bang gives 3.
                                  b.message(0, "set", {A("x"), A(2.5)});
                                  b.bang();
                              },
                              {"o0 float 2", "o0 float 3"},
                              {"expr_integer: inlet out of range 10", "set: bad type for inlet 1"}}));

TEST_F(BuiltinsTest, ExprReadsTablesNamedAtItsInlets)
{
    Table t("expr_box_mytable", {5, 6, 7});
    Box b("expr", {A("$s1[0]"), A("+"), A("$s2[1]")});
    ASSERT_TRUE(b);
    ConsoleCapture cap;
    // Neither input has a name yet. Evaluation stops at the first one it needs, so inlet 2 is not
    // reported.
    b.bang();
    EXPECT_EQ(cap.texts(), Texts{"no string for inlet 1"});
    // A symbol at the right inlet is stored without output, which the empty log below shows.
    b.message(1, "symbol", {A("expr_box_mytable")});
    EXPECT_EQ(log(), Texts{});
    // A symbol at the left inlet is stored and evaluates at once: element 0 plus element 1, 5 + 6
    // = 11.
    b.message(0, "symbol", {A("expr_box_mytable")});
    b.send(0, 3);  // not stored, but evaluates
    EXPECT_EQ(log(), (Texts{"o0 int 11", "o0 int 11"}));
}

TEST_F(BuiltinsTest, ExprWithoutAnExpressionIsNotMade)
{
    ConsoleCapture cap;
    Box none("expr", {});
    EXPECT_FALSE(none);
    // The box posts the parser's message and its token dump, ending in an empty row, but no "bad
    // expression" row as expr_new does in the language tests.
    Box bad("expr", {A("1"), A("+")});
    EXPECT_FALSE(bad);
    EXPECT_EQ(cap.texts(), (Texts{"missing an expression", "missing operand", "1 ", "+", ""}));
}

// An expression whose results are always integers or always floats declares its
// outlet with that type, so cords keep their receiver's method; any other is untyped.
TEST_F(BuiltinsTest, ExprOutletTypeFollowsTheKnownResult)
{
    struct Case {
        std::vector<atom> words;
        // Null stands for an outlet without a type.
        const char *type;
    };
    // Integer arithmetic stays "int", and a float operand turns * and < into "float", while % and
    // && give integers even from floats. The last three cannot be known beforehand: min returns
    // either argument with its own kind, a table index may yield a symbol, and a function call
    // leaves the whole sum undecided.
    const Case cases[] = {
        {{A("(($i1"), A("+"), A(3), A(")"), A("*"), A(5), A("-"), A(1), A(")"), A("/"), A(2), A("%"), A(7)},
         "int"},
        {{A("$f1"), A("*"), A(2)}, "float"},
        {{A("$i1"), A("<"), A(2.5)}, "float"},
        {{A("$f1"), A("%"), A(2)}, "int"},
        {{A("-$f1"), A("&&"), A("$f1")}, "int"},
        {{A("min($i1,"), A("2)")}, nullptr},
        {{A("expr_box_test_t[$i1]")}, nullptr},
        {{A("$i1"), A("+"), A("sin($f2)")}, nullptr},
    };
    for (const Case &c : cases) {
        Box b("expr", c.words);
        ASSERT_TRUE(b);
        outlet *o = outlet_nth(b.obj(), 0);
        ASSERT_NE(o, nullptr);
        // The symbols are compared by address, which works because gensym gives one symbol per
        // name.
        EXPECT_EQ(outlet_gettype(o), c.type ? gensym(c.type) : nullptr)
            << atoms_text(static_cast<long>(c.words.size()), c.words.data());
    }
    // Whatever the declared type, what is sent decides what arrives.
    Box f("expr", {A("$f1"), A("/"), A(2)});
    // The integer 3 is converted to 3.0 for $f1, so the result is 1.5 and not the 1 of an integer
    // division.
    f.send(0, 3);
    EXPECT_EQ(log(), Texts{"o0 float 1.5"});
}

TEST_F(BuiltinsTest, ExprDescribesItsInletsAndOutlet)
{
    Box b("expr", {A("$i1"), A("+"), A("$f2"), A("+"), A("$i3")});
    ASSERT_TRUE(b);
    // The left inlet has a text of its own, which says that it evaluates; the others only list the
    // three ways their input can be written.
    EXPECT_EQ(b.assist(ASSIST_INLET, 0), " Evaluate Expression, int $i1, float $f1, table $s1");
    EXPECT_EQ(b.assist(ASSIST_INLET, 2), "int $i3, float $f3, table $s3");
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 0), " Expression Result");
    // There is no outlet 1, so the text passed in comes back unchanged.
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 1, "kept"), "kept");
    // Only the left inlet is hot; the others store and wait for it.
    EXPECT_FALSE(b.cold(0));
    EXPECT_TRUE(b.cold(1));
    EXPECT_TRUE(b.cold(2));
}

// The same test body as for expr, run with boxes that choose between messages.
INSTANTIATE_TEST_SUITE_P(
    If, ExprBoxes,
    ::testing::Values(
        BoxCase{"a condition with one input and one outlet",
                "if",
                {A("$i1"), A(">"), A(10), A("then"), A("bang")},
                1,
                1,
                [](Box &b) {
                    // 11 > 10 holds and sends the bang. 10 fails, and without an else nothing is
                    // sent. 10.5 is cut to 10 for $i1 and fails as well.
                    b.send(0, 11);
                    b.send(0, 10);
                    b.send(0, 10.5);
                },
                {"o0 bang"},
                {}},
        BoxCase{"out2 sends from the right outlet",
                "if",
                {A("$i1"), A("=="), A("$i2"), A("then"), A("out2"), A("$i1"), A("else"), A("$i2")},
                2,
                2,
                [](Box &b) {
                    // 3 == 3 takes the then part, which out2 directs to outlet 1. 4 against the
                    // stored 3 takes the else part, which sends $i2, still 3, from outlet 0.
                    b.send(1, 3);
                    b.send(0, 3);
                    b.send(0, 4);
                },
                {"o1 int 3", "o0 int 3"},
                {}},
        BoxCase{"out2 alone keeps a silent left outlet",
                "if",
                {A("$i1"), A("then"), A("out2"), A("set"), A("$i1"), A("x")},
                1,
                2,
                [](Box &b) {
                    // Zero fails the condition and there is no else, so only the 4 sends. The left
                    // outlet is counted although no part of the message uses it.
                    b.send(0, 0);
                    b.send(0, 4);
                },
                {"o1 set 4 x"},
                {}},
        BoxCase{"the message declares an input the condition does not use",
                "if",
                {A("$i1"), A("then"), A("set"), A("$f2")},
                2,
                1,
                [](Box &b) {
                    // $f2 appears in the message alone, yet it gets an inlet and its kind: the
                    // integer 3 is stored and sent as 3.0. Then 1 at the left makes the condition
                    // true.
                    b.send(1, 3);
                    b.send(0, 1);
                },
                {"o0 set 3.0"},
                {}},
        BoxCase{"set stores by the declared kinds",
                "if",
                {A("$i1"), A("then"), A("$i2")},
                2,
                1,
                [](Box &b) {
                    // 2.5 is cut to 2 because $i2 is an integer input.
                    b.message(0, "set", {A(1), A(2.5)});
                    b.bang();
                    // "foo" is refused for $i1, which keeps its 1, so the condition still holds;
                    // the 4 is stored all the same. The numbers 1 and 3 in the posted row match
                    // the integer and symbol kinds that expr_new reports.
                    b.message(0, "set", {A("foo"), A(4)});
                    b.bang();
                },
                {"o0 int 2", "o0 int 4"},
                {"type conflict, 0, if 1, in 3"}},
        BoxCase{"zero chooses else, minus zero then",
                "if",
                {A("$f1"), A("then"), A("yes"), A("$f1"), A("else"), A("no")},
                1,
                1,
                [](Box &b) {
                    // In C++ -0.0 equals 0.0, so a plain comparison with zero could not tell these
                    // two apart. The box does: 0.0 takes else and -0.0 takes then.
                    b.send(0, 0.0);
                    b.send(0, -0.0);
                    b.send(0, 2);
                },
                {"o0 no", "o0 yes -0.0", "o0 yes 2.0"},
                {}},
        BoxCase{"a list is spread over the inlets",
                "if",
                {A("$i1"), A(">"), A("$i2"), A("then"), A("out2"), A("$i1"), A("else"), A("$i2")},
                2,
                2,
                [](Box &b) {
                    // The whole list is stored before the condition is tested. For the second
                    // list, 1 > 2 fails and $i2 is sent as 2; an evaluation after the first atom
                    // alone would have sent the old 3.
                    b.list(0, {A(5), A(3)});
                    b.list(0, {A(1), A(2)});
                },
                {"o1 int 5", "o0 int 2"},
                {}},
        BoxCase{"symbols into inputs of their kind and the cold inlets",
                "if",
                {A("$i1"), A("then"), A("$s2"), A("$i1")},
                2,
                1,
                [](Box &b) {
                    // "go" is stored silently at the right inlet, and the 2 then sends "go 2".
                    b.message(1, "symbol", {A("go")});
                    b.send(0, 2);
                    // "x" does not fit $i1 and is reported, but the message still evaluates with
                    // the stored 2, hence the second "go 2".
                    b.direct("symbol", {A("x")});
                    // Unlike expr, this box posts nothing for an inlet that does not exist.
                    b.direct("in9", {A(1)});
                    b.direct("ft9", {A(1.0)});
                },
                {"o0 go 2", "o0 go 2"},
                {"type conflict, 0, if 1, in 3"}}));

TEST_F(BuiltinsTest, IfSendsToANamedReceiver)
{
    auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
    // The name becomes the first word of the recorder's log entries, as in "foo list 1 0.25".
    std::snprintf(r->name, sizeof r->name, "foo");
    symbol *name = gensym("expr_box_test_foo");
    // Binding an object to a name means setting the thing field of its symbol; send finds the
    // receiver there.
    name->thing = r;
    {
        // The inner scope destroys the box while its receiver is still bound and alive.
        Box b("if", {A("$f1"), A("then"), A("send"), A("expr_box_test_foo"), A(1), A("$f1")});
        ASSERT_TRUE(b);
        // A message that goes to a named receiver uses no outlet, so the box has none.
        EXPECT_EQ(b.outlets(), 0);
        // 0.0 fails the condition and sends nothing. 0.25 sends 1 and 0.25, which arrive together
        // as one list.
        b.send(0, 0.0);
        b.send(0, 0.25);
        EXPECT_EQ(log(), Texts{"foo list 1 0.25"});
    }
    // Unbound before the object is freed: the symbol outlives this test and would otherwise keep a
    // dangling pointer.
    name->thing = nullptr;
    object_free(r);
}

TEST_F(BuiltinsTest, IfWithoutThenOrConditionIsNotMade)
{
    ConsoleCapture cap;
    Box no_then("if", {A(1), A("else"), A("bang")});
    // Nothing stands before "then", so the condition is an empty expression; its row ends right
    // after "bad expression ".
    Box empty("if", {A("then"), A("bang")});
    EXPECT_FALSE(no_then);
    EXPECT_FALSE(empty);
    EXPECT_EQ(cap.texts(), (Texts{"if: missing then", "bad expression "}));
}

TEST_F(BuiltinsTest, IfDescribesItsInletsAndOutlets)
{
    // $f2 is read by the condition, and out2 asks for the second outlet, so both inlets and both
    // outlets have texts to check.
    Box b("if", {A("$i1"), A("<"), A("$f2"), A("then"), A("out2"), A("bang")});
    ASSERT_TRUE(b);
    EXPECT_EQ(b.inlets(), 2);
    EXPECT_EQ(b.assist(ASSIST_INLET, 0), "int = $i1, float = $f1");
    EXPECT_EQ(b.assist(ASSIST_INLET, 1), "int = $i2, float = $f2");
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 0), " Message Following \"then\" or \"else\"");
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 1), " Message if \"out2\" Follows then or else");
    EXPECT_TRUE(b.cold(1));
    EXPECT_FALSE(b.cold(0));
    b.send(1, 2);  // a float inlet: stored as 2.0
    // 1 < 2.0 holds, so the bang leaves by outlet 1.
    b.send(0, 1);
    EXPECT_EQ(log(), Texts{"o1 bang"});
}

// ---- documents ------------------------------------------------------------------------

const std::string kDocuments = RUV_FIXTURES_DIR "/documents/";

// Opens the document as a user's file is; what its print boxes post is compared.
Texts run_document(const char *file)
{
    // The patcher and box classes are set up before a document that needs them is opened.
    jpatcher_api_init();
    jnewobj_initclass();
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    const std::string full = kDocuments + file;
    // The full path is split into a folder number and a file name, the two things fileload takes.
    if (path_frompathname(full.c_str(), &path, name) != 0) {
        // A nonfatal failure, because the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        ADD_FAILURE() << "no such fixture " << full;
        return {};
    }
    // Started before the load, since the documents print while they open.
    ConsoleCapture cap;
    auto *p = static_cast<object *>(fileload(name, path));
    EXPECT_NE(p, nullptr) << file;
    Texts out;
    // Joined in the form the program writes to standard output, so that one list of expected lines
    // serves both tests below.
    for (const CapturedRow &row : cap.rows()) out.push_back(row.source + ": " + row.text);
    // By now the rows are copied, so anything posted while the patcher is torn down stays out of
    // the comparison.
    if (p) object_free(p);
    return out;
}

// The row about dividing by zero comes from the expr box and so carries its name instead of a
// print box's. A result still follows it, as in the language tests, where 1 / 0 posts the message
// and gives 1. The last entry must be the last line printed, as the run below goes on until it.
const Texts kExprIfLines{"sum: 8",        "mixed: 3.500000", "least: 2",    "least: 3",
                         "chosen: big 9", "chosen: small 2", "quotient: 2", "expr: divide by zero detected",
                         "quotient: 7"};

TEST_F(BuiltinsTest, ExprAndIfBoxesComputeInADocument)
{
    EXPECT_EQ(run_document("expr_if.ruvpat"), kExprIfLines);
}

// The same document opened by the program without a display: every console row on
// standard output under its source's name.
TEST_F(BuiltinsTest, ExprAndIfDocumentRunByTheProgram)
{
    const std::string text = run_program_until(kDocuments + "expr_if.ruvpat", kExprIfLines.back());
    Texts lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Needed before begin() + 1 below, which drops the program's opening line; the example test
    // checks that line.
    ASSERT_FALSE(lines.empty()) << text;
    // Where no MIDI driver is installed, the MIDI system says so as the program starts.
    std::erase(lines, "No midi driver folder or default driver");
    EXPECT_EQ(Texts(lines.begin() + 1, lines.end()), kExprIfLines) << text;
}

}  // namespace
