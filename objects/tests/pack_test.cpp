// The pack and unpack objects: element types from the arguments, conversion of what
// each inlet receives, hot and cold inlets, "set", "nth", "send", presets, the output
// order of unpack, and their editor texts.
#include <functional>

#include "builtins_support.h"
#include "ruv/binbuf.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

using namespace builtins_test;

// One row for pack or unpack: the creation arguments fix the type of each element, drive sends the
// messages, and expected lists every output in order. The order matters most for unpack, which
// sends from right to left.
struct ListCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    std::function<void(Box &)> drive;
    Texts expected;
};

class ListObjects : public BuiltinsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListObjects, BuildAndSplitLists)
{
    const ListCase &c = GetParam();
    Box b(c.classname, c.args);
    // Ends the row if creation was refused, before drive uses the box.
    ASSERT_TRUE(b) << c.label;
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Pack, ListObjects,
    ::testing::Values(ListCase{"right inlet truncates and only stores",
                               "pack",
                               {},
                               [](Box &b) {
                                   // Without arguments there are two integer elements. 1.9 is
                                   // stored as 1 at the cold inlet, and the 2 at the left inlet
                                   // then sends the list 2 1.
                                   b.send(1, 1.9);
                                   b.send(0, 2);
                               },
                               {"o0 list 2 1"}},
                      ListCase{"a symbol first element makes a message",
                               "pack",
                               {A("foo"), A(1)},
                               [](Box &b) {
                                   // The leading symbol becomes the selector, so the output is the
                                   // message "foo 1" and not a list. A symbol at inlet 0 replaces
                                   // it and sends at once. The 7 is only stored, and the bang at
                                   // inlet 1 produces no output, which is why there are two lines
                                   // and not three.
                                   b.bang();
                                   b.message(0, "symbol", {A("bar")});
                                   b.send(1, 7);
                                   b.bang(1);
                               },
                               {"o0 foo 1", "o0 bar 1"}},
                      ListCase{"i and f start at zero of their types",
                               "list",
                               {A("i"), A("f")},
                               [](Box &b) { b.bang(); },
                               {"o0 list 0 0.0"}},
                      ListCase{"each element converts what it gets",
                               "pack",
                               {A("i"), A("f"), A("x")},
                               [](Box &b) {
                                   // A number sent to a symbol element leaves the empty symbol,
                                   // shown as '', and a symbol sent to a numeric element leaves
                                   // zero. So 1.9, 2, 3 becomes 1, 2.0, '' and a, b, c becomes 0,
                                   // 0.0, c. The two cold messages then show only at the bang,
                                   // where the 4.5 has replaced c with ''.
                                   b.list(0, {A(1.9), A(2), A(3)});
                                   b.list(0, {A("a"), A("b"), A("c")});
                                   b.send(2, 4.5);
                                   b.message(1, "symbol", {A("s")});
                                   b.bang();
                               },
                               {"o0 list 1 2.0 ''", "o0 list 0 0.0 c", "o0 list 0 0.0 ''"}},
                      ListCase{"a list fills from its inlet, extra atoms are ignored",
                               "pack",
                               {A(0), A(0), A(0)},
                               [](Box &b) {
                                   // Starting at inlet 1, 5 and 6 go to the second and third
                                   // elements and the 7 has nowhere to go; nothing is sent. The
                                   // list at the left then overwrites all three, drops its 4 and
                                   // sends.
                                   b.list(1, {A(5), A(6), A(7)});
                                   b.list(0, {A(1), A(2), A(3), A(4)});
                               },
                               {"o0 list 1 2 3"}},
                      ListCase{"set stores without output",
                               "pack",
                               {},
                               [](Box &b) {
                                   b.message(0, "set", {A(7), A(8)});
                                   b.bang();
                               },
                               {"o0 list 7 8"}},
                      ListCase{"another selector fills from the next element",
                               "pack",
                               {A(0), A(0), A(0)},
                               [](Box &b) {
                                   // The arguments go to the elements after the inlet's own: at
                                   // inlet 1, the 5 lands in the third element without output. At
                                   // inlet 0, 6 and 9 take the second and third, 10 is dropped,
                                   // and the list goes out as 0 6 9.
                                   b.message(1, "foo", {A(5)});
                                   b.message(0, "bar", {A(6), A(9), A(10)});
                               },
                               {"o0 list 0 6 9"}},
                      ListCase{"a selector into a symbol element makes the message",
                               "pack",
                               {A("s"), A(0)},
                               [](Box &b) { b.message(0, "foo", {A(5)}); },
                               {"o0 foo 5"}},
                      ListCase{"nth sends one element by its type",
                               "pack",
                               {A("i"), A(2.5), A("x")},
                               [](Box &b) {
                                   // Five requests against three elements give three lines, so
                                   // numbers outside the range output nothing. A symbol element
                                   // leaves as a bare message, here "x".
                                   for (int n : {0, 1, 2, 3, 4}) b.message(0, "nth", {A(n)});
                               },
                               {"o0 int 0", "o0 float 2.5", "o0 x"}}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Unpack, ListObjects,
    ::testing::Values(
        ListCase{"a short list reaches only its outlets, bang repeats all",
                 "unpack",
                 {A(0), A(0), A(0)},
                 [](Box &b) {
                     // Outlets fire from right to left. Two atoms reach outlets 1 and 0 only,
                     // while the bang also sends the third element, still at its initial 0.
                     b.list(0, {A(1), A(2)});
                     b.bang();
                 },
                 {"o1 int 2", "o0 int 1", "o2 int 0", "o1 int 2", "o0 int 1"}},
        ListCase{"a symbol element passes numbers by their type",
                 "unpack",
                 {A("s"), A("i")},
                 [](Box &b) {
                     // Unlike in pack, a symbol element here takes a number as it is and sends it
                     // as an int.
                     b.list(0, {A(1), A(2)});
                 },
                 {"o1 int 2", "o0 int 1"}},
        ListCase{"elements convert",
                 "unpack",
                 {A("i"), A("f"), A("s")},
                 [](Box &b) {
                     // 1.7 is truncated to 1 and the integer 2 is widened to a float. In the
                     // second list the symbols a and b become 0 in the numeric elements, while 2.5
                     // passes through the symbol element unchanged.
                     b.list(0, {A(1.7), A(2), A("foo")});
                     b.list(0, {A("a"), A("b"), A(2.5)});
                 },
                 {"o2 foo", "o1 float 2", "o0 int 1", "o2 float 2.5", "o1 float 0", "o0 int 0"}},
        ListCase{"without arguments two integers",
                 "unpack",
                 {},
                 [](Box &b) {
                     // The 5 has no outlet and is dropped. A single number concerns the first
                     // element only: 9.9 leaves outlet 0 as 9, and outlet 1 stays silent.
                     b.list(0, {A(3), A(4), A(5)});
                     b.send(0, 9.9);
                 },
                 {"o1 int 4", "o0 int 3", "o0 int 9"}},
        ListCase{"a message spreads its arguments after the selector",
                 "unpack",
                 {A("s"), A(0), A(0)},
                 [](Box &b) {
                     // The selector takes the first element and the arguments follow, so the 3 is
                     // dropped. "bar 8" leaves the third element alone, and the bang then shows
                     // its old 2 beside the new 8 and bar.
                     b.message(0, "foo", {A(1), A(2), A(3)});
                     b.message(0, "bar", {A(8)});
                     b.bang();
                 },
                 {"o2 int 2", "o1 int 1", "o0 foo", "o1 int 8", "o0 bar", "o2 int 2", "o1 int 8", "o0 bar"}},
        ListCase{"a float element widens an int",
                 "unpack",
                 {A("f")},
                 [](Box &b) { b.send(0, 3); },
                 {"o0 float 3"}}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return "case" + std::to_string(info.index); });

TEST_F(BuiltinsTest, PackInletsButTheLeftAreCold)
{
    Box b("pack", {A(1), A(2), A(3)});
    ASSERT_EQ(b.inlets(), 3);
    EXPECT_FALSE(b.cold(0));
    EXPECT_TRUE(b.cold(1));
    EXPECT_TRUE(b.cold(2));
    b.send(1, 5);
    b.send(2, 6);
    // Storing at the cold inlets must not produce any output.
    EXPECT_TRUE(log().empty());
}

TEST_F(BuiltinsTest, PackSendsItsElementsToANamedObject)
{
    Recorder *target = static_cast<Recorder *>(object_alloc(recorder_class()));
    std::snprintf(target->name, sizeof target->name, "target");
    symbol *name = gensym("builtins_test_pack_target");
    // "send" finds its target through this binding, so the recorder has to stay alive until it is
    // removed.
    name->thing = target;
    {
        Box numbers("pack", {A(1), A(2)});
        numbers.message(0, "send", {A("builtins_test_pack_target")});
        numbers.message(1, "send", {A("builtins_test_pack_target")});  // only from the left inlet
        // With a symbol first, the target receives the message "foo 3" and not a list, the same
        // rule as at pack's own outlet.
        Box selector("pack", {A("foo"), A(3)});
        selector.message(0, "send", {A("builtins_test_pack_target")});
        selector.message(0, "send", {A("builtins_test_pack_nobody")});
        // The log has lines from the target only: "send" does not also fire pack's outlet, and
        // neither the send from inlet 1 nor the unbound name adds a line.
        EXPECT_EQ(log(), (Texts{"target list 1 2", "target foo 3"}));

        ConsoleCapture cap;
        // A number in place of the name and no argument at all are the same mistake to "send", and
        // each posts its own error.
        numbers.message(0, "send", {A(5)});
        numbers.message(0, "send");
        EXPECT_EQ(cap.texts(), (Texts{"missing or incorrect arguments to send",
                                      "missing or incorrect arguments to send"}));
        EXPECT_EQ(cap.rows()[0].kind, POST_KIND_ERROR);
        // The console row carries the pack object, so the error can be traced to the one that
        // posted it.
        EXPECT_EQ(cap.rows()[0].obj, numbers.obj());
    }
    // Unbound before the target is freed, because the symbol lives on and would keep a dangling
    // pointer.
    name->thing = nullptr;
    object_free(target);
}

// Returns the buffer's contents as a vector. The array that binbuf_copyatoms hands back belongs to
// the caller, so it is released here once the vector has its own copy of the atoms.
std::vector<atom> binbuf_atoms(binbuf *b)
{
    long count = 0;
    atom *atoms = nullptr;
    binbuf_copyatoms(b, &count, &atoms);
    std::vector<atom> out(atoms, atoms + count);
    sysmem_freeptr(atoms);
    return out;
}

TEST_F(BuiltinsTest, PackWritesItsPresetIntoTheBoundBuffer)
{
    Box b("pack", {A(1), A(2.5), A("x")});
    b.direct("preset");  // no buffer bound: nothing happens
    binbuf *buffer = binbuf_new();
    symbol *key = gensym("_preset");
    key->thing = buffer;
    b.direct("preset");
    std::vector<atom> atoms = binbuf_atoms(buffer);
    // One atom for the object, five for "pack list 1 2.5 x" and one for the closing semicolon. The
    // assertion also protects the indexing up to atoms[6].
    ASSERT_EQ(atoms.size(), 7u);
    EXPECT_EQ(atoms[0].type, atomtype_obj);
    EXPECT_EQ(atom_getobj(&atoms[0]), b.obj());
    EXPECT_EQ(atoms_text(5, &atoms[1]), " pack list 1 2.5 x");
    EXPECT_EQ(atoms[6].type, atomtype_semi);

    // A preset message holds 120 atoms: the elements beyond the first 117 are left out.
    binbuf_clear(buffer);
    std::vector<atom> many(130, A(7));
    Box big("pack", many);
    big.direct("preset");
    atoms = binbuf_atoms(buffer);
    // The object, the class name and "list" take 3 of the 120 atoms, leaving 117 for elements, so
    // 13 of the 130 are left out. The semicolon comes on top of the 120 and makes 121.
    EXPECT_EQ(atoms.size(), 121u);
    // The symbol must let go of the buffer before it is freed, or a later "preset" would write
    // into released memory.
    key->thing = nullptr;
    object_free(buffer);
}

TEST_F(BuiltinsTest, PackAndUnpackTexts)
{
    Box p("pack", {A("i"), A(1.5), A("foo")});
    // The type word follows the creation argument. Elements are counted from 1 in the text
    // although inlets are counted from 0, and only the left inlet mentions output.
    EXPECT_EQ(p.assist(ASSIST_INLET, 0), "int to be Element 1 In List, Causes Output");
    EXPECT_EQ(p.assist(ASSIST_INLET, 1), "float to be Element 2 In List");
    EXPECT_EQ(p.assist(ASSIST_INLET, 2), "symbol to be Element 3 In List");
    // An index past the last inlet leaves the caller's text untouched.
    EXPECT_EQ(p.assist(ASSIST_INLET, 3, "kept"), "kept");
    EXPECT_EQ(p.assist(ASSIST_OUTLET, 0), "Combined list from Inputs");

    Box u("unpack", {A(0), A(0)});
    EXPECT_EQ(u.assist(ASSIST_INLET, 0), "List to be Unpacked");
    EXPECT_EQ(u.assist(ASSIST_OUTLET, 0), "Element 1 of List");
    EXPECT_EQ(u.assist(ASSIST_OUTLET, 1), "Element 2 of List");
    EXPECT_EQ(u.assist(ASSIST_OUTLET, 2, "kept"), "kept");
}

TEST_F(BuiltinsTest, UnpackOutletTypesFollowTheArguments)
{
    atom args[] = {A(0), A(2.5), A("foo"), A(1)};
    // Turns the last argument into an object atom, a type unpack has no conversion for. The
    // address only fills the atom and does not refer to a real object.
    atom_setobj(&args[3], &args[0]);
    auto *obj = static_cast<object *>(object_new_typed(gensym("box"), gensym("unpack"), 4, args));
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(outlet_count(obj), 4);
    EXPECT_EQ(outlet_gettype(outlet_nth(obj, 0)), gensym("int"));
    EXPECT_EQ(outlet_gettype(outlet_nth(obj, 1)), gensym("float"));
    // A null type means an untyped outlet. The symbol element needs one because it also passes
    // numbers, as the 3 below shows.
    EXPECT_EQ(outlet_gettype(outlet_nth(obj, 2)), nullptr);
    EXPECT_EQ(outlet_gettype(outlet_nth(obj, 3)), nullptr);
    Box b(obj);
    // An element of another type outputs nothing; the symbol element shows its value.
    b.list(0, {A(1), A(2), A(3), A(4)});
    b.bang();
    EXPECT_EQ(log(), (Texts{"o2 int 3", "o1 float 2", "o0 int 1", "o2 int 3", "o1 float 2", "o0 int 1"}));
}

TEST_F(BuiltinsTest, ListObjectsAnswerToTheirNamesAndAliases)
{
    // Sharing one constructor is what makes "list" another name for pack, and "t" another name for
    // trigger.
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("list"))->newentry->fn,
              class_findbyname(gensym("box"), gensym("pack"))->newentry->fn);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("t"))->newentry->fn,
              class_findbyname(gensym("box"), gensym("trigger"))->newentry->fn);
    EXPECT_NE(class_findbyname(gensym("box"), gensym("unpack")), nullptr);
    Box t("t", {A("b")});
    // An object made through the alias reports the class's main name, so code that checks class
    // names has to compare with "trigger", not "t".
    EXPECT_EQ(object_classname(t.obj()), gensym("trigger"));
}

}  // namespace
