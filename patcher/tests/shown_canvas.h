// A new patcher shown on the launcher's X server: its view's canvas inside a host
// component on the desktop, for tests that drive a canvas through the window's peer.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/patcher_component.h"
#include "ruv/patcher.h"

namespace patcher_test {

struct CanvasWindow {
    juce::Component host;
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;

    // Makes the patcher and its view and shows them at the size; false when the view
    // gave no canvas.
    bool open(int width, int height);
    // Takes the window off the desktop and frees the view and the patcher.
    void close();
    ~CanvasWindow() { close(); }
};

}  // namespace patcher_test
