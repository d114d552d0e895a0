// The snippet page's questions: which snippet files match an id, a name or the objects
// they hold, and the stored description of one snippet file, each completed with its
// row id and whether it is read-only or a generator snippet.
#include <cstring>
#include <string>

#include "browser/db/sql_literal.h"
#include "browser/search/unibrowser_search_query.h"
#include "browser/search/unibrowser_search_text.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/ruvdb.h"
#include "ruv/snippet.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"

using searchtext::escape_forlike;
using searchtext::escape_suffix;

namespace {

// Finds snippet files through the database, but takes their descriptions from the files
// themselves. unibrowser_search_snippets_in turns an id or a text into one SELECT, reads the
// description of each row's file and stores it in the result under the file name;
// unibrowser_search_getsnippetdictionary goes the other way, from a file on the search path to its
// row. Both pass the description through complete, which adds what only the row and the folder
// tell. A file without a readable description is left out of the results.
symbol *S(const char *s)
{
    return gensym(s);
}

// The nine conditions on a word: starts of words in names, and in the referenced objects.
std::string nine_conditions(const std::string &word)
{
    // The word is escaped once and used in each pattern: "a_b" becomes "a\_b", and e then carries
    // the ESCAPE clause that makes the backslash count.
    const std::string t = escape_forlike(word);
    const char *e = escape_suffix(t);
    std::string out = "(";
    for (const char *before : {"", "% ", "%.", "%-"})
        out += "_name LIKE '" + std::string(before) + t + "%'" + e + "OR ";
    // The underscore before the word is itself escaped here, so ESCAPE is needed even when the
    // word holds nothing special and e is a single blank.
    out += "_name LIKE '%\\_" + t + "%' ESCAPE '\\' OR ";
    // There is no pattern for the very start of _refs: a colon stands before each name there, as
    // the exact search also relies on.
    for (const char *before : {"%:", "%.", "%-"})
        out += "_refs LIKE '" + std::string(before) + t + "%'" + e + "OR ";
    return out + "_refs LIKE '%\\_" + t + "%' ESCAPE '\\') ";
}

bool is_gensnippet(const char *meta)
{
    // A plain text test on the stored JSON, so it depends on the blanks around the colon. It
    // accepts every type that starts with "yaz"; null is no generator snippet.
    return meta && std::strstr(meta, "\"type\" : \"yaz");
}

// The description inside a snippet file, as a new dictionary, or null.
dictionary *read_description(const char *filename, short folder)
{
    dictionary *file = nullptr;
    if (dictionary_read(filename, folder, &file) != 0 || !file) return nullptr;
    // Both pointers lead into file, so what they point to may be used only until file is freed.
    object *patcher = nullptr, *info = nullptr;
    dictionary *copy = nullptr;
    if (dictionary_getdictionary(file, S("patcher"), &patcher) == RUV_ERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), S("snippetinfo"), &info) ==
            RUV_ERR_NONE &&
        info)
        copy = dictionary_clone(reinterpret_cast<dictionary *>(info));
    object_free(file);
    return copy;
}

void complete(dictionary *info, long id, short folder, const char *meta)
{
    // "readonly" and "gensnippet" are added only when true, so a missing key means no.
    if (snippet_pathisreadonly(folder)) dictionary_appendlong(info, S("readonly"), 1);
    dictionary_appendlong(info, S("id"), id);
    if (is_gensnippet(meta)) dictionary_appendlong(info, S("gensnippet"), 1);
}

}  // namespace

long unibrowser_search_snippets_in(t_database *db, long id, const char *text, dictionary *result, long exact)
{
    // An id of 0 counts as no id, and then there must be some text.
    if (!id && (!text || !*text)) return -1;
    if (!db) {
        unibrowser_search_nodatabase();
        return -1;
    }
    // The bracket opened at the end holds all the alternatives together; without it an OR would
    // let through rows of another kind or status.
    std::string sql =
        "SELECT _filename, _path, _id, _meta FROM _things WHERE _kind IS 'snippetfile' AND _status IS ''"
        " AND (";
    if (id) {
        sql += "_id IS " + std::to_string(id);
    } else if (exact) {
        // Exact means the whole name or one whole reference: "foo" matches ":foo:" within _refs
        // but not ":foobar:".
        const std::string t = escape_forlike(text);
        sql += "(_name IS " + ruv_db::sql_literal(text) + " OR _refs LIKE '%:" + t + ":%'" +
               escape_suffix(t) + ") ";
    } else {
        sql += nine_conditions(text);
        // A text of several words matches as a whole or by any one of its words: "low pass" gives
        // nine conditions for the phrase and nine for each word, 27 joined by OR.
        if (std::strchr(text, ' '))
            for (const std::string &piece : searchtext::split(text, " "))
                sql += " OR " + nine_conditions(piece);
    }
    sql += ")";
    t_db_result *rows = nullptr;
    if (db_query_direct(db, &rows, sql.c_str()) != 0 || !rows) {
        if (rows) object_free(rows);
        return -1;
    }
    long stored = 0;
    for (long r = 0; r < db_result_numrecords(rows); ++r) {
        const char *file = db_result_string(rows, r, 0), *path = db_result_string(rows, r, 1);
        short folder = 0;
        char rest[MAX_PATH_CHARS];
        // A row whose stored folder cannot be resolved is skipped and does not end the search.
        if (!file || !path || path_frompathname(path, &folder, rest) != 0 || !folder) continue;
        dictionary *info = read_description(file, folder);
        if (!info) continue;
        complete(info, db_result_long(rows, r, 2), folder, db_result_string(rows, r, 3));
        // The key is the file name without its folder, so of two files with the same name the
        // later row replaces the earlier.
        dictionary_deleteentry(result, S(file));
        dictionary_appenddictionary(result, S(file), reinterpret_cast<object *>(info));
        ++stored;
    }
    object_free(rows);
    // Finding nothing is reported like a failure, with -1.
    return stored ? 0 : -1;
}

long unibrowser_search_snippets_dosearch(long id, const char *text, dictionary *result, long exact)
{
    return unibrowser_search_snippets_in(unibrowser_search_database(), id, text, result, exact);
}

dictionary *unibrowser_search_getsnippetdictionary(const char *name)
{
    if (!name) return nullptr;
    char found[MAX_PATH_CHARS];
    // Copied into a buffer of its own, because the lookup takes a writable name; from here on
    // found, not name, is the file.
    std::snprintf(found, sizeof found, "%s", name);
    short folder = 0;
    long type = 0;
    const long types[] = {RUV_FOURCC('r', 'S', 'n', 'p')};
    if (locatefile_extended(found, &folder, &type, types, 1) != 0) return nullptr;
    dictionary *info = read_description(found, folder);
    if (!info) return nullptr;
    char full[MAX_PATH_CHARS] = "", conformed[MAX_PATH_CHARS] = "";
    t_database *db = unibrowser_search_database();
    t_db_result *rows = nullptr;
    bool ok = false;
    if (db && path_topathname(folder, "", full) == 0 &&
        (ruvdb_pathname_conform(full, conformed), *conformed)) {
        const std::string sql =
            "SELECT DISTINCT _id, _meta FROM _things WHERE _status IS '' AND _kind IS 'snippetfile' AND "
            "_filename IS " +
            ruv_db::sql_literal(found) + " AND _path IS " + ruv_db::sql_literal(conformed);
        if (db_query_direct(db, &rows, sql.c_str()) == 0 && rows && db_result_numrecords(rows) > 0) {
            complete(info, db_result_long(rows, 0, 0), folder, db_result_string(rows, 0, 1));
            ok = true;
        }
    }
    if (rows) object_free(rows);
    if (!ok) {
        // A description alone is not enough: a snippet file without a row in the database gives
        // null, since its id would be missing.
        object_free(info);
        return nullptr;
    }
    return info;
}
