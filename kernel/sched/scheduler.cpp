// Schedulers: the class, the global scheduler and the per-thread current one, the
// scheduler of an object, chaining to the global list, reading and setting logical
// time, shifting, the purge of a freed object's clocks, and the bookkeeping of
// which clocks belong to which scheduler and purge owner.
#include <mutex>
#include <unordered_map>

#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "kernel/sched/scheduler_internal.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"

scheduler *g_sched_global = nullptr;

namespace {

ruvclass *g_scheduler_class = nullptr;
std::atomic<long> g_scheduler_count{0};
std::atomic<long> g_chained_count{0};  // chained schedulers other than the global one
thread_local scheduler *t_current = nullptr;

// Every scheduler but the global one. Taken before any clock mutex, never after one.
std::mutex g_registry_mutex;
std::vector<scheduler *> &schedulers()
{
    static auto *list = new std::vector<scheduler *>;
    return *list;
}

// The objects that own a scheduler (top-level patchers, a few at most), kept where
// freeing any object, which asks whether it owned one, finds them without the
// registry's mutex. Changed under that mutex, an owner at a time, so that no other
// owner moves while a reader looks; with more owners than places every answer comes
// from the registry again.
constexpr int kOwnerPlaces = 8;
std::atomic<object *> g_owner_places[kOwnerPlaces];
std::atomic<unsigned> g_owner_places_used{0};  // bit i: place i holds an owner
std::atomic<bool> g_owner_places_full{false};

// Registry mutex held.
bool owns_another(object *owner, const scheduler *except)
{
    for (scheduler *s : schedulers())
        if (s != except && s->owner == owner) return true;
    return false;
}

// Registry mutex held.
void owner_place_add(object *owner)
{
    const unsigned used = g_owner_places_used.load(std::memory_order_relaxed);
    int empty = -1;
    for (int i = 0; i < kOwnerPlaces; ++i) {
        if (!(used & (1u << i))) {
            if (empty < 0) empty = i;
        } else if (g_owner_places[i].load(std::memory_order_relaxed) == owner) {
            return;
        }
    }
    if (empty < 0) {
        g_owner_places_full.store(true, std::memory_order_release);
        return;
    }
    g_owner_places[empty].store(owner, std::memory_order_relaxed);
    g_owner_places_used.store(used | (1u << empty), std::memory_order_release);
}

// Registry mutex held.
void owner_place_remove(object *owner)
{
    const unsigned used = g_owner_places_used.load(std::memory_order_relaxed);
    for (int i = 0; i < kOwnerPlaces; ++i) {
        if ((used & (1u << i)) && g_owner_places[i].load(std::memory_order_relaxed) == owner) {
            g_owner_places_used.store(used & ~(1u << i), std::memory_order_release);
            return;
        }
    }
}

// False only when obj owns no scheduler for certain.
bool may_own_scheduler(object *obj)
{
    if (g_owner_places_full.load(std::memory_order_acquire)) return true;
    for (unsigned used = g_owner_places_used.load(std::memory_order_acquire); used; used &= used - 1)
        if (g_owner_places[__builtin_ctz(used)].load(std::memory_order_relaxed) == obj) return true;
    return false;
}

// ---- membership --------------------------------------------------------------

std::mutex g_members_mutex;
// Purge owner -> first clock of its chain.
std::unordered_map<void *, ruv_clock *> &owned_table()
{
    static auto *table = new std::unordered_map<void *, ruv_clock *>;
    return *table;
}

symbol *sym_scheduler_key()
{
    static symbol *s = gensym("#S");
    return s;
}

bool valid_scheduler(scheduler *s)
{
    return s && object_live(s) && object_class(s) == g_scheduler_class;
}

void scheduler_makeclass()
{
    if (g_scheduler_class) return;
    g_scheduler_class = class_new("scheduler", nullptr, reinterpret_cast<method>(scheduler_free),
                                  sizeof(_scheduler), nullptr, 0);
    if (g_scheduler_class) class_register(gensym("nobox"), g_scheduler_class);
}

scheduler *make_scheduler(bool global)
{
    scheduler_makeclass();
    if (!g_scheduler_class) return nullptr;
    auto *s = static_cast<scheduler *>(object_alloc(g_scheduler_class));
    if (!s) return nullptr;
    clocklist_init(&s->list);
    if (systhread_mutex_new(&s->mutex, SYSTHREAD_MUTEX_NORMAL) != 0) s->mutex = nullptr;
    if (global) {
        s->region = critical_getdefault();
        s->chained = 1;
        s->global = 1;
    } else {
        critical_new(&s->region);
    }
    g_scheduler_count.fetch_add(1);  // the free function counts it out again
    if (!s->mutex || !s->region) {
        // Nothing of it is usable: give back what was made.
        if (s->mutex) systhread_mutex_free(s->mutex);
        if (s->region && !global) critical_free(s->region);
        s->mutex = nullptr;
        s->region = nullptr;
        object_free(s);
        return nullptr;
    }
    if (!global) {
        std::lock_guard<std::mutex> registry(g_registry_mutex);
        schedulers().push_back(s);
    }
    return s;
}

// Locks the global clock mutex and then s's own, the order every path that holds
// both uses.
struct BothLocks {
    scheduler *s;
    scheduler *g;
    explicit BothLocks(scheduler *x) : s(x), g(g_sched_global)
    {
        if (g) systhread_mutex_lock(g->mutex);
        if (s != g) systhread_mutex_lock(s->mutex);
    }
    ~BothLocks()
    {
        if (s != g) systhread_mutex_unlock(s->mutex);
        if (g) systhread_mutex_unlock(g->mutex);
    }
};

// The clocks of s in list l, in list order.
std::vector<ruv_clock *> clocks_of(clocklist *l, scheduler *s)
{
    std::vector<ruv_clock *> out;
    for (ruv_clock *c = clocklist_first(l); c; c = c->links.next[0])
        if (c->sched == s || (!c->sched && s->global)) out.push_back(c);
    return out;
}

}  // namespace

// ---- membership lock and chains ----------------------------------------------------

void sched_members_lock()
{
    g_members_mutex.lock();
}

void sched_members_unlock()
{
    g_members_mutex.unlock();
}

ruv_clock *sched_owned_first(void *obj)
{
    auto &t = owned_table();
    auto it = t.find(obj);
    return it == t.end() ? nullptr : it->second;
}

void sched_member_add(ruv_clock *c)
{
    scheduler *s = c->sched;
    if (!s) return;
    c->member_prev = nullptr;
    c->member_next = s->members;
    if (s->members) s->members->member_prev = c;
    s->members = c;
}

void sched_member_remove(ruv_clock *c)
{
    scheduler *s = c->sched;
    if (!s) return;
    if (c->member_prev)
        c->member_prev->member_next = c->member_next;
    else if (s->members == c)
        s->members = c->member_next;
    if (c->member_next) c->member_next->member_prev = c->member_prev;
    c->member_prev = c->member_next = nullptr;
}

void sched_owned_add(ruv_clock *c)
{
    if (!c->purgeowner) return;
    auto &t = owned_table();
    ruv_clock *&head = t[c->purgeowner];
    c->owned_prev = nullptr;
    c->owned_next = head;
    if (head) head->owned_prev = c;
    head = c;
}

void sched_owned_remove(ruv_clock *c)
{
    if (!c->purgeowner) return;
    if (c->owned_prev) {
        c->owned_prev->owned_next = c->owned_next;
    } else {
        auto &t = owned_table();
        auto it = t.find(c->purgeowner);
        if (it != t.end() && it->second == c) {
            if (c->owned_next)
                it->second = c->owned_next;
            else
                t.erase(it);
        }
    }
    if (c->owned_next) c->owned_next->owned_prev = c->owned_prev;
    c->owned_prev = c->owned_next = nullptr;
}

// ---- schedulers ----------------------------------------------------------------------

scheduler *scheduler_new(void)
{
    return make_scheduler(false);
}

void scheduler_free(scheduler *s)
{
    if (!s) return;
    if (t_current == s) t_current = nullptr;
    if (!s->global) {
        std::lock_guard<std::mutex> registry(g_registry_mutex);
        auto &list = schedulers();
        std::erase(list, s);
        if (s->owner && !owns_another(s->owner, s)) owner_place_remove(s->owner);
    }
    if (s->mutex) {
        std::vector<void *> dropped;
        {
            // Its pending clocks leave the list that holds them; every clock made for it
            // then counts as a clock of no scheduler.
            BothLocks locks(s);
            sched_members_lock();
            for (ruv_clock *c = s->members; c;) {
                ruv_clock *next = c->member_next;
                if (c->list) clock_unlink(c);
                c->member_prev = c->member_next = nullptr;
                st(c->sched, static_cast<scheduler *>(nullptr));
                c = next;
            }
            s->members = nullptr;
            sched_members_unlock();
            if (s->global) {
                for (ruv_clock *c : clocklist_drain(&s->list)) dropped.push_back(c->owner);
            }
        }
        clock_discard(dropped);
    }
    if (s->chained && !s->global) g_chained_count.fetch_sub(1);
    if (s->mutex) systhread_mutex_free(s->mutex);
    if (s->region && !s->global) critical_free(s->region);
    s->mutex = nullptr;
    s->region = nullptr;
    if (s == g_sched_global) g_sched_global = nullptr;
    g_scheduler_count.fetch_sub(1);
}

scheduler *scheduler_get(void)
{
    return t_current ? t_current : g_sched_global;
}

scheduler *scheduler_set(scheduler *s)
{
    scheduler *previous = scheduler_get();
    t_current = s;
    return previous;
}

scheduler *scheduler_getglobal(void)
{
    return g_sched_global;
}

// The thread's current scheduler as stored (null: none), for restoring it exactly.
scheduler *scheduler_current_raw()
{
    return t_current;
}

void scheduler_restore_current(scheduler *s)
{
    t_current = s;
}

scheduler *scheduler_fromobject(void *obj)
{
    if (!obj || !object_live(obj)) return g_sched_global;
    // Every connection asks this of its outlet's owner: its store is read once.
    object *found = nullptr, *patcher = nullptr;
    obex_scheduler_and_patcher(static_cast<object *>(obj), &found, &patcher);
    if (found && valid_scheduler(reinterpret_cast<scheduler *>(found)))
        return reinterpret_cast<scheduler *>(found);
    if (patcher && object_live(patcher)) {
        object *ps = nullptr;
        obex_scheduler_and_patcher(patcher, &ps, nullptr);
        if (ps && valid_scheduler(reinterpret_cast<scheduler *>(ps))) {
            if (!obex_scheduler_follow_patcher(static_cast<object *>(obj)))
                object_obex_store(obj, sym_scheduler_key(), ps);
            return reinterpret_cast<scheduler *>(ps);
        }
    }
    return g_sched_global;
}

object *scheduler_getowner(scheduler *s)
{
    return s ? s->owner : nullptr;
}

void scheduler_setowner(scheduler *s, object *owner)
{
    if (!s) return;
    std::lock_guard<std::mutex> registry(g_registry_mutex);
    object *old = s->owner;
    s->owner = owner;
    if (old == owner) return;
    if (old && !owns_another(old, s)) owner_place_remove(old);
    if (owner) owner_place_add(owner);
}

long scheduler_ischained(scheduler *s)
{
    return s ? ld(s->chained) : 1;
}

ruv_err scheduler_chaintoglobal(scheduler *s, long flag)
{
    if (!s || !g_sched_global || s->global || !s->mutex) return RUV_ERR_GENERIC;
    long want = flag ? 1 : 0;
    BothLocks locks(s);
    if (s->chained == want) return RUV_ERR_NONE;
    clocklist *from = want ? &s->list : &g_sched_global->list;
    std::vector<ruv_clock *> moving;
    for (ruv_clock *c = clocklist_first(from); c; c = c->links.next[0])
        if (c->sched == s) moving.push_back(c);
    for (ruv_clock *c : moving) clocklist_remove(from, c);
    if (want)
        g_chained_count.fetch_add(1);
    else
        g_chained_count.fetch_sub(1);
    st(s->chained, want);
    // Re-set at the nominal time, in the order they were due: any extra offset goes.
    scheduler *e = sched_effective(s);
    for (ruv_clock *c : moving) clock_link(e, c, c->nominal, 0);
    return RUV_ERR_NONE;
}

void scheduler_is_run_by_pluginterface(scheduler *s)
{
    if (s) st(s->hostdriven, static_cast<char>(1));
}

// ---- time -------------------------------------------------------------------------------

void scheduler_settime(scheduler *s, double t)
{
    if (!s) {
        st(g_sched_takeover.time, t);
        s = g_sched_global;
        if (!s) return;
    }
    st(s->time, t);
    // Reads outside the poll extrapolate from here; an older, larger estimate must not
    // hold them back after the time was set backwards.
    st(s->timeratpoll, systimer_gettime());
    st(s->cached, t);
}

void scheduler_gettime_nocache(scheduler *s, double *t)
{
    if (!t) return;
    if (!s) {
        *t = g_sched_global ? ld(g_sched_global->time) : 0;
        return;
    }
    scheduler *e = sched_effective(s);
    if (!e) {
        *t = 0;
        return;
    }
    if (sched_isinpoll() || ld(s->hostdriven)) {
        if (ld(s->time) == 0 && g_sched_global) st(s->time, ld(g_sched_global->time));
        *t = ld(e->time);
        return;
    }
    double estimate = systimer_gettime() - ld(e->timeratpoll) + ld(e->time);
    if (estimate > ld(s->cached) + 2.0) st(s->cached, estimate);
    *t = ld(s->cached);
}

void scheduler_gettime(scheduler *s, double *t)
{
    if (!t) return;
    if (systhread_isaudiothread()) {
        scheduler *e = sched_effective(s);
        *t = e ? ld(e->audiotime) : 0;
        return;
    }
    scheduler_gettime_nocache(s, t);
}

void scheduler_setaudioschedulertime(scheduler *s, double t)
{
    if (!s) return;
    if (scheduler *e = sched_effective(s)) st(e->audiotime, t);
}

void scheduler_getaudioschedulertime(scheduler *s, double *t)
{
    if (!t) return;
    scheduler *e = sched_effective(s);
    double a = e ? ld(e->audiotime) : 0;
    if (a != 0)
        *t = a;
    else
        scheduler_gettime(s, t);
}

void scheduler_shift(scheduler *s, double offset)
{
    if (!s || !g_sched_global) return;
    scheduler *e = nullptr;
    for (;;) {
        e = sched_effective(s);
        systhread_mutex_lock(e->mutex);
        if (sched_effective(s) == e) break;
        systhread_mutex_unlock(e->mutex);
    }
    st(s->time, ld(s->time) + offset);
    // Re-linked in their present order, so that the list stays sorted also when only
    // some of its clocks move.
    std::vector<ruv_clock *> moving = clocks_of(&e->list, s);
    for (ruv_clock *c : moving) clocklist_remove(&e->list, c);
    for (ruv_clock *c : moving) {
        double nominal = c->nominal;
        clock_link(e, c, c->due + offset, 0);
        c->nominal = nominal;
    }
    systhread_mutex_unlock(e->mutex);
}

systhread_mutex scheduler_get_clock_mutex(scheduler *s)
{
    scheduler *e = sched_effective(s);
    return e ? e->mutex : nullptr;
}

critical scheduler_get_timer_critical(scheduler *s)
{
    scheduler *e = sched_effective(s);
    return e ? e->region : critical_getdefault();
}

ruv_clock *scheduler_getclkset(scheduler *s)
{
    scheduler *e = sched_effective(s);
    return e ? clocklist_first(&e->list) : nullptr;
}

// ---- purging --------------------------------------------------------------------------

namespace {

// Unlinks, from e's list, the clocks of obj that `match` accepts; their owners are
// collected for discarding. The caller holds e's clock mutex.
template <typename Match>
void purge_owned(scheduler *e, void *obj, Match match, std::vector<void *> &owners)
{
    sched_members_lock();
    for (ruv_clock *c = sched_owned_first(obj); c; c = c->owned_next) {
        if (c->list == &e->list && match(c)) {
            clock_unlink(c);
            if (c->mainthread) qelem_unset(c->mainthread);
            owners.push_back(c->owner);
        }
    }
    sched_members_unlock();
}

}  // namespace

void scheduler_purgeclocks(scheduler *s, void *obj)
{
    if (!s || !obj || !g_sched_global) return;
    std::vector<void *> owners;
    scheduler *e = nullptr;
    for (;;) {
        e = sched_effective(s);
        systhread_mutex_lock(e->mutex);
        if (sched_effective(s) == e) break;
        systhread_mutex_unlock(e->mutex);
    }
    purge_owned(
        e, obj, [s](ruv_clock *c) { return c->sched == s || (!c->sched && s->global); }, owners);
    systhread_mutex_unlock(e->mutex);
    clock_discard(owners);
}

void sched_purgeobject(object *obj)
{
    if (!obj || !g_sched_global) return;
    std::vector<void *> owners;
    // Every clock of obj goes, whichever scheduler it was made for: those of chained
    // schedulers (and of none) wait in the global list, the others in their own.
    systhread_mutex_lock(g_sched_global->mutex);
    purge_owned(
        g_sched_global, obj, [](ruv_clock *) { return true; }, owners);
    systhread_mutex_unlock(g_sched_global->mutex);
    {
        std::lock_guard<std::mutex> registry(g_registry_mutex);
        for (scheduler *s : schedulers()) {
            BothLocks locks(s);
            if (!s->chained)
                purge_owned(
                    s, obj, [](ruv_clock *) { return true; }, owners);
        }
    }
    clock_discard(owners);
    // What is still set waits in a clock set that an object fires itself: it must not
    // fire for an owner that is gone either.
    std::vector<ruv_clock *> inset;
    sched_members_lock();
    for (ruv_clock *c = sched_owned_first(obj); c; c = c->owned_next)
        if (ld(c->list)) inset.push_back(c);
    sched_members_unlock();
    for (ruv_clock *c : inset) clock_unset(c);
}

void sched_freeownedscheduler(object *obj)
{
    if (!obj || !may_own_scheduler(obj)) return;
    scheduler *owned = nullptr;
    {
        std::lock_guard<std::mutex> registry(g_registry_mutex);
        for (scheduler *s : schedulers())
            if (s->owner == obj) owned = s;
    }
    if (owned) object_free(owned);
}

// ---- questions ------------------------------------------------------------------------

long scheduler_any_threads_possible(void)
{
    if (ruv_getoverdrive()) return 1;
    long others = g_scheduler_count.load() - (g_sched_global ? 1 : 0);
    return others > g_chained_count.load() ? 1 : 0;
}

bool sched_all_chained()
{
    return g_scheduler_count.load() - (g_sched_global ? 1 : 0) <= g_chained_count.load();
}

long scheduler_count(void)
{
    return g_scheduler_count.load();
}

// ---- start-up and shutdown ----------------------------------------------------------

void scheduler_init(void)
{
    if (g_sched_global) return;
    scheduler_makeclass();
    clock_initclass();
    g_sched_global = make_scheduler(true);
    if (!g_sched_global) error("scheduler: the global scheduler could not be made");
    clock_bind_setowner();
}

void scheduler_shutdown(void)
{
    systimer_stop();
    sysmidi_ring_shutdown();
    if (g_sched_global) object_free(g_sched_global);
    g_sched_global = nullptr;
    systimer_shutdown();
}
