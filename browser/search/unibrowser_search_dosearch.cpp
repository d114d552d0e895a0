// Running a search: the statement of a search text over `_things`, its rows as
// dictionaries, and what the statement reads of the state the main thread keeps (the
// recent files and projects, the open projects), each taken as a snapshot.
#include <cstring>
#include <string>
#include <vector>

#include "browser/db/sql_literal.h"
#include "browser/search/searchterm_token.h"
#include "browser/search/unibrowser_search_query.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/recentfiles.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

namespace {

// Takes over the list and frees it at the end, so a caller must hand in a copy of its own. A null
// list adds nothing.
void add_names(atomarray *list, std::vector<std::string> &out)
{
    long ac = 0;
    atom *av = nullptr;
    if (list) atomarray_getatoms(list, &ac, &av);
    for (long i = 0; i < ac; ++i) {
        symbol *full = atom_getsym(av + i);
        short path = 0;
        char name[MAX_PATH_CHARS];
        // The lists hold full pathnames, while the statement compares with _filename, so only the
        // last part is kept. An entry that can't be split is left out.
        if (full && path_frompathname(full->name, &path, name) == 0) out.emplace_back(name);
    }
    if (list) object_free(list);
}

}  // namespace

t_database *unibrowser_search_database(void)
{
    return ruvdb_getdb();
}

void unibrowser_search_nodatabase(void)
{
    error("browser error: can't open the database.");
}

char *unibrowser_search_recentfiles_to_string(void)
{
    // The lists come as copies made under the recent list's lock.
    std::vector<std::string> names;
    add_names(recent_getlist(), names);
    add_names(recent_project_getlist(), names);
    const std::string text = unibrowser_search_quote_filelist(names);
    // The caller owns this block and must release it with sysmem_freeptr, as the recent field
    // does. Empty lists give an empty string; null means that the allocation failed.
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<long>(text.size() + 1)));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void unibrowser_search_addprojectstatus(std::string &text)
{
    // The list hangs on a named symbol; while nothing is bound there, the text stays unchanged.
    // What is added starts with OR, so the caller must have a parenthesis open around its _status
    // condition.
    auto *open = static_cast<linklist *>(gensym("##currently_open_projects##")->thing);
    if (!open) return;
    // A copy of the list taken under its lock: a server thread must not walk it while
    // the main thread opens or closes a project.
    std::vector<void *> projects(static_cast<size_t>(linklist_getsize(open)) + 16);
    // The 16 spare places take projects opened between the size call and the copy. The vector is
    // then cut to the number really copied, so the loop meets no unfilled entry.
    projects.resize(
        static_cast<size_t>(linklist_makearray(open, projects.data(), static_cast<long>(projects.size()))));
    for (void *p : projects) {
        symbol *name = object_attr_getsym(p, gensym("name"));
        // The prefix goes inside the literal, so a project named demo gives 'project:demo' as one
        // quoted value.
        if (name) text += " OR _status IS " + ruv_db::sql_literal(std::string("project:") + name->name);
    }
}

long db_result_to_dictionary(object *result, dictionary *d)
{
    if (!d) return -1;
    atomarray *rows = atomarray_new(0, nullptr);
    // The row dictionaries made below are handed to this array, and the flag makes it free them
    // together with itself.
    atomarray_flags(rows, ATOMARRAY_FLAG_FREECHILDREN);
    const long records = db_result_numrecords(result), fields = db_result_numfields(result);
    // Field names become symbols once here and are then reused for each row.
    std::vector<symbol *> names(static_cast<size_t>(fields));
    for (long f = 0; f < fields; ++f) {
        const char *name = db_result_fieldname(result, f);
        names[static_cast<size_t>(f)] = gensym(name ? name : "");
    }
    for (long r = 0; r < records; ++r) {
        dictionary *row = dictionary_new();
        for (long f = 0; f < fields; ++f) {
            const char *value = db_result_string(result, r, f);
            // A null column is stored as an empty string, so every row has every field and readers
            // can't tell null from empty.
            dictionary_appendstring(row, names[static_cast<size_t>(f)], value ? value : "");
        }
        atom a;
        atom_setobj(&a, row);
        atomarray_appendatom(rows, &a);
    }
    dictionary_appendatomarray(d, gensym("sqlresult"), reinterpret_cast<object *>(rows));
    return 0;
}

long unibrowser_search_statement(const char *text, std::string &sql, string *normalised, dictionary *elements)
{
    // The prefix ends in AND and is valid SQL only with a condition after it. That is why sql is
    // written only when the parse returns 0.
    std::string prefix =
        "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, _tags, _path, "
        "_name, _desc, "
        "_package, _icon FROM _things WHERE (_filename IS NOT NULL AND (_status IS ''";
    unibrowser_search_addprojectstatus(prefix);
    prefix += ") AND _kind NOT IN ('folder', 'application')) AND ";
    linklist *tokens = unibrowser_search_searchstring_to_tokenlist(text);
    if (!tokens || linklist_getsize(tokens) == 0) {
        if (tokens) object_free(tokens);
        return -1;
    }
    // This has to run before the parse: it regroups the token list in place, and the parse reads
    // the regrouped list.
    unibrowser_search_optimize(tokens, normalised, elements, nullptr);
    // Each piece of the normalised text ends in a blank, so the last one is cut off.
    string_chop(normalised, 1);
    const char *optimized = string_getptr(normalised) ? string_getptr(normalised) : "";
    // Documentation kinds are left out unless the search speaks of kinds itself; otherwise
    // kind:reffile would contradict this condition and find nothing. The test reads the normalised
    // text, so NOT kind:patcher lifts the exclusion too.
    if (!std::strstr(optimized, "kind:") && !std::strstr(optimized, "collection:") &&
        !std::strstr(optimized, "lastadded:"))
        prefix += " (_kind NOT IN ('reffile', 'tutorial', 'vignette')) AND ";
    t_unibrowser_queryinfo query(tokens, false);
    query.selectprefix = prefix;
    const long status = unibrowser_search_parse(query, nullptr);
    if (status == 0) sql = query.querystring();
    object_free(tokens);
    return status;
}

long unibrowser_search_dosearch_in(t_database *db, const char *text, dictionary *result)
{
    dictionary *elements = dictionary_new();
    string *normalised = string_new("");
    std::string sql;
    long status = -1;
    // The statement is built before the database is checked, so a text that writes no condition
    // ends with -1 and posts nothing.
    if (unibrowser_search_statement(text, sql, normalised, elements) == 0) {
        if (!db) {
            unibrowser_search_nodatabase();
        } else {
            t_db_result *rows = nullptr;
            if (db_query_direct(db, &rows, sql.c_str()) == 0 && rows) {
                db_result_to_dictionary(rows, result);
                dictionary_appendstring(result, gensym("optimized"), string_getptr(normalised));
                dictionary_appenddictionary(result, gensym("elements"), reinterpret_cast<object *>(elements));
                // The result dictionary holds the elements from here on. Clearing the pointer
                // keeps the cleanup below from freeing them; on every other path they are still
                // freed there.
                elements = nullptr;
                status = 0;
            }
            if (rows) object_free(rows);
        }
    }
    if (elements) object_free(elements);
    object_free(normalised);
    return status;
}

long unibrowser_search_dosearch(const char *text, dictionary *result)
{
    return unibrowser_search_dosearch_in(unibrowser_search_database(), text, result);
}
