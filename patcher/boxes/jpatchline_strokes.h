// The body and outline of a cord made together from its path (jpatchline_strokes.cpp).
#pragma once

#include "ruv/core.h"

namespace juce {
class Path;
}

// The path stroked 2 wide with mitred joins and rounded caps into `body`, and that
// body's edge stroked 0.5 wide into `outline`, from one pass over the flattened path.
// False, with both left as they were, for what the toolkit's stroker must fold itself:
// more than one run, a closed one, or a turn too sharp for its width.
RUV_API bool jpatchline_strokes_of(const juce::Path &path, juce::Path &body, juce::Path &outline);
