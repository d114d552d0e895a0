// The file browser's search: the search language read into search-term tokens, the
// query builder that turns them into SQL over the file database's table of indexed
// files, completion, the collection listing, the object of the day and the snippet
// queries. Every function runs on the caller's thread (the browser backend's server
// threads call them) and takes no lock.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _linklist;
struct _atomarray;
struct _string;

// Registers "searchterm_token", makes the module's symbols and publishes the object of
// the day in the binding slot of "##unibrowser_search_ootd##". Once, at start-up.
RUV_API void unibrowser_search_initclass(void);

// A new list of tokens read from the text (empty for none); the caller frees it.
RUV_API struct _linklist *unibrowser_search_searchstring_to_tokenlist(const char *text);
// Regroups the list in place, appends the normalised text (with a trailing blank at
// the top level) and records the search's elements.
RUV_API void unibrowser_search_optimize(struct _linklist *list, struct _string *text, dictionary *elements,
                                        const char *parentfield);
// Gathers the terms and groups of one field of the list into one group.
RUV_API void unibrowser_search_do_optimize(struct _linklist *list, const char *fieldname);
// The match test of the regrouping, a callback of the list search: criteria is a
// t_unibrowser_search_optimize_find.
RUV_API long unibrowser_search_optimize_find(void *token, void *criteria);

// Runs a whole search: "sqlresult", "optimized" and "elements" go into the result.
// 0 on success, -1 otherwise.
RUV_API long unibrowser_search_dosearch(const char *text, dictionary *result);
// Stores the rows of a result object under "sqlresult", one dictionary per row.
RUV_API long db_result_to_dictionary(object *result, dictionary *d);
// The condition that keeps factory content out (owned by the module).
RUV_API const char *unibrowser_search_factory_query(void);
// The quoted file names of the recent files and projects ("'a','b'"), new memory the
// caller frees with sysmem_freeptr; null when the list can't be made.
RUV_API char *unibrowser_search_recentfiles_to_string(void);

// Completion of the last comma-separated word: mode 0 file names, 1 tags, 2 collection
// names. 0 on success, 1 for mode 2, -1 on failure.
RUV_API long unibrowser_search_autocomplete_dosearch(long mode, const char *text, dictionary *result);
RUV_API long unibrowser_search_autocomplete_collections(const char *partial, dictionary *result);
// The names among the user's (flags 1) or factory (flags 2) collections that the
// partial word matches, or null.
RUV_API struct _atomarray *unibrowser_search_do_autocomplete_collections(const char *partial, long flags);
RUV_API struct _atomarray *unibrowser_search_searchcollectionnames(struct _atomarray *names,
                                                                   const char *partial);
// "factory", "collections" and "packages": every collection, for the collection panel.
RUV_API void unibrowser_search_collection_getall(dictionary *result);
RUV_API void unibrowser_search_collection_append_to_atomarray(const char *file, short folder,
                                                              struct _atomarray *array);
// "name" and "description" of a documented object with a snippet, the same all day.
// 0, or -1 without a database.
RUV_API long unibrowser_search_ootd(dictionary *result);

// The snippet descriptions that match an id, or a name or contained object; 0 when one
// was stored, else -1.
RUV_API long unibrowser_search_snippets_dosearch(long id, const char *text, dictionary *result, long exact);
// A new description of the snippet file of that name (the caller frees it), or null.
RUV_API dictionary *unibrowser_search_getsnippetdictionary(const char *name);

RUV_END_C
