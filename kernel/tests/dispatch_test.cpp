// Typed message dispatch and native-argument calls: argument conversion and its
// console texts, the native signatures, gimme/cant/gimmeback methods, typed
// wrappers, "anything", registered-object selectors, decorators, legacy objects,
// per-object methods, super and this calls, the value protocol and the getters.
#include "ruv/dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "video_library_fake.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::aobj;
using ruvtest::as_method;
using ruvtest::asym;

// ---- what methods receive --------------------------------------------------

struct Call {
    // The receiver as the method saw it. The free-function recorders log null here, which tells
    // their calls apart from those made with a receiver.
    void *self = nullptr;
    std::string sel;  // selector for methods that get one, else the method's name
    // Each argument is text with a type prefix, so a value that arrives as the wrong type fails
    // the comparison even when the number matches: long 1 is "l:1" and double 1.0 is "f:1".
    std::vector<std::string> args;
    // Compares receiver, name and arguments together, so a single EXPECT_EQ on the whole log
    // checks which methods ran, in what order, on which object and with what.
    bool operator==(const Call &) const = default;
};

// The probe methods are plain function pointers with no context to carry a result, so they all
// append to this one log. It has to be emptied before each check that compares the whole vector.
// It has no lock; the one method run on a second thread, base_block, does not write to it.
std::vector<Call> g_calls;

std::string L(long long v)
{
    return "l:" + std::to_string(v);
}
// %g keeps six significant digits and drops trailing zeros, so 2.0 becomes "f:2" and 0.25 becomes
// "f:0.25". Values that differ only beyond the sixth digit would compare equal, so test values
// should stay short.
std::string F(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "f:%g", v);
    return b;
}
// A null symbol is written out instead of being dereferenced, so a method that receives one still
// leaves a readable entry.
std::string S(const symbol *s)
{
    return std::string("s:") + (s ? s->name : "(null)");
}
// The text produced by %p depends on the C library. Expected values are therefore normally built
// with this same function.
std::string P(const void *p)
{
    char b[64];
    std::snprintf(b, sizeof b, "p:%p", p);
    return b;
}
// Formats an atom by its type tag, so an atom handed over in a list compares equal to the same
// value passed natively: along(1) and a native long 1 both give "l:1". Any tag other than long,
// float or symbol is read as an object pointer.
std::string A(const atom &a)
{
    switch (a.type) {
        case atomtype_long:
            return L(a.value.v_long);
        case atomtype_float:
            return F(a.value.v_float);
        case atomtype_sym:
            return S(a.value.v_sym);
        default:
            return P(a.value.v_obj);
    }
}

void record(void *self, std::string sel, std::vector<std::string> args)
{
    g_calls.push_back(Call{self, std::move(sel), std::move(args)});
}

using Row = std::pair<long, std::string>;  // console kind, text

// Drops the object that a captured row carries and keeps its kind and text. A test that cares
// about the object has to look at cap.rows() itself.
std::vector<Row> rows_of(const ConsoleCapture &cap)
{
    std::vector<Row> out;
    for (const auto &r : cap.rows()) out.emplace_back(r.kind, r.text);
    return out;
}

constexpr long kError = POST_KIND_ERROR, kWarn = POST_KIND_WARNING, kBug = POST_KIND_BUG;

// ---- the probe class ---------------------------------------------------------

struct Probe {
    // The object header has to stay the first member, because the pointers from object_alloc are
    // used both as Probe * and as object *.
    object ob;
    long tag;
};

void *probe_int(Probe *x, long v)
{
    // The comma operator logs the call first and then yields the result, which is the argument
    // plus 1000. A message with 1 therefore returns 1001, a value that can only come from this
    // method having run with that argument.
    return record(x, "int", {L(v)}), reinterpret_cast<void *>(v + 1000);
}
// Takes a real double, which many calling conventions pass in a different register from a word.
// The logged value is right only if the dispatcher called through a matching signature.
void probe_float(Probe *x, double v)
{
    record(x, "float", {F(v)});
}
void probe_sym(Probe *x, symbol *s)
{
    record(x, "sym", {S(s)});
}
void probe_obj(Probe *x, void *o)
{
    record(x, "obj", {P(o)});
}
void probe_defs(Probe *x, long a, double b, symbol *c)
{
    record(x, "defs", {L(a), F(b), S(c)});
}
void probe_pair(Probe *x, long a, double b)
{
    record(x, "pair", {L(a), F(b)});
}
void probe_five(Probe *x, long a, long b, long c, long d, long e)
{
    record(x, "five", {L(a), L(b), L(c), L(d), L(e)});
}
// Its four longs and a double form a signature the dispatcher refuses. The empty argument list in
// the record is not compared anywhere, since the test expects no call at all.
void probe_int4f(Probe *x, long, long, long, long, double)
{
    record(x, "int4f", {});
}
void probe_mixed(Probe *x, symbol *s, void *o, long l, double f)
{
    record(x, "mixed", {S(s), P(o), L(l), F(f)});
}
void probe_gimme(Probe *x, symbol *s, long argc, atom *argv)
{
    // Logs the selector it was handed instead of a fixed name, so one function can serve many
    // message names and the log still shows which was sent. The selector must not be null here.
    std::vector<std::string> args;
    for (long i = 0; i < argc; ++i) args.push_back(A(argv[i]));
    record(x, s->name, args);
}
// Takes three pointers whatever the caller supplied. Tests that pass fewer expect null in the
// remaining places, so this checks the padding of native calls as well as delivery. The result 77
// marks that this function answered.
void *probe_cant(Probe *x, void *a, void *b, void *c)
{
    record(x, "cant", {P(a), P(b), P(c)});
    return reinterpret_cast<void *>(intptr_t{77});
}
void probe_wrapped(Probe *x, long v)
{
    record(x, "wrapped", {L(v)});
}
// Answers through two channels with different values: the result atom gets ten times the argument
// count, and the return value is 5. With two atoms that is 20 and 5, so mixing the channels up
// would show.
long probe_back(Probe *x, symbol *s, long argc, atom *argv, atom *rv)
{
    std::vector<std::string> args;
    for (long i = 0; i < argc; ++i) args.push_back(A(argv[i]));
    record(x, s->name, args);
    atom_setlong(rv, argc * 10);
    return 5;
}
void probe_dictionary(Probe *x, symbol *name)
{
    record(x, "dictionary", {S(name)});
}
void probe_anything(Probe *x, symbol *s, long argc, atom *argv)
{
    probe_gimme(x, s, argc, argv);
}
// Fills the constructor slot that class_new asks for. The tests make their instances with
// object_alloc, so returning null here does not stop them from getting objects.
void *probe_new()
{
    return nullptr;
}

// Builds a class with one method for each kind of declaration the tests send to. The "anything"
// method is optional because it changes what happens to an unknown selector: with it the message
// is delivered, without it the message is reported as not understood.
ruvclass *make_class(const char *name, bool with_anything)
{
    ruvclass *c = class_new(name, as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
    class_addmethod(c, as_method(probe_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(probe_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(probe_sym), "sym", atomtype_sym, 0);
    class_addmethod(c, as_method(probe_obj), "obj", atomtype_obj, 0);
    // The three "def" types make every argument optional, so an empty message still runs the
    // method, with 0, 0.0 and the empty symbol ps_.
    class_addmethod(c, as_method(probe_defs), "defs", atomtype_deflong, atomtype_deffloat, atomtype_defsym,
                    0);
    class_addmethod(c, as_method(probe_pair), "pair", atomtype_long, atomtype_float, 0);
    // The bare numbers are type codes: 1 stands where the other declarations write atomtype_long
    // and 2 where they write atomtype_float, with 0 ending the list. The same digits come back in
    // the refusal text for "int4f".
    class_addmethod(c, as_method(probe_five), "five", 1, 1, 1, 1, 1, 0);
    class_addmethod(c, as_method(probe_int4f), "int4f", 1, 1, 1, 1, 2, 0);
    class_addmethod(c, as_method(probe_mixed), "mixed", atomtype_sym, atomtype_obj, atomtype_long,
                    atomtype_float, 0);
    class_addmethod(c, as_method(probe_gimme), "gimme", atomtype_gimme, 0);
    class_addmethod(c, as_method(probe_cant), "cant", atomtype_cant, 0);
    // One name gets two functions: the untyped method for native calls and, from the next line, a
    // typed wrapper for messages. They log under different names, "cant" and "wrapped", so the log
    // shows which was chosen.
    class_addmethod(c, as_method(probe_cant), "wrapped", atomtype_cant, 0);
    class_addtypedwrapper(c, as_method(probe_wrapped), "wrapped", atomtype_long, 0);
    class_addmethod(c, as_method(probe_back), "back", atomtype_gimmeback, 0);
    class_addmethod(c, as_method(probe_dictionary), "dictionary", atomtype_sym, 0);
    if (with_anything) class_addmethod(c, as_method(probe_anything), "anything", atomtype_gimme, 0);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(class_register(gensym("nobox"), c), 0);
    return c;
}

class DispatchTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The classes are made once and then kept in static members. The check lets the suite be
        // set up again in the same process, as with repeated runs, without defining the same class
        // names twice.
        if (!s_probe) {
            s_probe = make_class("dispatch_test_probe", false);
            s_anyprobe = make_class("dispatch_test_anyprobe", true);
        }
    }
    void SetUp() override
    {
        // The log is global and still holds the calls of the previous test, so it is emptied
        // before the new object exists.
        g_calls.clear();
        x = static_cast<Probe *>(object_alloc(s_probe));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        // A test may have freed the object itself, as the one that sends "free" does. Checking
        // first avoids freeing it a second time.
        if (!object_isnogood(x)) object_free(x);
    }
    static ruvclass *s_probe, *s_anyprobe;
    Probe *x = nullptr;
};
ruvclass *DispatchTest::s_probe = nullptr;
ruvclass *DispatchTest::s_anyprobe = nullptr;

// ---- conversion ---------------------------------------------------------------

struct ConversionCase {
    const char *name;
    const char *selector;
    std::vector<atom> atoms;
    std::vector<std::string> delivered;  // empty: the method must not run
    std::vector<Row> console;
};

// Runs one message per row and checks both sides of the outcome: what the method received and what
// the console says. A wrong type or a lacking argument stops the call, while a surplus argument
// only produces a warning and the method still runs.
TEST_F(DispatchTest, ConvertsAtomsToDeclaredTypes)
{
    const std::string extra = "dispatch_test_probe: extra arguments for message \"int\"";
    // Float to long cuts toward zero, so 3.9 gives 3 and -3.9 gives -3, not -4. A symbol such as
    // "#2" converts to zero for a numeric argument, while an ordinary symbol such as "foo" is
    // refused. In the last row the fifth atom is a long that converts to a float before the
    // combination is rejected: the number 135441 is 0x21111, one hex digit per argument with the
    // first in the lowest place, so four 1s for longs and a 2 for the float.
    const std::vector<ConversionCase> cases = {
        {"int from int", "int", {along(3)}, {L(3)}, {}},
        {"int from float truncates", "int", {afloat(3.9)}, {L(3)}, {}},
        {"int from negative float", "int", {afloat(-3.9)}, {L(-3)}, {}},
        {"int from #2", "int", {asym("#2")}, {L(0)}, {}},
        {"int from symbol", "int", {asym("foo")}, {}, {{kError, "bad arguments for message \"int\""}}},
        {"int, extra atom", "int", {along(4), along(5)}, {L(4)}, {{kWarn, extra}}},
        {"float from int", "float", {along(2)}, {F(2)}, {}},
        {"float from #1", "float", {asym("#1")}, {F(0)}, {}},
        {"float from float", "float", {afloat(-0.5)}, {F(-0.5)}, {}},
        {"sym", "sym", {asym("foo")}, {S(gensym("foo"))}, {}},
        {"sym from int", "sym", {along(1)}, {}, {{kError, "bad arguments for message \"sym\""}}},
        {"defaults", "defs", {}, {L(0), F(0), S(ps_)}, {}},
        {"defaults given",
         "defs",
         {along(5), afloat(6.5), asym("seven")},
         {L(5), F(6.5), S(gensym("seven"))},
         {}},
        {"missing", "pair", {along(1)}, {}, {{kError, "missing arguments for message \"pair\""}}},
        {"pair", "pair", {along(1), along(2)}, {L(1), F(2)}, {}},
        {"obj from float", "obj", {afloat(1)}, {}, {{kError, "bad arguments for message \"obj\""}}},
        {"five ints",
         "five",
         {along(1), along(2), along(3), along(4), along(5)},
         {L(1), L(2), L(3), L(4), L(5)},
         {}},
        {"four ints and a float",
         "int4f",
         {along(1), along(2), along(3), along(4), along(5)},
         {},
         {{kError, "int4f: 135441: unknown argument combination"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        // A capture for each case keeps the console rows of earlier cases out of the comparison.
        ConsoleCapture cap;
        // The table is const but typedmess takes a pointer to mutable atoms, so each case sends a
        // copy.
        std::vector<atom> atoms = c.atoms;
        typedmess(x, gensym(c.selector), static_cast<long>(atoms.size()), atoms.data());
        EXPECT_EQ(rows_of(cap), c.console);
        if (c.delivered.empty()) {
            EXPECT_TRUE(g_calls.empty());
        } else {
            // ASSERT, because the next line reads the first element and must not do so on an empty
            // log.
            ASSERT_EQ(g_calls.size(), 1u);
            EXPECT_EQ(g_calls[0], (Call{x, c.selector, c.delivered}));
        }
    }
}

// An object argument may come as an object atom or as a symbol whose thing field points to an
// object. A symbol bound to nothing and one bound to memory that is not a live object both stop
// the call, but the first row differs: an error for the former, a bug report for the latter. Each
// is followed by the general "bad arguments" error.
TEST_F(DispatchTest, ObjectArgumentsFromAtomsAndBoundSymbols)
{
    Probe *other = static_cast<Probe *>(object_alloc(s_probe));
    symbol *bound = gensym("dispatch_test_bound");
    symbol *unbound = gensym("dispatch_test_unbound");
    symbol *garbage = gensym("dispatch_test_garbage");
    // Zeroed stack memory that was never allocated as an object, so it has the address of
    // something real but does not count as live.
    object not_an_object{};
    bound->thing = other;
    unbound->thing = nullptr;
    garbage->thing = &not_an_object;
    struct Case {
        atom a;
        std::vector<std::string> delivered;
        std::vector<Row> console;
    };
    const std::vector<Case> cases = {
        {aobj(other), {P(other)}, {}},
        {asym("dispatch_test_bound"), {P(other)}, {}},
        {asym("dispatch_test_unbound"),
         {},
         {{kError, "dispatch_test_unbound: no such object"}, {kError, "bad arguments for message \"obj\""}}},
        {asym("dispatch_test_garbage"),
         {},
         {{kBug, "dispatch_test_garbage: garbage object"}, {kError, "bad arguments for message \"obj\""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(A(c.a));
        g_calls.clear();
        ConsoleCapture cap;
        atom a = c.a;
        typedmess(x, gensym("obj"), 1, &a);
        EXPECT_EQ(rows_of(cap), c.console);
        if (c.delivered.empty())
            EXPECT_TRUE(g_calls.empty());
        else
            EXPECT_EQ(g_calls, (std::vector<Call>{{x, "obj", c.delivered}}));
    }
    // Symbols outlive the test, so their bindings are cleared before the things they point to go
    // away. Otherwise "dispatch_test_garbage" would keep the address of a local variable and
    // "dispatch_test_bound" that of a freed object.
    bound->thing = nullptr;
    garbage->thing = nullptr;
    object_free(other);
}

// Pins the return codes of the conversion step on its own, against the "pair" declaration of a
// long and a float: 0 when all fits, -1 for a wrong type, -2 for surplus atoms and -3 for too few.
TEST_F(DispatchTest, CheckAndConvertReportsEachOutcome)
{
    messlist *pair = typedmess_lookup(x, gensym("pair"), 1);
    ASSERT_NE(pair, nullptr);
    // Larger than the two arguments "pair" declares, because the conversion also writes a
    // terminating atom behind the last one, which is checked below at index 2.
    atom out[8];
    int count = -1;
    atom two[] = {along(1), afloat(2.5)};
    EXPECT_EQ(typedmess_checkandconverttypes(pair, 2, two, &count, out), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[1].type, atomtype_float);
    EXPECT_EQ(out[1].value.v_float, 2.5);
    atom three[] = {along(1), along(2), along(3)};
    EXPECT_EQ(typedmess_checkandconverttypes(pair, 3, three, &count, out), -2);
    // Three atoms went in, but the count reports the two declared arguments. The surplus atom is
    // not copied: the slot after the second holds the atomtype_none terminator instead.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[2].type, atomtype_none);
    EXPECT_EQ(typedmess_checkandconverttypes(pair, 1, two, &count, out), -3);
    atom bad[] = {asym("x"), along(1)};
    EXPECT_EQ(typedmess_checkandconverttypes(pair, 2, bad, &count, out), -1);
}

// ---- method kinds ------------------------------------------------------------

TEST_F(DispatchTest, GimmeGetsSelectorAndAtoms)
{
    // The atoms arrive with the types they were sent with, since this kind of method declares no
    // argument types to convert to.
    atom atoms[] = {along(1), afloat(2.5), asym("three")};
    typedmess(x, gensym("gimme"), 3, atoms);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "gimme", {L(1), F(2.5), S(gensym("three"))}}}));
}

// The same method is called along two paths. The native call passes its pointers straight through,
// with null for the third one that was not given. The typed message is refused because an untyped
// declaration offers nothing to check atoms against, and it returns null without running the
// method.
TEST_F(DispatchTest, CantMethodsAreReachedNativelyOnly)
{
    int a = 0, b = 0;
    EXPECT_EQ(object_method(x, gensym("cant"), &a, &b), reinterpret_cast<void *>(intptr_t{77}));
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "cant", {P(&a), P(&b), P(nullptr)}}}));

    g_calls.clear();
    ConsoleCapture cap;
    atom one = along(1);
    EXPECT_EQ(typedmess(x, gensym("cant"), 1, &one), nullptr);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kBug, "unknown message argument type"},
                                              {kError, "bad arguments for message \"cant\""}}));
}

// The name in the log is the proof here. probe_cant would have recorded "cant" with three
// pointers; "wrapped" with "l:42" means the typed wrapper took the message.
TEST_F(DispatchTest, TypedWrapperMakesCantMethodReachableByMessage)
{
    atom one = along(42);
    typedmess(x, gensym("wrapped"), 1, &one);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "wrapped", {L(42)}}}));
}

TEST_F(DispatchTest, GimmebackFillsResultAtom)
{
    atom args[] = {along(1), asym("two")};
    atom rv;
    // The call returns the method's own return value, 5, while its answer arrives in rv: two atoms
    // times ten is 20.
    EXPECT_EQ(object_method_typed(x, gensym("back"), 2, args, &rv), 5);
    EXPECT_EQ(rv.type, atomtype_long);
    EXPECT_EQ(rv.value.v_long, 20);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "back", {L(1), S(gensym("two"))}}}));
    // A method of this kind needs somewhere to put its answer, so a null result atom makes the
    // call fail with -1.
    EXPECT_EQ(object_method_typed(x, gensym("back"), 2, args, nullptr), -1);
}

// With no selector given, a leading symbol becomes the selector and the atoms after it become the
// arguments, so {int, 7} sends "int" with 7. If the first atom is a number the selector is "list",
// which this class lacks.
TEST_F(DispatchTest, TypedCallTakesSelectorFromFirstSymbol)
{
    atom args[] = {asym("int"), along(7)};
    atom rv;
    EXPECT_EQ(object_method_typed(x, nullptr, 2, args, &rv), 0);
    // Only the result-atom kind of method fills rv. "int" returns 1007 for this call, but that
    // value is not put into the atom, which is left as atomtype_none.
    EXPECT_EQ(rv.type, atomtype_none);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "int", {L(7)}}}));

    ConsoleCapture cap;
    atom number = along(1);
    EXPECT_EQ(object_method_typed(x, nullptr, 1, &number, nullptr), -1);  // "list" not understood
    EXPECT_EQ(object_method_typed(x, nullptr, 0, nullptr, nullptr), -1);
    EXPECT_EQ(object_method_typed(nullptr, gensym("int"), 1, &number, nullptr), -1);
    // Three calls failed but only two rows appear: the call with neither selector nor atoms
    // returns -1 silently.
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kError, "doesn't understand \"list\""},
                                              {kWarn, "method int called on invalid object"}}));
}

TEST_F(DispatchTest, ResultOfTypedMessageIsTheMethodsResult)
{
    atom one = along(1);
    EXPECT_EQ(typedmess(x, gensym("int"), 1, &one), reinterpret_cast<void *>(intptr_t{1001}));
}

// ---- native signatures ----------------------------------------------------------

template <unsigned Mask, size_t I>
using Arg = std::conditional_t<((Mask >> I) & 1u) != 0, double, void *>;

std::string word_or_double(double v)
{
    return F(v);
}
// A word is printed as a signed integer of pointer size, so negative values and any damage to the
// upper bits show up in the text.
std::string word_or_double(void *v)
{
    return L(reinterpret_cast<intptr_t>(v));
}

template <unsigned Mask, typename Seq>
struct Recorder;
template <unsigned Mask, size_t... I>
struct Recorder<Mask, std::index_sequence<I...>> {
    static void *with_object(void *x, Arg<Mask, I>... a)
    {
        record(x, "matrix", {word_or_double(a)...});
        return nullptr;
    }
    // The same mix without a leading receiver, as funcall calls it. Leaving out that word shifts
    // every later word argument by one place, so this form needs its own check.
    static void *without_object(Arg<Mask, I>... a)
    {
        record(nullptr, "matrix", {word_or_double(a)...});
        return nullptr;
    }
};

template <size_t N, unsigned Mask>
std::pair<method, method> recorders()
{
    using R = Recorder<Mask, std::make_index_sequence<N>>;
    // The cast to the generic method type erases the signature. The recorders can only be called
    // correctly by a dispatcher that picks the matching signature from the atoms.
    return {as_method(&R::with_object), as_method(&R::without_object)};
}

template <size_t N, unsigned... M>
std::vector<std::pair<method, method>> recorder_table(std::integer_sequence<unsigned, M...>)
{
    // Expands to one pair of functions per mask in increasing order, so the position in the table
    // equals the mask.
    return {recorders<N, M>()...};
}

TEST_F(DispatchTest, EveryMixOfUpToFourAtomsArrivesExactly)
{
    // The empty first entry lets the tables be indexed directly by argument count. The others hold
    // 2, 4, 8 and 16 pairs, which is each mix of words and doubles for one to four arguments.
    const std::vector<std::vector<std::pair<method, method>>> tables = {
        {},
        recorder_table<1>(std::make_integer_sequence<unsigned, 2>{}),
        recorder_table<2>(std::make_integer_sequence<unsigned, 4>{}),
        recorder_table<3>(std::make_integer_sequence<unsigned, 8>{}),
        recorder_table<4>(std::make_integer_sequence<unsigned, 16>{}),
    };
    for (size_t n = 1; n <= 4; ++n) {
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            SCOPED_TRACE("count " + std::to_string(n) + " mask " + std::to_string(mask));
            std::vector<atom> atoms;
            std::vector<std::string> expected;
            for (size_t i = 0; i < n; ++i) {
                // The same bit that made parameter i a double in the recorder makes atom i a float
                // here. Each position has its own value, so swapped arguments are noticed: for
                // three atoms and mask 5 they are 0.25, 101 and 2.25.
                if (mask & (1u << i)) {
                    atoms.push_back(afloat(static_cast<double>(i) + 0.25));
                    expected.push_back(F(static_cast<double>(i) + 0.25));
                } else {
                    atoms.push_back(along(static_cast<atom_long>(100 + i)));
                    expected.push_back(L(static_cast<long long>(100 + i)));
                }
            }
            g_calls.clear();
            ob_funcall(tables[n][mask].first, x, gensym("matrix"), static_cast<long>(n), atoms.data());
            funcall(tables[n][mask].second, gensym("matrix"), static_cast<long>(n), atoms.data());
            // One comparison covers both calls in order, first the one with the receiver and then
            // the one without, which logs null as its receiver.
            EXPECT_EQ(g_calls, (std::vector<Call>{{x, "matrix", expected}, {nullptr, "matrix", expected}}));
        }
    }
}

// Beyond four arguments these cases use words only, hence mask 0 throughout. The values are
// negative, from -50 upward, so a word cut to 32 bits and zero-extended would be seen: -50 would
// arrive as 4294967246 on a 64-bit platform.
TEST_F(DispatchTest, FiveToEightWordsArrive)
{
    const std::vector<std::pair<method, method>> words = {recorders<5, 0>(), recorders<6, 0>(),
                                                          recorders<7, 0>(), recorders<8, 0>()};
    for (size_t n = 5; n <= 8; ++n) {
        std::vector<atom> atoms;
        std::vector<std::string> expected;
        for (size_t i = 0; i < n; ++i) {
            atoms.push_back(along(static_cast<atom_long>(-50 + static_cast<long>(i))));
            expected.push_back(L(-50 + static_cast<long long>(i)));
        }
        g_calls.clear();
        ob_funcall(words[n - 5].first, x, gensym("matrix"), static_cast<long>(n), atoms.data());
        funcall(words[n - 5].second, gensym("matrix"), static_cast<long>(n), atoms.data());
        EXPECT_EQ(g_calls, (std::vector<Call>{{x, "matrix", expected}, {nullptr, "matrix", expected}}));
    }
}

// Symbol, object and long all travel as words beside one double in the last place. In terms of the
// mixes above this is mask 8: bits 0 to 2 clear, bit 3 set. The symbol and the object must arrive
// as the same pointers.
TEST_F(DispatchTest, SymbolsAndObjectsTravelAsWords)
{
    atom atoms[] = {asym("name"), aobj(x), afloat(1.5), along(-2)};
    atoms[2] = along(-2);
    atoms[3] = afloat(1.5);
    typedmess(x, gensym("mixed"), 4, atoms);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "mixed", {S(gensym("name")), P(x), L(-2), F(1.5)}}}));
}

// A combination without a matching signature must be refused before anything is called, since a
// call through the wrong one would hand the function garbage. The number in the text packs one hex
// digit per argument: five floats give 0x22222, which is 139810. A negative count contributes no
// digits and is reported as 0.
TEST_F(DispatchTest, UnsupportedMixesAreRefused)
{
    auto [fn, freefn] = recorders<4, 0>();
    ConsoleCapture cap;
    atom floats[] = {afloat(1), afloat(2), afloat(3), afloat(4), afloat(5)};
    EXPECT_EQ(ob_funcall(fn, x, gensym("m"), 5, floats), nullptr);
    EXPECT_EQ(funcall(freefn, gensym("m"), -1, floats), nullptr);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kError, "m: 139810: unknown argument combination"},
                                              {kError, "m: 0: unknown argument combination"}}));
}

// ---- lookup ------------------------------------------------------------------

TEST_F(DispatchTest, UnknownSelectorIsNotUnderstood)
{
    ConsoleCapture cap;
    EXPECT_EQ(typedmess(x, gensym("nonesuch"), 0, nullptr), nullptr);
    // Exactly one row is expected, and the next lines index it, so the test has to stop here if
    // there is none.
    ASSERT_EQ(cap.rows().size(), 1u);
    EXPECT_EQ(cap.rows()[0].kind, kError);
    EXPECT_EQ(cap.rows()[0].text, "doesn't understand \"nonesuch\"");
    // The row also names the receiver, so whoever reads the console can find the object that was
    // sent the message.
    EXPECT_EQ(cap.rows()[0].obj, &x->ob);
    EXPECT_EQ(typedmess_lookup(x, gensym("nonesuch"), 0), nullptr);
}

// A null receiver and memory that is not a live object are both caught before any class data is
// used, and the call returns null. Typed messages report a bug, while native calls only warn. The
// null method name is caught too, although its receiver is valid.
TEST_F(DispatchTest, InvalidReceiversAreReportedNotTouched)
{
    object fake{};  // never allocated: not a live object
    ConsoleCapture cap;
    EXPECT_EQ(typedmess(&fake, gensym("int"), 0, nullptr), nullptr);
    EXPECT_EQ(typedmess(nullptr, gensym("int"), 0, nullptr), nullptr);
    EXPECT_EQ(object_method(&fake, gensym("int")), nullptr);
    EXPECT_EQ(object_method(x, nullptr), nullptr);
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kBug, "typedmess: int: corrupt object"},
                                              {kBug, "typedmess: int: corrupt object"},
                                              {kWarn, "method int called on invalid object"},
                                              {kWarn, "trying to call NULL method"}}));
}

// The fallback method gets the message under the selector that was sent, so it can tell what was
// asked. A selector the class does have, here "int", goes to its own method and does not pass
// through the fallback.
TEST_F(DispatchTest, AnythingReceivesWhatTheClassLacks)
{
    auto *y = static_cast<Probe *>(object_alloc(s_anyprobe));
    atom atoms[] = {along(1), asym("b")};
    ConsoleCapture cap;
    typedmess(y, gensym("whatever"), 2, atoms);
    typedmess(y, gensym("int"), 1, atoms);
    EXPECT_TRUE(cap.rows().empty());
    EXPECT_EQ(g_calls, (std::vector<Call>{{y, "whatever", {L(1), S(gensym("b"))}}, {y, "int", {L(1)}}}));
    // An exact lookup skips the fallback.
    EXPECT_EQ(typedmess_lookup(y, gensym("whatever"), 1), nullptr);
    // No selector reaches no method, not even "anything".
    g_calls.clear();
    EXPECT_EQ(typedmess(y, nullptr, 1, atoms), nullptr);
    EXPECT_TRUE(g_calls.empty());
    // The first row comes from the exact lookup, which reports a selector it cannot find just as a
    // send does. The second comes from the null selector, written as "(null)" in the text.
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kError, "doesn't understand \"whatever\""},
                                              {kError, "doesn't understand \"(null)\""}}));
    object_free(y);
}

// A class of more methods than are scanned answers its messages from its method
// objects once they are made; until then messages and native calls are answered from
// its list and leave them unmade. Both must deliver the same.
TEST(DispatchLongClass, MessagesBeforeAndAfterTheMethodObjectsAreMadeDeliverTheSame)
{
    // A name of its own each time, since namespaces live for the whole program.
    static int runs = 0;
    const std::string name = "dispatch_test_longprobe_" + std::to_string(++runs);
    ruvclass *c = class_new(name.c_str(), as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
    // The padding pushes the class over the limit up to which its list is scanned. The assertion
    // on messcount below checks that it is enough, so raising the limit makes the test fail
    // instead of quietly checking the short case twice.
    for (int i = 0; i < 24; ++i)
        class_addmethod(c, as_method(probe_gimme), ("pad" + std::to_string(i)).c_str(), atomtype_gimme, 0);
    class_addmethod(c, as_method(probe_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(probe_pair), "pair", atomtype_long, atomtype_float, 0);
    class_addmethod(c, as_method(probe_cant), "cant", atomtype_cant, 0);
    class_addmethod(c, as_method(probe_cant), "wrapped", atomtype_cant, 0);
    class_addtypedwrapper(c, as_method(probe_wrapped), "wrapped", atomtype_long, 0);
    class_addmethod(c, as_method(probe_float), "int", atomtype_float, 0);  // replaces the first "int"
    class_addmethod(c, as_method(probe_anything), "anything", atomtype_gimme, 0);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    ASSERT_GT(c->messcount, CLASS_FASTMESS_SCAN_LIMIT);
    auto *x = static_cast<Probe *>(object_alloc(c));
    ASSERT_NE(x, nullptr);

    struct Outcome {
        std::vector<Call> calls;
        std::vector<Row> console;
        std::vector<void *> results;
        // Whether the method objects were still unmade after the ordinary messages and native
        // calls of this pass.
        bool found_in_list = false;
    };
    int a = 0;
    // Sends one fixed series of messages and native calls and gathers everything observable. It is
    // run twice on the same object, and the two outcomes must be equal.
    const auto send_all = [&] {
        Outcome out;
        g_calls.clear();
        ConsoleCapture cap;
        atom seven = along(7), pair[] = {along(1), along(2)}, word = asym("w");
        typedmess(x, gensym("int"), 1, &seven);
        typedmess(x, gensym("pair"), 2, pair);
        // Only one of the two declared arguments is sent, so this adds a console row and no call.
        // It checks that failures too read the same in both states.
        typedmess(x, gensym("pair"), 1, pair);
        typedmess(x, gensym("pad3"), 1, &word);
        typedmess(x, gensym("wrapped"), 1, &seven);
        out.results.push_back(typedmess(x, gensym("cant"), 1, &seven));
        out.results.push_back(object_method(x, gensym("cant"), &a));
        out.results.push_back(reinterpret_cast<void *>(object_getmethod(x, gensym("pad23"))));
        // Has to be read before "nosuch" is sent, because looking for the fallback is what makes
        // the method objects.
        out.found_in_list = c->methodobjects == nullptr;
        // What the class lacks falls through to "anything", found among the method objects.
        typedmess(x, gensym("nosuch"), 1, &word);
        // A native call does not fall back to "anything". The expected text below therefore has a
        // single "nosuch" entry, from the typed message before it.
        out.results.push_back(object_method(x, gensym("nosuch")));
        out.calls = g_calls;
        out.console = rows_of(cap);
        return out;
    };
    const Outcome unmade = send_all();
    EXPECT_TRUE(unmade.found_in_list);
    ASSERT_NE(c->methodobjects, nullptr);
    const Outcome made = send_all();
    const auto text = [](const std::vector<Call> &calls) {
        std::string t;
        for (const Call &call : calls) {
            t += call.sel;
            for (const std::string &arg : call.args) t += " " + arg;
            t += "; ";
        }
        return t;
    };
    // The first entry shows the replacement at work: the message was "int" with long 7, but the
    // second definition is probe_float, so it logs "float" with 7 converted to a double. substr(2)
    // removes the "p:" that P adds, because the literal already contains it, and "(nil)" is how
    // glibc prints a null pointer.
    EXPECT_EQ(text(unmade.calls), "float f:7; pair l:1 f:2; pad3 s:w; wrapped l:7; cant p:" +
                                      P(&a).substr(2) + " p:(nil) p:(nil); nosuch s:w; ")
        << "the replacing \"int\", the typed wrapper, \"anything\"";
    EXPECT_EQ(unmade.calls, made.calls);
    EXPECT_EQ(unmade.console, made.console);
    EXPECT_EQ(unmade.results, made.results);
    object_free(x);
}

// A selector of the form obj:name:object is taken apart on delivery. For "obj:dictionary:foo" the
// method "dictionary" gets the symbol foo as its argument although no atoms were sent. With only
// two parts, or when the receiver is an "anything" method, the selector arrives as it was.
TEST_F(DispatchTest, RegisteredObjectSelectorCallsMethodWithTheName)
{
    messlist *dict = typedmess_lookup(x, gensym("dictionary"), 1);
    ASSERT_NE(dict, nullptr);
    typedmess_fun(x, dict, gensym("obj:dictionary:foo"), 0, nullptr);
    // A selector that does not split is passed through unchanged.
    typedmess_fun(x, typedmess_lookup(x, gensym("gimme"), 1), gensym("obj:nosplit"), 0, nullptr);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "dictionary", {S(gensym("foo"))}}, {x, "obj:nosplit", {}}}));

    // Sent to "anything", the selector stays whole.
    auto *y = static_cast<Probe *>(object_alloc(s_anyprobe));
    g_calls.clear();
    typedmess(y, gensym("obj:nowhere:bar"), 0, nullptr);
    EXPECT_EQ(g_calls, (std::vector<Call>{{y, "obj:nowhere:bar", {}}}));
    object_free(y);
}

TEST_F(DispatchTest, RegisteredObjectSelectorReachesMethodNamedAfterItsClass)
{
    // An object of a class named "dictionary" registered as foo in the namespace
    // dispatch_test_ns, entered in the registry tables directly.
    ruvclass *dc = class_new("dictionary", as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
    auto *target = static_cast<object *>(object_alloc(dc));
    hashtab *namespaces = obex_registry_namespaces();
    ASSERT_NE(namespaces, nullptr);
    symbol *ns = gensym("dispatch_test_ns");
    hashtab *names = hashtab_new(0);
    // The registry record is a local variable and its address goes into the table, so the table
    // has to be unhooked before this function returns.
    reg_object entry{};
    entry.name = gensym("foo");
    entry.object = target;
    hashtab_storeflags(names, entry.name, &entry, ELEMENT_PLAIN);
    hashtab_storeflags(namespaces, ns, names, ELEMENT_KEEP);

    ConsoleCapture cap;
    // Here the middle part is a namespace and not a method name. The object foo is found in it,
    // its class is called "dictionary", and so the receiver's method of that name runs with foo as
    // its argument.
    typedmess(x, gensym("obj:dispatch_test_ns:foo"), 0, nullptr);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "dictionary", {S(gensym("foo"))}}}));
    EXPECT_TRUE(cap.rows().empty());

    // The order matters: first the namespace is taken out of the global registry so that nothing
    // can look into the table, then the table and the registered object are freed, and the
    // object's class goes last.
    hashtab_chuckkey(namespaces, ns);
    object_free(names);
    object_free(target);
    class_free(dc);
}

// ---- attributes used as messages ----------------------------------------------

// Stands in for an attribute object: what dispatch asks of attributes is their
// name, whether users may read or set them, and their getter and setter.
struct FakeAttr {
    object ob;
    symbol *name;
    long usercanget;
    long usercanset;
    method getter;
    method setter;
};
void *fakeattr_getname(FakeAttr *a)
{
    return a->name;
}
// The flag is returned as a pointer-sized value because native calls return void *.
void *fakeattr_usercanget(FakeAttr *a)
{
    return reinterpret_cast<void *>(a->usercanget);
}
void *fakeattr_usercanset(FakeAttr *a)
{
    return reinterpret_cast<void *>(a->usercanset);
}
void *fakeattr_getmethod(FakeAttr *a, symbol *which)
{
    if (which == gensym("get")) return reinterpret_cast<void *>(a->getter);
    if (which == gensym("set")) return reinterpret_cast<void *>(a->setter);
    return nullptr;
}
// Logs the addresses of the caller's count and atom pointer, not their contents, so a test can
// check that the getter was handed the caller's own variables.
void *attr_get(Probe *x, object *attr, long *ac, atom **av)
{
    record(x, "attr_get", {P(attr), P(ac), P(av)});
    return nullptr;
}
// Returns 4 so that a test can see the setter's result come back through object_method. Getter and
// setter are shared by all the fake attributes; the logged attribute pointer tells which one was
// meant.
void *attr_set(Probe *x, object *attr, long ac, atom *av)
{
    record(x, "attr_set", {P(attr), L(ac), P(av)});
    return reinterpret_cast<void *>(intptr_t{4});
}
void probe_notify(Probe *x, symbol *, symbol *msg, void *, void *data)
{
    record(x, "notify", {S(msg), P(data)});
}

ruvclass *fakeattr_class()
{
    // The lambda runs on the first call only, so the class is defined and registered once and
    // shared by all the fake attributes.
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("dispatch_test_fakeattr", as_method(probe_new), nullptr, sizeof(FakeAttr), nullptr, 0);
        class_addmethod(k, as_method(fakeattr_getname), "getname", atomtype_cant, 0);
        class_addmethod(k, as_method(fakeattr_usercanget), "usercanget", atomtype_cant, 0);
        class_addmethod(k, as_method(fakeattr_usercanset), "usercanset", atomtype_cant, 0);
        class_addmethod(k, as_method(fakeattr_getmethod), "getmethod", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Makes an attribute of the given name that users may or may not read and set. gensym also creates
// the symbol for the name as a side effect, which the test of a late attribute name depends on.
object *fake_attr(const char *name, long canget, long canset)
{
    auto *a = static_cast<FakeAttr *>(object_alloc(fakeattr_class()));
    a->name = gensym(name);
    a->usercanget = canget;
    a->usercanset = canset;
    a->getter = as_method(attr_get);
    a->setter = as_method(attr_set);
    return &a->ob;
}

class DispatchAttributes : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The class and its two attributes stay in static members for the whole process, so
        // setting up the suite again must not add them twice.
        if (s_class) return;
        s_class =
            class_new("dispatch_test_attributed", as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
        // With an "anything" method, a message that an attribute does not take still has a place
        // to go, and the tests can see that it fell through.
        class_addmethod(s_class, as_method(probe_anything), "anything", atomtype_gimme, 0);
        class_addmethod(s_class, as_method(probe_notify), "notify", atomtype_cant, 0);
        s_foo = fake_attr("foo", 1, 1);
        s_locked = fake_attr("locked", 0, 0);
        class_addattr(s_class, s_foo);
        class_addattr(s_class, s_locked);
        ASSERT_EQ(class_register(gensym("nobox"), s_class), 0);
    }
    void SetUp() override
    {
        g_calls.clear();
        x = static_cast<Probe *>(object_alloc(s_class));
        object_obex_enforce(x)->rec.flags |= OBEX_FLAG_SELFNOTIFY;  // it hears its own notifications
    }
    void TearDown() override { object_free(x); }
    static ruvclass *s_class;
    static object *s_foo, *s_locked;
    Probe *x = nullptr;
};
ruvclass *DispatchAttributes::s_class = nullptr;
object *DispatchAttributes::s_foo = nullptr;
object *DispatchAttributes::s_locked = nullptr;

// A readable attribute foo answers "getfoo", and a settable one answers "foo", through two shared
// entries and not methods of the class. An attribute closed to users hides behind neither: its
// messages go to the "anything" entry, even when the lookup asked for an exact match.
TEST_F(DispatchAttributes, MessagesNamedAfterAttributesReachTheAttributeEntries)
{
    EXPECT_EQ(typedmess_lookup(x, gensym("getfoo"), 0), &g_mess_attr_getdump);
    EXPECT_EQ(typedmess_lookup(x, gensym("foo"), 0), &g_mess_attr_setvalueof);
    // Not for users: the message falls through, even past an exact lookup.
    EXPECT_EQ(typedmess_lookup(x, gensym("locked"), 1), class_fastmess(s_class, gensym("anything")));
    EXPECT_EQ(typedmess_lookup(x, gensym("getlocked"), 1), class_fastmess(s_class, gensym("anything")));
    atom one = along(1);
    typedmess(x, gensym("locked"), 1, &one);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "locked", {L(1)}}}));
    // "get" alone names no attribute.
    EXPECT_EQ(typedmess_lookup(x, gensym("get"), 1), nullptr);
}

// An attribute table stored on the object under "attributes" is consulted before the class. The
// object's foo is closed to users and the class's foo is open, so the answers show which was used.
// Names the object's table lacks, such as locked, still come from the class, and the lookup by
// class does not see the object's table at all.
TEST_F(DispatchAttributes, OwnAttributeWinsOverTheClasssOne)
{
    object *mine = fake_attr("foo", 0, 0);
    hashtab *own = hashtab_new(7);
    hashtab_store(own, gensym("foo"), mine);
    object_obex_store(x, gensym("attributes"), reinterpret_cast<object *>(own));
    object *found = nullptr;
    long isget = -1;
    // "getfoo" is split into the prefix and the attribute name, and isget reports which accessor
    // was chosen: 1 for the getter here, 0 for the plain name "foo" further down.
    EXPECT_EQ(object_attr_method(x, gensym("getfoo"), &found, &isget), as_method(attr_get));
    EXPECT_EQ(found, mine);
    EXPECT_EQ(isget, 1);
    EXPECT_EQ(object_attr_get(x, gensym("foo")), mine);
    EXPECT_EQ(object_attr_usercanset(x, gensym("foo")), 0);
    EXPECT_EQ(object_attr_get(x, gensym("locked")), s_locked);
    EXPECT_EQ(class_attr_method(s_class, gensym("foo"), &found, &isget), as_method(attr_set));
    EXPECT_EQ(found, s_foo);
    EXPECT_EQ(isget, 0);
    // The object's own attribute is not settable by users: the message falls through.
    EXPECT_EQ(typedmess_lookup(x, gensym("foo"), 0), class_fastmess(s_class, gensym("anything")));
}

TEST_F(DispatchAttributes, AGetterFindsAnAttributeWhoseNameWasMadeAfterItsFirstTry)
{
    // The name after "get" is looked up, never made: asked again once the name and an
    // attribute of that name exist, the same getter must find it.
    static int round = 0;
    // Each run needs a name no symbol exists for yet. Symbols last as long as the program, so a
    // fixed name would already exist on a repeated run and the first lookup would no longer test
    // the case.
    const std::string name = "late_attribute_" + std::to_string(++round);
    symbol *getter = gensym(("get" + name).c_str());
    object *found = nullptr;
    long isget = -1;
    // At this point the symbol "getlate_attribute_1" exists but "late_attribute_1" does not. The
    // failed attempt must not be remembered against the getter, or the second lookup below would
    // fail as well.
    EXPECT_EQ(object_attr_method(x, getter, &found, &isget), nullptr);
    object *late = fake_attr(name.c_str(), 0, 0);
    hashtab *own = hashtab_new(7);
    hashtab_store(own, gensym(name.c_str()), late);
    object_obex_store(x, gensym("attributes"), reinterpret_cast<object *>(own));
    EXPECT_EQ(object_attr_method(x, getter, &found, &isget), as_method(attr_get));
    EXPECT_EQ(found, late);
    EXPECT_EQ(isget, 1);
}

// Native calls through attribute names run the accessor with the attribute itself placed before
// the caller's arguments. Reading sends no notification. Setting sends "attr_modified" with the
// attribute as data, after the setter has run, so a listener sees the new value.
TEST_F(DispatchAttributes, NativeCallsRunTheAccessorAndNotifyAfterSetting)
{
    long ac = 0;
    atom *av = nullptr;
    object_method(x, gensym("getfoo"), &ac, &av);
    atom v = along(3);
    EXPECT_EQ(object_method(x, gensym("foo"), 1, &v), reinterpret_cast<void *>(intptr_t{4}));
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "attr_get", {P(s_foo), P(&ac), P(&av)}},
                                          {x, "attr_set", {P(s_foo), L(1), P(&v)}},
                                          {x, "notify", {S(gensym("attr_modified")), P(s_foo)}}}));
    ConsoleCapture cap;
    // The two getters treat attribute names differently: the direct one refuses with a warning and
    // returns nullfn, the other returns the setter itself.
    EXPECT_EQ(object_method_direct_getmethod(x, gensym("foo")), as_method(nullfn));
    EXPECT_EQ(object_getmethod(x, gensym("foo")), as_method(attr_set));
    EXPECT_EQ(rows_of(cap),
              (std::vector<Row>{{kWarn, "not allowed to get attr method foo with object_method_get"}}));
}

// The class has no "setvalueof" method, yet the notification is sent all the same. It carries no
// data, unlike the one for a changed attribute.
TEST_F(DispatchAttributes, SettingTheValueNotifiesSetvalueof)
{
    atom v = along(3);
    object_setvalueof(x, 1, &v);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "notify", {S(gensym("setvalueof")), P(nullptr)}}}));
}

// ---- object_method -----------------------------------------------------------

TEST_F(DispatchTest, ObjectMethodOnObexObjects)
{
    ConsoleCapture cap;
    EXPECT_EQ(object_method(x, gensym("nonesuch"), 1, 2), nullptr);
    EXPECT_TRUE(cap.rows().empty());  // a native call that finds nothing posts nothing
    EXPECT_EQ(object_method(x, gensym("classname")), s_probe->name);
    // Sending "free" natively really frees the object. TearDown sees that it is no longer good and
    // leaves it alone.
    EXPECT_EQ(object_method(x, gensym("free")), nullptr);
    EXPECT_TRUE(object_isnogood(x));
}

// A call made on the reference runs on the object it refers to, so the log shows x and not ref as
// the receiver. The direct getters come in a pair, one giving the method and one the object to
// call it on. "classname" is answered for the reference itself.
TEST_F(DispatchTest, DecoratorForwardsToTheReferencedObject)
{
    object *ref = object_reference_new(&x->ob);
    ASSERT_NE(ref, nullptr);
    int a = 0;
    EXPECT_EQ(object_method(ref, gensym("cant"), &a), reinterpret_cast<void *>(intptr_t{77}));
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "cant", {P(&a), P(nullptr), P(nullptr)}}}));
    EXPECT_EQ(object_method_direct_getobject(ref, gensym("cant")), x);
    EXPECT_EQ(object_method_direct_getmethod(ref, gensym("cant")), as_method(probe_cant));
    EXPECT_EQ(object_method_direct_getobject(ref, gensym("classname")), ref);
    object_free(ref);
}

// ---- legacy objects -------------------------------------------------------------

messlist *g_legacy_class = nullptr;
int g_legacy_freed = 0;
void legacy_free(object *)
{
    ++g_legacy_freed;
}
// A method in the older style, without typed arguments. It is reached by native calls only.
void legacy_poke(object *x, void *a)
{
    record(x, "poke", {P(a)});
}
// Passed to obj_new to describe the class. addmess is not told which class it adds to, so it has
// to come after c_new.
void *legacy_define()
{
    c_new(gensym("dispatch_test_legacy"), as_method(legacy_free), sizeof(object), 0, 0);
    addmess(as_method(legacy_poke), "poke", atomtype_cant, 0);
    return nullptr;
}

TEST_F(DispatchTest, LegacyObjectsAnswerTheirListAndFree)
{
    auto *lx = static_cast<object *>(obj_new(&g_legacy_class, as_method(legacy_define)));
    ASSERT_NE(lx, nullptr);
    int a = 0;
    object_method(lx, gensym("poke"), &a);
    EXPECT_EQ(g_calls, (std::vector<Call>{{lx, "poke", {P(&a)}}}));
    EXPECT_EQ(object_method(lx, gensym("nonesuch")), nullptr);
    EXPECT_EQ(object_getmethod(lx, gensym("poke")), as_method(legacy_poke));
    // A method that is not found gives the callable method_false here, not null, so comparing the
    // result with null would not detect the failure.
    EXPECT_EQ(object_getmethod(lx, gensym("nonesuch")), as_method(method_false));
    // The count is compared with its value before the call and not with zero, since an earlier run
    // in the same process may already have raised it.
    const int freed = g_legacy_freed;
    object_method(lx, gensym("free"));
    EXPECT_EQ(g_legacy_freed, freed + 1);
    EXPECT_TRUE(object_isnogood(lx));
}

// ---- per-object methods -------------------------------------------------------

void own_method(Probe *x, long v)
{
    record(x, "own", {L(v)});
}
void own_other(Probe *x, long v)
{
    record(x, "own2", {L(v)});
}

// Adds methods to one object of a class and checks that its sibling neither gains them nor loses
// anything. It then goes through replacing, removing and deleting such a method, with the return
// codes: 0 on success, -1 when there is none of that name and -2 for a null object.
TEST(DispatchObjectMethods, PerObjectMethodsAreSeenOnlyByTheirObject)
{
    ruvclass *c =
        class_new("dispatch_test_permethods", as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
    class_addmethod(c, as_method(probe_int), "int", atomtype_long, 0);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    auto *y = static_cast<Probe *>(object_alloc(c));
    g_calls.clear();

    EXPECT_EQ(object_addmethod(x, as_method(own_method), "own", atomtype_long, 0), 0);
    // The first method given to any one object marks the whole class.
    EXPECT_NE(c->flags & CLASS_FLAG_OBJECT_METHODS, 0);
    atom five = along(5);
    typedmess(x, gensym("own"), 1, &five);
    typedmess(x, gensym("int"), 1, &five);  // class methods still answer
    typedmess(y, gensym("int"), 1, &five);
    {
        ConsoleCapture cap;
        EXPECT_EQ(typedmess(y, gensym("own"), 1, &five), nullptr);
        EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kError, "doesn't understand \"own\""}}));
    }
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "own", {L(5)}}, {x, "int", {L(5)}}, {y, "int", {L(5)}}}));
    EXPECT_EQ(getfn(x, gensym("own")), as_method(own_method));
    EXPECT_EQ(object_getmethod(x, gensym("own")), as_method(own_method));

    // Replacing keeps one method under the name.
    EXPECT_EQ(object_addmethod(x, as_method(own_other), "own", atomtype_long, 0), 0);
    g_calls.clear();
    typedmess(x, gensym("own"), 1, &five);
    EXPECT_EQ(g_calls, (std::vector<Call>{{x, "own2", {L(5)}}}));

    // chuck leaves the method object alive; delete frees it.
    object *mo = object_getmethod_object(x, gensym("own"));
    ASSERT_NE(mo, nullptr);
    // After removal the method object belongs to the caller, which is why the test frees it
    // itself. object_deletemethod removes and frees in one step, so after it the pointer must not
    // be used or freed again.
    EXPECT_EQ(object_chuckmethod(x, gensym("own")), 0);
    EXPECT_FALSE(object_isnogood(mo));
    EXPECT_EQ(object_getmethod_object(x, gensym("own")), nullptr);
    object_free(mo);
    EXPECT_EQ(object_chuckmethod(x, gensym("own")), -1);
    object_addmethod(x, as_method(own_method), "own", atomtype_long, 0);
    mo = object_getmethod_object(x, gensym("own"));
    EXPECT_EQ(object_deletemethod(x, gensym("own")), 0);
    EXPECT_TRUE(object_isnogood(mo));
    EXPECT_EQ(object_deletemethod(x, gensym("own")), -1);
    EXPECT_EQ(object_deletemethod(nullptr, gensym("own")), -2);
    EXPECT_EQ(object_addmethod(nullptr, as_method(own_method), "own", atomtype_long, 0), -2);

    object_free(x);
    object_free(y);
}

// ---- super and this ------------------------------------------------------------

std::vector<std::string> g_chain;
// The foo methods call up the chain and ask for "who" on the way. Each "who" logs its own class,
// so the log shows which class the call was resolved against at that moment.
void base_foo(object *x)
{
    g_chain.push_back("base.foo");
    object_this_method(x, gensym("who"));
}
void mid_foo(object *x)
{
    g_chain.push_back("mid.foo");
    object_this_method(x, gensym("who"));
    object_super_method(x, gensym("foo"));
}
void leaf_foo(object *x)
{
    g_chain.push_back("leaf.foo");
    object_super_method(x, gensym("foo"));
}
void base_who(object *)
{
    g_chain.push_back("base.who");
}
// The methods are plain functions and cannot capture, so the test hands its synchronization
// objects over in globals. A promise can be fulfilled only once, so base_block may run once for
// each pair set up here.
std::promise<void> *g_entered = nullptr;
std::shared_future<void> g_release;
void base_block(object *)
{
    g_entered->set_value();
    g_release.wait();
}
void mid_who(object *)
{
    g_chain.push_back("mid.who");
}
void leaf_who(object *)
{
    g_chain.push_back("leaf.who");
}

// "this" is resolved against the class whose method is running, not against the class of the
// object. All calls below go to a leaf object, yet mid.foo reaches mid.who and base.foo reaches
// base.who. Resolving by the object's class would give leaf.who both times. leaf.foo asks for no
// "who", so none appears after it.
TEST(DispatchSuper, SuperAndThisFollowTheRunningClass)
{
    ruvclass *base =
        class_new("dispatch_test_base", as_method(probe_new), nullptr, sizeof(object), nullptr, 0);
    class_addmethod(base, as_method(base_foo), "foo", atomtype_cant, 0);
    class_addmethod(base, as_method(base_who), "who", atomtype_cant, 0);
    class_addmethod(base, as_method(base_block), "block", atomtype_cant, 0);
    ASSERT_EQ(class_register(gensym("nobox"), base), 0);
    ruvclass *mid = class_new("dispatch_test_mid", as_method(probe_new), nullptr, sizeof(object), nullptr, 0);
    // The superclass comes first in the argument list. The subclass then adds its own foo and who,
    // which take the place of those above it for its objects.
    class_subclass(base, mid);
    class_addmethod(mid, as_method(mid_foo), "foo", atomtype_cant, 0);
    class_addmethod(mid, as_method(mid_who), "who", atomtype_cant, 0);
    ASSERT_EQ(class_register(gensym("nobox"), mid), 0);
    ruvclass *leaf =
        class_new("dispatch_test_leaf", as_method(probe_new), nullptr, sizeof(object), nullptr, 0);
    class_subclass(mid, leaf);
    class_addmethod(leaf, as_method(leaf_foo), "foo", atomtype_cant, 0);
    class_addmethod(leaf, as_method(leaf_who), "who", atomtype_cant, 0);
    ASSERT_EQ(class_register(gensym("nobox"), leaf), 0);

    auto *x = static_cast<object *>(object_alloc(leaf));
    g_chain.clear();
    object_method(x, gensym("foo"));
    EXPECT_EQ(g_chain, (std::vector<std::string>{"leaf.foo", "mid.foo", "mid.who", "base.foo", "base.who"}));

    // Outside any super call the running class is the object's own again.
    g_chain.clear();
    object_this_method(x, gensym("who"));
    EXPECT_EQ(g_chain, (std::vector<std::string>{"leaf.who"}));

    // A super call running on another thread does not change the class this thread runs.
    std::promise<void> entered, release;
    g_entered = &entered;
    g_release = release.get_future().share();
    // Only base defines "block", so the super call from leaf has to climb past mid to find it.
    std::thread other([x] { object_super_method(x, gensym("block")); });
    // Waits until the other thread is certainly inside its super call. Without this the check
    // could run before that call began and prove nothing.
    entered.get_future().wait();
    g_chain.clear();
    object_this_method(x, gensym("who"));
    // Has to come before the join, because the other thread stays in base_block until it is
    // released.
    release.set_value();
    other.join();
    EXPECT_EQ(g_chain, (std::vector<std::string>{"leaf.who"}));

    auto *b = static_cast<object *>(object_alloc(base));
    ConsoleCapture cap;
    // base has no superclass, so the call finds nothing, returns null and reports an error. A
    // failed super or this call is reported, unlike a native call through object_method that finds
    // nothing.
    EXPECT_EQ(object_super_method(b, gensym("foo")), nullptr);
    EXPECT_EQ(object_this_method(x, gensym("nonesuch")), nullptr);
    EXPECT_EQ(rows_of(cap),
              (std::vector<Row>{{kError, "object_super_method: no super class or method for foo"},
                                {kError, "object_this_method: no method for nonesuch"}}));
    object_free(b);
    object_free(x);
}

// ---- value protocol ----------------------------------------------------------------

TEST_F(DispatchTest, ValueOfObjectsWithoutValueNamesTheClass)
{
    long ac = 0;
    atom *av = nullptr;
    // Starting from a zero count and a null pointer, the call allocates the atoms itself, and the
    // caller has to free them with sysmem_freeptr. An object without a value method answers with
    // one symbol built from its class name.
    EXPECT_EQ(object_getvalueof(x, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(atom_getsym(av), gensym("object (dispatch_test_probe)"));
    sysmem_freeptr(av);

    atom mine[2];
    atom *p = mine;
    ac = 2;
    // With room for two atoms already provided, the caller's array is filled in place: the pointer
    // stays the same and the count drops to the one atom written. Nothing has to be freed in this
    // case.
    EXPECT_EQ(object_getvalueof_default(x, &ac, &p), 0);
    EXPECT_EQ(p, mine);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(mine), gensym("object (dispatch_test_probe)"));

    EXPECT_EQ(object_getvalueof(x, nullptr, &av), -2);
    EXPECT_EQ(object_getvalueof_default(x, &ac, nullptr), -2);
}

long g_value = 0;
long value_get(Probe *, long *ac, atom **av)
{
    // atom_alloc needs somewhere to report whether it allocated, but this method does not use the
    // answer. The caller here passes a null pointer and frees what it gets back.
    char alloc = 0;
    atom_alloc(ac, av, &alloc);
    atom_setlong(*av, g_value);
    return 0;
}
long value_set(Probe *, long ac, atom *av)
{
    if (ac > 0) g_value = atom_getlong(av);
    // An unusual value, so the test can tell that the method's own result is passed on and not
    // replaced by a plain success code.
    return 3;
}

TEST(DispatchValue, ValueMethodsAnswerWhenTheClassHasThem)
{
    ruvclass *c = class_new("dispatch_test_valued", as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
    class_addmethod(c, as_method(value_get), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, as_method(value_set), "setvalueof", atomtype_cant, 0);
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    auto *x = static_cast<object *>(object_alloc(c));
    atom v = along(12);
    EXPECT_EQ(object_setvalueof(x, 1, &v), 3);
    EXPECT_EQ(object_setvalueof_ext(x, 1, &v, nullptr), 3);  // no _ext method: the plain one
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_getvalueof(x, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 12);
    sysmem_freeptr(av);
    // A null atom pointer with a count of one is rejected with -2 and does not return the method's
    // 3.
    EXPECT_EQ(object_setvalueof(x, 1, nullptr), -2);
    object_free(x);
}

// ---- getters -----------------------------------------------------------------------

TEST_F(DispatchTest, GettersFindFunctionsAndReportAsDocumented)
{
    const method null_function = as_method(nullfn);
    EXPECT_EQ(getfn(x, gensym("int")), as_method(probe_int));
    EXPECT_EQ(egetfn(x, gensym("int")), as_method(probe_int));
    EXPECT_EQ(zgetfn(x, gensym("int")), as_method(probe_int));
    EXPECT_EQ(zgetfn(x, gensym("cant")), as_method(probe_cant));  // no typed wrappers here

    object fake{};
    ConsoleCapture cap;
    // The three getters differ in what they say about a missing method: two return the callable
    // nullfn, while zgetfn returns null. Only one row about "nonesuch" appears, so just one of
    // them reports it.
    EXPECT_EQ(getfn(x, gensym("nonesuch")), null_function);
    EXPECT_EQ(egetfn(x, gensym("nonesuch")), null_function);
    EXPECT_EQ(zgetfn(x, gensym("nonesuch")), nullptr);
    EXPECT_EQ(getfn(&fake, gensym("int")), null_function);
    EXPECT_EQ(egetfn(&fake, gensym("int")), null_function);
    // For a receiver that is not a live object even zgetfn returns nullfn, not null. Null
    // therefore means "no such method" on a valid object only.
    EXPECT_EQ(zgetfn(&fake, gensym("int")), null_function);
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kError, "doesn't understand \"nonesuch\""},
                                              {kBug, "getfn (int): corrupt object"},
                                              {kBug, "egetfn (int): corrupt object"},
                                              {kBug, "zgetfn (int): corrupt object"}}));
    EXPECT_EQ(nullfn(), nullptr);
}

// A method asked for and missing is found once the class or the object gains it,
// however often it was asked for before.
TEST(DispatchGetters, AMissingMethodIsFoundOnceTheClassOrTheObjectGainsIt)
{
    // Each case teaches the method in a different way, and all three must be noticed. The lambdas
    // capture nothing, which lets them be stored as plain function pointers.
    struct Case {
        const char *what;
        void (*learn)(ruvclass *c, object *x);
    } cases[] = {
        {"its class gains it",
         [](ruvclass *c, object *) { class_addmethod(c, as_method(probe_int), "late", atomtype_long, 0); }},
        {"the object gains it",
         [](ruvclass *, object *x) { object_addmethod(x, as_method(probe_int), "late", atomtype_long, 0); }},
        {"its class takes the methods of a superclass that has it",
         [](ruvclass *c, object *) {
             ruvclass *super = class_new("dispatch_test_late_super", as_method(probe_new), nullptr,
                                         sizeof(Probe), nullptr, 0);
             class_addmethod(super, as_method(probe_int), "late", atomtype_long, 0);
             class_subclass(super, c);
         }},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const std::string name = "dispatch_test_late_" + std::to_string(n++);
        ruvclass *c = class_new(name.c_str(), as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(c, as_method(probe_int), "int", atomtype_long, 0);
        auto *x = static_cast<object *>(object_alloc(c));
        // Asked twice on purpose: the second question may be answered from a remembered miss, and
        // that memory has to be dropped when the class or the object gains the method.
        EXPECT_EQ(zgetfn(x, gensym("late")), nullptr);
        EXPECT_EQ(zgetfn(x, gensym("late")), nullptr);
        k.learn(c, x);
        EXPECT_EQ(zgetfn(x, gensym("late")), as_method(probe_int));
        object_free(x);
    }
}

// The attribute hooks of a class are looked for again once it gains a method: a
// class asked before it had them answers with them afterwards.
object *g_hook_answer = nullptr;

object *hook_answer(void *, symbol *)
{
    return g_hook_answer;
}

// Without hooks, an unknown attribute gives null and its target is the object itself. Once the
// class has "attr_get" and "attr_gettarget", their answers are used instead. The lookups made
// before the hooks exist are essential, since they are what could leave an outdated answer behind.
TEST(DispatchGetters, AttributeHooksAddedLaterAreAnswered)
{
    ruvclass *c =
        class_new("dispatch_test_late_hooks", as_method(probe_new), nullptr, sizeof(Probe), nullptr, 0);
    auto *x = static_cast<object *>(object_alloc(c));
    g_hook_answer = static_cast<object *>(object_alloc(c));
    EXPECT_EQ(object_attr_get(x, gensym("virtual")), nullptr);
    EXPECT_EQ(object_attr_gettarget(x, gensym("virtual")), x);
    class_addmethod(c, as_method(hook_answer), "attr_get", atomtype_cant, 0);
    class_addmethod(c, as_method(hook_answer), "attr_gettarget", atomtype_cant, 0);
    EXPECT_EQ(object_attr_get(x, gensym("virtual")), g_hook_answer);
    EXPECT_EQ(object_attr_gettarget(x, gensym("virtual")), g_hook_answer);
    object_free(g_hook_answer);
    object_free(x);
}

TEST_F(DispatchTest, EntryGettersAndObjectGetmethod)
{
    messlist *m = getml(x, gensym("pair"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->fn, as_method(probe_pair));
    EXPECT_EQ(getml(x, gensym("nonesuch")), nullptr);

    // object_mess answers special cases with fixed entries: one for a null object and one for
    // "free". An unknown selector gives null, in contrast to object_getmethod, which returns
    // method_false for both a null object and an unknown name.
    EXPECT_EQ(object_mess(nullptr, gensym("int")), &g_mess_nonmethod);
    EXPECT_EQ(object_mess(x, gensym("free")), &g_mess_free);
    EXPECT_EQ(object_mess(x, gensym("int"))->fn, as_method(probe_int));
    EXPECT_EQ(object_mess(x, gensym("nonesuch")), nullptr);

    EXPECT_EQ(object_getmethod(x, gensym("int")), as_method(probe_int));
    EXPECT_EQ(object_getmethod(x, gensym("nonesuch")), as_method(method_false));
    EXPECT_EQ(object_getmethod(nullptr, gensym("int")), as_method(method_false));
    EXPECT_EQ(object_getmethod(x, gensym("free")), as_method(object_free));

    ConsoleCapture cap;
    EXPECT_EQ(object_method_direct_getmethod(x, gensym("pair")), as_method(probe_pair));
    EXPECT_EQ(object_method_direct_getmethod(x, nullptr), as_method(nullfn));
    EXPECT_EQ(object_method_direct_getmethod(nullptr, gensym("pair")), as_method(nullfn));
    EXPECT_EQ(object_method_direct_getmethod(x, gensym("getvalueof")), as_method(nullfn));
    EXPECT_EQ(object_method_direct_getmethod(x, gensym("nonesuch")), as_method(nullfn));
    // Four of the five calls above return nullfn but only three warn: asking for the unknown
    // "nonesuch" is silent. "getvalueof" is refused by name.
    EXPECT_EQ(rows_of(cap), (std::vector<Row>{{kWarn, "trying to call NULL method"},
                                              {kWarn, "method pair called on invalid object"},
                                              {kWarn,
                                               "not allowed to get getvalueof method getvalueof with "
                                               "object_method_get"}}));
}

// ---- the outside video library ---------------------------------------------------

void *tzl_object_method(void *x, symbol *s, void *a1, void *, void *, void *, void *, void *, void *, void *)
{
    // The prefix marks calls that came through the library's entry point, and the result 9 is
    // returned by no other method here.
    record(x, std::string("tzl:") + s->name, {P(a1)});
    return reinterpret_cast<void *>(intptr_t{9});
}
method tzl_object_getmethod(void *, symbol *)
{
    // Gives the same function for any object and selector, so a test can recognise that the
    // library was asked and not the object's class.
    return as_method(probe_cant);
}
void tzl_other(void *) {}

// The order of these names matters to the test: the entries at index 0 and 1 must be those that
// call a method and look one up.
const auto &kTzlNames = ruvtest::kVideoLibraryEntryNames;

// The library is found through the object bound to the symbol "tazzle", whose methods are its
// entry points. With eleven of them nothing is bound, but the failure is not final: the next
// attempt finds the complete object and binds it.
TEST(DispatchVideoLibrary, BindsOnlyWhenAllTwelveEntryPointsExist)
{
    symbol *tazzle = gensym("tazzle");
    // The symbol is shared by the whole program, so its binding is saved here and put back near
    // the end.
    void *placeholder = tazzle->thing;

    // Eleven of the twelve: not bound, and asked again on the next use.
    ruvclass *partial =
        class_new("dispatch_test_tazzle11", as_method(probe_new), nullptr, sizeof(object), nullptr, 0);
    for (int i = 0; i < 11; ++i)
        class_addmethod(partial, as_method(tzl_other), kTzlNames[i], atomtype_cant, 0);
    auto *engine11 = static_cast<object *>(object_alloc(partial));
    tazzle->thing = engine11;
    EXPECT_EQ(obex_tzl_init(), 0);
    EXPECT_EQ(obex_tzl_entry(TZL_ENTRY_OBJECT_METHOD), nullptr);

    ruvclass *full =
        class_new("dispatch_test_tazzle12", as_method(probe_new), nullptr, sizeof(object), nullptr, 0);
    class_addmethod(full, as_method(tzl_object_method), kTzlNames[0], atomtype_cant, 0);
    class_addmethod(full, as_method(tzl_object_getmethod), kTzlNames[1], atomtype_cant, 0);
    for (int i = 2; i < 12; ++i) class_addmethod(full, as_method(tzl_other), kTzlNames[i], atomtype_cant, 0);
    auto *engine = static_cast<object *>(object_alloc(full));
    tazzle->thing = engine;
    EXPECT_EQ(obex_tzl_init(), 1);
    EXPECT_EQ(obex_tzl_entry(TZL_ENTRY_OBJECT_METHOD), as_method(tzl_object_method));
    // TZL_ENTRY_COUNT lies one past the last entry, and asking for it gives null instead of
    // reading beyond the table.
    EXPECT_EQ(obex_tzl_entry(TZL_ENTRY_COUNT), nullptr);

    // Objects carrying the library's kind word are dispatched through it.
    ruvclass *tc =
        class_new("dispatch_test_tzlkind", as_method(probe_new), nullptr, sizeof(object), nullptr, 0);
    const uint32_t kind = RUV_KIND_TZL;
    // The kind word lives in the type bytes of the first entry of the class's method list. memcpy
    // writes it without assuming that those bytes are aligned for a 32-bit value.
    std::memcpy(tc->mlist[0].types, &kind, sizeof kind);
    auto *t = static_cast<object *>(object_alloc(tc));
    g_calls.clear();
    int a = 0;
    // The class defines no method of this name, so the result 9 and the "tzl:" entry in the log
    // can only come from the library's function.
    EXPECT_EQ(object_method(t, gensym("anything_at_all"), &a), reinterpret_cast<void *>(intptr_t{9}));
    EXPECT_EQ(g_calls, (std::vector<Call>{{t, "tzl:anything_at_all", {P(&a)}}}));
    EXPECT_EQ(object_getmethod(t, gensym("whatever")), as_method(probe_cant));

    tazzle->thing = placeholder;
    EXPECT_EQ(obex_tzl_init(), 1);  // once bound, kept
    // Objects are freed before the classes they were made from.
    object_free(t);
    object_free(engine);
    object_free(engine11);
    class_free(tc);
    class_free(full);
    class_free(partial);
}

}  // namespace
