// The extension store of objects: a 7-slot hash table with a record of fast slots,
// and a block of registration state and rarely used slots made on first use; where
// it lives (an instance field or the extension container at the head of the inlet
// list), its operations, releasing it when an object is freed, and obex_init, which
// starts the kernel's own classes in their fixed order.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "kernel/objects/parameter_hooks.h"
#include "kernel/system/filewatch_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/backgroundtask.h"
#include "ruv/byteorder.h"
#include "ruv/class.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/fileobject.h"
#include "ruv/hashtab.h"
#include "ruv/inlet.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/quickmap.h"
#include "ruv/random.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysparallel.h"
#include "ruv/systhread.h"
#include "ruv/xmltree.h"

messlist g_mess_nonmethod = {};
messlist g_mess_free = {};
messlist g_mess_attr_getdump = {};
messlist g_mess_attr_setvalueof = {};

namespace ruv_obex {
constinit std::atomic<bool> g_started{false};
}  // namespace ruv_obex

// The stand-in of the formatting box, in a library of its own.
extern "C" __attribute__((weak)) void sprintf_initclass(void);

namespace {

using ruv_obex::g_started;
std::atomic<bool> g_finished{false};
hashtab *g_reg_namespaces = nullptr;
hashtab *g_reg_pointermap = nullptr;
ruvclass *g_store_class = nullptr;

struct Keys {
    symbol *attributes, *patcher, *box, *time, *scheduler, *dumpout, *notify, *free, *all, *inheritab,
        *methods;
};

[[gnu::always_inline]] inline const Keys &keys()
{
    static const Keys k = {gensym("attributes"), gensym("#P"),        gensym("#B"),     gensym("time"),
                           gensym("#S"),         gensym("dumpout"),   gensym("notify"), gensym("free"),
                           gensym("all"),        gensym("inheritab"), gensym("methods")};
    return k;
}

// Record flags of the store's own, never reported by object_obex_flags_get.
// The object's "#S" is the scheduler its patcher holds in its "#S" slot: remembering a
// patcher's scheduler (every connected object does) then makes no rare block.
constexpr int32_t FLAG_PATCHER_SCHEDULER = 0x10000;
// The shared slot holds "inheritab" rather than "#B". A box has the one, the object
// it holds the other, and nearly nothing has both, so one slot serves either.
constexpr int32_t FLAG_SHARED_INHERITAB = 0x20000;
// The object was found to have no "notify" method. Only that answer is remembered:
// a method that is there is found quickly again, while a missing one is sought
// through the whole method list.
constexpr int32_t FLAG_NO_NOTIFY = 0x40000;
// The rare block keeps the box's first "#P" (box_patcher).
constexpr int32_t FLAG_BOX_PATCHER_KEPT = 0x80000;
constexpr int32_t PRIVATE_FLAGS =
    FLAG_PATCHER_SCHEDULER | FLAG_SHARED_INHERITAB | FLAG_NO_NOTIFY | FLAG_BOX_PATCHER_KEPT;

int32_t flags_of(obex_store *st)
{
    return std::atomic_ref<int32_t>(st->rec.flags).load(std::memory_order_acquire);
}

void change_flags(obex_store *st, int32_t flag, bool on)
{
    std::atomic_ref<int32_t> flags(st->rec.flags);
    if (on)
        flags.fetch_or(flag, std::memory_order_acq_rel);
    else
        flags.fetch_and(~flag, std::memory_order_acq_rel);
}

ruvclass *class_of(const object *x)
{
    return x->mlist ? reinterpret_cast<ruvclass *>(x->mlist[-1].sel) : nullptr;
}

// ---- store class ------------------------------------------------------------

// A value leaving the owned slot goes as a table value would: unless its flags keep
// it, memory is freed as memory and a live object is freed.
void release_owned(object *value, long flags)
{
    if (!value || (flags & (ELEMENT_KEEP | ELEMENT_PLAIN))) return;
    if (flags & ELEMENT_MEMORY)
        sysmem_freeptr(value);
    else if (object_live(value))
        object_free(value);
}

long inheritab_flags(obex_store *st)
{
    obex_rare *rare = obex_rare_of(st, 0);
    return rare ? rare->inheritab_flags : 0;
}

// Where the value of "#B" (inheritab false) or "inheritab" is: the shared slot when
// it holds that key, else the rare block's slot (null while there is no block, or,
// with make, when it cannot be made).
object **shared_key_address(obex_store *st, bool inheritab, bool make)
{
    if (((flags_of(st) & FLAG_SHARED_INHERITAB) != 0) == inheritab) return &st->rec.slot_shared;
    obex_rare *rare = obex_rare_of(st, make);
    if (!rare) return nullptr;
    return inheritab ? &rare->slot_inheritab : &rare->slot_box;
}

// Where a new value of "#B" or "inheritab" goes: the shared slot when it holds that
// key, or holds nothing for the other one (it then changes hands), else the rare
// block's slot (null when the block cannot be made). The key's value so far must
// have been read before, since it is cleared where it was.
object **shared_key_place(obex_store *st, bool inheritab)
{
    const bool holds_inheritab = (flags_of(st) & FLAG_SHARED_INHERITAB) != 0;
    if (holds_inheritab == inheritab) return &st->rec.slot_shared;
    if (!st->rec.slot_shared) {
        if (obex_rare *rare = obex_rare_of(st, 0)) {
            rare->slot_box = nullptr;
            rare->slot_inheritab = nullptr;
        }
        change_flags(st, FLAG_SHARED_INHERITAB, inheritab);
        return &st->rec.slot_shared;
    }
    return shared_key_address(st, inheritab, true);
}

object *shared_key_value(obex_store *st, bool inheritab)
{
    object **place = shared_key_address(st, inheritab, false);
    return place ? *place : nullptr;
}

// Free function of a store; the hash table's own free function runs after it.
void obex_store_free(obex_store *st)
{
    object *owned = nullptr;
    if (object **place = shared_key_address(st, true, false)) {
        owned = *place;
        *place = nullptr;
    }
    release_owned(owned, inheritab_flags(st));
    if (obex_rare *rare = st->rec.rare) {
        st->rec.rare = nullptr;
        if (rare->servercount >= 2 && rare->servers) linklist_chuck(static_cast<linklist *>(rare->servers));
        std::free(rare);
    }
}

void make_store_class()
{
    ruvclass *c =
        class_new("obex", nullptr, reinterpret_cast<method>(obex_store_free), sizeof(obex_store), nullptr, 0);
    if (!c) return;
    class_subclass(hashtab_getclass(), c);
    g_store_class = c;
}

// ---- where the store lives ------------------------------------------------------

[[gnu::always_inline]] inline obex_store *store_of(object *x)
{
    return obex_store_of_live(x);
}

// What object_obex_get answers, for the look-ups here, without a call through the
// exported name.
[[gnu::always_inline]] inline obex_store *store_if_live(void *x)
{
    return object_live(x) ? store_of(static_cast<object *>(x)) : nullptr;
}

// Keys with a fast slot: those of the record first, then those of the rare block.
enum class Slot { none, patcher, box, inheritab, attributes, time, scheduler };

[[gnu::always_inline]] inline Slot slot_kind(symbol *key)
{
    const Keys &k = keys();
    if (key == k.patcher) return Slot::patcher;
    if (key == k.box) return Slot::box;
    if (key == k.inheritab) return Slot::inheritab;
    if (key == k.attributes) return Slot::attributes;
    if (key == k.time) return Slot::time;
    if (key == k.scheduler) return Slot::scheduler;
    return Slot::none;
}

// Keys held in their slot alone, never in the table.
bool slot_only(Slot s)
{
    return s == Slot::patcher || s == Slot::box || s == Slot::scheduler || s == Slot::inheritab;
}

// The address of a slot. A slot of the rare block is null while the block is not
// there, unless make, which makes it (null then only when memory runs out).
[[gnu::always_inline]] inline object **slot_address(obex_store *st, Slot s, bool make)
{
    obex_record &r = st->rec;
    switch (s) {
        case Slot::patcher:
            return &r.slot_patcher;
        case Slot::box:
        case Slot::inheritab:
            return shared_key_address(st, s == Slot::inheritab, make);
        case Slot::none:
            return nullptr;
        default:
            break;
    }
    obex_rare *rare = obex_rare_of(st, make);
    if (!rare) return nullptr;
    if (s == Slot::attributes) return &rare->slot_attributes;
    if (s == Slot::time) return &rare->slot_time;
    return &rare->slot_scheduler;
}

// Flags of one record are set from several threads (purge marks, registration,
// attachment), so every change is atomic.
ruv_err set_flag(void *x, int64_t flag, long on)
{
    obex_store *st = object_obex_enforce(x);
    if (!st) return RUV_ERR_GENERIC;
    change_flags(st, static_cast<int32_t>(flag), on != 0);
    return RUV_ERR_NONE;
}

bool follows_patcher(obex_store *st)
{
    return flags_of(st) & FLAG_PATCHER_SCHEDULER;
}

void stop_following_patcher(obex_store *st)
{
    change_flags(st, FLAG_PATCHER_SCHEDULER, false);
}

// What a patcher holds in its own "#S" slot, or null.
object *held_by(object *patcher)
{
    obex_store *pst = object_live(patcher) ? store_of(patcher) : nullptr;
    obex_rare *rare = pst && object_live(pst) ? obex_rare_of(pst, 0) : nullptr;
    return rare ? rare->slot_scheduler : nullptr;
}

// A box (x, its "#B" itself) being given another "#P" keeps the one it had for the
// objects made in it that answer their own "#P" from it. False when memory runs out.
bool keep_box_patcher(object *x, obex_store *st)
{
    if (shared_key_value(st, false) != x || (flags_of(st) & FLAG_BOX_PATCHER_KEPT)) return true;
    obex_rare *rare = obex_rare_of(st, 1);
    if (!rare) return false;
    rare->box_patcher = st->rec.slot_patcher;
    change_flags(st, FLAG_BOX_PATCHER_KEPT, true);
    return true;
}

// The "#P" the objects made in a box (with a store of its own) answer from it.
object *patcher_given_by_box(obex_store *st)
{
    if (!(flags_of(st) & FLAG_BOX_PATCHER_KEPT)) return st->rec.slot_patcher;
    obex_rare *rare = obex_rare_of(st, 0);
    return rare ? rare->box_patcher : nullptr;
}

// What the store's patcher ("#P") holds in its own "#S" slot, or null.
object *held_by_patcher(obex_store *st)
{
    return held_by(st->rec.slot_patcher);
}

// What the patcher's own "#S" slot holds, while the store follows it.
object *patcher_scheduler(obex_store *st)
{
    return follows_patcher(st) ? held_by_patcher(st) : nullptr;
}

// The store leaves its patcher: "#S" keeps the scheduler it answered so far.
bool keep_patcher_scheduler(obex_store *st)
{
    if (!follows_patcher(st)) return true;
    if (object *scheduler = held_by_patcher(st)) {
        obex_rare *rare = obex_rare_of(st, 1);
        if (!rare) return false;
        rare->slot_scheduler = scheduler;
    }
    stop_following_patcher(st);
    return true;
}

method find_notify(object *x)
{
    method fn = zgetfn(x, keys().notify);
    return fn == reinterpret_cast<method>(nullfn) ? nullptr : fn;
}

// Every client of every notification is asked for its notify method: the answer of
// a class whose objects have no methods of their own is kept per thread until a
// method, an attribute or a class is added or freed anywhere.
method lookup_notify(object *x)
{
    ruvclass *c = ruv_dispatch_internal::class_of(x);
    if (!c || (ruv_dispatch_internal::class_flags(c) & CLASS_FLAG_OBJECT_METHODS)) return find_notify(x);
    struct Kept {
        ruvclass *c = nullptr;
        uint64_t changes = 0;
        method fn = nullptr;
    };
    thread_local Kept kept[16];
    const uint64_t now = ruv_answers::g_changes.load(std::memory_order_acquire);
    Kept &k = kept[(reinterpret_cast<uintptr_t>(c) >> 4) & 15];
    if (k.c == c && k.changes == now) return k.fn;
    method fn = find_notify(x);
    k = {c, now, fn};
    return fn;
}

// ---- the word that stands for a store ----------------------------------------------

using namespace ruv_obex_place;

object *word_pointer(uintptr_t word)
{
    return reinterpret_cast<object *>(word & ~kTags);
}

// The place of x (of class c) that may hold a tagged word, or null.
uintptr_t *word_field(object *x, const ruvclass *c)
{
    return reinterpret_cast<uintptr_t *>(obex_word_place(x, c));
}

// The word standing for a fresh store given "#P" and "#B", or 0 when a store must be
// made: a box whose own "#P" is not the patcher given, or a pointer with low bits set.
uintptr_t fresh_word(object *patcher, object *box)
{
    const auto p = reinterpret_cast<uintptr_t>(patcher);
    const auto b = reinterpret_cast<uintptr_t>(box);
    if ((p | b) & kTags) return 0;
    if (!box) return p | kPatcher;
    return obex_place_patcher(b | kInBox) == patcher ? b | kInBox : 0;
}

// The store made from x's tagged word (kept in field) and put in its place, or the
// store another thread put there first; null only when memory runs out.
obex_store *inflate(object *x, uintptr_t *field)
{
    std::atomic_ref<uintptr_t> place(*field);
    uintptr_t word = place.load(std::memory_order_acquire);
    while (word & kForm) {
        obex_store *st = obex_store_new();
        if (!st) return nullptr;
        obex_store_fresh_place(st, obex_place_patcher(word), obex_place_box(x, word));
        if (word & kFollows) change_flags(st, FLAG_PATCHER_SCHEDULER, true);
        if (word & kHeard) change_flags(st, OBEX_FLAG_SELFNOTIFY, true);
        if (place.compare_exchange_strong(word, reinterpret_cast<uintptr_t>(st), std::memory_order_acq_rel,
                                          std::memory_order_acquire))
            return st;
        // The word changed meanwhile (the follow bit, or another thread's store).
        object_free(st);
    }
    return reinterpret_cast<obex_store *>(word);
}

// Stores "#P" or "#B" of x in its word when the word can say it, as the store would
// hold it; false when a store must be made for it.
bool word_store(object *x, Slot kind, object *value)
{
    if (kind != Slot::patcher && kind != Slot::box) return false;
    if (reinterpret_cast<uintptr_t>(value) & kTags) return false;
    std::atomic_ref<uintptr_t> place(*word_field(x, class_of(x)));
    uintptr_t word = place.load(std::memory_order_acquire);
    for (;;) {
        if (!(word & kForm)) return false;  // a store took its place
        uintptr_t next = 0;
        if (kind == Slot::patcher) {
            if (value == obex_place_patcher(word)) return true;
            // A new patcher of an object that follows its patcher's scheduler keeps
            // the scheduler it answered so far, which only a store can hold.
            // A box keeps its first patcher for the objects made in it, in a store.
            if ((word & kForm) != kPatcher || (word & kFollows)) return false;
            next = reinterpret_cast<uintptr_t>(value) | (word & kTags);
        } else {
            object *patcher = obex_place_patcher(word);
            if (value == obex_place_box(x, word)) return true;
            if (reinterpret_cast<uintptr_t>(patcher) & kTags) return false;
            const uintptr_t kept = word & (kFollows | kHeard);
            if (!value)
                next = reinterpret_cast<uintptr_t>(patcher) | kPatcher | kept;
            else if (value == x)
                next = reinterpret_cast<uintptr_t>(patcher) | kPatcherSelfBox | kept;
            else if (obex_place_patcher(reinterpret_cast<uintptr_t>(value) | kInBox) == patcher)
                next = reinterpret_cast<uintptr_t>(value) | kInBox | kept;
            else
                return false;
        }
        if (place.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}

// What object_obex_lookup answers for the keys of x's word.
ruv_err word_lookup(object *x, uintptr_t word, Slot kind, object **value)
{
    object *found = nullptr;
    switch (kind) {
        case Slot::none:
            return RUV_ERR_GENERIC;
        case Slot::patcher:
            found = obex_place_patcher(word);
            break;
        case Slot::box:
            found = obex_place_box(x, word);
            break;
        case Slot::scheduler:
            if (word & kFollows) found = held_by(obex_place_patcher(word));
            break;
        default:
            break;
    }
    if (value) *value = found;
    return RUV_ERR_NONE;
}

}  // namespace

object *obex_place_box(object *x, uintptr_t word)
{
    if ((word & kForm) == kInBox) return word_pointer(word);
    return (word & kForm) == kPatcherSelfBox ? x : nullptr;
}

namespace {

// Sets or clears a bit of x's word; false when x has no word (or a store took its place).
bool set_word_bit(object *x, uintptr_t bit, bool on)
{
    if (!obex_place_word_of_live(x)) return false;
    std::atomic_ref<uintptr_t> place(*word_field(x, class_of(x)));
    uintptr_t word = place.load(std::memory_order_acquire);
    while (word & kForm) {
        const uintptr_t next = on ? word | bit : word & ~bit;
        if (place.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
    return false;
}

}  // namespace

bool obex_place_set_heard(object *x, bool on)
{
    return set_word_bit(x, kHeard, on);
}

bool obex_place_set_follows(object *x, bool on)
{
    return set_word_bit(x, kFollows, on);
}

object *obex_place_patcher(uintptr_t word)
{
    // A box's own word never stands in a box, but the walk is bounded all the same.
    for (int depth = 0; depth < 4; ++depth) {
        if ((word & kForm) == kPatcher || (word & kForm) == kPatcherSelfBox) return word_pointer(word);
        if ((word & kForm) != kInBox) return nullptr;
        object *box = word_pointer(word);
        if (!object_live(box)) return nullptr;
        if (obex_store *st = store_of(box)) return patcher_given_by_box(st);
        word = obex_place_word_of_live(box);
    }
    return nullptr;
}

bool obex_place_fresh(object *x, ruvclass *c, object *patcher, object *box)
{
    const bool in_record = c->obexoffset == 0 && !c->smallheader && !x->inlets;
    uintptr_t *field = in_record ? nullptr : word_field(x, c);
    if (!field && !in_record) return false;
    const uintptr_t word = fresh_word(patcher, box);
    if (!word) return false;
    if (in_record) {
        inlet *container = obex_container_new(x);
        if (!container) return false;
        reinterpret_cast<obex_container *>(container)->obex = reinterpret_cast<obex_store *>(word);
        // Released: a notification on another thread may look for the word meanwhile.
        __atomic_store_n(&x->inlets, container, __ATOMIC_RELEASE);
        return true;
    }
    *field = word;
    return true;
}

// ---- store record and place -------------------------------------------------------

obex_store *obex_store_new(void)
{
    if (!g_store_class) return nullptr;
    // An instance of the store class, which extends the hash table by the record,
    // made directly rather than through the table's constructor (every box pays for
    // two or three stores): zero-filled past the header (the class keeps the table's
    // own "don't zero"), these are the fields hashtab_new gives a table of OBEX_SLOTS.
    auto *st = static_cast<obex_store *>(object_alloc(g_store_class));
    if (!st) return nullptr;
    std::memset(reinterpret_cast<char *>(st) + sizeof(object), 0, sizeof(obex_store) - sizeof(object));
    static_assert(OBEX_SLOTS % 2 == 1, "a table's slot count is odd");
    st->table.slotcount = OBEX_SLOTS;
    st->rec.retain = 1;
    return st;
}

void obex_store_fresh_place(obex_store *st, object *patcher, object *box)
{
    // A fresh store follows no scheduler and its shared slot holds "#B".
    st->rec.slot_patcher = patcher;
    st->rec.slot_shared = box;
}

obex_rare *obex_rare_of(obex_store *st, long make)
{
    std::atomic_ref<obex_rare *> place(st->rec.rare);
    obex_rare *rare = place.load(std::memory_order_acquire);
    if (rare || !make) return rare;
    auto *fresh = static_cast<obex_rare *>(std::calloc(1, sizeof(obex_rare)));
    if (!fresh) return nullptr;
    // Two threads may make it at once (one registering, one storing a rare slot):
    // the first one in stays.
    if (place.compare_exchange_strong(rare, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    std::free(fresh);
    return rare;
}

hashtab *obex_own_attributes_of_live(object *x)
{
    ruv_attr_deferred::realize(x);
    obex_store *st = store_of(x);
    obex_rare *rare = st ? obex_rare_of(st, 0) : nullptr;
    return rare ? reinterpret_cast<hashtab *>(rare->slot_attributes) : nullptr;
}

obex_store *object_obex_get(void *x)
{
    if (!object_live(x)) return nullptr;
    return store_of(static_cast<object *>(x));
}

ruv_err object_obex_set(void *xv, obex_store *store)
{
    if (!object_live(xv)) return RUV_ERR_GENERIC;
    auto *x = static_cast<object *>(xv);
    ruvclass *c = class_of(x);
    if (!c) return RUV_ERR_GENERIC;
    if (c->obexoffset > 0) {
        obex_store **field = obex_offset_field(x, c);
        if (!field) return RUV_ERR_GENERIC;
        __atomic_store_n(field, store, __ATOMIC_RELEASE);
        return RUV_ERR_NONE;
    }
    if (c->smallheader || c->obexoffset < 0) return RUV_ERR_GENERIC;
    return object_obex_set_sneaky(x, store);
}

obex_store *object_obex_enforce(void *x)
{
    if (!object_live(x)) return nullptr;
    if (obex_store *st = store_of(static_cast<object *>(x))) return st;
    ruvclass *c = class_of(static_cast<object *>(x));
    if (obex_place_word_of_live(static_cast<object *>(x)))
        return inflate(static_cast<object *>(x), word_field(static_cast<object *>(x), c));
    if (!c || c->obexoffset < 0 || (c->smallheader && c->obexoffset <= 0)) return nullptr;
    obex_store *st = obex_store_new();
    if (!st) return nullptr;
    if (object_obex_set(x, st) != RUV_ERR_NONE) {
        object_free(st);
        return nullptr;
    }
    return st;
}

// ---- store operations ----------------------------------------------------------------

ruv_err object_obex_storeflags(void *x, symbol *key, object *value, long flags)
{
    if (!key) return RUV_ERR_INVALID_PTR;
    if (key == keys().attributes && object_live(x)) ruv_attr_deferred::realize(static_cast<object *>(x));
    const Slot kind = slot_kind(key);
    if (object_live(x) && obex_place_word_of_live(static_cast<object *>(x)) &&
        word_store(static_cast<object *>(x), kind, value))
        return RUV_ERR_NONE;
    obex_store *st = object_obex_enforce(x);
    if (!st) return RUV_ERR_GENERIC;
    if (kind == Slot::inheritab) {
        // Replacing frees the old value as the table would; storing it again keeps it.
        obex_rare *rare = obex_rare_of(st, flags != 0);
        if (flags != 0 && !rare) return RUV_ERR_OUT_OF_MEMORY;
        object *old = shared_key_value(st, true);
        const long oldflags = inheritab_flags(st);
        object **place = shared_key_place(st, true);
        if (!place) return RUV_ERR_OUT_OF_MEMORY;
        *place = value;
        if (rare) rare->inheritab_flags = flags;
        if (old != value) release_owned(old, oldflags);
        return RUV_ERR_NONE;
    }
    if (kind == Slot::box) {
        // Clearing a "#B" that has no place makes none.
        if (!value && !shared_key_address(st, false, false)) return RUV_ERR_NONE;
        object **place = shared_key_place(st, false);
        if (!place) return RUV_ERR_OUT_OF_MEMORY;
        *place = value;
        return RUV_ERR_NONE;
    }
    if (kind == Slot::scheduler) {
        stop_following_patcher(st);
    } else if (kind == Slot::patcher && value != st->rec.slot_patcher &&
               (!keep_patcher_scheduler(st) || !keep_box_patcher(static_cast<object *>(x), st))) {
        return RUV_ERR_OUT_OF_MEMORY;
    }
    // The slot is made before the table is touched, so that the two never disagree.
    object **slot = slot_address(st, kind, true);
    if (kind != Slot::none && !slot) return RUV_ERR_OUT_OF_MEMORY;
    if (slot_only(kind)) {
        *slot = value;
        return RUV_ERR_NONE;
    }
    ruv_err err = hashtab_storeflags(&st->table, key, value, flags);
    if (err == RUV_ERR_NONE && slot) *slot = value;
    // A table of the object's own methods or attributes put in place whole.
    if (kind == Slot::attributes || key == keys().methods) ruv_answers::changed();
    return err;
}

ruv_err object_obex_store(void *x, symbol *key, object *value)
{
    return object_obex_storeflags(x, key, value, 0);
}

ruv_err object_obex_storelong(void *x, symbol *key, atom_long value)
{
    return object_obex_storeflags(x, key, reinterpret_cast<object *>(static_cast<intptr_t>(value)),
                                  ELEMENT_PLAIN);
}

ruv_err object_obex_storesym(void *x, symbol *key, symbol *value)
{
    return object_obex_storeflags(x, key, reinterpret_cast<object *>(value), ELEMENT_PLAIN);
}

ruv_err object_obex_lookup(void *x, symbol *key, object **value)
{
    if (value) *value = nullptr;
    if (key == keys().attributes && object_live(x)) ruv_attr_deferred::realize(static_cast<object *>(x));
    obex_store *st = store_if_live(x);
    if (!st && key && object_live(x)) {
        if (const uintptr_t word = obex_place_word_of_live(static_cast<object *>(x)))
            return word_lookup(static_cast<object *>(x), word, slot_kind(key), value);
    }
    if (!st || !key) return RUV_ERR_GENERIC;
    if (const Slot kind = slot_kind(key); kind != Slot::none) {
        object **slot = slot_address(st, kind, false);
        object *found = slot ? *slot : nullptr;
        if (!found && kind == Slot::scheduler) found = patcher_scheduler(st);
        if (value) *value = found;
        return RUV_ERR_NONE;
    }
    void *found = nullptr;
    ruv_err err = hashtab_lookup(&st->table, key, &found);
    if (value) *value = static_cast<object *>(found);
    return err;
}

ruv_err object_obex_lookuplong(void *x, symbol *key, atom_long *value)
{
    object *found = nullptr;
    ruv_err err = object_obex_lookup(x, key, &found);
    if (value) *value = static_cast<atom_long>(reinterpret_cast<intptr_t>(found));
    return err;
}

ruv_err object_obex_lookupsym(void *x, symbol *key, symbol **value)
{
    object *found = nullptr;
    ruv_err err = object_obex_lookup(x, key, &found);
    if (value) *value = reinterpret_cast<symbol *>(found);
    return err;
}

ruv_err object_obex_chuck(void *x, symbol *key)
{
    obex_store *st = store_if_live(x);
    if (!st && key && object_live(x) && obex_place_word_of_live(static_cast<object *>(x))) {
        // What a store would answer, for the keys the word can say it of.
        const Slot kind = slot_kind(key);
        if (kind == Slot::none || kind == Slot::attributes || kind == Slot::time) return RUV_ERR_GENERIC;
        if (kind == Slot::inheritab) return RUV_ERR_NONE;
        if (kind == Slot::scheduler) {
            if (obex_place_set_follows(static_cast<object *>(x), false)) return RUV_ERR_NONE;
        } else if (word_store(static_cast<object *>(x), kind, nullptr)) {
            return RUV_ERR_NONE;
        }
        st = object_obex_enforce(x);
    }
    if (!st || !key) return RUV_ERR_GENERIC;
    const Slot kind = slot_kind(key);
    if (kind == Slot::scheduler) stop_following_patcher(st);
    if (kind == Slot::patcher && (!keep_patcher_scheduler(st) ||
                                  (st->rec.slot_patcher && !keep_box_patcher(static_cast<object *>(x), st))))
        return RUV_ERR_OUT_OF_MEMORY;
    if (object **slot = slot_address(st, kind, false)) *slot = nullptr;
    if (slot_only(kind)) return RUV_ERR_NONE;
    return hashtab_chuckkey(&st->table, key);
}

ruv_err object_obex_dumpout(void *x, symbol *selector, long argc, atom *argv)
{
    object *outlet = nullptr;
    ruv_err err = object_obex_lookup(x, keys().dumpout, &outlet);
    if (err != RUV_ERR_NONE) return err;
    if (!outlet) return RUV_ERR_GENERIC;
    // Sending out of an outlet belongs to message delivery, which also makes the
    // "dumpout" outlets; without it linked in there is nothing to send through.
    if (!object_live(outlet)) return RUV_ERR_GENERIC;
    outlet_anything(reinterpret_cast<struct outlet *>(outlet), selector, argc, argv);
    return RUV_ERR_NONE;
}

int64_t object_obex_flags_get(void *x)
{
    obex_store *st = store_if_live(x);
    if (!st && object_live(x))
        return obex_place_word_of_live(static_cast<object *>(x)) & kHeard ? OBEX_FLAG_SELFNOTIFY : 0;
    return st ? flags_of(st) & ~PRIVATE_FLAGS : 0;
}

object *obex_box_of(obex_store *st)
{
    return shared_key_value(st, false);
}

void obex_scheduler_and_patcher(object *x, object **scheduler, object **patcher)
{
    *scheduler = nullptr;
    if (patcher) *patcher = nullptr;
    obex_store *st = store_of(x);
    if (!st) {
        if (const uintptr_t word = obex_place_word_of_live(x)) {
            object *p = obex_place_patcher(word);
            if (word & kFollows) *scheduler = held_by(p);
            if (patcher) *patcher = p;
        }
        return;
    }
    // As object_obex_lookup answers "#S" and "#P".
    obex_rare *rare = obex_rare_of(st, 0);
    *scheduler = rare && rare->slot_scheduler ? rare->slot_scheduler : patcher_scheduler(st);
    if (patcher) *patcher = st->rec.slot_patcher;
}

bool obex_scheduler_follow_patcher(object *x)
{
    obex_store *st = store_if_live(x);
    if (!st && object_live(x)) {
        auto *o = static_cast<object *>(x);
        if (!obex_place_word_of_live(o)) return false;
        std::atomic_ref<uintptr_t> place(*word_field(o, class_of(o)));
        uintptr_t word = place.load(std::memory_order_acquire);
        while (word & kForm) {
            if (!held_by(obex_place_patcher(word))) return false;
            if (place.compare_exchange_weak(word, word | kFollows, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
                return true;
        }
        // A store took the word's place meanwhile.
        st = reinterpret_cast<obex_store *>(word);
    }
    if (!st) return false;
    obex_rare *own = obex_rare_of(st, 0);
    if (own && own->slot_scheduler) return false;
    if (!held_by_patcher(st)) return false;
    change_flags(st, FLAG_PATCHER_SCHEDULER, true);
    return true;
}

ruv_err object_obex_needsschedpurge_set(void *x, long on)
{
    return set_flag(x, OBEX_FLAG_SCHEDPURGE, on);
}

ruv_err object_obex_needsqueuepurge_set(void *x, long on)
{
    return set_flag(x, OBEX_FLAG_QUEUEPURGE, on);
}

ruv_err object_obex_needsconsolepurge_set(void *x, long on)
{
    return set_flag(x, OBEX_FLAG_CONSOLEPURGE, on);
}

long object_obex_needsconsolepurge_get(void *x)
{
    return (object_obex_flags_get(x) & OBEX_FLAG_CONSOLEPURGE) != 0;
}

method object_obex_notify_get(void *xv)
{
    if (!object_live(xv)) return nullptr;
    auto *x = static_cast<object *>(xv);
    obex_store *st = store_of(x);
    if (!st) return lookup_notify(x);
    if (flags_of(st) & FLAG_NO_NOTIFY) return nullptr;
    method fn = lookup_notify(x);
    if (!fn) change_flags(st, FLAG_NO_NOTIFY, true);
    return fn;
}

void object_obex_free(void *) {}

void object_obex_quickref(void *, long *, symbol **)
{
    warn("object_obex_quickref obsolete");
}

// ---- sticky tables ---------------------------------------------------------------------

ruv_err object_sticky(void *x, symbol *kind, symbol *name, object *value)
{
    if (!object_live(x) || !kind || !name) return RUV_ERR_INVALID_PTR;
    object *table = nullptr;
    object_obex_lookup(x, kind, &table);
    if (!table) {
        table = reinterpret_cast<object *>(hashtab_new(OBEX_SLOTS));
        if (!table) return RUV_ERR_GENERIC;
        if (object_obex_store(x, kind, table) != RUV_ERR_NONE) {
            object_free(table);
            return RUV_ERR_GENERIC;
        }
    }
    return hashtab_store(reinterpret_cast<hashtab *>(table), name, value);
}

ruv_err object_sticky_clear(void *x, symbol *kind, symbol *name)
{
    obex_store *st = store_if_live(x);
    if (!st || !kind) return RUV_ERR_GENERIC;
    object *table = nullptr;
    object_obex_lookup(x, kind, &table);
    if (!table) return RUV_ERR_GENERIC;
    if (!name || name == keys().all) return hashtab_delete(&st->table, kind);
    return hashtab_delete(reinterpret_cast<hashtab *>(table), name);
}

// ---- own attributes -----------------------------------------------------------------------

void obex_attr_attach_clone(object *x, object *attribute)
{
    static symbol *s_getname = gensym("getname");
    object *clone = object_clone(attribute);
    if (!clone) return;
    auto *name = static_cast<symbol *>(object_method(clone, s_getname));
    object *table = nullptr;
    if (name) {
        object_obex_lookup(x, keys().attributes, &table);
        if (!table) {
            table = reinterpret_cast<object *>(hashtab_new(0));
            if (table && object_obex_store(x, keys().attributes, table) != RUV_ERR_NONE) {
                object_free(table);
                table = nullptr;
            }
        }
    }
    if (!table || hashtab_store(reinterpret_cast<hashtab *>(table), name, clone) != RUV_ERR_NONE)
        object_free(clone);
    else
        ruv_answers::changed();
}

void obex_clone_attributes(object *from, object *to)
{
    object *table = nullptr;
    object_obex_lookup(from, keys().attributes, &table);
    auto *t = reinterpret_cast<hashtab *>(table);
    if (!t || !object_live(t) || hashtab_getsize(t) == 0) return;
    long count = 0;
    symbol **names = nullptr;
    hashtab_getkeys(t, &count, &names);
    for (long i = 0; i < count; i++) {
        void *attribute = nullptr;
        if (hashtab_lookup(t, names[i], &attribute) == RUV_ERR_NONE && attribute)
            obex_attr_attach_clone(to, static_cast<object *>(attribute));
    }
    if (names) sysmem_freeptr(names);
}

// ---- owners and unregistering at free ------------------------------------------------------------

long obex_release_canfree(object *x)
{
    return object_release_canfree(x);
}

long obex_unregister_onfree(object *x)
{
    return object_unregister(x) < 0 ? -1 : 0;
}

void obex_store_release(object *x)
{
    obex_store *st = store_if_live(x);
    if (!st) return;
    if (!object_live(st)) {
        cpost("object_obex_free: %lx: bad obex object\n",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(st)));
        object_obex_set(x, nullptr);
        return;
    }
    obex_record &r = st->rec;
    if (obex_rare *rare = obex_rare_of(st, 0); rare && rare->servercount > 0 && rare->servers) {
        if (g_ruv_debug)
            post("warning: object %p was freed but was still attached to %d registered object(s)",
                 static_cast<void *>(x), static_cast<int>(rare->servercount));
        object_detach_allservers(x);
    }
    hashtab_chuckkey(&st->table, keys().dumpout);
    r.slot_patcher = nullptr;
    if (object **box = shared_key_address(st, false, false)) *box = nullptr;
    object_obex_set(x, nullptr);
    object_free(st);
}

// ---- start-up ------------------------------------------------------------------------------------

long obex_init_started(void)
{
    return g_started.load(std::memory_order_acquire);
}

hashtab *obex_registry_namespaces(void)
{
    return g_reg_namespaces;
}

hashtab *obex_registry_pointermap(void)
{
    return g_reg_pointermap;
}

ruv_err obex_init(void)
{
    if (g_started.exchange(true)) return RUV_ERR_NONE;
    rand_setseed(0);
    rerand();

    g_mess_nonmethod = {gensym("nonmethod"), reinterpret_cast<method>(method_false), {0}};
    g_mess_free = {gensym("free"), reinterpret_cast<method>(object_free), {atomtype_cant, 0}};
    g_mess_attr_getdump = {
        gensym("g_mess_attr_getdump"), reinterpret_cast<method>(object_attr_getdump), {atomtype_gimme, 0}};
    g_mess_attr_setvalueof = {gensym("g_mess_attr_setvalueof"),
                              reinterpret_cast<method>(object_attr_setvalueof),
                              {atomtype_gimme, 0}};
    for (const char *name :
         {"default", "object_clone", "methods", "stdargs", "all", "time", "#S", "stylenames", "parentstyle"})
        gensym(name);
    keys();

    linklist_initclass();
    hashtab_initclass();
    if (class_namespaces_init() != RUV_ERR_NONE) {
        error("couldn't make class namespace");
        return RUV_ERR_GENERIC;
    }
    symbol *nobox = gensym("nobox");
    class_register(nobox, linklist_getclass());
    class_register(nobox, hashtab_getclass());
    class_register(nobox, hashtab_entry_getclass());
    g_reg_namespaces = hashtab_new(0);
    if (!g_reg_namespaces) {
        error("couldn't make registered object namespace");
        return RUV_ERR_GENERIC;
    }
    g_reg_pointermap = hashtab_new(3499);

    method_object_initclass();
    make_store_class();
    // atom arrays
    atomarray_initclass();
    // attributes
    attr_init();
    scheduler_init();
    reg_object_init();
    outlet_cache_init();
    object_reference_initclass();
    // strings
    string_initclass();
    // dictionaries
    dictionary_initclass();
    dictobj_initclass();
    // test classes, made when first asked for by name
    class_register_deferred(gensym("nobox"), gensym("obex_tester"), obex_tester_init);
    class_register_deferred(gensym("nobox"), gensym("obex_tester_subclass"), obex_tester_init);
    // sketch images
    // file objects, made when first used or asked for by name
    class_register_deferred(nobox, gensym("obfile"), obfile_initclass);
    // reference pages
    // quick maps
    quickmap_initclass();
    // symbol objects
    symobject_initclass();
    // XML trees, made when first used or asked for by name
    for (const char *name : {"xmltree_document", "xmltree_element", "xmltree_attribute", "xmltree_text",
                             "xmltree_comment", "xmltree_cdata"})
        class_register_deferred(gensym("nobox"), gensym(name), xmltree_init);
    // Classes the kernel's own code makes when it first needs one: a look-up by name
    // finds each before that.
    for (const auto &[name, make] : std::initializer_list<std::pair<const char *, void (*)(void)>>{
             {"fifo", fifo_makeclass},
             {"historyentry", userhistory_makeclass},
             {"outlet_error_listener", outlet_error_listener_makeclass},
             {"toolfile", toolfile_makeclass},
             {"sysprocesswatcher", sysprocesswatcher_makeclass},
             {"multinode", multigraph_makeclasses},
             {"multiedge", multigraph_makeclasses},
             {"graph", multigraph_makeclasses},
             {"multigraph_scheduler", multigraph_makeclasses}})
        class_register_deferred(gensym("nobox"), gensym(name), make);
    // The stand-in "sprintf" box, when its library is there.
    if (sprintf_initclass) class_register_deferred(gensym("box"), gensym("sprintf"), sprintf_initclass);
    // parameters
    if (parameter_hooks().init) parameter_hooks().init();
    // the dependency graph's task classes, made when first used or asked for by name
    for (const char *name : {"sysparallel_task", "sysparallel_worker"})
        class_register_deferred(nobox, gensym(name), sysparallel_init);
    // named dictionaries
    // projects

    g_finished.store(true, std::memory_order_release);
    return RUV_ERR_NONE;
}

void obex_shutdown(void)
{
    // Stops, in this order, the background-task workers, the reference-page cache,
    // the parameter system and the project system, as each comes to exist; then the
    // file watchers' thread, whose clocks belong to the scheduler freed last.
    backgroundtask_terminate();
    if (parameter_hooks().shutdown) parameter_hooks().shutdown();
    filewatch_shutdown();
    scheduler_shutdown();
}
