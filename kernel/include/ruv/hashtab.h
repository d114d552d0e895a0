// Hash table: word-sized keys (interned symbols or integers) mapped to values,
// with one linked list of entries per slot and the same ownership flags as the list.
#pragma once

#include "ruv/core.h"
#include "ruv/linklist.h"

RUV_BEGIN_C

// Flag of hashtab_storeflags: add a new entry even when the key is already there.
#define HASHTAB_STORE_APPEND 0x20000000L

// Default slot count of hashtab_new(0).
#define HASHTAB_DEFAULT_SLOTS 59

struct _hashtab {
    object ob;
    int64_t slotcount;  // always odd
    linklist **slots;   // null until the first store, then one list per slot (null until used)
    long readonly;      // handed to every slot list
    long flags;         // ownership flags of the whole table
};

// One key-value pair; walk callbacks and comparisons read key and value directly.
struct _hashtab_entry {
    object ob;
    symbol *key;  // a symbol, or an integer cast to a pointer
    void *value;
    long flags;  // the entry's ownership flags
    hashtab *owner;
};

// Callback of hashtab_funall: the entry and the caller's argument.
typedef long (*hashtab_fn)(hashtab_entry *entry, void *arg);
// Ordering of hashtab_funall_sorted: nonzero when entry a may stand before b.
typedef long (*hashtab_cmpfn)(hashtab_entry *a, hashtab_entry *b);

RUV_API hashtab *hashtab_new(long slotcount);
RUV_API void hashtab_free(hashtab *x);  // class free function; use object_free

RUV_API ruv_err hashtab_store(hashtab *x, symbol *key, void *value);
RUV_API ruv_err hashtab_storelong(hashtab *x, symbol *key, atom_long value);
RUV_API ruv_err hashtab_storesym(hashtab *x, symbol *key, symbol *value);
RUV_API ruv_err hashtab_storeflags(hashtab *x, symbol *key, void *value, long flags);
RUV_API ruv_err hashtab_store_safe(hashtab *x, symbol *key, void *value);

RUV_API ruv_err hashtab_lookup(hashtab *x, symbol *key, void **value);
RUV_API ruv_err hashtab_lookuplong(hashtab *x, symbol *key, atom_long *value);
RUV_API ruv_err hashtab_lookupsym(hashtab *x, symbol *key, symbol **value);
RUV_API ruv_err hashtab_lookupentry(hashtab *x, symbol *key, hashtab_entry **entry);
RUV_API ruv_err hashtab_lookupflags(hashtab *x, symbol *key, void **value, long *flags);

RUV_API ruv_err hashtab_delete(hashtab *x, symbol *key);
RUV_API ruv_err hashtab_chuckkey(hashtab *x, symbol *key);
RUV_API ruv_err hashtab_clear(hashtab *x);
RUV_API ruv_err hashtab_chuck(hashtab *x);

RUV_API long hashtab_getsize(hashtab *x);
RUV_API ruv_err hashtab_getkeys(hashtab *x, long *count, symbol ***keys);

RUV_API void hashtab_funall(hashtab *x, hashtab_fn fn, void *arg);
ruv_err hashtab_funall_sorted(hashtab *x, hashtab_fn fn, void *arg, hashtab_cmpfn cmp);
RUV_API ruv_err hashtab_objfunall(hashtab *x, linklist_fn fn, void *arg);
// Sends the selector with up to seven pointer-sized arguments to every value that
// is a kernel object (see the C++ form below; C callers use the variadic form).
RUV_API ruv_err hashtab_methodall_imp(void *x, void *selector, void *p1, void *p2, void *p3, void *p4,
                                      void *p5, void *p6, void *p7);
#ifndef __cplusplus
RUV_API ruv_err hashtab_methodall(hashtab *x, symbol *selector, ...);
#endif
RUV_API ruv_err hashtab_findfirst(hashtab *x, void **value, linklist_fn fn, void *arg);

RUV_API ruv_err hashtab_readonly(hashtab *x, long readonly);
RUV_API ruv_err hashtab_flags(hashtab *x, long flags);
RUV_API long hashtab_getflags(hashtab *x);
RUV_API ruv_err hashtab_keyflags(hashtab *x, symbol *key, long flags);
RUV_API long hashtab_getkeyflags(hashtab *x, symbol *key);

linklist *hashtab_tolinklist(hashtab *x, linklist *list);
linklist *hashtab_entriestolinklist(hashtab *x, linklist *list);

RUV_API void hashtab_print(hashtab *x);

// Entries (kernel-internal).
hashtab_entry *hashtab_entry_new(symbol *key, void *value, long flags, hashtab *owner);
void hashtab_entry_free(hashtab_entry *x);
void *hashtab_entry_forward(hashtab_entry *x, symbol *selector, void *p1, void *p2, void *p3, void *p4,
                            void *p5, void *p6, void *p7);
long hashtab_entry_objfun(hashtab_entry *x, linklist_fn fn, void *arg);

// Class start-up, for obex_init: made before any namespace exists; obex_init
// registers "hashtab" and "hashtab_entry" in "nobox" once the namespace table is there.
void hashtab_initclass(void);
struct ruvclass *hashtab_getclass(void);
struct ruvclass *hashtab_entry_getclass(void);

RUV_END_C

#ifdef __cplusplus
// C++ callers pass 0 to 7 pointer-sized arguments, padded with 0.
template <typename... A>
inline ruv_err hashtab_methodall(hashtab *x, symbol *selector, A... a)
{
    static_assert(sizeof...(A) <= 7, "at most seven arguments");
    void *w[7] = {ruv_containers_detail::to_word(a)...};
    return hashtab_methodall_imp(x, selector, w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
}
#endif
