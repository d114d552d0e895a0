// The canvas components of patch cords as the canvas sees them (until cords draw
// themselves they only keep their place, size and visibility on the canvas), and the
// two factories that make the components of boxes and cords.
#pragma once

#include "patcher/boxes/box_component.h"
#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;

class RUV_API PatchlineComponent : public SelectableComponent {
public:
    PatchlineComponent(PatcherComponent &canvas, object *line);

    object *getLine() const { return line_; }
    object *getObject() const override { return line_; }
    symbol *getType() const override;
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
