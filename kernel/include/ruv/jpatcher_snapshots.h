// The snapshot list of a top-level patcher and what the patcher gives it: whether it
// can be captured, its name, the payload of a capture (its parameter hub's values) and
// the restore of one (the values, the snapshots of objects inside it, then the boxes
// told that the restore is over).
#pragma once

#include "ruv/core.h"
#include "ruv/patcher.h"
#include "ruv/snapshot.h"

RUV_BEGIN_C

// Makes the patcher's list, read from the patcher's dictionary d when there is one.
RUV_API void jpatcher_init_snapshotlist(jpatcher *x, dictionary *d);
// The hub's answer to "hasparameters"; null without a hub or without a list.
RUV_API void *jpatcher_cansnapshot(jpatcher *x);
RUV_API symbol *jpatcher_snapshotname(jpatcher *x);
// Kind "patcher", type "Undefined", the patcher's name and {"valuedictionary": ...}
// (the caller frees it), or a null payload without a hub.
RUV_API void *jpatcher_createsnapshotpayload(jpatcher *x, symbol **kind, symbol **type, symbol **name,
                                             dictionary **payload);
// Sets the hub's values from "valuedictionary", gives each entry of "childsnapshots"
// to the object its "boxpath" names, tells the boxes "aftersnapshotrestore" and marks
// the snapshot valid when the main thread next serves its queue.
RUV_API void *jpatcher_applysnapshotpayload(jpatcher *x, dictionary *payload);
RUV_API snapshotlist *jpatcher_get_snapshotlist(jpatcher *x);
RUV_API void jpatcher_free_snapshotlist(jpatcher *x);
// The list's keys, written into the patcher's dictionary.
RUV_API void jpatcher_snapshot_appendtodictionary(jpatcher *x, dictionary *d);

RUV_END_C
