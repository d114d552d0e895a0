// The platform window of a GL window: the application's own patcher window, without
// boxes, scroll bars, tool or status bar, black and locked. Its first view is the
// drawing surface (its native window is what a context attaches to), the source of the
// window's mouse and key calls, and tells of every change of its rectangle. With the
// software renderer a display box in the patcher shows the matrices instead.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orvane_windows_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_glwindow.h"

namespace {

using orvane_windows::M;
using orvane_windows::S;

// Backs a GL window with a patcher made from an attribute text, and carries traffic between two
// object systems: the GL window and its platform object on the engine side, the patcher, its first
// view and the listener on the kernel side. Settings go out as "window" messages and attribute
// writes; events come back through the listener, which looks up the window's method by name and
// calls it. The platform object must already be in window->platform_window when creation starts,
// since creation only fills in its pointers. Destroying clears them again, so the same object can
// get a new patcher later.
t_tzl_class *g_impl_class = nullptr;

// Null for a null window as well as for one without a platform object, so callers need a single
// test.
tzl_gl_window_impl *impl(tzl_gl_window *window)
{
    return window ? static_cast<tzl_gl_window_impl *>(window->platform_window) : nullptr;
}

object *patcherOf(tzl_gl_window *window)
{
    tzl_gl_window_impl *p = impl(window);
    return p ? p->patcher : nullptr;
}

// The view is asked for on each call and no pointer to it is stored, so a view that has been
// replaced is not used by mistake.
object *firstView(tzl_gl_window *window)
{
    object *patcher = patcherOf(window);
    return patcher ? jpatcher_get_firstview(patcher) : nullptr;
}

// "window" with the given words, as a patcher's thispatcher would send it.
void windowMessage(object *patcher, const char *first, const char *second = nullptr)
{
    atom a[2];
    atom_setsym(a, S(first));
    if (second) atom_setsym(a + 1, S(second));
    // The count must follow the atoms filled: a[1] is unset when there is no second word.
    object_method_typed(patcher, S("window"), second ? 2 : 1, a, nullptr);
}

// Sends the flag alone. Callers send their flags one after another and finish with a single
// "exec".
void windowFlag(object *patcher, const char *flag)
{
    windowMessage(patcher, "flags", flag);
}

// For one flag changed by itself. Without a patcher nothing is sent, and nothing is lost for an
// ordinary window: create_window reads the same fields when it makes the patcher.
void windowFlagAndExec(tzl_gl_window *window, const char *flag)
{
    object *patcher = patcherOf(window);
    if (!patcher) return;
    windowFlag(patcher, flag);
    windowMessage(patcher, "exec");
}

// For kernel objects, through object_method_typed. The helper of the same name in orvane_windows
// sends to engine objects; only M and S are taken from that namespace, so the two do not clash.
void sendLong(object *x, const char *selector, long value)
{
    atom a;
    atom_setlong(&a, value);
    object_method_typed(x, S(selector), 1, &a, nullptr);
}

void setColour(object *patcher, const char *name)
{
    double black[4] = {0, 0, 0, 1};
    object_attr_setdouble_array(patcher, S(name), 4, black);
}

// Both rectangles are x, y, width, height, not two corners. The pointer leads into the window
// itself and lasts no longer than it does.
const int64_t *rectToUse(tzl_gl_window *window)
{
    return window->fullscreen ? window->fullscreen_rect : window->saved_rect;
}

// --- the listener: a kernel object standing for the GL window ---

struct Listener {
    // Has to stay the first member, because a Listener pointer is handed to the kernel as an
    // object pointer.
    object ob;
    // Not owned: the window's platform object owns the listener, and listenerOf sets this right
    // after allocation.
    tzl_gl_window *window;
};

ruvclass *g_listener_class = nullptr;

// Notifications of the attached patcher and view arrive here and go on to the window's own
// "notify" with the arguments unchanged. Its result is dropped.
void *listener_notify(Listener *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (x->window) tzl_object_method(x->window, S("notify"), s, msg, sender, data);
    return nullptr;
}

// Null when the window's class has no such method, and the event is then dropped by the caller.
// The cast is unchecked, so Fn must match the signature the method really has.
template <typename Fn>
Fn windowMethod(Listener *x, const char *selector)
{
    return x->window ? reinterpret_cast<Fn>(tzl_object_getmethod(x->window, S(selector))) : nullptr;
}

// The view's calls, in its argument order, onto the GL window's.
using MouseFn = void *(*)(void *, void *, long, double, double);
// The selector is a template argument so that each event gets a plain function of its own, as
// class_addmethod needs, from one body. The modifiers move: last in the view's call, before the
// position in the window's.
template <const char *Selector>
void listener_mouse(Listener *x, object *view, double px, double py, long modifiers)
{
    if (auto fn = windowMethod<MouseFn>(x, Selector)) fn(x->window, view, modifiers, px, py);
}

// Outside the template because it carries two more values, dx and dy, passed on unscaled.
void listener_mousewheel(Listener *x, object *view, double px, double py, long modifiers, double dx,
                         double dy)
{
    using WheelFn = void *(*)(void *, void *, long, double, double, double, double);
    if (auto fn = windowMethod<WheelFn>(x, "mousewheel")) fn(x->window, view, modifiers, px, py, dx, dy);
}

using KeyFn = void *(*)(void *, void *, long, long, long);
long listener_key(Listener *x, object *view, long code, long modifiers, long text)
{
    if (auto fn = windowMethod<KeyFn>(x, "key")) fn(x->window, view, code, modifiers, text);
    // The window's own result is not used: the view gets 0 whether or not the key was forwarded.
    return 0;
}

long listener_keyup(Listener *x, object *view, long code, long modifiers, long text)
{
    if (auto fn = windowMethod<KeyFn>(x, "keyup")) fn(x->window, view, code, modifiers, text);
    return 0;
}

// Named arrays with static storage, since a string literal cannot be a template argument.
constexpr char kMousemove[] = "mousemove", kMouseenter[] = "mouseenter", kMousedown[] = "mousedown",
               kMouseleave[] = "mouseleave", kMousedrag[] = "mousedrag", kMouseup[] = "mouseup";

// The class is made at the first call and kept for all later ones. If class_new fails the global
// stays null, so the next call tries again.
ruvclass *listenerClass()
{
    if (g_listener_class) return g_listener_class;
    ruvclass *c = class_new("tzl_gl_window_listener", nullptr, nullptr, (long)sizeof(Listener), nullptr, 0);
    if (!c) return nullptr;
    // atomtype_cant registers a method that takes raw C arguments. The kernel does not check them,
    // so the signatures above must agree with what the view passes.
    class_addmethod(c, M(listener_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(listener_key), "key", atomtype_cant, 0);
    class_addmethod(c, M(listener_keyup), "keyup", atomtype_cant, 0);
    class_addmethod(c, M(listener_mouse<kMousemove>), kMousemove, atomtype_cant, 0);
    class_addmethod(c, M(listener_mouse<kMouseenter>), kMouseenter, atomtype_cant, 0);
    class_addmethod(c, M(listener_mouse<kMousedown>), kMousedown, atomtype_cant, 0);
    class_addmethod(c, M(listener_mouse<kMouseleave>), kMouseleave, atomtype_cant, 0);
    class_addmethod(c, M(listener_mouse<kMousedrag>), kMousedrag, atomtype_cant, 0);
    class_addmethod(c, M(listener_mouse<kMouseup>), kMouseup, atomtype_cant, 0);
    class_addmethod(c, M(listener_mousewheel), "mousewheel", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_listener_class = c;
    return c;
}

// One listener per window, made when first needed and kept until destroy. The result is null
// without a platform object or after a failed allocation; a failure is not remembered, so a later
// call tries once more.
object *listenerOf(tzl_gl_window *window)
{
    tzl_gl_window_impl *p = impl(window);
    if (!p) return nullptr;
    if (!p->listener) {
        ruvclass *c = listenerClass();
        auto *l = c ? static_cast<Listener *>(object_alloc(c)) : nullptr;
        if (l) l->window = window;
        p->listener = reinterpret_cast<object *>(l);
    }
    return p->listener;
}

// Attaches the window (through its listener) to an object of the kernel; one that
// cannot be attached by pointer is registered under a name of its own first.
void attachTo(tzl_gl_window *window, object *x)
{
    object *client = listenerOf(window);
    if (!client) return;
    // Zero means attached, and x then needs no registered name.
    if (object_attach_byptr(client, x) == 0) return;
    object_register(S("nobox"), symbol_unique(), x);
    object_attach_byptr(client, x);
}

// The settings go from text to atoms to a dictionary, the form in which the jpatcher constructor
// gets them here. Null comes back when the text does not parse or the patcher is not made.
object *makePatcher(tzl_gl_window *window)
{
    const int64_t *r = rectToUse(window);
    symbol *name = tzl_attr_getsym(window, S("name"));
    const char *title = name ? name->name : "";
    char text[256];
    // With saved_rect {100, 100, 64, 48} and no fullscreen the text contains "@defrect 100 100 64
    // 48". The casts to long match %ld, as int64_t is not long on every platform.
    std::snprintf(
        text, sizeof text,
        "@toolbarvisible 0 @statusbarvisible 0 @defrect %ld %ld %ld %ld @title %s @bgcolor %.6f %.6f "
        "%.6f %.6f @presentation 0 @toolbarid %s",
        (long)r[0], (long)r[1], (long)r[2], (long)r[3], title, 0.0, 0.0, 0.0, 1.0, title);
    // Starting with a zero count and a null pointer makes atom_setparse allocate the array, which
    // is why it is released below with sysmem_freeptr.
    long count = 0;
    atom *atoms = nullptr;
    if (atom_setparse(&count, &atoms, text) != 0) return nullptr;
    dictionary *d = dictionary_new();
    attr_args_dictionary(d, static_cast<short>(count), atoms);
    sysmem_freeptr(atoms);
    atom arg;
    atom_setobj(&arg, d);
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &arg));
    // The dictionary serves only the construction, so it is freed whether or not a patcher came of
    // it.
    object_free(d);
    return patcher;
}

void *impl_new()
{
    return tzl_object_alloc(g_impl_class);
}

// Releases nothing itself: patcher, display box and listener are released by
// tzl_gl_window_impl_destroy, which has to run first.
void impl_free(tzl_gl_window_impl *) {}

// Every command the view offers its owner is answered, as not enabled.
void *impl_updatecommand(tzl_gl_window_impl *x, symbol *command, void **answered)
{
    if (answered) *answered = reinterpret_cast<void *>(1);
    return reinterpret_cast<void *>(object_commandenabled(x, command));
}

// Takes window_rect, the rectangle last read from the patcher, where rectToUse takes saved_rect.
// Only width and height are passed on: {100, 100, 320, 240} gives 320 and 240.
long displayBoxSize(tzl_gl_window *window, long *out)
{
    const int64_t *r = window->fullscreen ? window->fullscreen_rect : window->window_rect;
    out[0] = (long)r[2];
    out[1] = (long)r[3];
    return 0;
}

void sizeDisplayBox(tzl_gl_window *window, object *box)
{
    long size[2];
    displayBoxSize(window, size);
    double d[2] = {double(size[0]), double(size[1])};
    object_attr_setdouble_array(box, S("size"), 2, d);
}

}  // namespace

extern "C" {

// Must run before a platform object is allocated, since impl_new allocates from the class set
// here. Repeated calls return 0 at once.
long tzl_gl_window_impl_init(void)
{
    if (g_impl_class) return 0;
    g_impl_class =
        tzl_class_new("tzl_gl_window_impl", M(impl_new), M(impl_free), sizeof(tzl_gl_window_impl), 0);
    // Reached from the view, whose "owner" is set to the platform object in
    // tzl_window_listentoview.
    tzl_class_addmethod(g_impl_class, M(impl_updatecommand), "updatecommand", (long)TZL_METHOD_PRIVATE);
    tzl_class_register(g_impl_class);
    return 0;
}

// Makes the patcher if there is none; otherwise it only places and shows the existing one. After a
// failure to make it (-4) p->patcher is still null, so the call can be repeated.
long tzl_gl_window_impl_create_window(tzl_gl_window *window)
{
    tzl_gl_window_impl *p = impl(window);
    if (!p) return TZL_ERR_GENERIC;
    // Noted now because p->patcher is set further down, while the last step still has to know
    // whether the patcher is new.
    const bool made = !p->patcher;
    if (made) {
        object *patcher = makePatcher(window);
        if (!patcher) return -4;
        setColour(patcher, "bgcolor");
        setColour(patcher, "editing_bgcolor");
        object_attr_setchar(patcher, S("cansave"), 0);
        object_attr_setchar(patcher, S("locked"), 1);
        object_attr_setchar(patcher, S("noedit"), 1);
        object_attr_setchar(patcher, S("enablehscroll"), 0);
        object_attr_setchar(patcher, S("enablevscroll"), 0);
        attachTo(window, patcher);
        p->patcher = patcher;
        windowFlag(patcher, "noclose");
        windowFlag(patcher, "nomenu");
        // A window that starts in fullscreen gets no frame flags here.
        // tzl_gl_window_impl_fullscreen_handleflags sends them on leaving: with border 0, for
        // example, "notitle" goes out then.
        if (!window->fullscreen) {
            windowFlag(patcher, window->floating ? "float" : "nofloat");
            windowFlag(patcher, window->border ? "title" : "notitle");
            windowFlag(patcher, window->grow ? "grow" : "nogrow");
        }
        windowMessage(patcher, "exec");
    }
    // Placed before it is shown, so that it does not appear elsewhere first.
    tzl_gl_window_impl_setrect(window, rectToUse(window));
    object_method(p->patcher, S("vis"));
    // Comes after "vis", as in setvisible: without a first view there is nothing to listen to.
    if (made) tzl_window_listentoview(window);
    return 0;
}

long tzl_gl_window_impl_create(tzl_gl_window *window)
{
    if (!impl(window)) return TZL_ERR_GENERIC;
    // Has to precede create_window, which reads fullscreen_rect through rectToUse. The display is
    // the one that holds the window's ordinary top-left corner.
    if (window->fullscreen)
        tzl_gl_window_impl_current_screen(double(window->window_rect[0]), double(window->window_rect[1]),
                                          window->fullscreen_rect);
    if (long result = tzl_gl_window_impl_create_window(window)) return result;
    // The display box is made inside the patcher, so this waits until the patcher exists.
    if (window->noaccel) tzl_gl_window_impl_noaccel(window);
    if (window->fullscreen) sendLong(patcherOf(window), "fullscreen", 1);
    // create_window always shows the window, so one that should be hidden is hidden afterwards,
    // once setvisible has read its rectangle.
    if (!window->visible) tzl_gl_window_impl_setvisible(window, 0);
    return 0;
}

long tzl_gl_window_impl_destroy(tzl_gl_window *window)
{
    tzl_gl_window_impl *p = impl(window);
    if (!p) return TZL_ERR_GENERIC;
    // Before the patcher, which owns its boxes: freed the other way round, this pointer would lead
    // to a box already gone.
    if (p->display_box) object_free(p->display_box);
    p->display_box = nullptr;
    if (p->patcher) object_free(p->patcher);
    p->patcher = nullptr;
    // Last, because it is attached to the patcher and the view and may still be notified while
    // they are freed.
    if (p->listener) object_free(p->listener);
    p->listener = nullptr;
    return 0;
}

// Ties the current first view to the window: notifications, mouse and keys through the listener,
// commands through the owner. Having no view is no error, and setvisible calls this again on
// showing.
long tzl_window_listentoview(tzl_gl_window *window)
{
    object *view = firstView(window);
    if (!view) return 0;
    attachTo(window, view);
    object_method(view, S("addmouselistener"), listenerOf(window));
    object_attr_setobj(view, S("keydelegate"), listenerOf(window));
    // The platform object and not the listener, because "updatecommand" is a method of its class.
    object_attr_setobj(view, S("owner"), impl(window));
    return 0;
}

long tzl_gl_window_impl_setvisible(tzl_gl_window *window, long show)
{
    if (!impl(window)) return TZL_ERR_INVALID_PTR;
    object *patcher = patcherOf(window);
    if (!patcher) return TZL_ERR_INVALID_OBJ;
    // A hidden patcher window does not know where it was: the place is read while it is
    // still shown, and given back when it shows again, so showing does not move it.
    if (show) {
        int64_t before[4];
        // A copy is needed because showing can bring a rectangle notification, and resize_notify
        // then overwrites window_rect through getrect.
        std::copy(window->window_rect, window->window_rect + 4, before);
        object_method(patcher, S("vis"));
        // The first show has no earlier place to return to, so the patcher's own rectangle stands.
        if (window->shown_before) tzl_gl_window_impl_setrect(window, before);
        tzl_window_listentoview(window);
        window->shown_before = 1;
    } else if (auto *view = static_cast<object *>(object_attr_getobj(patcher, S("firstview")))) {
        // Called for its side effect: with a null rect it still refreshes window_rect.
        tzl_gl_window_impl_getrect(window, nullptr);
        object_method(view, S("invis"));
    }
    return 0;
}

long tzl_gl_window_impl_border(tzl_gl_window *window)
{
    windowFlagAndExec(window, window && window->border ? "title" : "notitle");
    return 0;
}

long tzl_gl_window_impl_grow(tzl_gl_window *window)
{
    windowFlagAndExec(window, window && window->grow ? "grow" : "nogrow");
    return 0;
}

long tzl_gl_window_impl_floating(tzl_gl_window *window)
{
    windowFlagAndExec(window, window && window->floating ? "float" : "nofloat");
    return 0;
}

// Sends only flags that fullscreen has to override, and on leaving puts the same ones back. A
// floating window gets "nofloat" going in and "float" coming out; one with border and grow set and
// floating off gets no message, not even "exec".
long tzl_gl_window_impl_fullscreen_handleflags(tzl_gl_window *window)
{
    object *patcher = patcherOf(window);
    if (!patcher) return 0;
    const bool full = window->fullscreen != 0;
    bool sent = false;
    auto flag = [&](bool differs, const char *during, const char *after) {
        if (!differs) return;
        windowFlag(patcher, full ? during : after);
        sent = true;
    };
    flag(window->floating != 0, "nofloat", "float");
    flag(!window->border, "title", "notitle");
    flag(!window->grow, "grow", "nogrow");
    if (sent) windowMessage(patcher, "exec");
    return 0;
}

// window->fullscreen already holds the new state; this carries it out.
long tzl_gl_window_impl_fullscreen(tzl_gl_window *window)
{
    object *patcher = patcherOf(window);
    if (!patcher) return 0;
    if (window->fullscreen) {
        // Read before the flags and fullscreen change the window, since saved_rect is what leaving
        // returns to.
        tzl_gl_window_impl_getrect(window, window->saved_rect);
        tzl_gl_window_impl_fullscreen_handleflags(window);
        sendLong(patcher, "fullscreen", 1);
    } else {
        // Fullscreen ends first, so that the rectangle and the flags apply to an ordinary window.
        sendLong(patcher, "fullscreen", 0);
        tzl_gl_window_impl_setrect(window, window->saved_rect);
        tzl_gl_window_impl_fullscreen_handleflags(window);
    }
    return 0;
}

// No global menu bar to hide; the software display box needs no set-up of its own.
long tzl_gl_window_impl_fsmenubar(tzl_gl_window *)
{
    return 0;
}

long tzl_gl_window_impl_setup_noaccel(tzl_gl_window *)
{
    return 0;
}

// Nothing to swap: a matrix goes straight to the display box in tzl_gl_window_impl_tzl_matrix.
long tzl_gl_window_impl_noaccel_swap(tzl_gl_window *)
{
    return 0;
}

long tzl_gl_window_impl_getrect(tzl_gl_window *window, int64_t *rect)
{
    // Without a patcher the answer is a 1 by 1 rectangle at the origin, not an empty one.
    int64_t r[4] = {0, 0, 1, 1};
    if (object *patcher = patcherOf(window)) {
        double d[4] = {0, 0, 1, 1};
        object_attr_getdouble_array(patcher, S("rect"), 4, d);
        // Fractions are dropped towards zero: 100.7 becomes 100 and -3.5 becomes -3.
        for (int i = 0; i < 4; ++i) r[i] = static_cast<int64_t>(std::trunc(d[i]));
    }
    if (rect) std::copy(r, r + 4, rect);
    // Refreshed on every call, also when the caller passes its own rect.
    if (window) std::copy(r, r + 4, window->window_rect);
    return 0;
}

// Leaves window_rect alone; getrect updates it, for instance when resize_notify sees the view
// change.
long tzl_gl_window_impl_setrect(tzl_gl_window *window, const int64_t *rect)
{
    object *patcher = patcherOf(window);
    if (!patcher || !rect) return 0;
    double d[4] = {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])};
    object_attr_setdouble_array(patcher, S("rect"), 4, d);
    return 0;
}

long tzl_gl_window_impl_current_screen(double x, double y, int64_t *out)
{
    if (!out) return TZL_ERR_INVALID_PTR;
    rect r{};
    jmonitor_getdisplayrect_forpoint(0, &r, x, y);
    out[0] = static_cast<int64_t>(r.x);
    out[1] = static_cast<int64_t>(r.y);
    out[2] = static_cast<int64_t>(r.width);
    out[3] = static_cast<int64_t>(r.height);
    return 0;
}

// Brings the display box in line with window->noaccel: switched off it is freed, switched on it is
// made, or resized if it already exists. Making it needs the patcher.
long tzl_gl_window_impl_noaccel(tzl_gl_window *window)
{
    tzl_gl_window_impl *p = impl(window);
    if (!p) return TZL_ERR_GENERIC;
    if (!window->noaccel) {
        if (p->display_box) object_free(p->display_box);
        p->display_box = nullptr;
        return 0;
    }
    if (p->display_box) {
        sizeDisplayBox(window, p->display_box);
        return 0;
    }
    if (!p->patcher) return TZL_ERR_INVALID_OBJ;
    long size[2];
    displayBoxSize(window, size);
    // A 320 by 240 window gives "@size 320 240". If no box is made the pointer stays null and the
    // next call tries again.
    p->display_box =
        newobject_sprintf(p->patcher, "@ruvclass tzl.pwindow @size %d %d", int(size[0]), int(size[1]));
    return 0;
}

long tzl_gl_window_impl_tzl_matrix(tzl_gl_window *window, symbol *name)
{
    tzl_gl_window_impl *p = impl(window);
    if (!p || !p->display_box || !name) return 0;
    atom a;
    atom_setsym(&a, name);
    object_method_typed(p->display_box, S("tzl_matrix"), 1, &a, nullptr);
    return 0;
}

long tzl_gl_window_impl_settitle(tzl_gl_window *window, symbol *title)
{
    if (!window || !title || !impl(window)) return TZL_ERR_INVALID_PTR;
    object *patcher = patcherOf(window);
    if (!patcher) return TZL_ERR_INVALID_OBJ;
    object_attr_setsym(patcher, S("title"), title);
    return 0;
}

long tzl_gl_window_impl_resize_notify(tzl_gl_window *window, void *sender, void *attribute)
{
    object *view = firstView(window);
    // The patcher is attached to the same listener, so its notifications are sorted out here and
    // only the view's count.
    if (!view || sender != view || !attribute) return 0;
    // gensym returns one pointer per text, so comparing pointers compares names.
    if (object_method(attribute, S("getname")) != S("rect")) return 0;
    tzl_gl_window_impl_getrect(window, nullptr);
    if (window->noaccel) {
        // impl(window) cannot be null here, as firstView already went through it to find the view.
        if (object *box = impl(window)->display_box) sizeDisplayBox(window, box);
        return 0;
    }
    // The frame is relative to the window, so its origin is 0, 0: a window_rect of {100, 100, 64,
    // 48} gives {0, 0, 64, 48}.
    const long frame[4] = {0, 0, (long)window->window_rect[2], (long)window->window_rect[3]};
    return window->view ? tzl_gl_context_view_set_frame(window->view, frame) : 0;
}

long tzl_gl_window_impl_bringtofront(tzl_gl_window *window)
{
    if (object *patcher = patcherOf(window)) object_method(patcher, S("front"));
    return 0;
}

// Frees the window object that the view reports. The platform object's own pointers are left as
// they are, for destroy to release.
long tzl_gl_window_impl_remove(tzl_gl_window *window)
{
    if (!impl(window)) return TZL_ERR_GENERIC;
    object *view = firstView(window);
    if (!view) return 0;
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    if (wind) object_free(wind);
    return 0;
}

// Besides returning the handle this stores the view's scale in the window's "scalefactor"
// attribute, so asking for the native window also refreshes the scale.
long tzl_gl_window_getnative_window(tzl_gl_window *window, void **out)
{
    if (!window || !out || !impl(window)) return TZL_ERR_INVALID_PTR;
    if (!patcherOf(window)) return TZL_ERR_INVALID_OBJ;
    object *view = firstView(window);
    if (!view) return TZL_ERR_GENERIC;
    object_method(view, S("nativewindow"), out);
    double scale = 1.0;
    object_method(view, S("getdevicescalefactor"), &scale);
    tzl_attr_setfloat(window, S("scalefactor"), float(scale));
    return 0;
}

long tzl_gl_window_getnative_drawable(tzl_gl_window *window, void **out)
{
    if (!window || !out || !impl(window)) return TZL_ERR_INVALID_PTR;
    if (!patcherOf(window)) return TZL_ERR_INVALID_OBJ;
    // The drawable is the native window itself.
    tzl_gl_window_getnative_window(window, out);
    return 0;
}

long tzl_gl_window_getscalefactor(tzl_gl_window *window, double *out)
{
    object *view = firstView(window);
    if (!view || !out) return TZL_ERR_GENERIC;
    object_method(view, S("getdevicescalefactor"), out);
    return 0;
}

}  // extern "C"
