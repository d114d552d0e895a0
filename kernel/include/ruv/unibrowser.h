// The browser windows: the documentation browser, the file browser and the package
// manager, each a folder of web pages shown in a window of class "unibrowser"
// (namespace "nobox"), made with (url or route, kind, flag).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class, its window styles and its preferences, and finds the page
// folders. Main thread, once.
RUV_API void unibrowser_initclass(void);
// Finds the page folders again (a newer copy may have arrived in "Updates").
RUV_API void unibrowser_getbasepaths(void);
// The "file://" address of the kind's entry page ("docs", "file" or "pman"; any other
// kind reads as "docs"); empty when no usable page folder was found.
RUV_API const char *unibrowser_base_url(symbol *kind);
// Shows the url text (a full address or a page route) in the window.
RUV_API void unibrowser_goto_url(object *window, const char *url);

RUV_END_C
