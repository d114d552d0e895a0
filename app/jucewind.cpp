// The window object: its class with the attributes that read and change the native
// window or are forwarded to the owner, the window messages, the window-list
// functions over the toolkit's top-level windows and the platform's window order,
// and the names of untitled documents. The close and save procedures are in
// jucewind_close.cpp, the legacy window protocol in jucewind_legacy.cpp.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/application.h"
#include "app/jucewind_internal.h"
#include "app/shell/appobject.h"
#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "app/toplevelwindow.h"
#include "kernel/objects/class_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/saveastemplatewindow.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace jwind_impl;

namespace {

// Null until make_class() has finished. jwind_new() and jwind_initclass() take a non-null value as
// the sign that the class is complete.
ruvclass *s_jwind_class = nullptr;
// The number the next untitled name gets. It only grows: jwind_nextuntitled() steps it and
// jwind_setuntitlednum_inuse() can raise it, so a number handed out is not handed out again in the
// same run.
long s_next_untitled = 1;

template <typename F>
method M(F fn)
{
    // Goes through void (*)(void), the neutral function pointer type, so that compilers accept the
    // change of signature without a warning. The compiler no longer checks arguments after this
    // cast: the types given at registration must match the real function.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

AppObject *app()
{
    // Callers test the result for null before they read a field.
    return reinterpret_cast<AppObject *>(appobject_get());
}

bool alive(object *o)
{
    return o && !object_isnogood(o);
}

RuvTopLevelWindow *native(t_jwind *x)
{
    // Null for a window object made without a display, and from the moment jwind_free() clears the
    // field. Every message that touches the native window therefore has to test the result.
    return x ? x->wind : nullptr;
}

// Takes a null window object, so jwind_fromsyswind() can pass the result of at() without a test. A
// window that is not on the desktop has no peer.
juce::ComponentPeer *peer_of(t_jwind *x)
{
    RuvTopLevelWindow *w = native(x);
    return w ? w->getPeer() : nullptr;
}

// ---- attribute values ------------------------------------------------------------

ruv_err out_atoms(long *ac, atom **av, long n)
{
    // Fails before anything is written, so a getter that passes the error on leaves the caller's
    // count and array alone.
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    *ac = n;
    return RUV_ERR_NONE;
}

ruv_err out_long(long *ac, atom **av, atom_long v)
{
    ruv_err e = out_atoms(ac, av, 1);
    // *av is valid only after out_atoms() succeeded, hence the test before the write.
    if (e == RUV_ERR_NONE) atom_setlong(*av, v);
    return e;
}

ruv_err out_obj(long *ac, atom **av, void *o)
{
    ruv_err e = out_atoms(ac, av, 1);
    if (e == RUV_ERR_NONE) atom_setobj(*av, o);
    return e;
}

bool number(const atom *a)
{
    // Integers and floats are both taken, so a size may come as 400 300 or as 400.0 300.0. Symbols
    // and objects are refused.
    return a && (a->type == atomtype_long || a->type == atomtype_float);
}

// A value that can be a window coordinate or size: finite, and for sizes positive.
bool usable(double v, bool size)
{
    // The limit of 1e9 keeps a rounded value well inside a 32-bit int (2147483647), so round_int()
    // cannot overflow on a value that passed. A width of 0.4 passes as positive and then rounds to
    // 0, which is why the callers raise the rounded size to at least 1.
    return std::isfinite(v) && (!size || v > 0) && std::fabs(v) < 1e9;
}

int round_int(double v)
{
    // lround() rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, so positions left of
    // or above the main screen round symmetrically.
    return (int)std::lround(v);
}

// ---- the attributes --------------------------------------------------------------

enum class Kind {
    Forwarded,          // the owner's attribute of the same name
    ForwardedReadOnly,  // the same, never set
    Native,             // the native window's state
};

using Getter = ruv_err (*)(t_jwind *, long *, atom **);
using Setter = ruv_err (*)(t_jwind *, long, atom *);

// One row of natives(). The getter must be present, since attr_get() calls it untested; a null
// setter marks an attribute that cannot be set.
struct NativeAttr {
    Getter get;
    Setter set;
};

bool flag_value(long ac, atom *av, bool *out)
{
    // On failure *out keeps its value, and the setters return an error without touching the
    // window.
    if (ac < 1 || !number(av)) return false;
    *out = atom_getlong(av) != 0;
    return true;
}

// Reads the style flags the window asks for and not a field, so the answer follows whatever
// getDesktopWindowStyleFlags() derives from the fields. The bit is reduced to 0 or 1 because the
// attributes are chars and a high bit would be lost.
ruv_err get_styleflag(t_jwind *x, long *ac, atom **av, int bit)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return RUV_ERR_GENERIC;
    return out_long(ac, av, (w->getDesktopWindowStyleFlags() & bit) ? 1 : 0);
}

ruv_err get_hasgrow(t_jwind *x, long *ac, atom **av)
{
    return get_styleflag(x, ac, av, juce::ComponentPeer::windowIsResizable);
}

ruv_err set_hasgrow(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    bool on = false;
    if (!w || !flag_value(ac, av, &on)) return RUV_ERR_GENERIC;
    // The second argument turns off JUCE's corner resizer; the window is resized by its borders.
    w->setResizable(on, false);
    return RUV_ERR_NONE;
}

ruv_err get_hastitlebar(t_jwind *x, long *ac, atom **av)
{
    return get_styleflag(x, ac, av, juce::ComponentPeer::windowHasTitleBar);
}

ruv_err set_hastitlebar(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    bool on = false;
    if (!w || !flag_value(ac, av, &on)) return RUV_ERR_GENERIC;
    // noTitle is the inverse of the attribute, so equality means a change is due: with noTitle
    // true and on true, noTitle becomes false and the native window is made again. With noTitle
    // false and on true nothing is recreated.
    if (w->noTitle == on) {
        w->noTitle = !on;
        w->recreateDesktopWindow();
    }
    // Recreating this window must not take the front from the active one.
    object *active = app() ? app()->activewindow : nullptr;
    // The active window may have been freed or may be this one; only another living window is sent
    // to the front again.
    if (alive(active) && active != &x->ob) object_method(active, S("bringtofront"));
    return RUV_ERR_NONE;
}

// The field is a template argument, so each style field gets an ordinary function of its own whose
// address fits the Getter column of natives().
template <bool RuvTopLevelWindow::*Field>
ruv_err get_bool(t_jwind *x, long *ac, atom **av)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return RUV_ERR_GENERIC;
    return out_long(ac, av, (w->*Field) ? 1 : 0);
}

// The style choices that need a new native window.
template <bool RuvTopLevelWindow::*Field>
ruv_err set_recreating(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    bool on = false;
    if (!w || !flag_value(ac, av, &on)) return RUV_ERR_GENERIC;
    // The comparison spares a new native window when the value is already set. The field is
    // written first because the recreated window takes its style from the fields.
    if (w->*Field != on) {
        w->*Field = on;
        w->recreateDesktopWindow();
    }
    return RUV_ERR_NONE;
}

ruv_err get_floating(t_jwind *x, long *ac, atom **av)
{
    return get_styleflag(x, ac, av, RuvTopLevelWindow::kFloatingStyle);
}

ruv_err get_ishud(t_jwind *x, long *ac, atom **av)
{
    return get_styleflag(x, ac, av, RuvTopLevelWindow::kHudStyle);
}

ruv_err get_fullscreen(t_jwind *x, long *ac, atom **av)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return RUV_ERR_GENERIC;
    return out_long(ac, av, w->isFullScreen() ? 1 : 0);
}

ruv_err set_fullscreen(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    bool on = false;
    if (!w || !flag_value(ac, av, &on)) return RUV_ERR_GENERIC;
    w->setReallyFullScreen(on);
    return RUV_ERR_NONE;
}

ruv_err set_zoomed(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    bool on = false;
    if (!w || !flag_value(ac, av, &on)) return RUV_ERR_GENERIC;
    w->setFullScreen(on);
    return RUV_ERR_NONE;
}

ruv_err get_minimized(t_jwind *x, long *ac, atom **av)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return RUV_ERR_GENERIC;
    return out_long(ac, av, w->isMinimised() ? 1 : 0);
}

ruv_err set_minimized(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    bool on = false;
    if (!w || !flag_value(ac, av, &on)) return RUV_ERR_GENERIC;
    w->setMinimised(on);
    return RUV_ERR_NONE;
}

// X refuses windows of no size, and a size that is not a number would be saved with
// the document: such sizes leave the window as it is (false). The size is the area
// under the menu bar, as "rect" takes it.
bool set_window_size(RuvTopLevelWindow *w, double width, double height)
{
    // Both values are checked before either is used, so a bad height cannot leave a changed width
    // behind.
    if (!usable(width, true) || !usable(height, true)) return false;
    // The menu bar's height is added because the caller gives the area below it: 400 by 300 with a
    // bar of 24 makes a window 400 by 324, and get_size() then reads 400 by 300.
    w->setSize(std::max(1, round_int(width)), std::max(1, round_int(height)) + w->getMenuBarHeightShown());
    return true;
}

ruv_err get_size(t_jwind *x, long *ac, atom **av)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return RUV_ERR_GENERIC;
    ruv_err e = out_atoms(ac, av, 2);
    if (e != RUV_ERR_NONE) return e;
    // The area under the menu bar, as the setter and "rect" take it: a size read back
    // is the size that was set.
    const juce::Rectangle<int> b = w->getContentScreenBounds();
    atom_setfloat(*av, b.getWidth());
    atom_setfloat(*av + 1, b.getHeight());
    return RUV_ERR_NONE;
}

ruv_err set_size(t_jwind *x, long ac, atom *av)
{
    RuvTopLevelWindow *w = native(x);
    // The count is tested first, so the second atom is read only when it exists. Atoms after the
    // second are ignored.
    if (!w || ac < 2 || !number(av) || !number(av + 1)) return RUV_ERR_GENERIC;
    return set_window_size(w, atom_getfloat(av), atom_getfloat(av + 1)) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err get_rect(t_jwind *x, long *ac, atom **av)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return RUV_ERR_GENERIC;
    ruv_err e = out_atoms(ac, av, 4);
    if (e != RUV_ERR_NONE) return e;
    // Position and size describe the area below the menu bar, in screen coordinates.
    // set_window_rect() takes the same area, so a rectangle read here can be set again without the
    // window growing by the bar's height.
    const juce::Rectangle<int> b = w->getContentScreenBounds();
    atom_setfloat(*av, b.getX());
    atom_setfloat(*av + 1, b.getY());
    atom_setfloat(*av + 2, b.getWidth());
    atom_setfloat(*av + 3, b.getHeight());
    return RUV_ERR_NONE;
}

bool set_window_rect(t_jwind *x, double left, double top, double width, double height)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return false;
    // All four values must pass before the window moves. Negative positions are allowed, as a
    // display can lie left of or above the main one; only sizes must be positive.
    if (!usable(left, false) || !usable(top, false) || !usable(width, true) || !usable(height, true))
        return false;
    w->setContentScreenBounds(
        {round_int(left), round_int(top), std::max(1, round_int(width)), std::max(1, round_int(height))});
    return true;
}

ruv_err set_rect(t_jwind *x, long ac, atom *av)
{
    // Four numbers are needed; further ones are ignored. The range of the values is checked in
    // set_window_rect().
    if (ac < 4) return RUV_ERR_GENERIC;
    for (long i = 0; i < 4; ++i)
        if (!number(av + i)) return RUV_ERR_GENERIC;
    return set_window_rect(x, atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                           atom_getfloat(av + 3))
               ? RUV_ERR_NONE
               : RUV_ERR_GENERIC;
}

ruv_err get_assoc(t_jwind *x, long *ac, atom **av)
{
    return out_obj(ac, av, x->assoc);
}

ruv_err get_commandtarget(t_jwind *x, long *ac, atom **av)
{
    return out_obj(ac, av, x->commandtarget);
}

// The owner is attached once, by jwind_new(), and a command target that is the owner shares that
// attachment. Only a different target gets an attachment of its own. Going from owner A to B
// attaches B and leaves A; going back from B to A detaches B and attaches nothing.
ruv_err set_commandtarget(t_jwind *x, long ac, atom *av)
{
    if (ac < 1 || av->type != atomtype_obj) return RUV_ERR_GENERIC;
    object *target = static_cast<object *>(atom_getobj(av));
    // A null object is accepted and clears the target; an object that has been freed is refused.
    if (target && !alive(target)) return RUV_ERR_GENERIC;
    if (target == x->commandtarget) return RUV_ERR_NONE;
    // Detaching the owner here would end its notifications, and this object would no longer hear
    // when the owner is freed or its title changes.
    if (x->commandtarget && x->commandtarget != x->assoc) object_detach_byptr(x, x->commandtarget);
    x->commandtarget = target;
    if (target && target != x->assoc) object_attach_byptr_register(x, target, S("nobox"));
    return RUV_ERR_NONE;
}

ruv_err get_next(t_jwind *x, long *ac, atom **av)
{
    object *next = jwind_getnext(&x->ob);
    // At the end of the list the attribute gives an error and not a null object.
    if (!next) return RUV_ERR_GENERIC;
    return out_obj(ac, av, next);
}

ruv_err get_prev(t_jwind *x, long *ac, atom **av)
{
    object *prev = jwind_getprev(&x->ob);
    if (!prev) return RUV_ERR_GENERIC;
    return out_obj(ac, av, prev);
}

ruv_err get_reallyhasmenu(t_jwind *, long *ac, atom **av)
{
    return out_long(ac, av, 1);
}

// Attributes whose value lives in the owner. The keys are interned symbols, so the lookup compares
// pointers. The table is built at the first call. Each name in add_attributes() needs a row here
// or in natives(); without one, reading it fails.
const std::unordered_map<symbol *, Kind> &kinds()
{
    static const std::unordered_map<symbol *, Kind> table = {
        {S("hashorizscroll"), Kind::Forwarded},
        {S("hasvertscroll"), Kind::Forwarded},
        {S("visible"), Kind::Forwarded},
        {S("title"), Kind::Forwarded},
        {S("dirty"), Kind::Forwarded},
        {S("listwindow"), Kind::Forwarded},
        {S("filepath"), Kind::ForwardedReadOnly},
    };
    return table;
}

// Attributes answered by this object or its native window. A setter of nullptr goes with a
// read-only row in add_attributes(), and the two must be kept in step.
const std::unordered_map<symbol *, NativeAttr> &natives()
{
    using W = RuvTopLevelWindow;
    static const std::unordered_map<symbol *, NativeAttr> table = {
        {S("hasgrow"), {get_hasgrow, set_hasgrow}},
        {S("hastitlebar"), {get_hastitlebar, set_hastitlebar}},
        {S("haszoom"), {get_bool<&W::hasZoom>, set_recreating<&W::hasZoom>}},
        {S("hasminimize"), {get_bool<&W::hasMinimize>, set_recreating<&W::hasMinimize>}},
        {S("hasclose"), {get_bool<&W::hasClose>, set_recreating<&W::hasClose>}},
        {S("floating"), {get_floating, set_recreating<&W::floating>}},
        {S("fullscreen"), {get_fullscreen, set_fullscreen}},
        {S("zoomed"), {get_fullscreen, set_zoomed}},
        {S("minimized"), {get_minimized, set_minimized}},
        {S("size"), {get_size, set_size}},
        {S("rect"), {get_rect, set_rect}},
        {S("ishud"), {get_ishud, set_recreating<&W::isHud>}},
        {S("assoc"), {get_assoc, nullptr}},
        {S("commandtarget"), {get_commandtarget, set_commandtarget}},
        {S("next"), {get_next, nullptr}},
        {S("prev"), {get_prev, nullptr}},
        {S("reallyhasmenu"), {get_reallyhasmenu, nullptr}},
    };
    return table;
}

ruv_err attr_get(t_jwind *x, object *attribute, long *ac, atom **av)
{
    symbol *name = attr_getname(attribute);
    if (auto k = kinds().find(name); k != kinds().end()) {
        // The owner can be freed before the window, and from then on its attributes give an error.
        if (!alive(x->assoc)) return RUV_ERR_GENERIC;
        return object_attr_getvalueof(x->assoc, name, ac, av);
    }
    // One getter serves all the attributes of both tables; the attribute's name alone picks the
    // row.
    if (auto n = natives().find(name); n != natives().end()) return n->second.get(x, ac, av);
    return RUV_ERR_GENERIC;
}

ruv_err attr_set(t_jwind *x, object *attribute, long ac, atom *av)
{
    symbol *name = attr_getname(attribute);
    if (auto k = kinds().find(name); k != kinds().end()) {
        // "filepath" is refused here as well as by its attribute flags, so a direct call to the
        // setter cannot change the owner's path.
        if (k->second == Kind::ForwardedReadOnly || !alive(x->assoc)) return RUV_ERR_GENERIC;
        return object_attr_setvalueof(x->assoc, name, ac, av);
    }
    if (auto n = natives().find(name); n != natives().end() && n->second.set) return n->second.set(x, ac, av);
    return RUV_ERR_GENERIC;
}

void add_attributes(ruvclass *c)
{
    struct Row {
        const char *name;
        const char *type;
        long size;  // 0: one value
        bool readonly;
    };
    const Row rows[] = {
        {"hashorizscroll", "char", 0, false},  {"hasvertscroll", "char", 0, false},
        {"hasgrow", "char", 0, false},         {"hastitlebar", "char", 0, false},
        {"haszoom", "char", 0, false},         {"hasminimize", "char", 0, false},
        {"hasclose", "char", 0, false},        {"floating", "char", 0, false},
        {"fullscreen", "char", 0, false},      {"zoomed", "char", 0, false},
        {"minimized", "char", 0, false},       {"size", "float64", 2, false},
        {"rect", "float64", 4, false},         {"visible", "char", 0, false},
        {"title", "symbol", 0, false},         {"assoc", "object", 0, true},
        {"commandtarget", "object", 0, false}, {"dirty", "char", 0, false},
        {"next", "object", 0, true},           {"prev", "object", 0, true},
        {"listwindow", "char", 0, false},      {"filepath", "symbol", 0, true},
        {"reallyhasmenu", "char", 0, true},    {"ishud", "char", 0, false},
    };
    for (const Row &r : rows) {
        // A read-only attribute is closed to code and to the user by its two flags, and it gets no
        // setter either.
        const long flags = r.readonly ? (ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET) : 0;
        object *a =
            attribute_new(r.name, gensym(r.type), flags, M(attr_get), r.readonly ? nullptr : M(attr_set));
        // The class owns an attribute only once it has taken it; a refused one is still ours to
        // free.
        if (a && class_addattr(c, a) != RUV_ERR_NONE) object_free(a);
    }
    // These three are read straight from the struct at the given offset. The type named here must
    // match the field's type in t_jwind: changing one without the other would read the wrong
    // bytes.
    class_addattr(c, attr_offset_new("refcount", gensym("atom_long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_jwind, refcount)));
    class_addattr(
        c, attr_offset_new("active", gensym("char"), 0, nullptr, nullptr, (long)offsetof(t_jwind, active)));
    class_addattr(
        c, attr_offset_new("hasmenu", gensym("char"), 0, nullptr, nullptr, (long)offsetof(t_jwind, hasmenu)));
}

// ---- construction ------------------------------------------------------------------

void repaint_now(t_jwind *x)
{
    // Runs from the queue, possibly when there is no native window, hence the test.
    if (RuvTopLevelWindow *w = native(x)) w->repaint();
}

void jwind_free(t_jwind *x)
{
    // The queue element goes first, so that no repaint that is still waiting can run on an object
    // being taken apart.
    if (x->repaintQueue) qelem_free(static_cast<qelem *>(x->repaintQueue));
    x->repaintQueue = nullptr;
    jmenu_cleartargetwind(&x->ob);
    jwind_checkactive(&x->ob);
    // The application object holds plain pointers to windows. jwind_checkactive() clears the
    // active one, and this line clears the active non-floating one; otherwise they would point at
    // freed memory.
    if (AppObject *a = app(); a && a->activenonfloatingwindow == &x->ob) a->activenonfloatingwindow = nullptr;
    // Only a target other than the owner has its own attachment. When both are the same object,
    // the detach of the owner below covers it.
    if (x->commandtarget && x->commandtarget != x->assoc && alive(x->commandtarget))
        object_detach_byptr(x, x->commandtarget);
    if (alive(x->assoc)) object_detach_byptr(x, x->assoc);
    x->commandtarget = nullptr;
    RuvTopLevelWindow *w = x->wind;
    // Cleared before the delete, because from_component() requires the object and its window to
    // point at each other. A callback that arrives while the native window is being destroyed then
    // no longer finds this object.
    x->wind = nullptr;
    if (w) w->forgetOwner();
    delete w;
    x->assoc = nullptr;
}

// ---- messages -----------------------------------------------------------------------

void jwind_notify(t_jwind *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // When the owner is also the command target, this branch clears both. The window itself
        // stays, without an owner, and later messages meet a null assoc, which alive() rejects.
        if (sender == x->assoc) {
            if (x->commandtarget == x->assoc) x->commandtarget = nullptr;
            object_detach_byptr(x, x->assoc);
            x->assoc = nullptr;
            if (x->wind) x->wind->forgetOwner();
        } else if (sender == x->commandtarget) {
            object_detach_byptr(x, x->commandtarget);
            x->commandtarget = nullptr;
        }
        return;
    }
    // Here data is the attribute that changed. Only the owner's "dirty" and "title" show in the
    // native window; changes of a separate command target are ignored.
    if (msg == S("attr_modified") && sender == x->assoc && data && x->wind) {
        symbol *name = attr_getname(static_cast<object *>(data));
        if (name == S("dirty")) x->wind->updateDirty();
        if (name == S("title")) x->wind->updateTitle();
    }
}

// The optional integer is the id of the menu item that chose the command.
long jwind_close_method(t_jwind *x, long)
{
    return jwind_impl::close(x);
}

void jwind_minimize(t_jwind *x, symbol *, long, atom *)
{
    RuvTopLevelWindow *w = native(x);
    // Hidden and floating windows are left as they are by this message. The "minimized" attribute
    // makes no such distinction.
    if (w && w->isVisible() && !w->floating) w->setMinimised(true);
}

void jwind_restore(t_jwind *x, symbol *, long, atom *)
{
    if (RuvTopLevelWindow *w = native(x)) w->setMinimised(false);
}

void jwind_zoomwindow(t_jwind *x, symbol *, long, atom *)
{
    if (RuvTopLevelWindow *w = native(x)) cocoa_utils_zoom(w);
}

void jwind_refresh(t_jwind *x)
{
    // JUCE passes the change on to the child components too, so the whole content of the window
    // updates its look.
    if (RuvTopLevelWindow *w = native(x)) w->sendLookAndFeelChange();
}

void bring_to_front(t_jwind *x)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return;
    // Two orders are kept, the toolkit's and the platform's. Activation moves the window to the
    // front of both, and the walks over the window list rely on the platform's.
    w->bringToFrontAndActivate();
    cocoa_utils_window_activated(w);
}

void jwind_selectwindow(t_jwind *x, long)
{
    bring_to_front(x);
}

// Behind the bottom-most window object.
void send_to_back(t_jwind *x)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return;
    t_jwind *bottom = nullptr;
    // The walk runs from front to back, so the last window object met is the bottom-most one. This
    // window is skipped, as it cannot go behind itself.
    for (void *v = cocoa_utils_topwindow(); v; v = cocoa_utils_nextwindow(v))
        if (t_jwind *o = from_component(static_cast<juce::Component *>(v)); o && o != x) bottom = o;
    if (bottom && bottom->wind) w->toBehind(bottom->wind);
    // The platform order follows: this window goes to the back of it.
    cocoa_utils_window_removed(w);
    // The others are collected first, because each activation reorders the list being walked.
    std::vector<juce::Component *> others;
    for (void *v = cocoa_utils_topwindow(); v; v = cocoa_utils_nextwindow(v))
        others.push_back(static_cast<juce::Component *>(v));
    cocoa_utils_window_activated(w);
    // Activating puts a window at the front, so the others are activated from back to front. With
    // A B C and A sent back: activating A gives A B C, then C gives C A B, then B gives B C A.
    for (auto it = others.rbegin(); it != others.rend(); ++it) cocoa_utils_window_activated(*it);
}

void jwind_sendwindowtoback(t_jwind *x, symbol *, long, atom *)
{
    send_to_back(x);
}

void jwind_previouswindow(t_jwind *x, symbol *, long, atom *)
{
    object *prev = jwind_getprev(&x->ob);
    if (!prev) {
        void *bottom = cocoa_utils_bottomwindow();
        prev = bottom ? &from_component(static_cast<juce::Component *>(bottom))->ob : nullptr;
    }
    if (prev) bring_to_front(reinterpret_cast<t_jwind *>(prev));
}

void jwind_nextwindow(t_jwind *x, symbol *, long, atom *)
{
    // The next window is looked up before this one goes to the back, since that changes the order.
    // With A B C in front of each other, A finds B, the order becomes B C A and B is activated.
    // The last window finds none and takes the top one.
    object *next = jwind_getnext(&x->ob);
    if (!next) next = jwind_gettopwindow();
    send_to_back(x);
    if (next) bring_to_front(reinterpret_cast<t_jwind *>(next));
}

void jwind_scrollto(t_jwind *x, double sx, double sy)
{
    pt point{sx, sy};
    // The point is a local variable passed by address, so the owner can use it only during the
    // call.
    if (alive(x->assoc)) object_method(x->assoc, S("scrollto"), &point, reinterpret_cast<void *>(0));
}

void jwind_vis(t_jwind *x)
{
    if (RuvTopLevelWindow *w = native(x)) w->makeVisible();
}

void jwind_invis(t_jwind *x, long flag)
{
    if (RuvTopLevelWindow *w = native(x)) w->makeInvisible(flag);
}

void jwind_updatecomponent(t_jwind *x)
{
    if (RuvTopLevelWindow *w = native(x)) w->updateComponent();
}

long jwind_getrect_method(t_jwind *x, rect *r)
{
    RuvTopLevelWindow *w = native(x);
    // The answers are -1 for done and 0 for no window or no rectangle; with 0, *r is left
    // untouched.
    if (!w || !r) return 0;
    const juce::Rectangle<int> b = w->getContentScreenBounds();
    *r = rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return -1;
}

long jwind_setrect_method(t_jwind *x, rect *r)
{
    if (!native(x) || !r) return 0;
    set_window_rect(x, r->x, r->y, r->width, r->height);
    return -1;
}

void jwind_retain(t_jwind *x)
{
    ++x->refcount;
}

void jwind_release(t_jwind *x)
{
    --x->refcount;
}

long jwind_externaleditor_enabled(t_jwind *x)
{
    symbol *path = owner_sym(x, "filepath");
    // A document without a path, or with an empty one, has no file for an external editor.
    return path && *path->name ? 1 : 0;
}

// The workspace object of the bundle findwell reveals and opens the window's file.
void with_workspace(t_jwind *x, const char *selector)
{
    // The workspace object is made for this one request and freed at the end, on the path where
    // there is no file to show as well.
    object *ws = static_cast<object *>(object_new(S("nobox"), S("workspace")));
    if (!ws) {
        object_error(&x->ob, "%s: no workspace object", selector);
        return;
    }
    symbol *path = owner_sym(x, "filepath");
    short folder = 0;
    char name[MAX_FILENAME_CHARS] = "";
    // Splits the full path into folder id and file name, the form in which the workspace messages
    // take a file. When the split fails, nothing is shown or opened.
    if (path && *path->name && path_frompathname(path->name, &folder, name) == 0) {
        if (!std::strcmp(selector, "showinfinder")) {
            // The folder is a short and is widened to a pointer-sized word, because message
            // arguments travel as words.
            object_method(ws, S("revealinfinder"), (void *)(intptr_t)folder, name);
        } else {
            symbol *editor = object_attr_getsym(appobject_get(), S("externaltexteditor"));
            object_method(ws, S("open"), (void *)(intptr_t)folder, name, editor);
        }
    }
    object_free(ws);
}

void jwind_showinfinder(t_jwind *x)
{
    with_workspace(x, "showinfinder");
}

void jwind_openexternaleditor(t_jwind *x)
{
    with_workspace(x, "openexternaleditor");
}

long jwind_save_method(t_jwind *x)
{
    return jwind_impl::save(x);
}

long jwind_saveas_method(t_jwind *x)
{
    return jwind_impl::saveas(x);
}

// File > Save As Template, over the window's patcher view.
void jwind_saveastemplate(t_jwind *x)
{
    auto *view = static_cast<object *>(x->commandtarget);
    // The command target can be something other than a patcher view; without a patcher behind it
    // the command does nothing.
    if (view && !object_isnogood(view) && patcherview_get_patcher(view)) saveastemplatewindow_open(view);
}

void jwind_fullscreen(t_jwind *x, long on)
{
    if (RuvTopLevelWindow *w = native(x)) w->setReallyFullScreen(on != 0);
}

void *jwind_getassoc(t_jwind *x)
{
    // This message answers with the command target, while the attribute "assoc" and the message
    // "getowner" give the owner. The two differ once "commandtarget" has been set to another
    // object.
    return x->commandtarget;
}

void *jwind_getowner(t_jwind *x)
{
    return x->assoc;
}

void *jwind_getwind(t_jwind *x)
{
    // Gives the window object itself; the native handle comes from "getsyswind" and the JUCE
    // component from "getcomponent".
    return x;
}

void *jwind_getsyswind(t_jwind *x)
{
    juce::ComponentPeer *peer = peer_of(x);
    return peer ? peer->getNativeHandle() : nullptr;
}

void jwind_getcomponentpeer(t_jwind *x, juce::ComponentPeer **out)
{
    if (out) *out = peer_of(x);
}

void jwind_getcomponent(t_jwind *x, juce::Component **out)
{
    // *out is written in either case, with null when there is no native window, so the caller need
    // not clear it first.
    if (out) *out = native(x);
}

void jwind_repaint(t_jwind *x)
{
    // The repaint is queued, with repaint_now() as the callback, and does not happen inside this
    // call.
    if (x->repaintQueue) qelem_set(static_cast<qelem *>(x->repaintQueue));
}

// Screen points are whole pixels and canvas points doubles, as with the views: the
// integers come as words, so that the message can be sent like any other.
void jwind_screentocanvas(t_jwind *x, long sx, long sy, double *ox, double *oy)
{
    RuvTopLevelWindow *w = native(x);
    if (!w || !ox || !oy) return;
    // In JUCE a null source component stands for the screen. The result counts from the window's
    // top left corner and keeps fractions.
    const juce::Point<float> p = w->getLocalPoint(nullptr, juce::Point<float>((float)sx, (float)sy));
    *ox = p.x;
    *oy = p.y;
}

void jwind_canvastoscreen(t_jwind *x, double cx, double cy, long *ox, long *oy)
{
    RuvTopLevelWindow *w = native(x);
    if (!w || !ox || !oy) return;
    // The point is rounded before it is moved: a canvas x of 10.6 in a window at screen x 200
    // gives 211.
    const juce::Point<int> p = w->localPointToGlobal(juce::Point<int>(round_int(cx), round_int(cy)));
    *ox = p.x;
    *oy = p.y;
}

void jwind_moveifoffdisplay(t_jwind *x)
{
    if (RuvTopLevelWindow *w = native(x)) w->moveIfOffDisplay();
}

long jwind_true(t_jwind *)
{
    return 1;
}

void jwind_topmost(t_jwind *x, long on)
{
    if (RuvTopLevelWindow *w = native(x)) w->setAlwaysOnTop(on != 0);
}

long jwind_closeall_method(t_jwind *)
{
    return jwind_impl::closeall();
}

void *jwind_withnativehandle(t_jwind *, void *handle)
{
    const int n = juce::TopLevelWindow::getNumTopLevelWindows();
    for (int i = 0; i < n; ++i) {
        auto *w = dynamic_cast<RuvTopLevelWindow *>(juce::TopLevelWindow::getTopLevelWindow(i));
        // Other top-level windows of the toolkit, and windows that have lost their object, are
        // passed over.
        if (!w || !w->getJwind()) continue;
        void *h = nullptr;
        object *owner = w->getOwner();
        // An owner that knows its own native window is asked first; the peer's handle counts only
        // when the owner has no such message.
        if (alive(owner) && zgetfn(owner, S("getnativewind")))
            h = object_method(owner, S("getnativewind"));
        else if (juce::ComponentPeer *peer = w->getPeer())
            h = peer->getNativeHandle();
        if (h == handle) return w->getJwind();
    }
    return nullptr;
}

typedef long (*IterateFn)(object *owner, void *arg, object *window);

void jwind_iterate(t_jwind *, IterateFn fn, void *arg)
{
    if (!fn) return;
    // Runs from the last index down, so that the callback may close the window it gets: removing
    // entry i moves only entries already visited. If more windows go, at() returns null for an
    // index past the end.
    for (long i = jwind_getcount() - 1; i >= 0; --i) {
        t_jwind *w = at(i);
        if (!w || !alive(w->assoc)) continue;
        // A non-zero answer ends the walk.
        if (fn(w->assoc, arg, &w->ob)) return;
    }
}

void jwind_movetomainscreen(t_jwind *x)
{
    RuvTopLevelWindow *w = native(x);
    if (!w) return;
    // Starts at zero, so that the window goes to 100, 100 if no rectangle is filled in. For a
    // display whose top left is 0, 25 it goes to 100, 125.
    rect r{};
    jmonitor_getdisplayrect(0, 0, &r);
    w->setTopLeftPosition(round_int(r.x) + 100, round_int(r.y) + 100);
}

void jwind_bringtofront(t_jwind *x)
{
    bring_to_front(x);
}

void jwind_sendtoback(t_jwind *x)
{
    send_to_back(x);
}

void jwind_sendbehind(t_jwind *x, t_jwind *other)
{
    // The class name is checked before any field of the other object is used, because the message
    // hands over an untyped pointer.
    if (!other || other == x || !alive(&other->ob) || object_classname(other) != S("jwind")) return;
    RuvTopLevelWindow *w = native(x), *o = native(other);
    if (!w || !o) return;
    w->toBehind(o);
    // The platform order: directly after the other one.
    std::vector<juce::Component *> list;
    // The order without this window, front first. Inserting it after the other one and activating
    // from the back restores the list: with A B C and A sent behind B, the list becomes B A C, and
    // activating C, A, B leaves B in front.
    for (void *v = cocoa_utils_topwindow(); v; v = cocoa_utils_nextwindow(v))
        if (v != w) list.push_back(static_cast<juce::Component *>(v));
    auto pos = std::find(list.begin(), list.end(), o);
    // If the platform does not list the other window, only the toolkit's order has changed and the
    // platform's stays as it was.
    if (pos == list.end()) return;
    list.insert(pos + 1, w);
    for (auto it = list.rbegin(); it != list.rend(); ++it) cocoa_utils_window_activated(*it);
}

long jwind_canclose(t_jwind *x)
{
    RuvTopLevelWindow *w = native(x);
    return w && (w->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton) ? 1 : 0;
}

void jwind_reference(t_jwind *x)
{
    // The command target's own reference page comes first; without that message the application's
    // browser opens.
    if (alive(x->commandtarget) && zgetfn(x->commandtarget, S("reference"))) {
        object_method(x->commandtarget, S("reference"));
        return;
    }
    if (object *a = appobject_get()) typedmess(a, S("showunibrowser"), 0, nullptr);
}

long jwind_reference_enable(t_jwind *x)
{
    if (alive(x->commandtarget) && zgetfn(x->commandtarget, S("reference_enable")))
        return (long)(intptr_t)object_method(x->commandtarget, S("reference_enable"), S("reference"));
    // The command stays enabled for targets that do not answer, since jwind_reference() can still
    // open the browser.
    return 1;
}

void make_class()
{
    ruvclass *c =
        class_new("jwind", M(jwind_new), M(jwind_free), (long)sizeof(t_jwind), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, (long)offsetof(t_jwind, obex));
    // The argument types listed with each method have to agree with the function's real
    // parameters, as M() hides them from the compiler.
    class_addmethod(c, M(jwind_close_method), "close", atomtype_deflong, 0);
    class_addmethod(c, M(jwind_minimize), "minimize", atomtype_gimme, 0);
    class_addmethod(c, M(jwind_restore), "restore", atomtype_gimme, 0);
    class_addmethod(c, M(jwind_zoomwindow), "zoomwindow", atomtype_gimme, 0);
    class_addmethod(c, M(jwind_refresh), "refresh", 0);
    class_addmethod(c, M(jwind_selectwindow), "selectwindow", atomtype_deflong, 0);
    class_addmethod(c, M(jwind_sendwindowtoback), "sendwindowtoback", atomtype_gimme, 0);
    class_addmethod(c, M(jwind_previouswindow), "previouswindow", atomtype_gimme, 0);
    class_addmethod(c, M(jwind_nextwindow), "nextwindow", atomtype_gimme, 0);
    class_addmethod(c, M(jwind_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(jwind_scrollto), "scrollto", atomtype_cant, 0);
    class_addmethod(c, M(jwind_vis), "vis", atomtype_cant, 0);
    class_addmethod(c, M(jwind_invis), "invis", atomtype_cant, 0);
    class_addmethod(c, M(jwind_updatecomponent), "updatecomponent", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getrect_method), "getrect", atomtype_cant, 0);
    class_addmethod(c, M(jwind_setrect_method), "setrect", atomtype_cant, 0);
    class_addmethod(c, M(jwind_retain), "imbed", atomtype_cant, 0);
    class_addmethod(c, M(jwind_retain), "retain", atomtype_cant, 0);
    class_addmethod(c, M(jwind_release), "release", atomtype_cant, 0);
    class_addmethod(c, M(jwind_externaleditor_enabled), "externaleditor_enabled", atomtype_cant, 0);
    class_addmethod(c, M(jwind_showinfinder), "showinfinder", atomtype_cant, 0);
    class_addmethod(c, M(jwind_openexternaleditor), "openexternaleditor", atomtype_cant, 0);
    class_addmethod(c, M(jwind_save_method), "save", atomtype_cant, 0);
    class_addmethod(c, M(jwind_saveas_method), "saveas", atomtype_cant, 0);
    class_addmethod(c, M(jwind_saveastemplate), "saveastemplate", atomtype_cant, 0);
    class_addmethod(c, M(jwind_fullscreen), "fullscreen", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getassoc), "getassoc", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getowner), "getowner", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getwind), "getwind", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getsyswind), "getsyswind", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getcomponentpeer), "getcomponentpeer", atomtype_cant, 0);
    class_addmethod(c, M(jwind_getcomponent), "getcomponent", atomtype_cant, 0);
    class_addmethod(c, M(jwind_repaint), "repaint", atomtype_cant, 0);
    class_addmethod(c, M(jwind_screentocanvas), "screentocanvas", atomtype_cant, 0);
    class_addmethod(c, M(jwind_canvastoscreen), "canvastoscreen", atomtype_cant, 0);
    class_addmethod(c, M(jwind_moveifoffdisplay), "moveifoffdisplay", atomtype_cant, 0);
    class_addmethod(c, M(jwind_true), "focusonvis", atomtype_cant, 0);
    class_addmethod(c, M(jwind_true), "paintsbackground", atomtype_cant, 0);
    class_addmethod(c, M(jwind_topmost), "topmost", atomtype_cant, 0);
    class_addmethod(c, M(jwind_closeall_method), "closeall", atomtype_cant, 0);
    class_addmethod(c, M(jwind_withnativehandle), "withnativehandle", atomtype_cant, 0);
    class_addmethod(c, M(jwind_iterate), "iterate", atomtype_cant, 0);
    class_addmethod(c, M(jwind_movetomainscreen), "movetomainscreen", atomtype_cant, 0);
    class_addmethod(c, M(jwind_bringtofront), "bringtofront", atomtype_cant, 0);
    class_addmethod(c, M(jwind_sendtoback), "sendtoback", atomtype_cant, 0);
    class_addmethod(c, M(jwind_sendbehind), "sendbehind", atomtype_cant, 0);
    class_addmethod(c, M(jwind_canclose), "canclose", atomtype_cant, 0);
    class_addmethod(c, M(jwind_reference), "reference", atomtype_cant, 0);
    class_addmethod(c, M(jwind_reference_enable), "reference_enable", atomtype_cant, 0);
    add_legacy_methods(c);
    add_attributes(c);
    class_register(S("nobox"), c);
    // Stored last, after every method and attribute has been added, because a non-null class
    // counts as ready.
    s_jwind_class = c;
}

}  // namespace

namespace jwind_impl {

symbol *S(const char *name)
{
    return gensym(name);
}

t_jwind *from_component(juce::Component *c)
{
    auto *w = dynamic_cast<RuvTopLevelWindow *>(c);
    t_jwind *x = w ? w->getJwind() : nullptr;
    // Both directions must agree. The check fails while the native window is being constructed,
    // before x->wind is assigned, and again in jwind_free() after it is cleared, so half-made
    // windows are never handed out.
    return x && x->wind == w ? x : nullptr;
}

t_jwind *at(long index)
{
    // The index runs over all the toolkit's top-level windows. A null result can also mean a
    // window without a window object, so loops must skip it and go on.
    if (index < 0 || index >= jwind_getcount()) return nullptr;
    return from_component(juce::TopLevelWindow::getTopLevelWindow((int)index));
}

bool owner_implements(t_jwind *x, const char *selector)
{
    return alive(x->assoc) && zgetfn(x->assoc, S(selector)) != nullptr;
}

symbol *owner_sym(t_jwind *x, const char *attribute)
{
    // Null tells the caller that the owner is gone or lacks the attribute; owners need not define
    // each one.
    if (!alive(x->assoc) || !object_attr_get(x->assoc, S(attribute))) return nullptr;
    return object_attr_getsym(x->assoc, S(attribute));
}

char owner_char(t_jwind *x, const char *attribute)
{
    // A missing owner or attribute reads as 0, the same as a flag that is off.
    if (!alive(x->assoc) || !object_attr_get(x->assoc, S(attribute))) return 0;
    return (char)object_attr_getlong(x->assoc, S(attribute));
}

}  // namespace jwind_impl

// ---- the class and its constructor ------------------------------------------------

// Registered by name as the application object starts; made at the first window or
// the first look-up of "jwind", whichever comes first.
void jwind_initclass(void)
{
    DeferredMaker making(jwind_initclass);
    // Returns when the making has already begun or the class exists, so the call in jwind_new()
    // cannot register a second class.
    if (!making.first() || s_jwind_class) return;
    // The legacy flag symbols and the notification name, made once.
    for (const char *s : {"nogrow", "grow",     "nofloat", "float",    "notitle",    "title",        "nozoom",
                          "zoom",   "noclose",  "close",   "minimize", "nominimize", "menu",         "nomenu",
                          "window", "maximize", "restore", "hud",      "nohud",      "processactive"})
        gensym(s);
    make_class();
}

void *jwind_new(symbol *, long argc, atom *argv)
{
    // The first argument must be a living owner object; without one no window object is made.
    if (argc < 1 || !argv || argv->type != atomtype_obj) return nullptr;
    object *owner = static_cast<object *>(atom_getobj(argv));
    if (!alive(owner)) return nullptr;
    if (!s_jwind_class) jwind_initclass();
    auto *x = static_cast<t_jwind *>(object_alloc(s_jwind_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->wind = nullptr;
    x->assoc = owner;
    // The owner starts as the command target too, under the single attachment made below.
    // set_commandtarget(), jwind_notify() and jwind_free() all compare the two pointers for this
    // reason.
    x->commandtarget = owner;
    x->refcount = 0;
    x->pendingCount = 0;
    x->pendingRectKind = 0;
    x->hasmenu = 1;
    x->active = 0;
    for (int32_t &v : x->contentConstraints) v = 0;
    x->repaintQueue = qelem_new(x, M(repaint_now));
    object_attach_byptr_register(x, owner, S("nobox"));
    // Windows need a display; without one the object stands alone.
    if (ruv_platform_hasdisplay()) {
        // The fields are filled in before this, since the native window's constructor receives the
        // object.
        x->wind = new RuvTopLevelWindow(x, owner);
        double r[4] = {0, 0, 0, 0};
        if (object_attr_get(owner, S("windowrect")))
            object_attr_getdouble_array(owner, S("windowrect"), 4, r);
        // A position of 0, 0 counts as none given. A windowrect of 50 80 600 400 places the
        // window; 0 0 600 400 sets only its size. Without the attribute all four stay 0, which
        // set_window_size() refuses, so the window keeps the size it was constructed with.
        if (r[0] != 0 || r[1] != 0)
            set_window_rect(x, r[0], r[1], r[2], r[3]);
        else
            set_window_size(x->wind, r[2], r[3]);
    }
    return x;
}

// ---- the window list -------------------------------------------------------------------

long jwind_getcount(void)
{
    // Without a display the toolkit is not asked at all, and every loop over the windows ends at
    // once.
    if (!ruv_platform_hasdisplay()) return 0;
    return juce::TopLevelWindow::getNumTopLevelWindows();
}

object *jwind_getat(long index)
{
    t_jwind *x = at(index);
    return x ? &x->ob : nullptr;
}

object *jwind_getactive(void)
{
    if (!ruv_platform_hasdisplay()) return nullptr;
    t_jwind *x = from_component(juce::TopLevelWindow::getActiveTopLevelWindow());
    return x ? &x->ob : nullptr;
}

object *jwind_gettopwindow(void)
{
    // Uses the platform's order and not the toolkit's index. The result is null when the
    // front-most entry is not a window object.
    t_jwind *x = from_component(static_cast<juce::Component *>(cocoa_utils_topwindow()));
    return x ? &x->ob : nullptr;
}

object *jwind_fromsyswind(void *handle)
{
    if (!handle) return nullptr;
    for (long i = jwind_getcount() - 1; i >= 0; --i) {
        t_jwind *x = at(i);
        juce::ComponentPeer *peer = peer_of(x);
        // A peer exists only if at() found a window object, so x is not null here.
        if (peer && peer->getNativeHandle() == handle) return &x->ob;
    }
    return nullptr;
}

namespace {

object *step(object *w, void *(*next)(void *))
{
    auto *x = reinterpret_cast<t_jwind *>(w);
    // An object made without a display has no place in the order, so it has no neighbours.
    if (!x || !alive(w) || object_classname(w) != S("jwind") || !x->wind) return nullptr;
    void *v = x->wind;
    // At most once round the list: stepping back from the front wraps to the back.
    for (size_t guard = 0; guard < 100000; ++guard) {
        v = next(v);
        // Being back at the start means that there is no other window object. Entries without one
        // are stepped over, so the neighbour can lie several entries away.
        if (!v || v == x->wind) return nullptr;
        if (t_jwind *o = from_component(static_cast<juce::Component *>(v))) return &o->ob;
    }
    return nullptr;
}

}  // namespace

object *jwind_getnext(object *w)
{
    // Next means further to the back, the direction in which the walk from the top window goes.
    return step(w, cocoa_utils_nextwindow);
}

object *jwind_getprev(object *w)
{
    return step(w, cocoa_utils_prevwindow);
}

void jwind_checkactive(object *w)
{
    AppObject *a = app();
    // Clears the application's active window only if it is this one; freeing a background window
    // leaves the active one alone.
    if (a && w && a->activewindow == w) appobject_setactivewindow(nullptr);
}

long jwind_canfullscreen(void)
{
    // One full-screen window is enough to refuse; with no windows the answer is 1.
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *x = at(i); x && x->wind && x->wind->isFullScreen()) return 0;
    return 1;
}

bool jwind_isactivenonfloatingwindow(juce::Component *toplevel)
{
    t_jwind *x = from_component(toplevel);
    AppObject *a = app();
    return x && a && a->activenonfloatingwindow == &x->ob;
}

bool jwind_isfloating(juce::Component *toplevel)
{
    t_jwind *x = from_component(toplevel);
    // from_component() returns only objects whose window is set, so wind needs no test of its own.
    return x && x->wind->floating;
}

RuvTopLevelWindow *jwind_gettoplevel(object *w)
{
    // Can still be null for a valid window object, namely one made without a display.
    if (!alive(w) || object_classname(w) != S("jwind")) return nullptr;
    return reinterpret_cast<t_jwind *>(w)->wind;
}

symbol *jwind_nextuntitled(void)
{
    char name[64];
    // The first name is "Untitled1", then "Untitled2". Prefix and the longest number together fit
    // easily in 64 characters.
    std::snprintf(name, sizeof name, "%s%ld", jwind_getuntitledprefix(), s_next_untitled);
    ++s_next_untitled;
    return gensym(name);
}

void jwind_setuntitlednum_inuse(long n)
{
    // Keeps new names clear of a number already taken: with 3 next, n = 5 makes 6 the next, while
    // n = 2 changes nothing.
    if (n >= s_next_untitled) s_next_untitled = n + 1;
}

const char *jwind_getuntitledprefix(void)
{
    return "Untitled";
}

void jwind_close_temporaries(void)
{
    ruv_application_hidetemporarywindows();
}

void jwind_refreshscrollbarmode(void)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *x = at(i); x && alive(x->assoc)) object_method(x->assoc, S("refreshscrollbarmode"));
}

void jwind_notifyprocessactive(long flag)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *x = at(i); x && alive(x->assoc))
            object_method(x->assoc, S("processactive"), (void *)(intptr_t)flag);
}

namespace {

// A new untitled patcher takes the windows' next untitled name, and patchers make
// windows only where there is a display.
[[maybe_unused]] const bool g_hooks_installed = [] {
    PatcherHooks &hooks = patcher_hooks();
    hooks.next_untitled = jwind_nextuntitled;
    // Stores the function and not its answer: this runs during static initialisation, and the
    // display is asked about only when a patcher needs a window.
    hooks.has_display = ruv_platform_hasdisplay;
    return true;
}();

}  // namespace
