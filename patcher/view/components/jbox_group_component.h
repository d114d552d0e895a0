// The frame a box group draws around its boxes on one canvas: the scaling overlay's
// outline in its spacing mode, faint while the group is not selected, stronger while
// it is, when its handles also show and scale the spacing of the group's boxes; it
// hides while boxes are dragged and takes no click but on a shown handle.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "patcher/view/components/box_scaling_component.h"
#include "ruv/core.h"
#include "ruv/jboxgroup.h"

class PatcherComponent;

class RUV_API BoxGroupComponent : public BoxScalingComponent, private juce::ComponentListener {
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
    using BoxScalingComponent::paint;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    void componentBeingDeleted(juce::Component &c) override;

    juce::Component::SafePointer<PatcherComponent> canvas_;
    PatcherComponent *listenedCanvas_ = nullptr;
    object *view_ = nullptr;
    jboxgroup *group_;
    bool selected_ = false;
    bool handles_ = false;
};
