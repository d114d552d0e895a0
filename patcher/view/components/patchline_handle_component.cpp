// Cord end handles: where they sit along the cord's drawn path, what they hit, how
// they look, and the mouse events they pass on to the canvas.
#include "patcher/view/components/patchline_handle_component.h"

#include <algorithm>
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patchline_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Keeps a small circle near one end of a cord and lets the canvas do the dragging. place works out
// the centre from the cord's path whenever getBoundsCanvasRelative is called, and hitTest and
// paint use the centre it left. Mouse events are converted to the canvas's coordinates and passed
// on. The canvas holds a plain pointer to the active handle, set by mouseEnter and cleared by
// mouseExit or the destructor. line_ is null after retire, and the methods that read the cord
// allow for that.
long point_count(object *line)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(line, gensym("allpoints"), &ac, &av) != RUV_ERR_NONE) return 0;
    if (av) sysmem_freeptr(av);
    // x and y are separate atoms, so 8 atoms are 4 points.
    return ac / 2;
}

}  // namespace

PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent *canvas, PatchlineComponent *line,
                                                   int end)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), line_(line), end_(end)
{
    fill_ = end == 0 ? juce::Colours::lightgreen.withAlpha(0.3f) : juce::Colours::red.withAlpha(0.3f);
    outline_ = end == 0 ? juce::Colours::darkgreen : juce::Colours::darkred;
    // With these two calls the handle takes no keyboard focus, so a click on it does not pull the
    // focus away from where it was.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Clipped by its own paint, as the sizing handles on its layer are.
    setPaintingIsUnclipped(true);
    // Adds the handle without showing it, which leaves the visibility to the next call.
    canvas_->getHideWhenDraggingLayer()->addChildComponent(this);
    // A handle made while a cord end is being dragged stays hidden until it is over.
    setVisible(!canvas_->getConnecting().reconnect);
    // visibilityChanged updates the bounds of a showing handle, so one that starts hidden gets its
    // bounds here.
    updateComponentBounds();
}

PatchlineHandleComponent::~PatchlineHandleComponent()
{
    // The canvas would otherwise keep a pointer to a deleted handle.
    if (canvas_->getActivePatchlineHandleComponent() == this)
        canvas_->setActivePatchlineHandleComponent(nullptr);
}

void PatchlineHandleComponent::retire()
{
    retired_ = true;
    // From here getBox gives null, getIndex -1, and place finds no path.
    line_ = nullptr;
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

object *PatchlineHandleComponent::getBox() const
{
    if (!line_) return nullptr;
    return end_ == 0 ? jpatchline_get_box1(line_->getLine()) : jpatchline_get_box2(line_->getLine());
}

long PatchlineHandleComponent::getIndex() const
{
    if (!line_) return -1;
    return end_ == 0 ? jpatchline_get_outletnum(line_->getLine()) : jpatchline_get_inletnum(line_->getLine());
}

void PatchlineHandleComponent::place()
{
    // Every early return below leaves all three points at zero, which getBoundsCanvasRelative
    // takes as nothing to place.
    segmentStart_ = segmentEnd_ = centre_ = {};
    object *line = line_ ? line_->getLine() : nullptr;
    if (!line || point_count(line) < 2) return;
    t_jpath *drawn = jpatchline_getpath(line);
    juce::Path *path = drawn ? jgraphics_juce_path_from_path(drawn) : nullptr;
    if (!path || path->isEmpty()) return;
    const float length = path->getLength();
    // Short cords keep their handles apart on short vertical strokes at the ends.
    const float o = length >= 17.4f ? 3.6f : std::max(-3.0f, (length - 12.0f) / 2.0f);
    // Each handle stands for 6 units of path. Length 40 gives o = 3.6: 3.6 to 9.6 at the outlet,
    // 30.4 to 36.4 at the inlet. Length 14 gives 1: 1 to 7 and 7 to 13. Under 12 the two would
    // overlap and o is negative. Length 8 gives -2: the outlet stroke runs from 2 above the cord's
    // start to 4 below it, centred 1 below. At the floor of -3 the centre is the end point itself.
    if (o < 0) {
        if (end_ == 0) {
            const juce::Point<float> s = path->getPointAlongPath(0);
            segmentStart_ = {s.x, s.y - std::fabs(o)};
            segmentEnd_ = {s.x, segmentStart_.y + 6.0f};
        } else {
            const juce::Point<float> e = path->getPointAlongPath(length);
            segmentEnd_ = {e.x, e.y + std::fabs(o)};
            segmentStart_ = {e.x, segmentEnd_.y - 6.0f};
        }
    } else {
        const float from = end_ == 0 ? std::max(0.0f, o) : length - o - 6.0f;
        segmentStart_ = path->getPointAlongPath(from);
        segmentEnd_ = path->getPointAlongPath(from + 6.0f);
    }
    const juce::Point<float> d = segmentEnd_ - segmentStart_;
    const float n = std::hypot(d.x, d.y);
    // Three units from the start, straight towards the end. The test avoids dividing by zero when
    // both points coincide.
    centre_ = n > 0 ? segmentStart_ + d * (3.0f / n) : segmentStart_;
}

void PatchlineHandleComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    place();
    if (centre_ == juce::Point<float>() && segmentStart_ == segmentEnd_) {
        x = y = width = height = 0;
        return;
    }
    // The square is 12 wide and the circle 6, which leaves room around the outline. A centre of
    // 100, 50 gives a corner at 94, 44.
    x = centre_.x - kSide / 2;
    y = centre_.y - kSide / 2;
    width = height = kSide;
}

bool PatchlineHandleComponent::hitTest(int x, int y)
{
    double cx = 0, cy = 0;
    // Tested in canvas units, so the answer fits the drawn circle at any zoom. The radius is 3: an
    // offset of 2, 2 gives 8, within 9, and hits; 3, 1 gives 10 and misses.
    canvas_->componentPositionToCanvas(this, x, y, cx, cy);
    const double dx = cx - centre_.x, dy = cy - centre_.y;
    return dx * dx + dy * dy <= (kDiameter / 2) * (kDiameter / 2);
}

void PatchlineHandleComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    // The handle is not drawn while the mouse button is held on it, that is, while it is dragged.
    if (retired_ || isMouseButtonDown() || !g.reduceClipRegion(getLocalBounds())) return;
    int x = 0, y = 0;
    canvas_->canvasToComponentPosition(this, centre_.x, centre_.y, x, y);
    // A radius of 3 canvas units is 6 pixels at zoom 2.
    const float r = static_cast<float>(kDiameter / 2 * canvas_->getZoomFactor());
    const juce::Rectangle<float> circle(static_cast<float>(x) - r, static_cast<float>(y) - r, 2 * r, 2 * r);
    g.setColour(isMouseOver() ? fill_.withAlpha(1.0f) : fill_);
    g.fillEllipse(circle);
    g.setColour(outline_);
    g.drawEllipse(circle, 1.0f);
}

void PatchlineHandleComponent::updateCursor(const juce::ModifierKeys &mods)
{
    setMouseCursor(mods.isAltDown() ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::NormalCursor);
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent &e)
{
    updateCursor(e.mods);
    canvas_->setActivePatchlineHandleComponent(this);
    repaint();
}

void PatchlineHandleComponent::mouseMove(const juce::MouseEvent &e)
{
    updateCursor(e.mods);
    canvas_->mouseMove(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent &)
{
    // Another handle may have become the active one already; its entry must stay.
    if (canvas_->getActivePatchlineHandleComponent() == this)
        canvas_->setActivePatchlineHandleComponent(nullptr);
    repaint();
}

void PatchlineHandleComponent::mouseDown(const juce::MouseEvent &e)
{
    canvas_->mouseDown(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent &e)
{
    canvas_->mouseDrag(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseUp(const juce::MouseEvent &e)
{
    // The canvas may delete this handle with its cord.
    juce::Component::SafePointer<PatchlineHandleComponent> alive(this);
    canvas_->mouseUp(e.getEventRelativeTo(canvas_));
    // The button is up again, so paint draws the circle that it left out during the drag.
    if (alive) repaint();
}

void PatchlineHandleComponent::visibilityChanged()
{
    // The cord may have moved while the handle was hidden, so it is placed anew when it shows.
    if (isShowing()) updateComponentBounds();
}
