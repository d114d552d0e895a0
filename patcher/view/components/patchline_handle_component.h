// The round handle near either end of a selected patch cord, on the canvas's
// hide-when-dragging layer: placed a little way along the cord's drawn path, green
// on the outlet side and red on the inlet side, and handing its mouse events to the
// canvas, which drags that end of the cord to another inlet or outlet.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;
class PatchlineComponent;

class RUV_API PatchlineHandleComponent : public ZoomableComponent {
public:
    // `end` 0 is the outlet end of the cord, 1 the inlet end.
    PatchlineHandleComponent(PatcherComponent *canvas, PatchlineComponent *line, int end);
    ~PatchlineHandleComponent() override;

    void update() { updateComponentBounds(); }
    PatchlineComponent *getLineComponent() const { return line_; }
    void setLineComponent(PatchlineComponent *line) { line_ = line; }
    // Lets go of its cord and hides, to be deleted later: until then it may be shown
    // again with the rest of its layer, and then draws nothing and lets clicks through.
    void retire();
    bool retired() const { return retired_; }
    bool getIsOnOutletSide() const { return end_ == 0; }
    // The cord's source box (outlet side) or destination box; null without a cord.
    object *getBox() const;
    // The cord's outlet (outlet side) or inlet number; -1 without a cord.
    long getIndex() const;
    // The handle's centre along the cord, in canvas units.
    juce::Point<float> getCentre() const { return centre_; }
    juce::Colour getFillColour() const { return fill_; }
    juce::Colour getOutlineColour() const { return outline_; }

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using ZoomableComponent::paint;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void visibilityChanged() override;

    static constexpr float kDiameter = 6.0f;
    static constexpr float kSide = 12.0f;

private:
    void place();
    void updateCursor(const juce::ModifierKeys &mods);

    PatcherComponent *canvas_;
    PatchlineComponent *line_;
    int end_;
    bool retired_ = false;
    juce::Point<float> segmentStart_, segmentEnd_, centre_;
    juce::Colour fill_, outline_;
};
