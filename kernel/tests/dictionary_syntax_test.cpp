// Tests of the dictionary syntax: text and atoms read into dictionaries (a table of
// cases compared as compact JSON), strings with quotes and backslashes, numbers and
// what only looks like one, braces that do not balance, dictionaries written back as
// atoms, round trips, and the forms of the "parse" messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/compression.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "test_json.h"

namespace {

using ruvtest::along;
using ruvtest::asym;
using ruvtest::json_text;

// The JSON text of a dictionary without the white space outside strings.
std::string compact(dictionary *d)
{
    // White space is dropped only outside strings, so the expected JSON in the tests can be
    // written without regard to the writer's line breaks and indentation, while a value such as
    // "hello world" keeps its space.
    const std::string text = json_text(d);
    std::string out;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
            out += c;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// Owns one dictionary and frees it on scope exit, also when an ASSERT leaves the test early. The
// tests pass &d.d as the out pointer, so whatever the call stores there is what gets freed.
// Copying is deleted because two owners would free the same dictionary twice.
struct Dict {
    dictionary *d = nullptr;
    ~Dict()
    {
        if (d) object_free(d);
    }
    Dict() = default;
    explicit Dict(dictionary *x) : d(x) {}
    Dict(const Dict &) = delete;
    Dict &operator=(const Dict &) = delete;
};

// Joins atoms with single spaces for comparison. Floats get an "F" prefix, so the float 1 reads
// F1.000000 and cannot pass for the long 1. Symbols are not marked: a symbol named 1 and the long
// 1 give the same text.
std::string atoms_text(long n, const atom *av)
{
    std::string s;
    for (long i = 0; i < n; ++i) {
        if (i) s += ' ';
        switch (av[i].type) {
            case atomtype_long:
                s += std::to_string(av[i].value.v_long);
                break;
            case atomtype_float:
                s += "F" + std::to_string(av[i].value.v_float);
                break;
            case atomtype_sym:
                s += av[i].value.v_sym->name;
                break;
            default:
                s += "?";
        }
    }
    return s;
}

}  // namespace

TEST(DictionarySyntax, TextToDictionary)
{
    struct Case {
        const char *text;
        const char *json;
    };
    // A word followed by a colon is a key, and what stands before the next key is its value;
    // several values make an array. In "a : b : 2" b is itself a key, which leaves a without a
    // value, and it gets "*". Words such as 007, 1e5 and a lone minus stay strings, as does a
    // quoted "1". The "(dictionary)" case uses an ordinary literal because )" would end a raw
    // string early.
    const std::vector<Case> cases = {
        {"a : 1 b : hello c : 1.5 2 x", R"({"a":1,"b":"hello","c":[1.5,2,"x"]})"},
        {"a : { b : 2 } c : 3", R"({"a":{"b":2},"c":3})"},
        {"a : b : 2", R"({"a":"*","b":2})"},
        {"a : \"hello world\"", R"({"a":"hello world"})"},
        {"v : -5 m : - e : 1e5", R"({"v":-5,"m":"-","e":"1e5"})"},
        {"q : say\"hi\"", R"({"q":"say\"hi\""})"},
        {"p : back\\slash", R"({"p":"back\\slash"})"},
        {"t : \"in \\\"quotes\\\"\"", R"({"t":"in \"quotes\""})"},
        {"n : 007 z : 0", R"({"n":"007","z":0})"},
        {"k:v w:{x:1}", R"({"k":"v","w":{"x":1}})"},
        {"a : { }", R"({"a":{}})"},
        {"a : { b : 1 } { c : 2 } 3", R"({"a":[{"b":1},{"c":2},3]})"},
        {"a : x { c : 2 }", R"({"a":["x",{"c":2}]})"},
        {"a : { no pairs }", "{\"a\":\"(dictionary)\"}"},
        {"a : { b : { c : 1 } } d : 2", R"({"a":{"b":{"c":1}},"d":2})"},
        {"\"a b\" : 1", R"({"a b":1})"},
        {"x : \"a:b{c}\"", R"({"x":"a:b{c}"})"},
        {"s : \"1\" r : \"\"", R"({"s":"1","r":""})"},
        {"a : 1\n\tb : 2\r\n", R"({"a":1,"b":2})"},
        {"m : caf\x8e", "{\"m\":\"caf\xc3\xa9\"}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ConsoleCapture cap;
        // Declared inside the loop, so every case starts with a null pointer and frees its own
        // result.
        Dict d;
        ASSERT_EQ(dictobj_dictionaryfromstring(&d.d, c.text, 0, nullptr), 0);
        ASSERT_NE(d.d, nullptr);
        // The comparison is of text, so it also fixes the order of the keys and whether a value is
        // a number or a string.
        EXPECT_EQ(compact(d.d), c.json);
        EXPECT_TRUE(cap.texts().empty());
    }
}

TEST(DictionarySyntax, NumbersWithAFullStopAtEitherEndAreFloats)
{
    Dict d;
    ASSERT_EQ(dictobj_dictionaryfromstring(&d.d, "f : 5. g : .5 h : -.25", 0, nullptr), 0);
    for (auto [key, value] :
         std::vector<std::pair<const char *, double>>{{"f", 5.0}, {"g", 0.5}, {"h", -0.25}}) {
        // The atom is read directly, so that its type is checked as well as its value. The three
        // values are exact in binary.
        atom a{};
        ASSERT_EQ(dictionary_getatom(d.d, gensym(key), &a), 0);
        EXPECT_EQ(a.type, atomtype_float) << key;
        EXPECT_DOUBLE_EQ(a.value.v_float, value) << key;
    }
}

TEST(DictionarySyntax, WhatGivesNoDictionary)
{
    struct Case {
        const char *text;
        std::vector<std::string> errors;
    };
    // The 600 opening braces are matched by 600 closing ones, so the depth is the only thing wrong
    // with this text and the balance message cannot appear instead.
    std::string nested = "a : ";
    for (int i = 0; i < 600; ++i) nested += "{ k : ";
    nested += "1";
    for (int i = 0; i < 600; ++i) nested += " }";
    // The table keeps only the pointer from nested.c_str(), so nested must not change or go out of
    // scope while the cases run. "a : } b : {" has as many closing braces as opening ones, but in
    // the wrong order, so comparing totals would not catch it.
    const std::vector<Case> cases = {
        {"no colon here", {}},
        {"", {}},
        {"a : { b : 1", {"dictionary syntax: unbalanced braces"}},
        {"a : } b : {", {"dictionary syntax: unbalanced braces"}},
        {"a : { b : 1 } }", {"dictionary syntax: unbalanced braces"}},
        {nested.c_str(), {"dictionary syntax: sub-dictionaries nested too deeply"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ConsoleCapture cap;
        Dict d;
        d.d = dictionary_new();  // an old dictionary in the out pointer is freed
        EXPECT_EQ(dictobj_dictionaryfromstring(&d.d, c.text, 0, nullptr), -1);
        // The old dictionary is gone by now, so the pointer must be null: a stale one would be
        // freed again by the destructor of Dict.
        EXPECT_EQ(d.d, nullptr);
        // Text without any pair also returns -1 but reports nothing, hence the empty lists; only
        // broken braces and excess depth give a message.
        EXPECT_EQ(cap.texts(1), c.errors);
    }

    // With an error buffer the message goes there instead of the console.
    ConsoleCapture cap;
    char err[DICTOBJ_ERRORSTRING_SIZE];
    dictionary *d = nullptr;
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, "a : {", 0, err), -1);
    EXPECT_STREQ(err, "dictionary syntax: unbalanced braces");
    EXPECT_TRUE(cap.texts().empty());
    // A missing out pointer has its own result, -2, distinct from the -1 for text that gives no
    // dictionary.
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "a : 1", 0, nullptr), -2);
}

TEST(DictionarySyntax, JsonTextAndItsErrors)
{
    Dict d;
    ASSERT_EQ(dictobj_dictionaryfromstring(&d.d, "{ \"a\" : [ 1, 2 ] }", 1, nullptr), 0);
    EXPECT_EQ(compact(d.d), R"({"a":[1,2]})");

    const char *bad = "{ \"a\" : ";
    char err[DICTOBJ_ERRORSTRING_SIZE];
    dictionary *none = nullptr;
    EXPECT_NE(dictobj_dictionaryfromstring(&none, bad, 1, err), 0);
    EXPECT_EQ(none, nullptr);
    // The same text goes through a reader directly to obtain the expected message, so the test
    // does not depend on its wording or position details. The message is fetched before the reader
    // is freed, since it comes from that reader.
    jsonreader *r = jsonreader_new();
    atom result{};
    EXPECT_NE(jsonreader_parse(r, bad, &result), 0);
    char expected[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, bad, expected);
    object_free(r);
    EXPECT_STREQ(err, expected);

    // A JSON array is not a dictionary.
    EXPECT_EQ(dictobj_dictionaryfromstring(&none, "[ 1, 2 ]", 1, nullptr), -1);
    EXPECT_EQ(none, nullptr);
}

TEST(DictionarySyntax, JsonFromStringEscapesEveryString)
{
    long length = 0;
    char *json = nullptr;
    ASSERT_EQ(dictobj_jsonfromstring(&length, &json, "k\"ey : \"a\\\"b\" c : tab\there"), 0);
    ASSERT_NE(json, nullptr);
    const std::string text(json, static_cast<size_t>(length));
    sysmem_freeptr(json);
    EXPECT_NE(text.find(R"("k\"ey")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("a\"b")"), std::string::npos) << text;
    jsonreader *r = jsonreader_new();
    atom result{};
    EXPECT_EQ(jsonreader_parse(r, text.c_str(), &result), 0) << text;
    object_free(r);
    // The result outlives the reader and has to be freed separately. The type check skips this
    // when parsing failed and left no object in the atom.
    if (result.type == atomtype_obj) object_free(result.value.v_obj);

    // Text without pairs succeeds here with an empty string, whereas dictobj_dictionaryfromstring
    // returns -1 for such text. The block is still allocated and must be freed.
    ASSERT_EQ(dictobj_jsonfromstring(&length, &json, "nothing to pair"), 0);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(json, "");
    sysmem_freeptr(json);
}

TEST(DictionarySyntax, DictionaryToAtoms)
{
    Dict d(dictionary_new());
    dictionary_appendlong(d.d, gensym("a"), 1);
    dictionary *s = dictionary_new();
    dictionary_appendlong(s, gensym("b"), 2);
    // The parent takes over s, which is why only d is freed at the end.
    dictionary_appenddictionary(d.d, gensym("s"), reinterpret_cast<object *>(s));
    dictionary_appenddictionary(d.d, gensym("e"), reinterpret_cast<object *>(dictionary_new()));
    const atom list[] = {along(3), asym("x")};
    dictionary_appendatoms(d.d, gensym("l"), 2, list);
    dictionary_appendstring(d.d, gensym("t"), "text");

    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d.d, &n, &av), 0);
    EXPECT_EQ(atoms_text(n, av), "a : 1 s : { b : 2 } e : { } l : 3 x t : text");
    sysmem_freeptr(av);

    // The caller's block is filled and grown.
    n = 2;
    // On entry n tells how many atoms the block holds, here 2, far fewer than the 21 the result
    // needs. The call may replace av, so the pointer it leaves there is the one to read and free.
    av = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
    ASSERT_EQ(dictobj_dictionarytoatoms(d.d, &n, &av), 0);
    EXPECT_EQ(atoms_text(n, av), "a : 1 s : { b : 2 } e : { } l : 3 x t : text");
    EXPECT_GE(sysmem_ptrsize(av), static_cast<long>(n * sizeof(atom)));
    sysmem_freeptr(av);

    Dict empty(dictionary_new());
    n = 0;
    av = nullptr;
    EXPECT_EQ(dictobj_dictionarytoatoms(empty.d, &n, &av), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(av, nullptr);
}

TEST(DictionarySyntax, AtomsRoundTrip)
{
    Dict d(dictionary_new());
    dictionary_appendsym(d.d, gensym("spaced"), gensym("two words"));
    // The symbol 42 must not come back as a number; compact() would then show 42 in place of "42".
    dictionary_appendsym(d.d, gensym("digits"), gensym("42"));
    dictionary_appendsym(d.d, gensym("quoted"), gensym("say \"hi\" \\o/"));
    dictionary_appendfloat(d.d, gensym("f"), 2.5);
    dictionary *s = dictionary_new();
    dictionary_appendlong(s, gensym("deep"), -7);
    dictionary_appenddictionary(d.d, gensym("sub"), reinterpret_cast<object *>(s));
    dictionary_appenddictionary(d.d, gensym("empty"), reinterpret_cast<object *>(dictionary_new()));
    // An array of dictionaries keeps every member.
    dictionary *m1 = dictionary_new(), *m2 = dictionary_new();
    dictionary_appendlong(m1, gensym("b"), 1);
    dictionary_appendsym(m2, gensym("c"), gensym("two"));
    atom members[3];
    atom_setobj(members, m1);
    atom_setobj(members + 1, m2);
    atom_setlong(members + 2, 3);
    dictionary_appendatoms(d.d, gensym("members"), 3, members);  // the array owns m1 and m2
    // Checked before the round trip, because a member lost while building would be missing from
    // both sides of the final comparison and go unnoticed.
    ASSERT_NE(compact(d.d).find(R"("members":[{"b":1},{"c":"two"},3])"), std::string::npos) << compact(d.d);

    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d.d, &n, &av), 0);
    Dict back;
    ASSERT_EQ(dictobj_dictionaryfromatoms(&back.d, n, av), 0);
    sysmem_freeptr(av);
    EXPECT_EQ(compact(back.d), compact(d.d));
}

TEST(DictionarySyntax, ParseMessageForms)
{
    // Atoms of dictionary syntax, with "key:value" words split at their colons.
    {
        // The first atom is the single symbol a:1, which has to be split into key, colon and the
        // number 1. The values 2 and 3 both belong to b and become an array.
        const atom av[] = {asym("a:1"), asym("b"), asym(":"), along(2), along(3)};
        Dict d;
        ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 5, av), 0);
        ASSERT_NE(d.d, nullptr);
        EXPECT_EQ(compact(d.d), R"({"a":1,"b":[2,3]})");
    }
    // One token of dictionary syntax.
    {
        const atom av[] = {asym("a : { b : x }")};
        Dict d;
        ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 1, av), 0);
        EXPECT_EQ(compact(d.d), R"({"a":{"b":"x"}})");
    }
    // JSON text, from a string object.
    {
        atom av[1];
        string *text = string_new("{ \"j\" : \"son\" }");
        atom_setobj(av, text);
        Dict d;
        ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 1, av), 0);
        EXPECT_EQ(compact(d.d), R"({"j":"son"})");
        // The call does not take over the string object, so it is freed here.
        object_free(text);
    }
    // Headless compressed JSON.
    {
        const char *json = "{ \"zipped\" : [ 1, 2, 3 ] }";
        ruv_handle h = sysmem_newhandle(0);
        ASSERT_EQ(compression_compressjson_headless(json, static_cast<long>(std::strlen(json)), h), 0);
        const atom av[] = {asym(*h)};
        // The handle is freed before the parse, so from here on the compressed text exists only as
        // the symbol's name.
        sysmem_freehandle(h);
        Dict d;
        ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 1, av), 0);
        ASSERT_NE(d.d, nullptr);
        EXPECT_EQ(compact(d.d), R"({"zipped":[1,2,3]})");
    }
    // Refused forms.
    {
        const atom av[] = {along(5), asym(":"), along(1)};
        Dict d;
        // A number cannot open the pairs as a key, and an empty list is refused with the same -1.
        EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 3, av), -1);
        EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 0, av), -1);
    }
    // Broken JSON: no dictionary, one console error, the reader's text.
    {
        ConsoleCapture cap;
        const atom av[] = {asym("{ \"a\" : [ 1, ")};
        Dict d;
        // Broken JSON returns 0 even though no dictionary is made, so a caller must test the
        // pointer and not just the result.
        EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d.d, nullptr, 1, av), 0);
        EXPECT_EQ(d.d, nullptr);
        EXPECT_EQ(cap.texts(1).size(), 1u);
    }
}
