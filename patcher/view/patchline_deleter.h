// The red button that a locked view whose patcher allows editing cords shows over the
// cord under the mouse: a click deletes the cord, leaving the button deletes the
// button.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;
class PatchlineComponent;

class RUV_API PatchlineDeleterComponent : public ZoomableComponent {
public:
    // (x, y) is the canvas point of its top-left corner.
    PatchlineDeleterComponent(PatcherComponent &canvas, PatchlineComponent *line, double x, double y);
    ~PatchlineDeleterComponent() override;

    PatchlineComponent *getLineComponent() const { return line_.getComponent(); }
    bool isPressed() const { return pressed_; }

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using ZoomableComponent::paint;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    static constexpr int kSize = 13;
    static constexpr int kPixels = 16;

private:
    PatcherComponent &canvas_;
    juce::Component::SafePointer<PatchlineComponent> line_;
    double x_, y_;
    juce::DropShadowEffect shadow_;
    bool pressed_ = false;
};
