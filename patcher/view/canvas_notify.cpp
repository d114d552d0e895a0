// The canvas's handlers of the notifications of its patcher, boxes and cords:
// components made and removed, placed in their layer and order, and brought in
// line with what changed.
#include <algorithm>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/two_ended_find.h"
#include "patcher/view/components/box_scaling_component.h"
#include "patcher/view/components/inspector_button.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// An unchecked cast: the caller must pass an object that really is a box.
jbox *as_box(object *b)
{
    return reinterpret_cast<jbox *>(b);
}

// Removes the list's entry for c and, with destroy set, deletes c along with it. Without destroy
// the pointer is released first, so the caller becomes the owner and must delete c itself. If c is
// not in the list nothing happens, and c is not deleted either.
template <typename T>
void erase_owned(std::deque<std::unique_ptr<T>> &list, T *c, bool destroy)
{
    auto it = find_from_both_ends(list, [c](const std::unique_ptr<T> &x) { return x.get() == c; });
    if (it == list.end()) return;
    if (!destroy) it->release();
    list.erase(it);
}

}  // namespace

void PatcherComponent::patchernotify_bgcolor()
{
    content_->updateOpaque();
    content_->repaint();
}

void PatcherComponent::patchernotify_bglocked()
{
    // The layer itself lets clicks through in both cases; only its child boxes are switched. They
    // get clicks when the canvas is locked or when the background is not locked. For example, an
    // unlocked canvas with a locked background gives false || false, so its background boxes
    // ignore the mouse.
    const bool on = getLocked() || !jpatcher_get_bglocked(patcher_);
    PatcherLayerComponent *layer = getBackgroundBoxLayer();
    layer->setInterceptsMouseClicks(false, on);
}

void PatcherComponent::patcherviewnotify_activate(bool)
{
    repaint();
}

// Builds the component for a new box and brings it up to date by running the same handlers that
// later changes use. The current selection of boxes and cords is dropped first.
void PatcherComponent::boxnotify_newobject(object *box)
{
    boxSelection_.deselectAll();
    lineSelection_.deselectAll();
    BoxComponent *c = make_box_component(*this, box);
    // Registered before the handlers below, because each of them looks the component up from the
    // box and leaves it alone when none is found.
    boxTable_[box] = c;
    boxComponents_.emplace_back(c);
    boxnotify_canhilite(box);
    boxnotify_zorder(box);
    setBoundsTask();
    boxnotify_ignoreclick(box);
    boxnotify_hidden(box);
    boxnotify_presentation(box);
    c->updateComponentBounds();
    if (view_) {
        // A box gets one of these two messages, not both: newpatcherview wins when it has a method
        // for each. patcherview_vis is tested separately and sent in addition.
        if (zgetfn(box, gensym("newpatcherview")))
            object_method(box, gensym("newpatcherview"), view_);
        else if (zgetfn(box, gensym("internalnewpatcherview")))
            object_method(box, gensym("internalnewpatcherview"), view_);
        if (zgetfn(box, gensym("patcherview_vis"))) object_method(box, gensym("patcherview_vis"), view_);
    }
    setBoundsTask();
}

// Moves the component into the background or the normal layer. One already in the right layer
// keeps its position there and the index is ignored, so callers that care about order must still
// arrange it.
void PatcherComponent::placeBoxComponent(BoxComponent *c, bool background, int at)
{
    PatcherLayerComponent *target = background ? getBackgroundBoxLayer() : getBoxLayer();
    if (c->getParentComponent() != target) {
        target->addChildComponent(c, at);
        // A box that lands in an invisible layer leaves the selection, so that no later command
        // acts on a selected box the user can't see.
        if (!target->isVisible()) boxSelection_.deselect(c);
    }
}

// Brings a component's layer and its place among its siblings in line with the patcher's box list.
// The method finds the nearest box in front that shares the layer and goes directly behind it;
// without such a neighbour the component goes to the front of its layer.
void PatcherComponent::boxnotify_zorder(object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (!c) return;
    jbox *b = as_box(box);
    const bool placed = c->getParentComponent() != nullptr;
    // The box in front of this one in the drawing order (the patcher's box list runs
    // front to back); while the view fills itself, back first, no box in front has a
    // component yet.
    juce::Component *in_front = nullptr;
    if (!populating_) {
        auto *p = reinterpret_cast<jpatcher *>(patcher_);
        const ObjectList &list = *p->boxes;
        auto it = std::find(list.rbegin(), list.rend(), box);  // walking back to front
        // With a list A, B, C from front to back and B as the box, the reverse walk stops at B and
        // the increment steps to A, its neighbour in front. For A the increment reaches the end
        // and in_front stays null.
        if (it != list.rend() && ++it != list.rend()) {
            const bool bg = b->background, next_bg = as_box(*it)->background;
            // Background boxes live in another layer, so a normal box skips past them. With F1, K,
            // F2 from front to back and K in the background, F2 passes K and goes behind F1. A
            // background box whose neighbour is a normal one takes neither branch and so becomes
            // the frontmost of its layer.
            if (!bg && next_bg) {
                while (it != list.rend() && as_box(*it)->background) ++it;
                if (it != list.rend()) in_front = boxComponentFromBox(*it);
            } else if (!(bg && !next_bg)) {
                in_front = boxComponentFromBox(*it);
            }
        }
    }
    PatcherLayerComponent *layer = b->background ? getBackgroundBoxLayer() : getBoxLayer();
    // JUCE keeps children from back to front, so the first child is the rearmost. If that is the
    // box in front of the new one, the new one belongs at index 0.
    if (!placed && in_front && in_front->getParentComponent() == layer &&
        layer->getChildren().getFirst() == in_front) {
        // A new box behind all the others (the undo of a delete brings its boxes back so,
        // one after another): put at the back at once, where adding it in front and
        // moving it behind would look for it and its neighbour among all the others.
        placeBoxComponent(c, b->background, 0);
    } else {
        placeBoxComponent(c, b->background);
        // toBehind needs both components to have the same parent, hence the test. The last child
        // is already frontmost, so toFront is skipped for it.
        if (in_front && in_front->getParentComponent() == c->getParentComponent())
            c->toBehind(in_front);
        else if (c->getParentComponent() && c->getParentComponent()->getChildren().getLast() != c)
            c->toFront(false);
    }
    // This only shows a box, never hides one; hiding is left to boxnotify_hidden.
    if (!jbox_hiddenforview(b, view_)) c->setVisible(true);
}

// Takes a box's component out of everything that refers to it, then deletes it. The order matters:
// near state, inspector button, gesture, selection, sizing components and animator all have to let
// go while the component still exists.
void PatcherComponent::boxnotify_free(object *box)
{
    if (scaling_) scaling_->forgetObject(box);
    BoxComponent *c = boxComponentFromBox(box);
    if (!c) {
        setBoundsTask();
        return;
    }
    // Listeners get their exit call now, while the component they may ask about is still alive.
    if (getNearComponent() == c) updateMouseNearParameters(HitNone, nullptr, 0);
    if (inspectorButton_ && inspectorButton_->getBoxComponent() == c) removeInspectorButton();
    c->repaint();
    fadeOutAndHide(c, s_boxfadetime);
    // A box freed while its own press is handled ends the gesture.
    if (mouseDownComponent_.getComponent() == c) endGesture();
    boxSelection_.deselect(c);
    freeBoxSizingComponentsForBoxComponent(c);
    if (auto *animator = canvas_animator(false)) animator->cancelAnimation(c, false);
    if (auto *parent = c->getParentComponent()) parent->removeChildComponent(c);
    // The table entry goes before the component does, so no lookup made during its destruction can
    // return it. The erase below deletes c, which must not be used afterwards.
    boxTable_.erase(box);
    erase_owned(boxComponents_, c, true);
    setBoundsTask();
}

void PatcherComponent::boxnotify_rect(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) c->notify_rect();
    if (scaling_) scaling_->boxesChanged();
    // A group holding the box redraws its frame for this view.
    object_notify(box, gensym("moved_or_resized"), view_);
    setBoundsTask();
}

void PatcherComponent::boxnotify_presentation_rect(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) c->notify_presentation_rect();
    if (scaling_) scaling_->boxesChanged();
    object_notify(box, gensym("moved_or_resized"), view_);
    setBoundsTask();
}

void PatcherComponent::boxnotify_hidden(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) {
        // A fade in progress would go on changing the component, and one cut short could leave it
        // half transparent. So the animation is ended first, then full opacity restored, and only
        // then visibility set.
        if (auto *animator = canvas_animator(false)) animator->cancelAnimation(c, true);
        c->setAlpha(1.0f);
        c->setVisible(!jbox_hiddenforview(as_box(box), view_));
    }
    setBoundsTask();
}

void PatcherComponent::boxnotify_canhilite(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) c->notify_canhilite(getLocked());
}

void PatcherComponent::boxnotify_background(object *box)
{
    boxnotify_zorder(box);
    setBoundsTask();
}

void PatcherComponent::boxnotify_ignoreclick(object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    // Applied only on a locked canvas; while it is unlocked, a change of the flag has no effect
    // here.
    if (c && getLocked()) applyIgnoreClick(c, true);
}

void PatcherComponent::boxnotify_presentation(object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (!c) return;
    c->notify_presentation();
    // Tested after notify_presentation, which may have changed the visibility: a box no longer
    // visible must not stay selected.
    if (!c->isVisible()) boxSelection_.deselect(c);
}

void PatcherComponent::boxnotify_redrawcontents(object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (!c) return;
    jboxdrawparams params{};
    jbox_getdrawparams(as_box(box), view_, &params);
    c->repaintCanvasInset(params.d_borderthickness);
}

void PatcherComponent::boxnotify_color(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) c->repaint();
}

// Defines a handler that only passes the notification to the component's method of the same name
// and ignores a box without a component. A handler that must do more, such as update the bounds,
// has to be written out.
#define RUV_FORWARD_BOX(name)                                               \
    void PatcherComponent::boxnotify_##name(object *box)                    \
    {                                                                       \
        if (BoxComponent *c = boxComponentFromBox(box)) c->notify_##name(); \
    }
RUV_FORWARD_BOX(textmargins)
RUV_FORWARD_BOX(textchanged)
RUV_FORWARD_BOX(textcolor)
RUV_FORWARD_BOX(readonly)
RUV_FORWARD_BOX(wordwrap)
RUV_FORWARD_BOX(useellipsis)
RUV_FORWARD_BOX(autoscroll)
RUV_FORWARD_BOX(wantsreturn)
RUV_FORWARD_BOX(wantstab)
RUV_FORWARD_BOX(editonclick)
#undef RUV_FORWARD_BOX

void PatcherComponent::boxnotify_grabfocus(object *box)
{
    BoxComponent *c = boxComponentFromBox(box);
    if (!c) return;
    // The focus goes to the contained component if there is one, else to the box component itself.
    juce::Component *target = c->getContainedComponent() ? c->getContainedComponent() : c;
    // The true argument counts focus held by a child as well, so focus already inside is not
    // pulled up to the parent. JUCE can give keyboard focus only to a component that is showing.
    if (!target->hasKeyboardFocus(true) && target->isShowing()) target->grabKeyboardFocus();
}

void PatcherComponent::boxnotify_outline(object *box)
{
    jbox_redraw(as_box(box));
}

void PatcherComponent::boxnotify_inletoutlet(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) c->invalidateFrame();
}

void PatcherComponent::boxnotify_annotation(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) {
        c->invalidateFrame();
        c->repaint();
    }
}

void PatcherComponent::boxnotify_opaque(object *box)
{
    // An opaque JUCE component promises to fill its whole area, since what lies behind it is then
    // not drawn.
    if (BoxComponent *c = boxComponentFromBox(box)) c->setOpaque(as_box(box)->opaque != 0);
}

void PatcherComponent::boxnotify_useimagebuffer(object *box)
{
    if (BoxComponent *c = boxComponentFromBox(box)) c->setBuffered(as_box(box)->useimagebuffer != 0);
}

// Registers the cord's component before linenotify_hidden looks it up. addChildComponent does not
// make it visible; linenotify_hidden decides that.
void PatcherComponent::linenotify_newobject(object *line)
{
    PatchlineComponent *c = make_patchline_component(*this, line);
    lineTable_[line] = c;
    lineComponents_.emplace_back(c);
    getPatchlineLayer()->addChildComponent(c);
    linenotify_hidden(line);
    setBoundsTask();
}

// Unlike a box's component, a cord's is released from its list and deleted by hand at the end,
// after the boxes at both ends have been repainted.
void PatcherComponent::linenotify_free(object *line)
{
    if (scaling_) scaling_->forgetObject(line);
    forgetPendingLine(line);
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        if (getNearComponent() == c) updateMouseNearParameters(HitNone, nullptr, 0);
        // Listeners are told while the component is still alive, in its layer and in the table, so
        // they can drop their references to it.
        notifyListeners([this, c](PatcherComponentListener &l) { l.freeingLine(this, c); });
        fadeOutAndHide(c, s_boxfadetime);
        getPatchlineLayer()->removeChildComponent(c);
        lineSelection_.deselect(c);
        // Passing false hands ownership to this method, which makes the delete below necessary.
        erase_owned(lineComponents_, c, false);
        lineTable_.erase(line);
        // The line is still asked for its ends here. An end whose box has no component is skipped.
        if (BoxComponent *from = boxComponentFromBox(jpatchline_get_box1(line))) from->repaint();
        if (BoxComponent *to = boxComponentFromBox(jpatchline_get_box2(line))) to->repaint();
        delete c;
    }
    setBoundsTask();
}

void PatcherComponent::linenotify_hidden(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        const bool show = lineShown(line, getLocked(), getPresentation());
        // A cord about to appear gets its bounds worked out first, so it does not show up at a
        // stale position.
        if (show && !c->isVisible()) c->updateComponentBounds();
        c->setVisible(show);
    }
    setBoundsTask();
}

void PatcherComponent::linenotify_linechanged(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) c->notify_linechanged();
    setBoundsTask();
}

void PatcherComponent::linenotify_color(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) c->repaint();
}

void PatcherComponent::linenotify_addwiretap(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) c->updateBadge();
}

void PatcherComponent::linenotify_removewiretap(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) c->updateBadge();
}

void PatcherComponent::linenotify_pulsate(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) c->updatePulsation();
}

void PatcherComponent::linenotify_watchpoint_gotmessage(object *line)
{
    if (PatchlineComponent *c = lineComponentFromLine(line)) {
        // The component records the message before the listeners hear of it, so they find it
        // already up to date.
        c->watchpointGotMessage();
        notifyListeners([this, c](PatcherComponentListener &l) { l.lineWatchpointGotMessage(this, c); });
    }
}
