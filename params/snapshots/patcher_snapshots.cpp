// A top-level patcher is a snapshot client: its state is the values dictionary of its
// parameter hub, with the snapshots of objects inside it that a payload may carry; its
// snapshots are named after it, and the patcher model reaches its list through the
// hooks installed here (set up, save, initial restore, a save under its name, going
// away). A parameter that changes tells the list of its top-level patcher.
#include <cstring>

#include "params/snapshots/snapshot_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_snapshots.h"
#include "ruv/parameter.h"
#include "ruv/patcher_context.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

using namespace snapshots;

namespace {

object *as_object(jpatcher *x)
{
    return reinterpret_cast<object *>(x);
}

symbol *name_of(jpatcher *x)
{
    symbol *name = jpatcher_get_name(as_object(x));
    return name ? name : empty();
}

void *p_getsearchdata(jpatcher *x, symbol **name, symbol **origin, symbol **type, symbol **subtype)
{
    if (name) *name = empty();
    if (origin) *origin = name_of(x);
    if (type) *type = S("patcher");
    if (subtype) *subtype = empty();
    return nullptr;
}

// The entries of a payload's "childsnapshots" that name an object by its box path go
// to that object.
void apply_children(jpatcher *x, dictionary *children)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!children || dictionary_getkeys(children, &n, &keys) != RUV_ERR_NONE) return;
    static symbol *const boxpath = S("boxpath"), *const applysnapshot = S("applysnapshot");
    for (long i = 0; i < n; ++i) {
        dictionary *child = subdict(children, keys[i]);
        symbol *path = nullptr;
        if (!child || dictionary_getsym(child, boxpath, &path) != RUV_ERR_NONE || blank(path)) continue;
        object *o = jpatcher_resolveobj_boxpath(x, path);
        if (o && !object_isnogood(o) && zgetfn(o, applysnapshot)) object_method(o, applysnapshot, child);
    }
    if (keys) dictionary_freekeys(children, n, keys);
}

// Late, so that what the boxes did when told of the restore leaves it valid.
void validate_later(jpatcher *x, symbol *, long, atom *)
{
    if (jpatcher_get_snapshotlist(x)) object_attr_setchar(x, S("snapshotvalid"), 1);
}

void setup(object *patcher, dictionary *d)
{
    jpatcher_init_snapshotlist(reinterpret_cast<jpatcher *>(patcher), d);
}

void save(object *patcher, dictionary *d)
{
    jpatcher_snapshot_appendtodictionary(reinterpret_cast<jpatcher *>(patcher), d);
}

// Payloads applied on the main thread, counted so that a restore tells whether one was.
long g_applied = 0;

// Non-zero when a payload was applied: the boxes were told then.
long initial_restore(object *patcher)
{
    const long before = g_applied;
    snapshotlist_initial_restore(jpatcher_get_snapshotlist(reinterpret_cast<jpatcher *>(patcher)));
    return g_applied != before;
}

void saved(object *patcher)
{
    auto *x = reinterpret_cast<jpatcher *>(patcher);
    snapshotlist_rewriteorigin(jpatcher_get_snapshotlist(x), name_of(x));
}

void gone(object *patcher)
{
    auto *x = reinterpret_cast<jpatcher *>(patcher);
    snapshotlist *l = jpatcher_get_snapshotlist(x);
    if (!l) return;
    symbol *file = jpatcher_get_filepath(patcher);
    if (std::strncmp(name_of(x)->name, "Untitled", 8) == 0 && blank(file) &&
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

void jpatcher_init_snapshotlist(jpatcher *x, dictionary *d)
{
    if (!x || jpatcher_get_snapshotlist(x)) return;
    // The patcher class answers the messages, added once, rather than each patcher
    // carrying methods of its own; a patcher without a list answers as one.
    static ruvclass *done = nullptr;
    if (ruvclass *c = object_class(x); c && c != done) {
        class_addmethod(c, reinterpret_cast<method>(jpatcher_cansnapshot), "cansnapshot", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jpatcher_snapshotname), "snapshotname", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jpatcher_createsnapshotpayload), "createsnapshotpayload",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jpatcher_applysnapshotpayload), "applysnapshotpayload",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(p_getsearchdata), "getsearchdata", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(jpatcher_get_snapshotlist), "getsnapshotlist",
                        atomtype_cant, 0);
        snapshotlist_addclassmethods(c);
        done = c;
    }
    symbol *types[] = {S("patcher"), S("list")};
    snapshotlist_setup(as_object(x), S("snapshotlist"), object_classname(x), 2, types, d, 0);
}

void *jpatcher_cansnapshot(jpatcher *x)
{
    // A patcher without a list of its own is not captured by one.
    object *hub = jpatcher_get_snapshotlist(x) ? jpatcher_gethub(x) : nullptr;
    return hub ? object_method(hub, S("hasparameters")) : nullptr;
}

symbol *jpatcher_snapshotname(jpatcher *x)
{
    return name_of(x);
}

void *jpatcher_createsnapshotpayload(jpatcher *x, symbol **kind, symbol **type, symbol **name,
                                     dictionary **payload)
{
    if (kind) *kind = S("patcher");
    if (type) *type = S("Undefined");
    if (name) *name = name_of(x);
    if (!payload) return nullptr;
    *payload = nullptr;
    object *hub = jpatcher_gethub(x);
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

void *jpatcher_applysnapshotpayload(jpatcher *x, dictionary *payload)
{
    if (!x) return nullptr;
    if (payload) {
        object *hub = jpatcher_gethub(x);
        dictionary *values = subdict(payload, S("valuedictionary"));
        if (hub && values) object_method(hub, S("setvaluedictionary"), values);
        apply_children(x, subdict(payload, S("childsnapshots")));
    }
    ++g_applied;
    jpatcher_aftersnapshotrestore(x);
    defer_low(x, reinterpret_cast<method>(validate_later), nullptr, 0, nullptr);
    return nullptr;
}

snapshotlist *jpatcher_get_snapshotlist(jpatcher *x)
{
    return x ? snapshotlist_get(as_object(x)) : nullptr;
}

void jpatcher_free_snapshotlist(jpatcher *x)
{
    snapshotlist *l = jpatcher_get_snapshotlist(x);
    if (!l) return;
    object_obex_chuck(x, S("snapshotlist"));
    object_free(l);
}

void jpatcher_snapshot_appendtodictionary(jpatcher *x, dictionary *d)
{
    snapshotlist_appendtodictionary(jpatcher_get_snapshotlist(x), d);
}

namespace {

// The list that captures the patcher's values: its top-level patcher's.
snapshotlist *list_for(object *patcher)
{
    object *top = jpatcher_is_patcher(patcher) ? jpatcher_get_toppatcher(patcher) : patcher;
    return snapshotlist_get(top ? top : patcher);
}

}  // namespace

// A parameter's value changed: the list of the top-level patcher holding its owner
// hears it on the main thread.
void snapshots_parameter_changed(object *owner)
{
    static symbol *const key = gensym("#P");
    object *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, key, &patcher) != RUV_ERR_NONE || !patcher) return;
    snapshotlist *l = list_for(patcher);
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
    // list lives on the top-level patcher and is counted when it is made or freed, so
    // that the patcher and the count find the same list.
    const uint64_t now = snapshots::list_changes();
    if (*changes_kept != now || *patcher_kept != patcher) {
        *list_kept = list_for(patcher);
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
