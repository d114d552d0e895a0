// The browser backend's queries: rows of the file database (a page's own SQL held to
// reads), searches, completions, collections, snippet descriptions, project documents,
// folder listings, the object of the day, the index's state and the texts the browser
// communicator supplies. Each runs on the requesting connection's server thread and
// changes nothing in the application.
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bundles/pelloran/pelloran.h"
#include "bundles/pelloran/pelloran_cover.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/project.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

namespace pelloran {

namespace {

// Answers page requests by filling r.result, with the selector table at the end tying each name to
// its handler. Most handlers split the payload into a request id and a remainder, store the id
// first so that an early return still carries it, and then pass the remainder to the database, a
// search service or the path system. A failed lookup is not reported as an error: the handler
// still returns true and the key for its data is simply absent. Only a snippet_search payload that
// yields no JSON reader returns false. Temporary objects are freed here, while arrays and
// dictionaries appended to the result are left to it.
constexpr long kFolderType = RUV_FOURCC('f', 'o', 'l', 'd');
constexpr long kProjectType = RUV_FOURCC('r', 'P', 'r', 'j');
// A folder listing stops here: a page asking for a whole disk gets an answer.
constexpr size_t kMaxListedPaths = 100000;
// Longest full path in bytes, not counting the terminating null.
constexpr size_t kMaxPathBytes = 2047;

// Plain ASCII comparisons, independent of the locale. The bytes of a multi-byte UTF-8 character
// are 0x80 or above, so none of them is taken for a blank.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmed(const std::string &text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    // For text that is all blanks, begin has reached end and both equal the size, which substr
    // accepts as a start and answers with an empty string.
    return text.substr(begin, end - begin);
}

void store_id(dictionary *result, const std::string &id)
{
    dictionary_appendstring(result, S("id"), id.c_str());
}

// The index's database, or null after the console has said so.
t_database *database()
{
    t_database *db = ruvdb_getdb();
    if (!db) object_error(nullptr, "browser error: can't open the database.");
    return db;
}

// Runs a page's statement held to reads; its rows go under "sqlresult" when it ran.
void rows_of_page_sql(t_database *db, const std::string &sql, dictionary *result)
{
    if (sql.empty()) return;
    t_db_result *rows = nullptr;
    if (db_query_readonly(db, &rows, sql.c_str()) == 0 && rows) db_result_to_dictionary(rows, result);
    // Freed whether or not the statement succeeded, since a failed one may still have set rows.
    if (rows) object_free(rows);
}

// One of our own queries; its rows under `key` instead of "sqlresult".
void rows_under(t_database *db, const char *sql, const char *key, dictionary *result)
{
    t_db_result *rows = nullptr;
    if (db_query_direct(db, &rows, sql) != 0 || !rows) {
        if (rows) object_free(rows);
        return;
    }
    // db_result_to_dictionary writes under the fixed key "sqlresult", so each query goes through
    // its own scratch dictionary. Two queries for one reply, as in filters_list, therefore don't
    // meet under the same key.
    dictionary *scratch = dictionary_new();
    db_result_to_dictionary(rows, scratch);
    object_free(rows);
    object *array = nullptr;
    if (dictionary_getatomarray(scratch, S("sqlresult"), &array) == 0 && array) {
        // The array has to leave scratch before scratch is freed, or the result would be left
        // holding an array that went with it.
        dictionary_chuckentry(scratch, S("sqlresult"));
        dictionary_appendatomarray(result, S(key), array);
    }
    object_free(scratch);
}

bool direct_sql(Request &r)
{
    const RequestId rid = parse_request_id(r.payload);
    store_id(r.result, rid.id);
    if (t_database *db = database()) rows_of_page_sql(db, rid.remainder, r.result);
    return true;
}

bool filters_list(Request &r)
{
    store_id(r.result, parse_request_id(r.payload).id);
    t_database *db = database();
    if (!db) return true;
    rows_under(db, "SELECT DISTINCT _kind FROM _things", "kinds", r.result);
    // IS NOT compares NULL as an ordinary value, so rows without a _status stay in; with <> they
    // would drop out. Grouping by the lower-case name folds spellings: "Tools" and "tools" give
    // one row.
    rows_under(db,
               "SELECT DISTINCT _package FROM _things WHERE _package IS NOT NULL AND _package is not '' AND "
               "_status IS NOT 'orphan' GROUP BY LOWER(_package)",
               "packages", r.result);
    return true;
}

bool filebrowser_search(Request &r)
{
    const RequestId rid = parse_request_id(r.payload);
    store_id(r.result, rid.id);
    // The remainder goes in untrimmed, and only a wholly empty one skips the search.
    if (!rid.remainder.empty()) unibrowser_search_dosearch(rid.remainder.c_str(), r.result);
    return true;
}

bool autocomplete(Request &r)
{
    const std::string selector = r.selector;
    // The mode comes from the selector's ending: "autocomplete_name" gives 0, "autocomplete_tags"
    // 1, and anything else, here "autocomplete_collections", 2. A further selector bound to this
    // handler would also get 2 unless it gains a test of its own.
    const long mode = selector.find("_name") != std::string::npos   ? 0
                      : selector.find("_tags") != std::string::npos ? 1
                                                                    : 2;
    const RequestId rid = parse_request_id(r.payload);
    store_id(r.result, rid.id);
    unibrowser_search_autocomplete_dosearch(mode, trimmed(rid.remainder).c_str(), r.result);
    return true;
}

bool collections_list(Request &r)
{
    unibrowser_search_collection_getall(r.result);
    return true;
}

bool snippet_list(Request &)
{
    return true;
}

bool snippet_getdictionary(Request &r)
{
    const RequestId rid = parse_request_id(r.payload);
    store_id(r.result, rid.id);
    // One separator after the id; the name is the rest, blanks and all.
    const std::string name = rid.remainder.empty() ? std::string() : rid.remainder.substr(1);
    // A name that isn't found leaves the reply with the id alone. A snippet that is found belongs
    // to the result once appended, so it isn't freed here.
    if (dictionary *snippet = unibrowser_search_getsnippetdictionary(name.c_str()))
        dictionary_appenddictionary(r.result, S("snippet"), reinterpret_cast<object *>(snippet));
    return true;
}

bool snippet_search(Request &r)
{
    Json json = parse_json(r.payload);
    if (!json.reader) return false;
    if (!json.value) return true;
    // JSON of another kind, such as an array, runs no search and leaves the result empty, but is
    // still freed below.
    if (is_class(json.value, "dictionary")) {
        auto *d = reinterpret_cast<dictionary *>(json.value);
        const char *uuid = nullptr;
        if (dictionary_entryisstring(d, S("uuid")) && dictionary_getstring(d, S("uuid"), &uuid) == 0 && uuid)
            store_id(r.result, uuid);
        atom a{};
        long id = 0;
        const char *keyword = nullptr;
        // A whole-number id takes precedence, and the keyword is read only when there is none.
        // {"id": 12, "keyword": "osc"} searches by id 12 with an empty keyword; an id given as a
        // string doesn't count, so the keyword is used.
        if (dictionary_getatom(d, S("id"), &a) == 0 && atom_gettype(&a) == atomtype_long)
            id = static_cast<long>(atom_getlong(&a));
        else if (dictionary_entryisstring(d, S("keyword")))
            dictionary_getstring(d, S("keyword"), &keyword);
        atom_long exact = 0;
        if (dictionary_getatom(d, S("exact"), &a) == 0 && atom_gettype(&a) == atomtype_long)
            exact = atom_getlong(&a);
        if (id != 0 || (keyword && *keyword))
            unibrowser_search_snippets_dosearch(id, keyword ? keyword : "", r.result, exact != 0);
    }
    // Freed only after the search, because uuid and keyword point at text held by this dictionary.
    object_free(json.value);
    return true;
}

// The communicator's dictionary for the payload, copied into the result.
bool communicator_page(Request &r)
{
    if (!r.payload || !*r.payload) return true;
    object *c = communicator();
    if (!c) return true;
    atom a;
    atom_setsym(&a, S(r.payload));
    // The selector itself is the message sent, so one handler serves both "refxmlforobject" and
    // "htmlforxmldoc". The count is written 1L because the call is variadic and the argument must
    // have the width of a long.
    auto *d = static_cast<dictionary *>(object_method(c, S(r.selector), S(r.selector), 1L, &a));
    if (d) {
        dictionary_copyunique(r.result, d);
        // The returned dictionary is this caller's to free once its entries are copied.
        object_free(d);
    }
    return true;
}

bool get_translation(Request &r)
{
    // The communicator writes straight into the result, so there is nothing to copy or free.
    if (object *c = communicator()) object_method(c, S("gettranslation"), r.result);
    return true;
}

bool object_of_the_day(Request &r)
{
    store_id(r.result, parse_request_id(r.payload).id);
    using OotdFn = long (*)(dictionary *);
    // The function is looked up through a symbol's thing pointer at each request. While nothing is
    // bound there, the reply holds just the id.
    if (auto fn = reinterpret_cast<OotdFn>(S("##unibrowser_search_ootd##")->thing)) fn(r.result);
    return true;
}

bool get_ruvdb_state(Request &r)
{
    store_id(r.result, parse_request_id(r.payload).id);
    dictionary_appendlong(r.result, S("state"), ruvdb_getstate());
    return true;
}

// ---- folders ----------------------------------------------------------------------------

struct Listing {
    bool recursive = false;
    // Full paths of files; folders are walked but not listed themselves.
    std::vector<std::string> paths;
    // Folders already listed, by device and inode: a link back up is not walked again.
    std::set<std::pair<dev_t, ino_t>> visited;
    bool full() const { return paths.size() >= kMaxListedPaths; }
};

// False when the folder was listed before (or cannot be told apart from one that was).
bool first_visit(short folder, Listing &l)
{
    char system[MAX_PATH_CHARS];
    struct stat st {};
    if (path_toabsolutesystempath(folder, "", system) != 0 || stat(system, &st) != 0) return false;
    // stat follows links, so a link and its target give the same device and inode, and insert
    // reports false the second time.
    return l.visited.insert({st.st_dev, st.st_ino}).second;
}

// Appends the folder's files to l, descending when l.recursive is set. The one Listing is shared
// by all levels, so the cap and the visited set hold for the whole walk; once it is full, each
// level leaves its loop and closes its own handle.
void list_folder(short folder, Listing &l)
{
    char name[MAX_PATH_CHARS];
    if (!first_visit(folder, l) || path_topathname(folder, "", name) != 0) return;
    std::string prefix = name;
    // A root's name may already end in a slash, which must not be doubled.
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    void *walk = path_openfolder(folder);
    if (!walk) return;
    long type = 0;
    char entry[MAX_FILENAME_CHARS];
    while (!l.full() && path_foldernextfile(walk, &type, entry, 0)) {
        if (type == kFolderType) {
            short sub = 0;
            // Stricter by one byte than the test for files, since a subfolder's prefix also needs
            // a slash. With a 2000-byte prefix, a 47-byte file name fits at exactly 2047, but a
            // folder of that length is skipped.
            if (l.recursive && prefix.size() + std::strlen(entry) < kMaxPathBytes &&
                path_getpath(folder, entry, &sub) == 0 && sub)
                list_folder(sub, l);
            continue;
        }
        // A name cut to fit would name another file.
        if (prefix.size() + std::strlen(entry) <= kMaxPathBytes) l.paths.push_back(prefix + entry);
    }
    path_closefolder(walk);
}

bool resolve_folder(Request &r)
{
    const RequestId rid = parse_request_id(r.payload);
    // The recursion word, then the folder's path (perhaps in double quotes).
    const RequestId recursion = parse_request_id(rid.remainder.c_str());
    std::string folder = recursion.id.empty() ? std::string() : trimmed(recursion.remainder);
    // Trimming comes first so that the quotes stand at the ends; blanks inside them survive. A
    // closing quote is removed only after an opening one, and a lone quote becomes an empty path,
    // which is refused below.
    if (!folder.empty() && folder.front() == '"') {
        folder.erase(0, 1);
        if (!folder.empty() && folder.back() == '"') folder.pop_back();
    }
    Listing l;
    // Any nonzero number turns recursion on; a word that isn't a number reads as 0.
    l.recursive = std::strtol(recursion.id.c_str(), nullptr, 10) != 0;
    short path = 0;
    char name[MAX_PATH_CHARS] = {};
    // Text left in name means the path ended in something other than a folder, so it is refused.
    if (folder.empty() || path_frompathname(folder.c_str(), &path, name) != 0 || name[0]) return true;
    list_folder(path, l);
    // The id is stored only after this point, so a listing without files leaves the result wholly
    // empty.
    if (l.paths.empty()) return true;
    store_id(r.result, rid.id);
    atomarray *files = atomarray_new(0, nullptr);
    // The array owns its string objects and frees them along with itself.
    atomarray_flags(files, ATOMARRAY_FLAG_FREECHILDREN);
    for (const std::string &p : l.paths) {
        atom a;
        atom_setobj(&a, string_new(p.c_str()));
        atomarray_appendatom(files, &a);
    }
    dictionary_appendatomarray(r.result, S("filelist"), reinterpret_cast<object *>(files));
    return true;
}

// ---- projects ---------------------------------------------------------------------------

// The application object's "defaultprojectsfolder"; where it has none, the folder the
// project service makes new projects in, which is what that attribute names.
std::string projects_folder()
{
    auto *app = static_cast<object *>(S("ruv")->thing);
    if (app && object_attr_get(app, S("defaultprojectsfolder"))) {
        symbol *folder = object_attr_getsym(app, S("defaultprojectsfolder"));
        // An attribute that exists but holds no symbol gives an empty path, not the fallback, and
        // project_list then lists nothing.
        return folder ? folder->name : "";
    }
    char folder[MAX_PATH_CHARS] = {};
    project_getdefaultpotentialpath(folder, 0);
    return folder;
}

// Looks exactly one level down: project files directly inside each subfolder of the projects
// folder are listed, while those beside the subfolders or deeper are not. No id is stored.
bool project_list(Request &r)
{
    const std::string folder = projects_folder();
    short path = 0;
    char name[MAX_PATH_CHARS] = {};
    if (folder.empty() || path_frompathname(folder.c_str(), &path, name) != 0 || name[0]) return true;
    void *walk = path_openfolder(path);
    if (!walk) return true;
    long type = 0;
    char entry[MAX_FILENAME_CHARS];
    while (path_foldernextfile(walk, &type, entry, 0)) {
        short sub = 0;
        if (type != kFolderType || path_getpath(path, entry, &sub) != 0 || !sub) continue;
        void *inner = path_openfolder(sub);
        if (!inner) continue;
        long t = 0;
        char file[MAX_FILENAME_CHARS];
        while (path_foldernextfile(inner, &t, file, 0)) {
            dictionary *read = nullptr;
            // Reading the file is only a test that it parses as a dictionary; its content is
            // dropped at once, and the entry is built from the file name and the default cover.
            if (t != kProjectType || dictionary_read(file, sub, &read) != 0 || !read) continue;
            object_free(read);
            dictionary *project = dictionary_new();
            dictionary_appendstring(project, S("name"), file);
            dictionary_appendstring(project, S("cover"), kDefaultProjectCover);
            dictionary_appenddictionary(r.result, S(file), reinterpret_cast<object *>(project));
        }
        path_closefolder(inner);
    }
    path_closefolder(walk);
    return true;
}

}  // namespace

// These three share one handler that doesn't look at the selector; the SQL in the payload is what
// tells them apart.
PELLORAN_SELECTOR("object_list", direct_sql);
PELLORAN_SELECTOR("general_search", direct_sql);
PELLORAN_SELECTOR("general_subsearch", direct_sql);
PELLORAN_SELECTOR("project_list", project_list);
PELLORAN_SELECTOR("snippet_list", snippet_list);
PELLORAN_SELECTOR("snippet_getdictionary", snippet_getdictionary);
PELLORAN_SELECTOR("snippet_search", snippet_search);
PELLORAN_SELECTOR("refxmlforobject", communicator_page);
PELLORAN_SELECTOR("htmlforxmldoc", communicator_page);
PELLORAN_SELECTOR("filebrowser_search", filebrowser_search);
PELLORAN_SELECTOR("filters_list", filters_list);
PELLORAN_SELECTOR("collections_list", collections_list);
PELLORAN_SELECTOR("autocomplete_name", autocomplete);
PELLORAN_SELECTOR("autocomplete_tags", autocomplete);
PELLORAN_SELECTOR("autocomplete_collections", autocomplete);
PELLORAN_SELECTOR("resolve_folder", resolve_folder);
PELLORAN_SELECTOR("object_of_the_day", object_of_the_day);
PELLORAN_SELECTOR("get_ruvdb_state", get_ruvdb_state);
PELLORAN_SELECTOR("get_translation", get_translation);

}  // namespace pelloran
