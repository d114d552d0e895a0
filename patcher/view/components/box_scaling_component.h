// The overlay that scales a set of boxes as one rectangle: eight handles around the
// boxes' span; a handle drag re-places every box proportionally inside the new
// rectangle (and resizes it when sizes scale), the midpoints of the cords among them
// follow, and a drag inside moves them. The make-space form is a small square at the
// last press that pushes everything below and to its right away. While dragging, the
// change shows in a bubble or in the clue window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;
class MyBubbleMessageComponent;

class RUV_API BoxScalingComponent : public ZoomableComponent, private juce::AsyncUpdater {
public:
    enum Mode { ScaleMode = 0, ScaleSpacingMode = 1, MakeSpaceMode = 2 };
    // The handles in the order hit testing and painting walk them, then move and none.
    enum SizingMode {
        TopLeft = 0,
        Top,
        TopRight,
        Right,
        BottomRight,
        Bottom,
        BottomLeft,
        Left,
        Move = 8,
        None = 9
    };

    // Without atoms the view's selected boxes are taken (make-space selects its own).
    BoxScalingComponent(PatcherComponent *canvas, int mode, long count, atom *boxes, bool add);
    ~BoxScalingComponent() override;

    int getScaleMode() const { return mode_; }
    void setAllowMoveSizingMode(bool on) { allowMove_ = on; }
    void setWantsRectangles(bool on);
    void updateBoxes(long count, atom *boxes);
    // A box or cord that goes leaves the set.
    void forgetObject(object *o);
    // Boxes moved by something else (undo, another gesture): the outline follows once
    // the current work is done.
    void boxesChanged()
    {
        if (!dragging_) triggerAsyncUpdate();
    }
    void setCustomColour(juce::Colour c)
    {
        customColour_ = c;
        hasCustomColour_ = true;
    }

    const std::vector<object *> &getBoxes() const { return boxes_; }
    const std::vector<object *> &getLines() const { return lines_; }
    juce::Rectangle<double> getRect() const { return {x_, y_, width_, height_}; }
    bool isDragging() const { return dragging_; }
    // The handle (or move, or none) at a point in the overlay's pixels.
    int sizingModeForPosition(juce::Point<int> p) const;
    // The readout of the drag under way: the values and the headline the clue shows.
    juce::String getValuesText() const;
    juce::String getHeadline() const;

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using ZoomableComponent::paint;

    static constexpr double kMargin = 6;
    static constexpr float kHandleSize = 6;
    // The handle squares relative to the rectangle's top-left corner.
    static juce::Rectangle<double> handleRect(int handle, double width, double height);

private:
    void handleAsyncUpdate() override { updateComponentBounds(); }
    void selectForMakeSpace();
    void collectLines();
    void scaleStep(const juce::MouseEvent &e);
    void moveStep(const juce::MouseEvent &e);
    void beginDragging(const char *undoName);
    void showAssistance();
    void dismissAssistance();
    bool sizesScale(const juce::ModifierKeys &mods) const;

    PatcherComponent *canvas_;
    int mode_;
    std::vector<object *> boxes_;
    std::vector<object *> lines_;
    std::vector<std::vector<double>> midpoints_;
    bool midpointsRead_ = false;
    double x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    double startX_ = 0, startY_ = 0, startWidth_ = 0, startHeight_ = 0;
    bool dragging_ = false;
    int dragMode_ = None;
    bool spacingWording_ = false;
    bool hasCustomColour_ = false;
    juce::Colour customColour_;
    bool wantsRectangles_ = true;
    bool allowMove_ = true;
    juce::Component::SafePointer<MyBubbleMessageComponent> bubble_;
};
