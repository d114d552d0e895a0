// The frame a box group draws around its boxes on one canvas: faint while the group
// is not selected, stronger (with corner handles) while it is; it hides while boxes
// are dragged and never takes a click.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "patcher/view/zoom.h"
#include "ruv/core.h"
#include "ruv/jboxgroup.h"

class PatcherComponent;

class RUV_API BoxGroupComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    BoxGroupComponent(PatcherComponent *canvas, jboxgroup *group, const std::vector<object *> &boxes);
    ~BoxGroupComponent() override;

    // Nothing while selected; else onto the hide-when-dragging layer, fading in.
    void show();
    // Fades out and leaves its layer.
    void fade();
    void setSelected(bool selected);
    bool getSelected() const { return selected_; }
    bool getShowsHandles() const { return handles_; }
    void setBoxes(const std::vector<object *> &boxes);

    object *getView() const;
    PatcherComponent *getCanvas() const;
    jboxgroup *getGroup() const { return group_; }
    juce::Colour getFrameColour() const;

    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    static constexpr double kMargin = 4;

private:
    void componentBeingDeleted(juce::Component &c) override;

    juce::Component::SafePointer<PatcherComponent> canvas_;
    PatcherComponent *listenedCanvas_ = nullptr;
    object *view_ = nullptr;
    jboxgroup *group_;
    std::vector<object *> boxes_;
    bool selected_ = false;
    bool handles_ = false;
};
