// Object prototypes: stored box settings of one class under a name of their own, kept
// in the "object-prototypes" folders of the application and of every enabled package
// (one sub-folder per class, or per class inside the grouping folders "ruv" and "r4v").
// The store is read once at start-up; everything runs on the main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _binbuf;

// One prototype: its file, its name (the file name without its suffix) and its folder.
typedef struct _prototype {
    symbol *filename;
    symbol *name;
    short path;
} t_prototype;

// Reads the prototype folders (once; nothing without folders).
RUV_API void prototype_init5(void);
// The class's prototype of that name, or null.
RUV_API t_prototype *prototype_getnamed(symbol *classname, symbol *name);
// 0 with a new dictionary read from the prototype's ".ruvproto" file; with a null
// class every class is searched, in the order they were found. -1 when there is no
// such prototype, or (the dictionary set to null) when it is kept as message text or
// its file is gone; otherwise the reader's status.
RUV_API long prototype_getdictionary(symbol *classname, symbol *name, dictionary **d);
// The status of reading the prototype's file as message text into a new binbuf; -1,
// with no binbuf, when there is no such prototype.
RUV_API long prototype_getbinbuf(symbol *classname, symbol *name, struct _binbuf **b);

RUV_END_C
