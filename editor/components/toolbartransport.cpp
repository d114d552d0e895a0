// The transport control: its object (transport, beat clock, repaint request) and the
// beat ring it paints.
#include "editor/components/toolbartransport.h"

#include <cmath>

#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace toolbarcontrol;

namespace {

// Draws a beat ring with a play or pause icon, and keeps it in step with a transport through a
// clock that rearms itself for the next beat. The object holds the transport, the clock and the
// repaint request; the component reads state, beat and time signature by sending messages to that
// object. Creating the component while the transport runs, or a "start" notification, sets off the
// first tick. Ticks then follow one another until one finds the transport stopped.
constexpr float kRadius = 9.5f, kRingWidth = 3.5f, kDividerWidth = 1.5f, kDividerLength = 24.0f;
constexpr double kTwoPi = 6.283185307179586;

ruvclass *g_class = nullptr;

t_toolbartransport *transport_of(object *o)
{
    return o && g_class && object_class(o) == g_class ? reinterpret_cast<t_toolbartransport *>(o) : nullptr;
}

void repaint_component(t_toolbartransport *x)
{
    if (x->c.component) x->c.component->repaint();
}

void *toolbartransport_new(symbol *, long argc, atom *argv)
{
    auto *x = newControl<t_toolbartransport>(g_class, argc, argv);
    if (!x) return nullptr;
    // The clock calls toolbartransport_tick with x, and the tick asks for a repaint through the
    // queue element instead of calling the component itself.
    x->clock = clock_new(x, reinterpret_cast<method>(toolbartransport_tick));
    x->repaint = qelem_new(x, reinterpret_cast<method>(repaint_component));
    if (object *patcher = activePatcher(&x->c)) {
        x->transport = itm_getfromarg(patcher, S(""));
        if (x->transport) {
            // The reference is paired with itm_dereference in the free method, and the attachment
            // brings the "start" notification. Without an active patcher the transport stays null
            // and the control shows as stopped.
            itm_reference(x->transport);
            object_attach_byptr_register(x, x->transport, S("nobox"));
        }
    }
    return x;
}

void toolbartransport_free(t_toolbartransport *x)
{
    // The clock and queue element go first, so that neither can call back into x while the rest is
    // taken down.
    if (x->clock) clock_free(x->clock);
    if (x->repaint) qelem_free(x->repaint);
    x->clock = nullptr;
    x->repaint = nullptr;
    if (x->transport) {
        // Detach before giving up the reference, while the transport is sure to exist.
        object_detach_byptr(x, x->transport);
        itm_dereference(x->transport);
        x->transport = nullptr;
    }
}

void toolbartransport_createcomponent(t_toolbartransport *x, juce::Component **out)
{
    giveComponent<ToolbarTransportComponent>(x, out);
    // A transport already running will send no "start" for this component, so the first tick is
    // set off here.
    if (x->transport && x->clock && itm_getstate(x->transport)) clock_delay(x->clock, 0);
}

void toolbartransport_notify(t_toolbartransport *x, symbol *, symbol *message, void *sender, void *)
{
    // Stopping needs no case: the pending tick repaints once and does not rearm the clock.
    if (x->transport && sender == x->transport && message == S("start") && x->clock) clock_delay(x->clock, 0);
}

void toolbartransport_getstate(t_toolbartransport *x, long *out)
{
    if (out) *out = x->transport ? itm_getstate(x->transport) : 0;
}

void toolbartransport_getnum(t_toolbartransport *x, long *out)
{
    // Without a transport *out keeps the value the caller put there, so the preset passed to ask
    // is the answer. getbeat works the same way.
    if (!out || !x->transport) return;
    long n = *out, d = 4;
    itm_gettimesignature(x->transport, &n, &d);
    *out = n;
}

void toolbartransport_getbeat(t_toolbartransport *x, long *out)
{
    if (!out || !x->transport) return;
    long bars = 0, beats = *out;
    double units = 0;
    itm_tickstobarbeatunits(x->transport, itm_getticks(x->transport), &bars, &beats, &units, 1);
    *out = beats;
}

void toolbartransport_setstate(t_toolbartransport *x, long on)
{
    if (!x->transport) return;
    if (on)
        itm_resume(x->transport);
    else
        itm_pause(x->transport);
}

long ask(object *o, const char *message, long preset)
{
    return askLong(o, S(message), preset);
}

}  // namespace

void toolbartransport_tick(object *o)
{
    t_toolbartransport *x = transport_of(o);
    if (!x) return;
    // Requested before the state is tested, so the tick that finds the transport stopped still
    // redraws the icon.
    if (x->repaint) qelem_set(x->repaint);
    if (!x->transport || !itm_getstate(x->transport) || !x->clock) return;
    const double t = itm_getticks(x->transport);
    double beat = 0;
    // Converts 0 bars, 1 beat and 0 units, which gives the length of a beat in ticks.
    itm_barbeatunitstoticks(x->transport, 0, 1, 0, &beat, 0);
    // Written this way round to reject NaN as well as zero, either of which would spoil the
    // division below.
    if (!(beat > 0)) return;
    // Ticks left until the next beat, more than 0 and at most one beat. With a beat of 480 and t
    // 1000 it is 3 * 480 - 1000 = 440; exactly on a beat, at 960, it is a full 480.
    const double next = (std::floor(t / beat) + 1.0) * beat - t;
    clock_delay(x->clock, static_cast<long>(itm_tickstoms(x->transport, next)));
}

// ---- the component --------------------------------------------------------------------------

bool ToolbarTransportComponent::isPlaying() const
{
    return ask(getOwner(), "getstate", 0) != 0;
}

long ToolbarTransportComponent::getTimeSigNumerator() const
{
    return ask(getOwner(), "getnum", 0);
}

long ToolbarTransportComponent::currentBeat() const
{
    return ask(getOwner(), "getbeat", 0);
}

juce::Point<float> ToolbarTransportComponent::getIconOrigin() const
{
    // Top left of a 19 by 19 square centred in the component, to which both icon paths are
    // relative.
    return {static_cast<float>(getWidth()) * 0.5f - 9.5f, static_cast<float>(getHeight()) * 0.5f - 9.5f};
}

void ToolbarTransportComponent::getArcPath(double from, double to, juce::Path &p) const
{
    // Angles run clockwise from the top, which the divider lines in paint must match.
    p.addCentredArc(static_cast<float>(getWidth()) * 0.5f, static_cast<float>(getHeight()) * 0.5f, kRadius,
                    kRadius, 0.0f, static_cast<float>(from), static_cast<float>(to), true);
}

void ToolbarTransportComponent::getPlayButtonPath(juce::Path &p) const
{
    const juce::Point<float> o = getIconOrigin();
    p.addTriangle(o.x + 7.0f, o.y + 5.5f, o.x + 14.0f, o.y + 9.5f, o.x + 7.0f, o.y + 13.5f);
}

void ToolbarTransportComponent::getPauseButtonPath(juce::Path &p) const
{
    const juce::Point<float> o = getIconOrigin();
    // The bars span 5.5 to 8 and 11 to 13.5, so they are symmetric about the centre at 9.5.
    p.addRectangle(o.x + 5.5f, o.y + 5.5f, 2.5f, 8.0f);
    p.addRectangle(o.x + 11.0f, o.y + 5.5f, 2.5f, 8.0f);
}

void ToolbarTransportComponent::paint(juce::Graphics &g)
{
    juce::Colour ring = juce::Colours::grey, divider = juce::Colours::white, on = juce::Colours::black,
                 symbol = juce::Colours::black;
    getDisabledColor(ring);
    getBackgroundColor(divider);
    getEnabledColors(on, symbol);
    // Read once, so the arc and the dividers use the same beat count.
    const long n = getTimeSigNumerator();
    const bool playing = isPlaying();
    const juce::PathStrokeType stroke(kRingWidth);
    juce::Path circle;
    getArcPath(0.0, kTwoPi, circle);
    g.setColour(ring);
    g.strokePath(circle, stroke);
    if (playing && n > 0) {
        const long c = currentBeat();
        juce::Path arc;
        // Beats count from 1, so beat c covers the slice from c - 1 to c. In 4/4, beat 2 runs from
        // a quarter turn to a half turn, the lower right of the ring.
        getArcPath(static_cast<double>(c - 1) * kTwoPi / static_cast<double>(n),
                   static_cast<double>(c) * kTwoPi / static_cast<double>(n), arc);
        g.setColour(symbol);
        g.strokePath(arc, stroke);
    }
    if (n > 0) {
        const float cx = static_cast<float>(getWidth()) * 0.5f, cy = static_cast<float>(getHeight()) * 0.5f;
        // The dividers take the background colour and go over the ring and arc, which makes them
        // look like gaps. Their length of 24 passes the ring's outer edge at 11.25.
        g.setColour(divider);
        for (long i = 0; i < n; ++i) {
            const double theta = static_cast<double>(i) * kTwoPi / static_cast<double>(n);
            g.drawLine(cx, cy, cx + kDividerLength * static_cast<float>(std::sin(theta)),
                       cy - kDividerLength * static_cast<float>(std::cos(theta)), kDividerWidth);
        }
    }
    juce::Path middle;
    if (playing)
        getPauseButtonPath(middle);
    else
        getPlayButtonPath(middle);
    // Filled last, since the dividers all start at the centre and would otherwise cut through the
    // icon.
    g.setColour(symbol);
    g.fillPath(middle);
}

void ToolbarTransportComponent::mouseDown(const juce::MouseEvent &e)
{
    if (checkEditClick(e) || e.mods.isAltDown()) return;
    object *o = getOwner();
    if (!o || object_isnogood(o)) return;
    // Sends the opposite of the current state, packed into a pointer-sized argument that setstate
    // takes as a long.
    object_method(o, S("setstate"), reinterpret_cast<void *>(static_cast<intptr_t>(isPlaying() ? 0 : 1)));
    // Pausing brings no notification that this control acts on, so the icon is refreshed here.
    repaint();
}

void toolbartransport_initclass()
{
    ruvclass *c = makeClass("toolbartransport", reinterpret_cast<method>(toolbartransport_new),
                            reinterpret_cast<method>(toolbartransport_free), sizeof(t_toolbartransport),
                            reinterpret_cast<method>(toolbartransport_notify),
                            reinterpret_cast<method>(toolbartransport_createcomponent));
    if (!c) return;
    // These names are the ones the component sends to its owner, so both sides must change
    // together.
    class_addmethod(c, reinterpret_cast<method>(toolbartransport_getstate), "getstate", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(toolbartransport_getnum), "getnum", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(toolbartransport_getbeat), "getbeat", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(toolbartransport_setstate), "setstate", atomtype_cant, 0);
    g_class = registerClass(c);
}
