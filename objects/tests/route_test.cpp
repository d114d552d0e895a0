// The matching and routing objects: route and routepass with their matching rules
// for numbers, symbols and lists, messfilt by selector, and select (made through the
// legacy creator) with its loose matching; right inlets and editor texts.
#include <functional>

#include "builtins_support.h"
#include "ruv/msgobjects.h"

namespace {

using namespace builtins_test;

struct RouteCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    // May send several messages. Their output is collected in one log, so expected also fixes the
    // order across messages and shows which of them stayed silent.
    std::function<void(Box &)> drive;
    // One entry for each output, in the order sent: "o" with the outlet number, then the message.
    Texts expected;
};

class Routing : public BuiltinsTest, public ::testing::WithParamInterface<RouteCase> {};

// route, routepass and messfilt are box classes; sel and select have a constructor
// that the legacy creator's rows call.
object *make(const char *classname, std::vector<atom> args)
{
    // Runs on each call, before any object is created, and a test may make several boxes, so
    // repeated calls have to be harmless.
    internals_initclass();
    std::string name = classname;
    // Both names share one constructor, which is handed the name that was used. The argument
    // vector is taken by value because the creators want a non-const atom pointer, while the test
    // parameter is const.
    if (name == "sel" || name == "select")
        return static_cast<object *>(
            select_new(gensym(classname), static_cast<long>(args.size()), args.data()));
    return static_cast<object *>(
        object_new_typed(gensym("box"), gensym(classname), static_cast<long>(args.size()), args.data()));
}

TEST_P(Routing, MessagesInAndOut)
{
    const RouteCase &c = GetParam();
    Box b(make(c.classname, c.args));
    // Stops here if the object could not be created, before drive sends anything to it.
    ASSERT_TRUE(b) << c.label;
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
}

// Cases are named by their index because the labels contain spaces and commas, which test names
// may not. Adding a case in the middle therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Route, Routing,
    ::testing::Values(RouteCase{"equal arguments both fire, left first",
                                "route",
                                {A(1), A(1)},
                                [](Box &b) { b.send(0, 1); },
                                {"o0 bang", "o1 bang"}},
                      RouteCase{"a float never matches an integer argument, but a list's first float does",
                                "route",
                                {A(1)},
                                [](Box &b) {
                                    // Sent alone, 1.0 does not match the integer 1 and leaves by
                                    // the last outlet, unchanged.
                                    b.send(0, 1.0);
                                    // As the first atom of a list the same 1.0 does match. It is
                                    // removed, and the one number left goes out as an int, not as
                                    // a list.
                                    b.list(0, {A(1.0), A(2)});
                                },
                                {"o1 float 1", "o0 int 2"}},
                      RouteCase{"list atoms are compared in single precision",
                                "route",
                                {A(16777217)},
                                [](Box &b) {
                                    // 16777217 is 2 to the 24th plus 1, which single precision
                                    // cannot hold. It rounds to 16777216, so the two count as
                                    // equal and 5 goes out.
                                    b.list(0, {A(16777216.0), A(5)});
                                },
                                {"o0 int 5"}},
                      RouteCase{"a float argument matches an integer that rounds to it",
                                "route",
                                {A(16777216.0)},
                                [](Box &b) {
                                    // The same rounding with the types exchanged: here the
                                    // incoming integer becomes 16777216 and meets the float
                                    // argument.
                                    b.list(0, {A(16777217), A(5)});
                                },
                                {"o0 int 5"}},
                      RouteCase{"two floats compare exactly",
                                "route",
                                {A(0.1)},
                                [](Box &b) {
                                    // 0.1 has no exact binary form, but both sides hold the same
                                    // rounded value, so equality needs no tolerance.
                                    b.list(0, {A(0.1), A(7)});
                                },
                                {"o0 int 7"}},
                      RouteCase{"a selector match outputs what follows it",
                                "route",
                                {A("foo")},
                                [](Box &b) {
                                    // The form of the output depends on what is left after the
                                    // selector: nothing gives a bang, one number goes out as that
                                    // number, a leading symbol becomes the new selector, and
                                    // several numbers become a list.
                                    b.message(0, "foo");
                                    b.message(0, "foo", {A(3)});
                                    b.message(0, "foo", {A("bar"), A(3)});
                                    b.message(0, "foo", {A(1), A(2)});
                                    // With no match the message keeps its selector and leaves by
                                    // the last outlet, whose number equals the count of arguments.
                                    b.message(0, "baz", {A(1)});
                                },
                                {"o0 bang", "o0 int 3", "o0 bar 3", "o0 list 1 2", "o1 baz 1"}},
                      RouteCase{"routepass outputs the whole message",
                                "routepass",
                                {A("foo"), A(2)},
                                [](Box &b) {
                                    // The matched selector stays in the output. With route, "foo
                                    // 3" would leave as int 3.
                                    b.message(0, "foo", {A(3)});
                                    // A matched number is repeated here, where route would send a
                                    // bang.
                                    b.send(0, 2);
                                    b.list(0, {A(2), A(9)});
                                },
                                {"o0 foo 3", "o1 int 2", "o1 list 2 9"}},
                      RouteCase{"the argument list matches lists of numbers whole",
                                "route",
                                {A("list")},
                                [](Box &b) {
                                    // Unlike a match on a number, a match on the word list removes
                                    // nothing: the first atom, 1, is still there in the output.
                                    b.list(0, {A(1), A(2)});
                                    // A list that begins with a symbol does not match the word
                                    // list. It leaves by the last outlet, still as a list.
                                    b.list(0, {A("a"), A(2)});
                                },
                                {"o0 list 1 2", "o1 list a 2"}},
                      RouteCase{"the symbols int and float match numbers of their type",
                                "route",
                                {A("int"), A("float")},
                                [](Box &b) {
                                    // A match by type sends the number itself, since a bang would
                                    // lose which number it was.
                                    b.send(0, 4);
                                    b.send(0, 4.5);
                                },
                                {"o0 int 4", "o1 float 4.5"}},
                      RouteCase{"a right inlet changes the match value without output",
                                "route",
                                {A(1), A(2)},
                                [](Box &b) {
                                    // Inlet 1 belongs to the first argument and replaces the
                                    // number 1 with a symbol, so a match value may change its
                                    // type.
                                    b.message(1, "foo");
                                    b.message(0, "foo", {A(5)});
                                    // Inlet 2 belongs to the second argument, whose value goes
                                    // from 2 to 7. Neither of the two right-inlet messages appears
                                    // in the expected output.
                                    b.send(2, 7);
                                    b.send(0, 7);
                                    // The old value 2 must no longer match, so it leaves by outlet
                                    // 2, the one for unmatched input.
                                    b.send(0, 2);
                                },
                                {"o0 int 5", "o1 bang", "o2 int 2"}},
                      RouteCase{"no arguments route 0",
                                "route",
                                {},
                                [](Box &b) {
                                    // An object without arguments still has two outlets: 0 is the
                                    // match value for the first, and the second takes the rest.
                                    b.send(0, 0);
                                    b.send(0, 1);
                                },
                                {"o0 bang", "o1 int 1"}}),
    [](const auto &info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(Messfilt, Routing,
                         ::testing::Values(RouteCase{"only the outlet of the selector fires",
                                                     "messfilt",
                                                     {A("int"), A("float")},
                                                     [](Box &b) {
                                                         // The number counts as a message with the selector
                                                         // int, so the value passes through outlet 0 while
                                                         // the other outlets stay silent.
                                                         b.send(0, 3);
                                                         b.send(0, 1.5);
                                                         // Bang is not among the arguments, so it goes to the
                                                         // outlet after the last one, here outlet 2.
                                                         b.bang();
                                                     },
                                                     {"o0 int 3", "o1 float 1.5", "o2 bang"}},
                                           RouteCase{"matches fire from the last argument back",
                                                     "messfilt",
                                                     {A("foo"), A("foo")},
                                                     [](Box &b) {
                                                         // Equal arguments all fire, but outlet 1 comes
                                                         // before outlet 0, the reverse of route's order.
                                                         b.message(0, "foo", {A(1), A(2)});
                                                         // A symbol right after the selector becomes the
                                                         // selector of the output, giving "x 2" and not a
                                                         // list.
                                                         b.message(0, "foo", {A("x"), A(2)});
                                                         // With nothing after the selector, a bang is sent
                                                         // from both matching outlets.
                                                         b.message(0, "foo");
                                                     },
                                                     {"o1 list 1 2", "o0 list 1 2", "o1 x 2", "o0 x 2",
                                                      "o1 bang", "o0 bang"}},
                                           RouteCase{"a list goes out whole",
                                                     "messfilt",
                                                     {A("list")},
                                                     [](Box &b) {
                                                         // The selector list is not printed twice: the two
                                                         // numbers leave as one ordinary list.
                                                         b.list(0, {A(1), A(2)});
                                                     },
                                                     {"o0 list 1 2"}}),
                         [](const auto &info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Select, Routing,
    ::testing::Values(RouteCase{"only the first equal value bangs",
                                "sel",
                                {A(1), A(1)},
                                [](Box &b) {
                                    // The second argument is equal as well, but the search ends at
                                    // the first match, so outlet 1 stays silent. In route both
                                    // would fire.
                                    b.send(0, 1);
                                    // An unmatched number is passed on unchanged by the last
                                    // outlet, which is 2 for two arguments.
                                    b.send(0, 3);
                                },
                                {"o0 bang", "o2 int 3"}},
                      RouteCase{"an integer value takes the truncated float",
                                "select",
                                {A(2)},
                                [](Box &b) { b.send(0, 2.9); },
                                {"o0 bang"}},
                      RouteCase{"a float value matches an int only once loose",
                                "sel",
                                {A(2.5)},
                                [](Box &b) {
                                    // At first the int 2 is not equal to 2.5 and passes through.
                                    b.send(0, 2);
                                    // This sets the value to the 2.5 it already has. What changes
                                    // is the comparison: after a float arrives at the right inlet,
                                    // the int 2 matches 2.5.
                                    b.send(1, 2.5);
                                    b.send(0, 2);
                                },
                                {"o1 int 2", "o0 bang"}},
                      RouteCase{"without arguments a list's second atom sets the value",
                                "sel",
                                {},
                                [](Box &b) {
                                    // The second atom is stored before the first is compared. The
                                    // value becomes 3, the incoming 3 equals it, and a bang
                                    // results.
                                    b.list(0, {A(3), A(3)});
                                    // Now the value becomes 5 and the incoming 4 does not match,
                                    // so 4 alone is passed on; the second atom never appears in
                                    // the output.
                                    b.list(0, {A(4), A(5)});
                                },
                                {"o0 bang", "o1 int 4"}},
                      RouteCase{"symbols, bang and other messages",
                                "sel",
                                {A("foo"), A("bang")},
                                [](Box &b) {
                                    // The symbol message is matched by its argument, not by the
                                    // word symbol.
                                    b.message(0, "symbol", {A("foo")});
                                    // Without a match the word symbol is kept in front of bar on
                                    // its way out.
                                    b.message(0, "symbol", {A("bar")});
                                    // The argument bang is an ordinary match value here, and a
                                    // bang sent to the object finds it at outlet 1.
                                    b.bang();
                                    // Here the selector itself is matched. The 1 after it is
                                    // dropped, because a match sends only a bang.
                                    b.message(0, "foo", {A(1)});
                                    b.message(0, "baz", {A(1)});
                                },
                                {"o0 bang", "o2 symbol bar", "o1 bang", "o0 bang", "o2 baz 1"}},
                      RouteCase{"a bang that matches nothing leaves as the symbol message",
                                "sel",
                                {A(1)},
                                [](Box &b) { b.bang(); },
                                {"o1 symbol bang"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(BuiltinsTest, RoutingTexts)
{
    Box r(make("route", {A("foo"), A(2)}));
    Box m(make("messfilt", {A("int")}));
    ASSERT_TRUE(r && m);
    EXPECT_EQ(r.assist(ASSIST_OUTLET, 0), "Outputs if Input Matches foo");
    // With two arguments, outlets 0 and 1 are for matches and outlet 2 for the rest, so the text
    // changes at the index equal to the argument count.
    EXPECT_EQ(r.assist(ASSIST_OUTLET, 2), "Input if Input Doesn't Match");
    EXPECT_EQ(r.assist(ASSIST_INLET, 0), "Number or list to be Routed");
    EXPECT_EQ(r.assist(ASSIST_INLET, 2), "Change Selector for Match 2");
    // Two arguments give inlets 0 to 2. For inlet 3 the object writes nothing, and the text passed
    // in comes back as it was.
    EXPECT_EQ(r.assist(ASSIST_INLET, 3, "kept"), "kept");
    EXPECT_EQ(m.assist(ASSIST_OUTLET, 0), "Message Arguments if Message is int");
    // One argument puts the outlet for unmatched messages at index 1.
    EXPECT_EQ(m.assist(ASSIST_OUTLET, 1), "Message to be Routed");

    char name[64] = "";
    Box rp(make("routepass", {}));
    object_method(rp.obj(), gensym("helpname"), name);
    EXPECT_STREQ(name, "routepass");
    // The buffer still holds "routepass", so the shorter name must be written with its own
    // terminator for the comparison to succeed.
    object_method(r.obj(), gensym("helpname"), name);
    EXPECT_STREQ(name, "route");
}

TEST_F(BuiltinsTest, SelectTexts)
{
    Box s(make("sel", {A(1.5), A("x")}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s.assist(ASSIST_OUTLET, 0), "bang if Input Matches 1.5");
    EXPECT_EQ(s.assist(ASSIST_OUTLET, 2), "Input if Input Doesn't Match");
    // The text for a right inlet shows the value it would replace: inlet 2 goes with the second
    // argument, x.
    EXPECT_EQ(s.assist(ASSIST_INLET, 2), "Set Value (x) to Match");
    // A right inlet stores a value and sends nothing, so it must report itself as cold.
    EXPECT_TRUE(s.cold(1));
}

}  // namespace
