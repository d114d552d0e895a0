// A query kind: a label and a function that runs one database query; "execute" hands
// back the names (field 0) and, when asked, the labels (field 1) of its records.
#include "browser/categories/querykind.h"

#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

struct QueryKind {
    object ob;
    void *first;  // kept for the creator
    symbol *label;
    querykind_fn fn;
    void *fourth;  // kept for the creator
};

ruvclass *g_class = nullptr;

void *querykind_new(void *first, symbol *label, querykind_fn fn, void *fourth)
{
    auto *x = static_cast<QueryKind *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->first = first;
    x->label = label ? label : gensym("");
    x->fn = fn;
    x->fourth = fourth;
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

void querykind_getlabel(QueryKind *x, symbol **out)
{
    if (out) *out = x->label;
}

}  // namespace

void querykind_initclass()
{
    if (g_class) return;
    g_class = class_new("querykind", reinterpret_cast<method>(querykind_new), nullptr, sizeof(QueryKind),
                        nullptr, atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(querykind_execute), "execute", atomtype_cant, 0);
    class_addmethod(g_class, reinterpret_cast<method>(querykind_getlabel), "getlabel", atomtype_cant, 0);
    class_register(gensym("nobox"), g_class);
}
