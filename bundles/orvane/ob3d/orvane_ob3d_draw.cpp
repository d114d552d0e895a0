// The drawing sequence around a drawable's own "ob3d_draw": the three draw messages,
// the begin step (scene graph, camera, render destination, captures, pushed matrices),
// the end step that undoes what must not leak to the next drawable, the GL error step
// and the axes.
#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/entry/tzl_glinit.h"
#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_scene.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "tzl_ob3d_draw.h"

// Texture binding and capture by name, where the bundle's utility layer has them; the
// captures take the draw-info record of the pass (the current context and the record).
extern "C" {
long tzl_gl_dounbindtexture(void *ob3d, symbol *name, long unit) __attribute__((weak));
long tzl_gl_drawinfo_setup(void *x, void *drawinfo) __attribute__((weak));
long tzl_gl_dobegincapture(void *drawinfo, symbol *name) __attribute__((weak));
long tzl_gl_doendcapture(void *drawinfo, symbol *name) __attribute__((weak));
long tzl_gl_begincapture(void *drawinfo, symbol *name, long count) __attribute__((weak));
long tzl_gl_endcapture(void *drawinfo, symbol *name, long count) __attribute__((weak));
}

long _tzl_glattribpush = 0;

namespace {

bool is_empty(symbol *s)
{
    return !s || s == OB3D_SYM("");
}

void report(const char *label)
{
    tzl_gl_report_error(label);
}

constexpr long kError = TZL_OB3D_ERR_GENERIC;

void *g_error_object = nullptr;

// The object made the current error object for the length of a draw message.
struct ErrorObject {
    void *previous;
    explicit ErrorObject(void *x) : previous(g_error_object) { g_error_object = x; }
    ~ErrorObject() { g_error_object = previous; }
};

// The scene graph made current for the length of a draw, put back at every exit.
struct CurrentScene {
    void *previous = ob3d_scene::current();
    ~CurrentScene() { ob3d_scene::set_current(previous); }
};

// The draw messages do nothing for a missing object, record or owner, or `enable` off.
t_ob3d *drawable(t_ob3d *r)
{
    return r && r->owner && r->enable ? r : nullptr;
}

t_ob3d *drawable(void *x)
{
    return drawable(static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x)));
}

// The first call after the record was made or its destination changed drops stale
// errors; later ones report with the label.
void gl_error_step(t_ob3d *r, const char *label)
{
    if (r->gl_error_primed) {
        report(label);
        return;
    }
    if (tzl_gl_get_context())
        for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
        }
    r->gl_error_primed = 1;
}

symbol *root_rotate_order(void *render)
{
    if (!render) return nullptr;
    if (tzl_object_classname(render) == OB3D_SYM("tzl_gl_render"))
        return tzl_attr_getsym(render, OB3D_SYM("rotate_order"));
    void *root = ob3d_scene::root(ob3d_scene::lookup(tzl_attr_getsym(render, OB3D_SYM("drawto"))));
    void *owner = ob3d_scene::owner(root);
    return owner ? tzl_attr_getsym(owner, OB3D_SYM("rotate_order")) : nullptr;
}

// A `rotatexyz` given before the drawable had a render destination, applied now.
void do_rotatexyz(t_ob3d *r)
{
    void *node = ob3d_draw::node_in_use(r);
    r->rotatexyz_pending = 0;
    if (!node) return;
    symbol *order = root_rotate_order(r->render_ptr);
    float angles[3] = {0, 0, 0};
    tzl_attr_getfloat_array(node, OB3D_SYM("rotatexyz"), 3, angles);
    const float identity[4] = {0, 0, 0, 1};
    tzl_attr_setfloat_array(node, OB3D_SYM("quat"), 4, identity);
    if (!is_empty(order)) tzl_attr_setsym(node, OB3D_SYM("rotate_order"), order);
    tzl_attr_setfloat_array(r->owner, OB3D_SYM("rotatexyz"), 3, angles);
}

void *scene_or_search(const t_ob3d *r)
{
    void *s = ob3d_draw::scene_of(r);
    if (s) return s;
    tzl_gl_ob3d_freelist_check();
    return ob3d_draw::scene_of(r);
}

bool names_texture(symbol *name)
{
    void *t = is_empty(name) ? nullptr : tzl_object_findregistered(name);
    return t && tzl_object_classname(t) == OB3D_SYM("tzl_gl_texture");
}

// The first active camera of the scene graph or, while there is none, of the scene
// graphs its nodes draw into, up to a render-owned one. A chain of nodes that draws
// back into itself is cut with a message naming the context.
void *camera_for(void *scenegraph)
{
    void *camera = ob3d_scene::first_active_camera(scenegraph);
    // Chains are short; a fixed list keeps a frame free of allocation.
    void *seen[64] = {scenegraph};
    size_t count = 1;
    for (void *s = scenegraph; !camera && ob3d_scene::owner_kind(s) != 1;) {
        void *owner = ob3d_scene::owner(s);
        void *next =
            owner ? ob3d_scene::lookup_existing(tzl_attr_getsym(owner, OB3D_SYM("drawto"))) : nullptr;
        if (!next) break;
        if (std::find(seen, seen + count, next) != seen + count || count == std::size(seen)) {
            symbol *name = tzl_attr_getsym(owner, OB3D_SYM("drawto"));
            object_error(nullptr, "ob3d_draw_begin: the nodes drawing into %s draw into each other",
                         is_empty(name) ? "<null>" : name->name);
            break;
        }
        seen[count++] = next;
        s = next;
        camera = ob3d_scene::first_active_camera(s);
    }
    return camera;
}

// The draw-info record of the utility layer.
struct DrawInfo {
    tzl_gl_context *context;
    void *ob3d;
};

// Capturing into the record's capture names begins or ends: one texture by its name,
// several as the first one's further targets.
void capture(t_ob3d *r, bool begin)
{
    const long count = std::min(r->capture_count, (long)TZL_OB3D_MAX_NAMES);
    if (count < 1 || is_empty(r->capture[0]) || !tzl_gl_drawinfo_setup) return;
    DrawInfo info{};
    if (tzl_gl_drawinfo_setup(r->owner, &info)) return;
    if (count == 1) {
        if (auto step = begin ? tzl_gl_dobegincapture : tzl_gl_doendcapture) step(&info, r->capture[0]);
    } else if (auto step = begin ? tzl_gl_begincapture : tzl_gl_endcapture) {
        step(&info, nullptr, count);
    }
    report(begin ? "ob3d_draw_begin capture" : "ob3d_draw_end capture");
}

bool save_tops(t_ob3d *r, tzl_gl_state *st)
{
    const float *p = tzl_gl_state_projection_matrix(st), *m = tzl_gl_state_modelview_matrix(st);
    if (!p || !m) return false;
    memcpy(r->saved_projection, p, sizeof r->saved_projection);
    memcpy(r->saved_modelview, m, sizeof r->saved_modelview);
    return true;
}

void draw_line(const float *a, const float *b)
{
    glVertex3fv(a);
    glVertex3fv(b);
}

void draw_bounds(const t_ob3d *r)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    const float *lo = r->bounds, *hi = r->bounds + 3;
    float corner[8][3];
    for (int i = 0; i < 8; ++i) {
        corner[i][0] = (i & 1) ? hi[0] : lo[0];
        corner[i][1] = (i & 2) ? hi[1] : lo[1];
        corner[i][2] = (i & 4) ? hi[2] : lo[2];
    }
    glBegin(GL_LINES);
    // The twelve edges join corners that differ in one coordinate.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) draw_line(corner[i], corner[i | bit]);
    glEnd();
}

// "ob3d_draw" to the drawable. Its class's method is found once (3D classes are never
// freed) and called as the engine would call it; one the engine must call otherwise, or
// one an interface object answers, goes through the engine every time.
void send_draw(void *x, const t_ob3d *r)
{
    using Call8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *);
    struct Known {
        const t_tzl_class3d *class3d;
        method fn;
    };
    static std::vector<Known> known;
    const Known *k = nullptr;
    for (const Known &c : known)
        if (c.class3d == r->class3d) k = &c;
    if (!k && r->class3d) {
        known.push_back({r->class3d, tzl_object_getmethod_direct(x, OB3D_SYM("ob3d_draw"))});
        k = &known.back();
    }
    if (k && k->fn)
        reinterpret_cast<Call8>(k->fn)(x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
    else
        tzl_object_method(x, OB3D_SYM("ob3d_draw"));
}

// The drawable's own "ob3d_draw", for drawraw without touching any state, for
// drawimmediate inside begin and end unless matrix output or the class says otherwise.
long draw_own(void *x, t_ob3d *record, bool wrappable, const char *label)
{
    t_ob3d *r = drawable(record);
    if (!r) return 0;
    ErrorObject err(x);
    if (r->rotatexyz_pending && r->render_ptr) do_rotatexyz(r);
    const bool wrap =
        wrappable && !r->matrixoutput && !(ob3d_draw::class_flags(r) & TZL_OB3D_DRAW_NO_BEGIN_END);
    if (wrap && ob3d_draw_begin(r, 0)) return kError;
    send_draw(x, r);
    gl_error_step(r, label);
    if (wrap) ob3d_draw_end(r, 0);
    return 0;
}

}  // namespace

namespace ob3d_draw {

namespace {
struct Kept {
    void *object;
    t_ob3d *record;
};
Kept g_kept[4] = {};
unsigned g_next_kept = 0;
}  // namespace

t_ob3d *record_of(void *x)
{
    if (!x) return nullptr;
    // A record stays with its object until it is freed, which forgets every kept one.
    for (const Kept &k : g_kept)
        if (k.object == x) return k.record;
    auto *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    if (r) g_kept[g_next_kept++ % std::size(g_kept)] = {x, r};
    return r;
}

void forget_records()
{
    for (Kept &k : g_kept) k = {};
}

long class_flags(const t_ob3d *r)
{
    return r && r->class3d ? (long)r->class3d->flags : 0;
}

void *scene_of(const t_ob3d *r)
{
    if (!r) return nullptr;
    void *now = ob3d_scene::current();
    // The scene graph of the first name is the one its render symbol holds.
    void *first = ob3d_get_scenegraph(const_cast<t_ob3d *>(r));
    if (!now || now == first || r->drawto_count < 2) return first;
    if (now)
        for (long i = 0; i < r->drawto_count && i < TZL_OB3D_MAX_NAMES; ++i)
            if (!is_empty(r->drawto[i]) && ob3d_scene::lookup_existing(r->drawto[i]) == now) return now;
    return first;
}

Override override_of(const t_ob3d *r, void *scenegraph)
{
    if (void *camera = ob3d_scene::current_camera(scenegraph)) {
        const t_ob3d *c = record_of(camera);
        return {c, c ? c->override : 0};
    }
    if (r->drawto_count > 1 && ob3d_scene::owner_kind(scenegraph) == 2) {
        const t_ob3d *node = record_of(ob3d_scene::owner(scenegraph));
        if (!node) return {};
        long word = node->override;
        void *first = ob3d_scene::lookup_existing(r->drawto[0]);
        if (first != scenegraph && ob3d_scene::owner_kind(first) == 2)
            if (const t_ob3d *outer = record_of(ob3d_scene::owner(first))) word |= outer->override;
        return {node, word};
    }
    return {};
}

void *shading_object(const t_ob3d *r, const char **label)
{
    void *found = nullptr;
    const char *what = nullptr;
    if (r->shading & 4) {
        found = r->internal_material, what = "material";
    } else if (r->shading & 2) {
        void *m = is_empty(r->material) ? nullptr : tzl_object_findregistered(r->material);
        if (m && tzl_object_classname(m) == OB3D_SYM("tzl_gl_material")) found = m;
        what = "material";
    } else if (r->shading & 1) {
        void *s = is_empty(r->shader) ? nullptr : tzl_object_findregistered(r->shader);
        if (s && tzl_object_classname(s) == OB3D_SYM("tzl_gl_shader")) found = s;
        what = "shader";
    }
    if (label) *label = what && !strcmp(what, "shader") ? "shader" : "material";
    return found;
}

void send_shading(void *bound, symbol *message, const t_ob3d *r)
{
    atom owner;
    atom_setobj(&owner, r->owner);
    tzl_object_method_typed(bound, message, 1, &owner, nullptr);
}

void post_error(const t_ob3d *r, const char *text)
{
    symbol *cls = r && r->owner ? tzl_object_classname(r->owner) : nullptr;
    char box[256] = "<null>";
    if (cls) {
        snprintf(box, sizeof box, "%s", cls->name);
        for (char *c = box; *c; ++c)
            if (*c == '_') *c = '.';
    }
    object_error(nullptr, "%s: %s", box, text);
}

void post_error_named(const t_ob3d *r, const char *format, symbol *name)
{
    char text[1024];
    snprintf(text, sizeof text, format, name && *name->name ? name->name : "<null>");
    post_error(r, text);
}

}  // namespace ob3d_draw

using ob3d_draw::record_of;

extern "C" {

void ruv_tzl_ob3d_seterrorob(void *ob)
{
    g_error_object = ob;
}

void *ruv_tzl_ob3d_geterrorob(void)
{
    return g_error_object;
}

long ob3d_draw_begin(void *ob3d, long full)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r || !r->class3d) return kError;
    void *s = scene_or_search(r);
    if (!s) {
        ob3d_draw::post_error(r, "ob3d has no scenegraph");
        return kError;
    }
    tzl_gl_state *st = ob3d_scene::state(s);
    if (st) st->current_object = r;
    t_tzl_class3d *c3 = r->class3d;
    const int64_t saved_flags = c3->flags;
    if (full)
        if (void *camera = camera_for(s)) {
            ob3d_scene::set_current_camera(s, camera);
            c3->flags |= TZL_OB3D_IN_DRAW_BEGIN;
        }
    if (st && st->capturing && ob3d_scene::owner_kind(s) == 2) full = 0;
    if (!r->render_ptr) tzl_gl_ob3d_activate_renderer(r->owner);
    if (!r->render_ptr) {
        c3->flags = saved_flags;
        return kError;
    }
    const bool force = names_texture(r->capture[0]) && _tzl_glreadback != OB3D_SYM("fbo");
    if (full || force) {
        if (const long err = (long)(intptr_t)tzl_object_method(r->render_ptr, OB3D_SYM("setup"))) {
            c3->flags = saved_flags;
            return err;
        }
    }
    capture(r, true);
    tzl_gl_state *pushed = nullptr;
    if (full && st && ob3d_scene::owner_kind(s) == 2)
        if (tzl_gl_state *root = ob3d_scene::state(ob3d_scene::root(s)); root && root != st) {
            tzl_gl_state_push(st);
            tzl_gl_state_parent(st, root);
            pushed = st;
        }
    if (full || force) ob3d_scene::setup_rendering(s);
    long result = 0;
    if (tzl_gl_get_context()) {
        glNormal3f(0, 1, 0);
        if (_tzl_glattribpush) {
            glPushAttrib(0xFFFFF);
            report("ob3d_draw_begin push attr");
        }
        // The matrices are kept aside rather than pushed: a frame allocates nothing.
        r->tops_saved = st && !r->inherit[6] && save_tops(r, st);
        if (st) tzl_gl_state_draw_begin(st);
        if (!ob3d_draw::draw_preamble(r, s, ob3d_draw::override_of(r, s), true))
            report("ob3d_draw_begin preamble");
    } else {
        object_error(nullptr, "ob3d_draw_begin: no context");
        result = kError;
    }
    if (pushed) tzl_gl_state_pop(pushed);
    c3->flags = saved_flags;
    return result;
}

long ob3d_draw_end(void *ob3d, long)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r) return kError;
    void *s = ob3d_draw::scene_of(r);
    if (!s) {
        // Without the scene graph that begin found nothing can be undone.
        ob3d_draw::post_error(r, "ob3d has no scenegraph");
        return kError;
    }
    const long flags = ob3d_draw::class_flags(r);
    const ob3d_draw::Override o = ob3d_draw::override_of(r, s);
    const long axes = o.pick(r, TZL_OVERRIDE_AXES)->axes;
    tzl_gl_context *current = tzl_gl_get_context();
    if (!current) {
        object_error(nullptr, "ob3d_draw_end: no context");
        return kError;
    }
    tzl_gl_state *st = ob3d_scene::state(s);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (!(flags & TZL_OB3D_NO_POLY) && o.pick(r, TZL_OVERRIDE_CULL_FACE)->cull_face) glDisable(GL_CULL_FACE);
    if (!(flags & TZL_OB3D_NO_TEXTURE) && !(r->shading & 6)) {
        const long count = std::min(r->texture_count, (long)TZL_OB3D_MAX_NAMES);
        for (long i = 0; i < count && tzl_gl_dounbindtexture; ++i)
            tzl_gl_dounbindtexture(r, r->texture[i], i);
        // An unbound texture or a posted error runs code of others: the context current
        // now is asked again.
        if (tzl_gl_report_error_current("ob3d_draw_end texture") || (count > 0 && tzl_gl_dounbindtexture))
            current = tzl_gl_get_context();
    }
    if (tzl_gl_support *support = tzl_gl_get_support(); support && support->multitexture)
        _tzl_gl_proctable_of(current)->ActiveTextureARB(GL_TEXTURE0);
    const char *label = nullptr;
    if (void *bound = ob3d_draw::shading_object(r, &label)) {
        ob3d_draw::send_shading(bound, OB3D_SYM("unbind"), r);
        report(!strcmp(label, "shader") ? "ob3d_draw_end shader" : "ob3d_draw_end material");
    }
    if (r->tex_map) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    if (axes) ob3d_draw_axes();
    if (r->drawbounds) draw_bounds(r);
    if (st && !r->inherit[6]) {
        float *p = tzl_gl_state_projection_matrix(st), *m = tzl_gl_state_modelview_matrix(st);
        if (p) memcpy(r->last_projection, p, sizeof r->last_projection);
        if (m) memcpy(r->last_modelview, m, sizeof r->last_modelview);
        // The extra projection is popped exactly when the set-up pushed one.
        if (r->projection_pushed) {
            tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_projection);
            tzl_gl_state_pop_matrix(st);
            p = tzl_gl_state_projection_matrix(st);
        }
        r->projection_pushed = 0;
        // The tops are written in place: what begin kept goes back.
        if (r->tops_saved && p && m) {
            memcpy(p, r->saved_projection, sizeof r->saved_projection);
            memcpy(m, r->saved_modelview, sizeof r->saved_modelview);
        }
        r->tops_saved = 0;
        tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_modelview);
        tzl_gl_report_error_current("ob3d_draw_end popmatrix");
    }
    capture(r, false);
    if (_tzl_glattribpush) {
        glPopAttrib();
        tzl_gl_report_error_current("ob3d_draw_end popattrib");
    }
    if (st) tzl_gl_state_draw_end(st);
    return 0;
}

void ob3d_draw_axes(void)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const float origin[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        float colour[3] = {0, 0, 0}, tip[3] = {0, 0, 0};
        colour[axis] = 4;
        tip[axis] = 4;
        glColor3fv(colour);
        glBegin(GL_LINES);
        draw_line(origin, tip);
        glEnd();
        // A small square across the axis at each unit.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int step = 1; step <= 4; ++step) {
            glBegin(GL_LINE_LOOP);
            for (int corner = 0; corner < 4; ++corner) {
                float p[3] = {0, 0, 0};
                p[axis] = (float)step;
                p[u] = (corner == 0 || corner == 3) ? -0.01f : 0.01f;
                p[v] = corner < 2 ? -0.01f : 0.01f;
                glVertex3fv(p);
            }
            glEnd();
        }
    }
    report("ob3d_draw_end axes");
}

long tzl_ob3d_draw(void *x)
{
    t_ob3d *r = drawable(x);
    if (!r || (ob3d_draw::class_flags(r) & TZL_OB3D_NO_DEST)) return 0;
    ErrorObject err(x);
    if (!r->render_ptr) tzl_gl_ob3d_activate_renderer(x);
    if (!r->render_ptr) {
        // Geometry can still go out as matrices without a context.
        if (r->matrixoutput) tzl_object_method(x, OB3D_SYM("ob3d_draw"));
        return kError;
    }
    if (tzl_object_method(r->render_ptr, OB3D_SYM("setup"))) return kError;
    CurrentScene scene;
    ob3d_scene::set_current(ob3d_scene::lookup(r->drawto[0]));
    if (r->rotatexyz_pending) do_rotatexyz(r);
    if (r->matrixoutput) {
        void *s = scene_or_search(r);
        if (!s) {
            ob3d_draw::post_error(r, "ob3d has no scenegraph");
            return kError;
        }
        if (tzl_gl_state *st = ob3d_scene::state(s)) st->current_object = r;
    } else {
        if (void *node = ob3d_draw::node_in_use(r))
            tzl_object_method_typed(node, OB3D_SYM("update"), 0, nullptr, nullptr);
        if (ob3d_draw_begin(r, 1)) return kError;
    }
    send_draw(x, r);
    gl_error_step(r, "tzl_ob3d_draw");
    if (!r->matrixoutput)
        ob3d_draw_end(r, 1);
    else if (tzl_gl_state *st = ob3d_scene::state(ob3d_draw::scene_of(r)))
        st->current_object = nullptr;
    return 0;
}

long tzl_ob3d_drawraw(void *x)
{
    return draw_own(x, record_of(x), false, "tzl_ob3d_drawraw");
}

long tzl_ob3d_drawimmediate(void *x)
{
    return draw_own(x, record_of(x), true, "tzl_ob3d_drawimmediate");
}

long tzl_ob3d_drawimmediate_record(void *x, t_ob3d *record)
{
    return draw_own(x, record && record->owner == x ? record : record_of(x), true, "tzl_ob3d_drawimmediate");
}

}  // extern "C"
