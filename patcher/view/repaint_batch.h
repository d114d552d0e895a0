// The areas a redraw pass invalidates, gathered per canvas layer and handed on to the
// window as a few larger rectangles when the pass ends. A pass that redraws hundreds
// of boxes would otherwise leave the window a region of hundreds of rectangles, and
// every box painted within it clips that whole list again.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ruv/core.h"

// Begins and ends a redraw pass on the message thread; passes nest, and the areas
// gathered are handed on when the outermost one ends. Off the message thread both do
// nothing.
RUV_API void repaint_batch_begin();
RUV_API void repaint_batch_end();

// Whether a pass is under way on this thread: a layer then hands its invalidated area
// to repaint_batch_add instead of on to its parent.
RUV_API bool repaint_batch_active();

// Keeps `area` (in the layer's coordinates) to repaint the layer with at the end of
// the pass.
RUV_API void repaint_batch_add(juce::Component &layer, const juce::Rectangle<int> &area);

// Merges areas whose union covers at most `allowance` pixels that neither covers, in
// columns first and then in rows; areas held by another are dropped. The result
// covers every pixel the areas covered.
RUV_API void repaint_batch_coalesce(std::vector<juce::Rectangle<int>> &areas, long allowance);
