// The note sequencer's event list and box class as far as the piano-roll box talks
// to them (see zirerare_standins.h). Events live in one block each, so that a handle
// (the block's address) and the record address handed out by "getindex" stay valid
// while the list reorders; removed events are kept until the list is freed.
#include "platform/zirerare/zirerare_standins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr int kValues = 8;

// The code here gives meaning to three values only: v[0] is the onset that sorts the list, v[1]
// the pitch and v[3] the duration. The other five are just copied in and out.
struct Event {
    double v[kValues];  // first: the record address is the event's address
    uint64_t order;     // creation order, which breaks ties of onset
    bool removed;
};

// The runtime allocates this by size alone and list_new fills in each field, so the containers are
// pointers made with new rather than members that would need a constructor run.
struct EventList {
    object ob;
    symbol *name;
    // Live events in ascending (onset, creation order).
    std::vector<Event *> *live;
    // Every event the list ever made, removed ones included, by address.
    std::unordered_set<Event *> *known;
    // Sole owner of the events; live and known hold plain pointers into it. When this vector
    // grows, only the unique_ptrs move, so event addresses stay put.
    std::vector<std::unique_ptr<Event>> *store;
    uint64_t next_order;
};

struct ZirerareBox {
    object ob;
};

ruvclass *g_list_class = nullptr;
ruvclass *g_box_class = nullptr;
symbol *g_changed = nullptr;
// Guards g_lists only. The contents of a single list are not covered by it.
std::mutex g_lists_lock;
std::set<EventList *> *g_lists = nullptr;

// Erases a function's signature for the class table. Nothing checks the arguments afterwards, so a
// caller must pass exactly the types the registered function takes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A strict total order, because no two events of a list share a creation number. A binary search
// can therefore land on one exact event even among equal onsets.
bool before(const Event *a, const Event *b)
{
    if (a->v[0] != b->v[0]) return a->v[0] < b->v[0];
    return a->order < b->order;
}

Event *known_event(EventList *x, void *handle)
{
    // The address is looked up before anything reads through it, so a pointer this list never
    // handed out gives null instead of being dereferenced.
    auto *e = static_cast<Event *>(handle);
    return handle && x->known->count(e) ? e : nullptr;
}

Event *live_event(EventList *x, void *handle)
{
    Event *e = known_event(x, handle);
    return e && !e->removed ? e : nullptr;
}

// Callers do this last, once values and order agree again, so a client that reads the list in
// response finds it sorted.
void changed(EventList *x)
{
    object_notify(x, g_changed, nullptr);
}

// Works only while e still carries the onset it was sorted by; after a change of v[0] the search
// would look in the wrong place. Gives end() when e is not in the live list.
std::vector<Event *>::iterator position_of(EventList *x, Event *e)
{
    auto it = std::lower_bound(x->live->begin(), x->live->end(), e, before);
    return it != x->live->end() && *it == e ? it : x->live->end();
}

// Moves the event to where its (changed) onset belongs; `old` is the onset it was
// sorted by. The events between the two places shift by one, so a small move is cheap.
void resort(EventList *x, Event *e, double old)
{
    const double now = e->v[0];
    // The old onset is put back just for the search, since the list is still sorted by it.
    e->v[0] = old;
    auto from = position_of(x, e);
    e->v[0] = now;
    if (from == x->live->end()) return;
    if (now > old) {
        // With onsets 0, 10, 20, 30 and 10 changed to 25, the search stops at 30 and the rotation
        // gives 0, 20, 25, 30.
        auto to = std::lower_bound(from + 1, x->live->end(), e, before);
        std::rotate(from, from + 1, to);
    } else if (now < old) {
        // The mirror case: 30 changed to 5 stops at 10, and the rotation gives 0, 5, 10, 20.
        auto to = std::upper_bound(x->live->begin(), from, e, before);
        std::rotate(to, from, from + 1);
    }
}

void *list_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<EventList *>(object_alloc(g_list_class));
    if (!x) return nullptr;
    x->name = nullptr;
    x->live = new std::vector<Event *>();
    x->known = new std::unordered_set<Event *>();
    x->store = new std::vector<std::unique_ptr<Event>>();
    x->next_order = 0;
    // A trailing "@name" without a value is ignored, and if the attribute is given twice the last
    // one counts.
    for (long i = 0; i + 1 < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_sym && atom_getsym(argv + i) == gensym("@name") &&
            atom_gettype(argv + i + 1) == atomtype_sym)
            x->name = atom_getsym(argv + i + 1);
    {
        std::lock_guard guard(g_lists_lock);
        g_lists->insert(x);
    }
    if (x->name) globalsymbol_bind(&x->ob, x->name->name);
    return x;
}

void list_free(EventList *x)
{
    // Unbinding comes first, so the name no longer leads to the list while its containers are
    // being deleted.
    if (x->name) globalsymbol_unbind(&x->ob, x->name->name);
    {
        std::lock_guard guard(g_lists_lock);
        g_lists->erase(x);
    }
    delete x->live;
    delete x->known;
    delete x->store;
}

// The count travels in the pointer-sized return value, as do the status codes of the methods
// below.
void *list_getsize(EventList *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->live->size()));
}

void *list_getindex(EventList *x, void *index)
{
    const auto i = reinterpret_cast<intptr_t>(index);
    if (i < 0 || static_cast<size_t>(i) >= x->live->size()) return nullptr;
    // Hands out the record itself, not a copy. Writing an onset through it would bypass resort and
    // break the order the binary searches rely on.
    return (*x->live)[static_cast<size_t>(i)]->v;
}

void *list_getid(EventList *x, double *record)
{
    // The record is the event's first member.
    return live_event(x, reinterpret_cast<Event *>(record));
}

void *list_getcopy(EventList *x, void *handle, double *out)
{
    // Uses known_event rather than live_event, which is what lets a removed event still be copied.
    Event *e = known_event(x, handle);
    if (!e || !out) return reinterpret_cast<void *>(static_cast<intptr_t>(1));
    std::memcpy(out, e->v, sizeof e->v);
    return nullptr;
}

// The event sounding at that time on that whole pitch; the latest onset wins.
void *list_find(EventList *x, double *ms, double *pitch)
{
    if (!ms || !pitch) return nullptr;
    const double t = *ms, p = std::trunc(*pitch);
    auto end = std::upper_bound(x->live->begin(), x->live->end(), t,
                                [](double when, const Event *e) { return when < e->v[0]; });
    // Walks back from the last onset at or before t and cannot stop early, since a long note that
    // began much earlier may still sound. The end is exclusive: onset 100 with duration 50 matches
    // at 100 but not at 150.
    for (auto it = end; it != x->live->begin();) {
        Event *e = *--it;
        if (std::trunc(e->v[1]) == p && t < e->v[0] + e->v[3]) return e;
    }
    return nullptr;
}

// Selects by onset, with both bounds inclusive: a note that began before t0 is left out even if it
// still sounds then. Pitch is compared untruncated, so the range 60 to 61 takes 60.5 but not 61.5.
void *list_findregion(EventList *x, linklist *out, double *t0, double *t1, double *p0, double *p1)
{
    if (!out || !t0 || !t1 || !p0 || !p1) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    auto from = std::lower_bound(x->live->begin(), x->live->end(), *t0,
                                 [](const Event *e, double when) { return e->v[0] < when; });
    for (auto it = from; it != x->live->end() && (*it)->v[0] <= *t1; ++it)
        if ((*it)->v[1] >= *p0 && (*it)->v[1] <= *p1) linklist_append(out, *it);
    return nullptr;
}

void *list_cloneevent(EventList *x, double *values, void **handle, void *)
{
    if (!values) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    auto owned = std::make_unique<Event>();
    Event *e = owned.get();
    std::memcpy(e->v, values, sizeof e->v);
    // The newest event has the highest number, so it goes in after existing events of the same
    // onset.
    e->order = x->next_order++;
    e->removed = false;
    x->store->push_back(std::move(owned));
    x->known->insert(e);
    x->live->insert(std::upper_bound(x->live->begin(), x->live->end(), e, before), e);
    if (handle) *handle = e;
    changed(x);
    return nullptr;
}

void *list_removeevent(EventList *x, void *handle)
{
    Event *e = live_event(x, handle);
    if (!e) return nullptr;
    // The event is located and taken out of live only; known and store keep it, so its handle
    // still resolves.
    auto it = position_of(x, e);
    if (it != x->live->end()) x->live->erase(it);
    e->removed = true;
    changed(x);
    return nullptr;
}

void *list_modifyevent(EventList *x, void *handle, double *values)
{
    Event *e = live_event(x, handle);
    if (!e || !values) return nullptr;
    // Saved before the copy overwrites it, because resort needs the onset the list is still sorted
    // by.
    const double old = e->v[0];
    std::memcpy(e->v, values, sizeof e->v);
    resort(x, e, old);
    changed(x);
    return nullptr;
}

void list_modifyeventvalue(EventList *x, void *handle, long index, double value)
{
    Event *e = live_event(x, handle);
    if (!e || index < 0 || index >= kValues) return;
    const double old = e->v[0];
    e->v[index] = value;
    // Only the onset takes part in the order, so other values change in place.
    if (index == 0) resort(x, e, old);
    changed(x);
}

void *list_getduration(EventList *x, double *out)
{
    if (!out) return nullptr;
    double end = 0;
    // Every event is checked because the last to start need not be the last to end: 0 lasting 1000
    // outlasts 500 lasting 100. An empty list gives 0.
    for (const Event *e : *x->live) end = std::max(end, e->v[0] + e->v[3]);
    *out = end;
    return nullptr;
}

// The sequencer trims its storage after an edit; the stand-in has nothing to trim.
void *list_truncate(EventList *)
{
    return nullptr;
}

void *box_new(symbol *, long, atom *)
{
    return object_alloc(g_box_class);
}

}  // namespace

void zirerare_initclass(void)
{
    static bool done = false;
    if (done) return;
    done = true;
    g_changed = gensym("eventlist_changed");
    g_lists = new std::set<EventList *>();
    // If a class of this name is already loaded it is kept, and g_list_class stays null; list_new
    // is reached only through the class registered here.
    if (!class_getifloaded(gensym("nobox"), gensym("zirerareeventlist"))) {
        ruvclass *c = class_new("zirerareeventlist", M(list_new), M(list_free), sizeof(EventList), nullptr,
                                atomtype_gimme, 0);
        class_addmethod(c, M(list_getsize), "getsize", atomtype_cant, 0);
        class_addmethod(c, M(list_getindex), "getindex", atomtype_cant, 0);
        class_addmethod(c, M(list_getid), "getid", atomtype_cant, 0);
        class_addmethod(c, M(list_getcopy), "getcopy", atomtype_cant, 0);
        class_addmethod(c, M(list_find), "find", atomtype_cant, 0);
        class_addmethod(c, M(list_findregion), "findregion", atomtype_cant, 0);
        class_addmethod(c, M(list_cloneevent), "cloneevent", atomtype_cant, 0);
        class_addmethod(c, M(list_removeevent), "removeevent", atomtype_cant, 0);
        class_addmethod(c, M(list_modifyevent), "modifyevent", atomtype_cant, 0);
        class_addmethod(c, M(list_modifyeventvalue), "modifyeventvalue", atomtype_cant, 0);
        class_addmethod(c, M(list_getduration), "getduration", atomtype_cant, 0);
        class_addmethod(c, M(list_truncate), "truncate", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_list_class = c;
    }
    if (!class_getifloaded(gensym("box"), gensym("zirerare"))) {
        ruvclass *c =
            class_new("zirerare", M(box_new), nullptr, sizeof(ZirerareBox), nullptr, atomtype_gimme, 0);
        class_register(gensym("box"), c);
        g_box_class = c;
    }
}

void zirerare_freelists(void)
{
    if (!g_lists) return;
    for (;;) {
        EventList *x = nullptr;
        {
            std::lock_guard guard(g_lists_lock);
            if (g_lists->empty()) break;
            x = *g_lists->begin();
        }
        // Called with the lock released, because list_free takes the same non-recursive mutex to
        // erase the list from the set. That erasure is also what brings the loop to its end.
        object_free(x);
    }
}
