// Drag-over badges: their place at the box's top-right corner and their picture,
// asked of the accepting object once.
#include "patcher/view/dragover_badge.h"

#include "patcher/view/components/box_component.h"
#include "ruv/dispatch.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// Neither the box nor the target belongs to the badge: it keeps a reference and a plain pointer,
// so both must outlive it.
DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent &box, object *target)
    : ZoomableComponent(box.getZoomController()), box_(box), target_(target)
{
    // The badge lies over the box's corner, so it lets the mouse through to what is beneath.
    setInterceptsMouseClicks(false, false);
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 1, {0, 0}));
    setComponentEffect(&shadow_);
}

DragoverFeedbackBadgeComponent::~DragoverFeedbackBadgeComponent()
{
    // The component holds only a pointer to shadow_, a member that is destroyed before the base
    // class, so it is taken off first.
    setComponentEffect(nullptr);
}

void DragoverFeedbackBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &width,
                                                             double &height)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    box_.getBoundsCanvasRelative(bx, by, bw, bh);
    // For a box at x 100 and 80 wide, the badge starts at 100 + 80 - 16 = 164.
    x = bx + bw - kSize;
    y = by;
    width = height = kSize;
}

void DragoverFeedbackBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (!target_) return;
    if (!asked_) {
        // Set before asking, so a target without a picture is not asked again at every repaint.
        asked_ = true;
        symbol *name = nullptr;
        if (zgetfn(target_, gensym("drawdragoverfeedback")))
            object_method(target_, gensym("drawdragoverfeedback"), &name);
        void *found = nullptr;
        if (name) jsvg_load_drawable(name, &found);
        if (found) drawable_ = static_cast<juce::Drawable *>(found)->createCopy();
    }
    if (!drawable_) return;
    g.addTransform(transform);
    g.setColour(juce::Colours::white);
    g.drawEllipse(0, 0, kSize, kSize, 3.0f);
    drawable_->drawWithin(g, juce::Rectangle<float>(0.5f, 0.5f, kSize - 1, kSize - 1),
                          juce::RectanglePlacement::stretchToFit, 1.0f);
}
