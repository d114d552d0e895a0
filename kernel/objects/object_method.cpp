// Native-argument calls: object_method with its typed forms, the method getters of
// the object_getmethod family, per-object methods, super and this calls, the
// value protocol ("getvalueof", "setvalueof") and the binding to the entry points
// of the outside video library.
//
// The class whose methods are running on an object during super calls is kept
// per thread, as a fixed stack of (object, class) frames: a super call pushes a
// frame for the duration of the call, so nested super and this calls on the same
// object see the class one level up, other threads calling the same object are
// not disturbed, and nothing is left behind on the object when the call returns.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "kernel/objects/answers.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/sched/thread_scratch.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/core.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Services of later layers, reached when they are linked in: the object inside an
// object box, and copying a table of sticky attributes onto a new method object.
extern "C" object *jbox_get_object(object *box) __attribute__((weak));
extern "C" ruv_err object_attrhash_apply(object *x, hashtab *table) __attribute__((weak));

namespace {

using ruv_dispatch_internal::class_flags;
using ruv_dispatch_internal::class_of;
using ruv_dispatch_internal::fn_cast;
using ruv_dispatch_internal::live;
using ruv_dispatch_internal::name_of;
using ruv_dispatch_internal::own_entry_to_call;

struct Symbols {
    symbol *free = gensym("free");
    symbol *decorator = gensym("decorator");
    symbol *getvalueof = gensym("getvalueof");
    symbol *setvalueof = gensym("setvalueof");
    symbol *getvalueof_ext = gensym("getvalueof_ext");
    symbol *setvalueof_ext = gensym("setvalueof_ext");
    symbol *attr_modified = gensym("attr_modified");
    symbol *newobj = gensym("newobj");
    symbol *tazzle = gensym("tazzle");
    symbol *methods = gensym("methods");
    symbol *sticky_method = gensym("sticky_method");
};

const Symbols &syms()
{
    static const Symbols s;
    return s;
}

inline uint32_t kind_of(const object *x)
{
    // The record just before the method list (index -1) carries the kind in the first four bytes
    // of its types, which memcpy reads without any need for alignment. x->mlist must not be null;
    // the callers test it.
    uint32_t kind;
    __builtin_memcpy(&kind, x->mlist[-1].types, sizeof kind);
    return kind;
}

inline bool attributes_allowed(const ruvclass *c)
{
    return c && !(class_flags(c) & CLASS_FLAG_NOATTRIBUTES);
}

method as_method(void *(*f)(void))
{
    return fn_cast<method>(f);
}
method method_false_fn()
{
    return fn_cast<method>(method_false);
}

using Call8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *);
using AttrCall8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *, void *);
using DecoratorFn = object *(*)(void *, symbol *);
using TzlMethodFn = void *(*)(void *, symbol *, void *, void *, void *, void *, void *, void *, void *,
                              void *);
using TzlGetMethodFn = method (*)(void *, symbol *);
using TypedFn = void *(*)(void *, symbol *, long, atom *);
using TypedResultFn = void *(*)(void *, symbol *, long, atom *, atom *);

// Longest chain of decorators and object boxes a call follows before giving up,
// so a reference cycle ends instead of recursing for ever.
constexpr int kMaxForwarding = 64;

// ---- video library binding ---------------------------------------------

constexpr const char *kTzlNames[TZL_ENTRY_COUNT] = {
    "exp_tzl_object_method",
    "exp_tzl_object_getmethod",
    "exp_tzl_object_findregistered",
    "exp_ruv_tzl_obex_tzlob_get",
    "exp_ruv_tzl_method_is_attr",
    "exp_ruv_tzl_method_is_undocumented",
    "exp_ruv_tzl_method_is_groupreference",
    "exp_ruv_tzl_obex_attrlist_get",
    "exp_tzl_mop_ioproc_tosym",
    "exp_ruv_tzl_classex_get",
    "exp_ruv_defer_method",
    "exp_ruv_tzl_usurp_method",
};

std::atomic<bool> g_tzl_bound{false};
std::atomic<method> g_tzl_entries[TZL_ENTRY_COUNT];

// Binds all entries or none: the methods are collected in found and published only when each name
// has resolved. The release store of the flag pairs with the acquire load at the top, so a thread
// that reads true also sees the entries. A failure is not remembered, and the next call tries
// again, so the engine may appear later.
bool tzl_bind()
{
    if (g_tzl_bound.load(std::memory_order_acquire)) return true;
    void *engine = syms().tazzle->thing;
    if (!engine || object_isnogood(engine)) return false;
    auto *e = static_cast<object *>(engine);
    method found[TZL_ENTRY_COUNT];
    // Index i ties kTzlNames to the TZL_ENTRY_ constants, so the two must keep the same order.
    for (int i = 0; i < TZL_ENTRY_COUNT; ++i) {
        messlist *m = own_entry_to_call(e, class_of(e), gensym(kTzlNames[i]));
        if (!m || !m->fn) return false;
        found[i] = m->fn;
    }
    for (int i = 0; i < TZL_ENTRY_COUNT; ++i) g_tzl_entries[i].store(found[i], std::memory_order_relaxed);
    g_tzl_bound.store(true, std::memory_order_release);
    return true;
}

// ---- class stack of super calls ------------------------------------------

struct ClassFrame {
    const void *object;
    ruvclass *cls;
};

// Super calls nest no deeper than this on one thread; the frames are made on the
// thread's first super call and need no allocation after it.
constexpr int kMaxSuperDepth = 256;

// Number of frames in use, and so the index of the next free one.
thread_local int t_class_depth = 0;

ClassFrame *class_stack()
{
    return ruv_thread::scratch<ClassFrame, ClassFrame, kMaxSuperDepth>();
}

ruvclass *current_class(object *x)
{
    if (t_class_depth == 0) return class_of(x);
    const ClassFrame *frames = class_stack();
    // Newest first, so that the innermost super call on x decides. Frames of other objects in
    // between are passed over.
    for (int i = t_class_depth - 1; i >= 0; --i)
        if (frames[i].object == x) return frames[i].cls;
    return class_of(x);
}

messlist *method_object_entry(ruvclass *c, symbol *selector)
{
    object *mo = c ? class_getmethod_object(c, selector) : nullptr;
    if (!mo) return nullptr;
    messlist *m = &reinterpret_cast<method_object *>(mo)->entry;
    return m->fn ? m : nullptr;
}

// ---- per-object methods ---------------------------------------------------

hashtab *own_methods(object *x)
{
    object *table = nullptr;
    if (object_obex_lookup(x, syms().methods, &table) != RUV_ERR_NONE) return nullptr;
    return reinterpret_cast<hashtab *>(table);
}

ruv_err remove_own_method(void *vx, symbol *selector, bool free_it)
{
    auto *x = static_cast<object *>(vx);
    if (!selector || object_isnogood(x)) return RUV_ERR_INVALID_PTR;
    hashtab *table = own_methods(x);
    void *mo = nullptr;
    if (!table || hashtab_lookup(table, selector, &mo) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    // Deleting frees the method object with its entry; chucking takes the entry out and leaves the
    // object to the caller.
    return free_it ? hashtab_delete(table, selector) : hashtab_chuckkey(table, selector);
}

// ---- the call ---------------------------------------------------------------

void *call8(method fn, void *r, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7,
            void *a8)
{
    return fn_cast<Call8>(fn)(r, a1, a2, a3, a4, a5, a6, a7, a8);
}

object *decorated(object *r, ruvclass *c, symbol *selector)
{
    // The decorator is asked which object should get the selector. Null means either no decorator
    // or no target; callers that must tell them apart look the entry up first.
    messlist *d = own_entry_to_call(r, c, syms().decorator);
    if (!d || !d->fn) return nullptr;
    return fn_cast<DecoratorFn>(d->fn)(r, selector);
}

// object_method_typedfun for a receiver known to be live.
long typedfun_live(object *x, messlist *entry, symbol *selector, long argc, atom *argv, atom *result)
{
    // Cleared before any return, so that a caller that gets -1 can still read result as an empty
    // atom.
    if (result) {
        result->type = atomtype_none;
        result->value.v_long = 0;
    }
    if (!entry || !entry->fn) return -1;
    if (argc < 0 || !argv) argc = 0;
    const int t = static_cast<unsigned char>(entry->types[0]);
    // These take the selector and the atoms as they are. What the method returns is dropped, and
    // result stays empty.
    if (t == atomtype_gimme || (t >= 65 && t <= 68)) {
        fn_cast<TypedFn>(entry->fn)(x, selector, argc, argv);
        return 0;
    }
    if (t == atomtype_cant) return -1;
    if (t == atomtype_gimmeback) {
        // Such a method answers through result, so without one it is not called. Its own return
        // value becomes the error code.
        if (!result) return -1;
        return static_cast<long>(
            reinterpret_cast<intptr_t>(fn_cast<TypedResultFn>(entry->fn)(x, selector, argc, argv, result)));
    }
    ruv_dispatch_internal::call_live(x, entry, selector, argc, argv);
    return 0;
}

// Whether the first step of object_method on the live r finds something to call or
// an object to go on to: the same questions, in the same order, without the call.
bool may_answer(object *r, symbol *selector)
{
    // Must follow the first pass of object_method_imp step by step. A way of answering added there
    // and not here would make object_known_silent report silence for an object that answers.
    const Symbols &S = syms();
    const uint32_t kind = kind_of(r);
    // Counted as answering without a search. A needless yes costs only the shortcut, while a wrong
    // no would lose a message.
    if (kind == RUV_KIND_TZL || selector == S.free) return true;
    ruvclass *c = class_of(r);
    if (kind == RUV_KIND_OBEX) {
        if (c && c->mlist)
            if (messlist *m = own_entry_to_call(r, c, selector); m && m->fn) return true;
        if (attributes_allowed(c) && object_attr_method(r, selector, nullptr, nullptr)) return true;
        return own_entry_to_call(r, c, S.decorator) || selector == S.getvalueof;
    }
    if (messlist *m = own_entry_to_call(r, c, selector); m && m->fn) return true;
    return c && c->name == S.newobj && jbox_get_object;
}

// Receivers found to answer nothing for a selector, and the count of changes then.
// A receiver freed and another made at its address is of the same class and has had
// nothing added (either would move the count), so it answers as little.
struct Silent {
    const object *receiver;
    const ruvclass *cls;
    const symbol *selector;
    uint64_t changes;
};
constexpr unsigned kSilentMemo = 4;
thread_local Silent t_silent[kSilentMemo];
thread_local unsigned t_silent_next = 0;

// The method object_method's first hop calls straight (x's own entry or its class's),
// or null when it would do anything else there.
method direct_entry(object *r, ruvclass *c, symbol *selector)
{
    if (selector == syms().free) return nullptr;
    const uint32_t kind = kind_of(r);
    if (kind == RUV_KIND_TZL) return nullptr;
    if (kind == RUV_KIND_OBEX && !(c && c->mlist)) return nullptr;
    messlist *m = own_entry_to_call(r, c, selector);
    return m && m->fn ? m->fn : nullptr;
}

// Methods found by object_method_kept. As with the silent receivers, one freed and
// another made at its address with the same class and no change since answers alike.
struct Kept {
    const object *receiver;
    const ruvclass *cls;
    const symbol *selector;
    uint64_t changes;
    method fn;
};
constexpr unsigned kKeptMemo = 4;
thread_local Kept t_kept[kKeptMemo];
thread_local unsigned t_kept_next = 0;
// Index of the entry written last, where the next search starts. A hit does not move it.
thread_local unsigned t_kept_last = 0;

}  // namespace

// Counts changes to what objects answer; object_addattr and object_addmethod move it. Any new way
// of adding a method or attribute has to do the same, or both memos go on giving old answers.
std::atomic<uint64_t> ruv_answers::g_changes{0};

// False means only that silence is not established, as for a null selector or a dead object. A
// first search that finds nothing is remembered, say at count 7; the next call returns true from
// the memo. Once object_addmethod has moved the count, the entry no longer matches and x is
// searched again.
bool object_known_silent(object *x, symbol *selector)
{
    if (!selector || !live(x) || !x->mlist) return false;
    const ruvclass *c = class_of(x);
    // Read before the search: a change made while it runs leaves the memo stale.
    const uint64_t now = ruv_answers::g_changes.load(std::memory_order_acquire);
    for (const Silent &s : t_silent)
        if (s.receiver == x && s.selector == selector && s.cls == c && s.changes == now) return true;
    if (may_answer(x, selector)) return false;
    // Entries are overwritten in turn: the fifth goes to slot 4 % 4 = 0. The counter may wrap
    // without harm, as 4 divides its range.
    t_silent[t_silent_next++ % kSilentMemo] = {x, c, selector, now};
    return true;
}

// Null does not mean that x ignores the selector, only that an attribute, a decorator, a box, the
// video library or "free" may be involved and object_method has to decide.
method object_method_direct(object *x, symbol *selector)
{
    if (!selector || !live(x) || !x->mlist) return nullptr;
    return direct_entry(x, class_of(x), selector);
}

// The caller vouches that x is live: x->mlist is read without the test that object_method_direct
// makes. Only direct entries are remembered; all else goes through object_method_imp each time.
void *object_method_kept(object *x, symbol *selector, void *a1, void *a2, void *a3)
{
    if (selector && x->mlist) {
        ruvclass *c = class_of(x);
        // Read before the search: a change made while it runs leaves the memo stale.
        const uint64_t now = ruv_answers::g_changes.load(std::memory_order_acquire);
        // The entry found last first: one receiver sent to in a loop costs one test.
        for (unsigned i = 0; i < kKeptMemo; ++i) {
            // With t_kept_last at 2 the order is 2, 3, 0, 1.
            const Kept &k = t_kept[(t_kept_last + i) % kKeptMemo];
            if (k.receiver == x && k.selector == selector && k.cls == c && k.changes == now)
                return call8(k.fn, x, a1, a2, a3, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        if (method fn = direct_entry(x, c, selector)) {
            t_kept_last = t_kept_next++ % kKeptMemo;
            // Stored before the call, as the method may come back here and write to the memo
            // itself.
            t_kept[t_kept_last] = {x, c, selector, now, fn};
            return call8(fn, x, a1, a2, a3, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return object_method_imp(x, selector, a1, a2, a3, nullptr, nullptr, nullptr, nullptr, nullptr);
}

extern "C" {

long obex_tzl_init(void)
{
    return tzl_bind() ? 1 : 0;
}

const char *obex_tzl_entry_name(long which)
{
    return which < 0 || which >= TZL_ENTRY_COUNT ? nullptr : kTzlNames[which];
}

method obex_tzl_entry(long which)
{
    if (which < 0 || which >= TZL_ENTRY_COUNT || !tzl_bind()) return nullptr;
    return g_tzl_entries[which].load(std::memory_order_relaxed);
}

void *object_method_imp(void *x, symbol *selector, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                        void *a7, void *a8)
{
    if (!selector) {
        warn("trying to call NULL method");
        return nullptr;
    }
    const Symbols &S = syms();
    object *previous = nullptr;
    auto *r = static_cast<object *>(x);
    // One pass is one receiver: it answers and the call returns, or r becomes the decorator's
    // target or the object in the box and the same questions start again. The order for a
    // RUV_KIND_OBEX object is method, attribute, decorator, default getvalueof, so a method hides
    // an attribute accessor of the same selector.
    for (int hop = 0; hop < kMaxForwarding; ++hop) {
        if (!r || !live(r) || !r->mlist) break;
        const uint32_t kind = kind_of(r);
        if (kind == RUV_KIND_TZL && tzl_bind()) {
            auto fn = fn_cast<TzlMethodFn>(g_tzl_entries[TZL_ENTRY_OBJECT_METHOD].load());
            return fn(r, selector, a1, a2, a3, a4, a5, a6, a7, a8);
        }
        ruvclass *c = class_of(r);
        if (kind == RUV_KIND_OBEX) {
            // A class without a method list answers nothing by itself; it may still
            // have attributes or a decorator.
            messlist *m = nullptr;
            if (c && c->mlist) m = selector == S.free ? &g_mess_free : own_entry_to_call(r, c, selector);
            if (m && m->fn) return call8(m->fn, r, a1, a2, a3, a4, a5, a6, a7, a8);
            if (attributes_allowed(c)) {
                object *attribute = nullptr;
                long isget = 0;
                if (method f = object_attr_method(r, selector, &attribute, &isget)) {
                    // An accessor takes the attribute as its second argument, so the caller's
                    // words move up by one: a setter sent (ac, av) is called as (r, attribute, ac,
                    // av).
                    void *result = fn_cast<AttrCall8>(f)(r, attribute, a1, a2, a3, a4, a5, a6, a7, a8);
                    if (!isget) object_notify(r, S.attr_modified, attribute);
                    return result;
                }
            }
            if (own_entry_to_call(r, c, S.decorator)) {
                object *target = decorated(r, c, selector);
                if (!target) return nullptr;
                previous = r;
                r = target;
                continue;
            }
            // Reached only by an object with no getvalueof method, no such accessor and no
            // decorator. Both words are used as pointers, so both must be there.
            if (selector == S.getvalueof && a1 && a2)
                return reinterpret_cast<void *>(static_cast<intptr_t>(
                    object_getvalueof_default(r, static_cast<long *>(a1), static_cast<atom **>(a2))));
            return nullptr;
        }
        // Legacy objects.
        if (selector == S.free) {
            freeobject(r);
            return nullptr;
        }
        if (messlist *m = own_entry_to_call(r, c, selector); m && m->fn)
            return call8(m->fn, r, a1, a2, a3, a4, a5, a6, a7, a8);
        if (c && c->name == S.newobj && jbox_get_object) {
            object *inner = jbox_get_object(r);
            // previous stops a bounce between two objects. If an object's decorator names its own
            // box, r goes from the object to the box, whose inner object is previous, and the call
            // ends instead of going round again.
            if (inner && inner != previous) {
                previous = r;
                r = inner;
                continue;
            }
        }
        return nullptr;
    }
    // A live r here has used up all 64 passes and ends quietly; a null or dead one, at the start
    // or along the way, gets the warning.
    if (r && live(r) && r->mlist) return nullptr;  // forwarding chain too long
    warn("method %s called on invalid object", name_of(selector));
    return nullptr;
}

RUV_API void *object_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    void *a[8];
    for (auto &w : a) w = va_arg(ap, void *);
    va_end(ap);
    return object_method_imp(x, s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

long object_method_typedfun(void *vx, messlist *entry, symbol *selector, long argc, atom *argv, atom *result)
{
    auto *x = static_cast<object *>(vx);
    if (entry && entry->fn && !live(x)) {
        if (result) {
            result->type = atomtype_none;
            result->value.v_long = 0;
        }
        warn("method %s called on invalid object", name_of(selector));
        return -1;
    }
    return typedfun_live(x, entry, selector, argc, argv, result);
}

long object_method_typed(void *vx, symbol *selector, long argc, atom *argv, atom *result)
{
    if (argc < 0 || !argv) argc = 0;
    if (!selector) {
        // With no selector the atoms carry the message: {set, 3} sends "set" with one atom, {1, 2}
        // sends the list message with both, and no atoms at all is an error.
        if (argc == 0) return -1;
        if (argv[0].type == atomtype_sym && argv[0].value.v_sym) {
            selector = argv[0].value.v_sym;
            ++argv;
            --argc;
        } else {
            selector = ps_list;
        }
    }
    auto *x = static_cast<object *>(vx);
    if (!live(x)) {
        warn("method %s called on invalid object", name_of(selector));
        return -1;
    }
    return typedfun_live(x, ruv_dispatch_internal::lookup_live(x, selector, 0), selector, argc, argv, result);
}

method object_getmethod(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    // Here "no method" is method_false, not null, so callers compare with it as
    // object_getvalueof_ext does.
    if (!x || !live(x) || !x->mlist) return method_false_fn();
    const uint32_t kind = kind_of(x);
    ruvclass *c = class_of(x);
    if (kind == RUV_KIND_OBEX) {
        if (c && ruv_dispatch_internal::method_list(c) && selector != syms().free) {
            if (messlist *m = own_entry_to_call(x, c, selector); m && m->fn) return m->fn;
        }
        method fn = class_method(c, selector);
        if (fn && fn != method_false_fn()) return fn;
        // An accessor found here expects the attribute as its second argument, so it cannot be
        // called like an ordinary method.
        if (attributes_allowed(c))
            if (method a = object_attr_method(x, selector, nullptr, nullptr)) return a;
        return method_false_fn();
    }
    if (kind == RUV_KIND_TZL && tzl_bind()) {
        auto fn = fn_cast<TzlGetMethodFn>(g_tzl_entries[TZL_ENTRY_OBJECT_GETMETHOD].load());
        method m = fn(x, selector);
        return m ? m : method_false_fn();
    }
    if (selector == syms().free) return fn_cast<method>(freeobject);
    method fn = zgetfn(x, selector);
    return fn ? fn : method_false_fn();
}

method object_method_direct_getmethod(void *vx, symbol *selector)
{
    // A miss is nullfn here, where object_getmethod gives method_false; the two must not be mixed
    // in comparisons.
    const method none = as_method(nullfn);
    if (!selector) {
        warn("trying to call NULL method");
        return none;
    }
    auto *x = static_cast<object *>(vx);
    if (!x || !live(x) || !x->mlist) {
        warn("method %s called on invalid object", name_of(selector));
        return none;
    }
    if (kind_of(x) != RUV_KIND_OBEX) return egetfn(x, selector);
    ruvclass *c = class_of(x);
    messlist *m = nullptr;
    if (c && c->mlist) m = selector == syms().free ? &g_mess_free : own_entry_to_call(x, c, selector);
    if (m && m->fn) return m->fn;
    if (attributes_allowed(c) && object_attr_method(x, selector, nullptr, nullptr)) {
        warn("not allowed to get attr method %s with object_method_get", name_of(selector));
        return none;
    }
    if (own_entry_to_call(x, c, syms().decorator)) {
        // The method found belongs to the target, not to x. object_method_direct_getobject gives
        // the object it must be called on.
        object *target = decorated(x, c, selector);
        return target ? egetfn(target, selector) : none;
    }
    if (selector == syms().getvalueof)
        warn("not allowed to get getvalueof method %s with object_method_get", name_of(selector));
    return none;
}

void *object_method_direct_getobject(void *vx, symbol *selector)
{
    auto *x = static_cast<object *>(vx);
    if (!x || !selector || !live(x) || !x->mlist || kind_of(x) != RUV_KIND_OBEX) return x;
    ruvclass *c = class_of(x);
    if (messlist *m = own_entry_to_call(x, c, selector); m && m->fn) return x;
    if (attributes_allowed(c) && object_attr_method(x, selector, nullptr, nullptr)) return x;
    // x itself is the answer in each case but one: x has no method or accessor for the selector
    // and its decorator names a target. A single decorator is followed, not a chain.
    if (!own_entry_to_call(x, c, syms().decorator)) return x;
    object *target = decorated(x, c, selector);
    return target ? target : x;
}

ruv_err object_addmethod(void *vx, method fn, const char *name, ...)
{
    auto *x = static_cast<object *>(vx);
    if (!fn || !name || object_isnogood(x) || !x->mlist) return RUV_ERR_INVALID_PTR;
    ruvclass *c = class_of(x);
    if (!c) return RUV_ERR_INVALID_PTR;

    messlist entry{};
    entry.sel = gensym(name);
    entry.fn = fn;
    va_list ap;
    va_start(ap, name);
    // The types end at a 0 and at most CLASS_METHOD_MAXTYPES are read, so a full list needs no
    // closing 0. entry starts zeroed, which leaves the unused places 0.
    for (int i = 0; i < CLASS_METHOD_MAXTYPES; ++i) {
        const int t = va_arg(ap, int);
        if (t == 0) break;
        entry.types[i] = static_cast<char>(t);
    }
    va_end(ap);

    // Set on the class, so it speaks for all its objects once one has a method of its own. The
    // atomic OR keeps other bits that change at the same time.
    __atomic_fetch_or(&c->flags, static_cast<int64_t>(CLASS_FLAG_OBJECT_METHODS), __ATOMIC_RELEASE);

    object *mo = method_object_new_messlist(&entry);
    if (!mo) return RUV_ERR_NONE;
    object *sticky = nullptr;
    // The weak function may be null, and the sticky attributes are optional. They are cloned onto
    // the method object, so the sticky table stays whole for the next method.
    if (object_attrhash_apply && object_obex_lookup(x, syms().sticky_method, &sticky) == RUV_ERR_NONE &&
        sticky)
        object_attrhash_apply(mo, reinterpret_cast<hashtab *>(sticky));

    hashtab *table = own_methods(x);
    if (!table) {
        table = hashtab_new(7);
        if (!table ||
            object_obex_store(x, syms().methods, reinterpret_cast<object *>(table)) != RUV_ERR_NONE) {
            if (table) object_free(table);
            object_free(mo);
            return RUV_ERR_OUT_OF_MEMORY;
        }
    }
    if (hashtab_store(table, entry.sel, mo) != RUV_ERR_NONE) {
        object_free(mo);
        return RUV_ERR_OUT_OF_MEMORY;
    }
    ruv_answers::changed();
    return RUV_ERR_NONE;
}

ruv_err object_deletemethod(void *x, symbol *selector)
{
    return remove_own_method(x, selector, true);
}

ruv_err object_chuckmethod(void *x, symbol *selector)
{
    return remove_own_method(x, selector, false);
}

void *object_super_method_imp(void *vx, symbol *selector, void *a1, void *a2, void *a3, void *a4, void *a5,
                              void *a6, void *a7, void *a8)
{
    auto *x = static_cast<object *>(vx);
    if (!selector || object_isnogood(x) || !x->mlist) {
        warn("method %s called on invalid object", name_of(selector));
        return nullptr;
    }
    // Starts from the class whose method is running, not from the class of x. With C derived from
    // B and B from A, a super call from C's method runs B's; from there current_class finds the
    // frame {x, B} and a further super call runs A's. Taking the class of x each time would call
    // B's method for ever.
    ruvclass *current = current_class(x);
    ruvclass *super = current ? current->superclass : nullptr;
    messlist *m = method_object_entry(super, selector);
    if (!m) {
        object_error(x, "object_super_method: no super class or method for %s", name_of(selector));
        return nullptr;
    }
    if (t_class_depth == kMaxSuperDepth) {
        object_error(x, "object_super_method: calls nested too deeply for %s", name_of(selector));
        return nullptr;
    }
    class_stack()[t_class_depth++] = {x, super};
    void *result = call8(m->fn, x, a1, a2, a3, a4, a5, a6, a7, a8);
    // The frame must go as soon as the method returns, or later calls on x would start from super.
    --t_class_depth;
    return result;
}

void *object_this_method_imp(void *vx, symbol *selector, void *a1, void *a2, void *a3, void *a4, void *a5,
                             void *a6, void *a7, void *a8)
{
    auto *x = static_cast<object *>(vx);
    if (!selector || object_isnogood(x) || !x->mlist) {
        warn("method %s called on invalid object", name_of(selector));
        return nullptr;
    }
    // Looks in the class now running and pushes no frame, as the class does not change. While B's
    // method runs by a super call on an object of C, this finds B's method and not the one C has
    // in its place.
    messlist *m = method_object_entry(current_class(x), selector);
    if (!m) {
        object_error(x, "object_this_method: no method for %s", name_of(selector));
        return nullptr;
    }
    return call8(m->fn, x, a1, a2, a3, a4, a5, a6, a7, a8);
}

RUV_API void *object_super_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    void *a[8];
    for (auto &w : a) w = va_arg(ap, void *);
    va_end(ap);
    return object_super_method_imp(x, s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

RUV_API void *object_this_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    void *a[8];
    for (auto &w : a) w = va_arg(ap, void *);
    va_end(ap);
    return object_this_method_imp(x, s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

ruv_err object_getvalueof_default(void *x, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // The caller's first atom is reused when *ac and *av are both set; otherwise one is allocated,
    // and the caller frees it.
    if (*ac == 0 || !*av) {
        auto *a = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom))));
        if (!a) return RUV_ERR_OUT_OF_MEMORY;
        *av = a;
    }
    symbol *cls = object_classname(x);
    char text[512];
    // An object of class "slider" answers the symbol "object (slider)"; snprintf cuts a longer
    // text at 511 characters.
    std::snprintf(text, sizeof text, "object (%s)", cls && cls->name ? cls->name : ps_->name);
    *ac = 1;
    atom_setsym(*av, gensym(text));
    return RUV_ERR_NONE;
}

ruv_err object_getvalueof(void *x, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // Goes through the ordinary dispatch, whose last step is object_getvalueof_default. The
    // method's return word is narrowed back to an error code.
    return static_cast<ruv_err>(reinterpret_cast<intptr_t>(object_method(x, syms().getvalueof, ac, av)));
}

ruv_err object_setvalueof(void *x, long ac, atom *av)
{
    if (!av) return RUV_ERR_INVALID_PTR;
    auto r = static_cast<ruv_err>(reinterpret_cast<intptr_t>(object_method(x, syms().setvalueof, ac, av)));
    // Sent whatever the method returned, and after it, so that listeners read the new value.
    object_notify(x, syms().setvalueof, nullptr);
    return r;
}

ruv_err object_getvalueof_ext(void *x, long *ac, atom **av, void *ext)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    const Symbols &S = syms();
    // The extended method is used only when there is one; otherwise the plain message goes out and
    // ext is dropped.
    void *r = object_getmethod(x, S.getvalueof_ext) != method_false_fn()
                  ? object_method(x, S.getvalueof_ext, ac, av, ext)
                  : object_method(x, S.getvalueof, ac, av);
    return static_cast<ruv_err>(reinterpret_cast<intptr_t>(r));
}

ruv_err object_setvalueof_ext(void *x, long ac, atom *av, void *ext)
{
    if (!av) return RUV_ERR_INVALID_PTR;
    const Symbols &S = syms();
    void *r = object_getmethod(x, S.setvalueof_ext) != method_false_fn()
                  ? object_method(x, S.setvalueof_ext, ac, av, ext)
                  : object_method(x, S.setvalueof, ac, av);
    // The name sent is the plain "setvalueof" in both cases, so a listener has one message to
    // watch for.
    object_notify(x, S.setvalueof, nullptr);
    return static_cast<ruv_err>(reinterpret_cast<intptr_t>(r));
}

}  // extern "C"
