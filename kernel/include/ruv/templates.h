// Patcher templates and the examples menu. Templates are patcher documents in the
// user's "Templates" folder and the "templates" folders of the application and the
// enabled packages: File > New From Template lists them, a patcher is saved as one, and
// a namespace's default template gives new patchers their settings. The examples menu
// lists the patchers of the examples folder. Everything runs on the main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jmenu;
struct _jcommand;
struct _jmenuitem;

// Fills the template menu from the template folders, made afresh.
RUV_API void templates_enumerate(struct _jmenu *menu, struct _jcommand *command);
// The names of every template file after the translated "<none>" (sorted after it);
// count 0 and no array when there is none. The caller frees the array.
RUV_API void templates_getfilenames(long *count, symbol ***names);
RUV_API symbol *templates_getdefaultname(symbol *classnamespace);
// The translated "<none>" clears the namespace's default.
RUV_API void templates_setdefaultname(symbol *name, symbol *classnamespace);
// 0 with the first template folder holding the file ("<name>.ruvpat" unless the name
// holds ".ruvpat"), or -1. The file name has room for MAX_FILENAME_CHARS.
RUV_API long templates_find(const char *name, char *filename, short *folder);
// Copies the named template's patcher settings onto the patcher.
RUV_API void templates_applyattributes(object *patcher, const char *name);
RUV_API void templates_applyattributesfrompatcherdictionary(object *patcher, dictionary *d);
// The user's "Templates" folder, made when missing; 0 when it cannot be.
RUV_API short templates_getlibrarypath(void);
// Saves the patcher as a template of that name in the user's folder (a blank name,
// or one that is not a plain file name, is refused with an error).
RUV_API void templates_savepatcher(object *patcher, symbol *name, long makedefault);
// A new patcher read from the namespace's default template, or null.
RUV_API object *templates_loaddefault(symbol *classnamespace);
// A new patcher read from the template file, or null.
RUV_API object *templates_load(const char *filename, short path);
// The template of a File > New From Template item (by id) or of that name, opened as a
// new untitled patcher: 0, or -1 when there is none.
RUV_API long templates_fromcmd(long id);
RUV_API long templates_fromname(symbol *name);

RUV_API void examples_enumerate(struct _jmenu *menu, struct _jcommand *command);
RUV_API void examples_fromcmd(long id);
RUV_API void examples_fromname(symbol *name);
// Loads the example once (an open copy comes forward instead).
RUV_API void examples_openfile(const char *filename, short path);

RUV_END_C
