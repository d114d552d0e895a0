// The web view's wrapper over the platform's web view (WebKitGTK, in this process):
// it turns the page's load events into the five reports of the box, decides which
// navigations the page may make (the page bridge's links are reported, not loaded),
// filters the page's context menu, and runs find and editing commands.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _RuvWeb RuvWeb;

typedef void (*ruvweb_titlefn)(void *context, const char *title);
typedef void (*ruvweb_resourcefn)(void *context, int count, int completed, int failed);
typedef void (*ruvweb_historyfn)(void *context, const char *url);
typedef void (*ruvweb_errorfn)(void *context, const char *description);
// kind 0 for "ruv:", 1 for "ruvmessage:"; the callee frees the payload (sysmem_freeptr).
typedef void (*ruvweb_urlfn)(void *context, int kind, char *payload);
typedef void (*ruvweb_loadendfn)(void *context);

// A wrapper for the platform's web view (a WebKitWebView); none without one.
RUV_API RuvWeb *NewRuvWebInstance(void *webview, void *context);
RUV_API void FreeRuvWebInstance(RuvWeb *w);
RUV_API void SetTitleCallback(RuvWeb *w, ruvweb_titlefn fn);
RUV_API void SetResourceCallback(RuvWeb *w, ruvweb_resourcefn fn);
RUV_API void SetHistoryCallback(RuvWeb *w, ruvweb_historyfn fn);
RUV_API void SetErrorCallback(RuvWeb *w, ruvweb_errorfn fn);
RUV_API void SetRuvUrlCallback(RuvWeb *w, ruvweb_urlfn fn);
RUV_API void SetLoadEndCallback(RuvWeb *w, ruvweb_loadendfn fn);
// The server port and its token handed to the page as `window.ruvport` and
// `window.ruvtoken` with a "ruvport" event: at
// once when a "file://" page is shown and loaded, and again to every "file://" page
// that finishes loading later; a page of any other scheme is never given it.
RUV_API void SetPagePort(RuvWeb *w, long port, const char *token);
RUV_API void SearchForward(RuvWeb *w, const char *text, long isnew);
RUV_API void SearchBackward(RuvWeb *w, const char *text, long isnew);
RUV_API void CopySelected(RuvWeb *w);
RUV_API void CutSelected(RuvWeb *w);
RUV_API void PasteSelected(RuvWeb *w);
RUV_API void SelectAll(RuvWeb *w);
RUV_API long CanCopy(RuvWeb *w);
RUV_API long CanCut(RuvWeb *w);
RUV_API long CanPaste(RuvWeb *w);
RUV_API long CanSelectAll(RuvWeb *w);

// The payload of a link of the scheme ("ruv:" or "ruvmessage:") with its percent
// escapes replaced, except that of "/", which stays escaped; none when the address
// does not begin with the scheme and a colon or an escape is broken.
RUV_API char *ruvweb_linkpayload(const char *url, const char *scheme);

RUV_END_C
