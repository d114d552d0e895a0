// Showing, hiding, closing, activating and focusing a patcher view, its title, the
// window messages it hands to its holder, and the hook through which a view finds the
// browser sliding out over it.
#include <cstdint>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/slideout_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Keeps a view's visible, active and freeing flags in step with its holder window, its patcher and
// its boxes. Showing and hiding run through two shared functions that messages, patcher notices
// and closing all use, and each passes the change on to holder, boxes and attribute listeners in a
// fixed order. Closing hides the view first and then frees either the view or the whole patcher.
// Running a window's "exec" line leaves a mark that the next change of activation consumes, so the
// boxes do not take it for a real one.
SlideOutHooks g_slideouts;

symbol *S(const char *text)
{
    return gensym(text);
}

jpatcher *JP(patcherview *x)
{
    return reinterpret_cast<jpatcher *>(x->patcher);
}

void each_box(patcherview *x, symbol *message)
{
    jpatcher *p = JP(x);
    if (!jpatcher_valid(p) || !p->boxes) return;
    // The walk goes over a list built for it, as a box's method may add or remove boxes. Each box
    // is checked just before its call, since an earlier call may have freed it.
    for (object *box : ObjectList(*p->boxes))
        if (jbox_valid(box) && zgetfn(box, message)) object_method(box, message, x);
}

bool holder_is(patcherview *x, const char *cls)
{
    return x->holder && !object_isnogood(x->holder) && object_classname(x->holder) == S(cls);
}

long attr_long(object *o, const char *name)
{
    // An attribute the object does not have reads as 0, the same as switched off.
    return object_attr_get(o, S(name)) ? object_attr_getlong(o, S(name)) : 0;
}

// Focus after showing in front: the holder's choice, else the default focus box.
void choose_focus(patcherview *x, juce::Component *holder_focus)
{
    juce::Component *target = holder_focus;
    if (!target) {
        // Reached only when the holder named no component. The holder must then both have this
        // method and answer nonzero, or the focus stays where it is. The caller has made sure that
        // there is a holder.
        if (!zgetfn(x->holder, S("focusonvis")) || !object_method(x->holder, S("focusonvis"))) return;
        target = x->canvas;
        symbol *name = object_attr_getsym(x->patcher, S("defaultfocusbox"));
        if (name && name != S("")) {
            // The name is tried as a scripting name first and as a box id second. If neither finds
            // a box with a component, the canvas keeps its place as the target.
            object *box = jpatcher_getboxfromvarname(JP(x), name);
            if (!box) box = jpatcher_getboxfromid(JP(x), name);
            // The component inside the box is preferred to the box's own, so that typing reaches
            // the control itself.
            if (BoxComponent *c = box && x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr)
                target = c->getContainedComponent() ? c->getContainedComponent() : c;
        }
    }
    // A component that is not on the screen cannot take the keyboard focus in JUCE.
    if (target && target->isShowing()) target->grabKeyboardFocus();
}

// The canvas takes the keyboard focus when it is on the screen.
void view_select(patcherview *x)
{
    if (x->canvas && x->canvas->isShowing()) x->canvas->grabKeyboardFocus();
}

void view_vis(patcherview *x)
{
    patcherview_dovisible(x, true);
}

void view_makevisible(patcherview *x)
{
    patcherview_dovisible(x, false);
}

void view_invis(patcherview *x)
{
    patcherview_invis(x);
}

long view_activate(patcherview *x, long state)
{
    // Reduced to 0 or 1, so a state of 5 equals an active flag of 1 and the next line ends the
    // call with nothing sent.
    const char on = state ? 1 : 0;
    if (on == x->active) return 0;
    if (on && x->holder && !object_isnogood(x->holder) && object_attr_get(x->holder, S("commandtarget"))) {
        object *target = static_cast<object *>(object_attr_getobj(x->holder, S("commandtarget")));
        // The view that had the commands is switched off before this one is recorded, so a holder
        // has one active view at a time. The view itself is left out, or it would switch itself
        // off.
        if (target && target != reinterpret_cast<object *>(x) && !object_isnogood(target))
            object_method(target, S("activate"), 0L);
        object_attr_setobj(x->holder, S("commandtarget"), x);
    }
    x->active = on;
    if (x->canvas) x->canvas->patcherviewnotify_activate(on);
    // Another view took the commands: the browser over this one goes with it. A view
    // left because the program went behind another's windows keeps its browser.
    if (!on && g_slideouts.shown_for && juce::Process::isForegroundProcess())
        if (object *browser = g_slideouts.shown_for(reinterpret_cast<object *>(x))) object_free(browser);
    // Set by view_window for an "exec" line: this one change is not passed to the "active"
    // objects, and the mark is used up. A view being closed does not tell them either.
    if (x->execpending) {
        x->execpending = 0;
    } else if (!x->freeing) {
        jpatcher *p = JP(x);
        if (jpatcher_valid(p) && p->boxes)
            for (object *box : ObjectList(*p->boxes)) {
                object *o = jbox_valid(box) ? jbox_get_object(box) : nullptr;
                // Each object of class "active" in the patcher gets 1 or 0.
                if (o && object_classname(o) == S("active"))
                    object_method(o, S("int"), static_cast<long>(on));
            }
    }
    return 0;
}

long view_close(patcherview *x)
{
    // Set before anything else, because view_activate and the holder's "invis" both read it during
    // the steps below.
    x->freeing = 1;
    jpatcher *p = JP(x);
    const long views = jpatcher_getviewcount(p);
    const bool contained = jpatcher_get_box(x->patcher) || object_attr_getobj(x->patcher, S("assoc"));
    // The last view takes its patcher with it, unless the patcher is contained and has
    // "editedabstraction" set. With two views open, or for such a patcher, only this view is
    // freed.
    if (views == 1 && (!contained || !attr_long(x->patcher, "editedabstraction"))) {
        // Hiding comes first in both branches, as it reads the patcher and the holder to save the
        // window's rectangle.
        patcherview_invis(x);
        object_free(x->patcher);
    } else {
        patcherview_invis(x);
        object_free(x);
    }
    return 0;
}

void view_hidewindow(patcherview *x)
{
    if (!x->visible) return;
    // The last view is only hidden and can be shown again; with two or more, this one is freed.
    if (jpatcher_getviewcount(JP(x)) < 2)
        patcherview_invis(x);
    else
        object_free(x);
}

void view_wclose(patcherview *x)
{
    if (!x->holder || object_isnogood(x->holder)) return;
    // A holder now associated with another view must not be closed on behalf of this one.
    if (object_attr_get(x->holder, S("assoc")) &&
        object_attr_getobj(x->holder, S("assoc")) != reinterpret_cast<object *>(x))
        return;
    object_method(x->holder, S("close"));
}

long view_okclose(patcherview *x, char *text, short *result)
{
    long answer = 0;
    if (x->owner && zgetfn(x->owner, S("okclose"))) {
        short r = 0;
        object_method(x->owner, S("okclose"), text, &r);
        answer = r;
    }
    // A nonzero answer from the owner stands. After 0, or without an owner, two window views give
    // 3 and one gives 0. The answer is both returned and, if a result pointer was passed, written
    // there.
    if (!answer) answer = attr_long(x->patcher, "numwindowviews") >= 2 ? 3 : 0;
    if (result) *result = static_cast<short>(answer);
    return answer;
}

long view_forbidclose(patcherview *x)
{
    // Open text editing is ended first, so the patcher is asked about its state with the typed
    // text already taken in. It is asked only for the last view.
    if (x->canvas)
        for (auto &c : x->canvas->getBoxComponents()) c->endEdit();
    if (jpatcher_getviewcount(JP(x)) < 2 && zgetfn(x->patcher, S("forbidclose")))
        return reinterpret_cast<long>(object_method(x->patcher, S("forbidclose")));
    return 0;
}

long view_refcountoverride(patcherview *x)
{
    // Both conditions must hold: the patcher is marked as an edited abstraction and its path is
    // negative.
    return attr_long(x->patcher, "editedabstraction") && object_attr_getlong(x->patcher, S("path")) < 0 ? 1
                                                                                                        : 0;
}

void view_recreate_vis(patcherview *x)
{
    // The holder's window has a new peer.
    patcherview_set_eventcontextparam(x->holder);
    each_box(x, S("recreate_vis"));
}

void view_recreate_invis(patcherview *x)
{
    each_box(x, S("recreate_invis"));
}

void view_window(patcherview *x, symbol *s, long argc, atom *argv)
{
    if (!argc || !argv || !x->holder) return;
    // Kept so that the last line can restore it: the flag set for "exec" lasts only for this call.
    const char noclosebang = x->noclosebang;
    if (x->visible && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == S("exec")) {
        // Left for view_activate to consume. A hidden view does not set it.
        x->execpending = 1;
        // While the holder carries out the line it may hide this view, and patcherview_invis would
        // then send the patcher its "closebang".
        x->noclosebang = 1;
    }
    // A window's "window" is a call with the patcher the lines speak for, not a
    // message: sent as one, every line was refused with "bad arguments".
    symbol *selector = s ? s : S("window");
    // The holder's own declaration decides the way of calling: an untyped method gets the patcher,
    // the count and the atoms directly, while others go through the typed message call.
    messlist *m = class_mess(object_class(x->holder), selector);
    if (m && m->types[0] == atomtype_cant)
        object_method(x->holder, selector, x->patcher, reinterpret_cast<void *>(static_cast<intptr_t>(argc)),
                      argv);
    else
        typedmess(x->holder, selector, argc, argv);
    if (x->noclosebang) patcherview_set_eventcontextparam(x->holder);
    x->noclosebang = noclosebang;
}

void view_forward(patcherview *x, const char *message, object *o, long arg)
{
    // A holder without the method is passed over in silence.
    if (x->holder && zgetfn(x->holder, S(message))) object_method(x->holder, S(message), o, arg);
}

void view_fullscreen(patcherview *x, object *o, long on)
{
    view_forward(x, "fullscreen", o, on);
    // Done after the holder has switched, and on whatever window it has by then.
    patcherview_set_eventcontextparam(x->holder);
}

long view_topmost(patcherview *x, object *, long on)
{
    if (!x->holder || !zgetfn(x->holder, S("topmost"))) return 0;
    // The holder's window takes the flag alone.
    return reinterpret_cast<long>(object_method(x->holder, S("topmost"), on));
}

void view_savewindow(patcherview *x, void *p, symbol *s)
{
    if (x->holder && zgetfn(x->holder, S("savewindow"))) object_method(x->holder, S("savewindow"), p, s);
}

// The view's window went into full screen or out of it by itself: the view's clients
// (an object drawing into the view, say) are told.
void view_fullscreen_entered(patcherview *x)
{
    object_notify(x, S("fullscreen_entered"), nullptr);
}

void view_fullscreen_exited(patcherview *x)
{
    object_notify(x, S("fullscreen_exited"), nullptr);
}

void add(ruvclass *c, void *fn, const char *name)
{
    // Registers a method called directly with C arguments, which are not checked against a type
    // list.
    class_addmethod(c, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
}

}  // namespace

SlideOutHooks &slideout_hooks()
{
    // Returned by reference: whoever sets a hook writes into the very object that view_activate
    // reads. Until shown_for is set, that step is skipped.
    return g_slideouts;
}

// Gives the patcher's own title if it has one and otherwise its name, never null. The flag, which
// may be left out, tells the caller which of the two it got.
symbol *patcherview_windowtitle(object *patcher, long *overridden)
{
    symbol *t = jpatcher_get_title(patcher);
    if (t && t != S("")) {
        if (overridden) *overridden = 1;
        return t;
    }
    if (overridden) *overridden = 0;
    symbol *name = jpatcher_get_name(patcher);
    return name ? name : S("");
}

symbol *patcherview_title(patcherview *x)
{
    // The owner's title wins over all else, then the view's override, and only then the patcher's
    // title or name.
    if (x->owner && !object_isnogood(x->owner) && object_attr_get(x->owner, S("title")))
        if (symbol *t = object_attr_getsym(x->owner, S("title"))) return t;
    if (x->titleoverride && x->titleoverride != S("")) return x->titleoverride;
    long overridden = 0;
    symbol *t = patcherview_windowtitle(x->patcher, &overridden);
    const bool empty = !t || t == S("");
    // Brackets mark a patcher inside a box that has no title of its own: one named foo shows as
    // [foo], and one without a name gets the translated placeholder in brackets. An own title or
    // "editedabstraction" leaves the text plain.
    if (jpatcher_get_box(x->patcher) && !overridden && !attr_long(x->patcher, "editedabstraction")) {
        std::string text = "[";
        text += empty ? str_tr("sub patch") : t->name;
        text += "]";
        return gensym(text.c_str());
    }
    // A locked view outside presentation may have an empty title; in other states the placeholder
    // stands in.
    if (x->locked && !x->presentation) return t ? t : S("");
    return empty ? gensym_tr("sub patch") : t;
}

void patcherview_updatetitle(patcherview *x)
{
    // The title is not computed here; listeners learn that it changed, and patcherview_title works
    // it out afresh.
    patcherview_notify_attr(x, S("title"));
    if (zgetfn(x->patcher, S("notifyruvworkspacechange")))
        object_method(x->patcher, S("notifyruvworkspacechange"));
}

void patcherview_statechanged(patcherview *x)
{
    if (x->canvas) x->canvas->updateVisibilityOfContent(false);
}

void patcherview_dovisible(patcherview *x, bool front)
{
    // The patcher counts its shown views from their flags, so a view shown twice
    // counts once.
    if (jpatcher *p = JP(x); jpatcher_visibleviewcount(p) < 1 && p->boxes)
        for (object *box : ObjectList(*p->boxes)) jpatcher_update_box_before_vis(p, box);
    // Set only after the test above, which has to see the count without this view to know that the
    // patcher is about to be shown for the first time.
    x->visible = 1;
    jpatcher_redrawpendingnow(JP(x));
    juce::Component *holder_focus = nullptr;
    if (x->holder && !object_isnogood(x->holder)) {
        object_method(x->holder, S("vis"), static_cast<long>(front));
        // The holder puts the component to focus where it is told.
        if (front && zgetfn(x->holder, S("getdefaultfocuscomponent")))
            object_method(x->holder, S("getdefaultfocuscomponent"), &holder_focus);
    }
    // Boxes are told after the holder has shown its window, so their methods find it in place.
    each_box(x, S("patcherview_vis"));
    if (x->canvas) x->canvas->patcherviewnotify_viewspan();
    if (front && x->holder) choose_focus(x, holder_focus);
    patcherview_notify_attr(x, S("visible"));
    if (zgetfn(x->patcher, S("notifyruvworkspacechange")))
        object_method(x->patcher, S("notifyruvworkspacechange"));
}

void patcherview_invis(patcherview *x)
{
    // Makes a repeated call harmless: "closebang" and the notices go out once for each time the
    // view was shown.
    if (!x->visible) return;
    // Only the last window view records where it stood as the patcher's default rectangle, and it
    // must do so before the holder takes the window away.
    if (attr_long(x->patcher, "numwindowviews") == 1) {
        double r[4];
        patcherview_get_saverect(x, r);
        object_attr_setdouble_array(x->patcher, S("defrect"), 4, r);
    }
    if (x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, S("patcherview_invis")))
        object_method(x->owner, S("patcherview_invis"), x);
    // Which toolbars were left unpinned, for the next window of the patcher.
    patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(reinterpret_cast<object *>(x));
    if (!x->noclosebang && !holder_is(x, "vellwind") && zgetfn(x->patcher, S("closebang")))
        object_method(x->patcher, S("closebang"));
    // Cleared before the holder is called, so a call that comes back here from its "invis" stops
    // at the first test.
    x->visible = 0;
    // A holder that the view does not own is left alone.
    if (x->ownsholder && x->holder && !object_isnogood(x->holder)) {
        juce::Component *top = x->canvas ? x->canvas->getTopLevelComponent() : nullptr;
        const juce::Rectangle<int> bounds = top ? top->getScreenBounds() : juce::Rectangle<int>();
        object_method(x->holder, S("invis"), static_cast<long>(x->freeing));
        // The window gets back the bounds it had before hiding, but only if the canvas still sits
        // in it. If the holder took the canvas out, the old pointer no longer matches and is not
        // used.
        if (top && top != x->canvas && x->canvas->getTopLevelComponent() == top) top->setBounds(bounds);
    }
    each_box(x, S("patcherview_invis"));
    patcherview_notify_attr(x, S("visible"));
    if (x->tempwindows) x->tempwindows->clear();
    if (zgetfn(x->patcher, S("notifyruvworkspacechange")))
        object_method(x->patcher, S("notifyruvworkspacechange"));
}

void patcherview_register_show_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_vis), "vis", 0);
    // The same function as "vis": both show the view in front, while "makevisible" shows it
    // without asking for the front or moving the focus.
    class_addmethod(c, reinterpret_cast<method>(view_vis), "makefrontmost", 0);
    class_addmethod(c, reinterpret_cast<method>(view_makevisible), "makevisible", 0);
    class_addmethod(c, reinterpret_cast<method>(view_invis), "invis", 0);
    class_addmethod(c, reinterpret_cast<method>(view_activate), "activate", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(view_select), "select", 0);
    class_addmethod(c, reinterpret_cast<method>(view_close), "close", 0);
    class_addmethod(c, reinterpret_cast<method>(view_hidewindow), "hidewindow", 0);
    class_addmethod(c, reinterpret_cast<method>(view_wclose), "wclose", 0);
    add(c, reinterpret_cast<void *>(view_okclose), "okclose");
    class_addmethod(c, reinterpret_cast<method>(view_forbidclose), "forbidclose", 0);
    class_addmethod(c, reinterpret_cast<method>(view_refcountoverride), "refcountoverride", 0);
    class_addmethod(c, reinterpret_cast<method>(view_recreate_vis), "recreate_vis", 0);
    class_addmethod(c, reinterpret_cast<method>(view_recreate_invis), "recreate_invis", 0);
    class_addmethod(c, reinterpret_cast<method>(view_window), "window", atomtype_gimme, 0);
    add(c, reinterpret_cast<void *>(view_fullscreen), "fullscreen");
    add(c, reinterpret_cast<void *>(view_fullscreen_entered), "fullscreen_entered");
    add(c, reinterpret_cast<void *>(view_fullscreen_exited), "fullscreen_exited");
    add(c, reinterpret_cast<void *>(view_topmost), "topmost");
    add(c, reinterpret_cast<void *>(view_savewindow), "savewindow");
    // The plus turns the lambda into a plain function pointer, which the cast needs. The view is
    // ignored; only the object passed in is used.
    add(c, reinterpret_cast<void *>(+[](patcherview *, object *o) { patcherview_set_eventcontextparam(o); }),
        "seteventcontextparam");
}
