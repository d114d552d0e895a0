// The canvas components of boxes and patch cords as the canvas sees them: the
// operations it calls when a box or cord changes, and the two factories that make
// them. Until boxes and cords draw themselves these components only keep their
// place, size and visibility on the canvas.
#pragma once

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;

class RUV_API BoxComponent : public ZoomableComponent {
public:
    BoxComponent(PatcherComponent &canvas, object *box);
    ~BoxComponent() override;

    object *getBox() const { return box_; }
    PatcherComponent &getCanvas() const { return canvas_; }

    // The box's rectangle where the view shows it, grown by the frame margin.
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    static constexpr double kMargin = 7.0;

    virtual void notify_rect();
    virtual void notify_presentation_rect();
    virtual void notify_presentation();
    virtual void notify_canhilite(bool locked);
    virtual void notify_locked(bool locked);
    virtual void notify_textchanged();
    virtual void notify_textcolor();
    virtual void notify_textmargins();
    virtual void notify_readonly();
    virtual void notify_wordwrap();
    virtual void notify_useellipsis();
    virtual void notify_autoscroll();
    virtual void notify_wantsreturn();
    virtual void notify_wantstab();
    virtual void notify_editonclick();
    virtual void invalidateFrame();
    virtual void invalidateAllLayers();
    virtual void endEdit();
    // Repaints the box's canvas area inset by the given canvas amount.
    void repaintCanvasInset(double inset);

    juce::Component *getContainedComponent() const { return contained_.getComponent(); }
    void setContainedComponent(juce::Component *c) { contained_ = c; }
    virtual void forgetContainedComponent() { contained_ = nullptr; }

private:
    PatcherComponent &canvas_;
    object *box_;
    juce::Component::SafePointer<juce::Component> contained_;
};

class RUV_API PatchlineComponent : public ZoomableComponent {
public:
    PatchlineComponent(PatcherComponent &canvas, object *line);

    object *getLine() const { return line_; }
    // The cord's bounds in canvas coordinates (what its paint covers).
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    virtual void notify_linechanged();
    virtual void updateBadge();
    virtual void updatePulsation();
    virtual void watchpointGotMessage();

private:
    PatcherComponent &canvas_;
    object *line_;
};

// The one place box and cord components are made.
BoxComponent *make_box_component(PatcherComponent &canvas, object *box);
PatchlineComponent *make_patchline_component(PatcherComponent &canvas, object *line);
