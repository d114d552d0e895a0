// The boxes of tour stop patchers. They find the guide of the tour that loads them
// under "__tourguide__": bound to the symbol while a stop loads, and kept in the stop
// patcher's extension store afterwards; they speak to it only through notifications
// and messages, as the guide lives in a layer above.
#include "objects/ui/tourboxes.h"

#include <iterator>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Connects the boxes inside a tour stop to the guide running the tour. The mask and the button
// turn mouse events into object_notify calls carrying their own command or identifier, so they
// need no pointer to the guide. The other two objects look the guide up while they are
// constructed: one builds a scripting object inside the guide's tour window and forwards messages
// to it, the other registers for patch cord events and sends them out of its outlet. Each class
// pointer is set by its initclass function, which has to run before the matching constructor.
symbol *S(const char *s)
{
    return gensym(s);
}

// gensym gives one symbol per text, so comparing pointers is enough to recognise the empty name. A
// null symbol counts as unset too.
bool unset(symbol *s)
{
    return !s || s == S("");
}

// The symbol's binding may be empty or may point to an object already freed; both come back as
// null, so callers need only one test.
object *bound_guide()
{
    auto *g = static_cast<object *>(S("__tourguide__")->thing);
    return g && !object_isnogood(g) ? g : nullptr;
}

// The dashed outline and centred name that show a tour box while the stop is edited.
void paint_outline(object *box, object *view, double dash, symbol *name)
{
    t_jgraphics *g = nullptr;
    rect r{};
    // Nothing is drawn in a locked view, so someone taking the tour sees no outline. The face is
    // asked for last, and g and r are used only once it has succeeded.
    if (!view || patcherview_get_locked(view) || !boxface::face(box, view, &g, &r)) return;
    const jrgba black{0, 0, 0, 1};
    const double dashes[2] = {dash, dash};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_set_source_jrgba(g, &black);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    // The dash pattern belongs to the graphics context, so it is cleared again; otherwise whatever
    // is stroked next in this context would be dashed as well.
    jgraphics_set_dash(g, nullptr, 0, 0);
    // An unnamed box still gets its outline; only the text is left out.
    if (unset(name)) return;
    t_jfont *f = boxface::font(S("Arial"), 11, 0);
    if (!f) return;
    boxface::draw_text(g, f, name->name, {0, 0, r.width, r.height}, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                       black);
    jfont_destroy(f);
}

// Shared first half of both box constructors. The caller casts the result to its own struct, which
// works only because jbox is the first member there. On failure the half-made object is freed here
// and null is returned, so the caller has nothing to clean up.
void *open_tourbox(ruvclass *c, size_t, long argc, atom *argv, jbox **b)
{
    auto *x = static_cast<jbox *>(object_alloc(c));
    if (!x) return nullptr;
    if (jbox_new(x, 0x42, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is its own inner object, as there is no separate object behind its face.
    x->inner_object = &x->ob;
    *b = x;
    return x;
}

// ---- tourmask ----------------------------------------------------------------------------

struct TourMask {
    jbox b;
    // Sent as the argument of the notification and also drawn as the outline's label.
    symbol *command;
    // Gates clicks on the mask itself only; tourmask_toolbarmousedown notifies whatever its value.
    char clickenabled;
};

ruvclass *g_mask = nullptr;

#define MASK(f) static_cast<long>(offsetof(TourMask, f))
const boxface::Attr kMaskAttrs[] = {
    {"command", "symbol", 0, MASK(command), "\"\"", nullptr, "Command"},
    {"clickenabled", "char", 0, MASK(clickenabled), "0", "onoff", "Click Enabled"},
};
#undef MASK

void *tourmask_new(symbol *, long argc, atom *argv)
{
    jbox *b = nullptr;
    auto *x = static_cast<TourMask *>(open_tourbox(g_mask, sizeof(TourMask), argc, argv, &b));
    if (!x) return nullptr;
    // The default is in place before close_box receives the attribute table and the arguments, so
    // a value given there is not overwritten afterwards.
    x->command = S("");
    boxface::close_box(&x->b, kMaskAttrs, argc, argv);
    return x;
}

void tourmask_free(TourMask *x)
{
    jbox_free(&x->b);
}

void tourmask_paint(TourMask *x, object *view)
{
    paint_outline(&x->b.ob, view, 4, x->command);
}

long tourmask_mousedown(TourMask *x, object *, double, double, long)
{
    // With clicks disabled the mask sends nothing, but it still returns 1 like an enabled one.
    if (x->clickenabled) object_notify(x, S("tourmask_mousedown"), x->command);
    return 1;
}

void tourmask_toolbarmousedown(TourMask *x, object *, pt *, long)
{
    object_notify(x, S("tourmask_mousedown"), x->command);
}

// ---- tourbutton --------------------------------------------------------------------------

struct TourButton {
    jbox b;
    symbol *identifier;
    // Besides switching the behaviour, this tells tourbutton_free whether a box listener may have
    // to be removed. It must therefore change only through its setter, which adds and removes that
    // listener.
    char unlockedclick;
};

ruvclass *g_button = nullptr;

#define BUTTON(f) static_cast<long>(offsetof(TourButton, f))
// The attribute unlockedclick is absent from this table because it needs a setter with side
// effects; tourbutton_initclass adds it separately.
const boxface::Attr kButtonAttrs[] = {
    {"identifier", "symbol", 0, BUTTON(identifier), "\"\"", nullptr, "Identifier"},
};
#undef BUTTON

// Finds the patcher holding the button through the box's own extension store. Null means there is
// none or it is already being taken down, and callers then skip the listener calls.
object *patcher_of(TourButton *x)
{
    object *p = nullptr;
    object_obex_lookup(x, S("#P"), &p);
    return p && !object_isnogood(p) ? p : nullptr;
}

ruv_err tourbutton_setattr_unlockedclick(TourButton *x, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_NONE;
    // Any non-zero number becomes 1, so setting 5 and then 1 counts as no change.
    const char on = atom_getlong(av) != 0;
    // Returning early on an unchanged value keeps the button from being added as a listener twice.
    if (on == x->unlockedclick) return RUV_ERR_NONE;
    x->unlockedclick = on;
    if (object *p = patcher_of(x)) {
        if (on)
            jpatcher_addboxlistener(reinterpret_cast<jpatcher *>(p), &x->b.ob);
        else
            jpatcher_removeboxlistener(reinterpret_cast<jpatcher *>(p), &x->b.ob);
    }
    // tourbutton_paint draws the outline only while the attribute is off, so a change alters the
    // look of the box.
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

ruv_err tourbutton_getattr_unlockedclick(TourButton *x, object *, long *ac, atom **av)
{
    return boxface::answer_long(ac, av, x->unlockedclick);
}

void *tourbutton_new(symbol *, long argc, atom *argv)
{
    jbox *b = nullptr;
    auto *x = static_cast<TourButton *>(open_tourbox(g_button, sizeof(TourButton), argc, argv, &b));
    if (!x) return nullptr;
    x->identifier = S("");
    // The setter compares against this field, so it needs a definite value before close_box
    // handles the arguments.
    x->unlockedclick = 0;
    boxface::close_box(&x->b, kButtonAttrs, argc, argv);
    return x;
}

void tourbutton_free(TourButton *x)
{
    // The listener is removed while the box still exists; left in place, the patcher would go on
    // calling a freed box.
    if (x->unlockedclick)
        if (object *p = patcher_of(x)) jpatcher_removeboxlistener(reinterpret_cast<jpatcher *>(p), &x->b.ob);
    jbox_free(&x->b);
}

void tourbutton_paint(TourButton *x, object *view)
{
    if (!x->unlockedclick) paint_outline(&x->b.ob, view, 2, x->identifier);
}

// Notifies on each press that reaches the box directly, without looking at unlockedclick. The
// listener methods further down cover the presses reported by the patcher.
long tourbutton_mousedown(TourButton *x, object *, double, double, long)
{
    object_notify(x, S("tour_mousedown"), x->identifier);
    return 1;
}

long tourbutton_mouseup(TourButton *x, object *, double, double, long)
{
    object_notify(x, S("tour_mouseup"), x->identifier);
    return 1;
}

void tourbutton_mouseenter(TourButton *x, object *view, double, double, long)
{
    jmouse_setcursor(view, &x->b.ob, JMOUSE_CURSOR_POINTINGHAND);
}

void tourbutton_mouseleave(TourButton *x, object *view, double, double, long)
{
    jmouse_setcursor(view, &x->b.ob, JMOUSE_CURSOR_ARROW);
}

void tourbutton_boxmousedown(TourButton *x, object *box, object *)
{
    // A box listener is told about other boxes of the patcher as well, so only a press on this
    // very button may count.
    if (x->unlockedclick && box == &x->b.ob) object_notify(x, S("tour_mousedown"), x->identifier);
}

void tourbutton_boxmouseup(TourButton *x, object *box, object *)
{
    if (x->unlockedclick && box == &x->b.ob) object_notify(x, S("tour_mouseup"), x->identifier);
}

// ---- tourpatcher -------------------------------------------------------------------------

struct TourPatcher {
    object ob;
    // The thispatcher object made inside the tour window, or null when no guide or window was
    // found.
    object *inner;
};

ruvclass *g_patcher = nullptr;

void *tourpatcher_new(symbol *)
{
    auto *x = static_cast<TourPatcher *>(object_alloc(g_patcher));
    if (!x) return nullptr;
    x->inner = nullptr;
    symbol *current = S("#P");
    auto *building = static_cast<object *>(current->thing);
    object *guide = nullptr;
    // The store of the patcher being built is tried first and the symbol binding second, so the
    // guide is found both during loading and when a box is made later in a loaded stop.
    if (building && !object_isnogood(building)) object_obex_lookup(building, S("__tourguide__"), &guide);
    if (!guide || object_isnogood(guide)) guide = bound_guide();
    auto *window = guide ? static_cast<object *>(object_method(guide, S("gettourwindow"))) : nullptr;
    if (window && !object_isnogood(window)) {
        // A new box takes its patcher from the binding of "#P". Pointing that at the tour window
        // for this one call makes the thispatcher script the window instead of the stop. The old
        // binding must be restored, or the remaining boxes of the stop would be built against the
        // wrong patcher.
        void *kept = current->thing;
        current->thing = window;
        x->inner = static_cast<object *>(object_new(S("box"), S("thispatcher")));
        current->thing = kept;
    }
    // The object is returned even without an inner one, so the stop still loads; messages sent to
    // it are then dropped.
    return x;
}

void tourpatcher_free(TourPatcher *x)
{
    if (x->inner) object_free(x->inner);
    x->inner = nullptr;
}

void tourpatcher_anything(TourPatcher *x, symbol *s, long argc, atom *argv)
{
    if (x->inner) typedmess(x->inner, s, argc, argv);
}

// ---- tourlistener ------------------------------------------------------------------------

struct TourListener {
    object ob;
    object *guide;
    outlet *out;
};

ruvclass *g_listener = nullptr;

void *tourlistener_new(symbol *)
{
    auto *x = static_cast<TourListener *>(object_alloc(g_listener));
    if (!x) return nullptr;
    // Only the symbol binding is consulted here, so a listener made while no guide is bound stays
    // without one and is never registered.
    x->guide = bound_guide();
    if (x->guide) object_method(x->guide, S("tour_addlistener"), x);
    x->out = outlet_new(x, nullptr);
    return x;
}

void tourlistener_free(TourListener *x)
{
    // The guide may be gone before the listener, hence the check. Unregistering keeps a living
    // guide from calling a freed listener.
    if (x->guide && !object_isnogood(x->guide)) object_method(x->guide, S("tour_removelistener"), x);
}

// Prefers the scripting name and falls back to the class name: an unnamed toggle is reported as
// "toggle". A box without an object gives the empty symbol, so the result can always be stored in
// an atom.
symbol *box_name(object *box)
{
    symbol *name = jbox_get_varname(box);
    if (!unset(name)) return name;
    object *o = jbox_get_object(box);
    return o ? object_classname(o) : S("");
}

void tourlistener_output(TourListener *x, symbol *s, long argc, atom *argv)
{
    outlet_anything(x->out, s, argc, argv);
}

void report(TourListener *x, symbol *s, object *box1, object *box2)
{
    if (!box1 || !box2) return;
    atom names[2];
    atom_setsym(names, box_name(box1));
    atom_setsym(names + 1, box_name(box2));
    // The output waits for the low-priority queue, so the patch does not react in the middle of
    // the cord being made or removed. The names are read beforehand and defer_low copies the
    // atoms, so neither the boxes nor this local array need to outlive the call.
    defer_low(x, as_method(tourlistener_output), s, 2, names);
}

void tourlistener_lineconnected(TourListener *x, object *box1, object *box2)
{
    report(x, S("lineconnected"), box1, box2);
}

void tourlistener_linedisconnected(TourListener *x, object *box1, object *box2)
{
    report(x, S("linedisconnected"), box1, box2);
}

ruvclass *make_face_class(const char *name, method make, method free, long size,
                          const boxface::Method *methods, size_t count, const boxface::Attr *attrs,
                          size_t nattrs)
{
    ruvclass *c = boxface::new_class(name, make, free, size, 0, methods, count, attrs, nattrs);
    if (!c) return nullptr;
    c->flags |= 0x4;
    return c;
}

}  // namespace

void tourmask_initclass(void)
{
    // The pointer is set only after registration, so a repeated call does nothing while a call
    // after a failed class creation tries again.
    if (g_mask) return;
    static const boxface::Method methods[] = {
        {"paint", as_method(tourmask_paint), atomtype_cant},
        {"mousedown", as_method(tourmask_mousedown), atomtype_cant},
        {"toolbarmousedown", as_method(tourmask_toolbarmousedown), atomtype_cant},
    };
    ruvclass *c =
        make_face_class("tourmask", as_method(tourmask_new), as_method(tourmask_free), sizeof(TourMask),
                        methods, std::size(methods), kMaskAttrs, std::size(kMaskAttrs));
    if (!c) return;
    boxface::register_class(c, "0. 0. 50. 50.");
    g_mask = c;
}

void tourbutton_initclass(void)
{
    if (g_button) return;
    static const boxface::Method methods[] = {
        {"paint", as_method(tourbutton_paint), atomtype_cant},
        {"mousedown", as_method(tourbutton_mousedown), atomtype_cant},
        {"mouseup", as_method(tourbutton_mouseup), atomtype_cant},
        {"mouseenter", as_method(tourbutton_mouseenter), atomtype_cant},
        {"mouseleave", as_method(tourbutton_mouseleave), atomtype_cant},
        {"boxmousedown", as_method(tourbutton_boxmousedown), atomtype_cant},
        {"boxmouseup", as_method(tourbutton_boxmouseup), atomtype_cant},
    };
    ruvclass *c = make_face_class("tourbutton", as_method(tourbutton_new), as_method(tourbutton_free),
                                  sizeof(TourButton), methods, std::size(methods), kButtonAttrs,
                                  std::size(kButtonAttrs));
    if (!c) return;
    // The offset of 0 is not the field's place; reading and writing go through the two accessors
    // passed along.
    boxface::add_attr(c, {"unlockedclick", "char", 0, 0, "0", "onoff", "Unlocked Click"},
                      as_method(tourbutton_getattr_unlockedclick),
                      as_method(tourbutton_setattr_unlockedclick));
    boxface::register_class(c, "0. 0. 50. 50.");
    g_button = c;
}

void tourpatcher_initclass(void)
{
    if (g_patcher) return;
    ruvclass *c = class_new("tourpatcher", as_method(tourpatcher_new), as_method(tourpatcher_free),
                            sizeof(TourPatcher), nullptr, 0);
    if (!c) return;
    // Catches each message under its own selector, which lets tourpatcher_anything pass selector
    // and arguments on unchanged.
    class_addmethod(c, as_method(tourpatcher_anything), "anything", atomtype_gimme, 0);
    class_register(S("box"), c);
    g_patcher = c;
}

void tourlistener_initclass(void)
{
    if (g_listener) return;
    ruvclass *c = class_new("tourlistener", as_method(tourlistener_new), as_method(tourlistener_free),
                            sizeof(TourListener), nullptr, 0);
    if (!c) return;
    // Registered as untyped, so a patch cannot send these messages; they are meant for calls from
    // C code with two box pointers.
    class_addmethod(c, as_method(tourlistener_lineconnected), "lineconnected", atomtype_cant, 0);
    class_addmethod(c, as_method(tourlistener_linedisconnected), "linedisconnected", atomtype_cant, 0);
    class_register(S("box"), c);
    g_listener = c;
}
