// Event probes of outlets: which object each probed outlet tells of its messages, the
// copy of the last message sent into the outlet's last-message record, and the queue
// element that brings the news to the main thread.
//
// A probed outlet stays on the fast path of delivery: its single-connection cache
// becomes the probe's own method for the outlet's kind, which records the message and
// passes it on, so that outlets without a probe pay nothing for probes. A message is
// recorded without a lock or a locked instruction. Each thread that sends through the
// outlet writes a record of its own, so that a record has one writer: its stamp is a
// sequence count the writer makes odd while it writes and even again when done, and a
// reader keeps a copy only when the stamp was even and did not move meanwhile. The
// outlet then points at the record just written; whichever thread's pointer lands last
// names the last message. Records are never freed, only handed to another outlet once
// theirs is freed, and room for lists only grows (outgrown rooms stay until the record
// is handed on), so a reader that raced a writer never reads freed memory. Only the
// first message after the main thread last told the probe takes the lock, to find the
// probe's queue element, and a thread takes it once to find its record.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "kernel/messaging/outlet_internal.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/outlet_probe.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using namespace ruv_messaging;

namespace {

// Few outlets are probed at once (one cord per canvas under the mouse): a short list,
// read and changed under the last-message lock. Whether the probe has a notice on its
// way is the notice byte of the outlet's probe state: set by the message that sends the notice, cleared
// when the main thread tells the probe, so that one queue element call serves however
// many messages pass in between.
struct Probe {
    outlet *out = nullptr;
    object *probe = nullptr;
    qelem *news = nullptr;
};

std::vector<Probe *> &probes()
{
    static auto *list = new std::vector<Probe *>();
    return *list;
}

void clear_notice(outlet *x)
{
    if (outlet_extra *e = extra_of(x)) __atomic_store_n(&e->notice, char{0}, __ATOMIC_RELEASE);
}

void tell(Probe *p)
{
    clear_notice(p->out);
    if (p->probe && !object_isnogood(p->probe)) object_method(p->probe, gensym("setdata"));
}

// Which slots of the probe's methods are taken, and where the next search starts
// (under the lock).
bool g_slot_taken[kProbeSlots];
int g_slot_next = 0;

// A free slot now serving x, or -1 when every slot is taken.
int take_slot(outlet *x)
{
    for (int i = 0; i < kProbeSlots; ++i) {
        const int slot = (g_slot_next + i) % kProbeSlots;
        if (g_slot_taken[slot]) continue;
        g_slot_taken[slot] = true;
        g_slot_next = (slot + 1) % kProbeSlots;
        g_probe_slots[slot].store(x, std::memory_order_release);
        return slot;
    }
    return -1;
}

// Under the lock; the outlet's probe state is made already when on is set. A cleared
// slot keeps its outlet until it is handed on.
void set_caching(outlet *x, bool on)
{
    outlet_extra *e = extra_of(x);
    int slot = e ? e->probe_slot - 1 : -1;
    if (on && slot < 0) slot = take_slot(x);
    if (!on && slot >= 0) {
        g_slot_taken[slot] = false;
        slot = -1;
    }
    if (e) {
        __atomic_store_n(&e->probe_slot, static_cast<char>(slot + 1), __ATOMIC_RELAXED);
        __atomic_store_n(&e->cached, static_cast<char>(on ? OUTLET_FLAG_CACHED : 0), __ATOMIC_RELEASE);
    }
    // Without a slot, the flags keep the outlet's sends on the general path, which
    // records them.
    const bool general = on && slot < 0;
    const char flags = general ? static_cast<char>(x->flags | OUTLET_FLAG_CACHED)
                               : static_cast<char>(x->flags & ~OUTLET_FLAG_CACHED);
    __atomic_store_n(&x->flags, flags, __ATOMIC_RELEASE);
    refresh_fastconn(x);
}

struct CacheLock {
    systhread_mutex m;
    CacheLock() : m((outlet_cache_init(), outlet_cache_mutex()))
    {
        if (m) systhread_mutex_lock(m);
    }
    ~CacheLock()
    {
        if (m) systhread_mutex_unlock(m);
    }
};

Probe *find(outlet *x)
{
    for (Probe *p : probes())
        if (p->out == x) return p;
    return nullptr;
}

}  // namespace

void outlet_seteventprobe(outlet *x, object *probe)
{
    if (!outlet_isoutlet(x)) return;
    Probe *old = nullptr;
    // The probe's state lives in the outlet's rarely used part.
    if (probe && !extra_made(x)) {
        object_error(probe, "outlet: no memory for the probe");
        probe = nullptr;
    }
    Probe *made = probe ? new Probe() : nullptr;
    if (made) {
        made->out = x;
        made->probe = probe;
        made->news = qelem_new(made, reinterpret_cast<method>(tell));
        if (!made->news) {
            delete made;
            made = nullptr;
        }
    }
    {
        CacheLock hold;
        std::vector<Probe *> &list = probes();
        for (auto it = list.begin(); it != list.end(); ++it)
            if ((*it)->out == x) {
                old = *it;
                list.erase(it);
                break;
            }
        if (made) list.push_back(made);
        set_caching(x, made != nullptr);
        // A notice still queued for the old probe dies with its queue element.
        clear_notice(x);
    }
    if (old) {
        qelem_free(old->news);
        delete old;
    }
}

object *outlet_geteventprobe(outlet *x)
{
    CacheLock hold;
    Probe *p = find(x);
    return p ? p->probe : nullptr;
}

namespace {

// ---- the room for lists -----------------------------------------------------------------

// A room's header, in front of its atoms: how many it holds and the room it replaced.
struct Room {
    Room *outgrown;
    int64_t capacity;
};
static_assert(sizeof(Room) % alignof(atom) == 0, "atoms follow the header");

Room *room_of(atom *atoms)
{
    return atoms ? reinterpret_cast<Room *>(atoms) - 1 : nullptr;
}

int64_t capacity_of(const atom *atoms)
{
    return atoms ? (reinterpret_cast<const Room *>(atoms) - 1)->capacity : 0;
}

atom *room_new(int64_t capacity, atom *outgrown)
{
    const long bytes = static_cast<long>(sizeof(Room) + static_cast<size_t>(capacity) * sizeof(atom));
    auto *r = static_cast<Room *>(sysmem_newptr(bytes));
    if (!r) return nullptr;
    r->outgrown = room_of(outgrown);
    r->capacity = capacity;
    return reinterpret_cast<atom *>(r + 1);
}

// Frees the rooms a record outgrew, keeping the one it uses.
void free_outgrown(atom *room)
{
    Room *r = room_of(room);
    if (!r) return;
    Room *old = r->outgrown;
    r->outgrown = nullptr;
    while (old) {
        Room *older = old->outgrown;
        sysmem_freeptr(old);
        old = older;
    }
}

// ---- copying under the sequence count ---------------------------------------------------

// Atoms are copied field by field with atomic accesses, so that a reader racing a
// writer reads some value of each field, which the sequence count then rejects. (A
// field at a time also lets the loads take what the sender just stored.)
void copy_atoms(atom *to, const atom *from, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        __atomic_store_n(&to[i].type, __atomic_load_n(&from[i].type, __ATOMIC_RELAXED), __ATOMIC_RELAXED);
        __atomic_store_n(&to[i].value.v_long, __atomic_load_n(&from[i].value.v_long, __ATOMIC_RELAXED),
                         __ATOMIC_RELAXED);
    }
}

// ---- whose record ------------------------------------------------------------------------

outlet_record *g_made = nullptr;  // under the lock

// The calling thread's record for x: found or taken under the lock, then remembered.
__attribute__((noinline)) outlet_record *record_for(outlet *x)
{
    const void *me = &t_probe_writer;
    outlet_extra *e = extra_of(x);  // made when the probe was set
    outlet_record *r = nullptr;
    {
        CacheLock hold;
        for (outlet_record *s = e->records; s && !r; s = s->sibling)
            if (s->writer.load(std::memory_order_relaxed) == me) r = s;
        for (outlet_record *s = g_made; s && !r; s = s->next_made)
            if (!s->out.load(std::memory_order_relaxed)) r = s;
        if (!r) {
            r = new outlet_record();
            r->next_made = g_made;
            g_made = r;
        }
        if (!r->out.load(std::memory_order_relaxed)) {
            r->writer.store(me, std::memory_order_relaxed);
            r->out.store(x, std::memory_order_relaxed);
            // Readers walk the siblings without the lock.
            r->sibling = e->records;
            __atomic_store_n(&e->records, r, __ATOMIC_RELEASE);
        }
    }
    std::memmove(t_probe_records + 1, t_probe_records, sizeof(t_probe_records) - sizeof(t_probe_records[0]));
    t_probe_records[0] = r;
    return r;
}

// The calling thread's record for x, brought to the front of those it remembers.
outlet_record *my_record(outlet *x)
{
    for (int i = 0; i < kProbeRemembered; ++i)
        if (outlet_record *r = t_probe_records[i]; probe_record_mine(r, x)) {
            std::swap(t_probe_records[0], t_probe_records[i]);
            return r;
        }
    return record_for(x);
}

}  // namespace

__thread char ruv_messaging::t_probe_writer;
__thread outlet_record *ruv_messaging::t_probe_records[kProbeRemembered];

void ruv_messaging::outlet_probe_announce(outlet *x)
{
    if (__atomic_exchange_n(&extra_of(x)->notice, char{1}, __ATOMIC_ACQ_REL)) return;
    CacheLock hold;
    // Under the lock the queue element cannot be freed before it is set.
    if (Probe *p = find(x))
        qelem_set(p->news);
    else
        clear_notice(x);  // the probe went while this message was recorded
}

namespace ruv_messaging {

void outlet_probe_record(outlet *x, symbol *selector, long count, const atom *atoms)
{
    if (count < 0 || !atoms) count = 0;
    outlet_record *r = my_record(x);
    const int64_t seq = probe_begin(r);
    int64_t kept = count;
    if (count > 1) {
        atom *room = r->room;
        if (capacity_of(room) < count)
            if (atom *grown = room_new(std::max<int64_t>(count, 2 * capacity_of(room)), room)) {
                room = grown;
                __atomic_store_n(&r->room, room, __ATOMIC_RELEASE);
            }
        if (capacity_of(room) >= count)
            copy_atoms(room, atoms, count);
        else
            kept = 0;
    } else if (count == 1) {
        copy_atoms(&r->one, atoms, 1);
    }
    probe_end(r, seq, selector, kept);
    // Whichever thread's record lands here last holds the last message.
    outlet_extra *e = extra_of(x);
    if (__atomic_load_n(&e->last_record, __ATOMIC_RELAXED) != r) __atomic_store_n(&e->last_record, r, __ATOMIC_RELEASE);
    probe_notice(x);
}

void outlet_probe_read(const outlet *x, symbol **selector, std::vector<atom> &atoms, int64_t *stamp)
{
    *selector = nullptr;
    atoms.clear();
    *stamp = 0;
    const outlet_extra *e = extra_of(x);
    if (!e) return;  // never probed
    // Every record's count only grows: their sum counts the outlet's messages.
    int64_t total = 0;
    for (const outlet_record *r = __atomic_load_n(&e->records, __ATOMIC_ACQUIRE); r; r = r->sibling)
        total += __atomic_load_n(&r->seq, __ATOMIC_ACQUIRE) / 2;
    *stamp = total;
    const outlet_record *r = __atomic_load_n(&e->last_record, __ATOMIC_ACQUIRE);
    if (!r) return;
    for (;;) {
        const int64_t before = __atomic_load_n(&r->seq, __ATOMIC_ACQUIRE);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        symbol *s = __atomic_load_n(&r->selector, __ATOMIC_RELAXED);
        const int64_t recorded = std::max<int64_t>(0, __atomic_load_n(&r->count, __ATOMIC_RELAXED));
        const atom *from = &r->one;
        int64_t n = std::min<int64_t>(recorded, 1);
        if (recorded > 1) {
            from = __atomic_load_n(&r->room, __ATOMIC_ACQUIRE);
            n = std::min(recorded, capacity_of(from));
        }
        atoms.resize(static_cast<size_t>(n));
        if (n > 0) copy_atoms(atoms.data(), from, n);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (__atomic_load_n(&r->seq, __ATOMIC_RELAXED) == before) {
            *selector = s;
            return;
        }
    }
}

void outlet_probe_free_record(outlet *x)
{
    outlet_extra *e = extra_of(x);
    if (!e || !e->records) return;  // never probed: most outlets
    CacheLock hold;
    for (outlet_record *r = e->records; r;) {
        outlet_record *next = r->sibling;
        free_outgrown(r->room);
        // Nobody reads or writes it now: the next outlet's record starts empty.
        r->seq = 0;
        r->selector = nullptr;
        r->count = 0;
        r->sibling = nullptr;
        r->writer.store(nullptr, std::memory_order_relaxed);
        r->out.store(nullptr, std::memory_order_release);
        r = next;
    }
    e->records = nullptr;
    e->last_record = nullptr;
}

void outlet_probe_forget(outlet *x)
{
    if (!outlet_probed(x)) return;
    outlet_seteventprobe(x, nullptr);
}

}  // namespace ruv_messaging
