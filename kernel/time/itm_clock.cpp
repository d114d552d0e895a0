// Transport clocks: their ordered lists, installing and unsetting, the two scheduler
// clocks that fire them (one for the earliest one-shot clock, one for the next
// permanent clock), seeking, event lists and the dump.
#include <algorithm>
#include <cmath>

#include "kernel/time/itm_internal.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using namespace ruv_itm;

namespace {

ruvclass *g_itmclock_class = nullptr;
// Raised before use, so sequence numbers start at 1. PermanentList::first_from relies on that when
// it searches with 0.
uint64_t g_install_count = 0;

// Clocks at the same tick go in order of installation. Since seq is unique, two installed clocks
// never compare as equal.
bool before(const RegularList::Entry &a, const RegularList::Entry &b)
{
    return a.time < b.time || (a.time == b.time && a.seq < b.seq);
}

// Takes the clock out of its list before the memory goes, so no transport is left holding a
// dangling pointer.
void itmclock_free(itmclock *c)
{
    itmclock_unset(c);
}

// The clock's callback inside a transport event context, with the event's position
// as the logical position of everything the callback asks.
void fire(itm *x, itmclock *c, double t)
{
    eventcontext_begin(EVENTCONTEXT_CLASS_TRANSPORT, EVENTCONTEXT_VARIANT_NONE, nullptr,
                       reinterpret_cast<object *>(x));
    // Itm_getlogicalticks answers with this value while the context is open. It goes back to 0,
    // which stands for no event, once the callback is done. The clock is not touched after its
    // callback.
    x->eventticks = t;
    if (c->callback) reinterpret_cast<void (*)(void *)>(c->callback)(c->owner);
    x->eventticks = 0;
    eventcontext_end();
}

// A null or empty name means the transport's permanent list. The named lists sit behind
// unique_ptr, so the permlist and current pointers stay valid when the vector grows.
PermanentList *list_named(itm *x, symbol *name, bool create)
{
    if (!name || name == gensym("")) return &x->lists->permanent;
    for (NamedEventList &n : x->lists->named)
        if (n.name == name) return n.list.get();
    if (!create) return nullptr;
    x->lists->named.push_back({name, std::make_unique<PermanentList>()});
    return x->lists->named.back().list.get();
}

// A null transport means the clock is not installed, so repeated calls do no harm. Permlist tells
// which kind of list holds it. The permanent list is searched by time and seq, so neither may
// change while the clock is in it.
void remove_installed(itmclock *c)
{
    if (!c->transport) return;
    if (c->permlist) {
        c->permlist->clocks.erase({c->time, c->seq});
        c->permlist = nullptr;
    } else {
        c->transport->lists->regular.remove(c);
    }
    if (c->transport->lastperm == c) c->transport->lastperm = nullptr;
    c->transport = nullptr;
}

// Common path of itmclock_set and itmclock_delay; an installed clock is moved. NaN is turned away
// because it has no place in an ordering and would upset both the heap and the map.
void install(itmclock *c, itm *x, symbol *eventlist, double time)
{
    if (!c || !x || std::isnan(time)) return;
    // A clock is in one list at a time, whichever transport holds it now.
    remove_installed(c);
    // Time and seq form the key, so they change only after the removal above has used the old
    // ones.
    c->time = time;
    c->seq = ++g_install_count;
    c->transport = x;
    if (c->permanent) {
        PermanentList *list = list_named(x, eventlist, true);
        c->eventlist = (eventlist && eventlist != gensym("")) ? eventlist : nullptr;
        c->permlist = list;
        list->clocks.emplace(ClockKey{c->time, c->seq}, c);
        if (itmclock *next = list->first_from(itm_getticks(x))) pokeperm(x, next->time);
    } else {
        // Remembered for itm_seek, which treats clocks installed on a stopped transport
        // differently. Insert copies it into the heap entry, so it must be set first.
        c->runningatinstall = itm_getstate(x) > 0 ? 1 : 0;
        x->lists->regular.insert(c);
        // One scheduler clock serves the whole list, so it is set for the earliest entry, which
        // need not be the one just added.
        itm_poke(x, x->lists->regular.first()->time);
    }
}

// Runs the permanent clocks of a list at run position xpos. Answers the next clock to
// poke for (null when none), and whether the walk reached the end of the list.
itmclock *runperm(itm *x, PermanentList *list, double xpos, bool *reachedend)
{
    x->seekflag = 0;
    *reachedend = false;
    // Clocks within one tick of xpos fire. At xpos 960 those from 959 to 961 run, one at 958.5 is
    // passed over, and one at 961.5 is returned as the next to wait for.
    auto it = list->clocks.begin();
    if (it == list->clocks.end()) return nullptr;
    while (it != list->clocks.end()) {
        itmclock *c = it->second;
        const double t = c->time;
        if (t > xpos + 1) return c;
        if (t < xpos - 1) {
            ++it;
            continue;
        }
        // Copied because the callback may erase the map node, after which neither the iterator nor
        // its key could be read.
        const ClockKey key = it->first;
        fire(x, c, t);
        x->lastperm = c;
        // The callback moved the transport, so xpos no longer holds; permtick carries on from the
        // new position.
        if (x->seekflag) return nullptr;
        // The callback may have moved or removed clocks of this list: go on after the
        // place of the one that fired.
        it = list->clocks.upper_bound(key);
    }
    *reachedend = true;
    return nullptr;
}

void post_clock(itmclock *c)
{
    if (!c->owner)
        post("<no owner> %.2f", c->time);
    else if (object_isnogood(c->owner))
        post("BAD OWNER -- this is not good");
    else
        post("%s %.2f", object_classname(c->owner)->name, c->time);
}

}  // namespace

// ---- the lists --------------------------------------------------------------------

void RegularList::place(size_t i, const Entry &e)
{
    // Entry and slot change together: remove finds a clock through its slot, without a search.
    heap[i] = e;
    e.c->slot = i;
}

void RegularList::up(size_t i)
{
    Entry e = heap[i];
    while (i > 0) {
        size_t parent = (i - 1) / 2;
        if (!before(e, heap[parent])) break;
        place(i, heap[parent]);
        i = parent;
    }
    place(i, e);
}

void RegularList::down(size_t i)
{
    const size_t n = heap.size();
    Entry e = heap[i];
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && before(heap[child + 1], heap[child])) ++child;
        if (!before(heap[child], e)) break;
        place(i, heap[child]);
        i = child;
    }
    place(i, e);
}

void RegularList::insert(itmclock *c)
{
    // The entry carries its own copy of time, quantum and install state, so a seek can re-time the
    // heap without visiting the clocks.
    heap.push_back({c->time, c->seq, c, c->quantum, c->runningatinstall ? 0L : 1L});
    c->slot = heap.size() - 1;
    up(heap.size() - 1);
}

void RegularList::remove(itmclock *c)
{
    const size_t i = c->slot;
    // Guards against a slot that no longer refers to this clock.
    if (i >= heap.size() || heap[i].c != c) return;
    const Entry last = heap.back();
    heap.pop_back();
    if (i == heap.size()) return;
    place(i, last);
    // The entry that fills the gap can come from another branch and may have to move either way.
    // In the heap 1, 10, 2, 11, 12, 3, removing 11 puts 3 below 10, so it must rise.
    if (i > 0 && before(last, heap[(i - 1) / 2]))
        up(i);
    else
        down(i);
}

// Same movement as down, but slots are not updated; rebuild, its caller, writes them all at the
// end.
void RegularList::sift(size_t i)
{
    const size_t n = heap.size();
    Entry e = heap[i];
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && before(heap[child + 1], heap[child])) ++child;
        if (!before(heap[child], e)) break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = e;
}

void RegularList::rebuild()
{
    const size_t n = heap.size();
    // Works from the last entry with a child back to the root. With 5 entries it visits 1 and then
    // 0; testing before the decrement keeps the unsigned index from wrapping.
    for (size_t i = n / 2; i-- > 0;) sift(i);
    for (size_t i = 0; i < n; ++i) {
        // The entries hold the new times after a seek; here the clocks catch up with them.
        heap[i].c->time = heap[i].time;
        heap[i].c->slot = i;
    }
}

std::vector<itmclock *> RegularList::ordered() const
{
    // A heap guarantees just its first element, so a copy is sorted for the dump and the heap
    // keeps its layout.
    std::vector<Entry> copy = heap;
    std::sort(copy.begin(), copy.end(), before);
    std::vector<itmclock *> out;
    out.reserve(copy.size());
    for (const Entry &e : copy) out.push_back(e.c);
    return out;
}

itmclock *PermanentList::first_from(double x) const
{
    // Installed clocks have a seq of at least 1, so searching with 0 includes a clock exactly at
    // x.
    auto it = clocks.lower_bound({x, 0});
    return it == clocks.end() ? nullptr : it->second;
}

// ---- the clock class ------------------------------------------------------------------

void ruv_itm::itmclock_initclass()
{
    if (g_itmclock_class) return;
    g_itmclock_class =
        class_new("itmclock", nullptr, reinterpret_cast<method>(itmclock_free), sizeof(itmclock), nullptr, 0);
    if (g_itmclock_class) class_register(gensym("nobox"), g_itmclock_class);
}

itmclock *itmclock_new(object *owner, object *timeobject, method callback, long value, long permanent)
{
    itmclock_initclass();
    if (!g_itmclock_class) return nullptr;
    auto *c = static_cast<itmclock *>(object_alloc(g_itmclock_class));
    if (!c) return nullptr;
    c->callback = callback;
    c->value = value;
    c->owner = owner;
    c->permanent = permanent;
    c->timeobject = timeobject;
    return c;
}

void itmclock_delay(itmclock *c, itm *x, symbol *eventlist, long quantum, double delayticks)
{
    if (!c || !x) return;
    // Must precede install, which copies the quantum into the heap entry.
    c->quantum = quantum;
    // Inside a callback itm_getticks gives the event's own tick, so a repeating clock keeps time:
    // fired for 480 while the transport is already at 482, a delay of 240 lands on 720.
    install(c, x, eventlist, itm_getticks(x) + delayticks);
}

void itmclock_set(itmclock *c, itm *x, symbol *eventlist, double ticks)
{
    install(c, x, eventlist, ticks);
}

void itmclock_unset(itmclock *c)
{
    if (c) remove_installed(c);
}

double itmclock_gettime(itmclock *c)
{
    return c ? c->time : 0;
}

long itmclock_getvalue(itmclock *c)
{
    return c ? c->value : 0;
}

itm *itmclock_gettransport(itmclock *c)
{
    return c ? c->transport : nullptr;
}

// ---- the scheduler clocks ----------------------------------------------------------------

void itm_poke(itm *x, double ticks)
{
    if (!x || !x->tickclock) return;
    // A tick already passed gives a delay of 0, so the clock runs as soon as the scheduler gets to
    // it.
    clock_fdelay(x->tickclock, std::max(0.0, futurems(x, ticks) - now(x)));
}

void ruv_itm::pokeperm(itm *x, double ticks)
{
    if (!x->permclock) return;
    clock_fdelay(x->permclock, std::max(0.0, futurems(x, ticks) - now(x)));
    // Kept so that permtick can tell which tick it was meant to run for.
    x->permscheduled = ticks;
}

void ruv_itm::repoke(itm *x)
{
    if (itmclock *first = x->lists->regular.first()) itm_poke(x, first->time);
    if (itmclock *next = x->lists->permanent.first_from(itm_getticks(x))) pokeperm(x, next->time);
}

void ruv_itm::tick(itm *x)
{
    // Returns without arming itself again; starting the transport does that through itm_seek.
    if (!itm_getstate(x)) return;
    x->seekflag = 0;
    const double p = itm_getticks(x);
    RegularList &regular = x->lists->regular;
    for (long fired = 0;; ++fired) {
        itmclock *c = regular.first();
        if (!c) return;
        const double t = c->time;
        // Clocks up to 3 ticks ahead fire in this pass: at position 957 one at 960 runs now, while
        // one at 961 is waited for. The position is read once, before the loop.
        if (t > p && t - p > 3) {
            itm_poke(x, t);
            return;
        }
        if (fired >= x->eventlimit) {
            // More are due: one firing runs at most the limit, the next one follows at once.
            itm_poke(x, t);
            return;
        }
        // Taken out before its callback runs, so the callback can install the same clock again.
        regular.remove(c);
        c->transport = nullptr;
        fire(x, c, t);
        // The seek has re-timed the list and armed the scheduler clock, so this pass must not go
        // on with the old position.
        if (x->seekflag) return;
    }
}

void ruv_itm::permtick(itm *x)
{
    if (!itm_getstate(x)) return;
    x->lastperm = nullptr;
    const double p = itm_getticks(x);
    const double s = x->permscheduled;
    // The scheduler may run a little late. If it was due at 960 and the position is now 963, the
    // pass still runs for 960; taking 963 would pass over the clock at 960, as it lies outside the
    // one-tick window. More than 5 ticks late, or ahead of time, the real position counts.
    const double xpos = (s >= 0 && s <= p && p - s <= 5) ? s : p;
    bool reachedend = false;
    itmclock *next = runperm(x, &x->lists->permanent, xpos, &reachedend);
    // A callback may have stopped the transport; nothing is armed then.
    if (!itm_getstate(x)) return;
    if (next) {
        pokeperm(x, next->time);
    } else if (!reachedend) {
        // No next clock before the end of the list means it is empty or a callback has made a
        // seek. After a seek the search starts from the new position.
        const double from = x->seekflag ? itm_getticks(x) : xpos;
        if (itmclock *c = x->lists->permanent.first_from(from)) pokeperm(x, c->time);
    }
}

// ---- seeking ----------------------------------------------------------------------------

void itm_seek(itm *x, double oldticks, double newticks)
{
    if (!x || std::isnan(newticks)) return;
    x->reftime = now(x);
    x->refticks = newticks;
    for (eventcontext *ctx = eventcontext_get(); ctx; ctx = ctx->enclosing) {
        if (ctx->type == EVENTCONTEXT_CLASS_TRANSPORT && ctx->source == reinterpret_cast<object *>(x)) {
            x->eventticks = newticks;  // the event firing now is at the new position
            break;
        }
    }
    // A position before the origin of the time signature cannot be counted from it, so the origin
    // returns to tick 0, bar 1, beat 1 and a pending change is dropped.
    if (newticks < x->originticks) {
        x->originticks = 0;
        x->originbar = 1;
        x->originbeat = 1;
        x->originunits = 0;
        x->timesigpending = 0;
    } else if (x->timesigpending) {
        settimesigorigin(x, oldticks, newticks);
        if (oldticks > newticks) updatepermtimesignature(x);
        x->timesigpending = 0;
    }
    RegularList &regular = x->lists->regular;
    for (RegularList::Entry &e : regular.heap) {
        double t = e.time;
        if (e.quantum > 0) {
            // A quantised clock stays if it is due now or was at most 3 ticks ago. Otherwise it
            // goes to the first multiple of its quantum at or after the new position: with quantum
            // 480, a seek to 1000 gives 1440 and a seek to 960 gives 960.
            if (newticks - t > 3 || newticks - t < 0) {
                const double q = static_cast<double>(e.quantum);
                const double m = q * std::trunc(newticks / q);
                t = newticks > m ? m + q : m;
            }
        } else if (e.stoppedatinstall && t < oldticks) {
            // Installed while stopped and already behind the old position: it becomes due at once.
            t = newticks;
        } else {
            // The distance to the clock is kept: one at 1500, with a seek from 1000 to 200, moves
            // to 700.
            t = newticks + (t - oldticks);
        }
        e.time = t;
    }
    // Re-timing can reorder clocks (quantised ones, clocks installed while stopped):
    // the list is put back in tick order.
    regular.rebuild();
    if (itm_getstate(x)) {
        repoke(x);
        // Tells the loops in tick and runperm, which may be running the callback that called this,
        // to give up their pass.
        x->seekflag = 1;
    }
}

// ---- event lists ------------------------------------------------------------------------

void *itm_switcheventlist(itm *x, symbol *name)
{
    if (!x) return nullptr;
    x->eventlistflag = 1;
    // An unknown name does not create a list: current becomes null, and so does the result.
    x->lists->current = list_named(x, name, false);
    return x->lists->current;
}

void itm_deleteeventlist(itm *x, symbol *name)
{
    // The permanent list has no name and cannot be deleted this way.
    if (!x || !name || name == gensym("")) return;
    auto &named = x->lists->named;
    for (auto it = named.begin(); it != named.end(); ++it) {
        if (it->name != name) continue;
        // The clocks belong to their time values: they are unset, not freed.
        for (auto &[key, c] : it->list->clocks) {
            c->permlist = nullptr;
            c->transport = nullptr;
            if (x->lastperm == c) x->lastperm = nullptr;
        }
        // Must come before the erase, which destroys the list that current points to.
        if (x->lists->current == it->list.get()) x->lists->current = &x->lists->permanent;
        named.erase(it);
        x->eventlistflag = 1;
        return;
    }
}

void itm_geteventlistnames(itm *x, long *count, symbol ***names)
{
    // Hands over a new array that the caller has to free; with no named lists or no memory the
    // count is 0 and the array null.
    if (!count || !names) return;
    *count = 0;
    *names = nullptr;
    if (!x || x->lists->named.empty()) return;
    const size_t n = x->lists->named.size();
    *names = static_cast<symbol **>(sysmem_newptr(static_cast<long>(n * sizeof(symbol *))));
    if (!*names) return;
    for (size_t i = 0; i < n; ++i) (*names)[i] = x->lists->named[i].name;
    *count = static_cast<long>(n);
}

void itm_eventlistseek(itm *x)
{
    if (x) x->eventlistflag = 1;
}

void itm_dump(itm *x)
{
    if (!x) return;
    const char *name = x->name ? x->name->name : "";
    post("%s regular list:", name);
    for (itmclock *c : x->lists->regular.ordered()) post_clock(c);
    post("%s permanent list:", name);
    for (auto &[key, c] : x->lists->permanent.clocks) post_clock(c);
    post("%s current eventlist:", name);
    // Null until a list has been chosen, or after a switch to an unknown name.
    if (x->lists->current)
        for (auto &[key, c] : x->lists->current->clocks) post_clock(c);
}

// Empties the lists and clears the clocks' links back, without freeing the clocks. A later
// itmclock_unset finds no transport and returns, so a clock may outlive its transport.
void ruv_itm::release_clocks(itm *x)
{
    for (RegularList::Entry &e : x->lists->regular.heap) e.c->transport = nullptr;
    x->lists->regular.heap.clear();
    auto forget = [](PermanentList &l) {
        for (auto &[key, c] : l.clocks) {
            c->transport = nullptr;
            c->permlist = nullptr;
        }
        l.clocks.clear();
    };
    forget(x->lists->permanent);
    for (NamedEventList &n : x->lists->named) forget(*n.list);
    x->lists->named.clear();
    x->lists->current = nullptr;
    x->lastperm = nullptr;
}
