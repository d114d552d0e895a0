// Notifications of a patcher to its views ("patchernotify", "boxnotify",
// "linenotify") on the main thread, the box notifications' side effects on names
// and cords, bulk updates, the redraw queue that coalesces box redraws, and the
// patcher's own "notify".
#include <algorithm>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

// For a patcher the caller has found valid.
void deliver(jpatcher *x, symbol *kind, symbol *s, object *about)
{
    // A patcher that has no view list yet has nobody to tell, so the notification is dropped.
    if (!x->views) return;
    atom av[2];
    atom_setsym(av, s);
    atom_setobj(av + 1, about);
    // The loop runs over a copy of the list, because a view may react by closing itself or another
    // view, which would change x->views under the iteration.
    for (object *v : ObjectList(*x->views)) {
        // The copy can still hold a view that an earlier view's reaction has freed, so each one is
        // tested just before its message.
        if (object_isnogood(v)) continue;
        typedmess(v, kind, 2, av);
    }
}

// Runs on the main thread: av holds the notification and the object it is about.
void deferred_patchernotify(jpatcher *x, symbol *, long argc, atom *argv)
{
    // The patcher may have been freed between queueing and this call, so it is tested again here
    // although the sender had already tested it.
    if (argc >= 2 && jpatcher_valid(x))
        deliver(x, jp_syms().patchernotify, atom_getsym(argv), static_cast<object *>(atom_getobj(argv + 1)));
}

void deferred_boxnotify(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !jpatcher_valid(x)) return;
    auto *box = static_cast<object *>(atom_getobj(argv + 1));
    // A box freed meanwhile has sent its own "free", which did the work.
    if (!jbox_valid(box)) return;
    // Going through jpatcher_doboxnotify rather than deliver keeps the name and cord work on the
    // main thread too.
    jpatcher_doboxnotify(x, box, atom_getsym(argv));
}

void deferred_linenotify(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && jpatcher_valid(x))
        deliver(x, jp_syms().linenotify, atom_getsym(argv), static_cast<object *>(atom_getobj(argv + 1)));
}

// Postpones a notification. The atoms must keep this order, the notification first and its subject
// second, because the deferred functions unpack them by position.
void queue(jpatcher *x, method fn, symbol *s, object *about)
{
    atom av[2];
    atom_setsym(av, s);
    atom_setobj(av + 1, about);
    defer_low(x, fn, s, 2, av);
}

}  // namespace

// Tells the views at once on the main thread and later from any other, so a caller on another
// thread can't count on the views having heard when this returns.
void jpatcher_patchernotify(jpatcher *x, symbol *s)
{
    if (!jpatcher_valid(x) || !s) return;
    // The tabs hear of a new title here, on the calling thread and before the views do. The
    // deferred variant below does not make this call.
    if (s == jp_syms().title) jpatcher_tabs_titlechanged(x);
    if (systhread_ismainthread())
        deliver(x, jp_syms().patchernotify, s, reinterpret_cast<object *>(x));
    else
        queue(x, reinterpret_cast<method>(deferred_patchernotify), s, reinterpret_cast<object *>(x));
}

// Queues even on the main thread, for callers that are in the middle of a change and want the
// views to look only after it is complete.
void jpatcher_patchernotify_deferred(jpatcher *x, symbol *s)
{
    if (jpatcher_valid(x) && s)
        queue(x, reinterpret_cast<method>(deferred_patchernotify), s, reinterpret_cast<object *>(x));
}

// On the main thread the names, views and cords have all been dealt with on return. From another
// thread that happens later, and not at all if the box is gone by then.
void jpatcher_boxnotify(jpatcher *x, object *box, symbol *s)
{
    if (!jpatcher_valid(x) || !box || !s) return;
    if (systhread_ismainthread())
        jpatcher_doboxnotify(x, box, s);
    else
        queue(x, reinterpret_cast<method>(deferred_boxnotify), s, box);
}

void jpatcher_linenotify(jpatcher *x, object *line, symbol *s)
{
    if (!jpatcher_valid(x) || !line || !s) return;
    if (systhread_ismainthread())
        deliver(x, jp_syms().linenotify, s, line);
    else
        queue(x, reinterpret_cast<method>(deferred_linenotify), s, line);
}

// Expects a valid patcher, a live box and the main thread, which both callers ensure. The order
// matters: bookkeeping by pointer and name first, then the views, then the cords.
void jpatcher_doboxnotify(jpatcher *x, object *box, symbol *s)
{
    const JpSyms &sy = jp_syms();
    auto *b = reinterpret_cast<jbox *>(box);
    // The log holds plain box pointers, so a box being freed has to leave it now or a dangling
    // pointer would stay behind.
    if (s == sy.free && x->newobjlog) {
        auto it = std::find(x->newobjlog->begin(), x->newobjlog->end(), box);
        if (it != x->newobjlog->end()) x->newobjlog->erase(it);
    }
    // Done before the views are told, so that a view looking up names in response meets the
    // updated state.
    if (s == sy.varname_unset || s == sy.free || s == sy.varname_set) jpatcher_names_boxnotify(x, b, s);
    deliver(x, sy.boxnotify, s, box);
    if (s == sy.free) {
        jpatchline_free_for_box(x, box);
    } else if (s == sy.patching_rect) {
        // During a bulk update a moved box is only marked with 1. With 50 boxes moved, the cords
        // are then handled in one pass at the end instead of 50 times.
        if (x->bulkupdate)
            jpatcher_box_settemp(x, b, 1);
        else
            jpatcher_update_lines_of_box(x, box);
    }
}

// With a view given, that view alone gets the message, directly on the calling thread. Without
// one, every view gets it by way of jpatcher_patchernotify. The end call has to address the same
// audience as the begin call.
void jpatcher_notifybegintransaction(jpatcher *x, object *view)
{
    if (!jpatcher_valid(x)) return;
    if (view) {
        atom av[2];
        atom_setsym(av, jp_syms().begintransaction);
        atom_setobj(av + 1, x);
        typedmess(view, jp_syms().patchernotify, 2, av);
        return;
    }
    jpatcher_patchernotify(x, jp_syms().begintransaction);
}

void jpatcher_notifyendtransaction(jpatcher *x, object *view)
{
    if (!jpatcher_valid(x)) return;
    if (view) {
        atom av[2];
        atom_setsym(av, jp_syms().endtransaction);
        atom_setobj(av + 1, x);
        typedmess(view, jp_syms().patchernotify, 2, av);
        return;
    }
    jpatcher_patchernotify(x, jp_syms().endtransaction);
}

// ---- bulk updates ----------------------------------------------------------------------

void jpatcher_beginbulkupdate(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    // The marks in use are saved before being cleared, as someone else may be relying on them.
    // jpatcher_finishbulkupdate restores them, so the two calls must be paired.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    // This is a flag and not a count: the first finish ends the bulk update, so pairs must not be
    // nested.
    x->bulkupdate = 1;
}

void jpatcher_finishbulkupdate(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    // Has to come before the pop, which would replace the marks collected since the begin call
    // with the earlier ones.
    jpatchline_updateifboxmarked(x, x->tempmark);
    jpatcher_box_poptemp(x);
    x->bulkupdate = 0;
}

// ---- redraw ----------------------------------------------------------------------------

void jpatcher_redrawqfn(jpatcher *x)
{
    if (!jpatcher_valid(x) || !x->boxes) return;
    const JpSyms &s = jp_syms();
    // The hook is optional. When present it brackets the pass with true and false, so nothing
    // between the two calls may return early.
    void (*pass)(bool) = patcher_hooks().redraw_pass;
    if (pass) pass(true);
    for (object *o : newest_first(x->boxes)) {
        auto *b = reinterpret_cast<jbox *>(o);
        // A kind of zero means no redraw is pending. However often a box asked since the last
        // pass, it gets one notification.
        if (!jbox_valid(b) || !b->redraw_kind) continue;
        const char kind = b->redraw_kind;
        // Cleared before the notification goes out, so a request made in response to it stays
        // pending instead of being wiped.
        b->redraw_kind = 0;
        // The lowest bit decides: kinds 1 and 3 send redrawcontents, kind 2 sends a plain redraw.
        jpatcher_boxnotify(x, o, (kind & 1) ? s.redrawcontents : s.redraw);
    }
    if (pass) pass(false);
}

void jpatcher_redrawpendingnow(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    // The queued call is cancelled first, since the pass below does its work.
    if (x->redrawqueue) sysqelem_unset(x->redrawqueue);
    jpatcher_redrawqfn(x);
}

void jpatcher_setredrawqueue(jpatcher *x)
{
    if (jpatcher_valid(x) && x->redrawqueue) sysqelem_set(x->redrawqueue);
}

void jpatcher_redraw(jpatcher *x)
{
    jpatcher_patchernotify(x, jp_syms().redraw);
}

long jpatcher_visibleviewcount(jpatcher *x)
{
    return jpatcher_valid(x) ? jpatcher_visibleviewcount_of(x) : 0;
}

// For callers that have already validated the patcher, which is not tested here.
long jpatcher_visibleviewcount_of(jpatcher *x)
{
    if (!x->views) return 0;
    long n = 0;
    // The attribute's existence is tested before its value, so a view without a "visible"
    // attribute counts as not visible.
    for (object *v : *x->views)
        if (object_attr_get(v, jp_syms().visible) && object_attr_getlong(v, jp_syms().visible)) ++n;
    return n;
}

// ---- the patcher's own notify ------------------------------------------------------------

namespace {

// Sorts what arrives by sender: news from one of its views is handed on, news from the patcher
// itself is handled below, and other senders are ignored.
void jpatcher_notify(jpatcher *x, symbol *, symbol *msg, void *sender, void *data)
{
    const JpSyms &s = jp_syms();
    if (sender != x && x->views && std::find(x->views->begin(), x->views->end(), sender) != x->views->end()) {
        jpatcher_tinge_viewnotify(x, msg, static_cast<object *>(sender), data);
        return;
    }
    if (sender == x) {
        if (msg == s.patcherattrchange) {
            // The boxes inherit the patcher's style values: they take the change too.
            auto *name = static_cast<symbol *>(data);
            object *self = reinterpret_cast<object *>(x);
            // data is the attribute's name in this message, whereas in attr_modified below it is
            // the attribute object. Only style attributes are passed to the boxes, but the redraw
            // follows for any attribute.
            if (name && object_attr_isstyleattr(self, name)) jpatcher_style_attrchanged(self, name);
            jpatcher_patchernotify(x, s.redraw);
        } else if (msg == s.attr_modified && data && x->views && !x->views->empty()) {
            object *attribute = static_cast<object *>(data);
            if (attr_getname(attribute) == s.title) {
                object *first = x->views->front();
                // Only the first view is asked to update its commands, and only if it has the
                // method.
                if (zgetfn(first, s.commandupdate)) object_method(first, s.commandupdate);
            }
        }
    }
}

}  // namespace

void jpatcher_register_notify_methods(ruvclass *c)
{
    // Registered as atomtype_cant because these take raw C arguments, not atoms, so callers must
    // pass exactly the parameters declared above.
    class_addmethod(c, reinterpret_cast<method>(jpatcher_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_patchernotify), "patchernotify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_boxnotify), "boxnotify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_linenotify), "linenotify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_redraw), "redraw", atomtype_cant, 0);
}
