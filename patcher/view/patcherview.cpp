// The patcher view object: its class, attributes, creation and freeing, the
// initial population of its canvas, owner delegation and access to its components.
#include "ruv/patcherview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/patcher_tabbed_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/patcherview_mouselistener.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jboxgroup.h"
#include "ruv/jpatcher_api.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// The drawer's width rule (patcherview_drawer.cpp).
ruv_err patcherview_drawerwidth_get(patcherview *x, void *, long *ac, atom **av);

namespace {

// Null until patcherview_initclass has run to its end. patcherview_cast tests it, so before then
// it takes no pointer for a view.
ruvclass *s_patcherview_class = nullptr;
// Changed only through count_instances, which also publishes the new total, so the figure shown
// for debugging stays in step with this one.
long g_instances = 0;
// Every live view, so that the windows still open at shutdown close while the
// toolkit is there to take them down.
std::vector<patcherview *> g_views;

// Symbols made here are compared by pointer all through the code, as in holderclass == S("jwind"),
// which relies on gensym giving one symbol for one text.
symbol *S(const char *text)
{
    return gensym(text);
}

// An unchecked cast: the caller must already know that x is a view. patcherview_cast is the one
// that tests the class first.
patcherview *PV(void *x)
{
    return static_cast<patcherview *>(x);
}

// Called with 1 as the last steps of patcherview_new run and with -1 from patcherview_free. A
// creation that returns null early is not counted, so the two calls pair up.
void count_instances(long delta)
{
    g_instances += delta;
    ruvdebug_setformat(S("patcherview_instances"), "l", g_instances);
}

// Reads a char attribute of the patcher, or the default when it has none.
char patcher_char(object *p, const char *name, char deflt)
{
    // The value is squeezed to 0 or 1, so an attribute holding 5 gives 1. The default counts only
    // when the attribute does not exist; one that exists and holds 0 gives 0.
    return object_attr_get(p, S(name)) ? static_cast<char>(object_attr_getlong(p, S(name)) != 0) : deflt;
}

// The views take the setting of the simple preference when it is set.
char simple_pref_flag(const char *key)
{
    dictionary *d = simpleprefs_dictionary();
    atom_long v = 0;
    // A missing dictionary and a missing key both end in 0, so the flag is off unless the
    // preference says otherwise.
    if (d && dictionary_getlong(d, S(key), &v) == RUV_ERR_NONE) return v ? 1 : 0;
    return 0;
}

// Replays the patcher's existing contents to a new canvas through the same notifications that
// announce a new box or line. Boxes go first, so the canvas has heard of every box by the time the
// first line arrives. The view span and the background's lock state come last, when the contents
// are in place.
void populate(patcherview *x)
{
    auto *p = reinterpret_cast<jpatcher *>(x->patcher);
    PatcherComponent *canvas = x->canvas;
    // The flag covers the boxes only and is cleared before the lines are announced. The list
    // pointers are tested because a patcher may have no list of boxes or of lines.
    canvas->setPopulating(true);
    if (p->boxes)
        for (object *box : back_to_front(*p->boxes)) canvas->boxnotify_newobject(box);
    canvas->setPopulating(false);
    if (p->lines)
        for (object *line : ObjectList(*p->lines)) canvas->linenotify_newobject(line);
    canvas->patcherviewnotify_viewspan();
    canvas->patchernotify_bglocked();
}

// Takes the patcher, then an owner object or the name of a holder class, then either a ready
// holder or further arguments for the holder class. A patcher alone, or a patcher and an owner,
// gives a view with a frame in a jwind it creates itself. The order matters: fields, canvas,
// frame, holder, link to the patcher, contents, visibility.
void *patcherview_new(symbol *, long argc, atom *argv)
{
    // Nothing has been allocated or attached yet, so a bad first argument can simply return null
    // with nothing to undo. The same holds for the check of the patcher below.
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_obj || !atom_getobj(argv)) return nullptr;
    auto *patcher = static_cast<object *>(atom_getobj(argv));
    if (!jpatcher_valid(patcher)) return nullptr;
    object *owner = nullptr;
    symbol *holderclass = S("jwind");
    if (argc > 1) {
        // The second argument is either an owner or a class name, never both, so a view created
        // with an owner keeps the default jwind as its holder class.
        if (atom_gettype(argv + 1) == atomtype_obj)
            owner = static_cast<object *>(atom_getobj(argv + 1));
        else if (atom_gettype(argv + 1) == atomtype_sym)
            holderclass = atom_getsym(argv + 1);
    }

    auto *x = static_cast<patcherview *>(object_alloc(s_patcherview_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    // The view becomes a client of its patcher and also of itself. patcherview_free undoes both:
    // the first only if the patcher is still valid, the second as its very last step.
    object_attach_byptr(patcher, x);
    object_attach_byptr(x, x);
    object_obex_store(x, S("#P"), patcher);
    x->patcher = patcher;
    x->owner = owner;
    // The patcher's state is copied straight into the fields, not sent through set_locked and
    // set_presentation, because those tell the canvas and the title about the change and there is
    // no canvas yet. From here on the view has its own copy.
    x->locked = jpatcher_get_locked(patcher) ? 1 : 0;
    x->presentation = jpatcher_get_presentation(patcher) ? 1 : 0;
    x->operateselected = 1;
    x->listwindow = 1;
    // Scroll bars and toolbars default to on and the grid and snapping to off, for a patcher that
    // lacks the attribute.
    x->enablehscroll = patcher_char(patcher, "enablehscroll", 1);
    x->enablevscroll = patcher_char(patcher, "enablevscroll", 1);
    x->grid = patcher_char(patcher, "gridonopen", 0);
    x->gridsnap = patcher_char(patcher, "gridsnaponopen", 0);
    x->snaptoobjects = patcher_char(patcher, "objectsnaponopen", 0);
    x->toolbarvisible = patcher_char(patcher, "toolbarvisible", 1);
    x->toolbarid = object_attr_getsym(patcher, S("toolbarid"));
    if (!x->toolbarid) x->toolbarid = S("");

    // The canvas receives the view while the view is still being built, so the fields above have
    // to be filled in before this line. The frame, the holder and the link to the patcher do not
    // exist yet.
    x->canvas = new PatcherComponent(patcher, reinterpret_cast<object *>(x));
    // The vertical flag comes first, as juce::Viewport::setScrollBarsShown expects; set_scroll
    // passes them in the same order.
    x->canvas->getViewport()->setScrollBarsShown(x->enablevscroll, x->enablehscroll);
    x->autolockunselected = simple_pref_flag("autolockunselected");

    // Start values, which stand if the patcher's defrect writes nothing over them.
    double r[4] = {0, 0, 640, 480};
    object_attr_getdouble_array(patcher, S("defrect"), 4, r);
    // A help file opens no further than 100 from the left and from the top: a defrect at 300, 50
    // becomes 100, 50. The size is left alone.
    if (object_attr_getlong(patcher, S("ishelpfile"))) {
        r[0] = std::min(r[0], 100.0);
        r[1] = std::min(r[1], 100.0);
    }
    // Rounded to the nearest pixel, since a plain cast would cut 100.6 down to 100 instead of
    // giving 101.
    x->canvas->setBounds(static_cast<int>(std::lround(r[0])), static_cast<int>(std::lround(r[1])),
                         static_cast<int>(std::lround(r[2])), static_cast<int>(std::lround(r[3])));

    // A frame is built only for a view that will create its own jwind. With a third argument, be
    // it a ready holder or an argument for the class, the view stays without a frame and
    // root_frame has to look for one through the holder.
    const bool windowed = holderclass == S("jwind") && argc <= 2;
    if (windowed) {
        patcherview_makedrawercontroller(x);
        x->frame = new PatcherFrameComponent(reinterpret_cast<object *>(x), *x->canvas);
        // The document's rectangle, before the toolbars' layout sizes the canvas.
        const juce::Rectangle<int> canvasBounds = x->canvas->getBounds();
        PatcherToolbarComponent::installToolbars(*x->frame);
        // The conversion starts from the rectangle saved above, since installing the toolbars may
        // already have laid out the canvas differently.
        juce::Rectangle<int> fb = x->frame->getBoundsForPatcherComponentBounds(canvasBounds);
        // A canvas at exactly 0, 0 puts the frame at 0, 0 as well, whatever offset the conversion
        // added. Only the position changes; the converted size stays. A canvas at 0, 40 keeps the
        // converted position.
        if (canvasBounds.getX() == 0 && canvasBounds.getY() == 0) fb.setPosition(0, 0);
        x->frame->setBounds(fb);
        x->frame->updateObtrusiveErrors();
    }

    // A ready holder is only borrowed: ownsholder stays unset, so patcherview_free leaves it
    // alone, and it is neither retained nor given the patcher here.
    if (holderclass == S("jwind") && argc > 2 && atom_gettype(argv + 2) == atomtype_obj) {
        x->holder = static_cast<object *>(atom_getobj(argv + 2));
    } else if (holderclass != S("")) {
        // The holder gets the view itself as its first argument and then what followed the class
        // name. Arguments of patcher, some class, 1, 2 reach that class as view, 1, 2.
        std::vector<atom> args(1);
        atom_setobj(&args[0], x);
        for (long i = 2; i < argc; ++i) args.push_back(argv[i]);
        // A holder class that is not there leaves the view without a holder.
        if (class_findbyname(S("nobox"), holderclass))
            x->holder = static_cast<object *>(
                object_new_typed(S("nobox"), holderclass, static_cast<long>(args.size()), args.data()));
        if (x->holder) {
            // Marks the holder as created here, which is what lets patcherview_free free it and
            // get_viewownswindow report the window as the view's own.
            x->ownsholder = 1;
            // Only the holder of a subpatcher's view is sent retain; that of a top-level patcher
            // is not.
            if (jpatcher_get_parentpatcher(patcher)) object_method(x->holder, S("retain"));
            object_obex_store(x->holder, S("#P"), patcher);
            patcherview_set_eventcontextparam(x->holder);
        }
    }

    // Linked before the contents are announced, so the patcher already knows the view while
    // populate runs. The bounds and visibility follow, once the boxes and lines are there.
    jpatcher_linkview(reinterpret_cast<jpatcher *>(patcher), reinterpret_cast<object *>(x));
    populate(x);
    x->canvas->initBoundsAndVisibility();
    if (x->frame) x->frame->updateTabs();
    jboxgroup_attach_patcherview(reinterpret_cast<object *>(x));
    count_instances(1);
    // Entered last, when the view is complete, so patcherview_freeall never meets a half-built
    // one.
    g_views.push_back(x);
    return x;
}

// Takes the view down in roughly the reverse order of its creation: hidden first, then listeners,
// canvas and frame, then the link to the patcher, then the holder. Each pointer that is cleared on
// the way lets code reached by the later steps see that the part is gone.
void patcherview_free(patcherview *x)
{
    // Has to happen on every free, because patcherview_freeall loops until this list is empty and
    // removes nothing itself.
    g_views.erase(std::remove(g_views.begin(), g_views.end(), x), g_views.end());
    // Set before the view is hidden, so whatever patcherview_invis and the later steps reach can
    // tell that the view is going away.
    x->freeing = 1;
    patcherview_invis(x);
    if (x->frame) x->frame->setVisible(false);
    patcherview_free_mouselisteners(x);
    // The canvas goes before the frame that was built around a reference to it. A juce::Component
    // takes itself out of its parent when destroyed, so the frame is not left with a dead child.
    delete x->canvas;
    x->canvas = nullptr;
    delete x->frame;
    x->frame = nullptr;
    // The patcher may be gone before its views. Unlinking and detaching touch it, so both wait on
    // this check.
    if (jpatcher_valid(x->patcher)) {
        jpatcher_unlinkview(reinterpret_cast<jpatcher *>(x->patcher), reinterpret_cast<object *>(x));
        object_detach_byptr(x->patcher, x);
    }
    // Freed only if this view created it and it has not been freed already, for instance because
    // the window was what started the closing. By now the canvas and the frame are gone.
    if (x->ownsholder && x->holder && !object_isnogood(x->holder)) object_free(x->holder);
    x->holder = nullptr;
    count_instances(-1);
    // Deletes the list only. The windows in it belong to others and are not freed here.
    delete x->tempwindows;
    x->tempwindows = nullptr;
    patcherview_commands_free(x);
    patcherview_find_free(x);
    // The counterpart of attaching the view to itself, kept for last so that the view remains its
    // own client during the steps above.
    object_detach_byptr(x, x);
}

// ---- attributes ----

using Getter = ruv_err (*)(patcherview *, void *, long *, atom **);
using Setter = ruv_err (*)(patcherview *, void *, long, atom *);

// Prepares a getter's answer with room for n atoms, which the caller then fills. Getters pass 0 to
// answer with an empty list, as get_editbox does when no box is being edited.
ruv_err put(long *ac, atom **av, long n)
{
    char alloc = 0;
    return atom_alloc_array(n, ac, av, &alloc);
}

// Like its siblings below, it writes the value only after put has succeeded; any other result is
// handed back and the atom is not touched.
ruv_err put_long(long *ac, atom **av, atom_long v)
{
    if (ruv_err e = put(ac, av, 1)) return e;
    atom_setlong(*av, v);
    return RUV_ERR_NONE;
}

ruv_err put_float(long *ac, atom **av, double v)
{
    if (ruv_err e = put(ac, av, 1)) return e;
    atom_setfloat(*av, v);
    return RUV_ERR_NONE;
}

// A null symbol is replaced, so the reader of the attribute gets a symbol it can use without a
// null check.
ruv_err put_sym(long *ac, atom **av, symbol *v)
{
    if (ruv_err e = put(ac, av, 1)) return e;
    atom_setsym(*av, v ? v : S(""));
    return RUV_ERR_NONE;
}

ruv_err put_obj(long *ac, atom **av, void *v)
{
    if (ruv_err e = put(ac, av, 1)) return e;
    atom_setobj(*av, v);
    return RUV_ERR_NONE;
}

// The caller guarantees that v holds at least n values.
ruv_err put_doubles(long *ac, atom **av, const double *v, long n)
{
    if (ruv_err e = put(ac, av, n)) return e;
    for (long i = 0; i < n; ++i) atom_setfloat(*av + i, v[i]);
    return RUV_ERR_NONE;
}

// The owner's attribute of that name, when it has one.
bool owner_attr(patcherview *x, symbol *name, long *ac, atom **av)
{
    // False means that the caller should answer for itself: there is no live owner, the owner
    // lacks the attribute, or reading it failed. True means that ac and av already hold the
    // owner's answer.
    if (!x->owner || object_isnogood(x->owner) || !object_attr_get(x->owner, name)) return false;
    return object_attr_getvalueof(x->owner, name, ac, av) == RUV_ERR_NONE;
}

// Does not write x->visible itself. Showing and hiding are left to patcherview_dovisible and
// patcherview_invis, while reads of the attribute come straight from the field.
ruv_err set_visible(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    if (atom_getlong(av))
        patcherview_dovisible(x, true);
    else
        patcherview_invis(x);
    return RUV_ERR_NONE;
}

ruv_err set_locked(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    const char locked = atom_getlong(av) ? 1 : 0;
    // The new value is reduced to 0 or 1 before the comparison, so setting 5 on a view whose flag
    // is 1 counts as no change and skips both the state change and the new title.
    if (locked == x->locked) return RUV_ERR_NONE;
    x->locked = locked;
    patcherview_statechanged(x);
    patcherview_updatetitle(x);
    return RUV_ERR_NONE;
}

// Unlike set_locked, it does not compare with the old value: setting the same mode again notifies
// the canvas and updates the title once more.
ruv_err set_presentation(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // A view without a patcher accepts the call and keeps its old value, without reporting an
    // error.
    if (!x->patcher) return RUV_ERR_NONE;
    x->presentation = atom_getlong(av) ? 1 : 0;
    if (x->canvas) x->canvas->patcherviewnotify_presentation();
    patcherview_updatetitle(x);
    return RUV_ERR_NONE;
}

ruv_err get_zoomfactor(patcherview *x, void *, long *ac, atom **av)
{
    return put_float(ac, av, patcherview_zoom(x));
}

// Zero, negative and non-finite factors are refused and the zoom stays.
ruv_err set_zoomfactor(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !x->canvas) return RUV_ERR_GENERIC;
    const double z = atom_getfloat(av);
    if (!x->canvas->ZoomTo(z)) {
        object_error(reinterpret_cast<object *>(x), "zoom factor must be a number greater than 0");
        return RUV_ERR_GENERIC;
    }
    return RUV_ERR_NONE;
}

// Gives the view that follows this one in the patcher's own list, or a null object after the last;
// it does not wrap round. With views A, B and C, B answers C and C answers null.
ruv_err get_nextview(patcherview *x, void *, long *ac, atom **av)
{
    object *next = nullptr;
    auto *p = reinterpret_cast<jpatcher *>(x->patcher);
    if (jpatcher_valid(p) && p->views) {
        auto &views = *p->views;
        auto it = std::find(views.begin(), views.end(), reinterpret_cast<object *>(x));
        // The increment runs only if the view was found, so the end of the list is never stepped
        // past.
        if (it != views.end() && ++it != views.end()) next = *it;
    }
    return put_obj(ac, av, next);
}

ruv_err get_rect(patcherview *x, void *, long *ac, atom **av)
{
    double r[4];
    patcherview_get_viewrect(x, r);
    return put_doubles(ac, av, r, 4);
}

// The owner has the first say: a non-null answer from its setrect ends the matter. Otherwise the
// rectangle goes to the holder, and a view without a holder accepts it and does nothing.
ruv_err set_rect(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    rect r{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    if (x->owner && zgetfn(x->owner, S("setrect")) && object_method(x->owner, S("setrect"), &r))
        return RUV_ERR_NONE;
    if (!x->holder) return RUV_ERR_NONE;
    // The caller's rectangle describes the canvas, but the window holds the frame around it. It is
    // therefore converted to the frame's bounds before the holder gets it; without a frame it is
    // passed on unchanged.
    if (x->frame) {
        const juce::Rectangle<int> fb = x->frame->getBoundsForPatcherComponentBounds(
            {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
             static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))});
        r = {static_cast<double>(fb.getX()), static_cast<double>(fb.getY()),
             static_cast<double>(fb.getWidth()), static_cast<double>(fb.getHeight())};
    }
    object_method(x->holder, S("setrect"), &r);
    return RUV_ERR_NONE;
}

ruv_err get_windowrect(patcherview *x, void *, long *ac, atom **av)
{
    double r[4];
    patcherview_get_windowrect_imp(x, r);
    return put_doubles(ac, av, r, 4);
}

ruv_err set_windowrect(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    const double r[4] = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                         atom_getfloat(av + 3)};
    patcherview_set_windowrect_imp(x, r);
    return RUV_ERR_NONE;
}

ruv_err set_visiblecanvasrect(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    const double r[4] = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                         atom_getfloat(av + 3)};
    // A refusal by the geometry code reaches the caller as an error, unlike in set_windowrect,
    // whose call gives no result to check.
    return patcherview_set_visiblecanvasrect_imp(x, r) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err get_viewspan(patcherview *x, void *, long *ac, atom **av)
{
    double r[4];
    patcherview_get_viewspan_imp(x, r);
    return put_doubles(ac, av, r, 4);
}

ruv_err get_minimumviewspan(patcherview *x, void *, long *ac, atom **av)
{
    // Answers with an empty list until a span has been set, so that a reader can tell no minimum
    // from a minimum of four zeros.
    if (!x->hasminimumviewspan) return put(ac, av, 0);
    return put_doubles(ac, av, x->minimumviewspan, 4);
}

ruv_err set_minimumviewspan(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    // All four values are stored before the flag is raised. The values are taken as they are, with
    // no check of their order or range.
    for (int i = 0; i < 4; ++i) x->minimumviewspan[i] = atom_getfloat(av + i);
    x->hasminimumviewspan = 1;
    return RUV_ERR_NONE;
}

ruv_err get_visiblecanvasrect(patcherview *x, void *, long *ac, atom **av)
{
    double r[4] = {0, 0, 0, 0};
    patcherview_get_visiblecanvasrect_imp(x, r);
    return put_doubles(ac, av, r, 4);
}

// Climbs the whole parent chain from this view's canvas and keeps overwriting the result, so the
// outermost canvas wins. For a view inside a box of a second view, itself inside a third, the
// answer is the third. Without a canvas the view answers itself.
ruv_err get_topview(patcherview *x, void *, long *ac, atom **av)
{
    object *top = reinterpret_cast<object *>(x);
    for (juce::Component *c = x->canvas; c; c = c->getParentComponent())
        if (auto *pc = dynamic_cast<PatcherComponent *>(c)) top = pc->getView();
    return put_obj(ac, av, top);
}

ruv_err get_viewownswindow(patcherview *x, void *, long *ac, atom **av)
{
    // Both conditions count: a jwind that was passed in ready-made gives 0, and so does a holder
    // of another class that the view created itself.
    const bool owns = x->ownsholder && x->holder && object_classname(x->holder) == S("jwind");
    return put_long(ac, av, owns ? 1 : 0);
}

ruv_err set_owner(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // An atom that is not an object clears the owner. The owner is kept as a plain pointer, not
    // freed with the view.
    x->owner = atom_gettype(av) == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    return RUV_ERR_NONE;
}

// Shared by both directions. The field points into x, so once it is written, the call below passes
// the new value of one bar and the unchanged value of the other.
ruv_err set_scroll(patcherview *x, char *field, long ac, atom *av)
{
    // Only an integer atom is accepted; a float or a symbol is refused and the scroll bars stay as
    // they are.
    if (ac < 1 || !av || atom_gettype(av) != atomtype_long) return RUV_ERR_GENERIC;
    *field = atom_getlong(av) ? 1 : 0;
    if (x->canvas) x->canvas->getViewport()->setScrollBarsShown(x->enablevscroll, x->enablehscroll);
    return RUV_ERR_NONE;
}

ruv_err get_hscroll(patcherview *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->enablehscroll);
}

ruv_err get_vscroll(patcherview *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->enablevscroll);
}

ruv_err set_hscroll(patcherview *x, void *, long ac, atom *av)
{
    return set_scroll(x, &x->enablehscroll, ac, av);
}

ruv_err set_vscroll(patcherview *x, void *, long ac, atom *av)
{
    return set_scroll(x, &x->enablevscroll, ac, av);
}

// Lists the objects behind the selected components, not the components, in the order the selection
// keeps them.
ruv_err get_selection(SelectedComponentSet *set, long *ac, atom **av)
{
    const auto &items = set->items();
    if (ruv_err e = put(ac, av, static_cast<long>(items.size()))) return e;
    for (size_t i = 0; i < items.size(); ++i) atom_setobj(*av + i, items[i]->getObject());
    return RUV_ERR_NONE;
}

// Serves two attributes and tells them apart by name. They differ only when no box is selected:
// selectedboxes is then empty, while fonttarget names the patcher itself, so that a font setting
// still has something to act on.
ruv_err get_selectedboxes(patcherview *x, void *attr, long *ac, atom **av)
{
    symbol *name = attr_getname(static_cast<object *>(attr));
    // The owner is asked for its selectedboxes even when fonttarget is being read, so an owner
    // with that attribute decides both.
    if (owner_attr(x, S("selectedboxes"), ac, av)) return RUV_ERR_NONE;
    if (!x->canvas) return put(ac, av, 0);
    if (x->canvas->getBoxSelection().size() == 0 && name == S("fonttarget"))
        return put_obj(ac, av, x->patcher);
    return get_selection(&x->canvas->getBoxSelection(), ac, av);
}

ruv_err set_selectedboxes(patcherview *x, void *, long ac, atom *av)
{
    if (!x->canvas) return RUV_ERR_GENERIC;
    x->canvas->setSelectedBoxes(ac, av);
    return RUV_ERR_NONE;
}

ruv_err get_selectedlines(patcherview *x, void *, long *ac, atom **av)
{
    if (!x->canvas) return put(ac, av, 0);
    return get_selection(&x->canvas->getLineSelection(), ac, av);
}

ruv_err set_selectedlines(patcherview *x, void *, long ac, atom *av)
{
    if (!x->canvas) return RUV_ERR_GENERIC;
    x->canvas->setSelectedLines(ac, av);
    return RUV_ERR_NONE;
}

ruv_err get_editbox(patcherview *x, void *, long *ac, atom **av)
{
    // No edited box gives an empty answer, not a null object.
    BoxComponent *edit = x->canvas ? x->canvas->getCurrentEditBox() : nullptr;
    if (!edit) return put(ac, av, 0);
    return put_obj(ac, av, edit->getBox());
}

ruv_err get_dirty(patcherview *x, void *, long *ac, atom **av)
{
    // An owner's own dirty state hides the patcher's. The patcher is asked only when the owner has
    // no such attribute or reading it fails.
    if (owner_attr(x, S("dirty"), ac, av)) return RUV_ERR_NONE;
    return put_long(ac, av, jpatcher_get_dirty(x->patcher));
}

ruv_err set_dirty(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // With an owner that has the attribute, its result is final: an error is returned as it is and
    // the patcher's flag is not touched. The owner gets the atoms unchanged, the patcher a plain 0
    // or 1.
    if (x->owner && !object_isnogood(x->owner) && object_attr_get(x->owner, S("dirty")))
        return object_attr_setvalueof(x->owner, S("dirty"), ac, av);
    return jpatcher_set_dirty(x->patcher, atom_getlong(av) ? 1 : 0);
}

ruv_err get_title(patcherview *x, void *, long *ac, atom **av)
{
    return put_sym(ac, av, patcherview_title(x));
}

ruv_err set_title(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // Stored beside the patcher's own name, not in place of it. Reading the attribute goes through
    // patcherview_title, so what is read back need not be this field.
    x->titleoverride = atom_getsym(av);
    patcherview_updatetitle(x);
    return RUV_ERR_NONE;
}

// True if any of three sources replaces the normal title: the owner's title attribute, this view's
// own override, or the patcher, as reported through the second argument of
// patcherview_windowtitle. That function's returned title is not needed here.
ruv_err get_titleoverride(patcherview *x, void *, long *ac, atom **av)
{
    long overridden = 0;
    patcherview_windowtitle(x->patcher, &overridden);
    const bool owner_title = x->owner && !object_isnogood(x->owner) && object_attr_get(x->owner, S("title"));
    const bool own = x->titleoverride && x->titleoverride != S("");
    return put_long(ac, av, owner_title || own || overridden);
}

ruv_err get_forwarded_sym(patcherview *x, void *attr, long *ac, atom **av)
{
    // One getter for name, filepath, savefilepath and filename: the attribute's own name is what
    // is asked of the owner and then of the patcher. A new attribute of this kind needs only a row
    // in the table.
    symbol *name = attr_getname(static_cast<object *>(attr));
    if (owner_attr(x, name, ac, av)) return RUV_ERR_NONE;
    return object_attr_getvalueof(x->patcher, name, ac, av);
}

// The view stores no background colour: reading and writing go to the patcher's locked_bgcolor, so
// setting it through one view changes it for every view of that patcher.
ruv_err get_bgcolor(patcherview *x, void *, long *ac, atom **av)
{
    return object_attr_getvalueof(x->patcher, S("locked_bgcolor"), ac, av);
}

ruv_err set_bgcolor(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    return object_attr_setvalueof(x->patcher, S("locked_bgcolor"), ac, av);
}

ruv_err set_grid(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    const char on = atom_getlong(av) ? 1 : 0;
    // The new value is stored after this call without harm, since repaint only marks the area and
    // the painting comes later, when x->grid is up to date.
    if (on != x->grid && x->canvas) x->canvas->getContentComponent()->repaint();
    x->grid = on;
    return RUV_ERR_NONE;
}

ruv_err set_toolbarid(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    symbol *previous = x->toolbarid;
    x->toolbarid = atom_getsym(av);
    // The frame rebuilds only for toolbars that are showing. An id set while they are hidden is
    // caught up with by set_toolbarvisible, which calls toolbarChanged when it shows them again.
    if (x->frame && x->toolbarvisible && previous && previous != S("") && previous != x->toolbarid)
        x->frame->toolbarChanged();
    return RUV_ERR_NONE;
}

ruv_err set_toolbarvisible(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // A window in kiosk mode keeps its toolbars as they are.
    juce::Component *kiosk = x->frame ? juce::Desktop::getInstance().getKioskModeComponent() : nullptr;
    // The call reports success although nothing was changed, and the field keeps its old value.
    // isParentOf accepts any ancestor, so it does not matter how deep the canvas lies in the kiosk
    // window.
    if (kiosk && kiosk->isParentOf(x->canvas)) return RUV_ERR_NONE;
    const char on = atom_getlong(av) ? 1 : 0;
    const bool changed = on != x->toolbarvisible;
    x->toolbarvisible = on;
    if (x->frame && changed) {
        // The mode is switched before toolbarChanged, so the toolbars are already in their visible
        // mode when the frame is told to refresh them.
        x->frame->setToolbarMode(on ? PatcherToolbarMode::pinnable : PatcherToolbarMode::hidden, true);
        if (on) x->frame->toolbarChanged();
    }
    return RUV_ERR_NONE;
}

ruv_err set_explorertarget(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    object *previous = x->explorertarget;
    x->explorertarget = atom_gettype(av) == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    // The previous target is redrawn after the field has changed, so a box that looks at it while
    // painting no longer finds itself there. The target may be any object, and may have been freed
    // since, hence the checks before it is treated as a box.
    if (previous && !object_isnogood(previous) && jbox_valid(previous))
        jbox_redraw(reinterpret_cast<jbox *>(previous));
    return RUV_ERR_NONE;
}

ruv_err set_fitinwindow(patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    x->fitinwindow = atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

ruv_err get_patcherframe(patcherview *x, void *, long *ac, atom **av)
{
    void *frame = x->frame;
    // A view without a frame of its own, such as one shown in a tab, reports the frame of the view
    // its holder names as assoc.
    if (!frame && x->holder && !object_isnogood(x->holder)) {
        object *root = static_cast<object *>(object_attr_getobj(x->holder, S("assoc")));
        if (patcherview *r = patcherview_cast(root)) frame = r->frame;
    }
    return put_obj(ac, av, frame);
}

ruv_err get_jgraphics(patcherview *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, x->jgraphics);
}

constexpr long kRW = 0;
// kRO refuses writes both from code and from the user; kHidden also keeps the user from reading
// the value, while code still can.
constexpr long kRO = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
constexpr long kHidden = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET | ATTR_FLAG_NOSET;

// One row of the attribute table. A null getter or setter leaves the access to the field at the
// offset, so a row needs functions only where reading or writing has side effects or the value is
// computed.
struct AttrSpec {
    const char *name;
    const char *type;
    // 0 makes a single value; any other number makes an array attribute of that length.
    long count;
    long flags;
    Getter get;
    Setter set;
    long offset;  // -1: computed
};

// Exists for the table only and is undefined after it. The cast turns the size_t of offsetof into
// the signed type that also has to hold -1.
#define OFF(field) static_cast<long>(offsetof(patcherview, field))

// A row with offset -1 must have a getter, and a setter too unless its flags forbid setting,
// because no field stands behind it. Where an offset is given, the type must match the field's.
// Some names are aliases: hashorizscroll shares both functions with enablehscroll, and
// unclippedcanvasrect is read with the getter of visiblecanvasrect.
const AttrSpec kAttributes[] = {
    {"visible", "char", 0, kRW, nullptr, set_visible, OFF(visible)},
    {"locked", "char", 0, kRW, nullptr, set_locked, OFF(locked)},
    {"autolockunselected", "char", 0, kRW, nullptr, nullptr, OFF(autolockunselected)},
    {"operateselected", "char", 0, kRW, nullptr, nullptr, OFF(operateselected)},
    {"unlockedinteraction", "char", 0, kRW, nullptr, nullptr, OFF(unlockedinteraction)},
    {"presentation", "char", 0, kRW, nullptr, set_presentation, OFF(presentation)},
    {"zoomfactor", "float64", 0, kRW, get_zoomfactor, set_zoomfactor, -1},
    {"nextview", "object", 0, kRO, get_nextview, nullptr, -1},
    {"rect", "float64", 4, kRW, get_rect, set_rect, -1},
    {"windowrect", "float64", 4, kRW, get_windowrect, set_windowrect, -1},
    {"viewspan", "float64", 4, kRO, get_viewspan, nullptr, -1},
    {"minimumviewspan", "float64", 4, kRW, get_minimumviewspan, set_minimumviewspan, -1},
    {"visiblecanvasrect", "float64", 4, kRW, get_visiblecanvasrect, set_visiblecanvasrect, -1},
    {"unclippedcanvasrect", "float64", 4, kRO, get_visiblecanvasrect, nullptr, -1},
    {"patcher", "object", 0, kRO, nullptr, nullptr, OFF(patcher)},
    {"topview", "object", 0, kRO, get_topview, nullptr, -1},
    {"viewownswindow", "object", 0, kRO, get_viewownswindow, nullptr, -1},
    {"owner", "object", 0, kRW, nullptr, set_owner, OFF(owner)},
    {"listwindow", "char", 0, kRW, nullptr, nullptr, OFF(listwindow)},
    {"enablehscroll", "char", 0, kRW, get_hscroll, set_hscroll, -1},
    {"enablevscroll", "char", 0, kRW, get_vscroll, set_vscroll, -1},
    {"hashorizscroll", "char", 0, kRW, get_hscroll, set_hscroll, -1},
    {"hasvertscroll", "char", 0, kRW, get_vscroll, set_vscroll, -1},
    {"selectedboxes", "object", 0, kRW, get_selectedboxes, set_selectedboxes, -1},
    {"fonttarget", "object", 0, kRO, get_selectedboxes, nullptr, -1},
    {"selectedlines", "object", 0, kRW, get_selectedlines, set_selectedlines, -1},
    {"editbox", "object", 0, kRO, get_editbox, nullptr, -1},
    {"dirty", "char", 0, kRW, get_dirty, set_dirty, -1},
    {"title", "symbol", 0, kRW, get_title, set_title, -1},
    {"titleoverride", "char", 0, kRO, get_titleoverride, nullptr, -1},
    {"name", "symbol", 0, kRO, get_forwarded_sym, nullptr, -1},
    {"filepath", "symbol", 0, kRO, get_forwarded_sym, nullptr, -1},
    {"savefilepath", "symbol", 0, kRO, get_forwarded_sym, nullptr, -1},
    {"filename", "symbol", 0, kRO, get_forwarded_sym, nullptr, -1},
    {"bgcolor", "float64", 4, kRW, get_bgcolor, set_bgcolor, -1},
    {"active", "char", 0, kRW, nullptr, nullptr, OFF(active)},
    {"showcpuusage", "char", 0, kRW, nullptr, nullptr, OFF(showcpuusage)},
    {"grid", "char", 0, kRW, nullptr, set_grid, OFF(grid)},
    {"gridsnap", "char", 0, kRW, nullptr, nullptr, OFF(gridsnap)},
    {"snaptoobjects", "char", 0, kRW, nullptr, nullptr, OFF(snaptoobjects)},
    {"toolbarid", "symbol", 0, kRW, nullptr, set_toolbarid, OFF(toolbarid)},
    {"toolbarvisible", "char", 0, kRW, nullptr, set_toolbarvisible, OFF(toolbarvisible)},
    {"keydelegate", "object", 0, kRW, nullptr, nullptr, OFF(keydelegate)},
    {"captionowner", "object", 0, kRW, nullptr, nullptr, OFF(captionowner)},
    {"explorertarget", "object", 0, kRW, nullptr, set_explorertarget, OFF(explorertarget)},
    {"fitinwindow", "char", 0, kRW, nullptr, set_fitinwindow, OFF(fitinwindow)},
    {"drawerwidth", "long", 0, kRW, patcherview_drawerwidth_get, nullptr, OFF(drawerwidth)},
    {"overridelockedcommandenable", "char", 0, kRW, nullptr, nullptr, OFF(overridelockedcommandenable)},
    {"findmaster", "object", 0, kRW, nullptr, nullptr, OFF(findmaster)},
    {"ismappingenabled", "char", 0, kRO, nullptr, nullptr, OFF(mappingmode)},
    {"mapping_ctx_box", "object", 0, kRO, nullptr, nullptr, OFF(mappingctxbox)},
    {"drawercontroller", "object", 0, kRW, nullptr, nullptr, OFF(drawercontroller)},
    {"patcherframe", "object", 0, kRO, get_patcherframe, nullptr, -1},
    {"jgraphics", "object", 0, kHidden, get_jgraphics, nullptr, -1},
};

#undef OFF

void register_attributes(ruvclass *c)
{
    for (const AttrSpec &a : kAttributes) {
        // A computed attribute is registered with offset 0, the start of the structure. That
        // offset must never be used for access, which is why such rows need their own functions.
        const long offset = a.offset < 0 ? 0 : a.offset;
        object *attribute =
            a.count
                ? attr_offset_array_new(a.name, S(a.type), a.count, a.flags, reinterpret_cast<method>(a.get),
                                        reinterpret_cast<method>(a.set), 0, offset)
                : attr_offset_new(a.name, S(a.type), a.flags, reinterpret_cast<method>(a.get),
                                  reinterpret_cast<method>(a.set), offset);
        if (attribute) class_addattr(c, attribute);
    }
}

// ---- component access and owner delegation ----

void view_getcomponent(patcherview *x, juce::Component **out)
{
    if (!out) return;
    *out = nullptr;
    // The owner may put its own component in place of the view's. If it leaves the pointer null,
    // the frame is used, and failing that the canvas.
    if (x->owner && zgetfn(x->owner, S("getcomponent"))) {
        object_method(x->owner, S("getcomponent"), out);
        if (*out) return;
    }
    *out = x->frame ? static_cast<juce::Component *>(x->frame) : x->canvas;
}

void view_patchercomponent(patcherview *x, PatcherComponent **out)
{
    if (out) *out = x->canvas;
}

void view_patchercontentcomponent(patcherview *x, juce::Component **out)
{
    if (out) *out = x->canvas ? x->canvas->getContentComponent() : nullptr;
}

// Finds the frame a view is shown in: its own, or that of the root view of its holder.
// patcherview_cast turns an assoc that is null or of another class into null, so callers have one
// null to test for.
PatcherFrameComponent *root_frame(patcherview *x)
{
    if (x->frame) return x->frame;
    if (!x->holder || object_isnogood(x->holder)) return nullptr;
    patcherview *root = patcherview_cast(object_attr_getobj(x->holder, S("assoc")));
    return root ? root->frame : nullptr;
}

void view_getframecomponent(patcherview *x, PatcherFrameComponent **out)
{
    if (out) *out = root_frame(x);
}

// Answers null for a view shown inside another view's frame, where view_getframecomponent would
// find that frame.
void view_getframecomponent_nosearch(patcherview *x, PatcherFrameComponent **out)
{
    if (out) *out = x->frame;
}

// A screen over the whole window (toolbars too) that hands a click to the target: what
// shows above it (a small window of its own) is all that takes the mouse meanwhile.
void view_addclickscreen(patcherview *x, object *target)
{
    if (PatcherFrameComponent *frame = root_frame(x)) frame->addClickScreen(target, juce::BorderSize<int>());
}

void view_removeclickscreen(patcherview *x)
{
    if (PatcherFrameComponent *frame = root_frame(x)) frame->removeClickScreen();
}

void view_mappingoverlaycomponent(patcherview *x, juce::Component **out)
{
    if (out) *out = x->canvas ? x->canvas->getMappingOverlayComponent() : nullptr;
}

void view_boxcomponent(patcherview *x, object *box, BoxComponent **out)
{
    if (out) *out = x->canvas ? x->canvas->boxComponentFromBox(box) : nullptr;
}

// The view counts as its own root unless its holder names another. The answer is not checked to be
// a patcher view, so callers in need of one pass it through patcherview_cast, as
// patcherview_showtab does.
void view_rootpatcherview(patcherview *x, object **out)
{
    if (!out) return;
    *out = reinterpret_cast<object *>(x);
    if (x->holder && !object_isnogood(x->holder) && object_attr_get(x->holder, S("assoc")))
        if (object *root = static_cast<object *>(object_attr_getobj(x->holder, S("assoc")))) *out = root;
}

void view_currenttabpatcherview(patcherview *x, object **out)
{
    if (!out) return;
    *out = reinterpret_cast<object *>(x);
    // The tabs belong to the root's frame, so any view of the window gives the same answer.
    // Without a frame, tabs or a current tab, the view answers itself.
    PatcherFrameComponent *frame = root_frame(x);
    PatcherTabbedComponent *tabs = frame ? frame->getTabbedComponent() : nullptr;
    if (object *current = tabs ? tabs->getCurrentTabPatcherview() : nullptr) *out = current;
}

object *view_getholder(patcherview *x, object **out)
{
    if (out) *out = x->holder;
    return x->holder;
}

// Looks for the window from the outside in: what the holder's getwind answers, else the holder,
// else the view itself. The result is both returned and written to out, which may be null.
object *view_getwind(patcherview *x, object **out)
{
    object *w = reinterpret_cast<object *>(x);
    if (x->holder && !object_isnogood(x->holder) && zgetfn(x->holder, S("getwind"))) {
        object *answer = nullptr;
        object_method(x->holder, S("getwind"), &answer);
        w = answer ? answer : x->holder;
    } else if (x->holder) {
        w = x->holder;
    }
    if (out) *out = w;
    return w;
}

// A holder without a getsyswind method gives null, as does a view without a holder.
void *view_getsyswind(patcherview *x)
{
    return x->holder && zgetfn(x->holder, S("getsyswind")) ? object_method(x->holder, S("getsyswind"))
                                                           : nullptr;
}

void view_nativewindow(patcherview *x, void **out)
{
    if (!out) return;
    *out = view_getsyswind(x);
    if (!*out && x->canvas)
        if (juce::ComponentPeer *peer = x->canvas->getPeer()) *out = peer->getNativeHandle();
}

object *view_getassoc(patcherview *x)
{
    return reinterpret_cast<object *>(x);
}

void view_moveifoffdisplay(patcherview *x)
{
    if (x->holder && zgetfn(x->holder, S("moveifoffdisplay")))
        object_method(x->holder, S("moveifoffdisplay"));
}

// The owner's list wins. Otherwise one element is allocated with the patcher's file type and
// handed over: the view keeps no pointer to it. If the allocation fails, the count is 0 and the
// list null.
long view_gettypelist(patcherview *x, long *count, long **types)
{
    if (x->owner && zgetfn(x->owner, S("gettypelist")))
        return reinterpret_cast<long>(object_method(x->owner, S("gettypelist"), count, types));
    if (count && types) {
        *types = static_cast<long *>(sysmem_newptr(sizeof(long)));
        *count = *types ? 1 : 0;
        if (*types) **types = static_cast<long>(jpatcher_filetype(reinterpret_cast<jpatcher *>(x->patcher)));
    }
    return 0;
}

long view_getdefext(patcherview *x, char *ext)
{
    if (x->owner && zgetfn(x->owner, S("getdefext")))
        return reinterpret_cast<long>(object_method(x->owner, S("getdefext"), ext));
    if (ext) std::strcpy(ext, ".ruvpat");
    return 0;
}

long view_getdeftype(patcherview *x, long *type)
{
    if (x->owner && zgetfn(x->owner, S("getdeftype")))
        return reinterpret_cast<long>(object_method(x->owner, S("getdeftype"), type));
    if (type) *type = static_cast<long>(jpatcher_filetype(reinterpret_cast<jpatcher *>(x->patcher)));
    return 0;
}

// A view that belongs to an owner (a tool window) saves what the owner shows; any
// other view saves its document, the file of the patcher around it for a
// subpatcher. Answering without writing would tell the window a save happened.
long view_saveto(patcherview *x, const char *name, short path, long flags)
{
    if (x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, S("saveto")))
        return reinterpret_cast<long>(object_method(
            x->owner, S("saveto"), name, reinterpret_cast<void *>(path), reinterpret_cast<void *>(flags)));
    // Failure, not success, when there is no name or no patcher to save.
    if (!name || !*name || !x->patcher) return -1;
    return jpatcher_saveto(reinterpret_cast<jpatcher *>(x->patcher), &x->ob, name, path, 1);
}

long view_rawsave(patcherview *x, long *flag)
{
    if (x->owner && zgetfn(x->owner, S("rawsave"))) {
        // Set before the owner is called, so the owner can still overwrite it. When no owner
        // handles the call, the flag is not touched and the answer is -1.
        if (flag) *flag = 1;
        return reinterpret_cast<long>(object_method(x->owner, S("rawsave"), flag));
    }
    return -1;
}

long view_getrect(patcherview *x, rect *r)
{
    // The result tells whether r was filled in: 0 for a null pointer, 1 otherwise.
    if (!r) return 0;
    double v[4];
    patcherview_get_viewrect(x, v);
    *r = {v[0], v[1], v[2], v[3]};
    return 1;
}

long view_getwindowrect(patcherview *x, rect *r)
{
    if (!r) return 0;
    double v[4];
    patcherview_get_windowrect_imp(x, v);
    *r = {v[0], v[1], v[2], v[3]};
    return 1;
}

void view_setrect(patcherview *x, rect *r)
{
    if (!r) return;
    // Packed into atoms to go through the attribute's setter, so a rectangle set by message takes
    // the same path as one set by attribute: owner first, then frame conversion, then holder.
    atom av[4];
    atom_setfloat(av, r->x), atom_setfloat(av + 1, r->y), atom_setfloat(av + 2, r->width),
        atom_setfloat(av + 3, r->height);
    set_rect(x, nullptr, 4, av);
}

void view_getsaverect(patcherview *x, rect *r)
{
    if (!r) return;
    double v[4];
    patcherview_get_saverect(x, v);
    *r = {v[0], v[1], v[2], v[3]};
}

// The list is created on first use and holds each window once, so view_processactive sends a
// window a single message however often it was added.
void view_addtempwindow(patcherview *x, object *w)
{
    if (!w) return;
    if (!x->tempwindows) x->tempwindows = new std::vector<object *>();
    if (std::find(x->tempwindows->begin(), x->tempwindows->end(), w) == x->tempwindows->end())
        x->tempwindows->push_back(w);
}

void view_removetempwindow(patcherview *x, object *w)
{
    if (!x->tempwindows) return;
    auto it = std::find(x->tempwindows->begin(), x->tempwindows->end(), w);
    if (it != x->tempwindows->end()) x->tempwindows->erase(it);
}

void view_processactive(patcherview *x, long active)
{
    if (!x->tempwindows) return;
    // Runs over a copy, because a window that is shown or hidden may add or remove itself and so
    // change the list during the loop. A window freed without being removed is skipped.
    for (object *w : std::vector<object *>(*x->tempwindows))
        if (!object_isnogood(w)) object_method(w, active ? S("vis") : S("invis"), x);
}

void view_updatelookandfeel(patcherview *x)
{
    if (x->owner && zgetfn(x->owner, S("updatelookandfeel"))) object_method(x->owner, S("updatelookandfeel"));
}

long view_ownerdrawsresizer(patcherview *x)
{
    if (!x->owner || !zgetfn(x->owner, S("drawsresizer"))) return 0;
    return reinterpret_cast<long>(object_method(x->owner, S("drawsresizer")));
}

void *view_subpatcher(patcherview *x, long index, void *)
{
    // A view has exactly one patcher inside, at index 0; any other index gives null, which ends a
    // caller's count upwards.
    return index == 0 ? x->patcher : nullptr;
}

void view_forgetcontainedcomponent(patcherview *x, object *box)
{
    if (!x->canvas) return;
    if (BoxComponent *c = x->canvas->boxComponentFromBox(box)) c->forgetContainedComponent();
}

// The box component takes the component over; a view without a canvas or without a
// component for the box leaves it to the caller (answers 0).
long view_setcontainedcomponent(patcherview *x, object *box, juce::Component *component)
{
    BoxComponent *c = x->canvas && box && component ? x->canvas->boxComponentFromBox(box) : nullptr;
    if (!c) return 0;
    // An earlier component is deleted, but the box forgets it first so that it holds no pointer to
    // a deleted object. Passing the component already in place skips this, as it would otherwise
    // be destroyed and then used.
    if (juce::Component *old = c->getContainedComponent(); old && old != component) {
        c->forgetContainedComponent();
        delete old;
    }
    c->setContainedComponent(component);
    return 1;
}

void view_getcontainedcomponent(patcherview *x, object *box, juce::Component **out)
{
    if (!out) return;
    BoxComponent *c = x->canvas && box ? x->canvas->boxComponentFromBox(box) : nullptr;
    *out = c ? c->getContainedComponent() : nullptr;
}

void view_extension(patcherview *x, char *text, long n)
{
    if (zgetfn(x->patcher, S("extension"))) object_method(x->patcher, S("extension"), text, n);
}

// The shared lookup for the layer methods below: null covers a missing canvas, a null box and a
// box without a component in this view.
BoxComponent *box_component(patcherview *x, object *box)
{
    return x->canvas && box ? x->canvas->boxComponentFromBox(box) : nullptr;
}

object *view_getboxlayer(patcherview *x, object *box, symbol *name)
{
    BoxComponent *c = box_component(x, box);
    return c ? c->getLayer(name, true) : nullptr;
}

long view_invalidateboxlayer(patcherview *x, object *box, symbol *name)
{
    BoxComponent *c = box_component(x, box);
    return c ? c->invalidateLayer(name) : -1;
}

long view_invalidateallboxlayers(patcherview *x, object *box)
{
    BoxComponent *c = box_component(x, box);
    if (!c) return -1;
    // Unlike the methods for a single layer, this call gives no result, so 0 is returned for
    // success and -1 stands for no component.
    c->invalidateAllLayers();
    return 0;
}

long view_removeboxlayer(patcherview *x, object *box, symbol *name)
{
    BoxComponent *c = box_component(x, box);
    return c ? c->removeLayer(name) : -1;
}

// The scale of the display that shows the canvas (1 without a canvas or a display).
void view_getdevicescalefactor(patcherview *x, double *out)
{
    if (!out) return;
    *out = 1;
    // A canvas that is not showing has no meaningful place on a display, so the default of 1
    // stands.
    if (!x->canvas || !x->canvas->isShowing()) return;
    // The canvas's top left corner decides. For a window across two displays with scales 1 and 2,
    // the answer is that of the display under this corner.
    const juce::Point<int> at = x->canvas->getScreenPosition();
    if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(at)) *out = d->scale;
}

void view_getvisiblecanvasrect(patcherview *x, rect *out)
{
    if (!out) return;
    // Zeroed first, so the answer is an empty rectangle if the call below writes nothing.
    double r[4] = {0, 0, 0, 0};
    patcherview_get_visiblecanvasrect_imp(x, r);
    *out = {r[0], r[1], r[2], r[3]};
}

// Non-zero while the canvas or one of its children has the keyboard focus.
long view_hasfocus(patcherview *x)
{
    return x->canvas && x->canvas->hasKeyboardFocus(true) ? 1 : 0;
}

// Registers the function as untyped: its arguments arrive as raw C values, not as atoms. Nothing
// checks them, so a function's parameters must match what the senders of that message pass.
void add(ruvclass *c, void *fn, const char *name)
{
    class_addmethod(c, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
}

}  // namespace

// Brings forward the window a view is shown in and selects its tab. Returns 0 on success and -1 if
// the view has no live holder, no root view or no tab there.
long patcherview_showtab(object *view)
{
    patcherview *x = patcherview_cast(view);
    if (!x || !x->holder || object_isnogood(x->holder)) return -1;
    object *root = nullptr;
    view_rootpatcherview(x, &root);
    patcherview *r = patcherview_cast(root);
    if (!r) return -1;
    // The root is shown before the tab is looked up, so the window comes up even when the call
    // then fails for want of a matching tab.
    patcherview_dovisible(r, true);
    PatcherTabbedComponent *tabs = r->frame ? r->frame->getTabbedComponent() : nullptr;
    const int index = tabs ? tabs->getIndexForPatcherview(view) : -1;
    if (index < 0) return -1;
    tabs->setCurrentTabIndex(index, true);
    return 0;
}

object *patcherview_getmixerpatcherowner(object *view)
{
    patcherview *x = patcherview_cast(view);
    if (!x || !x->patcher || object_isnogood(x->patcher)) return nullptr;
    // The owner is stored with the outermost patcher, so views of all its nested subpatchers find
    // the same one. An owner that has been freed counts as none.
    jpatcher *top = jpatcher_gettoppatcher(reinterpret_cast<jpatcher *>(x->patcher));
    object *owner = nullptr;
    if (!top || object_obex_lookup(top, S("##mixerpatcherowner##"), &owner) != RUV_ERR_NONE) return nullptr;
    return owner && !object_isnogood(owner) ? owner : nullptr;
}

double patcherview_zoom(const patcherview *x)
{
    // The fallback of 1 also serves calls that come while the view is freed, after its canvas has
    // been deleted.
    return x->canvas ? x->canvas->getZoomFactor() : 1.0;
}

// The checked way from any pointer to a view: null, a dead object, an object of another class, or
// a call before the class exists all give null.
patcherview *patcherview_cast(void *x)
{
    if (!x || !s_patcherview_class || object_isnogood(x)) return nullptr;
    // Asked for every box a view paints: the class name is looked up once.
    static symbol *const kind = S("patcherview");
    return object_classname(x) == kind ? PV(x) : nullptr;
}

// For values that change without their setter being called, as when the viewport reports a new
// visiblecanvasrect while scrolling. A name that is not an attribute of the view is ignored.
void patcherview_notify_attr(patcherview *x, symbol *attribute)
{
    if (object *attr = object_attr_get(x, attribute)) object_notify(x, S("attr_modified"), attr);
}

void patcherview_initclass(void)
{
    // Further calls do nothing, so the class and its methods are registered once.
    if (s_patcherview_class) return;
    ruvclass *c = class_new("patcherview", reinterpret_cast<method>(patcherview_new),
                            reinterpret_cast<method>(patcherview_free), sizeof(patcherview), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    // Tells the object system where in the structure a view keeps its stored data, which
    // object_obex_store in patcherview_new relies on.
    class_obexoffset_set(c, offsetof(patcherview, obex));
    register_attributes(c);
    add(c, reinterpret_cast<void *>(view_getcomponent), "getcomponent");
    add(c, reinterpret_cast<void *>(view_patchercomponent), "patchercomponent");
    add(c, reinterpret_cast<void *>(view_patchercontentcomponent), "patchercontentcomponent");
    add(c, reinterpret_cast<void *>(view_getframecomponent), "getframecomponent");
    add(c, reinterpret_cast<void *>(view_getframecomponent_nosearch), "getframecomponent_nosearch");
    add(c, reinterpret_cast<void *>(view_addclickscreen), "addclickscreen");
    add(c, reinterpret_cast<void *>(view_removeclickscreen), "removeclickscreen");
    add(c, reinterpret_cast<void *>(view_mappingoverlaycomponent), "mappingoverlaycomponent");
    add(c, reinterpret_cast<void *>(view_boxcomponent), "boxcomponent");
    add(c, reinterpret_cast<void *>(view_rootpatcherview), "rootpatcherview");
    add(c, reinterpret_cast<void *>(view_currenttabpatcherview), "currenttabpatcherview");
    add(c, reinterpret_cast<void *>(patcherview_showtab), "showtab");
    add(c, reinterpret_cast<void *>(view_getholder), "getholder");
    add(c, reinterpret_cast<void *>(view_hasfocus), "hasfocus");
    add(c, reinterpret_cast<void *>(view_getwind), "getwind");
    add(c, reinterpret_cast<void *>(view_getsyswind), "getsyswind");
    add(c, reinterpret_cast<void *>(view_nativewindow), "nativewindow");
    add(c, reinterpret_cast<void *>(view_getassoc), "getassoc");
    add(c, reinterpret_cast<void *>(view_moveifoffdisplay), "moveifoffdisplay");
    add(c, reinterpret_cast<void *>(view_gettypelist), "gettypelist");
    add(c, reinterpret_cast<void *>(view_getdefext), "getdefext");
    add(c, reinterpret_cast<void *>(view_getdeftype), "getdeftype");
    add(c, reinterpret_cast<void *>(view_rawsave), "rawsave");
    add(c, reinterpret_cast<void *>(view_saveto), "saveto");
    add(c, reinterpret_cast<void *>(view_getrect), "getrect");
    add(c, reinterpret_cast<void *>(view_setrect), "setrect");
    add(c, reinterpret_cast<void *>(view_getwindowrect), "getwindowrect");
    add(c, reinterpret_cast<void *>(view_getsaverect), "getsaverect");
    add(c, reinterpret_cast<void *>(view_addtempwindow), "addtempwindow");
    add(c, reinterpret_cast<void *>(view_removetempwindow), "removetempwindow");
    add(c, reinterpret_cast<void *>(view_processactive), "processactive");
    add(c, reinterpret_cast<void *>(view_updatelookandfeel), "updatelookandfeel");
    add(c, reinterpret_cast<void *>(view_ownerdrawsresizer), "ownerdrawsresizer");
    add(c, reinterpret_cast<void *>(view_subpatcher), "subpatcher");
    add(c, reinterpret_cast<void *>(view_forgetcontainedcomponent), "forgetcontainedcomponent");
    add(c, reinterpret_cast<void *>(view_setcontainedcomponent), "setcontainedcomponent");
    add(c, reinterpret_cast<void *>(view_getcontainedcomponent), "getcontainedcomponent");
    add(c, reinterpret_cast<void *>(view_extension), "extension");
    add(c, reinterpret_cast<void *>(view_getboxlayer), "getboxlayer");
    add(c, reinterpret_cast<void *>(view_invalidateboxlayer), "invalidateboxlayer");
    add(c, reinterpret_cast<void *>(view_invalidateallboxlayers), "invalidateallboxlayers");
    add(c, reinterpret_cast<void *>(view_removeboxlayer), "removeboxlayer");
    add(c, reinterpret_cast<void *>(view_getdevicescalefactor), "getdevicescalefactor");
    add(c, reinterpret_cast<void *>(view_getvisiblecanvasrect), "getvisiblecanvasrect");
    // The remaining methods are added by their own groups of code. All of this comes before
    // class_register, so the class is complete when it can first be found by name.
    patcherview_register_show_methods(c);
    patcherview_register_notify_methods(c);
    patcherview_register_mouselisteners(c);
    patcherview_register_boximage(c);
    patcherview_register_commands(c);
    patcherview_register_image_methods(c);
    patcherview_register_mark_methods(c);
    patcherview_register_showbox_methods(c);
    patcherview_register_find_methods(c);
    patcherview_register_key_methods(c);
    patcherview_register_edit_methods(c);
    patcherview_register_geometry_methods(c);
    patcherview_register_group_methods(c);
    patcherview_register_filedrag_methods(c);
    patcherview_register_badge_methods(c);
    class_register(S("nobox"), c);
    s_patcherview_class = c;
}

object *patcherview_findpatcherview(int x, int y)
{
    // Without a message manager there is no user interface to search, and asking the desktop would
    // only create one. getInstanceWithoutCreating makes the test without that side effect.
    if (!juce::MessageManager::getInstanceWithoutCreating()) return nullptr;
    // Takes screen coordinates and climbs from the deepest component under the point, stopping at
    // the first canvas. For nested views that is the innermost, where get_topview gives the
    // outermost.
    for (juce::Component *c = juce::Desktop::getInstance().findComponentAt({x, y}); c;
         c = c->getParentComponent())
        if (auto *pc = dynamic_cast<PatcherComponent *>(c)) return pc->getView();
    return nullptr;
}

void patcherview_freeall(void)
{
    // Ends only because patcherview_free takes each view out of the list. Taking from the back
    // frees the newest view first, and reading the list afresh each time allows for a free that
    // takes other views with it.
    while (!g_views.empty()) {
        patcherview *x = g_views.back();
        // Has to be set before the free, since the closing it influences happens during it.
        x->noclosebang = 1;
        object_free(x);
    }
}

ruv_err patcherview_set_jgraphics(object *pv, struct _jgraphics *g)
{
    patcherview *x = patcherview_cast(pv);
    if (!x) return RUV_ERR_GENERIC;
    // Only the pointer is kept and the view never frees it, so whoever sets it must replace it
    // before the graphics context goes away.
    x->jgraphics = g;
    return RUV_ERR_NONE;
}

namespace {

// Null both for something that is not a live view and for a view without a canvas, so the
// functions below need a single test.
PatcherComponent *canvas_of(object *view)
{
    patcherview *x = patcherview_cast(view);
    return x ? x->canvas : nullptr;
}

}  // namespace

long patcherview_isboxselected(object *view, object *box)
{
    PatcherComponent *canvas = canvas_of(view);
    // Answers 0 for a null box, a bad view or a missing canvas as well as for a box that is not
    // selected.
    return canvas && box && canvas->isBoxSelected(box) ? 1 : 0;
}

void patcherview_addboxestoselection(object *view, long count, atom *boxes)
{
    if (PatcherComponent *canvas = canvas_of(view)) canvas->addBoxesToSelection(count, boxes);
}

void patcherview_addlinestoselection(object *view, long count, atom *lines)
{
    if (PatcherComponent *canvas = canvas_of(view)) canvas->addLinesToSelection(count, lines);
}
