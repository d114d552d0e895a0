// The context view: its record and class, binding to a target, the making, current
// state, presentation, resizing and tearing down of its context, and the root shared
// context that shared views take their GL objects from.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_glview.h"
#include "tzl_glview_internal.h"

using namespace tzl_glview_internal;

namespace {

// Made on demand by tzl_gl_context_view_create_root_shared_context and set back to null when that
// view is freed. Its shared_table is the one that share, unshare and are_shared consult; the
// tables of the other views are not read here.
tzl_gl_context_view *g_root_shared_context = nullptr;

// The pixel-format flags of a request.
enum : long { FLAG_DOUBLE = 1, FLAG_DEPTH = 2, FLAG_ACCELERATED = 4, FLAG_FSAA = 8, FLAG_STEREO = 32 };

// Reduces a flag test or attribute to 0 or 1, so it can be multiplied by a flag bit or compared
// with another: on(flags & FLAG_STEREO) turns 32 into 1, which then equals an attribute of 1.
long on(long v)
{
    return v ? 1 : 0;
}

void send(void *target, symbol *msg)
{
    if (target) tzl_object_method(target, msg);
}

// The size in cells, with height 1 for a one-dimensional matrix. Returns 0 and leaves width and
// height untouched when there is no size, so callers set them beforehand.
long matrix_size(void *matrix, long *width, long *height)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    // Zeroed so that a null matrix, or a getinfo that fills nothing in, reads as "no dimensions"
    // below.
    info.dimcount = 0;
    if (matrix) tzl_object_method(matrix, ps().getinfo, &info);
    if (info.dimcount < 1) return 0;
    *width = info.dim[0];
    *height = info.dimcount > 1 ? info.dim[1] : 1;
    return 1;
}

void set_texture_dim(void *texture, long width, long height)
{
    const long dim[2] = {width, height};
    if (texture) tzl_attr_setlong_array(texture, sym("dim"), 2, dim);
}

// Multiplies in float and truncates toward zero: 101 at a scale of 1.5 gives 151.
long scaled(long v, float s)
{
    return static_cast<long>(static_cast<float>(v) * s);
}

// A request's context, stepped down one feature at a time while none can be made; the
// attributes keep their values.
tzl_gl_context *create_with_fallbacks(tzl_gl_context_view *view, tzl_gl_context_info *request)
{
    tzl_gl_context *ctx = tzl_gl_create_context(view->view_target, request);
    const long db = on(view->doublebuffer), depth = on(view->depthbuffer), fsaa = on(view->fsaa);
    struct Step {
        long enabled;
        const char *post;
        long flags;
    };
    // Each step drops its own feature and those of the steps before it, and keeps the later ones.
    // With double buffering, depth and fsaa on and stereo off, the first request carries 15; the
    // stereo step is skipped, then the flags go 7 (no fsaa), 5 (no depth) and 4 (single buffered).
    const Step steps[] = {
        {view->stereo, "warning: couldn't create context, trying without stereo",
         FLAG_ACCELERATED + db + 2 * depth + 8 * fsaa},
        {view->fsaa, "warning: couldn't create context, trying without fsaa",
         FLAG_ACCELERATED + db + 2 * depth},
        {view->depthbuffer, "warning: couldn't create context, trying without depthbuffer",
         FLAG_ACCELERATED + db},
        {view->doublebuffer, "warning: couldn't create context, trying without double buffering",
         FLAG_ACCELERATED},
    };
    for (const Step &step : steps) {
        // A feature that was off is passed over, since its step would only repeat the flags that
        // have just failed.
        if (ctx || !step.enabled) continue;
        object_post(nullptr, "%s", step.post);
        // The pixel format in the request belongs to the failed flags, so it is released and
        // cleared before the next attempt is made with fewer features.
        tzl_gl_pixelformat_free(request->pixelformat);
        request->pixelformat = nullptr;
        request->flags = step.flags;
        ctx = tzl_gl_create_context(view->view_target, request);
    }
    // The format is released whether or not a context was made. The flags stay as last tried, and
    // rebuild stores them as the view's context_flags.
    tzl_gl_pixelformat_free(request->pixelformat);
    request->pixelformat = nullptr;
    return ctx;
}

// The context a matrix view draws through starts as one without a drawable that
// shares with the root; creation then turns it into the matrix record.
void make_matrix_base(tzl_gl_context_view *view)
{
    // The target is put aside because the nested create below runs with the kind that needs none;
    // kind and target are both restored afterwards.
    void *target = view->view_target;
    view->view_target_kind = TZL_GL_TARGET_NONE;
    // Create has already raised this flag when it gets here, and its guard would turn the nested
    // call into a no-op. It is raised again afterwards for the outer creation still in progress.
    view->creating = 0;
    // Makes the nested rebuild ask for the root's context to share with. The view stays shared
    // from here on.
    view->shared = 1;
    tzl_gl_context_view_create(view);
    view->creating = 1;
    view->view_target_kind = TZL_GL_TARGET_MATRIX;
    view->view_target = target;
}

}  // namespace

namespace tzl_glview_internal {

symbol *sym(const char *text)
{
    return gensym(text);
}

symbol *empty()
{
    return ps().empty;
}

// The symbols used often, made once at the first call. The names are matched to the fields of
// Symbols by position, so a new one must go at the same place in both.
const Symbols &ps()
{
    static const Symbols made = {
        gensym("dest_closing"),
        gensym("reshape"),
        gensym("update_name"),
        gensym("swap"),
        gensym("rebuild"),
        gensym("destroy"),
        gensym("tzl_pwindow"),
        gensym("tzl_gl_window"),
        gensym("tzl_matrix"),
        gensym("mouse"),
        gensym("mouseout"),
        gensym("mouseidle"),
        gensym("mouseidleout"),
        gensym("mousewheel"),
        gensym("getoffset"),
        gensym("vpoffset"),
        gensym(""),
        gensym("begin_capture"),
        gensym("end_capture"),
        gensym("tomatrix"),
        gensym("getinfo"),
        gensym("update_frame"),
        gensym("keydown"),
        gensym("keyup"),
    };
    return made;
}

// Holds the views from tzl_gl_context_view_new until tzl_gl_context_view_free; it refers to them
// and does not own them.
std::vector<tzl_gl_context_view *> *g_tzl_gl_context_views = nullptr;

std::vector<tzl_gl_context_view *> &views()
{
    if (!g_tzl_gl_context_views) g_tzl_gl_context_views = new std::vector<tzl_gl_context_view *>;
    return *g_tzl_gl_context_views;
}

// A nonzero answer means failure, which is why a missing texture gives 1. Make_current acts on the
// answer, leave ignores it.
long send_capture(void *texture, symbol *s)
{
    if (!texture) return 1;
    // Called in place (the view runs on the main thread) so that its answer is seen.
    using Capture = void *(*)(void *, symbol *, long, atom *);
    return (long)reinterpret_cast<Capture>(tzl_object_getmethod(texture, s))(texture, s, 0, nullptr);
}

// The lookup is a function pointer that may still be null, so callers must expect null here even
// for a name that is in use.
void *scenegraph_of(symbol *name)
{
    if (!name || name == empty() || !tzl_gl_getscenegraph) return nullptr;
    return tzl_gl_getscenegraph(name);
}

}  // namespace tzl_glview_internal

extern "C" {

// A new view has no target and no context. Attach has to give it a target, or its kind has to be
// set to TZL_GL_TARGET_NONE as for the root, before create can succeed.
tzl_gl_context_view *tzl_gl_context_view_new(void)
{
    t_tzl_class *c = view_class();
    auto *view = static_cast<tzl_gl_context_view *>(tzl_object_alloc(c));
    if (!view) return nullptr;
    view->canrebuild = 1;
    view->doublebuffer = 1;
    view->depthbuffer = 1;
    view->stereo = 0;
    // The frame is x, y, width and height.
    view->view_frame[0] = 100;
    view->view_frame[1] = 100;
    view->view_frame[2] = 320;
    view->view_frame[3] = 240;
    view->fsaa = 0;
    view->sync = 1;
    view->shared = 1;
    view->idlemouse = 0;
    view->mousewheel = 0;
    view->view_target = nullptr;
    view->view_target_kind = TZL_GL_VIEW_UNBOUND;
    view->name = empty();
    view->shared_context = empty();
    view->scalefactor = 1.0f;
    view->allow_hi_res = 0;
    view->native_window = nullptr;
    view->view_dirty = 1;
    view->shared_table = hashtab_new(4);
    views().push_back(view);
    return view;
}

// The order matters: the context goes first, while the name, the registration and the shared table
// still exist, because destroy notifies under that name and removes it from the root's table. When
// the view is the root, that table is its own.
void tzl_gl_context_view_free(tzl_gl_context_view *view)
{
    if (!view) return;
    view->freeing = 1;
    // The engine drops the registration before it frees; the clients of the name still
    // hear "dest_closing" while the context is current.
    if (view->registered_as && view->registered_as != empty() &&
        !tzl_object_findregistered(view->registered_as))
        tzl_object_register(view, view->registered_as);
    tzl_gl_context_view_destroy(view);
    // Has to come before the name is cleared below, since the scene graph is found by that name.
    if (void *sg = scenegraph_of(view->name)) tzl_object_method(sg, sym("release_implicit"));
    if (view->shared_context != empty()) tzl_object_detach(view->shared_context, view);
    // The registration is tested as well as the name, because a view can be registered while its
    // name is empty.
    if (view->name != empty() || view->registered_as) {
        tzl_object_unregister(view);
        view->name = empty();
        view->registered_as = nullptr;
    }
    if (view->shared_table) object_free(view->shared_table);
    view->shared_table = nullptr;
    std::erase(views(), view);
    // Forgetting the root lets the next request for it make a new one instead of using a freed
    // view.
    if (view == g_root_shared_context) g_root_shared_context = nullptr;
}

// Binds the view to a target whose class decides the kind; any other class is refused and leaves
// the view as it was. No context is made here: that happens in create, or at the first
// make_current or swap.
long tzl_gl_context_view_attach(tzl_gl_context_view *view, void *target)
{
    if (!view || !target) return TZL_ERR_INVALID_PTR;
    symbol *cls = tzl_object_classname(target);
    long kind;
    if (cls == ps().tzl_pwindow)
        kind = TZL_GL_TARGET_PWINDOW;
    else if (cls == ps().tzl_gl_window)
        kind = TZL_GL_TARGET_WINDOW;
    else if (cls == ps().tzl_matrix)
        kind = TZL_GL_TARGET_MATRIX;
    else
        return TZL_ERR_INVALID_OBJ;
    // Remembers the object bound to "#P" at this moment; with none bound, the earlier value stays.
    if (void *patcher = sym("#P")->thing) view->patcher_of_creation = patcher;
    view->view_dirty = 1;
    view->view_target = target;
    view->view_target_kind = kind;
    // A matrix view goes by the name its matrix is registered under, and by the empty name when it
    // has none. Rebuild later gives this name to the capture texture.
    if (kind == TZL_GL_TARGET_MATRIX) {
        symbol *registered = tzl_object_findregisteredname(target);
        view->name = registered ? registered : empty();
    }
    return 0;
}

// Only unbinds. A context the view holds stays until destroy, while make_current, leave and swap
// fail until a target is attached again.
long tzl_gl_context_view_detach(tzl_gl_context_view *view)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    view->view_target = nullptr;
    view->view_target_kind = TZL_GL_VIEW_UNBOUND;
    return 0;
}

// Tears down the context but keeps target, kind and name, so rebuild can make a new one straight
// after. Does nothing for a view without a context.
long tzl_gl_context_view_destroy(tzl_gl_context_view *view)
{
    if (!view || !view->view_context) return 0;
    tzl_gl_context *ctx = view->view_context;
    // The context is made current first so that listeners to "dest_closing" can still delete their
    // GL objects in it.
    tzl_gl_set_context(ctx);
    // While this is set, make_current returns at once, so a listener that calls it does not begin
    // a capture or ask the window for an update in the middle of the teardown.
    view->destroying = 1;
    tzl_object_notify(view, ps().dest_closing, nullptr);
    // A matrix context is destroyed while it is current; the other kinds are released first and
    // then destroyed.
    if (view->view_target_kind != TZL_GL_TARGET_MATRIX) {
        tzl_gl_set_context(nullptr);
        tzl_gl_destroy_context(ctx);
    } else {
        tzl_gl_destroy_context(ctx);
        tzl_gl_set_context(nullptr);
    }
    if (g_root_shared_context) tzl_gl_context_view_unshare_context(view->name);
    view->view_context = nullptr;
    view->view_valid = 0;
    view->destroying = 0;
    tzl_gl_context_dirty();
    return 0;
}

// Replaces the context with one made from the present attributes. With canrebuild off the old
// context is kept and 0 returned. Otherwise the old one is destroyed, the root is made ready, the
// context is created with the step-downs, and the rest depends on the kind of target.
long tzl_gl_context_view_rebuild(tzl_gl_context_view *view)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    if (!view->canrebuild) return 0;
    tzl_gl_context_view_destroy(view);
    const bool matrix = view->view_target_kind == TZL_GL_TARGET_MATRIX;
    // The root needs its context before this view can share with it. When the view is itself the
    // root, being created, the call ends at the guard in create instead of recursing.
    if (view->shared || matrix) tzl_gl_context_view_create_root_shared_context();
    if (matrix) make_matrix_base(view);
    // Kept to be handed back when the matrix record cannot be made from it.
    tzl_gl_context *base = matrix ? view->view_context : nullptr;

    // With the defaults, double buffering and depth, the flags are 1 + 2 + 4 = 7; with fsaa and
    // stereo added they are 47.
    tzl_gl_context_info request{};
    request.flags = FLAG_DOUBLE * on(view->doublebuffer) + FLAG_DEPTH * on(view->depthbuffer) +
                    FLAG_ACCELERATED + FLAG_FSAA * on(view->fsaa) + FLAG_STEREO * on(view->stereo);
    request.target_kind = view->view_target_kind;

    // Naming another view makes both views shared, so that they meet through the root's context;
    // neither takes the other's context directly.
    if (view->shared_context != empty()) {
        void *other = tzl_object_findregistered(view->shared_context);
        if (other && tzl_object_classname(other) == sym("tzl_gl_context_view")) {
            view->shared = 1;
            tzl_attr_setlong(other, sym("shared"), 1);
            tzl_gl_context_view_create_root_shared_context();
        }
    }
    // The root never shares with itself. If it has no context, the failure is posted and this view
    // goes on to get an unshared one.
    if (view != g_root_shared_context && view->shared && g_root_shared_context) {
        request.share = g_root_shared_context->view_context;
        if (!request.share) object_post(nullptr, "ERROR CREATING SHARED CONTEXT");
    }
    // A matrix record is made out of the base context, so that one must be current; the other
    // kinds start with none current.
    tzl_gl_set_context(matrix ? view->view_context : nullptr);
    if (view->view_target_kind == TZL_GL_TARGET_NONE) request.drawable = view->native_window;

    view->view_context = create_with_fallbacks(view, &request);
    if (!view->view_context) {
        if (base) {
            // The record without a drawable is still the view's: give it back.
            view->view_context = base;
            tzl_gl_context_view_destroy(view);
        }
        return TZL_ERR_GENERIC;
    }
    view->view_dirty = 0;
    // These may be fewer than the attributes ask for after a step-down, and update compares
    // against them.
    view->context_flags = request.flags;
    // A matrix view is left out because its base came through this same line with kind
    // TZL_GL_TARGET_NONE, and so has already entered the name.
    if (view->shared && !matrix) tzl_gl_context_view_share_context(view->name);

    switch (view->view_target_kind) {
        case TZL_GL_TARGET_NONE:
            return 0;
        case TZL_GL_TARGET_PWINDOW:
            // The view becomes valid in reshape, once the window's framebuffer is complete. If the
            // update has not brought that about, the context is kept but neither cleared nor made
            // current.
            send(view->view_target, ps().update_frame);
            if (!view->view_valid) return 1;
            tzl_gl_context_view_clear(view);
            tzl_gl_context_view_make_current(view);
            return 0;
        case TZL_GL_TARGET_MATRIX: {
            long width = 0, height = 0;
            matrix_size(view->view_target, &width, &height);
            void *texture = tzl_object_new(sym("tzl_gl_texture"), view->name);
            // Has to be set before make_current below, which begins a capture on this texture and
            // fails without one.
            view->view_context->capture_texture = texture;
            if (texture) {
                tzl_attr_setlong(texture, sym("autoclear"), 0);
                tzl_attr_setlong(texture, sym("adapt"), 0);
                set_texture_dim(texture, width, height);
            }
            tzl_gl_context_view_make_current(view);
            return 0;
        }
        default:
            tzl_gl_context_view_clear(view);
            tzl_gl_context_view_make_current(view);
            return 0;
    }
}

// The answer reads the other way round from the name: 1 means a patcher window that is hidden or
// has no valid native window, 0 means nothing stands in the way. Other kinds, and a view without a
// target, give 0.
long tzl_gl_context_view_is_available(tzl_gl_context_view *view)
{
    if (!view || view->view_target_kind != TZL_GL_TARGET_PWINDOW || !view->view_target) return 0;
    const bool visible = tzl_object_method(view->view_target, sym("getvisible")) != nullptr;
    const bool window = tzl_gl_context_platform_valid_window(view->view_target);
    return visible && window ? 0 : 1;
}

// Makes the context if the target is ready for it. Any result of rebuild other than 0 and
// TZL_GL_VIEW_NOT_READY is turned into TZL_GL_VIEW_FAILED.
long tzl_gl_context_view_create(tzl_gl_context_view *view)
{
    if (!view) return TZL_GL_VIEW_FAILED;
    if (!view->view_target && view->view_target_kind != TZL_GL_TARGET_NONE) return TZL_GL_VIEW_FAILED;
    // Creation can come back here through the root or through make_current. This 0 does not
    // promise a context, which is why make_current and swap test view_context again after calling
    // create.
    if (view->creating) return 0;
    if (tzl_gl_context_view_is_available(view) == 1) return TZL_GL_VIEW_NOT_READY;
    view->creating = 1;
    view->create_pending = 1;
    const long result = tzl_gl_context_view_rebuild(view);
    view->creating = 0;
    // A patcher window decides its own frame, so it is read back and applied once the context
    // exists.
    if (result == 0 && view->view_target_kind == TZL_GL_TARGET_PWINDOW) {
        tzl_object_method(view->view_target, sym("get_frame"), view->view_frame);
        tzl_gl_context_view_reshape(view);
    }
    // A view whose framebuffer is not complete yet stays pending even though its context was made.
    if (view->view_valid) view->create_pending = 0;
    if (result == 0 || result == TZL_GL_VIEW_NOT_READY) return result;
    return TZL_GL_VIEW_FAILED;
}

// The context was made with the features its flags name (fewer than asked after a
// step-down): the view is dirty while they differ from its attributes.
long tzl_gl_context_view_update(tzl_gl_context_view *view)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    if (!view->view_context) return 0;
    const long flags = view->context_flags;
    // A context made with flags 7 while fsaa is on compares 0 with 1 and marks the view dirty. The
    // mark is only set here; rebuild clears it.
    if (on(flags & FLAG_FSAA) != on(view->fsaa) || on(flags & FLAG_DOUBLE) != on(view->doublebuffer) ||
        on(flags & FLAG_DEPTH) != on(view->depthbuffer) || on(flags & FLAG_STEREO) != on(view->stereo))
        view->view_dirty = 1;
    return 0;
}

// Stores x, y, width and height and applies them at once. For a matrix view with a context,
// reshape replaces them with the size of the matrix.
long tzl_gl_context_view_set_frame(tzl_gl_context_view *view, const long *frame)
{
    if (!view || !frame) return TZL_ERR_INVALID_PTR;
    std::copy(frame, frame + 4, view->view_frame);
    tzl_gl_context_view_reshape(view);
    return 0;
}

long tzl_gl_context_view_get_frame(tzl_gl_context_view *view, long *frame)
{
    if (!view || !frame) return TZL_ERR_INVALID_PTR;
    std::copy(view->view_frame, view->view_frame + 4, frame);
    return 0;
}

// Brings the native drawable, the viewport and the validity of the view in line with its frame.
// Without a context it changes nothing.
long tzl_gl_context_view_reshape(tzl_gl_context_view *view)
{
    // The calls below reach the texture and the listeners, which may ask for a reshape in turn;
    // such a nested call returns at once.
    if (!view || view->reshaping) return 0;
    view->reshaping = 1;
    if (tzl_gl_context *ctx = view->view_context) {
        const long kind = view->view_target_kind;
        if (kind == TZL_GL_TARGET_MATRIX) {
            long width = 0, height = 0;
            // A matrix view always starts at 0, 0 and follows its matrix, and the capture texture
            // is sized to match. If the matrix gives no size, the old frame stays.
            if (matrix_size(view->view_target, &width, &height)) {
                view->view_frame[0] = 0;
                view->view_frame[1] = 0;
                view->view_frame[2] = width;
                view->view_frame[3] = height;
                set_texture_dim(ctx->capture_texture, width, height);
            }
        }
        // When the owner does the reshaping, the GL steps and view_valid are left alone, but the
        // frame update above and the notification below still take place.
        if (!view->ownerreshape) {
            tzl_gl_update_context(ctx);
            tzl_gl_set_context(ctx);
            const int32_t rect[4] = {(int32_t)view->view_frame[0], (int32_t)view->view_frame[1],
                                     (int32_t)view->view_frame[2], (int32_t)view->view_frame[3]};
            nsglSetRect(ctx->native, rect);
            bool viewport = true;
            if (kind == TZL_GL_TARGET_PWINDOW) {
                // A patcher window may not have a usable framebuffer yet. The view then counts as
                // invalid and the viewport is not touched; the other kinds are taken as valid
                // straight away.
                view->view_valid = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
                viewport = view->view_valid;
            } else {
                view->view_valid = 1;
            }
            const float s = view->scalefactor;
            // The native rectangle above is in unscaled units, the viewport in scaled ones: a
            // frame of 320 x 240 at a scale of 2 gives a viewport of 640 x 480.
            if (viewport)
                glViewport((GLint)scaled(view->view_frame[0], s), (GLint)scaled(view->view_frame[1], s),
                           (GLsizei)scaled(view->view_frame[2], s), (GLsizei)scaled(view->view_frame[3], s));
        }
        if (kind != TZL_GL_TARGET_PWINDOW) tzl_object_notify(view, ps().reshape, nullptr);
    }
    view->reshaping = 0;
    return 0;
}

// Acts on whichever context is current, so the view has to be made current first.
long tzl_gl_context_view_set_viewport(tzl_gl_context_view *view, long x, long y, long width, long height)
{
    if (!view) return TZL_ERR_INVALID_PTR;
    // The window's offset is in unscaled units and so is added before scaling: x 10 with an offset
    // of 5 at a scale of 2 becomes 30.
    if (view->view_target_kind == TZL_GL_TARGET_PWINDOW && view->view_target) {
        long offset[2] = {0, 0};
        tzl_attr_getlong_array(view->view_target, ps().vpoffset, 2, offset);
        x += offset[0];
        y += offset[1];
    }
    if (view->scalefactor > 1.0f) {
        const float s = view->scalefactor;
        x = scaled(x, s);
        y = scaled(y, s);
        width = scaled(width, s);
        height = scaled(height, s);
    }
    glViewport((GLint)x, (GLint)y, (GLsizei)width, (GLsizei)height);
    return 0;
}

// Readies the view for drawing, making its context if there is none. Each success on a matrix view
// begins a capture, which leave has to end.
long tzl_gl_context_view_make_current(tzl_gl_context_view *view)
{
    if (!view) return TZL_GL_VIEW_FAILED;
    if (view->destroying) return 0;
    if (!view->view_target) return TZL_GL_VIEW_FAILED;
    // The window is asked to update first, because that may change view_valid, which is tested
    // next.
    if (view->view_target_kind == TZL_GL_TARGET_PWINDOW) {
        send(view->view_target, ps().update_frame);
        if (view->view_context && !view->view_valid) return TZL_GL_VIEW_NOT_READY;
    }
    if (!view->view_context) {
        const long created = tzl_gl_context_view_create(view);
        if (created) return created;
        if (!view->view_context) return TZL_GL_VIEW_FAILED;
    }
    tzl_gl_context *ctx = view->view_context;
    if (ctx->target_kind == TZL_GL_TARGET_MATRIX) {
        tzl_gl_set_context(ctx);
        if (!ctx->capture_texture || send_capture(ctx->capture_texture, ps().begin_capture))
            return TZL_GL_VIEW_FAILED;
        return 0;
    }
    // The switch is skipped when the context is already current. Matrix contexts do not get this
    // far, as they have to begin a capture every time.
    if (tzl_gl_get_context() != ctx) tzl_gl_set_context(ctx);
    return 0;
}

// Ends the capture that make_current began on a matrix view. For the other kinds it does nothing
// and their context stays current.
long tzl_gl_context_view_leave(tzl_gl_context_view *view)
{
    if (!view || !view->view_target) return TZL_GL_VIEW_FAILED;
    tzl_gl_context *ctx = view->view_context;
    if (!ctx || view->view_target_kind != TZL_GL_TARGET_MATRIX) return 0;
    if (!ctx->capture_texture) return TZL_GL_VIEW_FAILED;
    send_capture(ctx->capture_texture, ps().end_capture);
    return 0;
}

long tzl_gl_context_view_swap(tzl_gl_context_view *view)
{
    if (!view || !view->view_target) return TZL_GL_VIEW_FAILED;
    if (!view->view_context) {
        const long created = tzl_gl_context_view_create(view);
        if (created) return created;
        if (!view->view_context) return TZL_GL_VIEW_FAILED;
    }
    tzl_gl_set_swap_interval(view->view_context, view->sync);
    long result = 0;
    if (view->doublebuffer) {
        if (!tzl_gl_context_swap_buffers(view->view_context)) result = TZL_GL_VIEW_FAILED;
    } else {
        // A single-buffered view has no back buffer to present, so flushing is enough for the
        // drawing to appear.
        glFlush();
    }
    // Listeners hear of the swap even when presenting failed; only the return value tells the two
    // apart.
    tzl_object_notify(view, ps().swap, nullptr);
    return result;
}

// Blanks the view to opaque black and presents it.
long tzl_gl_context_view_clear(tzl_gl_context_view *view)
{
    if (!view || !view->view_context) return TZL_ERR_INVALID_OBJ;
    // Comes first because it decides view_valid, and GL reports an error when an incomplete
    // framebuffer is cleared.
    tzl_gl_context_view_reshape(view);
    tzl_gl_set_context(view->view_context);
    glClearColor(0, 0, 0, 1);
    if (view->view_valid) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    tzl_gl_context_swap_buffers(view->view_context);
    return tzl_gl_report_error("clearing context view");
}

// Each kind of window keeps its visibility under a different attribute. Matrix views and views
// without a drawable give 0, so is_valid has to accept a matrix before it asks here.
long tzl_gl_context_view_is_visible(tzl_gl_context_view *view)
{
    if (!view || !view->view_target) return 0;
    switch (view->view_target_kind) {
        case TZL_GL_TARGET_WINDOW:
            return tzl_attr_getlong(view->view_target, sym("visible"));
        case TZL_GL_TARGET_PWINDOW:
            return tzl_attr_getlong(view->view_target, sym("glvisible"));
        default:
            return 0;
    }
}

long tzl_gl_context_view_is_valid(tzl_gl_context_view *view)
{
    if (!view || !view->view_target) return 0;
    if (view->view_target_kind == TZL_GL_TARGET_MATRIX) return 1;
    if (tzl_gl_context_view_is_visible(view) && view->view_valid) return 1;
    // A hidden or incomplete view still counts as valid while its scene graph is capturing, since
    // the drawing then goes into the capture and not to the window.
    void *sg = scenegraph_of(view->name);
    tzl_gl_state *state = sg && tzl_gl_scenegraph_get_state ? tzl_gl_scenegraph_get_state(sg) : nullptr;
    return state && state->capturing ? 1 : 0;
}

// Returns the root, making the view and its context where they are missing. If the context cannot
// be made, the view is returned without one and the next call tries again, so callers have to
// check view_context.
tzl_gl_context_view *tzl_gl_context_view_create_root_shared_context(void)
{
    if (!g_root_shared_context) {
        g_root_shared_context = tzl_gl_context_view_new();
        if (!g_root_shared_context) return nullptr;
    }
    tzl_gl_context_view *root = g_root_shared_context;
    if (root->view_context) return root;
    root->view_target_kind = TZL_GL_TARGET_NONE;
    tzl_gl_context_view_create(root);
    return root;
}

tzl_gl_context_view *tzl_gl_context_view_root_shared_context(void)
{
    return g_root_shared_context;
}

// The table is used as a set: only the presence of a name counts, and the stored 1 is not read. A
// nonzero lookup result means the name is absent.
long tzl_gl_context_view_share_context(symbol *name)
{
    if (!g_root_shared_context || !name) return 0;
    hashtab *table = g_root_shared_context->shared_table;
    atom_long present = 0;
    if (hashtab_lookuplong(table, name, &present) != 0) hashtab_storelong(table, name, 1);
    return 0;
}

long tzl_gl_context_view_unshare_context(symbol *name)
{
    if (!g_root_shared_context || !name) return 0;
    hashtab_chuckkey(g_root_shared_context->shared_table, name);
    return 0;
}

// Names without a scene graph are not shared unless they are the same name. Two names under one
// root graph always are; different roots can be shared only once a root context exists.
long tzl_gl_context_view_are_shared(symbol *name1, symbol *name2)
{
    if (name1 == name2) return 1;
    void *sg1 = scenegraph_of(name1);
    void *sg2 = scenegraph_of(name2);
    if (!sg1 || !sg2) return 0;
    void *root1 = tzl_gl_scenegraph_get_root ? tzl_gl_scenegraph_get_root(sg1) : sg1;
    void *root2 = tzl_gl_scenegraph_get_root ? tzl_gl_scenegraph_get_root(sg2) : sg2;
    if (!g_root_shared_context) return root1 == root2;
    if (root1 == root2) return 1;
    symbol *rootname = tzl_gl_scenegraph_get_name ? tzl_gl_scenegraph_get_name(root1) : nullptr;
    atom_long value = 0;
    return rootname && hashtab_lookuplong(g_root_shared_context->shared_table, rootname, &value) == 0 ? 1 : 0;
}

// Walks a copy, so fn may free or make views without upsetting the loop. Each view is looked up in
// the live list before its turn, which skips those freed meanwhile; views made during the walk are
// not visited.
long tzl_gl_context_view_funall(void (*fn)(tzl_gl_context_view *view, void *arg), void *arg)
{
    if (!fn) return TZL_ERR_INVALID_PTR;
    const std::vector<tzl_gl_context_view *> all = views();  // fn may free views
    for (tzl_gl_context_view *view : all)
        if (std::find(views().begin(), views().end(), view) != views().end()) fn(view, arg);
    return 0;
}

long tzl_gl_context_view_register_jpatcher(void)
{
    return 0;
}

}  // extern "C"
