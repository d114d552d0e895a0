// Instanced drawing, "tzl_gl_multiple": one target drawable drawn once per cell of a
// set of matrices, each active entry of `glparams` naming what its matrix drives
// (position, scale, rotation, colour, a target attribute). One matrix, the driving one,
// gives the number of instances and their order (x fastest); matrices of another size
// are wrapped to it by the engine's resampler first, those of the same size are read in
// place. A node target is drawn whole once per instance.
#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/ob3d/tzl_ob3d_draw.h"
#include "orvane_glscenegraph_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "tzl_glmultiple.h"

extern "C" {
// Weak references: a program without these functions still links, and their address is then null,
// so each use tests it first.
long tzl_gl_dobindtexture(void *ob3d, symbol *name, long unit) __attribute__((weak));
long tzl_gl_dounbindtexture(void *ob3d, symbol *name, long unit) __attribute__((weak));
long tzl_gl_report_error(const char *label) __attribute__((weak));
}

namespace {

using scenegraph_internal::as_long;
using scenegraph_internal::is_empty;
using scenegraph_internal::record_of;

constexpr long kParams = 10;
constexpr long kTextures = 256;
constexpr long kMaxNameLength = 99;
constexpr long kUnits = 32;  // textures bound for one instance at most
// Instances beyond this many are refused.
constexpr long long kMaxInstances = 1LL << 31;

// Index i ties glparams, input_names, inputs and wrapped together: inputs[i] holds the copy of the
// matrix sent for glparams[i], wrapped[i] its resampled form when the size differs from the
// driving matrix. All ten pairs exist once multiple_new has succeeded; numattribs says how many
// are in use.
struct Multiple {
    object ob;
    t_ob3d *ob3d;
    symbol *targetname;
    char target_is_node;
    // Set by a new target name and cleared by the first draw that finds a valid target, so the
    // class test is not repeated each frame.
    char recheck_target;
    symbol *glparams[kParams];
    long glparams_count;
    long numattribs;
    long inlet;
    long targetmode;
    symbol *textures[kTextures];
    long texture_count;
    symbol *input_names[kParams];
    void *inputs[kParams];
    void *wrapper;
    void *wrapped[kParams];
    symbol *dimparam;
    long pending_texture;  // 1 + the texture glparam whose names the target still lacks
    symbol *bound[kUnits];
    long bound_count;
    float tex_plane_s[4], tex_plane_t[4];
    float *previous;  // owned: total x 16 floats, the instances' model-view of the last frame
    long total;
    long index;
    char total_changed;
    char previous_fresh;  // made this frame: no last frame to give yet
};

struct Names {
    symbol *empty, *position, *scale, *rotate, *rotatexyz, *color, *tzl_matrix, *getinfo, *setinfo, *getdata,
        *lock, *matrix_calc, *dim, *planecount, *type, *mode, *float32, *node_class, *shader, *shader_class,
        *bind, *unbind, *drawraw, *draw, *multiple_draw_begin, *multiple_draw_end, *param, *anim, *update,
        *texture, *tex_plane_s, *tex_plane_t, *tex_map, *char_type;
};

const Names &names()
{
    // The initialisers go by position, so a new symbol needs the same place here and in the
    // struct. The function-local static puts off gensym until first use.
    static const Names n = {
        gensym(""),
        gensym("position"),
        gensym("scale"),
        gensym("rotate"),
        gensym("rotatexyz"),
        gensym("color"),
        gensym("tzl_matrix"),
        gensym("getinfo"),
        gensym("setinfo"),
        gensym("getdata"),
        gensym("lock"),
        gensym("matrix_calc"),
        gensym("dim"),
        gensym("planecount"),
        gensym("type"),
        gensym("mode"),
        gensym("float32"),
        gensym("tzl_gl_node"),
        gensym("shader"),
        gensym("tzl_gl_shader"),
        gensym("bind"),
        gensym("unbind"),
        gensym("drawraw"),
        gensym("draw"),
        gensym("multiple_draw_begin"),
        gensym("multiple_draw_end"),
        gensym("param"),
        gensym("anim"),
        gensym("update"),
        gensym("texture"),
        gensym("tex_plane_s"),
        gensym("tex_plane_t"),
        gensym("tex_map"),
        gensym("char"),
    };
    return n;
}

t_tzl_class *g_class = nullptr;

t_tzl_matrix_info info_of(void *m)
{
    // Zeroed first, so a driving matrix that fills nothing in has dimcount 0 and m_draw counts no
    // instances for it.
    t_tzl_matrix_info info{};
    tzl_object_method(m, names().getinfo, &info);
    return info;
}

char *data_of(void *m)
{
    char *p = nullptr;
    tzl_object_method(m, names().getdata, &p);
    return p;
}

// Returns the lock state from before, which callers hand back to restore it instead of forcing 0.
long lock(void *m, long state)
{
    return as_long(tzl_object_method(m, names().lock, state));
}

// Planes and type may differ: each source is read through its own strides, so only the cell counts
// must agree.
bool same_size(const t_tzl_matrix_info &a, const t_tzl_matrix_info &b)
{
    if (a.dimcount != b.dimcount) return false;
    for (long k = 0; k < a.dimcount; ++k)
        if (a.dim[k] != b.dim[k]) return false;
    return true;
}

// What one active glparam reads for the instance being drawn.
struct Source {
    symbol *param;
    t_tzl_matrix_info info;
    const char *data;
    // True for float32 with data, which is what read_cell and apply work on. A char texture matrix
    // has false here and is read by bind_textures.
    bool floats;
};

// The cell of an instance: the values of its planes as floats (at most 32).
struct Cell {
    float v[32];
    long planes;
};

// The caller has checked s.floats, since the bytes are read as floats whatever the type. Planes
// past the 32nd are dropped.
Cell read_cell(const Source &s, const char *at)
{
    Cell c{};
    c.planes = std::min(s.info.planecount, 32L);
    for (long p = 0; p < c.planes; ++p) c.v[p] = reinterpret_cast<const float *>(at)[p];
    return c;
}

// Lets a matrix have fewer planes than its parameter takes: a one-plane position moves along x
// alone, and a two-plane scale keeps z at 1.
float value(const Cell &c, long p, float missing)
{
    return p < c.planes ? c.v[p] : missing;
}

// min_length makes room for the prefix, one separator and at least one more character: 8 for
// "shader?x", 6 for "attr?x". The separator itself is not looked at.
bool starts(symbol *s, const char *prefix, size_t min_length)
{
    const size_t n = strlen(s->name);
    return n >= min_length && n <= (size_t)kMaxNameLength && strncmp(s->name, prefix, strlen(prefix)) == 0;
}

// A glparam "attr?NAME": the target's attribute NAME takes the cell's values.
void set_target_attr(void *target, const char *name, const Cell &c)
{
    symbol *attr = gensym(name);
    void *a = tzl_object_attr_get(target, attr);
    if (!a) {
        object_error(nullptr, "tzl.gl.multiple: can't find attribute named %s", name);
        return;
    }
    atom now[32];
    const long size = std::max(tzl_attr_getatoms(target, attr, 32, now), 1L);
    static symbol *gettype = gensym("gettype");
    auto *type = static_cast<symbol *>(tzl_object_method(a, gettype));
    const bool integers = type == gensym("char") || type == gensym("long");
    // Symbols and other types are left alone. For char and long the cell's values lose their
    // fraction, so 2.9 sets 2.
    if (!integers && type != gensym("float32") && type != gensym("float64")) return;
    atom values[32];
    const long n = std::min(c.planes, size);
    for (long p = 0; p < n; ++p) {
        if (integers)
            atom_setlong(values + p, (long)c.v[p]);
        else
            atom_setfloat(values + p, c.v[p]);
    }
    if (n > 0) tzl_object_method_typed(target, attr, n, values, nullptr);
}

// m_draw lists the sources in glparams order and GL multiplies each transform onto the last, so
// that order shapes the result: with position 3 before scale 2 the instance sits at 3, with scale
// first at 6.
void apply(Multiple *, const Source &s, const Cell &c, void *target, void *receiver)
{
    const Names &n = names();
    if (s.param == n.position) {
        glTranslatef(value(c, 0, 0), value(c, 1, 0), value(c, 2, 0));
    } else if (s.param == n.scale) {
        glScalef(value(c, 0, 1), value(c, 1, 1), value(c, 2, 1));
    } else if (s.param == n.rotate) {
        glRotatef(value(c, 0, 0), value(c, 1, 0), value(c, 2, 0), value(c, 3, 0));
    } else if (s.param == n.rotatexyz) {
        const float degrees[3] = {value(c, 0, 0), value(c, 1, 0), value(c, 2, 0)};
        float q[4], angle, axis[3];
        tzl_quat_from_euler(q, degrees, "xyz");
        tzl_quat_to_angle_axis(q, &angle, axis);
        // glRotatef normalises its axis and cannot do so with a zero one, which a cell without
        // rotation may give; z then stands in.
        if (fabsf(axis[0]) < 1e-5f && fabsf(axis[1]) < 1e-5f && fabsf(axis[2]) < 1e-5f) axis[2] = 1;
        glRotatef(angle, axis[0], axis[1], axis[2]);
    } else if (s.param == n.color) {
        // With three planes alpha is 1, with four it is the fourth plane. Colour and material are
        // both set, so the instance can take it with lighting on or off.
        float rgba[4] = {value(c, 0, 0), value(c, 1, 0), value(c, 2, 0),
                         c.planes == 3 ? 1.f : value(c, 3, 0)};
        glColor4fv(rgba);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, rgba);
    } else if (starts(s.param, "shader", 8)) {
        if (!receiver) return;
        atom a[5];
        // Skips "shader" and the separator: "shader?amount" sets the parameter "amount", with four
        // values at most to fit a[5] after the name.
        atom_setsym(a, gensym(s.param->name + 7));
        const long k = std::min(c.planes, 4L);
        for (long p = 0; p < k; ++p) atom_setfloat(a + 1 + p, c.v[p]);
        tzl_object_method_typed(receiver, n.param, 1 + k, a, nullptr);
    } else if (starts(s.param, "attr", 6)) {
        set_target_attr(target, s.param->name + 5, c);
    }
}

// Visits every instance: the last dimension outermost, down to y, then x fastest; fn
// gets the cell address of each source.
template <typename F>
void each_instance(const t_tzl_matrix_info &drive, std::vector<Source> &sources, long dim,
                   std::vector<const char *> &base, F &fn)
{
    // The recursion peels off dimensions from the last down to the third, each level with its own
    // copy of the addresses so the caller's stay put. The plain loops below handle y and x.
    if (dim >= 2) {
        std::vector<const char *> below(base);
        for (long i = 0; i < drive.dim[dim]; ++i) {
            for (size_t s = 0; s < sources.size(); ++s)
                below[s] = base[s] + sources[s].info.dimstride[dim] * i;
            each_instance(drive, sources, dim - 1, below, fn);
        }
        return;
    }
    const long rows = drive.dimcount > 1 ? drive.dim[1] : 1;
    std::vector<const char *> at(base.size());
    for (long y = 0; y < rows; ++y)
        for (long x = 0; x < drive.dim[0]; ++x) {
            // Each source steps by its own strides but with the driving matrix's indices, which is
            // why the sizes were made equal first. With strides of 12 and 400 bytes, the cell at x
            // 2, y 3 lies 24 + 1200 = 1224 bytes past the base.
            for (size_t s = 0; s < sources.size(); ++s)
                at[s] = base[s] + sources[s].info.dimstride[0] * x +
                        (drive.dimcount > 1 ? sources[s].info.dimstride[1] * y : 0);
            fn(at);
        }
}

// The index of the glparam the driving matrix belongs to.
long driving_index(Multiple *x)
{
    // An active dimparam decides, at its first place in glparams; otherwise the last position
    // entry does, and without one the first glparam. With "scale position" and no dimparam the
    // result is 1.
    for (long i = 0; i < x->numattribs; ++i)
        if (!is_empty(x->dimparam) && x->glparams[i] == x->dimparam) return i;
    long last = -1;
    for (long i = 0; i < x->numattribs; ++i)
        if (x->glparams[i] == names().position) last = i;
    return last >= 0 ? last : 0;
}

void *receiver_of(void *target)
{
    symbol *sh = tzl_attr_getsym(target, names().shader);
    void *o = is_empty(sh) ? nullptr : tzl_object_findregistered(sh);
    return o && tzl_object_classname(o) == names().shader_class ? o : nullptr;
}

bool gl_error(const char *label)
{
    return tzl_gl_report_error && tzl_gl_report_error(label) != 0;
}

// The texture glparams of an instance: each plane of a char cell picks a texture name
// by index, bound to the next free unit (an index past the names binds nothing), with
// texture generation while the target maps textures object- or eye-linear.
void bind_textures(Multiple *x, const std::vector<Source> &sources, const std::vector<const char *> &at,
                   void *target, t_ob3d *tr, bool *texgen)
{
    const Names &n = names();
    for (size_t s = 0; s < sources.size(); ++s) {
        // Other types are passed over, as the cell bytes below serve as indices from 0 to 255.
        if (sources[s].param != n.texture || sources[s].info.type != n.char_type || !sources[s].data)
            continue;
        long map = tzl_attr_getlong(target, n.tex_map);
        if (map != 1 && map != 3) map = 0;
        if (map) {
            // The planes are gathered from the whole list first, so tex_plane_s and tex_plane_t
            // may stand before or after texture in glparams. Missing planes count as 0.
            for (size_t p = 0; p < sources.size(); ++p) {
                float *plane = sources[p].param == n.tex_plane_s   ? x->tex_plane_s
                               : sources[p].param == n.tex_plane_t ? x->tex_plane_t
                                                                   : nullptr;
                if (!plane || !sources[p].floats) continue;
                const Cell c = read_cell(sources[p], at[p]);
                for (long k = 0; k < 4; ++k) plane[k] = k < c.planes ? c.v[k] : 0;
            }
        }
        const auto *cell = reinterpret_cast<const unsigned char *>(at[s]);
        for (long p = 0; p < sources[s].info.planecount; ++p) {
            // With two names, a cell of 0, 9, 1 binds the first name to unit 0 and the second to
            // unit 1: the 9 is skipped and takes up no unit.
            const long index = std::min((long)cell[p], x->texture_count);
            if (index >= x->texture_count || x->bound_count >= kUnits || !tzl_gl_dobindtexture) continue;
            const long unit = x->bound_count;
            tzl_gl_dobindtexture(tr, x->textures[index], unit);
            // Recorded before the error check, so unbind_textures also releases a texture whose
            // set-up reported an error.
            x->bound[x->bound_count++] = x->textures[index];
            if (map) {
                const GLint mode = map == 1 ? GL_OBJECT_LINEAR : GL_EYE_LINEAR;
                const GLenum which = map == 1 ? GL_OBJECT_PLANE : GL_EYE_PLANE;
                glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
                glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
                // GL turns an eye plane by the model-view current at this call. The plain path
                // binds textures before it applies the instance's transforms, so eye planes do not
                // move with the instance.
                glTexGenfv(GL_S, which, x->tex_plane_s);
                glTexGenfv(GL_T, which, x->tex_plane_t);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
                *texgen = true;
            }
            if (gl_error("tzl_gl_multiple set multitexture")) break;
        }
    }
}

void unbind_textures(Multiple *x, t_ob3d *tr, bool texgen)
{
    if (texgen) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    // Units are released in the reverse order of binding, and the count returns to 0 so the next
    // instance starts at unit 0 again.
    for (long unit = x->bound_count - 1; unit >= 0; --unit) {
        if (tzl_gl_dounbindtexture) tzl_gl_dounbindtexture(tr, x->bound[unit], unit);
        gl_error("tzl_gl_multiple clear texture");
    }
    x->bound_count = 0;
}

// The target takes the first names of `texture`, as many as the texture matrix has planes.
void give_texture_names(Multiple *x, long index)
{
    void *target = is_empty(x->targetname) ? nullptr : tzl_object_findregistered(x->targetname);
    if (!target) {
        // Kept as index + 1 so that 0 can mean nothing pending; instanced_draw tries again once
        // the target exists.
        x->pending_texture = index + 1;
        return;
    }
    const long planes = std::min(info_of(x->inputs[index]).planecount, x->texture_count);
    tzl_attr_setsym_array(target, names().texture, planes, x->textures);
    x->pending_texture = 0;
}

void release_previous(Multiple *x)
{
    if (x->previous) tzl_freebytes(x->previous, 0);
    x->previous = nullptr;
}

// The buffer of last frame's model-view matrices, made again when the count changed:
// whether it is there.
bool keep_previous(Multiple *x)
{
    if (x->previous && !x->total_changed) return true;
    release_previous(x);
    const long long bytes = (long long)x->total * 16 * (long long)sizeof(float);
    x->previous =
        bytes > 0 && bytes <= (1LL << 40) ? static_cast<float *>(tzl_getbytes((long)bytes)) : nullptr;
    x->previous_fresh = 1;
    return x->previous != nullptr;
}

// The receiver of shader parameters: the material of the multiple when it is drawn
// inside a node capturing many targets, else the target's shader.
void *choose_receiver(Multiple *x, void *target, bool *previous)
{
    static symbol *material = gensym("material"), *material_class = gensym("tzl_gl_material");
    *previous = false;
    // previous is set together with the material, because last frame's matrices are kept for that
    // path alone. A name that finds no material falls through to the target's shader.
    if (x->ob3d && x->ob3d->many_targets) {
        symbol *m = tzl_attr_getsym(x, material);
        void *o = is_empty(m) ? nullptr : tzl_object_findregistered(m);
        if (o && tzl_object_classname(o) == material_class) {
            *previous = true;
            return o;
        }
    }
    return receiver_of(target);
}

// m_draw calls this with at least one instance, the inputs locked and each source at the driving
// size. It takes one of three ways: the shadow pass, a node target, or an ordinary drawable with
// its shader, textures and colours.
long instanced_draw(Multiple *x, void *target, std::vector<Source> &sources, const t_tzl_matrix_info &drive)
{
    const Names &n = names();
    std::vector<const char *> base(sources.size());
    for (size_t s = 0; s < sources.size(); ++s) base[s] = sources[s].data;
    const long top = drive.dimcount - 1;
    t_ob3d *own = x->ob3d;
    // draw_casters in orvane_gllight_shadow.cpp sets this flag while a caster shader may be bound.
    // Placement alone is applied here: binding the target's shader would replace the caster, and
    // the casters ignore colour.
    if (own && own->shadow_pass) {
        auto shadow = [&](const std::vector<const char *> &at) {
            glPushMatrix();
            for (size_t s = 0; s < sources.size(); ++s) {
                symbol *p = sources[s].param;
                if (sources[s].floats &&
                    (p == n.position || p == n.scale || p == n.rotate || p == n.rotatexyz))
                    apply(x, sources[s], read_cell(sources[s], at[s]), target, nullptr);
            }
            tzl_object_method(target, n.drawraw);
            glPopMatrix();
        };
        tzl_object_method(target, n.multiple_draw_begin);
        each_instance(drive, sources, top, base, shadow);
        tzl_object_method(target, n.multiple_draw_end);
        return 0;
    }
    // A node draws its own scene graph, so the cell goes into its attributes rather than GL's
    // matrix. The node is left with the last instance's values after the loop.
    if (x->target_is_node) {
        auto node = [&](const std::vector<const char *> &at) {
            for (size_t s = 0; s < sources.size(); ++s) {
                symbol *p = sources[s].param;
                if (!sources[s].floats ||
                    !(p == n.position || p == n.scale || p == n.rotate || p == n.rotatexyz || p == n.color))
                    continue;
                const Cell c = read_cell(sources[s], at[s]);
                tzl_attr_setfloat_array(target, p, c.planes, c.v);
            }
            symbol *anim = tzl_attr_getsym(target, n.anim);
            // The animation node is updated between the new values and the draw, so each instance
            // is drawn at its own place.
            if (!is_empty(anim) && anim->thing) tzl_object_method(anim->thing, n.update, 1L);
            tzl_object_method(target, n.draw);
        };
        each_instance(drive, sources, top, base, node);
        return 0;
    }
    bool previous = false;
    void *receiver = choose_receiver(x, target, &previous);
    if (previous && !keep_previous(x)) {
        object_error(nullptr, "tzl.gl.multiple: no memory for the matrices of %ld instances", x->total);
        return TZL_ERR_OUT_OF_MEM;
    }
    if (!previous) release_previous(x);
    // Starts over each frame so that an instance meets the slot it filled last time.
    x->index = 0;
    t_ob3d *tr = record_of(target);
    if (!x->targetmode) {
        // apply_transform is 2 while the target's begin, instances and end run, and goes back to 1
        // on each way out, here and after the last instance.
        if (tr) tr->apply_transform = 2;
        if (!tr || ob3d_draw_begin(tr, 1)) {
            if (tr) tr->apply_transform = 1;
            return TZL_ERR_GENERIC;
        }
    }
    if (x->pending_texture) give_texture_names(x, x->pending_texture - 1);
    auto plain = [&](const std::vector<const char *> &at) {
        // The push and pop keep one instance's transforms from adding to the next. Within them,
        // textures and parameters are set before the shader is bound, and the bindings are undone
        // after drawraw in reverse.
        glPushMatrix();
        bool texgen = false;
        bind_textures(x, sources, at, target, tr, &texgen);
        for (size_t s = 0; s < sources.size(); ++s)
            if (sources[s].floats) apply(x, sources[s], read_cell(sources[s], at[s]), target, receiver);
        if (previous && tr && x->index < x->total) {
            // The matrix is read after the transforms, so now is the instance's complete
            // model-view. The slot's old matrix goes to the target first and is then overwritten
            // for the next frame; swapping the two copies would lose the last frame.
            float *entry = x->previous + 16 * x->index++;
            float now[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, now);
            // The first frame of a buffer has no last frame: the instance stands still.
            memcpy(tr->last_modelview, x->previous_fresh ? now : entry, sizeof now);
            memcpy(entry, now, sizeof now);
        }
        if (receiver) tzl_object_method(receiver, n.bind, target);
        tzl_object_method(target, n.drawraw);
        if (receiver) tzl_object_method(receiver, n.unbind, target);
        unbind_textures(x, tr, texgen);
        glPopMatrix();
    };
    tzl_object_method(target, n.multiple_draw_begin);
    each_instance(drive, sources, top, base, plain);
    tzl_object_method(target, n.multiple_draw_end);
    if (!x->targetmode) {
        ob3d_draw_end(tr, 1);
        tr->apply_transform = 1;
    }
    return 0;
}

void *m_draw(Multiple *x)
{
    if (x->numattribs < 1 || is_empty(x->targetname)) return nullptr;
    void *target = tzl_object_findregistered(x->targetname);
    if (!target) return nullptr;
    if (x->recheck_target) {
        if (!tzl_ob3d_class3d(target)) {
            object_error(nullptr, "%s exists and is not an ob3d", x->targetname->name);
            return scenegraph_internal::as_ptr(TZL_ERR_GENERIC);
        }
        x->target_is_node = tzl_object_classname(target) == names().node_class;
        x->recheck_target = 0;
    }
    const long count = std::min(x->numattribs, kParams);
    long kept[kParams];
    // The inputs stay locked until the drawing is done, since sources of the driving size point
    // straight into their data. Each return below has to call unlock first; it restores the
    // earlier states in reverse order.
    for (long i = 0; i < count; ++i) kept[i] = lock(x->inputs[i], 1);
    auto unlock = [&] {
        for (long i = count - 1; i >= 0; --i) lock(x->inputs[i], kept[i]);
    };
    const t_tzl_matrix_info drive = info_of(x->inputs[driving_index(x)]);
    // A matrix without dimensions, or with one of size 0 or less, gives no instances. The product
    // is tested after each factor to stop it early: 100000 by 100000 is 10000000000, past
    // 2147483648, and is refused.
    long long total = drive.dimcount > 0 ? 1 : 0;
    for (long k = 0; k < drive.dimcount && total > 0; ++k) {
        total *= std::max(drive.dim[k], 0L);
        if (total > kMaxInstances) break;
    }
    if (total > kMaxInstances) {
        object_error(nullptr, "tzl.gl.multiple: %lld instances or more are too many", total);
        unlock();
        return scenegraph_internal::as_ptr(TZL_ERR_GENERIC);
    }
    std::vector<Source> sources;
    for (long i = 0; i < count; ++i) {
        Source s{x->glparams[i], info_of(x->inputs[i]), data_of(x->inputs[i]), false};
        if (!same_size(s.info, drive)) {
            // The resampled matrix takes the driving size but keeps this source's planes and type:
            // a 5-cell scale beside a 20-cell position is wrapped to 20 cells. Output matrix and
            // resampler get the same settings before matrix_calc runs.
            t_tzl_matrix_info w = s.info;
            w.dimcount = drive.dimcount;
            std::copy(drive.dim, drive.dim + drive.dimcount, w.dim);
            tzl_object_method(x->wrapped[i], names().setinfo, &w);
            tzl_attr_setlong_array(x->wrapper, names().dim, drive.dimcount, drive.dim);
            tzl_attr_setlong(x->wrapper, names().planecount, s.info.planecount);
            tzl_attr_setsym(x->wrapper, names().type, s.info.type);
            if (as_long(tzl_object_method(x->wrapper, names().matrix_calc, x->inputs[i], x->wrapped[i]))) {
                object_error(nullptr, "tzl.gl.multiple: error wrapping internal matrix!");
                unlock();
                return scenegraph_internal::as_ptr(TZL_ERR_GENERIC);
            }
            // Info is read again because the resized matrix has strides of its own, which
            // each_instance steps by.
            s.info = info_of(x->wrapped[i]);
            s.data = data_of(x->wrapped[i]);
        }
        s.floats = s.info.type == names().float32 && s.data;
        sources.push_back(s);
    }
    // The comparison needs the old count, so it comes before the assignment.
    x->total_changed = x->total_changed || total != x->total;
    x->total = (long)total;
    const long result = total > 0 ? instanced_draw(x, target, sources, drive) : 0;
    x->total_changed = 0;
    x->previous_fresh = 0;
    unlock();
    return scenegraph_internal::as_ptr(result);
}

// ---- Matrices ----

long take_matrix(Multiple *x, long index, symbol *name)
{
    void *m = is_empty(name) ? nullptr : tzl_object_findregistered(name);
    if (!m || tzl_object_classname(m) != names().tzl_matrix) {
        object_error(nullptr, "tzl.gl.multiple: couldn't get matrix object!");
        return TZL_ERR_GENERIC;
    }
    // An index past the active glparams is ignored without an error; set_inlet and m_named_matrix
    // can both produce one.
    if (index < 0 || index >= x->numattribs) return 0;
    void *into = x->inputs[index];
    // Both matrices are locked while the data is copied. From then on drawing uses the copy, so
    // later changes to the sender's matrix show once it is sent again.
    const long kept_from = lock(m, 1), kept_into = lock(into, 1);
    t_tzl_matrix_info info = info_of(m);
    if (!as_long(tzl_object_method(into, names().setinfo, &info))) {
        info = info_of(into);
        const char *from = data_of(m);
        char *to = data_of(into);
        if (from && to && info.size > 0) memcpy(to, from, (size_t)info.size);
    }
    lock(into, kept_into);
    lock(m, kept_from);
    if (x->glparams[index] == names().texture && x->texture_count > 0) give_texture_names(x, index);
    return 0;
}

void *m_tzl_matrix(Multiple *x, symbol *s, long argc, atom *argv)
{
    tzl_gl_multiple_tzl_matrix(x, s, argc, argv);
    return nullptr;
}

// "position_matrix" and its kin: the matrix of the first active glparam of that name.
void *m_named_matrix(Multiple *x, symbol *s, long argc, atom *argv)
{
    const size_t n = strlen(s->name);
    // Cuts the seven characters of "_matrix": "position_matrix" looks for "position".
    symbol *param = gensym(std::string(s->name, n > 7 ? n - 7 : 0).c_str());
    long index = x->numattribs;
    for (long i = 0; i < x->numattribs; ++i)
        if (x->glparams[i] == param) {
            index = i;
            break;
        }
    // The choice lasts: later tzl_matrix messages go to this glparam too. With no match the index
    // is numattribs, which take_matrix ignores.
    x->inlet = index;
    take_matrix(x, index, argc > 0 ? atom_getsym(argv) : nullptr);
    return nullptr;
}

void *m_register(Multiple *x, symbol *name)
{
    return tzl_object_register(x, name);
}

// Closing or changing the destination needs no work here, as Multiple holds no GL objects of its
// own.
void *m_nothing(Multiple *)
{
    return nullptr;
}

// ---- Attributes ----

bool active(Multiple *x, symbol *p)
{
    for (long i = 0; i < x->numattribs; ++i)
        if (x->glparams[i] == p) return true;
    return false;
}

ruv_err set_glparams(Multiple *x, void *, long ac, atom *av)
{
    const long n = std::min(std::max(ac, 0L), kParams);
    for (long i = 0; i < kParams; ++i) x->glparams[i] = i < n && av ? atom_getsym(av + i) : names().empty;
    x->glparams_count = kParams;
    x->numattribs = n;
    // An empty dimparam becomes position where that is active; one that is no longer in the list
    // is dropped. If it was "scale" and glparams becomes "position color", it ends empty, and
    // driving_index then falls back to position.
    if (is_empty(x->dimparam) && active(x, names().position)) x->dimparam = names().position;
    if (!active(x, x->dimparam)) x->dimparam = names().empty;
    return 0;
}

ruv_err set_dimparam(Multiple *x, void *, long ac, atom *av)
{
    symbol *d = ac > 0 && av ? atom_getsym(av) : names().empty;
    // The check runs against the present glparams, so they must be given first. A name not among
    // them is reported and leaves dimparam empty, yet the result is 0.
    if (is_empty(d) || active(x, d)) {
        x->dimparam = d;
        return 0;
    }
    object_error(nullptr, "tzl.gl.multiple: dimparam %s is not present in glparams!", d->name);
    x->dimparam = names().empty;
    return 0;
}

ruv_err set_targetname(Multiple *x, void *, long ac, atom *av)
{
    symbol *t = ac > 0 && av ? atom_getsym(av) : nullptr;
    if (!t) {
        x->targetname = names().empty;
        x->target_is_node = x->recheck_target = 0;
    } else if (t != x->targetname) {
        // The name is stored without looking the target up, as it may not exist yet; m_draw checks
        // it.
        x->targetname = t;
        x->recheck_target = 1;
    }
    return 0;
}

ruv_err set_inlet(Multiple *x, void *, long ac, atom *av)
{
    const long v = ac > 0 && av ? atom_getlong(av) : 0;
    // -3 gives 0, 4 stays 4 and 12 gives 10. Ten lies past the last slot, so a matrix sent to it
    // is ignored.
    x->inlet = v < 1 ? 0 : v > 9 ? 10 : v;
    return 0;
}

ruv_err set_textures(Multiple *x, void *, long ac, atom *av)
{
    // 256 names match the 0 to 255 a char plane can pick.
    const long n = std::min(std::max(ac, 0L), kTextures);
    for (long i = 0; i < kTextures; ++i) x->textures[i] = i < n && av ? atom_getsym(av + i) : names().empty;
    x->texture_count = n;
    return 0;
}

void multiple_free(Multiple *x);

// The resampler's class, loaded through its box when the engine lacks it.
bool wrapper_class_ready()
{
    symbol *cls = gensym("tzl_scanwrap");
    if (tzl_class_findbyname(cls)) return true;
    // The box is made for the side effect of loading its class and freed at once; the second
    // lookup tells whether that worked.
    if (object *box =
            static_cast<object *>(object_new_typed(gensym("box"), gensym("tzl.scanwrap"), 0, nullptr)))
        object_free(box);
    if (tzl_class_findbyname(cls)) return true;
    object_error(nullptr, "tzl.gl.multiple: unable to instantiate scanwrap class");
    return false;
}

void *multiple_new(long argc, atom *argv)
{
    // A failure below frees the object half built, which is why multiple_free tests its pointers
    // one by one.
    auto *x = static_cast<Multiple *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    const Names &n = names();
    x->targetname = x->dimparam = n.empty;
    // Sets x in the s plane and y in the t plane, so generated texture coordinates follow x and y
    // until a matrix drives them.
    x->tex_plane_s[0] = x->tex_plane_t[1] = 1;
    // Until glparams is given only the first two are active.
    symbol *const defaults[4] = {n.position, n.scale, n.rotate, n.color};
    atom params[4];
    for (int i = 0; i < 4; ++i) atom_setsym(params + i, defaults[i]);
    set_glparams(x, nullptr, 4, params);
    // set_glparams has just made four active and chosen position as dimparam; both are put back
    // here, so these lines must follow the call.
    x->numattribs = 2;
    x->dimparam = n.empty;
    set_textures(x, nullptr, 0, nullptr);
    if (!tzl_ob3d_new(x, argc > 0 && argv ? atom_getsym(argv) : n.empty)) {
        tzl_object_free(x);
        return nullptr;
    }
    for (long i = 0; i < kParams; ++i) {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.type = n.float32;
        info.planecount = 3;
        x->inputs[i] = tzl_object_new(n.tzl_matrix, &info);
        x->wrapped[i] = tzl_object_new(n.tzl_matrix, &info);
        x->input_names[i] = symbol_unique();
        if (!x->inputs[i] || !x->wrapped[i] || !tzl_object_register(x->inputs[i], x->input_names[i])) {
            object_error(nullptr, "tzl.gl.multiple: could not allocate internal matrix!");
            tzl_object_free(x);
            return nullptr;
        }
        tzl_object_attach(x->input_names[i], x);
    }
    x->wrapper = wrapper_class_ready() ? tzl_object_new(gensym("tzl_scanwrap")) : nullptr;
    if (!x->wrapper) {
        object_error(nullptr, "tzl.gl.multiple: could not allocate internal scanwrap!");
        tzl_object_free(x);
        return nullptr;
    }
    tzl_attr_setlong(x->wrapper, n.mode, 3);
    tzl_attr_setlong(x->wrapper, n.planecount, 3);
    tzl_attr_setsym(x->wrapper, n.type, n.float32);
    return x;
}

void multiple_free(Multiple *x)
{
    if (x->ob3d) tzl_ob3d_free(x);
    for (long i = 0; i < kParams; ++i) {
        if (x->inputs[i]) {
            tzl_object_detach(x->input_names[i], x);
            tzl_object_free(x->inputs[i]);
        }
        if (x->wrapped[i]) tzl_object_free(x->wrapped[i]);
        x->inputs[i] = x->wrapped[i] = nullptr;
    }
    release_previous(x);
    if (x->wrapper) tzl_object_free(x->wrapper);
    x->wrapper = nullptr;
}

using tzl_gl::as_method;

}  // namespace

extern "C" {

void *tzl_gl_multiple_new(symbol *dest_name)
{
    if (tzl_gl_multiple_init()) return nullptr;
    atom a;
    atom_setsym(&a, dest_name ? dest_name : gensym(""));
    return tzl_object_new(gensym("tzl_gl_multiple"), 1L, &a);
}

void tzl_gl_multiple_free(void *x)
{
    if (x && tzl_object_classname(x) == gensym("tzl_gl_multiple")) tzl_object_free(x);
}

long tzl_gl_multiple_tzl_matrix(void *x, symbol *, long argc, atom *argv)
{
    if (!x || tzl_object_classname(x) != gensym("tzl_gl_multiple")) return TZL_ERR_INVALID_PTR;
    auto *m = static_cast<Multiple *>(x);
    // The matrix goes to the glparam the inlet points at, which set_inlet or the last named matrix
    // message chose.
    return take_matrix(m, m->inlet, argc > 0 && argv ? atom_getsym(argv) : nullptr);
}

long tzl_gl_multiple_init(void)
{
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_multiple", as_method(multiple_new), as_method(multiple_free),
                                   (long)sizeof(Multiple), (long)TZL_NEW_ATOMS, 0L);
    if (!c || !tzl_ob3d_setup(c, (long)offsetof(Multiple, ob3d), 0)) return TZL_ERR_GENERIC;
    constexpr long kUser = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long kHidden = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET;
#define OFF(f) (long)offsetof(Multiple, f)
    const tzl_gl_attr_entry attrs[] = {
        {"targetname", "symbol", kUser, nullptr, as_method(set_targetname), OFF(targetname)},
        {"targetmode", "long", kUser, nullptr, nullptr, OFF(targetmode)},
        {"glparams", "symbol", kUser, nullptr, as_method(set_glparams), OFF(glparams), kParams,
         OFF(glparams_count)},
        {"texture", "symbol", kUser, nullptr, as_method(set_textures), OFF(textures), kTextures,
         OFF(texture_count)},
        {"dimparam", "symbol", kUser, nullptr, as_method(set_dimparam), OFF(dimparam)},
        {"inlet", "long", kHidden, nullptr, as_method(set_inlet), OFF(inlet)},
        {"numattribs", "long", kHidden, nullptr, nullptr, OFF(numattribs)},
    };
#undef OFF
    for (const tzl_gl_attr_entry &a : attrs)
        if (!tzl_gl_add_offset_attr(c, a)) return TZL_ERR_GENERIC;
    const tzl_gl_method_entry priv[] = {
        {as_method(m_draw), "ob3d_draw"},
        {as_method(m_nothing), "dest_closing"},
        {as_method(m_nothing), "dest_changed"},
        {as_method(m_register), "register"},
    };
    tzl_gl_add_methods(c, priv, (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(m_tzl_matrix), "tzl_matrix", (long)TZL_METHOD_ATOMS, 0L);
    // Each name is a glparam with "_matrix" added, the form m_named_matrix takes apart; a new
    // parameter needs its name here as well.
    for (const char *m : {"position_matrix", "rotate_matrix", "rotatexyz_matrix", "scale_matrix",
                          "color_matrix", "texture_matrix", "tex_plane_s_matrix", "tex_plane_t_matrix"})
        tzl_class_addmethod(c, as_method(m_named_matrix), m, (long)TZL_METHOD_ATOMS, 0L);
    if (long err = tzl_class_register(c)) return err;
    // Set last, so a failed registration leaves g_class null and the next call tries again.
    g_class = c;
    return 0;
}

}  // extern "C"
