// Searches of the file index given as dictionaries: each key that names a column of
// `_things` holds LIKE patterns that must all match ("[c]" stands for c itself, so
// that typed "_" and "%" are no wildcards), "select" the columns to answer and
// "distinct" 1 to answer each row once. The patterns go into single-quoted literals
// with ESCAPE '\'.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/db/sql_literal.h"
#include "browser/search/ruvdb_worker.h"
#include "ruv/atom.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

namespace {

using ruv_db::sql_literal;

// Turns pattern dictionaries into one SELECT over `_things` and answers the rows as dictionaries
// under "results". read_query makes a Query of a dictionary, its patterns joined with AND; run
// joins the Queries with OR, merges their column lists, runs the statement and builds the rows.
// Both entry points end in run, which returns the number of rows, or -1 without a query or
// database or when the statement fails.
constexpr const char *kColumns[] = {"_id",     "_kind",  "_type",       "_typedesc", "_filename",
                                    "_path",   "_name",  "_desc",       "_text",     "_meta",
                                    "_tags",   "_refs",  "_filtertext", "_package",  "_icon",
                                    "_status", "_added", "_created",    "_modified", "_aliasof"};

// Names that pass go into the SQL unquoted, as selected columns and on the left of LIKE, so a new
// column must be in kColumns before it can be searched. Case counts.
bool is_column(const char *name)
{
    return std::any_of(std::begin(kColumns), std::end(kColumns),
                       [name](const char *c) { return std::strcmp(c, name) == 0; });
}

// A pattern of the dictionaries as LIKE text for ESCAPE '\'.
std::string like_text(const char *pattern)
{
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        // Testing p[1] before p[2] keeps the read inside a string that ends in "[". "[_]" becomes
        // "\_" and "[x]" just "x", while "[ab]" stays as typed.
        if (p[0] == '[' && p[1] && p[2] == ']') {
            const char c = p[1];
            if (c == '%' || c == '_' || c == '\\') out += '\\';
            out += c;
            p += 2;
        } else if (*p == '\\') {
            out += "\\\\";
        } else {
            out += *p;
        }
    }
    return out;
}

struct Query {
    std::string where;  // empty: every row
    std::vector<std::string> select;
    bool distinct = false;
    bool everything = false;  // no "select": every column
};

// A dictionary with "_name" holding "osc%" gives `_name LIKE 'osc%' ESCAPE '\' AND _status IS ''`
// and every column. Other unknown keys are passed over.
Query read_query(dictionary *d)
{
    Query q;
    long count = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys(d, &count, &keys) != RUV_ERR_NONE) return q;
    bool status = false;
    std::vector<std::string> terms;
    for (long i = 0; i < count; i++) {
        const char *key = keys[i]->name;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != RUV_ERR_NONE) continue;
        if (std::strcmp(key, "select") == 0) {
            for (long k = 0; k < ac; k++)
                if (av[k].type == atomtype_sym && is_column(av[k].value.v_sym->name))
                    q.select.emplace_back(av[k].value.v_sym->name);
            continue;
        }
        if (std::strcmp(key, "distinct") == 0) {
            q.distinct = ac > 0 && atom_getlong(av) != 0;
            continue;
        }
        if (!is_column(key)) continue;
        status = status || std::strcmp(key, "_status") == 0;
        for (long k = 0; k < ac; k++) {
            if (av[k].type != atomtype_sym) continue;
            terms.push_back(std::string(key) + " LIKE " + sql_literal(like_text(av[k].value.v_sym->name)) +
                            " ESCAPE '\\'");
        }
    }
    if (keys) dictionary_freekeys(d, count, keys);
    // Rows in use only, unless the query asks about the status.
    if (!status) terms.emplace_back("_status IS ''");
    for (size_t i = 0; i < terms.size(); i++) q.where += (i ? " AND " : "") + terms[i];
    q.everything = q.select.empty();
    return q;
}

long run(dictionary *results, const std::vector<Query> &queries)
{
    // Only the main thread calls ruvdb_new and refreshes the object rows; a search on another
    // thread takes what ruvdb_getdb has, or gets -1.
    if (systhread_ismainthread()) {
        ruvdb_new();
        ruv_index::refresh_object_rows();
    }
    t_database *db = ruvdb_getdb();
    if (!db || queries.empty()) return -1;
    bool distinct = false, everything = false;
    std::vector<std::string> columns;
    std::string where;
    for (const Query &q : queries) {
        // One statement serves all queries, so a single one asking for distinct rows or every
        // column decides for the rest. Otherwise columns are united in the order first met.
        distinct = distinct || q.distinct;
        everything = everything || q.everything;
        for (const std::string &c : q.select)
            if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
        where += (where.empty() ? "(" : " OR (") + q.where + ")";
    }
    std::string sql = distinct ? "SELECT DISTINCT " : "SELECT ";
    if (everything) {
        sql += "*";
    } else {
        for (size_t i = 0; i < columns.size(); i++) sql += (i ? ", " : "") + columns[i];
    }
    sql += " FROM _things WHERE " + where + " ORDER BY _name, _kind";
    t_db_result *r = nullptr;
    if (db_query_direct(db, &r, sql.c_str()) != 0) return -1;
    const long rows = db_result_numrecords(r), fields = db_result_numfields(r);
    std::vector<atom> list(static_cast<size_t>(rows));
    for (long i = 0; i < rows; i++) {
        dictionary *row = dictionary_new();
        // A null value leaves its key out of the row; the others become symbols, numbers included.
        for (long f = 0; f < fields; f++)
            if (const char *v = db_result_string(r, i, f))
                dictionary_appendsym(row, gensym(db_result_fieldname(r, f)), gensym(v));
        atom_setobj(&list[static_cast<size_t>(i)], row);
    }
    object_free(r);
    // Without a results dictionary only the count is answered, and the rows, which nobody takes,
    // are freed here.
    if (!results) {
        for (atom &a : list) object_free(a.value.v_obj);
        return rows;
    }
    // Rows of an earlier search go first. When nothing is found the key stays absent; there is no
    // empty list.
    dictionary_deleteentry(results, gensym("results"));
    // The results take the row dictionaries.
    if (!list.empty()) dictionary_appendatoms(results, gensym("results"), rows, list.data());
    return rows;
}

}  // namespace

long ruvdb_search(dictionary *results, dictionary *query)
{
    if (!query) return -1;
    return run(results, {read_query(query)});
}

// Null entries are skipped; if none is left, run gets an empty list and answers -1.
long ruvdb_search_or(dictionary *results, long count, dictionary **queries)
{
    std::vector<Query> all;
    for (long i = 0; queries && i < count; i++)
        if (queries[i]) all.push_back(read_query(queries[i]));
    return run(results, all);
}
