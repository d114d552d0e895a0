// Snippets: small patcher documents (".ruvsnip", type 'rSnp') kept for reuse, each with
// its description "snippetinfo" (name, type, objects, tags, size description, picture).
// The user's are kept in the folder "snippets" of the user's product folder. The
// lookups run on the file database; the drag, drop and save functions on the main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jpatcher;

// The user's snippet folder, 0 when it does not exist.
RUV_API short snippet_getuserfolder(void);
// 1 when the folder does not lie inside the user's snippet folder.
RUV_API long snippet_pathisreadonly(short folder);
// The `_id` of the snippet file's row, or 0.
RUV_API long snippet_file_to_dbid(const char *filename, short folder);
// The file named by the dictionary's "id" or "name": 0 with its name (512 bytes) and
// folder, else the query's status or -1.
RUV_API long snippet_locate(dictionary *d, char *filename, short *folder);
// 1 when a snippet named "<classname> Example" is found.
RUV_API long snippet_exists_forobjectname(const char *classname);
// Opens the file browser on the snippet (only while the browser's server runs).
RUV_API void snippet_showbrowserforname(const char *filename);
RUV_API void snippet_showbrowserforid(long id);

// Fills the description from the boxes (all of the patcher's when count or boxes is
// missing); the view gives the picture. 0.
RUV_API long jpatcher_getsnippetinfo(object *patcher, object *view, dictionary *info, long count,
                                     object **boxes);
RUV_API long jpatcher_wantsdrag_snippet(object *patcher, object *drag);
RUV_API long jpatcher_wantsdrag_url(object *patcher, object *drag, long index, char *link);
RUV_API void jpatcher_drag_url(object *patcher, object *drag, long index, object *view);
RUV_API void jpatcher_snippet_drop(object *patcher, object *drag, long index, object *view, const char *item);
RUV_API void jpatcher_snippet_do_drop(object *patcher, object *view, const char *fullpath, double x,
                                      double y);

// Saves the view's selection as "<name>.ruvsnip" in the user's snippet folder and
// indexes it: 0 and the new row's id, else -1 with the id unchanged.
RUV_API long patcherview_savesnippetwithname(object *view, const char *name, long flags, long *snippetid);
// Start-up of the snippet code.
RUV_API void snippet_init(void);

RUV_END_C
