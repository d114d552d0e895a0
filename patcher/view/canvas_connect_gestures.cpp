// Where connecting meets the canvas's mouse gestures: presses, drags, releases and
// hovering on boxes and on empty canvas while cords are pending, clicks and drags on
// cords and their handles, the hover state over cords, and the cord deleter of
// locked views.
#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/components/post_circular_menu.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/patchline_component.h"
#include "patcher/view/patchline_deleter.h"
#include "ruv/atom.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

// Decides for each press, drag, move and release whether the mouse belongs to a cord, and returns
// true when it does. The state is in connect_: the pending cords, whether they are segmented, and
// flags that a press clears and a release reads. While cords are pending, moves and drags only
// shift their free end; a press or release can finish them, drop them or, when they are segmented,
// add a point. In a locked view the same hovering puts up a small component for deleting the cord
// under the mouse.
long kernel_mods(const juce::MouseEvent &e)
{
    return ruv_modifiers_from_juce_modifier_keys(canvas_modifiers(e), 0);
}

// The state alone is not enough: the near component may also be a cord or null, and the cast fails
// for both, so a pending cord is finished only at a box's port.
bool near_port(long state, juce::Component *c)
{
    return (state == PatcherComponent::HitInlet || state == PatcherComponent::HitOutlet) &&
           dynamic_cast<BoxComponent *>(c) != nullptr;
}

}  // namespace

bool PatcherComponent::connectOnBoxPress(const juce::MouseEvent &e, BoxComponent *box, long hit, long index)
{
    connect_.finishedOrAbandoned = false;
    connect_.justAddedLine = false;
    const long mods = kernel_mods(e);
    if (hasPendingLines()) {
        if ((mods & eCommandKey) || box == getCurrentUseBox()) {
            abandonPendingLine(true);
            return true;
        }
        updatePendingLinesEndpoint(worldPoint(e));
        // On a port the cords are finished. Elsewhere on the box segmented cords gain a point and
        // stay pending, while plain ones are dropped.
        if (near_port(nearState_, getNearComponent()))
            finishPendingLine(e);
        else if (connect_.segmented)
            for (const PendingLine &p : connect_.pending) insertPendingLineEndpoint(p.line, worldPoint(e));
        else
            abandonPendingLine(false);
        return true;
    }
    // Ports and the size handle win over a cord that crosses them; anywhere else on the box the
    // cord is taken first.
    if (hit != HitInlet && hit != HitOutlet && hit != HitSizeHandle) {
        int part = 0;
        if (PatchlineComponent *line = getPatchLineForMouseEvent(e, &part)) {
            handleClickOnPatchline(e, line, part);
            return true;
        }
    }
    const bool popup = (mods & ePopupMenu) != 0 || e.mods.isRightButtonDown();
    if (hit == HitOutlet || (hit == HitInlet && !popup)) {
        updateMouseNearParameters(hit, box, index);
        deselectAll();
        // Shift inverts the preference for this one gesture: preference on with Shift is true !=
        // true, which gives a plain cord; preference off with Shift gives a segmented one.
        connect_.segmented = (preferences_getlong(gensym("segpatchcords")) != 0) != ((mods & eShiftKey) != 0);
        startConnecting(box, index, hit == HitOutlet);
        return true;
    }
    if (hit == HitInlet && popup && jpatcher_is_box_namespace(patcher_)) {
        juce::Component::SafePointer<BoxComponent> alive(box);
        PostCircularMenu::showInletMenu(box, view_, static_cast<int>(index), 0);
        // A choice may have removed the box.
        if (!alive) return true;
    }
    return false;
}

bool PatcherComponent::connectOnCanvasPress(const juce::MouseEvent &e)
{
    connect_.finishedOrAbandoned = false;
    connect_.justAddedLine = false;
    connect_.pressedLine = nullptr;
    const long mods = kernel_mods(e);
    if (hasPendingLines()) {
        object *first = connect_.pending.front().line;
        // Alt takes a segment away instead of adding one, and needs at least two midpoints; with
        // fewer the press is used up without effect. With 4 midpoints, a cord that has its source
        // box loses segment 2, and one still without a source loses segment 1, as its free end is
        // at the other side.
        if (connect_.segmented && (mods & eAltKey)) {
            const long midpoints = jpatchline_get_nummidpoints(first);
            if (midpoints >= 2)
                jpatchline_removesegment(first, jpatchline_get_box1(first) ? midpoints - 2 : 1);
        } else if (!(mods & eCommandKey) && near_port(nearState_, getNearComponent())) {
            finishPendingLine(e);
        } else if (!connect_.segmented) {
            abandonPendingLine(false);
        } else {
            for (const PendingLine &p : connect_.pending) insertPendingLineEndpoint(p.line, worldPoint(e));
        }
        return true;
    }
    int part = 0;
    if (PatchlineComponent *line = getPatchLineForMouseEvent(e, &part)) {
        handleClickOnPatchline(e, line, part);
        return true;
    }
    return false;
}

bool PatcherComponent::connectOnDrag(const juce::MouseEvent &e, bool canvasDrag)
{
    if (hasPendingLines()) {
        updatePendingLinesEndpoint(worldPoint(e));
        return true;
    }
    if (connect_.segmentLine) {
        handleDragPatchline(e);
        return true;
    }
    if (canvasDrag && connect_.activeHandle && gesture_.hit == HitLine) {
        handleDragConnection(e);
        return true;
    }
    return false;
}

bool PatcherComponent::connectOnBoxRelease(const juce::MouseEvent &e)
{
    if (getDragBoxOverLine()) handleDragBoxOverLineMouseUp();
    // With nothing pending, the flag still tells of cords that ended since the press, so the
    // release after a press that finished a cord counts as used too.
    if (!hasPendingLines()) return connect_.finishedOrAbandoned;
    // A click leaves the cord pending until the next click.
    if (gesture_.dragged && !connect_.segmented && !connect_.restarted) finishPendingLine(e);
    return true;
}

bool PatcherComponent::connectOnCanvasRelease(const juce::MouseEvent &e)
{
    if (!hasPendingLines()) return false;
    const bool cmd = (kernel_mods(e) & eCommandKey) != 0;
    // Segmented and restarted cords outlive the release and wait for a later press, unless Command
    // is held, which drops them.
    if ((connect_.segmented || connect_.restarted) && !cmd) return false;
    if (cmd)
        abandonPendingLine(false);
    else
        finishPendingLine(e);
    endGesture();
    if (view_) object_notify(view_, gensym("enddrag"), nullptr);
    return true;
}

void PatcherComponent::connectAfterCanvasRelease(const juce::MouseEvent &e)
{
    PatchlineComponent *pressed = connect_.pressedLine.getComponent();
    connect_.pressedLine = nullptr;
    const long mods = kernel_mods(e);
    // Shift works as a toggle: the release deselects a cord that was selected before, but not one
    // just added, which justAddedLine marks.
    if (pressed && (mods & eShiftKey) && pressed->isSelected() && !connect_.justAddedLine)
        lineSelection_.deselect(pressed);
    connect_.justAddedLine = false;
    if (hasPendingLines() || (mods & (eCommandKey | ePopupMenu))) return;
    int part = 0;
    if (PatchlineComponent *line = getPatchLineForMouseEvent(e, &part)) {
        updateMouseNearParameters(HitLine, line, part);
        notifyListeners([this](PatcherComponentListener &l) { l.mouseUpOverLine(this); });
    }
}

bool PatcherComponent::connectOnMove(const juce::MouseEvent &e)
{
    if (hasPendingLines()) {
        updatePendingLinesEndpoint(worldPoint(e));
        return true;
    }
    int part = 0;
    PatchlineComponent *line = getPatchLineForMouseEvent(e, &part);
    if (!line) {
        updateMouseNearParameters(HitNone, nullptr, 0);
        return false;
    }
    const bool locked = getLocked();
    // Compared before updateMouseNearParameters overwrites the near component. In a locked view
    // only a change of cord builds a new deleter, so it stays put while the mouse follows one
    // cord.
    const bool changed = getNearComponent() != line;
    updateMouseNearParameters(locked ? HitLineLocked : HitLine, line, part);
    if (!locked)
        notifyListeners([this](PatcherComponentListener &l) { l.mouseMoveOverLine(this); });
    else if (changed)
        lockedLineEditMouseMove(e);
    return true;
}

void PatcherContentComponent::mouseExit(const juce::MouseEvent &e)
{
    owner_.mouseExit(e.getEventRelativeTo(&owner_));
}

void PatcherComponent::mouseExit(const juce::MouseEvent &)
{
    // Pending cords keep their target until the mouse shows another.
    if (gestureActive_ || hasPendingLines()) return;
    updateMouseNearParameters(HitNone, nullptr, 0);
}

void PatcherComponent::endConnectGesture()
{
    // setBoundsTask runs while segmentLine is still set, and only if there is one; a second call
    // then just clears the state again.
    if (connect_.segmentLine) setBoundsTask();
    connect_.segmentLine = nullptr;
    connect_.segment = 0;
    connect_.segmentFirstStep = false;
    clearDragBoxOverLineState();
}

// ---- the cord deleter ----

void PatcherComponent::lockedLineEditMouseMove(const juce::MouseEvent &e)
{
    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    if (!p || !p->lockededit || !getLocked()) return;
    int part = 0;
    PatchlineComponent *line = getPatchLineForMouseEvent(e, &part);
    if (!line) return;
    delete connect_.deleter.getComponent();
    // The corner lies 8 pixels up and left of the mouse: a mouse at (100, 60) puts it at (92, 52).
    // The deleter gets this same corner in canvas coordinates too.
    const juce::Point<int> at = e.getEventRelativeTo(this).getPosition() - juce::Point<int>(8, 8);
    double x = 0, y = 0;
    componentPositionToCanvas(this, at.x, at.y, x, y);
    auto *deleter = new PatchlineDeleterComponent(*this, line, x, y);
    addAndMakeVisible(deleter);
    deleter->setBounds(at.x, at.y, PatchlineDeleterComponent::kPixels, PatchlineDeleterComponent::kPixels);
    connect_.deleter = deleter;
}

void PatcherComponent::makeDeleterDisappear(PatchlineDeleterComponent *deleter, PatchlineComponent *line)
{
    // The cord is read from its component before the deleter goes, and tested again afterwards, so
    // one that is no longer valid is not freed twice.
    object *cord = line ? line->getLine() : nullptr;
    delete deleter;
    if (cord && jpatchline_valid(cord)) object_free(cord);
}
