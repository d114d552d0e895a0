// Quick maps: a two-way map between pairs of words, kept in two hash tables that
// never free or message their values. Class "quickmap" in "nobox".
#pragma once

#include "ruv/core.h"
#include "ruv/hashtab.h"

RUV_BEGIN_C

typedef struct _quickmap {
    object ob;
    hashtab *forward;   // first key -> second
    hashtab *backward;  // second key -> first
} quickmap;

RUV_API quickmap *quickmap_new(void);
void quickmap_free(quickmap *x);  // class free function; use object_free

// Stores key1 -> key2 and key2 -> key1 (each store notifies its table's clients).
RUV_API ruv_err quickmap_add(quickmap *x, void *key1, void *key2);
// Removes key1 from the forward table and key2 from the backward table.
RUV_API ruv_err quickmap_drop(quickmap *x, void *key1, void *key2);
// 0 with the other key, or -1.
RUV_API ruv_err quickmap_lookup_key1(quickmap *x, void *key1, void **key2);
RUV_API ruv_err quickmap_lookup_key2(quickmap *x, void *key2, void **key1);
RUV_API ruv_err quickmap_readonly(quickmap *x, long readonly);

// Class start-up, from obex_init: makes and registers "quickmap" in "nobox".
void quickmap_initclass(void);
struct ruvclass *quickmap_getclass(void);

RUV_END_C
