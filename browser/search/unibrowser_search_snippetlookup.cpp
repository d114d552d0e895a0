// Snippet files in the file database: a file's row id, a snippet found by id or name,
// whether a documented object has its example snippet, the user's snippet folder, and
// the file browser opened on a snippet.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/db/sql_literal.h"
#include "browser/search/unibrowser_search_query.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/snippet.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

// Answers questions about snippet files by building SELECT statements over _things and running
// them on the database that unibrowser_search_database gives. select_snippets limits the rows to
// snippet files with an empty status, and its callers add further conditions with AND, putting
// text values in through sql_literal. Single values come back through first_value, while
// snippet_locate reads a whole row and turns the stored path into a folder id. The result
// conventions differ: the id and folder lookups give 0 for nothing found, snippet_locate gives 0
// for success.
constexpr const char *kSnippetRows = "SELECT %s FROM _things WHERE _kind IS 'snippetfile' AND _status IS ''";

std::string select_snippets(const char *columns)
{
    char head[256];
    // The column list replaces the one %s. The buffer suits the short lists used here; a result
    // over 255 characters would be cut.
    std::snprintf(head, sizeof head, kSnippetRows, columns);
    return head;
}

// The first row's field, or empty.
std::string first_value(const std::string &sql, long field = 0)
{
    t_database *db = unibrowser_search_database();
    t_db_result *rows = nullptr;
    std::string out;
    // No database, a failed query, no rows and a null value all end in the same empty string, so
    // callers cannot tell them apart.
    if (db && db_query_direct(db, &rows, sql.c_str()) == 0 && rows && db_result_numrecords(rows) > 0)
        if (const char *v = db_result_string(rows, 0, field)) out = v;
    // Freed only after the value has been copied into out, and also when a failed query left a
    // result behind.
    if (rows) object_free(rows);
    return out;
}

}  // namespace

short snippet_getuserfolder(void)
{
    short user = path_userruvfolder(), folder = 0;
    return user && path_getpath(user, "snippets", &folder) == 0 ? folder : 0;
}

long snippet_pathisreadonly(short folder)
{
    const short user = snippet_getuserfolder();
    // Read-only is the answer in doubt: 1 also when there is no user folder or folder is 0.
    return user && folder && path_inpath(folder, user) ? 0 : 1;
}

long snippet_file_to_dbid(const char *filename, short folder)
{
    char full[MAX_PATH_CHARS] = "", conformed[MAX_PATH_CHARS] = "";
    // The empty file name makes this the path of the folder alone, since path and file name are
    // separate columns.
    if (!filename || path_topathname(folder, "", full) != 0) return 0;
    // The folder in the form the index stores it ("~/..." under home), never the bare
    // absolute path, or snippets under home are never found.
    ruvdb_pathname_conform(full, conformed);
    if (!*conformed) std::snprintf(conformed, sizeof conformed, "%s", full);
    const std::string sql = select_snippets("_id") + " AND _path IS " + ruv_db::sql_literal(conformed) +
                            " AND _filename IS " + ruv_db::sql_literal(filename);
    const std::string id = first_value(sql);
    return id.empty() ? 0 : std::strtol(id.c_str(), nullptr, 10);
}

long snippet_locate(dictionary *d, char *filename, short *folder)
{
    if (!d || !filename || !folder) return -1;
    atom_long id = 0;
    const char *name = nullptr;
    std::string sql = select_snippets("_filename, _path");
    // An id other than 0 wins over a name; with neither there is nothing to look for.
    if (dictionary_getlong(d, gensym("id"), &id) == RUV_ERR_NONE && id)
        sql += " AND _id IS " + std::to_string(id);
    else if (dictionary_getstring(d, gensym("name"), &name) == RUV_ERR_NONE && name)
        sql += " AND _name IS " + ruv_db::sql_literal(name);
    else
        return -1;
    t_database *db = unibrowser_search_database();
    if (!db) return -1;
    t_db_result *rows = nullptr;
    long status = db_query_direct(db, &rows, sql.c_str());
    if (status == 0) {
        // A failed query returns its own status; from here on -1 stands for no row, or a row whose
        // folder cannot be resolved.
        status = -1;
        const char *file = rows && db_result_numrecords(rows) > 0 ? db_result_string(rows, 0, 0) : nullptr;
        const char *path = file ? db_result_string(rows, 0, 1) : nullptr;
        char rest[MAX_PATH_CHARS];
        short found = 0;
        if (path && path_frompathname(path, &found, rest) == 0 && found) {
            // The caller's buffer must hold 512 characters. It and *folder are written only on
            // success.
            std::snprintf(filename, 512, "%s", file);
            *folder = found;
            status = 0;
        }
    }
    if (rows) object_free(rows);
    return status;
}

long snippet_exists_forobjectname(const char *classname)
{
    if (!classname || !*classname) return 0;
    dictionary *d = dictionary_new();
    // The example of an object is found by its name alone: for "foo" the snippet must be named
    // "foo Example".
    dictionary_appendstring(d, gensym("name"), (std::string(classname) + " Example").c_str());
    char filename[512];
    short folder = 0;
    const long found = snippet_locate(d, filename, &folder) == 0;
    object_free(d);
    return found;
}

void snippet_showbrowserforname(const char *filename)
{
    // Nothing opens unless an object is bound to this symbol.
    if (!filename || !gensym("##pelloran_file##")->thing) return;
    const std::string route = std::string("#browse/false/kind/snippet/") + filename;
    atom args[2];
    atom_setsym(args, gensym(route.c_str()));
    atom_setsym(args + 1, gensym("file"));
    object_new_typed(gensym("nobox"), gensym("unibrowser"), 2, args);
}

void snippet_showbrowserforid(long id)
{
    // An id without a row gives an empty name, and then no browser opens.
    const std::string name = first_value("SELECT _filename FROM _things WHERE _id = " + std::to_string(id));
    if (!name.empty()) snippet_showbrowserforname(name.c_str());
}
