// The camera class: its record and defaults, its attributes with their clamps, joining
// the camera list of its destination's scene graph, and the messages the scene graph
// sends it in a pass (viewport, projection, view, erase, adaptation of the capture
// size) and the queries it answers.
#include <GL/gl.h>
#include <stddef.h>

#include <algorithm>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/ob3d/tzl_ob3d_draw.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "orvane_glcamera_internal.h"
#include "orvane_scene_links.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/defer.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace camera_internal {

// The table is built once, on the first call. The initialisers are matched to the fields of Names
// by position alone, so both lists must keep the same order: the fourteenth string, "tzl_gl_node",
// lands in node_class. A string added in the middle of just one list shifts the later names
// without a compile error. The setters compare these symbols by pointer, which works because
// gensym answers the same symbol for the same text.
const Names &names()
{
    static const Names n = {
        gensym(""),         gensym("standard"),    gensym("frustum"),   gensym("normalized"),
        gensym("absolute"), gensym("worldpos"),    gensym("worldquat"), gensym("lookat"),
        gensym("locklook"), gensym("tripod"),      gensym("position"),  gensym("capture"),
        gensym("fsaa"),     gensym("tzl_gl_node"), gensym("is_valid"),  gensym("scalefactor"),
        gensym("drawto"),   gensym("erase_color"), gensym("dim"),
    };
    return n;
}

// Leaves pos and quat untouched when there is no 3D object or no node, so the caller fills in
// defaults first, as tzl_gl_camera_recalc_view does with the origin and the identity turn.
void node_world(t_tzl_gl_camera *x, float *pos, float *quat)
{
    t_ob3d *r = x->ob3d;
    if (!r) return;
    // Brought up to date (only when it changed), then read as it stands.
    ob3d_update_from_anim_node(r, nullptr, 0);
    // A registered node with the name in node_name wins over the camera's own node; an empty name,
    // or one that finds nothing, falls back to own_node.
    void *in_use = r->node_name && r->node_name->name[0] ? tzl_object_findregistered(r->node_name) : nullptr;
    const t_tzl_anim_node *node = tzl_anim_node_cast(in_use ? in_use : r->own_node);
    if (!node) return;
    std::copy(node->worldpos, node->worldpos + 3, pos);
    std::copy(node->worldquat, node->worldquat + 4, quat);
}

// The result serves as a switch: tzl_gl_camera_calc_viewport keeps it in `doubled` and, when it is
// not 0, computes the viewport at twice the size.
long node_fsaa(t_tzl_gl_camera *x)
{
    void *sg = x->ob3d ? ob3d_get_scenegraph(x->ob3d) : nullptr;
    void *node = scene_links::owner_of_kind(sg, TZL_GL_SCENEGRAPH_OWNER_NODE);
    if (!node) return 0;
    return tzl_attr_getlong(node, names().capture) ? tzl_attr_getlong(node, names().fsaa) : 0;
}

}  // namespace camera_internal

using camera_internal::names;

namespace {

t_tzl_class *g_camera_class = nullptr;

using Camera = t_tzl_gl_camera;

using tzl_gl::as_method;

bool is_empty(symbol *s)
{
    return !s || s == names().empty;
}

// Answers the empty symbol rather than null when there is no 3D object or no destination, so the
// result can be compared and looked up directly, even on a camera whose 3D object could not be
// made.
symbol *dest_name(Camera *x)
{
    return x->ob3d && !is_empty(x->ob3d->drawto[0]) ? x->ob3d->drawto[0] : names().empty;
}

t_tzl_gl_mrt_interface *iface(Camera *x)
{
    return static_cast<t_tzl_gl_mrt_interface *>(x->iface);
}

// Only ever raises the flags. They are lowered by tzl_gl_camera_recalc_proj and
// tzl_gl_camera_recalc_view once the matrix is rebuilt, so several writes between two passes cost
// one recalculation.
void mark_dirty(Camera *x, bool projection, bool view)
{
    if (projection) x->proj_dirty = 1;
    if (view) x->view_dirty = 1;
}

// The buffer holds 16 atoms, so n must not exceed 16; the callers here pass 3 and 6. The new array
// belongs to the caller, and may be null.
atomarray *float_list(const float *v, long n)
{
    atom a[16];
    for (long i = 0; i < n; ++i) atom_setfloat(a + i, v[i]);
    return atomarray_new(n, a);
}

// ---- Setters ----

long drawto_set(Camera *x, void *attr, long ac, atom *av)
{
    // A camera with rootcam set keeps its destination: the write is dropped and still answers 0.
    if (x->rootcam || !x->ob3d) return 0;
    symbol *n = ac > 0 && av ? atom_getsym(av) : names().empty;
    if (n == dest_name(x)) return 0;
    // tzl_gl_camera_new makes the interface only after the 3D object, so a null one marks a name
    // set while the camera is still being built.
    const bool constructing = !x->iface;
    // Leaving the old list has to come before the name is stored, because dest_name reads the
    // stored name and would then find the new scene graph instead.
    if (void *old = scene_links::if_exists(dest_name(x))) tzl_gl_scenegraph_remove_camera(old, x);
    atom a;
    atom_setsym(&a, n);
    if (long err = tzl_ob3d_dest_name_set(x, attr, 1, &a)) return err;
    if (x->iface) tzl_attr_setsym(x->iface, names().drawto, n);
    // A new camera joins only a scene graph that is there already.
    void *sg = is_empty(n) ? nullptr : constructing ? scene_links::if_exists(n) : scene_links::lookup(n);
    if (sg) tzl_gl_scenegraph_add_camera(sg, x);
    // Another destination may have another size and so another aspect; the view does not depend on
    // it.
    mark_dirty(x, true, false);
    return 0;
}

long drawto_get(Camera *x, void *, long *ac, atom **av)
{
    symbol *n = dest_name(x);
    return tzl_gl_attr_answer(&n, 1, ac, av);
}

// Sends the animation node a message with the atoms.
void to_node(Camera *x, symbol *msg, long ac, atom *av)
{
    if (void *node = x->ob3d ? x->ob3d->own_node : nullptr) {
        atom rv;
        tzl_object_method_typed(node, msg, ac, av, &rv);
    }
}

// Missing coordinates are stored as 0, but the node gets only as many atoms as were given, at most
// three: "1 2" stores 1 2 0 and sends two atoms, and an empty write stores zeros and sends the
// message with none.
long lookat_set(Camera *x, void *, long ac, atom *av)
{
    atom a[3];
    for (long i = 0; i < 3; ++i) {
        x->lookat[i] = i < ac && av ? (float)atom_getfloat(av + i) : 0.0f;
        atom_setfloat(a + i, x->lookat[i]);
    }
    to_node(x, names().lookat, std::min(std::max(ac, 0L), 3L), a);
    mark_dirty(x, false, true);
    return 0;
}

// Shared by locklook and tripod. The value is reduced to 0 or 1 (5 gives 1, -1 gives 0) and that
// reduced value goes to the animation node under msg. Both can change how the node turns the
// camera, hence the dirty view. A write without a value changes nothing.
long onoff_set(Camera *x, long *field, symbol *msg, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    *field = atom_getlong(av) > 0 ? 1 : 0;
    atom a;
    atom_setlong(&a, *field);
    to_node(x, msg, 1, &a);
    mark_dirty(x, false, true);
    return 0;
}

long locklook_set(Camera *x, void *, long ac, atom *av)
{
    return onoff_set(x, &x->locklook, names().locklook, ac, av);
}

long tripod_set(Camera *x, void *, long ac, atom *av)
{
    return onoff_set(x, &x->tripod, names().tripod, ac, av);
}

// A projection value: stored clamped to lo..hi, the projection marked dirty.
long clamped_float_set(Camera *x, float *field, float lo, float hi, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    *field = std::clamp((float)atom_getfloat(av), lo, hi);
    mark_dirty(x, true, false);
    return 0;
}

// Just under the largest float, so the clip distances are in effect only kept from going below 0.
constexpr float kUnbounded = 3.4e38f;

long lens_angle_set(Camera *x, void *, long ac, atom *av)
{
    return clamped_float_set(x, &x->lens_angle, 0, 180, ac, av);
}

long near_clip_set(Camera *x, void *, long ac, atom *av)
{
    return clamped_float_set(x, &x->near_clip, 0, kUnbounded, ac, av);
}

long far_clip_set(Camera *x, void *, long ac, atom *av)
{
    return clamped_float_set(x, &x->far_clip, 0, kUnbounded, ac, av);
}

// Corners are refreshed only as part of a projection rebuild, so the viewport and then the
// projection are brought up to date first. Index 4 is the right top corner of the far plane, in
// the camera's own space: with the default lens of 45, clips 0.1 and 100 and aspect 1 it is about
// 41.4 41.4 -100.
long far_corner_get(Camera *x, void *, long *ac, atom **av)
{
    tzl_gl_camera_calc_viewport(x);
    tzl_gl_camera_recalc_proj(x);
    return tzl_gl_attr_answer(x->corners[4], 3, ac, av);
}

// Stands in the attribute table as the setter of the computed values: a write is accepted with 0
// and changes nothing.
long readonly_set(Camera *, void *, long, atom *)
{
    return 0;
}

// An unknown name, or no value, selects "standard". The projection is marked dirty only when the
// mode really changes.
long projection_mode_set(Camera *x, void *, long ac, atom *av)
{
    symbol *m = ac > 0 && av ? atom_getsym(av) : names().standard;
    if (m != names().frustum) m = names().standard;
    if (m != x->projection_mode) mark_dirty(x, true, false);
    x->projection_mode = m;
    return 0;
}

// Fewer than six values overwrite just the first ones, in the order left, right, bottom, top,
// near, far. They last only if projection_mode is "frustum" by the next recalculation: in standard
// mode tzl_gl_camera_recalc_proj writes the planes it derived from the lens over them.
long frustum_set(Camera *x, void *, long ac, atom *av)
{
    for (long i = 0; i < std::min(ac, 6L) && av; ++i) x->frustum[i] = (float)atom_getfloat(av + i);
    mark_dirty(x, true, false);
    return 0;
}

// 0 is perspective, 1 an orthographic box sized by the lens angle, 2 one of fixed height.
// Out-of-range values go to the nearest of these: -4 gives 0, 7 gives 2.
long ortho_set(Camera *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const long v = atom_getlong(av);
    x->ortho = v <= 0 ? 0 : v > 1 ? 2 : 1;
    mark_dirty(x, true, false);
    return 0;
}

// The origin may be negative, the width and height may not. Values not given keep their old state.
long viewport_set(Camera *x, void *, long ac, atom *av)
{
    for (long i = 0; i < std::min(ac, 4L) && av; ++i) {
        const float v = (float)atom_getfloat(av + i);
        x->viewport[i] = i < 2 ? v : std::max(v, 0.0f);
    }
    // The new numbers are taken to be in the units of the current vp_mode, so a conversion still
    // waiting from an earlier mode change must not be applied to them.
    x->convert_pending = 0;
    mark_dirty(x, true, false);
    return 0;
}

// Converting the viewport needs the target size, so it is put off to tzl_gl_camera_calc_viewport.
// The flag is toggled rather than set: going from normalized to absolute and back before that call
// leaves the numbers in their first units, with nothing to convert. Any other symbol is ignored.
long vp_mode_set(Camera *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    symbol *m = atom_getsym(av);
    if (m != names().absolute && m != names().normalized) return 0;
    if (m != x->vp_mode) {
        x->vp_mode = m;
        x->convert_pending = !x->convert_pending;
    }
    return 0;
}

// Answers the width and height from the last viewport calculation, without starting a new one.
long vp_dim_get(Camera *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(x->viewport_pix + 2, 2, ac, av);
}

// The erase colour, kept by the render-target interface's first texture.
const float *erase_colour(Camera *x)
{
    static const float none[4] = {0, 0, 0, 1};
    const t_tzl_gl_mrt_interface *i = iface(x);
    const tzl_gl_texture *t = i ? i->capture_textures[0] : nullptr;
    return t ? t->erase_color : none;
}

long erase_color_get(Camera *x, void *, long *ac, atom **av)
{
    return tzl_gl_attr_answer(erase_colour(x), 4, ac, av);
}

// With a value, erasing is switched on and missing components come from opaque black: "1 0" gives
// 1 0 0 1. Without one, erasing is switched off and the interface is handed the erase colour of
// the renderer that owns the root scene graph, if there is one.
long erase_color_set(Camera *x, void *, long ac, atom *av)
{
    if (!x->iface) return 0;
    if (ac > 0 && av) {
        float c[4] = {0, 0, 0, 1};
        for (long i = 0; i < std::min(ac, 4L); ++i) c[i] = (float)atom_getfloat(av + i);
        x->erase_on = 1;
        return tzl_attr_setfloat_array(x->iface, names().erase_color, 4, c);
    }
    x->erase_on = 0;
    void *sg = x->ob3d ? ob3d_get_scenegraph(x->ob3d) : nullptr;
    void *render = scene_links::owner_of_kind(scene_links::root(sg), TZL_GL_SCENEGRAPH_OWNER_RENDER);
    if (render) {
        const float *c = static_cast<t_tzl_gl_render *>(render)->erase_color;
        tzl_attr_setfloat_array(x->iface, names().erase_color, 4, c);
    }
    return 0;
}

// The product is not cached in the record; it is formed on each read, after both factors have been
// brought up to date.
long viewproj_get(Camera *x, void *, long *ac, atom **av)
{
    camera_update_matrices(x);
    float m[16];
    tzl_mat4_mult(m, x->proj_matrix, x->view_matrix);
    return tzl_gl_attr_answer(m, 16, ac, av);
}

long ctxname_get(Camera *x, void *, long *ac, atom **av)
{
    return drawto_get(x, nullptr, ac, av);
}

// ---- The 3D-object attributes whose writes move the view ----

long position_set(Camera *x, void *attr, long ac, atom *av)
{
    const long err = tzl_ob3d_transform_attr_set(x, attr, ac, av);
    mark_dirty(x, false, true);
    return err;
}

long rotatexyz_set(Camera *x, void *attr, long ac, atom *av)
{
    const long err = tzl_ob3d_rotatexyz_set(x, attr, ac, av);
    mark_dirty(x, false, true);
    return err;
}

// The offset in the attribute table for `enable` counts from t_ob3d, not from the camera's record,
// so the 3D object's own getter reads it.
long enable_get(Camera *x, void *attr, long *ac, atom **av)
{
    return tzl_ob3d_attr_offset_get(x, attr, ac, av);
}

long enable_set(Camera *x, void *attr, long ac, atom *av)
{
    const long err = tzl_ob3d_enable_set(x, attr, ac, av);
    mark_dirty(x, true, true);
    return err;
}

}  // namespace

// ---- Messages ----

namespace {

void *m_nothing(Camera *)
{
    return nullptr;
}

// The factor is multiplied into the erase and capture sizes and divides the capture size in
// target_size, so one that is not positive is replaced by 1. Without a context view the old factor
// stays.
void *m_dest_changed(Camera *x)
{
    if (void *view = tzl_ob3d_get_contextview(x)) {
        const float f = static_cast<tzl_gl_context_view *>(view)->scalefactor;
        x->scalefactor = f > 0 ? f : 1.0f;
    }
    mark_dirty(x, true, true);
    return nullptr;
}

// The viewport is not recomputed here; a change in its pixels arrives through proj_dirty, which
// tzl_gl_camera_calc_viewport sets. Without a state the matrix is still refreshed, just not
// loaded.
void *m_set_projection(Camera *x, tzl_gl_state *state)
{
    tzl_gl_camera_recalc_proj(x);
    if (state) {
        // The mode picks the stack that the next load writes to, so it has to come first.
        tzl_gl_state_matrix_mode(state, ps_tzl_gl_scenegraph_projection);
        tzl_gl_state_load_matrix(state, x->proj_matrix);
    }
    return nullptr;
}

void *m_set_modelview(Camera *x, tzl_gl_state *state)
{
    tzl_gl_camera_recalc_view(x);
    if (state) {
        tzl_gl_state_matrix_mode(state, ps_tzl_gl_scenegraph_modelview);
        tzl_gl_state_load_matrix(state, x->view_matrix);
    }
    return nullptr;
}

// Message handlers answer a pointer, so the numeric result travels cast to one; the other handlers
// that forward to a tzl_gl_camera function do the same.
void *m_calc_viewport(Camera *x)
{
    return (void *)tzl_gl_camera_calc_viewport(x);
}

void *m_set_viewport(Camera *x)
{
    tzl_gl_camera_calc_viewport(x);
    const long *v = x->viewport_pix;
    if (auto *view = static_cast<tzl_gl_context_view *>(tzl_ob3d_get_contextview(x)))
        tzl_gl_context_view_set_viewport(view, v[0], v[1], v[2], v[3]);
    else
        object_error(nullptr, "tzl.gl.camera: error retrieving context view");
    // GL calls need a current context. The mask is set even when the context view was not found,
    // and as glClear obeys the colour mask, it also limits a following do_erase.
    if (tzl_gl_get_context())
        glColorMask(x->colormask[0] ? GL_TRUE : GL_FALSE, x->colormask[1] ? GL_TRUE : GL_FALSE,
                    x->colormask[2] ? GL_TRUE : GL_FALSE, x->colormask[3] ? GL_TRUE : GL_FALSE);
    return nullptr;
}

void *m_within_viewport(Camera *x, long px, long py)
{
    return (void *)tzl_gl_camera_within_viewport(x, px, py);
}

void *m_set_ui_ray(Camera *x, void *scenegraph, long ac, atom *av)
{
    return (void *)tzl_gl_camera_set_ui_ray(x, scenegraph, ac, av);
}

void *m_do_erase(Camera *x)
{
    return (void *)tzl_gl_camera_do_erase(x);
}

void *m_register(Camera *x, symbol *name)
{
    return tzl_object_register(x, name);
}

void *m_calcpickray(Camera *x, long px, long py, float *ray)
{
    return (void *)tzl_gl_camera_calcpickray(x, px, py, ray);
}

// Answers six floats in rv, the start of the ray and then its end. A missing second coordinate
// counts as 0.
void *m_getviewportray(Camera *x, symbol *, long ac, atom *av, atom *rv)
{
    if (ac < 1 || !av || !rv) return (void *)TZL_OB3D_ERR_GENERIC;
    const long px = atom_getlong(av), py = ac > 1 ? atom_getlong(av + 1) : 0;
    tzl_gl_camera_calc_viewport(x);
    const long *v = x->viewport_pix;
    // The far edges count as inside here: with the viewport 0 0 320 240 a px of 320 still gets a
    // ray and 321 does not. A point outside is no error; it answers a cleared atom and 0.
    if (px < v[0] || px > v[0] + v[2] || py < v[1] || py > v[1] + v[3]) {
        *rv = atom{};
        return nullptr;
    }
    float ray[6];
    tzl_gl_camera_calcpickray(x, px, py, ray);
    if (atomarray *a = float_list(ray, 6))
        atom_setobj(rv, a);
    else
        return (void *)TZL_OB3D_ERR_OUT_OF_MEM;
    return nullptr;
}

void *m_try_adapt(Camera *x)
{
    return (void *)tzl_gl_camera_try_adapt(x);
}

// The index is clamped, so -3 answers corner 0 and 12 corner 7. Corners 0 to 3 lie on the near
// plane and 4 to 7 on the far one, each going right top, left top, left bottom, right bottom.
void *m_getfrustumcorner(Camera *x, symbol *, long ac, atom *av, atom *rv)
{
    if (ac < 1 || !av || !rv) return (void *)TZL_OB3D_ERR_GENERIC;
    const long i = std::clamp(atom_getlong(av), 0L, 7L);
    tzl_gl_camera_calc_viewport(x);
    tzl_gl_camera_recalc_proj(x);
    if (atomarray *a = float_list(x->corners[i], 3))
        atom_setobj(rv, a);
    else
        return (void *)TZL_OB3D_ERR_OUT_OF_MEM;
    return nullptr;
}

void *m_world_to_screen(Camera *x, const float *world, float *screen)
{
    return (void *)tzl_gl_camera_world_to_screen(x, world, screen);
}

void *m_screen_to_world(Camera *x, const float *screen, float *world)
{
    return (void *)tzl_gl_camera_screen_to_world(x, screen, world);
}

// The capture size follows the root destination, changed later on the main thread.
void setdim_defered(Camera *x, symbol *, long ac, atom *av)
{
    if (x->iface && ac >= 2 && av) {
        tzl_object_method_typed(x->iface, names().dim, 2, av, nullptr);
        tzl_object_notify(x, names().dim, nullptr);
    }
    // Cleared even when nothing was resized; left at 1, it would make tzl_gl_camera_try_adapt turn
    // away every later request.
    x->adapt_pending = 0;
}

constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
constexpr long kReadOnly = kUser | TZL_ATTR_READONLY;
constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;

#define CAM_OFF(field) ((long)offsetof(t_tzl_gl_camera, field))
// Counts from the start of t_ob3d, so it fits only entries whose getter and setter go through the
// 3D object.
#define OB3D_OFF(field) ((long)offsetof(t_ob3d, field))

// An entry gives name, type, flags, getter, setter, offset and, for lists, the number of values.
// Entries with a computing getter carry offset 0, as no field backs them. The recalculations skip
// work unless something is marked dirty or has visibly moved, so a lens setter without mark_dirty
// would leave the old matrix in use.
void add_attributes(t_tzl_class *c)
{
    const auto m = [](auto fn) { return as_method(fn); };
    const method ro = m(readonly_set);
    const tzl_gl_attr_entry attrs[] = {
        {"drawto", "symbol", kUser, m(drawto_get), m(drawto_set), 0},
        {"lookat", "float32", kUser, nullptr, m(lookat_set), CAM_OFF(lookat), 3},
        {"locklook", "long", kUser, nullptr, m(locklook_set), CAM_OFF(locklook)},
        {"tripod", "long", kUser, nullptr, m(tripod_set), CAM_OFF(tripod)},
        {"lens_angle", "float32", kUser, nullptr, m(lens_angle_set), CAM_OFF(lens_angle)},
        {"near_clip", "float32", kUser, nullptr, m(near_clip_set), CAM_OFF(near_clip)},
        {"far_clip", "float32", kUser, nullptr, m(far_clip_set), CAM_OFF(far_clip)},
        {"far_corner", "float32", kReadOnly, m(far_corner_get), ro, 0, 3},
        {"projection_mode", "symbol", kUser, nullptr, m(projection_mode_set), CAM_OFF(projection_mode)},
        {"frustum", "float32", kUser, nullptr, m(frustum_set), CAM_OFF(frustum), 6},
        {"colormask", "long", kUser, nullptr, nullptr, CAM_OFF(colormask), 4},
        {"ortho", "long", kUser, nullptr, m(ortho_set), CAM_OFF(ortho)},
        {"viewport", "float32", kUser, nullptr, m(viewport_set), CAM_OFF(viewport), 4},
        {"viewport_pix", "long", kReadOnly, nullptr, ro, CAM_OFF(viewport_pix), 4},
        {"vp_mode", "symbol", kUser, nullptr, m(vp_mode_set), CAM_OFF(vp_mode)},
        {"vp_dim", "long", kReadOnly, m(vp_dim_get), ro, 0, 2},
        {"aspect", "float32", kReadOnly, nullptr, ro, CAM_OFF(aspect)},
        {"erase_color", "float32", kUser, m(erase_color_get), m(erase_color_set), 0, 4},
        // The matrices are read at once on the caller's thread.
        {"proj_matrix", "float32", TZL_ATTR_READONLY, nullptr, ro, CAM_OFF(proj_matrix), 16},
        {"view_matrix", "float32", TZL_ATTR_READONLY, nullptr, ro, CAM_OFF(view_matrix), 16},
        {"viewproj_matrix", "float32", TZL_ATTR_READONLY, m(viewproj_get), ro, 0, 16},
        {"ctxname", "symbol", kHidden | TZL_ATTR_READONLY, m(ctxname_get), ro, 0},
        {"ortho_win", "float32", kHidden, nullptr, nullptr, CAM_OFF(ortho_win), 2},
        {"rootcam", "long", kHidden, nullptr, nullptr, CAM_OFF(rootcam)},
        {"ui_ray", "float32", kHidden, nullptr, nullptr, CAM_OFF(ui_ray), 6},
        // The 3D-object attributes whose writes move the view or the projection.
        {"position", "float32", kUser, m(tzl_ob3d_transform_attr_get), m(position_set), 0, 3},
        {"rotate", "float32", kUser, m(tzl_ob3d_transform_attr_get), m(position_set), 0, 4},
        {"rotatexyz", "float32", kUser, m(tzl_ob3d_transform_attr_get), m(rotatexyz_set), 0, 3},
        {"enable", "long", kUser, m(enable_get), m(enable_set), OB3D_OFF(enable)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
}

void add_methods(t_tzl_class *c)
{
    const auto m = [](auto fn) { return as_method(fn); };
    const tzl_gl_method_entry priv[] = {
        {m(m_nothing), "ob3d_draw"},           {m(m_nothing), "dest_closing"},
        {m(m_dest_changed), "dest_changed"},   {m(m_set_projection), "set_projection"},
        {m(m_set_modelview), "set_modelview"}, {m(m_calc_viewport), "calc_viewport"},
        {m(m_set_viewport), "set_viewport"},   {m(m_within_viewport), "within_viewport"},
        {m(m_set_ui_ray), "set_ui_ray"},       {m(m_do_erase), "do_erase"},
        {m(m_register), "register"},           {m(m_calcpickray), "calcpickray"},
    };
    tzl_gl_add_methods(c, priv, TZL_METHOD_PRIVATE);
    // Asked from code and from the patcher alike.
    tzl_class_addmethod(c, m(m_getviewportray), "getviewportray", (long)TZL_METHOD_TYPED_ANSWER, 0L);
    tzl_class_addmethod(c, m(m_try_adapt), "try_adapt", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_class_addmethod(c, m(m_getfrustumcorner), "getfrustumcorner", (long)TZL_METHOD_TYPED_ANSWER, 0L);
    const tzl_gl_method_entry conversions[] = {
        {m(m_world_to_screen), "world_to_screen"},
        {m(m_screen_to_world), "screen_to_world"},
    };
    tzl_gl_add_methods(c, conversions, TZL_METHOD_PRIVATE);
}

// Runs before the 3D object and the interface exist, so it touches only the camera's own record.
void write_defaults(Camera *x)
{
    x->lens_angle = 45;
    x->near_clip = 0.1f;
    x->far_clip = 100;
    x->aspect = 1;
    tzl_gl_camera_save_frustum(x, -0.05f, 0.05f, -0.05f, 0.05f, 0.1f, 100);
    x->projection_mode = names().standard;
    std::fill(x->colormask, x->colormask + 4, 1L);
    // Holds until the first tzl_gl_camera_calc_viewport replaces it with pixels of the real
    // target.
    const long pix[4] = {0, 0, 320, 240};
    std::copy(pix, pix + 4, x->viewport_pix);
    const float vp[4] = {0, 0, 1, 1};
    std::copy(vp, vp + 4, x->viewport);
    x->vp_mode = names().normalized;
    // The matrices can be read as attributes before any pass has computed them, so they start as
    // identity.
    tzl_mat4_identity(x->proj_matrix);
    tzl_mat4_identity(x->view_matrix);
    // Matches the start position that tzl_gl_camera_new sets and, with w in slot 3, an unturned
    // camera. The first view is still computed, because the new camera is marked dirty.
    x->last_position[2] = 2;
    x->last_quat[3] = 1;
    x->scalefactor = 1;
    // Reads the frustum saved above, so it has to follow it: near corners at 0.05 scale by 100 /
    // 0.1 = 1000 to far corners at 50.
    tzl_gl_camera_recalc_corners(x);
}

// Made by the engine from atoms: the destination name first.
void *new_from_atoms(long ac, atom *av)
{
    symbol *dest = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : gensym("");
    return tzl_gl_camera_new(dest);
}

}  // namespace

extern "C" {

// Can be called again: once the class is registered it answers 0 at once. The global is set last,
// so after a failure it stays null, tzl_gl_camera_new answers null and a later call tries again.
long tzl_gl_camera_init(void)
{
    if (g_camera_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_camera", as_method(new_from_atoms), as_method(tzl_gl_camera_free),
                                   (long)sizeof(Camera), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_OB3D_ERR_GENERIC;
    // Comes before add_attributes, which gives the class the camera's versions of position,
    // rotate, rotatexyz, enable and drawto, with setters that mark the matrices dirty.
    tzl_ob3d_setup(c, CAM_OFF(ob3d), TZL_GL_CAMERA_OB3D_FLAGS);
    // Imposed attributes stay in the camera's record for the drawables it draws.
    tzl_ob3d_attr_propagate_init(c, as_method(tzl_gl_propagate_restore_setattr_ob3d),
                                 as_method(tzl_gl_propagate_restore_setattr_array_ob3d));
    add_attributes(c);
    add_methods(c);
    if (t_tzl_class *i = tzl_class_findbyname(gensym("tzl_gl_mrt_interface")))
        tzl_class_addinterface(c, i, CAM_OFF(iface), 0);
    if (tzl_class_register(c)) return TZL_OB3D_ERR_GENERIC;
    g_camera_class = c;
    return 0;
}

// Needs a successful tzl_gl_camera_init first. The order matters: defaults, then the 3D object,
// then the render-target interface, whose absence tells drawto_set that the camera is under
// construction.
t_tzl_gl_camera *tzl_gl_camera_new(symbol *dest)
{
    if (!g_camera_class) return nullptr;
    auto *x = static_cast<Camera *>(tzl_object_alloc(g_camera_class));
    if (!x) return nullptr;
    write_defaults(x);
    symbol *name = dest ? dest : names().empty;
    tzl_ob3d_new(x, name);
    if (!x->ob3d) {
        object_error(nullptr, "tzl.gl.camera: out of memory");
        tzl_object_free(x);
        return nullptr;
    }
    x->iface = tzl_gl_mrt_interface_new(x, name);
    mark_dirty(x, true, true);
    const float position[3] = {0, 0, 2};
    // Set through the attribute rather than the field, so that position_set passes it on to the 3D
    // object. An unturned camera looks down -z, which puts the world origin 2 units in front of
    // it.
    tzl_attr_setfloat_array(x, names().position, 3, position);
    return x;
}

void tzl_gl_camera_free(t_tzl_gl_camera *x)
{
    if (!x) return;
    // The camera leaves the scene graph's list first, while its name can still be read from the 3D
    // object; otherwise the list would keep a pointer to freed memory.
    if (void *sg = scene_links::if_exists(dest_name(x))) tzl_gl_scenegraph_remove_camera(sg, x);
    if (x->iface) tzl_object_free(x->iface);
    x->iface = nullptr;
    tzl_ob3d_free(x);
}

// Does nothing unless erase_color has been given a value and a GL context is current. It uses the
// viewport as last computed, so the viewport has to be calculated earlier in the pass.
long tzl_gl_camera_do_erase(t_tzl_gl_camera *x)
{
    if (!x || !x->erase_on || !tzl_gl_get_context()) return 0;
    const long *v = x->viewport_pix;
    const float f = x->scalefactor;
    // glClear ignores the GL viewport but obeys the scissor box, which is what confines the erase
    // to this camera's part. With a scale factor of 2 the viewport 0 0 320 240 clears 640 by 480
    // pixels.
    glEnable(GL_SCISSOR_TEST);
    glScissor((GLint)((float)v[0] * f), (GLint)((float)v[1] * f), (GLsizei)((float)v[2] * f),
              (GLsizei)((float)v[3] * f));
    const float *c = erase_colour(x);
    glClearColor(c[0], c[1], c[2], c[3]);
    void *dest = tzl_object_findregistered(dest_name(x));
    if (dest && tzl_object_method(dest, names().is_valid)) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    tzl_gl_report_error("clearing camera context view");
    // Left on, the scissor box would also cut off whatever is drawn afterwards outside this
    // viewport.
    glDisable(GL_SCISSOR_TEST);
    return 0;
}

long tzl_gl_camera_try_adapt(t_tzl_gl_camera *x)
{
    // One resize at a time: while one is waiting, further calls return at once, and the size is
    // read afresh by the first call after setdim_defered has run.
    if (!x || !x->iface || !iface(x)->adapt || x->adapt_pending) return 0;
    long size[2] = {0, 0};
    if (!scene_links::root_destination_size(scene_links::if_exists(dest_name(x)), size, size + 1)) return 0;
    x->adapt_pending = 1;
    atom dim[2];
    // The root size is scaled up to real pixels: 640 by 480 with a factor of 2 asks for a capture
    // of 1280 by 960. target_size divides by the same factor again for the viewport.
    atom_setlong(dim, (long)((float)size[0] * x->scalefactor));
    atom_setlong(dim + 1, (long)((float)size[1] * x->scalefactor));
    defer_low(x, as_method(setdim_defered), names().dim, 2, dim);
    return 0;
}

}  // extern "C"
