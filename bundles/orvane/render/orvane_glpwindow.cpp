// The patcher-box render window "tzl_pwindow": the three rectangles its box sends, the
// surface and viewport they give, its view's settings that need a new view, and the
// calls it hands on to its view or to its box.
// The framebuffer status call is one of the core entry points linked directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "tzl_glpwindow.h"

namespace {

using P = tzl_pwindow;

// Stays null until tzl_pwindow_init has registered the class, so a failed init can be called
// again. tzl_pwindow_new allocates from it and therefore needs a successful init first.
t_tzl_class *g_class = nullptr;

symbol *S(const char *text)
{
    return gensym(text);
}

// The cast drops the function's signature, so the compiler no longer checks that a handler's
// parameters match what its callers send. A change to a handler's parameters must be matched by
// hand at each call.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

void *word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// x does not own its box, and the box can become invalid while x still points to it. Calls that go
// to the box through x test this first.
bool liveBox(P *x)
{
    return x && x->box && !object_isnogood(static_cast<object *>(x->box));
}

// Where the native surface goes while it is not shown: outside its window.
constexpr int64_t kParked[4] = {-1, -1, 1, 1};

void placeSurface(tzl_gl_context *ctx, const int64_t *rect)
{
    const int32_t r[4] = {(int32_t)rect[0], (int32_t)rect[1], (int32_t)rect[2], (int32_t)rect[3]};
    nsglSetRect(ctx->native, r);
}

// Gives tzl_pwindow_dorecreate the signature that defer is handed. The view is looked up again
// when the call runs, so one that has gone in the meantime gives an error result, which is dropped
// here.
void runRecreate(P *x, symbol *, long, atom *)
{
    tzl_pwindow_dorecreate(x);
}

// --- methods of the class itself ---

void *m_get_ruv_obj(P *x, void **out)
{
    if (out) *out = x->box;
    return x->box;
}

void *m_mouseout(P *)
{
    return nullptr;
}

void *m_set_glframes(P *x, const int64_t *frame, const int64_t *clip, const int64_t *window)
{
    return word(tzl_pwindow_set_glframes(x, frame, clip, window));
}

void *m_notify(P *x, symbol *sender_name, symbol *msg, void *sender, void *data)
{
    if (liveBox(x)) object_method(x->box, S("notify_tzl"), sender_name, msg, sender, data);
    return nullptr;
}

void *m_reshape(P *x)
{
    return word(tzl_pwindow_view_reshape(x));
}

// Replaces the frame only: clip and window keep the values of the last set_glframes, and the
// surface rectangle is not worked out again here.
void *m_set_frame(P *x, const long *frame)
{
    if (!x->view || !frame) return word(TZL_ERR_INVALID_PTR);
    std::copy(frame, frame + 4, x->frame);
    return word(tzl_gl_context_view_set_frame(x->view, frame));
}

void *m_handle_mouse(P *x, symbol *kind, long button, long px, long py, long modifiers)
{
    if (x->view) tzl_gl_context_view_handle_mouse(x->view, kind, button, px, py, modifiers);
    return nullptr;
}

void *m_getvisible(P *x)
{
    return word(tzl_pwindow_getvisible(x));
}

void *m_update_frame(P *x)
{
    if (liveBox(x)) object_method(x->box, S("update_frame"));
    return nullptr;
}

void *m_recreate(P *x)
{
    return word(tzl_pwindow_dorecreate(x));
}

// --- calls answered by the view under the same name, with the same arguments ---

constexpr const char *kForwarded[] = {"rebuild",   "destroy",        "update",     "attach",
                                      "get_frame", "handle_key",     "get_mouse_info", "getcontext",
                                      "gettarget", "make_current",   "swap"};

// One instance is made per name, because a handler is not told under which name it was called; N
// fixes the name at compile time. Arguments travel as eight pointer-sized words, however many the
// view's method takes.
template <size_t N>
void *forward(P *x, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7, void *a8)
{
    if (!x->view) return word(TZL_ERR_INVALID_PTR);
    return tzl_object_method(x->view, S(kForwarded[N]), a1, a2, a3, a4, a5, a6, a7, a8);
}

// The index sequence is built from the size of kForwarded, so a name added to that array gets its
// handler and its registration without further changes.
template <size_t... I>
void addForwarded(t_tzl_class *c, std::index_sequence<I...>)
{
    const tzl_gl_method_entry entries[] = {{M(forward<I>), kForwarded[I]}...};
    tzl_gl_add_methods(c, entries, (long)TZL_METHOD_PRIVATE);
}

// --- attributes ---

ruv_err getattr_hasgl(P *x, void *attr, long *ac, atom **av)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The field is brought up to date at each read, since the offset getter below just reads what
    // is stored. Code that reads x->hasgl directly sees the value of the last attribute read.
    x->hasgl = x->view && x->view->view_context ? 1 : 0;
    return tzl_attr_offset_get_at(x, attr, ac, av);
}

ruv_err setattr_glvisible(P *x, void *, long ac, atom *av)
{
    if (!x || ac < 1 || !av) return 0;
    x->glvisible = atom_getlong(av) ? 1 : 0;
    // With a context the reshape places or parks the surface and sets view_valid itself. Without
    // one, hiding can mark the view invalid at once, but showing leaves view_valid alone, as there
    // is no framebuffer to check yet.
    if (x->view && x->view->view_context) return (ruv_err)tzl_pwindow_view_reshape(x);
    if (!x->glvisible && x->view) x->view->view_valid = 0;
    return 0;
}

// The context settings live in the view (their offsets are the view's fields).
ruv_err getattr_viewrecreate(P *x, void *attr, long *ac, atom **av)
{
    if (!x || !x->view) return TZL_ERR_INVALID_PTR;
    return tzl_attr_offset_get_at(x->view, attr, ac, av);
}

ruv_err setattr_viewrecreate(P *x, void *attr, long ac, atom *av)
{
    if (!x || !x->view) return TZL_ERR_INVALID_PTR;
    // The value is written into the present view first. The new view is made later through defer,
    // and only when the box says it is ready; otherwise the value just stays stored in the view.
    if (ruv_err err = tzl_attr_offset_set_at(x->view, attr, ac, av)) return err;
    if (liveBox(x) && object_attr_getlong(x->box, S("ready"))) defer(x, M(runRecreate), nullptr, 0, nullptr);
    return 0;
}

// The last five entries hold offsets into the view, not into P. They must keep the viewrecreate
// handlers, which use x->view as the base; a handler that applied such an offset to x would reach
// unrelated memory.
void addAttributes(t_tzl_class *c)
{
    using V = tzl_gl_context_view;
    const long hidden = 0x300;
    const tzl_gl_attr_entry entries[] = {
        {"hasgl", "long", hidden | TZL_ATTR_READONLY, M(getattr_hasgl), nullptr, offsetof(P, hasgl)},
        {"patch_rect", "long", hidden, nullptr, nullptr, offsetof(P, patch_rect), 4},
        {"glvisible", "long", hidden, nullptr, M(setattr_glvisible), offsetof(P, glvisible)},
        {"vpoffset", "long", 0x301, nullptr, nullptr, offsetof(P, vpoffset), 2},
        {"doublebuffer", "long", hidden, M(getattr_viewrecreate), M(setattr_viewrecreate), offsetof(V, doublebuffer)},
        {"fsaa", "long", hidden, M(getattr_viewrecreate), M(setattr_viewrecreate), offsetof(V, fsaa)},
        {"depthbuffer", "long", hidden, M(getattr_viewrecreate), M(setattr_viewrecreate), offsetof(V, depthbuffer)},
        {"stereo", "long", hidden, M(getattr_viewrecreate), M(setattr_viewrecreate), offsetof(V, stereo)},
        {"shared", "long", hidden, M(getattr_viewrecreate), M(setattr_viewrecreate), offsetof(V, shared)},
    };
    for (const tzl_gl_attr_entry &entry : entries) tzl_gl_add_offset_attr(c, entry);
}

void addMethods(t_tzl_class *c)
{
    const tzl_gl_method_entry first[] = {
        {M(m_get_ruv_obj), "get_ruv_obj"},
        {M(m_mouseout), "mouseout"},
        {M(m_set_glframes), "set_glframes"},
        {M(m_notify), "notify"},
    };
    tzl_gl_add_methods(c, first, (long)TZL_METHOD_PRIVATE);
    addForwarded(c, std::make_index_sequence<std::size(kForwarded)>());
    const tzl_gl_method_entry rest[] = {
        {M(m_reshape), "reshape"},
        {M(m_set_frame), "set_frame"},
        {M(m_handle_mouse), "handle_mouse"},
        {M(m_getvisible), "getvisible"},
        {M(m_update_frame), "update_frame"},
        {M(m_recreate), "recreate"},
    };
    tzl_gl_add_methods(c, rest, (long)TZL_METHOD_PRIVATE);
}

// A view bound to x that does x's reshaping, with the box's plug-in-device flag: the
// view's answer to the attach, or 'OMEM' when no view could be made.
long makeView(P *x, char in_device)
{
    auto *view = static_cast<tzl_gl_context_view *>(tzl_object_new(S("tzl_gl_context_view")));
    if (!view) return TZL_ERR_OUT_OF_MEMORY;
    view->in_device = in_device;
    view->ownerreshape = 1;
    x->view = view;
    return tzl_gl_context_view_attach(view, x);
}

bool boxInDevice(void *box)
{
    if (!box || object_isnogood(static_cast<object *>(box))) return false;
    object *patcher = nullptr;
    // The lookup answers 0 on success, so a non-zero result or a null patcher both mean the box is
    // in no device.
    if (object_obex_lookup(box, S("#P"), &patcher) || !patcher) return false;
    object *device = nullptr;
    return object_obex_lookup(patcher, S("##plugdevice##"), &device) == 0 && device;
}

}  // namespace

extern "C" {

// F is the box frame, C the clip and W the window, each x, y, width, height from the top left. The
// size comes from F and C alone; W only shifts the origin and the offset. With F = -30 150 100 80
// and C = W = 0 0 300 200, the visible part is 70 by 50, rect is 0 0 70 50 and vpoffset is -30
// -30.
void tzl_pwindow_surface_rect(const int64_t *F, const int64_t *C, const int64_t *W, int64_t glvisible,
                              int64_t *rect, int64_t *vpoffset)
{
    vpoffset[0] = vpoffset[1] = 0;
    if (!glvisible) {
        std::copy(kParked, kParked + 4, rect);
        return;
    }
    const int64_t left = std::max(F[0], C[0]);
    const int64_t right = std::min(C[0] + C[2], F[0] + F[2]);
    const int64_t top = std::max(F[1], C[1]);
    const int64_t bottom = std::min(C[1] + C[3], F[1] + F[3]);
    // When frame and clip do not meet, the differences are negative; they become 0, which callers
    // read as nothing visible.
    const int64_t width = std::max<int64_t>(0, right - left);
    const int64_t height = std::max<int64_t>(0, bottom - top);
    rect[0] = left - W[0];
    rect[1] = W[1] + W[3] - top - height;  // from the window's bottom left
    rect[2] = width;
    rect[3] = height;
    // A frame cut at its left or bottom needs its viewport to start before the surface's origin,
    // so that the visible part shows the right piece of the picture. Cuts at the right or top need
    // no offset, because GL counts from the bottom left.
    if (F[0] < W[0] || F[0] < C[0]) vpoffset[0] = F[0] - std::max(C[0], W[0]);
    const int64_t frameBottom = F[1] + F[3];
    if (frameBottom > W[1] + W[3] || frameBottom > C[1] + C[3])
        vpoffset[1] = std::min(W[1] + W[3] - frameBottom, C[1] + C[3] - frameBottom);
}

long tzl_pwindow_init(void)
{
    if (g_class) return 0;
    // The view class has to exist before the lookup by name below, which ties it to the view field
    // as an interface.
    tzl_gl_context_view_init();
    t_tzl_class *c = tzl_class_new("tzl_pwindow", M(tzl_pwindow_new), M(tzl_pwindow_free), sizeof(P),
                                   (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    addMethods(c);
    addAttributes(c);
    tzl_class_addinterface(c, tzl_class_findbyname(S("tzl_gl_context_view")), offsetof(P, view), 0);
    if (long err = tzl_class_register(c)) return err;
    g_class = c;
    return 0;
}

tzl_pwindow *tzl_pwindow_new(void *box)
{
    auto *x = static_cast<P *>(tzl_object_alloc(g_class));
    if (!x) {
        object_error(nullptr, "could not allocate tzl.pwindow");
        return nullptr;
    }
    x->box = box;
    std::copy(kParked + 2, kParked + 4, x->patch_rect + 2);  // 0 0 1 1
    x->glvisible = 1;
    // Only a lack of memory makes construction fail. After any other attach error the object is
    // still returned, with a view that may have no context yet.
    if (makeView(x, boxInDevice(box) ? 1 : 0) == TZL_ERR_OUT_OF_MEMORY) {
        object_error(nullptr, "could not allocate tzl.pwindow");
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

// Releases what x owns, which is the view; the box is only forgotten. The memory of x itself is
// not released here, as this is the free method given to the class.
void tzl_pwindow_free(tzl_pwindow *x)
{
    if (!x) return;
    if (x->view) tzl_object_free(x->view);
    x->view = nullptr;
    x->box = nullptr;
}

long tzl_pwindow_set_glframes(tzl_pwindow *x, const int64_t *frame, const int64_t *clip, const int64_t *window)
{
    if (!x || !frame || !clip || !window) return TZL_ERR_INVALID_PTR;
    if (!x->view) return TZL_ERR_INVALID_OBJ;
    std::copy(frame, frame + 4, x->frame);
    std::copy(clip, clip + 4, x->clip);
    std::copy(window, window + 4, x->window);
    const long viewFrame[4] = {(long)frame[0], (long)frame[1], (long)frame[2], (long)frame[3]};
    if (long err = tzl_gl_context_view_set_frame(x->view, viewFrame)) return err;
    const long result = tzl_pwindow_view_reshape(x);
    // A reshape that went well can still leave nothing to draw into, so a hidden or fully clipped
    // box answers TZL_ERR_GENERIC here too.
    return x->view->view_valid ? result : TZL_ERR_GENERIC;
}

// Without a context this does nothing and answers 0. The order matters: the context is brought up
// to date and made current before the viewport and framebuffer calls, since these act on the
// current context.
long tzl_pwindow_view_reshape(tzl_pwindow *x)
{
    if (!x || !x->view || !x->view->view_context) return 0;
    tzl_gl_context_view *view = x->view;
    tzl_gl_context *ctx = view->view_context;
    x->vpoffset[0] = x->vpoffset[1] = 0;
    if (!tzl_gl_update_context(ctx)) {  // answers 1 when brought up to date
        tzl_gl_context_view_destroy(view);
        return TZL_ERR_GENERIC;
    }
    tzl_gl_set_context(ctx);
    int64_t rect[4];
    tzl_pwindow_surface_rect(x->frame, x->clip, x->window, x->glvisible, rect, x->vpoffset);
    // Must come before patch_rect is overwritten, as it compares the new rectangle with the last
    // one. A view still being created gets the notification even when the rectangle is unchanged.
    if (!std::equal(rect, rect + 4, x->patch_rect) || view->creating)
        tzl_object_notify(view, S("clearbuffers"), nullptr);
    std::copy(rect, rect + 4, x->patch_rect);
    if (x->glvisible && rect[2] >= 1 && rect[3] >= 1) {
        placeSurface(ctx, rect);
        const float s = view->scalefactor;
        // The viewport covers the whole frame, not just the visible part, so clipping cuts the
        // picture instead of squeezing it. Offsets and sizes are multiplied by the scale factor:
        // an offset of -30 at scale 2 becomes -60.
        glViewport((GLint)(x->vpoffset[0] * s), (GLint)(x->vpoffset[1] * s), (GLsizei)(x->frame[2] * s),
                   (GLsizei)(x->frame[3] * s));
        view->view_valid = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    } else {
        // Nothing of the box is to be seen: no pixel of the surface is left over the patcher.
        placeSurface(ctx, kParked);
        view->view_valid = 0;
    }
    return 0;
}

long tzl_pwindow_getvisible(tzl_pwindow *x)
{
    if (!liveBox(x) || !object_attr_getlong(x->box, S("visible"))) return 0;
    int64_t rect[4], offset[2];
    // The frame stands in for the window because only the size is used, and the window has no part
    // in that. Passing 1 leaves the glvisible attribute out of the answer, and the local offset
    // keeps x->vpoffset untouched.
    tzl_pwindow_surface_rect(x->frame, x->clip, x->frame, 1, rect, offset);
    return rect[2] > 0 && rect[3] > 0 ? 1 : 0;
}

long tzl_pwindow_dorecreate(tzl_pwindow *x)
{
    if (!x || !x->view) return TZL_ERR_INVALID_PTR;
    // Name, device flag and cache are all taken before the old view is freed, since nothing could
    // be read from it afterwards.
    symbol *name = x->view->name;
    const char in_device = x->view->in_device;
    tzl_gl_context_view_cache cache{};
    tzl_object_method(x, S("copytocache"), &cache);
    tzl_gl_context_view_destroy(x->view);
    tzl_object_free(x->view);
    x->view = nullptr;
    const long attached = makeView(x, in_device);
    // When no new view could be allocated, x stays without one, which is why other methods test
    // x->view before using it. An attach error with a view present does not stop here: cache and
    // name are still restored, and the error is returned at the end.
    if (!x->view) return attached;
    tzl_object_method(x, S("copyfromcache"), &cache);
    // The box hands the name on to the new view, so the render context keeps its name.
    if (liveBox(x))
        object_attr_setsym(x->box, S("name"), name);
    else
        tzl_attr_setsym(x->view, S("name"), name);
    return attached;
}

}  // extern "C"
