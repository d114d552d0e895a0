// Where a patcher runs and what it is, asked without changing it: the patcher that
// holds the parameter hub and its plug device, the hosts it may run inside, the
// boxes it sits in, a one-line description for lists, its background seen through
// its box and the colours the object defaults give it.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

typedef struct _jpatcher jpatcher;

// The patcher whose parameter hub serves this one: the outermost of the run of
// patchers sharing the first plug device found climbing from it, or the top patcher
// when none has a plug device.
RUV_API jpatcher *jpatcher_get_hubholder(jpatcher *x);
// The parameter hub of the patcher's hub holder, or null when it has none.
RUV_API object *jpatcher_gethub(jpatcher *x);
// The hub holder's plug device, or null; also stored in *place when given.
RUV_API object *jpatcher_get_plugdevice(jpatcher *x, object **place);
// 1 when the plug device is the host application's, or the device-host object's.
RUV_API long jpatcher_is_in_vell(jpatcher *x);
RUV_API long jpatcher_is_in_ruvtilde(jpatcher *x);
// 1 for a device document: a project and a device record in the obex.
RUV_API long jpatcher_holdsvrvd(jpatcher *x);
// 1 when the associated object is a code-generation patcher's.
RUV_API long jpatcher_is_yaz_patcher(jpatcher *x);
RUV_API long jpatcher_is_kesta_patcher(jpatcher *x);
// 1 when the patcher's box (with flag 0 also the box of any patcher above it) has
// that class name.
RUV_API long jpatcher_containedwithin(jpatcher *x, symbol *classname, long flag);
// "abstraction NAME", "subpatcher ARGS" or "CLASS FILE" for a patcher in a box, an
// empty text for one in none; cut to size bytes with its terminator.
RUV_API void jpatcher_getdescription(jpatcher *x, char *buffer, long size);
// The background as the patcher's box shows it: kept, the box's "bgcolor", or
// transparent, by the box's "bgmode".
RUV_API void jpatcher_bgcolor_override(jpatcher *x, jrgba *color);
// The object default of the attribute as a colour; left unchanged when the defaults
// give fewer than four values.
RUV_API void jpatcher_getdefaultcolor(jpatcher *x, symbol *attrname, jrgba *color);
// The patcher's name and the kind "patcher" (the snapshot list's search callback).
RUV_API void jpatcher_getsearchdata(jpatcher *x, void *ignored, symbol **name, symbol **kind);

RUV_END_C
