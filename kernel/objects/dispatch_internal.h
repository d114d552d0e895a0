// Pieces of the message path shared by the dispatch files inside libruv: the
// validity test, the class of an object, the method lookup of class_fastmess, the
// native call of converted atoms, the function-pointer cast and the selector name
// of console messages. All but the native call are inline, so that a message costs
// one call into the library and no calls through its exported (interposable) names.
#pragma once

#include <cstdint>

#include "kernel/objects/answers.h"
#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
#include "ruv/core.h"

namespace ruv_dispatch_internal {

// Function pointers change type through the generic function type, which is how
// the compiler is told that the conversion is intended.
template <typename To, typename From>
inline To fn_cast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}

// A selector's or class's name for a console message.
inline const char *name_of(const symbol *s)
{
    return s && s->name ? s->name : "(null)";
}

// The object is live (the test of object_isnogood, object_registry.h).
inline bool live(const void *x)
{
    return object_live(x);
}

// The entry before the one an object points at is its class's header entry.
inline ruvclass *class_of(const object *x)
{
    return x->mlist ? reinterpret_cast<ruvclass *>(x->mlist[-1].sel) : nullptr;
}

// Flags may gain CLASS_FLAG_OBJECT_METHODS from any thread while messages run.
inline int64_t class_flags(const ruvclass *c)
{
    return __atomic_load_n(&c->flags, __ATOMIC_ACQUIRE);
}

// An entry's selector, written last when a method is added while look-ups run.
inline symbol *entry_sel(const messlist &m)
{
    return __atomic_load_n(&m.sel, __ATOMIC_ACQUIRE);
}

// The class's method list and its count of entries, which another thread may grow.
inline messlist *method_list(const ruvclass *c)
{
    return __atomic_load_n(&c->mlist, __ATOMIC_ACQUIRE);
}
inline long mess_count(const ruvclass *c)
{
    return __atomic_load_n(&c->messcount, __ATOMIC_RELAXED);
}

// Entries found in read-only method-object tables, per thread, with the count of
// changes then: a class of many methods (the application object's) answers a
// selector it answered before with one comparison instead of a division and a walk
// of the slot's list. Any change that can make a class answer otherwise moves the
// count.
struct Found {
    const hashtab *table;
    const symbol *selector;
    uint64_t changes;
    messlist *entry;
};
constexpr unsigned kFoundSlots = 64;
extern __attribute__((tls_model("initial-exec"))) thread_local Found t_found[kFoundSlots];

inline Found &found_slot(const hashtab *t, const symbol *selector)
{
    const auto h = (reinterpret_cast<uintptr_t>(t) >> 4) ^ (reinterpret_cast<uintptr_t>(selector) >> 3);
    return t_found[(h ^ (h >> 6)) % kFoundSlots];
}

inline messlist *kept_entry(const Found &f, const hashtab *t, const symbol *selector, uint64_t now)
{
    return f.table == t && f.selector == selector && f.changes == now ? f.entry : nullptr;
}

// The method-object table's answer (dispatch.cpp).
messlist *fastmess_table(hashtab *methodobjects, symbol *selector);

// The entry kept for the selector in table t, or null.
inline messlist *fastmess_kept_only(const hashtab *t, const symbol *selector)
{
    return kept_entry(found_slot(t, selector), t, selector,
                      ruv_answers::g_changes.load(std::memory_order_acquire));
}

// fastmess_table, answering from the entries kept without a call.
inline messlist *fastmess_kept(hashtab *t, symbol *selector)
{
    if (messlist *m = fastmess_kept_only(t, selector)) return m;
    return fastmess_table(t, selector);
}

// A class's method-object table, or null. Another thread may publish it while
// messages run, when the class makes its method objects on first look-up.
inline hashtab *method_table(const ruvclass *c)
{
    return __atomic_load_n(&c->methodobjects, __ATOMIC_ACQUIRE);
}

// A registered class of more than CLASS_FASTMESS_SCAN_LIMIT entries (or one that
// keeps its methods only as method objects) answers from its method-object table,
// any other by a scan of its method list.
inline bool answers_from_table(const ruvclass *c)
{
    return method_table(c) &&
           (mess_count(c) > CLASS_FASTMESS_SCAN_LIMIT || (class_flags(c) & CLASS_FLAG_METHODOBJECTS_ONLY));
}

inline messlist *scan_list(const ruvclass *c, symbol *selector)
{
    messlist *m = method_list(c);
    if (!m || !selector) return nullptr;
    // Two entries a round: the list ends with an entry whose selector is null.
    for (++m;; m += 2) {
        symbol *s0 = entry_sel(m[0]);
        if (s0 == selector) return m;
        if (!s0) return nullptr;
        symbol *s1 = entry_sel(m[1]);
        if (s1 == selector) return m + 1;
        if (!s1) return nullptr;
    }
}

// The answer of a class of more than CLASS_FASTMESS_SCAN_LIMIT entries without its
// method-object table: a registered class whose method objects are still to be
// made makes them when a selector is found, and answers from them (dispatch.cpp).
messlist *fastmess_first(ruvclass *c, symbol *selector);

// Whether the message path asks fastmess rather than scanning the list itself: a
// class answering from its table, or one large enough to answer from a table once
// its method objects are made.
inline bool looks_up_by_table(const ruvclass *c)
{
    return mess_count(c) > CLASS_FASTMESS_SCAN_LIMIT || answers_from_table(c);
}

// class_fastmess for a class known to be non-null.
inline messlist *fastmess(const ruvclass *c, symbol *selector)
{
    if (answers_from_table(c)) return fastmess_kept(method_table(c), selector);
    if (!method_table(c) && mess_count(c) > CLASS_FASTMESS_SCAN_LIMIT)
        return fastmess_first(const_cast<ruvclass *>(c), selector);
    return scan_list(c, selector);
}

// Class method entry or per-object method entry for the selector (dispatch.cpp).
messlist *own_entry(object *x, ruvclass *c, symbol *selector);

// own_entry for a caller that calls the entry (or tests for one) at once and keeps
// nothing of it: a class whose method objects are still to be made answers from its
// method list, which holds the same entries, without making them (the start-up sends
// the application object a few messages long before anything asks for its methods'
// objects). The entry may move when the class gains a method.
messlist *own_entry_to_call(object *x, ruvclass *c, symbol *selector);

// Whether own_entry_to_call answers for c from its method list: a class without
// methods of its objects' own, whose method objects are still to be made, and which
// keeps its methods in its list.
inline bool own_entry_lists(const ruvclass *c)
{
    return !(class_flags(c) & (CLASS_FLAG_OBJECT_METHODS | CLASS_FLAG_METHODOBJECTS_ONLY)) &&
           !method_table(c) && mess_count(c) > CLASS_FASTMESS_SCAN_LIMIT;
}

// A message without arguments whose selector may name a registered object ("o..."):
// its call takes the steps that split the name off before the method runs.
inline bool registered_form(long argc, const symbol *selector)
{
    return argc == 0 && selector && selector->name && selector->name[0] == 'o';
}

// A constructor of type "gimme" called as the new-object pseudo-object calls it
// (without an object argument), remembering what it made (dispatch.cpp).
void *construct_gimme(messlist *entry, symbol *classname, long argc, atom *argv);

// typedmess_lookup and typedmess_fun for an object already known to be live
// (dispatch.cpp).
messlist *lookup_live(object *x, symbol *selector, long exact);
void *call_live(object *x, messlist *entry, symbol *selector, long argc, atom *argv);
// typedmess for an object its caller found live, without testing it again.
void *typedmess_live(object *x, symbol *selector, long argc, atom *argv);

// The native call for converted atoms whose double mask (bit i: atom i is a float)
// is known (funcall.cpp).
void *call_converted(method fn, void *x, bool with_object, symbol *selector, long count, atom *atoms,
                     unsigned mask);

}  // namespace ruv_dispatch_internal
