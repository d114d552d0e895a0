// Tests of the atom lexer: numbers and symbols, quotes, backslashes, separators and
// their flags, dollar arguments, the token length limit and the older lexer.
#include "ruv/atomlexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

// An expected atom, written compactly: I(1), F(2.5), S("x"), SEMI, COMMA, D(1), DS("1a").
struct Tok {
    // Whole numbers and $ digits go in l, floats in f, and the text of symbols and dollar symbols
    // in s; separators carry nothing but their type.
    short type;
    atom_long l = 0;
    double f = 0;
    std::string s;
};
Tok I(atom_long v)
{
    return {atomtype_long, v, 0, ""};
}
Tok F(double v)
{
    return {atomtype_float, 0, v, ""};
}
Tok S(std::string v)
{
    return {atomtype_sym, 0, 0, std::move(v)};
}
Tok D(atom_long v)
{
    return {atomtype_dollar, v, 0, ""};
}
Tok DS(std::string v)
{
    return {atomtype_dollsym, 0, 0, std::move(v)};
}
const Tok SEMI{atomtype_semi, 0, 0, ""};
const Tok COMMA{atomtype_comma, 0, 0, ""};

// Turns an atom into text so that two token lists can be compared, and shown on failure, as plain
// strings. Floats pass through std::to_string, which gives 2.5 as F(2.500000), so small
// differences are lost here and expectTokens compares floats once more.
std::string describe(const atom &a)
{
    switch (a.type) {
        case atomtype_long:
            return "I(" + std::to_string(a.value.v_long) + ")";
        case atomtype_float:
            return "F(" + std::to_string(a.value.v_float) + ")";
        case atomtype_sym:
            return "S(\"" + std::string(a.value.v_sym->name) + "\")";
        case atomtype_dollar:
            return "D(" + std::to_string(a.value.v_long) + ")";
        case atomtype_dollsym:
            return "DS(\"" + std::string(a.value.v_sym->name) + "\")";
        case atomtype_semi:
            return ";";
        case atomtype_comma:
            return ",";
        // An atom of a type the tests do not expect still gets a visible text, so it makes the
        // comparison fail instead of vanishing from it.
        default:
            return "?" + std::to_string(a.type);
    }
}

// Builds a real atom from the expected token and hands it to the overload above, so both sides of
// a comparison are formatted by the same code.
std::string describe(const Tok &t)
{
    atom a{};
    a.type = t.type;
    if (t.type == atomtype_float)
        a.value.v_float = t.f;
    else if (t.type == atomtype_sym || t.type == atomtype_dollsym)
        a.value.v_sym = gensym(t.s.c_str());
    else
        a.value.v_long = t.l;
    return describe(a);
}

// Calls the lexer until it returns 0. The text pointer and pos are kept between calls, because
// each call goes on where the one before stopped.
std::vector<atom> lex(const std::string &text, long flags = 0)
{
    std::vector<char> buffer(READATOM_BUFSIZE);
    std::vector<atom> out;
    char *t = const_cast<char *>(text.c_str());
    atom_long pos = 0;
    atom a;
    while (readatom_flags(buffer.data(), &t, &pos, static_cast<atom_long>(text.size()), &a, flags)) {
        out.push_back(a);
        // A token takes at least one character, so "a;b" can give three at most; the loop gives up
        // at the fifth.
        if (out.size() > text.size() + 1) break;  // the lexer must always make progress
    }
    // Reaching 0 is not enough: pos must also stand at the end, which catches a lexer that stops
    // early or leaves trailing blanks unread. EXPECT is needed because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(pos, static_cast<atom_long>(text.size())) << "position at the end of: " << text;
    return out;
}

// Joins each list into one string, so a single comparison covers the number of tokens, their
// order, types and values.
void expectTokens(const std::string &text, const std::vector<Tok> &want, long flags = 0)
{
    const std::vector<atom> got = lex(text, flags);
    std::string g, w;
    for (const atom &a : got) g += describe(a) + " ";
    for (const Tok &t : want) w += describe(t) + " ";
    EXPECT_EQ(g, w) << "text: " << text << " flags " << flags;
    // EXPECT_EQ does not end the function, so lists of different lengths must leave here before
    // the loop indexes both.
    if (got.size() != want.size()) return;
    for (size_t i = 0; i < got.size(); ++i) {
        // The strings hold only six decimals of a float; this compares the full values.
        if (want[i].type == atomtype_float && got[i].type == atomtype_float) {
            EXPECT_DOUBLE_EQ(got[i].value.v_float, want[i].f) << text;
        }
    }
}

// The choice between the two lexers is a setting outside the fixture, so each test starts with the
// newer lexer and puts back what was set before it.
class AtomLexer : public ::testing::Test {
protected:
    void SetUp() override { previous_ = cmdlex_setoldreadatom(0); }
    void TearDown() override { cmdlex_setoldreadatom(previous_); }
    long previous_ = 0;
};

TEST_F(AtomLexer, NumbersAndSymbols)
{
    expectTokens("1 2.5 -3 0x1F .5 -.5 1. 1e5 - . 1.2.3 0X1F +5",
                 {I(1), F(2.5), I(-3), I(31), F(0.5), F(-0.5), F(1.0), S("1e5"), S("-"), S("."), S("1.2.3"),
                  S("0X1F"), S("+5")});
    struct Case {
        const char *text;
        Tok tok;
    };
    // One unfitting character makes the whole token a symbol, as in 12abc or 0xfg. Leading zeros
    // do not mean octal: 007 is 7. Whole numbers outside the 64-bit range stop at the nearest
    // limit, so 9223372036854775808 gives 9223372036854775807. The lowest value is written as a
    // subtraction because its digits alone do not fit a signed literal.
    const Case cases[] = {
        {"-0x1F", S("-0x1F")},
        {"0x", S("0x")},
        {"0xff", I(255)},
        {"0xfg", S("0xfg")},
        {"00x1", S("00x1")},
        {"12abc", S("12abc")},
        {"-", S("-")},
        {"-.", F(0.0)},
        {"007", I(7)},
        {"-0", I(0)},
        {"1-2", S("1-2")},
        {"abc", S("abc")},
        {"9223372036854775807", I(9223372036854775807LL)},
        {"999999999999999999", I(999999999999999999LL)},
        {"-999999999999999999", I(-999999999999999999LL)},
        {"1000000000000000000", I(1000000000000000000LL)},
        {"9223372036854775808", I(9223372036854775807LL)},
        {"-9223372036854775808", I(-9223372036854775807LL - 1)},
        {"-9223372036854775809", I(-9223372036854775807LL - 1)},
        {"0000000000000000000000042", I(42)},
        {"\xC3\xA9t\xC3\xA9", S("\xC3\xA9t\xC3\xA9")},
    };
    for (const Case &c : cases) expectTokens(c.text, {c.tok});
}

// The text with the byte 0xA0 is written in two pieces because a hex escape swallows every hex
// digit after it, and b is one.
TEST_F(AtomLexer, WhiteSpaceSeparatesAndEmptyTextGivesNothing)
{
    expectTokens(" \t\n\v\f\r", {});
    expectTokens("", {});
    expectTokens("  a\tb\r\nc  ", {S("a"), S("b"), S("c")});
    // A byte above 127 is never white space.
    expectTokens(
        "a\xA0"
        "b",
        {S("a\xA0"
           "b")});
}

// Makes one call instead of looping, to show that the very call that returns 0 has moved pos over
// all five blanks.
TEST_F(AtomLexer, WhiteSpaceOnlyMovesThePositionToTheEnd)
{
    std::vector<char> buffer(READATOM_BUFSIZE);
    std::string text = "   \n ";
    char *t = text.data();
    atom_long pos = 0;
    atom a;
    EXPECT_EQ(readatom(buffer.data(), &t, &pos, static_cast<atom_long>(text.size()), &a), 0);
    EXPECT_EQ(pos, static_cast<atom_long>(text.size()));
}

// Each flag turns one separator into an ordinary character and leaves the other working. Blanks
// around a separator are dropped, and neighbouring separators give no empty symbol between them.
TEST_F(AtomLexer, SeparatorsAndTheirFlags)
{
    expectTokens("a;b", {S("a"), SEMI, S("b")});
    expectTokens("a;b", {S("a;b")}, READATOM_SEMI_ORDINARY);
    expectTokens("a,b", {S("a"), COMMA, S("b")});
    expectTokens("a,b", {S("a,b")}, READATOM_COMMA_ORDINARY);
    expectTokens("a,b;c", {S("a,b;c")}, READATOM_COMMA_ORDINARY | READATOM_SEMI_ORDINARY);
    expectTokens("a,b;c", {S("a"), COMMA, S("b;c")}, READATOM_SEMI_ORDINARY);
    expectTokens("1, 2 ;3", {I(1), COMMA, I(2), SEMI, I(3)});
    expectTokens(";;,", {SEMI, SEMI, COMMA});
    expectTokens(";", {S(";")}, READATOM_SEMI_ORDINARY);
}

TEST_F(AtomLexer, QuotesAndBackslashes)
{
    struct Case {
        const char *text;
        std::vector<Tok> toks;
    };
    // Quotes are removed and join what they enclose to the text around them. They also keep digits
    // from becoming a number, while a backslash does not: "12" in quotes is a symbol, but \1 is
    // the number 1. An empty pair still gives a token, a backslash at the very end is dropped, and
    // an open quote runs to the end of the text.
    const Case cases[] = {
        {"a\\;b", {S("a;b")}},
        {"\"a;b c\"", {S("a;b c")}},
        {"ab\"c d\"ef", {S("abc def")}},
        {"\"12\"", {S("12")}},
        {"\"\"", {S("")}},
        {"\"\" x", {S(""), S("x")}},
        {"a\\ b", {S("a b")}},
        {"\\\\", {S("\\")}},
        {"\\\"x", {S("\"x")}},
        {"x\\", {S("x")}},
        {"\\1", {I(1)}},
        {"a\\,b,c", {S("a,b"), COMMA, S("c")}},
        {"\"a,b\";c", {S("a,b"), SEMI, S("c")}},
        {"\"tab\there\"", {S("tab\there")}},
        {"\"unclosed a b", {S("unclosed a b")}},
    };
    for (const Case &c : cases) expectTokens(c.text, c.toks);
}

TEST_F(AtomLexer, DollarArguments)
{
    struct Case {
        const char *text;
        Tok tok;
    };
    // A dollar symbol keeps its text without the sign, so $1a holds 1a. A backslash, a quote or a
    // letter before the sign leaves a plain symbol. The table also pins that $10 is a dollar
    // symbol while $12 stays plain.
    const Case cases[] = {
        {"$1", D(1)},      {"$0", D(0)},        {"$9", D(9)},        {"$1a", DS("1a")},
        {"$10", DS("10")}, {"$1-x", DS("1-x")}, {"$12", S("$12")},   {"$a", S("$a")},
        {"$", S("$")},     {"\\$1", S("$1")},   {"\"$1\"", S("$1")}, {"x$1", S("x$1")},
    };
    for (const Case &c : cases) expectTokens(c.text, {c.tok});
    expectTokens("$1;$2", {D(1), SEMI, D(2)});
}

TEST_F(AtomLexer, LongTokensSplitAt32767Characters)
{
    // 40000 characters come out as 32767 and the remaining 7233, with nothing lost between the
    // two.
    expectTokens(std::string(40000, 'w'), {S(std::string(32767, 'w')), S(std::string(7233, 'w'))});
    // The limit also cuts inside quotes; the rest is read by the next call.
    std::string quoted = "\"" + std::string(32767, 'q') + "\"";
    const std::vector<atom> got = lex(quoted);
    // Must be an ASSERT, since the next lines index the first element.
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].type, atomtype_sym);
    EXPECT_EQ(std::strlen(got[0].value.v_sym->name), 32767u);
}

// The fixture has set 0, so each call must return what the call before it put in: 0, 1, 1, 0.
TEST_F(AtomLexer, SwitchReturnsThePreviousSetting)
{
    EXPECT_EQ(cmdlex_setoldreadatom(1), 0);
    EXPECT_EQ(cmdlex_setoldreadatom(1), 1);
    EXPECT_EQ(cmdlex_setoldreadatom(0), 1);
    EXPECT_EQ(cmdlex_setoldreadatom(0), 0);
}

TEST_F(AtomLexer, OldLexerDifferences)
{
    cmdlex_setoldreadatom(1);
    struct Case {
        const char *text;
        std::vector<Tok> toks;
    };
    // Here quotes are removed only when they enclose a blank: "a b" loses them, "abc" and "12"
    // keep them. A separator cuts even inside quotes, and a quote standing right before one turns
    // into a space, so ab",c starts with the symbol "ab ".
    const Case cases[] = {
        {"\"12\"", {S("\"12\"")}},
        {"\"abc\"", {S("\"abc\"")}},
        {"\"a b\"", {S("a b")}},
        {"x\"1 2\"y", {S("x1 2y")}},
        {"\"a;b\"", {S("\"a"), SEMI, S("b\"")}},
        {"a;b", {S("a"), SEMI, S("b")}},
        {"a,b", {S("a"), COMMA, S("b")}},
        {"\";", {S(" "), SEMI}},
        {"ab\",c", {S("ab "), COMMA, S("c")}},
        {"\"$1 \"", {S("$1 ")}},
        {"$1", {D(1)}},
        {"a\\;b", {S("a;b")}},
        {"1 2.5 -3 0x1F", {I(1), F(2.5), I(-3), I(31)}},
    };
    for (const Case &c : cases) expectTokens(c.text, c.toks);
    // Flags do not reach the old lexer.
    expectTokens("a;b", {S("a"), SEMI, S("b")}, READATOM_SEMI_ORDINARY);
    expectTokens(std::string(40000, 'o'), {S(std::string(32767, 'o')), S(std::string(7233, 'o'))});
}

// Each call spoils one argument and leaves the others usable, so a 0 can be put down to that
// argument alone.
TEST_F(AtomLexer, RefusesNullArguments)
{
    std::vector<char> buffer(READATOM_BUFSIZE);
    std::string text = "a";
    char *t = text.data();
    // Covers a valid address that holds a null text pointer, a different case from passing no
    // address.
    char *none = nullptr;
    atom_long pos = 0;
    atom a;
    EXPECT_EQ(readatom(nullptr, &t, &pos, 1, &a), 0);
    EXPECT_EQ(readatom(buffer.data(), nullptr, &pos, 1, &a), 0);
    EXPECT_EQ(readatom(buffer.data(), &none, &pos, 1, &a), 0);
    EXPECT_EQ(readatom(buffer.data(), &t, nullptr, 1, &a), 0);
    EXPECT_EQ(readatom(buffer.data(), &t, &pos, 1, nullptr), 0);
    // A position beyond the size of 1 is refused in the same way.
    pos = 5;
    EXPECT_EQ(readatom(buffer.data(), &t, &pos, 1, &a), 0);
}

TEST_F(AtomLexer, TextToAtomsReadsEveryLexeme)
{
    atom atoms[16];
    // Starts at -1 so that a count which is never written cannot pass for a real one.
    short count = -1;
    text_toatoms("set 1 2.5 foo; bar, $1", &count, atoms);
    ASSERT_EQ(count, 8);
    // gensym gives the same symbol for the same name, so comparing pointers is enough.
    EXPECT_EQ(atoms[0].value.v_sym, gensym("set"));
    EXPECT_EQ(atoms[1].value.v_long, 1);
    EXPECT_DOUBLE_EQ(atoms[2].value.v_float, 2.5);
    EXPECT_EQ(atoms[3].value.v_sym, gensym("foo"));
    EXPECT_EQ(atoms[4].type, atomtype_semi);
    EXPECT_EQ(atoms[5].value.v_sym, gensym("bar"));
    EXPECT_EQ(atoms[6].type, atomtype_comma);
    EXPECT_EQ(atoms[7].type, atomtype_dollar);
    count = -1;
    // The second spelling of the function is tried on blanks only, where the count must be written
    // as 0 and not left at -1.
    textToAtoms("  ", &count, atoms);
    EXPECT_EQ(count, 0);
}

}  // namespace
