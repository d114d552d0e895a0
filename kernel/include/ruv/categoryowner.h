// Category owners of the file browser: one object per category and class namespace,
// made by name from a registry of creators, and the functions every owner shares (the
// search-text and built-in-content conditions of its SQL, the description between "##"
// markers, and the collection testers that tell which collections hold a file). The
// browser model runs an owner's queries and hands the views a results dictionary.
// Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _string;

// An owner's creator: a new owner for the category and class namespace.
typedef object *(*categoryowner_creator)(symbol *category, symbol *classnamespace);

// Stores the creator (a categoryowner_creator) under the name; the table's status.
RUV_API long categoryowner_register(symbol *name, method creator);
// The owner of the category in that class namespace, made on first use; also written
// through owner when given. Null when no creator is registered under the category.
RUV_API object *categoryowner_lookup(symbol *category, symbol *classnamespace, object **owner);

// Replaces the text of buffer with the SQL condition matching the search text in the
// column (empty for an empty text). Bit 0 of flags also matches short texts after a dot.
RUV_API void categoryowner_setfiltercondition(struct _string *buffer, symbol *column, symbol *text,
                                              long flags);
// Replaces the text of buffer with the condition leaving built-in content out, or with
// nothing when include is non-zero.
RUV_API void categoryowner_setfactorycontentcondition(struct _string *buffer, long include);
// Stores the text between "##" markers under "description" (string).
RUV_API void categoryowner_append_description(const char *text, dictionary *d);

// The collection testers: built once, or dropped and built again.
RUV_API void categoryowner_setupcollections(void);
RUV_API void categoryowner_reinitializecollections(void);
// 1 (and the testers rebuilt) for a notice of the collection manager with data; else 0.
RUV_API long categoryowner_handlecollectionnotify(object *owner, object *sender, symbol *message, void *data);
// Appends to list, once each, the name of every collection holding the file name.
RUV_API void categoryowner_testcollectionmembership(object *owner, symbol *filename, linklist *list);
// 1 when the named collection holds the file name with a non-zero value, else 0.
RUV_API long categoryowner_isfileincollection(symbol *filename, symbol *collection);
// Sorts a list of symbols by the bytes of their names, ascending.
RUV_API void categoryowner_sortcollectionlist(linklist *list);
RUV_API long categoryowner_symsort(void *a, void *b);

// Registers "browsermodel" and every owner class that exists. Once, at start-up.
RUV_API void browsercategories_initclass(void);
// The one browser model, made on first use.
RUV_API object *browsermodel_get(void);

RUV_END_C
