// Sizing handles of selected boxes: their size by zoom, their place on the box's
// edge, their look and cursor, and their presses handed to the canvas.
#include "patcher/view/components/box_sizing_component.h"

#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"

namespace {

// Measured in canvas units, so a handle shrinks on screen with the zoom until sizeForZoom sets a
// floor.
constexpr double kHandleSize = 8.0;
constexpr long kHitSizeHandle = 4;

// The numbers run clockwise from the top-left corner, as in the position switches below, so
// opposite handles differ by four and share a cursor: 0 and 4 both get the same diagonal one.
juce::MouseCursor cursor_for(int mode)
{
    switch (mode) {
        case 1:
        case 5:
            return juce::MouseCursor::UpDownResizeCursor;
        case 3:
        case 7:
            return juce::MouseCursor::LeftRightResizeCursor;
        case 0:
        case 4:
            return juce::MouseCursor::BottomRightCornerResizeCursor;
        case 2:
        case 6:
            return juce::MouseCursor::BottomLeftCornerResizeCursor;
        default:
            return juce::MouseCursor::NormalCursor;
    }
}

}  // namespace

BoxSizingComponent::BoxSizingComponent(BoxComponent *box, int mode, int position)
    : ZoomableComponent(box->getZoomController()), box_(box), mode_(mode), position_(position)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Clipped by its own paint: the canvas then skips clipping each handle against all
    // the handles after it on their layer, which grows with the square of the handles.
    setPaintingIsUnclipped(true);
    // The box now reports its moves and resizes to this handle. The registration must be undone
    // before the handle is deleted, or the box would call into freed memory.
    box_->addComponentListener(this);
    if (mode >= 0 && mode <= 7) setMouseCursor(cursor_for(mode));
    box_->getCanvas().getHideWhenDraggingLayer()->addAndMakeVisible(this);
    updateComponentBounds();
}

BoxSizingComponent::~BoxSizingComponent()
{
    // A retired handle has already unregistered and holds a null box.
    if (box_) box_->removeComponentListener(this);
}

// Unregisters while box_ still points at the box, then clears it. The mouse, paint and bounds
// methods test box_ first, so a retired handle stays inert; a second call returns at once.
void BoxSizingComponent::retire()
{
    if (!box_) return;
    box_->removeComponentListener(this);
    box_ = nullptr;
    // Until it is deleted it may be shown again with the rest of its layer (at the end
    // of a drag): it then draws nothing and lets the clicks through.
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

// The zoom divides, so it must be above zero. The floor takes over below 0.25: at 0.2 a side of 8
// would cover 1.6 pixels, so 2 / 0.2 = 10 units are returned, which is 2 pixels on screen.
double BoxSizingComponent::sizeForZoom(double zoom)
{
    return kHandleSize * zoom < 2.0 ? 2.0 / zoom : kHandleSize;
}

void BoxSizingComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    if (!box_) {
        x = y = width = height = 0;
        return;
    }
    PatcherComponent &canvas = box_->getCanvas();
    double bx = 0, by = 0, bw = 0, bh = 0;
    box_->getBoundsCanvasRelative(bx, by, bw, bh);
    const double margin = box_->getMargin();
    // The component is larger than the box by the margin on each side, so the size loses it twice.
    bx += margin, by += margin, bw -= 2 * margin, bh -= 2 * margin;
    jboxdrawparams params{};
    jbox_getdrawparams(reinterpret_cast<jbox *>(box_->getBox()), canvas.getView(), &params);
    // Half the border is the inset that centres a handle on the border line. With a width of 100,
    // a border of 2 and a side of 8, the left edges are -3, 46 and 95, putting the centres at 1,
    // 50 and 99.
    const double s = sizeForZoom(canvas.getZoomFactor()), h = s / 2, t = params.d_borderthickness / 2;
    double left = 0, top = 0;
    switch (position_) {
        case 0:
        case 6:
        case 7:
            left = t - h;
            break;
        case 1:
        case 5:
            left = bw / 2 - h;
            break;
        default:
            left = bw - t - h;
    }
    switch (position_) {
        case 0:
        case 1:
        case 2:
            top = t - h;
            break;
        case 3:
        case 7:
            top = bh / 2 - s / 2;
            break;
        default:
            top = bh - t - h;
    }
    x = bx + left;
    y = by + top;
    width = height = s;
}

void BoxSizingComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    // Clipping to the own bounds is this method's job because the constructor turned it off; an
    // empty clip means nothing needs drawing.
    if (!box_ || !g.reduceClipRegion(getLocalBounds())) return;
    const float s = static_cast<float>(getWidth());
    const juce::Rectangle<float> square(0.5f, 0.5f, s - 1, s - 1);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillRect(square);
    g.setColour(juce::Colours::black.withAlpha(box_->getCanvas().getPresentation() ? 1.0f : 0.5f));
    g.drawRect(square, 1.0f);
}

void BoxSizingComponent::mouseEnter(const juce::MouseEvent &)
{
    if (!box_) return;
    box_->getCanvas().mouseOverSizingHandle(box_, true);
}

void BoxSizingComponent::mouseMove(const juce::MouseEvent &)
{
    if (!box_) return;
    box_->getCanvas().mouseOverSizingHandle(box_, true);
}

void BoxSizingComponent::mouseExit(const juce::MouseEvent &)
{
    if (!box_) return;
    box_->getCanvas().mouseOverSizingHandle(box_, false);
}

void BoxSizingComponent::mouseDown(const juce::MouseEvent &e)
{
    if (!box_) return;
    // The canvas gets mode_, not position_, so the drag's effect is independent of where the
    // handle sits. The event's coordinates are still relative to the handle.
    box_->getCanvas().mouseDown(e, box_, kHitSizeHandle, mode_, false, false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!box_) return;
    box_->getCanvas().mouseDrag(e, box_);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e)
{
    if (!box_) return;
    box_->getCanvas().mouseUp(e, box_);
}

// Both flags are ignored: a resize alone also shifts the handles at the far edges and midpoints.
void BoxSizingComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    if (!box_) return;
    updateComponentBounds();
}
