// Paths through a list of points, for the cord drawing tests.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace ruvtest {

// One open run from the first point through the others.
inline juce::Path path_through(std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (const auto &q : points) {
        if (first)
            p.startNewSubPath(q);
        else
            p.lineTo(q);
        first = false;
    }
    return p;
}

}  // namespace ruvtest
