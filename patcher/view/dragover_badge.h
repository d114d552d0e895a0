// The badge at the top-right corner of a box that accepts what is dragged over it,
// drawn with the picture the accepting object names.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class BoxComponent;

class RUV_API DragoverFeedbackBadgeComponent : public ZoomableComponent {
public:
    DragoverFeedbackBadgeComponent(BoxComponent &box, object *target);
    ~DragoverFeedbackBadgeComponent() override;

    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using ZoomableComponent::paint;
    object *getTarget() const { return target_; }

    static constexpr float kSize = 16.0f;

private:
    BoxComponent &box_;
    object *target_;
    juce::DropShadowEffect shadow_;
    std::unique_ptr<juce::Drawable> drawable_;
    bool asked_ = false;
};
