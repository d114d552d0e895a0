// The hub's side of the Parameters window: "show_window" makes the one window of the
// hub (by class name, the window lives in the tool-window layer) or brings it to the
// front; the hub forgets it when it is closed and frees it with itself.
#include "params/param_internal.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

bool live(object *o)
{
    return o && !object_isnogood(o);
}

void view_vis(object *view, symbol *, long, atom *)
{
    typedmess(view, gensym("vis"), 0, nullptr);
}

void hub_show_window(Hub *h)
{
    if (live(h->window)) {
        auto *view = static_cast<object *>(object_method(h->window, gensym("getpatcherview")));
        if (live(view)) {
            object_obex_needsqueuepurge_set(view, 1);
            defer_low(view, reinterpret_cast<method>(view_vis), nullptr, 0, nullptr);
        } else {
            object_method(h->window, gensym("vis"));
        }
        return;
    }
    atom a;
    atom_setobj(&a, h);
    auto *w = static_cast<object *>(object_new_typed(syms().nobox, gensym("param_hub_window"), 1, &a));
    if (!w) return;
    // The window takes the rows of the hub's current list as it is made.
    h->window = w;
    attach(h, w);
}

}  // namespace

void hub_window_addmethods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(hub_show_window), "show_window", atomtype_cant, 0);
}

bool hub_window_notify(Hub *h, symbol *msg, void *sender)
{
    if (!h->window || sender != h->window) return false;
    if (msg == syms().free) {
        object_detach_byptr(h, sender);
        h->window = nullptr;
    }
    return true;
}

void hub_window_free(Hub *h)
{
    object *w = h->window;
    h->window = nullptr;
    if (!live(w)) return;
    object_detach_byptr(h, w);
    object_free(w);
}

}  // namespace params
