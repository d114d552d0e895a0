// The About window (a locked patcher built in code, one at a time) with its version
// text, and the support information the window's button copies to the clipboard.
#pragma once

#include "ruv/core.h"

struct AppObject;

RUV_BEGIN_C

// Shows the About window, building its patcher when none is open.
RUV_API void sysabout_show(void);
// "Version <build version> (64-bit mac)" into text (at least 256 bytes).
RUV_API void sysabout_getversion(char *text);
// The About object while it exists (from the first show on), else null.
RUV_API object *sysabout_get(void);
// The About window's patcher, null while it is closed.
RUV_API object *sysabout_getpatcher(void);

RUV_END_C

namespace appobject {
// Makes the support information once, bound to "#ruv:supportinfo", with the keys
// that never change.
void supportinfo_init(void);
// Refreshes the support information and puts it on the system clipboard as JSON text.
void copysupportinfotoclipboard(AppObject *x);
// Frees the About object with its window and the support information.
void sysabout_shutdown(void);
}  // namespace appobject
