// Linked list: the kernel's ordered container of pointers, with its own lock,
// ownership flags and walks that stay safe while callbacks remove elements.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Declarations without RUV_API are for the kernel itself and are not exported.

// Lock kinds fixed at creation. Any other value gives a list without a lock.
enum { LINKLIST_LOCK_MUTEX = 0, LINKLIST_LOCK_RW = 1, LINKLIST_LOCK_NONE = 2 };

// One element of a list. Elements come from sysmem_newptr and belong to the list.
typedef struct llelem {
    void *thing;  // the stored pointer; null for a dead element
    struct llelem *next;
    struct llelem *prev;
    long flags;  // the element's own ownership flags
    long dead;   // set when removal was deferred to the end of a walk
} llelem;

// What an append or a removal reads and writes first (the count, the ends and the
// lock) shares the record's first cache line with the object's head.
struct _linklist {
    object ob;
    int64_t count;  // linked elements, dead ones included until the sweep
    llelem *head;
    llelem *tail;
    void *lock;         // the mutex or read-write lock, or null
    long readonly;      // while nonzero a mutex-kind list takes no lock
    llelem *cursor;     // element last returned by prev/next/last
    long flags;         // ownership flags of every element
    llelem *walkelem;   // element the innermost running walk is visiting
    int32_t walkdepth;  // walks in progress; changed only atomically
    long sweeppending;  // a dead element waits for the sweep
    long locktype;
};

// Callback of walks and searches: the stored pointer and the caller's argument.
typedef long (*linklist_fn)(void *obj, void *arg);
// Ordering test: nonzero when a may stand before b.
typedef long (*linklist_cmpfn)(void *a, void *b);

// Creation and disposal.
RUV_API linklist *linklist_new(void);
// Inside the kernel only: a list of another lock kind, and a mutex-kind list with its
// read-only switch given (its mutex is made only when the switch is 0).
linklist *linklist_new_locktype(long locktype);
linklist *linklist_new_readonly(long readonly);
RUV_API void linklist_free(linklist *x);  // class free function; use object_free
RUV_API void linklist_chuck(linklist *x);

// Size, index and lookup.
RUV_API long linklist_getsize(linklist *x);
RUV_API void *linklist_getindex(linklist *x, long index);
RUV_API long linklist_objptr2index(linklist *x, void *obj);
RUV_API long linklist_makearray(linklist *x, void **array, long limit);
long linklist_makeatomarray(linklist *x, long limit, atom *atoms);
RUV_API long linklist_prev(linklist *x, void *obj, void **out);
RUV_API long linklist_next(linklist *x, void *obj, void **out);
RUV_API long linklist_last(linklist *x, void **out);
RUV_API long linklist_getflags(linklist *x);
long linklist_getobjptrflags(linklist *x, void *obj);
long linklist_isiterating(linklist *x);

// Insertion.
RUV_API long linklist_append(linklist *x, void *obj);
RUV_API long linklist_insertindex(linklist *x, void *obj, long index);
RUV_API long linklist_insert_sorted(linklist *x, void *obj, linklist_cmpfn cmp);
RUV_API llelem *linklist_insertafterobjptr(linklist *x, void *obj, void *after);
RUV_API llelem *linklist_insertbeforeobjptr(linklist *x, void *obj, void *before);
RUV_API llelem *linklist_moveafterobjptr(linklist *x, void *obj, void *after);
RUV_API llelem *linklist_movebeforeobjptr(linklist *x, void *obj, void *before);
long linklist_append_unique(linklist *x, void *obj);

// Removal.
RUV_API long linklist_deleteindex(linklist *x, long index);
RUV_API long linklist_chuckindex(linklist *x, long index);
RUV_API long linklist_deleteobject(linklist *x, void *obj);
RUV_API long linklist_chuckobject(linklist *x, void *obj);
long linklist_deleteptr(linklist *x, llelem *elem);
RUV_API long linklist_chuckptr(linklist *x, llelem *elem);
// Only unlinks the element, ignoring walks; the caller then owns it (sysmem_freeptr).
long linklist_removenode(linklist *x, llelem *elem);
RUV_API void linklist_clear(linklist *x);
RUV_API long linklist_prune(linklist *x, linklist_fn fn, void *arg, long mode);
RUV_API long linklist_substitute(linklist *x, void *oldobj, void *newobj);

// Reordering.
RUV_API long linklist_reverse(linklist *x);
RUV_API long linklist_rotate(linklist *x, long n);
RUV_API long linklist_shuffle(linklist *x);
RUV_API long linklist_swap(linklist *x, long a, long b);
RUV_API void linklist_sort(linklist *x, linklist_cmpfn cmp);

// Search and walks.
RUV_API long linklist_findfirst(linklist *x, void **out, linklist_fn fn, void *arg);
RUV_API long linklist_match(void *a, void *b);
RUV_API void linklist_findall(linklist *x, linklist **out, linklist_fn fn, void *arg);
RUV_API long linklist_funall(linklist *x, linklist_fn fn, void *arg);
RUV_API long linklist_funall_break(linklist *x, linklist_fn fn, void *arg);
// Sends the selector with up to eight pointer-sized arguments to every element
// (see the C++ forms below; C callers use the variadic forms).
RUV_API void *linklist_methodall_imp(void *x, void *selector, void *p1, void *p2, void *p3, void *p4,
                                     void *p5, void *p6, void *p7, void *p8);
RUV_API void *linklist_methodindex_imp(void *x, void *index, void *selector, void *p1, void *p2, void *p3,
                                       void *p4, void *p5, void *p6, void *p7, void *p8);
#ifndef __cplusplus
RUV_API void linklist_methodall(linklist *x, symbol *selector, ...);
RUV_API void *linklist_methodindex(linklist *x, long index, symbol *selector, ...);
#endif
RUV_API long linklist_funindex(linklist *x, long index, linklist_fn fn, void *arg);
long linklist_issorted(linklist *x, linklist_cmpfn cmp);
long linklist_findfirst_hashkey(linklist *x, hashtab_entry **out, symbol *key);

// Flags and locking.
RUV_API void linklist_flags(linklist *x, long flags);
long linklist_objptrflags(linklist *x, void *obj, long flags);
RUV_API void linklist_readonly(linklist *x, long readonly);
void linklist_lock_read(linklist *x);
void linklist_unlock_read(linklist *x);
void linklist_lock_write(linklist *x);
void linklist_unlock_write(linklist *x);
void linklist_sweep(linklist *x);

// Class start-up, for obex_init: the class is made before any namespace exists;
// obex_init registers it in "nobox" once the namespace table is there.
void linklist_initclass(void);
struct ruvclass *linklist_getclass(void);

RUV_END_C

#ifdef __cplusplus
#include <type_traits>

#include "ruv/words.h"

// C++ callers pass 0 to 8 pointer-sized arguments; the rest are padded with 0,
// so the exported variadic forms never read arguments that were not passed.
namespace ruv_containers_detail {
using ruv_words::to_word;
}  // namespace ruv_containers_detail

template <typename... A>
inline void linklist_methodall(linklist *x, symbol *selector, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {ruv_containers_detail::to_word(a)...};
    linklist_methodall_imp(x, selector, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

template <typename... A>
inline void *linklist_methodindex(linklist *x, long index, symbol *selector, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {ruv_containers_detail::to_word(a)...};
    return linklist_methodindex_imp(x, reinterpret_cast<void *>(static_cast<intptr_t>(index)), selector, w[0],
                                    w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
#endif
