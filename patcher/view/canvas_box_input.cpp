// The canvas's say over keys and focus changes on its boxes (which reach the box's
// object and which stay with the editing canvas), the gesture record's source test,
// the box in unlocked use, and keys sent to objects.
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

// True only while a gesture is active and the event comes from the same input source that began
// it, matched by type and index. A second finger on a touch screen has its own index, so its
// events do not count as part of the first finger's press.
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
    // Setting the same box again costs no repaint. On a change both the old and the new box are
    // redrawn, and either may be null.
    if (old == box) return;
    currentUseBox_ = box;
    if (old) old->repaint();
    if (box) box->repaint();
}

void PatcherComponent::grabKeyboardFocus()
{
    if (content_) {
        // A content component that is not showing leaves the focus where it is; the canvas does
        // not take it instead.
        if (content_->isShowing()) content_->grabKeyboardFocus();
    } else {
        juce::Component::grabKeyboardFocus();
    }
}

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *box)
{
    // True where the box is in use rather than edited. An unselected auto-lock box in an unlocked
    // view gives true, and selecting it gives false. Mapping mode gives false even when locked,
    // and a null box leaves the decision to the view's flags.
    patcherview *v = patcherview_cast(view_);
    if (!v || v->mappingmode) return false;
    const bool editable =
        !v->locked && !v->unlockedinteraction && (!box || !getAutoLockUnselected(box) || box->isSelected());
    return !editable;
}

bool PatcherComponent::sendKeyMessageToObject(object *o, const juce::KeyPress &key, symbol *selector)
{
    if (!o || !selector) return false;
    method m = object_method_direct_getmethod(o, selector);
    auto *receiver = static_cast<object *>(object_method_direct_getobject(o, selector));
    // Method and receiver are looked up separately, so the call goes to the object the lookup
    // names, which need not be `o`. A `nullfn` entry counts as having no method.
    if (!m || m == reinterpret_cast<method>(nullfn) || !receiver) return false;
    using KeyMethod = long (*)(object *, object *, long, long, long);
    const long code = ruv_keycode_from_juce_keycode(key.getKeyCode());
    const long mods = ruv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0);
    const long character = ruv_character_from_juce_keypress(key);
    return reinterpret_cast<KeyMethod>(m)(receiver, view_, code, mods, character) != 0;
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *box)
{
    patcherview *v = patcherview_cast(view_);
    if (!v) return false;
    // The same test as in keyPressed, but without the mapping mode exception.
    return v->unlockedinteraction || v->locked || (box && getAutoLockUnselected(box) && !box->isSelected());
}
