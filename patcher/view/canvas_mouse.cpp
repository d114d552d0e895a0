// Mouse gestures that land on empty canvas: the gesture record shared with box
// gestures, rubber-band selection, drag scrolling of a locked view, auto-scroll
// while dragging past the visible area, and sizing the patcher's initial window
// rectangle from its edges.
#include <algorithm>
#include <cmath>

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"

namespace {

// Interval between timer ticks, so a mouse held still outside the view repeats its drag about
// twenty times a second.
constexpr int kAutoScrollMs = 50;

jpatchercontroller *CTL(object *controller)
{
    return reinterpret_cast<jpatchercontroller *>(controller);
}

bool is_shift(const juce::ModifierKeys &m)
{
    return m.isShiftDown();
}
// JUCE's Ctrl flag plays the command key here, while is_ctrl() looks at kRuvSuperModifier; the two
// names must not be swapped.
bool is_cmd(const juce::ModifierKeys &m)
{
    return m.isCtrlDown();
}
bool is_ctrl(const juce::ModifierKeys &m)
{
    return (m.getRawFlags() & kRuvSuperModifier) != 0;
}
bool is_alt(const juce::ModifierKeys &m)
{
    return m.isAltDown();
}

}  // namespace

// Returns the event's modifiers with kRuvSuperModifier added when the keyboard state reports the
// control key. An event that already carries the flag is passed on unchanged. Tests with is_ctrl()
// need this result, because e.mods alone may lack the flag.
juce::ModifierKeys canvas_modifiers(const juce::MouseEvent &e)
{
    if (e.mods.getRawFlags() & kRuvSuperModifier) return e.mods;
    return (jkeyboard_getcurrentmodifiers() & eControlKey) ? e.mods.withFlags(kRuvSuperModifier) : e.mods;
}

// Repeats the latest drag while the mouse stays outside the visible area.
class PatcherComponent::AutoScrollTimer : public juce::Timer {
public:
    explicit AutoScrollTimer(PatcherComponent &canvas) : canvas_(canvas) {}
    void timerCallback() override { canvas_.autoScrollTick(); }

private:
    PatcherComponent &canvas_;
};

// ---- content forwarding ----

void PatcherContentComponent::mouseDown(const juce::MouseEvent &e)
{
    // getEventRelativeTo() rewrites both the position and the event component, so the canvas
    // handlers can treat the event as their own. worldPoint() relies on that pair matching.
    owner_.mouseDown(e.getEventRelativeTo(&owner_));
}
void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e)
{
    owner_.mouseDrag(e.getEventRelativeTo(&owner_));
}
void PatcherContentComponent::mouseUp(const juce::MouseEvent &e)
{
    owner_.mouseUp(e.getEventRelativeTo(&owner_));
}
void PatcherContentComponent::mouseMove(const juce::MouseEvent &e)
{
    owner_.mouseMove(e.getEventRelativeTo(&owner_));
}
void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    owner_.mouseDoubleClick(e.getEventRelativeTo(&owner_));
}

// ---- the gesture record ----

juce::Point<int> PatcherComponent::worldPoint(const juce::MouseEvent &e) const
{
    // Converts from whichever component the event names, so it serves events on the canvas and on
    // boxes alike. The result is in whole world pixels; worldToCanvas() turns it into canvas
    // units.
    return world_->getLocalPoint(e.eventComponent, e.getPosition());
}

juce::Point<double> PatcherComponent::getLastMouseDownCanvasPoint() const
{
    return lastMouseDown_;
}

// Keeps canvas positions with the newest at the front. Inserting first and then cutting to
// kHistory drops the oldest entry.
void PatcherComponent::addMousePositionToHistory(const juce::MouseEvent &e)
{
    const juce::Point<int> w = worldPoint(e);
    double cx = 0, cy = 0;
    worldToCanvas(w.x, w.y, cx, cy);
    auto &h = gesture_.history;
    h.insert(h.begin(), {cx, cy});
    if (h.size() > CanvasGesture::kHistory) h.resize(CanvasGesture::kHistory);
}

// Fills the record that the drag and release handlers read. The hit and mode flags are not reset
// here; endGesture() clears them, so every gesture has to end there before the next one starts.
void PatcherComponent::startGesture(const juce::MouseEvent &e, juce::Component *on)
{
    gestureActive_ = true;
    gestureSourceType_ = e.source.getType();
    gestureSourceIndex_ = e.source.getIndex();
    mouseDownComponent_ = on;
    // Kept because the lock state can change before the release; mouseUp() chooses its path by the
    // state at the press.
    lockedAtPress_ = getLocked();
    gesture_.modifiers = gesture_.currentMods = canvas_modifiers(e);
    // With last equal to press, a drag event that arrives before the mouse has moved does not
    // count as a drag.
    gesture_.press = gesture_.last = worldPoint(e);
    gesture_.pressScreen = e.getScreenPosition();
    gesture_.contextToggle = false;
    gesture_.dragged = false;
    gesture_.moveOrSizeBegan = false;
    gesture_.history.clear();
    addMousePositionToHistory(e);
    // Stored apart from the gesture record, and endGesture() leaves it alone, so
    // getLastMouseDownCanvasPoint() still answers after the release.
    worldToCanvas(gesture_.press.x, gesture_.press.y, lastMouseDown_.x, lastMouseDown_.y);
}

// Stops the repeat timer first, so that no tick can reach a half-closed gesture, then finishes
// running operations before wiping the flags they depend on.
void PatcherComponent::endGesture()
{
    if (autoScroll_) autoScroll_->stopTimer();
    autoScrollEvent_.reset();
    if (gesture_.sizing) endSizeBoxes();
    if (gesture_.moving) endMoveBoxes();
    // Ending a size or move has already closed the transaction and cleared the flag through
    // finishMoveOrSizeObjects(). This call covers a transaction that is still open, such as the
    // one for sizing the window rectangle.
    if (gesture_.transactionOpen && controller_) jpatchercontroller_endtransaction(CTL(controller_));
    gesture_.transactionOpen = false;
    gestureActive_ = false;
    gestureSourceIndex_ = -1;
    mouseDownComponent_ = nullptr;
    // The hit of this gesture is handed on before it is cleared, so that the second click of a
    // double click can tell what the first one landed on.
    gesture_.previousHit = gesture_.hit;
    gesture_.hit = 0;
    gesture_.hitIndex = 0;
    gesture_.rubberBand = false;
    gesture_.editOnRelease = false;
    gesture_.altDuplicate = false;
    gesture_.justSelectedByShift = false;
    gesture_.suppressBounds = false;
    gesture_.dragScroll = false;
    gesture_.openRectWidth = gesture_.openRectHeight = gesture_.openRectDevice = false;
    gesture_.dragRect = {};
    endConnectGesture();
}

// ---- empty canvas ----

bool PatcherComponent::canSizeOpenRect(const juce::MouseEvent &e, bool &width, bool &height, bool &device)
{
    // Reports which edges of the window rectangle lie within 2 canvas units of the mouse. With a
    // 640 by 480 rectangle, a mouse at (641, 100) gives width alone, and (641, 479) gives both,
    // which is the corner. All three results are set to false first, so they are defined on an
    // early return too.
    width = height = device = false;
    patcherview *v = patcherview_cast(view_);
    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    if (!v || !p) return false;
    long allowWidth = 1, allowHeight = 1;
    if (v->owner && !object_isnogood(v->owner) && zgetfn(v->owner, gensym("cansizeopenrect")))
        object_method(v->owner, gensym("cansizeopenrect"), &allowWidth, &allowHeight);
    // An owner that forbids sizing the height switches to the device size, where only the width
    // edge can be taken.
    device = allowHeight == 0;
    const double w = device ? p->devicewidth : p->openrect[2];
    const double h = device ? p->deviceheight : p->openrect[3];
    const juce::Point<int> at = worldPoint(e);
    double x = 0, y = 0;
    worldToCanvas(at.x, at.y, x, y);
    // The edge counts only along the length of the rectangle, plus 2 units. When the other
    // dimension is below 1 there is no such end, and the edge can be taken at any position along
    // it.
    width = allowWidth && w > 0 && std::fabs(x - w) <= 2 && (h < 1 || y < h + 2);
    height = !device && h != 0 && std::fabs(y - h) <= 2 && (w < 1 || x < w + 2);
    return width || height;
}

void PatcherComponent::mouseDown(const juce::MouseEvent &e)
{
    // A further press while a gesture runs is ignored, so it can't overwrite the press point or
    // the component of the first.
    if (gestureActive_) return;
    startGesture(e, this);
    grabKeyboardFocus();
    gesture_.dragRect = {gesture_.press.x, gesture_.press.y, 0, 0};
    setCurrentUseBox(nullptr);
    // A locked view starts nothing but drag scrolling. The gesture record is filled all the same,
    // since mouseUp() needs it for the popup toggle and the edit command.
    if (getLocked()) {
        if (is_shift(e.mods) && is_cmd(e.mods)) {
            gesture_.dragScroll = true;
            gesture_.scrollAccumX = gesture_.scrollLastY = 0;
        }
        return;
    }
    if (view_) object_notify(view_, gensym("startdrag"), nullptr);
    if (connectOnCanvasPress(e)) return;
    // Shift, control and the right button leave the selection standing. The control test uses
    // gesture_.modifiers because startGesture() stored the canvas_modifiers() result there.
    const bool plain = !is_shift(e.mods) && !is_ctrl(gesture_.modifiers) && !e.mods.isRightButtonDown();
    if (plain) {
        boxSelection_.deselectAll();
        setGroupIndividualSelection(nullptr);
    }
    bool w = false, h = false, device = false;
    if (canSizeOpenRect(e, w, h, device)) {
        auto *p = reinterpret_cast<jpatcher *>(patcher_);
        gesture_.openRectWidth = w;
        gesture_.openRectHeight = h;
        gesture_.openRectDevice = device;
        // openRectStep() works from this copy of the starting rectangle, so that rounding and the
        // minimum size don't build up from step to step.
        for (int i = 0; i < 4; ++i) gesture_.openRect[static_cast<size_t>(i)] = p->openrect[i];
        // The width step reads slot 2 in both modes, so the device width has to take that place.
        if (device) gesture_.openRect[2] = p->devicewidth;
        if (controller_) {
            jpatchercontroller_begintransaction_localized(
                CTL(controller_), gensym(device ? "Change Device Width" : "Change Initial Window Position"));
            // Left open for the whole drag and closed by endGesture(), which gathers all steps in
            // one transaction. The flag also keeps mouseUp() from placing a new box after such a
            // press.
            gesture_.transactionOpen = true;
        }
        notifyListeners([this](PatcherComponentListener &l) { l.sizeOpenRectBegin(this); });
    } else if (is_shift(e.mods) && is_cmd(e.mods)) {
        gesture_.dragScroll = true;
        gesture_.scrollAccumX = gesture_.scrollLastY = 0;
    } else if (plain) {
        lineSelection_.deselectAll();
    }
}

// Each step is the starting size plus the whole distance from the press, divided by the zoom
// because the distance is in world pixels. At zoom 2, a start width of 640 dragged from x 1280 to
// 1320 becomes 640 + 40 / 2 = 660. Neither dimension being dragged goes below 5.
void PatcherComponent::openRectStep(const juce::MouseEvent &e)
{
    const juce::Point<int> at = worldPoint(e);
    const double zoom = getZoomFactor();
    auto &o = gesture_.openRect;
    double width = o[2], height = o[3];
    if (gesture_.openRectWidth) width = std::max(5.0, o[2] + (at.x - gesture_.press.x) / zoom);
    if (gesture_.openRectHeight) height = std::max(5.0, o[3] + (at.y - gesture_.press.y) / zoom);
    auto *c = CTL(controller_);
    if (!c) return;
    if (gesture_.openRectDevice) {
        atom a;
        atom_setfloat(&a, width);
        jpatchercontroller_setpatcherattr(c, gensym("devicewidth"), 1, &a);
    } else {
        // The attribute takes the rectangle as a whole, so the unchanged position is sent along
        // with the new size.
        atom a[4];
        atom_setfloat(a, o[0]);
        atom_setfloat(a + 1, o[1]);
        atom_setfloat(a + 2, width);
        atom_setfloat(a + 3, height);
        jpatchercontroller_setpatcherattr(c, gensym("openrect"), 4, a);
    }
    notifyListeners([this](PatcherComponentListener &l) { l.sizedOpenRect(this); });
}

void PatcherComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!insideMouseDownForEvent(e) || juce::Component::isCurrentlyBlockedByAnotherModalComponent()) return;
    // Refreshed on every event so that pressing or releasing a key during the drag takes effect;
    // moving, sizing and snapping read this field.
    gesture_.currentMods = e.mods;
    if (gesture_.dragScroll) {
        handleDragScroll(e);
        return;
    }
    patcherview *v = patcherview_cast(view_);
    if (getLocked() || !v || v->mappingmode) return;
    gesture_.inDrag = true;
    // Runs before the world point is taken, so the point is measured after any scroll. A repeated
    // event can then differ from gesture_.last although the mouse stands still, and the band keeps
    // growing.
    handleDragAutoScroll(e);
    const juce::Point<int> at = worldPoint(e);
    if (at != gesture_.last) {
        gesture_.dragged = true;
        // When connectOnDrag() takes the event, the empty branch keeps the same movement from also
        // sizing the rectangle or drawing a band.
        if (connectOnDrag(e, true)) {
        } else if (gesture_.openRectWidth || gesture_.openRectHeight)
            openRectStep(e);
        else if (gesture_.hit == 0)
            rubberBandStep(e);
    }
    gesture_.last = at;
    addMousePositionToHistory(e);
    gesture_.inDrag = false;
}

void PatcherComponent::repaintDragRect()
{
    // After a press without a drag the rectangle is still 0 by 0, so a plain click repaints
    // nothing.
    if (gesture_.dragRect.isEmpty()) return;
    content_->repaint(content_->getLocalArea(world_.get(), gesture_.dragRect.expanded(1)));
}

void PatcherComponent::rubberBandStep(const juce::MouseEvent &e)
{
    const juce::Point<int> at = worldPoint(e), p = gesture_.press;
    // The first step notes on each component whether it was selected. Toggling compares with that
    // note and not with the previous step, which the band itself has already changed.
    if (!gesture_.rubberBand) {
        gesture_.rubberBand = true;
        for (auto &c : boxComponents_) c->getProperties().set(PROP_SELECTED_AT_DRAG_START, c->isSelected());
        for (auto &c : lineComponents_) c->getProperties().set(PROP_SELECTED_AT_DRAG_START, c->isSelected());
    }
    // Repainted before and after the change, so that both the area the band leaves and the area it
    // enters are redrawn.
    repaintDragRect();
    // Sorts the corners so the band works in all directions: a press at (100, 80) dragged to (60,
    // 120) gives x 60, y 80 and a size of 41 by 41. The added 1 keeps a straight horizontal or
    // vertical drag from giving an empty rectangle.
    gesture_.dragRect = {std::min(p.x, at.x), std::min(p.y, at.y), std::abs(at.x - p.x) + 1,
                         std::abs(at.y - p.y) + 1};
    repaintDragRect();
    selectWithin(true, is_alt(e.mods), &gesture_.dragRect, is_shift(e.mods));
}

namespace {

// With toggle, a component ends up selected when exactly one of "inside the band" and "selected at
// the start" holds. One that was selected drops out when the band reaches it and returns when the
// band shrinks away again.
bool taken(bool meets, const juce::Component &c, bool toggle)
{
    if (!toggle) return meets;
    const bool before = static_cast<bool>(c.getProperties()[PatcherComponent::PROP_SELECTED_AT_DRAG_START]);
    return meets != before;
}

}  // namespace

// Builds the complete new selection and sets it in one call. Without a rectangle it takes
// everything eligible and ignores toggle. Components skipped for visibility, layer or presentation
// are missing from the list even if they were selected before.
void PatcherComponent::selectWithin(bool boxes, bool lines, const juce::Rectangle<int> *worldRect,
                                    bool toggle)
{
    if (getLocked()) return;
    const bool presentation = getPresentation();
    if (boxes) {
        const bool backgroundOk = getBackgroundBoxLayer()->isVisible() && !jpatcher_get_bglocked(patcher_);
        const bool boxesOk = getBoxLayer()->isVisible();
        std::vector<SelectableComponent *> chosen;
        for (auto &cp : boxComponents_) {
            BoxComponent *c = cp.get();
            auto *b = reinterpret_cast<jbox *>(c->getBox());
            if (!(b->background ? backgroundOk : boxesOk)) continue;
            if (presentation && !b->presentation) continue;
            if (!c->isVisible()) continue;
            bool meets = true;
            if (worldRect) {
                // The margin is taken off so that the band has to reach the box itself and not
                // just the border of its component.
                const juce::Rectangle<int> r = c->getBoundsInParent().reduced(c->getMarginForScreen());
                meets = r.intersects(*worldRect);
            }
            if (!worldRect || taken(meets, *c, toggle)) chosen.push_back(c);
        }
        boxSelection_.setSelectedComponents(chosen);
    }
    if (lines && !presentation && getPatchlineLayer()->isVisible()) {
        std::vector<SelectableComponent *> chosen;
        double rx = 0, ry = 0, rr = 0, rb = 0;
        // Boxes are compared in world pixels, but cords are kept in canvas units, so the band's
        // corners are converted for them.
        if (worldRect) {
            worldToCanvas(worldRect->getX(), worldRect->getY(), rx, ry);
            worldToCanvas(worldRect->getRight(), worldRect->getBottom(), rr, rb);
        }
        for (auto &cp : lineComponents_) {
            PatchlineComponent *c = cp.get();
            if (!c->isVisible()) continue;
            bool meets = true;
            if (worldRect) {
                // A cord meets the band when it crosses its edges or lies inside it.
                long segment = -1;
                double sx = 0, sy = 0;
                // Testing the start point alone is enough for the second case: a cord that crosses
                // no edge lies either wholly inside the band or wholly outside.
                meets = (jpatchline_hittest_rect(c->getLine(), rx, ry, rr - rx, rb - ry, &segment) == 0 &&
                         segment >= 0) ||
                        (jpatchline_getstartpoint(c->getLine(), &sx, &sy) == 0 && sx >= rx && sx <= rr &&
                         sy >= ry && sy <= rb);
            }
            if (!worldRect || taken(meets, *c, toggle)) chosen.push_back(c);
        }
        lineSelection_.setSelectedComponents(chosen);
    }
}

void PatcherComponent::handleDragScroll(const juce::MouseEvent &e)
{
    if (!viewport_ || !viewport_->getViewedComponent()) return;
    // Screen positions: the canvas moves under the mouse while it scrolls.
    const juce::Point<int> at = e.getScreenPosition();
    // scrollAccumX and scrollLastY both hold the distance already applied since the press. With
    // the press at x 500, events at 510 and 515 give steps of 10 and then 15 - 10 = 5. The view
    // position moves the opposite way, so the content follows the mouse.
    const int step = at.x - gesture_.pressScreen.x - gesture_.scrollAccumX;
    gesture_.scrollAccumX += step;
    const int dy = at.y - gesture_.pressScreen.y;
    const int stepY = dy - gesture_.scrollLastY;
    gesture_.scrollLastY = dy;
    viewport_->setViewPosition(viewport_->getViewPositionX() - step, viewport_->getViewPositionY() - stepY);
}

// Turns the distance past each edge into a scroll step of one fifth of it. With 800 visible, x 850
// gives 10 and x -23 gives -4, as integer division drops the rest. Beyond 504 the step to the
// right or down stays at 100; toward the left or top it is not capped, and the caller clamps the
// resulting position.
juce::Point<int> PatcherComponent::autoScrollStep(int x, int y, int visibleWidth, int visibleHeight)
{
    auto axis = [](int at, int visible) {
        const int over = at >= 0 ? std::max(0, at - visible) : at;
        if (over > 504) return 100;
        return over / 5;
    };
    return {axis(x, visibleWidth), axis(y, visibleHeight)};
}

void PatcherComponent::handleDragAutoScroll(const juce::MouseEvent &e)
{
    if (!viewport_) return;
    const juce::Point<int> at = viewport_->getLocalPoint(e.eventComponent, e.getPosition());
    const int vw = viewport_->getViewWidth(), vh = viewport_->getViewHeight();
    // Back inside the view the timer stops and the stored event goes, so a tick still pending
    // finds nothing to repeat.
    if (at.x > 0 && at.x < vw && at.y > 0 && at.y < vh) {
        if (autoScroll_) autoScroll_->stopTimer();
        autoScrollEvent_.reset();
        return;
    }
    const juce::Point<int> step = autoScrollStep(at.x, at.y, vw, vh);
    juce::Component *content = viewport_->getViewedComponent();
    if (content && (step.x != 0 || step.y != 0)) {
        // The lower limit of 0 keeps the clamp range valid when the content is smaller than the
        // view.
        const int maxX = std::max(0, content->getWidth() - vw), maxY = std::max(0, content->getHeight() - vh);
        viewport_->setViewPosition(std::clamp(viewport_->getViewPositionX() + step.x, 0, maxX),
                                   std::clamp(viewport_->getViewPositionY() + step.y, 0, maxY));
    }
    // Stored even when the step was zero, as it is less than 5 pixels past an edge, so that the
    // timer keeps following the mouse.
    autoScrollEvent_ = std::make_unique<juce::MouseEvent>(e);
    if (!autoScroll_) autoScroll_ = std::make_unique<AutoScrollTimer>(*this);
    if (!autoScroll_->isTimerRunning()) autoScroll_->startTimer(kAutoScrollMs);
}

void PatcherComponent::autoScrollTick()
{
    if (!autoScrollEvent_ || !gestureActive_) {
        if (autoScroll_) autoScroll_->stopTimer();
        return;
    }
    // The mouse where it is now, in the coordinates of the component the drag is on.
    const juce::MouseEvent &held = *autoScrollEvent_;
    // This has to be an event of its own: the mouseDrag() calls below can replace or reset
    // autoScrollEvent_, after which held refers to a destroyed object.
    const juce::MouseEvent e =
        held.withNewPosition(held.eventComponent->getLocalPoint(nullptr, held.source.getScreenPosition()));
    // A drag that began on a box goes to the overload for boxes. If the pressed component has been
    // deleted, neither branch runs.
    if (auto *box = dynamic_cast<BoxComponent *>(mouseDownComponent_.getComponent()))
        mouseDrag(e, box);
    else if (mouseDownComponent_.getComponent() == this)
        mouseDrag(e);
}

void PatcherComponent::mouseUp(const juce::MouseEvent &e)
{
    if (!insideMouseDownForEvent(e)) return;
    const bool popup = e.mods.isRightButtonDown() || is_ctrl(canvas_modifiers(e));
    if (lockedAtPress_) {
        const bool toggle = gesture_.contextToggle;
        // Read before endGesture() clears it; a release that ends a drag scroll must not also
        // switch the view to editing.
        const bool scrolled = gesture_.dragScroll;
        endGesture();
        if (popup) gesture_.contextToggle = !toggle;
        if (!popup && is_cmd(e.mods) && !scrolled && view_ && zgetfn(view_, gensym("updatecommand")))
            object_method(view_, gensym("updatecommand"), gensym("edit"));
        return;
    }
    if (connectOnCanvasRelease(e)) return;
    // A quick second click on empty canvas, neither click on anything, no key held,
    // places an object box there to type into.
    const bool placeBox = !gesture_.transactionOpen && !gesture_.rubberBand &&
                          !e.mods.isAnyModifierKeyDown() && !is_ctrl(canvas_modifiers(e)) &&
                          gesture_.hit == 0 && gesture_.previousHit == 0 && e.getNumberOfClicks() == 2 &&
                          e.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout();
    double placeX = 0, placeY = 0;
    // placeBox was decided while the record was intact, since endGesture() changes the fields it
    // tests. The point is snapped to the nearest grid line: with a spacing of 15, x 52 becomes
    // round(3.47) * 15 = 45. An axis whose spacing is zero, negative or not finite stays
    // unsnapped.
    if (placeBox) {
        const juce::Point<int> at = worldPoint(e);
        worldToCanvas(at.x, at.y, placeX, placeY);
        patcherview *v = patcherview_cast(view_);
        if (v && v->gridsnap) {
            double gx = 0, gy = 0;
            jpatcher_get_gridsize(patcher_, &gx, &gy);
            if (gx > 0 && std::isfinite(gx)) placeX = std::round(placeX / gx) * gx;
            if (gy > 0 && std::isfinite(gy)) placeY = std::round(placeY / gy) * gy;
        }
    }
    // Must come before endGesture(), which empties the rectangle; the last band would otherwise
    // get no repaint from here.
    repaintDragRect();
    if (gesture_.openRectWidth || gesture_.openRectHeight)
        notifyListeners([this](PatcherComponentListener &l) { l.sizeOpenRectEnd(this); });
    const bool toggle = gesture_.contextToggle;
    endGesture();
    if (view_) object_notify(view_, gensym("enddrag"), nullptr);
    if (popup) gesture_.contextToggle = !toggle;
    // Waits until the gesture is closed and the view has been told, so the new box doesn't start
    // inside the old gesture.
    if (placeBox && !popup && view_) patcherview_newobjectbox(view_, placeX, placeY);
    connectAfterCanvasRelease(e);
}

void PatcherComponent::mouseMove(const juce::MouseEvent &e)
{
    // During a gesture the drag handler keeps the last point and the history, so moves must not
    // touch them.
    if (gestureActive_) return;
    gesture_.last = worldPoint(e);
    addMousePositionToHistory(e);
    removeInspectorButton();
    if (connectOnMove(e)) return;
    if (getLocked()) return;
    bool w = false, h = false, device = false;
    // The return value isn't needed, because the two edge flags select the cursor. Both set means
    // the corner, which is why that case is tested first.
    canSizeOpenRect(e, w, h, device);
    content_->setMouseCursor(w && h ? juce::MouseCursor::BottomRightCornerResizeCursor
                             : w    ? juce::MouseCursor::LeftRightResizeCursor
                             : h    ? juce::MouseCursor::UpDownResizeCursor
                                    : juce::MouseCursor::NormalCursor);
}
