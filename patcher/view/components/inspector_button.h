// The round button at a box's left edge that opens the box's action menu: 18 screen
// pixels at any zoom, on the canvas's tools layer, following the box as it moves.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class BoxComponent;

class RUV_API InspectorButtonComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    explicit InspectorButtonComponent(BoxComponent *box);
    ~InspectorButtonComponent() override;

    BoxComponent *getBoxComponent() const { return box_.getComponent(); }
    bool isPressed() const { return pressed_; }
    static constexpr double kScreenSize = 18;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using ZoomableComponent::paint;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    using juce::ComponentListener::componentMovedOrResized;

private:
    bool pressed_ = false;
    juce::Component::SafePointer<BoxComponent> box_;
    juce::DropShadowEffect shadow_;
};
