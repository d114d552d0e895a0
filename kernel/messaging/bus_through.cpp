// The named bus ("through"): one master bound to each name, and one peer per
// scheduler that has receivers of the name. A message sent on one scheduler's thread
// reaches receivers of another scheduler through a copy that the peer's clock
// delivers at the sender's logical time, on the receivers' own thread.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "kernel/objects/dispatch_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

template <typename F>
method as_method(F *fn)
{
    return ruv_dispatch_internal::fn_cast<method>(fn);
}

symbol *bang_symbol()
{
    // gensym gives back one symbol per spelling, so the pointer can be cached on first use and
    // later compared with == instead of by text.
    static symbol *s = gensym("bang");
    return s;
}

}  // namespace

// One struct serves both roles, told apart by sched. A master uses value, peerlock and peers, and
// its refcount counts through_new calls not yet detached. A peer uses sched, pending and clock,
// and its refcount counts the receivers connected to it.
struct _through {
    object ob;  // one untyped outlet: the bus outlet
    symbol *name;
    int32_t refcount;  // changed only atomically, with a full barrier
    atom *value;       // the shared value of value objects
    // Being a short, this limits the shared value to 32767 atoms; through_setdata clamps to that.
    short valuecount;
    scheduler *sched;  // the scheduler this peer serves; null for the master
    // Guards the pending pointer and appends to its list: senders add from their own threads while
    // the peer's clock takes the list away.
    critical pendinglock;
    linklist *pending;  // message copies waiting for this peer's scheduler
    ruv_clock *clock;
    systhread_rwlock peerlock;  // made with the first peer
    linklist *peers;            // the master's peers (references only)
    void *obex;
};

namespace {

// A reference-counted copy of one message, shared by every peer of one send.
struct SendCopy {
    object ob;
    symbol *selector;
    long count;
    atom *atoms;
    through_done_fn done;
    void *donedata;
    int32_t refcount;
};

ruvclass *s_through_class = nullptr;
ruvclass *s_copy_class = nullptr;
std::once_flag s_classes_once;

// Binding and freeing of masters may be asked for from more than one thread.
std::recursive_mutex &bind_mutex()
{
    // Recursive, so a thread already inside a bind or a free can enter again without blocking on
    // itself.
    static std::recursive_mutex m;
    return m;
}

int32_t add_barrier(int32_t *counter, int32_t delta)
{
    return __atomic_add_fetch(counter, delta, __ATOMIC_SEQ_CST);
}

// Runs when the copy object is freed. The done callback therefore fires on whichever thread
// dropped the last count, after the atoms are gone, so donedata must not rely on them.
void copy_free(SendCopy *c)
{
    if (c->atoms) sysmem_freeptr(c->atoms);
    c->atoms = nullptr;
    if (c->done) c->done(c->donedata);
}

void copy_release(SendCopy *c)
{
    if (add_barrier(&c->refcount, -1) == 0) object_free(c);
}

// Returns a copy holding one count, owned by the caller, or null when memory runs out. A negative
// count is stored as 0 and then no atoms are allocated.
SendCopy *copy_new(symbol *selector, long count, atom *atoms, through_done_fn done, void *donedata)
{
    auto *c = static_cast<SendCopy *>(object_alloc(s_copy_class));
    if (!c) return nullptr;
    c->selector = selector;
    c->count = count > 0 ? count : 0;
    if (c->count) {
        c->atoms = static_cast<atom *>(sysmem_newptr(c->count * static_cast<long>(sizeof(atom))));
        if (!c->atoms) {
            // done has not been stored yet, so freeing here does not fire the callback. The sender
            // still sees a null copy and calls done itself, which keeps it to one call.
            object_free(c);
            return nullptr;
        }
        std::memcpy(c->atoms, atoms, static_cast<size_t>(c->count) * sizeof(atom));
    }
    c->done = done;
    c->donedata = donedata;
    c->refcount = 1;
    return c;
}

void through_sendpending(through *x);

// Drops the list's count on each copy before discarding the list itself. The list is made with
// ELEMENT_KEEP, so the copies are let go here, through their counts, and not by the list.
void release_all(linklist *list)
{
    if (!list) return;
    long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i) copy_release(static_cast<SendCopy *>(linklist_getindex(list, i)));
    linklist_chuck(list);
}

void through_free(through *x)
{
    // The clock goes first, so that it cannot call through_sendpending on an object whose queue
    // and locks are being torn down.
    if (x->clock) {
        object_free(x->clock);
        x->clock = nullptr;
    }
    if (x->value) sysmem_freeptr(x->value);
    if (x->peers) linklist_chuck(x->peers);
    if (x->peerlock) systhread_rwlock_free(x->peerlock);
    if (x->pendinglock) critical_enter(x->pendinglock);
    // The queue is detached under the lock but released outside it, because dropping the last
    // count of a copy runs the sender's done callback.
    linklist *pending = x->pending;
    x->pending = nullptr;
    if (x->pendinglock) critical_exit(x->pendinglock);
    release_all(pending);
    if (x->pendinglock) critical_free(x->pendinglock);
    // A peer carries the master's name too, so the sched test keeps a dying peer from touching the
    // binding. The last test leaves the symbol alone if it is bound to something else.
    if (!x->sched && x->name && x->name->thing == x) x->name->thing = nullptr;
}

void through_bang_m(through *x)
{
    // The message methods pass the scheduler current on the calling thread as the source; deliver
    // compares it with each peer's own to choose between a direct send and a queued copy.
    through_scheduler_sendit(x, scheduler_get(), nullptr, 0, gensym("bang"), 0, nullptr);
}

void through_int_m(through *x, atom_long n)
{
    through_scheduler_int(x, scheduler_get(), nullptr, 0, n);
}

void through_float_m(through *x, double f)
{
    through_scheduler_float(x, scheduler_get(), nullptr, 0, f);
}

void through_list_m(through *x, symbol *, long argc, atom *argv)
{
    through_scheduler_list(x, scheduler_get(), nullptr, 0, argc, argv);
}

void through_anything_m(through *x, symbol *s, long argc, atom *argv)
{
    through_scheduler_anything(x, scheduler_get(), nullptr, 0, s, argc, argv);
}

// Neither class has a constructor: instances come straight from object_alloc. The free functions
// given here are what object_free runs for a bus object and for a message copy.
void make_classes()
{
    ruvclass *c = class_new("through", nullptr, as_method(through_free), static_cast<long>(sizeof(through)),
                            nullptr, 0);
    if (c) {
        class_obexoffset_set(c, offsetof(through, obex));
        class_addmethod(c, as_method(through_bang_m), "bang", 0);
        class_addmethod(c, as_method(through_int_m), "int", atomtype_long, 0);
        class_addmethod(c, as_method(through_float_m), "float", atomtype_float, 0);
        class_addmethod(c, as_method(through_list_m), "list", atomtype_gimme, 0);
        class_addmethod(c, as_method(through_anything_m), "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), c);
    }
    ruvclass *d = class_new("through_sendit_data", nullptr, as_method(copy_free),
                            static_cast<long>(sizeof(SendCopy)), nullptr, 0);
    if (d) class_register(gensym("nobox"), d);
    s_through_class = c;
    s_copy_class = d;
}

// The classes are made once, by the first caller, while concurrent callers wait. If either could
// not be made this stays false for good, as call_once does not try again.
bool classes_ready()
{
    std::call_once(s_classes_once, make_classes);
    return s_through_class && s_copy_class;
}

// A symbol's thing may be any object, so it is checked for being a valid object before its class
// is read.
bool is_through(void *thing)
{
    return thing && !object_isnogood(thing) && object_class(thing) == s_through_class;
}

// Makes a master when s is null, otherwise a peer with a clock on s. The refcount is left at zero:
// through_new and through_add take the first count themselves.
through *through_make(symbol *name, scheduler *s)
{
    auto *x = static_cast<through *>(object_alloc(s_through_class));
    if (!x) return nullptr;
    x->name = name;
    x->sched = s;
    critical_new(&x->pendinglock);
    outlet_new(x, nullptr);
    if (s) {
        // The scheduler is borrowed: the store must not free it.
        object_obex_storeflags(x, gensym("#S"), reinterpret_cast<object *>(s), ELEMENT_PLAIN);
        x->clock = clock_new_withscheduler(x, as_method(through_sendpending), s);
    }
    return x;
}

// The peer's clock: everything pending goes out in the order it was sent.
void through_sendpending(through *x)
{
    // Taking the whole list and leaving null means the lock is not held while receivers run. A
    // message queued for this peer during delivery starts a fresh list and does not lengthen the
    // one being walked.
    critical_enter(x->pendinglock);
    linklist *list = x->pending;
    x->pending = nullptr;
    critical_exit(x->pendinglock);
    if (!list) return;
    linklist_readonly(list, 1);
    long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i) {
        auto *c = static_cast<SendCopy *>(linklist_getindex(list, i));
        // The atoms passed on belong to the shared copy, which other peers may still have queued;
        // the list's count keeps them valid until release_all below.
        through_sendit(x, c->selector, c->count, c->atoms);
    }
    release_all(list);
}

// The state of one send while it visits the master and the peers. It lives on the sender's stack
// and argv is borrowed from the caller; copy stays null until some peer needs the message queued.
struct SendRecord {
    scheduler *source;
    long flags;
    symbol *selector;
    long argc;
    atom *argv;
    through_done_fn done;
    void *donedata;
    SendCopy *copy;
};

double time_of(scheduler *s)
{
    double t = 0;
    scheduler_gettime(s, &t);
    return t;
}

void deliver(through *peer, SendRecord &r)
{
    scheduler *ps = peer->sched;
    // Direct delivery applies when there is no source, when the target is the master, when both
    // schedulers are the same, or when both are chained. Otherwise the receiver belongs to another
    // scheduler and must get a copy.
    if (!r.source || !ps || r.source == ps || (scheduler_ischained(r.source) && scheduler_ischained(ps))) {
        through_sendit(peer, r.selector, r.argc, r.argv);
        return;
    }
    // A send marked immediate-only skips a peer that it would have to queue for: no copy is made
    // and its clock is not set.
    if (r.flags & THROUGH_FLAG_IMMEDIATE_ONLY) return;
    if (!r.copy) r.copy = copy_new(r.selector, r.argc, r.argv, r.done, r.donedata);
    if (r.copy) {
        // The count for the queue is taken before the copy becomes visible there. Once the lock is
        // left, the peer's clock may deliver and release it at once.
        add_barrier(&r.copy->refcount, 1);
        critical_enter(peer->pendinglock);
        if (!peer->pending) {
            peer->pending = linklist_new();
            if (peer->pending) linklist_flags(peer->pending, ELEMENT_KEEP);
        }
        bool queued = peer->pending && linklist_append(peer->pending, r.copy) >= 0;
        critical_exit(peer->pendinglock);
        // Without a list, or when the append fails, nobody else will release the count just taken
        // for this peer.
        if (!queued) copy_release(r.copy);
    }
    // At the sender's time: the same as a delay of the difference of the two times,
    // without the receiving scheduler's time moving between reading it and setting.
    if (peer->clock) clock_fset(peer->clock, time_of(r.source));
}

}  // namespace

// ---- the bus ------------------------------------------------------------------------

void through_initclass(void)
{
    classes_ready();
}

// Returns the master bound to name, making and binding it on first use, and adds one count for the
// caller. Two calls with the same name give the same pointer and a refcount of 2, to be balanced
// by two calls of through_detach. A name already bound to another kind of object is refused with
// null.
through *through_new(symbol *name)
{
    if (!name || !classes_ready()) return nullptr;
    std::lock_guard lock(bind_mutex());
    void *thing = name->thing;
    if (thing && !is_through(thing)) {
        error("%s: already exists", name->name);
        return nullptr;
    }
    auto *x = static_cast<through *>(thing);
    if (!x) {
        x = through_make(name, nullptr);
        if (!x) return nullptr;
        name->thing = x;
    }
    add_barrier(&x->refcount, 1);
    return x;
}

void through_detach(through *master)
{
    if (!master) return;
    std::lock_guard lock(bind_mutex());
    // The count drops under the binding lock, so through_new cannot find the master through its
    // symbol between the drop to zero and the unbinding in through_free.
    if (add_barrier(&master->refcount, -1) <= 0) object_free(master);
}

// Returns the peer serving s, or null. No count is added, so the pointer is good only while
// something else keeps the peer alive: the binding lock in through_add, the receiver's own count
// in through_rm.
through *through_findpeer(through *master, scheduler *s)
{
    if (!master || !master->peers || !master->peerlock) return nullptr;
    through *found = nullptr;
    systhread_rwlock_rdlock(master->peerlock);
    long n = linklist_getsize(master->peers);
    for (long i = 0; i < n && !found; ++i) {
        auto *p = static_cast<through *>(linklist_getindex(master->peers, i));
        if (p && p->sched == s) found = p;
    }
    systhread_rwlock_rdunlock(master->peerlock);
    return found;
}

void through_add(through *master, scheduler *s, void *receiver_outlet)
{
    if (!master || !receiver_outlet) return;
    if (!s) {
        // Receivers without a scheduler connect to the master's own outlet; they add nothing to
        // any refcount.
        outlet_add(master->ob.outlets, receiver_outlet);
        return;
    }
    through *peer = nullptr;
    {
        std::lock_guard lock(bind_mutex());
        // Lookup and creation happen under one hold of the binding lock, so two receivers arriving
        // together for the same scheduler cannot make two peers.
        peer = through_findpeer(master, s);
        if (!peer) {
            peer = through_make(master->name, s);
            if (!peer) {
                bug("through_add: peer is NULL!");
                return;
            }
            if (!master->peerlock) systhread_rwlock_new(&master->peerlock, SYSTHREAD_RWLOCK_SYSTEM);
            if (!master->peers) {
                master->peers = linklist_new();
                if (master->peers) {
                    linklist_flags(master->peers, ELEMENT_KEEP);
                    linklist_readonly(master->peers, 1);
                }
            }
            if (!master->peerlock || !master->peers) {
                // The peer is in no list yet, so it can simply be freed.
                object_free(peer);
                bug("through_add: peer is NULL!");
                return;
            }
            systhread_rwlock_wrlock(master->peerlock);
            linklist_append(master->peers, peer);
            systhread_rwlock_wrunlock(master->peerlock);
        }
        // One count per connected receiver, taken before the lock is left so that a through_rm on
        // another thread cannot bring the peer to zero before this receiver is connected.
        add_barrier(&peer->refcount, 1);
    }
    // Connecting takes the peer scheduler's poll region: never under the binding lock,
    // which code running on that scheduler may be waiting for.
    outlet_add(peer->ob.outlets, receiver_outlet);
}

void through_rm(through *master, scheduler *s, void *receiver_outlet)
{
    if (!master || !receiver_outlet) return;
    if (!s) {
        outlet_rm(master->ob.outlets, receiver_outlet);
        return;
    }
    through *peer = through_findpeer(master, s);
    if (!peer) return;
    // The receiver's own count keeps the peer alive until it is taken back below.
    outlet_rm(peer->ob.outlets, receiver_outlet);
    {
        std::lock_guard lock(bind_mutex());
        // With two receivers on a scheduler, the first removal leaves 1 and returns here; the
        // second reaches 0 and goes on to dismantle the peer.
        if (add_barrier(&peer->refcount, -1) > 0) return;
        // The peer leaves the list under the write lock before it is freed. A send holds the read
        // lock for its whole walk, so once this lock is granted no walk is still using the peer
        // and later ones will not meet it.
        systhread_rwlock_wrlock(master->peerlock);
        linklist_chuckobject(master->peers, peer);
        systhread_rwlock_wrunlock(master->peerlock);
    }
    // The peer's clock may be running on its scheduler's thread: free it only while
    // that scheduler cannot run.
    critical region = scheduler_get_timer_critical(s);
    critical_enter(region);
    object_free(peer);
    critical_exit(region);
}

// Sends a message out of one object's outlet on the calling thread, choosing the typed outlet call
// by selector. An int or float without arguments goes out as 0, and a bang ignores its arguments.
void through_sendit(through *peer, symbol *selector, long argc, atom *argv)
{
    if (!peer) return;
    outlet *out = peer->ob.outlets;
    if (!out || !out->connections || !selector) return;
    if (selector == bang_symbol())
        outlet_bang(out);
    else if (selector == gensym("int"))
        outlet_int(out, argc > 0 ? atom_getlong(argv) : 0);
    else if (selector == gensym("float"))
        outlet_float(out, argc > 0 ? atom_getfloat(argv) : 0.0);
    else if (selector == gensym("list"))
        outlet_list(out, selector, argc, argv);
    else
        outlet_anything(out, selector, argc, argv);
}

void through_scheduler_sendit_extended(through *master, scheduler *source, object *handler, long flags,
                                       symbol *selector, long argc, atom *argv, through_done_fn done,
                                       void *donedata)
{
    // done is owed to the caller even when nothing can be sent, so that donedata is always given
    // back.
    if (!master || !selector) {
        if (done) done(donedata);
        return;
    }
    // On the main thread the source is dropped, which makes deliver send directly to every peer
    // and never build a copy.
    SendRecord r{
        systhread_ismainthread() ? nullptr : source, flags, selector, argc, argv, done, donedata, nullptr};
    deliver(master, r);
    if (master->peers && master->peerlock) {
        systhread_rwlock_rdlock(master->peerlock);
        long n = linklist_getsize(master->peers);
        for (long i = 0; i < n; ++i) deliver(static_cast<through *>(linklist_getindex(master->peers, i)), r);
        systhread_rwlock_rdunlock(master->peerlock);
    }
    if (handler && !object_isnogood(handler))
        object_method(handler, gensym("handlesend"), master->name, selector, argc, argv);
    // Gives up the sender's count. If a copy was made, done follows when the last queue releases
    // it, perhaps later and on another thread; if none was made, everything was delivered directly
    // or skipped and done is called now.
    if (r.copy)
        copy_release(r.copy);
    else if (done)
        done(donedata);
}

void through_scheduler_sendit(through *master, scheduler *source, object *handler, long flags,
                              symbol *selector, long argc, atom *argv)
{
    through_scheduler_sendit_extended(master, source, handler, flags, selector, argc, argv, nullptr, nullptr);
}

void through_scheduler_bang(through *master, scheduler *source, object *handler, long flags)
{
    through_scheduler_sendit(master, source, handler, flags, bang_symbol(), 0, nullptr);
}

void through_scheduler_int(through *master, scheduler *source, object *handler, long flags, atom_long n)
{
    // An atom on the stack is enough: direct delivery finishes before this returns, and queued
    // delivery works from its own copy.
    atom a;
    atom_setlong(&a, n);
    through_scheduler_sendit(master, source, handler, flags, gensym("int"), 1, &a);
}

void through_scheduler_float(through *master, scheduler *source, object *handler, long flags, double f)
{
    atom a;
    atom_setfloat(&a, f);
    through_scheduler_sendit(master, source, handler, flags, gensym("float"), 1, &a);
}

void through_scheduler_list(through *master, scheduler *source, object *handler, long flags, long argc,
                            atom *argv)
{
    through_scheduler_sendit(master, source, handler, flags, gensym("list"), argc, argv);
}

void through_scheduler_anything(through *master, scheduler *source, object *handler, long flags,
                                symbol *selector, long argc, atom *argv)
{
    through_scheduler_sendit(master, source, handler, flags, selector, argc, argv);
}

// ---- queries and the shared value -------------------------------------------------

symbol *through_getname(through *x)
{
    return x ? x->name : nullptr;
}

long through_getrefcount(through *x)
{
    // An atomic read, matching the atomic changes; the value may be out of date as soon as it is
    // returned.
    return x ? __atomic_load_n(&x->refcount, __ATOMIC_SEQ_CST) : 0;
}

long through_peercount(through *master)
{
    if (!master || !master->peers || !master->peerlock) return 0;
    systhread_rwlock_rdlock(master->peerlock);
    long n = linklist_getsize(master->peers);
    systhread_rwlock_rdunlock(master->peerlock);
    return n;
}

// Replaces the shared value, keeping at most 32767 atoms: 40000 are cut to 32767, and a negative
// count empties it.
void through_setdata(through *master, long argc, atom *argv)
{
    if (!master) return;
    if (argc < 0) argc = 0;
    if (argc > 32767) argc = 32767;
    // The buffer is replaced only when the count changes. Setting 3 atoms over 3 overwrites them
    // in place, while going from 3 to 5 frees the old buffer.
    if (argc != master->valuecount) {
        if (master->value) sysmem_freeptr(master->value);
        master->value =
            argc ? static_cast<atom *>(sysmem_newptr(argc * static_cast<long>(sizeof(atom)))) : nullptr;
        // If the allocation failed the count becomes 0, so value and valuecount still agree.
        master->valuecount = master->value ? static_cast<short>(argc) : 0;
    }
    if (master->value && argv)
        std::memcpy(master->value, argv, static_cast<size_t>(master->valuecount) * sizeof(atom));
}

// Hands out the buffer itself, not a copy. The pointer stays good until through_setdata changes
// the count or the master is freed. A null master yields 0 and null, and either output may be
// omitted by passing null.
void through_getdata(through *master, long *argc, atom **argv)
{
    if (argc) *argc = master ? master->valuecount : 0;
    if (argv) *argv = master ? master->value : nullptr;
}
