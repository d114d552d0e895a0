// Objects: allocation (with construction through a superclass, and with a payload in
// the same block), creation by class name, freeing with every layer's purges in their
// order, the class of an object, cloning and "sendbox".
#include "ruv/object.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "kernel/messaging/outlet_internal.h"
#include "kernel/messaging/registry_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_pool.h"
#include "kernel/objects/object_registry.h"
#include "kernel/objects/parameter_hooks.h"
#include "kernel/sched/postsink.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/hashtab.h"
#include "ruv/inlet.h"
#include "ruv/legacy.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

// ---- per-thread and process-wide state ---------------------------------------

thread_local ruvclass *t_inheritance = nullptr;
std::atomic<long> g_within_freeobject{0};

symbol *sym(const char *text)
{
    return gensym(text);
}

symbol *s_patcher_key()
{
    static symbol *s = sym("#P");
    return s;
}
symbol *s_box_key()
{
    static symbol *s = sym("#B");
    return s;
}
symbol *s_willfree()
{
    static symbol *s = sym("willfree");
    return s;
}
symbol *s_free()
{
    static symbol *s = sym("free");
    return s;
}

ruvclass *class_of(const object *x)
{
    if (!x->mlist) return nullptr;
    return reinterpret_cast<ruvclass *>(x->mlist[-1].sel);
}

long header_size(const ruvclass *c)
{
    return c && c->smallheader ? 2 * (long)sizeof(void *) : (long)sizeof(object);
}

// The class's free function, then each superclass's, nearest first. A function
// already called for this object is not called again.
void run_free_chain(ruvclass *c, object *x)
{
    // Most classes have no superclass: their own free function alone.
    if (c && !c->superclass) {
        if (c->freefn) reinterpret_cast<void (*)(void *)>(c->freefn)(x);
        return;
    }
    method called[16];
    int ncalled = 0;
    for (ruvclass *k = c; k; k = k->superclass) {
        method fn = k->freefn;
        if (!fn) continue;
        if (std::find(called, called + ncalled, fn) != called + ncalled) continue;
        if (ncalled < 16) called[ncalled++] = fn;
        reinterpret_cast<void (*)(void *)>(fn)(x);
    }
}

void free_live(object *x);

// An object's block: from the small-object pool where it serves objects, the class
// does not keep its instances out of it and the pool has room; else a block of its
// own. Instances of the classes kept apart (the containers a document being read makes
// by the hundred thousand) take theirs straight from the heap, without the tagged
// header of a sysmem block: nothing but object_memory_free ever frees an object's
// block, and it tells them by their class.
object *object_memory(const ruvclass *c, long bytes)
{
    const bool apart = ruv_pool::kept_apart(c);
    if (ruv_pool::kServesObjects && !apart) {
        if (void *p = object_pool_allocate_lane(static_cast<size_t>(bytes), c->poollane))
            return static_cast<object *>(p);
    }
    if (apart && c->mlist) {
        void *p = bytes > 0 && bytes <= SYSMEM_MAXSIZE ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
        if (!p) cpost("sysmem_newptr: unable to allocate block of size %ld!\n", bytes);
        return static_cast<object *>(p);
    }
    return static_cast<object *>(sysmem_newptr(bytes));
}

void object_memory_free(object *x)
{
    if (object_pool_owns(x)) {
        object_pool_release(x);
        return;
    }
    const ruvclass *c = class_of(x);
    if (c && ruv_pool::kept_apart(c))
        std::free(x);
    else
        sysmem_freeptr(x);
}

void release_memory(object *x)
{
    object_registry_remove(x);
    x->magic = 0;
    object_memory_free(x);
}

using ctor8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *);

void *call_ctor(method fn, void *const a[8])
{
    return reinterpret_cast<ctor8>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

}  // namespace

// ---- validity ---------------------------------------------------------------

void object_zero(void *) {}

long within_freeobject(void)
{
    return g_within_freeobject.load(std::memory_order_relaxed);
}

// ---- class of an object -------------------------------------------------------

ruvclass *object_class(void *x)
{
    if (!object_live(x)) return nullptr;
    return class_of(static_cast<object *>(x));
}

symbol *object_classname(void *x)
{
    ruvclass *c = object_class(x);
    return c && c->name ? c->name : ps_;
}

long object_classname_compare(void *x, symbol *name)
{
    return object_classname(x) == name;
}

symbol *object_namespace(object *x)
{
    return class_namespace(object_class(x));
}

// ---- inheritance stack --------------------------------------------------------

ruvclass *class_inheritance_stack_get(void)
{
    return t_inheritance;
}

void class_inheritance_stack_set(ruvclass *c)
{
    t_inheritance = c;
}

// ---- allocation -----------------------------------------------------------------

void *object_alloc(ruvclass *c)
{
    char *tail = nullptr;
    return object_alloc_extra(c, 0, &tail);
}

void *object_alloc_extra(ruvclass *c, long extra, char **tail)
{
    *tail = nullptr;
    if (!c || extra < 0 || extra > SYSMEM_MAXSIZE) return nullptr;
    bool through_subclass = false;
    if (ruvclass *s = t_inheritance) {
        for (ruvclass *p = s->superclass; p; p = p->superclass) {
            if (p == c) {
                t_inheritance = nullptr;
                c = s;
                through_subclass = true;
                break;
            }
        }
    }

    long header = header_size(c);
    long size = std::max(c->size, header);
    auto *x = object_memory(c, size + extra);
    if (!x) return nullptr;
    x->mlist = c->mlist ? c->mlist + 1 : nullptr;
    x->magic = OBJECT_MAGIC;
    if (!c->smallheader) {
        x->inlets = nullptr;
        x->outlets = nullptr;
    }
    if (!(c->flags & CLASS_FLAG_DONT_ZERO) || through_subclass)
        std::memset(reinterpret_cast<char *>(x) + header, 0, static_cast<size_t>(size - header));
    if (!object_registry_add(x)) {
        // An object the registry cannot hold would count as freed everywhere.
        x->magic = 0;
        object_memory_free(x);
        cpost("object_alloc: out of memory for the live-object registry\n");
        return nullptr;
    }
    if (extra > 0) *tail = reinterpret_cast<char *>(x) + size;

    if (!obex_started()) [[unlikely]] {
        cpost("trying to do this too early\n");
        return x;
    }
    // A class that keeps its store in its instances, or in its first inlet record, gets
    // the word that stands for a store given "#P" and "#B" (and nothing): nearly every
    // such object is given nothing more, and its store is made only when it is. Failing
    // that, the store goes straight into its field (object_obex_set's place for it).
    const bool infield = c->obexoffset > 0 && c->obexoffset + static_cast<long>(sizeof(void *)) <= c->size;
    if (c->obexoffset <= 0 && c->smallheader) return x;
    object *patcher = nullptr;
    object *box = nullptr;
    if (c->flags & CLASS_FLAG_BOX) {
        patcher = static_cast<object *>(s_patcher_key()->thing);
        if (patcher && !object_live(patcher)) patcher = nullptr;
        if (g_jnewobj_fresh_poundb && !(c->flags & CLASS_FLAG_UI)) {
            box = static_cast<object *>(s_box_key()->thing);
            if (box && !object_live(box)) box = nullptr;
        }
        g_jnewobj_fresh_poundb = 0;
    }
    if (infield && !obex_place_fresh(static_cast<object *>(x), c, patcher, box)) {
        if (obex_store *fresh = obex_store_new()) {
            *reinterpret_cast<obex_store **>(reinterpret_cast<char *>(x) + c->obexoffset) = fresh;
            obex_store_fresh_place(fresh, patcher, box);
        }
    } else if (!infield && (patcher || box) && !obex_place_fresh(static_cast<object *>(x), c, patcher, box)) {
        if (patcher) object_obex_store(x, s_patcher_key(), patcher);
        if (box) object_obex_store(x, s_box_key(), box);
    }
    // Each instance of a parameter class is prepared for parameter mode.
    if ((c->flags & CLASS_FLAG_PARAMETER) && parameter_hooks().object_alloc)
        parameter_hooks().object_alloc(static_cast<object *>(x));
    return x;
}

// ---- creation by class name -----------------------------------------------------

void *object_new_imp(void *name_space, void *classname, void *p1, void *p2, void *p3, void *p4, void *p5,
                     void *p6, void *p7, void *p8)
{
    ruvclass *c = class_findbyname(static_cast<symbol *>(name_space), static_cast<symbol *>(classname));
    if (!c || !c->newentry || !c->newentry->fn) return nullptr;
    void *args[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return call_ctor(c->newentry->fn, args);
}

// The C entry for callers that need a function address: it reads eight words
// whatever the caller passed. C and C++ callers use the padding forms of
// ruv/object.h instead.
extern "C" RUV_API void *object_new(symbol *name_space, symbol *classname, ...)
{
    va_list ap;
    va_start(ap, classname);
    void *a[8];
    for (auto &w : a) w = va_arg(ap, void *);
    va_end(ap);
    return object_new_imp(name_space, classname, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

dictionary *object_dictionaryarg(long argc, atom *argv)
{
    if (argc > 0 && argv && atomisdictionary(argv)) return static_cast<dictionary *>(atom_getobj(argv));
    return nullptr;
}

namespace {

// The constructor call of a typed creation when the new-object pseudo-object is not
// there yet (before the application object starts): the same conversion and reports.
void *typed_construct_without_pseudo(messlist *entry, symbol *classname, long argc, atom *argv)
{
    if (entry->types[0] == atomtype_gimme)
        return reinterpret_cast<void *(*)(symbol *, long, atom *)>(entry->fn)(classname, argc, argv);
    atom converted[8];
    int count = 0;
    long r = typedmess_checkandconverttypes(entry, argc, argv, &count, converted);
    if (r == -3) {
        error("missing arguments for message \"%s\"", classname->name);
        return nullptr;
    }
    if (r == -1) {
        error("bad arguments for message \"%s\"", classname->name);
        return nullptr;
    }
    if (r == -2) warn("%s: extra arguments for message \"%s\"", classname->name, classname->name);
    return funcall(entry->fn, classname, count, converted);
}

}  // namespace

void *object_new_typed_flags(symbol *name_space, symbol *classname, long argc, atom *argv, long flags)
{
    return object_new_typed_of(class_findbyname(name_space, classname), classname, argc, argv, flags);
}

void *object_new_typed_of(ruvclass *c, symbol *classname, long argc, atom *argv, long flags)
{
    if (!c || !c->newentry || !c->newentry->fn) return nullptr;
    if (argc < 0 || (argc > 0 && !argv)) argc = 0;

    messlist *entry = c->newentry;
    if (entry->types[0] == atomtype_cant) {
        static symbol *s_new = gensym("new");
        if (messlist *wrapper = class_typedwrapper_get(c, s_new)) entry = wrapper;
    }

    if (c->flags & CLASS_FLAG_NEWDICTIONARY)
        return object_new_fromdictionaryargs(c, entry, classname, argc, argv, flags);
    if (g_ruv_qnewobj && object_live(g_ruv_qnewobj)) {
        // What the pseudo-object's call does with such a constructor, without the
        // steps that look at other kinds (a registered-object name takes them).
        if (entry->types[0] == atomtype_gimme && entry->fn &&
            !ruv_dispatch_internal::registered_form(argc, classname))
            return ruv_dispatch_internal::construct_gimme(entry, classname, argc, argv);
        return typedmess_fun(g_ruv_qnewobj, entry, classname, argc, argv);
    }
    return typed_construct_without_pseudo(entry, classname, argc, argv);
}

void *object_new_typed(symbol *name_space, symbol *classname, long argc, atom *argv)
{
    return object_new_typed_flags(name_space, classname, argc, argv, 0);
}

void *class_super_construct_imp(ruvclass *c, void *p1, void *p2, void *p3, void *p4, void *p5, void *p6,
                                void *p7, void *p8)
{
    if (!c || !c->superclass) return nullptr;
    void *a[8] = {p1, p2, p3, p4, p5, p6, p7, p8};

    ruvclass *previous = t_inheritance;
    if (!previous || previous->superclass != c) t_inheritance = c;

    ruvclass *super = c->superclass;
    ruvclass *found = class_findbyname(class_namespace(super), super->name);
    if (!found) found = super;
    void *x = nullptr;
    if (found->newentry && found->newentry->fn) x = call_ctor(found->newentry->fn, a);
    t_inheritance = previous;
    return x;
}

// The C entry, as for object_new.
extern "C" RUV_API void *class_super_construct(ruvclass *c, ...)
{
    va_list ap;
    va_start(ap, c);
    void *a[8];
    for (auto &w : a) w = va_arg(ap, void *);
    va_end(ap);
    return class_super_construct_imp(c, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

// ---- freeing ------------------------------------------------------------------------

ruv_err object_free(void *x)
{
    if (!x) return RUV_ERR_INVALID_PTR;
    if (!object_live(x)) {
        freeobject(static_cast<object *>(x));  // reports the bad pointer
        return RUV_ERR_INVALID_PTR;
    }
    if (!static_cast<object *>(x)->mlist) return RUV_ERR_INVALID_PTR;
    free_live(static_cast<object *>(x));
    return RUV_ERR_NONE;
}

void freeobject(object *x)
{
    if (!object_live(x)) {
        post("freeobject: %lx: bad object", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x)));
        return;
    }
    free_live(x);
}

namespace {

// x has just been found live by the caller, which is freeing it: no second look-up.
void free_live(object *x)
{
    ruvclass *c = class_of(x);
    if (!c || c->smallheader) {
        run_free_chain(c, x);
        // Reduced-header objects have no owners to wait for, but one may still be
        // registered or carry a store (a class with a store offset): neither may
        // outlive it.
        ruv_registry::forget_registration(x);
        if (obex_store_of_live(x)) obex_store_release(x);
        postsink_purge(x);
        release_memory(x);
        return;
    }

    obex_store *st = obex_store_of_live(x);
    if (st && !object_release_canfree(x)) return;  // other owners remain
    // Rows of any object that posted forget it, whether or not it asked for the purge.
    postsink_purge(x);
    // Only a store holds clients to tell, or the word standing for one names a box.
    if (st || obex_place_word_of_live(x)) object_notify(x, s_willfree(), nullptr);

    // A box object's clocks run under its scheduler's poll region; holding it keeps
    // a clock callback from running against a half-freed object. Every scheduler
    // chained to the global one shares the global (default) region.
    critical region = nullptr;
    if (c->flags & CLASS_FLAG_BOX) {
        region = scheduler_get_timer_critical(scheduler_fromobject(x));
        critical_enter(region);
    }
    auto leave = [region] {
        g_within_freeobject.fetch_sub(1, std::memory_order_relaxed);
        if (region) critical_exit(region);
    };
    g_within_freeobject.fetch_add(1, std::memory_order_relaxed);
    // Without a store an object is registered only through the registry's pointer
    // map: most objects freed (the values of a document being read) have neither.
    if ((st || ruv_registry::bare_registrations()) && object_unregister(x) < 0) {
        // Registered by other owners still: it lives on.
        leave();
        return;
    }
    // What unregistering tells an object that hears of itself as its last owner goes,
    // for one whose word stands for its store.
    if (!st && (obex_place_word_of_live(x) & ruv_obex_place::kHeard)) object_notify(x, s_free(), nullptr);

    run_free_chain(c, x);

    // Timed and queued work of the object must not run after this point.
    // The free functions may have given it a store.
    if ((st = obex_store_of_live(x))) {
        const int32_t flags = std::atomic_ref<int32_t>(st->rec.flags).load(std::memory_order_acquire);
        if (flags & OBEX_FLAG_SCHEDPURGE) sched_purgeobject(x);
        if (flags & OBEX_FLAG_QUEUEPURGE) sched_purgeqelems(x);
        obex_store_release(x);
    }
    leave();

    // A top-level patcher owns its scheduler.
    sched_freeownedscheduler(x);

    if (x->outlets) ruv_messaging::outlets_free(x);
    ruv_messaging::inlets_free(x);
    eventcontext_purge(x);

    release_memory(x);
}

}  // namespace

// ---- cloning ------------------------------------------------------------------------

object *object_clone(object *x)
{
    static symbol *s_clone = gensym("object_clone");
    if (!object_live(x)) return nullptr;
    return static_cast<object *>(object_method(x, s_clone));
}

object *object_clone_generic(object *x)
{
    ruvclass *c = object_class(x);
    if (!c) return nullptr;
    auto *y = static_cast<object *>(object_alloc(c));
    if (!y) return nullptr;

    long header = header_size(c);
    long size = std::max(c->size, header);
    char *dst = reinterpret_cast<char *>(y);
    const char *src = reinterpret_cast<const char *>(x);
    long keep = c->obexoffset > 0 && c->obexoffset + (long)sizeof(void *) <= size ? c->obexoffset : -1;
    if (keep < 0) {
        std::memcpy(dst + header, src + header, static_cast<size_t>(size - header));
    } else {
        if (keep > header) std::memcpy(dst + header, src + header, static_cast<size_t>(keep - header));
        long after = keep + (long)sizeof(void *);
        if (size > after) std::memcpy(dst + after, src + after, static_cast<size_t>(size - after));
    }

    obex_clone_attributes(x, y);
    return y;
}

// ---- sendbox ------------------------------------------------------------------------

ruv_err object_sendbox(object *x, symbol *, long argc, atom *argv)
{
    object *box = nullptr;
    object_obex_lookup(x, s_box_key(), &box);
    if (!box || argc < 1 || !argv || argv[0].type != atomtype_sym || !argv[0].value.v_sym ||
        argv[0].value.v_sym == ps_)
        return RUV_ERR_GENERIC;
    return object_method_typed(box, argv[0].value.v_sym, argc - 1, argv + 1, nullptr);
}
