// The patcher shows itself through its views: "vis" and "front" make a window view
// when none owns a window and tell the views to show, "makeview" makes a view,
// "select" gives the shown view the keyboard focus, and the view lookups by index and
// by kind, and the boxes readied for the first showing.
#include <cstdlib>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/patchertabs.h"
#include "ruv/symbol.h"

namespace {

bool view_owns_window(object *v)
{
    static symbol *owns = gensym("viewownswindow");
    // A view without the attribute counts as owning no window.
    return object_attr_get(v, owns) && object_attr_getlong(v, owns);
}

void deferred_vis(jpatcher *x, symbol *, long argc, atom *argv)
{
    // With no argument the patcher is shown as for "front"; defer_vis passes 1 or 0 explicitly.
    jpatcher_vis_imp(x, argc > 0 && argv ? atom_getlong(argv) : 1);
}

void defer_vis(jpatcher *x, long front)
{
    // Checked now, before anything is queued, and again in jpatcher_vis_imp, because the patcher
    // may be gone by the time the deferred call runs.
    if (!jpatcher_valid(x)) return;
    atom a;
    atom_setlong(&a, front);
    defer_low(x, reinterpret_cast<method>(deferred_vis), nullptr, 1, &a);
}

object *patcher_vis(jpatcher *x)
{
    return jpatcher_vis(x);
}

void patcher_front(jpatcher *x)
{
    jpatcher_front(x);
}

void patcher_frontnocheck(jpatcher *x)
{
    jpatcher_frontnocheck(x);
}

object *patcher_makeview(jpatcher *x, object *owner)
{
    return jpatcher_makeview(x, owner);
}

// The first of the patcher's views that is shown takes the keyboard focus.
void deferred_select(jpatcher *x, symbol *, long, atom *)
{
    static symbol *select = gensym("select");
    // Flag 1 asks for a visible view of this patcher alone, without going up to its parents.
    object *view = jpatcher_getview(x, 1);
    if (view && zgetfn(view, select)) object_method(view, select);
}

// After the events queued now, which may still change what is shown.
void patcher_select(jpatcher *x)
{
    if (jpatcher_valid(x)) defer_low(x, reinterpret_cast<method>(deferred_select), nullptr, 0, nullptr);
}

}  // namespace

object *jpatcher_vis_imp(jpatcher *x, long front)
{
    if (!jpatcher_valid(x) || !x->views) return nullptr;
    bool windowed = false;
    // One view in a window of its own is enough to stop another from being made; views shown
    // elsewhere, such as inside a box, do not count.
    for (object *v : *x->views) windowed = windowed || view_owns_window(v);
    // Windows need a display; without one the patcher runs as it is, unseen.
    if (auto display = patcher_hooks().has_display; !windowed && display && display())
        jpatcher_makeview(x, nullptr);
    // Runs after the view is made, so that kept "window" messages reach it through
    // jpatcher_window. If there is still no view, jpatcher_window keeps those messages again for
    // the next showing.
    jpatcher_runvismessages(x);
    // The loop walks a copy because "moveifoffdisplay" may change the patcher's view list. The
    // validity test covers views freed by an earlier call in the same loop.
    if (front)
        for (object *v : ObjectList(*x->views))
            if (!object_isnogood(v) && zgetfn(v, gensym("moveifoffdisplay")))
                object_method(v, gensym("moveifoffdisplay"));
    jpatcher_patchernotify(x, jp_syms().vis);
    // The list is looked at afresh, since the messages and the notification above may have added
    // or removed views.
    return x->views && !x->views->empty() ? x->views->front() : nullptr;
}

void jpatcher_update_box_before_vis(jpatcher *x, object *box)
{
    if (!jpatcher_valid(x) || !jbox_valid(box)) return;
    auto *b = reinterpret_cast<jbox *>(box);
    // Boxes without the flag are left alone. Clearing it before the rectangles are validated makes
    // a repeated call for the same box return here, until the flag is set again.
    if (!(b->state & JBOX_STATE_TEXTDEFERRED)) return;
    b->state &= ~JBOX_STATE_TEXTDEFERRED;
    jbox_validaterects(b);
}

object *jpatcher_vis(jpatcher *x)
{
    // Runs at once and returns the first view, unlike jpatcher_front and jpatcher_frontnocheck,
    // which queue the same work and return nothing.
    return jpatcher_vis_imp(x, 1);
}

void jpatcher_front(jpatcher *x)
{
    defer_vis(x, 1);
}

void jpatcher_frontnocheck(jpatcher *x)
{
    // The 0 skips just the "moveifoffdisplay" step; a missing window is still made and kept
    // messages still run.
    defer_vis(x, 0);
}

object *jpatcher_makeview(jpatcher *x, object *owner)
{
    if (!jpatcher_valid(x)) return nullptr;
    atom av[2];
    atom_setobj(av, x);
    long ac = 1;
    // The owner is passed as a second argument only when there is one, so ac is 1 or 2.
    if (owner) atom_setobj(av + ac++, owner);
    return static_cast<object *>(object_new_typed(jp_syms().nobox, gensym("patcherview"), ac, av));
}

object *jpatcher_getboxview(jpatcher *x)
{
    if (!jpatcher_valid(x)) return nullptr;
    atom av[2];
    atom_setobj(av, x);
    // The empty symbol stands where jpatcher_makeview would put an owner object, so the new view
    // can tell the two calls apart by the type of its second argument.
    atom_setsym(av + 1, jp_syms().empty);
    return static_cast<object *>(object_new_typed(jp_syms().nobox, gensym("patcherview"), 2, av));
}

object *jpatcher_getview(jpatcher *x, long flags)
{
    static symbol *visible = gensym("visible");
    static symbol *nosearch = gensym("getframecomponent_nosearch");
    // The flags combine: 1 wants a visible view, 2 one that reports a frame, 4 goes on to the
    // parent patchers. With 5, a subpatcher whose only view is hidden yields the first visible
    // view of its nearest ancestor that has one; with 0, the first live view of x itself is
    // returned.
    for (jpatcher *p = x; jpatcher_valid(p);) {
        if (p->views)
            for (object *v : *p->views) {
                if (object_isnogood(v)) continue;
                if ((flags & 1) && !(object_attr_get(v, visible) && object_attr_getlong(v, visible)))
                    continue;
                if (flags & 2) {
                    // Starting from null, a method that leaves frame unwritten counts as having
                    // none. A view without the method is skipped too.
                    void *frame = nullptr;
                    if (!zgetfn(v, nosearch)) continue;
                    object_method(v, nosearch, &frame);
                    if (!frame) continue;
                }
                return v;
            }
        if (!(flags & 4)) break;
        p = jpatcher_getparentpatcher(p);
    }
    return nullptr;
}

symbol *jpatcher_get_windowtitle(jpatcher *x, long *istitle)
{
    // Set to 0 first, so each early return reports "not a title". With a title "Mixer" the result
    // is that title and 1; with an empty title and the name "mix", it is "mix" and 0.
    if (istitle) *istitle = 0;
    if (!jpatcher_valid(x)) return jp_syms().empty;
    if (x->title && x->title != jp_syms().empty) {
        if (istitle) *istitle = 1;
        return x->title;
    }
    return x->name ? x->name : jp_syms().empty;
}

void jpatcher_register_view_methods(ruvclass *c)
{
    jpatcher_register_tab_methods(c);
    class_addmethod(c, reinterpret_cast<method>(patcher_vis), "vis", 0);
    class_addmethod(c, reinterpret_cast<method>(patcher_front), "front", 0);
    class_addmethod(c, reinterpret_cast<method>(patcher_frontnocheck), "frontnocheck", 0);
    class_addmethod(c, reinterpret_cast<method>(patcher_makeview), "makeview", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(patcher_select), "select", 0);
}
