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
};

struct _jpatchline {
    object ob;
    void *obex;
    jpatcher *patcher;
    object *box1;
    object *box2;
    outlet *o;
    void *i;  // the receiving inlet (or the object itself for its first inlet)
    jpatchline_points *points;
    // What painting, the geometry queries and a colour of the cord's own need, made
    // by the first of them, so that a patcher loaded without a window keeps none of it.
    jpatchline_cache *cache;
    // The ports' numbers, from 0; a cord is never made to a port beyond kMaxPortNumber.
    int32_t outletnum;
    int32_t inletnum;
    // The cord's place in its patcher's table of cord bounds. A half word: a patcher
    // holds far fewer cords than it counts.
    int32_t hitslot;
    // The fields bound to attributes by their place stay bytes of their own.
    char straightstart;
    char straightend;
    // The paint method of the cord's type: its number among the methods added, from 1;
    // 0 for none (jpatchline_paintmethod_of).
    unsigned char paintkind;
    // Each 0 or 1; the attributes "disabled", "hidden" and "editactive" read them
    // through getters of their own.
    unsigned char disabled : 1;
    unsigned char hidden : 1;
    unsigned char editactive : 1;
    unsigned char connected : 1;
    unsigned char owncolor : 1;
    // Set once the patcher lists the cord: a cord being made is plugged in and given
    // its look before that, and its views hear of it by "newobject", not by changes.
    unsigned char listed : 1;
    unsigned char tempmark : 1;  // the patcher's mark of a cord for an edit
};
static_assert(sizeof(_jpatchline) == 112, "a cord record fills seven pool granules");
using jpatchline = _jpatchline;

// Highest outlet or inlet number a cord is made to.
constexpr long kMaxPortNumber = INT32_MAX;

// Longest midpoint list a cord takes: 512 points, 1,024 values.
constexpr long kMaxMidpointValues = 1024;

jpatchline *jpatchline_cast(object *l);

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
    return x->cache ? x->cache->path : nullptr;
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
