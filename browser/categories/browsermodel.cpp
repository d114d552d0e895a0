// The browser model: one shared object that runs a category owner's base queries and
// its searches and tells its clients "results". Queries arriving within 10 ms run once,
// with the last; the run is queued on the main thread's low-priority queue, where the
// owner, the database and the dictionaries are touched.
#include "browser/categories/browsermodel.h"

#include <algorithm>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

// Turns a stored query into a results dictionary in steps: browsermodel_query clones the query and
// starts a clock, the clock's tick queues run_query, and run_query asks the category's owner for
// SQL or for rows of its own. Each row passes through the owner's filter, which may drop it or
// supply its name, kind and metadata, and the finished dictionary replaces the old one before
// clients are told. browsermodel_basequery is a separate path that runs at once and lets an owner
// load its base rows.
constexpr long kMaxFields = 100;

struct BrowserModel {
    object ob;
    dictionary *query;
    dictionary *results;
    ruv_clock *clock;
};

using FilterFn = void (*)(object *owner, long row, long fieldcount, char **fields, dictionary *extra,
                          char **displayname, char *skip, dictionary **metadata, symbol **kind);
using NthResultFn = void (*)(object *owner, long row, char **fields);

ruvclass *g_class = nullptr;

symbol *query_sym(dictionary *q, const char *key)
{
    symbol *s = nullptr;
    if (!q || dictionary_getsym(q, gensym(key), &s) != 0 || !s) return gensym("");
    return s;
}

// The model takes the new results as their maker: making an object already counts
// as one owner, so retaining it too would keep every earlier result alive.
void replace_results(BrowserModel *x, dictionary *results)
{
    if (x->results) object_release(x->results);
    x->results = results;
}

// Reads x->query when it runs, not when it was queued: if query B comes after A's tick but before
// this run, B is used here and again after B's own tick.
void run_query(BrowserModel *x, symbol *, long, atom *)
{
    dictionary *q = x->query;
    object *owner = categoryowner_lookup(query_sym(q, "category"), query_sym(q, "classnamespace"), nullptr);
    if (owner) {
        object *extra_obj = nullptr;
        if (q) dictionary_getdictionary(q, gensym("extra"), &extra_obj);
        auto *extra = reinterpret_cast<dictionary *>(extra_obj);
        char *sql = nullptr;
        // An owner that leaves sql null supplies its rows itself through results and nthresult, as
        // the Collections owner does.
        object_method(owner, gensym("query"), query_sym(q, "text"), extra, &sql);
        t_db_result *result = nullptr;
        long rows = 0, fieldcount = 0;
        NthResultFn nth = nullptr;
        if (sql) {
            t_database *db = ruvdb_getdb();
            if (db && db_query_direct(db, &result, sql) == 0 && result) {
                rows = db_result_numrecords(result);
                fieldcount = db_result_numfields(result);
            }
        } else {
            object_method(owner, gensym("results"), &rows, &fieldcount);
            // Fetched once and called directly for each row, so the owner's function must have
            // exactly the NthResultFn signature; without one the row count drops to 0.
            nth = reinterpret_cast<NthResultFn>(zgetfn(owner, gensym("nthresult")));
            if (!nth) rows = 0;
        }
        auto filter = reinterpret_cast<FilterFn>(zgetfn(owner, gensym("filter")));
        // Gathered first and made into the array once: growing the array by one entry
        // at a time would copy it again for every row kept.
        std::vector<atom> entries;
        // The filter is told of at most 100 fields: 120 columns give passed = 100, 2 give 2. The
        // array itself keeps 100 slots, so fields[0] exists even for a result with no columns.
        const long passed = fieldcount < kMaxFields ? fieldcount : kMaxFields;
        std::vector<char *> fields(static_cast<size_t>(kMaxFields), nullptr);
        for (long i = 0; i < rows && filter; ++i) {
            // Cleared per row, or a field that nth leaves unset would still point at the previous
            // row's text.
            std::fill(fields.begin(), fields.end(), nullptr);
            if (result) {
                char **record = db_result_nextrecord(result);
                if (!record) break;
                for (long f = 0; f < passed; ++f) fields[static_cast<size_t>(f)] = record[f];
            } else {
                nth(owner, i, fields.data());
            }
            char *displayname = nullptr;
            char skip = 0;
            dictionary *metadata = nullptr;
            symbol *kind = nullptr;
            filter(owner, i, passed, fields.data(), extra, &displayname, &skip, &metadata, &kind);
            if (skip) {
                // A kept row's metadata goes into its entry; a dropped row's has no such holder
                // and is freed here.
                if (metadata) object_free(metadata);
                continue;
            }
            // Built key by key, so a file name of any characters stays one symbol.
            dictionary *entry = dictionary_new();
            dictionary_appendsym(entry, gensym("filename"), gensym(fields[0] ? fields[0] : ""));
            dictionary_appendsym(entry, gensym("kind"), kind ? kind : gensym(""));
            dictionary_appendsym(entry, gensym("displayname"), gensym(displayname ? displayname : ""));
            if (metadata)
                dictionary_appenddictionary(entry, gensym("metadata"), reinterpret_cast<object *>(metadata));
            atom a;
            atom_setobj(&a, entry);
            entries.push_back(a);
        }
        // Freed only after the loop, because fields point into the result's records.
        if (result) object_free(result);
        dictionary *results = dictionary_new();
        atomarray *array = atomarray_new(static_cast<long>(entries.size()), entries.data());
        atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(results, gensym("results"), reinterpret_cast<object *>(array));
        replace_results(x, results);
    }
    object_notify(x, gensym("results"), x->results);
}

void browsermodel_tick(BrowserModel *x)
{
    defer_low(x, reinterpret_cast<method>(run_query), nullptr, 0, nullptr);
}

// Each call restarts the delay: queries at 0 and 6 ms give one tick at 16 ms, with the second. The
// clone leaves the caller's dictionary with the caller.
void browsermodel_query(BrowserModel *x, dictionary *query)
{
    if (x->query) object_free(x->query);
    x->query = query ? dictionary_clone(query) : nullptr;
    clock_fdelay(x->clock, 10.0);
}

// Asks for base queries n = 0, 1, 2 and so on until the owner gives no SQL, so an owner must stop
// at some n. A query that fails is passed over, and finalize still runs once at the end, even when
// there was no query at all; without a database or an owner nothing is called.
void browsermodel_basequery(BrowserModel *, symbol *category, symbol *classnamespace)
{
    t_database *db = ruvdb_getdb();
    object *owner = categoryowner_lookup(category, classnamespace, nullptr);
    if (!db || !owner) return;
    for (long n = 0;; ++n) {
        char *sql = nullptr;
        object_method(owner, gensym("basequery"), reinterpret_cast<void *>(n), &sql);
        if (!sql) break;
        t_db_result *result = nullptr;
        if (db_query_direct(db, &result, sql) != 0 || !result) continue;
        const long fieldcount = db_result_numfields(result);
        long i = 0;
        while (char **record = db_result_nextrecord(result))
            object_method(owner, gensym("baseresult"), reinterpret_cast<void *>(n),
                          reinterpret_cast<void *>(i++), reinterpret_cast<void *>(fieldcount), record);
        object_free(result);
    }
    object_method(owner, gensym("finalize"));
}

void *browsermodel_new()
{
    auto *x = static_cast<BrowserModel *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->query = nullptr;
    x->results = nullptr;
    x->clock = clock_new(x, reinterpret_cast<method>(browsermodel_tick));
    object_register(gensym("nobox"), symbol_unique(), x);
    return x;
}

void browsermodel_free(BrowserModel *x)
{
    if (x->query) object_free(x->query);
    if (x->results) object_release(x->results);
    if (x->clock) {
        // Unset first, so a pending tick cannot reach the model after it is freed.
        clock_unset(x->clock);
        clock_free(x->clock);
    }
}

}  // namespace

void browsermodel_initclass()
{
    if (g_class) return;
    g_class = class_new("browsermodel", reinterpret_cast<method>(browsermodel_new),
                        reinterpret_cast<method>(browsermodel_free), sizeof(BrowserModel), nullptr, 0);
    class_addmethod(g_class, reinterpret_cast<method>(browsermodel_query), "query", atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(browsermodel_basequery), "basequery", atomtype_cant, 0);
    class_register(gensym("nobox"), g_class);
}

// Registers the class on demand, so it can be called before start-up has done so. If making the
// model fails, shared stays null and the next call tries again.
object *browsermodel_get(void)
{
    static object *shared = nullptr;
    browsermodel_initclass();
    if (!shared) shared = static_cast<object *>(browsermodel_new());
    return shared;
}
