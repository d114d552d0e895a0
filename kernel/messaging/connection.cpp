// Connections: the "dll" record class, making and breaking connections with the
// compatibility check, the chain of incoming connections of every receiver (so that
// freeing a receiver cuts what still reaches it, and an inlet record finds the outlets
// that feed it), and patch-cord monitors. Changes run inside the scheduler's poll region, so a
// poll on another thread never sees a list in the middle of a change.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/containers/open_slots.h"
#include "kernel/messaging/connections.h"
#include "kernel/messaging/outlet_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/object_registry.h"
#include "kernel/sched/scheduler_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

using namespace ruv_messaging;

namespace {

ruvclass *g_dll_class = nullptr;
std::once_flag g_dll_once;
// Set by connections_refuse_growth: the table of receivers grows as if memory had run out.
std::atomic<bool> g_refuse_growth{false};

// The newest incoming connection of each receiver; the rest hang off rnext. A slot is
// one word: the connection's address with 16 bits of its receiver's hash above it, so
// that a probe reads the table alone and reads a connection's receiver only where the
// bits match (a large patcher's connections lie all over the heap, and reading each
// probed one's receiver would cost a cache miss per probe, most of all for a receiver
// not yet linked, whose search runs to the end of its cluster). Linear probing over a
// power-of-two slot count, at most 70 % full, and removal by moving the following
// entries back (no tombstones).
class InboundHeads {
public:
    // The receiver's newest connection, or null.
    dll *head_of(void *receiver) const
    {
        const size_t i = index_of(receiver);
        return i == kNone ? nullptr : head_in(slots_[i]);
    }

    // Makes head, a connection of the same receiver, that receiver's newest.
    void set_head(dll *head)
    {
        admit(head);
        const size_t i = index_of(head->receiver);
        if (i != kNone) slots_[i] = slot_for(head);
    }

    // Adds the first connection of a receiver that has none; false when memory runs out.
    bool insert(dll *head)
    {
        admit(head);
        if ((count_ + 1) * 10 > capacity() * 7 && !resize(capacity() ? capacity() * 2 : kFirstSlots))
            return false;
        place(slot_for(head));
        ++count_;
        return true;
    }

    // Room for that many receivers in all without growing (false when memory runs
    // out): a document's every cord would otherwise take its share of each rehash on
    // the way, and at that size each moved slot misses the cache.
    bool reserve(size_t receivers)
    {
        size_t need = capacity() ? capacity() : kFirstSlots;
        while (receivers * 10 > need * 7) need *= 2;
        return need == capacity() || resize(need);
    }

    size_t size() const { return count_; }

    // Gives back room a reservation made that the connections did not take (cords
    // that did not plug in, or that share receivers), as removing them would have.
    void trim()
    {
        if (count_ * 8 >= capacity() || capacity() <= kFirstSlots) return;
        size_t need = kFirstSlots;
        while (count_ * 10 > need * 7) need *= 2;
        resize(need);
    }

    void erase(void *receiver)
    {
        const size_t at = index_of(receiver);
        if (at == kNone) return;
        open_slots_erase(slots_, mask_, at, [this](uintptr_t slot) { return home_of_slot(slot); });
        --count_;
        // Emptied by freeing a large patcher, the table gives its memory back.
        if (count_ * 8 < capacity() && capacity() > kFirstSlots) resize(capacity() / 2);
    }

private:
    static constexpr size_t kFirstSlots = 16;
    static constexpr size_t kNone = ~size_t{0};

    static uint64_t hash(const void *receiver)
    {
        // Objects lie 16 bytes apart or more: the multiply spreads the bits above those.
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(receiver)) * 0x9e3779b97f4a7c15ULL;
    }
    size_t home(const void *receiver) const { return static_cast<size_t>(hash(receiver) >> 32) & mask_; }
    // A slot's tag is the lowest 16 bits of its home, so that in a table of up to 2^16
    // slots growing it or closing a hole reads no connection (they lie all over the
    // heap, and reading each moved one's receiver would miss the cache).
    uintptr_t tag_of(const void *receiver) const { return tags_.tag(hash(receiver) >> 16); }
    size_t home_of_slot(uintptr_t slot) const
    {
        const int64_t bits = tags_.bits(slot);
        if (bits >= 0 && mask_ <= 0xffff) return static_cast<size_t>(bits) & mask_;
        return home(head_in(slot)->receiver);
    }
    uintptr_t slot_for(dll *head) const { return reinterpret_cast<uintptr_t>(head) | tag_of(head->receiver); }
    dll *head_in(uintptr_t slot) const { return reinterpret_cast<dll *>(tags_.address(slot)); }

    size_t index_of(void *receiver) const
    {
        if (!count_ || !receiver) return kNone;
        const uintptr_t t = tag_of(receiver);
        for (size_t i = home(receiver);; i = (i + 1) & mask_) {
            const uintptr_t slot = slots_[i];
            if (!slot) return kNone;
            if (!tags_.may_match(slot, t)) continue;
            if (head_in(slot)->receiver == receiver) return i;
        }
    }

    size_t capacity() const { return slots_ ? mask_ + 1 : 0; }

    // Puts a slot's word, tag and all, in the first free slot from its home.
    void place(uintptr_t slot)
    {
        size_t i = home_of_slot(slot);
        while (slots_[i]) i = (i + 1) & mask_;
        slots_[i] = slot;
    }

    void admit(const dll *head) { tags_.admit(head, slots_, capacity()); }

    bool resize(size_t fresh)
    {
        if (fresh > capacity() && g_refuse_growth.load(std::memory_order_relaxed)) return false;
        auto *slots = open_slots_alloc(fresh);
        if (!slots) return false;
        uintptr_t *old = slots_;
        const size_t oldcap = capacity();
        slots_ = slots;
        mask_ = fresh - 1;
        for (size_t i = 0; i < oldcap; ++i)
            if (old[i]) place(old[i]);
        open_slots_free(old, oldcap);
        return true;
    }

    uintptr_t *slots_ = nullptr;
    size_t mask_ = 0;
    size_t count_ = 0;
    OpenSlotTags tags_;
};

// Connections of outlets under different schedulers meet here, so the table has a
// lock of its own (a leaf: nothing is called while it is held).
InboundHeads &inbound()
{
    static auto *heads = new InboundHeads();  // outlives static destruction
    return *heads;
}
std::mutex g_inbound_mutex;

// The classes of every receiver ever linked, so that freeing an object of any other
// class (dictionaries, arrays, strings: most of what is freed) skips the map. Written
// under the map's lock; read without it: a class is published before its receiver's
// entry, and a receiver being freed was linked, if at all, before its free began.
constexpr int kReceiverClassSlots = 64;
std::atomic<ruvclass *> g_receiver_classes[kReceiverClassSlots];
std::atomic<int> g_receiver_class_count{0};
std::atomic<bool> g_receiver_classes_full{false};

ruvclass *receiver_class(void *receiver)
{
    return object_class(receiver);
}

bool seen_receiver_class(ruvclass *c)
{
    const int n = g_receiver_class_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (g_receiver_classes[i].load(std::memory_order_relaxed) == c) return true;
    return false;
}

// Under g_inbound_mutex.
void note_receiver_class(void *receiver)
{
    ruvclass *c = receiver_class(receiver);
    if (seen_receiver_class(c)) return;
    const int n = g_receiver_class_count.load(std::memory_order_relaxed);
    if (n == kReceiverClassSlots) {
        g_receiver_classes_full.store(true, std::memory_order_release);
        return;
    }
    g_receiver_classes[n].store(c, std::memory_order_relaxed);
    g_receiver_class_count.store(n + 1, std::memory_order_release);
}

bool may_receive(void *x)
{
    return g_receiver_classes_full.load(std::memory_order_acquire) || seen_receiver_class(receiver_class(x));
}

// The poll region of the scheduler the outlet's owner runs under: every scheduler
// chained to the global one shares the global one's, so while all are chained (as
// they are unless a plug-in interface runs its own) the owner's scheduler need not
// be found.
critical poll_region_of(outlet *x)
{
    if (sched_all_chained()) return scheduler_get_timer_critical(nullptr);
    return scheduler_get_timer_critical(scheduler_fromobject(x ? x->owner : nullptr));
}

struct PollRegion {
    explicit PollRegion(outlet *x) : region_(poll_region_of(x)) { critical_enter(region_); }
    ~PollRegion() { critical_exit(region_); }
    PollRegion(const PollRegion &) = delete;
    PollRegion &operator=(const PollRegion &) = delete;

private:
    critical region_;
};

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The method x answers s with, or null for none (an answer of nullfn is none).
method method_of(void *x, symbol *s)
{
    method fn = zgetfn(x, s);
    return fn != reinterpret_cast<method>(nullfn) ? fn : nullptr;
}

bool has_method(void *x, symbol *s)
{
    return method_of(x, s) != nullptr;
}

const char *name_of(symbol *s)
{
    return s && s->name ? s->name : "";
}

// The class name a refused connection reports: an inlet record speaks for its holder.
const char *receiver_classname(void *r)
{
    if (is_inlet_record(r)) {
        object *holder = static_cast<inlet *>(r)->holder;
        return holder && object_live(holder) ? name_of(object_classname(holder)) : "";
    }
    return name_of(object_classname(r));
}

dll *find_connection(outlet *x, void *receiver)
{
    for (dll *c = x->connections; c; c = c->next)
        if (c->receiver == receiver) return c;
    return nullptr;
}

// 0 accepts, 1 refuses. *typed, when given, is set to the receiver's method for the
// outlet's type once it was looked up here (nullfn when it has none), else left as is.
long check(outlet *x, void *receiver, bool verbose, method *typed = nullptr)
{
    if (!receiver || !object_live(receiver)) return 1;
    if (find_connection(x, receiver)) {
        if (verbose) object_warn(static_cast<object *>(receiver), "outlet_add: already in table");
        return 1;
    }
    symbol *type = type_of(x);
    if (!type) return 0;
    method checkin = egetfn(receiver, g_sym.checkin);
    if (checkin && checkin != reinterpret_cast<method>(nullfn)) {
        if (reinterpret_cast<long (*)(void *, symbol *)>(checkin)(receiver, type) == 0) return 0;
        if (verbose) {
            object *owner = x->owner && object_live(x->owner) ? x->owner : nullptr;
            object_error(owner, "can't connect (%s) to (%s)", owner ? name_of(object_classname(owner)) : "",
                         receiver_classname(receiver));
            post("(doesn't match \"%s\")", name_of(type));
        }
        return 1;
    }
    method fn = method_of(receiver, type);
    if (typed) *typed = fn ? fn : reinterpret_cast<method>(nullfn);
    if (fn || has_method(receiver, g_sym.anything)) return 0;
    const bool numeric = type == g_sym.list || type == g_sym.float_ || type == g_sym.int_;
    if (numeric && (has_method(receiver, g_sym.int_) || has_method(receiver, g_sym.float_))) return 0;
    return 1;
}

// False, leaving c out of the chains, when the table has no room for a new receiver.
bool inbound_link(dll *c)
{
    std::lock_guard<std::mutex> lock(g_inbound_mutex);
    note_receiver_class(c->receiver);
    c->rprev = nullptr;
    dll *head = inbound().head_of(c->receiver);
    if (!head) {
        c->rnext = nullptr;
        return inbound().insert(c);
    }
    c->rnext = head;
    head->rprev = c;
    inbound().set_head(c);
    return true;
}

void inbound_unlink(dll *c)
{
    std::lock_guard<std::mutex> lock(g_inbound_mutex);
    if (c->rprev) {
        c->rprev->rnext = c->rnext;
    } else {
        if (inbound().head_of(c->receiver) == c) {
            if (c->rnext)
                inbound().set_head(c->rnext);
            else
                inbound().erase(c->receiver);
        }
    }
    if (c->rnext) c->rnext->rprev = c->rprev;
    c->rnext = c->rprev = nullptr;
}

long add(outlet *x, void *receiver)
{
    PollRegion region(x);
    method typed = nullptr;
    if (check(x, receiver, true, &typed)) return 1;
    // The connection keeps its flags in the outlet pointer's low bits.
    if (reinterpret_cast<uintptr_t>(x) & DLL_FLAG_BITS) {
        error("outlet_add: outlet record out of alignment");
        return 1;
    }
    dll *c = dll_new(x->connections);
    if (!c) return 1;
    c->receiver = receiver;
    c->source_flags = reinterpret_cast<uintptr_t>(x);
    // The check looked the typed method up already, unless the receiver's own check
    // accepted the type.
    symbol *type = type_of(x);
    c->fn = type ? (typed ? typed : egetfn(receiver, type)) : nullptr;
    // A connection is made whole or not at all: one missing from its receiver's chain
    // would outlive the receiver. The outlet's list takes it last.
    if (!inbound_link(c)) {
        c->next = nullptr;
        c->source_flags = 0;  // in no chain
        object_free(c);
        return 1;
    }
    set_link(&x->connections, c);
    refresh_fastconn(x);
    return 0;
}

void remove(outlet *x, void *receiver)
{
    PollRegion region(x);
    dll **link = &x->connections;
    while (*link && (*link)->receiver != receiver) link = &(*link)->next;
    dll *c = *link;
    if (!c) {
        bug("outlet_rm: wasn't in table");
        return;
    }
    set_link(link, c->next);
    refresh_fastconn(x);
    inbound_unlink(c);
    // A send on this thread may be standing on c: its next field stays as it was.
    __atomic_fetch_or(&c->source_flags, uintptr_t{DLL_FLAG_DEAD}, __ATOMIC_RELAXED);
    retire_connection(c);
}

bool live_outlet(outlet *x)
{
    return x && object_live(x) && is_outlet_record(x);
}

// Taken by whoever writes a single-connection cache: two writers of one outlet, each
// writing its method and receiver apart, could leave the method of one with the
// receiver of the other.
std::atomic_flag g_fastconn_lock = ATOMIC_FLAG_INIT;

struct FastconnLock {
    FastconnLock()
    {
        while (g_fastconn_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~FastconnLock() { g_fastconn_lock.clear(std::memory_order_release); }
    FastconnLock(const FastconnLock &) = delete;
    FastconnLock &operator=(const FastconnLock &) = delete;
};

}  // namespace

void ruv_messaging::refresh_fastconn(outlet *x)
{
    FastconnLock lock;
    dll *c = x->connections;
    const bool alone = c && !c->next && flags_of(c) == 0;
    const bool single = c && !c->next && fast_quiet(c) && c->fn && x->kind != KIND_OTHER &&
                        c->fn != reinterpret_cast<method>(nullfn);
    // An untyped outlet into an inlet record (a subpatcher's port) hands its numbers
    // straight to the record, whose methods take any.
    const bool probed = outlet_probed(x);
    const bool through = !probed && alone && x->kind == KIND_OTHER && is_inlet_record(c->receiver);
    // The method goes first and the count of changes moves before a new receiver is
    // written: a send that read the count before this change and the receiver after it
    // finds the count moved (see straight_stamp).
    __atomic_store_n(&x->fast_fn, method{nullptr}, __ATOMIC_RELEASE);
    topology_changed();
    const int slot = probed ? extra_of(x)->probe_slot - 1 : -1;
    if (method probe = slot >= 0 ? probe_method(x->kind, slot) : nullptr) {
        // The receiver is what it would be without the probe: a send that read the
        // method before this change pairs it with a receiver meant for it.
        __atomic_store_n(&x->fast_receiver, single ? c->receiver : nullptr, __ATOMIC_RELEASE);
        __atomic_store_n(&x->fast_fn, probe, __ATOMIC_RELEASE);
        return;
    }
    if (!single && !through) {
        __atomic_store_n(&x->fast_receiver, static_cast<void *>(nullptr), __ATOMIC_RELEASE);
        return;
    }
    __atomic_store_n(&x->fast_receiver, c->receiver, __ATOMIC_RELEASE);
    __atomic_store_n(&x->fast_fn, single ? c->fn : through_marker(), __ATOMIC_RELEASE);
}

// ---- monitors beside their connections ------------------------------------------------

namespace {

// The flag bits a monitor sets and clears; the dead bit is the connection layer's own.
constexpr uintptr_t kMonitorBits = DLL_FLAG_BITS & ~uintptr_t{DLL_FLAG_DEAD};

// Makes the monitor's bits of c those given, keeping its outlet and its dead bit.
void set_flags(dll *c, uintptr_t bits)
{
    uintptr_t word = __atomic_load_n(&c->source_flags, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&c->source_flags, &word, (word & ~kMonitorBits) | bits, true,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

// The monitors of the few connections that have one, by connection and key: a
// connection has no room of its own for them. Made with the first monitor, and never
// freed (a connection freed while the program quits may still look).
struct MonitorTable {
    std::mutex lock;
    std::unordered_map<const dll *, std::vector<std::pair<symbol *, object *>>> kept;
    // Connections with a monitor now: while there are none, freeing a connection and
    // looking a monitor up take no lock.
    std::atomic<size_t> connections{0};

    void recount() { connections.store(kept.size(), std::memory_order_release); }
};

std::atomic<MonitorTable *> g_monitors{nullptr};

MonitorTable *monitor_table(bool make)
{
    MonitorTable *t = g_monitors.load(std::memory_order_acquire);
    if (t || !make) return t;
    auto *fresh = new (std::nothrow) MonitorTable;
    if (!fresh) return nullptr;
    if (g_monitors.compare_exchange_strong(t, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return t;
}

// Keeps monitor under key for c, in place of what was there (null: removes the key).
void monitors_store(const dll *c, symbol *key, object *monitor)
{
    MonitorTable *t = monitor_table(monitor != nullptr);
    if (!t) {
        if (monitor) error("outlet_addmonitor: out of memory");
        return;
    }
    std::lock_guard<std::mutex> guard(t->lock);
    auto found = t->kept.find(c);
    if (found == t->kept.end()) {
        if (!monitor) return;
        try {
            t->kept[c].emplace_back(key, monitor);
        } catch (...) {
            error("outlet_addmonitor: out of memory");
        }
        t->recount();
        return;
    }
    auto &entries = found->second;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first != key) continue;
        if (monitor)
            it->second = monitor;
        else
            entries.erase(it);
        if (entries.empty()) t->kept.erase(found);
        t->recount();
        return;
    }
    if (!monitor) return;
    try {
        entries.emplace_back(key, monitor);
    } catch (...) {
        error("outlet_addmonitor: out of memory");
    }
}

object *monitor_of(const dll *c, symbol *key)
{
    MonitorTable *t = monitor_table(false);
    if (!t || t->connections.load(std::memory_order_acquire) == 0) return nullptr;
    std::lock_guard<std::mutex> guard(t->lock);
    auto found = t->kept.find(c);
    if (found == t->kept.end()) return nullptr;
    for (const auto &[k, monitor] : found->second)
        if (k == key) return monitor;
    return nullptr;
}

// The connection is being freed: its monitors go with it (they are not freed).
void monitors_forget(const dll *c)
{
    MonitorTable *t = monitor_table(false);
    if (!t || t->connections.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> guard(t->lock);
    if (t->kept.erase(c)) t->recount();
}

}  // namespace

// ---- connection records -------------------------------------------------------------

void dll_initclass(void)
{
    std::call_once(g_dll_once, [] {
        g_dll_class = class_new("dll", nullptr, as_method(dll_free), sizeof(dll), nullptr, 0);
        if (g_dll_class) {
            g_dll_class->smallheader = 1;
            g_dll_class->poollane = kConnectionLane;
        }
    });
}

dll *dll_new(dll *next)
{
    dll_initclass();
    if (!g_dll_class) return nullptr;
    auto *d = static_cast<dll *>(object_alloc(g_dll_class));
    if (!d) return nullptr;
    d->next = next;
    return d;
}

void dll_free(dll *x)
{
    monitors_forget(x);
    // A dead record was unlinked already; its next field may still be followed.
    if (flags_of(x) & DLL_FLAG_DEAD) return;
    // A connection freed without being removed leaves its receiver's chain and its
    // outlet's list too: the table of chains reads every connection it holds, and a
    // send walks the list.
    if (outlet *o = dll_source(x)) {
        inbound_unlink(x);
        for (dll **link = &o->connections; *link; link = &(*link)->next) {
            if (*link != x) continue;
            set_link(link, x->next);
            refresh_fastconn(o);
            break;
        }
    }
    x->next = nullptr;
}

// ---- connecting -----------------------------------------------------------------------

long chainapply(outlet *x, void *receiver, long step, long verbose)
{
    if (!live_outlet(x)) {
        bug("chainapply");
        return 1;
    }
    switch (step) {
        case CHAIN_CHECK:
            return check(x, receiver, verbose != 0);
        case CHAIN_ADD:
            return add(x, receiver);
        case CHAIN_REMOVE:
            remove(x, receiver);
            return 0;
        default:
            bug("chainapply");
            return 1;
    }
}

long outlet_add(outlet *x, void *receiver)
{
    return chainapply(x, receiver, CHAIN_ADD, 1);
}

long outlet_canadd(outlet *x, void *receiver)
{
    if (!live_outlet(x)) return 0;
    return check(x, receiver, false) == 0 ? 1 : 0;
}

void outlet_rm(outlet *x, void *receiver)
{
    chainapply(x, receiver, CHAIN_REMOVE, 0);
}

namespace {

// Removes every connection into x, one of a class that may have received.
void disconnect_receiver(void *x)
{
    for (;;) {
        dll *c = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_inbound_mutex);
            c = inbound().head_of(x);
            if (!c) return;
        }
        remove(dll_source(c), x);
        bool stuck = false;
        {
            std::lock_guard<std::mutex> lock(g_inbound_mutex);
            stuck = inbound().head_of(x) == c;
        }
        if (stuck) inbound_unlink(c);  // not in its outlet's list: only the chain knew it
    }
}

}  // namespace

void ruv_messaging::disconnect_live_receiver(object *x, ruvclass *c)
{
    // Most objects freed are of a class that never received.
    if (g_receiver_classes_full.load(std::memory_order_acquire) || seen_receiver_class(c))
        disconnect_receiver(x);
}

std::vector<outlet *> ruv_messaging::feeding_outlets(const void *receiver)
{
    std::vector<outlet *> sources;
    std::lock_guard<std::mutex> lock(g_inbound_mutex);
    for (dll *c = inbound().head_of(const_cast<void *>(receiver)); c; c = c->rnext)
        sources.push_back(dll_source(c));
    return sources;
}

void ruv_messaging::reserve_receivers(size_t more)
{
    std::lock_guard<std::mutex> lock(g_inbound_mutex);
    inbound().reserve(inbound().size() + more);
}

void ruv_messaging::trim_receivers()
{
    std::lock_guard<std::mutex> lock(g_inbound_mutex);
    inbound().trim();
}

void outlet_disconnect_receiver(void *x)
{
    if (x && may_receive(x)) disconnect_receiver(x);
}

// ---- monitors -------------------------------------------------------------------------

long outlet_addmonitor(outlet *x, object *monitor, void *receiver, symbol *key, int64_t flags)
{
    if (!live_outlet(x) || !key) return 0;
    dll *c = find_connection(x, receiver);
    if (!c) return 0;
    set_flags(c, static_cast<uintptr_t>(flags) & kMonitorBits);
    refresh_fastconn(x);
    monitors_store(c, key, monitor);
    return 1;
}

long outlet_removemonitor(outlet *x, void *receiver, symbol *key, int64_t flags)
{
    if (!live_outlet(x)) return 0;
    dll *c = find_connection(x, receiver);
    if (!c) return 0;
    __atomic_fetch_and(&c->source_flags, ~(static_cast<uintptr_t>(flags) & kMonitorBits), __ATOMIC_RELAXED);
    refresh_fastconn(x);
    if (key) monitors_store(c, key, nullptr);
    return 1;
}

void dll_notify(dll *connection, symbol *key, symbol *selector, long count, atom *atoms)
{
    if (!connection || !key) return;
    object *monitor = monitor_of(connection, key);
    if (monitor && object_live(monitor))
        object_method_kept(monitor, key, selector, ruv_words::to_word(count), atoms);
}

void connections_refuse_growth(long refuse)
{
    g_refuse_growth.store(refuse != 0, std::memory_order_relaxed);
}
