// The light's shadow map: its shadow camera placed and turned from the viewing camera
// and the light, the shadow casters of the scene (and of the enabled nodes in it) drawn
// with the caster shader into the shadow texture, then blurred through two slabs.
#include <GL/gl.h>

#include <cmath>
#include <mutex>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "orvane_gllight_internal.h"
#include "orvane_glscenegraph_hooks.h"
#include "orvane_glscenegraph_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glscenegraph.h"

using namespace light_internal;

namespace light_internal {

// The cast truncates before the comparison: a camera far clip of 250.7 gives 250, 999.9 gives 999
// and 5000 gives 1000. Point and spot lights truncate the shadow range alike, so 12.8 gives 12.
long shadow_far(symbol *type, float shadowrange, double camera_far)
{
    if (type != names().directional) return (long)shadowrange;
    const long far = (long)camera_far;
    return far > 999 ? 1000 : far;
}

float spot_lens_angle(float spot_angle)
{
    // 45 degrees gives 54; 150 gives 180, which is cut to 175. The test reads !(a > 1) so that a
    // NaN angle also ends at 1.
    const float a = spot_angle * 1.2f;
    if (!(a > 1)) return 1;
    return a >= 175 ? 175 : a;
}

void shadow_axes(const float ld[3], float right[3], float up[3])
{
    float u[3] = {0, 1, 0};
    // The cross product of ld with a parallel vector vanishes and could not be normalised, so near
    // the vertical the helper axis changes from y to z.
    if (std::fabs(ld[1]) >= 0.9999f) u[0] = 0, u[1] = 0, u[2] = 1;
    const float r[3] = {ld[1] * u[2] - ld[2] * u[1], ld[2] * u[0] - ld[0] * u[2],
                        ld[0] * u[1] - ld[1] * u[0]};
    tzl_vec3_normalize(right, r);
    const float v[3] = {ld[1] * right[2] - ld[2] * right[1], ld[2] * right[0] - ld[0] * right[2],
                        ld[0] * right[1] - ld[1] * right[0]};
    tzl_vec3_normalize(up, v);
}

void snap_to_texels(float pos[3], const float q[4], double texel)
{
    // The conjugate undoes q as long as q has unit length. In the turned frame x and y run along
    // the map, so cutting them to multiples of texel moves the camera in whole texels and keeps
    // shadow edges from crawling; z, the depth, stays. With a texel of 0.5, 1.3 becomes 1 and -1.3
    // becomes -1, since fmod keeps the sign.
    const float inverse[4] = {-q[0], -q[1], -q[2], q[3]};
    float p[3];
    tzl_quat_rotate_vec3(p, inverse, pos);
    double px = p[0], py = p[1];
    px -= std::fmod(px, texel);
    py -= std::fmod(py, texel);
    p[0] = (float)px, p[1] = (float)py;
    tzl_quat_rotate_vec3(pos, q, p);
}

}  // namespace light_internal

namespace {

using scenegraph_internal::class_flags;
using scenegraph_internal::record_of;

struct ShadowNames {
    symbol *far_clip = gensym("far_clip"), *near_clip = gensym("near_clip"), *ortho_win = gensym("ortho_win"),
           *lens_angle = gensym("lens_angle"), *set_projection = gensym("set_projection"),
           *set_modelview = gensym("set_modelview"), *update_node = gensym("update_node"),
           *position = gensym("position"), *quat = gensym("quat"), *param = gensym("param"),
           *far_clip_distance = gensym("far_clip_distance"), *bind = gensym("bind"),
           *unbind = gensym("unbind"), *drawraw = gensym("drawraw"), *node_class = gensym("tzl_gl_node"),
           *enable = gensym("enable"), *width = gensym("width"), *texture_msg = gensym("tzl_gl_texture"),
           *draw = gensym("draw"), *out_name = gensym("out_name");
};

ShadowNames &shadow_names()
{
    static ShadowNames n;
    return n;
}

// The node registered under node_name wins; a name that is set but not registered falls back to
// the camera's own node. A null camera or one without a record gives null, and world_of then
// yields zeros.
void *camera_node(void *camera)
{
    t_ob3d *r = camera ? record_of(camera) : nullptr;
    if (!r) return nullptr;
    if (r->node_name && r->node_name->name[0])
        if (void *n = tzl_object_findregistered(r->node_name)) return n;
    return r->own_node;
}

void world_of(void *node, symbol *attr, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    if (node) tzl_attr_getfloat_array(node, attr, 3, out);
}

// Places the shadow camera for the scene graph's current viewing camera.
void setup_shadow_camera(t_tzl_gl_light *x, void *scenegraph)
{
    void *cam = x->shadow_camera;
    // The camera of the set-up, else the render object's own view.
    void *viewer = tzl_gl_scenegraph_get_current_camera(scenegraph);
    if (!viewer) viewer = tzl_gl_scenegraph_get_root_camera(scenegraph);
    tzl_gl_state *state = tzl_gl_scenegraph_get_state(scenegraph);
    if (!cam || !viewer) return;
    ShadowNames &n = shadow_names();
    const bool directional = x->type == names().directional, spot = x->type == names().spot;
    const long far = shadow_far(x->type, x->shadowrange, tzl_attr_getfloat(viewer, n.far_clip));
    float cp[3], cd[3], lp[3], ld[3];
    world_of(camera_node(viewer), names().worldpos, cp);
    world_of(camera_node(viewer), names().worlddir, cd);
    node_vector(x, names().worldpos, lp);
    node_vector(x, names().worlddir, ld);
    // shadow_axes and the quaternion below want the direction toward the light, which becomes the
    // camera's z axis, as a GL camera looks down -z.
    for (float &v : ld) v = -v;
    tzl_attr_setfloat(cam, n.near_clip, tzl_attr_getfloat(viewer, n.near_clip));
    tzl_attr_setfloat(cam, n.far_clip, (double)far);
    if (directional) {
        const float box[2] = {2 * x->shadowrange, 2 * x->shadowrange};
        tzl_attr_setfloat_array(cam, n.ortho_win, 2, box);
    } else {
        tzl_attr_setfloat(cam, n.lens_angle, spot ? spot_lens_angle(x->spot_angle) : 120.0);
        // One camera serves all the light types, so the box a directional light may have left in
        // it is set back to zero.
        const float none[2] = {0, 0};
        tzl_attr_setfloat_array(cam, n.ortho_win, 2, none);
    }
    tzl_object_method(cam, n.set_projection, state);
    float right[3], up[3], q[4];
    shadow_axes(ld, right, up);
    tzl_quat_from_axes(q, right, up, ld);
    float pos[3] = {lp[0], lp[1], lp[2]};
    if (directional) {
        // The box is centred 0.6 of the range ahead of the viewer and as much toward the light.
        // With a range of 10, a viewer at the origin facing -z and a light straight above, pos is
        // (0, 6, -6) before snapping. The box is 20 wide, so a map of 1000 texels has a texel of
        // 0.02.
        const float r = 0.6f * x->shadowrange;
        for (int i = 0; i < 3; ++i) pos[i] = cp[i] + r * cd[i] + r * ld[i];
        snap_to_texels(pos, q, 2.0 * x->shadowrange / (double)x->shadow_size[0]);
    }
    tzl_attr_setfloat_array(cam, n.position, 3, pos);
    tzl_attr_setfloat_array(cam, n.quat, 4, q);
    if (void *node = camera_node(cam)) tzl_object_method(node, names().update);
    tzl_object_method(cam, n.set_modelview, state);
    if (state) {
        // The caster shaders use ftransform, which reads GL's own matrices, so the state's
        // matrices are copied there.
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(tzl_gl_state_projection_matrix(state));
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(tzl_gl_state_modelview_matrix(state));
    }
}

// Draws the shadow casters of a scene graph, and of the enabled nodes in it.
void draw_casters(t_tzl_gl_scenegraph *s, tzl_gl_state *state)
{
    if (!s || !s->clients) return;
    ShadowNames &n = shadow_names();
    std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
    s->clients->draw.walk([&](void *c, void *companion) {
        // A node casts nothing itself: its scene graph is walked instead, and a disabled node
        // leaves out what is under it.
        if (tzl_object_classname(c) == n.node_class) {
            if (tzl_attr_getlong(c, n.enable)) {
                symbol *name = tzl_attr_getsym(c, names().name);
                draw_casters(scenegraph_internal::sg(tzl_gl_scenegraph_getscenegraph_if_exists(name)), state);
            }
            return;
        }
        t_ob3d *r = companion ? static_cast<t_ob3d *>(companion) : record_of(c);
        if (!r || !r->lighting_enable || !r->shadow_caster) return;
        if (class_flags(c) & (TZL_OB3D_NO_LIGHTING_MATERIAL | TZL_OB3D_NO_DEPTH)) return;
        // Clients can read this flag while drawraw runs, as instanced_draw in
        // orvane_glmultiple.cpp does to leave out colours and textures. It must fall back to 0, or
        // the next ordinary draw would take the shadow path.
        r->shadow_pass = 1;
        if (state) {
            // The pop can come before drawraw because GL already holds its own copy of the
            // product; the state's stack is back as it was for the next client.
            tzl_gl_state_push_matrix(state);
            tzl_gl_state_mult_matrix(state, r->world_transform);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(tzl_gl_state_modelview_matrix(state));
            tzl_gl_state_pop_matrix(state);
        }
        tzl_object_method(c, n.drawraw);
        r->shadow_pass = 0;
    });
}

void blur(t_tzl_gl_light *x)
{
    if (!(x->shadowblur > 0) || !x->blur[0] || !x->blur[1] || !x->shadow_texture) return;
    ShadowNames &n = shadow_names();
    // A shadowblur of 0.5 makes a step of 0.005 in texture coordinates, so the seven taps reach
    // 0.015 to either side. One slab steps along x, the other along y; two passes of 7 taps stand
    // in for 49.
    const float w = x->shadowblur * 0.01f;
    atom a[3];
    atom_setsym(a, n.width);
    atom_setfloat(a + 1, w);
    atom_setfloat(a + 2, 0);
    tzl_object_method_typed(x->blur[0], n.param, 3, a, nullptr);
    atom_setfloat(a + 1, 0);
    atom_setfloat(a + 2, w);
    tzl_object_method_typed(x->blur[1], n.param, 3, a, nullptr);
    atom in;
    atom_setsym(&in, tzl_object_findregisteredname(x->shadow_texture));
    tzl_object_method_typed(x->blur[0], n.texture_msg, 1, &in, nullptr);
    tzl_object_method(x->blur[0], n.draw);
    symbol *first[1] = {nullptr};
    if (tzl_attr_getsym_array(x->blur[0], n.out_name, 1, first) < 1 || !first[0]) return;
    atom_setsym(&in, first[0]);
    tzl_object_method_typed(x->blur[1], n.texture_msg, 1, &in, nullptr);
    tzl_object_method(x->blur[1], n.draw);
}

}  // namespace

// Returns 0 once the map is drawn, an error when the texture, its registered name, the GL context
// or the capture is missing. The camera is set up before the capture begins, and blur runs after
// end_capture because it reads the finished texture.
extern "C" long tzl_gl_light_capture_shadowmap(t_tzl_gl_light *x, void *scenegraph)
{
    if (!x || !scenegraph || !x->shadow_texture) return TZL_ERR_GENERIC;
    symbol *target = tzl_object_findregisteredname(x->shadow_texture);
    if (!target || !tzl_gl_get_context()) return TZL_ERR_GENERIC;
    auto *s = scenegraph_internal::sg(scenegraph);
    tzl_gl_state *state = tzl_gl_scenegraph_get_state(scenegraph);
    setup_shadow_camera(x, scenegraph);
    scenegraph_hooks::DrawInfo di{};
    if (!scenegraph_hooks::begin_capture(x, &di, target, 1)) return TZL_ERR_GENERIC;
    // Each frame's map starts empty: as far as the range (white) with a clear depth.
    glClearColor(1, 1, 1, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (state) tzl_gl_state_capturing(state, 1);
    if (s && s->clients) {
        const bool directional = x->type == names().directional;
        void *shader = directional ? x->caster_directional : x->caster;
        // The point and spot caster divides the eye distance by this parameter: at 25 with a range
        // of 100 it writes 0.25 and 0.0625. The directional caster writes clip depth and has no
        // such parameter.
        if (shader && !directional) {
            atom a[2];
            atom_setsym(a, shadow_names().far_clip_distance);
            atom_setfloat(a + 1, x->shadowrange);
            tzl_object_method_typed(shader, shadow_names().param, 2, a, nullptr);
        }
        if (shader) tzl_object_method_typed(shader, shadow_names().bind, 0, nullptr, nullptr);
        draw_casters(s, state);
        if (shader) tzl_object_method_typed(shader, shadow_names().unbind, 0, nullptr, nullptr);
    }
    if (state) tzl_gl_state_capturing(state, 0);
    scenegraph_hooks::end_capture(&di, target, 1);
    blur(x);
    return 0;
}
