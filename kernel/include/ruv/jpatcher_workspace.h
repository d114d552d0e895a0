// Crash recovery: the dictionary a top-level patcher gives the application's workspace
// (its file, windows and editor logs), and the restore from such a dictionary.
#pragma once

#include "ruv/core.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

// Writes the patcher's workspace entries into d (nothing for a patcher without a view,
// or one loaded by an object).
RUV_API void jpatcher_getruvworkspacedata(jpatcher *x, dictionary *d);
// Flag 0: deletes the editor logs the dictionary names. Otherwise reopens the patcher
// it describes, restores its windows and replays its unsaved edits.
RUV_API void jpatcher_restorefromruvworkspace(dictionary *d, long flag);
RUV_API void jpatcher_dorestorefromruvworkspace(dictionary *d);
RUV_API void jpatcher_restorefromruvworkspace_initpatcher(jpatcher *p, dictionary *d);
RUV_API void jpatcher_restorefromruvworkspace_initpatcher_withdictionary(jpatcher *p, dictionary *d);
// During a restore: applies the entry of the subpatcher's box path.
RUV_API void jpatcher_restorefromruvworkspace_initsubpatcher(jpatcher *p);
RUV_API void jpatcher_cleanupoldworkspace(dictionary *d);
RUV_API void jpatcher_notifyruvworkspacechange(jpatcher *p);

RUV_END_C
