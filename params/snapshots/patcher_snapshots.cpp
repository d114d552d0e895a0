// Every patcher is a snapshot client: its state is the values dictionary of its
// parameter hub, its snapshots are named after it, and the patcher model reaches its
// list through the hooks installed here (set up, save, initial restore, a save under
// its name, going away). A parameter that changes tells its patcher's list.
#include <cstring>

#include "params/snapshots/snapshot_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/parameter.h"
#include "ruv/patcher_context.h"
#include "ruv/systhread.h"

using namespace snapshots;

namespace {

object *hub_of(object *patcher)
{
    return jpatcher_gethub(reinterpret_cast<jpatcher *>(patcher));
}

void *p_cansnapshot(object *patcher)
{
    object *hub = hub_of(patcher);
    return reinterpret_cast<void *>(
        static_cast<intptr_t>(hub && object_method(hub, S("hasparameters")) ? 1 : 0));
}

symbol *name_of(object *patcher)
{
    symbol *name = jpatcher_get_name(patcher);
    return name ? name : empty();
}

void *p_snapshotname(object *patcher)
{
    return name_of(patcher);
}

void *p_createsnapshotpayload(object *patcher, symbol **type, symbol **subtype, symbol **origin,
                              dictionary **payload)
{
    if (type) *type = S("patcher");
    if (subtype) *subtype = S("Undefined");
    if (origin) *origin = name_of(patcher);
    if (!payload) return nullptr;
    *payload = nullptr;
    object *hub = hub_of(patcher);
    if (!hub) return nullptr;
    dictionary *values = dictionary_new();
    if (object_method(hub, S("getvaluedictionary"), values) != nullptr) {
        object_free(values);
        return nullptr;
    }
    dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, S("valuedictionary"), reinterpret_cast<object *>(values));
    *payload = d;
    return nullptr;
}

void *p_applysnapshotpayload(object *patcher, dictionary *payload)
{
    object *hub = hub_of(patcher);
    dictionary *values = subdict(payload, S("valuedictionary"));
    if (hub && values) object_method(hub, S("setvaluedictionary"), values);
    return nullptr;
}

void *p_getsearchdata(object *patcher, symbol **name, symbol **origin, symbol **type, symbol **subtype)
{
    if (name) *name = empty();
    if (origin) *origin = name_of(patcher);
    if (type) *type = S("patcher");
    if (subtype) *subtype = empty();
    return nullptr;
}

void setup(object *patcher, dictionary *d)
{
    if (snapshotlist_get(patcher)) return;
    // Every patcher keeps a list: the patcher class answers its messages, added once,
    // rather than each patcher carrying methods of its own.
    static ruvclass *done = nullptr;
    if (ruvclass *c = object_class(patcher); c && c != done) {
        class_addmethod(c, reinterpret_cast<method>(p_cansnapshot), "cansnapshot", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(p_snapshotname), "snapshotname", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(p_createsnapshotpayload), "createsnapshotpayload",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(p_applysnapshotpayload), "applysnapshotpayload",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(p_getsearchdata), "getsearchdata", atomtype_cant, 0);
        snapshotlist_addclassmethods(c);
        done = c;
    }
    symbol *types[] = {S("patcher"), S("list")};
    snapshotlist_setup(patcher, S("snapshotlist"), S("jpatcher"), 2, types, d, 0);
}

void save(object *patcher, dictionary *d)
{
    snapshotlist_appendtodictionary(snapshotlist_get(patcher), d);
}

void initial_restore(object *patcher)
{
    snapshotlist_initial_restore(snapshotlist_get(patcher));
}

void saved(object *patcher)
{
    snapshotlist_rewriteorigin(snapshotlist_get(patcher), name_of(patcher));
}

void gone(object *patcher)
{
    snapshotlist *l = snapshotlist_get(patcher);
    if (!l) return;
    symbol *file = jpatcher_get_filepath(patcher);
    if (std::strncmp(name_of(patcher)->name, "Untitled", 8) == 0 && blank(file) &&
        !jpatcher_get_parentpatcher(patcher))
        snapshotlist_deleteallsnapshots(l);
}

[[maybe_unused]] const bool g_installed = [] {
    PatcherHooks &h = patcher_hooks();
    h.snapshots_setup = setup;
    h.snapshots_save = save;
    h.snapshots_initial_restore = initial_restore;
    h.snapshots_saved = saved;
    h.snapshots_free = gone;
    return true;
}();

}  // namespace

// A parameter's value changed: the list of the patcher holding its owner hears it on
// the main thread.
void snapshots_parameter_changed(object *owner)
{
    static symbol *const key = gensym("#P");
    object *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, key, &patcher) != RUV_ERR_NONE || !patcher) return;
    snapshotlist *l = snapshotlist_get(patcher);
    if (!l) return;
    if (systhread_ismainthread()) {
        snapshotlist_devalidate_snapshot(l);
        return;
    }
    snapshots::devalidate_later(l);
}

namespace {

// What a thread other than the main one keeps between values: the list it told last.
struct KeptList {
    object *patcher = nullptr;
    void *list = nullptr;
    uint64_t changes = 0;
};
thread_local KeptList t_kept;

}  // namespace

void snapshots_parameter_changed_kept(object *owner, object **patcher_kept, void **list_kept,
                                      uint64_t *changes_kept)
{
    // The caller's record is the main thread's; another thread keeps its own.
    const bool main = systhread_ismainthread();
    if (!main) {
        patcher_kept = &t_kept.patcher;
        list_kept = &t_kept.list;
        changes_kept = &t_kept.changes;
    }
    static symbol *const key = gensym("#P");
    object *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, key, &patcher) != RUV_ERR_NONE || !patcher) return;
    // Read before the look-up: a list made or freed while it runs leaves it stale. A
    // list lives on its own patcher and is counted when it is made or freed, so that
    // the patcher and the count find the same list.
    const uint64_t now = snapshots::list_changes();
    if (*changes_kept != now || *patcher_kept != patcher) {
        *list_kept = snapshotlist_get(patcher);
        *patcher_kept = patcher;
        *changes_kept = now;
    }
    auto *l = static_cast<snapshotlist *>(*list_kept);
    if (!l) return;
    if (main)
        snapshotlist_devalidate_snapshot(l);
    else
        snapshots::devalidate_later(l);
}
