// The attributes of the patcher class: the table in the order the inspector lists
// them, and the getters and setters that do more than read or write their field
// (counts, first and last elements, rect through the first held view, locked and
// presentation handed to the views, the unique global patcher names).
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/attributes/attr_deferred.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jtoolbar.h"
#include "ruv/object.h"
#include "ruv/patchertabs.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using Getter = ruv_err (*)(jpatcher *, void *, long *, atom **);
using Setter = ruv_err (*)(jpatcher *, void *, long, atom *);

constexpr long kReadWrite = 0;
// Both write bits are on here, while kInternal has the two user bits without ATTR_FLAG_NOSET. The
// flags are a column apart from the functions: locked and dirty carry kReadOnly and still name a
// setter.
constexpr long kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
constexpr long kReadOnlyHidden = kReadOnly | ATTR_FLAG_USER_NOGET;
constexpr long kInternal = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;

// Longest title and global patcher name.
constexpr size_t kMaxNameLength = 511;

// The global patcher names: a table that others find registered by name, holding
// the patchers without owning them.
hashtab *g_globalpatchernames = nullptr;

// Makes room for one atom behind the caller's ac and av. The alloc flag stays local, so a getter
// reports through ac, av and the error code alone.
ruv_err one(long *ac, atom **av)
{
    char alloc = 0;
    return atom_alloc(ac, av, &alloc);
}

// The getters below all answer through one of these put_ functions. An error from one() is
// returned before *av is touched, since there may then be no atom to write to.
ruv_err put_long(long *ac, atom **av, atom_long v)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setlong(*av, v);
    return RUV_ERR_NONE;
}

ruv_err put_float(long *ac, atom **av, double v)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setfloat(*av, v);
    return RUV_ERR_NONE;
}

// A null symbol goes out as the empty one, so callers may pass a field that was never filled, and
// a reader gets a symbol in either case.
ruv_err put_sym(long *ac, atom **av, symbol *v)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setsym(*av, v ? v : jp_syms().empty);
    return RUV_ERR_NONE;
}

// A null v is a valid answer and means that there is no such object, as for the first object of an
// empty patcher or the parent of a patcher that has none.
ruv_err put_obj(long *ac, atom **av, void *v)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setobj(*av, v);
    return RUV_ERR_NONE;
}

// Copies n numbers into atoms of their own, so the answer does not follow later changes of the
// field. The array v must hold at least n values.
ruv_err put_doubles(long *ac, atom **av, const double *v, long n)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n, ac, av, &alloc)) return e;
    for (long i = 0; i < n; ++i) atom_setfloat(*av + i, v[i]);
    return RUV_ERR_NONE;
}

double number(const atom &a)
{
    return atom_getfloat(&a);
}

// The newest element sits at the back of these lists and the oldest at the front. A missing list
// and an empty one both give null; the test has to come first, because front() and back() on an
// empty list are undefined.
object *first_or_null(const ObjectList *list, bool newest)
{
    if (!list || list->empty()) return nullptr;
    return newest ? list->back() : list->front();
}

// The first view held by a window (it answers "getholder" with an object).
object *first_held_view(jpatcher *x)
{
    // Looked up once and kept: the same text gives the same symbol pointer each time. The static
    // symbols further down rely on this too.
    static symbol *getholder = gensym("getholder");
    if (!x->views) return nullptr;
    // A view that lacks the method is passed over before it is called. The nonzero answer serves
    // only as the test: what is returned is the view, not its holder.
    for (object *v : *x->views)
        if (zgetfn(v, getholder) && object_method(v, getholder)) return v;
    return nullptr;
}

// Asked before a view's attribute is read or set by name, so that a view without it is skipped and
// the caller can fall back to the patcher's own field. A null object counts as having no
// attributes.
bool has_attribute(object *o, symbol *name)
{
    return o && object_attr_get(o, name) != nullptr;
}

// ---- getters ----

ruv_err get_count(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->boxes ? static_cast<atom_long>(x->boxes->size()) : 0);
}

// Walks the whole box list on each call, as no running count is kept. The comparison is exact, so
// a box whose background is neither 0 nor 1 would be in neither fgcount nor bgcount, though count
// includes it.
ruv_err count_band(jpatcher *x, long *ac, atom **av, char background)
{
    atom_long n = 0;
    if (x->boxes)
        for (object *b : *x->boxes)
            if (reinterpret_cast<jbox *>(b)->background == background) ++n;
    return put_long(ac, av, n);
}

ruv_err get_fgcount(jpatcher *x, void *, long *ac, atom **av)
{
    return count_band(x, ac, av, 0);
}

ruv_err get_bgcount(jpatcher *x, void *, long *ac, atom **av)
{
    return count_band(x, ac, av, 1);
}

ruv_err get_numviews(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->views ? static_cast<atom_long>(x->views->size()) : 0);
}

// Counts the views that have the attribute and answer nonzero. With three views, of which one
// lacks it and one answers 0, the result is 1.
ruv_err get_numwindowviews(jpatcher *x, void *, long *ac, atom **av)
{
    static symbol *owns = gensym("viewownswindow");
    atom_long n = 0;
    if (x->views)
        for (object *v : *x->views)
            if (has_attribute(v, owns) && object_attr_getlong(v, owns)) ++n;
    return put_long(ac, av, n);
}

// First means newest here: this is the back of the box list, and lastobject is its front. With
// boxes added in the order A, B, C, firstobject is C and lastobject is A.
ruv_err get_firstobject(jpatcher *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, first_or_null(x->boxes, true));
}

ruv_err get_lastobject(jpatcher *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, first_or_null(x->boxes, false));
}

// Follows the same order as firstobject, so the cord at the back of the list comes first.
ruv_err get_firstline(jpatcher *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, first_or_null(x->lines, true));
}

// Unlike boxes and lines, views are taken from the front. It is the same view that the
// presentation and zoomfactor getters ask.
ruv_err get_firstview(jpatcher *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, x->views && !x->views->empty() ? x->views->front() : nullptr);
}

// A title that is not empty wins; otherwise the patcher's name stands in for it.
ruv_err get_fulltitle(jpatcher *x, void *, long *ac, atom **av)
{
    return put_sym(ac, av, x->title != jp_syms().empty ? x->title : x->name);
}

// Falls back to the title when the filename is null or empty, so the answer may be a text that
// names no file. Code that needs the real file name should look at the field, as filepath_of does.
ruv_err get_filename(jpatcher *x, void *, long *ac, atom **av)
{
    return put_sym(ac, av, x->filename && x->filename != jp_syms().empty ? x->filename : x->title);
}

// Builds the full path of the patcher's own file, without looking at its parents. It returns a
// symbol that may be empty, and get_savefilepath depends on that empty symbol to know when to go
// on searching.
symbol *filepath_of(jpatcher *x)
{
    const JpSyms &s = jp_syms();
    // Only a negative path is turned into a folder and name. With a path of 0 or more, the bare
    // filename is the answer.
    if (x->path < 0) {
        char full[MAX_PATH_CHARS];
        // With no filename the conversion still runs with an empty name, as it does in
        // get_pathname.
        const char *name = x->filename && x->filename != s.empty ? x->filename->name : "";
        // Zero means success. On failure the buffer is not read, and the empty symbol is returned
        // instead.
        if (path_topathname(static_cast<short>(x->path), name, full) == 0) return gensym(full);
        return s.empty;
    }
    return x->filename ? x->filename : s.empty;
}

ruv_err get_filepath(jpatcher *x, void *, long *ac, atom **av)
{
    return put_sym(ac, av, filepath_of(x));
}

ruv_err get_vol(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->path);
}

// Finds the path of the file that this patcher is kept in: its own, or else that of the nearest
// enclosing patcher that has one.
ruv_err get_savefilepath(jpatcher *x, void *, long *ac, atom **av)
{
    symbol *found = filepath_of(x);
    // Climbs while nothing is found and the current patcher sits in a box. For a subpatcher two
    // levels deep in a file, the first two rounds look at its parent and then its grandparent, and
    // the search ends at the first path that is not empty. A patcher without a box ends it too, as
    // does a missing parent, and the answer is then the empty symbol.
    for (jpatcher *p = x; found == jp_syms().empty && p && p->box;) {
        p = jpatcher_getparentpatcher(p);
        if (p) found = filepath_of(p);
    }
    return put_sym(ac, av, found);
}

// The same conversion as in filepath_of but with an empty file name, which leaves the folder. A
// path of 0 or more, or a failed conversion, gives the empty symbol.
ruv_err get_pathname(jpatcher *x, void *, long *ac, atom **av)
{
    if (x->path < 0) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(static_cast<short>(x->path), "", full) == 0) return put_sym(ac, av, gensym(full));
    }
    return put_sym(ac, av, jp_syms().empty);
}

ruv_err get_noedit(jpatcher *x, void *, long *ac, atom **av)
{
    // An abstraction reads as not editable until it is marked as edited, even with its noedit
    // field at 0: abstraction 1 and editedabstraction 0 give 1, while 1 and 1 give 0. Where the
    // noedit field itself is set, the other two do not matter.
    return put_long(ac, av, x->noedit || (x->abstraction && !x->editedabstraction) ? 1 : 0);
}

ruv_err get_dirty(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, jpatcher_getdirty(x));
}

// The live rectangle comes from the first view that has a holder; the patcher's own field answers
// when there is no such view.
ruv_err get_rect(jpatcher *x, void *, long *ac, atom **av)
{
    static symbol *rect = gensym("rect");
    if (object *v = first_held_view(x)) {
        double r[4] = {0, 0, 0, 0};
        // Only a full set of four numbers is accepted. A shorter answer falls through to the
        // stored rectangle, so no partly filled one is handed out.
        if (object_attr_getdouble_array(v, rect, 4, r) == 4) return put_doubles(ac, av, r, 4);
    }
    return put_doubles(ac, av, x->rect, 4);
}

ruv_err get_parentpatcher(jpatcher *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, jpatcher_getparentpatcher(x));
}

ruv_err get_toppatcher(jpatcher *x, void *, long *ac, atom **av)
{
    return put_obj(ac, av, jpatcher_gettoppatcher(x));
}

ruv_err get_ruvclass(jpatcher *x, void *, long *ac, atom **av)
{
    return put_sym(ac, av, object_classname(x));
}

// The kind of atom depends on the case: a null object when there is no parent, a symbol otherwise.
// A caller must check the atom's type before it reads a name from it.
ruv_err get_parentclass(jpatcher *x, void *, long *ac, atom **av)
{
    jpatcher *p = jpatcher_getparentpatcher(x);
    if (!p) return put_obj(ac, av, nullptr);
    return put_sym(ac, av, object_classname(p));
}

// While there are views, the front one is the authority, and the field counts only when there are
// none or the front one lacks the attribute. This matches set_presentation, which leaves the field
// alone as long as a view exists.
ruv_err get_presentation(jpatcher *x, void *, long *ac, atom **av)
{
    if (x->views && !x->views->empty() && has_attribute(x->views->front(), jp_syms().presentation))
        return put_long(ac, av, object_attr_getchar(x->views->front(), jp_syms().presentation));
    return put_long(ac, av, x->presentation);
}

// Asks the front view before the field, for the same reason as get_presentation: set_zoomfactor
// does not store the value in the patcher while it has views.
ruv_err get_zoomfactor(jpatcher *x, void *, long *ac, atom **av)
{
    if (x->views && !x->views->empty() && has_attribute(x->views->front(), jp_syms().zoomfactor))
        return put_float(ac, av, object_attr_getfloat(x->views->front(), jp_syms().zoomfactor));
    return put_float(ac, av, x->zoomfactor);
}

ruv_err get_abstraction(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->abstraction ? 1 : 0);
}

ruv_err get_editedabstraction(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, x->editedabstraction ? 1 : 0);
}

// ---- setters ----

void notify_redraw(jpatcher *x)
{
    jpatcher_patchernotify(x, jp_syms().redraw);
}

// The lock state: kept in the patcher while it has no view, and handed to every
// view otherwise (the views own what is shown; the patcher keeps the value too, so
// that it reads back the same and a view made later starts from it).
ruv_err set_locked(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // Reduced to 0 or 1, so that the patcher and its views hold the same value: 5 is kept as 1.
    const char locked = atom_getlong(av) ? 1 : 0;
    x->locked = locked;
    // Runs over a copy of the list, because setting an attribute runs code of the view that may
    // add or remove views, and that would invalidate the iteration. The copy lives until the loop
    // ends.
    if (x->views)
        for (object *v : ObjectList(*x->views))
            if (has_attribute(v, jp_syms().locked)) object_attr_setchar(v, jp_syms().locked, locked);
    return RUV_ERR_NONE;
}

// A missing value turns presentation off instead of being an error, unlike set_locked.
ruv_err set_presentation(jpatcher *x, void *, long ac, atom *av)
{
    const char on = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    // With views the new state goes to them alone, and x->presentation keeps its former value.
    if (x->views && !x->views->empty()) {
        for (object *v : ObjectList(*x->views))
            if (has_attribute(v, jp_syms().presentation)) object_attr_setchar(v, jp_syms().presentation, on);
        return RUV_ERR_NONE;
    }
    // The field holds -1 for on, not 1, so code that reads it should test for nonzero.
    // get_presentation passes the number on as it is.
    x->presentation = on ? -1 : 0;
    return RUV_ERR_NONE;
}

// A call without a value changes nothing, sends no notification and still reports success.
ruv_err set_openinpresentation(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_NONE;
    x->openinpresentation = atom_getlong(av) ? 1 : 0;
    notify_redraw(x);
    return RUV_ERR_NONE;
}

// Makes one title of all the atoms, joined by single blanks: the atoms my, patch and 3 become "my
// patch 3". Without atoms the title becomes the empty symbol, after which fulltitle shows the
// name.
ruv_err set_title(jpatcher *x, void *, long ac, atom *av)
{
    std::string text;
    for (long i = 0; i < ac && av; ++i) {
        char *part = nullptr;
        long size = 0;
        if (atom_gettext(1, av + i, &size, &part, ATOM_GETTEXT_SYM_NO_QUOTE) == RUV_ERR_NONE && part) {
            // The blank goes in only once there is some text, so a title does not start with one
            // even if the first atom gave an empty string.
            if (!text.empty()) text += ' ';
            text += part;
        }
        // The text buffer belongs to this function and is released on each round, also when the
        // conversion reported an error but left a buffer behind.
        if (part) sysmem_freeptr(part);
    }
    // Longer titles are cut, not refused: of 600 bytes the first 511 stay. This has to come before
    // the symbol is made, as a symbol cannot be shortened afterwards.
    if (text.size() > kMaxNameLength) text.resize(kMaxNameLength);
    x->title = gensym(text.c_str());
    jpatcher_patchernotify(x, jp_syms().title);
    return RUV_ERR_NONE;
}

// Called by jpatcher_traverse for the patchers it visits; it writes the field directly, so
// set_noedit is not entered again for them.
long set_noedit_fn(jpatcher *p, void *)
{
    p->noedit = 1;
    return 0;
}

// Works in one direction. A nonzero value marks the patchers reached from x, and a zero or missing
// value is refused with an error, so noedit cannot be lifted through this attribute.
ruv_err set_noedit(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || !atom_getlong(av)) return RUV_ERR_GENERIC;
    long result = 0;
    jpatcher_traverse(x, set_noedit_fn, nullptr, &result);
    return RUV_ERR_NONE;
}

ruv_err set_bglocked(jpatcher *x, void *, long ac, atom *av)
{
    x->bglocked = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    jpatcher_patchernotify(x, jp_syms().bglocked);
    return RUV_ERR_NONE;
}

// Fewer than four numbers are refused before anything is changed; further ones are ignored.
ruv_err set_rect(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = number(av[i]);
    // The front view takes the rectangle if it has the attribute, and its error code becomes the
    // result. The patcher's field is then left as it was, so defrect, which reads that field
    // directly, can differ from rect.
    if (x->views && !x->views->empty() && has_attribute(x->views->front(), jp_syms().rect))
        return object_attr_setdouble_array(x->views->front(), jp_syms().rect, 4, r);
    std::memcpy(x->rect, r, sizeof r);
    return RUV_ERR_NONE;
}

// Stores the rectangle as given, with the width in element 2 and the height in element 3.
ruv_err set_openrect(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_GENERIC;
    for (int i = 0; i < 4; ++i) x->openrect[i] = number(av[i]);
    // A device size of 0 means that none is set, and it stays 0. One that is set follows the new
    // rectangle: with devicewidth 320 and a rectangle of 0 0 640 480 it becomes 640, and the
    // height is treated on its own in the same way.
    if (x->devicewidth != 0) x->devicewidth = x->openrect[2];
    if (x->deviceheight != 0) x->deviceheight = x->openrect[3];
    notify_redraw(x);
    return RUV_ERR_NONE;
}

// Without a value the width stays as it is, but the redraw is still sent.
ruv_err set_devicewidth(jpatcher *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) x->devicewidth = number(*av);
    notify_redraw(x);
    return RUV_ERR_NONE;
}

// Reads one to four components; dest must have room for four doubles. The numbers are not clamped
// to the range 0 to 1.
ruv_err read_color(double *dest, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // Components not given come from this opaque black: the atoms 1 and 0.5 give 1, 0.5, 0, 1.
    double c[4] = {0, 0, 0, 1};
    for (long i = 0; i < ac && i < 4; ++i) c[i] = number(av[i]);
    // Copied in one go after the check, so a refused call leaves the old colour whole.
    std::memcpy(dest, c, sizeof c);
    return RUV_ERR_NONE;
}

// Tells the cords one by one that they changed, newest first. Setting a default cord colour has to
// reach the existing cords as well as later ones.
void notify_lines(jpatcher *x)
{
    if (!x->lines) return;
    for (object *l : newest_first(x->lines)) jpatcher_linenotify(x, l, jp_syms().linechanged);
}

// The field name is pasted into the setter's name, so the two must agree: default_plcolor yields
// set_default_plcolor, which is the name the table uses. A colour that read_color refuses leaves
// the cords without a notification.
#define JP_LINE_COLOR_SETTER(field)                             \
    ruv_err set_##field(jpatcher *x, void *, long ac, atom *av) \
    {                                                           \
        if (ruv_err e = read_color(x->field, ac, av)) return e; \
        notify_lines(x);                                        \
        return RUV_ERR_NONE;                                    \
    }
JP_LINE_COLOR_SETTER(default_plcolor)
JP_LINE_COLOR_SETTER(default_sigplcolor)
JP_LINE_COLOR_SETTER(default_matrixplcolor)
JP_LINE_COLOR_SETTER(default_multichannelplcolor)
#undef JP_LINE_COLOR_SETTER

ruv_err set_locked_iocolor(jpatcher *x, void *, long ac, atom *av)
{
    if (ruv_err e = read_color(x->locked_iocolor, ac, av)) return e;
    notify_redraw(x);
    return RUV_ERR_NONE;
}

ruv_err set_unlocked_iocolor(jpatcher *x, void *, long ac, atom *av)
{
    if (ruv_err e = read_color(x->unlocked_iocolor, ac, av)) return e;
    notify_redraw(x);
    return RUV_ERR_NONE;
}

// Fills the colour itself instead of calling read_color, and so accepts a call without values:
// that resets the background to opaque black and returns no error.
ruv_err set_locked_bgcolor(jpatcher *x, void *, long ac, atom *av)
{
    double c[4] = {0, 0, 0, 1};
    for (long i = 0; i < ac && i < 4 && av; ++i) c[i] = number(av[i]);
    std::memcpy(x->locked_bgcolor, c, sizeof c);
    jpatcher_patchernotify(x, jp_syms().locked_bgcolor);
    // A second notification, sent from the patcher object itself with a pointer to the four
    // doubles. The pointer leads into the patcher, so a receiver that wants to keep the colour has
    // to copy it.
    object_notify(x, jp_syms().locked_bgcolor, x->locked_bgcolor);
    return RUV_ERR_NONE;
}

ruv_err set_editing_bgcolor(jpatcher *x, void *, long ac, atom *av)
{
    if (ruv_err e = read_color(x->editing_bgcolor, ac, av)) return e;
    // Announced under the name bgcolor, not editing_bgcolor; a listener for this colour has to
    // compare with that symbol.
    jpatcher_patchernotify(x, jp_syms().bgcolor);
    return RUV_ERR_NONE;
}

// Takes a width and a height, or one number for both: 15 alone gives a grid of 15 by 15.
ruv_err set_gridsize(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    const double w = number(av[0]);
    const double h = ac > 1 ? number(av[1]) : w;
    // Setting the same grid again ends here, without a notification.
    if (w == x->gridsize[0] && h == x->gridsize[1]) return RUV_ERR_NONE;
    // The two sizes are judged separately. One that is not usable keeps its former value while the
    // other is still taken, and the notification goes out in either case.
    if (jpatcher_gridsize_usable(w)) x->gridsize[0] = w;
    if (jpatcher_gridsize_usable(h)) x->gridsize[1] = h;
    jpatcher_patchernotify(x, jp_syms().snaptogrid);
    return RUV_ERR_NONE;
}

ruv_err set_enablehscroll(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    x->enablehscroll = atom_getlong(av) ? 1 : 0;
    jpatcher_patchernotify(x, jp_syms().enablehscroll);
    return RUV_ERR_NONE;
}

ruv_err set_enablevscroll(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    x->enablevscroll = atom_getlong(av) ? 1 : 0;
    jpatcher_patchernotify(x, jp_syms().enablevscroll);
    return RUV_ERR_NONE;
}

ruv_err set_toolbarvisible(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    x->toolbarvisible = atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

// Object boxes take the new text margins and a height recomputed for them; their
// cords follow.
ruv_err set_tallnewobj(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    // Stored before the boxes are visited, because they receive the patcher when asked for new
    // margins and can read the setting from it.
    x->tallnewobj = atom_getlong(av) ? 1 : 0;
    if (!x->boxes) return RUV_ERR_NONE;
    static symbol *const newobj = gensym("newobj"), *const margins = gensym("updatetextmargins"),
                         *const rect = gensym("patching_rect");
    // A copy, since the calls below run code of the boxes and the patcher's own list could change
    // under the loop.
    const ObjectList boxes = *x->boxes;
    for (object *b : boxes) {
        // Class names are symbols, so comparing pointers is enough. Boxes of other classes keep
        // their size.
        if (object_classname(b) != newobj) continue;
        if (zgetfn(b, margins)) object_method(b, margins, x);
        double r[4] = {0, 0, 0, 0};
        // Writes back the rectangle just read. The values are the same, but the write passes
        // through the box's own handling of patching_rect; it is skipped if fewer than four
        // numbers came back.
        if (object_attr_getdouble_array(b, rect, 4, r) == 4) object_attr_setdouble_array(b, rect, 4, r);
        // The same rectangle again is a pure move to the size rules: they are applied.
        jbox_validaterects(reinterpret_cast<jbox *>(b));
        // Has to follow the size change, as the cords are brought up to date with the box's final
        // rectangle.
        jpatcher_update_lines_of_box(x, b);
        jbox_redraw(reinterpret_cast<jbox *>(b));
    }
    return RUV_ERR_NONE;
}

ruv_err set_toolbarid(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    symbol *id = atom_getsym(av);
    // The same identifier again is no change: the status bar is not looked at and no notification
    // is sent.
    if (id == x->toolbarid) return RUV_ERR_NONE;
    x->toolbarid = id;
    // A status bar left to the toolbar (2) is hidden by one that does not ask for it
    // (its first flag bit clear); an identifier naming no toolbar leaves it.
    if (x->statusbarvisible == 2)
        if (t_jtoolbar *toolbar = jtoolbar_lookup(id); toolbar && !(toolbar->flags & 1))
            x->statusbarvisible = 0;
    // Sent last, so a listener finds both the new identifier and the settled status bar state in
    // the patcher.
    jpatcher_patchernotify(x, jp_syms().toolbarid);
    return RUV_ERR_NONE;
}

// The placeholder colour is one for every patcher.
double g_boguscolor[4] = {0.73, 0.62, 0.52, 0.35};

// The patcher argument is unused: the four numbers are shared, so setting the colour through one
// patcher changes what the others answer.
ruv_err get_boguscolor(jpatcher *, void *, long *ac, atom **av)
{
    return put_doubles(ac, av, g_boguscolor, 4);
}

ruv_err set_boguscolor(jpatcher *x, void *, long ac, atom *av)
{
    if (ruv_err e = read_color(g_boguscolor, ac, av)) return e;
    notify_redraw(x);
    return RUV_ERR_NONE;
}

ruv_err get_filetype(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, jpatcher_filetype(x));
}

// Anything but an object atom, a missing value included, means no project and clears the field.
ruv_err set_project(jpatcher *x, void *, long ac, atom *av)
{
    object *project =
        ac > 0 && av && av->type == atomtype_obj ? static_cast<object *>(av->value.v_obj) : nullptr;
    // Must come before the release below. Setting an owned project to itself would otherwise free
    // it and then store the dead pointer.
    if (project == x->project) return RUV_ERR_NONE;
    // Only a project that the patcher owns is freed. One that was merely lent is dropped and stays
    // alive.
    if (x->ownsproject && x->project) object_free(x->project);
    // A project that arrives through the attribute remains the property of whoever set it, so the
    // patcher will not free it on the next change.
    x->ownsproject = 0;
    x->project = project;
    return RUV_ERR_NONE;
}

ruv_err get_showontab(jpatcher *x, void *, long *ac, atom **av)
{
    return put_long(ac, av, jpatcher_showontab_flag(x));
}

// Keeps no value here: both directions go through the tab functions, which is why the table gives
// this attribute no field offset.
ruv_err set_showontab(jpatcher *x, void *, long ac, atom *av)
{
    jpatcher_tabs_setshowontab(x, ac > 0 && av && atom_getlong(av) ? 1 : 0);
    return RUV_ERR_NONE;
}

ruv_err set_showrootpatcherontab(jpatcher *x, void *, long ac, atom *av)
{
    jpatcher_set_showrootpatcherontab(x, ac > 0 && av && atom_getlong(av) ? 1 : 0);
    return RUV_ERR_NONE;
}

// Goes to the views that have the attribute, or to the field when there is no view. The number is
// passed on as it is, with no range check at this point.
ruv_err set_zoomfactor(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    const double z = number(*av);
    if (x->views && !x->views->empty()) {
        for (object *v : ObjectList(*x->views))
            if (has_attribute(v, jp_syms().zoomfactor)) object_attr_setfloat(v, jp_syms().zoomfactor, z);
        return RUV_ERR_NONE;
    }
    x->zoomfactor = z;
    return RUV_ERR_NONE;
}

// Shared by description, digest and tags. A missing value clears the field to the empty symbol,
// not to null.
ruv_err set_sym_field(symbol **field, long ac, atom *av)
{
    *field = ac > 0 && av ? atom_getsym(av) : jp_syms().empty;
    return RUV_ERR_NONE;
}

ruv_err set_description(jpatcher *x, void *, long ac, atom *av)
{
    return set_sym_field(&x->description, ac, av);
}

ruv_err set_digest(jpatcher *x, void *, long ac, atom *av)
{
    return set_sym_field(&x->digest, ac, av);
}

ruv_err set_tags(jpatcher *x, void *, long ac, atom *av)
{
    return set_sym_field(&x->tags, ac, av);
}

// Feeds get_noedit: setting this to 1 while editedabstraction is 0 makes the patcher read as not
// editable.
ruv_err set_abstraction(jpatcher *x, void *, long ac, atom *av)
{
    x->abstraction = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

ruv_err set_editedabstraction(jpatcher *x, void *, long ac, atom *av)
{
    x->editedabstraction = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

// Refuses null and other kinds of atoms, so a collective once set can be replaced but not cleared
// through the attribute. The former object is not freed here.
ruv_err set_collective(jpatcher *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || av->type != atomtype_obj || !av->value.v_obj) return RUV_ERR_GENERIC;
    x->collective = static_cast<object *>(av->value.v_obj);
    return RUV_ERR_NONE;
}

// Dirtiness follows the undo serial numbers; setting it to 0 takes the document as it
// stands for the saved one.
ruv_err set_dirty(jpatcher *x, void *, long ac, atom *av)
{
    // Only an explicit 0 has an effect. A nonzero or missing value is accepted and ignored, so a
    // document cannot be made dirty this way.
    if (ac > 0 && av && atom_getlong(av) == 0) jpatcher_marksaved(x);
    return RUV_ERR_NONE;
}

ruv_err set_workspacedisabled(jpatcher *x, void *, long ac, atom *av)
{
    x->workspacedisabled = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

// Global patcher names are unique: a taken name gets "[1]", "[2]" ... appended.
ruv_err set_globalpatchername(jpatcher *x, void *, long ac, atom *av)
{
    // The table exists from the registration of the attributes until jpatcher_quittask; outside
    // that span no name can be given.
    if (!g_globalpatchernames) return RUV_ERR_GENERIC;
    const JpSyms &s = jp_syms();
    symbol *requested = ac > 0 && av ? atom_getsym(av) : s.empty;
    if (!requested) requested = s.empty;
    // Worked out before the old entry is removed, so a refused name returns with the patcher still
    // known under the one it had. An empty request skips the search, as it means to give up the
    // name.
    symbol *given = requested == s.empty ? s.empty : jpatcher_uniqueglobalpatchername(x, requested);
    if (!given) {
        object_error(reinterpret_cast<object *>(x), "global patcher name longer than %d characters",
                     JPATCHER_MAXNAMELENGTH);
        return RUV_ERR_GENERIC;
    }
    // The old key is removed only if it still leads to this patcher. An entry of the same name
    // that leads elsewhere is left in place.
    if (x->globalpatchername && x->globalpatchername != s.empty &&
        jpatcher_globalpatcher(x->globalpatchername) == x)
        hashtab_chuckkey(g_globalpatchernames, x->globalpatchername);
    // Cleared first, so that an empty request is complete at the next line: no entry in the table
    // and no name in the patcher.
    x->globalpatchername = s.empty;
    if (given == s.empty) return RUV_ERR_NONE;
    // The table takes the name actually given, which may differ from the one asked for. The field
    // below gets the same symbol, and the removal above depends on the two agreeing.
    hashtab_store(g_globalpatchernames, given, x);
    x->globalpatchername = given;
    return RUV_ERR_NONE;
}

// ---- the table ----

struct AttrSpec {
    const char *name;
    const char *type;
    long count;  // 0: a single value; n: a fixed array of n
    long flags;
    // Null for get or set leaves that direction to the plain access at offset, so such an entry
    // needs a real offset there.
    Getter get;
    Setter set;
    // Where the field lies in the patcher. It is 0 for entries whose value is worked out by
    // functions, such as count or filetype.
    size_t offset;
    const char *label;
    const char *category;
    const char *style;
    // Each word becomes an attribute of the attribute with the value 1. A new mark needs no code
    // here, only its word in the string.
    const char *marks;  // space-separated: save selfsave basic invisible paint defaultname
    const char *deflt;
};

// offsetof is resolved at compile time, so a renamed field breaks the build instead of the table.
#define OFF(field) offsetof(jpatcher, field)

// Type and count must fit the field at the offset, since plain access goes by them and not by the
// declaration in the patcher. Two entries may share a field: rect and defrect both lie on x->rect,
// but rect asks the views first while defrect reaches the stored value directly.
const AttrSpec kAttributes[] = {
    {"box", "object", 0, kReadOnly, nullptr, nullptr, OFF(box), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"locked", "char", 0, kReadOnly, nullptr, set_locked, OFF(locked), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"presentation", "char", 0, kReadWrite, get_presentation, set_presentation, OFF(presentation), nullptr,
     nullptr, nullptr, "invisible", nullptr},
    {"openinpresentation", "char", 0, kReadWrite, nullptr, set_openinpresentation, OFF(openinpresentation),
     "Open in Presentation", "View", "onoff", "selfsave basic", nullptr},
    {"count", "long", 0, kReadOnly, get_count, nullptr, 0, nullptr, nullptr, nullptr, "invisible", nullptr},
    {"fgcount", "long", 0, kReadOnly, get_fgcount, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"bgcount", "long", 0, kReadOnly, get_bgcount, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"numviews", "long", 0, kReadOnly, get_numviews, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"numwindowviews", "long", 0, kReadOnly, get_numwindowviews, nullptr, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"firstobject", "object", 0, kReadOnly, get_firstobject, nullptr, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"lastobject", "object", 0, kReadOnly, get_lastobject, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"firstline", "object", 0, kReadOnly, get_firstline, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"firstview", "object", 0, kReadOnly, get_firstview, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"title", "symbol", 0, kReadWrite, nullptr, set_title, OFF(title), "Title", "Description", nullptr,
     "selfsave", nullptr},
    {"fulltitle", "symbol", 0, kReadOnly, get_fulltitle, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"name", "symbol", 0, kReadOnly, nullptr, nullptr, OFF(name), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"filename", "symbol", 0, kReadWrite, get_filename, nullptr, OFF(filename), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"abstraction", "long", 0, kReadWrite, get_abstraction, set_abstraction, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"editedabstraction", "long", 0, kReadWrite, get_editedabstraction, set_editedabstraction, 0, nullptr,
     nullptr, nullptr, "invisible", nullptr},
    {"filepath", "symbol", 0, kReadOnly, get_filepath, nullptr, 0, "File Path", "Description", nullptr,
     "selfsave", nullptr},
    {"vol", "long", 0, kReadOnly, get_vol, nullptr, 0, nullptr, nullptr, nullptr, "invisible", nullptr},
    {"savefilepath", "symbol", 0, kReadOnly, get_savefilepath, nullptr, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"pathname", "symbol", 0, kReadOnlyHidden, get_pathname, nullptr, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"fileversion", "long", 0, kReadWrite, nullptr, nullptr, OFF(fileversion), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"noedit", "char", 0, kReadWrite, get_noedit, set_noedit, OFF(noedit), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"collective", "object", 0, kReadWrite, nullptr, set_collective, OFF(collective), nullptr, nullptr,
     nullptr, "invisible", nullptr},
    {"cansave", "char", 0, kReadOnly, nullptr, nullptr, OFF(cansave), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"dirty", "char", 0, kReadOnly, get_dirty, set_dirty, 0, nullptr, nullptr, nullptr, "invisible", nullptr},
    {"bglocked", "char", 0, kReadWrite, nullptr, set_bglocked, OFF(bglocked), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"rect", "float64", 4, kReadWrite, get_rect, set_rect, OFF(rect), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"defrect", "float64", 4, kReadWrite, nullptr, nullptr, OFF(rect), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"openrect", "float64", 4, kReadWrite, nullptr, set_openrect, OFF(openrect),
     "Fixed Initial Window Location", "View", "rect", "selfsave", nullptr},
    {"devicewidth", "float64", 0, kReadWrite, nullptr, set_devicewidth, OFF(devicewidth), "Device Width",
     "View", nullptr, "invisible", nullptr},
    {"deviceheight", "float64", 0, kReadWrite, nullptr, nullptr, OFF(deviceheight), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"parentpatcher", "object", 0, kReadOnly, get_parentpatcher, nullptr, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"toppatcher", "object", 0, kReadOnly, get_toppatcher, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"ruvclass", "object", 0, kReadOnly, get_ruvclass, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"parentclass", "object", 0, kReadOnly, get_parentclass, nullptr, 0, nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"controller", "object", 0, kReadOnly, nullptr, nullptr, OFF(controller), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"classnamespace", "symbol", 0, kInternal, nullptr, nullptr, OFF(classnamespace), nullptr, nullptr,
     nullptr, "invisible", nullptr},
    {"filetype", "long", 0, kReadOnly, get_filetype, nullptr, 0, nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"project", "object", 0, kReadWrite, nullptr, set_project, OFF(project), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"default_plcolor", "float64", 4, kReadWrite, nullptr, set_default_plcolor, OFF(default_plcolor),
     "Default Patchline Color", "Color", "rgba", "invisible", ".8 .8 .8 .9"},
    {"default_sigplcolor", "float64", 4, kReadWrite, nullptr, set_default_sigplcolor, OFF(default_sigplcolor),
     "Default Signal Patchline Color", "Color", "rgba", "invisible", "0.854 1. 0.514 1."},
    {"default_matrixplcolor", "float64", 4, kReadWrite, nullptr, set_default_matrixplcolor,
     OFF(default_matrixplcolor), "Default Matrix Patchline Color", "Color", "rgba", "invisible",
     "0.5 0.9 .5 1."},
    {"default_multichannelplcolor", "float64", 4, kReadWrite, nullptr, set_default_multichannelplcolor,
     OFF(default_multichannelplcolor), "Default Multichannel Patchline Color", "Color", "rgba", "invisible",
     "0.43 0.85 1. 1."},
    {"locked_iocolor", "float64", 4, kReadWrite, nullptr, set_locked_iocolor, OFF(locked_iocolor),
     "Locked Inlet Outlet Color", "Color", "rgba", "invisible", ".45 .45 .45 1."},
    {"unlocked_iocolor", "float64", 4, kReadWrite, nullptr, set_unlocked_iocolor, OFF(unlocked_iocolor),
     "Unlocked Inlet Outlet Color", "Color", "rgba", "invisible", ".33 .33 .33 1."},
    {"boguscolor", "float64", 4, kReadWrite, get_boguscolor, set_boguscolor, 0, "Bogus Object Color", "Color",
     "rgba", "defaultname invisible", "0.73 0.62 0.52 0.35"},
    {"gridsize", "float64", 2, kReadWrite, nullptr, set_gridsize, OFF(gridsize), "Grid Size", "Editing",
     nullptr, "selfsave", nullptr},
    {"gridonopen", "char", 0, kReadWrite, nullptr, nullptr, OFF(gridonopen), "Show Grid on Open", "View",
     "onoff", "selfsave", nullptr},
    {"gridsnaponopen", "char", 0, kReadWrite, nullptr, nullptr, OFF(gridsnaponopen), "Snap to Grid on Open",
     "View", "onoff", "selfsave", nullptr},
    {"objectsnaponopen", "char", 0, kReadWrite, nullptr, nullptr, OFF(objectsnaponopen),
     "Snap to Objects on Open", "View", "onoff", "selfsave", nullptr},
    {"defaultfocusbox", "symbol", 0, kReadWrite, nullptr, nullptr, OFF(defaultfocusbox), "Default Focus Box",
     "View", "text_onesymbol", "selfsave", nullptr},
    {"enablehscroll", "char", 0, kReadWrite, nullptr, set_enablehscroll, OFF(enablehscroll),
     "Show Horizontal Scrollbar", "View", "onoff", "selfsave basic", nullptr},
    {"enablevscroll", "char", 0, kReadWrite, nullptr, set_enablevscroll, OFF(enablevscroll),
     "Show Vertical Scrollbar", "View", "onoff", "selfsave basic", nullptr},
    {"boxanimatetime", "int32", 0, kReadWrite, nullptr, nullptr, OFF(boxanimatetime), "Box Animate Time",
     "Editing", nullptr, "selfsave", nullptr},
    {"fontname", "symbol", 0, kReadWrite, nullptr, nullptr, OFF(fontname), "Default Font Name", "Font",
     "font", "selfsave basic paint", nullptr},
    {"fontface", "int32", 0, kReadWrite, nullptr, nullptr, OFF(fontface), "Default Font Style", "Font",
     "enumindex", "selfsave basic paint", nullptr},
    {"fontsize", "float64", 0, kReadWrite, nullptr, nullptr, OFF(fontsize), "Default Font Size", "Font",
     "enum", "selfsave basic paint", nullptr},
    {"statusbarvisible", "char", 0, kReadWrite, nullptr, nullptr, OFF(statusbarvisible), nullptr, nullptr,
     nullptr, "invisible", nullptr},
    {"toolbarvisible", "char", 0, kReadWrite, nullptr, set_toolbarvisible, OFF(toolbarvisible),
     "Show Toolbar on Open", "View", "onoff", "selfsave basic", nullptr},
    {"lefttoolbarpinned", "char", 0, kReadWrite, nullptr, nullptr, OFF(lefttoolbarpinned),
     "Pin Left Toolbar on Open", "View", "enumindex", "selfsave", nullptr},
    {"toptoolbarpinned", "char", 0, kReadWrite, nullptr, nullptr, OFF(toptoolbarpinned),
     "Pin Top Toolbar on Open", "View", "enumindex", "selfsave", nullptr},
    {"righttoolbarpinned", "char", 0, kReadWrite, nullptr, nullptr, OFF(righttoolbarpinned),
     "Pin Right Toolbar on Open", "View", "enumindex", "selfsave", nullptr},
    {"bottomtoolbarpinned", "char", 0, kReadWrite, nullptr, nullptr, OFF(bottomtoolbarpinned),
     "Pin Bottom Toolbar on Open", "View", "enumindex", "selfsave", nullptr},
    {"toolbars_unpinned_last_save", "char", 0, kReadWrite, nullptr, nullptr, OFF(toolbars_unpinned_last_save),
     nullptr, nullptr, nullptr, "invisible", nullptr},
    {"tallnewobj", "char", 0, kReadWrite, nullptr, set_tallnewobj, OFF(tallnewobj), "Tall Object Box",
     "Editing", "onoff", "selfsave basic", "0"},
    {"subpatcher_template", "symbol", 0, kReadWrite, nullptr, nullptr, OFF(subpatcher_template),
     "Subpatcher Template", "Editing", "enum", "selfsave", nullptr},
    {"toolbarid", "symbol", 0, kReadWrite, nullptr, set_toolbarid, OFF(toolbarid), "Toolbar ID", "View",
     nullptr, "invisible", nullptr},
    {"importing", "char", 0, kReadWrite, nullptr, nullptr, OFF(importing), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"save_frozen_text", "char", 0, kReadWrite, nullptr, nullptr, OFF(save_frozen_text), nullptr, nullptr,
     nullptr, "invisible", nullptr},
    {"zoomfactor", "float64", 0, kReadWrite, get_zoomfactor, set_zoomfactor, OFF(zoomfactor), nullptr,
     nullptr, nullptr, "invisible", nullptr},
    {"inlettargetwidth", "float64", 0, kReadWrite, nullptr, nullptr, OFF(inlettargetwidth),
     "Inlet/Outlet Width", nullptr, nullptr, "invisible paint", nullptr},
    {"inletscaleratio", "float64", 0, kReadWrite, nullptr, nullptr, OFF(inletscaleratio),
     "Inlet/Outlet Scale Ratio", nullptr, nullptr, "invisible paint", nullptr},
    {"inletinset", "float64", 0, kReadWrite, nullptr, nullptr, OFF(inletinset), "Inlet/Outlet Inset", nullptr,
     nullptr, "invisible paint", nullptr},
    {"showontab", "char", 0, kReadWrite, get_showontab, set_showontab, 0, "Show on Parent Patcher Tab",
     "View", "onoff", "selfsave", nullptr},
    {"showrootpatcherontab", "char", 0, kReadWrite, nullptr, set_showrootpatcherontab,
     OFF(showrootpatcherontab), "Show Root Patcher on Tab", nullptr, "onoff", "invisible", nullptr},
    {"helpsidebarclosed", "char", 0, kReadWrite, nullptr, nullptr, OFF(helpsidebarclosed),
     "Help File Sidebar Closed", "Editing", "onoff", "selfsave", nullptr},
    {"description", "symbol", 0, kReadWrite, nullptr, set_description, OFF(description), "Description",
     "Description", "text_onesymbol", "save", nullptr},
    {"digest", "symbol", 0, kReadWrite, nullptr, set_digest, OFF(digest), "Digest", "Description",
     "text_onesymbol", "save", nullptr},
    {"tags", "symbol", 0, kReadWrite, nullptr, set_tags, OFF(tags), "Tags", "Description", "text_onesymbol",
     "save", nullptr},
    {"saver", "object", 0, kInternal, nullptr, nullptr, OFF(saver), nullptr, nullptr, nullptr, "invisible",
     nullptr},
    {"showcpuusage", "char", 0, kReadWrite, nullptr, nullptr, OFF(showcpuusage), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"ishelpfile", "char", 0, kReadWrite, nullptr, nullptr, OFF(ishelpfile), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"lockededit", "char", 0, kReadWrite, nullptr, nullptr, OFF(lockededit), nullptr, nullptr, nullptr,
     "invisible", nullptr},
    {"newviewdisabled", "char", 0, kReadWrite, nullptr, nullptr, OFF(newviewdisabled), nullptr, nullptr,
     nullptr, "invisible", "0"},
    {"workspacedisabled", "char", 0, kReadWrite, nullptr, set_workspacedisabled, OFF(workspacedisabled),
     "Disable Workspace", "Editing", "onoff", "selfsave", nullptr},
    {"globalpatchername", "symbol", 0, kReadWrite, nullptr, set_globalpatchername, OFF(globalpatchername),
     "Global Patcher Name", "Description", nullptr, "save selfsave", nullptr},
    {"locked_bgcolor", "float64", 4, kReadWrite, nullptr, set_locked_bgcolor, OFF(locked_bgcolor), nullptr,
     "Color", "rgba", "selfsave", nullptr},
    {"editing_bgcolor", "float64", 4, kReadWrite, nullptr, set_editing_bgcolor, OFF(editing_bgcolor), nullptr,
     "Color", "rgba", "selfsave", nullptr},
    {"isolateaudio", "char", 0, kReadWrite, nullptr, nullptr, OFF(isolateaudio),
     "Isolate Start and Stop of Patcher Audio", "Editing", "onoff", "selfsave", nullptr},
};

#undef OFF

void add_attrattr(ruvclass *c, const char *attr, const char *name, const char *type, const char *value)
{
    jpatcher_class_attrattr(c, attr, name, type, value);
}

}  // namespace

namespace {

// A label or a category is shown whole: one symbol, blanks and all, returned in
// `whole`. The others (lists of choices among them) are parsed as atoms: false.
bool shown_whole(const char *name, const char *value, atom *whole)
{
    // Exact comparison: any other name, style and default included, takes the parsed way and
    // leaves `whole` unset.
    if (std::strcmp(name, "label") != 0 && std::strcmp(name, "category") != 0) return false;
    atom_setsym(whole, gensym(value));
    return true;
}

}  // namespace

// The label "Grid Size" is added as one symbol, where parsing would make two atoms of it. A
// default such as ".8 .8 .8 .9" does go through the parser and becomes the four numbers of a
// colour.
void jpatcher_class_attrattr(ruvclass *c, const char *attr, const char *name, const char *type,
                             const char *value)
{
    // Not initialised, and to be read only when shown_whole returned true.
    atom whole;
    if (shown_whole(name, value, &whole))
        class_attr_addattr_atoms(c, attr, name, gensym(type), 0, 1, &whole);
    else
        class_attr_addattr_parse(c, attr, name, gensym(type), 0, value);
}

bool jpatcher_attrattr_list_add(ruv_attr_deferred::List *list, const char *name, const char *type,
                                const char *value)
{
    // As jpatcher_class_attrattr adds them.
    atom whole;
    // Shares the decision with the class version, so a label with blanks comes out the same
    // whether it is added to a class or collected in a list. The result of the list call is handed
    // back to the caller.
    if (shown_whole(name, value, &whole))
        return ruv_attr_deferred::list_add_atoms(list, gensym(name), gensym(type), 0, 1, &whole);
    return ruv_attr_deferred::list_add_parse(list, gensym(name), gensym(type), 0, value);
}

// Turns each table entry into an attribute of the class, then adds its label, category, style,
// default and marks. The table of global names is made here as well.
void jpatcher_register_attributes(ruvclass *c)
{
    for (const AttrSpec &a : kAttributes) {
        // A count above 0 makes a fixed array, as for the 4 numbers of rect or the 2 of gridsize;
        // 0 makes a single value.
        object *attribute =
            a.count ? attr_offset_array_new(a.name, gensym(a.type), a.count, a.flags,
                                            reinterpret_cast<method>(a.get), reinterpret_cast<method>(a.set),
                                            0, static_cast<long>(a.offset))
                    : attr_offset_new(a.name, gensym(a.type), a.flags, reinterpret_cast<method>(a.get),
                                      reinterpret_cast<method>(a.set), static_cast<long>(a.offset));
        // An attribute that could not be made is left out, and the rest of the table is still
        // registered.
        if (!attribute) continue;
        // Has to precede the add_attrattr calls, which find the attribute in the class by its
        // name.
        class_addattr(c, attribute);
        if (a.label) add_attrattr(c, a.name, "label", "symbol", a.label);
        if (a.category) add_attrattr(c, a.name, "category", "symbol", a.category);
        if (a.style) add_attrattr(c, a.name, "style", "symbol", a.style);
        // An entry with a default must also have marks, because the string is searched without a
        // null test.
        if (a.deflt)
            add_attrattr(c, a.name, std::strstr(a.marks, "defaultname") ? "defaultname" : "default", "atom",
                         a.deflt);
        std::string marks = a.marks ? a.marks : "";
        size_t start = 0;
        // Splits the marks at blanks. In "selfsave basic" the first round finds the blank at 8 and
        // adds selfsave; the second starts at 9, finds no blank, takes the end at 14 and adds
        // basic; the start is then 15 and the loop ends.
        while (start < marks.size()) {
            size_t end = marks.find(' ', start);
            if (end == std::string::npos) end = marks.size();
            // An empty piece, from two blanks in a row, adds nothing.
            if (end > start) add_attrattr(c, a.name, marks.substr(start, end - start).c_str(), "long", "1");
            start = end + 1;
        }
        // Keeps the time between 0 and 10000, with both bounds in force: 12000 becomes 10000 and
        // -5 becomes 0.
        if (!std::strcmp(a.name, "boxanimatetime")) attr_addfilter_clip(attribute, 0, 10000, 1, 1);
        // Made once, together with the attribute that uses it; registering again finds the table
        // in place and keeps the names in it. If it cannot be created, the pointer stays null, and
        // setting a global name then returns an error.
        if (!std::strcmp(a.name, "globalpatchername") && !g_globalpatchernames) {
            g_globalpatchernames = hashtab_new(0);
            if (g_globalpatchernames) {
                // Set before anything is stored: the entries are plain pointers, so freeing the
                // table must not free the patchers.
                hashtab_flags(g_globalpatchernames, ELEMENT_PLAIN);
                // Other code finds the table by this exact namespace and name, so neither can
                // change on its own.
                object_register(jp_syms().nobox, gensym("__vudoz_marker_tab"), g_globalpatchernames);
            }
        }
    }
}

// Clean-up at quitting: the views go first, if a hook for that is installed, then the table of
// names.
void jpatcher_quittask(void)
{
    if (auto freeall = patcher_hooks().view_freeall) freeall();
    if (!g_globalpatchernames) return;
    // Withdrawn from the registry before it is freed, so that a lookup by name cannot return a
    // dead table.
    object_unregister(g_globalpatchernames);
    object_free(g_globalpatchernames);
    // With the pointer null, a second call stops early, a lookup finds nothing and a new name is
    // refused.
    g_globalpatchernames = nullptr;
}

// Finds a patcher by its global name, or null if the table is missing, the name is null or
// unknown, or the entry is no longer a valid patcher.
jpatcher *jpatcher_globalpatcher(symbol *name)
{
    void *found = nullptr;
    if (!g_globalpatchernames || !name || hashtab_lookup(g_globalpatchernames, name, &found) != RUV_ERR_NONE)
        return nullptr;
    // The table does not own what it holds, so the pointer is checked before it is cast and handed
    // out.
    return jpatcher_valid(found) ? static_cast<jpatcher *>(found) : nullptr;
}

// ---- the lock, through the accessor API ----

char jpatcher_get_locked(object *p)
{
    // An invalid patcher reads as unlocked, so 0 alone does not prove that there is a patcher.
    return jpatcher_valid(p) ? object_attr_getchar(p, jp_syms().locked) : 0;
}

// An invalid patcher is reported as an error here, where the getter above answers quietly with 0.
ruv_err jpatcher_set_locked(object *p, char c)
{
    if (!jpatcher_valid(p)) return RUV_ERR_INVALID_PTR;
    // Goes by the attribute's name instead of writing the field, and passes 1 for any nonzero c.
    // The attribute's own error code is the result.
    return object_attr_setchar(p, jp_syms().locked, c ? 1 : 0);
}
