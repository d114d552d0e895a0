// The inspector button: placed over the box's left edge, drawn as the action menu's
// logo, and opening the menu on a press.
#include "patcher/view/components/inspector_button.h"

#include "patcher/view/components/box_component.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/components/post_circular_menu.h"
#include "patcher/view/patcher_component.h"
#include "ruv/jpatcher_api.h"

// Ties a small round button to one box: the constructor marks the box as having an inspector
// button and listens for its moves, and the destructor undoes both. The box is held through a
// SafePointer, so the methods that reach it after construction test it first, as the box may go
// before the button. Hover and press only change how the logo is drawn; the menu is requested on
// mouse down, not on release.
InspectorButtonComponent::InspectorButtonComponent(BoxComponent *box)
    : ZoomableComponent(box->getZoomController()), box_(box)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setInterceptsMouseClicks(true, false);
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    box_->addComponentListener(this);
    box_->setInspectorButton(true);
    box_->repaint();
}

InspectorButtonComponent::~InspectorButtonComponent()
{
    if (!box_) return;
    box_->removeComponentListener(this);
    box_->setInspectorButton(false);
    box_->repaint();
}

void InspectorButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    x = y = width = height = 0;
    if (!box_) return;
    box_->getBoundsCanvasRelative(bx, by, bw, bh);
    // Dividing by the zoom keeps the screen size fixed: at zoom 2, s is 9 canvas units. With the
    // margin's edge at x 100 the button starts at 92.8, so four fifths of it lie outside that
    // edge.
    const double s = kScreenSize / box_->getCanvas().getZoomFactor();
    x = bx + box_->getMargin() - 0.8 * s;
    y = by + bh / 2 - s / 2;
    width = height = s;
}

void InspectorButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    PostCircularMenu::paintLogoCircle(g, 2, 14, isMouseOver(), pressed_);
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    repaint();
    jclue_writemessage("jpatcher", "inspectorbutton");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    jclue_clear();
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &)
{
    // The pressed look is set before the menu is requested, and no member is touched after that
    // request.
    pressed_ = true;
    repaint();
    if (!box_) return;
    PatcherComponent &canvas = box_->getCanvas();
    // The canvas deletes this button once the menu has closed.
    if (jpatcher_is_box_namespace(canvas.getPatcher())) canvas.showCircleMenuFor(box_.getComponent());
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Sliding off the button releases its look and sliding back presses it again; a repaint
    // follows only when that changes.
    const bool over = contains(e.getPosition());
    if (over == pressed_) return;
    pressed_ = over;
    repaint();
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &)
{
    pressed_ = false;
    repaint();
}

void InspectorButtonComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updateComponentBounds();
}
