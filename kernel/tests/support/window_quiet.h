// Waiting, under the launcher's private X server, until a window has nothing left
// to paint: every event the server made for the window's earlier requests (a late
// expose of a map, say) dispatched, no image still with the server, and a repaint
// pass that finds nothing to paint. A test that counts paints starts from there
// instead of from a guessed pause.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ruvtest {

// `paints` counts the paints of `top` (a component that fills its window, so every
// paint of the window reaches it). False when the window does not come to rest within
// about `milliseconds` of message loop, or has no window.
bool wait_until_window_quiet(juce::Component &top, const std::function<int()> &paints,
                             int milliseconds = 10000);

}  // namespace ruvtest
