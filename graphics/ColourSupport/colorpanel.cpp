// The one colour panel and its proxies: attaching and releasing clients, forwarding
// the desktop panel's changes to the attached client as transactions that the mouse
// button closes, colouring the front patcher's selection when no client is attached,
// and following the canvas's selection while the panel is shown for no one.
#include "ruv/colorpanel.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <vector>

#include "graphics/ColourSupport/colour_support_internal.h"
#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// Goes by way of void (*)(void), the function type that compilers' cast warnings accept as
// matching any other.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

class ColorPanelMouseTrackTimer;

// The client is attached to this object and so receives what panel_notify sends. The color field
// holds the last colour handed in by calling code; a colour the user picks goes through
// colorpanel_colorchanged, which doesn't store it. The timer is made at the first tracked change
// and then reused until colorpanel_free.
struct t_colorpanel {
    object ob;
    void *obex;
    object *client;
    jrgba color;
    char shown;
    char tracking;
    ColorPanelMouseTrackTimer *timer;
};

ruvclass *g_panel_class = nullptr;
ruvclass *g_proxy_class = nullptr;
t_colorpanel *s_colorpanel_instance = nullptr;
colorpanel_selectioncolor_fn g_selection_query = nullptr;

struct Syms {
    symbol *colorchanged, *paneldetaching, *panelattaching, *colormouseup, *free_, *notify;
};

// Interned once, so the notify methods can tell messages apart by comparing pointers.
const Syms &syms()
{
    static const Syms s{S("colorchanged"), S("paneldetaching"), S("panelattaching"),
                        S("colormouseup"), S("free"),           S("notify")};
    return s;
}

void panel_notify(t_colorpanel *x, symbol *message, void *data)
{
    object_notify(x, message, data);
}

// Polls the mouse button, because the end of a drag in the desktop panel is learnt here only by
// looking. It holds a bare pointer to the panel, so the panel has to delete it before going away.
class ColorPanelMouseTrackTimer final : public juce::Timer {
public:
    explicit ColorPanelMouseTrackTimer(t_colorpanel *panel) : panel_(panel) {}
    void arm() { armed_ = true; }
    void timerCallback() override
    {
        // Disarming before the notification gives one colormouseup per arm(): with the button held
        // for 450 ms, the ticks at 100 to 400 ms do nothing and the one at 500 ms reports. Later
        // ticks stay silent until the next arm().
        if (armed_ && !IsLeftMouseButtonDown()) {
            armed_ = false;
            panel_notify(panel_, syms().colormouseup, nullptr);
        }
    }

private:
    t_colorpanel *panel_;
    bool armed_ = false;
};

// Stops the ticking but keeps the timer object, which colorpanel_startmousetracktimer starts
// again.
void stop_tracking(t_colorpanel *x)
{
    if (x->tracking && x->timer) x->timer->stopTimer();
    x->tracking = 0;
}

// The order matters: paneldetaching goes out while the client is still attached, since that is how
// a proxy learns to close its open transaction. Only then is the link cut and the field cleared.
void detach_client(t_colorpanel *x)
{
    object *client = x->client;
    if (!client) return;
    panel_notify(x, syms().paneldetaching, nullptr);
    object_detach_byptr(client, x);
    x->client = nullptr;
}

// ---- the panel object ----

void *colorpanel_new()
{
    auto *x = static_cast<t_colorpanel *>(object_alloc(g_panel_class));
    if (!x) return nullptr;
    x->client = nullptr;
    x->color = {0, 0, 0, 1};
    x->shown = 0;
    x->tracking = 0;
    x->timer = nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    return x;
}

void colorpanel_free(t_colorpanel *x)
{
    delete x->timer;
    x->timer = nullptr;
}

// The attribute a selected object takes a colour in.
symbol *colour_attribute_of(object *o)
{
    // Three steps: the name the object gives in colorattrname, else "color", and if the object has
    // no attribute of that name, the one its style map gives for "color". The result may still
    // name an attribute the object lacks.
    symbol *name = nullptr;
    if (object_attr_get(o, S("colorattrname"))) name = object_attr_getsym(o, S("colorattrname"));
    if (!name || name == S("")) name = S("color");
    if (!object_attr_get(o, name)) {
        symbol *mapped = object_attr_attrname_forstylemap(o, S("color"));
        if (mapped && mapped != S("")) name = mapped;
    }
    return name;
}

// Copies out the non-null object atoms and frees the array that the attribute call allocated. The
// objects themselves are only referred to, and a failed read gives an empty vector.
std::vector<atom> object_atoms_of(object *view, symbol *attr)
{
    std::vector<atom> out;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(view, attr, &ac, &av) == RUV_ERR_NONE && av) {
        for (long i = 0; i < ac; ++i)
            if (atom_gettype(av + i) == atomtype_obj && atom_getobj(av + i)) out.push_back(av[i]);
    }
    if (av) sysmem_freeptr(av);
    return out;
}

// Acts only when the top non-floating window is a jwind owned by a patcherview; with any other
// window in front the colour is dropped. Boxes and lines are coloured in a single
// view_setattributes call.
void colour_the_selection(const jrgba *c)
{
    object *wind = desktop_topnonfloatingwindow();
    if (!wind || object_isnogood(wind) || object_classname(wind) != S("jwind")) return;
    auto *view = static_cast<object *>(object_method(wind, S("getowner")));
    if (!view || object_isnogood(view) || object_classname(view) != S("patcherview")) return;
    std::vector<atom> targets = object_atoms_of(view, S("selectedboxes"));
    const std::vector<atom> lines = object_atoms_of(view, S("selectedlines"));
    targets.insert(targets.end(), lines.begin(), lines.end());
    if (targets.empty()) return;
    // Runs parallel to targets: names[i] is the attribute to set on targets[i], as each object may
    // keep its colour under a different name.
    std::vector<symbol *> names;
    for (atom &a : targets) names.push_back(colour_attribute_of(static_cast<object *>(atom_getobj(&a))));
    atom values[4];
    atom_setfloat(values, c->red);
    atom_setfloat(values + 1, c->green);
    atom_setfloat(values + 2, c->blue);
    atom_setfloat(values + 3, c->alpha);
    patcher_model_hooks().view_setattributes(view, static_cast<long>(targets.size()), targets.data(),
                                             names.data(), 4, values);
}

// An attached client takes the change whole; the selection is coloured only when there is none, so
// one pick never does both.
void colorpanel_colorchanged(t_colorpanel *x, jrgba *c)
{
    if (!c) return;
    if (x->client) {
        panel_notify(x, syms().colorchanged, c);
        return;
    }
    colour_the_selection(c);
}

// The shown test makes a repeated close harmless. The desktop panel is unhooked first, then
// polling stops, and the client is told last, so its paneldetaching ends any transaction still
// open.
void colorpanel_panelclosing(t_colorpanel *x)
{
    if (!x->shown) return;
    desktop_colorpanel_init(nullptr);
    stop_tracking(x);
    detach_client(x);
    x->shown = 0;
}

ruv_err colorpanel_notify_method(t_colorpanel *x, symbol *, symbol *message, void *, void *)
{
    if (message == syms().free_) colorpanel_panelclosing(x);
    return RUV_ERR_NONE;
}

// ---- the proxy ----

}  // namespace

// The state field is 1 when the next colour starts a transaction, 2 while one is open and 3 once
// it has ended. The owner pointer is passed back to the callback untouched.
struct _colorproxy {
    object ob;
    void *obex;
    colorproxy_callback callback;
    void *owner;
    long state;
};

namespace {

void call(t_colorproxy *x, long kind, const jrgba *c)
{
    if (x->callback) x->callback(x->owner, kind, c);
}

// Turns panel notifications into callback calls. Traced from state 3: a colour resets it to 1, the
// callback gets kind 1, polling starts and the state becomes 2; further colours arrive as kind 2;
// the button's release sends COLORPROXY_END and leaves 3.
ruv_err colorproxy_notify(t_colorproxy *x, symbol *, symbol *message, void *, void *data)
{
    const Syms &s = syms();
    if (message == s.panelattaching) {
        x->state = 1;
    } else if (message == s.colorchanged) {
        if (x->state > 2) x->state = 1;
        call(x, x->state, static_cast<const jrgba *>(data));
        if (x->state == 1) {
            colorpanel_startmousetracktimer(reinterpret_cast<object *>(s_colorpanel_instance));
            x->state = 2;
        }
    } else if (message == s.paneldetaching) {
        // A client detached in mid-drag gets its end before the detached call, so a transaction it
        // opened is closed.
        if (x->state == 2) {
            call(x, COLORPROXY_END, nullptr);
            x->state = 3;
        }
        call(x, COLORPROXY_DETACHED, nullptr);
    } else if (message == s.colormouseup) {
        if (x->state <= 2) {
            call(x, COLORPROXY_END, nullptr);
            x->state = 3;
        }
    }
    return RUV_ERR_NONE;
}

// A null colour means release. If this proxy is the client, the detaching still runs the callback,
// so the owner must be alive when its proxy is freed.
void colorproxy_free(t_colorproxy *x)
{
    colorpanel_enable(reinterpret_cast<object *>(x), nullptr, 0);
}

void colorproxy_enable_method(t_colorproxy *x, jrgba *c, long show)
{
    colorproxy_enable(x, c, show);
}

}  // namespace

object *colorpanel_instance(void)
{
    return reinterpret_cast<object *>(s_colorpanel_instance);
}

object *colorpanel_getclient(void)
{
    return s_colorpanel_instance ? s_colorpanel_instance->client : nullptr;
}

// With a colour, makes client the panel's client and passes the colour on; with a null colour,
// releases client. Passing the current client again only updates the colour, with no detaching or
// attaching messages. A null client with a colour leaves the panel serving the selection.
void colorpanel_enable(object *client, const jrgba *color, long show)
{
    t_colorpanel *x = s_colorpanel_instance;
    if (!x) return;
    if (color) {
        if (client != x->client) {
            detach_client(x);
            if (client) {
                object_attach_byptr(client, x);
                // Attached and recorded before panelattaching is sent, or the new client would
                // miss it.
                x->client = client;
                panel_notify(x, syms().panelattaching, nullptr);
            }
        }
        x->color = *color;
        const double rgba[4] = {color->red, color->green, color->blue, color->alpha};
        if (!show) {
            desktop_colorpanel_setcolor(rgba);
            return;
        }
        // The panel object is registered before the window is shown.
        desktop_colorpanel_init(reinterpret_cast<object *>(x));
        desktop_colorpanel_show(rgba, 1);
        x->shown = 1;
        return;
    }
    stop_tracking(x);
    // A caller that isn't the current client can't detach another's.
    if (x->client && x->client == client) detach_client(x);
}

// Called by a proxy at the first colour of each transaction. Arming comes before the start, so the
// first tick, 100 ms later, already looks at the button.
void colorpanel_startmousetracktimer(object *panel)
{
    auto *x = reinterpret_cast<t_colorpanel *>(panel);
    if (!x) return;
    if (!x->timer) x->timer = new ColorPanelMouseTrackTimer(x);
    x->timer->arm();
    x->timer->startTimer(100);
    x->tracking = 1;
}

void colorpanel_setselectioncolorquery(colorpanel_selectioncolor_fn fn)
{
    g_selection_query = fn;
}

// Does nothing while a client is attached, as the panel then shows that client's colour and not
// the selection's.
void colorpanel_notify_selection_changed(void *canvas)
{
    t_colorpanel *x = s_colorpanel_instance;
    if (!x || !x->shown || x->client || !g_selection_query || !canvas) return;
    jrgba c{};
    if (!g_selection_query(canvas, &c)) return;
    x->color = c;
    const double rgba[4] = {c.red, c.green, c.blue, c.alpha};
    desktop_colorpanel_setcolor(rgba);
}

t_colorproxy *colorproxy_new(colorproxy_callback callback, void *owner)
{
    if (!g_proxy_class) return nullptr;
    auto *x = static_cast<t_colorproxy *>(object_alloc(g_proxy_class));
    if (!x) return nullptr;
    x->callback = callback;
    x->owner = owner;
    x->state = 1;
    return x;
}

// While dialogs are suppressed this drops releases as well as requests to show; colorproxy_free
// calls colorpanel_enable directly and so isn't held back.
void colorproxy_enable(t_colorproxy *proxy, const jrgba *color, long show)
{
    if (!proxy || dialog_getsuppress()) return;
    colorpanel_enable(reinterpret_cast<object *>(proxy), color, show);
}

// Ignored unless this proxy is the current client, so an idle proxy can't change the colour
// another one is editing.
void colorproxy_setcolor(t_colorproxy *proxy, const jrgba *color)
{
    t_colorpanel *x = s_colorpanel_instance;
    if (!x || !proxy || !color || x->client != reinterpret_cast<object *>(proxy)) return;
    x->color = *color;
    const double rgba[4] = {color->red, color->green, color->blue, color->alpha};
    desktop_colorpanel_setcolor(rgba);
}

long colorproxy_getstate(t_colorproxy *proxy)
{
    return proxy ? proxy->state : 0;
}

// Constant-initialised, so the editor may fill it in during static initialisation, in whatever
// order that runs.
ColorPanelHooks &colorpanel_hooks()
{
    static constinit ColorPanelHooks hooks{};
    return hooks;
}

// Guarded by g_panel_class, so a second call returns at once. The chooser hook is read only here:
// it has to be filled in beforehand to take effect.
void colorpanel_initclass(void)
{
    if (g_panel_class) return;
    ruvclass *c =
        class_new("colorpanel", M(colorpanel_new), M(colorpanel_free), sizeof(t_colorpanel), nullptr, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(t_colorpanel, obex));
    class_addmethod(c, M(colorpanel_colorchanged), "colorchanged", atomtype_cant, 0);
    class_addmethod(c, M(colorpanel_panelclosing), "panelclosing", 0);
    class_addmethod(c, M(colorpanel_notify_method), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_panel_class = c;

    ruvclass *p = class_new("colorproxy", nullptr, M(colorproxy_free), sizeof(t_colorproxy), nullptr, 0);
    if (p) {
        class_obexoffset_set(p, offsetof(t_colorproxy, obex));
        class_addmethod(p, M(colorproxy_notify), "notify", atomtype_cant, 0);
        class_addmethod(p, M(colorproxy_enable_method), "enable", atomtype_cant, 0);
        class_register(S("nobox"), p);
        g_proxy_class = p;
    }
    // The panel's colour chooser box, made when the panel first shows it.
    if (auto make = colorpanel_hooks().colorselector_initclass)
        class_register_deferred(S("box"), S("colorselector"), make);
    // Needs g_panel_class set, since colorpanel_new allocates from it.
    s_colorpanel_instance = static_cast<t_colorpanel *>(colorpanel_new());
    (void)syms();
    quittask_install([](void *) { swatches_shutdown(); }, nullptr);
}
