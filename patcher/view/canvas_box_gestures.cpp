// The canvas's part in mouse gestures on its boxes: whether a press goes to the
// box's object (locked views, boxes in unlocked use, command-clicks) or edits the
// patcher; selection by click and shift-click, text editing on a second click,
// moving and sizing by drags, alt-drag duplication, and the hover answers.
#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/view/canvas_settings.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/patchline_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxgroup.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Sorts mouse events on a box between the box's own use, answered with true, and the editing of
// the patcher. mouseDown starts the gesture and stores what was hit in gesture_; mouseDrag turns
// it into cord drawing, duplicating, extracting, moving or sizing; mouseUp does what belongs to a
// click without a drag and ends the gesture. The view's unlockedinteraction attribute, set by a
// press that goes to the box, makes the later drag and release skip the editing. Several calls on
// the way can delete the box, so safe pointers guard it.
long kernel_modifiers(const juce::ModifierKeys &mods)
{
    return ruv_modifiers_from_juce_modifier_keys(mods, 0);
}

// With the Super key from the platform's key state.
long kernel_modifiers(const juce::MouseEvent &e)
{
    return kernel_modifiers(canvas_modifiers(e));
}

bool selected(const BoxComponent *box)
{
    return box && box->isSelected();
}

jpatchercontroller *CTL(object *controller)
{
    return reinterpret_cast<jpatchercontroller *>(controller);
}

// The previous setting of the controller's "no paste offset" flag.
long disable_offset(object *controller, long on)
{
    if (!controller) return 0;
    atom a, rv{};
    atom_setlong(&a, on);
    object_method_typed(controller, gensym("disableoffset"), 1, &a, &rv);
    return atom_getlong(&rv);
}

// A box without a text field, or with a read-only one, is not opened for editing by a click.
bool editable(BoxComponent *box)
{
    object *b = box->getBox();
    return jbox_get_textfield(b) != nullptr &&
           !object_attr_getlong(jbox_get_textfield(b), gensym("readonly"));
}

}  // namespace

// The first test that decides wins, so the order is the rule: a locked view beats everything,
// ignoreclick beats the command key, and the command key beats the hit part.
bool PatcherComponent::unlockedInteraction(const juce::MouseEvent &e, BoxComponent *box, long hit,
                                           bool wantsInteraction)
{
    const long mods = kernel_modifiers(e);
    object *b = box->getBox();
    if (getLocked()) return true;
    if (jbox_get_ignoreclick(b)) return false;
    // While cords are pending the press must reach connectOnBoxPress, so not even a command-click
    // goes to the box.
    if (hasPendingLines()) return false;
    if (mods & eCommandKey) return true;
    if (wantsInteraction) return true;
    // Handles, edit edges, inlets and outlets keep their editing role even on the box in current
    // use, which is tested next.
    if (hit == HitSizeHandle || hit == HitBoxEdit || hit == HitInlet || hit == HitOutlet) return false;
    if (box == getCurrentUseBox()) return true;
    // With auto-lock, a press on the body of an unselected box operates it. A selected box is
    // edited instead, unless operateselected is on; shift and alt stay free for selecting and
    // duplicating.
    if (hit == HitBox && getAutoLockUnselected(box) && !(mods & (eShiftKey | eAltKey))) {
        patcherview *v = patcherview_cast(view_);
        return (v && v->operateselected) || !selected(box);
    }
    return false;
}

void PatcherComponent::endEditingBelow()
{
    PatcherComponent *top = getTopLevelPatcherComponent();
    // The owner is recorded on the top-level canvas, so an edit running in another canvas of the
    // same tree is found too.
    PatcherComponent *owner = top->editBoxOwner_;
    if (!owner) return;
    if (BoxComponent *edit = owner->getCurrentEditBox()) {
        // endEdit may delete the box; the owner's current edit box is cleared here only if it is
        // still there.
        juce::Component::SafePointer<BoxComponent> alive(edit);
        edit->endEdit();
        if (alive) owner->setCurrentEditBox(nullptr);
    }
}

bool PatcherComponent::mouseDown(const juce::MouseEvent &event, BoxComponent *box, long hit, long index,
                                 bool mayEdit, bool wantsInteraction)
{
    if (!box) return false;
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    const bool locked = getLocked();
    // A further press during a gesture starts nothing new; it only gets an answer.
    if (gestureActive_) return locked || getAutoLockUnselected(box);

    // Starting the gesture, notifying the view and ending an edit can each run code that deletes
    // the box, hence the checks of alive below.
    juce::Component::SafePointer<BoxComponent> alive(box);
    startGesture(e, box);
    if (view_) object_notify(view_, gensym("startdrag"), nullptr);
    const bool use = alive && unlockedInteraction(e, box, hit, wantsInteraction);
    // A press on a size handle leaves the edit running, because mouseDrag then sizes the box being
    // edited.
    if (alive && hit != HitSizeHandle) endEditingBelow();
    if (!alive) {
        // The gesture was already started, so it has to be ended even though its box is gone.
        endGesture();
        return false;
    }
    if (use) {
        // mouseDrag and mouseUp read this to leave the rest of the gesture to the box.
        object_attr_setlong(view_, gensym("unlockedinteraction"), 1);
        return true;
    }
    gesture_.hit = static_cast<int>(hit);
    gesture_.hitIndex = static_cast<int>(index);
    gesture_.altDuplicate = false;

    const long mods = kernel_modifiers(e);
    // With the cord layer hidden, a press on an inlet or outlet counts as one on the body, so it
    // selects and moves. This must come before connectOnBoxPress, which is given the changed hit.
    if ((hit == HitInlet || hit == HitOutlet) && !getPatchlineLayer()->isVisible()) gesture_.hit = HitBox;
    if (connectOnBoxPress(e, box, gesture_.hit, index)) return false;
    if (gesture_.hit != HitNone && gesture_.hit != HitInlet && gesture_.hit != HitOutlet)
        notifyListeners([this](PatcherComponentListener &l) { l.mouseDownOverBox(this); });
    if (gesture_.hit == HitBox || gesture_.hit == HitBoxEdit) {
        const bool shift = (mods & eShiftKey) != 0, alt = (mods & eAltKey) != 0;
        const bool wasSelected = selected(box);
        // Shift adds the box, or its whole group when handleBoxGroup supplies one. A box already
        // selected is left alone here, since the press may begin a drag; mouseUp deselects it if
        // none came.
        if (shift && !alt) {
            if (!wasSelected) {
                std::vector<SelectableComponent *> group;
                if (!handleBoxGroup(box, &group)) group.push_back(box);
                for (SelectableComponent *c : group) boxSelection_.select(c);
                // Keeps mouseUp from deselecting on release what this press has just selected.
                gesture_.justSelectedByShift = true;
            }
        } else {
            // Pressing a box that is already selected keeps the whole selection, so that a drag
            // moves all of it. A third click narrows the selection to this box or its group.
            if (!wasSelected || e.getNumberOfClicks() == 3) {
                deselectAll();
                if (!handleBoxGroup(box, nullptr)) boxSelection_.select(box);
            }
            const bool plain = !(mods & (eShiftKey | eControlKey | eAltKey | eCommandKey));
            const bool single = e.getNumberOfClicks() == 1;
            // Editing waits for the release because the press may become a drag. With
            // g_ruv_selecttextonclick_patching off, the first click on a text box selects it and a
            // second one edits it. A grouped box needs individual selection, and with auto-lock on
            // a multiple click is left to a box that wants double clicks.
            gesture_.editOnRelease =
                (wasSelected || g_ruv_selecttextonclick_patching) && editable(box) && mayEdit && plain &&
                (!jboxgroup_boxisgrouped(box->getBox()) || getGroupIndividualSelection()) &&
                (single || !getAutoLockUnselected(nullptr) || !box->boxWantsDoubleClick());
        }
    }
    return false;
}

void PatcherComponent::duplicateForAltDrag()
{
    // Set before anything else, so that further drag events do not duplicate again.
    gesture_.altDuplicate = true;
    // The transaction stays open when this method returns, so the move that follows falls into the
    // same one as the duplication.
    if (!gesture_.transactionOpen && controller_) {
        jpatchercontroller_begintransaction_command(CTL(controller_), gensym("dup"));
        gesture_.transactionOpen = true;
    }
    // Without the paste offset the copies start right over the originals and follow the mouse from
    // there. The controller's earlier setting is put back afterwards.
    const long was = disable_offset(controller_, 1);
    gesture_.lastDuplicateSpan[2] = gesture_.lastDuplicateSpan[3] = 0;
    menu_dup();
    disable_offset(controller_, was);
}

void PatcherComponent::extractForShiftDrag()
{
    // Only a single selected box can be pulled out.
    if (!controller_ || boxSelection_.size() != 1) return;
    object *b = boxSelection_.items()[0]->getObject();
    if (!canBoxBeExtracted(patcher_, b)) return;
    jpatchercontroller_begintransaction_localized(CTL(controller_), gensym("extract box"));
    // Besides recording the open transaction, this stops mouseDrag from extracting a second time.
    gesture_.transactionOpen = true;
    extractBox(patcher_, b);
}

bool PatcherComponent::mouseDrag(const juce::MouseEvent &event, BoxComponent *box)
{
    if (juce::Component::isCurrentlyBlockedByAnotherModalComponent()) return false;
    if (!insideMouseDownForEvent(event)) return getLocked() || getAutoLockUnselected(box);
    patcherview *v = patcherview_cast(view_);
    // The press went to the box, so the drag does as well and no editing state changes.
    if (v && v->unlockedinteraction) return true;
    // Relative to the canvas, which stays put while the boxes move.
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    gesture_.currentMods = e.mods;
    gesture_.inDrag = true;
    // Scrolling comes first, since it shifts the world under a mouse that stands still; the
    // position is read after it.
    handleDragAutoScroll(e);
    const juce::Point<int> at = worldPoint(e);
    if (at != gesture_.last) {
        gesture_.dragged = true;
        const double zoom = getZoomFactor();
        // The distance is measured from the press, not from the last event, so rounding does not
        // add up. 30 pixels at zoom 2 are 15 canvas units.
        const double dx = (at.x - gesture_.press.x) / zoom, dy = (at.y - gesture_.press.y) / zoom;
        // When the drag belongs to a cord, the boxes stay where they are.
        if (connectOnDrag(e, false)) {
        } else if (gesture_.hit == HitBox || gesture_.hit == HitBoxEdit) {
            // Duplicating and extracting come before beginMoveSelectedBoxes, so that the move
            // takes hold of what is selected after them.
            if (gesture_.modifiers.isAltDown() && !gesture_.altDuplicate)
                duplicateForAltDrag();
            else if (!gesture_.moving && !gesture_.transactionOpen && gesture_.modifiers.isShiftDown())
                extractForShiftDrag();
            if (!gesture_.moving) {
                beginMoveSelectedBoxes(true);
                // Tells mouseUp that this was no mere click, so the release neither deselects,
                // opens help nor starts editing.
                gesture_.moveOrSizeBegan = true;
            }
            moveBoxes(dx, dy);
            handleDragBoxOverLineHitTest();
        } else if (gesture_.hit == HitSizeHandle) {
            if (!gesture_.sizing) {
                // A box being edited is sized alone; otherwise the handle sizes the whole
                // selection.
                if (BoxComponent *edit = getCurrentEditBox()) {
                    atom a;
                    atom_setobj(&a, edit->getBox());
                    beginSizeBoxes(1, &a, true, gesture_.hitIndex);
                } else {
                    beginSizeSelectedBoxes(true, gesture_.hitIndex);
                }
                gesture_.moveOrSizeBegan = true;
            }
            sizeBoxes(dx, dy);
        }
    }
    gesture_.last = at;
    addMousePositionToHistory(e);
    gesture_.inDrag = false;
    return false;
}

bool PatcherComponent::mouseUp(const juce::MouseEvent &event, BoxComponent *box)
{
    if (!insideMouseDownForEvent(event)) return getLocked();
    patcherview *v = patcherview_cast(view_);
    // The attribute is cleared before the gesture ends, so that the next press is judged afresh.
    if (v && v->unlockedinteraction) {
        object_attr_setlong(view_, gensym("unlockedinteraction"), 0);
        endGesture();
        if (view_) object_notify(view_, gensym("enddrag"), nullptr);
        return true;
    }
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    const long mods = kernel_modifiers(e);
    const bool cordsHandled = connectOnBoxRelease(e);
    const bool onBody = gesture_.hit == HitBox || gesture_.hit == HitBoxEdit;
    const bool popup = (mods & ePopupMenu) != 0;
    bool beginEdit = false;
    // These actions belong to a click that neither moved, sized nor duplicated anything.
    if (onBody && box && !gesture_.moveOrSizeBegan && !gesture_.altDuplicate && !getLocked()) {
        if (mods & eShiftKey) {
            // One shift-click selects and the next deselects: the first has justSelectedByShift
            // set and skips this line.
            if (!gesture_.justSelectedByShift) boxSelection_.deselect(box);
        } else if (mods & eAltKey) {
            if (zgetfn(box->getBox(), gensym("help"))) object_method(box->getBox(), gensym("help"));
        } else if (!popup && gesture_.editOnRelease) {
            // Only noted here; the edit starts after the gesture has ended and listeners and view
            // have been told.
            beginEdit = true;
        }
    }
    // Read before endGesture and written back negated after it, so the value alternates from one
    // popup click on a body to the next, whatever endGesture does to gesture_.
    const bool toggle = gesture_.contextToggle;
    endGesture();
    if (!cordsHandled) notifyListeners([this](PatcherComponentListener &l) { l.mouseUpOverBox(this); });
    if (view_) object_notify(view_, gensym("enddrag"), nullptr);
    if (onBody && popup && !(mods & eAltKey)) gesture_.contextToggle = !toggle;
    if (beginEdit && box && !msg_debug_canstep()) beginEditBox(box->getBox(), nullptr);
    return false;
}

bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box)
{
    const bool locked = getLocked();
    // Touch and pen double clicks change no selection and only get the lock state as their answer.
    if (e.source.getType() != juce::MouseInputSource::InputSourceType::mouse) return locked;
    const bool command = (kernel_modifiers(e) & eCommandKey) != 0;
    if (!locked && !command) {
        // A double click singles out one box of a group, and mouseDown then lets its text be
        // edited. On an ungrouped box, or none, individual selection ends.
        if (box && jboxgroup_boxisgrouped(box->getBox())) {
            deselectAll();
            boxSelection_.select(box);
            setGroupIndividualSelection(box);
            return false;
        }
        setGroupIndividualSelection(nullptr);
    }
    if (locked || command) return true;
    if (getAutoLockUnselected(box) && box && box->boxWantsDoubleClick()) return true;
    return box && box == getCurrentUseBox();
}

bool PatcherComponent::mouseEnter(const juce::MouseEvent &, BoxComponent *box)
{
    if (getLocked() || (box && getAutoLockUnselected(box) && !selected(box))) return true;
    return false;
}

bool PatcherComponent::mouseMove(const juce::MouseEvent &e, BoxComponent *box)
{
    const bool locked = getLocked();
    // During a gesture the hover state stays as it is.
    if (gestureActive_) return locked;
    if (hasPendingLines()) {
        // Pending cords follow the mouse, and the hover answers below are skipped.
        updatePendingLinesEndpoint(worldPoint(e));
        return false;
    }
    if (locked) return true;
    if (!box) return false;
    const juce::Point<int> w = worldPoint(e);
    double cx = 0, cy = 0;
    worldToCanvas(w.x, w.y, cx, cy);
    long hit = HitNone, index = 0;
    jbox_hittest(reinterpret_cast<jbox *>(box->getBox()), view_, kernel_modifiers(e.mods), &hit, &index, cx,
                 cy);
    // Over its text or a sizing handle the mouse is still over the box.
    const long near = hit == HitBoxEdit || hit == HitSizeHandle ? static_cast<long>(HitBox) : hit;
    int part = 0;
    // An inlet or outlet wins over a cord at the same spot, and a cord wins over the box's body.
    PatchlineComponent *line =
        hit != HitInlet && hit != HitOutlet ? getPatchLineForMouseEvent(e, &part) : nullptr;
    if (line)
        updateMouseNearParameters(HitLine, line, part);
    else
        updateMouseNearParameters(near, near != HitNone ? box : nullptr, near == HitBox ? 0 : index);
    updateInspectorButton(e, box, hit);
    // The box gets the movement only with auto-lock on, a mousemove method of its own and the
    // mouse over its body or edit area.
    if (!getAutoLockUnselected(nullptr) || !zgetfn(box->getBox(), gensym("mousemove"))) return false;
    return hit == HitBox || hit == HitBoxEdit;
}

bool PatcherComponent::mouseExit(const juce::MouseEvent &, BoxComponent *box)
{
    const bool locked = getLocked();
    if (gestureActive_) return locked;
    // The hover state is cleared before the answer is chosen, so it goes even when the box gets
    // the event.
    updateMouseNearParameters(HitNone, nullptr, 0);
    patcherview *v = patcherview_cast(view_);
    if ((v && v->unlockedinteraction) || (box && getAutoLockUnselected(box)) || locked) return true;
    // The cursor is reset only where the canvas edits; a box in its own use keeps the one it has.
    if (box) box->setMouseCursor(juce::MouseCursor::NormalCursor);
    return false;
}

void PatcherComponent::mouseOverSizingHandle(BoxComponent *box, bool over)
{
    // A running gesture keeps the near component it has, even when the mouse crosses a handle.
    if (gestureActive_ || !box || getLocked()) return;
    // Entering the handle made the box hear the mouse leave; yet the mouse is still
    // over the box, and a resize from the handle snaps by it.
    if (over)
        updateMouseNearParameters(HitBox, box, 0);
    else if (getNearComponent() == box)
        updateMouseNearParameters(HitNone, nullptr, 0);
}

bool PatcherComponent::mouseWheelMoveOverBox(const juce::MouseEvent &, const juce::MouseWheelDetails &,
                                             BoxComponent *)
{
    return getLocked();
}
