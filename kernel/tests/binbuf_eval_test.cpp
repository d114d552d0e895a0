// Tests of message evaluation: receivers named by symbols and by dollar arguments,
// semicolons and commas, dollar arguments and dollar-symbol arguments in messages,
// the errors of each step with evaluation going on after them, the argument forms of
// the entry points, load evaluation, and tables stored as message text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "outlet_test_support.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using namespace outlet_test;

namespace {

using ruvtest::acomma;
using ruvtest::adollar;
using ruvtest::asemi;
using ruvtest::binbuf_from_text;

// Receivers bound to symbols for the length of a test.
class Bound {
public:
    // Has to be spelled out, because declaring the copy constructor below, even as deleted, takes
    // away the implicit default one.
    Bound() = default;
    // Puts the saved values back in the order of binding, so a name is meant to be bound once per
    // instance. Tests that declare this after their Objects have the symbols restored before those
    // objects are destroyed.
    ~Bound()
    {
        for (auto &[s, old] : saved_) s->thing = old;
    }
    // A copy would write the same saved values back a second time, at a moment when the symbols
    // may already be bound to something else.
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;
    // Passing null for x is allowed and makes sure the name has no receiver, whatever it was bound
    // to before.
    void bind(const char *name, void *x)
    {
        symbol *s = gensym(name);
        // The old value has to be saved before the next line overwrites it.
        saved_.emplace_back(s, s->thing);
        s->thing = x;
    }

private:
    // Each entry pairs a symbol with the value its thing had before the test bound it.
    std::vector<std::pair<symbol *, void *>> saved_;
};

// With separate methods for ints, floats, lists and anything else, the recorded text shows which
// of them evaluation picked for a message.
constexpr unsigned k_methods = M_INT | M_FLOAT | M_LIST | M_ANYTHING;

}  // namespace

// The first half starts with a given receiver, the second with none. After a semicolon the next
// atom names the receiver, while after a comma the same receiver goes on.
TEST(MessageEvaluation, SemicolonsNameReceiversAndCommasSplitMessages)
{
    Objects objs;
    Bound bound;
    Rec *r = objs.make("evaltest_rec", k_methods, "r");
    Rec *foo = objs.make("evaltest_rec", k_methods, "foo");
    bound.bind("evaltest_foo", foo);

    // r gets "a 1" and "list 2 3"; the object bound to evaltest_foo gets "bar 7".
    std::vector<atom> in = {
        asym("a"),   along(1),  acomma(), along(2), along(3), asemi(), asym("evaltest_foo"),
        asym("bar"), adollar(1)};
    // Element 0 is passed over by the dollar numbering, so $1 is 7 here and the leading zero is
    // just a filler.
    const atom args[] = {along(0), along(7)};
    ConsoleCapture cap;
    // r receives whatever comes before the first semicolon, since the stream names nobody until
    // then. The atoms 2 and 3 begin with a number, so they arrive as a list.
    aeval(static_cast<long>(in.size()), in.data(), 2, const_cast<atom *>(args), r);
    EXPECT_EQ(calls(), (Texts{"r anything a 1", "r list 2 3", "foo anything bar 7"}));
    EXPECT_TRUE(cap.texts().empty());

    // The same through a binbuf's storage, with single atoms as int and float.
    calls().clear();
    // The comma keeps evaltest_foo as receiver, so 2.5 arrives there too, as a float and not as a
    // one-element list.
    binbuf *b = binbuf_from_text("evaltest_foo 5, 2.5; evaltest_foo hello $1 $2;");
    const atom two[] = {along(0), asym("world"), afloat(1.5)};
    // No starting receiver is given: the text has to name one at its start. $1 and $2 take
    // elements 1 and 2 of the three atoms.
    binbuf_make(b, 3, const_cast<atom *>(two), nullptr);
    EXPECT_EQ(calls(), (Texts{"foo int 5", "foo float 2.5", "foo anything hello world 1.5"}));
    object_free(b);

    // An empty atom list answers null even though a starting receiver is given.
    EXPECT_EQ(aeval(0, in.data(), 0, nullptr, r), nullptr);
}

// A message without a usable receiver is dropped up to the next comma or semicolon, and the atom
// after that separator is read as a receiver name again. That is why "evaltest_foo after" in the
// first case reaches foo although it follows a comma.
TEST(MessageEvaluation, ReceiverErrorsSkipToTheNextSeparator)
{
    Objects objs;
    Bound bound;
    Rec *foo = objs.make("evaltest_rec", k_methods, "foo");
    bound.bind("evaltest_foo", foo);
    // Binding null makes the lookup fail even if something else in the process had bound this
    // name.
    bound.bind("evaltest_unbound", nullptr);

    // One text with the atoms passed along, the calls expected in order and the error lines
    // expected. Element 0 of args is not reachable by a dollar number: with three atoms $1 and $2
    // are in range and $3 is not.
    struct Case {
        const char *text;
        std::vector<atom> args;
        Texts calls;
        Texts errors;
    };
    const std::vector<Case> cases = {
        {"evaltest_unbound x y, evaltest_foo after; evaltest_foo next;",
         {},
         {"foo anything after", "foo anything next"},
         {"evaltest_unbound: no such object"}},
        {"$1 hello; $2 there; $3 gone; evaltest_foo ok;",
         {along(0), asym("evaltest_foo"), along(5)},
         {"foo anything hello", "foo anything ok"},
         {"5: not a symbol", "$3: argument out of range"}},
        {"$1_x hi; evaltest_foo ok;",
         {along(0), asym("evaltest_unbound")},
         {"foo anything ok"},
         {"evaltest_unbound_x: no such object"}},
        {"$2_x hi; evaltest_foo ok;",
         {along(0), asym("a")},
         {"foo anything ok"},
         {"$2_x: argument out of range"}},
        {"5 hello; evaltest_foo ok;", {}, {"foo anything ok"}, {"5: not a symbol"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The call record outlives a round of the loop, so it is emptied before the next case.
        calls().clear();
        ConsoleCapture cap;
        binbuf *b = binbuf_from_text(c.text);
        binbuf_make(b, static_cast<long>(c.args.size()), const_cast<atom *>(c.args.data()), nullptr);
        object_free(b);
        EXPECT_EQ(calls(), c.calls);
        // Level 1 picks the errors out of the captured console lines; the table tests further down
        // use level 2 for warnings.
        EXPECT_EQ(cap.texts(1), c.errors);
    }
}

// A dollar-symbol is joined to its argument's text before the receiver is looked up. With $1 being
// evaltest_7, "$1_in" becomes evaltest_7_in, the bound name, and "$1a" in the message becomes the
// symbol evaltest_7a.
TEST(MessageEvaluation, DollarSymbolNamesAReceiver)
{
    Objects objs;
    Bound bound;
    Rec *x = objs.make("evaltest_rec", k_methods, "x");
    bound.bind("evaltest_7_in", x);
    binbuf *b = binbuf_from_text("$1_in go $1a;");
    const atom args[] = {along(0), asym("evaltest_7")};
    binbuf_make(b, 2, const_cast<atom *>(args), nullptr);
    object_free(b);
    EXPECT_EQ(calls(), Texts{"x anything go evaltest_7a"});
}

// The entry points differ in what $1 refers to and in what becomes of a number beyond the
// arguments. The blocks below take these forms one at a time, using the same receiver.
TEST(MessageEvaluation, DollarArgumentsOfEachEntryPoint)
{
    Objects objs;
    Bound bound;
    Rec *r = objs.make("evaltest_rec", k_methods, "r");
    bound.bind("evaltest_r", r);

    // binbuf_eval: $1 is the caller's first atom; missing ones are the integer 0.
    {
        // Two messages per evaluation and three evaluations make six calls. With one atom passed,
        // $1 is "first" and $2 falls back to 0; with none passed, both are 0.
        binbuf *b = binbuf_from_text("evaltest_r $1; evaltest_r $2;");
        const atom one[] = {asym("first")};
        binbuf_eval(b, 1, const_cast<atom *>(one), nullptr);
        binbuf_eval(b, 0, nullptr, nullptr);
        binbuf_eval_dynamic(b, 1, const_cast<atom *>(one), nullptr, 0);
        object_free(b);
        EXPECT_EQ(calls(), (Texts{"r anything first", "r int 0", "r int 0", "r int 0", "r anything first",
                                  "r int 0"}));
    }
    // atombuf_eval: the caller's atoms become elements 1 and up; beyond them "$N" is
    // reported and sent as the symbol.
    {
        calls().clear();
        const atom text[] = {asym("evaltest_r"), adollar(1), adollar(2), adollar(3)};
        atombuf *ab = atombuf_new(4, text);
        const atom args[] = {along(10), along(20)};
        ConsoleCapture cap;
        // The caller's 10 and 20 answer to $1 and $2 without a filler in front, unlike the aeval
        // and binbuf_make calls. $3 has no atom, so the list ends in the symbol "$3" and one error
        // is logged.
        atombuf_eval(ab, 2, const_cast<atom *>(args), nullptr);
        atombuf_free(ab);
        EXPECT_EQ(calls(), Texts{"r list 10 20 $3"});
        EXPECT_EQ(cap.texts(1), Texts{"\"$\" variable out of range (3)"});
    }
    // The storage walk reports without the number; $0 is never valid.
    {
        calls().clear();
        ConsoleCapture cap;
        binbuf *b = binbuf_from_text("evaltest_r x $0 $2;");
        // Two atoms put only $1 in range. Both $0 and $2 are reported, and the message is still
        // sent with their text in place.
        const atom args[] = {along(0), along(1)};
        binbuf_make(b, 2, const_cast<atom *>(args), nullptr);
        object_free(b);
        EXPECT_EQ(calls(), Texts{"r anything x $0 $2"});
        EXPECT_EQ(cap.texts(1), (Texts{"\"$\" variable out of range", "\"$\" variable out of range"}));
    }
    // "#i1" and "#f1" in atom lists are number placeholders.
    {
        calls().clear();
        // Both placeholders give 0 although no arguments are passed. The number has to be at least
        // 1: "#i0" stays a plain symbol.
        const atom text[] = {asym("evaltest_r"), asym("#i1"), asym("#f2"), asym("#i0")};
        aeval(4, const_cast<atom *>(text), 0, nullptr, nullptr);
        EXPECT_EQ(calls(), Texts{"r list 0 0 #i0"});
    }
}

// An object atom cannot be part of a message. The message holding it is dropped up to its
// separator, and the ones before and after it are delivered.
TEST(MessageEvaluation, BadAtomsSkipTheirMessageOnly)
{
    Objects objs;
    Bound bound;
    Rec *r = objs.make("evaltest_rec", k_methods, "r");
    bound.bind("evaltest_r", r);

    atom obj;
    atom_setobj(&obj, r);
    const std::vector<atom> stream = {
        asym("evaltest_r"), asym("one"),   asemi(),  asym("evaltest_r"), asym("two"), obj, along(3), asemi(),
        asym("evaltest_r"), asym("three"), acomma(), asym("four"),       asemi()};
    binbuf *b = binbuf_new();
    // Insertion accepts the object atom without an error, so the failure shows up during
    // evaluation.
    ASSERT_EQ(binbuf_insq(b, static_cast<long>(stream.size()), stream.data(), 0, 0), 0);

    ConsoleCapture cap;
    binbuf_make(b, 0, nullptr, nullptr);
    // Nothing of "two" arrives, not even the part before the bad atom, because a message is sent
    // once it has been gathered whole. The receiver of "three" also gets "four" after the comma.
    EXPECT_EQ(calls(), (Texts{"r anything one", "r anything three", "r anything four"}));
    ASSERT_EQ(cap.texts(1).size(), 1u);
    EXPECT_NE(cap.texts(1)[0].find(": bad argument"), std::string::npos) << cap.texts(1)[0];

    // The atom-list walk names the type instead.
    calls().clear();
    cap.clear();
    const atom list[] = {asym("two"), obj, asemi(), asym("evaltest_r"), asym("five")};
    // r is the starting receiver, so "two" is the message here and not a name. After the semicolon
    // the stream has to name its receiver.
    aeval(5, const_cast<atom *>(list), 0, nullptr, r);
    EXPECT_EQ(calls(), Texts{"r anything five"});
    EXPECT_EQ(cap.texts(1), Texts{"bad argument (4)"});
    object_free(b);
}

// Only the message that is too long is lost. "a b c d" has four atoms for a buffer of three and is
// skipped up to the comma; "e" then still goes to the same receiver, and "f" to the one named
// after the semicolon.
TEST(MessageEvaluation, MessagesLongerThanTheBufferAreSkipped)
{
    Objects objs;
    Bound bound;
    Rec *r = objs.make("evaltest_rec", k_methods, "r");
    bound.bind("evaltest_r", r);
    binbuf *b = binbuf_from_text("evaltest_r a b c d, e; evaltest_r f;");
    atom buffer[3];
    ConsoleCapture cap(false);
    ruvtest::AlertAnswers alerts;  // the overflow's, under a display
    // This entry point takes the buffer and its size from the caller, so a small limit can be
    // tried with a short text.
    eval_internal(b->storage, static_cast<long>(b->valueoffset), 0, nullptr, nullptr, buffer, 3);
    object_free(b);
    EXPECT_EQ(calls(), (Texts{"r anything e", "r anything f"}));
}

// A message of more atoms than the walk keeps on its stack reaches its receiver whole,
// as short ones do, with its dollar arguments replaced.
TEST(MessageEvaluation, LongAndShortMessagesFromStorage)
{
    Objects objs;
    Bound bound;
    Rec *r = objs.make("evaltest_rec", k_methods, "r");
    bound.bind("evaltest_r", r);
    for (int n : {3, 600}) {
        std::string text = "evaltest_r", expected = "r list";
        for (int i = 1; i <= n; ++i) {
            // The last atom is $1 and stands for 77, so for n = 3 the receiver hears "list 1 2
            // 77". Placing it at the end shows that replacement still works at the far end of a
            // long message.
            text += i == n ? " $1" : " " + std::to_string(i);
            expected += " " + std::to_string(i == n ? 77 : i);
        }
        binbuf *b = binbuf_from_text((text + ";").c_str());
        atom arg;
        atom_setlong(&arg, 77);
        calls().clear();
        binbuf_eval_dynamic(b, 1, &arg, nullptr, 0);
        object_free(b);
        EXPECT_EQ(calls(), Texts{expected}) << n;
    }
}

namespace {

// A receiver whose "make" answers itself, as the loader's constructors answer the
// object they made.
struct Maker {
    // The object header has to come first, because the same pointer is used both as a Maker and as
    // an object.
    object ob;
};

// The returned pointer becomes the result of evaluating the message, which the test below
// compares.
void *maker_make(Maker *x, symbol *, long, atom *)
{
    return x;
}

ruvclass *maker_class()
{
    // The static makes the class on the first call and hands out the same one afterwards, so it is
    // registered once per process.
    static ruvclass *c = [] {
        ruvclass *k = class_new("evaltest_maker", as_method(rec_make), nullptr, sizeof(Maker), nullptr, 0);
        class_addmethod(k, as_method(maker_make), "make", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

// Evaluation for loading passes its result on only if it is the object held in g_ruv_newest. The
// same text is run with that global set to the maker and then to null, so the global alone decides
// the answer.
TEST(MessageEvaluation, LoadEvaluationAnswersOnlyTheNewestObject)
{
    Bound bound;
    auto *maker = static_cast<object *>(object_alloc(maker_class()));
    bound.bind("evaltest_maker", maker);
    binbuf *b = binbuf_from_text("evaltest_maker make;");
    // The global is shared by the whole process, so its value is kept here and put back once the
    // checks are done.
    void *saved = g_ruv_newest;

    g_ruv_newest = maker;
    EXPECT_EQ(binbuf_loadeval(b, 0, nullptr, nullptr), maker);
    g_ruv_newest = nullptr;
    EXPECT_EQ(binbuf_loadeval(b, 0, nullptr, nullptr), nullptr);
    // The plain entry points answer the last result whatever it is.
    EXPECT_EQ(binbuf_make(b, 0, nullptr, nullptr), maker);

    g_ruv_newest = saved;
    object_free(b);
    object_free(maker);

    // A stored table is not evaluated.
    Objects objs;
    // A receiver bound to "table" would record a call if the text were evaluated as a message, so
    // an empty record shows that it was not.
    Rec *r = objs.make("evaltest_rec", k_methods, "r");
    bound.bind("table", r);
    binbuf *t = binbuf_from_text("table 1 2 3");
    EXPECT_EQ(binbuf_loadeval(t, 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(calls().empty());
    object_free(t);
}

// A stored table is a keyword followed by integers. The result is 0 if the text starts with the
// keyword and 1 if not. Reading stops at the first atom that is not an integer, with a warning:
// "table 1 2 x" yields 1 and 2.
TEST(MessageEvaluation, TablesAndLoadChecks)
{
    struct Case {
        const char *text;
        long result;
        std::vector<int64_t> values;
        Texts warnings;
    };
    const std::vector<Case> cases = {
        {"table 1 2 3", 0, {1, 2, 3}, {}},
        {"table 1 2 x", 0, {1, 2}, {"extra baggage after table"}},
        {"table", 0, {}, {}},
        {"other 1 2", 1, {}, {}},
        {"1 2 3", 1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        binbuf *b = binbuf_from_text(c.text);
        ConsoleCapture cap;
        ruv_handle h = nullptr;
        // Starting at -1 shows that the call stores a count even for a table without values, where
        // 0 is expected.
        long count = -1;
        EXPECT_EQ(binbuf_gethandle(b, &h, &count, gensym("table")), c.result);
        EXPECT_EQ(cap.texts(2), c.warnings);
        if (c.result == 0) {
            // Even the empty table gets a handle, which the caller has to free.
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(count, static_cast<long>(c.values.size()));
            // Values are stored as 8-byte integers, so three of them take 24 bytes.
            EXPECT_EQ(sysmem_handlesize(h), count * 8);
            for (long i = 0; i < count; ++i) {
                int64_t v = 0;
                // The handle is a block of bytes, so each value is copied out rather than read
                // through a cast pointer.
                std::memcpy(&v, *h + i * 8, 8);
                EXPECT_EQ(v, c.values[static_cast<size_t>(i)]);
            }
            sysmem_freehandle(h);
        }
        object_free(b);
    }

    ConsoleCapture cap;
    // The atom-list form follows the same rules: 4 is the one value, and the symbol after it
    // brings the warning.
    const atom list[] = {asym("coll"), along(4), asym("x")};
    ruv_handle h = nullptr;
    long count = 0;
    EXPECT_EQ(atombuf_gethandle(3, const_cast<atom *>(list), &h, &count, gensym("coll")), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cap.texts(2), Texts{"extra baggage after coll"});
    sysmem_freehandle(h);

    // The check looks at how the text starts. "1 ruv" is turned down although a known word comes
    // second.
    for (auto [text, load] : std::vector<std::pair<const char *, long>>{
             {"ruv x;", 1}, {"#N vpatcher;", 1}, {"new;", 1}, {"table 1", 1}, {"1 ruv", 0}, {"other;", 0}}) {
        binbuf *b = binbuf_from_text(text);
        EXPECT_EQ(binbuf_chkload(b), load) << text;
        object_free(b);
    }
    // An empty binbuf has no first atom to look at and is answered with 0.
    binbuf *empty = binbuf_new();
    EXPECT_EQ(binbuf_chkload(empty), 0);
    object_free(empty);

    EXPECT_TRUE(ispound(&list[0]) == 0);
    // A digit right after the "#" is what counts, and more text may follow it, as in "#9abc". A
    // letter, nothing at all, or an atom that is not a symbol fails.
    const atom pounds[] = {asym("#1"), asym("#9abc"), asym("#x"), asym("#"), along(1)};
    EXPECT_TRUE(ispound(&pounds[0]));
    EXPECT_TRUE(ispound(&pounds[1]));
    EXPECT_FALSE(ispound(&pounds[2]));
    EXPECT_FALSE(ispound(&pounds[3]));
    EXPECT_FALSE(ispound(&pounds[4]));
}
