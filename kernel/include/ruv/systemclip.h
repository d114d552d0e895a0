// The system clipboard as the clipboard class sees it: text in and out, an image
// out, and the change numbers its caches are keyed by. Without a display the text is
// kept in the process (copy and paste work headless); with one the X CLIPBOARD
// selection holds it. A later layer can put its own backend in place.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

struct _jsurface;

// Reads the text as UTF-8. With a handle: resized to length + 1 and filled with the
// text and a zero byte; 0. Without one: -1, the length still written.
RUV_API long systemclip_gettext(long *length, ruv_handle handle);
// Replaces the clipboard's content with length bytes of UTF-8 (empty for null). 0.
RUV_API long systemclip_puttext(const char *text, long length);
RUV_API long systemclip_puttext_open(const char *text, long length);
// Without an output: 0 when an image is there, else -1. With one: a new image
// surface the caller owns, 0; -1 when there is none.
RUV_API long systemclip_getimage(struct _jsurface **out);
// Clearing is not supported: -1, the clipboard stays as it is.
RUV_API long systemclip_clear(void);
// Changes whenever the clipboard's content changes: our own writes, and with a
// display every change of the selection's owner made by another window.
RUV_API long systemclip_changenumber(void);
// 0: every change shows in the number above.
RUV_API long systemclip_privatechangenumber(void);
RUV_API void systemclip_beginpatchercontext(void);
RUV_API void systemclip_endpatchercontext(void);
RUV_API long systemclip_patchercontextdepth(void);

// What a backend provides; null members keep the in-process store's behaviour.
typedef struct _systemclip_backend {
    // A new sysmem handle holding the text and a zero byte, or null when there is none.
    ruv_handle (*gettext)(void);
    void (*puttext)(const char *text, long length);
    long (*changenumber)(void);
    long (*getimage)(struct _jsurface **out);
} systemclip_backend;
// Null restores the built-in choice (the toolkit's clipboard with a display, else
// the in-process store).
RUV_API void systemclip_setbackend(const systemclip_backend *backend);

RUV_END_C
