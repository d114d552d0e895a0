// Parameters bound to drawing state, filled at every bind: matrices of the drawing
// state, of GL and of the active camera (with an optional transform), texture sizes of
// the bound drawable, and camera, viewport, material and light values. Only the first
// element of a parameter is written; states are told apart by symbol identity.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "orvane_shader_symbols.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "tzl_glprocs.h"
#include "tzl_glshader.h"
#include "tzl_glview.h"
#include "tzl_ob3d.h"

namespace {

// Works out the values of shader parameters that name a drawing state and writes them into the
// parameters. tzl_gl_shader_compute_state_params runs three passes over the parameters of a
// shader's programs, for matrices, texture sizes and general values, and stops at the first pass
// that reports an error. Each pass turns the state symbol into an Entry through one static table
// and passes over states that belong to the others. The matrix and general passes each make a
// Step, which finds the scene graph and active camera once for the whole pass. Searches for
// cameras and lights climb from a scene graph to the one its owner draws to.
enum class State {
    World,
    View,
    Modelview,
    Projection,
    ViewProjection,
    ModelviewProjection,
    PrevModelviewProjection,
    Normal,
    Texture,
    LightViewProj,
    CameraPosition,
    CameraDirection,
    Viewport,
    InverseViewport,
    NearClip,
    FarClip,
    FarCorner,
    Ambient,
    Diffuse,
    Specular,
    Emission,
    LightPosition,
    LightDirection,
    LightAmbient,
    LightDiffuse,
    LightSpecular,
    LightCutoff,
    LightExponent,
    LightRange,
    Texdim,
    Other,
};

// For lights and texture units n counts from 0; for Texdim it counts from 1. Names without a
// number carry 0, except TEXDIM, which carries 1.
struct Entry {
    State state;
    long n;  // light, texture unit or texture position
};

// Built on the first call and constant afterwards. The keys are symbol pointers: gensym gives the
// same pointer for the same name, so a lookup compares no strings.
const std::unordered_map<symbol *, Entry> &stateTable()
{
    static const std::unordered_map<symbol *, Entry> table = [] {
        std::unordered_map<symbol *, Entry> t;
        const auto add = [&t](const std::string &name, State s, long n = 0) {
            t[gensym(name.c_str())] = {s, n};
        };
        add("WORLD_MATRIX", State::World);
        add("VIEW_MATRIX", State::View);
        add("MODELVIEW_MATRIX", State::Modelview);
        add("PROJECTION_MATRIX", State::Projection);
        add("VIEW_PROJECTION_MATRIX", State::ViewProjection);
        add("MODELVIEW_PROJECTION_MATRIX", State::ModelviewProjection);
        add("PREV_MODELVIEW_PROJECTION_MATRIX", State::PrevModelviewProjection);
        add("NORMAL_MATRIX", State::Normal);
        add("TEXTURE_MATRIX", State::Texture);
        add("LIGHT_VIEWPROJ_MATRIX", State::LightViewProj);
        add("CAMERA_POSITION", State::CameraPosition);
        add("CAMERA_DIRECTION", State::CameraDirection);
        add("VIEWPORT", State::Viewport);
        add("INVERSE_VIEWPORT", State::InverseViewport);
        add("NEAR_CLIP", State::NearClip);
        add("FAR_CLIP", State::FarClip);
        add("FAR_CORNER", State::FarCorner);
        add("AMBIENT", State::Ambient);
        add("DIFFUSE", State::Diffuse);
        add("SPECULAR", State::Specular);
        add("EMISSION", State::Emission);
        add("LIGHT_RANGE", State::LightRange);
        // Position 1 is the first texture, so TEXDIM and TEXDIM0 mean the same.
        add("TEXDIM", State::Texdim, 1);
        const struct {
            const char *suffix;
            State state;
        } lights[] = {{"_POSITION", State::LightPosition}, {"_DIRECTION", State::LightDirection},
                      {"_AMBIENT", State::LightAmbient},   {"_DIFFUSE", State::LightDiffuse},
                      {"_SPECULAR", State::LightSpecular}, {"_CUTOFF", State::LightCutoff},
                      {"_EXPONENT", State::LightExponent}};
        for (const auto &l : lights) add(std::string("LIGHT") + l.suffix, l.state);
        // For n = 3 this adds TEXTURE3_MATRIX, LIGHT_VIEWPROJ_MATRIX3, LIGHT_RANGE3 and
        // LIGHT3_POSITION with index 3, but TEXDIM3 with 4.
        for (long n = 0; n < 8; ++n) {
            const std::string d = std::to_string(n);
            add("TEXTURE" + d + "_MATRIX", State::Texture, n);
            add("LIGHT_VIEWPROJ_MATRIX" + d, State::LightViewProj, n);
            add("LIGHT_RANGE" + d, State::LightRange, n);
            add("TEXDIM" + d, State::Texdim, n + 1);
            for (const auto &l : lights) add("LIGHT" + d + l.suffix, l.state, n);
        }
        return t;
    }();
    return table;
}

// An unknown state becomes Other, which the switches below pass over in their default branch.
Entry entryOf(symbol *state)
{
    const auto &t = stateTable();
    const auto found = t.find(state);
    return found == t.end() ? Entry{State::Other, 0} : found->second;
}

// The entry of a parameter's state, looked up again only when its state changed.
Entry entryOf(tzl_gl_shader_param *p)
{
    // A null state never counts as seen; otherwise a parameter without a state could be answered
    // from whatever state_entry happens to hold.
    if (p->state_seen != p->state || !p->state_seen) {
        const Entry e = entryOf(p->state);
        p->state_seen = p->state;
        p->state_entry = static_cast<long>(e.state);
        p->state_index = e.n;
    }
    return Entry{static_cast<State>(p->state_entry), p->state_index};
}

// What one step reads once for all its parameters: the scene graph, its active camera
// and the tops of its drawing state's stacks (fetched at the first parameter that
// needs them).
struct Step {
    tzl_gl_shader *x;
    // Must stay declared before camera: members are initialised in declaration order, and the
    // camera search starts from graph.
    void *graph;
    void *camera;
    tzl_gl_state *state = nullptr;
    float *mv = nullptr;
    float *proj = nullptr;
    bool stacks = false;
    bool context;

    explicit Step(tzl_gl_shader *shader)
        : x(shader),
          graph(shader ? ob3d_get_scenegraph(shader->ob3d) : nullptr),
          camera(graph ? tzl_gl_shader_find_active_camera(graph) : nullptr),
          context(tzl_gl_get_context() != nullptr)
    {
    }
    // The flag is set before reading, so a scene graph without a state is asked once and not again
    // for each parameter. mv and proj stay null in that case, and callers check them.
    void readStacks()
    {
        if (stacks) return;
        stacks = true;
        // The function's name is tested before the call, so a missing entry point gives null here
        // instead of a crash.
        state = tzl_gl_scenegraph_get_state && graph ? tzl_gl_scenegraph_get_state(graph) : nullptr;
        mv = state ? tzl_gl_state_modelview_matrix(state) : nullptr;
        proj = state ? tzl_gl_state_projection_matrix(state) : nullptr;
    }
};

// Keeps out parameters that name no state or have no floats to write to.
bool takesPart(const tzl_gl_shader_param *p)
{
    return p && p->state && p->state->name[0] && p->float_values && p->float_count > 0;
}

// Calls fn for the parameters of each program in turn. With firstFailure the first nonzero result
// ends the walk and is returned; without it the walk goes on and the result of the last call is
// returned, so an earlier error can be replaced by a later 0.
template <typename F>
long visit(tzl_gl_shader *x, F fn, bool firstFailure)
{
    long result = 0;
    for (tzl_gl_shader_program *prog : x->programs) {
        if (!prog) continue;
        for (long i = 0; i < prog->param_count; ++i) {
            tzl_gl_shader_param *p = prog->params[i];
            // A null slot ends this program's list, and the walk goes on with the next program.
            if (!p) break;
            const long r = fn(p);
            if (firstFailure && r) return r;
            if (!firstFailure) result = r;
        }
    }
    return result;
}

// Writes the first min(n, size) floats of the parameter's first element.
void writeFirst(tzl_gl_shader_param *p, const float *v, long n)
{
    // Both bounds matter: element_size keeps to the first element, float_count to the allocated
    // floats. Four values for a parameter of element size 3 write three and drop the fourth.
    const long count = std::min(n, std::min(p->element_size, p->float_count));
    for (long i = 0; i < count; ++i) p->float_values[i] = v[i];
}

// Guards the writes of whole 4×4 matrices; parameters of another size are left unchanged.
bool matrixSized(const tzl_gl_shader_param *p)
{
    return p->element_size == 16 && p->float_count >= 16;
}

// The first camera or light that a scene graph or those above it give.
template <typename F>
void *climb(void *graph, F fn)
{
    void *seen[64];
    long count = 0;
    while (graph) {
        // A graph met a second time means the owners form a ring, so the search gives up. Up to 64
        // graphs are remembered.
        for (long i = 0; i < count; ++i)
            if (seen[i] == graph) return nullptr;
        if (count < 64) seen[count++] = graph;
        if (void *found = fn(graph)) return found;
        void *owner = tzl_gl_scenegraph_get_owner ? tzl_gl_scenegraph_get_owner(graph) : nullptr;
        // A render object as owner is the top of the chain. Any other owner leads on to the scene
        // graph that its drawto names.
        if (!owner || tzl_object_classname(owner) == gensym("tzl_gl_render")) return nullptr;
        symbol *drawto = tzl_attr_getsym(owner, gensym("drawto"));
        graph = tzl_gl_getscenegraph && drawto ? tzl_gl_getscenegraph(drawto) : nullptr;
    }
    return nullptr;
}

// Accepts a null object, so a missing camera, node or light simply reads as no matrix. The result
// counts when all 16 values came back.
bool readMatrix(void *x, const char *attr, float *m)
{
    return x && tzl_attr_getfloat_array(x, gensym(attr), 16, m) == 16;
}

void transpose4(const float *m, float *out)
{
    // The detour through t lets out and m be the same array, which the TRANSPOSE case uses. As an
    // example, m[1] ends up in out[4].
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[4 * r + c] = m[4 * c + r];
    std::memcpy(out, t, sizeof t);
}

// The inverse transpose of the upper-left 3×3 of a column-order 4×4, as a 3×3 in
// column order (a singular matrix gives zeros).
void normalMatrix(const float *m, float *n)
{
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    // A uniform scale of 2 gives det 8 and cofactors of 4, so each diagonal value of the result is
    // 4 / 8 = 0.5.
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    for (int k = 0; k < 9; ++k) n[k] = 0;
    // Leaves the zeros set above instead of dividing by 0.
    if (det == 0) return;
    // Rows of the inverse (row r, column c) = cofactor(c, r) / det; the transpose of the
    // inverse stored in column order is then the inverse in row order.
    const float inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                          (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                          (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    std::memcpy(n, inv, sizeof inv);
}

void writeNormalMatrix(tzl_gl_shader_param *p)
{
    float mv[16];
    // Reads GL's own modelview matrix rather than the scene graph's stack. It needs a current
    // context, which assignMatrix checks before it gets here.
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    float n[9];
    normalMatrix(mv, n);
    // The parameter's size picks the layout: 9 floats, 12 or 16. A parameter of another size keeps
    // its old value.
    if (p->element_size == 9 && p->float_count >= 9) {
        writeFirst(p, n, 9);
    } else if (p->element_size == 12 && p->float_count >= 12) {
        // Three groups of four: each a row of the 3×3 and a 0.
        float g[12];
        for (int r = 0; r < 3; ++r) {
            // n is in column order, so n[3], row 0 and column 1, goes to g[1].
            for (int c = 0; c < 3; ++c) g[4 * r + c] = n[3 * c + r];
            g[4 * r + 3] = 0;
        }
        writeFirst(p, g, 12);
    } else if (matrixSized(p)) {
        // The 3×3 fills the upper left and the fourth row and column stay 0. Here n[3] goes to
        // m[4], since columns are now four floats long.
        float m[16] = {};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) m[4 * c + r] = n[3 * c + r];
        writeFirst(p, m, 16);
    }
}

void writeTextureMatrix(tzl_gl_shader_param *p)
{
    if (!matrixSized(p)) return;
    tzl_gl_support *support = tzl_gl_get_support();
    GLint active = GL_TEXTURE0;
    // Remembered because reading a unit's matrix means making that unit active, and it has to be
    // set back below.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Without multitexture, or with a unit beyond GL's limit, the parameter keeps its old value
    // and GL's state is not changed.
    if (support && support->multitexture && p->texture_unit < units) {
        _tzl_gl_get_proctable()->ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + p->texture_unit));
        glGetFloatv(GL_TEXTURE_MATRIX, p->float_values);
        // Without this, later texture calls would act on the parameter's unit instead of the one
        // active before.
        _tzl_gl_get_proctable()->ActiveTextureARB(static_cast<GLenum>(active));
    }
}

void *lightOf(tzl_gl_shader *x, long n)
{
    return tzl_gl_shader_find_light_index(ob3d_get_scenegraph(x->ob3d), n);
}

// True when the bound drawable returned all three values of the attribute; false when nothing is
// bound.
bool threeFromDrawable(tzl_gl_shader *x, const char *attr, float *v)
{
    return x->bound && tzl_attr_getfloat_array(x->bound, gensym(attr), 3, v) == 3;
}

}  // namespace

extern "C" {

// Gives the active camera of the nearest graph on the way up that has one, or null.
void *tzl_gl_shader_find_active_camera(void *graph)
{
    return climb(graph, [](void *g) {
        return tzl_gl_scenegraph_first_active_camera ? tzl_gl_scenegraph_first_active_camera(g) : nullptr;
    });
}

// The same n is asked of each graph on the way up, so a light with that index in a nearer graph
// hides one further up.
void *tzl_gl_shader_find_light_index(void *graph, long n)
{
    return climb(graph, [n](void *g) {
        return tzl_gl_scenegraph_get_light ? tzl_gl_scenegraph_get_light(g, n) : nullptr;
    });
}

}  // extern "C"

namespace {

// Writes one matrix state into p. Without a scene graph or a GL context it fails before it looks
// at the state. A source that is missing or a parameter of the wrong size is no error: the old
// value stays and the result is 0.
long assignMatrix(Step &step, tzl_gl_shader_param *p)
{
    tzl_gl_shader *x = step.x;
    if (!step.graph || !step.context) return TZL_SHADER_EROR;
    if (!p || !p->state) return TZL_SHADER_INVP;
    const Entry e = entryOf(p);
    void *camera = step.camera;
    // These three are the cases that use mv or proj, so the stacks are not read for the others.
    if (e.state == State::Modelview || e.state == State::Projection || e.state == State::ModelviewProjection)
        step.readStacks();
    float *mv = step.mv;
    float *proj = step.proj;
    float a[16], b[16];
    switch (e.state) {
        case State::World: {
            if (!matrixSized(p) || !x->bound) break;
            // The drawable's anim attribute holds the name of a node; the world matrix is that
            // node's worldtransform.
            symbol *anim = tzl_attr_getsym(x->bound, gensym("anim"));
            void *node = anim && anim->name[0] ? tzl_object_findregistered(anim) : nullptr;
            if (readMatrix(node, "worldtransform", a)) writeFirst(p, a, 16);
            break;
        }
        case State::View:
            if (matrixSized(p) && readMatrix(camera, "view_matrix", a)) writeFirst(p, a, 16);
            break;
        case State::Modelview:
            if (matrixSized(p) && mv) writeFirst(p, mv, 16);
            break;
        case State::Projection:
            if (!matrixSized(p)) break;
            // The camera's matrix wins. The stack is the fallback when there is no camera at all,
            // not when a camera fails to give its matrix.
            if (readMatrix(camera, "proj_matrix", a))
                writeFirst(p, a, 16);
            else if (!camera && proj)
                writeFirst(p, proj, 16);
            break;
        case State::ViewProjection:
            if (matrixSized(p) && readMatrix(camera, "proj_matrix", a) &&
                readMatrix(camera, "view_matrix", b)) {
                // Projection times view, in that order. Here a is both an operand and the result,
                // so this relies on tzl_mat4_mult allowing the overlap.
                tzl_mat4_mult(a, a, b);
                writeFirst(p, a, 16);
            }
            break;
        case State::ModelviewProjection:
            if (matrixSized(p) && mv && proj) {
                tzl_mat4_mult(a, proj, mv);
                writeFirst(p, a, 16);
            }
            break;
        case State::PrevModelviewProjection: {
            auto *record = x->bound ? static_cast<t_ob3d *>(tzl_ob3d_get(x->bound)) : nullptr;
            if (matrixSized(p) && record) {
                // Both matrices come from the bound drawable's own record, not from the camera or
                // the stacks.
                tzl_mat4_mult(a, record->last_projection, record->last_modelview);
                writeFirst(p, a, 16);
            }
            break;
        }
        case State::Normal:
            writeNormalMatrix(p);
            break;
        case State::Texture:
            writeTextureMatrix(p);
            break;
        case State::LightViewProj:
            if (matrixSized(p) && readMatrix(lightOf(x, e.n), "viewproj_matrix", a)) writeFirst(p, a, 16);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

extern "C" {

long tzl_gl_shader_assign_matrix_state_to_param(tzl_gl_shader *x, tzl_gl_shader_param *p)
{
    Step step(x);
    return assignMatrix(step, p);
}

long tzl_gl_shader_apply_matrix_transform_to_param(tzl_gl_shader_param *p)
{
    // A missing transform is an error here, so callers test for one first.
    if (!p || !p->transform) return TZL_SHADER_INVP;
    // Fewer than 16 floats cannot hold a 4×4 matrix; nothing is changed and no error is reported.
    if (!p->float_values || p->float_count < 16) return 0;
    const char *t = p->transform->name;
    float *m = p->float_values;
    // Transforms are told apart by their text, not by symbol identity. An unknown name leaves the
    // matrix alone and returns 0.
    if (!std::strcmp(t, "TRANSPOSE")) {
        transpose4(m, m);
    } else if (!std::strcmp(t, "INVERSE")) {
        tzl_mat4_invert(m, m);
    } else if (!std::strcmp(t, "INVERSE_TRANSPOSE")) {
        float inv[16];
        // The inverse goes to a separate array, so a matrix that cannot be inverted is left as it
        // was.
        if (tzl_mat4_invert(inv, m)) transpose4(inv, m);
    }
    return 0;
}

long tzl_gl_shader_set_matrix_state_param(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    Step step(x);
    return visit(
        x,
        [&step](tzl_gl_shader_param *p) -> long {
            if (!takesPart(p)) return 0;
            if (const long err = assignMatrix(step, p)) return err;
            // Comes after the assignment because the transform works in place on the parameter's
            // own floats.
            return p->transform ? tzl_gl_shader_apply_matrix_transform_to_param(p) : 0;
        },
        true);
}

long tzl_gl_shader_get_texture_dim(tzl_gl_shader *x, long k, float *width, float *height, float *depth)
{
    // k counts from 1, as in the state table, and names has room for 8.
    if (!x || !x->bound || k < 1 || k > 8) return TZL_SHADER_EROR;
    symbol *names[8] = {};
    // The attribute lists the drawable's textures in order, so reading k names is enough to reach
    // the one wanted, at index k - 1. A shorter list or an empty name is an error.
    const long count = tzl_attr_getsym_array(x->bound, gensym("texture"), k, names);
    if (count < k || !names[k - 1] || !names[k - 1]->name[0]) return TZL_SHADER_EROR;
    void *texture = tzl_object_findregistered(names[k - 1]);
    if (texture && tzl_object_classname(texture) == gensym("tzl_gl_cubemap")) {
        // A cube map's faces are squares of its edge.
        const float edge = static_cast<float>(tzl_attr_getlong(texture, gensym("edge_length")));
        if (width) *width = edge;
        if (height) *height = edge;
        if (depth) *depth = 0;
        return 0;
    }
    if (!texture || tzl_object_classname(texture) != gensym("tzl_gl_texture")) return TZL_SHADER_EROR;
    // Each output pointer may be null when the caller does not need that size.
    if (width) *width = static_cast<float>(tzl_attr_getlong(texture, gensym("width")));
    if (height) *height = static_cast<float>(tzl_attr_getlong(texture, gensym("height")));
    if (depth) *depth = static_cast<float>(tzl_attr_getlong(texture, gensym("depth")));
    return 0;
}

long tzl_gl_shader_set_texture_state_param(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    // Goes on after a parameter whose texture is missing, so that the others still get their
    // sizes.
    return visit(
        x,
        [x](tzl_gl_shader_param *p) -> long {
            if (!p->state) return 0;
            const Entry e = entryOf(p);
            // Returns 0 for other states, which also becomes the pass's result if such a parameter
            // is the last one visited.
            if (e.state != State::Texdim) return 0;
            float w = 0, h = 0, d = 0;
            const long err = tzl_gl_shader_get_texture_dim(x, e.n, &w, &h, &d);
            if (err) return err;
            atom v[4];
            atom_setfloat(v, w);
            atom_setfloat(v + 1, h);
            atom_setfloat(v + 2, d);
            atom_setfloat(v + 3, 1);
            // Between 1 and 4 values are set, in the order width, height, depth, 1. For a 640 by
            // 480 texture, element size 2 gives 640 and 480.
            const long size = std::max(1L, std::min(p->element_size, 4L));
            tzl_gl_shader_param_setdefault(p, nullptr, size, v);
            return 0;
        },
        false);
}

}  // extern "C"

namespace {

// Writes one state that is neither a matrix nor a texture size. Like assignMatrix, it leaves the
// old value and returns 0 when the source is missing, apart from FarCorner.
long assignGeneral(Step &step, tzl_gl_shader_param *p)
{
    tzl_gl_shader *x = step.x;
    if (!p || !step.graph || !p->state) return TZL_SHADER_INVP;
    const Entry e = entryOf(p);
    void *camera = step.camera;
    // Starts as zeros because some reads fill fewer than four values. GL_SPOT_CUTOFF gives one
    // float, so a four-float parameter receives the cutoff and three zeros.
    float v[4] = {0, 0, 0, 0};
    const auto lightValue = [&](GLenum what, long n) {
        glGetLightfv(static_cast<GLenum>(GL_LIGHT0 + n), what, v);
        writeFirst(p, v, 4);
    };
    switch (e.state) {
        case State::CameraPosition:
        case State::CameraDirection: {
            const bool position = e.state == State::CameraPosition;
            if (camera) {
                tzl_attr_getfloat_array(camera, gensym(position ? "position" : "direction"), 3, v);
                // With a camera the fourth component is written as 0. The drawable's fallback
                // below writes three values and leaves a fourth as it was.
                writeFirst(p, v, 4);
            } else if (threeFromDrawable(x, position ? "camera" : "lookat", v)) {
                writeFirst(p, v, 3);
            }
            break;
        }
        case State::Viewport:
        case State::InverseViewport: {
            long dim[2] = {0, 0};
            const long n = camera     ? tzl_attr_getlong_array(camera, gensym("vp_dim"), 2, dim)
                           : x->bound ? tzl_attr_getlong_array(x->bound, gensym("dest_dim"), 2, dim)
                                      : 0;
            // A camera that does not return both sizes ends the case here; the drawable's dest_dim
            // is used when there is no camera.
            if (n < 2) break;
            if (e.state == State::Viewport) {
                v[0] = static_cast<float>(dim[0]);
                v[1] = static_cast<float>(dim[1]);
            } else {
                // Keeps the old value rather than dividing by 0. A viewport of 800 by 400 gives
                // 0.00125 and 0.0025.
                if (dim[0] == 0 || dim[1] == 0) break;
                v[0] = 1.0f / static_cast<float>(dim[0]);
                v[1] = 1.0f / static_cast<float>(dim[1]);
            }
            writeFirst(p, v, 2);
            break;
        }
        case State::NearClip:
        case State::FarClip:
            if (camera) {
                v[0] = static_cast<float>(
                    tzl_attr_getfloat(camera, gensym(e.state == State::NearClip ? "near_clip" : "far_clip")));
                writeFirst(p, v, 1);
            }
            break;
        case State::FarCorner:
            // Without a camera the write below still happens and sets zeros.
            if (camera) tzl_attr_getfloat_array(camera, gensym("far_corner"), 3, v);
            writeFirst(p, v, 3);
            break;
        case State::Ambient:
        case State::Diffuse:
        case State::Specular:
        case State::Emission: {
            const GLenum what = e.state == State::Ambient    ? GL_AMBIENT
                                : e.state == State::Diffuse  ? GL_DIFFUSE
                                : e.state == State::Specular ? GL_SPECULAR
                                                             : GL_EMISSION;
            // Reads the material GL holds for front faces at this moment, so it has to be set in
            // GL before this pass runs.
            glGetMaterialfv(GL_FRONT, what, v);
            writeFirst(p, v, 4);
            break;
        }
        case State::LightPosition:
            lightValue(GL_POSITION, e.n);
            break;
        case State::LightDirection:
            lightValue(GL_SPOT_DIRECTION, e.n);
            break;
        case State::LightAmbient:
            lightValue(GL_AMBIENT, e.n);
            break;
        case State::LightDiffuse:
            lightValue(GL_DIFFUSE, e.n);
            break;
        case State::LightSpecular:
            lightValue(GL_SPECULAR, e.n);
            break;
        case State::LightCutoff:
            lightValue(GL_SPOT_CUTOFF, e.n);
            break;
        case State::LightExponent:
            lightValue(GL_SPOT_EXPONENT, e.n);
            break;
        case State::LightRange:
            // Taken from the light object found in the scene graphs, unlike the values above,
            // which come from GL's numbered lights.
            if (void *light = lightOf(x, e.n)) {
                v[0] = static_cast<float>(tzl_attr_getfloat(light, gensym("shadowrange")));
                writeFirst(p, v, 1);
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

extern "C" {

long tzl_gl_shader_assign_general_state_to_param(tzl_gl_shader *x, tzl_gl_shader_param *p)
{
    // Makes a Step for a single parameter, which repeats the camera search on each call; the pass
    // below shares one Step among its parameters.
    Step step(x);
    return assignGeneral(step, p);
}

long tzl_gl_shader_set_general_state_param(tzl_gl_shader *x)
{
    if (!x) return TZL_SHADER_INVP;
    Step step(x);
    return visit(
        x, [&step](tzl_gl_shader_param *p) -> long { return takesPart(p) ? assignGeneral(step, p) : 0; },
        true);
}

long tzl_gl_shader_compute_state_params(tzl_gl_shader *x)
{
    // A scene graph or context missing in the matrix pass, when some parameter takes part, ends
    // the work here, and the other two passes do not run.
    if (const long err = tzl_gl_shader_set_matrix_state_param(x)) return err;
    if (const long err = tzl_gl_shader_set_texture_state_param(x)) return err;
    return tzl_gl_shader_set_general_state_param(x);
}

long tzl_gl_shader_get_flag_from_state(symbol *state, long *flag)
{
    if (!state || !flag) return TZL_SHADER_INVP;
    // Filled on the first call and then reused. Here too the keys are symbol pointers.
    static const std::unordered_map<symbol *, long> flags = [] {
        std::unordered_map<symbol *, long> t;
        const struct {
            const char *name;
            long flag;
        } table[] = {{"", 0},
                     {"MODELVIEW_MATRIX", 0x1},
                     {"PROJECTION_MATRIX", 0x2},
                     {"MODELVIEW_PROJECTION_MATRIX", 0x4},
                     {"TEXTURE_MATRIX", 0x8},
                     {"POSITION", 0x20},
                     {"NORMAL", 0x40},
                     {"TANGENT", 0x80},
                     {"BITANGENT", 0x100},
                     {"BLENDWEIGHT", 0x200},
                     {"COLOR0", 0x400},
                     {"COLOR1", 0x800},
                     {"DIFFUSE", 0x1000},
                     {"SPECULAR", 0x2000},
                     {"FOGCOORD", 0x4000}};
        for (const auto &e : table) t[gensym(e.name)] = e.flag;
        // The eight units take consecutive bits above FOGCOORD: TEXCOORD0 is 0x8000, TEXCOORD1
        // 0x10000 and TEXCOORD7 0x400000.
        for (long u = 0; u < 8; ++u) t[gensym(("TEXCOORD" + std::to_string(u)).c_str())] = 0x8000L << u;
        return t;
    }();
    const auto found = flags.find(state);
    *flag = found == flags.end() ? 0 : found->second;
    // An unknown state also sets the flag to 0, so it is the return value that tells it from a
    // known state whose flag is 0.
    return found == flags.end() ? TZL_SHADER_MSTP : 0;
}

}  // extern "C"
