// The body of a cord (its path stroked W - 1 wide with mitred joins and rounded caps)
// and the thin line around it (the body's edge stroked 0.5 wide), made together in one
// pass over the flattened path: the three edges are offsets of the same points, at 1,
// 1.25 and 0.75 from the path, so that the path is flattened and its turns measured
// once instead of stroking the path and then stroking the body's many points again.
// For a single paint the same edges are laid out into plain lists instead of paths.
#include "patcher/boxes/jpatchline_strokes.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace {

// Turns sharper than this (the cosine of about 40 degrees) and runs too short for the
// inner offset to meet within both of them are left to the toolkit's stroker, which
// folds such corners its own way.
constexpr float kGentlestCosine = 0.766f;
constexpr float kShortestSquared = 0.0001f;
constexpr float kBodyHalfWidth = 1.0f;
constexpr float kOutlineHalfWidth = 0.25f;

using Point = juce::Point<float>;

// The flattened path with, for each point, the offset that moves it one unit out to
// the left: the segment's normal at the ends, the mitre of the two normals at a turn.
struct Spine {
    std::vector<Point> points;
    std::vector<Point> mitres;
    // Per segment, kept here only so that their storage is reused.
    std::vector<Point> normals;
    std::vector<float> lengths;
};

// The path's points as the toolkit's flattening gives them (at its tolerance for
// measuring, 0.6, which is the one the cutting here uses), one line at a time: the first line's
// start, then each end that is not too close to the last point kept.
void keep(std::vector<Point> &points, Point from, Point to)
{
    if (points.empty()) points.push_back(from);
    const Point d = to - points.back();
    if (d.x * d.x + d.y * d.y > kShortestSquared) points.push_back(to);
}

// A cord's path is one open run of lines and curves: cut here, with none of the
// toolkit's iterator's general set-up, to the same points. False, with the points left
// part-made, for anything else and for a curve cut at the bound on halving.
bool flatten_one_run(const juce::Path &path, std::vector<Point> &points)
{
    const auto line = [&](Point a, Point b) { keep(points, a, b); };
    juce::Path::Iterator it(path);
    if (!it.next() || it.elementType != juce::Path::Iterator::startNewSubPath) return false;
    Point last{it.x1, it.y1};
    while (it.next()) {
        switch (it.elementType) {
            case juce::Path::Iterator::lineTo:
                line(last, {it.x1, it.y1});
                last = {it.x1, it.y1};
                break;
            case juce::Path::Iterator::quadraticTo:
                if (!jpatchline_flatten::quad(line, last, {it.x1, it.y1}, {it.x2, it.y2})) return false;
                last = {it.x2, it.y2};
                break;
            case juce::Path::Iterator::cubicTo:
                if (!jpatchline_flatten::cubic(line, last, {it.x1, it.y1}, {it.x2, it.y2}, {it.x3, it.y3}))
                    return false;
                last = {it.x3, it.y3};
                break;
            default:
                return false;
        }
    }
    return true;
}

bool spine_of(const juce::Path &path, Spine &s)
{
    s.points.clear();
    if (!flatten_one_run(path, s.points)) {
        s.points.clear();
        for (juce::PathFlatteningIterator it(path, {}, juce::Path::defaultToleranceForMeasurement);
             it.next();) {
            if (it.closesSubPath || (it.subPathIndex == 0 && !s.points.empty())) return false;
            keep(s.points, {it.x1, it.y1}, {it.x2, it.y2});
        }
    }
    const size_t n = s.points.size();
    if (n < 2) return false;
    std::vector<Point> &normals = s.normals;
    std::vector<float> &lengths = s.lengths;
    normals.resize(n - 1);
    lengths.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const Point d = s.points[i + 1] - s.points[i];
        lengths[i] = std::sqrt(d.x * d.x + d.y * d.y);
        // Points out of reach of single precision are the toolkit's to refuse.
        if (!std::isfinite(lengths[i])) return false;
        normals[i] = {d.y / lengths[i], -d.x / lengths[i]};
    }
    s.mitres.resize(n);
    s.mitres.front() = normals.front();
    s.mitres.back() = normals.back();
    const float widest = kBodyHalfWidth + kOutlineHalfWidth;
    for (size_t i = 1; i + 1 < n; ++i) {
        const Point a = normals[i - 1], b = normals[i];
        const float cosine = a.x * b.x + a.y * b.y;
        if (cosine < kGentlestCosine) return false;
        // How far along each segment the inner offsets meet: width times the tangent of
        // half the turn.
        const float reach = widest * std::abs(a.x * b.y - a.y * b.x) / (1 + cosine);
        if (reach >= lengths[i - 1] || reach >= lengths[i]) return false;
        s.mitres[i] = (a + b) * (1 / (1 + cosine));
    }
    return true;
}

// One closed edge at `half` from the spine, as the toolkit lays out a stroke: from the
// right side of the start round the start cap, along the left side, round the end cap
// and back along the right side; `backwards` runs it the other way round, so that it
// cuts a hole out of an edge run forwards.
template <class Out>
void add_edge(Out &out, const Spine &s, float half, bool backwards)
{
    const size_t n = s.points.size();
    auto left = [&](size_t i) { return s.points[i] + s.mitres[i] * half; };
    auto right = [&](size_t i) { return s.points[i] - s.mitres[i] * half; };
    // Half a circle of radius `half` from a to b (the two sides at one end), bulging
    // away from the path, as two cubics.
    auto cap = [&](Point a, Point b) {
        const Point out_by{(b.y - a.y) / 2, -(b.x - a.x) / 2};
        const Point a2 = a + out_by, b2 = b + out_by, tip = (a2 + b2) * 0.5f;
        const Point c1 = a + (a2 - a) * 0.55f, c2 = a2 + (tip - a2) * 0.45f;
        const Point c3 = tip + (b2 - tip) * 0.55f, c4 = b2 + (b - b2) * 0.45f;
        if (!backwards) {
            out.cubicTo(c1.x, c1.y, c2.x, c2.y, tip.x, tip.y);
            out.cubicTo(c3.x, c3.y, c4.x, c4.y, b.x, b.y);
        } else {
            out.cubicTo(c4.x, c4.y, c3.x, c3.y, tip.x, tip.y);
            out.cubicTo(c2.x, c2.y, c1.x, c1.y, a.x, a.y);
        }
    };
    const Point start = right(0);
    out.startNewSubPath(start.x, start.y);
    if (!backwards) {
        cap(right(0), left(0));
        for (size_t i = 1; i < n; ++i) out.lineTo(left(i).x, left(i).y);
        cap(left(n - 1), right(n - 1));
        for (size_t i = n - 1; i-- > 1;) out.lineTo(right(i).x, right(i).y);
    } else {
        for (size_t i = 1; i < n; ++i) out.lineTo(right(i).x, right(i).y);
        cap(left(n - 1), right(n - 1));
        for (size_t i = n - 1; i-- > 0;) out.lineTo(left(i).x, left(i).y);
        cap(right(0), left(0));
    }
    out.closeSubPath();
}

// The body's edge, and the outline's two around it, laid out into paths or edge lists.
template <class Out>
void add_edges(Out &body, Out &outline, const Spine &s)
{
    add_edge(body, s, kBodyHalfWidth, false);
    add_edge(outline, s, kBodyHalfWidth + kOutlineHalfWidth, false);
    add_edge(outline, s, kBodyHalfWidth - kOutlineHalfWidth, true);
}

// One spine's storage serves every cord a thread strokes.
Spine &thread_spine()
{
    thread_local Spine s;
    return s;
}

}  // namespace

bool jpatchline_strokes_walk(const juce::Path &path, jpatchline_edge_list &body,
                             jpatchline_edge_list &outline)
{
    Spine &s = thread_spine();
    body.clear();
    outline.clear();
    if (!spine_of(path, s)) return false;
    // Each edge: its start, at most two lines per point, four cubics and the close.
    const size_t n = s.points.size(), ops = 2 * n + 8, pairs = 2 * n + 16;
    body.reserve(ops, pairs);
    outline.reserve(2 * ops, 2 * pairs);
    jpatchline_edge_list::Writer bodyEdges(body), outlineEdges(outline);
    add_edges(bodyEdges, outlineEdges, s);
    return true;
}

bool jpatchline_strokes_of(const juce::Path &path, juce::Path &body, juce::Path &outline)
{
    Spine &s = thread_spine();
    if (!spine_of(path, s)) return false;
    body.clear();
    outline.clear();
    // Each edge: its start, a line per point on either side, four cubics and the close.
    const int perEdge = static_cast<int>(s.points.size()) * 6 + 32;
    body.preallocateSpace(perEdge);
    outline.preallocateSpace(2 * perEdge);
    body.setUsingNonZeroWinding(true);
    outline.setUsingNonZeroWinding(true);
    add_edges(body, outline, s);
    return true;
}
