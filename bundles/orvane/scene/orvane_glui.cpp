// Pointer events and rays in a scene: "do_ui" finds the camera under the pointer, has it
// compute its pick ray, and hands the event to the UI clients of the scene graph and of
// its nodes' scene graphs in UI order; "raytest_closest" finds the drawable whose box a
// ray meets first; the bound calculation gives every drawable that can have one a box.
#include <math.h>

#include "orvane_glscenegraph_hooks.h"
#include "orvane_glui_internal.h"
#include "platform/tazzle/tazzle_ray.h"
#include "ruv/atom.h"

namespace scenegraph_ui {

namespace {

using scenegraph_internal::as_long;
using scenegraph_internal::as_ptr;
using scenegraph_internal::drawto_scenegraph;
using scenegraph_internal::ObjectList;
using scenegraph_internal::record_of;

// The pointer atoms of a destination: x, y, the button state and five modifier flags.
constexpr long kPointerAtoms = 8;

struct UiNames {
    symbol *set_ui_ray, *ui_ray, *do_ob3d_ui, *ui_priority, *filter_ignore, *anim;
};

const UiNames &ui_names()
{
    static const UiNames n = {gensym("set_ui_ray"),
                              gensym("ui_ray"),
                              gensym("do_ob3d_ui"),
                              gensym("ui_priority"),
                              gensym("ob3d_filterclass_ignore"),
                              gensym("anim")};
    return n;
}

// UI order: ascending `ui_priority`, then the higher `layer` first. Clients equal in both
// are put before those already placed, so they come out in the reverse of their order.
void sort_ui(ObjectList &ui)
{
    auto key = [](void *o, long *priority, long *layer) {
        *priority = tzl_attr_getlong(o, ui_names().ui_priority);
        *layer = tzl_attr_getlong(o, names().layer);
    };
    ui.insertion_sort([&](void *a, void *b) {
        long pa, la, pb, lb;
        key(a, &pa, &la);
        key(b, &pb, &lb);
        return pa < pb || (pa == pb && la >= lb);
    });
}

}  // namespace

void send_ui_ray(void *camera, t_tzl_gl_scenegraph *s, long count, atom *pointer)
{
    tzl_object_method(camera, ui_names().set_ui_ray, s, as_ptr(count), pointer);
}

void *ui_camera_for(t_tzl_gl_scenegraph *q, long x, long y)
{
    // A chain longer than this has come back to itself.
    for (int steps = 0; q && q->owner && steps < 256; ++steps) {
        if (void *k = tzl_gl_scenegraph_get_camera_with_coord(q, x, y)) return k;
        if (q->owner_kind == TZL_GL_SCENEGRAPH_OWNER_RENDER) {
            void *k = q->root_camera;
            if (k && tzl_attr_getsym(k, names().drawto) != q->context_name)
                tzl_attr_setsym(k, names().drawto, q->context_name);
            return k;
        }
        q = drawto_scenegraph(q->owner);
    }
    return nullptr;
}

namespace {

// One UI client u of the dispatching scene graph s receives the event with the ray of
// the camera that sees its destination.
void ui_client_step(void *u, t_tzl_gl_scenegraph *s, atom *pointer)
{
    t_tzl_gl_scenegraph *q = drawto_scenegraph(u);
    if (!q || !q->owner) return;
    void *k = ui_camera_for(q, atom_getlong(pointer), atom_getlong(pointer + 1));
    if (!k) return;
    float ray[6] = {};
    tzl_attr_getfloat_array(k, ui_names().ui_ray, 6, ray);
    s->ui_camera = k;
    tzl_object_method(u, ui_names().do_ob3d_ui, ray, pointer);
    s->ui_camera = nullptr;
}

// The UI clients of r, sorted when they need it, each take the event dispatched by s.
void dispatch_ui(t_tzl_gl_scenegraph *r, t_tzl_gl_scenegraph *s, atom *pointer)
{
    scenegraph_internal::ClientLists &cl = *r->clients;
    std::lock_guard<std::recursive_mutex> lock(cl.mutex);
    if (cl.ui_sort_needed && cl.ui.size() > 1) sort_ui(cl.ui);
    cl.ui_sort_needed = 0;
    cl.ui.walk([&](void *u) { ui_client_step(u, s, pointer); });
}

bool eligible(t_ob3d *r)
{
    return r && !(r->class3d && (r->class3d->flags & TZL_OB3D_NO_BOUNDS)) && r->enable &&
           !r->transform_reset && !r->matrixoutput && r->filterclass != ui_names().filter_ignore;
}

// The packed boxes of g's draw clients, taken again when the list or any box changed.
const std::vector<float> &packed_boxes(t_tzl_gl_scenegraph *g)
{
    scenegraph_internal::ClientLists &cl = *g->clients;
    scenegraph_internal::PackedBoxes &p = cl.draw_boxes;
    const uint64_t epoch = tzl_ob3d_aabb_epoch();
    if (p.list_version == cl.draw.version() && p.aabb_epoch == epoch) return p.boxes;
    const std::vector<void *> &records = cl.draw.companions();
    p.boxes.resize(6 * records.size());
    // Lower corner above the upper one: no ray meets it.
    static const float kNone[6] = {1, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < records.size(); ++i) {
        const float *b = records[i] ? static_cast<t_ob3d *>(records[i])->aabb : kNone;
        std::copy(b, b + 6, p.boxes.begin() + (long)(6 * i));
    }
    p.list_version = cl.draw.version();
    p.aabb_epoch = epoch;
    return p.boxes;
}

struct Closest {
    const float *origin, *dir;
    float best = 3.4028235e38f;
    void *hit = nullptr;
    // Nothing the test calls can change the list, so it is read in place. The boxes are
    // swept side by side; a client's own record is read only for a box the ray meets
    // nearer than the best so far.
    void operator()(t_tzl_gl_scenegraph *g)
    {
        const std::vector<void *> &clients = g->clients->draw.items();
        const std::vector<void *> &records = g->clients->draw.companions();
        const float *boxes = packed_boxes(g).data();
        for (size_t i = 0, n = clients.size(); i < n; ++i) {
            float t;
            if (tzl_ray_intersects_box(origin, dir, boxes + 6 * i, &t) && t < best &&
                eligible(static_cast<t_ob3d *>(records[i]))) {
                best = t;
                hit = clients[i];
            }
        }
    }
};

}  // namespace

void *raytest_closest(t_tzl_gl_scenegraph *s, const float *origin, const float *dir)
{
    Closest c{origin, dir};
    walk_locked(s, c);
    return c.hit;
}

void *m_raytest_closest(t_tzl_gl_scenegraph *s, float *ray)
{
    return tzl_gl_scenegraph_raytest_closest(s, ray);
}

void *m_do_ui(t_tzl_gl_scenegraph *s, atom *pointer, void *)
{
    return as_ptr(tzl_gl_scenegraph_do_ui(s, pointer));
}

}  // namespace scenegraph_ui

using namespace scenegraph_ui;

extern "C" {

long tzl_gl_scenegraph_do_ui(void *scenegraph, atom *pointer)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s || !s->clients || !pointer) return TZL_ERR_INVALID_PTR;
    void *k = tzl_gl_scenegraph_get_camera_with_coord(s, atom_getlong(pointer), atom_getlong(pointer + 1));
    if (!k) k = s->root_camera;
    if (!k) return TZL_ERR_GENERIC;
    send_ui_ray(k, s, kPointerAtoms, pointer);
    // The first level of nodes gets its cameras' rays; below it the cameras only follow
    // their animation nodes.
    s->clients->nodes.walk([&](void *node) {
        t_tzl_gl_scenegraph *t = node_scenegraph(node);
        if (!t || t == s) return;
        if (void *c =
                tzl_gl_scenegraph_get_camera_with_coord(t, atom_getlong(pointer), atom_getlong(pointer + 1)))
            send_ui_ray(c, t, kPointerAtoms, pointer);
        t->clients->nodes.walk([](void *below) {
            if (t_tzl_gl_scenegraph *u = node_scenegraph(below))
                scenegraph_internal::update_cameras_from_nodes(u);
        });
    });
    if (!s->clients->ui.empty()) dispatch_ui(s, s, pointer);
    s->clients->nodes.walk([&](void *node) {
        t_tzl_gl_scenegraph *r = node_scenegraph(node);
        if (r && r != s && r->owner && !r->clients->ui.empty()) dispatch_ui(r, s, pointer);
    });
    return 0;
}

void *tzl_gl_scenegraph_raytest_closest(void *scenegraph, const float *ray)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s || !ray) return nullptr;
    const float d[3] = {ray[3] - ray[0], ray[4] - ray[1], ray[5] - ray[2]};
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Both points equal (or not numbers): no direction, nothing is hit.
    if (!(length > 0) || !isfinite(length)) return nullptr;
    const float dir[3] = {d[0] / length, d[1] / length, d[2] / length};
    return raytest_closest(s, ray, dir);
}

long tzl_gl_scenegraph_setboundcalc(void *scenegraph)
{
    t_tzl_gl_scenegraph *s = sg(scenegraph);
    if (!s) return TZL_ERR_INVALID_PTR;
    static symbol *boundcalc = gensym("boundcalc");
    auto turn_on = [](t_tzl_gl_scenegraph *g) {
        g->clients->draw.walk([](void *c, void *companion) {
            t_ob3d *r = static_cast<t_ob3d *>(companion);
            if (r && !(r->class3d && (r->class3d->flags & TZL_OB3D_NO_BOUNDS)) && !r->boundcalc)
                tzl_attr_setlong(c, boundcalc, 1);
        });
    };
    walk_locked(s, turn_on);
    return 0;
}

}  // extern "C"
