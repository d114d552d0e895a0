// File watchers of documents: one manager per file (held in one table by the file's
// key) owns the kernel watcher and relays its changes to the file's clients, each of
// which tells its owner "filechanged"; and what a patcher does when its own file
// changes: the box holding it reloads.
//
// The manager's kernel watcher follows the file's folder, not the file alone: a file
// watcher stays silent when its file goes away, and a folder watcher hears of the
// file disappearing and of an editor renaming a new file over it. The manager then
// reads the file's date itself: only a change of that date is relayed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/filewatch.h"
#include "ruv/filewatcherclient.h"
#include "ruv/jpatcher_dependencies.h"
#include "ruv/path.h"
#include "ruv/post.h"

struct _filewatchermanager {
    object ob;
    object *watcher;  // owned; follows the file's folder
    char running;
    std::vector<filewatcherclient *> *clients;  // not owned
    std::vector<filewatcherclient *> *pending;  // made while relaying
    symbol *key;
    short path;
    symbol *name;
    long long moddate;  // of the file when last relayed or started; -1 while it is gone
};

struct _filewatcherclient {
    object ob;
    filewatchermanager *manager;
    object *owner;
    char suppress;
};

namespace {

ruvclass *g_manager_class = nullptr;
ruvclass *g_client_class = nullptr;

symbol *S(const char *t)
{
    return gensym(t);
}

std::unordered_map<symbol *, filewatchermanager *> &managers()
{
    static auto *table = new std::unordered_map<symbol *, filewatchermanager *>;
    return *table;
}

// The file's modification time in nanoseconds, or -1 when it cannot be read.
long long file_date(short path, symbol *name)
{
    char full[MAX_PATH_CHARS];
    struct stat st {};
    if (path_topathname(path, name->name, full) != 0 || stat(full, &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

void manager_freemethod(filewatchermanager *x)
{
    if (x->watcher) {
        if (x->running) filewatcher_stop(x->watcher);
        object_free(x->watcher);
    }
    x->watcher = nullptr;
    x->running = 0;
    // Clients that outlive their manager watch nothing rather than a freed one.
    for (auto *list : {x->clients, x->pending})
        if (list)
            for (filewatcherclient *c : *list) c->manager = nullptr;
    delete x->clients;
    x->clients = nullptr;
    delete x->pending;
    x->pending = nullptr;
    auto it = managers().find(x->key);
    if (it != managers().end() && it->second == x) managers().erase(it);
}

bool relaying(const filewatchermanager *m)
{
    return m->pending != nullptr;
}

void client_filechanged(filewatcherclient *x)
{
    if (!x->suppress && x->owner && !object_isnogood(x->owner)) object_method(x->owner, S("filechanged"));
}

// The kernel watcher's change message (the file name and path of a folder watcher).
void manager_filechanged_method(filewatchermanager *m, const char *, long)
{
    filewatchermanager_filechanged(m);
}

void client_freemethod(filewatcherclient *x)
{
    filewatchermanager *m = x->manager;
    x->manager = nullptr;
    if (!m) return;
    std::erase(*m->clients, x);
    if (m->pending) std::erase(*m->pending, x);
    if (!relaying(m) && m->clients->empty()) filewatchermanager_free(m);
}

// Both classes are made by code only and answer the private "filechanged".
void make_class(ruvclass *&c, const char *name, method freefn, long size, method filechanged)
{
    if (c) return;
    c = class_new(name, nullptr, freefn, size, nullptr, 0);
    class_addmethod(c, filechanged, "filechanged", atomtype_cant, 0);
    class_register(S("nobox"), c);
}

}  // namespace

void filewatchermanager_initclass(void)
{
    make_class(g_manager_class, "filewatchermanager", reinterpret_cast<method>(manager_freemethod),
               sizeof(filewatchermanager), reinterpret_cast<method>(manager_filechanged_method));
}

void filewatcherclient_initclass(void)
{
    make_class(g_client_class, "filewatcherclient", reinterpret_cast<method>(client_freemethod),
               sizeof(filewatcherclient), reinterpret_cast<method>(client_filechanged));
}

symbol *filewatchermanager_key(short path, const char *name)
{
    char key[768];
    std::snprintf(key, sizeof key, "%ld-%s", static_cast<long>(static_cast<int16_t>(path)), name ? name : "");
    return gensym(key);
}

long filewatchermanager_count(void)
{
    return static_cast<long>(managers().size());
}

filewatchermanager *filewatchermanager_new(short path, const char *name)
{
    if (!name || !name[0]) return nullptr;
    filewatchermanager_initclass();
    auto *m = static_cast<filewatchermanager *>(object_alloc(g_manager_class));
    if (!m) return nullptr;
    m->clients = new std::vector<filewatcherclient *>;
    m->pending = nullptr;
    m->running = 0;
    m->key = filewatchermanager_key(path, name);
    m->path = path;
    m->name = gensym(name);
    m->moddate = file_date(path, m->name);
    m->watcher = static_cast<object *>(filewatcher_new(m, path, ""));
    managers()[m->key] = m;
    return m;
}

void filewatchermanager_free(filewatchermanager *x)
{
    if (x) object_free(x);
}

void filewatchermanager_notify(filewatchermanager *m)
{
    if (!m || relaying(m)) return;
    m->pending = new std::vector<filewatcherclient *>;
    // A copy: clients freed while they handle the change leave the list.
    const std::vector<filewatcherclient *> clients = *m->clients;
    for (filewatcherclient *c : clients)
        if (std::find(m->clients->begin(), m->clients->end(), c) != m->clients->end())
            object_method(c, S("filechanged"));
    m->clients->insert(m->clients->end(), m->pending->begin(), m->pending->end());
    delete m->pending;
    m->pending = nullptr;
    if (m->clients->empty()) filewatchermanager_free(m);
}

void filewatchermanager_filechanged(filewatchermanager *m)
{
    if (!m) return;
    const long long date = file_date(m->path, m->name);
    if (date < 0) {
        if (m->moddate >= 0) {
            char full[MAX_PATH_CHARS];
            path_topathname(m->path, m->name->name, full);
            object_error(nullptr, "%s can no longer be read; what was loaded from it stays as it is", full);
        }
        m->moddate = -1;
        return;
    }
    if (date == m->moddate) return;  // another file of the folder changed
    m->moddate = date;
    filewatchermanager_notify(m);
}

filewatcherclient *filewatcherclient_new(object *owner, short path, const char *name)
{
    if (!name || !name[0]) return nullptr;
    filewatcherclient_initclass();
    symbol *key = filewatchermanager_key(path, name);
    auto it = managers().find(key);
    filewatchermanager *m = it != managers().end() ? it->second : filewatchermanager_new(path, name);
    if (!m) return nullptr;
    auto *x = static_cast<filewatcherclient *>(object_alloc(g_client_class));
    if (!x) {
        if (m->clients->empty() && !relaying(m)) filewatchermanager_free(m);
        return nullptr;
    }
    x->manager = m;
    x->owner = owner;
    x->suppress = 0;
    (relaying(m) ? m->pending : m->clients)->push_back(x);
    return x;
}

void filewatcherclient_free(filewatcherclient *x)
{
    if (x) object_free(x);
}

void filewatcherclient_start(filewatcherclient *x)
{
    filewatchermanager *m = x ? x->manager : nullptr;
    if (!m || m->running || !m->watcher) return;
    // A watcher that fails to start leaves the file unwatched; a later start tries again.
    // The date it starts from is the file's as it is now: a write made while it was
    // stopped is not reported when it reaches the watcher late.
    if (filewatcher_start(m->watcher) == 0) {
        m->running = 1;
        m->moddate = file_date(m->path, m->name);
    }
}

void filewatcherclient_stop(filewatcherclient *x)
{
    filewatchermanager *m = x ? x->manager : nullptr;
    if (!m || !m->running) return;
    filewatcher_stop(m->watcher);
    m->running = 0;
}

void filewatcherclient_setsuppress(filewatcherclient *x, long suppress)
{
    if (x) x->suppress = suppress ? 1 : 0;
}

symbol *filewatcherclient_getkey(filewatcherclient *x)
{
    return x && x->manager ? x->manager->key : nullptr;
}

// ---- the patcher's own file ----

void jpatcher_filechanged(jpatcher *x)
{
    if (!jpatcher_valid(x) || x->freed) return;
    object *holder = x->box ? x->box : x->assoc;
    if (!holder || object_isnogood(holder)) return;
    jpatcher *top = jpatcher_gettoppatcher(x);
    static symbol *pupdate = S("pupdate");
    // The reload hook is the box's own, or else its object's.
    object *hook = zgetfn(holder, pupdate) ? holder : jbox_getobject(reinterpret_cast<jbox *>(holder));
    if (hook && !object_isnogood(hook) && zgetfn(hook, pupdate)) {
        eventcontext_begin(0, 0, nullptr, reinterpret_cast<object *>(top));
        const short previous = path_getdefault();
        path_setdefault(static_cast<short>(x->path), 0);
        object_method(hook, pupdate, holder, x);
        path_setdefault(previous, 0);
        eventcontext_end();
    }
    if (jpatcher_valid(top)) {
        jpatcher_freedependencylist(top);
        object_notify(top, pupdate, nullptr);
    }
}

void jpatcher_filewatch_update(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    const bool own_file = x->filename && x->filename->name[0] && (x->path & 0x8000);
    auto *current = reinterpret_cast<filewatcherclient *>(x->filewatcher);
    symbol *key = own_file ? filewatchermanager_key(static_cast<short>(x->path), x->filename->name) : nullptr;
    if (current && filewatcherclient_getkey(current) == key) return;
    if (current) filewatcherclient_free(current);
    x->filewatcher = nullptr;
    if (!own_file) return;
    filewatcherclient *client =
        filewatcherclient_new(reinterpret_cast<object *>(x), static_cast<short>(x->path), x->filename->name);
    if (!client) return;
    x->filewatcher = reinterpret_cast<object *>(client);
    filewatcherclient_start(client);
}

void jpatcher_filewatch_saved(jpatcher *x)
{
    auto *own = jpatcher_valid(x) ? reinterpret_cast<filewatcherclient *>(x->filewatcher) : nullptr;
    if (!own || !own->manager) return;
    // The other patchers of the file hear of the save now, not when the watch of the
    // folder reports it; the patcher itself wrote what the file holds.
    const char suppress = own->suppress;
    own->suppress = 1;
    filewatchermanager_notify(own->manager);
    // A reload the relay caused may have freed the patcher and its client.
    if (!object_isnogood(own) && object_class(own) == g_client_class) own->suppress = suppress;
}

filewatcherclient *jpatcher_getfilewatcher(jpatcher *x)
{
    return jpatcher_valid(x) ? reinterpret_cast<filewatcherclient *>(x->filewatcher) : nullptr;
}

void jpatcher_filewatch_free(jpatcher *x)
{
    if (x->filewatcher) filewatcherclient_free(reinterpret_cast<filewatcherclient *>(x->filewatcher));
    x->filewatcher = nullptr;
}

namespace {

void filechanged_method(jpatcher *x)
{
    jpatcher_filechanged(x);
}

}  // namespace

void jpatcher_register_filewatch_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(filechanged_method), "filechanged", atomtype_cant, 0);
}
