// The text editor window: the class "jed" ("nobox"), an object that edits a text for
// its owner (told of saves and of the final text) or for nobody (a text file opened
// as text), in a window of its own with the code editor and a status line.
// Decisions an owner may want to take are offered to it first by named messages.
// Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _jed t_jed;

// Defines the preferences "jed_fontname" and "jed_fontsize" (once; later calls do
// nothing) and leaves the class to be made when the first editor opens or it is asked
// for by name.
RUV_API void jed_initclass(void);
// Makes the class, once.
RUV_API void jed_makeclass(void);
// A new editor for the owner (may be null). flags bit 0: do not show the window yet.
// Null when it cannot be made.
RUV_API t_jed *jed_new(object *owner, long flags);
// Opens the file as text in a new owner-less editor: the status of setting the text,
// or -1 when the file cannot be read.
RUV_API long jed_openfile(const char *name, short path);
// The open dialog, then jed_openfile of the chosen file.
RUV_API void jed_open(void);
// Shows the binbuf's text in a new owner-less editor.
RUV_API void jed_binbuf(void *binbuf);

RUV_END_C
