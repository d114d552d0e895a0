// Tests of binbufs and atombufs: message text read into atoms and printed back, the
// text form of every atom kind (escaping, quoting, float printing), the symbol
// conversions, the storage rules of appends and deletions, reading by position, and
// the atombuf functions.
#include "ruv/binbuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

namespace {

using ruvtest::acomma;
using ruvtest::adollar;
using ruvtest::adollsym;
using ruvtest::afloat;
using ruvtest::along;
using ruvtest::asemi;
using ruvtest::asym;

// Atoms written compactly: "I:1", "F:2.5", "S:x", ";", ",", "D:1", "DS:1a".
std::string describe(const atom &a)
{
    // With %g a float loses its trailing zeros, so the text 1. shows up as F:1 and the letter
    // alone tells it from the integer I:1.
    return ruvtest::describe_atom(a, "%g");
}

// A binbuf that frees itself.
struct Buf {
    // Owned by this struct and freed in its destructor. Copying is deleted because two copies
    // would free the same binbuf.
    binbuf *b = binbuf_new();
    ~Buf() { object_free(b); }
    // Has to be spelled out: declaring the copy constructor, even as deleted, suppresses the
    // implicit default constructor.
    Buf() = default;
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
};

// The caller owns the result and must free it with sysmem_freehandle. No ending zero is stored, so
// the length has to travel beside the handle.
ruv_handle handle_of(const std::string &text)
{
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!text.empty()) std::memcpy(*h, text.data(), text.size());
    return h;
}

// With add the text goes behind what the binbuf holds, without it the old contents are replaced.
// The handle is freed before returning, so the atoms read later must not depend on it.
long read_text(binbuf *b, const std::string &text, bool add = false)
{
    ruv_handle h = handle_of(text);
    const long r = add ? binbuf_addtext(b, h, static_cast<long>(text.size()))
                       : binbuf_text(b, h, static_cast<long>(text.size()));
    sysmem_freehandle(h);
    return r;
}

// Walks from the start until binbuf_getatom returns nonzero. The two positions move separately
// because a separator has a type but no value, so both must be handed back unchanged between
// calls.
std::vector<atom> atoms_of(binbuf *b)
{
    std::vector<atom> out;
    long ti = 0, vc = 0;
    atom a{};
    while (binbuf_getatom(b, &ti, &vc, &a) == 0) out.push_back(a);
    return out;
}

std::vector<std::string> described(const std::vector<atom> &atoms)
{
    std::vector<std::string> out;
    for (const atom &a : atoms) out.push_back(describe(a));
    return out;
}

std::vector<std::string> parse(const std::string &text)
{
    Buf buf;
    EXPECT_EQ(read_text(buf.b, text), 0);
    return described(atoms_of(buf.b));
}

std::string text_of(binbuf *b)
{
    ruv_handle h = sysmem_newhandle(0);
    // Starting at -1 makes a call that forgets to set the size fail the comparison with the
    // handle's size.
    long size = -1;
    EXPECT_EQ(binbuf_totext(b, h, &size), 0);
    EXPECT_EQ(size, sysmem_handlesize(h)) << "the handle holds exactly the text";
    // Built from pointer and length, since the handle holds the text without an ending zero.
    std::string s(*h, static_cast<size_t>(size));
    sysmem_freehandle(h);
    return s;
}

// Appends the atoms as they are and returns their text. Symbols are not converted on the way in:
// asym("$1") stays a symbol and prints as \$1, where a dollar argument would print as $1.
std::string print(std::vector<atom> atoms)
{
    Buf buf;
    EXPECT_EQ(binbuf_insq(buf.b, static_cast<long>(atoms.size()), atoms.data(), 1, 1), 0);
    return text_of(buf.b);
}

// Storage invariants every binbuf keeps.
void expect_invariants(binbuf *b)
{
    // A fatal check, because the lines below dereference the handle. It leaves this helper but not
    // the test that called it.
    ASSERT_NE(b->storage, nullptr);
    // Strictly greater, so that the zero byte after the last type still lies in front of the
    // values. With 8 atoms the offset must be at least 16, as it is also a multiple of 8.
    EXPECT_GT(b->valueoffset, static_cast<uint64_t>(b->count));
    EXPECT_EQ(b->valueoffset % 8, 0u);
    EXPECT_LE(b->used, static_cast<uint64_t>(sysmem_handlesize(b->storage)));
    EXPECT_EQ((*b->storage)[b->count], 0) << "a zero byte ends the type area";
    // Counts the atoms that own an 8-byte value word. Semicolons and commas take a type byte only.
    uint64_t valued = 0;
    for (int64_t i = 0; i < b->count; ++i) {
        const auto t = static_cast<unsigned char>((*b->storage)[i]);
        valued += (t != atomtype_semi && t != atomtype_comma);
    }
    // For "a 1;" there are three types but two values, so used is valueoffset + 16.
    EXPECT_EQ(b->used, b->valueoffset + 8 * valued);
}

}  // namespace

// ---- text read and printed back ----------------------------------------------

TEST(BinbufText, MessageTextPrintsBackExactly)
{
    // Text as binbuf_totext writes it reads back into atoms that print the same text.
    const char *texts[] = {
        "foo 1 2.5, bar;\rbaz;\r",
        "1 -3 0 2.5 -0.5 0.5 3. 1e5 - . 1.2.3 0X1F +5 -0x1F",
        "\"12\" \"-.5\" \"1.\" \"hello world\" \"a;b c\" a\\;b a\\,b \"0x1F\" \"-.\"",
        "\\$1 $1 $0 $9 $1a $10 $12 $a $ $1\\;x",
        "set 1 2 3, append 4;\rbang;\r",
        "a\\\"b \"a\\\"b c\" back\\\\slash",
        "(",
        "x;\r;\r,",
        "caf\xc3\xa9 \xe2\x82\xac 1",
    };
    // The texts are already in printed form. An unquoted 0x1F could not stand among them: it reads
    // as the integer 31 and would print as 31, while the quoted one stays a symbol.
    for (const char *text : texts) {
        Buf buf;
        ASSERT_EQ(read_text(buf.b, text), 0) << text;
        EXPECT_EQ(text_of(buf.b), text) << "for the text " << text;
    }
}

TEST(BinbufText, TextReadsIntoTheAtomsOfEveryNumberFormAndArgument)
{
    // Hex needs a lower-case x: 0x1F is 16 + 15 = 31, but 0X1F is a symbol. There is no exponent
    // form and no plus sign, so 1e5 and +5 are symbols too. An escaped or quoted $1 is a symbol
    // instead of an argument, and "" gives the empty symbol where bare blanks give no atom.
    struct Case {
        const char *text;
        std::vector<std::string> atoms;
    } cases[] = {
        {"1 2.5 -3 0x1F .5 -.5 1. 1e5 - . 1.2.3 0X1F +5",
         {"I:1", "F:2.5", "I:-3", "I:31", "F:0.5", "F:-0.5", "F:1", "S:1e5", "S:-", "S:.", "S:1.2.3", "S:0X1F",
          "S:+5"}},
        {"$1 $0 $1a $12 $a \\$1 \"$1\"", {"D:1", "D:0", "DS:1a", "S:$12", "S:$a", "S:$1", "S:$1"}},
        {"a;b", {"S:a", ";", "S:b"}},
        {"a\\;b \"a;b c\" \"\"", {"S:a;b", "S:a;b c", "S:"}},
        {"ab\"c d\"ef", {"S:abc def"}},
        {"a, b;", {"S:a", ",", "S:b", ";"}},
        {"   \t\n ", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.text), c.atoms) << c.text;
}

TEST(BinbufText, AddtextKeepsSeparatorsAsSymbols)
{
    Buf buf;
    ASSERT_EQ(read_text(buf.b, "a, b;", true), 0);
    // The S: prefix is the point here: addtext yields symbols whose text is a comma or semicolon,
    // where binbuf_text yields separator atoms, shown without a prefix.
    EXPECT_EQ(described(atoms_of(buf.b)), (std::vector<std::string>{"S:a", "S:,", "S:b", "S:;"}));
    ASSERT_EQ(read_text(buf.b, "c", true), 0);
    EXPECT_EQ(binbuf_countatoms(buf.b), 5) << "addtext appends";
    ASSERT_EQ(read_text(buf.b, "a, b;"), 0);
    EXPECT_EQ(described(atoms_of(buf.b)), (std::vector<std::string>{"S:a", ",", "S:b", ";"})) << "text replaces";
}

TEST(BinbufText, OldLexerKeepsTheQuotesOfAQuotedWord)
{
    // The setting outlasts the call, so the old value is kept and put back before the result is
    // checked; otherwise later tests would read with the old lexer.
    const long was = cmdlex_setoldreadatom(1);
    std::vector<std::string> got = parse("\"abc\" \"12\" \"a b\"");
    cmdlex_setoldreadatom(was);
    // Quotes around a run with a blank inside are still dropped, so "a b" differs from the two
    // words before it.
    EXPECT_EQ(got, (std::vector<std::string>{"S:\"abc\"", "S:\"12\"", "S:a b"}));
}

TEST(BinbufText, UnbalancedQuoteIsReportedWithItsPosition)
{
    ConsoleCapture cap;
    Buf buf;
    // The call returns 0 in spite of the open quote; the message on the console is the sole sign
    // of it.
    ASSERT_EQ(read_text(buf.b, "a b;\rc \"d e\" f \"g h"), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"unbalanced double quote at line 2, character 11"});
    EXPECT_EQ(described(atoms_of(buf.b)), (std::vector<std::string>{"S:a", "S:b", ";", "S:c", "S:d e", "S:f", "S:g h"}))
        << "the rest of the text is the quoted run";

    cap.clear();
    ASSERT_EQ(read_text(buf.b, "x \""), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"unbalanced double quote at line 1, character 3"});
    // An open quote with nothing behind it adds no atom, unlike a closed pair "", which gives the
    // empty symbol.
    EXPECT_EQ(described(atoms_of(buf.b)), (std::vector<std::string>{"S:x"}));

    cap.clear();
    // Two of the four quotes are escaped, which leaves one balanced pair.
    ASSERT_EQ(read_text(buf.b, "\"a\\\"b\" c\\\""), 0);
    EXPECT_TRUE(cap.texts().empty()) << "escaped quotes do not count";
}

// The literal is split after \xd4 because a hex escape would otherwise take the following letter a
// as one more digit.
TEST(BinbufText, TextThatIsNotUtf8IsReadAsMacRoman)
{
    // 0x8E is e-acute in Mac Roman; 0xD4 and 0xD5 are the curly single quotes, which
    // become plain double quotes.
    EXPECT_EQ(parse("caf\x8e \xd4" "a b\xd5"), (std::vector<std::string>{"S:caf\xc3\xa9", "S:a b"}));
}

TEST(BinbufText, TextOfMoreThanOneBatchKeepsEveryAtom)
{
    std::string text;
    // Each seventh number is followed by a semicolon: 10000 numbers and 1428 semicolons, so type
    // and value positions drift far apart.
    for (int i = 0; i < 10000; ++i) text += std::to_string(i) + (i % 7 == 6 ? ";\r" : " ");
    Buf buf;
    ASSERT_EQ(read_text(buf.b, text), 0);
    std::vector<atom> atoms = atoms_of(buf.b);
    long numbers = 0;
    for (const atom &a : atoms) {
        if (a.type == atomtype_long) {
            // Comparing with a running counter catches a lost, doubled or swapped number, not just
            // a wrong total.
            EXPECT_EQ(a.value.v_long, numbers);
            ++numbers;
        }
    }
    EXPECT_EQ(numbers, 10000);
    expect_invariants(buf.b);
}

// ---- the text form -------------------------------------------------------------

TEST(BinbufTextForm, FloatsPrintWithTrailingZerosRemovedAndTheCorrection)
{
    struct Case {
        double v;
        const char *text;
    } cases[] = {
        {1.5, "1.5"},        {3.0, "3."},          {2.5e-7, "0."},      {1.999999, "1.999999"},
        {2.999999, "3."},    {2.999512, "3."},     {-2.999512, "-3."},  {2.199951, "2.2"},
        {2.129899, "2.13"},  {2.120056, "2.12"},   {2.100501, "2.1"},   {2.000501, "2."},
        {99.999512, "100."}, {-9.999512, "-10."},  {2.123456, "2.123456"}, {-0.25, "-0.25"},
        {1e20, "100000000000000000000."},
    };
    // Floats print in fixed notation and keep the dot, so they read back as floats; an exponent
    // such as 1e20 would read back as a symbol. The correction may carry: 99.999512 becomes 100.
    // with one more digit. A value such as 2.123456 is left alone.
    for (const Case &c : cases) EXPECT_EQ(print({afloat(c.v)}), c.text) << c.v;

    char t[BINBUF_ATOMTEXT_SIZE] = "2.199951";
    // Works in place on the text and gives the same 2.2 as printing the float 2.199951 does above.
    eatzeros(t, 2);
    EXPECT_STREQ(t, "2.2");
}

TEST(BinbufTextForm, SymbolsAreEscapedAndQuotedSoTheyReadBackAsThemselves)
{
    // Without a blank, special characters get a backslash; with a blank, tab or line end the whole
    // symbol is quoted, and inside the quotes ; , and $ stay bare while " is still escaped.
    // Symbols that look like numbers are quoted too. $12 needs nothing, since the lexer reads it
    // as a symbol.
    struct Case {
        const char *symbol;
        const char *text;
    } cases[] = {
        {"hello world", "\"hello world\""},
        {"12", "\"12\""},
        {"-.5", "\"-.5\""},
        {"-", "-"},
        {".", "."},
        {"1e5", "1e5"},
        {"a;b", "a\\;b"},
        {"a,b", "a\\,b"},
        {"a;b c", "\"a;b c\""},
        {"$1", "\\$1"},
        {"$12", "$12"},
        {"q\"x", "q\\\"x"},
        {"q\"x y", "\"q\\\"x y\""},
        {"back\\", "back\\\\"},
        // Texts the lexer would otherwise read as numbers or split.
        {"0x1F", "\"0x1F\""},
        {"-.", "\"-.\""},
        {"tab\there", "\"tab\there\""},
        {"line\nend", "\"line\nend\""},
        {"$0", "\\$0"},
        {"$1a", "\\$1a"},
        {"$2;", "\\$2\\;"},
        {"$1 a", "\"$1 a\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(print({asym(c.symbol)}), c.text) << c.symbol;
        Buf buf;
        ASSERT_EQ(read_text(buf.b, c.text), 0);
        // The S: prefix matters as much as the text: the symbol 12 must not come back as I:12.
        EXPECT_EQ(described(atoms_of(buf.b)), std::vector<std::string>{std::string("S:") + c.symbol})
            << "the text " << c.text << " reads back";
    }
}

TEST(BinbufTextForm, EveryAtomKindAndTheSeparatorsBetweenThem)
{
    // Needed further down as the target of an object atom. It has to outlive the print that looks
    // up its class name.
    Buf other;
    EXPECT_EQ(
        print({asym("foo"), along(1), afloat(2.5), acomma(), asym("bar"), asemi(), asym("baz"), asemi()}),
        "foo 1 2.5, bar;\rbaz;\r");
    // Both blanks around the empty symbol are still written. This text would read back as two
    // atoms, not three.
    EXPECT_EQ(print({asym("a"), asym(""), asym("b")}), "a  b") << "the empty symbol has no text of its own";
    // The smallest 64-bit integer is written as a subtraction because 9223372036854775808 does not
    // fit a long long literal.
    EXPECT_EQ(print({adollar(3), adollsym("1a"), adollsym("x;y"), along(-9223372036854775807LL - 1)}),
              "$3 $1a $x\\;y -9223372036854775808");
    // A dollar-symbol is never quoted: its blanks are escaped instead.
    EXPECT_EQ(print({adollsym("1 x"), asym("y")}), "$1\\ x y");
    EXPECT_EQ(parse("$1\\ x y"), (std::vector<std::string>{"DS:1 x", "S:y"}));
    atom obj{};
    // An object prints as its class name in parentheses, which says nothing of which object it
    // was.
    atom_setobj(&obj, other.b);
    EXPECT_EQ(print({asym("x"), obj}), "x (binbuf)");
    atom odd{};
    odd.type = atomtype_deflong;
    char out[BINBUF_ATOMTEXT_SIZE];
    EXPECT_EQ(binbuf_atomtext(&odd, out, 0), 3);
    EXPECT_STREQ(out, "???");
}

TEST(BinbufTextForm, SlashFlagsAndRequote)
{
    char out[BINBUF_ATOMTEXT_SIZE];
    slash_flags(out, "a;b,c\"d\\e", 0);
    EXPECT_STREQ(out, "a\\;b\\,c\\\"d\\\\e");
    // Each flag lifts the escaping of one separator and leaves the other as it was.
    slash_flags(out, "a;b,c", SLASH_COMMA_ORDINARY);
    EXPECT_STREQ(out, "a\\;b,c");
    slash_flags(out, "a;b,c", SLASH_SEMI_ORDINARY);
    EXPECT_STREQ(out, "a;b\\,c");
    slash_flags(out, "$3", 0);
    EXPECT_STREQ(out, "\\$3");

    char q[BINBUF_ATOMTEXT_SIZE] = "a\\;b c";
    // Returns 1 when the text had to be quoted. The backslash before the semicolon goes away, as
    // the quotes now protect it. The text is changed in place, so the buffer needs room for the
    // two quotes.
    EXPECT_EQ(requote(q), 1);
    EXPECT_STREQ(q, "\"a;b c\"");
    char plain[BINBUF_ATOMTEXT_SIZE] = "abc";
    EXPECT_EQ(requote(plain), 0);
    EXPECT_STREQ(plain, "abc");
}

TEST(BinbufTextForm, LongSymbolsAreCutWithoutLeavingALoneBackslash)
{
    // 32,766 letters and a semicolon: the escape pair does not fit and is left out whole.
    std::string s(BINBUF_ATOMTEXT_MAX - 1, 'x');
    // The symbol now has 32,767 characters, which would fit unescaped; the semicolon's backslash
    // makes it one too many.
    s += ';';
    // The second symbol shows that the cut ends with its own atom and printing goes on normally
    // behind it.
    const std::string text = print({asym(s.c_str()), asym("next")});
    EXPECT_EQ(text, std::string(BINBUF_ATOMTEXT_MAX - 1, 'x') + " next");
}

// ---- conversions -----------------------------------------------------------------

TEST(BinbufConversion, InsertTurnsPoundArgumentsIntoDollarArguments)
{
    Buf buf;
    // Insert converts # but not $: the symbol $1 stays a symbol. #12 is left alone, just as $12 is
    // in text.
    std::vector<atom> m = {asym("#1"), asym("#1a"), asym("#12"), asym("#0"), asym("$1")};
    // Five atoms go in and six are stored, because insert closes a message with a semicolon.
    ASSERT_EQ(binbuf_insert(buf.b, nullptr, static_cast<long>(m.size()), m.data()), 0);
    EXPECT_EQ(described(atoms_of(buf.b)), (std::vector<std::string>{"D:1", "DS:1a", "S:#12", "D:0", "S:$1", ";"}));
    EXPECT_EQ(binbuf_insert(buf.b, nullptr, 0, m.data()), 0);
    EXPECT_EQ(binbuf_countatoms(buf.b), 6) << "an empty message adds not even the semicolon";
}

TEST(BinbufConversion, InsertCutsLongMessages)
{
    ConsoleCapture cap;
    Buf buf;
    std::vector<atom> m(5000, along(7));
    ASSERT_EQ(binbuf_insert(buf.b, nullptr, static_cast<long>(m.size()), m.data()), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"message too long"});
    // The kept atoms plus the closing semicolon, which is added to a cut message as well. The call
    // itself still returns 0.
    EXPECT_EQ(binbuf_countatoms(buf.b), BINBUF_MAXMESSAGE + 1);
}

TEST(BinbufConversion, AppendConvertsDollarsSeparatorsAndBackslashes)
{
    Buf buf;
    // A symbol starting with a comma or semicolon becomes the bare separator and loses the rest,
    // so ",x" turns into ",". A single backslash is dropped and a doubled one leaves one. \$1
    // loses its backslash yet stays a symbol, and $0 is not converted here, though insert turns #0
    // into an argument.
    std::vector<atom> m = {asym("$1"),   asym("$10"),    asym("$1a\\b"), asym("$12"),  asym(",x"), asym(";y"),
                           asym("a\\b"), asym("a\\\\b"), asym("end\\"),  asym("\\$1"), asym("$0"), along(5)};
    ASSERT_EQ(binbuf_append(buf.b, nullptr, static_cast<long>(m.size()), m.data()), 0);
    const std::vector<std::string> want = {"D:1",   "DS:10", "DS:1ab", "S:$12", ",",    ";",
                                           "S:ab", "S:a\\b", "S:end", "S:$1", "S:$0", "I:5"};
    EXPECT_EQ(described(atoms_of(buf.b)), want);
    EXPECT_EQ(described(m), want) << "the caller's atoms are converted in place";
    // The symbols $1 and $0 print with a backslash and the argument $1 without, so the text keeps
    // the two kinds apart.
    EXPECT_EQ(text_of(buf.b), "$1 $10 $1ab $12,;\rab a\\\\b end \\$1 \\$0 5");

    std::vector<atom> again = {asym("x"), asym("$2")};
    ASSERT_EQ(binbuf_set(buf.b, nullptr, 2, again.data()), 0);
    EXPECT_EQ(described(atoms_of(buf.b)), (std::vector<std::string>{"S:x", "D:2"}));
    EXPECT_EQ(sysmem_handlesize(buf.b->storage), static_cast<long>(buf.b->used)) << "set leaves no spare room";
}

TEST(BinbufConversion, VinsertBuildsAMessageFromTypeLetters)
{
    Buf buf;
    symbol *s = gensym("sym");
    // The dash takes no argument and adds no atom. The function is variadic, so nothing converts
    // the arguments: each must already have the type its letter reads, hence the casts.
    ASSERT_EQ(binbuf_vinsert(buf.b, "lfs-o", static_cast<int32_t>(-4), 0.1, s, static_cast<void *>(buf.b)), 0);
    std::vector<atom> atoms = atoms_of(buf.b);
    ASSERT_EQ(atoms.size(), 5u);
    EXPECT_EQ(atoms[0].value.v_long, -4);
    // Compared with 0.1f widened to double; the plain double 0.1 is a different number and would
    // not match.
    EXPECT_EQ(atoms[1].value.v_float, static_cast<double>(0.1f)) << "floats are rounded to single precision";
    EXPECT_EQ(atoms[2].value.v_sym, s);
    EXPECT_EQ(atoms[3].value.v_obj, buf.b);
    EXPECT_EQ(atoms[4].type, atomtype_semi);

    ConsoleCapture cap;
    const std::string many(BINBUF_VINSERT_MAX + 1, 'l');
    // No values are passed for the 33 letters, so the call relies on the format being refused
    // before an argument is read.
    EXPECT_EQ(binbuf_vinsert(buf.b, many.c_str()), RUV_ERR_GENERIC);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"binbuf_vinsert: a format of 33 atoms is more than the 32 allowed"});
    EXPECT_EQ(binbuf_countatoms(buf.b), 5) << "nothing is appended";
}

// ---- storage --------------------------------------------------------------------

TEST(BinbufStorage, NewAndClearedBinbufsAreEmpty)
{
    Buf buf;
    // Eight bytes are the least a binbuf can have: the zero byte that ends an empty type area,
    // padded to the 8-byte boundary where values would start.
    EXPECT_EQ(sysmem_handlesize(buf.b->storage), 8);
    EXPECT_EQ(buf.b->valueoffset, 8u);
    EXPECT_EQ(buf.b->count, 0);
    EXPECT_EQ(buf.b->used, 8u);
    ASSERT_EQ(read_text(buf.b, "a b c"), 0);
    binbuf_clear(buf.b);
    EXPECT_EQ(sysmem_handlesize(buf.b->storage), 8);
    EXPECT_EQ(buf.b->valueoffset, 8u);
    EXPECT_EQ(buf.b->count, 0);
    EXPECT_EQ(buf.b->used, 8u);
    EXPECT_EQ(text_of(buf.b), "");
}

TEST(BinbufStorage, AppendsGrowTheTypeAreaByAQuarter)
{
    Buf buf;
    // Every tenth atom is a semicolon, so a batch has 4096 types but 3687 values, and mixing up
    // the two counts shows.
    std::vector<atom> batch(4096);
    for (size_t i = 0; i < batch.size(); ++i)
        batch[i] = (i % 10 == 9) ? asemi() : along(static_cast<long>(i));
    uint64_t offset = buf.b->valueoffset;
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(binbuf_insq(buf.b, 4096, batch.data(), 1, 1), 0);
        // The type area needs count + 1 bytes rounded up to 8. After the first batch that is 4104;
        // a quarter more is 5130, and rounding down to a multiple of 8 gives 5128. The second
        // batch needs 8200, so the area moves again, to 10248.
        const uint64_t needed = (static_cast<uint64_t>(buf.b->count) / 8 + 1) * 8;
        if (needed > offset) {
            EXPECT_EQ(buf.b->valueoffset, (needed + needed / 4) & ~uint64_t{7}) << "round " << round;
        } else {
            EXPECT_EQ(buf.b->valueoffset, offset) << "no move while the type area has room";
        }
        offset = buf.b->valueoffset;
        expect_invariants(buf.b);
    }
    std::vector<atom> atoms = atoms_of(buf.b);
    ASSERT_EQ(atoms.size(), 4u * 4096u);
    for (size_t i = 0; i < atoms.size(); ++i) {
        // The same batch is added four times, so the expected value depends on the place within
        // the batch.
        const size_t k = i % 4096;
        if (k % 10 == 9)
            EXPECT_EQ(atoms[i].type, atomtype_semi);
        else
            EXPECT_EQ(atoms[i].value.v_long, static_cast<long>(k)) << i;
    }
}

TEST(BinbufStorage, DeleteRemovesAtomsAndTheirValues)
{
    Buf buf;
    // Separators take a type index but no value, so c is atom 6 while its value is word 4, at byte
    // 32.
    ASSERT_EQ(read_text(buf.b, "a 1 ; b 2 , c 3 d 4 e 5 f 6 g 7 h 8 i 9 j"), 0);
    // Remove "; b 2 ," : type indexes 2..5, values of b and 2 (atoms 3 and 4: value words 2 and 3).
    binbuf_delete(buf.b, 2, 6, 16, 32);
    EXPECT_EQ(text_of(buf.b), "a 1 c 3 d 4 e 5 f 6 g 7 h 8 i 9 j");
    expect_invariants(buf.b);
    // Everything but the last atom: 16 atoms, all with values.
    binbuf_delete(buf.b, 0, 16, 0, 16 * 8);
    EXPECT_EQ(text_of(buf.b), "j");
    expect_invariants(buf.b);
    // Even with the last atom gone the storage must keep the 8 bytes of an empty binbuf.
    binbuf_delete(buf.b, 0, 1, 0, 8);
    EXPECT_EQ(binbuf_countatoms(buf.b), 0);
    expect_invariants(buf.b);
    EXPECT_GE(sysmem_handlesize(buf.b->storage), 8);

    // Ranges that do not match or run outside are refused and change nothing.
    ConsoleCapture cap;
    ASSERT_EQ(read_text(buf.b, "x y z"), 0);
    // Two atoms with values need 16 bytes, but the range covers 8.
    binbuf_delete(buf.b, 0, 2, 0, 8);
    // Nine atoms and 72 bytes agree with each other, but the binbuf holds three, so this reaches
    // the bounds check instead.
    binbuf_delete(buf.b, 0, 9, 0, 72);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"binbuf_delete: the value range does not match the atoms",
                                                     "binbuf_delete: range out of bounds"}));
    EXPECT_EQ(text_of(buf.b), "x y z");
}

TEST(BinbufStorage, ReadingByPosition)
{
    Buf buf;
    ASSERT_EQ(read_text(buf.b, "7 x; 8"), 0);
    // ti counts atoms and vc counts bytes of values. Passing the semicolon moves ti alone, so the
    // end is ti 4 and vc 24 for the three values 7, x and 8.
    long ti = 0, vc = 0;
    int32_t n = 0;
    EXPECT_EQ(binbuf_getint32(buf.b, &ti, &vc, &n), 0);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(binbuf_getint32(buf.b, &ti, &vc, &n), 1) << "a symbol is no integer";
    EXPECT_EQ(ti, 2) << "but the position moves on";
    EXPECT_EQ(binbuf_getsemi(buf.b, &ti, &vc), 0);
    atom a{};
    // Preset to a value not in the text, so that an atom left untouched cannot pass for the 8.
    atom_setlong(&a, 99);
    EXPECT_EQ(binbuf_getatom(buf.b, &ti, &vc, &a), 0);
    EXPECT_EQ(a.value.v_long, 8);
    EXPECT_EQ(binbuf_getatom(buf.b, &ti, &vc, &a), 1);
    EXPECT_EQ(ti, 4) << "the end does not move the position";
    EXPECT_EQ(vc, 24);
    // A negative position is answered like the end, with 1.
    long bad = -3, badv = 0;
    EXPECT_EQ(binbuf_getatom(buf.b, &bad, &badv, &a), 1);

    long count = 0;
    atom *all = nullptr;
    ASSERT_EQ(binbuf_copyatoms(buf.b, &count, &all), 0);
    EXPECT_EQ(described(std::vector<atom>(all, all + count)), (std::vector<std::string>{"I:7", "S:x", ";", "I:8"}));
    // binbuf_copyatoms allocates the array, and the caller frees it.
    sysmem_freeptr(all);
}

TEST(BinbufStorage, InshandleAppendsTheNumbersOfAHandle)
{
    Buf buf;
    ruv_handle h = sysmem_newhandle(300 * 8);
    // The handle holds raw 8-byte integers; memcpy writes them without relying on the type or
    // alignment of its bytes.
    for (int64_t i = 0; i < 300; ++i) std::memcpy(*h + 8 * i, &i, 8);
    ASSERT_EQ(binbuf_inshandle(buf.b, h, 300), 0);
    std::vector<atom> atoms = atoms_of(buf.b);
    ASSERT_EQ(atoms.size(), 300u);
    EXPECT_EQ(atoms[299].value.v_long, 299);

    ConsoleCapture cap;
    // The excess is reported, yet the call returns 0 and still appends the 300 numbers there are,
    // making 600.
    ASSERT_EQ(binbuf_inshandle(buf.b, h, 301), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"binbuf_inshandle: 301 numbers asked of a handle holding 300"});
    EXPECT_EQ(binbuf_countatoms(buf.b), 600) << "only what the handle holds is read";
    sysmem_freehandle(h);
}

TEST(BinbufStorage, SetAndAppendAreMessagesOfTheClass)
{
    Buf buf;
    std::vector<atom> m = {asym("a"), asym("$2")};
    object_method_typed(buf.b, gensym("set"), 2, m.data(), nullptr);
    std::vector<atom> more = {along(3)};
    object_method_typed(buf.b, gensym("append"), 1, more.data(), nullptr);
    // The unescaped $2 shows that the set message converts symbols as binbuf_set does; an
    // unconverted symbol would print as \$2.
    EXPECT_EQ(text_of(buf.b), "a $2 3");
}

// ---- atombufs ---------------------------------------------------------------------

namespace {

// The caller frees the result with atombuf_free. The null start lets a test notice that no atombuf
// was made.
atombuf *atombuf_of_text(const std::string &text, long flags = 0)
{
    atombuf *ab = nullptr;
    ruv_handle h = handle_of(text);
    atombuf_text_flags(&ab, h, static_cast<long>(text.size()), flags);
    sysmem_freehandle(h);
    return ab;
}

std::string text_of(atombuf *ab, long flags = 0)
{
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    EXPECT_EQ(atombuf_totext_flags(ab, h, &size, flags), 0);
    std::string s(*h, static_cast<size_t>(size));
    sysmem_freehandle(h);
    return s;
}

// Copies the atoms out, so the atombuf stays the caller's to free.
std::vector<std::string> described(atombuf *ab)
{
    return described(std::vector<atom>(ab->atoms, ab->atoms + ab->count));
}

}  // namespace

TEST(Atombuf, TextWithManyAtomsKeepsThemAll)
{
    std::string text;
    for (int i = 0; i < 9000; ++i) text += std::to_string(i) + " ";
    ConsoleCapture cap;
    atombuf *ab = atombuf_of_text(text);
    ASSERT_NE(ab, nullptr);
    EXPECT_TRUE(cap.texts().empty());
    ASSERT_EQ(ab->count, 9000);
    for (int i = 0; i < 9000; ++i) ASSERT_EQ(ab->atoms[i].value.v_long, i);
    EXPECT_EQ(atombuf_count(ab), 9000);
    atombuf_free(ab);

    // Blank text still gives an atombuf, one with count 0, which must be freed like any other.
    atombuf *empty = atombuf_of_text("  ");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(atombuf_count(empty), 0);
    atom a{};
    EXPECT_EQ(atombuf_firstatom(empty, &a), 1);
    EXPECT_EQ(atombuf_misc(empty), 0);
    atombuf_free(empty);
}

TEST(Atombuf, BoxTextReadWithFlagsAndWrittenBack)
{
    // With both flags the separators are ordinary letters, so a;b, is one symbol and just blanks
    // split the text.
    atombuf *ab = atombuf_of_text("route a;b, c", READATOM_COMMA_ORDINARY | READATOM_SEMI_ORDINARY);
    EXPECT_EQ(described(ab), (std::vector<std::string>{"S:route", "S:a;b,", "S:c"}));
    // Writing needs the flags that match those used in reading; without them the same symbol comes
    // out with backslashes, as the next check shows.
    EXPECT_EQ(text_of(ab, SLASH_COMMA_ORDINARY | SLASH_SEMI_ORDINARY), "route a;b, c");
    EXPECT_EQ(text_of(ab), "route a\\;b\\, c");
    atombuf_free(ab);
}

TEST(Atombuf, CountsNextSubstAndMisc)
{
    atom m[] = {asym("p"), along(1), acomma()};
    atombuf *ab = atombuf_new(3, m);
    EXPECT_EQ(atombuf_count(ab), 3);
    EXPECT_EQ(atombuf_misc(ab), 3);
    long i = 0;
    atom a{};
    std::vector<std::string> seen;
    while (atombuf_next(ab, &i, &a) == 0) seen.push_back(describe(a));
    EXPECT_EQ(seen, (std::vector<std::string>{"S:p", "I:1", ","}));
    atom x = asym("x");
    // The index counts from 0, so 2 is the comma. With no separator left, atombuf_misc drops from
    // 3 to 1.
    atombuf_subst(ab, &x, 2);
    atombuf_subst(ab, &x, 3);  // beyond the count: nothing
    EXPECT_EQ(described(ab), (std::vector<std::string>{"S:p", "I:1", "S:x"}));
    EXPECT_EQ(atombuf_misc(ab), 1);
    atombuf_free(ab);

    atom one[] = {asemi()};
    atombuf *single = atombuf_new(1, one);
    EXPECT_EQ(atombuf_misc(single), 0) << "a lone separator does not count";
    atombuf_free(single);
    // A negative count is taken as 0, and the null atom pointer is then acceptable.
    atombuf *none = atombuf_new(-5, nullptr);
    EXPECT_EQ(atombuf_count(none), 0);
    atombuf_free(none);
}

TEST(Atombuf, ReplacePrependAppendConvertOnlyTheNewAtoms)
{
    // The backslash keeps the semicolon part of the symbol: conversion drops it and gives S:a;b
    // rather than a separator.
    atom first[] = {asym("$1"), asym("a\\;b")};
    atombuf *ab = atombuf_new(2, first);
    atombuf_set(ab, 0, 0);
    EXPECT_EQ(described(ab), (std::vector<std::string>{"D:1", "S:a;b"}));

    atom pre[] = {asym(";")};
    // Takes the address of the pointer, since the call may put another atombuf in its place. Go on
    // through ab and keep no older copy of the pointer.
    atombuf_prepend(&ab, nullptr, 1, pre);
    atom post[] = {asym("$2x")};
    atombuf_append(&ab, nullptr, 1, post);
    EXPECT_EQ(described(ab), (std::vector<std::string>{";", "D:1", "S:a;b", "DS:2x"}));

    atom again[] = {asym(","), asym("$3")};
    atombuf_replace(&ab, nullptr, 2, again);
    EXPECT_EQ(described(ab), (std::vector<std::string>{",", "D:3"}));
    atombuf_free(ab);
}

TEST(Atombuf, FromBinbufSaveAndArguments)
{
    Buf buf;
    ASSERT_EQ(read_text(buf.b, "skip me; $1 a\\;b $2x , 4.5"), 0);
    long ti = 0, vc = 0;
    atom a{};
    // Steps over skip, me and the semicolon, which leaves ti at 3 and vc at 16, the place of $1.
    for (int i = 0; i < 3; ++i) binbuf_getatom(buf.b, &ti, &vc, &a);
    atombuf *ab = atombuf_frombinbuf(buf.b, ti, vc, ti);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(described(ab), (std::vector<std::string>{"D:1", "S:a;b", "DS:2x", ",", "F:4.5"}));

    // Saved atoms are plain atoms that binbuf_append reads back into the same.
    std::vector<atom> saved(5);
    // Saving writes arguments and separators as symbols and puts the backslash back into a\;b.
    // Without it, append could not tell that symbol's semicolon from a separator's.
    atombuf_save(ab, saved.data(), 5);
    EXPECT_EQ(described(saved), (std::vector<std::string>{"S:$1", "S:a\\;b", "S:$2x", "S:,", "F:4.5"}));
    Buf back;
    ASSERT_EQ(binbuf_append(back.b, nullptr, 5, saved.data()), 0);
    EXPECT_EQ(described(atoms_of(back.b)), described(ab));

    atom args[] = {along(0), along(10), asym("two")};
    // The argument number is the index into args, so $1 takes args[1], the 10, and entry 0 belongs
    // to $0. The result 1 says that something was replaced.
    EXPECT_EQ(atombuf_replaceargs(ab, 3, args, '$', 0), 1);
    EXPECT_EQ(describe(ab->atoms[0]), "I:10");
    atom plain[] = {asym("x"), along(1)};
    atombuf *none = atombuf_new(2, plain);
    // Neither atom is a pound argument, so nothing is replaced and the result is 0.
    EXPECT_EQ(atombuf_replacepoundargs(none, 3, args), 0);
    atombuf_free(none);
    atombuf_free(ab);
}
