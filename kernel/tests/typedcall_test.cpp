// Typed calls and formatted atoms: the format letters in both directions, the
// text form of atom lists with its flags, parsed and binbuf atoms, the array
// converters, typed sends and direct calls in their argument forms, object
// creation from text, and command tables.
#include "ruv/typedcall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::as_method;
using ruvtest::asym;

// Atoms written as "l:3", "f:0.5", "s:name", "o:<class>" for comparisons.
std::string show(const atom &a)
{
    // Holds the numeric forms only. Names are joined as strings instead, so a long symbol is not
    // cut at 127 characters.
    char b[128];
    switch (a.type) {
        case atomtype_long:
            std::snprintf(b, sizeof b, "l:%lld", static_cast<long long>(a.value.v_long));
            return b;
        case atomtype_float:
            // With %g a whole float prints without a point, so 2.0 shows as "f:2". The type letter
            // is what tells it from the long "l:2".
            std::snprintf(b, sizeof b, "f:%g", a.value.v_float);
            return b;
        case atomtype_sym:
            return std::string("s:") + (a.value.v_sym ? a.value.v_sym->name : "(null)");
        case atomtype_obj:
            // Whether the object is live is asked before its class name is read, so a dead or
            // never allocated object shows as "o:?".
            return std::string("o:") +
                   (object_isnogood(a.value.v_obj) ? "?" : object_classname(a.value.v_obj)->name);
        case atomtype_semi:
            return ";";
        case atomtype_comma:
            return ",";
        default:
            return "t" + std::to_string(a.type);
    }
}

std::vector<std::string> show(long n, const atom *av)
{
    // A count of zero gives an empty vector and av is never read, so it may be null.
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back(show(av[i]));
    return out;
}

atom atype(short type, atom_word w = {})
{
    // For types such as comma, semicolon and dollar that the tests set by hand. Without a second
    // argument the value is zeroed.
    atom a;
    a.type = type;
    a.value = w;
    return a;
}

// Builds through a new array and frees it.
template <typename... A>
std::vector<std::string> format(const char *fmt, A... args)
{
    // A zero count with a null array asks atom_setformat to allocate, which makes this helper the
    // owner of the result.
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(atom_setformat(&n, &av, fmt, args...), 0);
    std::vector<std::string> out = show(n, av);
    // The array can still be null when the format builds nothing, as with an empty format.
    if (av) sysmem_freeptr(av);
    return out;
}

std::string text_of(std::vector<atom> atoms, long flags)
{
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(atom_gettext(static_cast<long>(atoms.size()), atoms.data(), &size, &text, flags), 0);
    std::string out = text ? text : "(null)";
    if (text) {
        // The reported size counts the terminating zero: "2." has two characters and a size of 3.
        // This holds for allocated text that is not empty; an empty list reports 0.
        EXPECT_EQ(size, static_cast<long>(out.size()) + 1);
        sysmem_freeptr(text);
    }
    return out;
}

// ---- a probe class that records what its methods receive -----------------------

struct Probe {
    // Must stay the first member, so that a Probe pointer can be used as an object pointer.
    object ob;
    void *store;
};

// These globals hold what the latest call received. The probe's methods overwrite them, so a test
// has to check them before it makes the next call.
std::vector<std::string> g_received;
std::string g_selector;
void *g_receiver = nullptr;

// Returns a fixed 7 and puts the atom count in rv, so a test can tell the function's return value
// from its result atom. For three atoms the caller sees 7 and "l:3".
long probe_gimmeback(Probe *x, symbol *s, long ac, atom *av, atom *rv)
{
    g_receiver = x;
    g_selector = s ? s->name : "";
    // Kept as text, so the record does not depend on the caller's atoms after the call returns.
    g_received = show(ac, av);
    if (rv) atom_setlong(rv, ac);
    return 7;
}

void *probe_new(symbol *, long ac, atom *av)
{
    // The class is looked up by name once and then kept. It must be registered before the first
    // object is created this way, which the fixture's SetUp ensures by calling probe_class.
    static ruvclass *c = class_findbyname(gensym("nobox"), gensym("typedcall_probe"));
    auto *x = static_cast<Probe *>(object_alloc(c));
    // The constructor records into the same global as the methods, so creation tests read their
    // arguments from g_received.
    g_received = show(ac, av);
    return x;
}

long probe_command(Probe *x, symbol *s, long ac, atom *, atom *rv)
{
    g_receiver = x;
    g_selector = s->name;
    // Adding 100 and returning 55 keeps a command's answer apart from that of probe_gimmeback. One
    // argument gives 101, none gives 100.
    if (rv) atom_setlong(rv, 100 + ac);
    return 55;
}

long probe_enabler(Probe *, symbol *s)
{
    return std::strcmp(s->name, "cut") == 0 ? 1 : 0;
}

ruvclass *probe_class()
{
    // Built once, because the name is registered in a namespace shared by the whole program and
    // more than one test asks for the class.
    static ruvclass *c = [] {
        ruvclass *k = class_new("typedcall_probe", as_method(probe_new), nullptr, sizeof(Probe), nullptr,
                                atomtype_gimme, 0);
        // Names the field that holds an object's obex. Storing an object under "#P" and adding an
        // attribute to a single instance, as the argument test does, rely on it.
        class_obexoffset_set(k, offsetof(Probe, store));
        class_addmethod(k, as_method(probe_gimmeback), "take", atomtype_gimmeback, 0);
        class_addcommand(k, as_method(probe_command), as_method(probe_enabler), nullptr, "cut");
        // Has a handler but no enabler, the case in which object_commandenabled answers 0.
        class_addcommand(k, as_method(probe_command), nullptr, nullptr, "paste");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class TypedCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Allocated directly from the class, so probe_new does not run and no constructor
        // arguments are recorded.
        x = static_cast<Probe *>(object_alloc(probe_class()));
        g_received.clear();
        g_selector.clear();
        g_receiver = nullptr;
    }
    void TearDown() override { object_free(x); }
    Probe *x = nullptr;
    symbol *take = gensym("take");
};

// ---- format letters ------------------------------------------------------------

TEST(AtomFormat, SingleLettersBuildOneAtomEach)
{
    symbol *s = gensym("foo");
    atom src = afloat(1.25);
    // The variadic call promotes 0.5 to double, so the letter f reads a double here. When atoms
    // are read back, f stores through a float pointer instead.
    EXPECT_EQ(format("lsf", 3, s, 0.5), (std::vector<std::string>{"l:3", "s:foo", "f:0.5"}));
    // The letter x carries 64 bits: 1 << 40 is 1099511627776 and arrives whole. The spaces in the
    // format use no argument.
    EXPECT_EQ(format("c x d", 'A', static_cast<int64_t>(1) << 40, 2.0),
              (std::vector<std::string>{"l:65", "l:1099511627776", "f:2"}));
    // A null atom pointer still yields an atom, the long 0, so later arguments keep their
    // positions.
    EXPECT_EQ(format("aa", &src, static_cast<atom *>(nullptr)), (std::vector<std::string>{"f:1.25", "l:0"}));
    EXPECT_EQ(format("zz", "bar", static_cast<const char *>(nullptr)),
              (std::vector<std::string>{"s:bar", "s:<NULL>"}));
    // An unknown letter is passed over without using an argument, so 9 goes to the l.
    EXPECT_EQ(format("?l", 9), (std::vector<std::string>{"l:9"}));
    EXPECT_TRUE(format("").empty());
}

TEST(AtomFormat, ArrayLettersTakeACountAndAPointer)
{
    // The value 200 is above 127, so it shows that C reads unsigned characters: read as signed it
    // would come out as -56.
    unsigned char chars[] = {1, 200, 3};
    int64_t longs[] = {-5, 6};
    float floats[] = {0.5f};
    double doubles[] = {1.5, 2.5};
    symbol *syms[] = {gensym("a"), gensym("b")};
    const char *texts[] = {"t", nullptr};
    atom atoms[] = {along(4), asym("q")};
    EXPECT_EQ(format("C", 3, chars), (std::vector<std::string>{"l:1", "l:200", "l:3"}));
    EXPECT_EQ(format("XFD", 2, longs, 1, floats, 2, doubles),
              (std::vector<std::string>{"l:-5", "l:6", "f:0.5", "f:1.5", "f:2.5"}));
    EXPECT_EQ(format("SZA", 2, syms, 2, texts, 2, atoms),
              (std::vector<std::string>{"s:a", "s:b", "s:t", "s:<NULL>", "l:4", "s:q"}));
    // A null array with a count of 2 still gives two atoms, one "<NULL>" for each missing text.
    EXPECT_EQ(format("Z", 2, static_cast<const char **>(nullptr)),
              (std::vector<std::string>{"s:<NULL>", "s:<NULL>"}));
}

TEST(AtomFormat, PlatformLongLetterWarnsInBothDirections)
{
    // Declared as long, not int64_t, because L follows the platform's long in both directions.
    long values[] = {8, 9};
    ConsoleCapture cap;
    EXPECT_EQ(format("L", 2, values), (std::vector<std::string>{"l:8", "l:9"}));
    atom atoms[] = {along(1), along(2)};
    long out[2] = {};
    atom_getformat(2, atoms, "L", 2, out);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"atom_setformat: warning! 'L' is ambiguous!",
                                                     "atom_getformat: warning! 'L' is ambiguous!"}));
}

TEST(AtomFormat, MultiAtomLettersCopyTheirSource)
{
    binbuf *b = binbuf_new();
    atom parts[] = {along(1), asym("two")};
    // Inserting the list also ends it with a semicolon, which is why a ";" stands between the
    // atoms of b and those of p below.
    binbuf_insert(b, nullptr, 2, parts);
    // One letter can yield several atoms: b gives 1, two and ";", and p parses its text into 3,
    // four and the float 5, as the trailing point makes it a float.
    EXPECT_EQ(format("bp", b, "3 four 5."),
              (std::vector<std::string>{"l:1", "s:two", ";", "l:3", "s:four", "f:5"}));
    object_free(b);
}

TEST(AtomFormat, CallerArrayBoundsWhatIsBuilt)
{
    unsigned char chars[] = {1, 2, 3};
    atom room[2];
    // The count works both ways: it carries the room of the caller's array in and the number of
    // atoms built out. It therefore has to be set again before each call.
    long n = 2;
    atom *av = room;
    // Three characters go into room for two. The third is dropped and the call still returns 0, so
    // the return value does not tell the caller that the list was cut.
    EXPECT_EQ(atom_setformat(&n, &av, "C", 3, chars), 0);
    EXPECT_EQ(av, room);
    EXPECT_EQ(show(n, av), (std::vector<std::string>{"l:1", "l:2"}));
    // Letters after a full array are not reached.
    n = 2;
    EXPECT_EQ(atom_setformat(&n, &av, "lll", 7, 8, 9), 0);
    EXPECT_EQ(show(n, av), (std::vector<std::string>{"l:7", "l:8"}));
}

TEST(AtomFormat, BuildingIsBoundedByTheWorkingArray)
{
    // More values than the working array holds, so X alone fills it and the 5 for the following l
    // finds no room. The count then equals ATOM_SETFORMAT_MAX.
    std::vector<int64_t> many(3000, 1);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(atom_setformat(&n, &av, "Xl", 3000, many.data(), 5), 0);
    EXPECT_EQ(n, ATOM_SETFORMAT_MAX);
    sysmem_freeptr(av);
}

TEST(AtomFormat, GetFormatStoresThroughEachPointer)
{
    // Eight atoms shared by the three reads below, each of which starts again at the first. Their
    // types differ on purpose, so that the reads also cover conversion.
    atom atoms[] = {along(7),     afloat(2.5), asym("name"), along(300),
                    afloat(0.25), along(1),    along(2),     along(3)};
    int64_t l = 0;
    double d = 0;
    const char *z = nullptr;
    char c = 0;
    float f = 0;
    int64_t arr[5] = {};
    EXPECT_EQ(atom_getformat(8, atoms, "ldzcf", &l, &d, &z, &c, &f), 0);
    EXPECT_EQ(l, 7);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_STREQ(z, "name");
    // Only the low byte is kept: 300 is 0x12c, which leaves 0x2c, or 44. The cast is needed
    // because plain char may be signed.
    EXPECT_EQ(static_cast<unsigned char>(c), 300 & 0xff);
    EXPECT_FLOAT_EQ(f, 0.25f);
    // Null pointers skip the store but use the atom; arrays stop at the last atom;
    // other characters use no atom.
    EXPECT_EQ(atom_getformat(8, atoms, "l-l ?X", nullptr, &l, 5, arr), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(l), 2.0);  // 2.5 as an integer
    EXPECT_EQ(arr[0], 0);                           // "name" as an integer
    EXPECT_EQ(arr[1], 300);
    EXPECT_EQ(arr[3], 1);
    EXPECT_EQ(arr[4], 2);
    int64_t tail[4] = {-1, -1, -1, -1};
    // Five null pointers skip five atoms, so X asks for four with three left. The last element
    // keeps its -1, which shows that nothing is written past the atoms at hand.
    atom_getformat(8, atoms, "aaaaaX", nullptr, nullptr, nullptr, nullptr, nullptr, 4, tail);
    EXPECT_EQ(tail[0], 1);
    EXPECT_EQ(tail[2], 3);
    EXPECT_EQ(tail[3], -1);  // only three atoms were left
}

// ---- text form -------------------------------------------------------------------

TEST(AtomGetText, FlagsChooseNumbersQuotingAndSeparators)
{
    atom_word dollar{};
    dollar.v_long = 3;
    atom_word dollsym{};
    // The text after the dollar sign is the symbol's whole name, so "1 x" prints as $1 x and is
    // quoted for its space.
    dollsym.v_sym = gensym("1 x");
    // Zeroed, so a symbol atom made from it has a null pointer. It must print as "<unknown>", like
    // the unknown type 99, instead of being followed.
    atom_word nullsym{};
    // Each row is a list of atoms, the flags and the exact text. A comma joins the atom before it
    // while a semicolon gets a space, as in "1, 2 ;". NO_QUOTE drops the escapes too, and
    // FORCE_QUOTE wins when both are set.
    struct Case {
        std::vector<atom> atoms;
        long flags;
        const char *expected;
    } cases[] = {
        {{along(1), afloat(2.5), asym("a b")}, 0, "1 2.5 \"a b\""},
        {{afloat(2.0)}, 0, "2."},
        {{afloat(0.0)}, 0, "0."},
        {{afloat(1.5)}, ATOM_GETTEXT_FORCE_ZEROS, "1.500000"},
        {{afloat(1.0 / 3)}, ATOM_GETTEXT_NUM_HI_RES, "0.333333333333"},
        {{afloat(1.0 / 3)}, ATOM_GETTEXT_NUM_LO_RES, "0.33"},
        {{afloat(2.0)}, ATOM_GETTEXT_NUM_LO_RES | ATOM_GETTEXT_FORCE_ZEROS, "2.00"},
        {{along(1), along(2), atype(atomtype_comma)}, ATOM_GETTEXT_COMMA_DELIM, "1, 2,"},
        {{along(1), atype(atomtype_comma), along(2), atype(atomtype_semi)}, 0, "1, 2 ;"},
        {{asym("a,b;c$d\"e\\f")}, 0, "a\\,b\\;c\\$d\\\"e\\\\f"},
        {{asym("q \"x\", y")}, 0, "\"q \\\"x\\\", y\""},
        {{asym("plain")}, ATOM_GETTEXT_SYM_FORCE_QUOTE, "\"plain\""},
        {{asym("a b,c")}, ATOM_GETTEXT_SYM_NO_QUOTE, "a b,c"},
        {{asym("a b")}, ATOM_GETTEXT_SYM_NO_QUOTE | ATOM_GETTEXT_SYM_FORCE_QUOTE, "\"a b\""},
        {{atype(atomtype_dollar, dollar)}, 0, "$3"},
        {{atype(atomtype_dollsym, dollsym)}, 0, "\"$1 x\""},
        {{atype(atomtype_sym, nullsym), atype(99)}, 0, "<unknown> <unknown>"},
    };
    for (const Case &c : cases) EXPECT_EQ(text_of(c.atoms, c.flags), c.expected) << c.expected;
}

struct Texty {
    object ob;
};

long texty_getvaluetext(Texty *, long *size, char **text)
{
    *text = static_cast<char *>(sysmem_newptr(8));
    // Five bytes with the terminator, within the eight just allocated. The method does not free
    // the block: it hands it over through text.
    std::strcpy(*text, "mine");
    *size = 8;
    return 0;
}

TEST(AtomGetText, ObjectsByTheirOwnTextOrClassName)
{
    static ruvclass *texty = [] {
        ruvclass *c = class_new("typedcall_texty", nullptr, nullptr, sizeof(Texty), nullptr, 0);
        class_addmethod(c, as_method(texty_getvaluetext), "getvaluetext", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    object *with_text = static_cast<object *>(object_alloc(texty));
    object *plain = static_cast<object *>(object_alloc(probe_class()));
    // Zeroed and never allocated as an object, so it does not count as live. It must print as
    // "<nogood_object>" without a class lookup.
    object not_live{};
    atom atoms[3];
    atom_setobj(atoms, with_text);
    atom_setobj(atoms + 1, plain);
    atom_setobj(atoms + 2, &not_live);
    EXPECT_EQ(text_of({atoms[0], atoms[1], atoms[2]}, 0), "mine typedcall_probe <nogood_object>");
    object_free(with_text);
    object_free(plain);
}

TEST(AtomGetText, CallerBufferIsCutAndEmptyListsGiveEmptyText)
{
    atom atoms[] = {asym("abcdef"), along(12)};
    // The full text would be "abcdef 12". Five bytes leave room for four characters and the
    // terminator, so "abcd" remains and the call still returns 0.
    char buffer[5];
    char *text = buffer;
    long size = sizeof buffer;
    EXPECT_EQ(atom_gettext(2, atoms, &size, &text, 0), 0);
    EXPECT_EQ(text, buffer);
    EXPECT_STREQ(buffer, "abcd");

    text = nullptr;
    size = 0;
    // Even an empty list allocates a text, which the caller must free. Its size is 0 here, without
    // the terminator that other sizes include.
    EXPECT_EQ(atom_gettext(0, nullptr, &size, &text, 0), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 0);
    sysmem_freeptr(text);

    text = nullptr;
    // A negative count, or a null array with a count above zero, is refused with -1. The text
    // pointer stays null, so there is nothing to free.
    EXPECT_EQ(atom_gettext(-1, atoms, &size, &text, 0), -1);
    EXPECT_EQ(atom_gettext(2, nullptr, &size, &text, 0), -1);
    EXPECT_EQ(text, nullptr);
}

// ---- parsed and binbuf atoms -------------------------------------------------------

TEST(AtomBuilders, ParsedTextGivesOneAtomPerToken)
{
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(atom_setparse(&n, &av, "1 2.5 foo \"a b\" ;"), 0);
    EXPECT_EQ(show(n, av), (std::vector<std::string>{"l:1", "f:2.5", "s:foo", "s:a b", ";"}));
    sysmem_freeptr(av);

    atom room[2];
    // Room for two of the three tokens. The 9 is dropped and the call returns 0, unlike
    // atom_setbinbuf, which returns -1 for an array that is too small.
    n = 2;
    av = room;
    EXPECT_EQ(atom_setparse(&n, &av, "7 8 9"), 0);
    EXPECT_EQ(show(n, av), (std::vector<std::string>{"l:7", "l:8"}));

    n = 0;
    av = nullptr;
    // Empty and null texts both succeed with no atoms. The array stays null, so there is nothing
    // to free.
    EXPECT_EQ(atom_setparse(&n, &av, ""), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(atom_setparse(&n, &av, nullptr), 0);
    EXPECT_EQ(n, 0);
}

TEST(AtomBuilders, ParsedTextKeepsEveryTokenOfShortAndLongTexts)
{
    // Short texts are read once into a local list; past its room they are counted and
    // read again, so the lengths around that room must all come out whole.
    for (int tokens : {1, 31, 32, 33, 64, 1000}) {
        std::string text;
        // Numbers and words alternate, giving " 0 w1 2 w3" for four tokens. A lost, repeated or
        // swapped token then shows up as a wrong type or value at its index.
        for (int i = 0; i < tokens; ++i) text += (i % 2 ? " w" : " ") + std::to_string(i);
        long n = 0;
        atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&n, &av, text.c_str()), 0) << tokens;
        ASSERT_EQ(n, tokens);
        for (int i = 0; i < tokens; ++i) {
            if (i % 2) {
                // The type is asserted before the union is read, since following v_sym in an atom
                // that holds a number would crash the test.
                ASSERT_EQ(av[i].type, atomtype_sym) << tokens << " " << i;
                EXPECT_EQ(std::string(av[i].value.v_sym->name), "w" + std::to_string(i));
            } else {
                ASSERT_EQ(av[i].type, atomtype_long) << tokens << " " << i;
                EXPECT_EQ(av[i].value.v_long, i);
            }
        }
        sysmem_freeptr(av);
    }
}

TEST(AtomBuilders, BinbufAtomsAndATooSmallCallerArray)
{
    binbuf *b = binbuf_new();
    atom parts[] = {along(1), afloat(2), asym("x")};
    binbuf_insert(b, nullptr, 3, parts);
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(atom_setbinbuf(&n, &av, b), 0);
    // Three atoms went in and four come out, because the semicolon that ends the inserted list is
    // counted too.
    EXPECT_EQ(show(n, av), (std::vector<std::string>{"l:1", "f:2", "s:x", ";"}));
    sysmem_freeptr(av);

    // Too small: filled as far as it goes, never beyond, and the caller is told.
    atom room[3] = {};
    // Claims one slot fewer than room really has. The third slot is a guard that must still be
    // atomtype_none afterwards.
    n = 2;
    av = room;
    EXPECT_EQ(atom_setbinbuf(&n, &av, b), -1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(show(2, room), (std::vector<std::string>{"l:1", "f:2"}));
    EXPECT_EQ(room[2].type, atomtype_none);

    binbuf_clear(b);
    n = 0;
    av = nullptr;
    EXPECT_EQ(atom_setbinbuf(&n, &av, b), 0);
    EXPECT_EQ(n, 0);
    // A null binbuf is treated like the empty one: success with no atoms.
    EXPECT_EQ(atom_setbinbuf(&n, &av, nullptr), 0);
    object_free(b);
}

// ---- array converters ----------------------------------------------------------

TEST(AtomArrayConverters, ConvertersReportWhatDidNotFit)
{
    atom_long longs[] = {1, 2, 3};
    atom atoms[3] = {};
    // The count of each array comes before its pointer, target first. Three longs do not fit in
    // two atoms, so the first two are converted and -1 reports the rest.
    EXPECT_EQ(atom_setlong_array(2, atoms, 3, longs), -1);
    EXPECT_EQ(show(2, atoms), (std::vector<std::string>{"l:1", "l:2"}));
    EXPECT_EQ(atoms[2].type, atomtype_none);
    EXPECT_EQ(atom_setlong_array(3, atoms, 3, longs), 0);

    atom_long back[2] = {};
    EXPECT_EQ(atom_getlong_array(3, atoms, 2, back), -1);
    EXPECT_EQ(back[1], 2);
    // Room to spare is not an error: two atoms read into space for three return 0.
    EXPECT_EQ(atom_getlong_array(2, atoms, 3, longs), 0);

    // Both reduce to the same byte, as the low eight bits of 0x1ff and of -1 are 0xff. Losing the
    // higher bits is not reported as an error.
    atom big[] = {along(0x1ff), along(-1)};
    unsigned char chars[2] = {};
    EXPECT_EQ(atom_getchar_array(2, big, 2, chars), 0);
    EXPECT_EQ(chars[0], 0xff);
    EXPECT_EQ(chars[1], 0xff);
    unsigned char high[] = {250};
    EXPECT_EQ(atom_setchar_array(1, big, 1, high), 0);
    EXPECT_EQ(big[0].value.v_long, 250);

    double d[] = {0.5};
    float f[1] = {};
    atom one[1];
    atom_setdouble_array(1, one, 1, d);
    atom_getfloat_array(1, one, 1, f);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_EQ(atom_setlong_array(1, nullptr, 1, longs), -1);
}

// ---- sends, direct calls, creation ------------------------------------------------

TEST_F(TypedCallTest, SendFormsDeliverTheirAtomsAndTheResult)
{
    atom rv{};
    // The method's own return value comes back from the call, and the count of one atom comes back
    // through rv.
    EXPECT_EQ(object_method_long(x, take, 42, &rv), 7);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:42"}));
    EXPECT_EQ(show(rv), "l:1");
    // The value 200 arrives unchanged, so the char form does not turn it into a negative number.
    object_method_char(x, take, 200, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:200"}));
    object_method_float(x, take, 0.5f, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"f:0.5"}));
    object_method_sym(x, take, gensym("hi"), nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"s:hi"}));
    object_method_obj(x, take, x, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"o:typedcall_probe"}));
    object_method_parse(x, take, "1 b 3.5", &rv);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:1", "s:b", "f:3.5"}));
    EXPECT_EQ(show(rv), "l:3");
    object_method_format(x, take, nullptr, "sl", gensym("q"), 4);
    EXPECT_EQ(g_received, (std::vector<std::string>{"s:q", "l:4"}));
    symbol *syms[] = {gensym("u"), gensym("v")};
    object_method_sym_array(x, take, 2, syms, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"s:u", "s:v"}));
    // Objects without a value answer "object (classname)".
    object_method_objval(x, take, x, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"s:object (typedcall_probe)"}));
}

TEST_F(TypedCallTest, AttributeValuesOfAnotherObjectAreSentAndFormatted)
{
    // The kernel's demonstration class holds an integer array attribute of 10 20 30.
    void *source = object_new_typed(gensym("nobox"), gensym("obex_tester"), 0, nullptr);
    ASSERT_NE(source, nullptr);
    symbol *array = gensym("attrintarray");
    // The values are read from the attribute of source and sent to x, one atom for each array
    // element.
    object_method_attrval(x, take, array, source, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:10", "l:20", "l:30"}));
    call_method_attrval(as_method(probe_gimmeback), x, take, array, source, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:10", "l:20", "l:30"}));
    // The @ letter uses two arguments, the attribute's name and the object that has it. The
    // closing 2 shows that reading goes on at the right argument after it.
    EXPECT_EQ(format("l@l", 1, array, source, 2),
              (std::vector<std::string>{"l:1", "l:10", "l:20", "l:30", "l:2"}));
    EXPECT_EQ(format("v", x), (std::vector<std::string>{"s:object (typedcall_probe)"}));
    // A missing attribute adds nothing.
    EXPECT_EQ(format("l@", 1, gensym("typedcall_nosuch"), source), (std::vector<std::string>{"l:1"}));
    // Here the attribute's values become the constructor's arguments, which probe_new records.
    void *made = object_new_attrval(gensym("nobox"), gensym("typedcall_probe"), array, source);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:10", "l:20", "l:30"}));
    object_free(made);
    object_free(source);
}

TEST_F(TypedCallTest, LongArraysPastTheLocalBlockAreSentWhole)
{
    // As many values as in the atom_setformat test above, but an array send is not cut at
    // ATOM_SETFORMAT_MAX. The count in rv and the last value, 2999, show that the whole list
    // arrived.
    std::vector<atom_long> values(3000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<atom_long>(i);
    atom rv{};
    object_method_long_array(x, take, 3000, values.data(), &rv);
    EXPECT_EQ(rv.value.v_long, 3000);
    ASSERT_EQ(g_received.size(), 3000u);
    EXPECT_EQ(g_received.back(), "l:2999");
}

TEST_F(TypedCallTest, DirectCallsReachTheFunctionWithoutLookup)
{
    // Without a function to call the answer is -2, which differs from the 7 that the probe
    // returns.
    EXPECT_EQ(call_method_typed(nullptr, x, take, 0, nullptr, nullptr), -2);
    atom rv{};
    // The selector is passed as given, even one the class has no method for.
    EXPECT_EQ(call_method_long(as_method(probe_gimmeback), x, gensym("nosuch"), 5, &rv), 7);
    EXPECT_EQ(g_selector, "nosuch");
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:5"}));
    double d[] = {1.5, 2.5};
    call_method_double_array(as_method(probe_gimmeback), x, take, 2, d, &rv);
    EXPECT_EQ(g_received, (std::vector<std::string>{"f:1.5", "f:2.5"}));
    call_method_format(as_method(probe_gimmeback), x, take, nullptr, "zl", "t", 1);
    EXPECT_EQ(g_received, (std::vector<std::string>{"s:t", "l:1"}));
    EXPECT_EQ(call_method_parse(nullptr, x, take, "1", nullptr), -2);
}

TEST_F(TypedCallTest, ObjectsAreMadeFromTextAndFormats)
{
    // The point after the 3 makes the last token a float, so the constructor receives "f:3" and
    // not "l:3".
    void *y = object_new_parse(gensym("nobox"), gensym("typedcall_probe"), "1 two 3.");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:1", "s:two", "f:3"}));
    object_free(y);
    y = object_new_format(gensym("nobox"), gensym("typedcall_probe"), "ls", 8, gensym("z"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(g_received, (std::vector<std::string>{"l:8", "s:z"}));
    object_free(y);
}

// ---- commands and helpers ---------------------------------------------------------

TEST_F(TypedCallTest, CommandsHaveHandlersAndOptionalEnablers)
{
    symbol *cut = gensym("cut");
    symbol *paste = gensym("paste");
    EXPECT_EQ(object_commandenabled(x, cut), 1);
    EXPECT_EQ(object_commandenabled(x, paste), 0);  // no enabler
    method enabler = nullptr;
    // A missing enabler is an error for this lookup, while object_commandenabled above turns the
    // same case into 0.
    EXPECT_EQ(object_getenabler(x, paste, &enabler), -1);
    method handler = nullptr;
    EXPECT_EQ(object_getcommand(x, paste, &handler), 0);
    EXPECT_EQ(handler, as_method(probe_command));
    EXPECT_EQ(object_getcommand(x, gensym("typedcall_nocommand"), &handler), -1);

    atom rv{};
    atom one = along(1);
    EXPECT_EQ(object_handlecommand(x, paste, 1, &one, &rv), 55);
    EXPECT_EQ(rv.value.v_long, 101);
    // An unknown command answers 0 where a handled one returns the handler's own value, here 55. A
    // handler that itself returns 0 could not be told apart by this value.
    EXPECT_EQ(object_handlecommand(x, gensym("typedcall_nocommand"), 0, nullptr, &rv), 0);
    // The command is also a message of type 14.
    g_selector.clear();
    object_method_typed(x, cut, 0, nullptr, &rv);
    EXPECT_EQ(g_selector, "cut");
    EXPECT_EQ(rv.value.v_long, 100);
}

TEST_F(TypedCallTest, ArgumentReferencesTakeThePatchersArguments)
{
    atom refs[] = {asym("#2"), asym("#1"), asym("x"), asym("#3")};
    // No patcher is stored in x yet, so there are no arguments to take. The call fails and must
    // leave the atoms as they were.
    EXPECT_EQ(object_replaceargs(x, 4, refs, '#', 0), -1);
    EXPECT_EQ(show(4, refs), (std::vector<std::string>{"s:#2", "s:#1", "s:x", "s:#3"}));

    // A stand-in patcher: an object with an "arguments" attribute of its own.
    auto *patcher = static_cast<Probe *>(object_alloc(probe_class()));
    ASSERT_EQ(object_addattr_parse(patcher, "arguments", gensym("atom"), 0, "7 foo"), 0);
    // The patcher is found through the object's obex under the name "#P", so storing it there is
    // enough for the next call to succeed.
    ASSERT_EQ(object_obex_store(x, gensym("#P"), reinterpret_cast<object *>(patcher)), 0);
    // With the arguments 7 and foo, #2 becomes foo and #1 becomes 7. Plain x is left alone, and
    // #3, past the last argument, becomes the long 0.
    EXPECT_EQ(object_replaceargs(x, 4, refs, '#', 0), 0);
    EXPECT_EQ(show(4, refs), (std::vector<std::string>{"s:foo", "l:7", "s:x", "l:0"}));
    // Taken out of the obex before the patcher is freed. Otherwise x would still refer to a freed
    // object when TearDown frees x.
    object_obex_chuck(x, gensym("#P"));
    object_free(patcher);
}

TEST_F(TypedCallTest, ClassCheckedAtomsAndPlainMethodGetter)
{
    atom a;
    atom_setobj(&a, x);
    EXPECT_EQ(atom_getobjclass(&a, gensym("typedcall_probe")), x);
    EXPECT_EQ(atom_getobjclass(&a, gensym("other")), nullptr);
    // Zeroed and never allocated, so the check has to reject it as not live before comparing class
    // names.
    object stale{};
    atom_setobj(&a, &stale);
    EXPECT_EQ(atom_getobjclass(&a, gensym("typedcall_probe")), nullptr);
    a = along(1);
    EXPECT_EQ(atom_getobjclass(&a, gensym("typedcall_probe")), nullptr);

    EXPECT_EQ(my_object_getmethod(x, take), as_method(probe_gimmeback));
    EXPECT_EQ(my_object_getmethod(x, gensym("typedcall_nosuch")), nullptr);

    atom src[] = {along(1), along(2), along(3)};
    // Source and target overlap by one atom. Copying towards the front must read each atom before
    // it is overwritten: 1 2 3 becomes 2 3 3, with the last atom untouched.
    atom_copy(2, src + 1, src);
    EXPECT_EQ(show(3, src), (std::vector<std::string>{"l:2", "l:3", "l:3"}));
}

}  // namespace
