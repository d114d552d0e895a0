// The console object "ruvwindow": posting from any thread into its queue, the drain
// on the main thread (a chunk a pass, from its own queue element or at once from a
// toolkit message, whichever comes first), line assembly
// into the row store, the tables of who has posted, its methods and notifications,
// the overflow notice, and the plain-text echo of every finished line to standard
// output while no console window shows the rows.
#include "editor/console/ruvwindow.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_set>
#include <utility>

#include "editor/console/console.h"
#include "kernel/sched/postsink.h"
#include "patcher/view/patcher_frame.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

ruvclass *s_ruvwindow_class = nullptr;
std::mutex g_create;  // one console, made once
std::atomic<ruvwindow *> g_console{nullptr};
std::atomic<bool> g_closed{false};  // after shutdown posts go straight out
// Posting threads inside the console now, counted in padded slots so that posting
// threads do not share one counter's cache line.
struct alignas(64) InflightSlot {
    std::atomic<long> n{0};
};
constexpr size_t kInflightSlots = 16;
InflightSlot g_inflight[kInflightSlots];

std::atomic<long> &inflight_slot()
{
    static thread_local const size_t slot =
        std::hash<std::thread::id>{}(std::this_thread::get_id()) % kInflightSlots;
    return g_inflight[slot].n;
}

bool anyone_inflight()
{
    for (const InflightSlot &s : g_inflight)
        if (s.n.load(std::memory_order_seq_cst) != 0) return true;
    return false;
}
std::atomic<long> g_queuesize{RUVWINDOW_QUEUESIZE};
std::atomic<long> g_dequeuesize{RUVWINDOW_DEQUEUESIZE};
std::atomic<int64_t> g_kindcounts[4];

std::shared_mutex g_hookmutex;  // posters share it; installing a hook waits for them
std::atomic<bool> g_hookset{false};
console_hook g_hookfn = nullptr;
void *g_hookarg = nullptr;

std::mutex g_stdout;  // one line at a time on standard output

symbol *sym(const char *name)
{
    return gensym(name);
}

// ---- standard output ---------------------------------------------------------------------

void write_line(const Postrow *row)
{
    std::lock_guard lock(g_stdout);
    if (row->refname && row->refname->name[0]) {
        std::fputs(row->refname->name, stdout);
        std::fputs(": ", stdout);
    }
    std::fputs(row->text, stdout);
    std::fputc('\n', stdout);
}

void flush_stdout()
{
    std::lock_guard lock(g_stdout);
    std::fflush(stdout);
}

// ---- tables ------------------------------------------------------------------------------

symbol *as_key(void *p)
{
    return static_cast<symbol *>(p);
}

void table_add(hashtab *t, void *key)
{
    atom_long n = 0;
    hashtab_lookuplong(t, as_key(key), &n);
    hashtab_storelong(t, as_key(key), n + 1);
}

void table_remove(hashtab *t, void *key)
{
    atom_long n = 0;
    if (hashtab_lookuplong(t, as_key(key), &n) != RUV_ERR_NONE) return;
    if (n <= 1)
        hashtab_chuckkey(t, as_key(key));
    else
        hashtab_storelong(t, as_key(key), n - 1);
}

void ruvwindow_hash(ruvwindow *x, Postrow *row)
{
    object *obj = poster_object(row->poster);
    if (!obj || !row->classname) return;
    table_add(x->classes, row->classname);
    if (object *patcher = object_patcher(obj)) {
        symbol *name = object_attr_getsym(patcher, sym("name"));
        if (name && name->name[0]) {
            void *there = nullptr;
            if (hashtab_lookup(x->patchers, as_key(patcher), &there) != RUV_ERR_NONE)
                object_attach_byptr_register(x, patcher, sym("nobox"));
            hashtab_storelong(x->patchers, as_key(patcher), 1);
        }
    }
    table_add(x->objects, obj);
}

void ruvwindow_unhash(ruvwindow *x, Postrow *row)
{
    if (!row->poster || !row->classname) return;
    table_remove(x->classes, row->classname);
    // A freed object has already left the object table.
    if (object *obj = poster_object(row->poster)) table_remove(x->objects, obj);
}

void forget_freed(void *arg, object *obj)
{
    auto *x = static_cast<ruvwindow *>(arg);
    hashtab_chuckkey(x->objects, as_key(obj));
    hashtab_chuckkey(x->patchers, as_key(obj));
}

// ---- line assembly -----------------------------------------------------------------------

enum : uint8_t { kEndOfLine = 1, kAccumulate = 2, kShow = 4, kBreakOnOther = 8 };

struct Assembly {
    bool appended = false;
    bool echoed = false;
};

void store_append(ruvwindow *x, Postrow *row, Assembly &a)
{
    x->store->push_back(row);
    ruvwindow_hash(x, row);
    a.appended = true;
}

void line_done(Postrow *row, bool echo, Assembly &a)
{
    if (!echo) return;
    write_line(row);
    a.echoed = true;
}

// R's text ends the pending line P, which is closed (and stored when not yet shown).
void close_pending(ruvwindow *x, Postrow *r, bool echo, Assembly &a)
{
    Postrow *p = x->pending;
    postrow_appendtext(p, r->text);
    postrow_free(r);
    if (!p->shown) store_append(x, p, a);
    x->pending = nullptr;
    line_done(p, echo, a);
}

void ruvwindow_addrows(ruvwindow *x, Postrow *const *rows, long count, bool echo, Assembly &a)
{
    for (long i = 0; i < count; ++i) {
        Postrow *r = rows[i];
        if (!r) continue;
        const uint8_t f = r->flags;
        Postrow *p = x->pending;
        if (f & kEndOfLine) {
            if (p) {
                close_pending(x, r, echo, a);
            } else {
                store_append(x, r, a);
                line_done(r, echo, a);
            }
            continue;
        }
        if ((f & kBreakOnOther) && p && poster_object(p->poster) != poster_object(r->poster)) {
            close_pending(x, r, echo, a);
            continue;
        }
        bool kept = false;
        if (f & kAccumulate) {
            if (p) {
                postrow_appendtext(p, r->text);
                postrow_free(r);
            } else {
                x->pending = r;
            }
            kept = true;
        }
        if ((f & kShow) && x->pending && !x->pending->shown) {
            x->pending->shown = 1;
            store_append(x, x->pending, a);
        }
        if (!kept) postrow_free(r);
    }
}

// ---- queue elements ----------------------------------------------------------------------

void send_notify(ruvwindow *x, const char *message)
{
    void *zeros[2] = {nullptr, nullptr};
    object_notify(x, sym(message), zeros);
}

// Many posts before the main thread runs give one drain and one update. A flag of
// our own in front of each element lets posting threads skip the queue's lock once
// the element is set; the element's function clears it before it looks at the queue.
void request(char &flag, qelem *q)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::atomic_ref requested(flag);
    if (requested.load(std::memory_order_relaxed) || requested.exchange(1, std::memory_order_acq_rel)) return;
    qelem_set(q);
}

void taken(char &flag)
{
    std::atomic_ref(flag).store(0, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// A finished line belongs on standard output at once, but the drain's element alone
// waits for the low-priority queue's next service, which keeps to its interval. So a
// drain request also posts one toolkit message (one at a time) that runs the drain
// when no pass of the queue has run it first.
std::atomic<bool> g_drainposted{false};

void ruvwindow_qfn(ruvwindow *x);

void drain_at_once()
{
    g_drainposted.store(false, std::memory_order_seq_cst);
    ruvwindow *x = ruvwindow_get();
    if (!x || !qelem_isset(x->drain)) return;
    qelem_unset(x->drain);
    EventContextScope context(EVENTCONTEXT_CLASS_QUEUE, EVENTCONTEXT_VARIANT_NONE, nullptr,
                              reinterpret_cast<object *>(x));
    ruvwindow_qfn(x);
}

void request_drain(ruvwindow *x)
{
    request(x->drainrequested, x->drain);
    if (g_drainposted.exchange(true, std::memory_order_seq_cst)) return;
    if (!juce::MessageManager::getInstanceWithoutCreating() ||
        !juce::MessageManager::callAsync(drain_at_once))
        g_drainposted.store(false, std::memory_order_seq_cst);
}

void ruvwindow_qset(ruvwindow *x)
{
    request_drain(x);
    request(x->updaterequested, x->update);
}

void ruvwindow_qfn(ruvwindow *x)
{
    taken(x->drainrequested);
    poster_takefreed(forget_freed, x);
    std::vector<Postrow *> rows(static_cast<size_t>(x->dequeuesize));
    const long n = x->queue->dequeue(rows.data(), x->dequeuesize);
    if (n > 0) {
        Assembly a;
        ruvwindow_addrows(x, rows.data(), n, !g_closed.load(), a);
        if (a.echoed) flush_stdout();
        if (a.appended) {
            send_notify(x, "add");
            request(x->updaterequested, x->update);
        }
    }
    if (x->queue->ready() > 0) request_drain(x);
}

void ruvwindow_pvqfn(ruvwindow *x)
{
    taken(x->updaterequested);
    const auto rows = static_cast<int64_t>(x->store->size());
    if (rows == x->lastrows) return;
    x->lastrows = rows;
    long data = 1;
    const int64_t problems = std::atomic_ref(x->problems).load(std::memory_order_relaxed);
    if (problems != x->lastproblems) {
        x->lastproblems = problems;
        data = -1;
    }
    object_notify(x, sym("ruvwindow_updated"), reinterpret_cast<void *>(data));
}

void ruvwindow_notifyoverflow(ruvwindow *x)
{
    Poster *p = std::exchange(x->overflowposter, nullptr);
    object *obj = poster_object(p);
    // Cleared before the notice is posted: a notice that finds the queue still full
    // (rows arriving faster than they are drained) sets the next one instead of being
    // lost with the rows.
    std::atomic_ref(x->overflowpending).store(0, std::memory_order_release);
    // Without a living object the notice still tells that output was lost.
    object_error_obtrusive(obj,
                           "Too many lines (more than %ld) were posted to the Ruv Console at once; output "
                           "truncated.",
                           x->queue->capacity());
    poster_release(p);
}

// ---- methods -----------------------------------------------------------------------------

void free_rows(ruvwindow *x)
{
    for (Postrow *row : *x->store) postrow_free(row);
    x->store->clear();
    if (x->pending && !x->pending->shown) postrow_free(x->pending);
    x->pending = nullptr;
}

void ruvwindow_clear(ruvwindow *x)
{
    free_rows(x);
    x->lastrows = x->lastproblems = 0;
    std::atomic_ref(x->problems).store(0, std::memory_order_relaxed);
    object_notify(x, sym("ruvwindow_updated"), nullptr);
    send_notify(x, "clear");
}

void ruvwindow_getsize_method(ruvwindow *x, long *count)
{
    if (count) *count = static_cast<long>(x->store->size());
}

void ruvwindow_getdata(ruvwindow *x, long index, void **row, object **obj, object **second, char **refname,
                       char **text, long *kind)
{
    Postrow *r = ruvwindow_getrow(x, index);
    if (!r) {
        if (obj) *obj = nullptr;
        return;
    }
    if (row) *row = r;
    if (obj) *obj = poster_object(r->poster);
    if (second) *second = r->second;
    if (refname) *refname = r->refname ? r->refname->name : const_cast<char *>("");
    if (text) *text = r->text;
    if (kind) *kind = r->kind;
}

void ruvwindow_notify(ruvwindow *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == sym("free") || msg == sym("willfree")) hashtab_chuckkey(x->patchers, as_key(sender));
}

void ruvwindow_getalltext_method(ruvwindow *x, char **handle)
{
    ruvwindow_getalltext(x, handle);
}

void *ruvwindow_new()
{
    auto *x = static_cast<ruvwindow *>(object_alloc(s_ruvwindow_class));
    if (!x) return nullptr;
    x->store = new std::vector<Postrow *>;
    x->queue = new Postqueue(g_queuesize.load());
    x->drain = qelem_new(x, reinterpret_cast<method>(ruvwindow_qfn));
    x->update = qelem_new(x, reinterpret_cast<method>(ruvwindow_pvqfn));
    x->overflow = qelem_new(x, reinterpret_cast<method>(ruvwindow_notifyoverflow));
    x->classes = hashtab_new(0);
    x->patchers = hashtab_new(0);
    x->objects = hashtab_new(0);
    x->dequeuesize = g_dequeuesize.load();
    return x;
}

void ruvwindow_free(ruvwindow *x)
{
    // The queue elements go first, so that none of them can run against what follows.
    qelem_free(x->drain);
    qelem_free(x->update);
    qelem_free(x->overflow);
    poster_release(std::exchange(x->overflowposter, nullptr));
    free_rows(x);
    delete x->store;
    delete x->queue;
    object_free(x->classes);
    object_free(x->patchers);
    object_free(x->objects);
}

// The console for a post: made on first use, none after shutdown. The caller has
// counted itself as inflight.
ruvwindow *console_for_post()
{
    ruvwindow *x = g_console.load(std::memory_order_seq_cst);
    if (x || g_closed.load(std::memory_order_seq_cst)) return x;
    inflight_slot().fetch_sub(1, std::memory_order_seq_cst);
    ruvwindow_initclass();
    inflight_slot().fetch_add(1, std::memory_order_seq_cst);
    return g_console.load(std::memory_order_seq_cst);
}

bool run_hook(const console_row &row)
{
    if (!g_hookset.load(std::memory_order_acquire)) return false;
    std::shared_lock lock(g_hookmutex);
    return g_hookfn && g_hookfn(g_hookarg, &row) != 0;
}

void overflowed(ruvwindow *x, object *referent)
{
    std::atomic_ref pending(x->overflowpending);
    char expected = 0;
    // While a notice is pending, rows that do not fit only look.
    if (pending.load(std::memory_order_relaxed) ||
        !pending.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    x->overflowposter = (referent && !object_isnogood(referent)) ? poster_acquire(referent) : nullptr;
    qelem_set(x->overflow);
}

}  // namespace

// ---- posting -----------------------------------------------------------------------------

void object_poststring(object *obj, long kind, long flags, const char *text)
{
    struct Inflight {
        Inflight() { inflight_slot().fetch_add(1, std::memory_order_seq_cst); }
        ~Inflight() { inflight_slot().fetch_sub(1, std::memory_order_seq_cst); }
    } inflight;
    ruvwindow *x = console_for_post();

    object *referent = obj;
    int64_t badge = 0;
    long stored = kind;
    bool problem = false;
    if (kind == POST_KIND_NAMED) {
        stored = POST_KIND_POST;
        static symbol *s_info = gensym("info");
        ruvclass *c = (obj && !object_isnogood(obj)) ? object_class(obj) : nullptr;
        messlist *m = c ? class_mess(c, s_info) : nullptr;
        if (m && m->fn && m->types[0] == atomtype_cant) object_method(obj, s_info, &referent, &badge);
    } else if (kind != POST_KIND_POST) {
        problem = true;
        if (kind >= POST_KIND_ERROR && kind <= POST_KIND_BUG)
            g_kindcounts[kind].fetch_add(1, std::memory_order_relaxed);
    }

    object *loop = x ? std::atomic_ref(x->loop).load(std::memory_order_relaxed) : nullptr;
    Postrow *row = postrow_new(referent, stored, flags, text, loop, badge);
    if (!row) return;
    if (ruv_getmirrortoconsole()) cpost("%s\n", row->text);
    if (run_hook(console_row{referent, row->refname->name, stored, flags, row->text})) {
        postrow_free(row);
        return;
    }
    if (!x) {
        write_line(row);
        flush_stdout();
        postrow_free(row);
        return;
    }
    // Only a row that comes to the console is one of its problems: one a hook took never
    // shows, and the next update would tell of a change in problems that nobody sees.
    if (problem) std::atomic_ref(x->problems).fetch_add(1, std::memory_order_relaxed);
    bool wasEmpty = false;
    if (x->queue->enqueue(&row, 1, &wasEmpty) != 1) {
        overflowed(x, referent);
        postrow_free(row);
    }
    // Rows already waiting mean a drain is coming that will also take this one.
    if (wasEmpty) ruvwindow_qset(x);
}

void console_sethook(console_hook fn, void *arg)
{
    std::unique_lock lock(g_hookmutex);
    g_hookfn = fn;
    g_hookarg = arg;
    g_hookset.store(fn != nullptr, std::memory_order_release);
}

void console_gethook(console_hook *fn, void **arg)
{
    std::shared_lock lock(g_hookmutex);
    if (fn) *fn = g_hookfn;
    if (arg) *arg = g_hookarg;
}

int64_t console_rowcount(long kind)
{
    if (kind < POST_KIND_ERROR || kind > POST_KIND_BUG) return 0;
    return g_kindcounts[kind].load(std::memory_order_relaxed);
}

namespace {

// The kernel and the built-in objects reach the console through these from the moment
// the library is loaded, as they did when they called it themselves.
const PostSink kConsoleSink = {object_poststring, object_consolepurge, ruvwindowcontroller_showstandalone,
                               ruvwindow_showoutput, console_sourcename};
[[maybe_unused]] const bool g_sink_installed = (postsink_set(&kConsoleSink), true);

}  // namespace

// ---- the console's life ------------------------------------------------------------------

void ruvwindow_initclass(void)
{
    std::lock_guard lock(g_create);
    if (g_console.load() || g_closed.load()) return;
    if (!s_ruvwindow_class) {
        ruvclass *c = class_new("ruvwindow", reinterpret_cast<method>(ruvwindow_new),
                                reinterpret_cast<method>(ruvwindow_free), sizeof(ruvwindow), nullptr, 0, 0);
        class_addmethod(c, reinterpret_cast<method>(ruvwindow_notify), "notify", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(ruvwindow_getsize_method), "getsize", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(ruvwindow_getdata), "getdata", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(ruvwindow_clear), "clear", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(ruvwindow_getalltext_method), "getalltext", atomtype_cant,
                        0);
        class_addattr(c,
                      attr_offset_new("loop", sym("object"), 0, nullptr, nullptr, offsetof(ruvwindow, loop)));
        class_register(sym("nobox"), c);
        s_ruvwindow_class = c;
        // A click on a window's message bar about an object of another patcher.
        patcherframe_set_objectshower([](object *obj) { object_show(1, &obj, nullptr); });
        sym("now");
        sym("ruvwindow_updated");
        sym("ruvwindow_posttext");
    }
    auto *x = static_cast<ruvwindow *>(ruvwindow_new());
    if (!x) return;
    object_register(sym("nobox"), symbol_unique(), x);
    sym("__ruvwindow__")->thing = x;
    g_console.store(x, std::memory_order_seq_cst);
}

void ruvwindow_shutdown(void)
{
    ruvwindow *x;
    {
        std::lock_guard lock(g_create);
        x = g_console.exchange(nullptr, std::memory_order_seq_cst);
        g_closed.store(true, std::memory_order_seq_cst);
    }
    if (!x) return;
    // Posting threads still inside may be writing into the queue.
    while (anyone_inflight()) std::this_thread::yield();
    std::vector<Postrow *> rows(static_cast<size_t>(x->dequeuesize));
    Assembly a;
    for (long n; (n = x->queue->dequeue(rows.data(), x->dequeuesize)) > 0;)
        ruvwindow_addrows(x, rows.data(), n, true, a);
    // An open line is written as far as it got.
    if (x->pending) {
        write_line(x->pending);
        a.echoed = true;
    }
    flush_stdout();
    if (sym("__ruvwindow__")->thing == x) sym("__ruvwindow__")->thing = nullptr;
    object_free(x);
}

ruvwindow *ruvwindow_get(void)
{
    return g_console.load(std::memory_order_acquire);
}

void ruvwindowcontroller_clearall(void)
{
    ruvwindow *x = ruvwindow_get();
    if (!x) return;
    defer(x, reinterpret_cast<method>(+[](ruvwindow *c, symbol *, long, atom *) { ruvwindow_clear(c); }),
          nullptr, 0, nullptr);
}

void ruvwindow_attach(object *patcherview)
{
    if (ruvwindow *x = ruvwindow_get(); x && patcherview) object_attach_byptr(patcherview, x);
}

void ruvwindow_detach(object *patcherview)
{
    if (ruvwindow *x = ruvwindow_get(); x && patcherview) object_detach_byptr(patcherview, x);
}

void ruvwindow_delete(ruvwindow *x, long count, Postrow **rows)
{
    if (!x || count <= 0 || !rows) return;
    std::unordered_set<Postrow *> gone(rows, rows + count);
    std::vector<Postrow *> &store = *x->store;
    std::vector<Postrow *> kept;
    kept.reserve(store.size());
    // The rows the last update counted are the first ones of the store: those of them
    // removed leave its count, so that the next rows added are an update again.
    int64_t counted = 0;
    for (size_t i = 0; i < store.size(); ++i) {
        Postrow *row = store[i];
        if (!gone.count(row)) {
            kept.push_back(row);
            continue;
        }
        if (static_cast<int64_t>(i) < x->lastrows) ++counted;
        ruvwindow_unhash(x, row);
        if (x->pending == row) x->pending = nullptr;
        postrow_free(row);
    }
    store.swap(kept);
    x->lastrows -= counted;
    send_notify(x, "clear");
}

long ruvwindow_setqueuesize(long n)
{
    if (n < RUVWINDOW_QUEUESIZE) return -1;
    g_queuesize.store(n);
    if (ruvwindow *x = ruvwindow_get()) x->queue->resize(n);
    return 0;
}

long ruvwindow_getqueuesize(void)
{
    ruvwindow *x = ruvwindow_get();
    return x ? x->queue->capacity() : g_queuesize.load();
}

long ruvwindow_setdequeuesize(long n)
{
    if (n < RUVWINDOW_DEQUEUESIZE) return -1;
    g_dequeuesize.store(n);
    if (ruvwindow *x = ruvwindow_get()) x->dequeuesize = n;
    return 0;
}

long ruvwindow_getsize(ruvwindow *x)
{
    return x ? static_cast<long>(x->store->size()) : 0;
}

Postrow *ruvwindow_getrow(ruvwindow *x, long index)
{
    if (!x || index < 0 || index >= static_cast<long>(x->store->size())) return nullptr;
    return (*x->store)[static_cast<size_t>(index)];
}

long ruvwindow_classcount(ruvwindow *x, symbol *classname)
{
    atom_long n = 0;
    if (x && classname) hashtab_lookuplong(x->classes, classname, &n);
    return static_cast<long>(n);
}

long ruvwindow_objectcount(ruvwindow *x, object *obj)
{
    atom_long n = 0;
    if (x && obj) hashtab_lookuplong(x->objects, as_key(obj), &n);
    return static_cast<long>(n);
}

long ruvwindow_haspatcher(ruvwindow *x, object *patcher)
{
    void *v = nullptr;
    return (x && patcher && hashtab_lookup(x->patchers, as_key(patcher), &v) == RUV_ERR_NONE) ? 1 : 0;
}
