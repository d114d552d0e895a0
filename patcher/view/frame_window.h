// What a patcher frame and the document window it sits in know of each other. The
// window belongs to the application, above the canvas, so the frame sees it only
// through the small interface the window implements, and the window's constrainer
// asks the frame about its canvas through the geometry the frame implements.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

// What a window frame tells the constrainer: where its canvas lies for given window
// bounds, and the window bounds that give a canvas its bounds. The owner's frame
// component (its "getframecomponent" answer) implements it.
class PatcherFrameGeometry {
public:
    virtual ~PatcherFrameGeometry() = default;
    virtual juce::Rectangle<int> getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> window) = 0;
    virtual juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> canvas) = 0;
};

// What a frame asks of the document window it sits in.
class PatcherFrameWindow {
public:
    virtual ~PatcherFrameWindow() = default;
    // The active document window, or a floating one.
    virtual bool isActiveDocumentWindow() const = 0;
    // The user drags the window's edge or corner.
    virtual bool isEdgeBeingDragged() const = 0;
};

// Whether the window holding c is the one the user works in: the active window, the
// active document window, or a floating one.
bool patcher_frame_window_is_active(const juce::Component &c);
