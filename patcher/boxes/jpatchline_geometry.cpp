// Patch cord geometry: the end points at the outlet and inlet, the midpoint list and
// its snapping, straightened ends, the cached drawing path (straight with rounded
// corners, or curved with an optional wobble), its stroked outline and bounds, and
// the segment hit test.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/jpatchline_animation.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/boxes/jpatchline_strokes.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/sysmem.h"

// Works out where a patch cord runs and what it touches. Its shape comes from two end points,
// taken from the ports of its boxes or from the outermost bend where a box is missing, and from a
// list of bends between them. jpatchline_buildpath turns these and the current motion into a
// cached path with two sets of bounds, and the hit test, the bounds and the stroked outline call
// it on demand. Code that edits the bends must finish with jpatchline_changed, or the old path
// stays in use.
int64_t g_jpatchline_curved = 1;

namespace {

constexpr double kCurveFactor = 0.3;
constexpr double kPixelOffset = 0.5;  // the cord width is odd
// A bend less than this far sideways from its end point is pulled into line with it by
// jpatchline_straightenends.
constexpr double kStraightenDistance = 6;

// Needs an existing block of points and does not check k. The address goes stale when
// jpatchline_points_reserve moves the list to a larger block.
double *point_at(jpatchline *x, int64_t k)
{
    return jpatchline_pointsof(x)->xy + 2 * k;
}

int64_t count_of(const jpatchline *x)
{
    return jpatchline_pointsof(x) ? jpatchline_pointsof(x)->count : 0;
}

// The outlets argument is 1 for an outlet and 0 for an inlet. On failure px and py are left
// untouched.
bool port_centre(object *box, int64_t index, long outlets, double *px, double *py)
{
    auto *b = reinterpret_cast<jbox *>(box);
    rect r{};
    if (jbox_ioplacement(b, nullptr, static_cast<long>(index), &r, nullptr, outlets) != RUV_ERR_NONE)
        return false;
    *px = b->patching_rect.x + r.x + r.width / 2;
    *py = b->patching_rect.y + r.y + r.height / 2;
    return true;
}

double snapped(double v)
{
    // Puts a coordinate on the middle of a pixel: 12.9 becomes 12.5.
    return std::trunc(v) + kPixelOffset;
}

}  // namespace

bool jpatchline_points_reserve(jpatchline *x, int64_t capacity)
{
    // Room for at least 10 points is made at once, and a block is never shrunk.
    capacity = std::max<int64_t>(capacity, 10);
    if (jpatchline_pointsof(x) && jpatchline_pointsof(x)->capacity >= capacity) return true;
    const long size = static_cast<long>(sizeof(jpatchline_points) + sizeof(double) * (2 * capacity - 1));
    auto *block = static_cast<jpatchline_points *>(sysmem_newptrclear(size));
    // The old block is still in place here, so a failure loses no bends.
    if (!block) return false;
    block->capacity = capacity;
    if (jpatchline_pointsof(x)) {
        block->count = jpatchline_pointsof(x)->count;
        std::memcpy(block->xy, jpatchline_pointsof(x)->xy,
                    sizeof(double) * 2 * static_cast<size_t>(jpatchline_pointsof(x)->count));
        sysmem_freeptr(jpatchline_pointsof(x));
    }
    jpatchline_setpointsblock(x, block);
    return true;
}

void jpatchline_points_free(jpatchline *x)
{
    if (jpatchline_points *points = jpatchline_pointsof(x)) sysmem_freeptr(points);
    jpatchline_setpointsblock(x, nullptr);
}

bool jpatchline_startpoint(jpatchline *x, double *px, double *py)
{
    if (x->box1) return port_centre(x->box1, x->outletnum, 1, px, py);
    if (count_of(x) > 0) {
        *px = point_at(x, 0)[0];
        *py = point_at(x, 0)[1];
        return true;
    }
    // This cannot recurse for ever: jpatchline_endpoint is asked only when box2 is set, and it
    // then returns from its first branch. The reverse call is guarded by box1 in the same way.
    if (x->box2) return jpatchline_endpoint(x, px, py);
    return false;
}

bool jpatchline_endpoint(jpatchline *x, double *px, double *py)
{
    if (x->box2) {
        // The cord ends one unit above the centre of the inlet.
        if (!port_centre(x->box2, x->inletnum, 0, px, py)) return false;
        *py -= 1;
        return true;
    }
    if (const int64_t n = count_of(x); n > 0) {
        *px = point_at(x, n - 1)[0];
        *py = point_at(x, n - 1)[1];
        return true;
    }
    if (x->box1) return jpatchline_startpoint(x, px, py);
    return false;
}

// Empties the cached shapes but keeps the block itself, with the bends, the animation record and
// the drawing context that later builds use again.
void jpatchline_freecaches(jpatchline *x)
{
    if (jpatchline_cache *k = jpatchline_cacheof(x)) {
        jgraphics_path_destroy(k->path);
        jgraphics_path_destroy(k->strokedpath);
        jgraphics_path_destroy(k->outlinepath);
        k->path = nullptr;
        k->strokedpath = nullptr;
        k->outlinepath = nullptr;
        k->ownstrokes = 0;
    }
    // The patcher's cord hit test must ask this cord again until its bounds are rebuilt.
    if (x->listed && x->patcher)
        jpatcher_linebounds_note(x->patcher, reinterpret_cast<object *>(x), jpatchline_hitslot(x), nullptr);
}

jpatchline_cache *jpatchline_cacheblock(jpatchline *x)
{
    if (jpatchline_cache *k = jpatchline_cacheof(x)) return k;
    auto *k = new (std::nothrow) jpatchline_cache{};
    if (!k) return nullptr;
    // The block takes over the bends.
    k->points = jpatchline_pointsof(x);
    // The side word holds either the bends directly or this block, told apart by the lowest bit,
    // which is 0 in the address of an aligned block. Adding 1 marks it as a cache block.
    x->side = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(k) + 1);
    return k;
}

const jpatchline_cache &jpatchline_cachevalues(const jpatchline *x)
{
    // Cords without a block share these zero values, so reading never allocates. The reference
    // must not be kept across a call that makes or frees the block.
    static const jpatchline_cache kStart{};
    return jpatchline_cacheof(x) ? *jpatchline_cacheof(x) : kStart;
}

void jpatchline_freecacheblock(jpatchline *x)
{
    // Must come first, since it finds the cached paths through the block that is deleted below.
    jpatchline_freecaches(x);
    if (jpatchline_cache *k = jpatchline_cacheof(x)) {
        if (k->pathcontext) jgraphics_destroy(k->pathcontext);
        // The bends go back to the cord's word.
        x->side = k->points;
        delete k;
    }
}

void jpatchline_dropcache(jpatchline *x)
{
    jpatchline_freecaches(x);
}

void jpatchline_changed(jpatchline *x)
{
    // Dropped before the listeners hear of it, so one that asks for the path or bounds at once
    // gets the new shape.
    jpatchline_freecaches(x);
    if (x->listed && jpatcher_valid(x->patcher))
        jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), jp_syms().linechanged);
}

bool jpatchline_setpoint_snapped(jpatchline *x, long index, double px, double py)
{
    const int64_t n = count_of(x);
    if (n == 0) return false;
    // An index out of range means the last bend.
    const int64_t k = index >= 0 && index < n ? index : n - 1;
    // A threshold of 0 turns snapping off and the point is stored as given.
    const double t = jpatchline_cachevalues(x).straightthresh;
    if (t > 0) {
        double rx = 0, ry = 0;
        bool have = true;
        // The point is lined up with its neighbour towards the source: the previous bend, or the
        // outlet for the first bend. Without a source box the first bend is the start itself and
        // looks to the next bend, or to the end point when it is alone.
        if (k > 0) {
            rx = point_at(x, k - 1)[0];
            ry = point_at(x, k - 1)[1];
        } else if (x->box1) {
            have = jpatchline_startpoint(x, &rx, &ry);
        } else if (n >= 2) {
            rx = point_at(x, 1)[0];
            ry = point_at(x, 1)[1];
        } else {
            have = jpatchline_endpoint(x, &rx, &ry);
        }
        if (have) {
            // Only the smaller of the two distances can be snapped away. With a threshold of 5 and
            // a neighbour at (100, 50), a point at (103, 90) has dx 3 and dy 40, so it moves to
            // (100, 90) and the segment becomes vertical.
            const double dx = std::fabs(rx - px);
            const double dy = std::fabs(ry - py);
            if (dx > dy) {
                // The first bend below an outlet keeps its height: the cord leaves the
                // box downwards before it turns.
                if (dy <= t && !(k == 0 && x->box1)) py = ry;
            } else if (dx <= t) {
                px = rx;
            }
        }
    }
    point_at(x, k)[0] = px;
    point_at(x, k)[1] = py;
    return true;
}

bool jpatchline_dostraighten(jpatchline *x, long notify)
{
    const int64_t n = count_of(x);
    if (n < 2) return false;
    bool copied = false;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (x->straightstart && jpatchline_startpoint(x, &sx, &sy)) {
        // Only the horizontal place is copied, which makes the first segment vertical. Without a
        // source box bend 0 is the start itself, so bend 1 is the one to line up.
        point_at(x, x->box1 ? 0 : 1)[0] = sx;
        copied = true;
    }
    if (x->straightend && jpatchline_endpoint(x, &ex, &ey)) {
        // The mirror case: the last bend when a box is there, otherwise the one before it.
        point_at(x, x->box2 ? n - 1 : n - 2)[0] = ex;
        copied = true;
    }
    if (notify && copied) jpatchline_changed(x);
    return copied;
}

void jpatchline_straightenends(jpatchline *x)
{
    const int64_t n = count_of(x);
    if (n < 2) return;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (jpatchline_startpoint(x, &sx, &sy)) {
        // When the first two bends are level, bend 0 can slide along that horizontal segment to
        // stand under the start without changing the segment's height.
        if (point_at(x, 0)[1] == point_at(x, 1)[1]) point_at(x, 0)[0] = sx;
        const double bend = point_at(x, x->box1 ? 0 : 1)[0];
        // The comparison is strict: 5.9 sets the flag and 6 clears it. The flag makes later calls
        // of jpatchline_dostraighten keep the bend in line as the box moves.
        if (std::fabs(bend - sx) < kStraightenDistance) {
            x->straightstart = 1;
            point_at(x, 0)[0] = sx;
        } else {
            x->straightstart = 0;
        }
    }
    if (jpatchline_endpoint(x, &ex, &ey)) {
        if (point_at(x, n - 1)[1] == point_at(x, n - 2)[1]) point_at(x, n - 1)[0] = ex;
        const double bend = point_at(x, x->box2 ? n - 1 : n - 2)[0];
        if (std::fabs(bend - ex) < kStraightenDistance) {
            x->straightend = 1;
            point_at(x, n - 1)[0] = ex;
        } else {
            x->straightend = 0;
        }
    }
    // No notification from here: jpatchline_setmidpoints_values sends one when everything is in
    // place.
    jpatchline_dostraighten(x, 0);
}

ruv_err jpatchline_setmidpoints_values(jpatchline *x, long count, const double *values)
{
    // The count is of numbers, not points, so it must be even. This and the test for finite values
    // run before the cord is touched, so bad input leaves the old bends as they were.
    if (count < 0 || count > kMaxMidpointValues || count % 2 || (count && !values)) return kGenericErr;
    for (long i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return kGenericErr;
    const int64_t n = count / 2;
    if (!jpatchline_points_reserve(x, n)) return kGenericErr;
    // Set before the loop, because jpatchline_setpoint_snapped takes an index beyond the count to
    // mean the last bend.
    jpatchline_pointsof(x)->count = n;
    // The values come without the patcher's offset, while the stored bends include it.
    const double ox = x->patcher ? x->patcher->offset[0] : 0;
    const double oy = x->patcher ? x->patcher->offset[1] : 0;
    for (int64_t k = 0; k < n; ++k) {
        // Set the raw point first, so that snapping of the next sees its neighbour.
        point_at(x, k)[0] = values[2 * k] + ox;
        point_at(x, k)[1] = values[2 * k + 1] + oy;
        jpatchline_setpoint_snapped(x, static_cast<long>(k), values[2 * k] + ox, values[2 * k + 1] + oy);
    }
    jpatchline_straightenends(x);
    jpatchline_changed(x);
    return RUV_ERR_NONE;
}

// ---- the path ----

namespace {

double curve_height(jpatchline *x, double sx, double sy, double ex, double ey)
{
    if (count_of(x) > 0) return kCurveFactor;
    const double dy = std::fabs(ey - sy);
    const double dx = std::fabs(ex - sx);
    // Nearly level cords get a flatter curve. With dy 10 and dx 50 the factor is 0.3 - 10 / 40 *
    // 0.3 = 0.225; at dy 0 it is half of 0.3. A cord with bends keeps the full factor.
    if (dy < 20 && dx > 20) return kCurveFactor - (20 - dy) / 40 * kCurveFactor;
    return kCurveFactor;
}

// Draws from the current point, which the caller must already have put at (x1, y1): those
// coordinates serve here only to place the control points. h is the curve factor, b the phase of
// the wobble and o the pixel offset.
void curve_to(t_jgraphics *g, double h, double b, double o, double x1, double y1, double x2, double y2)
{
    const double len = std::hypot(x2 - x1, y2 - y1);
    // A vertical cord at rest has nothing to bend, so a line is enough; while it wobbles it still
    // needs the curve.
    if (b == 1 && x2 == x1) {
        jgraphics_line_to(g, x2, y2);
        return;
    }
    double w = 0;
    if (b < 1) {
        // A fading sine that makes two full swings as b runs from 0 to 1 and is zero at both ends,
        // so the cord settles without a jump. At b = 0.125 it gives 25 * exp(-0.1875), about 20.7.
        w = std::sin(4 * M_PI * b) * 25 * std::exp(-1.5 * b);
        if (len < 100) w *= len / 100;
    }
    const double dy = std::fabs(y2 - y1);
    // Short cords bend less: a length of 50 halves the factor.
    double t = len < 100 ? h * len / 100 : h;
    // Tall cords bend more, growing from a height of 50 and levelling off at 190, where the factor
    // is 1.8 times as large: 0.3 becomes 0.54 and the control points lie 54 units from the ends.
    if (dy > 50) t *= 1 + 0.8 * std::min(140.0, dy - 50) / 140;
    // Two ends at the same place have no direction; zeros avoid a division by zero.
    const double ux = len > 0 ? (x2 - x1) / len : 0;
    const double uy = len > 0 ? (y2 - y1) / len : 0;
    // Gives the point d along the line from start to end and p to the side of it.
    auto along = [&](double d, double p, double *px, double *py) {
        *px = x1 + ux * d - uy * p;
        *py = y1 + uy * d + ux * p;
    };
    double px = 0, py = 0, qx = 0, qy = 0;
    // The two control points swing to opposite sides, which gives the wobble its S shape.
    along(0, w, &px, &py);
    along(len, -w, &qx, &qy);
    // Vertical coordinates grow downwards, so the first control point lies below the start and the
    // second above the end: the cord leaves an outlet downwards and enters an inlet from above.
    double c1x = std::trunc(px), c1y = std::trunc(py + 100 * t);
    double c2x = std::trunc(qx), c2y = std::trunc(qy - 100 * t);
    if (y1 > y2) {
        // For a cord that runs upwards, both control points also move sideways towards the other
        // end. With the end 100 to the side, 20 higher and a factor of 0.3 the shift is min(30,
        // 60, 20) = 20. The height difference in the minimum lets the shift fade out as the ends
        // become level.
        const double k = std::trunc(std::min({30.0, 2 * std::fabs(x2 - x1) * t, y1 - y2}));
        if (x2 > x1) {
            c1x += k;
            c2x -= k;
        } else {
            c1x -= k;
            c2x += k;
        }
    }
    jgraphics_curve_to(g, c1x + o, c1y + o, c2x + o, c2y + o, std::trunc(x2) + o, std::trunc(y2) + o);
}

// Here the box holds two corners, smallest x and y and then largest, not a width and height. The
// first point sets both corners, so the initial zeros do not count.
void widen(double *box, double px, double py, bool *first)
{
    if (*first) {
        box[0] = box[2] = px;
        box[1] = box[3] = py;
        *first = false;
        return;
    }
    box[0] = std::min(box[0], px);
    box[1] = std::min(box[1], py);
    box[2] = std::max(box[2], px);
    box[3] = std::max(box[3], py);
}

}  // namespace

bool jpatchline_buildpath(jpatchline *x)
{
    jpatchline_cache *k = jpatchline_cacheof(x);
    // A path that exists is taken as current; nothing is compared, which is why every change has
    // to go through jpatchline_freecaches.
    if (k && k->path) return true;
    if (!k && !(k = jpatchline_cacheblock(x))) return false;
    // Made once for each cache block and used again for later builds, so each build begins and
    // ends with an empty path.
    if (!k->pathcontext && !(k->pathcontext = jgraphics_create(nullptr))) return false;
    t_jgraphics *g = k->pathcontext;
    jgraphics_new_path(g);

    jpatchline_motion m = jpatchline_motion_of(x);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    const bool hasstart = jpatchline_startpoint(x, &sx, &sy);
    const bool hasend = jpatchline_endpoint(x, &ex, &ey);
    k->curvedused = m.curved ? 1 : 0;
    k->curveheightused = kCurveFactor;
    // Cleared so that a cord without any end reports empty bounds, not those of an earlier shape.
    std::memset(k->bounds, 0, sizeof k->bounds);
    std::memset(k->hitbounds, 0, sizeof k->hitbounds);
    if (!hasstart && !hasend) {
        k->path = jgraphics_copy_path(g);
        jgraphics_new_path(g);
        return k->path != nullptr;
    }
    if (!hasstart) {
        sx = ex;
        sy = ey;
    }
    if (m.movestart) {
        // The start travels from the origin to its real place: with an origin of 100, a start of
        // 200 and a reveal of 0.25 it is drawn at 125.
        sx = m.originx * (1 - m.reveal) + sx * m.reveal;
        sy = m.originy * (1 - m.reveal) + sy * m.reveal;
    }
    const double h = curve_height(x, sx, sy, ex, ey);
    const double o = kPixelOffset;
    const int64_t n = count_of(x);
    const bool onemissing = !x->box1 || !x->box2;
    double hit[4] = {0, 0, 0, 0};
    bool first = true;
    widen(hit, sx, sy, &first);

    jgraphics_move_to(g, snapped(sx), snapped(sy));
    double lastx = sx, lasty = sy;
    // Inside this loop k counts bends and hides the cache pointer of the same name.
    for (int64_t k = 0; k < n; ++k) {
        const double mx = point_at(x, k)[0], my = point_at(x, k)[1];
        // With one box missing and snapping off, the first stretch is drawn as a curve; otherwise
        // stretches between bends are lines whose corners are rounded later.
        if (m.curved && k == 0 && onemissing && jpatchline_cachevalues(x).straightthresh == 0)
            curve_to(g, h, m.bend, o, lastx, lasty, mx, my);
        else
            jgraphics_line_to(g, snapped(mx), snapped(my));
        widen(hit, mx, my, &first);
        lastx = mx;
        lasty = my;
    }
    if (hasend || hasstart) {
        if (!hasend) {
            ex = sx;
            ey = sy;
        }
        // Done after the bends are drawn, so a moving end pulls only the last stretch.
        if (m.moveend) {
            ex = m.originx * (1 - m.reveal) + ex * m.reveal;
            ey = m.originy * (1 - m.reveal) + ey * m.reveal;
        }
    }
    if (!hasend) {
        if (n > 0) {
            const double cx = snapped(point_at(x, n - 1)[0]), cy = snapped(point_at(x, n - 1)[1]);
            // Without an end point the last bend gets a small ring, 4 units across.
            jgraphics_ellipse(g, cx - 2, cy - 2, 4, 4);
        }
    } else if (m.curved && n == 0) {
        curve_to(g, h, m.bend, o, sx, sy, ex, ey);
    } else if (m.curved && n == 1 && onemissing && jpatchline_cachevalues(x).straightthresh == 0) {
        curve_to(g, h, m.bend, o, lastx, lasty, ex, ey);
    } else {
        jgraphics_line_to(g, snapped(ex), snapped(ey));
    }
    if (hasend) widen(hit, ex, ey, &first);
    // With the factor 0.3, curved cords get corners of 15 against 3 for straight ones.
    jgraphics_path_roundcorners(g, m.curved ? h * 50 : 3);

    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    const double margin = x->box1 && x->box2 ? 2 : 3;
    // The two bounds have different layouts: this one is x, y, width and height, and hitbounds
    // below is two corners. For extents of 10 to 50 and a margin of 2, bounds holds 8 and 44, and
    // hitbounds 8 and 52 unless a point lies further out.
    k->bounds[0] = x1 - margin;
    k->bounds[1] = y1 - margin;
    k->bounds[2] = x2 - x1 + 2 * margin;
    k->bounds[3] = y2 - y1 + 2 * margin;
    // The hit test looks at the segments between the points themselves, which
    // rounded corners cut inside the path: its quick refusal uses both.
    k->hitbounds[0] = std::min(x1, hit[0]) - margin;
    k->hitbounds[1] = std::min(y1, hit[1]) - margin;
    k->hitbounds[2] = std::max(x2, hit[2]) + margin;
    k->hitbounds[3] = std::max(y2, hit[3]) + margin;
    // The cache gets its own copy, because the context is emptied on the next line for the next
    // build.
    k->path = jgraphics_copy_path(g);
    jgraphics_new_path(g);
    // Gives the patcher the new bounds in place of the null that jpatchline_freecaches left there.
    if (k->path && x->listed && x->patcher)
        jpatcher_linebounds_note(x->patcher, reinterpret_cast<object *>(x), jpatchline_hitslot(x),
                                 k->hitbounds);
    return k->path != nullptr;
}

// ---- hit test ----

namespace {

// Single precision, as the canvas gives its mouse positions; touching counts.
bool segments_cross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    auto orient = [](float px, float py, float qx, float qy, float rx, float ry) {
        // The sign tells on which side of the line through p and q the point r lies; 0 means on
        // the line.
        const float v = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    auto on = [](float px, float py, float qx, float qy, float rx, float ry) {
        return std::min(px, qx) <= rx && rx <= std::max(px, qx) && std::min(py, qy) <= ry &&
               ry <= std::max(py, qy);
    };
    const int o1 = orient(ax, ay, bx, by, cx, cy), o2 = orient(ax, ay, bx, by, dx, dy);
    const int o3 = orient(cx, cy, dx, dy, ax, ay), o4 = orient(cx, cy, dx, dy, bx, by);
    // Each segment has the other's ends on different sides. The return below handles ends that
    // just touch and segments on one line, where the sides alone do not decide.
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && on(ax, ay, bx, by, cx, cy)) || (o2 == 0 && on(ax, ay, bx, by, dx, dy)) ||
           (o3 == 0 && on(cx, cy, dx, dy, ax, ay)) || (o4 == 0 && on(cx, cy, dx, dy, bx, by));
}

bool segment_crosses_rect(double ax, double ay, double bx, double by, double rx, double ry, double rw,
                          double rh)
{
    const float l = static_cast<float>(rx), t = static_cast<float>(ry);
    const float r = static_cast<float>(rx + rw), b = static_cast<float>(ry + rh);
    const float x1 = static_cast<float>(ax), y1 = static_cast<float>(ay);
    const float x2 = static_cast<float>(bx), y2 = static_cast<float>(by);
    // Both ends beyond the same side of the rectangle: no edge can be reached, so the four tests
    // are skipped.
    if ((x1 < l && x2 < l) || (y1 < t && y2 < t) || (x1 > r && x2 > r) || (y1 > b && y2 > b)) return false;
    return segments_cross(x1, y1, x2, y2, l, t, r, t) || segments_cross(x1, y1, x2, y2, r, t, r, b) ||
           segments_cross(x1, y1, x2, y2, l, b, r, b) || segments_cross(x1, y1, x2, y2, l, t, l, b);
}

}  // namespace

long jpatchline_hittest_rect(object *l, double rx, double ry, double rw, double rh, long *segment)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x || !segment) return -1;
    return jpatchline_hittest_known(x, rx, ry, rw, rh, segment);
}

// The return value says whether the test could be made, 0 or -1; the hit itself is in segment,
// where -1 means none.
long jpatchline_hittest_known(jpatchline *x, double rx, double ry, double rw, double rh, long *segment)
{
    // A cord no view has painted yet, or one just changed, is still hit.
    if (!jpatchline_buildpath(x)) return -1;
    *segment = -1;
    const double *hb = jpatchline_cacheof(x)->hitbounds;
    if (rx > hb[2] || ry > hb[3] || rx + rw < hb[0] || ry + rh < hb[1]) return 0;
    const int64_t n = count_of(x);
    // With bends the test uses straight stretches between the points, also for a curved cord,
    // because it has to name the segment. Two bends give segments 0, 1 and 2, and the lowest one
    // hit is reported.
    if (n > 0) {
        double px = 0, py = 0;
        if (!jpatchline_startpoint(x, &px, &py)) return 0;
        for (int64_t k = 0; k < n; ++k) {
            const double qx = point_at(x, k)[0], qy = point_at(x, k)[1];
            if (segment_crosses_rect(px, py, qx, qy, rx, ry, rw, rh)) {
                *segment = static_cast<long>(k);
                return 0;
            }
            px = qx;
            py = qy;
        }
        double ex = 0, ey = 0;
        // Without a destination box the end point would be the last bend itself, so there is no
        // further segment to test.
        if (x->box2 && jpatchline_endpoint(x, &ex, &ey) &&
            segment_crosses_rect(px, py, ex, ey, rx, ry, rw, rh))
            *segment = static_cast<long>(n);
        return 0;
    }
    const double r = rx + rw, b = ry + rh;
    // Without bends there is only segment 0, and the drawn path is tested against the four sides
    // of the rectangle, which follows a curve exactly as it is shown.
    if (jgraphics_path_intersectsline(jpatchline_cacheof(x)->path, rx, ry, r, ry) ||
        jgraphics_path_intersectsline(jpatchline_cacheof(x)->path, r, ry, r, b) ||
        jgraphics_path_intersectsline(jpatchline_cacheof(x)->path, rx, b, r, b) ||
        jgraphics_path_intersectsline(jpatchline_cacheof(x)->path, rx, ry, rx, b))
        *segment = 0;
    return 0;
}

// ---- the public calls and the messages ----

long jpatchline_getstartpoint(object *l, double *px, double *py)
{
    double a = 0, b = 0;
    jpatchline *x = jpatchline_cast(l);
    // On any failure both results are set to 0 and -1 is returned. Either pointer may be null.
    const bool ok = x && jpatchline_startpoint(x, &a, &b);
    if (px) *px = ok ? a : 0;
    if (py) *py = ok ? b : 0;
    return ok ? 0 : -1;
}

long jpatchline_getendpoint(object *l, double *px, double *py)
{
    double a = 0, b = 0;
    jpatchline *x = jpatchline_cast(l);
    const bool ok = x && jpatchline_endpoint(x, &a, &b);
    if (px) *px = ok ? a : 0;
    if (py) *py = ok ? b : 0;
    return ok ? 0 : -1;
}

// The path still belongs to the cord's cache and is gone after the next change, so callers must
// not free or keep it.
t_jpath *jpatchline_getpath(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    return x && jpatchline_buildpath(x) ? jpatchline_cacheof(x)->path : nullptr;
}

t_jpath *jpatchline_getstrokedpath(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x || !jpatchline_buildpath(x)) return nullptr;
    jpatchline_cache *k = jpatchline_cacheof(x);
    if (k->strokedpath) return k->strokedpath;
    // The outline painting draws around the body comes from the same pass.
    auto body = std::make_unique<t_jpath>(), outline = std::make_unique<t_jpath>();
    // If this cannot make the shapes, the two unique_ptr objects discard them and the general
    // stroker with a width of 2 takes over. ownstrokes records which of the two made the cached
    // result.
    if (jpatchline_strokes_of(k->path->path, body->path, outline->path)) {
        k->strokedpath = body.release();
        // An outline that is already cached stays; the new one is then freed on return.
        if (!k->outlinepath) k->outlinepath = outline.release();
        k->ownstrokes = 1;
        return k->strokedpath;
    }
    k->ownstrokes = 0;
    k->strokedpath =
        jgraphics_path_createstroked(k->path, 2, JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_CAP_ROUND);
    return k->strokedpath;
}

void jpatchline_freepath(object *l)
{
    if (jpatchline *x = jpatchline_cast(l)) jpatchline_freecaches(x);
}

void jpatchline_notifychanged(object *l)
{
    if (jpatchline *x = jpatchline_cast(l)) jpatchline_changed(x);
}

void jpatchline_getbounds(object *l, rect *r)
{
    if (!r) return;
    *r = rect{0, 0, 0, 0};
    jpatchline *x = jpatchline_cast(l);
    if (!x || !jpatchline_buildpath(x)) return;
    *r = rect{jpatchline_cacheof(x)->bounds[0], jpatchline_cacheof(x)->bounds[1],
              jpatchline_cacheof(x)->bounds[2], jpatchline_cacheof(x)->bounds[3]};
}

double jpatchline_curveheight(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!x) return kCurveFactor;
    // Results are not checked: an end that cannot be found counts as (0, 0).
    jpatchline_startpoint(x, &sx, &sy);
    jpatchline_endpoint(x, &ex, &ey);
    return curve_height(x, sx, sy, ex, ey);
}

ruv_err jpatchline_insertsegment(object *l, long index, double px, double py)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return kInvalidPtr;
    if (!std::isfinite(px) || !std::isfinite(py)) return kGenericErr;
    const int64_t n = count_of(x);
    // The limit counts numbers, two for each bend, as in jpatchline_setmidpoints_values, so a list
    // built here can also be set there.
    if (2 * (n + 1) > kMaxMidpointValues) return kGenericErr;
    if (!jpatchline_pointsof(x) || n == jpatchline_pointsof(x)->capacity) {
        // Grows by 20 points at a time, so a run of insertions does not copy the list each time.
        if (!jpatchline_points_reserve(x,
                                       (jpatchline_pointsof(x) ? jpatchline_pointsof(x)->capacity : 0) + 20))
            return kGenericErr;
    }
    // An index out of range appends.
    const int64_t k = index >= 0 && index < n ? index : n;
    // Moves the bends from k onwards up by one. Inserting at 1 into a list of 3 moves 2 points,
    // and appending moves none.
    std::memmove(point_at(x, k + 1), point_at(x, k), sizeof(double) * 2 * static_cast<size_t>(n - k));
    point_at(x, k)[0] = px;
    point_at(x, k)[1] = py;
    jpatchline_pointsof(x)->count = n + 1;
    jpatchline_changed(x);
    return RUV_ERR_NONE;
}

ruv_err jpatchline_removesegment(object *l, long index)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return kInvalidPtr;
    const int64_t n = count_of(x);
    if (n > 0) {
        const int64_t k = index >= 0 && index < n ? index : n - 1;
        std::memmove(point_at(x, k), point_at(x, k + 1), sizeof(double) * 2 * static_cast<size_t>(n - k - 1));
        jpatchline_pointsof(x)->count = n - 1;
    }
    // Sent even when there was no bend to remove, so the cached path is dropped in either case.
    jpatchline_changed(x);
    return RUV_ERR_NONE;
}

ruv_err jpatchline_setmidpoint(object *l, long index, double px, double py)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return kInvalidPtr;
    if (!std::isfinite(px) || !std::isfinite(py)) return kGenericErr;
    // Fails when the cord has no bends; otherwise the stored point may differ from the given one
    // through snapping.
    if (!jpatchline_setpoint_snapped(x, index, px, py)) return kGenericErr;
    jpatchline_changed(x);
    return RUV_ERR_NONE;
}

ruv_err jpatchline_offsetmidpoints(object *l, double dx, double dy)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return kInvalidPtr;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return kGenericErr;
    for (int64_t k = 0; k < count_of(x); ++k) {
        point_at(x, k)[0] += dx;
        point_at(x, k)[1] += dy;
    }
    // The shift may have taken a straightened bend out of line with its port, so it is set back.
    // Notification is left to the next line, which keeps it to one.
    jpatchline_dostraighten(x, 0);
    jpatchline_changed(x);
    return RUV_ERR_NONE;
}

namespace {

long line_movesegment(jpatchline *x, symbol *, long argc, atom *argv, atom *)
{
    if (argc < 3 || !argv) return -1;
    const long index = static_cast<long>(atom_getlong(argv));
    double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
    const bool free = argc > 3 && atom_getfloat(argv + 3) != 0;
    const int64_t n = count_of(x);
    // Segment index lies between bends index - 1 and index, so only 1 to n - 1 can move. The first
    // and last segments hang on a port or a loose end and are refused.
    if (index < 1 || index >= n || !std::isfinite(dx) || !std::isfinite(dy)) return -1;
    double *a = point_at(x, index - 1), *b = point_at(x, index);
    if (!free) {
        // A vertical segment moves only sideways and a horizontal one only up or down, which keeps
        // its neighbours' right angles. A fourth argument other than zero lifts this, and a
        // slanted segment moves freely.
        if (a[0] == b[0])
            dy = 0;
        else if (a[1] == b[1])
            dx = 0;
    }
    a[0] += dx;
    a[1] += dy;
    b[0] += dx;
    b[1] += dy;
    jpatchline_changed(x);
    return 0;
}

long line_hittest(jpatchline *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (argc < 4 || !argv) return -1;
    long segment = -1;
    if (jpatchline_hittest_rect(reinterpret_cast<object *>(x), atom_getfloat(argv), atom_getfloat(argv + 1),
                                atom_getfloat(argv + 2), atom_getfloat(argv + 3), &segment) != 0)
        return -1;
    if (rv) atom_setlong(rv, segment);
    return 0;
}

long line_straighten(jpatchline *x, symbol *, long argc, atom *argv, atom *)
{
    // Without an argument listeners are notified.
    const long notify = argc > 0 && argv ? static_cast<long>(atom_getlong(argv)) : 1;
    jpatchline_dostraighten(x, notify);
    return 0;
}

void line_getbounds(jpatchline *x, rect *r)
{
    jpatchline_getbounds(reinterpret_cast<object *>(x), r);
}

void line_insertsegment(jpatchline *x, long index, double px, double py)
{
    jpatchline_insertsegment(reinterpret_cast<object *>(x), index, px, py);
}

void line_removesegment(jpatchline *x, long index)
{
    jpatchline_removesegment(reinterpret_cast<object *>(x), index);
}

void line_setmidpoint(jpatchline *x, long index, double px, double py)
{
    jpatchline_setmidpoint(reinterpret_cast<object *>(x), index, px, py);
}

void line_offsetmidpoints(jpatchline *x, double dx, double dy)
{
    jpatchline_offsetmidpoints(reinterpret_cast<object *>(x), dx, dy);
}

}  // namespace

void jpatchline_geometry_addtoclass(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(line_insertsegment), "insertsegment", atomtype_cant, 0);
    class_addmethod(c, M(line_removesegment), "removesegment", atomtype_cant, 0);
    class_addmethod(c, M(line_setmidpoint), "setmidpoint", atomtype_cant, 0);
    class_addmethod(c, M(line_offsetmidpoints), "offsetmidpoints", atomtype_cant, 0);
    // The functions registered as atomtype_gimmeback take a symbol, a count, atoms and a result
    // atom; those marked atomtype_cant take their arguments directly. The casts hide a mismatch
    // from the compiler, so type and signature must be changed together.
    class_addmethod(c, M(line_movesegment), "movesegment", atomtype_gimmeback, 0);
    class_addmethod(c, M(line_hittest), "hittest", atomtype_gimmeback, 0);
    class_addmethod(c, M(line_straighten), "straighten", atomtype_gimmeback, 0);
    class_addmethod(c, M(line_getbounds), "getbounds", atomtype_cant, 0);
}
