// The load-time pass (once per event, in three passes by class) and the load bangs of
// a patcher made outside a load, close time and free time, and the walkers over boxes
// (jpatcher_iterate) and over patchers (jpatcher_traverse) that the rest of the system
// uses.
#include <algorithm>

#include "kernel/messaging/registry_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/dispatch_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/legacyhelpers.h"
#include "ruv/mainthread.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"

long jpatcher_eventserial(void)
{
    // The main thread's event serial number; never 0, so that a patcher that never
    // ran its pass (serial 0) always runs it.
    return evnum_get() + 1;
}

namespace {

object *box_object(object *box)
{
    auto *b = reinterpret_cast<jbox *>(box);
    return b->inner_object && b->inner_object != box ? b->inner_object : nullptr;
}

// What a box's subpatchers are asked of: the box itself, which answers through its
// object unless its class holds them (an object box's object is the subpatcher), and
// with the walk's data.
object *subpatcher_holder(object *box)
{
    if (zgetfn(box, jp_syms().subpatcher)) return box;
    return jbox_getobject(reinterpret_cast<jbox *>(box));
}

// The method of one selector that the boxes and objects of one walk answer. An object
// whose class holds no per-object method answers what its class does, which changes
// only when code adds a method: so the answer of the last class asked is kept until a
// method found runs, and the walk forgets it whenever code ran between its passes.
// Every box of a document asks it of the same few classes.
class ClassMethod {
public:
    explicit ClassMethod(symbol *selector) : selector_(selector) {}

    method of(object *x) { return object_live(x) ? of_live(x) : zgetfn(x, selector_); }

    // For an object the caller found live.
    method of_live(object *x)
    {
        using ruv_dispatch_internal::class_flags;
        using ruv_dispatch_internal::class_of;
        // An object of a class with per-object methods is asked each time.
        ruvclass *c = class_of(x);
        if (!c || (class_flags(c) & CLASS_FLAG_OBJECT_METHODS)) return zgetfn(x, selector_);
        if (c != class_) {
            fn_ = zgetfn(x, selector_);
            class_ = c;
        }
        return fn_;
    }

    // A method found is about to run.
    void forget() { class_ = nullptr; }

private:
    symbol *selector_;
    ruvclass *class_ = nullptr;
    method fn_ = nullptr;
};

// What a walk over the boxes asks: a box's own method and its object's, apart.
struct BoxMethods {
    explicit BoxMethods(symbol *selector) : box(selector), inner(selector) {}
    ClassMethod box, inner;

    // Calls m on x, after which nothing known of the classes holds.
    void run(method m, object *x)
    {
        box.forget();
        inner.forget();
        reinterpret_cast<void (*)(object *)>(m)(x);
    }
};

// A box hears "loadbang" through its own method if its class has one, else through
// its object's. The box was found valid.
void send_loadbang(BoxMethods &methods, object *box)
{
    if (method m = methods.box.of_live(box)) {
        methods.run(m, box);
        return;
    }
    object *o = box_object(box);
    if (!o || !object_live(o)) return;
    if (method m = methods.inner.of_live(o)) methods.run(m, o);
}

symbol *class_of_box(object *box)
{
    object *o = box_object(box);
    return object_classname(o ? o : box);
}

void jpatcher_loadbang_method(jpatcher *x)
{
    jpatcher_loadbang(x);
}

void jpatcher_closebang_method(jpatcher *x)
{
    jpatcher_closebang(x);
}

// ---- what the load-time pass knows of the boxes ---------------------------------------

// Classes freed so far: a class that the record of a patcher holds may be gone, and is
// then never read again.
std::atomic<uint64_t> g_classes_freed{0};

uint64_t changes_now()
{
    return ruv_answers::g_changes.load(std::memory_order_acquire);
}

// What zgetfn finds for an object of the class, which holds no per-object methods.
bool class_answers(const ruvclass *c, symbol *selector)
{
    const messlist *m = ruv_dispatch_internal::fastmess(c, selector);
    return m && m->fn;
}

// Whether the class's boxes may hold subpatchers of their own: the box base's method
// only forwards to the box's object, whose class is asked on its own.
bool class_holds_subpatchers(const ruvclass *c)
{
    const messlist *m = ruv_dispatch_internal::fastmess(c, jp_syms().subpatcher);
    return m && m->fn && m->fn != reinterpret_cast<method>(jbox_subpatcher);
}

// An object of the class answers none of the messages the passes over the boxes send
// or ask ("loadbang", "aftersnapshotrestore", "freebang", "subpatcher"), whatever
// object it is. An object box answers "subpatcher" with its object only when that is
// a patcher, whose class answers "loadbang": its own answer keeps no box that its
// object's class does not keep.
bool class_silent(const ruvclass *c)
{
    using ruv_dispatch_internal::class_flags;
    if (!c || (class_flags(c) & CLASS_FLAG_OBJECT_METHODS)) return false;
    const JpSyms &s = jp_syms();
    return !class_answers(c, s.loadbang) && !class_answers(c, s.aftersnapshotrestore) &&
           !class_answers(c, s.freebang) && (c == s_jnewobj_class || !class_holds_subpatchers(c));
}

// The two classes that decide whether a box may answer: its own and its object's
// (null when it holds none; a box holding an object that is not live may answer,
// since the walk asks it then).
struct BoxClasses {
    ruvclass *box = nullptr;
    ruvclass *inner = nullptr;
    bool may_answer = false;
};

BoxClasses classes_of(object *box)
{
    using ruv_dispatch_internal::class_of;
    BoxClasses k;
    k.box = class_of(box);
    object *o = box_object(box);
    if (o) {
        if (!object_live(o)) {
            k.may_answer = true;
            return k;
        }
        k.inner = class_of(o);
    }
    return k;
}

// The classes of silent still answer neither message after code changed some class:
// the record holds again at the count of changes now. False when a class of it was
// freed (it is not read then) or now answers.
bool still_silent(LoadListeners &l)
{
    const uint64_t now = changes_now();
    if (l.changes == now) return true;
    if (l.freed != g_classes_freed.load(std::memory_order_acquire)) return false;
    if (!l.silent.all_of([](const void *c) { return class_silent(static_cast<const ruvclass *>(c)); }))
        return false;
    l.changes = now;
    return true;
}

// Notes what a box answers, for a record that is sure: kept when it may answer, else
// its classes join the silent ones. The last classes found silent are not asked again.
class Examiner {
public:
    void note(LoadListeners &l, object *box, const BoxClasses &k)
    {
        if (k.may_answer || !silent(l, k.box) || (k.inner && !silent(l, k.inner))) {
            // A box the record could not keep leaves it unsure: the passes then read every box.
            if (!l.boxes.insert(box)) l.sure = false;
        }
    }

private:
    bool silent(LoadListeners &l, ruvclass *c)
    {
        if (c == last_[0] || c == last_[1]) return true;
        if (!l.silent.contains(c)) {
            if (!class_silent(c)) return false;
            l.silent.insert(c);
        }
        last_[1] = last_[0];
        last_[0] = c;
        return true;
    }
    ruvclass *last_[2] = {nullptr, nullptr};
};

// The patcher's record tells which boxes may answer: every box was looked at and the
// classes of those that answer nothing still do not.
bool record_holds(jpatcher *x)
{
    LoadListeners *l = x->loadlisteners;
    return l && l->sure && l->unexamined == 0 && still_silent(*l);
}

// Whether a walk that reads only the boxes that may answer passes over this one. Such
// a walk reads every box once code it called has run.
bool passed_over(jpatcher *x, bool known, bool ran, object *box)
{
    return known && !ran && !x->loadlisteners->boxes.contains(box);
}

// The record begun afresh, by a walk over every box that found what each answers.
void begin_record(LoadListeners &l, uint64_t changes)
{
    l.boxes.clear();
    l.silent.clear();
    l.changes = changes;
    l.freed = g_classes_freed.load(std::memory_order_acquire);
    l.sure = true;
}

// The load-time groups, heard in this order: presets, every other box, then the
// boxes that start a patch's work.
enum class LoadGroup : unsigned char { preset, plain, starter };

LoadGroup group_of(symbol *c)
{
    const JpSyms &s = jp_syms();
    if (c == s.preset) return LoadGroup::preset;
    if (c == s.loadbang || c == s.loadmess || c == s.patcherargs) return LoadGroup::starter;
    return LoadGroup::plain;
}

// The load-time passes. Each pass sends to the boxes as they are when it starts,
// newest first, looking at each box at its turn. While no code runs, nothing a pass
// looks at changes: so one walk finds, once for every box, whether it is valid, its
// group and the methods it would be sent, and the passes send to the few that have
// any. Once code runs (a method sent, or a notification that reaches more than the
// patcher's own notify, which leaves the load-time ones alone), the rest of the pass
// looks at each box again at its turn, and the next pass walks afresh.
class LoadPasses {
public:
    explicit LoadPasses(jpatcher *x) : x_(x) {}

    void send(LoadGroup group)
    {
        if (stale_) walk();
        for (const Due &d : due_) {
            if (d.group != group || !d.loadbang) continue;
            reinterpret_cast<void (*)(object *)>(d.loadbang)(d.loadbang_to);
            finish(group, d.at + 1);
            return;
        }
    }

    void send_restored()
    {
        if (stale_) walk();
        for (const Due &d : due_) {
            if (!d.restored) continue;
            reinterpret_cast<void (*)(object *)>(d.restored)(d.restored_to);
            finish_restored(d.at + 1);
            return;
        }
    }

    // Before each notification of the patcher between the passes.
    void notifying()
    {
        if (!ruv_registry::notify_reaches_only_itself(reinterpret_cast<object *>(x_))) stale_ = true;
    }

private:
    struct Due {
        size_t at;  // in the walk's boxes
        LoadGroup group;
        method loadbang;
        object *loadbang_to;
        method restored;
        object *restored_to;
    };

    void walk()
    {
        stale_ = false;
        due_.clear();
        LoadListeners *l = x_->loadlisteners;
        // Only the boxes kept are read while the record holds; else every box is, and
        // the record is begun again from what each answers.
        const bool known = record_holds(x_);
        if (known && l->boxes.empty()) {
            boxes_.clear();
            return;
        }
        if (!known && l) begin_record(*l, changes_now());
        Examiner examiner;
        boxes_ = newest_first(x_->boxes);
        BoxMethods loadbang(jp_syms().loadbang), restored(jp_syms().aftersnapshotrestore);
        for (size_t i = 0; i < boxes_.size(); ++i) {
            object *box = boxes_[i];
            if (known) {
                if (l->boxes.contains(box)) look_at(i, loadbang, restored);
                continue;
            }
            if (!look_at(i, loadbang, restored) || !l) continue;
            // A box not yet looked at is noted when it becomes ready.
            if (!(reinterpret_cast<jbox *>(box)->state & kJboxStateUnexamined))
                examiner.note(*l, box, classes_of(box));
        }
    }

    // What the box at i of the walk is due; false for a box that is not valid.
    bool look_at(size_t i, BoxMethods &loadbang, BoxMethods &restored)
    {
        object *box = boxes_[i];
        if (!jbox_valid(box)) return false;
        Due d{i, group_of(class_of_box(box)), loadbang.box.of_live(box), box, nullptr, nullptr};
        object *o = box_object(box);
        const bool live = o && object_live(o);
        if (!d.loadbang && live) {
            d.loadbang = loadbang.inner.of_live(o);
            d.loadbang_to = o;
        }
        d.restored = restored.box.of_live(box);
        d.restored_to = box;
        if (!d.restored && o) {
            d.restored = live ? restored.inner.of_live(o) : restored.inner.of(o);
            d.restored_to = o;
        }
        if (d.loadbang || d.restored) due_.push_back(d);
        return true;
    }

    // The rest of a loadbang pass after a method ran, each box looked at at its turn.
    void finish(LoadGroup group, size_t from)
    {
        stale_ = true;
        BoxMethods methods(jp_syms().loadbang);
        for (size_t i = from; i < boxes_.size(); ++i) {
            object *box = boxes_[i];
            if (jbox_valid(box) && group_of(class_of_box(box)) == group) send_loadbang(methods, box);
        }
    }

    void finish_restored(size_t from)
    {
        stale_ = true;
        BoxMethods restored(jp_syms().aftersnapshotrestore);
        for (size_t i = from; i < boxes_.size(); ++i) {
            object *box = boxes_[i];
            if (!jbox_valid(box)) continue;
            if (method m = restored.box.of_live(box)) {
                restored.run(m, box);
            } else if (object *o = box_object(box)) {
                if (method mo = restored.inner.of(o)) restored.run(mo, o);
            }
        }
    }

    jpatcher *x_;
    bool stale_ = true;
    ObjectList boxes_;
    std::vector<Due> due_;
};

}  // namespace

LoadListeners *jpatcher_loadlisteners_new()
{
    auto *l = new LoadListeners();
    // Classes freed before the patcher was made hold none of its boxes.
    l->freed = g_classes_freed.load(std::memory_order_acquire);
    return l;
}

void jpatcher_loadlisteners_linked(jpatcher *x, object *box)
{
    LoadListeners *l = x->loadlisteners;
    if (!l) return;
    auto *b = reinterpret_cast<jbox *>(box);
    if (b->state & kJboxStateUnexamined) return;
    b->state |= kJboxStateUnexamined;
    ++l->unexamined;
}

void jpatcher_loadlisteners_unlinked(jpatcher *x, object *box)
{
    LoadListeners *l = x->loadlisteners;
    if (!l) return;
    auto *b = reinterpret_cast<jbox *>(box);
    if (b->state & kJboxStateUnexamined) {
        b->state &= ~kJboxStateUnexamined;
        --l->unexamined;
    }
    l->boxes.erase(box);
}

void jpatcher_loadlisteners_ready(jbox *b)
{
    b->state &= ~kJboxStateUnexamined;
    jpatcher *x = b->patcher;
    LoadListeners *l = x ? x->loadlisteners : nullptr;
    if (!l) return;
    --l->unexamined;
    if (!l->sure) return;
    if (!still_silent(*l)) {
        l->sure = false;
        return;
    }
    Examiner examiner;
    examiner.note(*l, reinterpret_cast<object *>(b), classes_of(reinterpret_cast<object *>(b)));
}

void jpatcher_loadlisteners_objectset(jbox *b)
{
    // A box not yet looked at is looked at with its object when it becomes ready.
    if (b->state & kJboxStateUnexamined) return;
    jpatcher *x = b->patcher;
    if (!x || !jpatcher_valid(x) || x->listsbusy || !x->loadlisteners) return;
    if (x->loadlisteners->sure && !x->loadlisteners->boxes.insert(b)) x->loadlisteners->sure = false;
}

void jpatcher_loadlisteners_classfreed()
{
    g_classes_freed.fetch_add(1, std::memory_order_acq_rel);
}

void jpatcher_loadbang(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    const JpSyms &s = jp_syms();
    const long serial = jpatcher_eventserial();
    if (x->loadbang_serial == serial) return;
    x->loadbang_serial = serial;

    object_notify(x, s.loadbang_start, nullptr);
    object_notify(x, s.loadbang_parameter, nullptr);
    object_notify(x, s.loadbang_vudoz, nullptr);

    LoadPasses passes(x);
    passes.send(LoadGroup::preset);
    passes.notifying();
    object_notify(x, s.loadbang_internal, nullptr);
    passes.send(LoadGroup::plain);
    passes.notifying();
    object_notify(x, s.loadbang_loadbang, nullptr);
    passes.send(LoadGroup::starter);
    passes.notifying();
    object_notify(x, s.loadbang_end, nullptr);

    // The snapshot list restores its current snapshot once, and the patcher then tells
    // its boxes that the restore is over; without a snapshot to restore they are told
    // here.
    if (auto restore = patcher_hooks().snapshots_initial_restore;
        restore && restore(reinterpret_cast<object *>(x)))
        return;
    passes.notifying();
    object_notify(x, s.aftersnapshotrestore, nullptr);
    passes.send_restored();
}

void jpatcher_aftersnapshotrestore(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    LoadPasses passes(x);
    passes.notifying();
    object_notify(x, jp_syms().aftersnapshotrestore, nullptr);
    passes.send_restored();
}

void jpatcher_closebang(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    const JpSyms &s = jp_syms();
    for (object *box : newest_first(x->boxes)) {
        if (!jbox_valid(box)) continue;
        object *o = box_object(box);
        if (!o || object_isnogood(o)) continue;
        if (zgetfn(o, s.subpatcher)) continue;
        if (method m = zgetfn(o, s.closebang))
            reinterpret_cast<void (*)(object *, symbol *)>(m)(o, s.closebang);
    }
}

namespace {

long freebang_one(jpatcher *p, void *)
{
    const JpSyms &s = jp_syms();
    const bool known = record_holds(p);
    if (known && p->loadlisteners->boxes.empty()) return 0;
    bool ran = false;
    for (object *box : newest_first(p->boxes)) {
        if (passed_over(p, known, ran, box) || !jbox_valid(box)) continue;
        object *o = box_object(box);
        object *target = o && !object_isnogood(o) ? o : box;
        if (method m = zgetfn(target, s.freebang)) {
            ran = true;
            reinterpret_cast<void (*)(object *)>(m)(target);
        }
    }
    return 0;
}

}  // namespace

void jpatcher_freebang(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    for (jpatcher *p = jpatcher_getparentpatcher(x); p; p = jpatcher_getparentpatcher(p))
        if (p->freed) return;
    long result = 0;
    jpatcher_traverse_flags(x, freebang_one, nullptr, &result, JPATCHER_TRAVERSE_CHILDRENFIRST);
}

// ---- walking boxes -----------------------------------------------------------------------

jpatcher *jpatcher_iterate(jpatcher *x, jpatcher_iterate_fn fn, void *data, long flags, object **stoppedat)
{
    if (stoppedat) *stoppedat = nullptr;
    if (!jpatcher_valid(x) || !fn) return nullptr;
    if ((flags & JPATCHER_ITERATE_SELF) && fn(data, reinterpret_cast<object *>(x))) return x;
    for (object *box : newest_first(x->boxes)) {
        if (!jbox_valid(box)) continue;
        object *o = box_object(box);
        object *item = nullptr;
        if (flags & JPATCHER_ITERATE_BOXES)
            item = box;
        else if (o)
            item = o;
        else if (!(flags & JPATCHER_ITERATE_SKIPEMPTY))
            item = box;
        if (item && fn(data, item)) {
            if (stoppedat) *stoppedat = box;
            return nullptr;
        }
        if (!(flags & JPATCHER_ITERATE_SUBPATCHERS)) continue;
        long index = 0;
        while (jpatcher *sub = object_subpatcher(subpatcher_holder(box), &index, data)) {
            if ((flags & JPATCHER_ITERATE_BOXNAMESPACE) && sub->classnamespace != jp_syms().box) continue;
            object *inner = nullptr;
            jpatcher_iterate(sub, fn, data, flags & ~JPATCHER_ITERATE_SELF, &inner);
            if (inner) {
                if (stoppedat) *stoppedat = box;
                return nullptr;
            }
        }
    }
    return nullptr;
}

// ---- walking patchers ----------------------------------------------------------------------

namespace {

// Answers true when the walk stops.
bool traverse(jpatcher *x, jpatcher_traverse_fn fn, void *data, long *result, long flags, int depth)
{
    // A bound on nesting keeps a patcher that holds itself from recursing forever.
    if (depth > 10000) return false;
    const bool childrenfirst = flags & JPATCHER_TRAVERSE_CHILDRENFIRST;
    const bool known = record_holds(x);
    if (known && x->loadlisteners->boxes.empty()) return false;
    bool ran = false;
    for (object *box : newest_first(x->boxes)) {
        if (passed_over(x, known, ran, box) || !jbox_valid(box)) continue;
        object *o = subpatcher_holder(box);
        if (!o || object_isnogood(o)) continue;
        long index = 0;
        while (jpatcher *sub = object_subpatcher(o, &index, nullptr)) {
            ran = true;
            if ((flags & JPATCHER_TRAVERSE_SKIPFILES) && sub->path) continue;
            if (!childrenfirst) {
                long r = fn(sub, data);
                if (r) {
                    if (flags & JPATCHER_TRAVERSE_SKIPCHILDREN) continue;
                    if (result) *result = r;
                    return true;
                }
                if (traverse(sub, fn, data, result, flags, depth + 1)) return true;
            } else {
                if (traverse(sub, fn, data, result, flags, depth + 1)) return true;
                long r = fn(sub, data);
                if (r) {
                    if (result) *result = r;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

void jpatcher_traverse_flags(jpatcher *x, jpatcher_traverse_fn fn, void *data, long *result, long flags)
{
    if (result) *result = 0;
    if (!jpatcher_valid(x) || !fn) return;
    const bool childrenfirst = flags & JPATCHER_TRAVERSE_CHILDRENFIRST;
    if (!childrenfirst) {
        long r = fn(x, data);
        if (r) {
            if (result) *result = r;
            return;
        }
    }
    if (traverse(x, fn, data, result, flags, 0)) return;
    if (childrenfirst) {
        long r = fn(x, data);
        if (r && result) *result = r;
    }
}

void jpatcher_traverse(jpatcher *x, jpatcher_traverse_fn fn, void *data, long *result)
{
    jpatcher_traverse_flags(x, fn, data, result, 0);
}

void jpatcher_traverseclear(jpatcher *x)
{
    long result = 0;
    jpatcher_traverse(
        x,
        [](jpatcher *p, void *) -> long {
            p->visited = 0;
            return 0;
        },
        nullptr, &result);
}

void jpatcher_notifypreview(jpatcher *x, long value)
{
    static symbol *notifypreview = gensym("notifypreview");
    struct Data {
        long value;
    } data{value};
    jpatcher_iterate(
        x,
        [](void *d, object *o) -> long {
            if (method m = zgetfn(o, notifypreview))
                reinterpret_cast<void (*)(object *, long)>(m)(o, static_cast<Data *>(d)->value);
            return 0;
        },
        &data, JPATCHER_ITERATE_SUBPATCHERS | JPATCHER_ITERATE_SKIPEMPTY, nullptr);
}

namespace {

// "traverseunique": the function runs once on every patcher of a tree that the
// visited table (pointer keys) has not seen, stopping at the first non-zero answer.
using UniqueFn = long (*)(jpatcher *p, void *arg);

void jpatcher_traverseunique(jpatcher *x, UniqueFn fn, void *arg, hashtab *visited, long *stop)
{
    if (!jpatcher_valid(x) || !fn || !visited || !stop) return;
    symbol *key = reinterpret_cast<symbol *>(x);
    atom_long seen = 0;
    if (hashtab_lookuplong(visited, key, &seen) == RUV_ERR_NONE) return;
    *stop = fn(x, arg);
    hashtab_storelong(visited, key, 1);
    if (*stop) return;
    for (object *box : newest_first(x->boxes)) {
        if (!jbox_valid(box)) continue;
        object *o = subpatcher_holder(box);
        if (!o || object_isnogood(o)) continue;
        long index = 0;
        while (jpatcher *sub = object_subpatcher(o, &index, nullptr)) {
            jpatcher_traverseunique(sub, fn, arg, visited, stop);
            if (*stop) return;
        }
    }
}

}  // namespace

void jpatcher_register_loadbang_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_traverseunique), "traverseunique", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_notifypreview), "notifypreview", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_loadbang_method), "loadbang", 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_closebang_method), "closebang", 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_iterate), "iterate", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_traverse), "traverse", atomtype_cant, 0);
}

namespace {

long loadbang_one(jpatcher *p, void *)
{
    object_method(p, gensym("loadbang"));
    return 0;
}

}  // namespace

// A patcher made outside a document's load (a new one, a pasted one) has its load
// bangs sent at once, innermost patchers first.
void loadbang_patcher(object *patcher)
{
    if (!patcher || object_isnogood(patcher)) return;
    long result = 0;
    jpatcher_traverse_flags(reinterpret_cast<jpatcher *>(patcher), loadbang_one, nullptr, &result,
                            JPATCHER_TRAVERSE_CHILDRENFIRST);
}
