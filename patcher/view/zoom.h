// The canvas's zoom controller (canvas coordinates to the integer pixels of the
// fixed world component) and the base of every component placed at a canvas
// rectangle, which asks the controller for its pixel bounds.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class PatcherComponent;

// World point = canvas point times the zoom, rounded, plus the world origin.
class RUV_API ZoomController {
public:
    ZoomController(PatcherComponent &owner, juce::Component &world);

    void ZoomTo(double zoom);
    // Repositions every zoomable component from the given one down, last child first.
    static void notifyZoom(juce::Component *component);

    double getZoomFactor() const { return zoom_; }
    const juce::AffineTransform &getTransform() const { return forward_; }
    const juce::AffineTransform &getInverseTransform() const { return inverse_; }

    void worldToCanvas(int x, int y, double &cx, double &cy) const;
    void canvasToWorld(double cx, double cy, int &x, int &y) const;
    void canvasToComponentPosition(const juce::Component *component, double cx, double cy, int &x,
                                   int &y) const;
    // The canvas point of a point in a component (the world component for null),
    // computed in double precision from the inverse transform's factors.
    void componentPositionToCanvas(const juce::Component *component, int x, int y, double &cx,
                                   double &cy) const;

    juce::Component &getWorld() const { return world_; }
    // Where canvas point (0, 0) lies in the world component.
    juce::Point<int> getOrigin() const { return {originX_, originY_}; }
    PatcherComponent &getOwner() const { return owner_; }

    // While non-zero, zoomable components animate to new bounds over that many ms.
    int getAnimationTime() const { return animationTime_; }
    void setAnimationTime(int ms) { animationTime_ = ms; }

    static constexpr int kWorldOrigin = 32768;
    static constexpr int kWorldSize = 65536;

private:
    PatcherComponent &owner_;
    juce::Component &world_;
    double zoom_ = 1.0;
    juce::AffineTransform forward_;
    juce::AffineTransform inverse_;
    int originX_ = kWorldOrigin;
    int originY_ = kWorldOrigin;
    int animationTime_ = 0;
};

// The shared component animator; null until the first animation starts (starting
// true), so that a canvas without a display never asks the desktop for it.
juce::ComponentAnimator *canvas_animator(bool starting);

// Whether a component is small enough to fade out: the fade paints a picture of the whole
// component, and one far larger than any screen (a box a document made huge) would take
// more memory than there is. Such a component is hidden at once.
bool canvas_can_fade_out(const juce::Component &c);

class RUV_API ZoomableComponent : public juce::Component {
public:
    explicit ZoomableComponent(ZoomController &zoom);

    virtual void paint(juce::Graphics &g, const juce::AffineTransform &transform);
    virtual void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform);
    // The component's rectangle in canvas coordinates.
    virtual void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) = 0;

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;

    // The pixel rectangle in the parent that the canvas rectangle covers now.
    juce::Rectangle<int> getComponentBounds();
    void updateComponentBounds();

    bool hasBeenPainted() const { return painted_; }
    ZoomController &getZoomController() const { return zoom_; }

private:
    ZoomController &zoom_;
    bool painted_ = false;
};
