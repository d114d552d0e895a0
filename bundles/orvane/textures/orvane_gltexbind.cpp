// Binding a texture for drawing: bringing the GL texture up to date, the texture unit,
// the texture matrix, environment and combiners, coordinate generation, filters and
// anisotropy, wrap modes, border, priority and depth comparison; and unbinding, which
// undoes what binding enabled. Every step runs with the texture's context current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "ruv/atom.h"
#include "ruv/post.h"
#include "tzl_glprocs.h"
#include "tzl_glstate.h"
#include "tzl_gltexcommon.h"
#include "tzl_gltextures.h"
#include "tzl_ob3d.h"

// The scene-graph layer, where the bundle has one: the root of a scene graph and its
// drawing state, which records the textures bound on each unit.
extern "C" void *tzl_gl_scenegraph_get_root(void *scenegraph) __attribute__((weak));
// Weak, so the program still links and loads when nothing defines these two functions; their
// addresses are then null, and drawingState tests each before calling it.
extern "C" tzl_gl_state *tzl_gl_scenegraph_get_state(void *scenegraph) __attribute__((weak));

namespace {

// The support test comes first, so the multitexture flag is read only once supportValid has
// accepted the texture. UnitGuard does nothing at all when this is false.
bool multitexture(const tzl_gl_texture *x)
{
    return supportValid(x) && x->support->multitexture;
}

// The unit the arguments name when it can be selected, else -1 (the active unit).
long unitOf(const tzl_gl_texture *x, long argc, const atom *argv)
{
    return tzl_gl_texture_unit_of(x->support, x->shader_bound, argc, argv);
}

// Returns the GL enum, not an index: unit 2 comes back as GL_TEXTURE0 + 2. selectUnit takes the
// plain index instead.
GLint activeUnit()
{
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return unit;
}

// Puts the active unit back as it was found when the call fails; a call that succeeds
// leaves the unit it bound on active when unit 0 was (drawing goes on there), and
// restores any other.
struct UnitGuard {
    bool active = false;
    bool succeeded = false;
    GLint unit = GL_TEXTURE0;
    // Must be built before selectUnit runs, since it records the unit to go back to.
    explicit UnitGuard(const tzl_gl_texture *x) : active(multitexture(x))
    {
        if (active) unit = activeUnit();
    }
    ~UnitGuard()
    {
        // If unit 0 was active and a bind to unit 2 succeeds, unit 2 stays active; had unit 1 been
        // active, it would be selected again. Only tzl_gl_texture_bind sets succeeded, so its
        // early returns, and tzl_gl_texture_unbind in every case, restore the unit found.
        if (!active || (succeeded && unit == GL_TEXTURE0)) return;
        if (activeUnit() != unit) gl()->ActiveTexture(static_cast<GLenum>(unit));
    }
    UnitGuard(const UnitGuard &) = delete;
    UnitGuard &operator=(const UnitGuard &) = delete;
};

void selectUnit(long unit)
{
    // A negative index means no unit was chosen, and the active one is left alone.
    if (unit >= 0) gl()->ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
}

// The drawing state of the root scene graph the texture belongs to, if any.
tzl_gl_state *drawingState(tzl_gl_texture *x)
{
    void *ob3d = tzl_ob3d_get(x);
    void *sg = ob3d ? ob3d_get_scenegraph(ob3d) : nullptr;
    // A texture outside a scene graph, or a build without the state function, yields null, and the
    // callers then skip recording the texture.
    if (!sg || !tzl_gl_scenegraph_get_state) return nullptr;
    // Without the root function, or when it finds no root, the texture's own scene graph supplies
    // the state.
    void *root = tzl_gl_scenegraph_get_root ? tzl_gl_scenegraph_get_root(sg) : sg;
    return tzl_gl_scenegraph_get_state(root ? root : sg);
}

GLenum target(const tzl_gl_texture *x)
{
    return static_cast<GLenum>(x->gltarget);
}

// A mapped attribute value, or nothing when the mapping refuses the symbol (the GL
// call is then left out).
using Mapping = long (*)(tzl_gl_texture *, symbol *, uint32_t *);
// The output is written only on success. tzl_gl_texture_enable_filter_mode relies on this: its
// minifying filter keeps the value set beforehand when the mipmap symbol is refused.
bool mapped(Mapping map, tzl_gl_texture *x, symbol *s, GLint *out)
{
    uint32_t v = 0;
    if (map(x, s, &v)) return false;
    *out = static_cast<GLint>(v);
    return true;
}

// Bringing the GL texture up to date before binding (steps that may rebuild it).
long refresh(tzl_gl_texture *x)
{
    // Reports a failed creation once for the three places that may create, and hands the status
    // back so that the bind stops.
    const auto create = [x]() {
        const long status = tzl_gl_texture_create(x);
        if (status) object_error(asObject(x), "tzl.gl.texture: unable to create texture!");
        return status;
    };
    // A deferred destroy is carried out here, inside a bind, where the context is current. With
    // dirty storage and a matrix at hand, the texture is rebuilt at once from that matrix. A
    // failed rebuild returns before the flags are cleared, so the next bind tries again.
    if (x->destroy_pending) {
        tzl_gl_texture_destroy(x);
        if (x->storage_dirty && x->cache_matrix) {
            tzl_gl_texture_rematrix(x);
            if (long status = create()) return status;
        }
        // Cleared here so that the upload check further down does not create the texture a second
        // time on account of a flag already dealt with.
        x->storage_dirty = 0;
        x->destroy_pending = 0;
    }
    // A texture with no matrix gets a default one, so that there is something to create it from.
    // One that is capturing is left out of this.
    if (!x->cache_matrix && x->capturing == 0) {
        if (long status = tzl_gl_texture_create_default_matrix(x)) return status;
        tzl_gl_texture_rematrix(x);
        if (long status = create()) return status;
    }
    // Pending data needs a GL texture to go into, so creation comes first when the id or target is
    // still negative or the storage is out of date.
    if (x->upload_pending && (x->texture_id < 0 || x->gltarget < 0 || x->storage_dirty)) {
        if (long status = create()) return status;
    }
    // Final check for every path above, including those that created nothing: without an id and a
    // target there is nothing to bind.
    if (x->texture_id < 0 || x->gltarget < 0) return TZL_ERR_GENERIC;
    return TZL_ERR_NONE;
}

// Uploads pending data: the sub-image when one waits, else the cache matrix.
long uploadPending(tzl_gl_texture *x)
{
    // A waiting sub-image takes precedence over the cache matrix. Both the matrix and the data
    // pointer it hands out are tested, since either may be null, and the bind then fails with an
    // error.
    void *matrix = x->subimage_ready ? x->subimage_matrix : x->cache_matrix;
    if (!matrix) {
        error("tzl.gl.texture binding: no matrix for submission");
        return TZL_ERR_GENERIC;
    }
    char *data = nullptr;
    tzl_object_method(matrix, S().getdata, &data);
    if (!data) {
        error("tzl.gl.texture binding: no data for submission");
        return TZL_ERR_GENERIC;
    }
    return tzl_gl_texture_submit_data(x, data);
}

}  // namespace

extern "C" {

// The order of steps matters. The unit is chosen first because enables, texture bindings, the
// texture matrix, environment and coordinate generation all belong to the active unit. The texture
// is then bound before its data and parameters are set, since GL applies those to the bound
// texture. Any failing step returns at once, and the guard puts the unit back.
long tzl_gl_texture_bind(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Has to precede the guard and unitOf, as both consult the support record.
    if (!x->support) x->support = tzl_gl_get_support();
    tzl_gl_texture_attach_capture_source(x);
    UnitGuard guard(x);
    const long unit = unitOf(x, argc, argv);
    selectUnit(unit);
    tzl_gl_report_error("tzl.gl.texture: setting active texture target.");
    if (long status = refresh(x)) return status;
    tzl_gl_report_error("tzl.gl.texture: pre-enable");
    if (long status = tzl_gl_texture_enable_target(x)) return status;
    tzl_gl_report_error("tzl.gl.texture: post-enable");
    if (long status = tzl_gl_texture_bind_target(x)) return status;
    if (long status = tzl_gl_texture_enable_transform(x)) return status;
    // Uploading before the filter step lets the mipmaps generated there come from the new data. A
    // capturing texture takes nothing from a matrix.
    if (x->upload_pending && x->capturing == 0) {
        if (long status = uploadPending(x)) return status;
    }
    if (long status = tzl_gl_texture_enable_depth_tex_mode(x)) return status;
    if (long status = tzl_gl_texture_enable_texenv(x)) return status;
    if (long status = tzl_gl_texture_enable_texgen(x)) return status;
    if (long status = tzl_gl_texture_enable_filter_mode(x)) return status;
    // Recorded only after every step has succeeded. The state needs a real index, so -1, meaning
    // no unit was chosen, is entered as unit 0.
    if (tzl_gl_state *state = drawingState(x)) tzl_gl_state_bind_texture(state, unit < 0 ? 0 : unit, x);
    guard.succeeded = true;
    return TZL_ERR_NONE;
}

// Reverses tzl_gl_texture_bind and should be given the same unit arguments, because the target,
// matrix and coordinate generation it undoes belong to that unit. A texture that has no id or
// target is accepted as having nothing to undo.
long tzl_gl_texture_unbind(tzl_gl_texture *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->texture_id < 0 || x->gltarget < 0) return TZL_ERR_NONE;
    // succeeded stays false here, so the caller's active unit always comes back.
    UnitGuard guard(x);
    const long unit = unitOf(x, argc, argv);
    selectUnit(unit);
    tzl_gl_report_error("tzl.gl.texture: error disabling texture unit");
    if (tzl_gl_state *state = drawingState(x)) tzl_gl_state_unbind_texture(state, unit < 0 ? 0 : unit, x);
    tzl_gl_texture_disable_transform(x);
    tzl_gl_texture_disable_texgen(x);
    return tzl_gl_texture_disable_target(x);
}

// Unlike tzl_gl_texture_disable_target, which quietly skips a target of 0 or less, this reports it
// and fails, which ends the bind.
long tzl_gl_texture_enable_target(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->gltarget <= 0) {
        object_error(asObject(x), "tzl.gl.texture: unable to enable invalid texture target");
        return TZL_ERR_GENERIC;
    }
    glEnable(target(x));
    tzl_gl_report_error("tzl.gl.texture: error enabling texture target");
    return TZL_ERR_NONE;
}

long tzl_gl_texture_disable_target(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (x->gltarget > 0) glDisable(target(x));
    tzl_gl_report_error("tzl.gl.texture: error disabling texture target.");
    return TZL_ERR_NONE;
}

// A negative id binds name 0, GL's default texture, and glid records the name actually used.
long tzl_gl_texture_bind_target(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_report_error("tzl.gl.texture: PRE error binding texture to target");
    GLenum on = target(x);
    GLuint name = x->texture_id < 0 ? 0 : static_cast<GLuint>(x->texture_id);
    glBindTexture(on, name);
    x->glid = name;
    tzl_gl_report_error("tzl.gl.texture: error binding texture to target");
    return TZL_ERR_NONE;
}

// Pushes the unit's texture matrix and loads one for this texture. transform_depth counts the
// pushes so that tzl_gl_texture_disable_transform pops only what was pushed here.
long tzl_gl_texture_enable_transform(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_report_error("tzl.gl.texture: error disabling transform");
    ++x->transform_depth;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // Flipping is left out while capturing.
    const bool flip = x->flip && x->capturing == 0;
    // Rectangle textures are addressed in texels rather than 0 to 1, so normalized coordinates
    // have to be multiplied by the size. This applies only when the support record has no
    // texture_rect_uniform.
    const bool texels = x->rectangle && supportValid(x) && !x->support->texture_rect_uniform &&
                        x->gltarget == static_cast<long>(GL_TEXTURE_RECTANGLE_ARB);
    if (x->autoscale) {
        if (texels) {
            const float w = static_cast<float>(x->width), h = static_cast<float>(x->height);
            if (flip) {
                // GL applies the last call first: t becomes t - 1, then is multiplied by -h,
                // giving h * (1 - t). With a height of 480, t = 0 lands on 480, t = 0.25 on 360
                // and t = 1 on 0. Swapping the two calls would shift by one texel instead of by
                // the full height.
                glScalef(w, -h, 1.0f);
                glTranslatef(0.0f, -1.0f, 0.0f);
            } else {
                glScalef(w, h, 1.0f);
            }
        } else if (flip) {
            // The same flip in normalized coordinates: t becomes 1 - t, so 0.25 turns into 0.75.
            glScalef(1.0f, -1.0f, 1.0f);
            glTranslatef(0.0f, -1.0f, 0.0f);
        }
    } else {
        glTranslatef(0.0f, 0.0f, 0.0f);
        glRotatef(0.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(0.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(0.0f, 0.0f, 0.0f, 1.0f);
        if (flip)
            glScalef(-1.0f, -1.0f, 1.0f);
        else
            glScalef(1.0f, 1.0f, 1.0f);
    }
    // Back to the modelview matrix, so that later matrix calls do not change the texture matrix by
    // accident.
    glMatrixMode(GL_MODELVIEW);
    tzl_gl_report_error("tzl.gl.texture: error enabling transform");
    return TZL_ERR_NONE;
}

long tzl_gl_texture_disable_transform(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // Without a matching push this does nothing, which avoids a stack underflow error in GL when
    // unbind is called more often than bind.
    if (x->transform_depth > 0) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        --x->transform_depth;
        tzl_gl_report_error("tzl.gl.texture: error disabling transform");
    }
    return TZL_ERR_NONE;
}

// Sets how the unit mixes the texture with the incoming color. The perspective hint is set
// regardless of support; the rest needs texture_env. A symbol that its mapping refuses leaves that
// GL setting as it was.
long tzl_gl_texture_enable_texenv(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    GLint value = 0;
    if (mapped(tzl_gl_texture_get_correction_from_symbol, x, x->correction, &value))
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, static_cast<GLenum>(value));
    tzl_gl_report_error("tzl.gl.texture: setting correction mode.");
    if (!supportValid(x) || !x->support->texture_env) return TZL_ERR_NONE;
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, x->blendcolor);
    tzl_gl_report_error("tzl.gl.texture: setting blend color.");
    GLint mode = 0;
    if (mapped(tzl_gl_texture_get_apply_from_symbol, x, x->apply, &mode)) {
        // Plain modes need a single call. Only GL_COMBINE goes on to the combiner table, and only
        // where combiners are supported; otherwise the mode stays unchanged.
        if (mode != GL_COMBINE) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
            tzl_gl_report_error("tzl.gl.texture: Setting apply MODE.");
        } else if (x->support->texture_env_combine) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            tzl_gl_report_error("tzl.gl.texture: Setting combine MODE.");
            struct Step {
                GLenum name;
                Mapping map;
                symbol *value;
                const char *label;
            };
            // The arrays interleave color and alpha: even entries are RGB and odd ones alpha.
            // Source 1 therefore takes source[2] for RGB and source[3] for alpha, and operands
            // follow the same layout.
            const Step steps[] = {
                {GL_COMBINE_RGB, tzl_gl_texture_get_function_from_symbol, x->function[0],
                 "tzl.gl.texture: Setting combine FUNCTION RGB."},
                {GL_COMBINE_ALPHA, tzl_gl_texture_get_function_from_symbol, x->function[1],
                 "tzl.gl.texture: Setting combine FUNCTION ALPHA."},
                {GL_SOURCE0_RGB, tzl_gl_texture_get_source_from_symbol, x->source[0],
                 "tzl.gl.texture: Setting combine SOURCE 0 RGB."},
                {GL_SOURCE1_RGB, tzl_gl_texture_get_source_from_symbol, x->source[2],
                 "tzl.gl.texture: Setting combine SOURCE 1 RGB."},
                {GL_SOURCE2_RGB, tzl_gl_texture_get_source_from_symbol, x->source[4],
                 "tzl.gl.texture: Setting combine SOURCE 2 RGB."},
                {GL_SOURCE0_ALPHA, tzl_gl_texture_get_source_from_symbol, x->source[1],
                 "tzl.gl.texture: Setting combine SOURCE 0 ALPHA."},
                {GL_SOURCE1_ALPHA, tzl_gl_texture_get_source_from_symbol, x->source[3],
                 "tzl.gl.texture: Setting combine SOURCE 1 ALPHA."},
                {GL_SOURCE2_ALPHA, tzl_gl_texture_get_source_from_symbol, x->source[5],
                 "tzl.gl.texture: Setting combine SOURCE 2 ALPHA."},
                {GL_OPERAND0_RGB, tzl_gl_texture_get_operand_from_symbol, x->operand[0],
                 "tzl.gl.texture: Setting combine OPERAND 0 RGB."},
                {GL_OPERAND1_RGB, tzl_gl_texture_get_operand_from_symbol, x->operand[2],
                 "tzl.gl.texture: Setting combine OPERAND 1 RGB."},
                {GL_OPERAND2_RGB, tzl_gl_texture_get_operand_from_symbol, x->operand[4],
                 "tzl.gl.texture: Setting combine OPERAND 2 RGB."},
                {GL_OPERAND0_ALPHA, tzl_gl_texture_get_operand_from_symbol, x->operand[1],
                 "tzl.gl.texture: Setting combine OPERAND 0 ALPHA."},
                {GL_OPERAND1_ALPHA, tzl_gl_texture_get_operand_from_symbol, x->operand[3],
                 "tzl.gl.texture: Setting combine OPERAND 1 ALPHA."},
                {GL_OPERAND2_ALPHA, tzl_gl_texture_get_operand_from_symbol, x->operand[5],
                 "tzl.gl.texture: Setting combine OPERAND 2 ALPHA."},
            };
            for (const Step &step : steps) {
                GLint v = 0;
                if (mapped(step.map, x, step.value, &v)) glTexEnvi(GL_TEXTURE_ENV, step.name, v);
                tzl_gl_report_error(step.label);
            }
            // GL scales by 1, 2 or 4: weights 1 to 3 name them.
            const auto scale = [](long weight) {
                // The clamp keeps the shift between 0 and 2: weight 0 or 1 gives 1, weight 2 gives
                // 2, and weight 3 or more gives 4. GL rejects other scales.
                return static_cast<GLint>(1L << (std::clamp(weight, 1L, 3L) - 1));
            };
            glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, scale(x->weight[0]));
            tzl_gl_report_error("tzl.gl.texture: Setting combine RGB scale.");
            glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, scale(x->weight[1]));
            tzl_gl_report_error("tzl.gl.texture: setting combine ALPHA scale.");
        }
    }
    tzl_gl_report_error("tzl.gl.texture: setting apply mode.");
    return TZL_ERR_NONE;
}

// Has to run after tzl_gl_texture_enable_transform, because the projected mode replaces the matrix
// loaded there. A symbol other than the four modes turns generation off for all four coordinates.
long tzl_gl_texture_enable_texgen(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const tzl_gl_texture_syms &s = S();
    static const GLfloat planeS[] = {1, 0, 0, 0}, planeT[] = {0, 1, 0, 0}, planeR[] = {0, 0, 1, 0},
                         planeQ[] = {0, 0, 0, 1};
    // Each plane picks out one axis, so s, t and r are generated from x, y and z. The caller
    // chooses object or eye space through the mode and the matching plane name.
    const auto linear = [](GLint mode, GLenum planeName) {
        const GLenum coords[] = {GL_R, GL_S, GL_T};
        const GLenum enables[] = {GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T};
        const GLfloat *planes[] = {planeR, planeS, planeT};
        for (int i = 0; i < 3; ++i) {
            glEnable(enables[i]);
            glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
            glTexGenfv(coords[i], planeName, planes[i]);
        }
    };
    if (x->texgen == s.objectspace) {
        linear(GL_OBJECT_LINEAR, GL_OBJECT_PLANE);
    } else if (x->texgen == s.eyespace) {
        // GL multiplies eye planes by the inverse of the modelview matrix in force at this call,
        // so the result depends on the transform current when the texture is bound.
        linear(GL_EYE_LINEAR, GL_EYE_PLANE);
    } else if (x->texgen == s.environment) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        // Sphere mapping computes s and t from the normal and the view direction, so it needs no
        // planes.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    } else if (x->texgen == s.projected) {
        // q is generated too, since a projected lookup divides by it.
        const GLenum coords[] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum enables[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        const GLfloat *planes[] = {planeS, planeT, planeR, planeQ};
        for (int i = 0; i < 4; ++i) {
            glEnable(enables[i]);
            glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
        }
        glMatrixMode(GL_TEXTURE);
        // Replaces the flip and scaling loaded by tzl_gl_texture_enable_transform. The new matrix
        // gives s' = 0.5 * s + 0.5 * q, so after the division by q the range -1 to 1 becomes 0 to
        // 1: with q = 1, s = -1 gives 0 and s = 1 gives 1. The pushed matrix comes back at unbind.
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0.0f);
        glScalef(0.5f, 0.5f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
    } else {
        tzl_gl_texture_disable_texgen_planes();
    }
    tzl_gl_report_error("tzl.gl.texture: setting texture coordinate generation.");
    return TZL_ERR_NONE;
}

// Acts on the active unit, whichever texture is bound there, so the unit must be selected first.
void tzl_gl_texture_disable_texgen_planes(void)
{
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
}

long tzl_gl_texture_disable_texgen(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // With no mode named there is nothing to turn off, and the GL calls are spared.
    if (tzl_gl_texture_sym_nonempty(x->texgen)) {
        tzl_gl_texture_disable_texgen_planes();
        tzl_gl_report_error("tzl.gl.texture: disabling texture coordinate generation.");
    }
    return TZL_ERR_NONE;
}

// Rounds down to a power of two and stops at 16: 3 gives 2, 6 gives 4 and 40 gives 16. Zero and
// negative values give 0, which the caller takes as "set nothing".
long tzl_gl_texture_anisotropy_level(long anisotropy)
{
    if (anisotropy >= 16) return 16;
    if (anisotropy >= 8) return 8;
    if (anisotropy >= 4) return 4;
    if (anisotropy >= 2) return 2;
    return anisotropy == 1 ? 1 : 0;
}

// Works on the texture bound to its target, so it belongs after tzl_gl_texture_bind_target. If the
// filter symbol is refused, mipmaps are skipped along with the filters, but anisotropy is still
// handled.
long tzl_gl_texture_enable_filter_mode(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (tzl_gl_texture_verbose) post("** tzl_gl_texture_enable_filter_mode");
    GLint mag = 0;
    if (mapped(tzl_gl_texture_get_filter_from_symbol, x, x->filter, &mag)) {
        // Without mipmaps both filters are the same. A mipmap symbol changes only the minifying
        // one, because GL accepts no mipmap modes for magnification. Rectangle textures are
        // excluded since they have no mipmap levels.
        GLint min = mag;
        if (!x->rectangle && tzl_gl_texture_sym_nonempty(x->mipmap) && x->mipmap != S().none &&
            mapped(tzl_gl_texture_get_mipmap_from_symbol, x, x->mipmap, &min)) {
            gl()->GenerateMipmapEXT(GL_TEXTURE_2D);
        }
        glTexParameteri(target(x), GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(target(x), GL_TEXTURE_MIN_FILTER, min);
        tzl_gl_report_error("tzl.gl.texture: setting texture filter mode.");
    }
    if (x->anisotropy >= 0 && supportValid(x) && x->support->texture_anisotropic) {
        if (const long level = tzl_gl_texture_anisotropy_level(x->anisotropy)) {
            if (tzl_gl_texture_verbose) post("anisotropy %ld", level);
            glTexParameterf(target(x), GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(level));
            tzl_gl_report_error("tzl.gl.texture: setting texture anisotropy mode.");
        }
    }
    return TZL_ERR_NONE;
}

// Recomputes border_in_use from scratch, so tzl_gl_texture_enable_border must run after it to see
// the right value. tzl_gl_texture_bind does not call this step; the texture has to be bound
// already.
long tzl_gl_texture_enable_wrap_mode(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    x->border_in_use = 0;
    const auto set = [x](GLenum name, symbol *s, const char *label) {
        GLint v = 0;
        if (!mapped(tzl_gl_texture_get_wrap_from_symbol, x, s, &v)) return false;
        // One direction clamping to the border is enough to make the border color matter.
        if (v == GL_CLAMP_TO_BORDER) x->border_in_use = 1;
        glTexParameteri(target(x), name, v);
        tzl_gl_report_error(label);
        return true;
    };
    set(GL_TEXTURE_WRAP_S, x->wrap[0], "tzl.gl.texture: setting texture wrap mode s");
    // The third direction exists only for 3D textures, and it is set only when the mapping for t
    // was accepted.
    if (set(GL_TEXTURE_WRAP_T, x->wrap[1], "tzl.gl.texture: setting texture wrap mode t") &&
        x->gltarget == GL_TEXTURE_3D)
        set(GL_TEXTURE_WRAP_R, x->wrap[2], "tzl.gl.texture: setting texture wrap mode r");
    tzl_gl_report_error("tzl.gl.texture: setting texture wrap mode r");
    return TZL_ERR_NONE;
}

long tzl_gl_texture_enable_border(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // The color is sent only if the last wrap setup chose border clamping in some direction.
    if (x->border_in_use) {
        glTexParameterfv(target(x), GL_TEXTURE_BORDER_COLOR, x->bordercolor);
        tzl_gl_report_error("tzl.gl.texture: setting texture border.");
    }
    return TZL_ERR_NONE;
}

long tzl_gl_texture_enable_priority(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    // A hint to GL about which textures to keep resident; it applies to the texture bound to the
    // target.
    glTexParameterf(target(x), GL_TEXTURE_PRIORITY, x->priority);
    tzl_gl_report_error("tzl.gl.texture: setting texture priority.");
    return TZL_ERR_NONE;
}

// Sets up depth comparison for the bound texture and is skipped as a success where texture_shadow
// is not supported. The three settings are independent: a refused symbol leaves only its own
// parameter untouched, and v is read only after a successful mapping has written it.
long tzl_gl_texture_enable_depth_tex_mode(tzl_gl_texture *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    if (!supportValid(x) || !x->support->texture_shadow) return TZL_ERR_NONE;
    GLint v = 0;
    if (mapped(tzl_gl_texture_get_compare_mode_from_symbol, x, x->compare_mode, &v))
        glTexParameteri(target(x), GL_TEXTURE_COMPARE_MODE, v);
    tzl_gl_report_error("tzl.gl.texture: setting compare mode.");
    if (mapped(tzl_gl_texture_get_compare_func_from_symbol, x, x->compare_func, &v))
        glTexParameteri(target(x), GL_TEXTURE_COMPARE_FUNC, v);
    tzl_gl_report_error("tzl.gl.texture: setting compare func.");
    if (mapped(tzl_gl_texture_get_texture_mode_from_symbol, x, x->texture_mode, &v))
        glTexParameteri(target(x), GL_DEPTH_TEXTURE_MODE, v);
    tzl_gl_report_error("tzl.gl.texture: setting texture mode.");
    return TZL_ERR_NONE;
}

}  // extern "C"
