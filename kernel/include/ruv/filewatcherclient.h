// Watching the files documents are made from: one manager per file holds the one
// operating-system watch and relays each change to every client of that file; a client
// tells its owner "filechanged". A patcher watches its own file this way, and so a box
// that loads a patcher file hears of its changes through the patcher it holds.
#pragma once

#include "ruv/core.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

typedef struct _filewatcherclient filewatcherclient;
typedef struct _filewatchermanager filewatchermanager;

RUV_API void filewatchermanager_initclass(void);
// The manager of the file `name` in folder `path`, with its watch made but not
// started and no client yet; it replaces any manager of that file in the table.
RUV_API filewatchermanager *filewatchermanager_new(short path, const char *name);
// Stops and frees the watch and leaves the table; its clients (not freed) watch nothing.
RUV_API void filewatchermanager_free(filewatchermanager *x);
// Tells every client of the file "filechanged"; clients made meanwhile hear only later
// changes, and a manager left without clients frees itself.
RUV_API void filewatchermanager_notify(filewatchermanager *x);
// The watch saw its folder change: relays when the file's date moved, and says so on
// the console once when the file can no longer be read.
RUV_API void filewatchermanager_filechanged(filewatchermanager *x);
RUV_API void filewatcherclient_initclass(void);
// A client of the file `name` in folder `path` for owner, sharing the file's manager.
RUV_API filewatcherclient *filewatcherclient_new(object *owner, short path, const char *name);
RUV_API void filewatcherclient_free(filewatcherclient *x);
// Starts the file's watch when it is not running (for every client of the file).
RUV_API void filewatcherclient_start(filewatcherclient *x);
// Stops the file's watch (for every client of the file).
RUV_API void filewatcherclient_stop(filewatcherclient *x);
// While non-zero the client forwards no change.
RUV_API void filewatcherclient_setsuppress(filewatcherclient *x, long suppress);
RUV_API symbol *filewatcherclient_getkey(filewatcherclient *x);
// How many files are watched (one manager, and one watch, each).
RUV_API long filewatchermanager_count(void);
// The key "%ld-%s" of a file: the path id as a signed 16-bit number and the name.
RUV_API symbol *filewatchermanager_key(short path, const char *name);

// A patcher's file changed: the box or object holding it is told to reload ("pupdate"
// with the holder and the patcher), and the top-level patcher's dependency list goes.
RUV_API void jpatcher_filechanged(jpatcher *x);
// The patcher's watch of its own file, made or replaced when its file name is set.
RUV_API void jpatcher_filewatch_update(jpatcher *x);
RUV_API filewatcherclient *jpatcher_getfilewatcher(jpatcher *x);

RUV_END_C
