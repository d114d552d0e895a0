// The component that fills a patcher window: for now it holds the canvas alone,
// filling it, and shows the view's background colour where the canvas does not
// paint.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class PatcherComponent;

class RUV_API PatcherFrameComponent : public juce::Component {
public:
    PatcherFrameComponent(object *view, PatcherComponent &canvas);
    ~PatcherFrameComponent() override;

    // The frame bounds that give the canvas the given bounds.
    juce::Rectangle<int> frameBoundsForCanvas(const juce::Rectangle<int> &canvas) const { return canvas; }
    void resized() override;
    void paint(juce::Graphics &g) override;

private:
    object *view_;
    PatcherComponent &canvas_;
};
