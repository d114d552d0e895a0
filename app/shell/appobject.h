// The application object (class "ruv", the thing of the symbol "ruv").
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Set to 1 once a quit goes ahead; never cleared.
RUV_API extern char g_ruv_quit;

// Makes the application object and binds it to "ruv" (start-up); appobject_free
// unbinds and frees it.
RUV_API void appobject_init(void);
RUV_API void appobject_free(void);
RUV_API object *appobject_get(void);
// Makes the window (or null) the application object's "activewindow", announced to
// its clients as "attr_modified" when it differs from the one recorded.
RUV_API void appobject_setactivewindow(object *window);

// The object that stands for the video library: the library's own object once it is
// bound to "tazzle", else the one placeholder (made on first use).
RUV_API object *tazzledummy_new(void);

// Called when a document named on the command line opens; there is no welcome screen.
RUV_API void ruv_cancelwelcome(void);

// Take and release one level of the overdrive lock ("lockoverdrive" and
// "unlockoverdrive" of the application object); the receiver is not read.
RUV_API void ruv_lockoverdrive(void *receiver, long flag);
RUV_API void ruv_unlockoverdrive(void *receiver, long flag);

// The launch command line: the parameters joined with single blanks (a kernel
// pointer block), or null when there were none.
RUV_API extern char *g_ruvapp_commandline;

RUV_END_C
