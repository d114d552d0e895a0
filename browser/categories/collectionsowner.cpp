// The owner of the Collections category: one filter tab per collection of the user
// and the packages, and, for the chosen one, its member files narrowed by the search
// text, each with the kind the index gives its name. It makes its rows itself, and
// reloads its collections after the collection manager's notices once the browser
// that shows it has closed.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "browser/categories/listowners.h"
#include "browser/categories/ownerbase.h"
#include "browser/db/sql_literal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/categoryowner.h"
#include "ruv/collection.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

using namespace ruv_owner;

namespace {

// Answers the browser model's calls from memory instead of SQL: finalize loads the collection
// objects once, filtertab and ouc_dictionary turn them into tabs, and query fills the rows that
// results, nthresult and filter then read. Both lists live in CollectionsState. A query must
// therefore come before the row calls, and pointers handed out for its rows last until the next
// query. A collection notice empties the loaded list, at once or at close, and the next finalize
// fills it again.
constexpr size_t kMaxTabs = 100;
constexpr size_t kMatchChars = 511;

struct Row {
    std::string name, path;
    symbol *kind;
};

// Held by pointer because it has C++ vectors: the owner itself is made from a byte size and a
// cast, while new runs the constructors these need.
struct CollectionsState {
    std::vector<t_collection *> collections;
    std::vector<Row> rows;
};

struct CollectionsOwner {
    // Must stay first: the owner is cast between CollectionsOwner and OwnerBase.
    OwnerBase base;
    char loaded, dirty, closed;
    CollectionsState *state;
};

ruvclass *g_class = nullptr;

std::string lowered(const char *text)
{
    std::string out(text ? text : "");
    if (out.size() > kMatchChars) out.resize(kMatchChars);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The kind the index holds for the file name, or the empty symbol.
symbol *indexed_kind(const std::string &filename)
{
    t_database *db = ruvdb_getdb();
    t_db_result *result = nullptr;
    symbol *kind = gensym("");
    const std::string sql =
        "SELECT DISTINCT _kind FROM _things WHERE _filename = " + ruv_db::sql_literal(filename);
    if (!db || db_query_direct(db, &result, sql.c_str()) != 0 || !result) return kind;
    if (db_result_numfields(result) > 0)
        if (char **record = db_result_nextrecord(result); record && record[0]) kind = gensym(record[0]);
    object_free(result);
    return kind;
}

// The rows stay: they own copies of their strings and do not point into the freed collections.
// Clearing loaded lets the next finalize load again.
void teardown(CollectionsOwner *x)
{
    if (!x->loaded) return;
    for (t_collection *c : x->state->collections) object_free(c);
    x->state->collections.clear();
    x->loaded = 0;
}

// The members of a collection as (file name, folder path) pairs.
std::vector<std::pair<std::string, std::string>> members(t_collection *c)
{
    // A filelist collection gives its symbol atoms as names with empty paths; a query collection
    // is run as a search, and its rows give both. Another type gives no members.
    std::vector<std::pair<std::string, std::string>> out;
    atomarray *contents = collection_getcontents(c);
    if (!contents) return out;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(contents, &ac, &av);
    symbol *type = collection_gettype(c);
    if (type == gensym("filelist")) {
        for (long i = 0; i < ac; ++i)
            if (atom_gettype(av + i) == atomtype_sym) out.emplace_back(atom_getsym(av + i)->name, "");
    } else if (type == gensym("query")) {
        long size = 0;
        char *text = nullptr;
        dictionary *found = dictionary_new();
        if (atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) == 0 && text &&
            unibrowser_search_dosearch(text, found) == 0) {
            long rc = 0;
            atom *rv = nullptr;
            dictionary_getatoms(found, gensym("sqlresult"), &rc, &rv);
            for (long i = 0; i < rc; ++i) {
                auto *row = static_cast<dictionary *>(atom_getobj(rv + i));
                const char *name = nullptr, *path = nullptr;
                if (!row || dictionary_getstring(row, gensym("_filename"), &name) != 0 || !name) continue;
                dictionary_getstring(row, gensym("_path"), &path);
                out.emplace_back(name, path ? path : "");
            }
        }
        if (text) sysmem_freeptr(text);
        // Freed only now: name and path point into its rows until emplace_back copies them.
        object_free(found);
    }
    object_free(contents);
    return out;
}

// Giving no SQL ends the model's base query loop at n = 0, which then goes straight to finalize,
// where the loading happens.
void collections_basequery(CollectionsOwner *, long, char **sql)
{
    *sql = nullptr;
}

void collections_baseresult(CollectionsOwner *, long, long, long, char **) {}

// Repeated calls do nothing while loaded is set. The collection objects found here stay with the
// owner until teardown frees them.
void collections_finalize(CollectionsOwner *x)
{
    if (x->loaded) return;
    const long flags = COLLECTION_USER | COLLECTION_PACKAGES;
    atomarray *names = nullptr;
    if (collection_getallnames(&names, flags) == 0 && names) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(names, &ac, &av);
        for (long i = 0; i < ac; ++i)
            if (t_collection *c = collection_findnamed(atom_getsym(av + i), flags))
                x->state->collections.push_back(c);
        object_free(names);
    }
    x->loaded = 1;
}

// Tabs follow the order of state->collections, since collections_ouc_dictionary uses the tab
// number as an index into it.
void collections_filtertab(CollectionsOwner *x, dictionary **tabs)
{
    std::vector<symbol *> labels;
    for (t_collection *c : x->state->collections) {
        if (labels.size() >= kMaxTabs) break;
        labels.push_back(collection_getname(c));
    }
    *tabs = tabs_dictionary(labels);
}

void collections_ouc_dictionary(CollectionsOwner *x, long tab, long, dictionary **extra)
{
    const std::vector<t_collection *> &all = x->state->collections;
    // With 130 collections only tabs 0 to 99 exist, so 99 is known, while 100 or -1 passes a null
    // category.
    const bool known = tab >= 0 && static_cast<size_t>(tab) < std::min(all.size(), kMaxTabs);
    *extra = category_extra(known ? collection_getname(all[static_cast<size_t>(tab)]) : nullptr);
}

// Leaving sql null sends run_query to results and nthresult. The rows are cleared first, so an
// unknown category shows no rows rather than those of the query before.
void collections_query(CollectionsOwner *x, symbol *text, dictionary *extra, char **sql)
{
    *sql = nullptr;
    std::vector<Row> &rows = x->state->rows;
    rows.clear();
    symbol *category = sym_or_empty(extra, "category");
    const auto &all = x->state->collections;
    const auto found = std::find_if(
        all.begin(), all.end(), [category](t_collection *c) { return collection_getname(c) == category; });
    if (found == all.end()) return;
    const bool matching = text && *text->name;
    const std::string match = matching ? lowered(text->name) : std::string();
    for (const auto &[name, path] : members(*found)) {
        if (name.empty()) continue;
        if (matching) {
            const std::string lower = lowered(name.c_str());
            // Case is ignored. ki keeps kick.wav by its start; ick, longer than 2 bytes, keeps it
            // too by a search inside the name, but ic does not.
            const bool prefix = lower.compare(0, match.size(), match) == 0;
            if (!prefix && !(match.size() > 2 && lower.find(match) != std::string::npos)) continue;
        }
        // The kind costs one database query per row, so it is looked up after the name has passed.
        rows.push_back({name, path, indexed_kind(name)});
    }
}

void collections_results(CollectionsOwner *x, long *count, long *fieldcount)
{
    *count = static_cast<long>(x->state->rows.size());
    *fieldcount = 2;
}

// Hands out pointers into rows without copying, so the rows must not change while the caller uses
// them. A row out of range leaves fields as the caller set them, which is null in run_query.
void collections_nthresult(CollectionsOwner *x, long row, char **fields)
{
    std::vector<Row> &rows = x->state->rows;
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
    fields[0] = rows[static_cast<size_t>(row)].name.data();
    fields[1] = rows[static_cast<size_t>(row)].path.data();
}

// Never skips, as collections_query has already narrowed the rows. row must be the index given to
// nthresult, because the kind is taken from rows by it. The new metadata passes to the caller.
void collections_filter(CollectionsOwner *x, long row, long fieldcount, char **fields, dictionary *,
                        char **displayname, char *skip, dictionary **metadata, symbol **kind)
{
    const std::vector<Row> &rows = x->state->rows;
    *displayname = fieldcount > 0 ? fields[0] : nullptr;
    *skip = 0;
    *kind =
        row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)].kind : gensym("");
    *metadata = dictionary_new();
    dictionary_appendsym(*metadata, gensym("path"), gensym(fieldcount > 1 && fields[1] ? fields[1] : ""));
}

// The text lives in a static string, so mustfree is 0 and the next call overwrites it. A file name
// with no known kind is described as "file".
void collections_makedetails(CollectionsOwner *x, dictionary *entry, char **text, char *mustfree)
{
    static std::string details;
    symbol *filename = sym_or_empty(entry, "filename");
    symbol *kind = nullptr;
    filekind_getname_fromfilename(filename->name, RUV_FOURCC('T', 'E', 'X', 'T'), &kind);
    if (!kind || !*kind->name) kind = gensym("file");
    details = "<b>" + markup_escaped(filename->name) + "</b><br />" + kind->name;
    x->base.kind = kind;
    *text = details.data();
    *mustfree = 0;
}

// Gives back name unless the row's metadata has a path; then the entry's file name is used.
// Members of a filelist have an empty path and so keep name.
void collections_getname(CollectionsOwner *, object *browser, long row, symbol *name, symbol **out)
{
    *out = name;
    auto *entry = browser ? static_cast<dictionary *>(
                                object_method(browser, gensym("getnthresult"), reinterpret_cast<void *>(row)))
                          : nullptr;
    symbol *path = sym_or_empty(entry_metadata(entry), "path");
    symbol *filename = nullptr;
    if (*path->name && entry && dictionary_getsym(entry, gensym("filename"), &filename) == 0 && filename)
        *out = filename;
}

void collections_close(CollectionsOwner *x)
{
    x->closed = 1;
    if (x->dirty) {
        teardown(x);
        x->dirty = 0;
    }
}

// Freeing the collections while the browser shows their tabs would leave tab numbers with nothing
// to index, so before the close a notice only sets dirty and collections_close does the teardown.
void collections_notify(CollectionsOwner *x, symbol *, symbol *message, object *sender, void *data)
{
    if (!categoryowner_handlecollectionnotify(&x->base.ob, sender, message, data)) return;
    if (x->closed)
        teardown(x);
    else
        x->dirty = 1;
}

void no_preview(CollectionsOwner *, object *, void **component)
{
    *component = nullptr;
}

object *collections_new(symbol *, symbol *)
{
    static const OwnerLook kLook = {20, 40, "Collections", "collections", "", "", "", 0};
    auto *x = reinterpret_cast<CollectionsOwner *>(owner_new(g_class, kLook));
    if (!x) return nullptr;
    // Made before owner_follow_collections, since a notice can lead to teardown, which reads
    // state.
    x->state = new CollectionsState;
    owner_follow_collections(x);
    return &x->base.ob;
}

}  // namespace

void collections_categoryowner_initclass()
{
    if (g_class) return;
    g_class = owner_class("collections_categoryowner", sizeof(CollectionsOwner), false);
    if (!g_class) return;
    // The model calls these by name, and the casts hide their types, so a changed parameter list
    // must be matched in run_query or browsermodel_basequery too.
    owner_methods(g_class, {
                               {reinterpret_cast<method>(no_preview), "createpreviewcomponent"},
                               {reinterpret_cast<method>(collections_makedetails), "makedetails"},
                               {reinterpret_cast<method>(collections_filtertab), "filtertab"},
                               {reinterpret_cast<method>(collections_ouc_dictionary), "ouc_dictionary"},
                               {reinterpret_cast<method>(collections_basequery), "basequery"},
                               {reinterpret_cast<method>(collections_baseresult), "baseresult"},
                               {reinterpret_cast<method>(collections_finalize), "finalize"},
                               {reinterpret_cast<method>(collections_results), "results"},
                               {reinterpret_cast<method>(collections_nthresult), "nthresult"},
                               {reinterpret_cast<method>(collections_query), "query"},
                               {reinterpret_cast<method>(collections_filter), "filter"},
                               {reinterpret_cast<method>(collections_getname), "getname"},
                               {reinterpret_cast<method>(collections_close), "close"},
                               {reinterpret_cast<method>(collections_notify), "notify"},
                           });
    // Comes last, because from here on a lookup can create an owner, which needs the class and its
    // methods.
    categoryowner_register(gensym("browsecollections"), reinterpret_cast<method>(collections_new));
}
