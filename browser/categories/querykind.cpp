// A query kind: a label and a function that runs one database query; "execute" hands
// back the names (field 0) and, when asked, the labels (field 1) of its records. Made
// with a category name of the query list alone, it answers "get" with the names and
// file kinds the file index holds for that category.
#include "browser/categories/querykind.h"

#include <cstring>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

struct QueryKind {
    object ob;
    void *first;  // kept for the creator
    symbol *label;
    querykind_fn fn;
    void *fourth;      // kept for the creator
    symbol *category;  // the query list's category, for the one-word form
};

// The query list's categories the index has files for, with the index's kind of them.
struct CategoryKind {
    const char *category;
    const char *kind;
};
constexpr CategoryKind kCategoryKinds[] = {
    {"objects", "object"},     {"dsp code generator", "yazdsp"}, {"tazzle code generator", "yaztzl"},
    {"clippings", "clipping"}, {"patchers", "patcher"},          {"audio", "audiofile"},
};

symbol *category_of(void *first)
{
    // Symbols are unique, so comparing the word with each name reads nothing through it.
    for (const char *c : querykind_categories)
        if (first == gensym(c)) return gensym(c);
    return nullptr;
}

ruvclass *g_class = nullptr;

void *querykind_new(void *first, symbol *label, querykind_fn fn, void *fourth)
{
    auto *x = static_cast<QueryKind *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->first = first;
    x->label = label ? label : gensym("");
    x->fn = fn;
    x->fourth = fourth;
    x->category = fn ? nullptr : category_of(first);
    return x;
}

symbol **field_symbols(t_db_result *result, long count, long field)
{
    auto **out = static_cast<symbol **>(sysmem_newptr(count * static_cast<long>(sizeof(symbol *))));
    for (long i = 0; i < count; ++i) {
        const char *text = db_result_numfields(result) > field ? db_result_string(result, i, field) : nullptr;
        out[i] = gensym(text ? text : "");
    }
    return out;
}

void querykind_execute(QueryKind *x, long *count, symbol ***names, symbol ***labels)
{
    t_db_result *result = nullptr;
    const long status = x->fn ? x->fn(&x->ob, &result) : -1;
    if (count) *count = 0;
    if (status == 0 && result && count) {
        *count = db_result_numrecords(result);
        if (*count > 0 && names) *names = field_symbols(result, *count, 0);
        if (*count > 0 && labels) *labels = field_symbols(result, *count, 1);
    }
    if (result) object_free(result);
}

const char *index_kind(symbol *category)
{
    for (const CategoryKind &k : kCategoryKinds)
        if (category == gensym(k.category)) return k.kind;
    return nullptr;
}

// The names and kinds of the index's files of the category, each in a new array the
// caller frees; 0, or -1 without an index or for a query kind made otherwise.
long querykind_get(QueryKind *x, long *count, symbol ***names, symbol ***kinds)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (kinds) *kinds = nullptr;
    if (!x->category || !count) return -1;
    const char *kind = index_kind(x->category);
    if (!kind) return 0;
    dictionary *query = dictionary_new(), *results = dictionary_new();
    dictionary_appendsym(query, gensym("_kind"), gensym(kind));
    atom select[2];
    atom_setsym(select, gensym("_name"));
    atom_setsym(select + 1, gensym("_kind"));
    dictionary_appendatoms(query, gensym("select"), 2, select);
    const long found = ruvdb_search(results, query);
    long ac = 0;
    atom *av = nullptr;
    if (found > 0 && dictionary_getatoms(results, gensym("results"), &ac, &av) == RUV_ERR_NONE && ac > 0) {
        auto **n = static_cast<symbol **>(sysmem_newptr(ac * static_cast<long>(sizeof(symbol *))));
        auto **k = static_cast<symbol **>(sysmem_newptr(ac * static_cast<long>(sizeof(symbol *))));
        long made = 0;
        for (long i = 0; i < ac; ++i) {
            auto *row = atom_gettype(av + i) == atomtype_obj ? static_cast<dictionary *>(atom_getobj(av + i))
                                                             : nullptr;
            symbol *name = nullptr, *rowkind = nullptr;
            if (!row || dictionary_getsym(row, gensym("_name"), &name) != RUV_ERR_NONE || !name ||
                !*name->name)
                continue;
            dictionary_getsym(row, gensym("_kind"), &rowkind);
            n[made] = name;
            k[made] = rowkind ? rowkind : gensym(kind);
            ++made;
        }
        *count = made;
        if (made == 0) {
            sysmem_freeptr(n);
            sysmem_freeptr(k);
            n = k = nullptr;
        }
        if (names)
            *names = n;
        else
            sysmem_freeptr(n);
        if (kinds)
            *kinds = k;
        else
            sysmem_freeptr(k);
    }
    object_free(query);
    object_free(results);
    return found < 0 ? -1 : 0;
}

void querykind_getlabel(QueryKind *x, symbol **out)
{
    if (out) *out = x->label;
}

}  // namespace

const char *const querykind_categories[QUERYKIND_CATEGORYCOUNT] = {"objects",
                                                                   "abstractions",
                                                                   "dsp code generator",
                                                                   "tazzle code generator",
                                                                   "tazzle abstractions",
                                                                   "gub abstractions",
                                                                   "poly abstractions",
                                                                   "pfft abstractions",
                                                                   "clippings",
                                                                   "patchers",
                                                                   "vell",
                                                                   "midi",
                                                                   "audio"};

void querykind_initclass()
{
    if (g_class) return;
    g_class = class_new("querykind", reinterpret_cast<method>(querykind_new), nullptr, sizeof(QueryKind),
                        nullptr, atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(querykind_execute), "execute", atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(querykind_getlabel), "getlabel", atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(querykind_get), "get", atomtype_cant, 0);
    class_register(gensym("nobox"), g_class);
}
