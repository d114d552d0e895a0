// The per-frame work of a scene graph: "setup" before anything is drawn (waiting
// drawables, animators, passes, materials, cameras and shadow maps brought up to date,
// the owner's view set up), and "draw": the video sources, then a capture pass and a
// draw pass over the clients in `layer` order, once per enabled camera or once over the
// whole destination; and the two entries through which a node draws its sub-scene.
#include <GL/gl.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "orvane_glscenegraph_hooks.h"
#include "orvane_glscenegraph_internal.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace hooks = scenegraph_hooks;

namespace scenegraph_internal {

namespace {

// A `filter` of 0 takes every layer. Otherwise a client or camera takes part when its layer equals
// `layer`: {s, 1, 3} draws layer 3 alone, while {s, 0, 0}, which the node entries use, draws
// everything.
struct PassContext {
    t_tzl_gl_scenegraph *s;
    long filter;
    long layer;
};

using ClientCallback = void (*)(void *client, t_ob3d *record, const PassContext &pc);

// The passes test this before they build a Walk, whose constructor reads `s->clients` without a
// check of its own.
bool has_lists(t_tzl_gl_scenegraph *s)
{
    return s->clients && !is_empty(s->render_sym);
}

// An object without a record counts as layer 0, both for sorting and for the layer filter on
// cameras.
long layer_of(void *ob)
{
    t_ob3d *r = record_of(ob);
    return r ? r->layer : 0;
}

void report(const char *label)
{
    tzl_gl_report_error(label);
}

// The owner's transform mode around a call: 0 while its view comes from a camera alone.
template <typename F>
void with_transform_mode_0(void *owner, F &&fn)
{
    // The callback always runs and gets a null record when the owner has none, so it must test its
    // argument. The former mode is put back afterwards, whatever it was.
    t_ob3d *o = record_of(owner);
    const long kept = o ? o->apply_transform : 1;
    if (o) o->apply_transform = 0;
    fn(o);
    if (o) o->apply_transform = kept;
}

void setup_owner_transformation(t_tzl_gl_scenegraph *s, void *camera, long extra_flags = 0)
{
    with_transform_mode_0(s->owner, [&](t_ob3d *o) {
        if (o) hooks::preamble_transformation(o, class_flags(s->owner) | extra_flags, s, camera);
    });
}

// The scene graph whose lights light the drawing now.
t_tzl_gl_scenegraph *lighting_reference(t_tzl_gl_scenegraph *s)
{
    // The state's lighting reference is an untyped pointer, so it is checked to be a scene graph
    // before the cast. With no state, or with another kind of object there, the scene graph lights
    // itself.
    void *ref = s->state ? s->state->lighting : nullptr;
    return is_scenegraph(ref) ? sg(ref) : s;
}

tzl_gl_state *lighting_state(t_tzl_gl_scenegraph *s)
{
    return lighting_reference(s)->state;
}

void apply_lighting(void *owner, t_tzl_gl_scenegraph *ref)
{
    if (t_ob3d *o = record_of(owner)) hooks::preamble_lighting(o, class_flags(owner), ref);
}

void apply_owner_lighting(t_tzl_gl_scenegraph *s)
{
    t_tzl_gl_scenegraph *l = lighting_reference(s);
    apply_lighting(l->owner, l);
}

void sort_lists(ClientLists &cl)
{
    if (!cl.sort_needed) return;
    // The companion pointer, where the list has one, is the client's record and saves a lookup.
    // The sorts are stable: clients a, b, c, d on layers 2, 0, 2, 0 come out as b, d, a, c, so
    // equal layers keep their list order.
    auto layer = [](void *o, void *r) { return r ? static_cast<t_ob3d *>(r)->layer : layer_of(o); };
    cl.draw.stable_sort_by(layer);
    cl.capture.stable_sort_by(layer);
    cl.nodes.stable_sort_by(layer);
    cl.sort_needed = 0;
}

// The pass's hold on the lists: the mutex, the walking marks and a sort when needed.
// A walk inside a walk of the same lists (a client drawing its own destination again)
// leaves the marks of the outer one set.
struct Walk {
    t_tzl_gl_scenegraph *s;
    std::lock_guard<std::recursive_mutex> lock;
    const long outer;
    // Members are initialised in the order they are declared, so `outer` is read after the mutex
    // is held. Moving `outer` above `lock` would read the mark unguarded.
    explicit Walk(t_tzl_gl_scenegraph *sg) : s(sg), lock(sg->clients->mutex), outer(sg->clients->walking)
    {
        s->walking = s->clients->walking = 1;
        sort_lists(*s->clients);
    }
    // The body runs before `lock` is destroyed, so the marks go back to their outer value while
    // the mutex is still held.
    ~Walk()
    {
        s->current_camera = nullptr;
        s->walking = s->clients->walking = outer;
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
};

void set_dest(t_ob3d *r, t_tzl_gl_scenegraph *s)
{
    ob3d_dest_dim_set(r, s->width, s->height);
    ob3d_render_ptr_set(r, s->owner);
}

void refresh_if_dirty(void *ob, t_ob3d *r)
{
    // The flag is cleared after the message, so the object is told once per change and not again
    // by the next camera or pass.
    if (ob3d_dirty_get(r)) {
        tzl_object_method(ob, names().dest_changed);
        ob3d_dirty_set(r, 0);
    }
}

// What a pass needs to know of a drawable's class, found once per class: whether it is
// the pass class, and whether it draws through the common drawing sequence.
struct ClassInfo {
    t_tzl_class3d *class3d;
    bool pass;
    bool common_drawimmediate;
};

const ClassInfo &class_info(void *d, t_ob3d *r)
{
    // The list grows by push_back, so a returned reference holds only until another class is
    // added. The search is linear over the classes met so far.
    static std::vector<ClassInfo> known;
    for (const ClassInfo &c : known)
        if (c.class3d == r->class3d) return c;
    const method m = tzl_object_getmethod(d, names().drawimmediate);
    known.push_back({r->class3d, tzl_object_classname(d) == names().pass_class,
                     m == reinterpret_cast<method>(tzl_ob3d_drawimmediate)});
    return known.back();
}

// The drawing sequence around the client's own "ob3d_draw", called directly when the
// class has the common one; a class answering "drawimmediate" itself is sent it with the
// owner.
void draw_immediate(void *d, t_ob3d *r, const ClassInfo &info, void *owner)
{
    if (info.common_drawimmediate) {
        tzl_ob3d_drawimmediate_record(d, r);
    } else {
        atom a;
        atom_setobj(&a, owner);
        tzl_object_method_typed(d, names().drawimmediate, 1, &a, nullptr);
    }
}

// The order of tests matters: a client on a filtered-out layer is left untouched, but one that is
// merely disabled or not automatic still has its destination refreshed before it is passed over.
void draw_client(void *d, t_ob3d *r, const PassContext &pc)
{
    t_tzl_gl_scenegraph *s = pc.s;
    if (!r) r = record_of(d);
    if (!r || d == s->owner) return;
    if (pc.filter && r->layer != pc.layer) return;
    refresh_if_dirty(d, r);
    const long flags = r->class3d ? (long)r->class3d->flags : 0;
    // Classes that are not drawn get the owner as render pointer but not the size, and leave two
    // lines further down.
    if (!(flags & TZL_OB3D_NOT_DRAWN)) ob3d_dest_dim_set(r, s->width, s->height);
    ob3d_render_ptr_set(r, s->owner);
    if (flags & TZL_OB3D_NOT_DRAWN) return;
    if (!r->automatic || !r->enable) return;
    // Taken by value: drawing can enter another scene graph and add a class to the list behind
    // class_info, which would move its elements.
    const ClassInfo info = class_info(d, r);
    if (info.pass) return;
    // True from a capture count of 3 upwards; 1 and 2 leave it off. The count is read from a node
    // owner at the start of draw_pass and is 0 for other owners.
    r->many_targets = s->node_capture > 2;
    if (s->state) s->state->current_object = d;
    draw_immediate(d, r, info, s->owner);
}

void capture_node(void *m, t_ob3d *r, const PassContext &pc)
{
    if (!r) r = record_of(m);
    if (!r) return;
    // Unlike draw_client, the refresh and the destination come before the layer test, so nodes on
    // other layers are brought up to date as well.
    refresh_if_dirty(m, r);
    set_dest(r, pc.s);
    if (!r->automatic || !r->enable || (pc.filter && r->layer != pc.layer)) return;
    hooks::node_capture(m, pc.s->owner);
}

void prefetch(const void *p, size_t from, size_t to)
{
    // The start is rounded down to a multiple of 64 so that the first, partly covered block is
    // included: from 100 to 200 asks for offsets 64, 128 and 192. An empty range asks for nothing.
    for (size_t at = from & ~size_t(63); at < to; at += 64) __builtin_prefetch(static_cast<const char *>(p) + at);
}

// What a drawable's draw reads of its record: all of it but the name lists past their
// first names.
void prefetch_record(const void *r)
{
    // The ranges follow the order of fields in t_ob3d. A prefetch is a hint, so a changed layout
    // would cost speed and not correctness.
    constexpr size_t name = sizeof(symbol *);
    prefetch(r, 0, offsetof(t_ob3d, capture) + name);
    prefetch(r, offsetof(t_ob3d, capture_count), offsetof(t_ob3d, texture) + name);
    prefetch(r, offsetof(t_ob3d, texturecount), offsetof(t_ob3d, drawto) + name);
    prefetch(r, offsetof(t_ob3d, drawto_count), sizeof(t_ob3d));
}

// Records and animation nodes lie far apart and a pass touches much of both: while a
// client draws, the record of the one after next is asked for, and the node of the next,
// whose record was asked for one client earlier.
void prefetch_ahead(void *next, void *after)
{
    if (after) prefetch_record(after);
    if (next)
        if (const void *node = static_cast<const t_ob3d *>(next)->own_node)
            prefetch(node, 0, sizeof(t_tzl_anim_node));
}

void walk_list(ObjectList &list, ClientCallback fn, const PassContext &pc)
{
    list.walk_ahead(prefetch_ahead, [&](void *c, void *r) { fn(c, static_cast<t_ob3d *>(r), pc); });
}

void axes_step(t_tzl_gl_scenegraph *s)
{
    // Axes need the owner's own transform, so the preamble runs in mode 1, the axes are drawn, and
    // the preamble runs again in mode 0 to return to the view the clients had. The modelview is
    // set to identity in between, so nothing of the first preamble stays in it.
    t_ob3d *o = record_of(s->owner);
    if (!o || !o->axes) return;
    const long flags = class_flags(s->owner);
    o->apply_transform = 1;
    hooks::preamble_transformation(o, flags, s, s->current_camera);
    hooks::draw_axes();
    if (s->state) {
        tzl_gl_state_matrix_mode(s->state, ps_tzl_gl_scenegraph_modelview);
        tzl_gl_state_load_identity(s->state);
    }
    o->apply_transform = 0;
    hooks::preamble_transformation(o, flags, s, s->current_camera);
}

bool camera_enabled(void *k)
{
    t_ob3d *r = record_of(k);
    return r && r->enable;
}

// The layer filter is not looked at here. If the one enabled camera is on layer 0 and the pass is
// filtered to layer 2, the pass still takes the camera route, skips that camera and draws nothing,
// rather than falling back to the whole destination.
bool any_camera_enabled(t_tzl_gl_scenegraph *s)
{
    for (void *k : s->cameras->items())
        if (camera_enabled(k)) return true;
    return false;
}

bool camera_skipped(void *k, const PassContext &pc)
{
    // With a filter set, both camera and client must be on the layer: a client on layer 2 is not
    // drawn through a camera on layer 0.
    return !camera_enabled(k) || (pc.filter && layer_of(k) != pc.layer);
}

bool readback_not_fbo()
{
    // An unset readback counts as no, so the extra lighting setup in begin_capture happens just
    // for a readback that is named and differs from the fbo one.
    symbol *readback = hooks::readback();
    return readback && readback != names().fbo;
}

// Capturing a camera's view into one texture, or into the first count of its targets.
struct Capture {
    hooks::DrawInfo di{};
    symbol *name = nullptr;
    long count = 0;
    bool begun = false;
};

// The push here is matched by the pop in end_capture even when the hook reports failure; `begun`
// decides only whether the ending hook is called. Each call therefore needs its end_capture.
void begin_capture(t_tzl_gl_scenegraph *s, void *k, Capture &c)
{
    tzl_gl_state_push(s->state);
    c.begun = hooks::begin_capture(k, &c.di, c.name, c.count);
    // The state's capture count is at least 1 between begin and end, so it can be tested as a
    // flag.
    tzl_gl_state_capturing(s->state, c.count > 1 ? c.count : 1);
    if (readback_not_fbo()) tzl_gl_scenegraph_setup_rendering(s);
}

void end_capture(t_tzl_gl_scenegraph *s, void *k, Capture &c)
{
    if (c.begun) hooks::end_capture(&c.di, c.name, c.count);
    tzl_gl_state_capturing(s->state, 0);
    tzl_gl_state_pop(s->state);
    // Sent after the pop, so whoever listens to the camera runs with the drawing state as it was
    // before the capture.
    tzl_object_notify(k, names().capture, nullptr);
}

void render_camera_step(t_tzl_gl_scenegraph *s, void *k, const PassContext &pc)
{
    if (camera_skipped(k, pc)) return;
    const long cap = tzl_attr_getlong(k, names().capture);
    s->current_camera = k;
    tzl_object_method(k, names().set_viewport);
    // The present size is the fallback; it is replaced only when the camera returns both values.
    // The new size then reaches the drawn clients through draw_client.
    long vp[2] = {s->width, s->height};
    if (tzl_attr_getlong_array(k, names().vp_dim, 2, vp) == 2) s->width = vp[0], s->height = vp[1];
    // The camera's view comes first, then the lighting matrix, then the lights. Applied earlier,
    // the lights would use the matrix of the camera before.
    setup_owner_transformation(s, k);
    ++s->cameras_drawn;
    tzl_gl_state_set_lighting_matrix(lighting_state(s));
    apply_owner_lighting(s);
    Capture c;
    if (cap) {
        tzl_object_method(k, names().try_adapt);
        c.name = tzl_attr_getsym(k, names().out_name);
        c.count = 1;
        begin_capture(s, k, c);
    }
    // Erasing waits until a capture has begun, so that it falls inside the capture.
    tzl_object_method(k, names().do_erase);
    walk_list(s->clients->draw, draw_client, pc);
    axes_step(s);
    if (cap) end_capture(s, k, c);
    // A colour mask left by a client would also limit the next glClear, so all channels are opened
    // before another camera runs.
    glColorMask(1, 1, 1, 1);
}

void render_capture_step(t_tzl_gl_scenegraph *s, void *k, const PassContext &pc)
{
    if (camera_skipped(k, pc)) return;
    s->current_camera = k;
    setup_owner_transformation(s, k);
    // Sub-scenes of the nodes walked below read this count through node_camera_selected, so it
    // must be raised before the walks.
    ++s->cameras_drawn;
    walk_list(s->clients->capture, draw_client, pc);
    walk_list(s->clients->nodes, capture_node, pc);
}

// Whether a node's camera draws now; sets up the node's view through it when it does.
bool node_camera_selected(t_tzl_gl_scenegraph *s, void *k, const PassContext &pc, bool test_capture)
{
    // Set even when the camera is then turned down; node_camera_step clears it on both outcomes.
    s->current_camera = k;
    if (camera_skipped(k, pc)) return false;
    t_tzl_gl_scenegraph *parent = parent_scenegraph(s);
    // A sub-scene does its work under the parent's first camera. With two enabled cameras in a
    // render parent the count is 1, then 2, and on the second every camera of the node is refused.
    if (parent && parent->cameras_drawn > 1) return false;
    if (test_capture) {
        const bool captures = tzl_attr_getlong(k, names().capture) != 0;
        // Splits the cameras between the passes: in capture phase 1 those with a capture value
        // draw, in phase 0 those without. A camera with capture 1 is therefore not drawn again by
        // the draw pass.
        if (captures != (s->capture_phase != 0)) return false;
    }
    setup_owner_transformation(s, k, TZL_OB3D_HAS_CAMERA);
    if (parent && parent->state) tzl_gl_state_parent_lighting(s->state, parent->state);
    tzl_gl_state_set_lighting_matrix(lighting_state(s));
    apply_owner_lighting(s);
    // Set to 1 rather than counted up as in the render steps, so the test on the parent's count
    // does not stop scene graphs nested below this one at its second camera.
    s->cameras_drawn = 1;
    return true;
}

void node_camera_step(t_tzl_gl_scenegraph *s, void *k, const PassContext &pc)
{
    if (s->owner && node_camera_selected(s, k, pc, true)) {
        const long cap = tzl_attr_getlong(k, names().capture);
        Capture c;
        if (cap) {
            tzl_object_method(k, names().try_adapt);
            tzl_object_method(k, names().prepare_capture);
            c.name = cap == 1 ? tzl_attr_getsym(k, names().out_name) : nullptr;
            c.count = cap;
            begin_capture(s, k, c);
        }
        tzl_object_method(k, names().set_viewport);
        tzl_object_method(k, names().do_erase);
        // The owner is told before the clients draw, and also when the capturing count was set by
        // something other than this camera.
        if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_NODE && s->state && s->state->capturing)
            tzl_object_method(s->owner, names().notify_capture);
        walk_list(s->clients->draw, draw_client, pc);
        if (cap) end_capture(s, k, c);
        glColorMask(1, 1, 1, 1);
    }
    s->current_camera = nullptr;
}

void node_capture_step(t_tzl_gl_scenegraph *s, void *k, const PassContext &pc)
{
    // The capture value is not tested here: the capture clients and nested nodes are walked for
    // capturing and plain cameras alike.
    if (!node_camera_selected(s, k, pc, false)) return;
    walk_list(s->clients->capture, draw_client, pc);
    walk_list(s->clients->nodes, capture_node, pc);
}

template <typename Step>
void each_camera(t_tzl_gl_scenegraph *s, const PassContext &pc, Step step)
{
    // The order is the one prepare_cameras leaves. scenegraph_draw calls it before both passes,
    // and node_cameras calls it for itself.
    s->cameras->walk([&](void *k) { step(s, k, pc); });
}

// A node's cameras run with the lighting matrix of the lighting reference put back after.
template <typename F>
void node_cameras(t_tzl_gl_scenegraph *s, F &&run)
{
    // The lighting state can belong to another scene graph, such as the parent's, and each
    // selected camera overwrites its matrix. The pointer is taken once, so the 16 floats go back
    // to the state they came from even if the reference changes during the run.
    tzl_gl_state *ls = lighting_state(s);
    float kept[16];
    memcpy(kept, ls->lighting_matrix, sizeof kept);
    prepare_cameras(s);
    run();
    memcpy(ls->lighting_matrix, kept, sizeof kept);
}

void capture_pass(t_tzl_gl_scenegraph *s, const PassContext &pc)
{
    if (!has_lists(s)) return;
    Walk w(s);
    s->current_camera = nullptr;
    // Counting starts again with each pass; otherwise the cameras of the capture pass would make
    // nodes refuse to draw in the draw pass.
    s->cameras_drawn = 0;
    if (any_camera_enabled(s)) {
        if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) {
            each_camera(s, pc, render_capture_step);
        } else {
            node_cameras(s, [&] {
                // All capture clients and nested nodes are done before any capturing camera of the
                // node draws, so that what they produce is ready for it. The phase mark is needed
                // just around the second round and must return to 0 for the draw pass.
                each_camera(s, pc, node_capture_step);
                s->capture_phase = 1;
                each_camera(s, pc, node_camera_step);
                s->capture_phase = 0;
            });
        }
        return;
    }
    if (s->owner_kind != TZL_GL_SCENEGRAPH_OWNER_RENDER) setup_owner_transformation(s, nullptr);
    // The cameraless walk counts as one camera, which keeps the parent test in nested nodes
    // passing.
    s->cameras_drawn = 1;
    walk_list(s->clients->capture, draw_client, pc);
    walk_list(s->clients->nodes, capture_node, pc);
}

void draw_pass(t_tzl_gl_scenegraph *s, const PassContext &pc)
{
    if (!has_lists(s)) return;
    Walk w(s);
    // Read once for the whole pass and used by draw_client for each client.
    s->node_capture =
        s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_NODE ? tzl_attr_getlong(s->owner, names().capture) : 0;
    s->current_camera = nullptr;
    s->cameras_drawn = 0;
    if (any_camera_enabled(s)) {
        if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) {
            each_camera(s, pc, render_camera_step);
        } else {
            node_cameras(s, [&] { each_camera(s, pc, node_camera_step); });
            // The node's cameras applied lighting for their own views. It is applied once more for
            // the owner of the scene graph the node draws to, so that what follows there is not
            // lit for the node's last camera.
            if (t_tzl_gl_scenegraph *p = s->owner ? drawto_scenegraph(s->owner) : nullptr)
                apply_lighting(p->owner, lighting_reference(s));
        }
        return;
    }
    // Applies to the cameraless route alone: with enabled cameras the phase is tested per camera
    // in node_camera_step.
    if (s->capture_phase) return;
    // A render owner gets the full viewport of its destination. Other owners keep the viewport
    // already set and get their view without a camera.
    if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER)
        set_whole_viewport(s->context_name);
    else
        setup_owner_transformation(s, nullptr);
    s->cameras_drawn = 1;
    if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_NODE && s->state && s->state->capturing)
        tzl_object_method(s->owner, names().notify_capture);
    walk_list(s->clients->draw, draw_client, pc);
    if (s->state) s->state->current_object = nullptr;
    axes_step(s);
}

void video_sources(t_tzl_gl_scenegraph *s)
{
    if (!has_lists(s)) return;
    std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
    s->clients->video.walk([s](void *v) {
        // An automatic source goes straight to output. One that is only implicitly automatic is
        // made so when the owner is a node with `tzl_world` on; elsewhere its implicit flag is
        // cleared, so later frames skip it at once. With both flags off nothing happens.
        if (!tzl_attr_getlong(v, names().automatic)) {
            if (!tzl_attr_getlong(v, names().automatic_implicit)) return;
            if (s->owner_kind != TZL_GL_SCENEGRAPH_OWNER_NODE ||
                !tzl_attr_getlong(s->owner, names().tzl_world)) {
                tzl_attr_setlong(v, names().automatic_implicit, 0);
                return;
            }
            tzl_object_method(v, names().implicit_automatic, as_ptr(1));
        }
        object *b = static_cast<object *>(tzl_object_method(v, names().get_ruv_ob));
        if (!b) return;
        // Playlists are notified, while other objects are sent the message directly.
        if (object_classname(b) == names().playlist_class)
            object_notify(b, names().outputmatrix, nullptr);
        else
            object_method(b, names().outputmatrix);
    });
}

void make_root_camera(t_tzl_gl_scenegraph *s, void *o)
{
    // When the class is missing or the object cannot be made, `root_camera` stays null and the
    // next setup tries again.
    if (!tzl_class_findbyname(names().camera_class)) return;
    atom a;
    atom_setsym(&a, s->context_name);
    void *k = tzl_object_new(names().camera_class, 1L, &a);
    if (!k) return;
    s->root_camera = k;
    // Kept disabled so that it does not count in any_camera_enabled, which would move a scene
    // without cameras onto the camera route.
    tzl_attr_setlong(k, names().enable, 0);
    tzl_attr_setlong(k, names().rootcam, 1);
    tzl_attr_setlong(k, names().locklook, 1);
    tzl_attr_setlong(k, names().tripod, 1);
    for (symbol *attr : {names().lens_angle, names().near_clip, names().far_clip})
        tzl_attr_setfloat(k, attr, tzl_attr_getfloat(o, attr));
    tzl_attr_setlong(k, names().ortho, tzl_attr_getlong(o, names().ortho));
    float v[3];
    // Position and look-at are copied only when all three numbers arrive; otherwise the camera
    // keeps its own values. The copy is made at creation and later changes of the owner are not
    // followed here.
    if (tzl_attr_getfloat_array(o, names().camera, 3, v) == 3)
        tzl_attr_setfloat_array(k, names().position, 3, v);
    if (tzl_attr_getfloat_array(o, names().lookat, 3, v) == 3)
        tzl_attr_setfloat_array(k, names().lookat, 3, v);
    t_ob3d *kr = record_of(k);
    t_ob3d *orec = record_of(o);
    if (kr && kr->own_node && orec) {
        // The up vector goes to the camera's animation node, which then needs an update to take it
        // in.
        tzl_attr_setfloat_array(kr->own_node, names().up, 3, orec->up);
        tzl_object_method(kr->own_node, names().update, nullptr);
    }
}

void register_implicit(t_tzl_gl_scenegraph *s, void *o)
{
    t_ob3d *r = record_of(o);
    // A non-null key marks the scene graph as dealt with, so registration happens once. Hiding
    // stores the empty symbol, which is also non-null, and so ends the question for good.
    if (s->implicit_key || !r || !r->patcher) return;
    if (tzl_attr_getlong(o, names().hide_implicit)) {
        s->implicit_key = names().empty;
        return;
    }
    object *top = jpatcher_get_toppatcher(static_cast<object *>(r->patcher));
    char text[32];
    // The address serves as a name that no other live scene graph has. On a 64-bit system it takes
    // about 18 characters, well within the 32.
    snprintf(text, sizeof text, "%p", static_cast<void *>(s));
    s->implicit_key = gensym(text);
    t_tzl_gl_scenegraph *target = s;
    // The key leads to the scene graph of the owner's world node when one is found, and to this
    // one otherwise.
    if (void *world = tzl_object_method(o, names().getworldnode)) {
        symbol *n = tzl_attr_getsym(world, names().name);
        if (void *q = tzl_gl_scenegraph_getscenegraph(is_empty(n) ? names().empty : n)) target = sg(q);
    }
    implicit_map_store(s->implicit_key, top ? top : static_cast<object *>(r->patcher), target);
}

// The tops of a drawing state's two stacks and its matrix mode, put back when it goes; the
// lighting reference goes back to the state's owner, as after a pop.
struct KeptMatrices {
    tzl_gl_state *state;
    float projection[16], modelview[16];
    symbol *mode;
    explicit KeptMatrices(tzl_gl_state *st) : state(st), mode(st->matrix_mode)
    {
        copy(projection, tzl_gl_state_projection_matrix(state));
        copy(modelview, tzl_gl_state_modelview_matrix(state));
    }
    ~KeptMatrices()
    {
        // The stack tops are looked up anew here, so pushes and pops in between must balance; at
        // another depth the saved values would overwrite the wrong level.
        copy(tzl_gl_state_projection_matrix(state), projection);
        copy(tzl_gl_state_modelview_matrix(state), modelview);
        state->matrix_mode = mode;
        state->lighting = state->owner;
    }
    static void copy(float *to, const float *from)
    {
        if (to && from) memcpy(to, from, 16 * sizeof(float));
    }
    KeptMatrices(const KeptMatrices &) = delete;
    KeptMatrices &operator=(const KeptMatrices &) = delete;
};

}  // namespace

void update_cameras_from_nodes(t_tzl_gl_scenegraph *s)
{
    static symbol *anim = gensym("anim");
    auto update = [](t_tzl_gl_scenegraph *g) {
        // The last argument is 1 for a camera whose `anim` name is empty and 0 for one that names
        // a node.
        for (void *k : g->cameras->items())
            if (t_ob3d *r = record_of(k))
                hooks::update_from_anim_node(r, g, is_empty(tzl_attr_getsym(k, anim)) ? 1 : 0);
    };
    visit_with_nodes(s, update);
}

void sort_cameras(t_tzl_gl_scenegraph *s)
{
    // By layer, then by address: a fixed order of cameras of the same layer.
    s->cameras->insertion_sort([](void *a, void *b) {
        const long la = layer_of(a), lb = layer_of(b);
        return la < lb || (la == lb && a < b);
    });
}

void prepare_cameras(t_tzl_gl_scenegraph *s)
{
    // Disabled cameras get the size too, so one enabled later already has it.
    for (void *k : s->cameras->items())
        if (t_ob3d *r = record_of(k)) ob3d_dest_dim_set(r, s->width, s->height);
    sort_cameras(s);
}

void material_refresh(t_tzl_gl_scenegraph *s)
{
    if (!has_lists(s)) return;
    std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
    void *owner = s->owner;
    s->clients->draw.walk([owner](void *c, void *record) {
        // Clients are refreshed here whatever their layer or enable state. The render pointer is
        // set before the message, so the client rebuilds for the present owner.
        t_ob3d *r = record ? static_cast<t_ob3d *>(record) : record_of(c);
        if (!r || !ob3d_dirty_get(r)) return;
        ob3d_render_ptr_set(r, owner);
        tzl_object_method(c, names().dest_changed);
        ob3d_dirty_set(r, 0);
    });
}

long scenegraph_setup(t_tzl_gl_scenegraph *s, void *o, long *size, long erasing)
{
    report("tzl_gl_scenegraph_setup begin");
    t_ob3d *orec = record_of(o);
    if (orec) {
        if (size) ob3d_dest_dim_set(orec, size[0], size[1]);
        ob3d_render_ptr_set(orec, o);
    }
    if (o) s->owner = o;
    s->owner_kind = owner_kind_of(o);
    bool found = false;
    if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) {
        register_implicit(s, o);
        // Animators and drawables that were waiting join before passes, cameras and lights are
        // looked at, so they count in this frame.
        hooks::waiting_animators_join();
        found = hooks::waiting_drawables_found_context();
        if (!s->root_camera) make_root_camera(s, o);
    }
    // A setup for erasing skips passes, animation and shadow maps, but still sets up the camera
    // and the owner's view.
    if (!erasing && s->owner) tzl_gl_scenegraph_update_passes(s);
    // Without a newly found drawable the dirty mark is left standing, and scenegraph_draw does the
    // refresh.
    if (found && s->materials_dirty && s->owner) {
        material_refresh(s);
        s->materials_dirty = 0;
    }
    void *c = tzl_gl_scenegraph_first_active_camera(s);
    if (c) {
        if (t_ob3d *cr = record_of(c); cr && size) ob3d_dest_dim_set(cr, size[0], size[1]);
        tzl_object_method(c, names().calc_viewport);
    }
    s->current_camera = c;
    report("post cam");
    if (!erasing && s->owner) {
        // Cameras first, then the animators' first round, the owner's node and, if asked for, the
        // second round. Shadow maps come last so that they are captured from this frame's
        // positions.
        update_cameras_from_nodes(s);
        s->animators->walk([](void *a) { tzl_object_method(a, names().update, as_ptr(1)); });
        if (orec) hooks::update_from_anim_node(orec, s, 1);
        if (s->late_animators)
            s->animators->walk([](void *a) { tzl_object_method(a, names().update, as_ptr(2)); });
        s->lights->walk([s](void *l) {
            if (tzl_attr_getlong(l, names().shadows)) tzl_object_method(l, names().capture_shadowmap, s);
        });
    }
    report("post shadows");
    if (orec) {
        orec->apply_transform = 0;
        if (s->state) {
            // The owner's view only gives the lighting matrix; the state's matrices are
            // put back as they were (kept aside rather than pushed, which would allocate
            // two matrices a frame).
            KeptMatrices kept(s->state);
            hooks::setup_transformation(orec, class_flags(o), s->state, c);
            // Must happen inside the block, since leaving it puts the former matrices back.
            tzl_gl_state_set_lighting_matrix(s->state);
        }
        report("scenegraph ob3d_draw_preamble");
        hooks::draw_preamble(orec);
        orec->apply_transform = 1;
    }
    s->current_camera = nullptr;
    return 0;
}

long scenegraph_draw(t_tzl_gl_scenegraph *s, void *o, symbol *name, long *size, long filter, long layer)
{
    if (!o) return TZL_ERR_GENERIC;
    s->owner = o;
    s->owner_kind = owner_kind_of(o);
    // Drawables may have begun waiting since setup, so they are given another chance before the
    // passes.
    if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) hooks::waiting_drawables_found_context();
    if (name) tzl_gl_scenegraph_setctxname(s, name);
    if (size) s->width = size[0], s->height = size[1];
    tzl_gl_scenegraph_set_current(s);
    // Video frames, camera order and materials must be current before the capture pass, and its
    // results before the draw pass, which may show them.
    video_sources(s);
    prepare_cameras(s);
    if (s->materials_dirty) material_refresh(s);
    const PassContext pc{s, filter, layer};
    capture_pass(s, pc);
    draw_pass(s, pc);
    s->materials_dirty = 0;
    tzl_gl_scenegraph_set_current(nullptr);
    return 0;
}

namespace {

// What the two node entries share: owner, name, size and current scene graph.
long node_entry(t_tzl_gl_scenegraph *s, void *node, symbol *name, long *size, bool capture)
{
    if (!s) return TZL_ERR_INVALID_PTR;
    if (!node) return TZL_ERR_GENERIC;
    // These entries are reached while another scene graph may be drawing, so the current one is
    // put back at the end. scenegraph_draw, by contrast, leaves none current.
    void *kept = tzl_gl_scenegraph_get_current();
    s->owner = node;
    // The kind is worked out only while still unknown, whereas scenegraph_draw does so on each
    // call.
    if (s->owner_kind == TZL_GL_SCENEGRAPH_OWNER_OTHER) s->owner_kind = owner_kind_of(node);
    if (name) tzl_gl_scenegraph_setctxname(s, name);
    if (size) s->width = size[0], s->height = size[1];
    tzl_gl_scenegraph_set_current(s);
    const PassContext pc{s, 0, 0};
    // The capture entry leaves video sources to the draw entry, and its cameras are prepared
    // inside node_cameras.
    if (capture) {
        if (s->materials_dirty) material_refresh(s);
        capture_pass(s, pc);
    } else {
        video_sources(s);
        prepare_cameras(s);
        if (s->materials_dirty) material_refresh(s);
        draw_pass(s, pc);
    }
    s->materials_dirty = 0;
    tzl_gl_scenegraph_set_current(kept);
    return 0;
}

}  // namespace

}  // namespace scenegraph_internal

using namespace scenegraph_internal;

extern "C" {

long tzl_gl_scenegraph_capture_clients(void *scenegraph, void *node, symbol *name, long *size)
{
    return node_entry(sg(scenegraph), node, name, size, true);
}

long tzl_gl_scenegraph_draw_clients(void *scenegraph, void *node, symbol *name, long *size)
{
    return node_entry(sg(scenegraph), node, name, size, false);
}

long tzl_gl_scenegraph_setup_rendering(void *scenegraph)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    void *ref = s && s->state ? s->state->lighting : nullptr;
    // Unlike lighting_reference there is no fallback to the scene graph itself: a reference that
    // is not a scene graph, or has no owner, is reported as an error. A null `s` ends in the same
    // branch without being read.
    t_tzl_gl_scenegraph *l = is_scenegraph(ref) ? sg(ref) : nullptr;
    if (!s || !s->owner || !l || !l->owner) {
        object_error(nullptr, "tzl.gl.scenegraph: setup_rendering, invalid owner");
        return TZL_ERR_GENERIC;
    }
    apply_lighting(l->owner, l);
    return 0;
}

}  // extern "C"
