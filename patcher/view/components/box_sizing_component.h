// One square sizing handle of a selected box, on the canvas's hide-when-dragging
// layer: placed at a corner or edge of the box, following the box's component,
// telling the canvas that the mouse over it is over the box, and handing its presses
// to the canvas, which resizes the box in the handle's mode.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class BoxComponent;

class RUV_API BoxSizingComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    // `mode` is the sizing a drag performs, `position` where the handle sits.
    BoxSizingComponent(BoxComponent *box, int mode, int position);
    ~BoxSizingComponent() override;

    // The box it sizes; none once retired.
    BoxComponent *getBoxComponent() const { return box_; }
    // Lets go of the box and hides, to be deleted later: a retired handle answers
    // nothing.
    void retire();
    int getMode() const { return mode_; }
    int getPosition() const { return position_; }
    // The side in canvas units: 8, but never under 2 screen pixels.
    static double sizeForZoom(double zoom);

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using ZoomableComponent::paint;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    using juce::ComponentListener::componentMovedOrResized;

private:
    BoxComponent *box_;
    int mode_, position_;
};
