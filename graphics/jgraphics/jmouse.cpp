// The mouse pointer, the displays and the keyboard conversions. Pointer and key state
// come from the X server over a connection of our own (the toolkit only knows the
// state its windows were told about), and moving the pointer is flushed at once (a
// warp otherwise waits in the client's buffer). On Linux the toolkit's Ctrl is its
// command flag and plays the kernel's command role; Super is the kernel's control.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jmouse_internal.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "graphics/jgraphics/x11_connection.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/symbol.h"

namespace {

using X11 = RuvX11;

// Null without a display.
X11 *x11()
{
    return ruv_x11();
}

// Guards g_fake_displays, which jmonitor_set_displays writes and jmonitor_displays copies.
std::mutex g_displays_lock;
// While this holds a list, that list is the answer to every display question here. An empty list
// means "no displays"; nullopt means "ask the toolkit".
std::optional<std::vector<JMonitorDisplay>> g_fake_displays;

struct KeyEntry {
    long ruv;
    int juce;
};

// Built once, on the first call, and searched from the front in both directions, so the first
// match wins. The kernel codes run without a gap from -2 to -54; a new entry needs a code outside
// that range.
const std::vector<KeyEntry> &key_table()
{
    using K = juce::KeyPress;
    static const std::vector<KeyEntry> table = [] {
        std::vector<KeyEntry> t = {
            {-2, K::spaceKey},
            {-3, K::escapeKey},
            {-4, K::returnKey},
            {-5, K::tabKey},
            {-6, K::deleteKey},
            {-7, K::backspaceKey},
            {-8, K::insertKey},
            {-9, K::upKey},
            {-10, K::downKey},
            {-11, K::leftKey},
            {-12, K::rightKey},
            {-13, K::pageUpKey},
            {-14, K::pageDownKey},
            {-15, K::homeKey},
            {-16, K::endKey},
            {-43, K::numberPadAdd},
            {-44, K::numberPadSubtract},
            {-45, K::numberPadMultiply},
            {-46, K::numberPadDivide},
            {-47, K::numberPadSeparator},
            {-48, K::numberPadDecimalPoint},
            {-49, K::numberPadEquals},
            {-50, K::numberPadDelete},
            {-51, K::playKey},
            {-52, K::stopKey},
            {-53, K::fastForwardKey},
            {-54, K::rewindKey},
        };
        const int functions[16] = {K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,
                                   K::F7Key,  K::F8Key,  K::F9Key,  K::F10Key, K::F11Key, K::F12Key,
                                   K::F13Key, K::F14Key, K::F15Key, K::F16Key};
        // F1 becomes -17 and F16 becomes -32, which ends just before the number pad digits.
        for (int i = 0; i < 16; ++i) t.push_back({-17 - i, functions[i]});
        const int pad[10] = {K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3, K::numberPad4,
                             K::numberPad5, K::numberPad6, K::numberPad7, K::numberPad8, K::numberPad9};
        // Digit 0 becomes -33 and digit 9 becomes -42, just before numberPadAdd at -43.
        for (int i = 0; i < 10; ++i) t.push_back({-33 - i, pad[i]});
        return t;
    }();
    return table;
}

// Covers F1 to F12 only. F13 to F16 have key codes in the table but keep the toolkit's text
// character in ruv_character_from_juce_keypress.
bool is_function_key(int code)
{
    using K = juce::KeyPress;
    const int keys[12] = {K::F1Key, K::F2Key, K::F3Key, K::F4Key,  K::F5Key,  K::F6Key,
                          K::F7Key, K::F8Key, K::F9Key, K::F10Key, K::F11Key, K::F12Key};
    for (int k : keys)
        if (code == k) return true;
    return false;
}

void set_rect(rect *out, const juce::Rectangle<int> &r)
{
    if (!out) return;
    out->x = r.getX();
    out->y = r.getY();
    out->width = r.getWidth();
    out->height = r.getHeight();
}

// The display that holds the point, else the nearest one.
const JMonitorDisplay *display_for(const std::vector<JMonitorDisplay> &displays, double x, double y)
{
    const juce::Point<int> p{int(x), int(y)};
    // The result points into the caller's vector, so that vector must outlive it. It is null only
    // when the vector is empty.
    const JMonitorDisplay *best = nullptr;
    int distance = 0;
    for (const JMonitorDisplay &d : displays) {
        if (d.total.contains(p)) return &d;
        // Squared distance to the closest point of the display's rectangle; on a tie the earlier
        // display stays. With 1920x1080 at (0, 0) and 1280x720 at (1920, 0), the point (2000, 900)
        // is 80 pixels from the first (6400) and 180 from the second (32400), so the first is
        // chosen.
        const int away = d.total.getConstrainedPoint(p).getDistanceSquaredFrom(p);
        if (!best || away < distance) {
            best = &d;
            distance = away;
        }
    }
    return best;
}

// A method called directly with the argument types it is declared with.
template <typename Fn>
Fn direct_method(object *x, const char *name, object **receiver)
{
    // The method is cast to Fn unchecked, so Fn must match the method's real signature exactly.
    // The object to call it on is looked up separately and may differ from x, so callers must pass
    // *receiver, not x.
    symbol *s = gensym(name);
    method m = object_method_direct_getmethod(x, s);
    *receiver = static_cast<object *>(object_method_direct_getobject(x, s));
    // A lookup that yields nullfn counts as no method at all, so callers have a single null test
    // for "not supported".
    return m && m != reinterpret_cast<method>(nullfn) && *receiver ? reinterpret_cast<Fn>(m) : nullptr;
}

// The view answers the message by writing through the pointer to c. If it writes nothing, c stays
// null, and callers must test for that.
juce::Component *box_component(object *view, object *box)
{
    juce::Component *c = nullptr;
    object_method_imp(view, gensym("boxcomponent"), box, &c, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
    return c;
}

// The pair of arguments selects the target: box and view set the box's component in that view, a
// box alone sets it in every view of its patcher, and a view alone sets the view's content
// component. With both null nothing happens.
void apply_cursor(object *view, object *box, const juce::MouseCursor &cursor)
{
    if (box && view) {
        if (juce::Component *c = box_component(view, box)) c->setMouseCursor(cursor);
    } else if (box) {
        const PatcherModelHooks &model = patcher_model_hooks();
        object *patcher = model.box_patcher(box);
        for (object *v = patcher ? model.first_view(patcher) : nullptr; v; v = model.next_view(v))
            if (juce::Component *c = box_component(v, box)) c->setMouseCursor(cursor);
    } else if (view) {
        juce::Component *c = nullptr;
        object_method_imp(view, gensym("patchercontentcomponent"), &c, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
        if (c) {
            c->setMouseCursor(cursor);
            // Refreshes the pointer shown now, even when the cursor just set equals the one the
            // component already had.
            c->updateMouseCursor();
        }
    }
}

}  // namespace

// Returns false and leaves the outputs untouched when the view has no "canvastoscreen" method. sx
// and sy must not be null.
bool jmouse_canvas_to_screen(object *view, double cx, double cy, long *sx, long *sy)
{
    object *receiver = nullptr;
    auto fn =
        direct_method<void (*)(object *, long *, long *, double, double)>(view, "canvastoscreen", &receiver);
    if (!fn) return false;
    *sx = 0;
    *sy = 0;
    // Called with its declared types because the coordinates are doubles. The outputs were zeroed
    // first, so a method that writes nothing still leaves defined values.
    fn(receiver, sx, sy, cx, cy);
    return true;
}

// ---- conversions ------------------------------------------------------------------

long ruv_modifiers_from_juce_modifier_keys(juce::ModifierKeys mods, long autorepeat)
{
    const int f = mods.getRawFlags();
    long bits = 0;
    if (f & juce::ModifierKeys::ctrlModifier) bits |= eCommandKey;
    if (f & juce::ModifierKeys::shiftModifier) bits |= eShiftKey;
    if (f & kRuvSuperModifier) bits |= eControlKey;
    if (f & juce::ModifierKeys::altModifier) bits |= eAltKey;
    if (f & juce::ModifierKeys::leftButtonModifier) bits |= eLeftButton;
    if (f & juce::ModifierKeys::rightButtonModifier) bits |= eRightButton;
    if (f & juce::ModifierKeys::middleButtonModifier) bits |= eMiddleButton;
    // The popup bit is derived and comes in addition to the bits above: Super with the left button
    // gives eControlKey, eLeftButton and ePopupMenu together.
    if (f & (juce::ModifierKeys::rightButtonModifier | kRuvSuperModifier)) bits |= ePopupMenu;
    if (f & kRuvCapsLockModifier) bits |= eCapsLock;
    if (autorepeat) bits |= eAutoRepeat;
    return bits;
}

// Not an exact inverse of the conversion above: eCapsLock and eAutoRepeat are dropped, and
// ePopupMenu turns on both the right button and Super, whichever of them had caused it.
juce::ModifierKeys juce_modifiers_from_ruv_modifiers(long bits)
{
    int f = 0;
    if (bits & eCommandKey) f |= juce::ModifierKeys::ctrlModifier;
    if (bits & eShiftKey) f |= juce::ModifierKeys::shiftModifier;
    if (bits & eControlKey) f |= kRuvSuperModifier;
    if (bits & eAltKey) f |= juce::ModifierKeys::altModifier;
    if (bits & eLeftButton) f |= juce::ModifierKeys::leftButtonModifier;
    if (bits & eRightButton) f |= juce::ModifierKeys::rightButtonModifier;
    if (bits & eMiddleButton) f |= juce::ModifierKeys::middleButtonModifier;
    if (bits & ePopupMenu) f |= juce::ModifierKeys::rightButtonModifier | kRuvSuperModifier;
    return juce::ModifierKeys(f);
}

long ruv_keycode_from_juce_keycode(long keycode)
{
    // Letters are reported in lower case whatever the Shift state, so 'A' (65) becomes 'a' (97).
    // Other codes go through the table, and those without an entry come back unchanged.
    if (keycode >= 'A' && keycode <= 'Z') return keycode + ('a' - 'A');
    for (const KeyEntry &e : key_table())
        if (e.juce == keycode) return e.ruv;
    return keycode;
}

long juce_keycode_from_ruv_keycode(long keycode)
{
    // Only negative codes are looked up. Ordinary characters pass through as they are, so a lower
    // case letter is not turned back into the toolkit's upper case code.
    if (keycode < 0)
        for (const KeyEntry &e : key_table())
            if (e.ruv == keycode) return e.juce;
    return keycode;
}

long ruv_character_from_juce_keypress(juce::KeyPress key)
{
    using K = juce::KeyPress;
    const int code = key.getKeyCode();
    long c = key.getTextCharacter();
    // Keys without text of their own get fixed control codes, whatever text character the toolkit
    // reports. These come before the Ctrl case, so Ctrl with an arrow still gives the arrow's
    // code. jce_textcharacter_from_ruv_character lists the same values and must be kept in step.
    if (code == K::upKey)
        c = 30;
    else if (code == K::downKey)
        c = 31;
    else if (code == K::leftKey)
        c = 28;
    else if (code == K::rightKey)
        c = 29;
    else if (is_function_key(code))
        c = 16;
    else if (code == K::deleteKey)
        c = 127;
    else if (code == K::homeKey)
        c = 1;
    else if (code == K::endKey)
        c = 4;
    else if (code == K::pageUpKey)
        c = 11;
    else if (code == K::pageDownKey)
        c = 12;
    else if (key.getModifiers().isCtrlDown() && c > 0 && c < 32 && code > 32 && code < 127)
        // Ctrl is the command key: objects get the key's own character, not the
        // control character the toolkit makes of it.
        c = key.getModifiers().isShiftDown() ? juce::CharacterFunctions::toUpperCase(juce::juce_wchar(code))
                                             : juce::CharacterFunctions::toLowerCase(juce::juce_wchar(code));
    // Runs last and so overrides the choices above: Super makes the classic control character,
    // unless Alt is down too. For 'c' the code 99 is raised to 67 and gives 3. Codes outside 64 to
    // 95 after that step leave c alone.
    const int flags = key.getModifiers().getRawFlags();
    if ((flags & kRuvSuperModifier) && !(flags & juce::ModifierKeys::altModifier)) {
        int upper = code;
        if (upper >= 'a' && upper <= 'z') upper -= 'a' - 'A';
        if (upper >= 64 && upper <= 95) c = upper - 64;
    }
    return c;
}

long juce_textcharacter_from_ruv_character(long character)
{
    // These are the codes that ruv_character_from_juce_keypress gives to arrows, function keys,
    // delete, home, end and the page keys. They stand for keys, not text, hence 0; other control
    // characters such as tab and return pass through.
    switch (character) {
        case 1:
        case 4:
        case 11:
        case 12:
        case 16:
        case 28:
        case 29:
        case 30:
        case 31:
        case 127:
            return 0;
        default:
            return character;
    }
}

long jkeyboard_getcurrentmodifiers(void)
{
    X11 *x = x11();
    if (!x) return 0;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Only the mask is used; the other outputs are there because the call requires them. It
    // reports failure when the pointer is on another X screen, and that reads as no modifiers.
    if (!x->queryPointer(x->display, x->defaultRootWindow(x->display), &root, &child, &rx, &ry, &wx, &wy,
                         &mask))
        return 0;
    int f = 0;
    if (mask & ShiftMask) f |= juce::ModifierKeys::shiftModifier;
    if (mask & ControlMask) f |= juce::ModifierKeys::ctrlModifier;
    // X names no Alt or Super bit; Mod1 and Mod4 are their customary places.
    if (mask & Mod1Mask) f |= juce::ModifierKeys::altModifier;
    if (mask & Mod4Mask) f |= kRuvSuperModifier;
    if (mask & LockMask) f |= kRuvCapsLockModifier;
    if (mask & Button1Mask) f |= juce::ModifierKeys::leftButtonModifier;
    // X numbers the middle button 2 and the right button 3.
    if (mask & Button2Mask) f |= juce::ModifierKeys::middleButtonModifier;
    if (mask & Button3Mask) f |= juce::ModifierKeys::rightButtonModifier;
    return ruv_modifiers_from_juce_modifier_keys(juce::ModifierKeys(f), 0);
}

// ---- the pointer --------------------------------------------------------------------

namespace {

// Without a display or a successful query the answer is "not held", which lets PressEnder finish a
// press instead of polling on.
bool x_buttons_held()
{
    X11 *x = x11();
    if (!x) return false;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!x->queryPointer(x->display, x->defaultRootWindow(x->display), &root, &child, &rx, &ry, &wx, &wy,
                         &mask))
        return false;
    // Buttons 4 and 5, which X uses for the wheel, are left out.
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
}

// Ends a mouse press that the toolkit still believes in after the button has gone up. watch()
// starts a poll that compares the toolkit's button state with the X server's; once the server
// reports no button, the toolkit's flags are cleared and it is handed a mouse event without
// buttons.
class PressEnder : private juce::Timer {
public:
    static PressEnder &instance()
    {
        // Never deleted, so no timer is destroyed during static destruction, when the toolkit may
        // already be gone.
        static PressEnder *ender = new PressEnder;
        return *ender;
    }
    void watch()
    {
        // Nothing to end means no timer. A further call while polling merely restarts the 15 ms
        // interval.
        if (toolkitHolds()) startTimer(15);
    }

private:
    static bool toolkitHolds()
    {
        // The toolkit keeps button state in two places, the global modifiers and the mouse
        // source's own; a press counts as held while either says so.
        return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ||
               juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers().isAnyMouseButtonDown();
    }
    void timerCallback() override
    {
        // The release arrived the normal way in the meantime, so no event must be made up.
        if (!toolkitHolds()) {
            stopTimer();
            return;
        }
        if (x_buttons_held()) return;
        // Stopped before the event goes out, so that a handler that calls watch() again starts a
        // fresh poll that is not cancelled here.
        stopTimer();
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        // Cleared before the event is sent, since the event carries these modifiers: their lack of
        // buttons is what tells the toolkit that the press is over.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        // With no component under the mouse, or one without a peer, no event is sent and only the
        // global flags have changed.
        juce::Component *under = source.getComponentUnderMouse();
        if (juce::ComponentPeer *peer = under ? under->getPeer() : nullptr)
            peer->handleMouseEvent(
                juce::MouseInputSource::InputSourceType::mouse,
                peer->globalToLocal(source.getScreenPosition()), juce::ModifierKeys::currentModifiers,
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                juce::Time::currentTimeMillis());
    }
};

}  // namespace

// Returns at once; the press is ended later, from the timer.
void jmouse_end_press_once_released(void)
{
    PressEnder::instance().watch();
}

void jmouse_getposition_global(long *x, long *y)
{
    // Stays at (0, 0) without a display or when the query fails, so callers cannot tell that from
    // a pointer in the corner. Either output may be null.
    long px = 0, py = 0;
    if (X11 *xs = x11()) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (xs->queryPointer(xs->display, xs->defaultRootWindow(xs->display), &root, &child, &rx, &ry, &wx,
                             &wy, &mask)) {
            px = rx;
            py = ry;
        }
    }
    if (x) *x = px;
    if (y) *y = py;
}

void jmouse_setposition_global(double x, double y)
{
    X11 *xs = x11();
    // Infinite and NaN values must be stopped here, because converting them to int is undefined.
    if (!xs || !std::isfinite(x) || !std::isfinite(y)) return;
    // Rounds toward zero: 10.9 becomes 10 and -3.7 becomes -3.
    const int px = int(std::trunc(x)), py = int(std::trunc(y));
    // A move the toolkit queued (putting the pointer back after a drag in delta mode,
    // say) must not land after this one.
    ruv_x11_toolkit_sync();
    // With None as the source window the move is unconditional, and with the root as destination
    // the coordinates are absolute.
    xs->warpPointer(xs->display, None, xs->defaultRootWindow(xs->display), 0, 0, 0, 0, px, py);
    xs->flush(xs->display);
}

void jmouse_setposition_view(object *patcherview, double cx, double cy)
{
    if (!patcherview) return;
    long sx = 0, sy = 0;
    // A view that cannot convert the point leaves the pointer where it is.
    if (jmouse_canvas_to_screen(patcherview, cx, cy, &sx, &sy))
        jmouse_setposition_global(double(sx), double(sy));
}

void jmouse_setposition_box(object *patcherview, object *box, double bx, double by)
{
    if (!patcherview || !box) return;
    rect r{};
    // The box's rectangle is asked for in this particular view. Its corner plus the offset is a
    // canvas point: a box at (100, 50) with offset (5, 5) gives (105, 55).
    if (patcher_model_hooks().box_rect_for_view(box, patcherview, &r) != RUV_ERR_NONE) return;
    jmouse_setposition_view(patcherview, r.x + bx, r.y + by);
}

void jmouse_setcursor(object *patcherview, object *box, long type)
{
    using C = juce::MouseCursor;
    // Out-of-range types fall back to the arrow, which also keeps the cast below within the
    // toolkit's enumeration.
    if (type < 0 || type > 18) type = JMOUSE_CURSOR_ARROW;
    // The toolkit's list begins with "use the parent's cursor" at 0, which has no type here, so
    // everything is shifted by one: type 0 is its hidden cursor (1) and type 18 its last standard
    // one (19).
    apply_cursor(patcherview, box, C(static_cast<C::StandardCursorType>(type + 1)));
}

void jmouse_setcursor_surface(object *patcherview, object *box, t_jsurface *surface, long xHotSpot,
                              long yHotSpot)
{
    // A surface around borrowed graphics has no image, so it leaves the current cursor in place.
    if (!surface || !surface->image.isValid()) return;
    apply_cursor(patcherview, box, juce::MouseCursor(surface->image, int(xHotSpot), int(yHotSpot)));
}

// ---- displays -------------------------------------------------------------------------

std::optional<juce::Rectangle<int>> jmonitor_x_workarea(void)
{
    X11 *x = x11();
    if (!x) return std::nullopt;
    const Window root = x->defaultRootWindow(x->display);
    auto cardinals = [&](const char *name, long count, std::vector<long> &out) {
        // True asks only for an atom that already exists. None then means that no client has ever
        // used the name, so there is nothing to read.
        const Atom atom = x->internAtom(x->display, name, True);
        if (atom == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const int status = x->getWindowProperty(x->display, root, atom, 0, count, False, XA_CARDINAL, &type,
                                                &format, &items, &after, &data);
        const bool ok = status == Success && type == XA_CARDINAL && format == 32 && data;
        if (ok) {
            // Xlib hands out format 32 data as an array of C longs, even where a long has 64 bits,
            // so the values must not be read as 32-bit integers.
            const long *values = reinterpret_cast<const long *>(data);
            out.assign(values, values + items);
        }
        // The buffer belongs to Xlib and is released even when its type or format was refused.
        if (data) x->free(data);
        return ok;
    };
    std::vector<long> desktop, areas;
    long current = 0;
    if (cardinals("_NET_CURRENT_DESKTOP", 1, desktop) && !desktop.empty()) current = desktop[0];
    // The property holds x, y, width and height for each desktop in turn, so reading up to the
    // current one takes 4 * (current + 1) values.
    if (!cardinals("_NET_WORKAREA", 4 * (current + 1), areas) || long(areas.size()) < 4) return std::nullopt;
    // Desktop 2 asks for 12 values and starts at index 8. If the window manager supplied fewer,
    // the first desktop's area is used.
    const size_t at = size_t(long(areas.size()) >= 4 * (current + 1) ? 4 * current : 0);
    return juce::Rectangle<int>(int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3]));
}

std::vector<JMonitorDisplay> jmonitor_displays(void)
{
    {
        // Held only for the copy, so the toolkit and X calls below run without the lock.
        std::lock_guard<std::mutex> hold(g_displays_lock);
        if (g_fake_displays) return *g_fake_displays;
    }
    std::vector<JMonitorDisplay> out;
    // Looks for the message manager without creating one, so a query made before the toolkit is up
    // returns an empty list and has no side effect.
    if (!x11() || !juce::MessageManager::getInstanceWithoutCreating()) return out;
    const std::optional<juce::Rectangle<int>> work = jmonitor_x_workarea();
    for (const juce::Displays::Display &d : juce::Desktop::getInstance().getDisplays().displays) {
        JMonitorDisplay m;
        m.total = d.totalArea;
        m.work = d.userArea;
        m.scale = d.scale;
        // The toolkit reports whole areas as work areas; the window manager knows better.
        if (work) {
            // The window manager gives one area for the whole desktop, so each display takes its
            // share. With two 1920x1080 displays side by side and an area of 3840x1053 at (0, 27),
            // the second gets 1920x1053 at (1920, 27). A display outside the area keeps the
            // toolkit's value.
            const juce::Rectangle<int> inside = m.total.getIntersection(*work);
            if (!inside.isEmpty()) m.work = inside;
        }
        out.push_back(m);
    }
    return out;
}

// Replaces the list for all later queries; nullopt brings back the real displays.
void jmonitor_set_displays(std::optional<std::vector<JMonitorDisplay>> displays)
{
    std::lock_guard<std::mutex> hold(g_displays_lock);
    g_fake_displays = std::move(displays);
}

long jmonitor_getnumdisplays(void)
{
    return long(jmonitor_displays().size());
}

void jmonitor_getdisplayrect(long workarea, long displayindex, rect *r)
{
    if (!r) return;
    const std::vector<JMonitorDisplay> displays = jmonitor_displays();
    // The list is built anew on each call, so an index from an earlier count may no longer exist.
    // Such an index gives an all-zero rectangle.
    if (displayindex < 0 || displayindex >= long(displays.size())) {
        set_rect(r, {});
        return;
    }
    const JMonitorDisplay &d = displays[size_t(displayindex)];
    set_rect(r, workarea ? d.work : d.total);
}

void jmonitor_getdisplayrect_foralldisplays(long workarea, rect *r)
{
    if (!r) return;
    juce::Rectangle<int> all;
    bool first = true;
    for (const JMonitorDisplay &d : jmonitor_displays()) {
        const juce::Rectangle<int> a = workarea ? d.work : d.total;
        // The first area is taken as it is, so the empty starting rectangle has no part in the
        // result. The union is a bounding box and can include places on no display: 1920x1080 at
        // (0, 0) with 1280x720 at (1920, 0) gives 3200x1080.
        all = first ? a : all.getUnion(a);
        first = false;
    }
    set_rect(r, all);
}

void jmonitor_getdisplayrect_forpoint(long workarea, rect *r, double x, double y)
{
    if (!r) return;
    // Kept in a named variable because display_for returns a pointer into it.
    const std::vector<JMonitorDisplay> displays = jmonitor_displays();
    const JMonitorDisplay *d = display_for(displays, x, y);
    // A point off every display still gets the nearest one's area; the zero rectangle appears only
    // when there are no displays.
    set_rect(r, d ? (workarea ? d->work : d->total) : juce::Rectangle<int>());
}

double jmonitor_getdisplayscalefactor(long displayindex)
{
    const std::vector<JMonitorDisplay> displays = jmonitor_displays();
    // An unknown index gives 1.0 rather than 0, so callers can multiply or divide by the result.
    if (displayindex < 0 || displayindex >= long(displays.size())) return 1.0;
    return displays[size_t(displayindex)].scale;
}

double jmonitor_getdisplayscalefactor_forpoint(double x, double y)
{
    const std::vector<JMonitorDisplay> displays = jmonitor_displays();
    const JMonitorDisplay *d = display_for(displays, x, y);
    return d ? d->scale : 1.0;
}
