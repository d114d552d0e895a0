// The canvas's say over events on its boxes: which presses, drags, releases, hovers,
// wheels, keys and focus changes reach the box's object (a locked view, a box in
// unlocked use, a command-click) and which stay with the editing canvas; the
// gesture a press on a box begins; the box in unlocked use; keys sent to objects.
#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

bool selected(const BoxComponent *box)
{
    return static_cast<bool>(box->getProperties()["selected"]);
}

long kernel_modifiers(const juce::ModifierKeys &mods)
{
    return ruv_modifiers_from_juce_modifier_keys(mods, 0);
}

}  // namespace

bool PatcherComponent::insideMouseDownForEvent(const juce::MouseEvent &e) const
{
    return gestureActive_ && e.source.getType() == gestureSourceType_ &&
           e.source.getIndex() == gestureSourceIndex_;
}

BoxComponent *PatcherComponent::getCurrentUseBox() const
{
    return currentUseBox_.getComponent();
}

void PatcherComponent::setCurrentUseBox(BoxComponent *box)
{
    BoxComponent *old = currentUseBox_.getComponent();
    if (old == box) return;
    currentUseBox_ = box;
    if (old) old->repaint();
    if (box) box->repaint();
}

void PatcherComponent::grabKeyboardFocus()
{
    if (content_) {
        if (content_->isShowing()) content_->grabKeyboardFocus();
    } else {
        juce::Component::grabKeyboardFocus();
    }
}

bool PatcherComponent::mouseDown(const juce::MouseEvent &e, BoxComponent *box, long hit, long, bool,
                                 bool wantsInteraction)
{
    if (!box) return false;
    const bool locked = getLocked();
    if (gestureActive_) return locked || getAutoLockUnselected(box);

    gestureActive_ = true;
    gestureSourceType_ = e.source.getType();
    gestureSourceIndex_ = e.source.getIndex();
    mouseDownComponent_ = box;
    lockedAtPress_ = locked;
    juce::Component::SafePointer<BoxComponent> alive(box);
    if (view_) object_method(view_, gensym("startdrag"));
    if (!alive) return false;

    // Whether the press goes to the box's object although the view may be unlocked:
    // the first rule that applies decides.
    const long mods = kernel_modifiers(e.mods);
    object *b = box->getBox();
    bool use = false;
    if (locked)
        use = true;
    else if (jbox_get_ignoreclick(b))
        use = false;
    else if (mods & eCommandKey)
        use = true;
    else if (wantsInteraction)
        use = true;
    else if (hit == HitSizeHandle || hit == HitBoxEdit || hit == HitInlet || hit == HitOutlet)
        use = false;
    else if (box == getCurrentUseBox())
        use = true;
    else if (hit == HitBox && getAutoLockUnselected(box) && !(mods & (eShiftKey | eAltKey)))
        use = patcherview_cast(view_)->operateselected || !selected(box);
    if (use && view_) object_attr_setlong(view_, gensym("unlockedinteraction"), 1);
    return use;
}

bool PatcherComponent::mouseDrag(const juce::MouseEvent &e, BoxComponent *box)
{
    if (juce::Component::isCurrentlyBlockedByAnotherModalComponent()) return false;
    if (!insideMouseDownForEvent(e)) return getLocked() || getAutoLockUnselected(box);
    patcherview *v = patcherview_cast(view_);
    return v && v->unlockedinteraction;
}

bool PatcherComponent::mouseUp(const juce::MouseEvent &e, BoxComponent *)
{
    if (!insideMouseDownForEvent(e)) return getLocked();
    patcherview *v = patcherview_cast(view_);
    const bool use = v && v->unlockedinteraction;
    if (use) object_attr_setlong(view_, gensym("unlockedinteraction"), 0);
    gestureActive_ = false;
    gestureSourceIndex_ = -1;
    mouseDownComponent_ = nullptr;
    if (view_) object_method(view_, gensym("enddrag"));
    return use;
}

bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box)
{
    const bool locked = getLocked();
    if (e.source.getType() != juce::MouseInputSource::InputSourceType::mouse) return locked;
    const bool command = (kernel_modifiers(e.mods) & eCommandKey) != 0;
    if (locked || command) return true;
    if (patcherview_cast(view_)->autolockunselected && box && box->boxWantsDoubleClick()) return true;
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
    if (gestureActive_ || locked) return locked;
    if (!box || !patcherview_cast(view_)->autolockunselected || !zgetfn(box->getBox(), gensym("mousemove")))
        return false;
    const juce::MouseEvent w = e.getEventRelativeTo(world_.get());
    double cx = 0, cy = 0;
    worldToCanvas(w.x, w.y, cx, cy);
    long hit = HitNone, index = 0;
    jbox_hittest(reinterpret_cast<jbox *>(box->getBox()), view_, kernel_modifiers(e.mods), &hit, &index, cx,
                 cy);
    return hit == HitBox || hit == HitBoxEdit;
}

bool PatcherComponent::mouseExit(const juce::MouseEvent &, BoxComponent *box)
{
    const bool locked = getLocked();
    if (gestureActive_) return locked;
    patcherview *v = patcherview_cast(view_);
    return (v && v->unlockedinteraction) || (box && getAutoLockUnselected(box)) || locked;
}

bool PatcherComponent::mouseWheelMoveOverBox(const juce::MouseEvent &, const juce::MouseWheelDetails &,
                                             BoxComponent *)
{
    return getLocked();
}

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *box)
{
    patcherview *v = patcherview_cast(view_);
    if (!v || v->mappingmode) return false;
    const bool editable =
        !v->locked && !v->unlockedinteraction && (!box || !getAutoLockUnselected(box) || selected(box));
    return !editable;
}

bool PatcherComponent::sendKeyMessageToObject(object *o, const juce::KeyPress &key, symbol *selector)
{
    if (!o || !selector) return false;
    method m = object_method_direct_getmethod(o, selector);
    auto *receiver = static_cast<object *>(object_method_direct_getobject(o, selector));
    if (!m || m == reinterpret_cast<method>(nullfn) || !receiver) return false;
    using KeyMethod = long (*)(object *, object *, long, long, long);
    const long code = ruv_keycode_from_juce_keycode(key.getKeyCode());
    const long mods = kernel_modifiers(key.getModifiers());
    const long character = ruv_character_from_juce_keypress(key);
    return reinterpret_cast<KeyMethod>(m)(receiver, view_, code, mods, character) != 0;
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *box)
{
    patcherview *v = patcherview_cast(view_);
    if (!v) return false;
    return v->unlockedinteraction || v->locked || (box && getAutoLockUnselected(box) && !selected(box));
}
