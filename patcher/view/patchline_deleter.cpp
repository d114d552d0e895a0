// The cord deleter of locked views: its look, and the click that frees its cord.
#include "patcher/view/patchline_deleter.h"

#include "patcher/view/patcher_component.h"
#include "patcher/view/patchline_component.h"

// Draws a round button at a fixed canvas point and hands its cord to the canvas on mouse release.
// The cord is held weakly, so it may be deleted while the button is still showing.
PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent &canvas, PatchlineComponent *line,
                                                     double x, double y)
    : ZoomableComponent(canvas.getZoomController()), canvas_(canvas), line_(line), x_(x), y_(y)
{
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

PatchlineDeleterComponent::~PatchlineDeleterComponent()
{
    // The component keeps a plain pointer to the effect, and shadow_ is destroyed before the base
    // class, so it is detached first.
    setComponentEffect(nullptr);
}

void PatchlineDeleterComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    x = x_;
    y = y_;
    width = height = kSize;
}

void PatchlineDeleterComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const float size = static_cast<float>(kSize);
    juce::Colour red = juce::Colours::red.withAlpha(0.85f);
    g.setColour(pressed_ ? red.darker(0.25f) : red);
    g.fillEllipse(0, 0, size, size);
    g.setColour(juce::Colours::white);
    g.drawLine(4, 4, size - 4, size - 4);
    g.drawLine(4, size - 4, size - 4, 4);
}

void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent &)
{
    // Deleted once the toolkit has finished with this event.
    juce::Component::SafePointer<PatchlineDeleterComponent> self(this);
    // The weak pointer covers a button already deleted by the time the call runs. A held mouse
    // button keeps it alive, so that mouseUp still arrives.
    juce::MessageManager::callAsync([self] {
        if (self && !self->isMouseButtonDown()) delete self.getComponent();
    });
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent &)
{
    pressed_ = true;
    repaint();
}

void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent &)
{
    // The cord argument is null when the cord has gone since the button appeared.
    canvas_.makeDeleterDisappear(this, line_.getComponent());
}
