// The font panel object: which view's targets it follows (the active window's, unless
// an inspector of the same objects takes the focus), what it reads from them for the
// platform panel, how the platform panel's choices reach them, and the recent and
// favourite font files. The client-window attributes and commands live here too.
#include "editor/components/fontpanel.h"

#include <cstring>
#include <vector>

#include "graphics/jgraphics/desktop.h"
#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

// The object header comes first, so that the same address serves as the font panel and as an
// object. The targets and the view belong to others; the vector, the queue element and the three
// dictionaries are released in fontpanel_free.
struct _fontpanel {
    object ob;
    std::vector<object *> *targets;  // not owned
    object *view;                    // attached
    char dragging;
    // The view's selection changed since the targets were read: they are read again
    // once, when the queue gets to it or when they are needed first.
    char stale;
    // Made at the first delayed read; its queued call runs settle.
    qelem *reader;
    dictionary *recent;
    // Null until fixed-width fonts are first asked for, then rebuilt by each such request.
    dictionary *recentfixed;
    dictionary *favorites;
};

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

ruvclass *g_class = nullptr;
// The shared panel, made by fontpanel_getinstance on first use and set back to null when it is
// freed.
t_fontpanel *g_instance = nullptr;

// The application object is looked up afresh at each call through the symbol "ruv", so no pointer
// to it is kept that could outlast it.
object *app()
{
    object *a = static_cast<object *>(S("ruv")->thing);
    return a && !object_isnogood(a) ? a : nullptr;
}

bool live(object *o)
{
    return o && !object_isnogood(o);
}

// A missing folder or a list that cannot be read gives a new dictionary instead, so the caller can
// add names without caring whether the file was there.
dictionary *read_fonts(const char *name)
{
    short folder = 0;
    dictionary *d = nullptr;
    if (ruv_prefs::folder("", false, &folder) == 0 && folder &&
        ruv_prefs::read_json(name, folder, &d, "font list") == ruv_prefs::ReadResult::ok && d)
        return d;
    return dictionary_new();
}

// The names are the keys, and the values carry nothing. A name already in the list is left as it
// is, so choosing a font again neither doubles it nor moves it.
void add_name(dictionary *d, symbol *name)
{
    if (d && name && name != S("") && !dictionary_hasentry(d, name)) dictionary_appendsym(d, name, S(""));
}

// Declared ahead because settle needs it, while check_selection itself comes back to settle
// through platform_update and live_targets.
void check_selection(t_fontpanel *x);

// The targets as the view's selection now has them.
void settle(t_fontpanel *x)
{
    if (x->stale) check_selection(x);
}

// Returns a copy, so callers can send messages while walking it even if one of those messages
// makes the panel read its targets again. Dead targets are left out of the copy but stay in the
// panel's own list.
std::vector<object *> live_targets(t_fontpanel *x)
{
    settle(x);
    std::vector<object *> out;
    for (object *t : *x->targets)
        if (live(t)) out.push_back(t);
    return out;
}

// ---- the platform panel ---------------------------------------------------------------

struct FontInfo {
    symbol *name = nullptr;
    long face = 0;
    double size = 0;
    long fixed = 0;
    double colour[4] = {0, 0, 0, 1};
};

FontInfo info_of(object *t)
{
    FontInfo f;
    f.name = object_attr_getsym(t, S("fontname"));
    f.face = static_cast<long>(object_attr_getlong(t, S("fontface")));
    f.size = object_attr_getfloat(t, S("fontsize"));
    f.fixed = static_cast<long>(object_attr_getlong(t, S("fontpanel_isfixedwidth")));
    // A target without "textcolor" keeps the default, opaque black.
    if (object_attr_get(t, S("textcolor"))) object_attr_getdouble_array(t, S("textcolor"), 4, f.colour);
    return f;
}

// A hidden platform panel is not kept up to date; fontpanel_show_method brings it up to date when
// it opens.
void platform_update(t_fontpanel *x)
{
    if (!desktop_fontpanel_isvisible()) return;
    const std::vector<object *> targets = live_targets(x);
    if (targets.empty()) return;
    const FontInfo first = info_of(targets.front());
    // One bit for each property in which some target differs from the first: 1 name, 2 face, 4
    // size. If the second target differs in size and the third in face, the result is 4 | 2 = 6.
    // At 7 nothing more can be learned, so the loop ends. Colour and fixed width are taken from
    // the first target without comparison.
    long mixed = 0;
    for (size_t i = 1; i < targets.size() && mixed != 7; ++i) {
        const FontInfo other = info_of(targets[i]);
        // Symbols are unique for their text, so comparing the pointers compares the names.
        if (other.name != first.name) mixed |= 1;
        if (other.face != first.face) mixed |= 2;
        if (other.size != first.size) mixed |= 4;
    }
    if (first.name && first.name != S(""))
        desktop_fontpanel_setselection(first.name->name, first.colour, first.fixed, mixed, first.size);
}

// ---- targets and views ------------------------------------------------------------------

void set_targets(t_fontpanel *x, long count, atom *atoms)
{
    // A list given directly overrides a read that is still waiting: with the flag down, the queued
    // settle does nothing. Atoms that hold no object are skipped, and null atoms give an empty
    // list.
    x->stale = 0;
    x->targets->clear();
    for (long i = 0; i < count && atoms; ++i)
        if (atom_gettype(atoms + i) == atomtype_obj)
            x->targets->push_back(static_cast<object *>(atom_getobj(atoms + i)));
}

void check_selection(t_fontpanel *x)
{
    // The flag goes down before anything else, since platform_update calls settle again and would
    // otherwise come back here without end.
    x->stale = 0;
    // Without a live view the targets stay as they were.
    if (!live(x->view)) return;
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x->view, S("fonttarget"), &ac, &av);
    set_targets(x, ac, av);
    // set_targets has copied the object pointers out, so the atoms can go.
    if (av) sysmem_freeptr(av);
    if (!x->targets->empty()) platform_update(x);
}

// A selection that changes box by box is read once after the run of changes.
void check_selection_later(t_fontpanel *x)
{
    if (!x->reader) x->reader = qelem_new(x, reinterpret_cast<method>(settle));
    // The flag goes up before the queue is set. Ten boxes selected one after another raise it ten
    // times and cause one read; a caller that needs the targets sooner reads them itself, and the
    // queued call then finds nothing to do. Without a queue element the read happens at once.
    x->stale = 1;
    if (x->reader) qelem_set(x->reader);
    else check_selection(x);
}

// A view that is already gone is only forgotten, not detached from.
void detach_view(t_fontpanel *x)
{
    if (x->view && !object_isnogood(x->view)) object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// Either a patcher view or an object whose "fontpanel_isclientwindow" is nonzero, as set up by
// fontpanel_clientwindow_initclass.
bool adoptable(object *view)
{
    return object_classname(view) == S("patcherview") ||
           object_attr_getlong(view, S("fontpanel_isclientwindow"));
}

void setview(t_fontpanel *x, object *view, bool checkselection)
{
    // The same view again changes nothing, and its selection is not read even when checkselection
    // is true.
    if (view == x->view) return;
    // A waiting read belongs to the old view, so it is done while that view is still attached; the
    // comparison below also needs the current targets.
    settle(x);
    if (x->view && live(view)) {
        // An inspector showing the same objects does not take the targets over.
        if (object *owner = static_cast<object *>(object_attr_getobj(view, S("owner"))); live(owner)) {
            // The owner of the new view is handed the current targets and asked whether it shows
            // the same ones. A nonzero answer leaves both the old view and its targets in place.
            if (zgetfn(owner, S("matchinspectees"))) {
                std::vector<atom> atoms(x->targets->size());
                for (size_t i = 0; i < atoms.size(); ++i) atom_setobj(&atoms[i], (*x->targets)[i]);
                if (object_method(owner, S("matchinspectees"), reinterpret_cast<void *>(atoms.size()),
                                  atoms.data()))
                    return;
            }
        }
    }
    // From here the old view is let go, whatever becomes of the new one. A dead or null view
    // clears the targets; a live view of another kind leaves the panel with its targets but no
    // view.
    detach_view(x);
    if (!live(view)) {
        x->targets->clear();
        return;
    }
    if (!adoptable(view)) return;  // the targets stay as they were
    x->view = view;
    object_attach_byptr(x, view);
    if (checkselection) check_selection(x);
}

// ---- applying the platform panel's choices ---------------------------------------------------

bool box_target(object *t)
{
    ruvclass *c = live(t) ? object_class(t) : nullptr;
    // A class is a box class when looking up its own name among the "box" classes leads back to
    // the very same class. A class of the same name registered elsewhere does not pass.
    return c && class_findbyname(S("box"), class_nameget(c)) == c;
}

bool differs(object *t, symbol *name, long count, atom *values)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(t, name, &ac, &av);
    // A different number of values is a difference in itself, and it also keeps the loop from
    // reading past the shorter list.
    bool d = ac != count;
    for (long i = 0; !d && i < count; ++i) {
        // Values of different types are compared as floats, so a stored integer 12 and a new 12.0
        // count as equal.
        if (atom_gettype(av + i) != atom_gettype(values + i)) {
            d = atom_getfloat(av + i) != atom_getfloat(values + i);
        } else if (atom_gettype(values + i) == atomtype_sym) {
            d = atom_getsym(av + i) != atom_getsym(values + i);
        } else if (atom_gettype(values + i) == atomtype_float) {
            d = atom_getfloat(av + i) != atom_getfloat(values + i);
        } else {
            d = atom_getlong(av + i) != atom_getlong(values + i);
        }
    }
    if (av) sysmem_freeptr(av);
    return d;
}

// Returns 1 when the value was handed on and 0 when there was no live target or nothing to change.
// from_application tells the targets only after a 1.
long setattr_on_targets(t_fontpanel *x, symbol *name, long count, atom *values)
{
    const std::vector<object *> targets = live_targets(x);
    if (targets.empty()) return 0;
    // The first live target decides the route for all of them: a box leads to the controller of
    // its patcher, anything else has its attribute set directly.
    object *patcher = box_target(targets.front()) ? jbox_get_patcher(targets.front()) : nullptr;
    auto *controller =
        patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    // On the direct route the values are set without comparing them first, so the answer is 1 even
    // if they were the same already.
    if (!controller) {
        for (object *t : targets) object_attr_setvalueof(t, name, count, values);
        return 1;
    }
    // Only the boxes whose value really differs go to the controller; when there are none, no
    // transaction is opened.
    std::vector<atom> changing;
    for (object *t : targets)
        if (differs(t, name, count, values)) {
            atom a;
            atom_setobj(&a, t);
            changing.push_back(a);
        }
    if (changing.empty()) return 0;
    // All boxes change inside one transaction, so the choice reaches the controller as a single
    // "changefont" edit.
    jpatchercontroller_begintransaction(controller, "changefont");
    jpatchercontroller_setattr(controller, static_cast<long>(changing.size()), changing.data(), name, -1,
                               count, values);
    jpatchercontroller_endtransaction(controller);
    return 1;
}

// Targets without a "fontinfochanged" method are passed over.
void tell_fontinfochanged(t_fontpanel *x)
{
    for (object *t : live_targets(x))
        if (zgetfn(t, S("fontinfochanged"))) object_method(t, S("fontinfochanged"));
}

// The notification gives only the attribute's name; the value is read back from the application
// here. Attributes not listed leave changed at 0 and have no effect.
void from_application(t_fontpanel *x, symbol *attribute)
{
    object *a = app();
    if (!a) return;
    long changed = 0;
    atom v;
    // The view comes from the window's "getassoc". With no live window, or one without that
    // method, the view is null, and setview then drops the current view together with its targets.
    if (attribute == S("activewindow")) {
        object *window = static_cast<object *>(object_attr_getobj(a, S("activewindow")));
        object *view = live(window) && zgetfn(window, S("getassoc"))
                           ? static_cast<object *>(object_method(window, S("getassoc")))
                           : nullptr;
        setview(x, view, true);
        return;
    }
    if (attribute == S("fontpanelfontname")) {
        symbol *name = object_attr_getsym(a, attribute);
        // The font counts as recent even if no target takes it.
        fontpanel_addrecent(name);
        atom_setsym(&v, name ? name : S(""));
        changed = setattr_on_targets(x, S("fontname"), 1, &v);
    } else if (attribute == S("fontpanelfontsize")) {
        atom_setfloat(&v, object_attr_getfloat(a, attribute));
        changed = setattr_on_targets(x, S("fontsize"), 1, &v);
    } else if (attribute == S("fontpanelfontface")) {
        atom_setlong(&v, object_attr_getlong(a, attribute));
        changed = setattr_on_targets(x, S("fontface"), 1, &v);
    } else if (attribute == S("fontpanelfontcolor")) {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(a, attribute, &ac, &av);
        // All the colour's values are passed on as they are; an empty value changes nothing.
        if (ac > 0 && av) changed = setattr_on_targets(x, S("textcolor"), ac, av);
        if (av) sysmem_freeptr(av);
    } else if (attribute == S("quitting")) {
        if (object_attr_getlong(a, attribute)) desktop_fontpanel_show(0);
        return;
    }
    if (changed) tell_fontinfochanged(x);
}

// The panel is attached to the application and to its current view. Messages from the application
// end in the first branch, and those from a sender that is no longer the view are ignored.
void fontpanel_notify(t_fontpanel *x, symbol *, symbol *message, void *sender, void *data)
{
    if (sender && sender == app()) {
        if (message == S("attr_modified") && data)
            from_application(x, attr_getname(static_cast<object *>(data)));
        return;
    }
    if (!sender || sender != x->view) return;
    // The targets go with the view, since they are not owned and may be dying too. Lowering the
    // flag keeps a queued call from trying to read them again.
    if (message == S("free")) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
        x->targets->clear();
        x->stale = 0;
    } else if (message == S("startdrag")) {
        // The waiting read is done before the flag goes up, so the targets during the drag are
        // those from its start. Changes made while dragging are ignored and read once at
        // "enddrag".
        settle(x);
        x->dragging = 1;
    } else if (message == S("enddrag")) {
        x->dragging = 0;
        check_selection(x);
    } else if (message == S("attr_modified") && !x->dragging && data) {
        symbol *name = attr_getname(static_cast<object *>(data));
        // These are the attributes of a view that can change which objects the font choices apply
        // to.
        if (name == S("fonttarget") || name == S("selectedboxes") || name == S("editbox")) check_selection_later(x);
    }
}

void fontpanel_show_method(t_fontpanel *x)
{
    // Shown first, because platform_update does nothing while the platform panel is hidden.
    desktop_fontpanel_show(1);
    settle(x);
    if (!x->targets->empty()) platform_update(x);
}

void fontpanel_hide_method(t_fontpanel *)
{
    desktop_fontpanel_show(0);
}

void fontpanel_set_method(t_fontpanel *x, long count, atom *atoms, object *view)
{
    // The view comes first and its selection is not read: setview may clear the targets, and the
    // list given here is meant to be the one that remains.
    setview(x, view, false);
    fontpanel_settarget(count, atoms);
}

// Both attachments are undone and the queue element freed before the vector goes, so that neither
// a notification nor a queued settle finds the targets deleted.
void fontpanel_free(t_fontpanel *x)
{
    object *a = app();
    if (a) object_detach_byptr(x, a);
    detach_view(x);
    if (x->reader) qelem_free(x->reader);
    x->reader = nullptr;
    delete x->targets;
    x->targets = nullptr;
    for (dictionary **d : {&x->recent, &x->recentfixed, &x->favorites}) {
        if (*d) object_free(*d);
        *d = nullptr;
    }
    // With the pointer cleared, the next fontpanel_getinstance makes a new panel.
    if (g_instance == x) g_instance = nullptr;
}

void quit_task(void *)
{
    // The lists are written first, since freeing the panel releases the dictionaries they come
    // from.
    fontpanel_shutdown();
    if (g_instance) object_free(g_instance);
}

void make_class()
{
    if (g_class) return;
    ruvclass *c = class_new("fontpanel", nullptr, M(fontpanel_free), sizeof(t_fontpanel), nullptr, 0, 0);
    class_addmethod(c, M(fontpanel_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(fontpanel_show_method), "show", atomtype_cant, 0);
    class_addmethod(c, M(fontpanel_hide_method), "hide", atomtype_cant, 0);
    class_addmethod(c, M(fontpanel_set_method), "set", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_class = c;
}

// ---- client windows ---------------------------------------------------------------------------

ruv_err get_fonttarget(object *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    // A client window is its own single target, so for the panel it answers "fonttarget" just as a
    // view does.
    atom_setobj(*av, x);
    return RUV_ERR_NONE;
}

ruv_err get_isclientwindow(object *, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    // This constant answer is what makes adoptable accept the window.
    atom_setlong(*av, 1);
    return RUV_ERR_NONE;
}

// A client window's font settings live in a dictionary in its extension store, freed
// with the window.
dictionary *client_settings(object *x, bool make)
{
    static symbol *const key = gensym("#fontpanelclient");
    object *d = nullptr;
    if (object_obex_lookup(x, key, &d) == RUV_ERR_NONE && d) return reinterpret_cast<dictionary *>(d);
    // Plain reading does not create the dictionary; only the first setting does.
    if (!make) return nullptr;
    dictionary *fresh = dictionary_new();
    // A dictionary that could not be stored has no owner, so it is freed here.
    if (fresh && object_obex_store(x, key, reinterpret_cast<object *>(fresh)) != RUV_ERR_NONE) {
        object_free(fresh);
        return nullptr;
    }
    return fresh;
}

// One getter serves all the stored attributes: the attribute's own name is the key in the window's
// dictionary.
ruv_err get_client_setting(object *x, object *attr, long *ac, atom **av)
{
    dictionary *d = client_settings(x, false);
    symbol *name = attr_getname(attr);
    long n = 0;
    atom *stored = nullptr;
    if (d && dictionary_getatoms(d, name, &n, &stored) == RUV_ERR_NONE && n > 0) {
        char alloc = 0;
        if (ruv_err e = atom_alloc_array(n, ac, av, &alloc)) return e;
        // The values are copied out, so the caller's array does not depend on the dictionary,
        // where a later setting may replace them.
        for (long i = 0; i < n; ++i) (*av)[i] = stored[i];
        *ac = n;
        return RUV_ERR_NONE;
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    // Before the first setting the attribute still answers with one value of a fitting type: a
    // symbol for the name, a float for size and colour, an integer for the rest.
    if (name == S("fontname"))
        atom_setsym(*av, S(""));
    else if (name == S("fontsize") || name == S("fontcolor"))
        atom_setfloat(*av, 0);
    else
        atom_setlong(*av, 0);
    return RUV_ERR_NONE;
}

ruv_err set_client_setting(object *x, object *attr, long ac, atom *av)
{
    dictionary *d = client_settings(x, true);
    // An empty value is refused and does not erase the stored one.
    if (!d || ac < 1 || !av) return RUV_ERR_GENERIC;
    return dictionary_appendatoms(d, attr_getname(attr), ac, av);
}

long command_showfontpanel(object *x, symbol *, long, atom *, atom *result)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x, S("fonttarget"), &ac, &av);
    t_fontpanel *p = fontpanel_getinstance();
    if (p) {
        // The targets are set before the panel is shown, so that it opens with this window's font.
        // The atoms are freed only afterwards, when their object pointers have been copied.
        object_method(p, S("set"), reinterpret_cast<void *>(ac), av, x);
        object_method(p, S("show"));
    }
    if (av) sysmem_freeptr(av);
    // The result is 1 even when there was no panel to show.
    if (result) atom_setlong(result, 1);
    return 1;
}

long command_hidefontpanel(object *, symbol *, long, atom *, atom *result)
{
    if (t_fontpanel *p = fontpanel_getinstance()) object_method(p, S("hide"));
    if (result) atom_setlong(result, 1);
    return 1;
}

long always_enabled(object *, symbol *)
{
    return 1;
}

}  // namespace

// ---- the C interface -----------------------------------------------------------------------

t_fontpanel *fontpanel_new(long count, atom *targets, object *view)
{
    make_class();
    auto *x = static_cast<t_fontpanel *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The vector has to exist before set_targets, which clears and fills it.
    x->targets = new std::vector<object *>();
    x->view = nullptr;
    x->dragging = 0;
    x->stale = 0;
    x->reader = nullptr;
    x->recentfixed = nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    set_targets(x, count, targets);
    if (live(view)) {
        // A view given here is attached without asking adoptable, and its selection is not read:
        // the targets are those passed in.
        x->view = view;
        object_attach_byptr(x, view);
    }
    // Through this attachment the platform panel's choices and the changes of the active window
    // arrive in fontpanel_notify.
    if (object *a = app()) object_attach_byptr(x, a);
    x->recent = read_fonts(FONTPANEL_RECENTFILE);
    x->favorites = read_fonts(FONTPANEL_FAVORITEFILE);
    return x;
}

// The quit task is installed only together with a new panel, not at each call. If the panel could
// not be made, the next call tries again.
t_fontpanel *fontpanel_getinstance(void)
{
    if (!g_instance) {
        g_instance = fontpanel_new(0, nullptr, nullptr);
        if (g_instance) quittask_install(reinterpret_cast<quittask_fn>(quit_task), nullptr);
    }
    return g_instance;
}

// The view stays attached, so its next selection change replaces the targets set here.
void fontpanel_settarget(long count, atom *targets)
{
    t_fontpanel *x = fontpanel_getinstance();
    if (!x) return;
    set_targets(x, count, targets);
    if (!x->targets->empty()) platform_update(x);
}

void fontpanel_setview(object *view, long checkselection)
{
    if (t_fontpanel *x = fontpanel_getinstance()) setview(x, view, checkselection != 0);
}

// Asking for the view does not create a panel, unlike asking for the targets.
object *fontpanel_getview(void)
{
    return g_instance ? g_instance->view : nullptr;
}

// Hands out the panel's own array, which stays valid only until the targets next change; the
// caller must not free it. Dead targets are not filtered out here.
long fontpanel_gettargets(object ***targets)
{
    t_fontpanel *x = fontpanel_getinstance();
    if (x) settle(x);
    if (targets) *targets = x && !x->targets->empty() ? x->targets->data() : nullptr;
    return x ? static_cast<long>(x->targets->size()) : 0;
}

void fontpanel_refresh(void)
{
    if (t_fontpanel *x = fontpanel_getinstance()) platform_update(x);
}

void fontpanel_addrecent(symbol *name)
{
    if (t_fontpanel *x = fontpanel_getinstance()) add_name(x->recent, name);
}

void fontpanel_addfavorite(symbol *name)
{
    if (t_fontpanel *x = fontpanel_getinstance()) add_name(x->favorites, name);
}

// Both lists remain the panel's. The fixed-width one is freed and rebuilt at each such call, so an
// earlier pointer to it must not be used afterwards.
dictionary *fontpanel_getrecent(long fixedwidthonly)
{
    t_fontpanel *x = fontpanel_getinstance();
    if (!x) return nullptr;
    if (!fixedwidthonly) return x->recent;
    if (x->recentfixed) object_free(x->recentfixed);
    x->recentfixed = dictionary_new();
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(x->recent, &count, &keys);
    for (long i = 0; i < count; ++i)
        if (jfont_isfixedwidth(keys[i]->name)) dictionary_appendsym(x->recentfixed, keys[i], S(""));
    if (keys) dictionary_freekeys(x->recent, count, keys);
    return x->recentfixed;
}

dictionary *fontpanel_getfavorites(void)
{
    t_fontpanel *x = fontpanel_getinstance();
    return x ? x->favorites : nullptr;
}

// A null or proportional font is replaced by the default fixed-width one.
symbol *fontpanel_enforce_fixedwidth(symbol *name)
{
    if (name && jfont_isfixedwidth(name->name)) return name;
    return S(jfont_get_default_fixedwidth_name());
}

// Takes the same route as a choice in the platform panel, but sends no "fontinfochanged"; the
// caller learns from the result whether something was set.
long fontpanel_setattr(symbol *name, long count, atom *values)
{
    t_fontpanel *x = fontpanel_getinstance();
    return x && name ? setattr_on_targets(x, name, count, values) : 0;
}

void fontpanel_clientwindow_initclass(ruvclass *c)
{
    if (!c) return;
    struct Attr {
        const char *name, *type;
        method get, set;
        long flags;
    } attrs[] = {
        {"fonttarget", "object", M(get_fonttarget), nullptr, ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET},
        {"fontname", "symbol", M(get_client_setting), M(set_client_setting), 0},
        {"fontface", "char", M(get_client_setting), M(set_client_setting), 0},
        {"fontsize", "float64", M(get_client_setting), M(set_client_setting), 0},
        {"fontcolor", "float64", M(get_client_setting), M(set_client_setting), 0},
        {"fontpanel_isclientwindow", "char", M(get_isclientwindow), nullptr,
         ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET},
        {"fontpanel_isfixedwidth", "char", M(get_client_setting), M(set_client_setting), 0},
    };
    // An attribute the class does not accept is freed at once, since nothing else holds it.
    for (const Attr &a : attrs)
        if (object *attr = attribute_new(a.name, S(a.type), a.flags, a.get, a.set))
            if (class_addattr(c, attr) != RUV_ERR_NONE) object_free(attr);
    class_addcommand(c, M(command_showfontpanel), M(always_enabled), nullptr, "showfontpanel");
    class_addcommand(c, M(command_hidefontpanel), M(always_enabled), nullptr, "hidefontpanel");
}

void fontpanel_clientwindow_setfontinfo(object *window, symbol *name, long face, double size)
{
    if (!live(window)) return;
    object_attr_setsym(window, S("fontname"), name ? name : S(""));
    object_attr_setfloat(window, S("fontsize"), size);
    object_attr_setlong(window, S("fontface"), face);
    // The instance is read directly, so setting a window's font does not bring a panel into being.
    t_fontpanel *x = g_instance;
    if (x) settle(x);
    // The platform panel follows only when this window is the sole target.
    if (x && x->targets->size() == 1 && x->targets->front() == window) platform_update(x);
}

// Null outputs are skipped. For a dead window none of them is written, so the caller should give
// them values beforehand.
void fontpanel_clientwindow_getfontinfo(object *window, symbol **name, double *size, long *face)
{
    if (!live(window)) return;
    if (name) *name = object_attr_getsym(window, S("fontname"));
    if (size) *size = object_attr_getfloat(window, S("fontsize"));
    if (face) *face = static_cast<long>(object_attr_getlong(window, S("fontface")));
}

void fontpanel_shutdown(void)
{
    t_fontpanel *x = g_instance;
    short folder = 0;
    // If no panel was ever made, or there is no folder to write to, the files stay untouched.
    if (!x || ruv_prefs::folder("", true, &folder) != 0 || !folder) return;
    dictionary_write(x->recent, FONTPANEL_RECENTFILE, folder);
    dictionary_write(x->favorites, FONTPANEL_FAVORITEFILE, folder);
}
