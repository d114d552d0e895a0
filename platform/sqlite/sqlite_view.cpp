// The "sqlite_view" class ("nobox"): a query kept by a database, run again each time
// its result is asked for. The view owns the last result it gave.
#include <mutex>

#include "platform/sqlite/sqlite_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruv_sqlite {

namespace {

ruvclass *g_class = nullptr;

void drop_result(View *v)
{
    if (v->result) object_free(v->result);
    v->result = nullptr;
}

void view_free(View *v)
{
    if (v->database && v->database->state) {
        std::lock_guard guard(v->database->state->lock);
        v->database->state->views.erase(v);
    }
    drop_result(v);
}

// The rows of the view's query now; none while the query is empty or fails, or when
// the database is gone.
Result *getresult(View *v, symbol *)
{
    drop_result(v);
    if (!v->database || !v->query || !v->query->name[0]) return nullptr;
    database_execute(v->database, v->query->name, &v->result);
    return v->result;
}

}  // namespace

View *view_new(Database *d, symbol *query)
{
    if (!d || !d->state) return nullptr;
    auto *v = static_cast<View *>(object_alloc(g_class));
    if (!v) return nullptr;
    v->query = query ? query : gensym("");
    v->database = d;
    v->result = nullptr;
    std::lock_guard guard(d->state->lock);
    d->state->views.insert(v);
    return v;
}

void view_detach(View *v)
{
    v->database = nullptr;
}

void view_initclass()
{
    ruvclass *c =
        class_new("sqlite_view", nullptr, reinterpret_cast<method>(view_free), sizeof(View), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(getresult), "getresult", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("query", gensym("symbol"), 0, nullptr, nullptr, offsetof(View, query)));
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace ruv_sqlite
