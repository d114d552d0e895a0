// The sketch's offscreen contexts: root contexts owning a render destination of the
// private core that draws into their matrix, sub-contexts rendering into pooled
// offscreen textures of their root, and the one switch that moves GL between them.
#include <cstring>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "sketch.h"
#include "sketch_core_init.h"

namespace {

// The context GL draws into now, or null. Only sketch_setcontext_sys changes it, and its early
// return relies on that.
t_sketch_context *g_sketch_context = nullptr;
// The root that new sub-contexts attach to: the last one created or passed to sketch_make_root,
// and null again once that root is freed.
t_sketch_context *g_root_sketch_context = nullptr;
long s_sketch_context_count = 0;
bool s_sketch_creation_failed = false;

// A pooled texture is reused only while the pool holds at most this many; a release
// that leaves this many plus one frees the oldest.
constexpr long kPoolReuse = 4;
constexpr long kPoolKeep = 5;

symbol *S(const char *s)
{
    return gensym(s);
}

void send_typed(void *o, const char *selector, long argc, atom *argv)
{
    tzl_object_method_typed(o, S(selector), argc, argv, nullptr);
}

void set_dim(void *o, long width, long height)
{
    const long dim[2] = {width, height};
    tzl_attr_setlong_array(o, S("dim"), 2, dim);
}

long dim_of(void *o, long *dim)
{
    // Zeroed first, so a query that writes nothing reads as 0 by 0.
    dim[0] = dim[1] = 0;
    return tzl_attr_getlong_array(o, S("dim"), 2, dim);
}

void *matrix_of(void *wrapper)
{
    return wrapper ? tzl_object_method(wrapper, S("getmatrix")) : nullptr;
}

// The wrapper's matrix takes 4 planes of char of the pixel size.
void shape_matrix(void *wrapper, long width, long height)
{
    void *matrix = matrix_of(wrapper);
    if (!matrix) return;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    // The current description is read first, so the fields not set below keep the matrix's own
    // values.
    tzl_object_method(matrix, S("getinfo"), &info);
    info.type = S("char");
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = width;
    info.dim[1] = height;
    tzl_object_method(matrix, S("setinfo"), &info);
    // The render destination drawing into the matrix reshapes its view at its next
    // set-up.
    tzl_object_notify(matrix, S("rebuilding"), nullptr);
}

// The lazy start-up: a "tzl.gl.render" box made once by name loads orvane and the
// engine; then the private core's classes are registered.
void sys_init_tazzle()
{
    static bool done = false;
    if (done) return;
    // Set before the work, so start-up is tried once even if the box can't be made.
    done = true;
    if (void *box = newinstance(S("tzl.gl.render"), 0, nullptr)) object_free(box);
    sketch_core_register();
}

void setrenderptrandfree(void *render, void *o)
{
    if (!o) return;
    // The object is told which render destination it belongs to before it is freed, so the render
    // must still be alive here.
    if (render) tzl_object_method(o, S("render_ptr"), render);
    tzl_object_free(o);
}

// Takes a texture for a sub-context in three steps: a pooled one of exactly this size, else the
// oldest of a pool of five resized to fit, else a new one. With four or fewer pooled and no match,
// a new texture is made. The caller owns the result until releasesubcontext, since a texture
// handed out leaves the pool.
void *getsubcontext(t_sketch_context *root, long width, long height)
{
    linklist *pool = root->pool;
    const long size = pool ? linklist_getsize(pool) : 0;
    for (long i = 0; i < size; ++i) {
        void *t = linklist_getindex(pool, i);
        long dim[2];
        dim_of(t, dim);
        if (dim[0] == width && dim[1] == height) {
            linklist_chuckindex(pool, i);
            return t;
        }
    }
    if (size > kPoolReuse) {
        void *t = linklist_getindex(pool, 0);
        linklist_chuckindex(pool, 0);
        set_dim(t, width, height);
        return t;
    }
    void *t = tzl_object_new(S("tzl_gl_texture"), root->dest_name);
    if (!t) return nullptr;
    tzl_attr_setlong(t, S("autoclear"), 0);
    tzl_attr_setlong(t, S("adapt"), 0);
    set_dim(t, width, height);
    return t;
}

void releasesubcontext(t_sketch_context *root, void *texture)
{
    if (!root->pool || !texture) return;
    // Appending at the end keeps index 0 the oldest. A sixth texture pushes out that one, so the
    // pool rests at five or fewer.
    linklist_append(root->pool, texture);
    if (linklist_getsize(root->pool) > kPoolKeep) {
        void *oldest = linklist_getindex(root->pool, 0);
        linklist_chuckindex(root->pool, 0);
        setrenderptrandfree(root->render_or_texture, oldest);
    }
}

}  // namespace

long &sketch_count(void)
{
    return s_sketch_context_count;
}

bool &sketch_creation_failed(void)
{
    return s_sketch_creation_failed;
}

void *sketch_find_registered(symbol *name)
{
    return name && *name->name ? tzl_object_findregistered(name) : nullptr;
}

void *sketch_render_of(t_sketch_context *c)
{
    if (!c) return nullptr;
    if (c->owns_render) return c->render_or_texture;
    return c->root ? c->root->render_or_texture : nullptr;
}

void *sketch_text_of(t_sketch_context *c)
{
    if (!c) return nullptr;
    return c->owns_render ? c->text : (c->root ? c->root->text : nullptr);
}

void *sketch_getoffscreentexture(t_sketch_context *c)
{
    if (!c) return nullptr;
    // A sub-context's texture is its own field, while a root has to ask its render destination.
    // That is why the switch below puts the render's own texture back after lending it another.
    if (!c->owns_render) return c->render_or_texture;
    return c->render_or_texture ? tzl_object_method(c->render_or_texture, S("getoffscreentex")) : nullptr;
}

void sketch_freeglobject(t_sketch_context *c, void *o)
{
    if (!c || !o) return;
    void *render = c->owns_render ? c->render_or_texture : (c->root ? c->root->render_or_texture : nullptr);
    if (!c->owns_render && !c->root) return;
    setrenderptrandfree(render, o);
}

void sketch_make_root(t_sketch_context *c)
{
    if (c && c->owns_render) g_root_sketch_context = c;
}

t_sketch_context *sketch_getcontext_sys(void)
{
    return g_sketch_context;
}

// Switches GL in two halves: it ends the capture into the old context's texture, then sets up the
// new one. Null only does the first half, which the destroy functions use before they release
// anything. Calling it with the current context does nothing.
void sketch_setcontext_sys(t_sketch_context *c)
{
    if (c == g_sketch_context) return;
    if (t_sketch_context *old = g_sketch_context) {
        void *texture = sketch_getoffscreentexture(old);
        t_sketch_context *owner = old->owns_render ? old : old->root;
        void *render = owner ? owner->render_or_texture : nullptr;
        if (texture && render) {
            void *current = tzl_object_method(render, S("getoffscreentex"));
            if (current == texture) {
                tzl_object_method(render, S("setup"));
                send_typed(texture, "end_capture", 0, nullptr);
            } else {
                // The old context was a sub-context, whose texture is not the one its root's
                // render holds. The render borrows it for the set-up and end of capture, then gets
                // its own back.
                tzl_object_method(render, S("setoffscreentex"), texture);
                tzl_object_method(render, S("setup"));
                send_typed(texture, "end_capture", 0, nullptr);
                tzl_object_method(render, S("setoffscreentex"), current);
            }
        }
    }
    g_sketch_context = c;
    if (!c || !c->render_or_texture) return;
    if (c->owns_render) {
        void *render = c->render_or_texture;
        if (!c->ready) {
            // A nonzero result means the set-up failed; ready stays 0, so the first-time path runs
            // again at a later switch to this context.
            if (tzl_object_method(render, S("setup"))) return;
            c->ready = 1;
        }
        tzl_object_method(render, S("setup"));
        return;
    }
    void *render = c->root ? c->root->render_or_texture : nullptr;
    if (!render) return;
    // The sub-context renders through its root's destination, aimed at its own texture just for
    // the set-up. Restoring the remembered texture keeps sketch_getoffscreentexture right for the
    // root.
    void *remembered = tzl_object_method(render, S("getoffscreentex"));
    tzl_object_method(render, S("setoffscreentex"), c->render_or_texture);
    tzl_object_method(render, S("setup"));
    tzl_object_method(render, S("setoffscreentex"), remembered);
    c->ready = 1;
}

// Builds a root when own is nonzero, otherwise a sub-context of the current root. It returns null
// when the wrapper, the render, the root or the record is missing, undoing what was made so far. A
// text object or a pooled texture that can't be made does not stop it, so those fields may be
// null.
t_sketch_context *sketch_create_context(long flags, long own, long width, long height)
{
    sys_init_tazzle();
    atom args[5];
    atom_setsym(args, symbol_unique());
    atom_setlong(args + 1, 4);
    atom_setsym(args + 2, S("char"));
    atom_setlong(args + 3, width);
    atom_setlong(args + 4, height);
    void *wrapper = tzl_object_new(S("tzl_matrix_wrapper"), 5L, args);
    if (!wrapper) return nullptr;
    shape_matrix(wrapper, width, height);
    symbol *dest = nullptr;
    void *render = nullptr, *text = nullptr;
    if (own) {
        // The matrix's unique name is also the render's destination name, which ties the render,
        // its text object and later sub-context textures together.
        dest = tzl_attr_getsym(wrapper, S("name"));
        atom name;
        atom_setsym(&name, dest);
        render = tzl_object_new(S("tzl_gl_render"), 1L, &name);
        if (!render) {
            tzl_object_free(wrapper);
            return nullptr;
        }
        tzl_attr_setlong(render, S("is_sketch"), 1);
        tzl_attr_setlong(render, S("hide_implicit"), 1);
        text = tzl_object_new(S("tzl_gl_text"), 1L, &name);
        if (text) tzl_attr_setlong(text, S("automatic"), 0);
    } else {
        if (!g_root_sketch_context) {
            tzl_object_free(wrapper);
            return nullptr;
        }
        dest = g_root_sketch_context->dest_name;
        // The sub-context's share in the root is counted here, so the failure path below has to
        // give it back.
        g_root_sketch_context->refcount++;
    }
    auto *c = static_cast<t_sketch_context *>(sysmem_newptrclear(sizeof(t_sketch_context)));
    if (!c) {
        if (render) tzl_object_free(render);
        if (text) tzl_object_free(text);
        if (!own) g_root_sketch_context->refcount--;
        tzl_object_free(wrapper);
        return nullptr;
    }
    c->render_or_texture = render;
    c->text = text;
    c->wrapper = wrapper;
    c->dest_name = dest;
    c->flags = flags;
    c->owns_render = own ? 1 : 0;
    c->ready = 0;
    c->refcount = 1;
    c->root = own ? nullptr : g_root_sketch_context;
    if (own) {
        c->pool = linklist_new();
        // The list does not own its textures: they go back to a sub-context or are freed one by
        // one with the render pointer set.
        if (c->pool) linklist_flags(c->pool, ELEMENT_KEEP);
        g_root_sketch_context = c;
    } else {
        c->render_or_texture = getsubcontext(c->root, width, height);
    }
    return c;
}

void sketch_resize_context(t_sketch_context *c, long flags, long width, long height)
{
    if (!c) return;
    // For a root, reshaping the matrix is enough, as its render follows at the next set-up. A
    // sub-context's texture has a size of its own and is set below.
    shape_matrix(c->wrapper, width, height);
    c->flags = flags;
    if (!c->owns_render && c->render_or_texture) set_dim(c->render_or_texture, width, height);
}

namespace {

// The last user of a root context has gone: its pool, render destination, text
// object and matrix go with it.
void free_root(t_sketch_context *c)
{
    // Ends any capture while the render destination still exists, since the switch calls into it.
    // The pooled textures go before the render for a similar reason: each is handed its pointer as
    // it is freed.
    sketch_setcontext_sys(nullptr);
    if (g_root_sketch_context == c) g_root_sketch_context = nullptr;
    if (c->text) tzl_object_free(c->text);
    void *render = c->render_or_texture;
    if (c->pool) {
        while (linklist_getsize(c->pool) > 0) {
            void *t = linklist_getindex(c->pool, 0);
            linklist_chuckindex(c->pool, 0);
            setrenderptrandfree(render, t);
        }
        object_free(c->pool);
    }
    if (render) tzl_object_free(render);
    if (c->wrapper) tzl_object_free(c->wrapper);
    sysmem_freeptr(c);
}

}  // namespace

// A root context counts itself and every sub-context using it: it outlives its own
// sketch while sub-contexts still draw through it, and stays the root of new ones.
void sketch_destroy_context(t_sketch_context *c)
{
    if (!c) return;
    if (c->owns_render) {
        // With two sub-contexts the count is 3. Destroying the root's own sketch leaves 2 and
        // returns here; the sub-contexts then take it to 1 and 0, and the last one frees the root.
        if (--c->refcount > 0) return;
        free_root(c);
        return;
    }
    // Capture has to end before the texture returns to the pool, where another sub-context could
    // take it.
    sketch_setcontext_sys(nullptr);
    t_sketch_context *root = c->root;
    if (root) releasesubcontext(root, c->render_or_texture);
    if (c->wrapper) tzl_object_free(c->wrapper);
    sysmem_freeptr(c);
    // The count drops last, because the release above still uses the root's pool and render.
    if (root && --root->refcount <= 0) free_root(root);
}
