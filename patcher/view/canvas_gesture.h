// What a canvas remembers of the mouse gesture under way, from the press to the
// release: where it began and on what, the modifiers, the recent positions, and the
// moving, sizing, rubber-band and scrolling states it drives.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

#include "patcher/view/components/box_component.h"
#include "ruv/core.h"

// Which edges follow the mouse while a box is resized.
enum SizingMode {
    SizeTopLeft = 0,
    SizeTop = 1,
    SizeTopRight = 2,
    SizeRight = 3,
    SizeBottomRight = 4,
    SizeBottom = 5,
    SizeBottomLeft = 6,
    SizeLeft = 7,
    SizeNone = 9
};

// The event's modifiers with the Super key, which plays the control role: the toolkit
// does not report it, the platform layer's key state does.
juce::ModifierKeys canvas_modifiers(const juce::MouseEvent &e);

struct CanvasGesture {
    int hit = 0, hitIndex = 0, previousHit = 0;
    juce::ModifierKeys modifiers;    // at the press
    juce::ModifierKeys currentMods;  // of the latest event
    juce::Point<int> press, last;    // world-component pixels
    juce::Point<int> pressScreen;
    std::vector<juce::Point<double>> history;  // canvas points, newest first
    bool inDrag = false;
    bool editOnRelease = false;
    bool justSelectedByShift = false;
    bool altDuplicate = false;
    bool transactionOpen = false;
    bool contextToggle = false;
    bool selectionChangedInDrag = false;
    bool dragged = false;
    bool moveOrSizeBegan = false;

    // Rubber band and scrolling.
    bool rubberBand = false;
    juce::Rectangle<int> dragRect;  // world pixels
    bool dragScroll = false;
    int scrollAccumX = 0, scrollLastY = 0;
    // Sizing the patcher's initial window rectangle.
    bool openRectWidth = false, openRectHeight = false, openRectDevice = false;
    std::array<double, 4> openRect{0, 0, 0, 0};
    // The auto-scroll repeat is running.
    bool autoScrolling = false;

    // Moving and sizing.
    std::vector<juce::Component::SafePointer<BoxComponent>> currentBoxes;
    bool moving = false, firstStep = false, sizing = false, suppressBounds = false;
    int sizingMode = SizeNone;
    std::array<double, 4> lastDuplicateSpan{0, 0, 0, 0};

    static constexpr size_t kHistory = 10;
};
