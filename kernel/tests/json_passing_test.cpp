// Reading a patcher document with its "boxes" and "lines" left in the text: the
// dictionary of everything else, each entry read back on its own, and the errors,
// all as a whole reading of the same text gives them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "kernel/text/json_file_internal.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using ruvtest::parse;
using ruvtest::Parsed;
using ruvtest::tree;

dictionary *patcher_in(dictionary *root)
{
    object *p = nullptr;
    if (root) dictionary_getdictionary(root, gensym("patcher"), &p);
    return reinterpret_cast<dictionary *>(p);
}

dictionary *patcher_of(atom &root)
{
    return atomisdictionary(&root) ? patcher_in(static_cast<dictionary *>(root.value.v_obj)) : nullptr;
}

// Reads the text both ways and compares them: the same error, or the same tree once
// the whole reading's passed arrays are set aside, and each entry read from the text
// the same as the whole reading's (a plain value, strings too, comes back as none). The number of
// arrays passed over, of those the dictionary holds.
long compare_readings(const std::string &text)
{
    Parsed whole = parse(text);
    ruv::json::PassedDocument doc;
    atom value{};
    jsonreader *r = jsonreader_new();
    const long result =
        jsonreader_parse_passing(r, text.data(), static_cast<long>(text.size()), &value, &doc.passed);
    char buf[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text.data(), buf);
    object_free(r);
    EXPECT_EQ(result, whole.result);
    EXPECT_EQ(buf, whole.error);
    if (result != 0 || whole.result != 0) {
        EXPECT_TRUE(doc.passed.empty()) << "nothing is passed over in a text that does not read";
        EXPECT_EQ(value.type, atomtype_none);
        if (whole.result == 0 && whole.value.type == atomtype_obj) object_free(whole.value.value.v_obj);
        if (result == 0 && value.type == atomtype_obj) object_free(value.value.v_obj);
        return 0;
    }
    if (atomisdictionary(&value)) doc.d = static_cast<dictionary *>(value.value.v_obj);
    long matched = 0;
    dictionary *passing = patcher_of(value);
    dictionary *full = patcher_of(whole.value);
    jsonentries *entries = jsonentries_new(text.data(), static_cast<long>(text.size()));
    EXPECT_NE(entries, nullptr);
    for (const char *key : {"boxes", "lines"}) {
        const ruv::json::PassedArray *a = doc.passed_under(passing, gensym(key));
        if (!a) continue;
        ++matched;
        long n = 0;
        atom *held = nullptr;
        object *array = nullptr;
        EXPECT_EQ(dictionary_getatomarray(full, gensym(key), &array), RUV_ERR_NONE) << key;
        if (array) atomarray_getatoms(reinterpret_cast<atomarray *>(array), &n, &held);
        EXPECT_EQ(a->count(), n) << key << ": one mark between each two entries";
        for (long i = 0; i < a->count() && i < n; ++i) {
            atom e{};
            EXPECT_EQ(jsonentries_read(entries, *a, i, &e), 0) << key << " " << i;
            if (atomisdictionary(&held[i]) || atomisatomarray(&held[i]))
                EXPECT_EQ(tree(e), tree(held[i])) << key << " " << i;
            else
                EXPECT_EQ(e.type, atomtype_none) << key << " " << i << ": " << tree(held[i]);
            if (e.type == atomtype_obj) object_free(e.value.v_obj);
        }
        // The rest compares with the whole array set aside as the reader set it aside.
        atomarray *empty = atomarray_new(0, nullptr);
        atomarray_flags(empty, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(full, gensym(key), reinterpret_cast<object *>(empty));
    }
    jsonentries_free(entries);
    EXPECT_EQ(tree(value), tree(whole.value));
    if (!doc.d && value.type == atomtype_obj) object_free(value.value.v_obj);
    if (whole.value.type == atomtype_obj) object_free(whole.value.value.v_obj);
    return matched;
}

}  // namespace

TEST(JsonPassing, DocumentsReadTheSameWithTheirBoxesAndCordsLeftInTheText)
{
    struct Case {
        std::string text;
        long passed;  // of the arrays the dictionary holds
    } cases[] = {
        // Subpatchers in boxes, keys before and after the arrays.
        {R"({"patcher": {"fileversion": 1, "rect": [0.0, 1.5, 640.0, 480.0], "boxes": [
            {"box": {"id": "obj-1", "text": "+ 1", "patching_rect": [1.0, 2.0, 3.0, 4.0]}},
            {"box": {"id": "obj-2", "text": "p sub", "patcher": {"boxes": [{"box": {"id": "obj-1"}}], "lines": []}}}],
            "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}],
            "dependency_cache": [], "undo": {"stack": [1, 2]}}})",
         2},
        // "lines" before "boxes", escapes and keys around and after the patcher.
        {R"({"before": 1, "patcher": {"lines": [ ], "title": "a\"b\u00e9\ud83d\ude00",
            "boxes": [{"box": {"text": "x\ty\n", "id": "\u0041"}}]}, "after": [1, {"x": null}]})",
         2},
        // Entries that are not dictionaries, and numbers that end at a mark.
        {R"({"patcher": {"boxes": [3, "text", [1, [2]], true, false, null, {}, -1.5e3, {"box": 1}, 7],
            "lines": ["x", {"patchline": 1},2.5]}})",
         2},
        // Carriage returns, tabs, stray 0xA0 bytes and control bytes between tokens.
        {"{\r\n\t\"patcher\" :\r\n {\r\n\t\"boxes\" : [\r\n\t\t{ \"box\" : { \"id\" : \"obj-1\" } } "
         ",\xa0\x01\r\n"
         "\t\t{}\r\n\t]\r\n }\r\n}\r\n",
         1},
        {R"({"patcher": {"boxes": [], "lines": [ ]}})", 2},
        // Arrays elsewhere are read as they are.
        {R"({"boxes": [{"box": {}}], "x": {"patcher": {"boxes": [1]}},
            "patcher": {"sub": {"boxes": [2]}, "boxes": "nope", "lines": {"a": [3]}}})",
         0},
        {R"([{"patcher": {"boxes": [1]}}])", 0},
        // Keys given twice: whichever the dictionary keeps.
        {R"({"patcher": {"boxes": [1], "boxes": [{"box": {"id": "b"}}]},
             "patcher": {"boxes": [{"box": {"id": "c"}}], "lines": [{"patchline": {}}]}})",
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compare_readings(c.text), c.passed);
    }
}

TEST(JsonPassing, ErrorsAnywhereAreTheWholeReadingsAndNothingIsPassed)
{
    const std::string deep = "{\"patcher\": {\"boxes\": [" + std::string(JSONREADER_MAXDEPTH - 2, '[') +
                             std::string(JSONREADER_MAXDEPTH - 2, ']') + "]}}";
    const std::string deepest = "{\"patcher\": {\"boxes\": [" + std::string(JSONREADER_MAXDEPTH - 3, '[') +
                                std::string(JSONREADER_MAXDEPTH - 3, ']') + "]}}";
    const std::string texts[] = {
        R"({"patcher": {"boxes": [{"box": {"id": "obj-1", "text" "+ 1"}}]}})",
        "{\"patcher\": {\"boxes\": [{\"box\": {\"id\": \"obj-1\"}},\n{\"box\": {\"id\": 01}}]}}",
        R"({"patcher": {"boxes": [{"box": {"id": "a"}]}})",
        R"({"patcher": {"boxes": [{"box": {"id": "a"}}}})",
        R"({"patcher": {"boxes": [{"box": {"id": "a)",
        R"({"patcher": {"boxes": [1, 2)",
        R"({"patcher": {"boxes": [1, 2]}, "lines": [)",
        R"({"patcher": {"lines": ["abc]}})",
        "{\"patcher\": {\"boxes\": [\"\xff\"]}}",
        "{\"patcher\": {\"boxes\": [\x80\x81]}}",
        std::string("{\"patcher\": {\"boxes\": [1, \0 2]}}", 32),
        R"({"patcher": {"boxes": [1], "lines": [], x}})",
        R"({"patcher": {"boxes": [1,]}})",
        R"({"patcher": {"boxes": [tru]}})",
        R"({"patcher": {"boxes": [1]}} x)",
        deep,
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        ASSERT_NE(parse(text).result, 0) << "the whole reading refuses it";
        compare_readings(text);
    }
    // One level less reads.
    EXPECT_EQ(compare_readings(deepest), 1);
}

class JsonPassingFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = std::filesystem::path(getenv("HOME")) / "json_passing";
        std::filesystem::create_directories(root_);
        path_ = ruvtest::folder_id(root_);
        ASSERT_FALSE(HasFailure());
    }
    std::filesystem::path root_;
    short path_ = 0;
};

// A file is read as dictionary_read reads it (a byte-order mark dropped, line ends kept)
// and says the same when it cannot be had.
TEST_F(JsonPassingFiles, FilesReadAsDictionaryReadReadsThem)
{
    ruvtest::write_file(root_ / "bom.json",
                        "\xef\xbb\xbf{\r\n\"patcher\": {\"boxes\": [{\"box\": {}}, 1]}}\r\n");
    {
        ruv::json::PassedDocument doc;
        ASSERT_EQ(dictionary_read_passing("bom.json", path_, &doc), 0);
        ASSERT_NE(doc.d, nullptr);
        ASSERT_NE(doc.text, nullptr);
        const ruv::json::PassedArray *a = doc.passed_under(patcher_in(doc.d), gensym("boxes"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->count(), 2);
        jsonentries *e = jsonentries_new(*doc.text, doc.length);
        atom first{};
        ASSERT_EQ(jsonentries_read(e, *a, 0, &first), 0);
        EXPECT_EQ(tree(first), "{box:{}}");
        object_free(first.value.v_obj);
        jsonentries_free(e);
    }
    const std::pair<const char *, std::string> files[] = {
        {"cut.json", "{\"patcher\": {\"boxes\": [{\"box\": {\"id\": \"a"},
        {"bad.json", "{\"patcher\": {\"boxes\": [{\"box\": {\"id\": \"a\",,}}]}}"},
        {"binary.json", std::string("\x7f"
                                    "ELF\x02\x01\x01\0\0\0",
                                    10)},
        {"missing.json", ""},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        if (std::string(name) != "missing.json") ruvtest::write_file(root_ / name, bytes);
        ConsoleCapture whole_cap;
        dictionary *d = nullptr;
        const long whole = dictionary_read(name, path_, &d);
        const std::vector<std::string> said = whole_cap.texts();
        whole_cap.clear();
        ConsoleCapture cap;
        ruv::json::PassedDocument doc;
        EXPECT_EQ(dictionary_read_passing(name, path_, &doc), whole);
        EXPECT_EQ(cap.texts(), said);
        EXPECT_NE(whole, 0);
        EXPECT_EQ(doc.d, nullptr);
        EXPECT_EQ(doc.text, nullptr) << "the text of a file that does not read is not held";
        EXPECT_TRUE(doc.passed.empty());
        if (d) object_free(d);
    }
}

namespace {

// Whether each page of [from, to) is resident.
std::vector<bool> resident(const char *from, const char *to)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(to) - start + page - 1) / page;
    std::vector<unsigned char> bits(pages);
    if (mincore(reinterpret_cast<void *>(start), pages * page, bits.data()) != 0) return {};
    std::vector<bool> out;
    for (unsigned char b : bits) out.push_back(b & 1);
    return out;
}

}  // namespace

// Entries read in order and given back leave the pages they lay on no longer resident,
// and every entry still to be read, in that array or another, reads as written.
TEST_F(JsonPassingFiles, EntriesGivenBackLeaveTheirPagesAndTheRestReads)
{
    constexpr long kBoxes = 3000;
    std::string text = "{\"patcher\": {\"boxes\": [";
    for (long i = 0; i < kBoxes; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i) +
                "\", \"text\": \"+ 1\", \"patching_rect\": [10.0, 20.0, 40.0, 22.0]}}";
    text += "], \"lines\": [";
    for (long i = 0; i + 1 < kBoxes; i += 2)
        text += std::string(i ? "," : "") + "{\"patchline\": {\"source\": [\"obj-" + std::to_string(i) +
                "\", 0], \"destination\": [\"obj-" + std::to_string(i + 1) + "\", 0]}}";
    text += "]}}";
    ruvtest::write_file(root_ / "big.json", text);
    ruv::json::PassedDocument doc;
    ASSERT_EQ(dictionary_read_passing("big.json", path_, &doc), 0);
    const ruv::json::PassedArray *boxes = doc.passed_under(patcher_in(doc.d), gensym("boxes"));
    const ruv::json::PassedArray *lines = doc.passed_under(patcher_in(doc.d), gensym("lines"));
    ASSERT_TRUE(boxes && lines);
    ASSERT_EQ(boxes->count(), kBoxes);
    const char *base = *doc.text;
    jsonentries *e = jsonentries_new(base, doc.length);
    ASSERT_NE(e, nullptr);
    auto read = [&](const ruv::json::PassedArray &a, long i) {
        atom entry{};
        EXPECT_EQ(jsonentries_read(e, a, i, &entry), 0);
        jsonentries_giveback(e, a, i);
        const std::string t = tree(entry);
        if (entry.type == atomtype_obj) object_free(entry.value.v_obj);
        return t;
    };
    auto box = [](long i) {
        return "{box:{id:S\"obj-" + std::to_string(i) + "\",text:S\"+ 1\",patching_rect:[F10 F20 F40 F22]}}";
    };
    const long half = kBoxes / 2;
    for (long i = 0; i <= half; ++i) ASSERT_EQ(read(*boxes, i), box(i));

    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const char *read_to = base + boxes->marks[static_cast<size_t>(half) + 1];
    const std::vector<bool> pages = resident(base, base + doc.length);
    ASSERT_FALSE(pages.empty());
    const uintptr_t start = reinterpret_cast<uintptr_t>(base) & ~(page - 1);
    auto page_of = [&](const char *p) { return (reinterpret_cast<uintptr_t>(p) - start) / page; };
    // Wholly read: the pages after the one where the array starts, before the one where
    // the next entry starts.
    long gone = 0;
    for (size_t p = page_of(base + boxes->marks[0]) + 1; p < page_of(read_to); ++p) gone += !pages[p];
    EXPECT_GT(gone, 0);
    EXPECT_EQ(gone, static_cast<long>(page_of(read_to) - page_of(base + boxes->marks[0]) - 1))
        << "every page wholly read goes back";
    for (size_t p = page_of(read_to); p < pages.size(); ++p) EXPECT_TRUE(pages[p]) << "page " << p;

    for (long i = half + 1; i < kBoxes; ++i) ASSERT_EQ(read(*boxes, i), box(i));
    for (long i = 0; i < lines->count(); ++i)
        ASSERT_EQ(read(*lines, i), "{patchline:{source:[S\"obj-" + std::to_string(2 * i) +
                                       "\" I0],destination:[S\"obj-" + std::to_string(2 * i + 1) +
                                       "\" I0]}}");
    jsonentries_free(e);
}

namespace {

// A reading as a text: the dictionary, then each array passed over under the patcher
// with each of its entries as read from the text.
std::string reading_of(ruv::json::PassedDocument &doc)
{
    if (!doc.d) return "(none)";
    atom root{};
    atom_setobj(&root, doc.d);
    std::string out = tree(root);
    jsonentries *e = jsonentries_new(*doc.text, doc.length, doc.names);
    for (const char *key : {"boxes", "lines"}) {
        out += std::string(" ") + key + ":";
        const ruv::json::PassedArray *a = doc.passed_under(patcher_in(doc.d), gensym(key));
        for (long i = 0; a && i < a->count(); ++i) {
            atom entry{};
            EXPECT_EQ(jsonentries_read(e, *a, i, &entry), 0);
            out += " " + tree(entry);
            if (entry.type == atomtype_obj) object_free(entry.value.v_obj);
        }
    }
    jsonentries_free(e);
    return out;
}

}  // namespace

// A file unchanged on disk reads from what was kept of its first reading as the file
// itself reads, each reading a document of its own: what one reading's dictionary
// becomes never reaches the next. A file changed since is read anew.
TEST_F(JsonPassingFiles, AKeptFileReadsAsTheFileItselfEachReadingItsOwn)
{
    const std::string text = R"({"patcher": {"fileversion": 1, "rect": [1.0, 2.0, 3.0, 4.0],
        "styles": [{"name": "s", "look": {"a": "x", "n": [1, "two"]}}],
        "boxes": [{"box": {"id": "a", "text": "+ 1"}}, {"box": {"id": "b", "text": "---x"}}],
        "lines": [{"patchline": {"source": ["a", 0], "destination": ["b", 0]}}], "name": "n"},
        "beside": {"k": [1, "two", {"deep": []}]}})";
    const auto file = root_ / "kept.json";
    ruvtest::write_file(file, text);
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::string expected;
    {
        ruv::json::PassedDocument doc;
        ASSERT_EQ(dictionary_read_passing("kept.json", path_, &doc), 0);
        expected = reading_of(doc);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ruv::json::PassedDocument doc;
        ASSERT_EQ(dictionary_read_kept_passing("kept.json", path_, &doc), 0);
        ASSERT_NE(doc.text, nullptr);
        EXPECT_EQ(reading_of(doc), expected);
        // What this reading's document becomes stays its own.
        dictionary *pd = patcher_in(doc.d);
        ASSERT_NE(pd, nullptr);
        dictionary_deleteentry(pd, gensym("rect"));
        object *styles = nullptr;
        ASSERT_EQ(dictionary_getatomarray(pd, gensym("styles"), &styles), 0);
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(atomarray_getatoms(reinterpret_cast<atomarray *>(styles), &ac, &av), 0);
        ASSERT_EQ(ac, 1);
        ASSERT_TRUE(atomisdictionary(av));
        dictionary_deleteentry(static_cast<dictionary *>(av->value.v_obj), gensym("look"));
        dictionary_appendlong(doc.d, gensym("added"), 1);
        object *boxes = nullptr;
        ASSERT_EQ(dictionary_getatomarray(pd, gensym("boxes"), &boxes), 0);
        atom one;
        atom_setlong(&one, 1);
        atomarray_appendatom(reinterpret_cast<atomarray *>(boxes), &one);
    }
    const std::string changed = R"({"patcher": {"boxes": [{"box": {"id": "c"}}]}})";
    ruvtest::write_file(file, changed);
    ruv::json::PassedDocument doc;
    ASSERT_EQ(dictionary_read_kept_passing("kept.json", path_, &doc), 0);
    EXPECT_EQ(reading_of(doc), "{patcher:{boxes:[]}} boxes: {box:{id:S\"c\"}} lines:");
}
