// The file browser's and the documentation's queries through the browser backend:
// a page's own SQL answers rows and may only read, folder listings walk their folders
// in order (each folder once, however links loop), and the small queries answer with
// the request's id first. Replies are compared whole, as the kernel's JSON writer
// writes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelloran_communicator.h"
#include "pelloran_test_support.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"
#include "test_files.h"
#include "test_json.h"

namespace {

namespace fs = std::filesystem;
using namespace pelloran_test;

// The JSON text as the kernel's writer writes it again (entries in the text's order).
std::string written(const std::string &json)
{
    dictionary *d = ruvtest::dictionary_from_json(json.c_str());
    EXPECT_NE(d, nullptr) << json;
    std::string text = d ? ruvtest::json_text(d) : "";
    if (d) object_free(d);
    return text;
}

// The texts of one column in the rows stored under the key.
std::vector<std::string> column(dictionary *d, const char *key, const char *name)
{
    std::vector<std::string> out;
    object *rows = nullptr;
    long count = 0;
    atom *items = nullptr;
    if (dictionary_getatomarray(d, gensym(key), &rows) != 0 || !rows ||
        atomarray_getatoms(reinterpret_cast<atomarray *>(rows), &count, &items) != 0)
        return out;
    for (long i = 0; i < count; ++i) {
        const char *text = nullptr;
        auto *row = static_cast<dictionary *>(atom_getobj(items + i));
        out.push_back(row && dictionary_getstring(row, gensym(name), &text) == 0 && text ? text : "(none)");
    }
    return out;
}

class PelloranQuery : public PelloranTest {
protected:
    void SetUp() override
    {
        PelloranTest::SetUp();
        ruvdb_new();
        db = ruvdb_getdb();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db_query_direct(db, nullptr, "DELETE FROM _things WHERE _kind = 'querytest'"), 0);
        ASSERT_EQ(db_query_direct(db, nullptr,
                                  "INSERT INTO _things (_kind, _name, _filename, _path, _status) VALUES "
                                  "('querytest', 'alpha', 'alpha.rvpat', 'F', ''), "
                                  "('querytest', 'beta', 'beta.rvpat', 'F', '')"),
                  0);
        page = std::make_unique<Page>(instance("##pelloran_file##"));
        page->listen();
    }
    void TearDown() override
    {
        for (dictionary *e : envelopes) object_free(e);
        if (db) db_query_direct(db, nullptr, "DELETE FROM _things WHERE _kind = 'querytest'");
        std::error_code ec;
        if (!scratch.empty()) fs::remove_all(scratch, ec);
    }
    // The data of the reply to the text (it lives as long as the test).
    dictionary *data_of_reply(const std::string &text)
    {
        page->ws.send_text(text);
        dictionary *e = ruvtest::dictionary_from_json(page->ws.read_text().c_str());
        EXPECT_NE(e, nullptr) << text;
        if (!e) return nullptr;
        envelopes.push_back(e);
        object *data = nullptr;
        EXPECT_EQ(dictionary_getdictionary(e, gensym("data"), &data), 0) << text;
        return reinterpret_cast<dictionary *>(data);
    }
    std::string ask(const std::string &text)
    {
        page->ws.send_text(text);
        return page->ws.read_text();
    }
    long fixture_rows()
    {
        t_db_result *r = nullptr;
        long n = -1;
        if (db_query_direct(db, &r, "SELECT count(*) FROM _things WHERE _kind = 'querytest'") == 0 && r)
            n = db_result_long(r, 0, 0);
        if (r) object_free(r);
        return n;
    }
    // The folder's name as the path layer writes it, ending in "/".
    static std::string pathname_of(const fs::path &folder)
    {
        short id = 0;
        char name[MAX_PATH_CHARS] = {};
        char out[MAX_PATH_CHARS] = {};
        EXPECT_EQ(path_frompathname(folder.c_str(), &id, name), 0) << folder;
        EXPECT_EQ(path_topathname(id, "", out), 0);
        std::string text = out;
        if (text.empty() || text.back() != '/') text += '/';
        return text;
    }
    t_database *db = nullptr;
    std::unique_ptr<Page> page;
    fs::path scratch;
    std::vector<dictionary *> envelopes;
};

TEST_F(PelloranQuery, PageSqlAnswersRowsWithTheRequestIdFirst)
{
    for (const char *selector : {"object_list", "general_search", "general_subsearch"}) {
        const std::string sql = "SELECT _name FROM _things WHERE _kind = 'querytest' ORDER BY _name";
        EXPECT_EQ(ask(std::string(selector) + " r7 " + sql),
                  written(std::string(R"({"id":")") + selector +
                          R"(","data":{"id":"r7","sqlresult":[{"_name":"alpha"},{"_name":"beta"}]}})"))
            << selector;
        // A query without rows gives an empty array.
        EXPECT_EQ(ask(std::string(selector) + " r8 SELECT _name FROM _things WHERE _kind = 'none'"),
                  written(std::string(R"({"id":")") + selector + R"(","data":{"id":"r8","sqlresult":[]}})"))
            << selector;
    }
}

// Whatever a page sends that is not a read runs not at all: no rows, nothing changed.
TEST_F(PelloranQuery, PageSqlOnlyReads)
{
    scratch = ruvtest::scratch_folder("pelloran-attach");
    const std::string attached = (scratch / "other.db").string();
    const char *statements[] = {
        "DELETE FROM _things WHERE _kind = 'querytest'",
        "UPDATE _things SET _kind = 'gone' WHERE _kind = 'querytest'",
        "INSERT INTO _things (_kind) VALUES ('querytest')",
        "DROP TABLE _things",
        "CREATE TABLE _pagemade (a TEXT)",
        "SELECT _name FROM _things; DELETE FROM _things WHERE _kind = 'querytest'",
        "PRAGMA journal_mode = DELETE",
        "BEGIN",
    };
    for (const char *selector : {"object_list", "general_search", "general_subsearch"}) {
        std::vector<std::string> texts(std::begin(statements), std::end(statements));
        texts.push_back("ATTACH DATABASE '" + attached + "' AS other");
        for (const std::string &sql : texts) {
            EXPECT_EQ(ask(std::string(selector) + " w1 " + sql),
                      written(std::string(R"({"id":")") + selector + R"(","data":{"id":"w1"}})"))
                << selector << ": " << sql;
            EXPECT_EQ(fixture_rows(), 2) << selector << ": " << sql;
        }
    }
    EXPECT_FALSE(fs::exists(attached));
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query_direct(db, &r, "SELECT count(*) FROM sqlite_master WHERE name = '_pagemade'"), 0);
    EXPECT_EQ(db_result_long(r, 0, 0), 0);
    object_free(r);
    t_db_result *mode = nullptr;
    ASSERT_EQ(db_query_direct(db, &mode, "PRAGMA journal_mode"), 0);
    EXPECT_STREQ(db_result_string(mode, 0, 0), "wal");
    object_free(mode);
    // Our own queries still write.
    EXPECT_EQ(db_query_direct(db, nullptr, "UPDATE _things SET _name = 'gamma' WHERE _name = 'beta'"), 0);
}

TEST_F(PelloranQuery, FiltersListTheKindsAndPackages)
{
    ASSERT_EQ(db_query_direct(db, nullptr,
                              "INSERT INTO _things (_kind, _package, _status) VALUES "
                              "('querytest', 'Zeta', ''), ('querytest', 'zeta', ''), "
                              "('querytest', 'Lost', 'orphan'), ('querytest', '', '')"),
              0);
    dictionary *result = data_of_reply("filters_list f1 ignored");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(keys_of(result), (std::vector<std::string>{"id", "kinds", "packages"}));
    const std::vector<std::string> kinds = column(result, "kinds", "_kind");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "querytest"), 1);
    const std::vector<std::string> packages = column(result, "packages", "_package");
    // One of two names told apart by case only; none for an orphan or an empty name.
    EXPECT_EQ(std::count(packages.begin(), packages.end(), "Zeta") +
                  std::count(packages.begin(), packages.end(), "zeta"),
              1);
    EXPECT_EQ(std::count(packages.begin(), packages.end(), "Lost"), 0);
    EXPECT_EQ(std::count(packages.begin(), packages.end(), ""), 0);
}

TEST_F(PelloranQuery, TheSmallQueriesAnswerWithTheirId)
{
    EXPECT_EQ(ask("get_ruvdb_state s1"), written(R"({"id":"get_ruvdb_state","data":{"id":"s1","state":)" +
                                                 std::to_string(ruvdb_getstate()) + "}}"));
    EXPECT_EQ(ask("snippet_list whatever"), written(R"({"id":"snippet_list","data":{}})"));
    // A message without a blank: the selector is its own request id.
    EXPECT_EQ(ask("get_ruvdb_state"),
              written(R"({"id":"get_ruvdb_state","data":{"id":"get_ruvdb_state","state":)" +
                      std::to_string(ruvdb_getstate()) + "}}"));
    // Not found: the id alone.
    EXPECT_EQ(ask("snippet_getdictionary g1 no such snippet.rvsnip"),
              written(R"({"id":"snippet_getdictionary","data":{"id":"g1"}})"));
    // A uuid and an empty keyword: the uuid as id, and no search.
    EXPECT_EQ(ask(R"(snippet_search {"uuid":"u-1","keyword":""})"),
              written(R"({"id":"snippet_search","data":{"id":"u-1"}})"));
    for (const char *bad : {"snippet_search [1,2]", "snippet_search {nope", "snippet_search 12"})
        EXPECT_EQ(ask(bad), written(R"({"id":"snippet_search","data":{}})")) << bad;
}

// A communicator that knows reference pages: a new dictionary for each name it is
// asked (none for "unknown"), and a translation written into the result it is given.
struct References {
    object ob;
};

void *reference(References *, symbol *selector, long argc, atom *argv)
{
    const char *name = argc == 1 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv)->name : "";
    if (!std::strcmp(name, "unknown")) return nullptr;
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("asked"), selector->name);
    dictionary_appendstring(d, gensym("name"), name);
    return d;
}

void *translation(References *, dictionary *result)
{
    dictionary_appendstring(result, gensym("language"), "en");
    return nullptr;
}

// What the communicator answers for a reference page is copied into the reply; an
// empty payload does not ask it, and without one the reply is empty.
TEST_F(PelloranQuery, ReferenceTextsComeFromTheCommunicator)
{
    {
        NoCommunicator none;
        EXPECT_EQ(ask("refxmlforobject metro"), written(R"({"id":"refxmlforobject","data":{}})"));
        EXPECT_EQ(ask("get_translation x"), written(R"({"id":"get_translation","data":{}})"));
    }
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("pelloran_query_references", nullptr, nullptr, sizeof(References), nullptr, 0);
        class_addmethod(k, communicator_detail::as_method(reference), "refxmlforobject", atomtype_cant, 0);
        class_addmethod(k, communicator_detail::as_method(reference), "htmlforxmldoc", atomtype_cant, 0);
        class_addmethod(k, communicator_detail::as_method(translation), "gettranslation", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *refs = static_cast<object *>(object_alloc(c));
    void *before = gensym("unibrowser_communicator")->thing;
    gensym("unibrowser_communicator")->thing = refs;
    EXPECT_EQ(ask("refxmlforobject metro"),
              written(R"({"id":"refxmlforobject","data":{"asked":"refxmlforobject","name":"metro"}})"));
    EXPECT_EQ(ask("htmlforxmldoc a doc name"),
              written(R"({"id":"htmlforxmldoc","data":{"asked":"htmlforxmldoc","name":"a doc name"}})"));
    EXPECT_EQ(ask("htmlforxmldoc unknown"), written(R"({"id":"htmlforxmldoc","data":{}})"));
    EXPECT_EQ(ask("get_translation x"), written(R"({"id":"get_translation","data":{"language":"en"}})"));
    gensym("unibrowser_communicator")->thing = before;
    object_free(refs);
}

TEST_F(PelloranQuery, FolderListingsWalkInOrderAndVisitEachFolderOnce)
{
    scratch = ruvtest::scratch_folder("pelloran-listing");
    const fs::path top = scratch / "top";
    fs::create_directories(top / "b-sub" / "deeper");
    std::ofstream(top / "a.txt") << "a";
    std::ofstream(top / "b-sub" / "inner.txt") << "i";
    std::ofstream(top / "c.txt") << "c";
    // Links back up: without a record of the folders seen the walk never ends.
    fs::create_directory_symlink("../..", top / "b-sub" / "deeper" / "loop");
    fs::create_directory_symlink("..", top / "b-sub" / "up");
    const std::string t = pathname_of(top);
    const std::string s = pathname_of(top / "b-sub");
    const struct {
        std::string request, expected;
    } cases[] = {
        {"resolve_folder l1 1 " + top.string(), R"({"id":"resolve_folder","data":{"id":"l1","filelist":[")" +
                                                    t + R"(a.txt",")" + s + R"(inner.txt",")" + t +
                                                    R"(c.txt"]}})"},
        {"resolve_folder l2 0 \"" + top.string() + "\"  ",
         R"({"id":"resolve_folder","data":{"id":"l2","filelist":[")" + t + R"(a.txt",")" + t +
             R"(c.txt"]}})"},
        // A file is no folder: nothing at all, not even the id.
        {"resolve_folder l3 1 " + (top / "a.txt").string(), R"({"id":"resolve_folder","data":{}})"},
        {"resolve_folder l4 1 " + (scratch / "missing").string(), R"({"id":"resolve_folder","data":{}})"},
    };
    for (const auto &c : cases) EXPECT_EQ(ask(c.request), written(c.expected)) << c.request;
}

// The cover's base-64 text as bytes.
std::string decoded(const std::string &text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t v = digits.find(c);
        if (v == std::string::npos) break;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

TEST_F(PelloranQuery, ProjectsOfTheProjectsFolderComeWithTheirCover)
{
    scratch = ruvtest::scratch_folder("pelloran-projects");
    const fs::path projects = scratch / "Projects";
    fs::create_directories(projects / "First");
    fs::create_directories(projects / "Second");
    std::ofstream(projects / "First" / "one.ruvproj") << R"({"name":"one"})";
    std::ofstream(projects / "Second" / "two.ruvproj") << R"({"name":"two"})";
    std::ofstream(projects / "Second" / "notes.txt") << "not a project";
    // Only documents inside the folder's subfolders count.
    std::ofstream(projects / "top.ruvproj") << "{}";
    char before[MAX_PATH_CHARS] = {};
    project_getdefaultpotentialpath(before, 0);
    char text[MAX_PATH_CHARS] = {};
    std::snprintf(text, sizeof text, "%s", projects.c_str());
    project_setdefaultpotentialpath(text, 0);
    dictionary *result = data_of_reply("project_list");
    if (before[0]) project_setdefaultpotentialpath(before, 0);
    ASSERT_NE(result, nullptr);
    std::vector<std::string> names = keys_of(result);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.ruvproj", "two.ruvproj"}));
    object *one = nullptr;
    ASSERT_EQ(dictionary_getdictionary(result, gensym("one.ruvproj"), &one), 0);
    const char *name = nullptr, *cover = nullptr;
    ASSERT_EQ(dictionary_getstring(reinterpret_cast<dictionary *>(one), gensym("name"), &name), 0);
    EXPECT_STREQ(name, "one.ruvproj");
    ASSERT_EQ(dictionary_getstring(reinterpret_cast<dictionary *>(one), gensym("cover"), &cover), 0);
    // A PNG image of 200 by 200 pixels.
    const std::string png = decoded(cover);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\xc8\0\0\0\xc8", 8));
}

// Searches and completions answer what the search services answer for the same text
// (the completion's text trimmed, the search's kept with its leading blank).
TEST_F(PelloranQuery, SearchesAndCompletionsAnswerAsTheSearchServices)
{
    ASSERT_EQ(db_query_direct(
                  db, nullptr,
                  "UPDATE _things SET _tags = 'drum, loops' WHERE _kind = 'querytest' AND _name = 'alpha'"),
              0);
    using Fill = void (*)(dictionary *);
    const struct {
        std::string request;
        const char *selector;
        Fill fill;
    } cases[] = {
        {"autocomplete_tags t1     drum  ", "autocomplete_tags",
         [](dictionary *d) { unibrowser_search_autocomplete_dosearch(1, "drum", d); }},
        {"autocomplete_name t2 alp", "autocomplete_name",
         [](dictionary *d) { unibrowser_search_autocomplete_dosearch(0, "alp", d); }},
        {"filebrowser_search t3 alpha", "filebrowser_search",
         [](dictionary *d) { unibrowser_search_dosearch(" alpha", d); }},
    };
    for (const auto &c : cases) {
        dictionary *expected = dictionary_new();
        dictionary_appendstring(expected, gensym("id"), c.request.substr(c.request.find(' ') + 1, 2).c_str());
        c.fill(expected);
        EXPECT_EQ(ask(c.request), envelope(c.selector, expected)) << c.request;
        object_free(expected);
    }
}

}  // namespace
