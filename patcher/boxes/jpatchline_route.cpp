// Laying a patch cord out at right angles: `lineup` squares it with two or four
// bends, `route` searches a way around the other boxes on a grid of 3-unit cells
// (boxes cost 50 times a free cell, the 10-unit margins around them twice) and
// falls back to the line-up when the search runs out of time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "patcher/boxes/astar_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "ruv/class.h"
#include "ruv/sysmem.h"

namespace {

// Side of a search cell in drawing units: ends and boxes are divided by it on the way into the
// grid, and path cells are multiplied by it on the way out, so both directions must use the same
// value.
constexpr long kCell = 3;
constexpr int64_t kRouteBudget = 1500;

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero: -1 / 3
// gives cell -1, not 0, so a margin reaching left of or above the origin still covers the cells it
// touches.
int64_t floor_div(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Cell costs of the boxes and their margins: 0 free, 1 margin, 2 box.
struct Obstacles {
    // The grid's first cell and its size, all in cells; `cells` holds it row by row. With no boxes
    // it stays 0 by 0.
    int64_t x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<unsigned char> cells;
    unsigned char at(int64_t x, int64_t y) const
    {
        // Everything outside the grid is free, so the search may wander past the outermost
        // margins.
        if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return 0;
        return cells[static_cast<size_t>((y - y0) * w + (x - x0))];
    }
};

struct IRect {
    int64_t x, y, w, h;
};

bool encloses(const rect &outer, const rect &inner)
{
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

// The caller owns the grid returned, which is empty but not null when there is nothing to avoid.
Obstacles *route_init(jpatchline *x)
{
    auto *o = new Obstacles();
    std::vector<IRect> boxes, margins;
    // The route is laid around the boxes as sized.
    for (object *ob : *x->patcher->boxes) jbox_sizenow(reinterpret_cast<jbox *>(ob));
    const rect r1 = x->box1 ? reinterpret_cast<jbox *>(x->box1)->patching_rect : rect{};
    const rect r2 = x->box2 ? reinterpret_cast<jbox *>(x->box2)->patching_rect : rect{};
    for (object *ob : *x->patcher->boxes) {
        const rect r = reinterpret_cast<jbox *>(ob)->patching_rect;
        // A box that wholly contains an end box, such as one lying behind it, is no obstacle: its
        // cost would cover the whole surroundings of that end. The end boxes themselves stay in
        // unless one encloses the other.
        if (ob != x->box1 && x->box1 && encloses(r, r1)) continue;
        if (ob != x->box2 && x->box2 && encloses(r, r2)) continue;
        const IRect b{static_cast<int64_t>(std::trunc(r.x)), static_cast<int64_t>(std::trunc(r.y)),
                      static_cast<int64_t>(std::trunc(r.width)), static_cast<int64_t>(std::trunc(r.height))};
        if (b.w > 0 && b.h > 0) {
            boxes.push_back(b);
            margins.push_back(IRect{b.x - 10, b.y - 10, b.w + 20, b.h + 20});
        }
    }
    if (margins.empty()) return o;
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    for (const IRect &m : margins) {
        // Low edges round down and high edges round up to whole cells. A box at x 20, 50 wide, has
        // a margin from 10 to 80, which gives cells 3 to 27.
        minx = std::min(minx, floor_div(m.x, kCell));
        miny = std::min(miny, floor_div(m.y, kCell));
        maxx = std::max(maxx, floor_div(m.x + m.w + kCell - 1, kCell));
        maxy = std::max(maxy, floor_div(m.y + m.h + kCell - 1, kCell));
    }
    o->x0 = minx;
    o->y0 = miny;
    o->w = maxx - minx + 1;
    o->h = maxy - miny + 1;
    o->cells.assign(static_cast<size_t>(o->w * o->h), 0);
    auto paint = [&](const IRect &r, unsigned char v) {
        // The last cell is inclusive: that margin from 10 to 80 paints cells 3 to 26, so a cell
        // only partly covered counts in full.
        const int64_t xa = floor_div(r.x, kCell), xb = floor_div(r.x + r.w + kCell - 1, kCell) - 1;
        const int64_t ya = floor_div(r.y, kCell), yb = floor_div(r.y + r.h + kCell - 1, kCell) - 1;
        // All margins are painted before any box, so a row is simply filled.
        if (xb < xa) return;
        for (int64_t y = ya; y <= yb; ++y) {
            auto row = o->cells.begin() + static_cast<std::ptrdiff_t>((y - o->y0) * o->w - o->x0);
            std::fill(row + xa, row + xb + 1, v);
        }
    };
    for (const IRect &m : margins) paint(m, 1);
    for (const IRect &b : boxes) paint(b, 2);
    return o;
}

// The factors multiply: a turn doubles the step, so turning inside a margin costs 4 times the base
// and turning inside a box 100 times. Cells with a negative coordinate cost 10 times and skip the
// grid lookup.
int64_t line_movementcost(jpatchline *x, astar *s, astarnode *n, int64_t cx, int64_t cy, long d)
{
    int64_t base = astar_movementcost(s, n, cx, cy, d);
    if (d != n->direction) base *= 2;
    if (cx < 0 || cy < 0) return base * 10;
    if (const auto *o = static_cast<const Obstacles *>(jpatchline_cachevalues(x).obstacles)) {
        const unsigned char c = o->at(cx, cy);
        if (c == 2) return base * 50;
        if (c == 1) return base * 2;
    }
    return base;
}

ruv_err set_points(jpatchline *x, const std::vector<double> &v)
{
    return jpatchline_setmidpoints_values(x, static_cast<long>(v.size()), v.data());
}

long line_lineup(jpatchline *x)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!jpatchline_startpoint(x, &sx, &sy) || !jpatchline_endpoint(x, &ex, &ey)) return -1;
    // With the end further down than the start, both bends sit at the middle height: (10, 20) to
    // (50, 60) bends at (10, 40) and (50, 40).
    if (ey > sy) {
        const double m = (sy + ey) / 2;
        return set_points(x, {sx, m, ex, m}) == RUV_ERR_NONE ? 0 : -1;
    }
    // Otherwise the cord has to double back: from (10, 100) to (50, 40) it bends at (10, 110),
    // (30, 110), (30, 30) and (50, 30).
    const double c = (sx + ex) / 2;
    return set_points(x, {sx, sy + 10, c, sy + 10, c, ey - 10, ex, ey - 10}) == RUV_ERR_NONE ? 0 : -1;
}

// Returns 0 only for a searched route; -1 also covers the cord having been laid out by line_lineup
// instead.
long line_route(jpatchline *x)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!x->patcher || !x->patcher->boxes || !jpatchline_startpoint(x, &sx, &sy) ||
        !jpatchline_endpoint(x, &ex, &ey))
        return -1;
    jpatchline_cache *cache = jpatchline_cacheblock(x);
    if (!cache) return -1;
    auto *obstacles = route_init(x);
    // line_movementcost reads the grid from the cache, so it has to be in place before
    // astar_process and is cleared again before the grid is deleted.
    cache->obstacles = obstacles;
    astar *s = astar_new(reinterpret_cast<object *>(x), kRouteBudget);
    long status = -1;
    if (s) {
        astar_setorthogonal(s, 1);
        // The search runs from the cell row after the start to the row before the end, so the cord
        // leaves downwards and arrives from above: heights 100 and 200 give rows 34 and 65.
        const int64_t gx = static_cast<int64_t>(std::trunc(ex)) / kCell;
        const int64_t gy = static_cast<int64_t>(std::trunc(ey)) / kCell - 1;
        const int64_t cx = static_cast<int64_t>(std::trunc(sx)) / kCell;
        const int64_t cy = static_cast<int64_t>(std::trunc(sy)) / kCell + 1;
        // The cells between the two ends and a band around them, where nearly every
        // way runs; the search goes on beyond them, only slower.
        constexpr int64_t kBand = 96;
        const int64_t left = std::min(cx, gx) - kBand, top = std::min(cy, gy) - kBand;
        astar_setregion(s, left, top, std::max(cx, gx) + kBand - left + 1,
                        std::max(cy, gy) + kBand - top + 1);
        status = astar_process(s, cx, cy, gx, gy);
    }
    long n = 0;
    int64_t *cells = nullptr;
    if (status == 0) status = astar_getpath(s, &n, &cells);
    cache->obstacles = nullptr;
    delete obstacles;
    astar_free(s);
    if (status != 0 || n < 1) {
        if (cells) sysmem_freeptr(cells);
        line_lineup(x);
        return -1;
    }
    std::vector<int64_t> c(cells, cells + 2 * n);
    sysmem_freeptr(cells);
    // A lone cell is doubled so that the path has a first and a last point to carry the two ends'
    // x positions.
    if (n == 1) {
        c.push_back(c[0]);
        c.push_back(c[1]);
        n = 2;
    }
    std::vector<double> pts;
    auto add = [&](long k) {
        pts.push_back(static_cast<double>(kCell * c[2 * k]));
        pts.push_back(static_cast<double>(kCell * c[2 * k + 1]));
    };
    add(0);
    // Only corners are kept, where the step in differs from the step out: cells (5, 1), (5, 2),
    // (6, 2) keep the middle one, at (15, 6).
    for (long k = 1; k + 1 < n; ++k) {
        const int64_t inx = c[2 * k] - c[2 * k - 2], iny = c[2 * k + 1] - c[2 * k - 1];
        const int64_t outx = c[2 * k + 2] - c[2 * k], outy = c[2 * k + 3] - c[2 * k + 1];
        if (inx != outx || iny != outy) add(k);
    }
    add(n - 1);
    // A straight run becomes one level segment. Its ends take their exact x below, and two x
    // values within one cell, say 30 and 31, would otherwise make it slant.
    if (pts.size() == 4) {
        pts[3] = pts[1];
    } else {
        // A first or last vertical run is dropped, as the cord's own end already supplies it. The
        // outer segments left are level, so setting their x to sx and ex keeps them square.
        if (pts[pts.size() - 2] == pts[pts.size() - 4]) pts.resize(pts.size() - 2);
        if (pts.size() >= 4 && pts[0] == pts[2]) pts.erase(pts.begin(), pts.begin() + 2);
    }
    if (pts.size() >= 2) {
        pts[0] = sx;
        pts[pts.size() - 2] = ex;
    }
    // A route longer than a cord can hold bends is laid out square instead.
    if (static_cast<long>(pts.size()) > kMaxMidpointValues) {
        line_lineup(x);
        return -1;
    }
    set_points(x, pts);
    return 0;
}

}  // namespace

long jpatchline_route(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    return x ? line_route(x) : -1;
}

long jpatchline_lineup(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    return x ? line_lineup(x) : -1;
}

void jpatchline_route_addtoclass(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(line_route), "route", 0);
    class_addmethod(c, M(line_lineup), "lineup", 0);
    // Unlike the two messages above, this one takes a node pointer and raw integers, hence
    // atomtype_cant.
    class_addmethod(c, M(line_movementcost), "movementcost", atomtype_cant, 0);
}
