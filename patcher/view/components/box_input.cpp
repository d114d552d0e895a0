// How a box component hands mouse, wheel, key and focus events to its box's object
// once the canvas has had its say: box points in canvas units from the box's corner,
// the kernel's modifier flags, one press per input source under one user gesture,
// unbounded delta drags, what a contained component takes, and the keys the box
// saw go down, released newest first.
#include <algorithm>

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/usergesture.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

jbox *B(object *box)
{
    return reinterpret_cast<jbox *>(box);
}

// The function a direct call of the message reaches, and the object it runs on.
template <typename Fn>
Fn direct(object *o, symbol *message, object **receiver)
{
    method m = object_method_direct_getmethod(o, message);
    *receiver = static_cast<object *>(object_method_direct_getobject(o, message));
    return m && m != reinterpret_cast<method>(nullfn) && *receiver ? reinterpret_cast<Fn>(m) : nullptr;
}

using MouseMethod = long (*)(object *, object *, double, double, long);

// The user gesture a press on a box opens.
void *const kBoxGesture = reinterpret_cast<void *>(1);

// One list serves all box components, so it outlives the component that added a key; releaseKeys
// can hold a reference to it while a key message deletes the box.
std::vector<juce::KeyPress> &keys_down()
{
    static std::vector<juce::KeyPress> keys;
    return keys;
}

bool is_multitouch(object *box)
{
    return class_is_multitouch(object_class(box)) != 0;
}

int32_t source_kind(const juce::MouseInputSource &s)
{
    switch (s.getType()) {
        case juce::MouseInputSource::InputSourceType::mouse:
            return 1;
        case juce::MouseInputSource::InputSourceType::touch:
            return 2;
        default:
            return 3;
    }
}

}  // namespace

const std::vector<juce::KeyPress> &BoxComponent::getKeysDown()
{
    return keys_down();
}

// The type is part of the identity because indices are only distinct within one type: a mouse with
// index 0 and a touch with index 0 must count as two sources.
BoxComponent::Source BoxComponent::sourceOf(const juce::MouseEvent &e)
{
    return {static_cast<int>(e.source.getType()), e.source.getIndex()};
}

bool BoxComponent::sourceActive(const juce::MouseEvent &e) const
{
    return std::find(activeSources_.begin(), activeSources_.end(), sourceOf(e)) != activeSources_.end();
}

bool BoxComponent::boxWasSentMouseDownForEvent(const juce::MouseEvent &e) const
{
    return sourceActive(e);
}

// Records the source once, however often it is called. The gesture opens with the first source
// only, and not when one is already open under the same token, for example from a press on another
// box; gestureOpened_ remembers whether this component has to close it.
void BoxComponent::beginMouseDown(const juce::MouseEvent &e)
{
    if (sourceActive(e)) return;
    if (activeSources_.empty() && !usergesture_isopen(kBoxGesture)) {
        usergesture_begin(kBoxGesture);
        gestureOpened_ = true;
    }
    activeSources_.push_back(sourceOf(e));
}

// With two touches down, lifting the first leaves the gesture open and lifting the second ends it.
// A component that found the gesture already open leaves it alone. The flag is cleared before
// usergesture_end, so a nested call cannot end it twice.
void BoxComponent::endMouseDown(const juce::MouseEvent &e)
{
    auto it = std::find(activeSources_.begin(), activeSources_.end(), sourceOf(e));
    if (it != activeSources_.end()) activeSources_.erase(it);
    if (activeSources_.empty() && gestureOpened_) {
        gestureOpened_ = false;
        usergesture_end();
    }
}

void BoxComponent::getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, object *, pt *point,
                                                   long *modifiers)
{
    double cx = 0, cy = 0;
    canvas_.componentPositionToCanvas(this, e.x, e.y, cx, cy);
    double bx = 0, by = 0, bw = 0, bh = 0;
    getBoundsCanvasRelative(bx, by, bw, bh);
    if (point) {
        // The component's bounds include a margin around the box, so the corner is at bx +
        // kMargin. If that sum is 100 and the pointer is at canvas x 112, the box gets 12; a
        // pointer left of the corner gives a negative value.
        point->x = cx - (bx + kMargin);
        point->y = cy - (by + kMargin);
    }
    if (modifiers) *modifiers = ruv_modifiers_from_juce_modifier_keys(e.mods, 0);
}

// Finds the method by prefixing the plain name, so "mousedown" becomes "mt_mousedown". The event
// lives on this stack frame, so the method may use the pointer only during the call. The method's
// result is dropped and 0 returned.
long BoxComponent::sendMultitouchMouseMessage(const juce::MouseEvent &e, symbol *message)
{
    symbol *mt = S((std::string("mt_") + message->name).c_str());
    object *view = canvas_.getView();
    pt p{0, 0};
    long mods = 0;
    getMouseCoordinatesAndModifiers(e, view, &p, &mods);
    MultitouchEvent ev{};
    ev.type = source_kind(e.source);
    ev.index = e.source.getIndex();
    ev.x = p.x;
    ev.y = p.y;
    ev.modifiers = static_cast<int32_t>(mods);
    ev.pressure = e.pressure;
    ev.orientation = e.orientation;
    ev.rotation = e.rotation;
    ev.tiltx = e.tiltX;
    ev.tilty = e.tiltY;
    object *receiver = nullptr;
    if (auto fn = direct<long (*)(object *, object *, MultitouchEvent *)>(box_, mt, &receiver))
        fn(receiver, view, &ev);
    return 0;
}

long BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *message)
{
    static symbol *const down = S("mousedown"), *const drag = S("mousedrag"), *const up = S("mouseup");
    const bool multitouch = is_multitouch(box_);
    if (!multitouch) {
        const bool mine = sourceActive(e);
        // While one source holds the box, others are ignored: with a mouse button down, a touch
        // sends nothing. The next test drops a drag or release whose press never reached the box,
        // for instance one the canvas kept for itself.
        if (!activeSources_.empty() && !mine) return 0;
        if ((message == drag || message == up) && !mine) return 0;
    }
    // Registered before the object hears of the press, so the user gesture is already open while
    // its mousedown method runs.
    if (message == down) beginMouseDown(e);
    if (multitouch) {
        static const char *const touched[] = {"mouseenter", "mousemove", "mousedown",
                                              "mousedrag",  "mouseup",   "mouseleave"};
        for (const char *name : touched)
            if (message == S(name)) {
                // The object's method may delete the box, so the release is only recorded if the
                // component is still there. Messages outside this list, such as
                // "wantsunlockedinteraction", go on to the ordinary call below.
                juce::Component::SafePointer<BoxComponent> alive(this);
                sendMultitouchMouseMessage(e, message);
                if (alive && message == up) endMouseDown(e);
                return 0;
            }
    }
    object *view = canvas_.getView();
    pt p{0, 0};
    long mods = 0;
    getMouseCoordinatesAndModifiers(e, view, &p, &mods);
    // The release is recorded before the method is called because that method may delete this
    // component; after the call nothing here touches a member. The mouseup method therefore runs
    // with its source already removed.
    if (message == up) endMouseDown(e);
    object *receiver = nullptr;
    auto fn = direct<MouseMethod>(box_, message, &receiver);
    return fn ? fn(receiver, view, p.x, p.y, mods) : 0;
}

long BoxComponent::sendMouseWheelMessage(const juce::MouseEvent &e, double dx, double dy)
{
    object *view = canvas_.getView();
    pt p{0, 0};
    long mods = 0;
    getMouseCoordinatesAndModifiers(e, view, &p, &mods);
    object *receiver = nullptr;
    auto fn = direct<long (*)(object *, object *, double, double, long, double, double)>(
        box_, S("mousewheel"), &receiver);
    return fn ? fn(receiver, view, p.x, p.y, mods, dx, dy) : 0;
}

// The box itself decides which points belong to it, ports included, so a point inside the
// component's rectangle can still miss. The point goes from component to world to canvas units
// first, as jbox_hittest expects canvas coordinates.
bool BoxComponent::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y)) return false;
    const juce::Point<int> w = canvas_.getWorldComponent()->getLocalPoint(this, juce::Point<int>(x, y));
    double cx = 0, cy = 0;
    canvas_.worldToCanvas(w.x, w.y, cx, cy);
    long hit = JBOX_HIT_NOTHING, index = 0;
    const long mods = juce::ModifierKeys::currentModifiers.isAltDown() ? eAltKey : 0;
    jbox_hittest(B(box_), canvas_.getView(), mods, &hit, &index, cx, cy);
    return hit != JBOX_HIT_NOTHING;
}

void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    // Nearly every call below can run object code that deletes the box, so the pointer is tested
    // after each before a member is used again.
    juce::Component::SafePointer<BoxComponent> alive(this);
    object *view = canvas_.getView();
    const juce::MouseEvent w = e.getEventRelativeTo(canvas_.getWorldComponent());
    double cx = 0, cy = 0;
    canvas_.worldToCanvas(w.x, w.y, cx, cy);
    const long mods = ruv_modifiers_from_juce_modifier_keys(e.mods, 0);
    long hit = JBOX_HIT_NOTHING, index = 0;
    jbox_hittest(B(box_), view, mods, &hit, &index, cx, cy);

    const bool locked = canvas_.getLocked();
    bool wants = false;
    if (!locked && !canvas_.hasPendingLines()) {
        // Asked before the canvas sees the press, since the answer is passed to canvas_.mouseDown.
        // A hit on an inlet or outlet overrides a yes, which leaves ports to the canvas for
        // patching.
        wants = sendMouseMessage(e, S("wantsunlockedinteraction")) != 0;
        if (!alive) return;
        if (hit == JBOX_HIT_INLET || hit == JBOX_HIT_OUTLET) wants = false;
        if (wants) {
            canvas_.getBoxSelection().deselectAll();
            canvas_.getLineSelection().deselectAll();
            if (juce::Component *c = contained_.getComponent()) c->setWantsKeyboardFocus(true);
            canvas_.setCurrentUseBox(this);
        }
    }
    if (!canvas_.mouseDown(e, this, hit, index, true, wants)) return;
    if (!alive) return;
    // A component that already has the focus gets no focus change from the toolkit, so the gained
    // handling is run directly here.
    if (wants && hasKeyboardFocus(true)) handleFocusGained(focusChangedByMouseClick);
    if (!alive) return;

    if (locked) {
        const bool help = preferences_getlong(S("helpinlockedpatchers")) && e.mods.isAltDown();
        if ((mods & ePopupMenu) && !help) {
            // Non-zero means the object dealt with the menu, and no mousedown follows. On zero the
            // press carries on as an ordinary mousedown.
            if (sendMouseMessage(e, S("boxcontextmenu")) != 0 || !alive) return;
        }
    } else if (juce::Component *c = contained_.getComponent();
               c && (containedClicks_ || containedChildClicks_) &&
               !(e.mods.isShiftDown() && e.mods.isCommandDown())) {
        // getComponentAt skips components that do not intercept clicks, so the contained component
        // has to accept them before the search. The end of the interaction, in mouseUp or
        // handleFocusLost, switches this off again.
        c->setInterceptsMouseClicks(containedClicks_, containedChildClicks_);
        juce::Component *target = getComponentAt(e.getPosition());
        if (target && target != this) {
            // From here mouseDrag and mouseUp forward to this target. The box's object gets no
            // mousedown on this path, so its source is never recorded and no gesture opens. The
            // cursor is read before the target's mouseDown, which could delete the target.
            interactionTarget_ = target;
            const juce::MouseCursor cursor = target->getMouseCursor();
            if (wants) target->toFront(false);
            target->mouseDown(e.getEventRelativeTo(target));
            if (!alive) return;
            savedCursor_ = getMouseCursor();
            setMouseCursor(cursor);
            return;
        }
    }

    savedCursor_ = getMouseCursor();
    sendMouseMessage(e, S("mousedown"));
    // The source test matters because sendMouseMessage can refuse a press. Without it a second
    // source would start an unbounded drag whose mouseUp returns early and never switches it off.
    if (alive && B(box_)->mousedragdelta && boxWasSentMouseDownForEvent(e)) {
        juce::MouseInputSource source = e.source;
        source.enableUnboundedMouseMovement(true, false);
        lastDragPosition_ = e.getPosition();
        deltaDragScreenStart_ = e.getScreenPosition();
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!e.mouseWasDraggedSinceMouseDown()) return;
    if (juce::Component *target = interactionTarget_.getComponent()) {
        target->mouseDrag(e.getEventRelativeTo(target));
        // Fetched again because the target's own drag handler may have deleted it.
        if (juce::Component *still = interactionTarget_.getComponent())
            setMouseCursor(still->getMouseCursor());
        return;
    }
    if (!canvas_.mouseDrag(e, this)) return;
    if (!B(box_)->mousedragdelta) {
        sendMouseMessage(e, S("mousedrag"));
        return;
    }
    if (!boxWasSentMouseDownForEvent(e)) return;
    const juce::Point<int> now = e.getPosition();
    // Deltas are in component coordinates and are not converted to canvas units. A move from (10,
    // 10) to (13, 8) sends 3 and -2. The last position is stored before the send, so each step is
    // counted once; a step of zero sends nothing.
    const juce::Point<int> delta = now - lastDragPosition_;
    lastDragPosition_ = now;
    if (delta.isOrigin()) return;
    object *receiver = nullptr;
    if (auto fn =
            direct<long (*)(object *, object *, double, double, long)>(box_, S("mousedragdelta"), &receiver))
        fn(receiver, canvas_.getView(), delta.x, delta.y, ruv_modifiers_from_juce_modifier_keys(e.mods, 0));
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (juce::Component *target = interactionTarget_.getComponent()) {
        target->mouseUp(e.getEventRelativeTo(target));
        if (!alive) return;
        object *receiver = nullptr;
        auto fn = direct<long (*)(object *)>(box_, S("unlockedinteraction_continuousfocus"), &receiver);
        // Without the method, or on 0, the interaction ends with the release: clicks go back to
        // the canvas and the cursor is restored. On non-zero the target stays in use until the
        // focus is lost, and control falls to the code below, which stops after canvas_.mouseUp
        // because no mousedown was sent.
        if (!fn || fn(receiver) == 0) {
            interactionTarget_ = nullptr;
            object_attr_setlong(canvas_.getView(), S("unlockedinteraction"), 0);
            canvas_.setCurrentUseBox(nullptr);
            if (juce::Component *c = contained_.getComponent(); c && !canvas_.getLocked())
                c->setInterceptsMouseClicks(false, false);
            setMouseCursor(savedCursor_);
            canvas_.mouseUp(e, this);
            return;
        }
    }
    canvas_.mouseUp(e, this);
    if (!alive || !boxWasSentMouseDownForEvent(e)) return;
    if (B(box_)->mousedragdelta) {
        juce::MouseInputSource source = e.source;
        source.enableUnboundedMouseMovement(false, false);
        // The pointer returns to where the press began, and the mouseup is sent with the press
        // position, so the object does not see the distance travelled during the unbounded drag.
        source.setScreenPosition(deltaDragScreenStart_.toFloat());
        sendMouseMessage(e.withNewPosition(e.mouseDownPosition), S("mouseup"));
    } else {
        sendMouseMessage(e, S("mouseup"));
    }
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (canvas_.mouseDoubleClick(e, this)) sendMouseMessage(e, S("mousedoubleclick"));
}

// If the canvas lets the box have the wheel, its "mousewheel" method gets it. If not, an unlocked
// box with "mousewheeldirect" is asked whether it wants interaction, and gets the toolkit's own
// event pointers, valid only during the call. In the remaining cases the base class passes the
// wheel on to the parent.
void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    if (canvas_.mouseWheelMoveOverBox(e, wheel, this)) {
        if (zgetfn(box_, S("mousewheel"))) {
            sendMouseWheelMessage(e, wheel.deltaX, wheel.deltaY);
            return;
        }
    } else if (!canvas_.getLocked() && !canvas_.hasPendingLines() && zgetfn(box_, S("mousewheeldirect"))) {
        juce::Component::SafePointer<BoxComponent> alive(this);
        const bool wants = sendMouseMessage(e, S("wantsunlockedinteraction")) != 0;
        if (!alive) return;
        if (wants) {
            object *receiver = nullptr;
            if (auto fn =
                    direct<long (*)(object *, object *, const juce::MouseEvent *,
                                    const juce::MouseWheelDetails *)>(box_, S("mousewheeldirect"), &receiver))
                fn(receiver, canvas_.getView(), &e, &wheel);
            return;
        }
    }
    juce::Component::mouseWheelMove(e, wheel);
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    if (canvas_.mouseEnter(e, this)) sendMouseMessage(e, S("mouseenter"));
}

void BoxComponent::mouseMove(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (canvas_.mouseMove(e, this)) sendMouseMessage(e, S("mousemove"));
    if (!alive || canvas_.getLocked()) return;
    bool hover = false;
    if (!interactionTarget_) {
        const juce::MouseEvent w = e.getEventRelativeTo(canvas_.getWorldComponent());
        double cx = 0, cy = 0;
        canvas_.worldToCanvas(w.x, w.y, cx, cy);
        long hit = JBOX_HIT_NOTHING, index = 0;
        jbox_hittest(B(box_), canvas_.getView(), ruv_modifiers_from_juce_modifier_keys(e.mods, 0), &hit,
                     &index, cx, cy);
        // Holding Shift counts as hovering anywhere on the box, not just on its frame. During an
        // interaction with a contained component hover stays false.
        hover = hit == JBOX_HIT_FRAME || e.mods.isShiftDown();
    }
    // Moves arrive in quick succession, so the box is repainted only when the state flips.
    if (hover != editHover_) {
        editHover_ = hover;
        repaint();
    }
}

void BoxComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (canvas_.mouseExit(e, this)) sendMouseMessage(e, S("mouseleave"));
    if (alive && editHover_) {
        editHover_ = false;
        repaint();
    }
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType cause)
{
    // Passing true counts children too, so focus moving from one child to another still runs the
    // gained handling.
    if (hasKeyboardFocus(true))
        handleFocusGained(cause);
    else
        handleFocusLost(cause);
}

void BoxComponent::handleFocusGained(FocusChangeType cause)
{
    if (!canvas_.focusGained(cause, this)) {
        repaint();
        return;
    }
    // Set only once the canvas accepts the focus, so the object gets "focuslost" only after a gain
    // was reported to it.
    focusReported_ = true;
    object *receiver = nullptr;
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (auto fn = direct<long (*)(object *, object *)>(box_, S("focusgained"), &receiver))
        fn(receiver, canvas_.getView());
    // A text-entry box takes typing as soon as it has the focus.
    object *field = alive ? jbox_get_textfield(box_) : nullptr;
    if (field && textfield_ && !doesDisplayPatcherView() && !textfield_->isEditing() &&
        !object_attr_getchar(field, S("noactivate")) && !object_attr_getchar(field, S("editwhenunlocked")))
        beginEdit(nullptr);
}

void BoxComponent::handleFocusLost(FocusChangeType)
{
    juce::Component::SafePointer<BoxComponent> alive(this);
    // Done before the focusReported_ test, because an interaction must end even when the object
    // was never told of the focus. It undoes the same state as the end of mouseUp.
    if (interactionTarget_) {
        if (juce::Component *c = contained_.getComponent(); c && !canvas_.getLocked())
            c->setInterceptsMouseClicks(false, false);
        interactionTarget_ = nullptr;
        object_attr_setlong(canvas_.getView(), S("unlockedinteraction"), 0);
        canvas_.setCurrentUseBox(nullptr);
    }
    repaint();
    if (!focusReported_) return;
    // Cleared before the call, so a further loss triggered from inside "focuslost" is not reported
    // again.
    focusReported_ = false;
    object *receiver = nullptr;
    if (auto fn = direct<long (*)(object *, object *)>(box_, S("focuslost"), &receiver))
        fn(receiver, canvas_.getView());
}

void BoxComponent::releaseKeys(bool onlyReleased)
{
    juce::Component::SafePointer<BoxComponent> alive(this);
    auto &keys = keys_down();
    static symbol *const keyup = S("keyup");
    for (size_t i = keys.size(); i-- > 0;) {
        // A keyup method can re-enter and shorten the list. With three keys, i runs 2, 1, 0; if
        // the first call empties the list, the remaining indices are skipped instead of read past
        // the end.
        if (i >= keys.size()) continue;
        const juce::KeyPress key = keys[i];
        if (onlyReleased && key.isCurrentlyDown()) continue;
        // The key is copied and erased before it is sent, so a nested call cannot release it a
        // second time.
        keys.erase(keys.begin() + static_cast<long>(i));
        canvas_.sendKeyMessageToObject(box_, key, keyup);
        if (!alive) return;
    }
}

void BoxComponent::focusLost(FocusChangeType)
{
    // Keys still held are released too, since their real key-up would arrive after the focus has
    // gone elsewhere.
    releaseKeys(false);
}

bool BoxComponent::keyPressed(const juce::KeyPress &key)
{
    if (!canvas_.keyPressed(key, this)) return false;
    auto &keys = keys_down();
    // Auto-repeat calls this again for a held key, so it is added only once and gets one keyup. It
    // is recorded before the object answers, so a key the object declines is still released to it.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (canvas_.sendKeyMessageToObject(box_, key, S("key"))) return true;
    // An Escape the object does not take moves the focus from the box to the canvas.
    if (alive && key.getKeyCode() == juce::KeyPress::escapeKey) canvas_.grabKeyboardFocus();
    return false;
}

bool BoxComponent::keyStateChanged(bool)
{
    // The toolkit does not say which key changed, so each recorded key is checked and those still
    // down stay in the list. Returning false lets other components see the change as well.
    releaseKeys(true);
    return false;
}

bool BoxComponent::keyPressedFilter(juce::KeyPress &key)
{
    object *receiver = nullptr;
    auto fn = direct<long (*)(object *, object *, long *, long *, long *)>(box_, S("keyfilter"), &receiver);
    if (!fn) return true;
    long code = ruv_keycode_from_juce_keycode(key.getKeyCode());
    long mods = ruv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0);
    long character = ruv_character_from_juce_keypress(key);
    // The method may change the code, modifiers and character in place. The key is rebuilt from
    // them whatever the result, so the caller sees the edits even when this returns false. A box
    // without the method leaves the key untouched and returns true.
    const long r = fn(receiver, canvas_.getView(), &code, &mods, &character);
    key = juce::KeyPress(static_cast<int>(juce_keycode_from_ruv_keycode(code)),
                         juce_modifiers_from_ruv_modifiers(mods),
                         static_cast<juce::juce_wchar>(juce_textcharacter_from_ruv_character(character)));
    return r != 0;
}
