// The frame fixture of the scene graph's tests (a render object drawing into a named
// matrix, erased to black, read back and left as a picture) with the reads the
// drawables' tests make: a cell's colour, and whether anything was drawn there.
#pragma once

#include <array>

#include "bundles/orvane/scene/tests/orvane_scene_frame_fixture.h"
#include "orvane_drawables_test_support.h"

namespace drawtest {

struct RenderFixture : scenetest::GuiSceneGraph {
    // Red, green and blue of a cell.
    std::array<int, 3> rgb(long x, long y)
    {
        const scenetest::Argb c = at(x, y);
        return {c[1], c[2], c[3]};
    }
    bool lit(long x, long y)
    {
        const auto c = rgb(x, y);
        return c[0] > 100 || c[1] > 100 || c[2] > 100;
    }
};

}  // namespace drawtest
