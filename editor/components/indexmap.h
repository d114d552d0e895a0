// The index map: the ordered row store of a table section. Opaque row pointers in
// display order, found by position and by pointer in constant time; deleting rows
// renumbers the rest, and sorting reorders them by a comparison of two pointers.
// Every operation takes the map's own lock, so maps may be used from any thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _indexmap indexmap;

// Comparison of two row pointers: non-zero keeps the first before the second.
typedef long (*indexmap_cmpfn)(void *a, void *b);

// A new empty map, freed with object_free. Registers the class on first use.
RUV_API indexmap *indexmap_new(void);
// Forgets every row.
RUV_API void indexmap_clear(indexmap *x);
// Adds a row at the end; a pointer goes into a map at most once.
RUV_API void indexmap_append(indexmap *x, void *data);
// 0 when the row was there and is gone, -1 otherwise.
RUV_API long indexmap_delete(indexmap *x, void *data);
// Removes every listed row that is present, in one pass; answers 0.
RUV_API long indexmap_delete_multi(indexmap *x, long count, void **data);
// The row at a position, or null outside 0 to size - 1.
RUV_API void *indexmap_datafromindex(indexmap *x, long index);
// 0 and the row's position, or -1 when the map does not hold it.
RUV_API long indexmap_indexfromdata(indexmap *x, void *data, long *index);
RUV_API long indexmap_getsize(indexmap *x);
// Reorders the rows: a stable bottom-up merge in which cmp(a, b) non-zero keeps a
// before b and zero puts b first.
RUV_API void indexmap_sort(indexmap *x, indexmap_cmpfn cmp);

RUV_END_C
