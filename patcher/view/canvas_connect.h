// What a canvas keeps while cords are made, moved and reshaped by mouse: the
// pending cords that follow the mouse from their fixed end, how they were started
// (from an outlet or to an inlet, corner by corner, again after a shift-finish, by
// a handle of existing cords), the cord segment being dragged and the cord a moved
// box lies over.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ruv/core.h"

class PatchlineComponent;
class PatchlineHandleComponent;

struct PendingLine {
    object *line = nullptr;
    // The cord's inlet or outlet number at the free end before it was picked up by a
    // handle: several cords re-connected together keep their distances.
    long oldIndex = 0;
};

struct CanvasConnecting {
    std::vector<PendingLine> pending;
    bool fromOutlet = true;
    bool segmented = false;
    bool restarted = false;
    bool reconnect = false;
    bool reconnectMove = false;
    object *reconnectBox = nullptr;
    long handleIndex = 0;
    double spacing = 0;
    juce::Component::SafePointer<PatchlineHandleComponent> activeHandle;

    // A cord segment dragged by mouse.
    juce::Component::SafePointer<PatchlineComponent> segmentLine;
    int segment = 0;
    bool segmentFirstStep = false;

    // The cord a single moved box lies over, and the segment hit there.
    juce::Component::SafePointer<PatchlineComponent> overLine;
    int overSegment = 0;

    // The cord a press on the canvas landed on.
    juce::Component::SafePointer<PatchlineComponent> pressedLine;
    // The one cord deleter over a cord of a locked view (it deletes itself).
    juce::Component::SafePointer<juce::Component> deleter;

    // A pending cord ended during this gesture.
    bool finishedOrAbandoned = false;
    // A shift-click added the cord to the selection: its release keeps it.
    bool justAddedLine = false;

    static constexpr double kDefaultSpacing = 40;
};
