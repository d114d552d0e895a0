// The canvas's scrolling viewport: view positions that an animated scroll moves
// towards on a timer, and the constraint of the view position to the content.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class PatcherComponent;
class ParameterMappingOverlay;

class RUV_API PatcherViewport : public juce::Viewport, private juce::Timer {
public:
    explicit PatcherViewport(PatcherComponent &canvas);
    ~PatcherViewport() override;

    // The view position, or the target of a running animated scroll.
    int getViewPositionX() const;
    int getViewPositionY() const;
    // Sets the view position, or the target while an animated scroll runs.
    void setViewPosition(int x, int y);
    // Stops any animated scroll; 0 ms moves at once, else scrolls over that time.
    void setViewPosition(int x, int y, int milliseconds);
    bool isScrollAnimating() const { return isTimerRunning(); }

    void constrainVisibleArea();
    void setConstrainViewPosition(bool on) { constrain_ = on; }
    bool getConstrainViewPosition() const { return constrain_; }
    void notifyLocked();

    PatcherComponent &getCanvas() const { return canvas_; }
    // The layer shown over the visible part of the canvas while mappings are learned.
    ParameterMappingOverlay *getMappingOverlay() const { return overlay_.get(); }

    void resized() override;
    // Repaints the overlay and tells the view's clients that its visible canvas area
    // moved or changed size.
    void visibleAreaChanged(const juce::Rectangle<int> &area) override;

    static constexpr int kScrollTimerMs = 33;

private:
    void timerCallback() override;

    PatcherComponent &canvas_;
    bool constrain_ = true;
    juce::Point<int> start_, target_;
    double startMs_ = 0;
    int durationMs_ = 0;
    std::unique_ptr<ParameterMappingOverlay> overlay_;
};
