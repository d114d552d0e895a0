// The clue window: a small floating window, itself a locked patcher with two comment
// boxes, that explains what the mouse is over with a headline and a text. Texts are
// the callers' own or clues looked up by class and message name in "ruvclues.json".
// The last texts are kept while the window is closed and shown when it opens.
// Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class "jclue", its preferences and its quit task. Once; later calls
// do nothing.
RUV_API void jclue_initclass(void);
// Opens the window (made on first use) beside the active window without taking the
// focus, showing the last texts.
RUV_API void jclue_show(void);
// Stores a headline and a text and shows them when the window is open. A negative
// kind keeps the previous kind; otherwise 1 marks a user text and 0 a system text.
RUV_API void jclue_writetext(long kind, const char *headline, const char *text);
// Shows the clue stored under the class and message name as a system text, when
// both its headline and its text are found.
RUV_API void jclue_writemessage(const char *classname, const char *messagename);
// Looks a clue up. Found: fills both outputs and answers the text. A class in the
// table without the message: 0. A class not in the table: -1 (as a pointer). The
// outputs change only when found.
RUV_API const char *jclue_getmessage(const char *classname, const char *messagename, char **headline,
                                     char **text);
// Empties both texts, keeping the kind.
RUV_API void jclue_clear(void);
// Frees the window's object (a quit task).
RUV_API void jclue_shutdown(void);
// The window's object, null while none is open.
RUV_API object *jclue_get(void);

RUV_END_C

#ifdef __cplusplus
#include <string>
// The last texts written, and the kind.
RUV_API const std::string &jclue_lastheadline();
RUV_API const std::string &jclue_lasttext();
RUV_API bool jclue_lastisusertext();
// The open window's patcher, null while none is open.
RUV_API object *jclue_getpatcher();
#endif
