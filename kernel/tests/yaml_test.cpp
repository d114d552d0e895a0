// Dictionaries as YAML files: what plain and quoted scalars, sequences, mappings and
// aliases read as, writing and reading back, and the refusal of texts that do not
// parse, are not a mapping, nest too deep or expand without bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using ruvtest::dictionary_from_json;
using ruvtest::json_text;

// Each test gets its own folder under HOME, made in SetUp and deleted with all its content in
// TearDown, so no file survives into the next test. The dictionary calls take a bare file name
// plus path_, while put and get reach the same file through folder_.
class YamlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::path(getenv("HOME")) / "yaml-files";
        std::filesystem::create_directories(folder_);
        char rest[MAX_FILENAME_CHARS];
        // A failure here is fatal, so gtest skips the test body rather than running it with path_
        // still 0; TearDown runs all the same.
        ASSERT_EQ(path_frompathname(folder_.c_str(), &path_, rest), 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void put(const char *name, const std::string &text) { ruvtest::write_file(folder_ / name, text); }
    std::string get(const char *name) { return ruvtest::read_file(folder_ / name); }

    std::filesystem::path folder_;
    short path_ = 0;
};

TEST_F(YamlTest, ScalarsReadAsNumbersBooleansNullOrText)
{
    // The keys yes and no stay text even though the values beside them turn into 1 and 0. The hex
    // value is 1 * 16 + 15 = 31, and 1e3 is expected as the float 1000.0.
    put("kinds.yaml",
        "int: 42\n"
        "negative: -7\n"
        "hex: 0x1F\n"
        "float: 2.5\n"
        "exp: 1e3\n"
        "yes: true\n"
        "no: false\n"
        "nothing: ~\n"
        "quoted: \"42\"\n"
        "single: 'true'\n"
        "word: hello world\n"
        "list: [1, two, 3.5]\n"
        "block:\n"
        "  - a\n"
        "  - b\n"
        "empty: []\n"
        "nested:\n"
        "  inner: {x: 1}\n");
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read_yaml("kinds.yaml", path_, &d), 0);
    ASSERT_NE(d, nullptr);
    dictionary *expected = dictionary_from_json(
        "{\"int\":42,\"negative\":-7,\"hex\":31,\"float\":2.5,\"exp\":1000.0,\"yes\":1,\"no\":0,"
        "\"nothing\":null,\"quoted\":\"42\",\"single\":\"true\",\"word\":\"hello world\","
        "\"list\":[1,\"two\",3.5],\"block\":[\"a\",\"b\"],\"empty\":[],\"nested\":{\"inner\":{\"x\":1}}}");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(json_text(d), json_text(expected));
    atom a{};
    // Looks at the stored atom itself, so the check on the type doesn't depend on how the JSON
    // text spells it.
    dictionary_getatom(d, gensym("quoted"), &a);
    EXPECT_EQ(atom_gettype(&a), atomtype_sym) << "a quoted number stays text";
    object_free(d);
    object_free(expected);
}

TEST_F(YamlTest, AliasesRepeatTheAnchoredValue)
{
    // One anchor sits on a mapping and one on a sequence, as the two are built differently. The
    // expected JSON has the full value under copy and again, with no trace of the alias.
    put("alias.yaml", "base: &b {k: 1}\ncopy: *b\nitems: &l [1, 2]\nagain: *l\n");
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read_yaml("alias.yaml", path_, &d), 0);
    dictionary *expected =
        dictionary_from_json("{\"base\":{\"k\":1},\"copy\":{\"k\":1},\"items\":[1,2],\"again\":[1,2]}");
    EXPECT_EQ(json_text(d), json_text(expected));
    object_free(d);
    object_free(expected);
}

TEST_F(YamlTest, WrittenFilesReadBackTheSame)
{
    // The strings "123", "false", "null", "" and "a: b" would change type or fail to parse if
    // written plain, so the comparison below holds only when the writer quotes them.
    dictionary *d = dictionary_from_json(
        "{\"n\":1,\"f\":0.1,\"big\":1e300,\"s\":\"plain text\",\"numeric\":\"123\",\"boolish\":\"false\","
        "\"nullish\":\"null\",\"empty\":\"\",\"colon\":\"a: b\",\"list\":[1,\"x\",[2,3],{\"k\":\"v\"}],"
        "\"sub\":{\"deep\":{\"deeper\":[]}},\"none\":{}}");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dictionary_write_yaml(d, "out.yaml", path_), 0);
    // A successful write must leave no temporary file next to the result.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.yaml.tmp"));
    dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read_yaml("out.yaml", path_, &back), 0) << get("out.yaml");
    EXPECT_EQ(json_text(back), json_text(d)) << get("out.yaml");
    // The round trip would pass with any spelling the reader accepts; this pins the plain block
    // form for a simple entry.
    EXPECT_NE(get("out.yaml").find("n: 1\n"), std::string::npos) << get("out.yaml");
    object_free(d);
    object_free(back);
}

TEST_F(YamlTest, BadDocumentsAreRefusedWithAConsoleError)
{
    // A null message means that only the number of errors is checked. In self.yaml the alias
    // stands inside the value it names, so expanding it would never end. The 1100 brackets of
    // deep.yaml pass the limit of 1024. In bomb.yaml each line multiplies the last by ten: a holds
    // 10 values, b 100, and h would hold 100,000,000.
    const struct {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"unclosed.yaml", "a: [1, 2\n",
         "yaml: unclosed.yaml: while parsing a flow sequence: did not find expected ',' or ']' at line 2, "
         "column 1"},
        {"list.yaml", "- 1\n- 2\n", "yaml: list.yaml: the document is not a mapping"},
        {"self.yaml", "a: &x [1, *x]\n", nullptr},
        {"deep.yaml", "a: " + std::string(1100, '[') + std::string(1100, ']') + "\n",
         "yaml: deep.yaml: nesting deeper than 1024 levels"},
        {"bomb.yaml",
         "a: &a [x, x, x, x, x, x, x, x, x, x]\n"
         "b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
         "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\n"
         "d: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
         "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\n"
         "f: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
         "g: &g [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\n"
         "h: &h [*g, *g, *g, *g, *g, *g, *g, *g, *g, *g]\n",
         "yaml: bomb.yaml: the document expands to too many values"},
    };
    for (const auto &c : cases) {
        put(c.name, c.text);
        ConsoleCapture cap;
        // Starts as a non-null dummy, never dereferenced, so the null check below proves that a
        // failed read clears the pointer itself.
        dictionary *d = reinterpret_cast<dictionary *>(1);
        EXPECT_NE(dictionary_read_yaml(c.name, path_, &d), 0) << c.name;
        EXPECT_EQ(d, nullptr) << c.name;
        auto errors = cap.texts(1);
        // Has to be fatal, since errors[0] is read next and the list may be empty.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        if (c.message) {
            EXPECT_EQ(errors[0], c.message);
        }
    }
}

TEST_F(YamlTest, MissingFilesAndEmptyDocuments)
{
    dictionary *d = reinterpret_cast<dictionary *>(1);
    EXPECT_NE(dictionary_read_yaml("absent.yaml", path_, &d), 0);
    EXPECT_EQ(d, nullptr);
    put("empty.yaml", "");
    // Empty text is accepted and gives a dictionary without entries, unlike list.yaml above, whose
    // top level is a sequence and is refused.
    ASSERT_EQ(dictionary_read_yaml("empty.yaml", path_, &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

}  // namespace
