// The workspace record ("ruvworkspace"): per-patcher data dictionaries kept while the
// application runs, the nesting of restores and the snapshot taken when the
// application may quit; nothing of it is written to disk. Also the system services'
// start-up (the random seed).
#include "ruv/workspace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "kernel/system/apphooks.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"

namespace {

template <typename F>
method M(F fn)
{
    // The step through void (*)(void) keeps compilers from warning about a cast between unlike
    // function types.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

constexpr size_t kKeyMax = 127;

ruvclass *g_class = nullptr;
t_ruvworkspace *g_global = nullptr;

symbol *s_workspace()
{
    static symbol *s = gensym("workspace");
    return s;
}

// Adding, getting and removing all build their key here, so they agree on it: "main" becomes
// "ruvworkspacedata-main", and a null key the bare prefix. The prefix takes 17 of the 127
// characters, so a key counts with its first 110.
symbol *data_key(symbol *key)
{
    char text[kKeyMax + 1];
    std::snprintf(text, sizeof text, "%s-%s", "ruvworkspacedata", key ? key->name : "");
    return gensym(text);
}

void changed_task(t_ruvworkspace *) {}

void changed(t_ruvworkspace *x)
{
    if (x->changed) qelem_set(x->changed);
}

void drop_snapshot(t_ruvworkspace *x)
{
    // The pointer is cleared as well, so that a second drop, or the one in workspace_free, does
    // not free it again.
    if (x->snapshot) object_free(x->snapshot);
    x->snapshot = nullptr;
}

void *workspace_new()
{
    auto *x = static_cast<t_ruvworkspace *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->data = dictionary_new();
    x->clients = linklist_new();
    x->unused = linklist_new();
    // The lists only point at the clients; freeing a list must leave them alive.
    linklist_flags(x->clients, ELEMENT_KEEP);
    linklist_flags(x->unused, ELEMENT_KEEP);
    x->changed = qelem_new(x, M(changed_task));
    x->restoring = 0;
    x->mightquit = 0;
    x->snapshot = nullptr;
    return x;
}

// Registered as the free method of the class, so it runs when ruvworkspace_shutdown frees the
// object.
void workspace_free(t_ruvworkspace *x)
{
    drop_snapshot(x);
    if (x->changed) qelem_free(x->changed);
    if (x->data) object_free(x->data);
    if (x->clients) object_free(x->clients);
    if (x->unused) object_free(x->unused);
}

void make_class()
{
    g_class =
        class_new("ruvworkspace", M(workspace_new), M(workspace_free), sizeof(t_ruvworkspace), nullptr, 0);
    class_register(gensym("nobox"), g_class);
}

void shutdown_task(void *)
{
    ruvworkspace_shutdown();
}

}  // namespace

// Makes the record on the first call. After a shutdown the next call makes a new one, but the
// class and the quit task stay as they were set up the first time.
t_ruvworkspace *ruvworkspace_getglobal(void)
{
    if (g_global) return g_global;
    static std::once_flag once;
    // Has to come before workspace_new, which allocates from g_class.
    std::call_once(once, make_class);
    g_global = static_cast<t_ruvworkspace *>(workspace_new());
    if (!g_global) return nullptr;
    // The application object only points at it: the quit task frees it.
    if (object *app = apphooks_appobject())
        object_obex_storeflags(app, s_workspace(), &g_global->ob, ELEMENT_KEEP);
    static std::once_flag installed;
    std::call_once(installed, [] { quittask_install(shutdown_task, nullptr); });
    return g_global;
}

ruv_err ruvworkspace_adddata(t_ruvworkspace *x, symbol *key, dictionary *d)
{
    if (!x) return RUV_ERR_INVALID_PTR;
    ruv_err err = dictionary_appenddictionary(x->data, data_key(key), reinterpret_cast<object *>(d));
    changed(x);
    return err;
}

// On every failure with a usable d the caller finds null there, not an old pointer.
ruv_err ruvworkspace_getdata(t_ruvworkspace *x, symbol *key, dictionary **d)
{
    if (!d) return RUV_ERR_GENERIC;
    *d = nullptr;
    if (!x) return RUV_ERR_GENERIC;
    object *found = nullptr;
    ruv_err err = dictionary_getdictionary(x->data, data_key(key), &found);
    if (err == RUV_ERR_NONE) *d = reinterpret_cast<dictionary *>(found);
    return err;
}

void ruvworkspace_removedata(t_ruvworkspace *x, symbol *key)
{
    if (!x) return;
    dictionary_deleteentry(x->data, data_key(key));
    changed(x);
}

// Restores nest, so this counts: two entries and one leave give 1, still inside, and the second
// leave gives 0. Each nonzero call needs one matching zero call, or the count stays off for good.
void ruvworkspace_set_inside_restore(t_ruvworkspace *x, long inside)
{
    if (!x) return;
    x->restoring += inside ? 1 : -1;
}

long ruvworkspace_inside_restore(t_ruvworkspace *x, long *flag)
{
    if (flag) *flag = 0;
    return x && x->restoring > 0 ? 1 : 0;
}

// The snapshot is a clone, so it keeps the data as it was at this moment. A repeated notice
// replaces it with a newer one, and either the quit or its cancelling drops it.
void ruvworkspace_notifymightquit(t_ruvworkspace *x)
{
    if (!x) return;
    x->mightquit = 1;
    drop_snapshot(x);
    x->snapshot = dictionary_clone(x->data);
}

void ruvworkspace_notifywillquit(t_ruvworkspace *x)
{
    if (!x) return;
    x->mightquit = 0;
    // No snapshot means that no notice of a possible quit came before, or that it was cancelled.
    if (!x->snapshot) return;
    ruvworkspace_writetodisk();
    drop_snapshot(x);
}

void ruvworkspace_notifyquitcancelled(t_ruvworkspace *x)
{
    if (!x) return;
    x->mightquit = 0;
    drop_snapshot(x);
}

long ruvworkspace_writetodisk(void)
{
    return -1;
}

long ruvworkspace_addclient(t_ruvworkspace *, object *)
{
    return 0;
}

void ruvworkspace_removeclient(t_ruvworkspace *, object *) {}

void ruvworkspace_removeclient_sync(t_ruvworkspace *, object *) {}

void ruvworkspace_notifychange(t_ruvworkspace *) {}

long ruvworkspace_hasclient(t_ruvworkspace *x, object *client)
{
    return x && client && linklist_objptr2index(x->clients, client) >= 0 ? 1 : 0;
}

void ruvworkspace_shutdown(void)
{
    if (!g_global) return;
    t_ruvworkspace *x = g_global;
    // Cleared first, so a second call returns at the test above and the record is freed once.
    g_global = nullptr;
    // Taken off the application object before it is freed, or that object would go on pointing at
    // freed memory.
    if (object *app = apphooks_appobject()) object_obex_chuck(app, s_workspace());
    object_free(x);
}

// Seeds std::rand from the clock on the first call only; later calls leave the running sequence
// alone and also return 0.
long syscrypto_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The crypto library sets itself up on its first use (charset_crypto.cpp).
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    });
    return 0;
}
