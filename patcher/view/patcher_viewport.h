// The canvas's scrolling viewport: view positions that an animated scroll moves
// towards on a timer, the constraint of the view position (or of the animation's
// target) to the content, and the strips beside the visible area painted in the
// patcher's colour.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class PatcherComponent;
class ParameterMappingOverlay;

class RUV_API PatcherViewport : public juce::Viewport, public juce::Timer {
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
    bool isScrollAnimating() const { return animationEnd_ != 0; }

    // Clamps the view position, or a running animation's target, to the content.
    void constrainVisibleArea();
    void setConstrainViewPosition(bool on) { constrain_ = on; }
    bool getConstrainViewPosition() const { return constrain_; }
    void notifyLocked();

    PatcherComponent &getCanvas() const { return canvas_; }
    // The layer shown over the visible part of the canvas while mappings are learned.
    ParameterMappingOverlay *getMappingOverlay() const { return overlay_.get(); }

    void resized() override;
    // The strips right of and below the visible area, where the scroll bars lie.
    void paint(juce::Graphics &g) override;
    // Repaints the overlay and the content and tells the view's clients that its
    // visible canvas area moved or changed size.
    void visibleAreaChanged(const juce::Rectangle<int> &area) override;
    // One step of an animated scroll: the rest of the way shared over the steps left.
    void timerCallback() override;

    static constexpr int kScrollTimerMs = 33;

private:
    PatcherComponent &canvas_;
    bool constrain_ = true;
    juce::Point<int> target_;
    // The millisecond counter's time at which a running animation ends; 0 when none runs.
    juce::uint32 animationEnd_ = 0;
    std::unique_ptr<ParameterMappingOverlay> overlay_;
};
