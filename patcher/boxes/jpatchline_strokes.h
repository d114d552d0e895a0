// The body and outline of a cord made together from its path (jpatchline_strokes.cpp),
// and the cutting of curves into lines that the cord's drawing shares with it.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ruv/core.h"

// A curve cut as the toolkit's flattening cuts it (halved while a midpoint strays from
// its control point by more than the tolerance, then lines through the midpoints, in
// the same arithmetic), so that a cord's path and round ends come out as the toolkit
// draws them. line(a, b) takes each line in turn. False where a curve was halved as
// often as the bound allows and cut there, which the toolkit would have halved on.
namespace jpatchline_flatten {

using Point = juce::Point<float>;
// The toolkit's flattening tolerance (0.6 pixels), squared, and a bound on how often a
// curve is halved.
constexpr float kToleranceSquared = 0.6f * 0.6f;
constexpr int kDeepest = 16;

template <class Line>
bool quad(const Line &line, Point a, Point c, Point b, int depth = 0)
{
    const Point m1 = (a + c) * 0.5f, m2 = (c + b) * 0.5f, m3 = (m1 + m2) * 0.5f;
    const Point e = m3 - c;
    const bool outside = e.x * e.x + e.y * e.y > kToleranceSquared;
    const bool divisible = (m3.x != m1.x && m3.x != m2.x) || (m3.y != m1.y && m3.y != m2.y);
    if (outside && divisible && depth < kDeepest) {
        const bool first = quad(line, a, m1, m3, depth + 1);
        return quad(line, m3, m2, b, depth + 1) && first;
    }
    line(a, m3);
    line(m3, b);
    return !(outside && divisible);
}

template <class Line>
bool cubic(const Line &line, Point a, Point c1, Point c2, Point b, int depth = 0)
{
    const Point m1 = (a + c1) * 0.5f, m2 = (c2 + c1) * 0.5f, m3 = (c2 + b) * 0.5f;
    const Point m4 = (m1 + m2) * 0.5f, m5 = (m3 + m2) * 0.5f;
    const Point e1 = m4 - c1, e2 = m5 - c2;
    const bool outside =
        e1.x * e1.x + e1.y * e1.y > kToleranceSquared || e2.x * e2.x + e2.y * e2.y > kToleranceSquared;
    const bool divisible = (m4.x != m1.x && m4.x != m2.x) || (m4.y != m1.y && m4.y != m2.y) ||
                           (m5.x != m3.x && m5.x != m2.x) || (m5.y != m3.y && m5.y != m2.y);
    if (outside && divisible && depth < kDeepest) {
        const Point mid = (m4 + m5) * 0.5f;
        const bool first = cubic(line, a, m1, m4, mid, depth + 1);
        return cubic(line, mid, m5, m3, b, depth + 1) && first;
    }
    line(a, m4);
    line(m4, m5);
    line(m5, b);
    return !(outside && divisible);
}

}  // namespace jpatchline_flatten

// The edges of a cord's shapes as they are laid out: the same elements and points a path
// would keep, in storage that is kept for the next cord.
struct jpatchline_edge_list {
    enum Op : uint8_t { Start, Line, Cubic, Close };
    std::vector<Op> ops;
    std::vector<float> points;
    size_t opCount = 0, pointCount = 0;

    void clear() { opCount = pointCount = 0; }
    // Room for `moreOps` more elements and `morePairs` more points, which a Writer fills.
    void reserve(size_t moreOps, size_t morePairs)
    {
        if (opCount + moreOps > ops.size()) ops.resize(std::max<size_t>(64, 2 * (opCount + moreOps)));
        if (pointCount + 2 * morePairs > points.size())
            points.resize(std::max<size_t>(256, 2 * (pointCount + 2 * morePairs)));
    }
    // Writes elements, as a path is written, into the room reserve made: a cord's edges
    // are many short lines, and checking the room for each cost as much as laying it
    // out. The list takes the new elements when the writer goes.
    struct Writer {
        jpatchline_edge_list &list;
        Op *op;
        float *point;

        explicit Writer(jpatchline_edge_list &l)
            : list(l), op(l.ops.data() + l.opCount), point(l.points.data() + l.pointCount)
        {
        }
        ~Writer()
        {
            list.opCount = static_cast<size_t>(op - list.ops.data());
            list.pointCount = static_cast<size_t>(point - list.points.data());
        }
        Writer(const Writer &) = delete;
        Writer &operator=(const Writer &) = delete;

        void startNewSubPath(float x, float y)
        {
            *op++ = Start;
            put(x, y);
        }
        void lineTo(float x, float y)
        {
            *op++ = Line;
            put(x, y);
        }
        void cubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
        {
            *op++ = Cubic;
            put(x1, y1);
            put(x2, y2);
            put(x3, y3);
        }
        void closeSubPath() { *op++ = Close; }

    private:
        void put(float x, float y)
        {
            *point++ = x;
            *point++ = y;
        }
    };
    // Over every point, control points too, as a path's bounds are.
    juce::Rectangle<float> bounds() const
    {
        if (pointCount == 0) return {};
        float left = points[0], right = points[0], top = points[1], bottom = points[1];
        for (size_t i = 2; i < pointCount; i += 2) {
            left = std::min(left, points[i]);
            right = std::max(right, points[i]);
            top = std::min(top, points[i + 1]);
            bottom = std::max(bottom, points[i + 1]);
        }
        return {left, top, right - left, bottom - top};
    }
};

// The path stroked 2 wide with mitred joins and rounded caps into `body`, and that
// body's edge stroked 0.5 wide into `outline`, from one pass over the flattened path.
// False, with both left as they were, for what the toolkit's stroker must fold itself:
// more than one run, a closed one, or a turn too sharp for its width.
RUV_API bool jpatchline_strokes_of(const juce::Path &path, juce::Path &body, juce::Path &outline);
// The same edges laid out into `body` and `outline` (emptied first) in the same order,
// without making the paths: for painting them once. False, with nothing laid out, where
// jpatchline_strokes_of is false.
RUV_API bool jpatchline_strokes_walk(const juce::Path &path, jpatchline_edge_list &body,
                                     jpatchline_edge_list &outline);
