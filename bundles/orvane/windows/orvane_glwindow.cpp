// The GL window: its attributes, and whether a change can be applied to the open window
// or needs the view's context torn down and rebuilt around a new native window (the
// view's clients are blocked meanwhile and unblocked after, whatever the outcome); the
// window's mouse and key calls turned into the view's events; and recreation, which
// keeps the view's name, its settings and the window's rectangle.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "orvane_windows_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jmouse.h"
#include "ruv/symbol.h"
#include "tzl_glwindow.h"

namespace {

using orvane_windows::M;
using orvane_windows::S;

using W = tzl_gl_window;

t_tzl_class *g_window_class = nullptr;

// The notice is sent in the view's name, so it reaches whatever is attached to the view rather
// than to the window. Without a view it is dropped.
void notifyClients(W *x, const char *msg, void *data = nullptr)
{
    if (x->view) tzl_object_notify(x->view, S(msg), data);
}

// --- the rebuild frame ---

long finishSteps(W *x)
{
    // The order matters: the view is attached to the window before its context is rebuilt, gets
    // its frame next, and is cleared last, when there is a context of the right size. The first
    // failing step ends the sequence. Without acceleration only the attaching and the rectangle
    // remain.
    if (long r = tzl_gl_context_view_attach(x->view, x)) return r;
    if (!x->noaccel)
        if (long r = tzl_gl_context_view_rebuild(x->view)) return r;
    if (long r = tzl_gl_window_update_rect(x, 3)) return r;
    if (!x->noaccel)
        if (long r = tzl_gl_context_view_clear(x->view)) return r;
    return 0;
}

// A platform step run inside the frame.
template <typename Step>
long rebuildAround(W *x, Step step)
{
    // If the teardown fails, the step is not run and the error is returned. The step's own result
    // is not looked at; what counts is whether the view could be rebuilt afterwards.
    if (long r = tzl_gl_window_start_rebuild(x)) return r;
    step();
    return tzl_gl_window_finish_rebuild(x);
}

// --- attribute setters: a call without a value, or with the stored value, is ignored ---

bool firstValue(long ac, atom *av, long *value)
{
    if (ac < 1 || !av) return false;
    *value = atom_getlong(av);
    return true;
}

template <typename Apply>
ruv_err setFlag(W *x, int64_t W::*field, long ac, atom *av, Apply apply)
{
    long v = 0;
    if (!x || !firstValue(ac, av, &v)) return 0;
    // Setting a flag to its present value stops here, which spares the window a needless rebuild.
    // Otherwise the field is stored before apply runs, because the platform calls receive only x
    // and finishSteps reads noaccel from it.
    if (x->*field == v) return 0;
    x->*field = v;
    return (ruv_err)apply();
}

// Shared by border, grow and floating. In fullscreen the new value is only stored and the native
// window is left alone; otherwise the platform call runs between teardown and rebuild.
ruv_err setattr_windowflag(W *x, int64_t W::*field, long (*platform)(W *), long ac, atom *av)
{
    return setFlag(x, field, ac, av, [&]() -> long {
        if (x->fullscreen) return 0;
        return rebuildAround(x, [&] { platform(x); });
    });
}

ruv_err setattr_border(W *x, void *, long ac, atom *av)
{
    return setattr_windowflag(x, &W::border, tzl_gl_window_impl_border, ac, av);
}
ruv_err setattr_grow(W *x, void *, long ac, atom *av)
{
    return setattr_windowflag(x, &W::grow, tzl_gl_window_impl_grow, ac, av);
}
ruv_err setattr_floating(W *x, void *, long ac, atom *av)
{
    return setattr_windowflag(x, &W::floating, tzl_gl_window_impl_floating, ac, av);
}

ruv_err setattr_fullscreen(W *x, void *, long ac, atom *av)
{
    // Tested before setFlag, so a hidden window does not even store the value and the attribute
    // keeps reporting the old state.
    if (x && !x->visible) return 0;
    return setFlag(x, &W::fullscreen, ac, av, [&]() -> long {
        auto steps = [&] {
            tzl_gl_window_impl_fullscreen(x);
            tzl_gl_window_impl_fsmenubar(x);
        };
        // A floating, borderless or non-growing window has its context torn down around the
        // switch. With floating 0, grow 1 and border 1 the same two steps run directly and the
        // context is kept.
        if (tzl_gl_window_fullscreen_needsrebuild(x)) return rebuildAround(x, steps);
        steps();
        return 0;
    });
}

ruv_err setattr_visible(W *x, void *, long ac, atom *av)
{
    return setFlag(x, &W::visible, ac, av, [&]() -> long {
        // Showing a window whose view already has a context goes through a full recreation. Hiding
        // it, or showing one without a context, just changes the native window's visibility.
        if (x->visible && x->view && x->view->view_context) return tzl_gl_window_do_recreate(x);
        return tzl_gl_window_impl_setvisible(x, x->visible);
    });
}

// setFlag has stored the new value by the time this runs, so on a return to acceleration
// finishSteps sees noaccel as 0 and rebuilds the context. When acceleration is switched off, no
// context is built again.
ruv_err setattr_noaccel(W *x, void *, long ac, atom *av)
{
    return setFlag(x, &W::noaccel, ac, av, [&]() -> long {
        if (long r = tzl_gl_window_start_rebuild(x)) return r;
        tzl_gl_window_impl_noaccel(x);
        return x->noaccel ? 0 : tzl_gl_window_finish_rebuild(x);
    });
}

ruv_err setattr_fsmenubar(W *x, void *, long ac, atom *av)
{
    return setFlag(x, &W::fsmenubar, ac, av, [&]() -> long { return tzl_gl_window_impl_fsmenubar(x); });
}

symbol *viewName(W *x)
{
    return x->view ? x->view->name : S("");
}

// A title set by the user wins; otherwise the view's name is shown, or an empty title when there
// is no view.
void applyTitle(W *x)
{
    tzl_gl_window_impl_settitle(x, x->title_set ? x->title : viewName(x));
}

// A call without a value, or with an empty symbol, gives up the user's title and the window
// follows the view's name again. Unlike the flag setters it reapplies an unchanged title.
ruv_err setattr_title(W *x, void *, long ac, atom *av)
{
    if (!x) return 0;
    symbol *title = ac > 0 && av ? atom_getsym(av) : S("");
    x->title = title;
    x->title_set = title != S("");
    applyTitle(x);
    return 0;
}

// --- the rectangle attributes ---

void clampSize(int64_t *r)
{
    // Keeps width and height at 1 or more, since the edges given to "rect" can be equal or
    // reversed.
    r[2] = std::max<int64_t>(r[2], 1);
    r[3] = std::max<int64_t>(r[3], 1);
}

// Values replace x, y, width and height in that order, and those not given keep their stored
// value: "50 60" moves the window without resizing it. A third and fourth value are a size here,
// not edges as in "rect".
ruv_err setattr_pos(W *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    int64_t r[4];
    std::copy(x->window_rect, x->window_rect + 4, r);
    for (long i = 0; i < std::min(ac, 4L); ++i) r[i] = atom_getlong(av + i);
    return (ruv_err)tzl_gl_window_setrect(x, r);
}

ruv_err setattr_size(W *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    int64_t r[4];
    // Starts from the native window's rectangle rather than the stored one, so setting the size
    // keeps the position the platform reports.
    tzl_gl_window_impl_getrect(x, r);
    for (long i = 0; i < std::min(ac, 2L); ++i) r[2 + i] = atom_getlong(av + i);
    clampSize(r);
    return (ruv_err)tzl_gl_window_setrect(x, r);
}

ruv_err setattr_rect(W *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    int64_t r[4];
    std::copy(x->window_rect, x->window_rect + 4, r);
    for (long i = 0; i < std::min(ac, 4L); ++i) r[i] = atom_getlong(av + i);
    // The attribute speaks in edges while window_rect holds a size: 100 100 420 340 becomes 100
    // 100 320 240. Only edges that were given are converted, because r[2] and r[3] are otherwise
    // already a width and a height.
    if (ac >= 3) r[2] -= r[0];
    if (ac >= 4) r[3] -= r[1];
    clampSize(r);
    return (ruv_err)tzl_gl_window_setrect(x, r);
}

// Follows the usual getter contract: an array of the caller's that is large enough is filled in
// place, otherwise a new one is allocated and handed over through av. *ac becomes the number
// written, or 0 when allocation fails.
ruv_err answerLongs(long *ac, atom **av, const int64_t *values, long count)
{
    if (!*av || *ac < count) {
        *av = static_cast<atom *>(tzl_getbytes(count * (long)sizeof(atom)));
        if (!*av) {
            *ac = 0;
            return TZL_ERR_OUT_OF_MEMORY;
        }
    }
    *ac = count;
    for (long i = 0; i < count; ++i) atom_setlong(*av + i, values[i]);
    return 0;
}

ruv_err getattr_pos(W *x, void *, long *ac, atom **av)
{
    int64_t r[4];
    tzl_gl_window_impl_getrect(x, r);
    return answerLongs(ac, av, r, 2);
}

ruv_err getattr_size(W *x, void *, long *ac, atom **av)
{
    int64_t r[4];
    tzl_gl_window_impl_getrect(x, r);
    return answerLongs(ac, av, r + 2, 2);
}

ruv_err getattr_rect(W *x, void *, long *ac, atom **av)
{
    int64_t r[4];
    tzl_gl_window_impl_getrect(x, r);
    // The reverse of setattr_rect: a stored 100 100 320 240 is reported as 100 100 420 340, so a
    // value read here can be set again unchanged.
    const int64_t edges[4] = {r[0], r[1], r[0] + r[2], r[1] + r[3]};
    return answerLongs(ac, av, edges, 4);
}

// --- the view's buffer settings, read and written on the view ---

symbol *attrName(void *attr)
{
    return attr ? static_cast<symbol *>(tzl_object_method(attr, S("getname"))) : nullptr;
}

// One getter serves doublebuffer, fsaa, depthbuffer, stereo and shared. The attribute object
// passed in tells which one is meant, and the view holds the value. Without a view the answer is
// 0.
ruv_err getattr_recreate(W *x, void *attr, long *ac, atom **av)
{
    symbol *name = attrName(attr);
    if (!x || !name) return TZL_ERR_INVALID_PTR;
    const int64_t value = x->view ? tzl_attr_getlong(x->view, name) : 0;
    return answerLongs(ac, av, &value, 1);
}

ruv_err setattr_recreate(W *x, void *attr, long ac, atom *av)
{
    symbol *name = attrName(attr);
    if (!x || !name) return TZL_ERR_INVALID_PTR;
    if (!x->view || ac < 1 || !av) return 0;
    // Written to the view before recreating: tzl_gl_window_destroy saves the view's settings to
    // the cache and tzl_gl_window_create copies them to the new view, so the change survives. If
    // the view cannot be rebuilt now, the value just stays on it.
    tzl_attr_setlong(x->view, name, atom_getlong(av));
    if (x->view->canrebuild) return (ruv_err)tzl_gl_window_do_recreate(x);
    return 0;
}

// --- methods ---

void *m_update_name(W *x)
{
    // With no title of its own the window picks up the view's new name here; with one, the same
    // title is applied again.
    applyTitle(x);
    return nullptr;
}

void *m_notify(W *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The platform side handles a resize first, so the view's clients hear of the change after the
    // window has dealt with it.
    if (msg == S("attr_modified")) {
        tzl_gl_window_impl_resize_notify(x, sender, data);
        notifyClients(x, "attr_modified", data);
    } else if (msg == S("fullscreen_entered") || msg == S("fullscreen_exited")) {
        const long now = msg == S("fullscreen_entered");
        // The native window has already switched, so the field is written directly; going through
        // the setter would ask for the switch a second time. The comparison keeps a repeated
        // notice from announcing a change that did not happen.
        if (x->fullscreen != now) {
            x->fullscreen = now;
            object_attr_touch(x, S("fullscreen"));
        }
    }
    return nullptr;
}

void *m_getnative_drawable(W *x, void **out)
{
    return reinterpret_cast<void *>(tzl_gl_window_getnative_drawable(x, out));
}
void *m_getnative_window(W *x, void **out)
{
    return reinterpret_cast<void *>(tzl_gl_window_getnative_window(x, out));
}
void *m_getscalefactor(W *x, double *out)
{
    return reinterpret_cast<void *>(tzl_gl_window_getscalefactor(x, out));
}

// Hands out the stored x, y, width and height, whereas the "rect" attribute reports edges. out
// must have room for four values.
void *m_getrect(W *x, int64_t *out)
{
    if (!x || !out) return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    std::copy(x->window_rect, x->window_rect + 4, out);
    return nullptr;
}

void *m_getfsrect(W *x, int64_t *out)
{
    if (!x || !out) return reinterpret_cast<void *>(TZL_ERR_INVALID_PTR);
    // The window's top left corner decides which screen's rectangle is returned.
    tzl_gl_window_impl_current_screen(double(x->window_rect[0]), double(x->window_rect[1]), out);
    return nullptr;
}

void *m_tzl_matrix(W *x, symbol *name, void *)
{
    // Matrices are drawn by the platform window only when acceleration is off; with it on the
    // message is ignored. The matrix is passed on by name and the pointer argument is unused.
    if (x && x->noaccel) tzl_gl_window_impl_tzl_matrix(x, name);
    return nullptr;
}

void m_front(W *x, symbol *, long, atom *)
{
    if (x && x->visible) tzl_gl_window_impl_bringtofront(x);
}

void *m_recreate(W *x)
{
    return reinterpret_cast<void *>(tzl_gl_window_do_recreate(x));
}

void *m_remove(W *x)
{
    tzl_gl_window_impl_remove(x);
    return nullptr;
}

// Events: the kernel's modifier flags become the view's five-bit word.
void key(W *x, long code, long flags, long text, bool down)
{
    if (!x->view) return;
    // The one flag picks both the event name and the down argument, so the two cannot disagree.
    tzl_gl_context_view_handle_key(x->view, S(down ? "keydown" : "keyup"), down, code, text,
                                   tzl_gl_window_modifiers_to_tzl_modifiers(flags));
}

void *m_key(W *x, void *, long code, long flags, long text)
{
    key(x, code, flags, text, true);
    return nullptr;
}
void *m_keyup(W *x, void *, long code, long flags, long text)
{
    key(x, code, flags, text, false);
    return nullptr;
}

void mouse(W *x, const char *kind, long button, long flags, double px, double py)
{
    // Events are dropped while there is no view, for instance after a failed creation. Below, the
    // casts cut coordinates towards zero, so 10.8 is reported as 10.
    if (!x->view) return;
    tzl_gl_context_view_handle_mouse(x->view, S(kind), button, (long)px, (long)py,
                                     tzl_gl_window_modifiers_to_tzl_modifiers(flags));
}

// Generates one handler per kernel mouse message; they differ only in the event name and the
// button value sent to the view.
#define TZL_GL_WINDOW_MOUSE(name, kind, button)                    \
    void *m_##name(W *x, void *, long flags, double px, double py) \
    {                                                              \
        mouse(x, kind, button, flags, px, py);                     \
        return nullptr;                                            \
    }
// Press and drag send "mouse" with button 1 and release sends "mouse" with 0, so the view
// recognises a release by the button value, not by the event name.
TZL_GL_WINDOW_MOUSE(mousemove, "mouseidle", 0)
TZL_GL_WINDOW_MOUSE(mouseenter, "mouseidleout", 0)
TZL_GL_WINDOW_MOUSE(mousedown, "mouse", 1)
TZL_GL_WINDOW_MOUSE(mouseleave, "mouseidleout", 0)
TZL_GL_WINDOW_MOUSE(mousedrag, "mouse", 1)
TZL_GL_WINDOW_MOUSE(mouseup, "mouse", 0)
#undef TZL_GL_WINDOW_MOUSE

void *m_mousewheel(W *x, void *, long flags, double px, double py, double dx, double dy)
{
    if (x->view)
        tzl_gl_context_view_handle_mousewheel(x->view, S("mousewheel"), 0, (long)px, (long)py,
                                              tzl_gl_window_modifiers_to_tzl_modifiers(flags), dx, dy);
    return nullptr;
}

// --- life ---

void *window_new(long argc, atom *argv)
{
    auto *x = static_cast<W *>(tzl_object_alloc(g_window_class));
    if (!x) return nullptr;
    const int64_t defaults[4] = {100, 100, 320, 240};
    const int64_t none[4] = {0, 0, 1, 1};
    // Here the last two numbers are width and height. A window made with arguments starts at 100,
    // 100 with 320 by 240 and a border; one made without starts as a borderless 1 by 1 at the
    // origin.
    std::copy(argc > 0 ? defaults : none, (argc > 0 ? defaults : none) + 4, x->window_rect);
    std::copy(x->window_rect, x->window_rect + 4, x->fullscreen_rect);
    std::copy(x->window_rect, x->window_rect + 4, x->saved_rect);
    x->title = S("");
    x->border = argc > 0;
    x->grow = 1;
    x->fsmenubar = 1;
    x->visible = 1;
    if (argc > 0 && argv) x->owner = atom_getobj(argv);
    if (argc > 1 && argv) x->visible = atom_getlong(argv + 1);
    // Comes last because creation hands x to the platform code, which must find the rectangle,
    // flags and owner filled in.
    tzl_gl_window_create(x);
    return x;
}

void window_free(W *x)
{
    tzl_gl_window_destroy(x);
}

void addAttributes(t_tzl_class *c)
{
    const long user = 0x08040000;
    // pos, size and rect share window_rect and differ in their getters and setters. The five
    // buffer settings have no storage in the window: their getter and setter go to the view, and
    // the offset given for them is not used by either.
    const tzl_gl_attr_entry entries[] = {
        {"border", "long", user, nullptr, M(setattr_border), offsetof(W, border)},
        {"grow", "long", user, nullptr, M(setattr_grow), offsetof(W, grow)},
        {"fsmenubar", "long", user, nullptr, M(setattr_fsmenubar), offsetof(W, fsmenubar)},
        {"fullscreen", "long", user, nullptr, M(setattr_fullscreen), offsetof(W, fullscreen)},
        {"visible", "long", user, nullptr, M(setattr_visible), offsetof(W, visible)},
        {"floating", "long", user, nullptr, M(setattr_floating), offsetof(W, floating)},
        {"noaccel", "long", user, nullptr, M(setattr_noaccel), offsetof(W, noaccel)},
        {"title", "symbol", user, nullptr, M(setattr_title), offsetof(W, title)},
        {"pickray", "long", user, nullptr, nullptr, offsetof(W, pickray)},
        {"pos", "long", user, M(getattr_pos), M(setattr_pos), offsetof(W, window_rect), 2, offsetof(W, rect_count)},
        {"size", "long", user, M(getattr_size), M(setattr_size), offsetof(W, window_rect), 2, offsetof(W, rect_count)},
        {"rect", "long", user, M(getattr_rect), M(setattr_rect), offsetof(W, window_rect), 4, offsetof(W, rect_count)},
        {"doublebuffer", "long", user, M(getattr_recreate), M(setattr_recreate), offsetof(W, rect_count)},
        {"fsaa", "long", user, M(getattr_recreate), M(setattr_recreate), offsetof(W, rect_count)},
        {"depthbuffer", "long", user, M(getattr_recreate), M(setattr_recreate), offsetof(W, rect_count)},
        {"stereo", "long", user, M(getattr_recreate), M(setattr_recreate), offsetof(W, rect_count)},
        {"shared", "long", user, M(getattr_recreate), M(setattr_recreate), offsetof(W, rect_count)},
    };
    for (const tzl_gl_attr_entry &entry : entries) tzl_gl_add_offset_attr(c, entry);
}

void addMethods(t_tzl_class *c)
{
    const tzl_gl_method_entry entries[] = {
        {M(m_update_name), "update_name"},
        {M(m_notify), "notify"},
        {M(m_getnative_drawable), "getnative_drawable"},
        {M(m_getnative_window), "getnative_window"},
        {M(m_getrect), "getrect"},
        {M(m_getfsrect), "getfsrect"},
        {M(m_tzl_matrix), "tzl_matrix"},
        {M(m_key), "key"},
        {M(m_keyup), "keyup"},
        {M(m_mousemove), "mousemove"},
        {M(m_mouseenter), "mouseenter"},
        {M(m_mousedown), "mousedown"},
        {M(m_mouseleave), "mouseleave"},
        {M(m_mousedrag), "mousedrag"},
        {M(m_mouseup), "mouseup"},
        {M(m_mousewheel), "mousewheel"},
        {M(m_recreate), "recreate"},
        {M(m_remove), "remove"},
        {M(m_getscalefactor), "getscalefactor"},
    };
    tzl_gl_add_methods(c, entries, (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, M(m_front), "front", (long)TZL_METHOD_ATOMS);
}

}  // namespace

extern "C" {

long tzl_gl_window_init(void)
{
    if (g_window_class) return 0;
    // The view's class has to exist before it is looked up by name for the interface below.
    tzl_gl_context_view_init();
    g_window_class = tzl_class_new("tzl_gl_window", M(window_new), M(window_free), sizeof(W), TZL_NEW_ATOMS);
    addAttributes(g_window_class);
    addMethods(g_window_class);
    tzl_class_addinterface(g_window_class, tzl_class_findbyname(S("tzl_gl_context_view")), offsetof(W, view),
                           0);
    tzl_class_register(g_window_class);
    tzl_gl_window_impl_init();
    return 0;
}

long tzl_gl_window_create(tzl_gl_window *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->view = tzl_gl_context_view_new();
    if (!x->view) return TZL_ERR_OUT_OF_MEMORY;
    // The cache is filled by tzl_gl_window_destroy, so it is valid only when a window is being
    // recreated. It is used once and then marked empty; a first creation keeps the new view's
    // defaults.
    if (x->cache_valid) {
        tzl_gl_context_view_copyfromcache(x->view, &x->cache);
        x->cache_valid = 0;
    }
    x->platform_window = tzl_object_new(S("tzl_gl_window_impl"));
    if (x->platform_window) tzl_gl_window_impl_create(x);
    return tzl_gl_context_view_attach(x->view, x);
}

long tzl_gl_window_destroy(tzl_gl_window *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->view) {
        x->cache_valid = 1;
        // The settings must be copied out before the view is destroyed and freed. The view goes
        // before the native window, so that its context is torn down while that window still
        // exists.
        tzl_gl_context_view_copytocache(x->view, &x->cache);
        tzl_gl_context_view_destroy(x->view);
        tzl_object_free(x->view);
        x->view = nullptr;
    }
    // By now the view is gone even though an error is returned: the result reports a missing
    // native window, not that nothing was done.
    if (!x->platform_window) return TZL_ERR_GENERIC;
    tzl_gl_window_impl_destroy(x);
    tzl_object_free(x->platform_window);
    x->platform_window = nullptr;
    return 0;
}

long tzl_gl_window_setrect(tzl_gl_window *x, const int64_t *rect)
{
    if (!x || !rect) return TZL_ERR_INVALID_PTR;
    // Compared before window_rect is overwritten, or a move would never be noticed. A move gives 3
    // and a pure resize 2; both contain bit 2, so the view gets its frame either way.
    const bool moved = rect[0] != x->window_rect[0] || rect[1] != x->window_rect[1];
    tzl_gl_window_impl_setrect(x, rect);
    std::copy(rect, rect + 4, x->window_rect);
    return tzl_gl_window_update_rect(x, moved ? 3 : 2);
}

long tzl_gl_window_update_rect(tzl_gl_window *x, long flags)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_window_impl_getrect(x, nullptr);
    if ((flags & 2) && !x->noaccel && x->view) {
        // The view's frame is relative to the window, so it starts at 0, 0 wherever the window
        // stands: a window at 100, 100 of 320 by 240 gives 0 0 320 240.
        const long frame[4] = {0, 0, (long)x->window_rect[2], (long)x->window_rect[3]};
        return tzl_gl_context_view_set_frame(x->view, frame);
    }
    return 0;
}

// Clients are blocked before the context goes, so they have notice while it still exists. The view
// object itself is kept, because tzl_gl_window_finish_rebuild attaches and rebuilds that same
// view.
long tzl_gl_window_start_rebuild(tzl_gl_window *x)
{
    if (!x || !x->view) return TZL_ERR_INVALID_PTR;
    notifyClients(x, "block");
    return tzl_gl_context_view_destroy(x->view);
}

// The clients hear "unblock" on every path: a failed step would otherwise leave them
// blocked for good.
long tzl_gl_window_finish_rebuild(tzl_gl_window *x)
{
    if (!x || !x->view) return TZL_ERR_INVALID_PTR;
    const long result = finishSteps(x);
    notifyClients(x, "unblock");
    return result;
}

long tzl_gl_window_do_recreate(tzl_gl_window *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Name and rectangle must be read first: tzl_gl_window_destroy frees the view that holds the
    // name and the native window that reports the rectangle.
    symbol *name = viewName(x);
    int64_t r[4];
    tzl_gl_window_impl_getrect(x, r);
    std::copy(r, r + 4, x->fullscreen ? x->fullscreen_rect : x->saved_rect);
    tzl_gl_window_destroy(x);
    tzl_gl_window_create(x);
    // The owner hands a name on to the window's view; a window of its own names its
    // new view itself, so that the render objects find it under the old name.
    if (x->owner) {
        // The owner's name setter ignores a name equal to the stored one, so the name is emptied
        // first to make the second call take effect and reach the new view.
        tzl_attr_setsym(x->owner, S("name"), S(""));
        tzl_attr_setsym(x->owner, S("name"), name);
    } else if (x->view) {
        tzl_attr_setsym(x->view, S("name"), name);
    }
    if (long result = tzl_gl_window_start_rebuild(x)) return result;
    if (long result = tzl_gl_window_finish_rebuild(x)) return result;
    // A fullscreen window keeps its screen-filling size; its rectangle was recorded above but is
    // not applied here.
    if (!x->fullscreen) tzl_gl_window_setrect(x, r);
    return 0;
}

long tzl_gl_window_cansetwindowflag(tzl_gl_window *x)
{
    return x && !x->fullscreen;
}

long tzl_gl_window_fullscreen_needsrebuild(tzl_gl_window *x)
{
    // For example, floating 0, grow 1 and border 1 answer no, and clearing border alone turns that
    // into yes. A null window also answers no.
    return x && (x->floating || !x->grow || !x->border);
}

long tzl_gl_window_modifiers_to_tzl_modifiers(long flags)
{
    return tzl_modifiers_from_kernel(flags);
}

}  // extern "C"
