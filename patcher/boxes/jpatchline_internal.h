// The patch cord record and what the cord's files share about it: the midpoint
// block, the cached paths, and the geometry helpers that the record, painting,
// routing and the queries call directly.
#pragma once

#include <cstdint>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/dictionary.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatchline.h"
#include "ruv/outlet.h"

// Bends of a cord: a count, a capacity, then capacity (x, y) pairs, one heap block.
struct jpatchline_points {
    int64_t count;
    int64_t capacity;
    double xy[1];
};

struct jpatchline_paintmethod {
    jpatchline_paint_fn fn;
    long number1;
    long number2;
};

struct jpatchline_animation;

// A cord's drawn form: the path and what is cut from it, with their bounds, the
// colour it shows when it has its own, and what only a cord in a window or under the
// mouse uses (its routing, probing, pulsing, monitor and paint-method choice). Made on
// the first paint, geometry query or change of those, and freed with the cord.
struct jpatchline_cache {
    t_jgraphics *pathcontext;
    t_jpath *path;
    // Where segments can be hit: the path's extents and every point, with the margin.
    // Beside the path, so that a miss reads one cache line of the block.
    double hitbounds[4];
    t_jpath *strokedpath;
    // The outline of strokedpath, as painting draws it around the cord: in canvas
    // units like it, so that no paint and no zoom strokes it again.
    t_jpath *outlinepath;
    double curveheightused;
    int64_t curvedused;
    double bounds[4];
    // The cord's own colour, read only while it has one (owncolor).
    double color[4];
    // Nearer than this to the line from the previous point, a dragged point is
    // snapped onto it.
    double straightthresh = 6;
    symbol *defpaintmethod = nullptr;
    void *obstacles = nullptr;  // the routing grid while a route is searched
    int64_t monitorflags = 0;
    int64_t monitorid = 0;
    object *wiretap = nullptr;
    int64_t serial = 0;
    // The cord's place among its outlet's connections when its ends were last told of
    // it (-1 before): asked for only by a caller that has them told of a new order.
    int32_t lastorder = -1;
    char pulsating = 0;
    char probephase = 0;
    char probing = 0;
    // Set while strokedpath and outlinepath are the cord's own strokes of its path (not
    // the toolkit stroker's): only those are painted by the cord rasteriser.
    char ownstrokes = 0;
    jpatchline_animation *animation = nullptr;  // owned while it runs
    // The saved keys this cord does not hold itself (its monitor and the like),
    // written back unchanged so that a document loses nothing.
    dictionary *kept = nullptr;
    // The cord's bends while it has this block (see jpatchline.side).
    jpatchline_points *points = nullptr;
    // The cord's place in its patcher's table of cord bounds, -1 until the table gives
    // it one: only a cord with a drawn form has bounds to keep there.
    int32_t hitslot = -1;
};

struct _jpatchline {
    object ob;
    void *obex;
    jpatcher *patcher;
    object *box1;
    object *box2;
    outlet *o;
    void *i;  // the receiving inlet (or the object itself for its first inlet)
    // The cord's bends and its drawn form in one word. While the cord has no drawn form
    // the word is its bends' block (null for none); once it has one, the word is the
    // drawn form's block with its lowest bit set, and that block holds the bends. Read
    // through jpatchline_pointsof and jpatchline_cacheof: a cord with bends read without
    // a window keeps no drawn form.
    void *side;
    // The ports' numbers, from 0; a cord is never made to a port beyond kMaxPortNumber.
    int64_t outletnum : 23;
    int64_t inletnum : 23;
    // Each 0 or 1; the attributes "straightstart", "straightend", "disabled", "hidden"
    // and "editactive" read them through getters of their own.
    uint64_t straightstart : 1;
    uint64_t straightend : 1;
    // The paint method of the cord's type: its number among the methods added, from 1;
    // 0 for none (jpatchline_paintmethod_of).
    uint64_t paintkind : 8;
    uint64_t disabled : 1;
    uint64_t hidden : 1;
    uint64_t editactive : 1;
    uint64_t connected : 1;
    uint64_t owncolor : 1;
    // Set once the patcher lists the cord: a cord being made is plugged in and given
    // its look before that, and its views hear of it by "newobject", not by changes.
    uint64_t listed : 1;
    uint64_t tempmark : 1;  // the patcher's mark of a cord for an edit
};
static_assert(sizeof(_jpatchline) == 96, "a cord record fills six pool granules");
using jpatchline = _jpatchline;

// Highest outlet or inlet number a cord is made to.
constexpr long kMaxPortNumber = (1L << 22) - 1;

// Longest midpoint list a cord takes: 512 points, 1,024 values.
constexpr long kMaxMidpointValues = 1024;

jpatchline *jpatchline_cast(object *l);

// The cord's drawn-form block, or null while it has none.
inline jpatchline_cache *jpatchline_cacheof(const jpatchline *x)
{
    const auto word = reinterpret_cast<uintptr_t>(x->side);
    return (word & 1) ? reinterpret_cast<jpatchline_cache *>(word - 1) : nullptr;
}
// The cord's bends, or null for none.
inline jpatchline_points *jpatchline_pointsof(const jpatchline *x)
{
    if (jpatchline_cache *k = jpatchline_cacheof(x)) return k->points;
    return static_cast<jpatchline_points *>(x->side);
}
inline void jpatchline_setpointsblock(jpatchline *x, jpatchline_points *points)
{
    if (jpatchline_cache *k = jpatchline_cacheof(x))
        k->points = points;
    else
        x->side = points;
}
// The cord's place in its patcher's table of cord bounds, or -1.
inline int64_t jpatchline_hitslot(const jpatchline *x)
{
    const jpatchline_cache *k = jpatchline_cacheof(x);
    return k ? k->hitslot : -1;
}

// Geometry (jpatchline_geometry.cpp).
bool jpatchline_points_reserve(jpatchline *x, int64_t capacity);
void jpatchline_points_free(jpatchline *x);
bool jpatchline_startpoint(jpatchline *x, double *px, double *py);
bool jpatchline_endpoint(jpatchline *x, double *px, double *py);
void jpatchline_dropcache(jpatchline *x);
void jpatchline_changed(jpatchline *x);
bool jpatchline_setpoint_snapped(jpatchline *x, long index, double px, double py);
void jpatchline_straightenends(jpatchline *x);
bool jpatchline_dostraighten(jpatchline *x, long notify);
bool jpatchline_buildpath(jpatchline *x);
void jpatchline_freecaches(jpatchline *x);
// The built path, or null while none is built.
inline t_jpath *jpatchline_builtpath(const jpatchline *x)
{
    const jpatchline_cache *k = jpatchline_cacheof(x);
    return k ? k->path : nullptr;
}
// The drawn-form block, made when first asked for; null only when out of memory.
jpatchline_cache *jpatchline_cacheblock(jpatchline *x);
// The block's values, or those a cord starts with while it has none.
const jpatchline_cache &jpatchline_cachevalues(const jpatchline *x);
// Frees the drawn-form block with everything in it: the cord's last step.
void jpatchline_freecacheblock(jpatchline *x);
// The segment hit test of a cord known to be live (one of its patcher's list).
long jpatchline_hittest_known(jpatchline *x, double rx, double ry, double rw, double rh, long *segment);
// Replaces every midpoint: the attribute setter's work (paste offset, snapping,
// straightened ends). Refuses odd, oversized or non-finite lists.
ruv_err jpatchline_setmidpoints_values(jpatchline *x, long count, const double *values);
void jpatchline_geometry_addtoclass(ruvclass *c);

// Routing (jpatchline_route.cpp).
void jpatchline_route_addtoclass(ruvclass *c);

// Probes (jpatchline_probe.cpp): what a cord notes when connected, and lets go of
// when freed (its outlet's event probe, a running signal probe).
void jpatchline_probe_connected(jpatchline *x);
void jpatchline_probe_release(jpatchline *x);
void jpatchline_probe_addtoclass(ruvclass *c);

// The message monitor (jpatchline_monitor.cpp): made again once the cord is plugged
// in, put on a connection made again, let go of with the connection; read from and
// written to the saved cord ("watchpoint_id", "watchpoint_flags").
void jpatchline_monitor_connected(jpatchline *x);
void jpatchline_monitor_reapply(jpatchline *x);
void jpatchline_monitor_release(jpatchline *x);
bool jpatchline_monitor_readsaved(jpatchline *x, dictionary *d);
bool jpatchline_monitor_saves(jpatchline *x);
void jpatchline_monitor_write(jpatchline *x, dictionary *d);
void jpatchline_monitor_addtoclass(ruvclass *c);

// Painting (jpatchline_paint.cpp).
// Width of the band along a selected cord, in canvas units. It reaches past the
// bounds of the cord's path, which hold only the cord's own stroke.
constexpr double kSelectionBandWidth = 5;
void jpatchline_initpaintmethod(jpatchline *x);
// The cord's paint method, or null when it has none.
const jpatchline_paintmethod *jpatchline_paintmethod_of(const jpatchline *x);
void jpatchline_paintcolor(jpatchline *x, jrgba *c);
void jpatchline_paint_addtoclass(ruvclass *c);
// The patcher's cord colour (its style colour when it has one, else its default).
jrgba jpatchline_patchercolor(jpatchline *x);

// The curved-cord setting, the value of the preference "patchline_curved".
extern int64_t g_jpatchline_curved;
