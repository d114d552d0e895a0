// Tests of the JSON reader and writer: the writer's exact layout for every value kind,
// reading every value kind, numbers, escapes and unicode escapes, the error texts with
// their positions, truncated and malformed input, patcher-sized documents that
// round-trip byte for byte, and JSON files read and written by path id.
#include "ruv/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "test_json.h"
#include "test_files.h"

namespace {

using ruvtest::tree;

using ruvtest::asym;

std::string fixture(const char *name)
{
    return ruvtest::read_file(std::string(RUV_FIXTURES_DIR) + "/json/" + name);
}

// The text a writer holds once it wrote the value.
std::string written(void (*write)(jsonwriter *, void *), void *value)
{
    // The callback is a plain function pointer, so the lambdas passed here cannot capture;
    // whatever they need travels through the one void pointer.
    jsonwriter *w = jsonwriter_new();
    write(w, value);
    ruv_handle h = nullptr;
    EXPECT_EQ(jsonwriter_getoutput(w, &h), 0);
    // Copying stops at the first zero byte, so the size check below fails both when the handle has
    // spare room and when a zero byte lies inside the text. The copy comes before the writer is
    // freed, since the handle goes with the writer unless it is detached.
    std::string text(*h);
    EXPECT_EQ(sysmem_handlesize(h), static_cast<long>(text.size()) + 1) << "the output is cut to the text";
    object_free(w);
    return text;
}

std::string write_dict(dictionary *d)
{
    return written([](jsonwriter *w, void *v) { EXPECT_EQ(jsonwriter_writedictionary(w, static_cast<dictionary *>(v)), 0); }, d);
}

// The text of one atom and writeatom's answer.
std::string write_atom(const atom &a, long *answer = nullptr)
{
    // Carries the atom in and writeatom's answer out through the single pointer that written()
    // hands on.
    struct Arg {
        const atom *a;
        long result;
    } arg{&a, 0};
    std::string text = written([](jsonwriter *w, void *v) {
        auto *p = static_cast<Arg *>(v);
        p->result = jsonwriter_writeatom(w, p->a);
    }, &arg);
    if (answer) *answer = arg.result;
    return text;
}

using ruvtest::parse;
using ruvtest::Parsed;

// The tree of a text that must parse; the value is freed.
std::string parsed_tree(const std::string &text)
{
    Parsed p = parse(text);
    EXPECT_EQ(p.result, 0) << text << ": " << p.error;
    // A failed parse hands out no value to walk, so a fixed text is returned that matches no
    // expected tree, and the caller's own comparison fails too.
    if (p.result != 0) return "(failed)";
    EXPECT_EQ(p.error, "error: none");
    std::string t = tree(p.value);
    // The tree is a copy in text form, so it must be taken before the value is freed; only object
    // atoms own something to free.
    if (p.value.type == atomtype_obj) object_free(p.value.value.v_obj);
    return t;
}

// A patcher-shaped document: a top-level dictionary holding "patcher" with its
// settings, `boxes` box dictionaries and a cord between each pair of neighbours.
dictionary *make_patcher(long boxes)
{
    // Everything built below ends up hanging from this dictionary, so the caller frees only what
    // is returned.
    dictionary *top = dictionary_new();
    dictionary *p = dictionary_new();
    dictionary_appendlong(p, gensym("fileversion"), 1);
    dictionary *version = dictionary_new();
    dictionary_appendlong(version, gensym("major"), 8);
    dictionary_appendlong(version, gensym("minor"), 0);
    dictionary_appendstring(version, gensym("architecture"), "x64");
    dictionary_appenddictionary(p, gensym("appversion"), reinterpret_cast<object *>(version));
    atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, 34.5 * (i + 1));
    dictionary_appendatoms(p, gensym("rect"), 4, rect);
    dictionary_appendfloat(p, gensym("default_fontsize"), 12.0);
    // A tab, quotes, a backslash and characters of two and four UTF-8 bytes, so that the round
    // trips pass through the escapes as well as plain text.
    dictionary_appendstring(p, gensym("description"), "tab\there \"quoted\" back\\slash caf\xc3\xa9 \xf0\x9f\x98\x80");
    dictionary_appenddictionary(p, gensym("empty"), reinterpret_cast<object *>(dictionary_new()));

    std::vector<atom> boxlist(static_cast<size_t>(boxes));
    for (long i = 0; i < boxes; ++i) {
        dictionary *box = dictionary_new();
        const std::string id = "obj-" + std::to_string(i + 1);
        dictionary_appendstring(box, gensym("id"), id.c_str());
        // Every third box, starting with the first, is a message; the rest are newobj.
        dictionary_appendstring(box, gensym("ruvclass"), i % 3 ? "newobj" : "message");
        dictionary_appendlong(box, gensym("numinlets"), 2);
        dictionary_appendlong(box, gensym("numoutlets"), i % 4);
        atom types[2];
        atom_setobj(types, string_new(""));
        atom_setobj(types + 1, string_new("bang"));
        atomarray *tl = atomarray_new(2, types);
        // Without this flag the array does not own the objects in its atoms, and the two strings
        // made above would outlive the patcher.
        atomarray_flags(tl, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(box, gensym("outlettype"), reinterpret_cast<object *>(tl));
        atom pr[4];
        // Boxes lie in rows of 40, with the row given by integer division: box 41, counted from
        // zero, is in column 1 of row 1, at x = 15 + 37.25 = 52.25 and y = 20 + 22 = 42.
        atom_setfloat(pr, 15.0 + (i % 40) * 37.25);
        atom_setfloat(pr + 1, 20.0 + (i / 40) * 22.0);
        atom_setfloat(pr + 2, 50.0 + (i % 7));
        // Gives nearly every box a different negative fraction, such as -22.005 for i = 5, so
        // number formatting is tried on many values and not on a few round ones.
        atom_setfloat(pr + 3, -22.0 - i * 1e-3);
        dictionary_appendatoms(box, gensym("patching_rect"), 4, pr);
        const std::string text = "metro " + std::to_string(100 + i) + " @active 1";
        dictionary_appendstring(box, gensym("text"), text.c_str());
        // Each box sits alone in a wrapper under the key "box", and it is the wrapper that goes
        // into the list; cords are wrapped the same way under "patchline".
        dictionary *wrapper = dictionary_new();
        dictionary_appenddictionary(wrapper, gensym("box"), reinterpret_cast<object *>(box));
        atom_setobj(&boxlist[static_cast<size_t>(i)], wrapper);
    }
    atomarray *ba = atomarray_new(boxes, boxlist.data());
    // The array must own the wrappers, since nothing else keeps a pointer by which they could be
    // freed.
    atomarray_flags(ba, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(p, gensym("boxes"), reinterpret_cast<object *>(ba));

    std::vector<atom> lines;
    // Joins neighbours, giving one cord fewer than boxes: for i = 0 the cord runs from "obj-1" to
    // "obj-2". Writing the test as i + 1 < boxes leaves the list empty for one box or none.
    for (long i = 0; i + 1 < boxes; ++i) {
        dictionary *cord = dictionary_new();
        atom end[2];
        atom_setobj(end, string_new(("obj-" + std::to_string(i + 2)).c_str()));
        atom_setlong(end + 1, 0);
        dictionary_appendatoms(cord, gensym("destination"), 2, end);
        // Only the first atom is replaced; the second still holds the 0 set for the destination,
        // so both ends carry index 0.
        atom_setobj(end, string_new(("obj-" + std::to_string(i + 1)).c_str()));
        dictionary_appendatoms(cord, gensym("source"), 2, end);
        dictionary *wrapper = dictionary_new();
        dictionary_appenddictionary(wrapper, gensym("patchline"), reinterpret_cast<object *>(cord));
        atom held;
        atom_setobj(&held, wrapper);
        lines.push_back(held);
    }
    atomarray *la = atomarray_new(static_cast<long>(lines.size()), lines.data());
    atomarray_flags(la, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(p, gensym("lines"), reinterpret_cast<object *>(la));
    dictionary_appenddictionary(top, gensym("patcher"), reinterpret_cast<object *>(p));
    return top;
}

// A folder of its own under the test's private home.
class JsonFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = std::filesystem::path(getenv("HOME")) / "json_files";
        std::filesystem::create_directories(root_);
        path_ = ruvtest::folder_id(root_);
        // A failure recorded by folder_id does not by itself end this method. The fatal assertion
        // here does, and googletest then skips the test body, so no test runs with an unusable
        // path id.
        ASSERT_FALSE(HasFailure());
    }
    void write_raw(const char *name, const std::string &bytes) { ruvtest::write_file(root_ / name, bytes); }
    std::string read_raw(const char *name) { return ruvtest::read_file(root_ / name); }
    // The same folder in two forms: root_ for reaching the files' bytes directly, path_ for the
    // calls under test. The folder is not emptied between tests, so a name meant to be missing
    // must not be written by another test.
    std::filesystem::path root_;
    short path_ = 0;
};

}  // namespace

// ---- the writer ------------------------------------------------------------------

TEST(JsonWriter, LayoutOfNestedDictionariesAndArrays)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    dictionary *b = dictionary_new();
    atom c[3];
    atom_setlong(c, 1);
    atom_setfloat(c + 1, 2.5);
    atom_setsym(c + 2, gensym("x"));
    dictionary_appendatoms(b, gensym("c"), 3, c);
    dictionary_appenddictionary(d, gensym("b"), reinterpret_cast<object *>(b));
    dictionary_appendsym(d, gensym("e"), gensym("hi"));
    EXPECT_EQ(write_dict(d), fixture("layout.json"));
    object_free(d);

    dictionary *empty = dictionary_new();
    EXPECT_EQ(write_dict(empty), "{\n\n}\n");
    // An array of no atoms keeps both inner spaces, "[  ]". The dictionary takes the array over,
    // so freeing the dictionary is enough.
    atomarray *none = atomarray_new(0, nullptr);
    dictionary_appendatomarray(empty, gensym("list"), reinterpret_cast<object *>(none));
    EXPECT_EQ(write_dict(empty), "{\n\t\"list\" : [  ]\n}\n");
    object_free(empty);
}

// A dictionary inside an array opens on the array's own line, after the space that follows the
// bracket, with one tab more than the key that holds the array: "list" has one tab, the brace two
// and "k" three. The line feed after its closing brace comes before the comma of the next item.
TEST(JsonWriter, ArraysOfDictionariesIndentOneLevelDeeper)
{
    dictionary *d = dictionary_new();
    atom items[2];
    dictionary *one = dictionary_new();
    dictionary_appendlong(one, gensym("k"), 1);
    atom_setobj(items, one);
    atom_setlong(items + 1, 2);
    atomarray *a = atomarray_new(2, items);
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, gensym("list"), reinterpret_cast<object *>(a));
    EXPECT_EQ(write_dict(d), "{\n\t\"list\" : [ \t\t{\n\t\t\t\"k\" : 1\n\t\t}\n, 2 ]\n}\n");
    object_free(d);
}

// The answer is separate from the text: separators, dollar atoms and the unsupported kind answer
// -1, yet a value is still written for each, so the output stays readable JSON.
TEST(JsonWriter, EveryAtomKind)
{
    ConsoleCapture cap;
    struct Case {
        atom a;
        const char *text;
        long answer;
    };
    atom none{};
    none.type = atomtype_none;
    atom l, f1, f2, f3, f4, f5, big;
    atom_setlong(&l, -42);
    // The smallest 64-bit integer has to be computed, because 9223372036854775808 without its sign
    // does not fit a signed long long.
    atom_setlong(&big, -9223372036854775807LL - 1);
    atom_setfloat(&f1, 1.0);
    atom_setfloat(&f2, 2.5);
    // Too small for the decimals the writer keeps, so it comes out as "0.0"; the third of one
    // below shows fifteen of them.
    atom_setfloat(&f3, 1e-20);
    atom_setfloat(&f4, -0.125);
    atom_setfloat(&f5, 1.0 / 3.0);
    // Separator atoms are written bare, as ";" and ",", and the reader turns those texts back into
    // separators. A symbol with the same text has its character escaped, which is what keeps the
    // two apart in the file.
    atom semi{}, comma{}, dollar{}, dollsym{}, odd{};
    semi.type = atomtype_semi;
    comma.type = atomtype_comma;
    dollar.type = atomtype_dollar;
    dollar.value.v_long = 3;
    dollsym.type = atomtype_dollsym;
    dollsym.value.v_sym = gensym("a\"b");
    odd.type = atomtype_gimme;
    // A symbol atom that holds no symbol is written as an empty string.
    atom nullsym{};
    nullsym.type = atomtype_sym;
    Case cases[] = {
        {none, "null", 0},
        {l, "-42", 0},
        {big, "-9223372036854775808", 0},
        {f1, "1.0", 0},
        {f2, "2.5", 0},
        {f3, "0.0", 0},
        {f4, "-0.125", 0},
        {f5, "0.333333333333333", 0},
        {asym(";"), "\"\\u003b\"", 0},
        {asym(","), "\"\\u002c\"", 0},
        {asym("$"), "\"\\u0024\"", 0},
        {asym("$1"), "\"$1\"", 0},
        {asym("q\"b\\t\tn\nr\rb\bf\fc\x01/"), "\"q\\\"b\\\\t\\tn\\nr\\rb\\bf\\fc\\u0001/\"", 0},
        {asym("caf\xc3\xa9"), "\"caf\xc3\xa9\"", 0},
        {nullsym, "\"\"", 0},
        {semi, "\";\"", -1},
        {comma, "\",\"", -1},
        {dollar, "\"$3\"", -1},
        {dollsym, "\"$a\\\"b\"", -1},
        {odd, "null", -1},
    };
    for (const Case &c : cases) {
        // 99 is neither of the expected answers, so an answer that was not passed back would show.
        long answer = 99;
        EXPECT_EQ(write_atom(c.a, &answer), c.text) << c.text;
        EXPECT_EQ(answer, c.answer) << c.text;
    }
    // Five cases answer -1, but only the unsupported type reports to the console; the other four
    // are silent.
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"jsonwriter_writeatom: unsupported atom type: 8"});

    // Drops the message checked above, so the next comparison sees only the warnings for the two
    // floats.
    cap.clear();
    atom inf, nan;
    atom_setfloat(&inf, INFINITY);
    atom_setfloat(&nan, NAN);
    // The replacement is "0." with no digit after the point. The reader accepts that form as a
    // float, as it does "1.".
    EXPECT_EQ(write_atom(inf), "0.");
    EXPECT_EQ(write_atom(nan), "0.");
    const std::string warning =
        "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0";
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{warning, warning}));
}

TEST(JsonWriter, ObjectsAsValues)
{
    atom s;
    atom_setobj(&s, string_new("text"));
    EXPECT_EQ(write_atom(s), "\"text\"");
    // Writing only borrows the string, so the test still has to free it.
    object_free(s.value.v_obj);
    // Strings the reader would take for a separator or an argument keep their first
    // character escaped, so they read back as strings.
    for (const char *t : {";", ",", "$1", "$2x"}) {
        atom o;
        atom_setobj(&o, string_new(t));
        const std::string text = write_atom(o);
        EXPECT_EQ(text.substr(0, 3), "\"\\u") << t;
        // The text is wrapped in an array because the reader refuses a bare string at the top
        // level.
        EXPECT_EQ(parsed_tree("[" + text + "]"), std::string("[S\"") + t + "\"]");
        object_free(o.value.v_obj);
    }
    atom empty;
    // A string made from a null pointer is written as the empty string, not as null.
    atom_setobj(&empty, string_new(nullptr));
    EXPECT_EQ(write_atom(empty), "\"\"");
    object_free(empty.value.v_obj);

    atom other;
    // A reader stands in for any object that is neither a string, an array nor a dictionary: its
    // class name is written as a string, and the answer is -1.
    jsonreader *r = jsonreader_new();
    atom_setobj(&other, r);
    long answer = 0;
    EXPECT_EQ(write_atom(other, &answer), "\"jsonreader\"");
    EXPECT_EQ(answer, -1);
    object_free(r);
}

// The key "deepest" lies in the innermost of 601 dictionaries, the top one and 600 within it, and
// would need 601 tabs. The limit changes only the indentation: the nesting itself is complete and
// reads back.
TEST(JsonWriter, DeepNestingIndentsAtMost511Tabs)
{
    dictionary *top = dictionary_new();
    dictionary *d = top;
    for (int i = 0; i < 600; ++i) {
        dictionary *inner = dictionary_new();
        dictionary_appenddictionary(d, gensym("d"), reinterpret_cast<object *>(inner));
        d = inner;
    }
    dictionary_appendlong(d, gensym("deepest"), 1);
    const std::string text = write_dict(top);
    const size_t at = text.find("\"deepest\"");
    ASSERT_NE(at, std::string::npos);
    // Start of the line that holds the key, so at - line is the number of characters before it;
    // the check after the count makes sure they are all tabs.
    const size_t line = text.rfind('\n', at) + 1;
    EXPECT_EQ(at - line, 511u);
    EXPECT_EQ(text.find_first_not_of('\t', line), at);
    // The reader takes it back.
    Parsed p = parse(text);
    EXPECT_EQ(p.result, 0) << p.error;
    if (p.result == 0) object_free(p.value.value.v_obj);
    object_free(top);
}

// The dictionary holds an array whose only atom points back to the dictionary. Meeting it again
// while it is still being written gives null and one console line, where following it would never
// end.
TEST(JsonWriter, AContainerHoldingItselfIsWrittenOnce)
{
    ConsoleCapture cap;
    dictionary *d = dictionary_new();
    atom self;
    atom_setobj(&self, d);
    atomarray *a = atomarray_new(1, &self);  // does not own d
    dictionary_appendatomarray(d, gensym("self"), reinterpret_cast<object *>(a));
    EXPECT_EQ(write_dict(d), "{\n\t\"self\" : [ null ]\n}\n");
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"jsonwriter: a dictionary or array that holds itself is written as null"});
    object_free(d);
}

// Normally the output handle goes with its writer, which is why written() copies the text first.
// Once detached it belongs to the caller, who must release it with sysmem_freehandle.
TEST(JsonWriter, DetachedOutputOutlivesTheWriter)
{
    jsonwriter *w = jsonwriter_new();
    EXPECT_EQ(jsonwriter_write(w, "abc"), 0);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    jsonwriter_detachoutput(w, 1);
    object_free(w);
    EXPECT_STREQ(*h, "abc");
    sysmem_freehandle(h);
}

// Reaches the writer through its class name and message names alone. The results of the message
// calls are not looked at, so the handle, null beforehand, is what shows that both took effect.
TEST(JsonWriter, MethodsByName)
{
    auto *w = static_cast<jsonwriter *>(object_new(gensym("nobox"), gensym("jsonwriter")));
    ASSERT_NE(w, nullptr);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("n"), 5);
    object_method(w, gensym("writedictionary"), d);
    ruv_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(*h, "{\n\t\"n\" : 5\n}\n");
    object_free(w);
    object_free(d);
}

// ---- the reader ------------------------------------------------------------------

TEST(JsonReader, EveryValueKind)
{
    EXPECT_EQ(parsed_tree("[1, 2.5, true, false, null, \"a\", \";\", \"$1\", \"$1x\", \"\\u0024\"]"),
              "[I1 F2.5 I1 I0 N S\"a\" ; D1 DS\"1x\" S\"$\"]");
    // Not every dollar followed by digits is an argument: "$12" and "$0" stay strings, while "$10"
    // becomes the dollar symbol "10".
    EXPECT_EQ(parsed_tree("[\",\", \"$12\", \"$0\", \"$10\", \"\\u003b\", \"\", \"$\", []]"),
              "[, S\"$12\" S\"$0\" DS\"10\" S\";\" S\"\" S\"$\" []]");
    EXPECT_EQ(parsed_tree("{\"a\": {\"b\": [{}, [1, [2]]]}, \"c\": \"x\"}"), "{a:{b:[{} [I1 [I2]]]},c:S\"x\"}");
    EXPECT_EQ(parsed_tree(" \t\r\n{ } "), "{}");
    EXPECT_EQ(parsed_tree("{\"k\": 1, \"k\": 2, \"j\": 3}"), "{k:I2,j:I3}") << "a repeated key keeps its place";
    EXPECT_EQ(parsed_tree("{\"\": 1}"), "{:I1}");
}

// A point or an exponent makes a float even of a whole value, so 1e5 is F100000. Digits alone make
// an integer while they fit 64 bits; 9223372036854775808 is one too large and becomes the nearest
// double. "-0" is an integer and loses its sign, and 1e400 overflows to infinity.
TEST(JsonReader, NumbersAreIntegersOrFloats)
{
    struct Case {
        const char *text;
        const char *tree;
    } cases[] = {
        {"0", "I0"},
        {"-0", "I0"},
        {"12", "I12"},
        {"-12", "I-12"},
        {"9223372036854775807", "I9223372036854775807"},
        {"-9223372036854775808", "I-9223372036854775808"},
        {"9223372036854775808", "F9.2233720368547758e+18"},
        {"1.5", "F1.5"},
        {"-0.25", "F-0.25"},
        {"1.", "F1"},
        {"1e5", "F100000"},
        {"1E+2", "F100"},
        {"25e-1", "F2.5"},
        {"1.e5", "F100000"},
        {"0.1", "F0.10000000000000001"},
        {"1e400", "Finf"},
    };
    for (const Case &c : cases) {
        // Each number is read twice, once ended by a bracket and once by a brace, since both must
        // stop it.
        EXPECT_EQ(parsed_tree(std::string("[") + c.text + "]"), std::string("[") + c.tree + "]") << c.text;
        EXPECT_EQ(parsed_tree(std::string("{\"n\":") + c.text + "}"), std::string("{n:") + c.tree + "}") << c.text;
    }
}

TEST(JsonReader, EscapesAndUnicodeEscapes)
{
    EXPECT_EQ(parsed_tree("[\"\\b\\f\\n\\r\\t\\\"\\\\\\/x\"]"), "[S\"\b\f\n\r\t\"\\/x\"]");
    // These take one, two and three bytes in UTF-8, and the hex digits may be of either case.
    EXPECT_EQ(parsed_tree("[\"\\u0041\\u00e9\\u20AC\"]"), "[S\"A\xc3\xa9\xe2\x82\xac\"]");
    // The halves combine as 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, which is the four bytes
    // expected here.
    EXPECT_EQ(parsed_tree("[\"\\ud83d\\ude00\"]"), "[S\"\xf0\x9f\x98\x80\"]") << "a surrogate pair is one character";
    // In the third string the first high half is followed by another high half, so it alone is
    // replaced, and the second one still pairs with the low half after it.
    EXPECT_EQ(parsed_tree("[\"\\ud83dx\", \"\\ude00\", \"\\ud83d\\ud83d\\ude00\", \"\\ud83d\"]"),
              "[S\"\xef\xbf\xbdx\" S\"\xef\xbf\xbd\" S\"\xef\xbf\xbd\xf0\x9f\x98\x80\" S\"\xef\xbf\xbd\"]")
        << "a half without its partner becomes U+FFFD";
    EXPECT_EQ(parsed_tree("[\"caf\xc3\xa9 \xf0\x9f\x98\x80\"]"), "[S\"caf\xc3\xa9 \xf0\x9f\x98\x80\"]");
    // The literal is split because a hex escape takes every hex digit that follows, and the b
    // would join it. A raw tab is treated differently: it ends the string with an error.
    EXPECT_EQ(parsed_tree("[\"a\x01" "b\"]"), "[S\"ab\"]") << "control characters disappear";
    EXPECT_EQ(parsed_tree("{\"k\\u00e9y\": 1}"), "{k\xc3\xa9y:I1}");
    // Written strings read back as they were, control characters included.
    const char *text = "\x01\x1f\t\"\\ ;";
    atom s;
    atom_setobj(&s, string_new(text));
    // The writer turns bytes 1 and 31 into unicode escapes, which the reader keeps; written raw,
    // they would be dropped on the way back.
    EXPECT_EQ(parsed_tree("[" + write_atom(s) + "]"), std::string("[S\"") + text + "\"]");
    object_free(s.value.v_obj);
}

// The character number is one past the character at which reading stopped, counted from 1 on its
// line: in "[1}" the brace is the third, and the report says 4. A carriage return and line feed
// count as one line end. In the excerpt each run of white space becomes one space, and only the
// last 65 characters are kept, hence 63 letters and two quotes in the last case.
TEST(JsonReader, ErrorTextsGiveTheStateLineCharacterAndExcerpt)
{
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"5", "parsing object, possible missing initial '{' character: line=1, char=2, text='...5'"},
        {"\"a\"", "parsing object, possible missing initial '{' character: line=1, char=2, text='...\"'"},
        {"{\"a\":1,}", "key expected, possible extra comma or missing '}': line=1, char=9, text='...{\"a\":1,}'"},
        {"[1,2,]", "value expected in array, possible extra comma or missing ']': line=1, char=7, text='...[1,2,]'"},
        {"{\n\t\"a\" : 01\n}", "parsing number: line=2, char=10, text='...{ \"a\" : 01'"},
        {"{\r\n\"a\" : x}", "value expected for key 'a': line=2, char=8, text='...{ \"a\" : x'"},
        {"{\"a\":\"x\ty\"}", "parsing string, possible missing quote: line=1, char=9, text='...{\"a\":\"x '"},
        {"{\"a\" 1}", "':' character expected after key: line=1, char=7, text='...{\"a\" 1'"},
        {"{\"a\":1 \"b\"}", "',' or '}' character expected after value for key 'a': line=1, char=9, text='...{\"a\":1 \"'"},
        {"[1 2]", "',' or ']' character expected in array: line=1, char=5, text='...[1 2'"},
        {"[1}", "',' or ']' character expected in array: line=1, char=4, text='...[1}'"},
        {"{1}", "parsing object: line=1, char=3, text='...{1'"},
        {"[tru]", "parsing boolean: line=1, char=6, text='...[tru]'"},
        {"[nul]", "parsing null: line=1, char=6, text='...[nul]'"},
        {"[\"\\x\"]", "parsing string, possible missing quote: line=1, char=5, text='...[\"\\x'"},
        {"{\"a\\q\":1}", "parsing key, possible missing quote: line=1, char=6, text='...{\"a\\q'"},
        {"[\"\\u12g4\"]", "parsing unicode escape: line=1, char=8, text='...[\"\\u12g'"},
        {"[-a]", "parsing number: line=1, char=4, text='...[-a'"},
        {"{}}", "',' or ']' or '}' character expected: line=1, char=4, text='...{}}'"},
        {"[] 1", "',' or ']' or '}' character expected: line=1, char=5, text='...[] 1'"},
        {"{\"a\":1,,", "key expected, possible extra comma or missing '}': line=1, char=9, text='...{\"a\":1,,'"},
        {"[,", "parsing array: line=1, char=3, text='...[,'"},
        {"{\"a\":]", "value expected for key 'a': line=1, char=7, text='...{\"a\":]'"},
        {std::string(70, ' ') + "x",
         "parsing object, possible missing initial '{' character: line=1, char=72, text='... x'"},
        {"[\"" + std::string(100, 'a') + "\"\"]",
         "',' or ']' character expected in array: line=1, char=105, text='..." + std::string(63, 'a') + "\"\"'"},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.result, -1) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
    }
}

// The end of the text is counted like a character of its own, so on a single line the reported
// number is the length plus two: "{" gives 3, and the eight characters of {"a" : 1 give 10.
TEST(JsonReader, TruncatedTextFailsWithTheReadersError)
{
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"", "parsing object, possible missing initial '{' character: line=1, char=2, text='...'"},
        {"   ", "parsing object, possible missing initial '{' character: line=1, char=5, text='... '"},
        {"{", "parsing object: line=1, char=3, text='...{'"},
        {"{\"a\" ", "':' character expected after key: line=1, char=7, text='...{\"a\" '"},
        {"{\"a\":", "value expected for key 'a': line=1, char=7, text='...{\"a\":'"},
        {"{\"a\" : 1", "',' or '}' character expected after value for key 'a': line=1, char=10, text='...{\"a\" : 1'"},
        {"{\"a\" : 1.5e", "parsing number: line=1, char=13, text='...{\"a\" : 1.5e'"},
        {"{\"a\" : \"xy", "parsing string, possible missing quote: line=1, char=12, text='...{\"a\" : \"xy'"},
        {"{\"a\" : tr", "parsing boolean: line=1, char=11, text='...{\"a\" : tr'"},
        {"[1, [2]", "',' or ']' character expected in array: line=1, char=9, text='...[1, [2]'"},
        {"{\"a\":{}", "',' or '}' character expected after value for key 'a': line=1, char=9, text='...{\"a\":{}'"},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.result, -1) << c.text;
        EXPECT_EQ(p.value.type, atomtype_none) << "no result is handed out for " << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
    }
    // A zero byte ends the text as its end does.
    Parsed z = parse(std::string("{\"a\":1}\0garbage", 15));
    // The length of 15 is given because a string built from the literal alone would stop at the
    // zero byte: seven characters of JSON, the zero and seven of garbage, which are not looked at.
    EXPECT_EQ(z.result, 0);
    if (z.result == 0) object_free(z.value.value.v_obj);
    Parsed cut = parse(std::string("{\"a\":\0 1}", 9));
    // Here the zero byte comes where the value should be, so the text is cut short and the 1 after
    // it does not count.
    EXPECT_EQ(cut.result, -1);
}

TEST(JsonReader, InvalidUtf8AndDeepNestingAreRefused)
{
    Parsed bad = parse("{\"a\":\"ok\xff\"}");
    // The position points just past the bad byte, the ninth here, and the excerpt shows a question
    // mark in its place.
    EXPECT_EQ(bad.result, -1);
    EXPECT_EQ(bad.error, "parsing string, invalid UTF-8: line=1, char=10, text='...{\"a\":\"ok?'");
    // These two bytes spell a slash in a longer form than UTF-8 allows, and are refused at the
    // first of them.
    Parsed overlong = parse("[\"\xc0\xaf\"]");
    EXPECT_EQ(overlong.error, "parsing string, invalid UTF-8: line=1, char=4, text='...[\"?'");
    // The character needs three bytes, but the closing quote comes after two.
    Parsed cutshort = parse("[\"\xe2\x82\"]");
    EXPECT_EQ(cutshort.result, -1);
    // A stray 0xA0 is white space outside strings and an error inside them.
    EXPECT_EQ(parsed_tree("[\xa0" "1]"), "[I1]");
    // Inside a string this byte gets the missing-quote error, not the invalid UTF-8 one.
    EXPECT_EQ(parse("[\"\xa0\"]").error, "parsing string, possible missing quote: line=1, char=4, text='...[\"?'");

    const std::string deep(JSONREADER_MAXDEPTH + 1, '[');
    // With one level too many, the 2049th bracket is the one refused, which gives character 2050.
    // The text below, nested exactly to the limit, must still be read.
    Parsed p = parse(deep + std::string(JSONREADER_MAXDEPTH + 1, ']'));
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.error, "nesting deeper than 2048 levels: line=1, char=2050, text='..." + std::string(65, '[') + "'");
    const std::string ok(JSONREADER_MAXDEPTH, '[');
    Parsed q = parse(ok + std::string(JSONREADER_MAXDEPTH, ']'));
    EXPECT_EQ(q.result, 0) << q.error;
    if (q.result == 0) object_free(q.value.value.v_obj);
}

TEST(JsonReader, ErrorsFreeWhatWasBuilt)
{
    // Under the leak checker, each of these must leave nothing behind.
    for (const char *text : {"{\"a\": [\"s\", {\"b\": \"t\"}, [1, \"u\"]], \"c\": \"v\", x",
                             "[{\"a\": \"s\"}, [\"t\"], \"u\", 1 2]", "{\"a\": {\"b\": {\"c\": \"s\"", "[\"s\", "}) {
        // The texts break off with dictionaries, arrays and strings finished at several depths. No
        // value is handed out on failure, so the test has nothing to free and the reader must
        // release it all.
        Parsed p = parse(text);
        EXPECT_EQ(p.result, -1) << text;
    }
    Parsed ok = parse("{}");
    EXPECT_EQ(ok.error, "error: none");
    if (ok.result == 0) object_free(ok.value.value.v_obj);
}

// A null reader, text or result pointer is answered with -1. By name, the parsed value comes back
// through the atom and belongs to the caller, who frees it apart from the reader.
TEST(JsonReader, ArgumentsAndMethodsByName)
{
    atom a{};
    jsonreader *r = jsonreader_new();
    EXPECT_EQ(jsonreader_parse(r, nullptr, &a), -1);
    EXPECT_EQ(jsonreader_parse(nullptr, "{}", &a), -1);
    EXPECT_EQ(jsonreader_parse(r, "{}", nullptr), -1);
    object_free(r);

    auto *byname = static_cast<jsonreader *>(object_new(gensym("nobox"), gensym("jsonreader")));
    ASSERT_NE(byname, nullptr);
    const char *text = "{\"x\": [1, 2]}";
    object_method(byname, gensym("parse"), text, &a);
    // Must be fatal: the lines below use the atom's object pointer, which means nothing if the
    // parse failed.
    ASSERT_TRUE(atomisdictionary(&a));
    EXPECT_EQ(tree(a), "{x:[I1 I2]}");
    object_free(a.value.v_obj);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("jsonreader_stack_entry")), nullptr);
    object_free(byname);
}

// The answer points just past the closing brace. Braces inside strings are not counted, neither
// the key "}" nor the value "{". A text that does not start with the brace, or ends before it is
// closed, gives a null pointer.
TEST(JsonReader, SkipObject)
{
    const char *text = "{\"a\": {\"}\": 1}, \"b\": \"{\"} tail";
    EXPECT_STREQ(json_skipobject(text), " tail");
    EXPECT_EQ(json_skipobject("[1]"), nullptr);
    EXPECT_EQ(json_skipobject("{\"a\": {"), nullptr);
    EXPECT_STREQ(json_skipsection("[[1], 2] x", '[', ']'), " x");
}

// ---- documents -------------------------------------------------------------------

TEST(JsonDocument, PatcherSizedDocumentRoundTripsByteForByte)
{
    dictionary *d = make_patcher(3000);
    const std::string first = write_dict(d);
    object_free(d);
    ASSERT_GT(first.size(), 1000000u) << "larger than the size where dictionaries are pre-sized";
    Parsed p = parse(first);
    ASSERT_EQ(p.result, 0) << p.error;
    ASSERT_TRUE(atomisdictionary(&p.value));
    const std::string second = write_dict(static_cast<dictionary *>(p.value.value.v_obj));
    object_free(p.value.value.v_obj);
    EXPECT_EQ(second.size(), first.size());
    // Compared as a truth value, so that a mismatch does not print two texts of over a million
    // characters each.
    EXPECT_TRUE(second == first) << "the text written again is the same";
}

// This holds only for fixtures that are already in the writer's own layout, tabs and spaces
// included; a fixture edited by hand must keep to it.
TEST(JsonDocument, FixtureReadAndWrittenBackIsTheSame)
{
    for (const char *name : {"layout.json", "patcher.json"}) {
        const std::string text = fixture(name);
        ASSERT_FALSE(text.empty()) << name;
        Parsed p = parse(text);
        ASSERT_EQ(p.result, 0) << name << ": " << p.error;
        EXPECT_EQ(write_dict(static_cast<dictionary *>(p.value.value.v_obj)), text) << name;
        object_free(p.value.value.v_obj);
    }
}

TEST(JsonDocument, LargeObjectsReadIntoTheirKeysInOrder)
{
    // Over 250,000 bytes with one object of 15,000 keys: the pre-sized path.
    std::string text = "{\"big\": {";
    for (int i = 0; i < 15000; ++i) {
        if (i) text += ", ";
        // Each value is the number in its key, so looking up key7777 must give 7777.
        text += "\"key" + std::to_string(i) + "\": " + std::to_string(i);
    }
    text += "}, \"after\": 1}";
    ASSERT_GT(text.size(), 250000u);
    Parsed p = parse(text);
    ASSERT_EQ(p.result, 0) << p.error;
    auto *top = static_cast<dictionary *>(p.value.value.v_obj);
    object *big = nullptr;
    ASSERT_EQ(dictionary_getdictionary(top, gensym("big"), &big), 0);
    auto *bd = reinterpret_cast<dictionary *>(big);
    EXPECT_EQ(dictionary_getentrycount(bd), 15000);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(bd, &n, &keys);
    // Must be fatal, since the last of the 15000 keys is indexed below. The key array is released
    // with dictionary_freekeys, while the dictionary "big" goes with the top one.
    ASSERT_EQ(n, 15000);
    EXPECT_STREQ(keys[0]->name, "key0");
    EXPECT_STREQ(keys[14999]->name, "key14999");
    dictionary_freekeys(bd, n, keys);
    atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(bd, gensym("key7777"), &v), 0);
    EXPECT_EQ(v, 7777);
    object_free(top);
}

// ---- files ---------------------------------------------------------------------

TEST_F(JsonFiles, WrittenFileReadsBack)
{
    dictionary *d = make_patcher(20);
    ASSERT_EQ(dictionary_write(d, "doc.json", path_), 0);
    // Taken before "extra" is added. That key is deleted again before the last write, so the file
    // read back at the end has to match this text.
    const std::string expected = write_dict(d);
    EXPECT_EQ(read_raw("doc.json"), expected) << "the file holds the writer's text, line feeds and all";
    EXPECT_EQ(path_getfiletypecode("doc.json", path_), static_cast<long>(FILETYPE_JSON));
    for (const auto &e : std::filesystem::directory_iterator(root_)) {
        // Any other name that contains doc.json would be a leftover of the writing.
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "doc.json" || name.find("doc.json") == std::string::npos)
            << name << ": the file beside it is gone";
    }
    // Writing again replaces the file.
    dictionary_appendlong(d, gensym("extra"), 1);
    ASSERT_EQ(dictionary_write(d, "doc.json", path_), 0);
    EXPECT_EQ(read_raw("doc.json"), write_dict(d));
    // Makes the last text shorter than the one in the file, so bytes left over from the longer
    // text would spoil the read back.
    dictionary_deleteentry(d, gensym("extra"));
    ASSERT_EQ(dictionary_write(d, "doc.json", path_), 0);
    object_free(d);

    dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("doc.json", path_, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(write_dict(back), expected);
    object_free(back);
}

TEST_F(JsonFiles, TruncatedMalformedAndMissingFiles)
{
    ConsoleCapture cap;
    write_raw("cut.json", "{\n\t\"a\" : [ 1, 2");
    // Any non-null value will do, as it is not followed: it shows that a failed read sets the
    // pointer to null and does not just leave it alone.
    dictionary *d = reinterpret_cast<dictionary *>(1);
    EXPECT_EQ(dictionary_read("cut.json", path_, &d), -1);
    EXPECT_EQ(d, nullptr);
    // The console line is the function, the file name and the reader's own error. The second line
    // has 13 characters, and the end of the text makes that character 15.
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"dictionary_read: cut.json: ',' or ']' character expected in "
                                                    "array: line=2, char=15, text='...{ \"a\" : [ 1, 2'"});

    cap.clear();
    write_raw("empty.json", "");
    EXPECT_EQ(dictionary_read("empty.json", path_, &d), -1);
    EXPECT_EQ(d, nullptr);

    write_raw("array.json", "[1, 2]");
    // An answer of 0 does not promise a dictionary, so callers have to check the pointer as well.
    EXPECT_EQ(dictionary_read("array.json", path_, &d), 0);
    EXPECT_EQ(d, nullptr) << "a top-level array is no dictionary";

    EXPECT_NE(dictionary_read("missing.json", path_, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(dictionary_read("doc.json", path_, nullptr), -1);

    // Mac Roman text is brought to UTF-8 before it is parsed.
    write_raw("roman.json", "{\"name\": \"caf\x8e\"}");
    // Byte 0x8e is an accented e in Mac Roman but cannot stand alone in UTF-8, so without the
    // conversion the parse would fail.
    ASSERT_EQ(dictionary_read("roman.json", path_, &d), 0);
    ASSERT_NE(d, nullptr);
    const char *name = nullptr;
    dictionary_getstring(d, gensym("name"), &name);
    EXPECT_STREQ(name, "caf\xc3\xa9");
    object_free(d);
}

// Writing does not create the folders on the way. The error code returned is the one named in the
// single console line.
TEST_F(JsonFiles, WritingIntoAMissingFolderFails)
{
    ConsoleCapture cap;
    dictionary *d = dictionary_new();
    const long err = dictionary_write(d, "no/such/folder/doc.json", path_);
    EXPECT_NE(err, 0);
    ASSERT_EQ(cap.texts().size(), 1u);
    EXPECT_EQ(cap.texts()[0], "error " + std::to_string(err) + " writing no/such/folder/doc.json");
    object_free(d);
}
