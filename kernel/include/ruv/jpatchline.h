// Patch cord shape and look, called directly by the cord component, the patcher and
// the editing controller: end points, midpoint edits, the cached path and its
// stroked outline and bounds, painting by message type, routing and animations.
// Main thread only. Cords are passed as the objects the patcher holds.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

// 0 on success, -1 when the cord has no such point (both outputs are 0 then).
RUV_API long jpatchline_getstartpoint(object *line, double *x, double *y);
RUV_API long jpatchline_getendpoint(object *line, double *x, double *y);

// Midpoint edits; each drops the cached path and tells the patcher "linechanged".
// An index outside the list means the end of it (the last point).
RUV_API ruv_err jpatchline_insertsegment(object *line, long index, double x, double y);
RUV_API ruv_err jpatchline_removesegment(object *line, long index);
RUV_API ruv_err jpatchline_setmidpoint(object *line, long index, double x, double y);
RUV_API ruv_err jpatchline_offsetmidpoints(object *line, double dx, double dy);

// The cached path (built when missing) and its outline stroked 2 wide; owned by the
// cord, valid until its next change.
RUV_API t_jpath *jpatchline_getpath(object *line);
RUV_API t_jpath *jpatchline_getstrokedpath(object *line);
RUV_API void jpatchline_freepath(object *line);
// Gives the cord a watchpoint with the number (or the lowest free) and flags, or
// changes the flags of the one it has.
RUV_API void jpatchline_addwiretap(object *line, long id, long flags);
// Drops the cached path and tells the patcher "linechanged".
RUV_API void jpatchline_notifychanged(object *line);
// The path's bounds with their margin; all 0 when no path can be built.
RUV_API void jpatchline_getbounds(object *line, rect *r);
RUV_API double jpatchline_curveheight(object *line);
// The segment crossing the rectangle (-1 for none) in *segment; -1 when the cord
// has no path.
RUV_API long jpatchline_hittest_rect(object *line, double x, double y, double width, double height,
                                     long *segment);

// Own colour: kept as the cord's unless it equals the patcher's "default_plcolor".
RUV_API void jpatchline_setcolor(object *line, const jrgba *c);

// Paint methods by message type; a new entry replaces the old one of its type.
typedef void (*jpatchline_paint_fn)(object *line, t_jgraphics *g, object *view, long highlight, long shadow);
RUV_API void jpatchline_addpaintmethod(symbol *type, jpatchline_paint_fn fn, long number1, long number2);
// Non-zero when the cord carries multichannel signals.
RUV_API long jpatchline_ismultichannelsignal(object *line);
// Non-zero when the cord carries signals of either kind.
RUV_API long jpatchline_issignaltype(object *line);

// Sends the object feeding the cord the probe message "<outlet type>_<name>" with the
// outlet's position; its answer goes to *result (null when it has no such method,
// and then the status is -1).
RUV_API ruv_err jpatchline_probemessage(object *line, symbol *name, void **result);

// Lays the cord around the other boxes (0), or squares it when no way is found
// in time (-1); lineup squares it with two or four bends.
RUV_API long jpatchline_route(object *line);
RUV_API long jpatchline_lineup(object *line);

// Connects a pending cord's loose end to the box's inlet (or, for a cord without a
// source, outlet) index; with no box, both ends must be known already. During a
// user-interface event the loose end slides on for "wiggletime" milliseconds.
// 0 on success; on failure the caller frees the cord.
RUV_API long jpatchline_completeconnection(object *line, object *box, long index);
// Connects the cord's outlet to its inlet (placeholders grow the ports); 0, or -1.
RUV_API long jpatchline_plugin(object *line);
// Removes the connection and leaves the cord unconnected.
RUV_API void jpatchline_unplug(object *line);
// Tells the source and then the destination object ("patchlineupdate") that the
// connection was removed (kind 0), made (1) or moved in its outlet's order (2, only
// when it did), and the patcher "linedisconnected" or "lineconnected". 0, or -1
// without both boxes.
RUV_API long jpatchline_patchlineupdate(object *line, long kind);
// The cord's own colour (when it has one), "disabled" and "hidden", in a new
// dictionary; applied back to a cord from such a dictionary.
RUV_API dictionary *jpatchline_getformatting(object *line);
RUV_API void jpatchline_applyformatting(object *line, dictionary *d);
RUV_API long jpatchline_completeconnection_animated(object *line, object *box, long index, long ms);

// Animations run by the patcher's animator: a wobble of ms milliseconds; the loose
// end of an abandoned cord sliding back, after which the cord is freed (at the next
// tick for 0).
RUV_API void jpatchline_wiggle(object *line, long ms);
RUV_API void jpatchline_free_animated(object *line, long ms);
// Stops the cord's animation and frees its record.
RUV_API void jpatchline_cancelanimations(object *line);

RUV_END_C
