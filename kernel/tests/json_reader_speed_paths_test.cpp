// Tests of the JSON reader's quick ways through common tokens: strings taken whole from
// the text, keys looked up from the text, numbers converted in place, and the blanks,
// colons and commas between them. Each case sits at an edge where the quick way has to
// hand over to the character tables (an escape or control character after a long plain
// run, a 16-byte boundary, bytes of 0x80 and more, a number cut by the end of the text
// or by a skipped character) and must give the atoms and error texts the tables give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "symbol_context_fixture.h"
#include "test_json.h"

namespace {

using ruvtest::tree;

// The tree of the parsed text, or "error: " and the reader's error text.
std::string outcome(const std::string &text)
{
    jsonreader *r = jsonreader_new();
    atom value{};
    const long err = jsonreader_parse_len(r, text.data(), static_cast<long>(text.size()), &value);
    char message[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text.data(), message);
    object_free(r);
    if (err != 0) {
        EXPECT_EQ(value.type, atomtype_none) << "nothing is handed out on failure";
        return std::string("error: ") + message;
    }
    std::string t = tree(value);
    if (value.type == atomtype_obj) object_free(value.value.v_obj);
    return t;
}

struct Case {
    std::string text;
    std::string expected;
};

void run_cases(const Case *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(outcome(cases[i].text), cases[i].expected) << "text: " << cases[i].text;
}

const std::string a15(15, 'a'), a16(16, 'a'), a17(17, 'a'), a40(40, 'a');

TEST(JsonReaderSpeedPaths, StringsAroundTheirPlainRuns)
{
    const Case cases[] = {
        // The closing quote on either side of a 16-byte block.
        {"[\"" + a15 + "\"]", "[S\"" + a15 + "\"]"},
        {"[\"" + a16 + "\"]", "[S\"" + a16 + "\"]"},
        {"[\"" + a17 + "\", \"" + a16 + a16 + "\"]", "[S\"" + a17 + "\" S\"" + a16 + a16 + "\"]"},
        // An escape, a control character or a UTF-8 character right after a long plain run.
        {"[\"" + a40 + "\\nb\"]", "[S\"" + a40 + "\nb\"]"},
        {"[\"" + a16 + "\\\"\"]", "[S\"" + a16 + "\"\"]"},
        {"[\"" + a15 + "\\u00e9\"]", "[S\"" + a15 + "\xc3\xa9\"]"},
        {"[\"" + a16 + "\x01" "b\"]", "[S\"" + a16 + "b\"]"},
        {"[\"" + a17 + "\xc3\xa9\xe2\x82\xac\"]", "[S\"" + a17 + "\xc3\xa9\xe2\x82\xac\"]"},
        {"[\"" + a16 + "\xf0\x9f\x98\x80" + a16 + "\"]", "[S\"" + a16 + "\xf0\x9f\x98\x80" + a16 + "\"]"},
        // Plain strings still become the special atoms.
        {"[\";\", \",\", \"$3\", \"$3" + a16 + "\"]", "[; , D3 DS\"3" + a16 + "\"]"},
        {"{\"\": \"\"}", "{:S\"\"}"},
        // Faults found after a long run keep the tables' position and text.
        {"[\"" + a16 + "\tb\"]",
         "error: parsing string, possible missing quote: line=1, char=" + std::to_string(16 + 4) + ", text='...[\"" +
             a16 + " '"},
        {"[\"" + a16 + "\xe9\"]", "error: parsing string, invalid UTF-8: line=1, char=20, text='...[\"" + a16 + "?'"},
        {"[\"" + a16 + "\xed\xa0\x80\"]",
         "error: parsing string, invalid UTF-8: line=1, char=20, text='...[\"" + a16 + "?'"},
        {"[\"" + a16 + "\xc2\xa0\"]", "[S\"" + a16 + "\xc2\xa0\"]"},
        {"[\"abc", "error: parsing string, possible missing quote: line=1, char=7, text='...[\"abc'"},
        {"[\"" + a16 + "\\", "error: parsing string, possible missing quote: line=1, char=21, text='...[\"" + a16 + "\\'"},
    };
    run_cases(cases, std::size(cases));
}

TEST(JsonReaderSpeedPaths, KeysFromTheText)
{
    const Case cases[] = {
        {"{\"caf\xc3\xa9\": 1, \"caf\xc3\xa9\": 2}", "{caf\xc3\xa9:I2}"},
        {"{\"\xe2\x82\xac" + a16 + "\": \"x\"}", "{\xe2\x82\xac" + a16 + ":S\"x\"}"},
        // Keys that differ in one byte at each place the look-up compares.
        {"{\"ab\":1,\"ac\":2,\"bb\":3,\"ab\":4}", "{ab:I4,ac:I2,bb:I3}"},
        {"{\"abcde\":1,\"abXde\":2,\"abcdX\":3,\"abcde\":4}", "{abcde:I4,abXde:I2,abcdX:I3}"},
        {"{\"abcdefgh\":1,\"abcdefgi\":2,\"abcdefghij\":3,\"abcdefgzij\":4,\"abcdefghij\":5}",
         "{abcdefgh:I1,abcdefgi:I2,abcdefghij:I5,abcdefgzij:I4}"},
        // Keys at the place of a key met before: in another order, shorter, longer, escaped,
        // or cut by the end of the text.
        {"[{\"ab\": 1, \"cd\": 2}, {\"ab\": 3, \"c\": 4}, {\"ab\": 5, \"cde\": 6}, {\"ab\": 7, \"c\\u0064\": "
         "8}, "
         "{\"cd\": 9, \"ab\": 10}]",
         "[{ab:I1,cd:I2} {ab:I3,c:I4} {ab:I5,cde:I6} {ab:I7,cd:I8} {cd:I9,ab:I10}]"},
        {"[{\"ab\": 1, \"cd\": 2}, {\"ab\": 3, \"cd",
         "error: parsing key, possible missing quote: line=1, char=36, text='...[{\"ab\": 1, \"cd\": 2}, "
         "{\"ab\": 3, \"cd'"},
        {"{\"a\": {\"b\": 1}, \"b\": {\"b\": 2}, \"c\": {\"a\": 3, \"b\": {\"b\": \"x\"}}}",
         "{a:{b:I1},b:{b:I2},c:{a:I3,b:{b:S\"x\"}}}"},
        // A key written with an escape is the same key as its plain spelling; one cut by a
        // zero byte is its part before it.
        {"{\"k\\u0065y\": 1, \"key\": 2}", "{key:I2}"},
        {"{\"a\\u0000b\": 1, \"a\\u0000b\": 2, \"a\": 3}", "{a:I3}"},
        {"{\"a\"\t:\r\n1, \"b\"\x01:\x01 2 ,\"c\" :[1 ,2]}", "{a:I1,b:I2,c:[I1 I2]}"},
        {"{\"caf\xe9\": 1}", "error: parsing string, invalid UTF-8: line=1, char=7, text='...{\"caf?'"},
        {"{\"abc", "error: parsing key, possible missing quote: line=1, char=7, text='...{\"abc'"},
        {"{\"a\" \"b\"}", "error: ':' character expected after key: line=1, char=7, text='...{\"a\" \"'"},
        {"{\"a\":\"x\"]",
         "error: ',' or '}' character expected after value for key 'a': line=1, char=10, "
         "text='...{\"a\":\"x\"]'"},
        // The key named is the one read last, also once an inner object has closed.
        {"{\"a\":{\"b\":1} x}",
         "error: ',' or '}' character expected after value for key 'b': line=1, char=15, "
         "text='...{\"a\":{\"b\":1} x'"},
        {"{\"a\":1, \"b\"",
         "error: ':' character expected after key: line=1, char=13, text='...{\"a\":1, \"b\"'"},
        {"{\"a\":1, \"b\":",
         "error: value expected for key 'b': line=1, char=14, text='...{\"a\":1, \"b\":'"},
    };
    run_cases(cases, std::size(cases));
}

TEST(JsonReaderSpeedPaths, NumbersConvertedInPlace)
{
    const Case cases[] = {
        {"[9223372036854775807, -9223372036854775808, 9223372036854775808]",
         "[I9223372036854775807 I-9223372036854775808 F9.2233720368547758e+18]"},
        // On either side of the digits a short conversion takes.
        {"[1234567.89012345, 1234567.890123456, 0.30000000000000004, -0.0, 0.]",
         "[F1234567.89012345 F1234567.890123456 F0.30000000000000004 F-0 F0]"},
        // Digits beyond what a double holds exactly must not be rounded twice.
        {"[95142426273599.37, 827.37886539498228]", "[F95142426273599.375 F827.37886539498231]"},
        {"[1e308, 1e309, -1e309, 1e-400, 4.9e-324]", "[F1e+308 Finf F-inf F0 F4.9406564584124654e-324]"},
        // A character of no class inside or after a number is skipped; a stray 0xA0 is a blank.
        {"[1\x01" "2, 3\x01 ,4\xa0]", "[I12 I3 I4]"},
        {"{\"n\":-1.5e+2\x01}", "{n:F-150}"},
        // A number cut by the end of the text is complete, the document is not.
        {"[1", "error: ',' or ']' character expected in array: line=1, char=4, text='...[1'"},
        {"{\"n\":1.5e-3", "error: ',' or '}' character expected after value for key 'n': line=1, char=13, text='...{\"n\":1.5e-3'"},
        {"[1e", "error: parsing number: line=1, char=5, text='...[1e'"},
        {"[0e1]", "error: parsing number: line=1, char=4, text='...[0e'"},
        {"[1.5x]", "error: parsing number: line=1, char=6, text='...[1.5x'"},
        {"[12}", "error: ',' or ']' character expected in array: line=1, char=5, text='...[12}'"},
        {"{\"n\":12]", "error: ',' or '}' character expected after value for key 'n': line=1, char=9, text='...{\"n\":12]'"},
    };
    run_cases(cases, std::size(cases));
}

// Runs of blanks of every length up to well past a 16-byte block, between every kind
// of token and at the end of the text: the same atoms, and errors placed after them.
TEST(JsonReaderSpeedPaths, BlankRunsOfEveryLength)
{
    const std::string mixed = " \t\r\n\n  \t\t\t";
    // The tables skip control characters wherever they come, blanks or not.
    const std::string controls = " \x01\t\x1f\n\x02  \r\n\x0b\t\x7f";
    const std::string flat = " \t  \t";
    auto cycled = [](const std::string &pattern, size_t k) {
        std::string b;
        for (size_t i = 0; i < k; ++i) b += pattern[i % pattern.size()];
        return b;
    };
    const std::string error_start = "error: value expected in array, possible extra comma or missing ']': line=1, char=";
    for (size_t k = 0; k <= 40; ++k) {
        const std::string b = cycled(mixed, k);
        SCOPED_TRACE("blanks: " + std::to_string(k));
        EXPECT_EQ(outcome(b + "[" + b + "1," + b + "\"s\"" + b + "," + b + "{" + b + "\"a\"" + b + ":" + b + "3" + b +
                          "}" + b + "," + b + "[" + b + "]" + b + "]" + b),
                  "[I1 S\"s\" {a:I3} []]");
        const std::string c = cycled(controls.substr(0, controls.size() - 1), k);
        EXPECT_EQ(outcome(c + "[" + c + "1," + c + "\"s\"" + c + "," + c + "{" + c + "\"a\"" + c + ":" + c + "3" + c +
                          "}" + c + "," + c + "[" + c + "]" + c + "]" + c),
                  "[I1 S\"s\" {a:I3} []]");
        // A stray 0xA0 is white to the tables, wherever it comes in a run; a DEL is not.
        EXPECT_EQ(outcome("[1," + b + "\xa0" + b + "2]"), "[I1 I2]");
        const std::string what = error_start.substr(0, error_start.find(": line="));
        EXPECT_EQ(outcome("[1," + b + "\x7f" + "2]").substr(0, what.size()), what);
        // A blank run cut by the end of the text leaves the document unfinished there.
        EXPECT_EQ(outcome("[1," + cycled(flat, k)),
                  error_start + std::to_string(5 + k) + ", text='...[1," + (k ? " " : "") + "'");
        EXPECT_EQ(outcome("[1," + cycled(flat, k) + "x]"),
                  error_start + std::to_string(5 + k) + ", text='...[1," + (k ? " " : "") + "x'");
    }
}

// Keys are remembered from one parse to the next on a thread; the symbol is still the
// one the symbol table gives now, also for names the local-name context rewrites.
class JsonReaderKeyCache : public ruvtest::SymbolContextFixture {};

TEST_F(JsonReaderKeyCache, KeysFromEarlierParsesAndLocalNames)
{
    std::string flat = "{";
    for (int i = 0; i < 3000; ++i) flat += (i ? ",\"cache_key_" : "\"cache_key_") + std::to_string(i) + "\":1";
    flat += "}";
    for (int round = 0; round < 2; ++round) {
        dictionary *d = ruvtest::dictionary_from_json(flat.c_str());
        ASSERT_NE(d, nullptr);
        long n = 0;
        symbol **keys = nullptr;
        ASSERT_EQ(dictionary_getkeys_ordered(d, &n, &keys), 0);
        ASSERT_EQ(n, 3000);
        for (long i = 0; i < n; ++i)
            ASSERT_EQ(keys[i], gensym(("cache_key_" + std::to_string(i)).c_str())) << "round " << round;
        dictionary_freekeys(d, n, keys);
        object_free(d);
    }

    const char *text = "{\"---local\":1}";
    dictionary *plain = ruvtest::dictionary_from_json(text);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dictionary_hasentry(plain, gensym("---local")), 1);
    object_free(plain);
    utils_setcontext(7);
    utils_usecontext(1);
    dictionary *local = ruvtest::dictionary_from_json(text);
    ASSERT_NE(local, nullptr);
    long n = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(local, &n, &keys), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(keys[0]->name, "007local");
    dictionary_freekeys(local, n, keys);
    object_free(local);
}

}  // namespace
