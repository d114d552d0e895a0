// The drawing preamble: a drawable's attributes turned into GL state before its own
// geometry is drawn (polygon, depth, fog, colour and blending, textures, transformation,
// bounds, lighting, shader or material), each attribute taken from the camera or node
// that imposes it when its override word says so.
#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/entry/tzl_glinit.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "orvane_ob3d_draw_internal.h"
#include "orvane_ob3d_scene.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_ob3d_draw.h"

// Texture binding by name, where the bundle's utility layer has it.
extern "C" long tzl_gl_dobindtexture(void *ob3d, symbol *name, long unit) __attribute__((weak));

using ob3d_draw::Override;
using ob3d_draw::record_of;

namespace {

bool is_empty(symbol *s)
{
    return !s || s == OB3D_SYM("");
}

// Indexes into the record's `inherit` array. A non-zero entry makes its step return before any GL
// call, so the state left by whatever drew before stays in force. kMaterial covers the whole
// lighting step, and kAll ends the preamble right after its first check. The values are array
// positions, so reordering them changes which step an entry switches off.
enum Inherit { kPoly, kDepth, kFog, kColor, kTexture, kMaterial, kTransform, kAll };

// Set while a preamble runs whose caller found a context current: its checks need not
// ask again.
bool g_context_current = false;

// Whether the last check found no error: a check with no GL call since one that found
// none would find none either, and is skipped.
bool g_checked_clean = false;

// The checks of a run of steps that make GL calls only are held back while the run is
// made: counted, and made as one after it (see gl_only_steps).
struct HeldChecks {
    // While set, report() only counts and leaves the label, the found mark and g_checked_clean as
    // they were.
    bool holding = false;
    long held = 0;
    const char *last_label = nullptr;  // of the last check made
    // Sticky: report() only ever turns it on, so whoever wants the result of one run of steps
    // clears it first.
    bool found = false;                // a check made found an error
};
HeldChecks g_checks;

// Checks GL for an error and posts it under the label. Each real check also sets g_checked_clean,
// which report_unless_clean() and the result of draw_preamble() rely on.
void report(const char *label)
{
    if (g_checks.holding) {
        ++g_checks.held;
        return;
    }
    const long code = g_context_current ? tzl_gl_report_error_current(label) : tzl_gl_report_error(label);
    g_checks.last_label = label;
    g_checks.found = g_checks.found || code != 0;
    g_checked_clean = code == 0;
}

// The error the next check would find, not posted.
long take_error()
{
    // With no context current there is no GL error to ask for, so the answer is 0, the same as for
    // no error.
    return g_context_current || tzl_gl_get_context() ? tzl_gl_take_error_current() : 0;
}

// Valid only where no GL call was made since the last check. After a GL call use report(), or the
// new error stays hidden behind the old clean result.
void report_unless_clean(const char *label)
{
    if (!g_checked_clean) report(label);
}

void enable(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// 1 gives lines and 2 gives points; any other value, negative ones included, falls back to filled
// polygons.
GLenum poly_mode(long v)
{
    return v == 1 ? GL_LINE : v == 2 ? GL_POINT : GL_FILL;
}

// The material record a registered material with `override` on imposes, else none.
const t_ob3d *material_override(const t_ob3d *r)
{
    if (is_empty(r->material)) return nullptr;
    // The name may be registered to an object of another class, so the class is tested before the
    // `override` attribute is read. Failing any test returns null, and the callers then use the
    // drawable's own record.
    void *m = tzl_object_findregistered(r->material);
    if (!m || tzl_object_classname(m) != OB3D_SYM("tzl_gl_material") ||
        !tzl_attr_getlong(m, OB3D_SYM("override")))
        return nullptr;
    return record_of(m);
}

void preamble_polygon(const t_ob3d *r, long flags, const Override &o)
{
    // Skipping leaves polygon mode, culling, sizes and smoothing as the previous drawable set
    // them; nothing is reset to defaults.
    if (r->inherit[kPoly] || (flags & TZL_OB3D_NO_POLY)) return;
    const t_ob3d *p = o.pick(r, TZL_OVERRIDE_POLY_MODE);
    glPolygonMode(GL_FRONT, poly_mode(p->poly_mode[0]));
    glPolygonMode(GL_BACK, poly_mode(p->poly_mode[1]));
    report("ob3d_draw_preamble poly_mode");
    const long cull = o.pick(r, TZL_OVERRIDE_CULL_FACE)->cull_face;
    // 1 hides back faces and 2 hides front faces. Any other value turns culling off, so the state
    // never carries over from an earlier drawable.
    if (cull == 1 || cull == 2) {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == 1 ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    report("ob3d_draw_preamble cull_face");
    // GL rejects a size or width of zero or less with an error and keeps the old one, hence the
    // lower limit, which both share.
    glPointSize(std::max(o.pick(r, TZL_OVERRIDE_POINT_SIZE)->point_size, TZL_GL_MIN_POINT_SIZE));
    glLineWidth(std::max(o.pick(r, TZL_OVERRIDE_LINE_WIDTH)->line_width, TZL_GL_MIN_POINT_SIZE));
    report("ob3d_draw_preamble point+line");
    // Classes with this flag have had their polygon mode, culling and sizes set by now; only the
    // smoothing state is left alone.
    if (flags & TZL_OB3D_NO_ANTIALIAS) return;
    const bool smooth = o.pick(r, TZL_OVERRIDE_ANTIALIAS)->antialias != 0;
    if (smooth) {
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    }
    enable(GL_POINT_SMOOTH, smooth);
    enable(GL_LINE_SMOOTH, smooth);
    report("ob3d_draw_preamble antialias");
}

void preamble_depth(const t_ob3d *r, long flags, const Override &o)
{
    if ((flags & TZL_OB3D_NO_DEPTH) || r->inherit[kDepth]) return;
    enable(GL_DEPTH_TEST, o.pick(r, TZL_OVERRIDE_DEPTH_ENABLE)->depth_enable != 0);
    glDepthMask(o.pick(r, TZL_OVERRIDE_DEPTH_WRITE)->depth_write ? GL_TRUE : GL_FALSE);
    report("ob3d_draw_preamble depth");
    // The clear comes after glDepthMask, which governs glClear too: with depth_write off the depth
    // buffer keeps its contents. When gl_only_steps() runs the steps a second time the clear is
    // repeated, which changes nothing as no geometry is drawn in between.
    if (o.pick(r, TZL_OVERRIDE_DEPTH_CLEAR)->depth_clear) {
        glClear(GL_DEPTH_BUFFER_BIT);
        report("ob3d_draw_preamble depth_clear");
    }
}

void preamble_fog(const t_ob3d *r, long flags, const Override &o, const t_ob3d *m)
{
    if ((flags & TZL_OB3D_NO_FOG) || r->inherit[kFog]) return;
    // Whether there is fog is read from the drawable's own record alone; a material or an override
    // source changes only the fog's values.
    if (r->fog) {
        glEnable(GL_FOG);
        glHint(GL_FOG_HINT, GL_NICEST);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        // Two levels of choice. The base is the material's record if there is one, else the
        // drawable's, and the fog_params bit replaces it with the override source as a whole.
        // Without that bit, the colour, density and range bits each replace just their part: with
        // only fog_range set, start and end come from the source while the colour stays the
        // base's.
        const t_ob3d *base = o.pick(m ? m : r, TZL_OVERRIDE_FOG_PARAMS);
        glFogfv(GL_FOG_COLOR, o.pick(base, TZL_OVERRIDE_FOG_COLOR)->fog_params);
        // fog_params holds the colour in 0 to 3, the density in 4, and start and end in 5 and 6.
        // GL refuses a negative density, so it is raised to 0.
        glFogf(GL_FOG_DENSITY, std::max(o.pick(base, TZL_OVERRIDE_FOG_DENSITY)->fog_params[4], 0.f));
        const t_ob3d *range = o.pick(base, TZL_OVERRIDE_FOG_RANGE);
        glFogf(GL_FOG_START, range->fog_params[5]);
        glFogf(GL_FOG_END, range->fog_params[6]);
    } else {
        glDisable(GL_FOG);
    }
    report("ob3d_draw_preamble fog");
}

void preamble_color(const t_ob3d *r, long flags, const Override &o, const t_ob3d *m)
{
    if (r->inherit[kColor]) return;
    if (!(flags & TZL_OB3D_NO_COLOR)) {
        // A material's colour replaces the drawable's, and an override replaces both. Shading
        // model and blending below never look at the material.
        glColor4fv(o.pick(m ? m : r, TZL_OVERRIDE_COLOR)->color);
        glShadeModel(o.pick(r, TZL_OVERRIDE_SMOOTH_SHADING)->smooth_shading ? GL_SMOOTH : GL_FLAT);
        report("ob3d_draw_preamble smooth shading");
    }
    if (flags & TZL_OB3D_NO_BLEND) return;
    if (o.pick(r, TZL_OVERRIDE_BLEND_ENABLE)->blend_enable) {
        const long *mode = o.pick(r, TZL_OVERRIDE_BLEND_MODE)->blend_mode;
        glEnable(GL_BLEND);
        glBlendFunc((GLenum)tzl_gl_get_blend_mode(mode[0]),
                    (GLenum)tzl_gl_get_blend_mode(std::min(mode[1], (long)TZL_GL_MAX_BLEND_INDEX)));
    } else {
        glDisable(GL_BLEND);
    }
    report("ob3d_draw_preamble blend");
}

void preamble_textures(t_ob3d *r, long flags)
{
    // Either of the shading bits 2 and 4 skips both the texture binding and the coordinate
    // generation.
    if (r->inherit[kTexture] || (flags & TZL_OB3D_NO_TEXTURE) || (r->shading & 6)) return;
    // The record's count is capped at TZL_OB3D_MAX_NAMES, so the loop below stops there whatever
    // the count says.
    const long count = std::min(r->texture_count, (long)TZL_OB3D_MAX_NAMES);
    // Every step before this one ends with a check of its GL calls.
    if (count > 0 && tzl_gl_dobindtexture) {
        // The index serves as both the position in the name list and the texture unit, so the
        // order of names decides the units. The function is a weak symbol: its address is null
        // when nothing defines it, which is why it is tested before the call.
        for (long i = 0; i < count; ++i) tzl_gl_dobindtexture(r, r->texture[i], i);
        report("ob3d_draw_preamble render multitexture");
    } else {
        report_unless_clean("ob3d_draw_preamble render multitexture");
    }
    if (count > 0) r->texturecount = count;
    const long map = r->tex_map;
    // 1 generates coordinates from object space, 3 from eye space, and 2 uses a sphere map, which
    // needs no planes.
    if (map == 1 || map == 3) {
        const GLint mode = map == 1 ? GL_OBJECT_LINEAR : GL_EYE_LINEAR;
        const GLenum plane = map == 1 ? GL_OBJECT_PLANE : GL_EYE_PLANE;
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        // GL multiplies an eye plane by the inverse of the modelview matrix current at this call.
        // This step runs before the transformation step, so swapping the two would change where
        // eye-linear textures lie.
        glTexGenfv(GL_S, plane, r->tex_plane_s);
        glTexGenfv(GL_T, plane, r->tex_plane_t);
    } else if (map == 2) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
    if (map >= 1 && map <= 3) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        report("ob3d_draw_preamble texture mode");
    } else {
        report_unless_clean("ob3d_draw_preamble texture mode");
    }
}

void preamble_shading(const t_ob3d *r)
{
    const char *label = nullptr;
    // The label is meant to be read only when an object comes back; otherwise nothing is sent and
    // no check is made.
    if (void *bound = ob3d_draw::shading_object(r, &label)) {
        ob3d_draw::send_shading(bound, OB3D_SYM("bind"), r);
        report(label);
    }
}

// The polygon, depth, fog and colour steps make GL calls and nothing else, each followed
// by its check. GL keeps an error until it is asked for, so one check after the four
// finds none exactly when none of theirs would have. Only when it finds one are the four
// made again, each with its checks, so that the error is posted under the step that makes
// it (setting the same state twice leaves it as once); an error that does not come again
// is posted under the last of their checks.
void gl_only_steps(const t_ob3d *r, long flags, const Override &o, const t_ob3d *m)
{
    // Kept as one lambda so that the held run and the repeated run make exactly the same calls in
    // the same order.
    auto steps = [&] {
        preamble_polygon(r, flags, o);
        preamble_depth(r, flags, o);
        preamble_fog(r, flags, o, m);
        preamble_color(r, flags, o, m);
    };
    g_checks.holding = true;
    g_checks.held = 0;
    steps();
    g_checks.holding = false;
    // No check was held, so every step returned before its GL calls and the result of the earlier
    // check still stands.
    if (g_checks.held == 0) return;
    // Taking the error also removes it from GL, so the second run finds only errors its own calls
    // make.
    const long code = take_error();
    g_checked_clean = code == 0;
    if (!code) return;
    // Cleared because the check at the start of the preamble may have set it. Left on, it would
    // make an error that does not come again go unposted.
    g_checks.found = false;
    steps();
    if (!g_checks.found) {
        tzl_gl_post_error(code, g_checks.last_label);
        // The second run ended with clean checks, but an error was posted for these steps, so the
        // next report_unless_clean() makes a real check.
        g_checked_clean = false;
    }
}

// Whether the record's owner is a node; known once per class (3D classes are never freed).
bool is_node(const t_ob3d *r)
{
    // Keyed by the 3D class pointer, so the class name is looked up once per class and not for
    // every drawable in every frame.
    struct Known {
        const t_tzl_class3d *class3d;
        bool node;
    };
    static std::vector<Known> known;
    for (const Known &k : known)
        if (k.class3d == r->class3d) return k.node;
    const bool node = tzl_object_classname(r->owner) == OB3D_SYM("tzl_gl_node");
    // A record without a 3D class is not remembered: a null key would give the first such owner's
    // answer to all the others.
    if (r->class3d) known.push_back({r->class3d, node});
    return node;
}

void lighting_off(void *scenegraph)
{
    glDisable(GL_LIGHTING);
    // The counterpart of the fallback in ob3d_preamble_lighting(), which turns GL_LIGHT0 on when
    // enable_lights() returns 0. Both sides must use the same test, or the light would stay on.
    if (ob3d_scene::disable_lights(scenegraph) == 0) glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
}

void material(GLenum what, const float *v)
{
    glMaterialfv(GL_FRONT_AND_BACK, what, v);
}

// Without a node the array keeps what the caller put there, so callers fill in defaults first.
void read_node(void *node, symbol *attr, float *v, long count)
{
    if (node) tzl_attr_getfloat_array(node, attr, count, v);
}

// The aspect of the texture under the first texture name corrects the scale.
void preserve_aspect(const t_ob3d *r, float aspect, float *scale)
{
    void *tex =
        r->texture_count > 0 && !is_empty(r->texture[0]) ? tzl_object_findregistered(r->texture[0]) : nullptr;
    if (!tex) return;
    long dim[2] = {0, 0};
    // A missing dimension or a height of zero leaves the scale as it is and keeps the division
    // below from dividing by zero.
    if (tzl_attr_getlong_array(tex, OB3D_SYM("dim"), 2, dim) < 2 || dim[1] <= 0) return;
    const float t = (float)dim[0] / (float)dim[1];
    // Fits the texture into a view that spans -aspect to aspect across and -1 to 1 up. With aspect
    // 2, a 400 by 100 texture has t = 4, so x is scaled by 2 and y by 0.5, filling the width. A
    // 100 by 100 texture has t = 1, so x and y keep their scale and it fills the height.
    if (t >= aspect) {
        scale[0] *= aspect;
        scale[1] *= aspect / t;
    } else {
        scale[0] *= t;
    }
}

void apply_local(tzl_gl_state *st, const float *position, const float *rotate, const float *scale)
{
    tzl_gl_state_translate(st, position);
    // `rotate` is an angle followed by an axis. An axis of all zeros has no direction, so no
    // rotation is made for it.
    if (rotate[1] != 0 || rotate[2] != 0 || rotate[3] != 0) tzl_gl_state_rotate(st, rotate);
    tzl_gl_state_scale(st, scale);
}

}  // namespace

extern "C" {

// Works on the matrices held in `st`; ob3d_preamble_transformation() loads them into GL
// afterwards. For a class with a camera it first sets projection and view, then apply_transform
// chooses: 0 adds no transformation and only settles the reset for the state, 1 multiplies in the
// world transform, and 2 uses the node's local values alone. `viewalign` and a reset take other
// paths.
long ob3d_setup_transformation(void *ob3d, long flags, tzl_gl_state *st, void *camera)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r || !st) return TZL_OB3D_ERR_INVALID_PTR;
    // A destination without height gives 1, avoiding a division by zero. A camera object's own
    // aspect replaces this value below.
    float aspect = r->dest_dim[1] > 0 ? (float)r->dest_dim[0] / (float)r->dest_dim[1] : 1.f;
    ob3d_update_from_anim_node(r, st->owner, 0);
    symbol *modelview = ps_tzl_gl_scenegraph_modelview, *projection = ps_tzl_gl_scenegraph_projection;
    if (flags & TZL_OB3D_HAS_CAMERA) {
        if (camera) {
            tzl_object_method(camera, OB3D_SYM("set_projection"), st);
            tzl_object_method(camera, OB3D_SYM("set_modelview"), st);
            aspect = (float)tzl_attr_getfloat(camera, OB3D_SYM("aspect"));
        } else {
            tzl_gl_state_matrix_mode(st, projection);
            tzl_gl_state_load_identity(st);
            // 0 is perspective and 2 an orthographic view of fixed height, -1 to 1, whose width
            // follows the aspect. Any other value is orthographic with its size derived from
            // lens_angle.
            if (r->ortho == 0)
                tzl_gl_state_perspective(st, r->lens_angle, aspect, r->near_clip, r->far_clip);
            else if (r->ortho == 2)
                tzl_gl_state_ortho(st, -aspect, aspect, -1, 1, r->near_clip, r->far_clip);
            else
                tzl_gl_state_ortho_view(st, r->lens_angle, aspect, r->near_clip, r->far_clip);
            tzl_gl_state_matrix_mode(st, modelview);
            tzl_gl_state_load_identity(st);
            tzl_gl_state_look_at(st, r->camera, r->lookat, r->up);
        }
        // Drops the reset an earlier drawable left in the state, so what follows starts from this
        // camera's view.
        st->transform_reset = 0;
        report("ob3d_draw_preamble camera");
    }
    tzl_gl_state_matrix_mode(st, modelview);
    if (r->apply_transform == 0) {
        // The record's own reset wins; only a value of 0 looks further, to the state the scene
        // graph's owner draws into.
        long reset = r->transform_reset;
        if (!reset) {
            // The reset in force of the state drawn into: the parent's for a sub-scene.
            void *scenegraph = st->owner;
            // Starts as the state itself, so when there is no owner or no state for its `drawto`
            // name, the reset already in force is kept.
            tzl_gl_state *parent = st;
            if (ob3d_scene::owner_kind(scenegraph) != 1)
                if (void *o = ob3d_scene::owner(scenegraph))
                    if (tzl_gl_state *p =
                            ob3d_scene::state(ob3d_scene::lookup(tzl_attr_getsym(o, OB3D_SYM("drawto")))))
                        parent = p;
            reset = parent->transform_reset;
        }
        // Stored in the state, where later drawables with no reset of their own pick it up.
        st->transform_reset = reset;
        return 0;
    }
    const long reset = r->transform_reset ? r->transform_reset : st->transform_reset;
    // The world transform alone needs nothing of the node's local values.
    if (!r->viewalign && !reset && r->apply_transform == 1) {
        // Returns before any attribute is read from the node, which spares three lookups for each
        // drawable on this path.
        tzl_gl_state_mult_matrix(st, r->world_transform);
        return 0;
    }
    void *node = ob3d_draw::node_in_use(r);
    // These defaults place the object at the origin, unscaled and unturned, when there is no node
    // to read.
    float position[3] = {0, 0, 0}, scale[3] = {1, 1, 1}, rotate[4] = {0, 0, 0, 1};
    read_node(node, OB3D_SYM("position"), position, 3);
    read_node(node, OB3D_SYM("scale"), scale, 3);
    read_node(node, OB3D_SYM("rotate"), rotate, 4);
    // Tested before the reset, so a view-aligned drawable ignores any reset. Its turn comes from
    // the current modelview matrix, and the node's `rotate` is not used.
    if (r->viewalign) {
        const float *m = tzl_gl_state_modelview_matrix(st);
        const float theta = m ? (float)(atan2(m[8], m[10]) * 57.2957763671875) : 0.f;
        const float turn[4] = {theta, 0, 1, 0};
        tzl_gl_state_translate(st, position);
        tzl_gl_state_rotate(st, turn);
        tzl_gl_state_scale(st, scale);
        return 0;
    }
    if (reset) {
        tzl_gl_state_matrix_mode(st, projection);
        // Only apply_transform 2 saves the old projection before replacing it, and the flag
        // records that a push was made. Otherwise the new projection simply takes the old one's
        // place in the state.
        r->projection_pushed = r->apply_transform == 2;
        if (r->projection_pushed) tzl_gl_state_push_matrix(st);
        tzl_gl_state_load_identity(st);
        // 1 and 5 keep proportions: at aspect 1.5 the view runs from -1.5 to 1.5 across and -1 to
        // 1 up, and 5 also fits the scale to the first texture. 2 maps -1 to 1 onto both
        // directions whatever the shape. 3 and 4 are 45 degree perspectives, with the real aspect
        // and with 1. Any other value leaves the identity.
        switch (reset) {
            case 1:
            case 5:
                tzl_gl_state_ortho(st, -aspect, aspect, -1, 1, -100, 100);
                if (reset == 5) preserve_aspect(r, aspect, scale);
                break;
            case 2:
                tzl_gl_state_ortho(st, -1, 1, -1, 1, -100, 100);
                break;
            case 3:
                tzl_gl_state_perspective(st, 45, aspect, 0.001f, 100);
                break;
            case 4:
                tzl_gl_state_perspective(st, 45, 1, 0.001f, 100);
                break;
            default:
                break;
        }
        tzl_gl_state_matrix_mode(st, modelview);
        // Discards the camera's view as well, so under a reset the node's local values alone place
        // the object.
        tzl_gl_state_load_identity(st);
        apply_local(st, position, rotate, scale);
    } else if (r->apply_transform == 2) {
        tzl_gl_state_load_identity(st);
        apply_local(st, position, rotate, scale);
    } else if (r->apply_transform == 1) {
        tzl_gl_state_mult_matrix(st, r->world_transform);
    }
    return 0;
}

long ob3d_preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    tzl_gl_state *st = ob3d_scene::state(scenegraph);
    if (!r || !st) return TZL_OB3D_ERR_INVALID_PTR;
    // Cleared here because the set-up writes it only on its reset path; its early returns would
    // otherwise leave the previous frame's value.
    r->projection_pushed = 0;
    ob3d_setup_transformation(r, flags, st, camera);
    glMatrixMode(GL_PROJECTION);
    if (const float *p = tzl_gl_state_projection_matrix(st)) glLoadMatrixf(p);
    glMatrixMode(GL_MODELVIEW);
    if (const float *m = tzl_gl_state_modelview_matrix(st)) {
        // With apply_transform 2 and no reset, the set-up started from the identity, so the matrix
        // holds local values only and is multiplied onto what GL has. In the other cases it
        // replaces GL's matrix.
        if (r->apply_transform == 2 && !r->transform_reset && !st->transform_reset)
            glMultMatrixf(m);
        else
            glLoadMatrixf(m);
    }
    report("ob3d_draw_preamble transform");
    return 0;
}

long ob3d_preamble_bounds(void *ob3d)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r || (ob3d_draw::class_flags(r) & TZL_OB3D_NO_BOUNDS) || !r->boundcalc) return 0;
    bool zero = true;
    // Six zeros stand for bounds not yet worked out. They are then calculated from the vertex
    // cache; without a cache the stored box is left untouched.
    for (float v : r->bounds) zero = zero && v == 0;
    if (zero) {
        void *cache = tzl_object_method(r->owner, OB3D_SYM("get_cache"), OB3D_SYM("vertex"));
        if (!cache) return 0;
        tzl_ob3d_calcbounds(r->owner, nullptr, cache);
    }
    const float *m = r->world_transform;
    float c[3], e[3];
    // bounds holds the minimum corner in 0 to 2 and the maximum in 3 to 5. Centre and half size
    // allow the box to be transformed without visiting its eight corners.
    for (int i = 0; i < 3; ++i) {
        c[i] = (r->bounds[i] + r->bounds[i + 3]) * 0.5f;
        e[i] = (r->bounds[i + 3] - r->bounds[i]) * 0.5f;
    }
    float box[6];
    for (int i = 0; i < 3; ++i) {
        const float cw = m[i] * c[0] + m[4 + i] * c[1] + m[8 + i] * c[2] + m[12 + i];
        // Absolute values make each axis add its full reach whatever its sign, so the new box
        // encloses the turned one. After a quarter turn about z, half sizes 2, 1, 0 become 1, 2,
        // 0. The translation in m[12] to m[14] moves the centre only.
        const float ew = fabsf(m[i]) * e[0] + fabsf(m[4 + i]) * e[1] + fabsf(m[8 + i]) * e[2];
        box[i] = cw - ew;
        box[i + 3] = cw + ew;
    }
    ob3d_aabb_store(r, box);
    r->bounds_changed = 0;
    return 0;
}

long ob3d_preamble_lighting(void *ob3d, long flags, void *scenegraph, void *override_source,
                            long override_word, void *material_ob3d)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r) return TZL_OB3D_ERR_INVALID_PTR;
    if (r->inherit[kMaterial]) return 0;
    const Override o{static_cast<const t_ob3d *>(override_source), override_word};
    const t_ob3d *m = static_cast<const t_ob3d *>(material_ob3d);
    const bool on = o.pick(r, TZL_OVERRIDE_LIGHTING_ENABLE)->lighting_enable != 0;
    // A drawable with shading bit 4, a shader or a material still gets its material values sent
    // when lighting is off.
    const bool shaded = (r->shading & 4) || !is_empty(r->shader) || !is_empty(r->material);
    // Classes with this flag get lighting turned off and no material values, even when they name a
    // shader or a material.
    if (flags & TZL_OB3D_NO_LIGHTING_MATERIAL) {
        lighting_off(scenegraph);
        report("ob3d_draw_preamble render lights");
        return 0;
    }
    const bool light_class = (flags & TZL_OB3D_HAS_LIGHT) != 0;
    if (light_class || is_node(r)) {
        glMatrixMode(GL_MODELVIEW);
        // GL transforms a light's position by the modelview matrix current when it is set, so the
        // lighting matrix has to be loaded before any light below. Drawables that are neither of a
        // light class nor a node skip this block and keep the modelview just loaded for them.
        if (tzl_gl_state *st = ob3d_scene::state(scenegraph)) glLoadMatrixf(tzl_gl_state_lighting_matrix(st));
        // The scene's own lights come first, then the light values of a light class's record, then
        // the position of the scene graph's owner. The last two cases both set GL_LIGHT0.
        if (ob3d_scene::has_rendering_lights(scenegraph)) {
            ob3d_scene::setup_lights(scenegraph);
            if (light_class) glLightModelfv(GL_LIGHT_MODEL_AMBIENT, r->light_global_ambient);
        } else if (light_class) {
            glLightfv(GL_LIGHT0, GL_AMBIENT, r->light_ambient);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, r->light_diffuse);
            glLightfv(GL_LIGHT0, GL_SPECULAR, r->light_specular);
            glLightfv(GL_LIGHT0, GL_POSITION, r->light_position);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, r->light_global_ambient);
        } else if (void *owner = ob3d_scene::owner(scenegraph)) {
            // Used when the owner gives no position. A fourth component of 0 makes it a
            // directional light in GL.
            float position[4] = {1, 1, 1, 0};
            tzl_attr_getfloat_array(owner, OB3D_SYM("light_position"), 4, position);
            glLightfv(GL_LIGHT0, GL_POSITION, position);
        }
    }
    if (on || shaded) {
        if (on) {
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, o.pick(r, TZL_OVERRIDE_TWO_SIDED)->two_sided ? 1 : 0);
            glEnable(GL_LIGHTING);
            if (ob3d_scene::enable_lights(scenegraph) == 0) glEnable(GL_LIGHT0);
            // Scaling in the modelview matrix changes the length of normals, and lighting needs
            // them at unit length.
            glEnable(GL_NORMALIZE);
        }
        const t_ob3d *base = m ? m : r;
        // The drawing colour serves as diffuse and ambient, with no specular or emission. The
        // record's own mat_ values and shininess are not read on this path.
        if (o.pick(base, TZL_OVERRIDE_AUTO_MATERIAL)->auto_material) {
            const float *c = o.pick(base, TZL_OVERRIDE_COLOR)->color;
            const float black[4] = {0, 0, 0, 1};
            material(GL_DIFFUSE, c);
            material(GL_AMBIENT, c);
            material(GL_SPECULAR, black);
            material(GL_EMISSION, black);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
        } else {
            // While colour material is on, the material values it tracks follow glColor and ignore
            // glMaterial, so it must go off before the values below are set.
            glDisable(GL_COLOR_MATERIAL);
            material(GL_AMBIENT, o.pick(base, TZL_OVERRIDE_MAT_AMBIENT)->mat_ambient);
            material(GL_DIFFUSE, o.pick(base, TZL_OVERRIDE_MAT_DIFFUSE)->mat_diffuse);
            material(GL_SPECULAR, o.pick(base, TZL_OVERRIDE_MAT_SPECULAR)->mat_specular);
            material(GL_EMISSION, o.pick(base, TZL_OVERRIDE_MAT_EMISSION)->mat_emission);
            const float shininess = o.pick(base, TZL_OVERRIDE_SHININESS)->shininess;
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(shininess, 0.f, TZL_GL_MAX_SHININESS));
        }
    }
    // Comes after the material calls: turning lighting off does not discard the values just set,
    // which a bound shader can still read.
    if (!on) lighting_off(scenegraph);
    report("ob3d_draw_preamble render lights");
    return 0;
}

long ob3d_draw_preamble(void *ob3d)
{
    t_ob3d *r = static_cast<t_ob3d *>(ob3d);
    if (!r) return TZL_OB3D_ERR_GENERIC;
    void *scenegraph = ob3d_draw::scene_of(r);
    // Passes false because nothing here knows whether a context is current, so each check has to
    // find out for itself. The result is dropped; callers that can use it call draw_preamble()
    // directly.
    ob3d_draw::draw_preamble(r, scenegraph, ob3d_draw::override_of(r, scenegraph), false);
    return 0;
}

}  // extern "C"

namespace ob3d_draw {

bool draw_preamble(t_ob3d *r, void *scenegraph, const Override &o, bool context_current)
{
    struct Current {
        // Initialised before the constructor's body runs, so it holds the old value. The
        // destructor puts that back on every return, so a preamble run inside another leaves the
        // outer one's setting intact.
        const bool kept = g_context_current;
        explicit Current(bool now) { g_context_current = now; }
        ~Current() { g_context_current = kept; }
    } current(context_current);
    // Collects errors left by earlier drawing, so they are not posted under the first step's
    // label. It also gives g_checked_clean a fresh value for the checks that follow.
    report("ob3d_draw_preamble initial");
    if (r->inherit[kAll]) return g_checked_clean;
    const long flags = class_flags(r);
    // Looked up once and shared, so fog, colour and lighting all use the same material record.
    const t_ob3d *m = material_override(r);
    gl_only_steps(r, flags, o, m);
    preamble_textures(r, flags);
    if (!r->inherit[kTransform])
        ob3d_preamble_transformation(r, flags, scenegraph, ob3d_scene::current_camera(scenegraph));
    ob3d_preamble_bounds(r);
    // From here on only the lighting's and the shading's own checks count.
    g_checked_clean = false;
    ob3d_preamble_lighting(r, flags, scenegraph, const_cast<t_ob3d *>(o.source), o.word,
                           const_cast<t_ob3d *>(m));
    // Comes last, once matrices, lights and material values are in place for the object being
    // bound.
    preamble_shading(r);
    // False when lighting was inherited and nothing was bound, since no check was made after the
    // mark was cleared; the caller then makes its own.
    return g_checked_clean;
}

}  // namespace ob3d_draw
