// The object category table: one entry per object class, read at start-up from
// "obj-qlookup.json" of the interfaces folder and of every enabled package's
// "interfaces" folder, and the categories built from the entries' category lists. It
// answers which classes a category holds, filters the entries into categories, and
// keeps a badge per category. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Flags of an entry ("flags").
enum {
    OBJDATA_FLAG_PALETTE = 0x1,   // the entry has a "palette" dictionary
    OBJDATA_FLAG_PROVIDED = 0x2,  // made by a filter for an item of a provider
    OBJDATA_FLAG_AUDIO = 0x8,     // a category names "Gub" or "Audio"
    OBJDATA_FLAG_VIDEO = 0x10,    // a category names "Tazzle"
};

// One category: its name and its entries (not owned), in ascending case-insensitive
// order of their "name".
typedef struct _objdata_category {
    symbol *name;
    linklist *entries;
} objdata_category;

// A filter's test: non-zero when the class matches.
typedef long (*objdata_testfn)(void *context, symbol *classname, symbol *digest, long flags, symbol *kind);

// Loads (or loads again) the table. 0, or -1 when the main file is missing or cannot
// be read; the table is then empty.
RUV_API long objdata_init(void);
// 1 when the category lists the class, else 0.
RUV_API long objdata_ismemberofcategory(symbol *classname, symbol *category);
RUV_API symbol *objdata_getcategorybadge(symbol *category);
RUV_API void objdata_setcategorybadge(symbol *category, symbol *badge);
// Adds a known class to a category some entry already uses; anything else: nothing.
RUV_API void objdata_addobjecttocategory(symbol *classname, symbol *category);
// 0 and the entry of that name in the category, else -1 with *entry null.
RUV_API long objdata_getobjectbynameincategory(symbol *category, symbol *classname, dictionary **entry);
// The entry of the list whose "name" is the class name, or null.
RUV_API dictionary *objdata_findbyname(linklist *entries, symbol *classname);
// A new table from category name to objdata_category of the entries the test matches
// (with flags bit 0x2, also the matching items of the count providers); null before
// loading. Free it with objdata_freefilterresult.
RUV_API hashtab *objdata_performfilter(objdata_testfn test, void *context, long flags, long count,
                                       object **providers);
RUV_API void objdata_freefilterresult(hashtab *result);
// Non-zero when category a may be listed before b: "Basic" first, then byte order.
RUV_API long objdata_categoryname_sort(symbol *a, symbol *b);

RUV_END_C
