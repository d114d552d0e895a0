// Linked list: element bookkeeping, locking by kind, walks whose callbacks may
// remove elements (removal deferred to a sweep), the allocation-free merge sort,
// and the "linklist" class with its methods.
#include "ruv/linklist.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "kernel/containers/linklist_internal.h"
#include "kernel/objects/object_pool.h"
#include "kernel/objects/word_lock.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/random.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

// Stays null until make_class has run to its end, so new_list and make_in_place test it after
// linklist_initclass and give up when the class could not be made.
ruvclass *s_linklist_class = nullptr;
std::once_flag s_linklist_once;
// Set once the class is made: every list made asks for it first.
std::atomic<bool> s_linklist_made{false};

// ---------------------------------------------------------------------------
// Atomic views of the words that are read without the list's lock.

std::atomic_ref<int32_t> depth_ref(linklist *x)
{
    // depth_ref is where the walk raises and lowers walkdepth. linklist_isiterating and the
    // removals read it through walk_depth, the first of them without holding the lock.
    return std::atomic_ref<int32_t>(x->walkdepth);
}
int32_t walk_depth(linklist *x)
{
    return depth_ref(x).load(std::memory_order_acquire);
}
long readonly_of(linklist *x)
{
    // Acquire pairs with the release store in linklist_readonly. take_lock reads this before it
    // holds anything, so the word cannot rely on the list's own lock.
    return __atomic_load_n(&x->readonly, __ATOMIC_ACQUIRE);
}
void *lock_of(linklist *x)
{
    // The pointer can change from null to a lock while the list is in use, when linklist_readonly
    // makes a read-only list writable, so it is loaded atomically and may come back null.
    return __atomic_load_n(&x->lock, __ATOMIC_ACQUIRE);
}

// ---------------------------------------------------------------------------
// Locking. What was taken is remembered, so a release always matches its lock
// even when the read-only switch changes in between.

enum class Held { None, Mutex, Read, Write };

// Takes whichever lock the list's kind calls for and answers what was really taken, which
// release_lock needs back. `write` matters only to an rw list; a mutex list locks the same way for
// reading and writing.
Held take_lock(linklist *x, bool write)
{
    void *lock = lock_of(x);
    // Null for a list of no lock kind, and for a mutex list made read-only, since init_list makes
    // no lock for it.
    if (!lock) return Held::None;
    // The rw kind is tested first and never looks at the read-only switch: only mutex lists skip
    // their lock when read-only.
    if (x->locktype == LINKLIST_LOCK_RW) {
        if (write) {
            systhread_rwlock_wrlock(static_cast<systhread_rwlock>(lock));
            return Held::Write;
        }
        systhread_rwlock_rdlock(static_cast<systhread_rwlock>(lock));
        return Held::Read;
    }
    if (x->locktype == LINKLIST_LOCK_MUTEX && !readonly_of(x)) {
        static_cast<WordLock *>(lock)->lock();
        return Held::Mutex;
    }
    return Held::None;
}

// Goes by `held` and not by the list's present state. If the list turned read-only after
// Held::Mutex was returned, the mutex is still unlocked here.
void release_lock(linklist *x, Held held)
{
    void *lock = lock_of(x);
    switch (held) {
        case Held::None:
            break;
        case Held::Mutex:
            static_cast<WordLock *>(lock)->unlock();
            break;
        case Held::Read:
            systhread_rwlock_rdunlock(static_cast<systhread_rwlock>(lock));
            break;
        case Held::Write:
            systhread_rwlock_wrunlock(static_cast<systhread_rwlock>(lock));
            break;
    }
}

// Holds the list's lock for a scope, and can drop and retake it in between, which is how the walk
// opens the list around each callback. Both calls do nothing when the guard is already in the
// state asked for, so an early unlock followed by the destructor releases once.
class Guard {
public:
    Guard(linklist *x, bool write) : x_(x), write_(write) { lock(); }
    ~Guard() { unlock(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    void lock()
    {
        if (!locked_) {
            // A retake asks take_lock afresh, so held_ follows the read-only switch as it stands
            // now and may differ from the previous round.
            held_ = take_lock(x_, write_);
            locked_ = true;
        }
    }
    void unlock()
    {
        if (locked_) {
            release_lock(x_, held_);
            locked_ = false;
        }
    }

private:
    linklist *x_;
    bool write_;
    bool locked_ = false;
    Held held_ = Held::None;
};

// Makes the lock for a kind. Null means either that the kind has none or that making it failed;
// init_list calls this only for kinds that need one, so there null is a failure.
void *make_lock(long locktype)
{
    if (locktype == LINKLIST_LOCK_MUTEX) {
        // Every writable list has one: a small block of the object pool, when it has one.
        if (void *block = object_pool_allocate(sizeof(WordLock))) return new (block) WordLock;
        // nothrow keeps an exhausted heap to a null result, the same sign of failure as the rw
        // branch gives.
        return new (std::nothrow) WordLock;
    }
    if (locktype == LINKLIST_LOCK_RW) {
        systhread_rwlock rw = nullptr;
        return systhread_rwlock_new(&rw, SYSTHREAD_RWLOCK_SYSTEM) == 0 ? rw : nullptr;
    }
    return nullptr;
}

// Undoes make_lock. The mutex may have come from the pool or from new, and nothing in the list
// records which, so the pool is asked whether the block is its own.
void free_lock(long locktype, void *lock)
{
    if (!lock) return;
    if (locktype == LINKLIST_LOCK_MUTEX) {
        if (object_pool_owns(lock))
            object_pool_release(lock);
        else
            delete static_cast<WordLock *>(lock);
    } else if (locktype == LINKLIST_LOCK_RW) {
        systhread_rwlock_free(static_cast<systhread_rwlock>(lock));
    }
}

// ---------------------------------------------------------------------------
// Freeing what leaves the list, always after the lock is released (free
// functions may come back into the list).

enum class FreeHow { None, Object, Memory };

// Decides how a removed thing is disposed of. List and element flags are joined, so either can
// keep a thing alive but neither can cancel the other: a list flagged ELEMENT_MEMORY with one
// element flagged ELEMENT_KEEP frees its other things as memory and leaves that one alone.
FreeHow free_how(long listflags, long elemflags)
{
    const long f = listflags | elemflags;
    // Tested before ELEMENT_MEMORY so that keeping wins when both bits are set.
    if (f & (ELEMENT_KEEP | ELEMENT_PLAIN)) return FreeHow::None;
    if (f & ELEMENT_MEMORY) return FreeHow::Memory;
    // With no flag set the things are taken to be objects, so a new list, whose flags are 0, frees
    // its contents as objects when it is cleared.
    return FreeHow::Object;
}

// A thing taken out under the lock together with the way to free it, so that the freeing itself
// can wait until the lock is gone. The default value frees nothing.
struct Doomed {
    void *thing = nullptr;
    FreeHow how = FreeHow::None;
    void run() const
    {
        if (!thing) return;
        if (how == FreeHow::Object)
            object_free(static_cast<object *>(thing));
        else if (how == FreeHow::Memory)
            sysmem_freeptr(thing);
    }
};

// ---------------------------------------------------------------------------
// Walks in progress on this thread, innermost first. A removal unlinks at once
// only the element that the only walk of the list is visiting, and only from the
// thread of that walk: that walk has already read its successor, so nothing it
// still holds goes away. Every other removal during a walk is deferred.

struct WalkRecord {
    // Records live on the stack of walk() and are chained through `outer`, so nested walks, of the
    // same list or of others, come off in the reverse order of their start.
    linklist *list;
    // The element being visited, or null once remove_locked has unlinked and freed it. The walk
    // compares against this before it removes the element itself.
    llelem *current;
    WalkRecord *outer;
};
thread_local WalkRecord *t_walks = nullptr;

// Finds this thread's innermost walk of x. Null while the list's depth is above 0 means that the
// walk belongs to another thread.
WalkRecord *walk_of(linklist *x)
{
    for (WalkRecord *r = t_walks; r; r = r->outer)
        if (r->list == x) return r;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Element bookkeeping; every function here expects the lock to be held.

// Elements come from the small-object pool, which hands out a block in a fraction of
// what the general allocator takes (lists are made and filled by the thousand at
// start-up); address-checked builds give each element a block of its own, as they do
// objects, so that the checker sees every misuse.
llelem *elem_new(void *thing)
{
    void *block = RUV_ADDRESS_CHECKED ? nullptr : object_pool_allocate(sizeof(llelem));
    // Reached when the pool gave no block as well as in address-checked builds, so elem_free has
    // to ask the pool about each block.
    if (!block) block = sysmem_newptr(sizeof(llelem));
    // Every field is set here: the block need not be cleared first.
    auto *e = static_cast<llelem *>(block);
    // Written before the element is linked, so a reader that reaches it sees its thing and a clear
    // `dead` mark.
    if (e) *e = llelem{thing, nullptr, nullptr, 0, 0};
    return e;
}

// Frees the element only, never the thing it holds; that is the work of Doomed.
void elem_free(llelem *e)
{
    if (object_pool_owns(e))
        object_pool_release(e);
    else
        sysmem_freeptr(e);
}

// Puts e between prev and next (either may be null: the list's end on that side).
void link_between(linklist *x, llelem *e, llelem *prev, llelem *next)
{
    // The new element's own links are set before any neighbour points to it. In the other order, a
    // reader without the lock could step onto it and follow an unset `next`.
    e->prev = prev;
    e->next = next;
    // Released: the read-only lists of method tables are walked without a lock while
    // a method is added.
    if (prev)
        __atomic_store_n(&prev->next, e, __ATOMIC_RELEASE);
    else
        __atomic_store_n(&x->head, e, __ATOMIC_RELEASE);
    // Only the forward links and the head are published atomically, which serves readers that go
    // forward; `prev` and `tail` are plain words for those who hold the lock.
    if (next)
        next->prev = e;
    else
        x->tail = e;
    // Counts linked elements, not live things: one that is dead but not yet swept is still
    // included.
    x->count++;
}

void link_tail(linklist *x, llelem *e)
{
    link_between(x, e, x->tail, nullptr);
}

void link_head(linklist *x, llelem *e)
{
    link_between(x, e, nullptr, x->head);
}

void link_before(linklist *x, llelem *e, llelem *at)
{
    link_between(x, e, at->prev, at);
}

void link_after(linklist *x, llelem *e, llelem *at)
{
    link_between(x, e, at, at->next);
}

// Takes e out without freeing it. Callers that put it straight back, such as the moves and the
// rotation, must save the cursor and the walk element first, because both are cleared here when
// they point to e.
void unlink_elem(linklist *x, llelem *e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        x->head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        x->tail = e->prev;
    e->next = e->prev = nullptr;
    x->count--;
    // A cursor left on e would dangle once elem_free has run, and elem_holding reads through the
    // cursor.
    if (x->cursor == e) x->cursor = nullptr;
    if (x->walkelem == e) x->walkelem = nullptr;
}

// Indices count every linked element, dead ones too, so during a walk the result may hold null and
// callers check `thing` themselves. Indices below 0 or past the end give null.
llelem *elem_at(linklist *x, long index)
{
    if (index < 0 || index >= x->count) return nullptr;
    llelem *e = x->head;
    while (e && index--) e = e->next;
    return e;
}

// First element holding obj, and its index.
llelem *first_holding(linklist *x, void *obj, long *index)
{
    // Refusing null matters because dead elements hold null: a search for it would otherwise find
    // one of them.
    if (!obj) return nullptr;
    long i = 0;
    for (llelem *e = x->head; e; e = e->next, ++i) {
        if (e->thing == obj) {
            // `index` is written only on a match, so linklist_objptr2index can preset it to -1.
            if (index) *index = i;
            return e;
        }
    }
    return nullptr;
}

// Element holding obj, trying the cursor first so that stepping costs one step.
llelem *elem_holding(linklist *x, void *obj)
{
    if (!obj) return nullptr;
    // When obj is in the list more than once, the cursor's element wins over the first one.
    // Stepping through A B A with linklist_next thus moves on from the second A and does not jump
    // back to the first.
    if (x->cursor && x->cursor->thing == obj) return x->cursor;
    return first_holding(x, obj, nullptr);
}

// Removes e; true when it was unlinked at once, false when deferred to the sweep.
// What must be freed is handed back in doomed.
bool remove_locked(linklist *x, llelem *e, bool freeobj, Doomed &doomed)
{
    // Must be read before the thing is cleared or the element freed below. A chuck passes freeobj
    // false and leaves doomed empty.
    if (freeobj && e->thing) {
        doomed.thing = e->thing;
        doomed.how = free_how(x->flags, e->flags);
    }
    const int32_t depth = walk_depth(x);
    if (depth > 0) {
        // At depth 2 or more, several walks may hold e or have read it as their successor, so no
        // record is looked up and the removal is deferred.
        WalkRecord *r = depth == 1 ? walk_of(x) : nullptr;
        if (!r || r->current != e) {
            // The null thing hides the element from walks and searches at once, while its links
            // stay whole for walks standing on it or about to step to it. Only `dead` tells the
            // sweep to unlink it, as a null thing may also have been put in by a caller.
            e->thing = nullptr;
            e->dead = 1;
            __atomic_store_n(&x->sweeppending, 1L, __ATOMIC_RELEASE);
            if (x->cursor == e) x->cursor = nullptr;
            return false;
        }
        // Tells the walk that its element is gone, so that a callback which removes the element
        // and also asks for its removal does not have it freed twice.
        r->current = nullptr;
    }
    unlink_elem(x, e);
    elem_free(e);
    return true;
}

// Runs the doomed frees collected under the lock. A vector that cannot grow
// falls back to freeing at once, which only costs the lock-free guarantee.
class DoomedList {
public:
    void add(const Doomed &d)
    {
        // Things that need no freeing are dropped here, so clearing a list of kept things grows no
        // vector.
        if (!d.thing || d.how == FreeHow::None) return;
        try {
            items_.push_back(d);
        } catch (const std::bad_alloc &) {
            d.run();
        }
    }
    void run()
    {
        for (const Doomed &d : items_) d.run();
        items_.clear();
    }

private:
    std::vector<Doomed> items_;
};

// ---------------------------------------------------------------------------
// The walk: the lock is released around every callback. visit(obj, flags)
// answers what to do with the element it was given.

struct Step {
    // The default Step means carry on and touch nothing. With `remove` and `stop` both set, the
    // walk removes the element first and then ends.
    bool stop = false;
    bool remove = false;
    bool freeobj = false;
};

// Visits each live element from head to tail and answers whether visit stopped it. visit runs
// without the list's lock. `write` chooses the lock taken between callbacks on an rw list, and it
// must be true when visit may ask for a removal.
template <class Visit>
bool walk(linklist *x, bool write, Visit &&visit)
{
    Guard guard(x, write);
    // An inner walk overwrites walkelem, so the outer walk's value is put back at the end.
    llelem *saved = x->walkelem;
    // Raised under the lock, before any element is read: from here on removals see the walk and
    // leave its successors linked.
    depth_ref(x).fetch_add(1, std::memory_order_acq_rel);
    WalkRecord record{x, nullptr, t_walks};
    t_walks = &record;
    bool stopped = false;
    for (llelem *e = x->head; e;) {
        // Skips dead elements that wait for the sweep, and elements that were given a null thing.
        if (!e->thing) {
            e = e->next;
            continue;
        }
        x->walkelem = e;
        record.current = e;
        // Read before the lock is released, because e may be freed during the callback. An element
        // inserted right after e by the callback is therefore not visited, while one inserted
        // further along is.
        llelem *next = e->next;
        void *obj = e->thing;
        const long flags = e->flags;
        guard.unlock();
        const Step step = visit(obj, flags);
        if (step.remove) {
            Doomed doomed;
            guard.lock();
            // Skipped when the callback has already removed e at depth 1, since e then points to
            // freed memory and is only compared, never read.
            if (record.current == e) remove_locked(x, e, step.freeobj, doomed);
            guard.unlock();
            doomed.run();
        }
        guard.lock();
        if (step.stop) {
            stopped = true;
            break;
        }
        // `next` is still linked or waiting as a dead element: while this walk counts in the
        // depth, only the element being visited can be unlinked by a removal.
        e = next;
    }
    t_walks = record.outer;
    x->walkelem = saved;
    // The depth falls under the lock: a removal that saw this walk running asked
    // for the sweep before the lock came back, so the sweep below sees the request,
    // and one made once the lock is gone finds the depth lowered and unlinks at once.
    // Lowered after the unlock, a removal in between could ask for the sweep only
    // after the sweep had looked, and its element would stay linked and counted.
    depth_ref(x).fetch_sub(1, std::memory_order_acq_rel);
    guard.unlock();
    // Takes the lock for itself, so it has to follow the unlock. In a nested walk it returns
    // early, and the outermost walk does the sweeping.
    linklist_sweep(x);
    return stopped;
}

// Sets every field of a list as made (the class skips zeroing); false when its lock
// could not be made.
bool init_list(linklist *x, long locktype, long readonly)
{
    // Every field has to appear here, because the class carries CLASS_FLAG_DONT_ZERO and
    // make_in_place works on memory of unknown content. A field added to linklist needs a line
    // here too.
    x->count = 0;
    x->head = x->tail = nullptr;
    x->readonly = readonly;
    x->cursor = nullptr;
    x->flags = 0;
    x->walkelem = nullptr;
    x->walkdepth = 0;
    x->sweeppending = 0;
    x->locktype = locktype;
    // An unknown lock kind becomes LINKLIST_LOCK_NONE, so later code meets only the three known
    // kinds.
    if (locktype != LINKLIST_LOCK_MUTEX && locktype != LINKLIST_LOCK_RW) x->locktype = LINKLIST_LOCK_NONE;
    // Cleared before make_lock is tried, so that a list whose lock failed has a null lock, which
    // free_lock ignores.
    x->lock = nullptr;
    // A read-only mutex list gets no lock now; linklist_readonly makes one if the list is ever
    // switched to writable. An rw list gets its lock either way.
    if (x->locktype != LINKLIST_LOCK_NONE && !(x->locktype == LINKLIST_LOCK_MUTEX && readonly)) {
        x->lock = make_lock(x->locktype);
        if (!x->lock) return false;
    }
    return true;
}

linklist *new_list(long locktype, long readonly)
{
    linklist_initclass();
    if (!s_linklist_class) return nullptr;
    auto *x = static_cast<linklist *>(static_cast<void *>(object_alloc(s_linklist_class)));
    if (!x) return nullptr;
    if (!init_list(x, locktype, readonly)) {
        // The list is empty with a null lock at this point, so disposing of it as a whole object
        // has nothing further to release.
        object_free(reinterpret_cast<object *>(x));
        return nullptr;
    }
    return x;
}

inline long word_to_long(void *w)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(w));
}
inline void *long_to_word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

}  // namespace

// ===========================================================================
// Creation and disposal

bool ruv_linklist_internal::make_in_place(linklist *x, long readonly)
{
    // Sets up a list in storage the caller owns, filling in the object header by hand since
    // object_alloc is not involved. Such a list is ended with retire_in_place, which leaves the
    // storage itself to the caller.
    linklist_initclass();
    if (!x || !s_linklist_class) return false;
    x->ob.mlist = s_linklist_class->mlist ? s_linklist_class->mlist + 1 : nullptr;
    x->ob.magic = OBJECT_MAGIC;
    x->ob.inlets = nullptr;
    x->ob.outlets = nullptr;
    if (init_list(x, LINKLIST_LOCK_MUTEX, readonly)) return true;
    // Without the magic, retire_in_place ignores the list, so a caller may retire it even after a
    // failed start.
    x->ob.magic = 0;
    return false;
}

void ruv_linklist_internal::retire_in_place(linklist *x)
{
    if (!x || x->ob.magic != OBJECT_MAGIC) return;
    linklist_free(x);
    // Makes a second call on the same list do nothing.
    x->ob.magic = 0;
}

linklist *linklist_new(void)
{
    return new_list(LINKLIST_LOCK_MUTEX, 0);
}

linklist *linklist_new_locktype(long locktype)
{
    return new_list(locktype, 0);
}

linklist *linklist_new_readonly(long readonly)
{
    return new_list(LINKLIST_LOCK_MUTEX, readonly);
}

// Frees the contents and the lock but not the list's own memory, so it serves both as the class's
// free method and for lists made in place.
void linklist_free(linklist *x)
{
    if (!x) return;
    // Must come before free_lock, as clearing takes the lock.
    linklist_clear(x);
    free_lock(x->locktype, x->lock);
    // With the pointer null, a repeated call finds an empty list without a lock and does nothing.
    x->lock = nullptr;
}

// Disposes of the list while leaving the things in it alone, whatever the flags say. The elements
// go first, so a linklist_clear run while the object is freed finds nothing to free.
void linklist_chuck(linklist *x)
{
    if (!x) return;
    {
        Guard guard(x, true);
        llelem *e = x->head;
        x->head = x->tail = nullptr;
        x->count = 0;
        x->cursor = x->walkelem = nullptr;
        while (e) {
            llelem *next = e->next;
            elem_free(e);
            e = next;
        }
    }
    object_free(reinterpret_cast<object *>(x));
}

// ===========================================================================
// Size, index and lookup

long linklist_getsize(linklist *x)
{
    // Read without the lock, so it is a snapshot. During a walk it can exceed the number of live
    // things: after two deferred removals from a list of 5 it still says 5 until the sweep.
    return x ? static_cast<long>(x->count) : 0;
}

void *linklist_getindex(linklist *x, long index)
{
    if (!x) return nullptr;
    Guard guard(x, false);
    llelem *e = elem_at(x, index);
    return e ? e->thing : nullptr;
}

long linklist_objptr2index(linklist *x, void *obj)
{
    if (!x) return -1;
    Guard guard(x, false);
    long index = -1;
    first_holding(x, obj, &index);
    return index;
}

long linklist_makearray(linklist *x, void **array, long limit)
{
    if (!x || !array) return -1;
    Guard guard(x, false);
    // An empty list answers -1, not 0; 0 comes back when the limit is 0 or no linked element holds
    // a thing.
    if (x->count == 0) return -1;
    long n = 0;
    for (llelem *e = x->head; e && n < limit; e = e->next)
        if (e->thing) array[n++] = e->thing;
    return n;
}

long linklist_makeatomarray(linklist *x, long limit, atom *atoms)
{
    if (!x || !atoms) return -1;
    Guard guard(x, false);
    if (x->count == 0) return -1;
    long n = 0;
    for (llelem *e = x->head; e && n < limit; e = e->next)
        if (e->thing) atom_setobj(&atoms[n++], e->thing);
    return n;
}

// Steps backwards from obj and leaves the cursor on the element found, so a loop that passes each
// result in again finds its place at once and does not search from the head.
long linklist_prev(linklist *x, void *obj, void **out)
{
    if (!x) {
        if (out) *out = nullptr;
        return -1;
    }
    Guard guard(x, false);
    llelem *e = elem_holding(x, obj);
    llelem *p = e ? e->prev : nullptr;
    while (p && !p->thing) p = p->prev;
    // Null when obj was first or is not in the list. The answer is 0 in both cases, so the end of
    // the stepping shows in *out and not in the return value.
    x->cursor = p;
    if (out) *out = p ? p->thing : nullptr;
    return 0;
}

long linklist_next(linklist *x, void *obj, void **out)
{
    if (!x) {
        if (out) *out = nullptr;
        return -1;
    }
    Guard guard(x, false);
    llelem *e = elem_holding(x, obj);
    // The loop after this passes over elements with a null thing, so *out is null only when no
    // live element follows.
    llelem *n = e ? e->next : nullptr;
    while (n && !n->thing) n = n->next;
    x->cursor = n;
    if (out) *out = n ? n->thing : nullptr;
    return 0;
}

long linklist_last(linklist *x, void **out)
{
    if (!x) {
        if (out) *out = nullptr;
        return -1;
    }
    Guard guard(x, false);
    llelem *t = x->tail;
    while (t && !t->thing) t = t->prev;
    // Leaves the cursor on the last live element, ready for a run of linklist_prev calls.
    x->cursor = t;
    if (out) *out = t ? t->thing : nullptr;
    return 0;
}

long linklist_getflags(linklist *x)
{
    return x ? x->flags : 0;
}

long linklist_getobjptrflags(linklist *x, void *obj)
{
    if (!x) return 0;
    Guard guard(x, false);
    llelem *e = elem_holding(x, obj);
    return e ? e->flags : 0;
}

long linklist_isiterating(linklist *x)
{
    return x ? walk_depth(x) : 0;
}

// ===========================================================================
// Insertion

llelem *ruv_linklist_internal::append(linklist *x, void *obj, long *count)
{
    if (!x) return nullptr;
    // Made before the lock is taken, as in the other insertions, so the allocator is not entered
    // with the list locked. On failure the list is unchanged.
    llelem *e = elem_new(obj);
    if (!e) return nullptr;
    Guard guard(x, true);
    link_tail(x, e);
    if (count) *count = static_cast<long>(x->count);
    return e;
}

llelem *ruv_linklist_internal::append_unshared(linklist *x, void *obj)
{
    // Takes no lock, so the list must not yet be reachable by another thread.
    llelem *e = x ? elem_new(obj) : nullptr;
    if (e) link_tail(x, e);
    return e;
}

long linklist_append(linklist *x, void *obj)
{
    long count = -1;
    // A null list or a failed allocation leaves count at -1; otherwise it is the new length.
    ruv_linklist_internal::append(x, obj, &count);
    return count;
}

long linklist_insertindex(linklist *x, void *obj, long index)
{
    if (!x) return -1;
    llelem *e = elem_new(obj);
    if (!e) return -1;
    Guard guard(x, true);
    // Tested before the head case, so index 0 on an empty list goes to the tail and answers 0.
    // With 3 elements, index 9 appends and answers 3, while -2 goes to the head and answers 0.
    if (index >= x->count) {
        link_tail(x, e);
        return static_cast<long>(x->count - 1);
    }
    if (index <= 0) {
        link_head(x, e);
        return 0;
    }
    // The index is between 1 and count - 1 here, so elem_at finds an element.
    link_before(x, e, elem_at(x, index));
    return index;
}

long linklist_insert_sorted(linklist *x, void *obj, linklist_cmpfn cmp)
{
    if (!x || !cmp) return -1;
    llelem *e = elem_new(obj);
    if (!e) return -1;
    Guard guard(x, true);
    long index = 0;
    for (llelem *at = x->head; at; at = at->next, ++index) {
        // Goes before the first element that cmp lets obj precede. With a "less than" cmp, a 2 put
        // into 1 2 3 lands after the equal 2 and answers 2; with "less or equal" it lands before
        // it and answers 1.
        if (at->thing && cmp(obj, at->thing)) {
            link_before(x, e, at);
            return index;
        }
    }
    link_tail(x, e);
    return static_cast<long>(x->count - 1);
}

llelem *linklist_insertafterobjptr(linklist *x, void *obj, void *after)
{
    if (!x) return nullptr;
    llelem *e = elem_new(obj);
    if (!e) return nullptr;
    Guard guard(x, true);
    llelem *at = elem_holding(x, after);
    if (!at) {
        // The lock is released early so that the unused element is freed outside it; the guard's
        // destructor then does nothing. The caller's object is not touched.
        guard.unlock();
        elem_free(e);
        return nullptr;
    }
    link_after(x, e, at);
    return e;
}

llelem *linklist_insertbeforeobjptr(linklist *x, void *obj, void *before)
{
    if (!x) return nullptr;
    llelem *e = elem_new(obj);
    if (!e) return nullptr;
    Guard guard(x, true);
    llelem *at = elem_holding(x, before);
    if (!at) {
        guard.unlock();
        elem_free(e);
        return nullptr;
    }
    link_before(x, e, at);
    return e;
}

static llelem *move_next_to(linklist *x, void *obj, void *other, bool after)
{
    // Equal objects are refused, so e and at are always two different elements; linking an element
    // next to itself would break the chain.
    if (!x || !obj || !other || obj == other) return nullptr;
    Guard guard(x, true);
    llelem *e = elem_holding(x, obj);
    llelem *at = elem_holding(x, other);
    if (!e || !at) return nullptr;
    // Keep the cursor and the walk element: the element stays linked.
    llelem *cursor = x->cursor, *walkelem = x->walkelem;
    unlink_elem(x, e);
    if (after)
        link_after(x, e, at);
    else
        link_before(x, e, at);
    x->cursor = cursor;
    x->walkelem = walkelem;
    return e;
}

llelem *linklist_moveafterobjptr(linklist *x, void *obj, void *after)
{
    return move_next_to(x, obj, after, true);
}

llelem *linklist_movebeforeobjptr(linklist *x, void *obj, void *before)
{
    return move_next_to(x, obj, before, false);
}

long linklist_append_unique(linklist *x, void *obj)
{
    if (!x) return -1;
    llelem *e = elem_new(obj);
    if (!e) return -1;
    Guard guard(x, true);
    // Compares by address. A null obj never counts as present, so null is appended each time.
    if (first_holding(x, obj, nullptr)) {
        guard.unlock();
        elem_free(e);
        return static_cast<long>(x->count);
    }
    link_tail(x, e);
    return static_cast<long>(x->count);
}

// ===========================================================================
// Removal

static long remove_index(linklist *x, long index, bool freeobj)
{
    if (!x) return -1;
    Doomed doomed;
    bool removed = false;
    {
        Guard guard(x, true);
        llelem *e = elem_at(x, index);
        // A dead element still has its index until the sweep, but removing it a second time counts
        // as failure.
        if (!e || !e->thing) return -1;
        removed = remove_locked(x, e, freeobj, doomed);
    }
    doomed.run();
    // A removal deferred by a walk answers -1 even though the thing has left the list and, for a
    // delete, been freed. -1 therefore does not prove that the object is still there.
    return removed ? index : -1;
}

long linklist_deleteindex(linklist *x, long index)
{
    return remove_index(x, index, true);
}

long linklist_chuckindex(linklist *x, long index)
{
    return remove_index(x, index, false);
}

static long remove_object(linklist *x, void *obj, bool freeobj)
{
    if (!x) return -1;
    Doomed doomed;
    bool removed = false;
    {
        Guard guard(x, true);
        // Removes the first match only and searches from the head, not from the cursor. A null obj
        // matches nothing.
        llelem *e = first_holding(x, obj, nullptr);
        if (!e) return -1;
        removed = remove_locked(x, e, freeobj, doomed);
    }
    doomed.run();
    return removed ? 0 : -1;
}

long linklist_deleteobject(linklist *x, void *obj)
{
    return remove_object(x, obj, true);
}

long linklist_chuckobject(linklist *x, void *obj)
{
    return remove_object(x, obj, false);
}

static long remove_elem(linklist *x, llelem *e, bool freeobj)
{
    if (!x || !e) return -1;
    Doomed doomed;
    bool removed = false;
    {
        Guard guard(x, true);
        // Guards against a second removal of an element that still waits for the sweep. The
        // pointer must refer to an element not yet freed, since it is read here.
        if (e->dead) return -1;
        removed = remove_locked(x, e, freeobj, doomed);
    }
    doomed.run();
    return removed ? 0 : -1;
}

long linklist_deleteptr(linklist *x, llelem *elem)
{
    return remove_elem(x, elem, true);
}

long linklist_chuckptr(linklist *x, llelem *elem)
{
    return remove_elem(x, elem, false);
}

// Unlinks the element at once and hands it over: neither the element nor its thing is freed, and
// the new length is returned. It does not look at the walk depth, so the deferral of the other
// removals does not apply.
long linklist_removenode(linklist *x, llelem *elem)
{
    if (!x || !elem) return -1;
    Guard guard(x, true);
    unlink_elem(x, elem);
    return static_cast<long>(x->count);
}

void linklist_clear(linklist *x)
{
    if (!x) return;
    DoomedList doomed;
    {
        Guard guard(x, true);
        if (walk_depth(x) > 0) {
            // Dead elements stay linked for the sweep at the end of the walk.
            for (llelem *e = x->head; e;) {
                llelem *next = e->next;
                if (e->thing) {
                    Doomed d;
                    // Called from the callback of the only walk of A B C while it visits B, this
                    // unlinks B at once and marks A and C dead. The length reads 2 until the walk
                    // ends and the sweep brings it to 0.
                    remove_locked(x, e, true, d);
                    doomed.add(d);
                }
                e = next;
            }
        } else {
            const long listflags = x->flags;
            llelem *e = x->head;
            // With no walk running the chain is detached whole and the list is empty before
            // anything is freed, so freeing one thing after the other can look into the list
            // without meeting stale elements.
            x->head = x->tail = nullptr;
            x->count = 0;
            x->cursor = x->walkelem = nullptr;
            while (e) {
                llelem *next = e->next;
                // The flags are on the element, so they are read before elem_free.
                doomed.add(Doomed{e->thing, free_how(listflags, e->flags)});
                elem_free(e);
                e = next;
            }
        }
    }
    // Runs after the guard's scope has closed, so a free function that calls back into this list
    // does not meet its own lock.
    doomed.run();
}

// Removes each thing for which fn answers nonzero and returns how many there were. Bit 0 of mode
// set means chuck, leaving the things alive; clear means they are freed. fn runs without the lock,
// and removals that a further walk defers are counted as well.
long linklist_prune(linklist *x, linklist_fn fn, void *arg, long mode)
{
    if (!x || !fn) return -1;
    long removed = 0;
    const bool chuck = (mode & 1) != 0;
    walk(x, true, [&](void *obj, long) {
        Step step;
        if (fn(obj, arg)) {
            step.remove = true;
            step.freeobj = !chuck;
            ++removed;
        }
        return step;
    });
    return removed;
}

long linklist_substitute(linklist *x, void *oldobj, void *newobj)
{
    if (!x) return -1;
    Guard guard(x, true);
    llelem *e = elem_holding(x, oldobj);
    if (!e) return -1;
    // The old thing is not freed and the element's flags stay, so they now apply to newobj.
    e->thing = newobj;
    return 0;
}

// ===========================================================================
// Reordering

long linklist_reverse(linklist *x)
{
    if (!x) return -1;
    Guard guard(x, true);
    // Swaps the two links of each element; `next` is saved first because it is the only way
    // onward. Head and tail change places afterwards, and the cursor stays on its element.
    for (llelem *e = x->head; e;) {
        llelem *next = e->next;
        e->next = e->prev;
        e->prev = next;
        e = next;
    }
    llelem *head = x->head;
    x->head = x->tail;
    x->tail = head;
    return 0;
}

// A positive n moves elements from the tail to the head, a negative one from the head to the tail.
// With A B C D E, 7 leaves 2 steps and gives D E A B C, and -7 gives C D E A B.
long linklist_rotate(linklist *x, long n)
{
    if (!x) return -1;
    Guard guard(x, true);
    const uint64_t count = static_cast<uint64_t>(x->count);
    // Also keeps the remainder below from dividing by zero.
    if (count < 2 || n == 0) return 0;
    // Rotating by the count gives the list back, so only the remainder is done.
    const uint64_t magnitude = n > 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
    uint64_t steps = magnitude % count;
    // unlink_elem clears the cursor when it moves that element, so both pointers are saved here
    // and put back after the last step.
    llelem *cursor = x->cursor, *walkelem = x->walkelem;
    while (steps--) {
        if (n > 0) {
            llelem *e = x->tail;
            unlink_elem(x, e);
            link_head(x, e);
        } else {
            llelem *e = x->head;
            unlink_elem(x, e);
            link_tail(x, e);
        }
    }
    x->cursor = cursor;
    x->walkelem = walkelem;
    return 0;
}

long linklist_shuffle(linklist *x)
{
    if (!x) return -1;
    Guard guard(x, true);
    const long count = static_cast<long>(x->count);
    if (count < 2) return 0;
    std::vector<llelem *> elems;
    try {
        elems.reserve(static_cast<size_t>(count));
        for (llelem *e = x->head; e; e = e->next) elems.push_back(e);
    } catch (const std::bad_alloc &) {
        // An empty vector is the sign to look elements up by index instead, which is slower, as
        // each lookup walks from the head, but needs no memory.
        elems.clear();
    }
    for (long i = 0; i < count; ++i) {
        const long j = rerand() % count;
        llelem *a = elems.empty() ? elem_at(x, i) : elems[static_cast<size_t>(i)];
        llelem *b = elems.empty() ? elem_at(x, j) : elems[static_cast<size_t>(j)];
        void *t = a->thing;
        a->thing = b->thing;
        b->thing = t;
    }
    return 0;
}

long linklist_swap(linklist *x, long a, long b)
{
    if (!x) return -1;
    Guard guard(x, true);
    llelem *ea = elem_at(x, a);
    llelem *eb = elem_at(x, b);
    if (!ea || !eb) return -1;
    void *t = ea->thing;
    ea->thing = eb->thing;
    eb->thing = t;
    return 0;
}

namespace {

// The merge sort of both sort calls; `cmp(a, b)` is true when a may stand before b.
template <typename Cmp>
void merge_sort(linklist *x, Cmp cmp)
{
    // cmp runs with the lock held throughout, unlike the callbacks of the walks.
    Guard guard(x, true);
    if (!x->head) return;
    // Bottom-up merge of neighbouring runs, relinking the elements themselves.
    // Dead elements (during a walk) are taken first so cmp never sees null.
    llelem *list = x->head;
    // Each pass merges pairs of sorted runs and doubles their length. For 3 1 2 0, the first pass
    // merges two pairs into 1 3 0 2, and the second makes one merge, 0 1 2 3, and ends.
    for (long runsize = 1;; runsize *= 2) {
        llelem *p = list;
        llelem *tail = nullptr;
        long merges = 0;
        list = nullptr;
        while (p) {
            ++merges;
            llelem *q = p;
            long psize = 0;
            // Moves q past the first run to the start of the second. psize falls short of runsize
            // only at the end of the list, and q is then null.
            for (long i = 0; i < runsize && q; ++i) {
                ++psize;
                q = q->next;
            }
            long qsize = runsize;
            // The second run may be shorter than runsize, so it ends at qsize 0 or at the end of
            // the list, whichever comes first.
            while (psize > 0 || (qsize > 0 && q)) {
                llelem *e;
                if (psize == 0) {
                    e = q;
                    q = q->next;
                    --qsize;
                } else if (qsize == 0 || !q || !p->thing || (q->thing && cmp(p->thing, q->thing))) {
                    e = p;
                    p = p->next;
                    --psize;
                } else {
                    e = q;
                    q = q->next;
                    --qsize;
                }
                if (tail)
                    tail->next = e;
                else
                    list = e;
                // The back links are rebuilt along with the forward ones, so the list is whole in
                // both directions after each pass.
                e->prev = tail;
                tail = e;
            }
            // q has moved past the second run and now stands at the first element of the next
            // pair.
            p = q;
        }
        // The last element taken may still point to one that now stands before it; without this
        // the chain would loop. tail is set, as an empty list returned at the start.
        tail->next = nullptr;
        // A pass with a single merge has covered the whole list as one run, so it is sorted.
        if (merges <= 1) {
            x->head = list;
            x->tail = tail;
            return;
        }
    }
}

}  // namespace

void linklist_sort(linklist *x, linklist_cmpfn cmp)
{
    if (!x || !cmp) return;
    merge_sort(x, cmp);
}

void ruv_linklist_internal::sort(linklist *x, ruv_linklist_internal::cmpdatafn cmp, void *data)
{
    if (!x || !cmp) return;
    // Carries `data` to the caller's compare function without a global, so two sorts with
    // different data can run at the same time.
    merge_sort(x, [cmp, data](void *a, void *b) { return cmp(a, b, data); });
}

// ===========================================================================
// Search and walks

long linklist_findfirst(linklist *x, void **out, linklist_fn fn, void *arg)
{
    if (out) *out = nullptr;
    if (!x || !fn) return -1;
    Guard guard(x, false);
    long index = 0;
    for (llelem *e = x->head; e; e = e->next, ++index) {
        // fn runs with the list locked, unlike in linklist_funall. The index returned counts dead
        // elements too, in line with linklist_getindex.
        if (e->thing && fn(e->thing, arg)) {
            if (out) *out = e->thing;
            return index;
        }
    }
    return -1;
}

// A ready-made fn for the searches: with the wanted object as arg, it matches by address.
long linklist_match(void *a, void *b)
{
    return a == b;
}

// *out stays null when nothing matches, as the result list is made at the first match. That list
// has flags 0 and holds the same pointers as x, so linklist_free on it would free the objects x
// still holds; linklist_chuck drops only the list.
void linklist_findall(linklist *x, linklist **out, linklist_fn fn, void *arg)
{
    if (!out) return;
    *out = nullptr;
    if (!x || !fn) return;
    Guard guard(x, false);
    for (llelem *e = x->head; e; e = e->next) {
        if (!e->thing || !fn(e->thing, arg)) continue;
        if (!*out) *out = linklist_new();
        if (!*out) return;
        linklist_append(*out, e->thing);
    }
}

long linklist_funall(linklist *x, linklist_fn fn, void *arg)
{
    if (!x || !fn) return -1;
    // fn's answer is ignored. As the lock is off during the call, fn may remove elements or start
    // another walk of the same list.
    walk(x, false, [&](void *obj, long) {
        fn(obj, arg);
        return Step{};
    });
    return 0;
}

long linklist_funall_break(linklist *x, linklist_fn fn, void *arg)
{
    if (!x || !fn) return 0;
    // Answers 1 when some fn returned nonzero, which ends the walk at that element, and 0 when all
    // were visited or an argument was null.
    const bool stopped = walk(x, false, [&](void *obj, long) {
        Step step;
        step.stop = fn(obj, arg) != 0;
        return step;
    });
    return stopped ? 1 : 0;
}

void *linklist_methodall_imp(void *xv, void *selector, void *p1, void *p2, void *p3, void *p4, void *p5,
                             void *p6, void *p7, void *p8)
{
    auto *x = static_cast<linklist *>(xv);
    if (!x || !selector) return nullptr;
    // Plain values and memory blocks are never sent messages.
    if (x->flags & (ELEMENT_PLAIN | ELEMENT_MEMORY)) return nullptr;
    walk(x, false, [&](void *obj, long flags) {
        // Checked for each element as well as for the list, because linklist_objptrflags can mark
        // a single element in a list of objects.
        if (!(flags & (ELEMENT_PLAIN | ELEMENT_MEMORY)))
            object_method_imp(obj, static_cast<symbol *>(selector), p1, p2, p3, p4, p5, p6, p7, p8);
        return Step{};
    });
    return nullptr;
}

// The exported variadic forms, for C callers (C++ callers reach the padding templates).
extern "C" RUV_API void linklist_methodall(linklist *x, symbol *selector, ...);
extern "C" RUV_API void *linklist_methodindex(linklist *x, long index, symbol *selector, ...);

void linklist_methodall(linklist *x, symbol *selector, ...)
{
    void *p[8];
    va_list ap;
    va_start(ap, selector);
    for (void *&w : p) w = va_arg(ap, void *);
    va_end(ap);
    linklist_methodall_imp(x, selector, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

void *linklist_methodindex_imp(void *xv, void *index, void *selector, void *p1, void *p2, void *p3, void *p4,
                               void *p5, void *p6, void *p7, void *p8)
{
    auto *x = static_cast<linklist *>(xv);
    if (!x || !selector) return nullptr;
    void *obj = nullptr;
    {
        Guard guard(x, false);
        if (x->flags & (ELEMENT_PLAIN | ELEMENT_MEMORY)) return nullptr;
        llelem *e = elem_at(x, word_to_long(index));
        if (!e || !e->thing || (e->flags & (ELEMENT_PLAIN | ELEMENT_MEMORY))) return nullptr;
        // Only the pointer is taken under the lock; the message is sent after its release, so the
        // method may use this list itself.
        obj = e->thing;
    }
    return object_method_imp(obj, static_cast<symbol *>(selector), p1, p2, p3, p4, p5, p6, p7, p8);
}

void *linklist_methodindex(linklist *x, long index, symbol *selector, ...)
{
    void *p[8];
    va_list ap;
    va_start(ap, selector);
    for (void *&w : p) w = va_arg(ap, void *);
    va_end(ap);
    return linklist_methodindex_imp(x, long_to_word(index), selector, p[0], p[1], p[2], p[3], p[4], p[5],
                                    p[6], p[7]);
}

// Answers what fn answers, and 0 for a null argument, a bad index or a dead element, so a 0 from
// fn looks the same as no call.
long linklist_funindex(linklist *x, long index, linklist_fn fn, void *arg)
{
    if (!x || !fn) return 0;
    void *obj = nullptr;
    {
        Guard guard(x, false);
        llelem *e = elem_at(x, index);
        if (!e || !e->thing) return 0;
        obj = e->thing;
    }
    return fn(obj, arg);
}

long linklist_issorted(linklist *x, linklist_cmpfn cmp)
{
    if (!x) return 1;
    if (!cmp) return 0;
    Guard guard(x, false);
    void *prev = nullptr;
    for (llelem *e = x->head; e; e = e->next) {
        if (!e->thing) continue;
        // Compares neighbours only and skips dead elements. Equal things need a cmp that accepts
        // them: 1 2 2 passes with "less or equal" and fails with "less than".
        if (prev && !cmp(prev, e->thing)) return 0;
        prev = e->thing;
    }
    return 1;
}

// For lists whose things are all hashtab entries: each one is read as such without a check. Keys
// are compared as symbol pointers, not as text.
long linklist_findfirst_hashkey(linklist *x, hashtab_entry **out, symbol *key)
{
    if (out) *out = nullptr;
    if (!x) return -1;
    Guard guard(x, false);
    long index = 0;
    for (llelem *e = x->head; e; e = e->next, ++index) {
        auto *entry = static_cast<hashtab_entry *>(e->thing);
        if (entry && entry->key == key) {
            if (out) *out = entry;
            return index;
        }
    }
    return -1;
}

// ===========================================================================
// Flags and locking

void linklist_flags(linklist *x, long flags)
{
    if (!x) return;
    Guard guard(x, true);
    // Replaces the whole word, so bits to be kept must be passed again. It takes effect for later
    // removals, including those of elements already in the list.
    x->flags = flags;
}

long linklist_objptrflags(linklist *x, void *obj, long flags)
{
    if (!x) return -1;
    Guard guard(x, true);
    llelem *e = elem_holding(x, obj);
    if (!e) return -1;
    // Replaces the element's own flags, which free_how joins to the list's.
    e->flags = flags;
    return 0;
}

void linklist_readonly(linklist *x, long readonly)
{
    if (!x) return;
    // The switch changes under the lock as it stood before, and that same lock is released.
    const Held held = take_lock(x, true);
    __atomic_store_n(&x->readonly, readonly, __ATOMIC_RELEASE);
    release_lock(x, held);
    // A mutex list made read-only has no lock yet and needs one before it is written to.
    if (readonly == 0 && !lock_of(x) && x->locktype != LINKLIST_LOCK_NONE) {
        void *lock = make_lock(x->locktype);
        void *expected = nullptr;
        // Two threads may both make a lock here. The exchange lets only the first one in, and the
        // other frees its own.
        if (lock && !__atomic_compare_exchange_n(&x->lock, &expected, lock, false, __ATOMIC_ACQ_REL,
                                                 __ATOMIC_ACQUIRE))
            free_lock(x->locktype, lock);
    }
}

// Releases what linklist_lock_read (rw = Held::Read) or linklist_lock_write
// (Held::Write) took: the rw lock as taken, or the mutex unless the list is read-only.
static void unlock_as(linklist *x, Held rw)
{
    // Mirrors the first test in take_lock: without a lock nothing was taken.
    if (!x || !lock_of(x)) return;
    if (x->locktype == LINKLIST_LOCK_RW)
        release_lock(x, rw);
    else if (x->locktype == LINKLIST_LOCK_MUTEX && !readonly_of(x))
        release_lock(x, Held::Mutex);
}

void linklist_lock_read(linklist *x)
{
    // What take_lock answers is not kept, and the unlock works it out again from the list's state.
    // The read-only switch must therefore stay as it is between this call and its unlock.
    if (x) take_lock(x, false);
}

void linklist_unlock_read(linklist *x)
{
    unlock_as(x, Held::Read);
}

void linklist_lock_write(linklist *x)
{
    if (x) take_lock(x, true);
}

void linklist_unlock_write(linklist *x)
{
    unlock_as(x, Held::Write);
}

// Unlinks and frees the elements that walks left dead. Their things were dealt with at removal, so
// only the elements go. The caller must not hold the list's lock.
void linklist_sweep(linklist *x)
{
    // Looked at without the lock, so a walk that deferred nothing ends without the cost of the
    // write lock.
    if (!x || !__atomic_load_n(&x->sweeppending, __ATOMIC_ACQUIRE)) return;
    Guard guard(x, true);
    // Checked again under the lock, as another thread may have swept meanwhile or begun a walk. In
    // the latter case the request stays set for the end of that walk.
    if (!x->sweeppending || walk_depth(x) > 0) return;
    __atomic_store_n(&x->sweeppending, 0L, __ATOMIC_RELEASE);
    for (llelem *e = x->head; e;) {
        llelem *next = e->next;
        // Goes by the dead mark alone, so elements given a null thing by their caller stay in the
        // list.
        if (e->dead) {
            unlink_elem(x, e);
            elem_free(e);
        }
        e = next;
    }
}

// ===========================================================================
// The class. Methods take and return words, as object_method passes them.

namespace {

using W = void *;

// Each m_ function turns the words of a message into the types of the matching linklist call and
// its answer back into a word. Numbers travel inside the pointer, and calls without a result
// answer null.
W m_new(W)
{
    return linklist_new();
}
W m_free(W x)
{
    linklist_free(static_cast<linklist *>(x));
    return nullptr;
}
W m_chuck(W x)
{
    linklist_chuck(static_cast<linklist *>(x));
    return nullptr;
}
W m_chuckindex(W x, W i)
{
    return long_to_word(linklist_chuckindex(static_cast<linklist *>(x), word_to_long(i)));
}
W m_getsize(W x)
{
    return long_to_word(linklist_getsize(static_cast<linklist *>(x)));
}
W m_getindex(W x, W i)
{
    return linklist_getindex(static_cast<linklist *>(x), word_to_long(i));
}
W m_objptr2index(W x, W o)
{
    return long_to_word(linklist_objptr2index(static_cast<linklist *>(x), o));
}
W m_append(W x, W o)
{
    return long_to_word(linklist_append(static_cast<linklist *>(x), o));
}
W m_insert(W x, W o, W i)
{
    return long_to_word(linklist_insertindex(static_cast<linklist *>(x), o, word_to_long(i)));
}
W m_delete(W x, W i)
{
    return long_to_word(linklist_deleteindex(static_cast<linklist *>(x), word_to_long(i)));
}
W m_clear(W x)
{
    linklist_clear(static_cast<linklist *>(x));
    return nullptr;
}
W m_makearray(W x, W a, W n)
{
    return long_to_word(
        linklist_makearray(static_cast<linklist *>(x), static_cast<void **>(a), word_to_long(n)));
}
W m_reverse(W x)
{
    return long_to_word(linklist_reverse(static_cast<linklist *>(x)));
}
W m_rotate(W x, W n)
{
    return long_to_word(linklist_rotate(static_cast<linklist *>(x), word_to_long(n)));
}
W m_shuffle(W x)
{
    return long_to_word(linklist_shuffle(static_cast<linklist *>(x)));
}
W m_swap(W x, W a, W b)
{
    return long_to_word(linklist_swap(static_cast<linklist *>(x), word_to_long(a), word_to_long(b)));
}
W m_findfirst(W x, W out, W fn, W arg)
{
    return long_to_word(linklist_findfirst(static_cast<linklist *>(x), static_cast<void **>(out),
                                           reinterpret_cast<linklist_fn>(fn), arg));
}
W m_findall(W x, W out, W fn, W arg)
{
    linklist_findall(static_cast<linklist *>(x), static_cast<linklist **>(out),
                     reinterpret_cast<linklist_fn>(fn), arg);
    return nullptr;
}
W m_methodall(W x, W s, W p1, W p2, W p3, W p4, W p5, W p6, W p7)
{
    // Seven arguments are left after the list and the selector, so the eighth is passed as null.
    return linklist_methodall_imp(x, s, p1, p2, p3, p4, p5, p6, p7, nullptr);
}
W m_methodindex(W x, W i, W s, W p1, W p2, W p3, W p4, W p5, W p6)
{
    // The index takes one more word here, so the last two arguments are null.
    return linklist_methodindex_imp(x, i, s, p1, p2, p3, p4, p5, p6, nullptr, nullptr);
}
W m_sort(W x, W cmp)
{
    linklist_sort(static_cast<linklist *>(x), reinterpret_cast<linklist_cmpfn>(cmp));
    return nullptr;
}
W m_funall(W x, W fn, W arg)
{
    return long_to_word(linklist_funall(static_cast<linklist *>(x), reinterpret_cast<linklist_fn>(fn), arg));
}
W m_funall_break(W x, W fn, W arg)
{
    return long_to_word(
        linklist_funall_break(static_cast<linklist *>(x), reinterpret_cast<linklist_fn>(fn), arg));
}
W m_funindex(W x, W i, W fn, W arg)
{
    return long_to_word(linklist_funindex(static_cast<linklist *>(x), word_to_long(i),
                                          reinterpret_cast<linklist_fn>(fn), arg));
}
W m_substitute(W x, W o, W n)
{
    return long_to_word(linklist_substitute(static_cast<linklist *>(x), o, n));
}
W m_prev(W x, W o, W out)
{
    return long_to_word(linklist_prev(static_cast<linklist *>(x), o, static_cast<void **>(out)));
}
W m_next(W x, W o, W out)
{
    return long_to_word(linklist_next(static_cast<linklist *>(x), o, static_cast<void **>(out)));
}
W m_last(W x, W out)
{
    return long_to_word(linklist_last(static_cast<linklist *>(x), static_cast<void **>(out)));
}
W m_readonly(W x, W r)
{
    linklist_readonly(static_cast<linklist *>(x), word_to_long(r));
    return nullptr;
}
W m_flags(W x, W f)
{
    linklist_flags(static_cast<linklist *>(x), word_to_long(f));
    return nullptr;
}
W m_getflags(W x)
{
    return long_to_word(linklist_getflags(static_cast<linklist *>(x)));
}
W m_objptrflags(W x, W o, W f)
{
    return long_to_word(linklist_objptrflags(static_cast<linklist *>(x), o, word_to_long(f)));
}
W m_getobjptrflags(W x, W o)
{
    return long_to_word(linklist_getobjptrflags(static_cast<linklist *>(x), o));
}
W m_isiterating(W x)
{
    return long_to_word(linklist_isiterating(static_cast<linklist *>(x)));
}

struct MethodEntry {
    const char *name;
    method fn;
};

void make_class()
{
    ruvclass *c = class_new("linklist", reinterpret_cast<method>(m_new), reinterpret_cast<method>(m_free),
                            static_cast<long>(sizeof(linklist)), nullptr, 0);
    // s_linklist_class stays null in this case, and as call_once does not run make_class again,
    // each later attempt to make a list returns null.
    if (!c) return;
    const MethodEntry methods[] = {
        {"chuck", reinterpret_cast<method>(m_chuck)},
        {"chuckindex", reinterpret_cast<method>(m_chuckindex)},
        {"getsize", reinterpret_cast<method>(m_getsize)},
        {"getindex", reinterpret_cast<method>(m_getindex)},
        {"objptr2index", reinterpret_cast<method>(m_objptr2index)},
        {"append", reinterpret_cast<method>(m_append)},
        {"insert", reinterpret_cast<method>(m_insert)},
        {"delete", reinterpret_cast<method>(m_delete)},
        {"clear", reinterpret_cast<method>(m_clear)},
        {"makearray", reinterpret_cast<method>(m_makearray)},
        {"reverse", reinterpret_cast<method>(m_reverse)},
        {"rotate", reinterpret_cast<method>(m_rotate)},
        {"shuffle", reinterpret_cast<method>(m_shuffle)},
        {"swap", reinterpret_cast<method>(m_swap)},
        {"findfirst", reinterpret_cast<method>(m_findfirst)},
        {"findall", reinterpret_cast<method>(m_findall)},
        {"methodall", reinterpret_cast<method>(m_methodall)},
        {"methodindex", reinterpret_cast<method>(m_methodindex)},
        {"sort", reinterpret_cast<method>(m_sort)},
        {"funall", reinterpret_cast<method>(m_funall)},
        {"funallsafe", reinterpret_cast<method>(m_funall)},
        {"funall_break", reinterpret_cast<method>(m_funall_break)},
        {"funindex", reinterpret_cast<method>(m_funindex)},
        {"substitute", reinterpret_cast<method>(m_substitute)},
        {"prev", reinterpret_cast<method>(m_prev)},
        {"next", reinterpret_cast<method>(m_next)},
        {"last", reinterpret_cast<method>(m_last)},
        {"readonly", reinterpret_cast<method>(m_readonly)},
        {"flags", reinterpret_cast<method>(m_flags)},
        {"getflags", reinterpret_cast<method>(m_getflags)},
        {"objptrflags", reinterpret_cast<method>(m_objptrflags)},
        {"getobjptrflags", reinterpret_cast<method>(m_getobjptrflags)},
        {"isiterating", reinterpret_cast<method>(m_isiterating)},
    };
    for (const MethodEntry &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    // Leaves setting the fields to init_list, which every list made by new_list goes through.
    c->flags |= CLASS_FLAG_DONT_ZERO;
    // Set last, so the pointer never shows a class whose methods are still being added.
    s_linklist_class = c;
}

}  // namespace

void linklist_initclass(void)
{
    // The quick way out for every list after the first. The acquire pairs with the release store
    // below, so a thread that sees true also sees s_linklist_class and the finished class.
    if (s_linklist_made.load(std::memory_order_acquire)) return;
    std::call_once(s_linklist_once, make_class);
    s_linklist_made.store(true, std::memory_order_release);
}

ruvclass *linklist_getclass(void)
{
    // Does not make the class: the answer is null until linklist_initclass has run, directly or
    // through the making of a first list.
    return s_linklist_class;
}
