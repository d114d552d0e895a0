// Recent files: the documents and the projects opened lately, most recent first, by
// their full path, kept in "ruvrecent.ruvpref" in the preferences folder.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _atomarray;
struct _jmenu;
struct _jcommand;

// Entries kept per list.
#define RECENT_MAXENTRIES 20
#define RECENT_FILENAME "ruvrecent.ruvpref"

// Puts the file first in its list (projects, type 'rPrj', have their own list); a file
// already listed moves to the front. 0, or -1 for a file whose path is unknown.
RUV_API ruv_err recent_add(const char *name, short path, long type, long flags);
// New atom arrays of the full path names as symbols, most recent first (the caller
// frees them with object_free).
RUV_API struct _atomarray *recent_getlist(void);
RUV_API struct _atomarray *recent_project_getlist(void);
// Empties the lists.
RUV_API void recent_clear(void);
// Writes the lists now (main thread). 0, or non-zero when the old file was kept.
RUV_API ruv_err recent_save(void);
// 1 until the lists were read at start-up.
RUV_API long recent_initializing(void);

// Opening a recent file: by its type through the document loader (lessons, projects
// and collectives go to their openers), and it moves to the front of its list.
// Non-zero when it was opened or handed on.
RUV_API short recent_openfile(const char *name, short path, long type);
// By full path name, and by position in the file or project list (0: the latest).
RUV_API short recent_fromname(const char *fullpath);
RUV_API short recent_fromcmd(long index);
RUV_API short recent_project_fromcmd(long index);
// Fills the menu with the command's items, one per file (or project), latest first,
// each showing the file's name and carrying its position for recent_fromcmd.
RUV_API void recent_enumerate(struct _jmenu *menu, struct _jcommand *command);
RUV_API void recent_project_enumerate(struct _jmenu *menu, struct _jcommand *command);

// Start-up (reads the file) and shutdown (writes it when it was read in this run).
RUV_API void recent_init(void);
RUV_API void recent_shutdown(void);

RUV_END_C
