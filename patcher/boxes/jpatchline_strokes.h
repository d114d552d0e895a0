// The body and outline of a cord made together from its path (jpatchline_strokes.cpp).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ruv/core.h"

// The edges of a cord's shapes as they are laid out: the same elements and points a path
// would keep, in storage that is kept for the next cord.
struct jpatchline_edge_list {
    enum Op : uint8_t { Start, Line, Cubic, Close };
    std::vector<Op> ops;
    std::vector<float> points;
    size_t opCount = 0, pointCount = 0;

    void clear() { opCount = pointCount = 0; }
    void startNewSubPath(float x, float y)
    {
        add(Start, 1);
        put(x, y);
    }
    void lineTo(float x, float y)
    {
        add(Line, 1);
        put(x, y);
    }
    void cubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
    {
        add(Cubic, 3);
        put(x1, y1);
        put(x2, y2);
        put(x3, y3);
    }
    void closeSubPath() { add(Close, 0); }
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

private:
    void add(Op op, int pairs)
    {
        if (opCount == ops.size()) ops.resize(std::max<size_t>(64, 2 * ops.size()));
        ops[opCount++] = op;
        if (pointCount + 2 * static_cast<size_t>(pairs) > points.size())
            points.resize(std::max<size_t>(256, 2 * points.size()));
    }
    void put(float x, float y)
    {
        points[pointCount++] = x;
        points[pointCount++] = y;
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
