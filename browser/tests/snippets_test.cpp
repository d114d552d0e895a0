// Snippets: the description of a selection, and the snippet files the snippet page
// finds by id, by name or by the objects they hold, read from a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/search/unibrowser_search_query.h"
#include "console_capture.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/snippet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"
#include "search_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the snippet functions through one fixture that gives each test a fresh patcher. The
// description test puts boxes in that patcher and reads back the dictionary that
// jpatcher_getsnippetinfo fills. The search tests don't use the patcher: they add rows to a
// fixture database, write matching files on disk where needed, and compare what comes back in a
// result dictionary. Rows and files have to agree on folder and file name, so both are built from
// the same paths.
symbol *S(const char *s)
{
    return gensym(s);
}

std::string text_of(dictionary *d, const char *key)
{
    const char *v = nullptr;
    return dictionary_getstring(d, S(key), &v) == 0 && v ? v : "<none>";
}

class Snippets : public ::testing::Test {
protected:
    // The classes are registered before the patcher is made, because object_new_typed finds
    // "jpatcher" by name. The ASSERT keeps a test body from running without a patcher.
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        comment_initclass();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override { object_free(patcher_); }
    object *patcher_ = nullptr;
};

TEST_F(Snippets, DescribesASelection)
{
    // Two boxes use the short name "t", which is reported as "trigger", and they share a class so
    // that the object list has a duplicate to drop. Together the rectangles span x from 10 to 140
    // and y from 20 to 100, which gives the 130 x 80 expected below.
    object *boxes[] = {
        newobject_sprintf(patcher_, "@ruvclass newobj @text \"t b\" @patching_rect 10 20 40 22"),
        newobject_sprintf(patcher_, "@ruvclass newobj @text \"t b\" @patching_rect 100 20 40 22"),
        newobject_sprintf(patcher_, "@ruvclass comment @text hello @patching_rect 10 80 60 20"),
    };
    for (object *b : boxes) ASSERT_NE(b, nullptr);
    dictionary *info = dictionary_new();
    ConsoleCapture cap;
    ASSERT_EQ(jpatcher_getsnippetinfo(patcher_, nullptr, info, 3, boxes), 0);
    EXPECT_EQ(text_of(info, "name"), "untitled patcher");
    EXPECT_EQ(text_of(info, "objects"), "trigger, comment");
    EXPECT_EQ(text_of(info, "description"), "130 x 80, containing 3 objects");
    EXPECT_EQ(text_of(info, "tags"), "");
    EXPECT_EQ(text_of(info, "type"), "<none>");
    // With a start position of 0, rfind can match at index 0 alone, so this is a prefix test. The
    // prefix is the base64 form of the PNG signature.
    EXPECT_NE(text_of(info, "image").rfind("iVBORw0KGgo", 0), std::string::npos) << "a PNG picture";
    EXPECT_TRUE(cap.texts(1).empty());
    object_free(info);

    // A namespace the table does not name keeps the type and says so, once.
    object_attr_setsym(patcher_, S("classnamespace"), S("elsewhere"));
    // Values already in the dictionary must survive the call: "mine" is not replaced by "untitled
    // patcher". Passing boxes + 2 with a count of 1 selects just the comment box, so the size is
    // its own 60 x 20 and "object" is singular.
    info = dictionary_new();
    dictionary_appendstring(info, S("type"), "kept");
    dictionary_appendstring(info, S("name"), "mine");
    jpatcher_getsnippetinfo(patcher_, nullptr, info, 1, boxes + 2);
    EXPECT_EQ(text_of(info, "type"), "kept");
    EXPECT_EQ(text_of(info, "name"), "mine");
    EXPECT_EQ(text_of(info, "description"), "60 x 20, containing 1 object");
    // The capture has been open since before the first call and was empty after it, so this one
    // message comes from the second part.
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"unknown class name space elsewhere"});
    object_free(info);
}

fs::path snippet_folder()
{
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    return fs::path(folder) / "snippets";
}

// Rows name their folder in this form, while the files are written through the ordinary filesystem
// path, so both spellings of one folder are needed.
std::string database_form(const fs::path &folder)
{
    char conformed[MAX_PATH_CHARS];
    path_nameconform(folder.c_str(), conformed, PATH_STYLE_KERNEL, PATH_TYPE_DATABASE);
    return conformed;
}

// The name goes into the JSON unescaped, so it must hold no quote or backslash. The folder must
// already exist, since ofstream does not create it. Every file lists "counter" as its object,
// whatever its name.
void write_snippet(const fs::path &folder, const char *file, const char *name)
{
    std::ofstream(folder / file) << R"({"patcher": {"boxes": [], "lines": [], "snippetinfo": {"name": ")"
                                 << name << R"(", "objects": "counter"}}})";
}

TEST_F(Snippets, SearchesSnippetFiles)
{
    unibrowser_search_initclass();
    fs::create_directories(snippet_folder());
    const fs::path elsewhere = snippet_folder().parent_path() / "shared";
    fs::create_directories(elsewhere);
    write_snippet(snippet_folder(), "counter.ruvsnip", "counter");
    write_snippet(snippet_folder(), "counter2.ruvsnip", "counter2");
    write_snippet(elsewhere, "uses.ruvsnip", "uses");
    write_snippet(elsewhere, "gone.ruvsnip", "gone");
    // The row for this file is still added below, which leaves a database entry with nothing on
    // disk behind it.
    fs::remove(elsewhere / "gone.ruvsnip");
    // The rows are added in a fixed order because the cases refer to them by id: counter is 1,
    // counter2 is 2, uses is 3 and gone is 4.
    const std::string mine = database_form(snippet_folder()), shared = database_form(elsewhere);
    SearchFixtureDb db;
    const char *day = "2020-01-01 00:00:00";
    db.add(
        {"counter.ruvsnip", "snippetfile", mine.c_str(), "counter", "", "", "", "", day, day, ":counter:"});
    db.add({"counter2.ruvsnip", "snippetfile", mine.c_str(), "counter2", "", "", "", "", day, day,
            ":counter2:"});
    db.add({"uses.ruvsnip", "snippetfile", shared.c_str(), "uses", "", "", "", "", day, day,
            ":t:counter:", R"({"type" : "yazaudio"})"});
    db.add({"gone.ruvsnip", "snippetfile", shared.c_str(), "gone", "", "", "", "", day, day, ":gone:"});
    // An exact search for "counter" finds the snippet of that name and "uses", whose tags hold it,
    // but leaves out counter2, which the inexact one adds. A nonzero id wins over the text, and
    // with several words one match is enough: "nothing counter2" still finds counter2. The row
    // without a file fails with -1, as does an empty text without an id.
    const struct {
        long id;
        const char *text;
        long exact;
        std::string found;  // file: readonly gensnippet id
        long status;
    } cases[] = {
        {0, "counter", 1, "counter.ruvsnip:- - 1 uses.ruvsnip:1 1 3", 0},
        {0, "counter", 0, "counter.ruvsnip:- - 1 counter2.ruvsnip:- - 2 uses.ruvsnip:1 1 3", 0},
        {2, "ignored", 0, "counter2.ruvsnip:- - 2", 0},
        {0, "nothing counter2", 0, "counter2.ruvsnip:- - 2", 0},
        {4, nullptr, 0, "", -1},
        {0, "", 0, "", -1},
    };
    for (const auto &c : cases) {
        dictionary *result = dictionary_new();
        EXPECT_EQ(unibrowser_search_snippets_in(db.db(), c.id, c.text, result, c.exact), c.status)
            << (c.text ? c.text : "");
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(result, &count, &keys);
        std::vector<std::string> found;
        // Turns each entry into text such as "uses.ruvsnip:1 1 3". A flag that is missing becomes
        // "-", so it is not mistaken for one stored as 0.
        for (long i = 0; i < count; ++i) {
            object *o = nullptr;
            dictionary_getdictionary(result, keys[i], &o);
            auto *info = reinterpret_cast<dictionary *>(o);
            atom_long ro = 0, gen = 0, id = 0;
            const bool has_ro = dictionary_getlong(info, S("readonly"), &ro) == 0;
            const bool has_gen = dictionary_getlong(info, S("gensnippet"), &gen) == 0;
            dictionary_getlong(info, S("id"), &id);
            found.push_back(std::string(keys[i]->name) + ":" + (has_ro ? std::to_string(ro) : "-") + " " +
                            (has_gen ? std::to_string(gen) : "-") + " " + std::to_string(id));
        }
        // The keys are given back while the dictionary they came from still exists. The pointer
        // stays null if no keys were handed out.
        if (keys) dictionary_freekeys(result, count, keys);
        // Sorting makes the comparison independent of the order in which the search stored its
        // results.
        std::sort(found.begin(), found.end());
        std::string joined;
        for (const std::string &f : found) joined += (joined.empty() ? "" : " ") + f;
        EXPECT_EQ(joined, c.found) << (c.text ? c.text : "");
        object_free(result);
    }
    fs::remove_all(snippet_folder());
    fs::remove_all(elsewhere);
}

// Three objects have reference page rows but no snippet row, so no candidate can be accepted. The
// search must still return, with 0 and no "name" in the result, instead of looking for another
// candidate forever. A null database is a different outcome: -1 and a console message.
TEST_F(Snippets, TheObjectOfTheDayEndsWhenNoObjectHasASnippet)
{
    unibrowser_search_initclass();
    SearchFixtureDb db;
    const char *day = "2020-01-01 00:00:00";
    for (const char *name : {"cycle", "metro", "line"}) {
        db.add({"x", "object", "Q31:/externals", name, "an object", "", "Ruv", "", day, day});
        db.add({"x.reffile", "reffile", "Q31:/docs/refpages", name, "", "", "Ruv", "", day, day});
    }
    dictionary *result = dictionary_new();
    EXPECT_EQ(unibrowser_search_ootd_in(db.db(), result), 0);
    EXPECT_FALSE(dictionary_hasentry(result, S("name")));
    object_free(result);
    ConsoleCapture cap;
    result = dictionary_new();
    EXPECT_EQ(unibrowser_search_ootd_in(nullptr, result), -1);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"browser error: can't open the database."});
    object_free(result);
}

}  // namespace
