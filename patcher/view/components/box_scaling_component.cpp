// The box scaling overlay: its box set and the cords among the boxes, the span it
// outlines, its eight handles, the scaling and moving drags (one undo step each, the
// canvas's move gesture holding the start rectangles) and the readout.
#include "patcher/view/components/box_scaling_component.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "patcher/view/components/box_component.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The atoms only refer to the objects, so the result is valid no longer than the boxes or cords it
// was built from. An empty list gives an empty vector, and callers pass its size along as the
// count.
std::vector<atom> atoms_of(const std::vector<object *> &objects)
{
    std::vector<atom> a(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) atom_setobj(&a[i], objects[i]);
    return a;
}

jpatcher *patcher_of(PatcherComponent *canvas)
{
    return reinterpret_cast<jpatcher *>(canvas->getPatcher());
}

jpatchercontroller *controller_of(PatcherComponent *canvas)
{
    return reinterpret_cast<jpatchercontroller *>(canvas->getController());
}

// A property that was never set reads as 0. scaleStep relies on this to tell that no start font
// size has been stored for a box yet.
double prop(BoxComponent *c, const juce::Identifier &id)
{
    return static_cast<double>(c->getProperties().getWithDefault(id, 0.0));
}

// Maps a start coordinate of the start rectangle onto the new one.
double mapped(double value, double startOrigin, double startSize, double newOrigin, double newSize)
{
    // An outline with no extent along this axis has no scale, so the value is only shifted and the
    // division by zero is avoided. Otherwise 150 in a start span at 100 of size 200, mapped to a
    // span at 100 of size 300, becomes 100 + 50 * 300 / 200 = 175.
    if (startSize == 0) return newOrigin + (value - startOrigin);
    return newOrigin + (value - startOrigin) * newSize / startSize;
}

}  // namespace

// MakeSpaceMode starts from a 20 by 20 rectangle at the last mouse-down point and picks its own
// boxes. The other modes take the boxes passed in or, when there are none, the canvas's current
// selection. With add false the component is built but not put into a layer, so its bounds are not
// set here.
BoxScalingComponent::BoxScalingComponent(PatcherComponent *canvas, int mode, long count, atom *boxes,
                                         bool add)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), mode_(mode)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    juce::Component *layer = nullptr;
    if (mode_ == MakeSpaceMode) {
        layer = canvas_->getPatchingToolsLayer();
        const juce::Point<double> at = canvas_->getLastMouseDownCanvasPoint();
        x_ = at.x;
        y_ = at.y;
        width_ = height_ = 20;
        selectForMakeSpace();
    } else {
        layer = canvas_->getHideWhenDraggingLayer();
        if (count > 0 && boxes) {
            updateBoxes(count, boxes);
        } else {
            long n = 0;
            atom *selected = nullptr;
            if (canvas_->getBoxSelection().getSelectedObjects(&n, &selected, 0, 0) == 0)
                updateBoxes(n, selected);
            // The selection array belongs to the caller and is released even when the query
            // reported an error.
            if (selected) sysmem_freeptr(selected);
        }
    }
    if (add && layer) {
        layer->addAndMakeVisible(this);
        // updateBoxes skips the bounds while there is no parent, so they have to be set once the
        // overlay is in its layer.
        updateComponentBounds();
    }
}

BoxScalingComponent::~BoxScalingComponent()
{
    dismissAssistance();
}

// This changes only what paint draws. sizingModeForPosition does not look at the flag, so the
// handles still react to the mouse while they are not drawn.
void BoxScalingComponent::setWantsRectangles(bool on)
{
    if (wantsRectangles_ == on) return;
    wantsRectangles_ = on;
    repaint();
}

void BoxScalingComponent::updateBoxes(long count, atom *boxes)
{
    // In MakeSpaceMode the set chosen by selectForMakeSpace stays fixed, whatever is selected
    // later.
    if (mode_ == MakeSpaceMode) return;
    boxes_.clear();
    jpatcher *p = patcher_of(canvas_);
    // Atoms that do not resolve to a box in this patcher are skipped, so boxes_ can end up shorter
    // than count.
    for (long i = 0; i < count && boxes; ++i)
        if (object *box = jpatcher_boxfromatom(p, boxes + i)) boxes_.push_back(box);
    collectLines();
    x_ = y_ = width_ = height_ = 0;
    if (getParentComponent()) updateComponentBounds();
}

// boxes_ and lines_ hold plain pointers, so an object that goes away has to be dropped here before
// the next step or paint uses it. An object found in neither list changes nothing.
void BoxScalingComponent::forgetObject(object *o)
{
    const auto box = std::find(boxes_.begin(), boxes_.end(), o);
    if (box != boxes_.end()) boxes_.erase(box);
    const auto line = std::find(lines_.begin(), lines_.end(), o);
    if (line != lines_.end()) {
        // midpoints_ runs parallel to lines_ during a drag. Forgetting cord 2 of 5 must also drop
        // entry 2, or cord 3 would take the bends of its neighbour. The index comes from the
        // iterator, so this has to happen before the cord is erased.
        if (midpointsRead_ && midpoints_.size() == lines_.size())
            midpoints_.erase(midpoints_.begin() + (line - lines_.begin()));
        lines_.erase(line);
    }
}

// Asks the patcher for the cords that run among the current boxes, so it must be called again
// after boxes_ is refilled. The returned array is freed here; the cords themselves are not owned.
void BoxScalingComponent::collectLines()
{
    lines_.clear();
    if (boxes_.empty()) return;
    std::vector<atom> a = atoms_of(boxes_);
    long n = 0;
    atom *lines = nullptr;
    if (jpatcher_getfullyconnectedlines(patcher_of(canvas_), static_cast<long>(a.size()), a.data(), &n,
                                        &lines) == RUV_ERR_NONE &&
        lines) {
        for (long i = 0; i < n; ++i)
            if (auto *line = static_cast<object *>(atom_getobj(lines + i))) lines_.push_back(line);
        sysmem_freeptr(lines);
    }
}

// Collects the boxes lying right of and below the anchor point, then makes them the canvas's
// selection. Boxes without a component on this canvas or without a rectangle in its view are left
// out.
void BoxScalingComponent::selectForMakeSpace()
{
    boxes_.clear();
    object *view = canvas_->getView();
    for (object *box = jpatcher_get_firstobject(canvas_->getPatcher()); box; box = jbox_get_nextobject(box)) {
        if (!canvas_->boxComponentFromBox(box)) continue;
        rect r{0, 0, 0, 0};
        if (jbox_get_rect_for_view(box, view, &r) != RUV_ERR_NONE) continue;
        // A box still counts when the anchor lies inside its first 66 percent on both axes. With x
        // 100 and width 90 it is taken up to an anchor x of 100 + 59.4 = 159.4.
        if (x_ <= r.x + 0.66 * r.width && y_ <= r.y + 0.66 * r.height) boxes_.push_back(box);
    }
    collectLines();
    std::vector<atom> a = atoms_of(boxes_);
    canvas_->setSelectedBoxes(static_cast<long>(a.size()), a.data());
}

// Outside MakeSpaceMode the rectangle is measured from the boxes on each call, so x_, y_, width_
// and height_ follow them without separate bookkeeping. The result is wider by kMargin on each
// side, which leaves room for handles that straddle the outline.
void BoxScalingComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    if (mode_ != MakeSpaceMode) {
        if (boxes_.empty()) {
            // Nothing to outline: the overlay takes no room and no clicks.
            x_ = y_ = width_ = height_ = 0;
            x = y = width = height = 0;
            return;
        }
        std::vector<atom> a = atoms_of(boxes_);
        rect span{0, 0, 0, 0};
        jpatcher_boxspan(patcher_of(canvas_), canvas_->getView(), static_cast<long>(a.size()), a.data(),
                         &span);
        x_ = span.x, y_ = span.y, width_ = span.width, height_ = span.height;
    }
    x = x_ - kMargin;
    y = y_ - kMargin;
    width = width_ + 2 * kMargin;
    height = height_ + 2 * kMargin;
    // The readout is refreshed from here during a drag, after the members above have their new
    // values, because its text and position are computed from them.
    if (dragging_) showAssistance();
}

// Handles are centred on the corners and edge middles of the outline, in unzoomed units with the
// outline's top left corner as origin and the margin left out. An unknown handle gives an empty
// rectangle, which no point can hit.
juce::Rectangle<double> BoxScalingComponent::handleRect(int handle, double width, double height)
{
    const double half = kHandleSize / 2.0;
    const double W = std::round(width / 2), H = std::round(height / 2);
    double x = 0, y = 0;
    switch (handle) {
        case TopLeft:
            x = -half, y = -half;
            break;
        case Top:
            x = width / 2 - half, y = -half;
            break;
        case TopRight:
            x = width - half, y = -half;
            break;
        case Right:
            x = width - half, y = H - half;
            break;
        case BottomRight:
            x = width - half, y = height - half;
            break;
        case Bottom:
            x = W - half, y = height - half;
            break;
        case BottomLeft:
            x = -half, y = height - half;
            break;
        case Left:
            x = -half, y = height / 2 - half;
            break;
        default:
            return {};
    }
    return {x, y, kHandleSize, kHandleSize};
}

// The pixel position is divided by the zoom and shifted by the margin to reach the coordinates of
// handleRect. Handles are tested before Move, so they win over the area behind them, and where
// handles overlap on a small outline the lowest numbered one is taken.
int BoxScalingComponent::sizingModeForPosition(juce::Point<int> p) const
{
    const double zoom = canvas_->getZoomFactor();
    const double px = p.x / zoom - kMargin, py = p.y / zoom - kMargin;
    for (int h = TopLeft; h <= Left; ++h) {
        const juce::Rectangle<double> r = handleRect(h, width_, height_);
        if (px >= r.getX() && px < r.getRight() && py >= r.getY() && py < r.getBottom()) return h;
    }
    // Moving is offered over the whole component, margin included, so this test uses the raw pixel
    // position.
    if (allowMove_ && p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight()) return Move;
    return None;
}

// Points that would start no drag are refused, which lets the mouse reach whatever lies beneath
// the overlay.
bool BoxScalingComponent::hitTest(int x, int y)
{
    return sizingModeForPosition({x, y}) != None;
}

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e)
{
    switch (sizingModeForPosition(e.getPosition())) {
        case Move:
            setMouseCursor(juce::MouseCursor::DraggingHandCursor);
            break;
        case Top:
        case Bottom:
            setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
            break;
        case Left:
        case Right:
            setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
            break;
        case TopRight:
        case BottomLeft:
            setMouseCursor(juce::MouseCursor::TopRightCornerResizeCursor);
            break;
        case TopLeft:
        case BottomRight:
            setMouseCursor(juce::MouseCursor::TopLeftCornerResizeCursor);
            break;
        default:
            break;
    }
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void BoxScalingComponent::mouseDown(const juce::MouseEvent &e)
{
    // The rectangle as the boxes stand now, whatever moved them since the last paint.
    updateComponentBounds();
    // The bounds update may just have shifted this component, so the position is worked out again
    // from the screen point instead of using the event's local one.
    dragMode_ = sizingModeForPosition(getLocalPoint(nullptr, e.getScreenPosition()));
    // All later steps of the drag compute from this rectangle, so it has to be taken after the
    // bounds were refreshed.
    startX_ = x_, startY_ = y_, startWidth_ = width_, startHeight_ = height_;
}

// Command swaps the behaviour of the mode. In ScaleSpacingMode sizes scale only while it is held;
// in the other modes they scale only while it is not. scaleStep asks on each step, so the key can
// be pressed or released in mid-drag.
bool BoxScalingComponent::sizesScale(const juce::ModifierKeys &mods) const
{
    return mods.isCommandDown() == (mode_ == ScaleSpacingMode);
}

// Called from the first real drag step and not from mouseDown, so a plain click opens no undo
// step. It has to run before the PROP_START_ values are read, and mouseUp closes the gesture when
// dragging_ is set.
void BoxScalingComponent::beginDragging(const char *undoName)
{
    std::vector<atom> a = atoms_of(boxes_);
    canvas_->beginMoveBoxes(static_cast<long>(a.size()), a.data(), str_tr(undoName), true);
    dragging_ = true;
    repaint();
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!e.mouseWasDraggedSinceMouseDown() || dragMode_ == None) return;
    if (boxes_.empty() && mode_ != MakeSpaceMode) return;
    // The comparison relies on all eight handles being numbered up to Left, with Move above it. In
    // MakeSpaceMode even a handle drag goes to moveStep, since boxes are shifted there and never
    // scaled.
    if (dragMode_ <= Left && mode_ != MakeSpaceMode)
        scaleStep(e);
    else
        moveStep(e);
}

// Each step maps the start rectangles onto the new outline and never builds on the previous step,
// so rounding does not pile up and dragging back to the start restores the layout.
void BoxScalingComponent::scaleStep(const juce::MouseEvent &e)
{
    symbol *which = S(canvas_->getPresentation() ? "presentation_rect" : "patching_rect");
    double downX = 0, downY = 0, nowX = 0, nowY = 0;
    const juce::Point<float> down = e.getMouseDownScreenPosition().toFloat(),
                             now = e.getScreenPosition().toFloat();
    canvas_->screenToCanvas(juce::roundToInt(down.x), juce::roundToInt(down.y), downX, downY);
    canvas_->screenToCanvas(juce::roundToInt(now.x), juce::roundToInt(now.y), nowX, nowY);
    const double dx = nowX - downX, dy = nowY - downY;
    const int h = dragMode_;
    double left = startX_, top = startY_, right = startX_ + startWidth_, bottom = startY_ + startHeight_;
    // Only the edges that belong to the grabbed handle move; the opposite ones stay as anchors.
    // Dragging Right by 50 on an outline from 100 to 300 gives 100 to 350, a new width of 250.
    if (h == TopLeft || h == BottomLeft || h == Left) left += dx;
    if (h == TopRight || h == Right || h == BottomRight) right += dx;
    if (h == TopLeft || h == Top || h == TopRight) top += dy;
    if (h == BottomRight || h == Bottom || h == BottomLeft) bottom += dy;
    if (e.mods.isShiftDown())
        PatcherComponent::constrainAspectRatio(h, left, top, right, bottom,
                                               rect{startX_, startY_, startWidth_, startHeight_});
    if (!dragging_) beginDragging("Scale");
    const double newWidth = right - left, newHeight = bottom - top;
    const bool scaleSizes = sizesScale(e.mods);
    spacingWording_ = !scaleSizes;

    jpatcher *p = patcher_of(canvas_);
    jpatchercontroller *controller = controller_of(canvas_);
    jpatcher_beginbulkupdate(p);
    for (object *box : boxes_) {
        BoxComponent *c = canvas_->boxComponentFromBox(box);
        if (!c) continue;
        auto *b = reinterpret_cast<jbox *>(box);
        const double sx = prop(c, PatcherComponent::PROP_START_X),
                     sy = prop(c, PatcherComponent::PROP_START_Y);
        const double sw = prop(c, PatcherComponent::PROP_START_WIDTH),
                     sh = prop(c, PatcherComponent::PROP_START_HEIGHT);
        const double startFont = prop(c, PatcherComponent::PROP_START_FONTSIZE);
        // A nogrow box keeps its size but is still repositioned with the others.
        const bool scaled = !b->nogrow && scaleSizes;
        // Boxes that are neither growy nor growboth scale together with their font. In the other
        // cases a font size changed by an earlier step is put back to its start value, for
        // instance after Command was pressed in mid-drag.
        if (!b->growy && !b->growboth && scaled) {
            // The font size is stored before this drag first scales it. The rectangle call further
            // down reads the property again, because startFont still holds 0 in the step that
            // stores it.
            if (startFont == 0) {
                const double f = jbox_get_fontsize(box);
                if (f > 0) c->getProperties().set(PatcherComponent::PROP_START_FONTSIZE, f);
            }
        } else if (startFont > 0 && jbox_get_fontsize(box) != startFont) {
            jbox_set_fontsize(box, startFont);
        }
        // The top left corner is mapped even when the size is not. In an outline from 100 widened
        // from 200 to 250, a box at 200 moves to 100 + 100 * 250 / 200 = 225.
        rect r{mapped(sx, startX_, startWidth_, left, newWidth),
               mapped(sy, startY_, startHeight_, top, newHeight), sw, sh};
        if (scaled) {
            // The width is the distance between the mapped right and left edges. For a box at 200
            // of width 50 the right edge goes from 250 to 287.5, which leaves 62.5. A growy box
            // then becomes square, a growboth box maps its height separately, and the rest keep
            // their proportions, so 50 by 20 becomes 62.5 by 25.
            r.width = mapped(sx + sw, startX_, startWidth_, left, newWidth) - r.x;
            if (b->growy && !b->growboth)
                r.height = r.width;
            else if (b->growboth)
                r.height = mapped(sy + sh, startY_, startHeight_, top, newHeight) - r.y;
            else
                r.height = sw != 0 ? sh * r.width / sw : sh;
        }
        // The canvas's move gesture holds every start rectangle and font size: ending it
        // records the whole drag as one undo step, so each step sets the rectangles
        // directly, as sizing boxes does.
        if (scaled && prop(c, PatcherComponent::PROP_START_FONTSIZE) > 0)
            jbox_setrect_scalefontsize(box, which, &r);
        else
            jbox_set_rect_for_sym(box, which, &r);
    }
    // The cords take their bends after the boxes have been told of their new places,
    // which would otherwise line the cords' ends up with the ports again.
    jpatcher_finishbulkupdate(p);
    // The bends are read once per drag and kept as the start values for the later steps. Reading
    // them again each time would scale values that were already scaled.
    if (!midpointsRead_) {
        midpointsRead_ = true;
        midpoints_.assign(lines_.size(), {});
        std::vector<atom> a = atoms_of(lines_);
        if (controller && !a.empty())
            jpatchercontroller_savelinemidpoints(controller, 0, static_cast<long>(a.size()), a.data());
        for (size_t i = 0; i < lines_.size(); ++i) {
            long ac = 0;
            atom *av = nullptr;
            // When the attribute cannot be read the entry stays empty, and the loop below leaves
            // that cord alone.
            if (object_attr_getvalueof(lines_[i], S("midpoints"), &ac, &av) == RUV_ERR_NONE)
                for (long k = 0; k < ac; ++k) midpoints_[i].push_back(atom_getfloat(av + k));
            if (av) sysmem_freeptr(av);
        }
    }
    std::vector<atom> scratch;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // This index is valid only while midpoints_ has one entry per cord, which forgetObject
        // preserves.
        const std::vector<double> &m = midpoints_[i];
        if (m.size() < 2) continue;
        scratch.resize(m.size());
        // Midpoints are stored as x and y in turn, so even entries follow the horizontal mapping
        // and odd entries the vertical one.
        for (size_t k = 0; k + 1 < m.size(); k += 2) {
            atom_setfloat(&scratch[k], mapped(m[k], startX_, startWidth_, left, newWidth));
            atom_setfloat(&scratch[k + 1], mapped(m[k + 1], startY_, startHeight_, top, newHeight));
        }
        // A last value without a partner is copied unchanged. With five values, two points are
        // mapped and the fifth is kept.
        if (m.size() % 2) atom_setfloat(&scratch.back(), m.back());
        object_attr_setvalueof(lines_[i], S("midpoints"), static_cast<long>(scratch.size()), scratch.data());
    }
    updateComponentBounds();
}

void BoxScalingComponent::moveStep(const juce::MouseEvent &e)
{
    if (!dragging_) beginDragging(mode_ == MakeSpaceMode ? "Move" : "Scale");
    const juce::Point<float> d = (e.getScreenPosition() - e.getMouseDownScreenPosition()).toFloat();
    const double zoom = canvas_->getZoomFactor();
    // The distance is measured from the mouse-down point, not from the previous step, and
    // converted from screen pixels to canvas units: 30 pixels at zoom 2 move the boxes by 15.
    canvas_->moveBoxes(d.x / zoom, d.y / zoom);
    // Only in this mode is the rectangle not measured from the boxes, so it has to be updated
    // here. Move shifts it, while a handle changes its size, which is kept from falling below
    // zero.
    if (mode_ == MakeSpaceMode) {
        if (dragMode_ == Move) {
            x_ = startX_ + d.x;
            y_ = startY_ + d.y;
        } else {
            width_ = std::max(0.0, startWidth_ + d.x);
            height_ = std::max(0.0, startHeight_ + d.y);
        }
    }
    updateComponentBounds();
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &)
{
    if (dragging_) {
        jpatchercontroller *controller = controller_of(canvas_);
        // This is the counterpart of the call with 0 in scaleStep. It is made only if a scaling
        // step read the bends, and while the move gesture is still open.
        if (midpointsRead_ && controller && !lines_.empty()) {
            std::vector<atom> a = atoms_of(lines_);
            jpatchercontroller_savelinemidpoints(controller, 1, static_cast<long>(a.size()), a.data());
        }
        canvas_->endMoveBoxes();
    }
    // The flag must be cleared before updateComponentBounds below, because getBoundsCanvasRelative
    // would otherwise bring the readout straight back.
    dragging_ = false;
    dismissAssistance();
    midpoints_.clear();
    midpointsRead_ = false;
    updateComponentBounds();
    repaint();
}

juce::String BoxScalingComponent::getValuesText() const
{
    char text[256];
    if (dragMode_ == Move || mode_ == MakeSpaceMode) {
        std::snprintf(text, sizeof text, "\xce\x94x=%.0f \xce\x94y=%.0f", x_ - startX_, y_ - startY_);
    } else {
        // A start size of zero has no ratio and reads as 100 percent. An outline that went from
        // 200 to 250 wide reads as 125.0 percent.
        const double w = startWidth_ != 0 ? width_ / startWidth_ * 100.0 : 100.0;
        const double h = startHeight_ != 0 ? height_ / startHeight_ * 100.0 : 100.0;
        std::snprintf(text, sizeof text, "%s=%.1f%% %s=%.1f%%", str_tr("width"), w, str_tr("height"), h);
    }
    return juce::String::fromUTF8(text);
}

// spacingWording_ is set by each scaling step, so the headline changes along with the Command key
// during the drag.
juce::String BoxScalingComponent::getHeadline() const
{
    if (dragMode_ == Move || mode_ == MakeSpaceMode) return juce::String::fromUTF8(str_tr("Move Objects"));
    return juce::String::fromUTF8(str_tr(spacingWording_ ? "Scale Object Spacing" : "Scale Objects"));
}

void BoxScalingComponent::showAssistance()
{
    const juce::String values = getValuesText();
    // With this preference off the readout goes to the clue text and no bubble is created.
    if (!preferences_getlong(S("layoutbubbles"))) {
        jclue_writetext(0, getHeadline().toRawUTF8(), values.toRawUTF8());
        return;
    }
    const bool move = dragMode_ == Move || mode_ == MakeSpaceMode;
    const char *title = str_tr(move ? "move" : (spacingWording_ ? "scale spacing" : "scale"));
    // One bubble serves the whole drag and is only moved and reworded. It ignores clicks, so it
    // cannot get in the way of the mouse.
    if (!bubble_) {
        auto *bubble = new MyBubbleMessageComponent();
        bubble->setFadeTimes(0, 0);
        bubble->setInterceptsMouseClicks(false, false);
        bubble_ = bubble;
    }
    int sx = 0, sy = 0, ex = 0, ey = 0;
    canvas_->canvasToScreen(x_, y_, sx, sy);
    canvas_->canvasToScreen(x_ + width_, y_ + height_, ex, ey);
    // The target is the outline on screen with 10 pixels added on each side: from 100 to 300 it
    // starts at 90 and is 220 wide.
    const juce::Rectangle<int> target(sx - 10, sy - 10, std::max(0, ex - sx + 20), std::max(0, ey - sy + 20));
    bubble_->showAt(target, juce::String::fromUTF8(title) + ": " + values);
}

// The pointer is cleared because the bubble deletes itself after fading, so the next drag creates
// a new one. Calling this without a bubble does nothing.
void BoxScalingComponent::dismissAssistance()
{
    if (bubble_) bubble_->fadeOutAndDelete();
    bubble_ = nullptr;
}

void BoxScalingComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    const float m = static_cast<float>(kMargin) - 0.5f;
    // The origin is moved to just inside the margin before the zoom is applied, so handles and
    // outline can be drawn in the coordinates that handleRect and the hit test use.
    g.addTransform(juce::AffineTransform::translation(m, m).followedBy(transform));
    const juce::Colour colour =
        hasCustomColour_ ? customColour_
                         : canvas_->getEditingBackgroundColour().contrasting(0.75f).withAlpha(0.75f);
    g.setColour(colour);
    // During a drag in this layer only the grabbed handle stays visible, and the outline goes too.
    // A Move drag shows no handle at all. An overlay in another layer keeps its full drawing.
    const bool hiding = dragging_ && getParentComponent() == canvas_->getHideWhenDraggingLayer();
    if (wantsRectangles_)
        for (int h = TopLeft; h <= Left; ++h) {
            if (hiding && h != dragMode_) continue;
            g.drawRect(handleRect(h, width_, height_).toFloat(), 1.0f);
        }
    if (!hiding) g.drawRect(juce::Rectangle<double>(0, 0, width_, height_).toFloat(), 1.0f);
}
