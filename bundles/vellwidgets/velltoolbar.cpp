// "vell.toolbar": an invisible place-holder that keeps itself at the bottom left of
// the visible area of its patcher's first view at 265 × 50 on screen, whatever the
// zoom and scrolling; the view draws its toolbar items there. It is shown in
// presentation and hides when the view is short, unless it belongs to a device
// document whose owner does not allow that.
#include <cstdio>

#include "bundles/vellwidgets/vellboxes.h"
#include "bundles/vellwidgets/vellhost.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/typedcall.h"

namespace {

// Width and height are screen sizes, which place_at converts to canvas units. kShortest is
// compared with the box's top edge in canvas units.
constexpr double kWidth = 265, kHeight = 50, kShortest = 170;

// State of one place-holder. attach picks the view and subscribes to it, velltoolbar_notify reacts
// to its zoom and scrolling, and place_at does the positioning. view is null until a view is found
// and again once it is freed. hidden mirrors the box's hidden attribute, so that it is written
// only on a change.
struct velltoolbar {
    jbox box;
    object *patcher;
    object *view;
    double zoom;
    double inverse_zoom;
    char indevice;
    char owned;
    char hidden;
};

ruvclass *g_class = nullptr;

object *O(velltoolbar *x)
{
    return reinterpret_cast<object *>(x);
}

// Keeps zoom and its inverse in step. The negated test also turns away NaN, so inverse_zoom stays
// finite for ordinary zooms and the previous pair survives a bad one. A zoom of 2 gives an inverse
// of 0.5.
void set_zoom(velltoolbar *x, double zoom)
{
    if (!(zoom > 0)) return;
    x->zoom = zoom;
    x->inverse_zoom = 1 / zoom;
}

// Gives an empty rectangle at the origin when there is no view or the view does not have the
// method.
rect visible_of(object *view)
{
    rect r{};
    if (view && zgetfn(view, gensym("getvisiblecanvasrect"))) object_method(view, gensym("getvisiblecanvasrect"), &r);
    return r;
}

// Multiplying by the inverse zoom cancels the view's scaling. With zoom 2 and a visible area at
// 10, 20 of 400 by 300, the box becomes 132.5 by 25 with its top at 20 + 300 - 25 = 295, which is
// 265 by 50 on screen.
void place_at(velltoolbar *x, const rect &v)
{
    const double iz = x->inverse_zoom;
    rect r{v.x, v.y + v.height - kHeight * iz, kWidth * iz, kHeight * iz};
    // Both rectangles are set, so the place is the same in patching and in presentation.
    jbox_set_patching_rect(O(x), &r);
    jbox_set_presentation_rect(O(x), &r);
    jbox_redraw(&x->box);
}

void place(velltoolbar *x)
{
    if (x->view) place_at(x, visible_of(x->view));
}

// Looks the view up again when it finally runs; if the view was freed in the meantime, place does
// nothing.
void deferred_place(velltoolbar *x, symbol *, long, atom *)
{
    place(x);
}

// Called whenever the patcher's view appears or its lock changes. It subscribes once per view, but
// asks for a new placement each time.
void attach(velltoolbar *x)
{
    object *view = x->patcher ? static_cast<object *>(object_attr_getobj(x->patcher, gensym("firstview"))) : nullptr;
    if (!view) return;
    if (view != x->view) {
        // The old subscription ends before the pointer is replaced, since afterwards the old view
        // could no longer be reached to detach from it.
        if (x->view) object_detach_byptr(x, x->view);
        x->view = view;
        object_attach_byptr_register(x, view, gensym("nobox"));
        // A view that is zoomed already when the box first follows it.
        set_zoom(x, object_attr_getfloat(view, gensym("zoomfactor")));
    }
    // The placement is put off to the low-priority queue, so the box is not moved inside the
    // view's own callback.
    defer_low(x, vell_method(deferred_place), nullptr, 0, nullptr);
}

void velltoolbar_vis(velltoolbar *x, object *)
{
    attach(x);
}

void velltoolbar_locked(velltoolbar *x, object *)
{
    attach(x);
}

long velltoolbar_notify(velltoolbar *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The box's own notices go to the box layer.
    if (!x->view || sender != x->view) {
        jbox_notify(&x->box, s, msg, sender, data);
        return 0;
    }
    // The view is going away. Clearing the pointer keeps velltoolbar_free from detaching from a
    // dead object and lets attach take a new view.
    if (msg == gensym("free")) {
        x->view = nullptr;
        return 0;
    }
    if (msg != gensym("attr_modified") || !data) return 0;
    auto *name = static_cast<symbol *>(object_method(data, gensym("getname")));
    if (name == gensym("zoomfactor")) {
        set_zoom(x, object_attr_getfloat(x->view, gensym("zoomfactor")));
        place(x);
    } else if (name == gensym("visiblecanvasrect")) {
        const rect v = visible_of(x->view);
        rect current{};
        jbox_get_patching_rect(O(x), &current);
        // Inside a device that is not a vellowner this test fails, and the box keeps the hidden
        // state it was given when it was made.
        if (!x->indevice || x->owned) {
            const char hide = current.y < kShortest ? 1 : 0;
            // Writes the attribute only when the answer differs from the last one, because this
            // notice comes with each scroll.
            if (hide != x->hidden) {
                jbox_set_hidden(O(x), hide);
                x->hidden = hide;
            }
        }
        place_at(x, v);
    }
    return 0;
}

void velltoolbar_paint(velltoolbar *, object *) {}

void velltoolbar_assist(velltoolbar *, void *, long, long, char *text)
{
    if (text) snprintf(text, ASSIST_BUFSIZE, "Message In (colors...)");
}

void *velltoolbar_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<velltoolbar *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 666, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    // A valid pair from the start, so the box can be placed before a zoom has been read.
    x->zoom = x->inverse_zoom = 1.0;
    object *patcher = nullptr;
    if (object_obex_lookup(x, __vell_sym_P, &patcher) == RUV_ERR_NONE && patcher) {
        x->patcher = patcher;
        object *device = nullptr;
        object_obex_lookup(patcher, __vell_sym_plugdevice, &device);
        // Either a device on the patcher or the host test counts as being in a device. Ownership
        // needs the device object itself, so the host test alone leaves owned at 0.
        x->indevice = device || is_host_ruvtilde(O(x)) ? 1 : 0;
        x->owned = x->indevice && device && object_classname(device) == gensym("vellowner") ? 1 : 0;
    }
    attr_dictionary_process(x, d);
    // Set after the dictionary has been processed, so a saved value cannot take the box out of
    // presentation.
    object_attr_setlong(x, gensym("presentation"), 1);
    // The field and the attribute are set together; velltoolbar_notify relies on their agreement.
    if (x->indevice && !x->owned) {
        x->hidden = 1;
        object_attr_setchar(x, gensym("hidden"), 1);
    }
    jbox_ready(&x->box);
    return x;
}

void velltoolbar_free(velltoolbar *x)
{
    // The subscription has to end while the box still exists, or the view would go on notifying
    // freed memory.
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
    jbox_free(&x->box);
}

}  // namespace

void velltoolbar_initclass(void)
{
    if (g_class) return;
    ruvclass *c = class_new("vell.toolbar", vell_method(velltoolbar_new), vell_method(velltoolbar_free),
                            sizeof(velltoolbar), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, vell_method(velltoolbar_vis), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoolbar_locked), "patcherview_notify_locked", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoolbar_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoolbar_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltoolbar_assist), "assist", atomtype_cant, 0);
    vellbox_attrattr(c, "patching_rect", "default", "float64", "0. 0. 74. 50.");
    class_register(gensym("box"), c);
    // Published only after registration, so the guard at the top never sees a half-made class.
    g_class = c;
}
