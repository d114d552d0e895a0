// File watchers: objects of class "filewatcher" ("nobox") that tell their owner, on
// the main thread, that a watched file or folder changed, by sending it
// "filechanged" with the file name (empty for a folder) and the path id. A burst of
// changes is told once, one second after its last change. Watching goes through the
// file-system event bundle when it can be loaded, else through the system's folder
// change notifications.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Quiet time after the last change before the owner is told, in milliseconds.
#define FILEWATCHER_DELAY 1000

// Longest file name a watcher keeps, terminating zero included.
#define FILEWATCHER_NAME_MAX 2048

// A watcher of the file `name` in folder `path`, or of the folder itself when name is
// empty or names a folder inside path. Not started. Null when the folder cannot be
// resolved. Free it with object_free (which stops it).
RUV_API void *filewatcher_new(void *owner, short path, const char *name);
// Starts (or restarts) watching: 0, or -1 for a folder inside a collective (path id
// above 0), a file whose date cannot be read, or a folder that cannot be referenced.
RUV_API long filewatcher_start(void *watcher);
RUV_API void filewatcher_stop(void *watcher);
// True while the watcher is started.
RUV_API long filewatcher_isstarted(void *watcher);

// Binds the file-system event bundle, once per run (filewatcher_new does it).
RUV_API void filewatcher_init(void);
// The bundle's change callback: re-sets the watcher's quiet-time clock.
RUV_API void filewatcher_callback_fsevents(void *watcher);

// Registers the class (done on first use; safe to call again).
RUV_API void filewatcher_initclass(void);

RUV_END_C
