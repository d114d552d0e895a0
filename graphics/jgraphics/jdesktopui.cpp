// Desktop overlays: the overlay component (painting through a drawing context around
// its toolkit graphics, the owner's hit test, mouse messages to the owner) and the
// fades, which tick every 33 ms and repaint at the current alpha until it reaches
// 0 (hidden) or 1.
#include <cmath>
#include <cstdlib>

#include "graphics/jgraphics/jdesktopui_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jmouse_internal.h"
#include "graphics/jgraphics/safe_number.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// About 30 ticks a second: a fade of 330 ms has some ten steps.
constexpr int kFadeTickMs = 33;
// Temporary window that ignores key presses.
constexpr int kWindowStyle =
    juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;

uint32_t toolkit_clock()
{
    return juce::Time::getMillisecondCounter();
}

// The fades read the time through this pointer, so jdesktopui_setclock can put another clock in
// its place. The ticks themselves still come from the toolkit's timer.
uint32_t (*g_clock)(void) = toolkit_clock;

bool display_available()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    // Asks for the message manager without making one, since a mere test should not start the
    // toolkit. The desktop is looked at only after the thread has proved to be the message thread.
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return false;
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// The owner's method for the message and the object that answers it, or null.
method owner_method(object *owner, const char *message, object **target)
{
    // The owner is checked on each message because it may no longer be a usable object. A method
    // equal to nullfn counts as none.
    if (!owner || object_isnogood(owner)) return nullptr;
    symbol *s = gensym(message);
    method fn = object_method_direct_getmethod(owner, s);
    if (!fn || fn == reinterpret_cast<method>(nullfn)) return nullptr;
    *target = static_cast<object *>(object_method_direct_getobject(owner, s));
    return *target ? fn : nullptr;
}

using MouseFn = void (*)(object *, t_jdesktopui *, pt, long);
using WheelFn = void (*)(object *, t_jdesktopui *, pt, long, double, double);

// The position is relative to the overlay's top left corner. Without an owner or a method for the
// message, the event is dropped.
void tell_mouse(t_jdesktopui *x, const char *message, const juce::MouseEvent &e)
{
    object *target = nullptr;
    if (method fn = owner_method(x->owner, message, &target)) {
        const pt where{static_cast<double>(e.x), static_cast<double>(e.y)};
        reinterpret_cast<MouseFn>(fn)(target, x, where, ruv_modifiers_from_juce_modifier_keys(e.mods, 0));
    }
}

// Whole screen pixels; numbers no screen has become 0.
int pixel(double v)
{
    v = ruv_jgraphics::safe_number(v);
    // The bound comes before the cast, because a double outside the int range has no defined int
    // value: 1e9 gives 0, not a wrapped number.
    return std::abs(v) < 1e7 ? static_cast<int>(jgraphics_round(v)) : 0;
}

juce::Rectangle<int> rounded(const rect *r)
{
    return {pixel(r->x), pixel(r->y), pixel(r->width), pixel(r->height)};
}

}  // namespace

_jdesktopui::_jdesktopui(object *o, t_jdesktopui_flags f) : owner(o), flags(f)
{
    // The overlay does not promise to fill its area, so whatever lies behind it shows where the
    // owner paints nothing.
    setOpaque(false);
}

_jdesktopui::~_jdesktopui()
{
    stopTimer();
}

void _jdesktopui::paint(juce::Graphics &g)
{
    // The context lives for this one paint, and jdesktopui_get_jgraphics hands it to the owner
    // meanwhile. The field goes back to null afterwards so that no later call gets a destroyed
    // context.
    painting = jgraphics_create_internal(g, juce::AffineTransform(), getWidth(), getHeight());
    object *target = nullptr;
    if (method fn = owner_method(owner, "paint", &target)) {
        // The whole of the owner's drawing at the current alpha: an opacity set on the
        // toolkit context alone would last only until the owner's first colour.
        const bool faded = alpha < 1.0f;
        // The layer is begun and ended by the same saved answer, not by alpha read twice: the
        // owner's paint may change alpha, and a begin without its end would upset the toolkit
        // context.
        if (faded) g.beginTransparencyLayer(alpha);
        reinterpret_cast<void (*)(object *, t_jdesktopui *)>(fn)(target, this);
        if (faded) g.endTransparencyLayer();
    }
    jgraphics_destroy(painting);
    painting = nullptr;
}

bool _jdesktopui::hitTest(int px, int py)
{
    object *target = nullptr;
    method fn = owner_method(owner, "hittest", &target);
    // An owner without a hit test of its own gets the toolkit's usual answer.
    if (!fn) return juce::Component::hitTest(px, py);
    return reinterpret_cast<long (*)(object *, t_jdesktopui *, long, long)>(fn)(target, this, px, py) != 0;
}

void _jdesktopui::mouseMove(const juce::MouseEvent &e)
{
    tell_mouse(this, "mousemove", e);
}

void _jdesktopui::mouseEnter(const juce::MouseEvent &e)
{
    tell_mouse(this, "mouseenter", e);
}

void _jdesktopui::mouseExit(const juce::MouseEvent &e)
{
    tell_mouse(this, "mouseleave", e);
}

void _jdesktopui::mouseDown(const juce::MouseEvent &e)
{
    tell_mouse(this, "mousedown", e);
}

void _jdesktopui::mouseDrag(const juce::MouseEvent &e)
{
    tell_mouse(this, "mousedrag", e);
}

void _jdesktopui::mouseUp(const juce::MouseEvent &e)
{
    tell_mouse(this, "mouseup", e);
}

void _jdesktopui::mouseDoubleClick(const juce::MouseEvent &e)
{
    tell_mouse(this, "mousedoubleclick", e);
}

void _jdesktopui::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    object *target = nullptr;
    if (method fn = owner_method(owner, "mousewheel", &target)) {
        const pt where{static_cast<double>(e.x), static_cast<double>(e.y)};
        reinterpret_cast<WheelFn>(fn)(target, this, where, ruv_modifiers_from_juce_modifier_keys(e.mods, 0),
                                      wheel.deltaX, wheel.deltaY);
    }
}

void _jdesktopui::show(bool visible)
{
    if (visible) {
        // With no fade-in time the overlay is shown at once; a fade still running is stopped
        // first, or its next tick would change alpha again.
        if (fade_in_ms <= 0) {
            stopTimer();
            alpha = 1.0f;
            setVisible(true);
            return;
        }
        fading_in = true;
        long duration = fade_in_ms;
        if (!isVisible()) {
            // Alpha is set before the overlay becomes visible, so that its first paint does not
            // use the value left from the last time.
            alpha = 0.0f;
            setVisible(true);
        } else if (alpha == 1.0f) {
            return;
        } else {
            // A fade taken up halfway lasts only for the rest. At alpha 0.25 with a fade-in of 400
            // ms it gets 300 ms, and timerCallback computes 1 - 300 / 400 = 0.25 at its start, so
            // there is no jump.
            if (alpha > 0.0f && alpha < 1.0f) duration = static_cast<long>((1.0f - alpha) * fade_in_ms);
            repaint();
        }
        // The end is kept as a point in time and not as a number of steps, so late or lost ticks
        // do not make the fade longer.
        fade_end = g_clock() + static_cast<uint32_t>(duration);
        startTimer(kFadeTickMs);
        return;
    }
    // Hidden already: there is nothing to fade out.
    if (fade_out_ms <= 0 || !isVisible()) {
        stopTimer();
        setVisible(false);
        return;
    }
    fading_in = false;
    alpha = 1.0f;
    fade_end = g_clock() + static_cast<uint32_t>(fade_out_ms);
    startTimer(kFadeTickMs);
    repaint();
}

void _jdesktopui::timerCallback()
{
    // The counter wraps every 49 days: the difference stays right across the wrap.
    const auto left = static_cast<int32_t>(fade_end - g_clock());
    // Past the end, the time left counts as 0. With 50 ms left of 200, a fade-in is at 1 - 50 /
    // 200 = 0.75 and a fade-out at 0.25.
    const double remaining = left > 0 ? left : 0;
    if (fading_in)
        alpha = static_cast<float>(1.0 - remaining / static_cast<double>(fade_in_ms));
    else
        alpha = static_cast<float>(remaining / static_cast<double>(fade_out_ms));
    // A tick that comes before any of a fade-in has passed (the toolkit's first tick
    // of a timer can come at once) leaves the overlay shown at alpha 0.
    if (fading_in && alpha <= 0.0f) {
        // The timer keeps running here, unlike in the next branch, where alpha 0 is the end of a
        // fade-out and hides the overlay.
        alpha = 0.0f;
        repaint();
    } else if (alpha <= 0.0f) {
        alpha = 0.0f;
        setVisible(false);
        stopTimer();
    } else if (fading_in && alpha >= 1.0f) {
        alpha = 1.0f;
        repaint();
        stopTimer();
    } else {
        repaint();
    }
}

void jdesktopui_setclock(uint32_t (*clock)(void))
{
    // Null brings back the toolkit's clock. The end of a running fade was taken from the clock in
    // use when it began, so the clock should be changed between fades.
    g_clock = clock ? clock : toolkit_clock;
}

t_jdesktopui *jdesktopui_new(object *owner, t_jdesktopui_flags flags, const rect *r)
{
    // Callers must expect null: without a usable display, or off the message thread, no overlay is
    // made.
    if (!display_available()) return nullptr;
    auto *x = new _jdesktopui(owner, flags);
    if (r) x->setBounds(rounded(r));
    x->addToDesktop(kWindowStyle);
    // The overlay stays hidden until jdesktopui_setvisible, whose fade-in starts from this state.
    // The caller owns it and ends it with jdesktopui_destroy.
    x->setVisible(false);
    return x;
}

void jdesktopui_destroy(t_jdesktopui *x)
{
    delete x;
}

void jdesktopui_setvisible(t_jdesktopui *x, long way)
{
    if (x) x->show(way != 0);
}

void jdesktopui_setalwaysontop(t_jdesktopui *x, long way)
{
    if (x) x->setAlwaysOnTop(way != 0);
}

void jdesktopui_setrect(t_jdesktopui *x, const rect *r)
{
    if (x && r) x->setBounds(rounded(r));
}

void jdesktopui_getrect(t_jdesktopui *x, rect *r)
{
    // A null overlay gives an empty rectangle at (0, 0), so r never keeps old values.
    if (!r) return;
    *r = rect{0, 0, 0, 0};
    if (!x) return;
    const juce::Rectangle<int> b = x->getBounds();
    *r = rect{static_cast<double>(b.getX()), static_cast<double>(b.getY()), static_cast<double>(b.getWidth()),
              static_cast<double>(b.getHeight())};
}

void jdesktopui_setposition(t_jdesktopui *x, double left, double top)
{
    if (x) x->setTopLeftPosition(pixel(left), pixel(top));
}

void jdesktopui_setfadetimes(t_jdesktopui *x, long fade_in_ms, long fade_out_ms)
{
    if (!x) return;
    // A time of 0 or less means no fade: show then changes the visibility at once.
    x->fade_in_ms = fade_in_ms;
    x->fade_out_ms = fade_out_ms;
}

t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *x)
{
    // Not null only while paint runs, so the owner has to ask for it inside its paint method and
    // not keep it.
    return x ? x->painting : nullptr;
}

void jdesktopui_redraw(t_jdesktopui *x)
{
    if (x) x->repaint();
}

void jdesktopui_redrawrect(t_jdesktopui *x, const rect *r)
{
    // The rectangle is in the overlay's own coordinates, unlike the one for jdesktopui_setrect,
    // which places the overlay on the desktop.
    if (x && r) x->repaint(rounded(r));
}
