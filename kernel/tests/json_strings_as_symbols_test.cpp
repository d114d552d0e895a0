// Reading JSON with its string values made symbols at once: the same answer, error and
// tree as the ordinary reading once each string object of that reading is made the
// symbol a getter makes of it, a local name ("---...") left a string object; and a file
// read so gives the same getters' answers as dictionary_read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "symbol_context_fixture.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using ruvtest::parse;
using ruvtest::Parsed;
using ruvtest::symbolise;
using ruvtest::tree;

Parsed parse_symbols(const std::string &text)
{
    return parse(text, jsonreader_parse_symbols);
}

void free_value(Parsed &p)
{
    if (p.result == 0 && p.value.type == atomtype_obj) object_free(p.value.value.v_obj);
}

// Both readings of the text, compared.
void compare_readings(const std::string &text)
{
    Parsed plain = parse(text);
    Parsed symbols = parse_symbols(text);
    EXPECT_EQ(symbols.result, plain.result);
    EXPECT_EQ(symbols.error, plain.error);
    if (plain.result == 0 && symbols.result == 0) {
        symbolise(plain.value);
        EXPECT_EQ(tree(symbols.value), tree(plain.value));
    } else {
        EXPECT_EQ(symbols.value.type, atomtype_none) << "nothing is handed out on failure";
    }
    free_value(plain);
    free_value(symbols);
}

TEST(JsonStringsAsSymbols, ReadsAsTheOrdinaryReadingWithItsStringsMadeSymbols)
{
    const std::string texts[] = {
        R"({"id": "alignmentguide", "label": "Alignment Guide", "oncolor": [0.1, 0.2, 0.3, 1.0]})",
        // Strings in arrays, nested objects, and repeated texts.
        R"({"menus": [{"id": "File", "commands": ["new", "-", "open", "new"]}], "x": {"y": ["a", ["b", "a"]]}})",
        // Escapes: quotes, a character, a surrogate pair, a lone high surrogate, a zero
        // byte that ends the string.
        R"({"a": "q\"uote\\", "b": "\u00e9t\u00e9", "c": "\ud83d\ude00", "d": "x\ud800y", "e": "cut\u0000off"})",
        // The empty string, the marks and the dollar forms, plain and escaped.
        R"({"a": "", "b": ";", "c": ",", "d": "$1", "e": "$1x", "f": "\u003b", "g": "\u002c", "h": "\u00241"})",
        // Local names stay string objects; more dashes or fewer do not.
        R"({"a": "---local", "b": "---", "c": "----four", "d": "--two", "e": ["---x", "y---"]})",
        // Numbers and words beside strings, and strings that read as numbers.
        R"({"a": "1", "b": 1, "c": "1.5", "d": true, "e": null, "f": ["2", 2, "false"]})",
        // A top-level array and a top-level string.
        R"(["a", {"b": "c"}, "a"])",
        R"("just text")",
        // Keys given twice.
        R"({"k": "first", "k": "second"})",
        // Long strings, past the reader's first token room.
        "{\"long\": \"" + std::string(3000, 'x') + "\", \"escaped\": \"" + std::string(3000, 'y') + "\\n\"}",
        // Errors inside and after strings: the same answer and error text.
        R"({"a": "unterminated)",
        R"({"a": "bad \x escape"})",
        R"({"a": "x", "b" "y"})",
        R"({"a": ["x", "y"})",
        "{\"a\": \"\xff\"}",
        "{\"a\": \"ctrl\x01\"}",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        compare_readings(text);
    }
}

TEST(JsonStringsAsSymbols, SeedTextsReadAsTheOrdinaryReading)
{
    const std::filesystem::path corpus = std::filesystem::path(RUV_SOURCE_DIR) / "fuzz/corpus/json_reader";
    long read = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        SCOPED_TRACE(entry.path().string());
        compare_readings(bytes.str());
        ++read;
    }
    EXPECT_GT(read, 0);
}

// Strings and keys of every short length, across sixteen and thirty-two bytes and ending
// on either side of sixteen bytes before the end of the text: each symbol is the
// string's text, not a byte more.
TEST(JsonStringsAsSymbols, ShortStringsAndKeysNearTheEndOfTheText)
{
    const std::string tail = " \n\t                    ";
    for (size_t len = 0; len <= 40; ++len) {
        std::string text;
        for (size_t i = 0; i < len; ++i) text += static_cast<char>('a' + i % 26);
        const std::string key = "kq" + text;
        for (const std::string &after : {std::string(), tail}) {
            SCOPED_TRACE("length " + std::to_string(len) + (after.empty() ? ", at the end" : ", then blanks"));
            const std::string doc = "{\"" + key + "\": [\"" + text + "\", \"$3" + text + "\"]}" + after;
            compare_readings(doc);
            compare_readings("[\"" + text + "\"]" + after);
            compare_readings("{\"" + key + "\":1}" + after);
            Parsed p = parse_symbols(doc);
            ASSERT_EQ(p.result, 0);
            auto *d = static_cast<dictionary *>(p.value.value.v_obj);
            long n = 0;
            atom *values = nullptr;
            ASSERT_EQ(dictionary_getatoms(d, gensym(key.c_str()), &n, &values), RUV_ERR_NONE);
            ASSERT_EQ(n, 2);
            EXPECT_EQ(atom_getsym(values), gensym(text.c_str()));
            if (len == 0) {
                EXPECT_EQ(values[1].type, atomtype_dollar);
                EXPECT_EQ(values[1].value.v_long, 3);
            } else {
                EXPECT_EQ(values[1].type, atomtype_dollsym);
                EXPECT_EQ(values[1].value.v_sym, gensym(("3" + text).c_str()));
            }
            free_value(p);
        }
    }
}

// Values met again within a document, spelt plainly or with escapes, cut by a zero
// byte, local names among them, and more of them than a document's recent values
// hold: each is the symbol of its own text.
TEST(JsonStringsAsSymbols, RepeatedValues)
{
    const char *texts[] = {
        R"(["ab", "ab", "a\u0000b", "a\u0000b", "a", "ab", "a\u0062", "", "", "a\u0000"])",
        R"({"x": "\u00e9t\u00e9", "y": "\u00c3\u00a9", "z": "\u00e9t\u00e9", "w": "été"})",
        R"(["---a", "---a", "a", "---a", "$1", "$1", "$1x", "$1x", ";", ";", ",", ","])",
        R"(["\ud83d\ude00", "\ud83d\ude00", "\ud83d", "\ud83d"])",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        compare_readings(text);
    }
    std::string many = "[";
    for (int i = 0; i < 3000; ++i) many += (i ? ",\"value " : "\"value ") + std::to_string(i * 7 % 701) + "\"";
    many += "]";
    compare_readings(many);
    Parsed p = parse_symbols(many);
    ASSERT_EQ(p.result, 0);
    auto *a = static_cast<atomarray *>(p.value.value.v_obj);
    long n = 0;
    atom *values = nullptr;
    atomarray_getatoms(a, &n, &values);
    ASSERT_EQ(n, 3000);
    for (long i = 0; i < n; ++i)
        ASSERT_EQ(atom_getsym(values + i), gensym(("value " + std::to_string(i * 7 % 701)).c_str())) << i;
    free_value(p);
}

// A local name's symbol is the one of the context it is read in, as with the ordinary
// reading: the string object waits for the getter.
class JsonStringsAsSymbolsContext : public ruvtest::SymbolContextFixture {};

TEST_F(JsonStringsAsSymbolsContext, LocalNamesAreLeftToTheContextTheyAreReadIn)
{
    Parsed p = parse_symbols(R"({"name": "---pan", "plain": "pan"})");
    ASSERT_EQ(p.result, 0);
    auto *d = static_cast<dictionary *>(p.value.value.v_obj);
    utils_setcontext(7);
    utils_usecontext(1);
    symbol *name = nullptr, *plain = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("name"), &name), RUV_ERR_NONE);
    EXPECT_EQ(dictionary_getsym(d, gensym("plain"), &plain), RUV_ERR_NONE);
    utils_usecontext(0);
    EXPECT_STREQ(name->name, "007pan");
    EXPECT_STREQ(plain->name, "pan");
    object_free(d);
}

// The getters answer of the file read so what they answer of dictionary_read's, and
// a file that cannot be read or parsed gives the same answer.
TEST(JsonStringsAsSymbols, FileGettersAnswerAsOfTheOrdinaryReading)
{
    const std::filesystem::path root = std::filesystem::path(getenv("HOME")) / "json_symbols";
    std::filesystem::create_directories(root);
    const short path = ruvtest::folder_id(root);
    ASSERT_NE(path, 0);
    ruvtest::write_file(root / "theme.json",
                        R"({"colors": [{"id": "a", "label": "Label A", "oncolor": ["x", 1, "y"]}],
                            "name": "n", "number": "12", "cut": "p\u0000q"})");
    ruvtest::write_file(root / "broken.json", R"({"colors": [{"id": "a"})");
    dictionary *plain = nullptr, *symbols = nullptr;
    ASSERT_EQ(dictionary_read("theme.json", path, &plain), 0);
    ASSERT_EQ(dictionary_read_symbols("theme.json", path, &symbols), 0);
    auto same_answers = [](dictionary *a, dictionary *b, const char *key) {
        SCOPED_TRACE(key);
        const char *ta = nullptr, *tb = nullptr;
        EXPECT_EQ(dictionary_getstring(b, gensym(key), &tb), dictionary_getstring(a, gensym(key), &ta));
        EXPECT_STREQ(tb, ta);
        atom_long la = -1, lb = -2;
        EXPECT_EQ(dictionary_getlong(b, gensym(key), &lb), dictionary_getlong(a, gensym(key), &la));
        EXPECT_EQ(lb, la);
        symbol *sa = nullptr, *sb = nullptr;
        EXPECT_EQ(dictionary_getsym(b, gensym(key), &sb), dictionary_getsym(a, gensym(key), &sa));
        EXPECT_EQ(sb, sa);
        long na = 0, nb = 0;
        atom *va = nullptr, *vb = nullptr;
        EXPECT_EQ(dictionary_getatoms(b, gensym(key), &nb, &vb), dictionary_getatoms(a, gensym(key), &na, &va));
        ASSERT_EQ(nb, na);
        for (long i = 0; i < na; ++i) EXPECT_EQ(tree(vb[i]), tree(va[i])) << i;
    };
    for (const char *key : {"name", "number", "cut"}) same_answers(plain, symbols, key);
    object *ca = nullptr, *cb = nullptr;
    ASSERT_EQ(dictionary_getatomarray(plain, gensym("colors"), &ca), RUV_ERR_NONE);
    ASSERT_EQ(dictionary_getatomarray(symbols, gensym("colors"), &cb), RUV_ERR_NONE);
    auto *ea = static_cast<dictionary *>(atom_getobj(reinterpret_cast<atomarray *>(ca)->av));
    auto *eb = static_cast<dictionary *>(atom_getobj(reinterpret_cast<atomarray *>(cb)->av));
    for (const char *key : {"id", "label", "oncolor"}) same_answers(ea, eb, key);
    object_free(plain);
    object_free(symbols);

    dictionary *none = nullptr;
    EXPECT_EQ(dictionary_read_symbols("broken.json", path, &none), dictionary_read("broken.json", path, &plain));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(dictionary_read_symbols("missing.json", path, &none), dictionary_read("missing.json", path, &plain));
    EXPECT_EQ(none, nullptr);
}

}  // namespace
