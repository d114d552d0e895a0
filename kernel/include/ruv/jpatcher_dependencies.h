// A patcher's explicit dependencies (files and folders it names so that a collective
// built from it, or the document opened elsewhere, finds them) and its computed
// dependency list (every file the patcher and its boxes use).
#pragma once

#include "ruv/collective.h"
#include "ruv/core.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

// One explicit dependency: a name and a four-character file type (0: any type).
typedef struct jpatcher_dependency_entry {
    symbol *name;
    long type;
} jpatcher_dependency_entry;

// 0; -1 when an entry of that name and a matching type is listed (type 0 matches any).
RUV_API long jpatcher_adddependency(jpatcher *x, symbol *name, long type);
RUV_API long jpatcher_getnumdependencies(jpatcher *x);
// 0, or -1 without such an entry (then *name is null and *type 0).
RUV_API long jpatcher_getdependencyat(jpatcher *x, long index, symbol **name, long *type);
// True when the names are equal and the query's type is 0 or the entry's.
RUV_API long jpatcher_finddependency(const jpatcher_dependency_entry *entry,
                                     const jpatcher_dependency_entry *query);
// The entry's index, or -1.
RUV_API long jpatcher_dependencyindex(jpatcher *x, symbol *name, long type);
// Takes out the entry at index: 0, or -1 without one.
RUV_API long jpatcher_removedependencyat(jpatcher *x, long index);
// Puts an entry in at index (the end when index is out of range): 0, or -1 when one
// of that name and type is listed.
RUV_API long jpatcher_insertdependency(jpatcher *x, long index, symbol *name, long type);
RUV_API void jpatcher_cleardependencies(jpatcher *x);
// The computed list, made on first request and refreshed while the patcher is dirty.
RUV_API dependencylist *jpatcher_getdependencylist(jpatcher *x);
// Frees the computed list; the next request makes it again.
RUV_API void jpatcher_freedependencylist(jpatcher *x);
// Asks the dependency editor, when there is one, to show the list again.
RUV_API void jpatcher_updatedependencies(jpatcher *x);
// "dependencies" of the patcher dictionary: written, and read back.
RUV_API void jpatcher_savedependencies(jpatcher *x, dictionary *d);
RUV_API void jpatcher_restoredependencies(jpatcher *x, dictionary *d);
// The "dependency" message.
RUV_API void jpatcher_dependency(jpatcher *x, symbol *s, long argc, atom *argv);
// Type codes as their four-character symbols and back (the empty symbol is 0).
RUV_API symbol *jpatcher_dependency_typesym(long type);
RUV_API long jpatcher_dependency_typefromsym(symbol *s);

RUV_END_C
