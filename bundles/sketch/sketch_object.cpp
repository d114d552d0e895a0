// The sketch object's life, attributes and surface management: creation and rebuild
// of its offscreen context, the default projections, resizing, the hand-out of its
// pixels as a premultiplied image surface and the conversions between world and
// screen coordinates.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "sketch.h"

namespace {

// Stays null until sketch_class_new has built the class; sketch_new allocates from it, so the
// class must exist before a sketch can be created.
ruvclass *g_sketch_class = nullptr;

// The bounds apply to a side in screen units, before the pixel scale: at a scale of 2, the largest
// side asks for a context 4096 pixels wide.
constexpr long kSmallest = 8;
constexpr long kLargest = 2048;

long clamp_side(long v)
{
    return std::clamp(v, kSmallest, kLargest);
}

// A name gives one and the same symbol each time, which is why m_default can compare symbols by
// pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

long pixel_width(const t_sketch *x)
{
    return x->width * sketch_pixel_scale(x);
}

long pixel_height(const t_sketch *x)
{
    return x->height * sketch_pixel_scale(x);
}

// The two options are added into one number for the context calls: depth buffer alone gives 2,
// both options give 18. Creation and resizing both take it from here, so they agree.
long context_flags(const t_sketch *x)
{
    return (x->depthbuffer ? 2 : 0) + (x->quality ? 16 : 0);
}

// Null means the code has no text here; sketch_gl_report_error then prints the number itself.
const char *gl_error_text(GLenum e)
{
    switch (e) {
        case GL_INVALID_ENUM:
            return "Invalid enumeration";
        case GL_INVALID_VALUE:
            return "Invalid value";
        case GL_INVALID_OPERATION:
            return "Invalid operation";
        case GL_STACK_OVERFLOW:
            return "Stack overflow";
        case GL_STACK_UNDERFLOW:
            return "Stack underflow";
        case GL_OUT_OF_MEMORY:
            return "Out of memory";
        default:
            return nullptr;
    }
}

// Everything the sketch holds but the object itself.
void dofree(t_sketch *x)
{
    // Each pointer is cleared as it goes, because rebuild runs this on a sketch that lives on, and
    // a second run must find nothing left to free.
    if (x->stroke) object_free(x->stroke);
    x->stroke = nullptr;
    if (x->measure) jgraphics_destroy(x->measure);
    x->measure = nullptr;
    // The surface is laid over the pixel memory of the context's matrix, so it is destroyed while
    // the context still exists.
    if (x->surface) jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
    // The texture work below belongs to this sketch's context, so that is made current first. With
    // no context yet, this simply makes none current.
    sketch_setcontext(x);
    // The bound texture is kept by name and looked up again here, so one that can no longer be
    // found is skipped.
    if (x->bound_texture_id) {
        if (void *t = sketch_find_registered(x->bound_texture_name)) sketch_send_unit0(t, "unbind");
    }
    x->bound_texture_id = 0;
    x->bound_texture_name = S("");
    if (x->texture) sketch_freeglobject(x->context, x->texture);
    x->texture = nullptr;
    if (x->state) tzl_gl_state_destroy(x->state);
    x->state = nullptr;
    if (x->context) sketch_destroy_context(x->context);
    x->context = nullptr;
    // The context is gone by now; leaving it also clears the shared symbol that still points to
    // this sketch.
    sketch_leavecontext(x);
}

// Works on whichever context is current, so callers make the sketch's own current first. The sizes
// are real pixels, scale included.
void viewport_and_scissor(t_sketch *x)
{
    glViewport(0, 0, (GLsizei)pixel_width(x), (GLsizei)pixel_height(x));
    glScissor(0, 0, (GLsizei)pixel_width(x), (GLsizei)pixel_height(x));
}

// Throws away the context with its drawing, textures and stroke, then starts again from the
// present size and flags. On failure the sketch remains without a ready context, which
// sketch_ready reports and sketch_new turns into a failed creation.
void rebuild(t_sketch *x)
{
    dofree(x);
    // The state must exist before the context is made current, since sketch_setcontext loads its
    // matrices into GL and sketch_ready requires it.
    x->state = tzl_gl_state_create(nullptr);
    x->context = sketch_create_context(context_flags(x), x->own_context, pixel_width(x), pixel_height(x));
    if (!x->context) {
        object_error(nullptr, "sketch: could not create context");
        return;
    }
    sketch_setcontext(x);
    if (x->context->ready) {
        viewport_and_scissor(x);
        sketch_apply_default(x, x->default_mode);
    }
}

void *sketch_new(symbol *, long argc, atom *argv)
{
    // A failed creation blocks the next ones only while sketches are alive: with none
    // left, nothing would ever clear it.
    if (sketch_creation_failed() && sketch_count() <= 0) sketch_creation_failed() = false;
    if (sketch_creation_failed()) {
        object_error(nullptr, "Sketch: can't create GL context - current context count is %ld",
                     sketch_count());
        return nullptr;
    }
    auto *x = static_cast<t_sketch *>(object_alloc(g_sketch_class));
    if (!x) return nullptr;
    // Only fields with a non-zero default are set here. The rest, including the pointers that
    // dofree tests at the start of rebuild, rely on object_alloc handing out cleared memory.
    x->width = x->height = 32;
    x->depthbuffer = 1;
    x->fsaa = 1;
    x->color[3] = 1;
    for (long &n : x->slices) n = 40;
    x->shape_prim = GL_QUAD_STRIP;
    x->material_flag = 1;
    x->normals_flag = 1;
    x->font_name = S("Geneva");
    x->font_size = 9;
    x->halign = S("left");
    x->valign = S("bottom");
    x->bound_texture_name = S("");
    // The optional arguments are width, height and own_context, and they must be read before
    // rebuild uses them. Out-of-range sides are pulled in without an error: 0 and 5000 give a
    // sketch of 8 by 2048.
    if (argc > 0) x->width = atom_getlong(argv);
    if (argc > 1) x->height = atom_getlong(argv + 1);
    if (argc > 2) x->own_context = atom_getlong(argv + 2);
    x->width = clamp_side(x->width);
    x->height = clamp_side(x->height);
    rebuild(x);
    // Counted before the check below, because object_free on a failed sketch runs sketch_free,
    // which takes one off again.
    sketch_count()++;
    if (!x->context || !x->context->ready) {
        object_free(x);
        // Set after object_free, since sketch_free clears this flag; in the other order the
        // failure would be forgotten at once.
        sketch_creation_failed() = true;
        return nullptr;
    }
    return x;
}

// A sketch that goes away may release what a new context needs, so creation is allowed again.
void sketch_free(t_sketch *x)
{
    dofree(x);
    sketch_count()--;
    sketch_creation_failed() = false;
}

// ---- attributes ----

ruv_err set_size(t_sketch *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const long w = clamp_side(atom_getlong(argv));
    const long h = argc > 1 ? clamp_side(atom_getlong(argv + 1)) : w;
    x->width = w;
    x->height = h;
    sketch_resize(x);
    return 0;
}

// Fills the caller's array if it has room for two atoms, otherwise allocates one and hands it back
// through argv. If that allocation fails, the answer is -1 and argc is left as it was.
ruv_err get_size(t_sketch *x, void *, long *argc, atom **argv)
{
    if (!*argv || *argc < 2) {
        *argv = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
        if (!*argv) return -1;
    }
    *argc = 2;
    atom_setlong(*argv, x->width);
    atom_setlong(*argv + 1, x->height);
    return 0;
}

// A 0-or-1 field whose change resizes.
template <long t_sketch::*Field>
ruv_err set_flag(t_sketch *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    // Any non-zero number counts as 1, so 5 on a flag already at 1 changes nothing and the drawing
    // survives; a real change resizes and so clears it.
    const long v = atom_getlong(argv) ? 1 : 0;
    if (x->*Field == v) return 0;
    x->*Field = v;
    sketch_resize(x);
    return 0;
}

// Answers whether supersampling is in effect according to sketch_supersampled, not the raw value
// of the field.
ruv_err get_fsaa(t_sketch *x, void *, long *argc, atom **argv)
{
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv) return -1;
    }
    *argc = 1;
    atom_setlong(*argv, sketch_supersampled(x) ? 1 : 0);
    return 0;
}

// Takes any number: sketch_apply_default treats everything but the two 3D modes as flat. Setting
// the mode already in use leaves the drawing alone.
ruv_err set_defaultmode(t_sketch *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return 0;
    const long v = atom_getlong(argv);
    if (x->default_mode == v) return 0;
    x->default_mode = v;
    sketch_resize(x);
    return 0;
}

// The offset is that of the field within t_sketch. For a pair such as size it names the first
// field, and the getter and setter deal with both.
void add_long_attr(ruvclass *c, const char *name, method get, method set, long offset)
{
    if (object *a = attr_offset_new(name, S("long"), 0, get, set, offset)) class_addattr(c, a);
}

// ---- surface management ----

void *m_getsurface(t_sketch *x)
{
    return sketch_getsurface(x);
}

// Compared as 0 or 1 like the flags above, so repeating the same request does not clear the
// drawing.
void *m_nofsaa(t_sketch *x, long v)
{
    v = v ? 1 : 0;
    if (x->nofsaa == v) return nullptr;
    x->nofsaa = v;
    sketch_resize(x);
    return nullptr;
}

// Copies the offscreen texture into the matrix named by the context's wrapper, which is where
// sketch_getsurface reads its pixels. The caller must have checked sketch_ready and made the
// context current.
void swap_buffers(t_sketch *x)
{
    void *texture = sketch_getoffscreentexture(x->context);
    if (!texture) return;
    atom a[3];
    atom_setsym(a, tzl_attr_getsym(x->context->wrapper, S("name")));
    atom_setlong(a + 1, 0);
    atom_setlong(a + 2, 1);
    tzl_object_method_typed(texture, S("tomatrix"), 3, a, nullptr);
}

void *m_swap(t_sketch *x)
{
    if (!sketch_ready(x)) return nullptr;
    sketch_setcontext(x);
    swap_buffers(x);
    sketch_leavecontext(x);
    return nullptr;
}

// The first view given is kept and later ones are ignored. Taking it rebuilds the context, so
// anything drawn before is lost.
void *m_patcherview(t_sketch *x, void *view)
{
    if (x->patcherview) return nullptr;
    x->patcherview = view;
    rebuild(x);
    return nullptr;
}

void *m_leavecontext(t_sketch *x)
{
    sketch_leavecontext(x);
    return nullptr;
}

// One handler serves three messages and tells them apart by selector; default2d is what remains.
// The mode is stored by sketch_apply_default, so later resizes return to it.
void m_default(t_sketch *x, symbol *s, long, atom *)
{
    const long mode = s == S("default3d") ? SKETCH_MODE_3D
                      : s == S("ortho3d") ? SKETCH_MODE_ORTHO3D
                                          : SKETCH_MODE_2D;
    sketch_apply_default(x, mode);
}

void m_setcontext(t_sketch *x, symbol *, long, atom *)
{
    sketch_setcontext(x);
}

// Lets a message be accepted without any effect, as restorecontext is.
void m_nothing(t_sketch *, symbol *, long, atom *) {}

double arg_or(long argc, atom *argv, long i, double otherwise)
{
    return i < argc ? sketch_arg_float(argc, argv, i) : otherwise;
}

// A value method's answer: an atom array of the three numbers.
void answer_triple(atom *rv, const double *v)
{
    if (!rv) return;
    atom out[3];
    for (int i = 0; i < 3; ++i) atom_setfloat(out + i, v[i]);
    atom_setobj(rv, atomarray_new(3, out));
}

ruv_err m_worldtoscreen(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    const double world[3] = {arg_or(argc, argv, 0, 0), arg_or(argc, argv, 1, 0), arg_or(argc, argv, 2, 0)};
    double screen[3] = {0, 0, 0};
    sketch_doworldtoscreen(x, world, screen);
    answer_triple(rv, screen);
    return 0;
}

ruv_err m_screentoworld(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    // A missing coordinate takes the screen position of the world origin.
    const double origin[3] = {0, 0, 0};
    double at_origin[3] = {0, 0, 0};
    // The projection is needed only when a coordinate is missing. With two arguments, x and y are
    // used as given and the depth is that of the world origin, so the answer lies at the origin's
    // depth.
    if (argc < 3) sketch_doworldtoscreen(x, origin, at_origin);
    const double screen[3] = {arg_or(argc, argv, 0, at_origin[0]), arg_or(argc, argv, 1, at_origin[1]),
                              arg_or(argc, argv, 2, at_origin[2])};
    double world[3] = {0, 0, 0};
    sketch_doscreentoworld(x, screen, world);
    answer_triple(rv, world);
    return 0;
}

// Answers the depth buffer's value under a point given in screen units, or 0 when the sketch is
// not ready. The context that was current before is put back.
ruv_err m_depthatpixel(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    float depth = 0;
    if (sketch_ready(x)) {
        t_sketch_context *before = sketch_getcontext_sys();
        sketch_setcontext(x);
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        double px = arg_or(argc, argv, 0, 0), py = arg_or(argc, argv, 1, 0);
        if (sketch_supersampled(x)) {
            px *= 2;
            py *= 2;
        }
        // GL counts rows from the bottom, the argument from the top. With supersampling and a
        // viewport 64 high, y 10 becomes 20 and reads row 44.
        glReadPixels((GLint)px, (GLint)(vp[3] - py), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        sketch_setcontext_sys(before);
    }
    if (rv) atom_setfloat(rv, depth);
    return 0;
}

ruv_err m_getpixel(t_sketch *, symbol *, long, atom *, atom *)
{
    return 0;
}

}  // namespace

// ---- shared operations ----

long sketch_ready(const t_sketch *x)
{
    return x && x->context && x->context->ready && x->state;
}

// Loads GL's matrices from the state object, leaving alone those it has no matrix for. Modelview
// comes last so that GL ends in that mode, even when there is no modelview matrix to load.
void tzl_gl_state_set_transformation(tzl_gl_state *state)
{
    if (!state) return;
    if (const float *t = tzl_gl_state_texture_matrix(state)) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(t);
    }
    if (const float *p = tzl_gl_state_projection_matrix(state)) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(p);
    }
    glMatrixMode(GL_MODELVIEW);
    if (const float *m = tzl_gl_state_modelview_matrix(state)) glLoadMatrixf(m);
}

// Loads just the matrix the state is working on and leaves GL in that mode. Any mode other than
// modelview or projection is taken as texture.
void tzl_gl_state_set_transformationformode(tzl_gl_state *state)
{
    if (!state) return;
    symbol *mode = state->matrix_mode;
    if (mode == ps_tzl_gl_scenegraph_modelview) {
        glMatrixMode(GL_MODELVIEW);
        if (const float *m = tzl_gl_state_modelview_matrix(state)) glLoadMatrixf(m);
    } else if (mode == ps_tzl_gl_scenegraph_projection) {
        glMatrixMode(GL_PROJECTION);
        if (const float *m = tzl_gl_state_projection_matrix(state)) glLoadMatrixf(m);
    } else {
        glMatrixMode(GL_TEXTURE);
        if (const float *m = tzl_gl_state_texture_matrix(state)) glLoadMatrixf(m);
    }
}

void sketch_setcontext(t_sketch *x)
{
    // Must be asked before the switch below, which would make it true every time.
    const bool was_current = x->context && sketch_getcontext_sys() == x->context;
    sketch_setcontext_sys(x->context);
    // Arriving from another context, blending and the matrices are set again from the state
    // object. When the context was already current they are left as they are, so repeated calls
    // are harmless in the middle of drawing.
    if (x->context && !was_current && x->context->ready) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        tzl_gl_state_set_transformation(x->state);
    }
    if (x->own_context) sketch_make_root(x->context);
    // This symbol publishes the current sketch to anyone who looks it up, and holds null when the
    // sketch has no context.
    S("###_t_sketch_###")->thing = x->context ? x : nullptr;
}

// Brings the sketch's context back if another has taken over, and does nothing for a sketch that
// is not ready.
void sketch_enforcecontext(t_sketch *x)
{
    if (sketch_ready(x) && sketch_getcontext_sys() != x->context) sketch_setcontext(x);
}

// The argument is not used: whichever sketch is current is released.
void sketch_leavecontext(t_sketch *)
{
    sketch_setcontext_sys(nullptr);
    S("###_t_sketch_###")->thing = nullptr;
}

// The glEnd must reach the context that received the glBegin, so that context is made current
// first. Clearing the field keeps a second call from ending twice.
void sketch_close_begin(t_sketch *x)
{
    sketch_enforcecontext(x);
    if (x->inside_begin) {
        glEnd();
        x->inside_begin = 0;
    }
}

void sketch_gl_report_error(const char *label)
{
    // Reading an error also clears it. One left by an earlier call is reported under the label of
    // the next check, so a label marks the latest place the error can come from.
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    char prefix[256];
    if (label)
        snprintf(prefix, sizeof prefix, "sketch - %s:", label);
    else
        snprintf(prefix, sizeof prefix, "sketch: ");
    if (const char *text = gl_error_text(e))
        object_error(nullptr, "%s: GL Error: %s", prefix, text);
    else
        object_error(nullptr, "%s: GL Error: %d, hex %x", prefix, (int)e, (unsigned)e);
}

// Puts GL and the state object into the starting condition of a mode and clears the drawing, so it
// is a reset and not just a change of camera. The mode is remembered for the next resize or
// rebuild.
void sketch_apply_default(t_sketch *x, long mode)
{
    if (!sketch_ready(x)) return;
    sketch_setcontext(x);
    x->default_mode = mode;
    // Whatever is not one of the two 3D modes is flat: no depth test, no lighting.
    const bool flat = mode != SKETCH_MODE_3D && mode != SKETCH_MODE_ORTHO3D;
    const float aspect = (float)x->width / (float)x->height;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    sketch_gl_report_error("sketch poly_mode");
    // With two samples per screen pixel in each direction, a point or line must be 2 wide to look
    // 1 wide.
    const float unit = sketch_supersampled(x) ? 2.f : 1.f;
    glPointSize(unit);
    glLineWidth(unit);
    sketch_gl_report_error("pointsize/linewidth");
    if (flat)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    sketch_gl_report_error("depthtest");
    glDisable(GL_FOG);
    sketch_gl_report_error("fog");
    // The texture settings go to the 2D texture bound at this moment; texturing itself is switched
    // off again and left for later commands to enable.
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisable(GL_TEXTURE_2D);
    sketch_gl_report_error("texture");
    glColor4fv(x->color);
    glShadeModel(GL_SMOOTH);
    if (flat) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
    } else {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // The last component, 0, makes this a direction and not a place: the light shines from the
        // viewer's side along z.
        const float position[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glEnable(GL_NORMALIZE);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    }
    sketch_gl_report_error("lighting/shading");
    tzl_gl_state *st = x->state;
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_projection);
    tzl_gl_state_load_identity(st);
    // Seen from a distance of 2, a 53 degree view is about 2 high at z 0 (2 * 2 * tan 26.5 =
    // 1.99), nearly the -1 to 1 of the orthographic view, so shapes there keep their size between
    // modes. A sketch of 64 by 32 has aspect 2 and spans x from -2 to 2.
    if (mode == SKETCH_MODE_3D)
        tzl_gl_state_perspective(st, 53.f, aspect, 0.1f, 100.f);
    else
        tzl_gl_state_ortho(st, -aspect, aspect, -1.f, 1.f, -1.f, 100.f);
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_modelview);
    tzl_gl_state_load_identity(st);
    const float eye[3] = {0, 0, 2}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    tzl_gl_state_look_at(st, eye, target, up);
    // Up to here only the state object has changed; this call passes the new matrices on to GL.
    tzl_gl_state_set_transformation(st);
    sketch_gl_report_error("camera/view/lookat");
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Fits the context to the present size and flags, then applies the default mode, which resets the
// view and clears the drawing. Without a context it does nothing, and the stored values serve the
// next rebuild.
void sketch_resize(t_sketch *x)
{
    if (!x->context) return;
    // The cached surface describes the old size and memory, so it is dropped and made afresh by
    // the next sketch_getsurface.
    if (x->surface) jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
    // The context is not left current while it is resized; sketch_setcontext takes it up again
    // afterwards.
    sketch_setcontext_sys(nullptr);
    sketch_resize_context(x->context, context_flags(x), pixel_width(x), pixel_height(x));
    sketch_setcontext(x);
    if (sketch_ready(x)) {
        viewport_and_scissor(x);
        sketch_apply_default(x, x->default_mode);
    }
}

// The surface stays the sketch's property and is kept between calls; a resize or rebuild destroys
// it, so callers must not hold on to the pointer. Null means the sketch is not ready or its pixels
// could not be reached.
t_jsurface *sketch_getsurface(t_sketch *x)
{
    if (!sketch_ready(x)) return nullptr;
    t_sketch_context *before = sketch_getcontext_sys();
    if (before != x->context) sketch_setcontext(x);
    // Waits for pending drawing to complete before the texture is copied out.
    glFinish();
    sketch_setcontext(x);
    // Needed on every call, even with a cached surface: the conversion below overwrites the matrix
    // in place, and fresh pixels must replace the ones already converted.
    swap_buffers(x);
    sketch_leavecontext(x);
    // Another sketch's context is put back; if this sketch was the current one, none is current on
    // return.
    if (before && before != x->context) sketch_setcontext_sys(before);
    const long w = pixel_width(x), h = pixel_height(x);
    if (!x->surface) {
        void *matrix = tzl_object_method(x->context->wrapper, S("getmatrix"));
        if (!matrix) return nullptr;
        // The matrix is locked while its data pointer and layout are read, and its former lock
        // state is restored afterwards.
        const long was_locked = (long)(intptr_t)tzl_object_method(matrix, S("lock"), 1L);
        auto *data = static_cast<unsigned char *>(tzl_object_method(matrix, S("getdata")));
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        tzl_object_method(matrix, S("getinfo"), &info);
        if (data)
            x->surface = jgraphics_image_surface_create_for_data(data, JGRAPHICS_FORMAT_ARGB32, w, h,
                                                                 info.dimstride[1], nullptr, nullptr);
        tzl_object_method(matrix, S("lock"), was_locked);
        if (!x->surface) return nullptr;
    }
    long stride = 0, pixel = 0;
    unsigned char *p = jgraphics_image_surface_lockpixels(x->surface, 0, 0, w, h, &stride, &pixel);
    if (!p) return x->surface;
    // The matrix holds alpha, red, green, blue; the surface wants premultiplied blue,
    // green, red, alpha.
    for (long row = 0; row < h; ++row) {
        unsigned char *q = p + row * stride;
        for (long col = 0; col < w; ++col, q += 4) {
            // All four bytes are read before any is written, since source and result share the
            // same memory. Alpha 128 with red 200, green 100, blue 50 becomes 25, 50, 100, 128.
            const unsigned a = q[0], r = q[1], g = q[2], b = q[3];
            q[0] = (unsigned char)((b * a) >> 8);
            q[1] = (unsigned char)((g * a) >> 8);
            q[2] = (unsigned char)((r * a) >> 8);
            q[3] = (unsigned char)a;
        }
    }
    jgraphics_image_surface_unlockpixels(x->surface, p);
    return x->surface;
}

void sketch_build_jgraphics(t_sketch *x)
{
    // The measuring context is made once and kept, but the font is selected on each call so that a
    // changed font name takes effect.
    if (!x->measure) x->measure = jgraphics_create(nullptr);
    if (x->measure) jgraphics_select_font_face(x->measure, x->font_name->name, 0, 0);
}

namespace {

// Runs the projection with this sketch current, the one current before restored.
template <typename F>
long with_view(t_sketch *x, F f)
{
    if (!sketch_ready(x)) return -1;
    t_sketch_context *before = sketch_getcontext_sys();
    sketch_setcontext(x);
    GLint vp[4];
    GLdouble mv[16], pr[16];
    // The view is read back from GL itself, so the projection uses the matrices and viewport in
    // force now.
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    const long result = f(vp, mv, pr);
    sketch_setcontext_sys(before);
    return result;
}

}  // namespace

// Answers -1 with all zeros in screen when the sketch is not ready or the point cannot be
// projected.
long sketch_doworldtoscreen(t_sketch *x, const double *world, double *screen)
{
    screen[0] = screen[1] = screen[2] = 0;
    return with_view(x, [&](const GLint *vp, const GLdouble *mv, const GLdouble *pr) -> long {
        GLdouble wx, wy, wz;
        if (gluProject(world[0], world[1], world[2], mv, pr, vp, &wx, &wy, &wz) != GL_TRUE) return -1;
        // Window positions count samples from the bottom, screen positions count pixels from the
        // top. In a supersampled viewport 64 high, window 100, 20 becomes screen 50, 22. The depth
        // passes through unchanged.
        if (sketch_supersampled(x)) {
            screen[0] = (double)(long)((wx + 0.5) * 0.5);
            screen[1] = (double)(long)(vp[3] - wy + 0.5) * 0.5;
        } else {
            screen[0] = wx;
            screen[1] = vp[3] - wy;
        }
        screen[2] = wz;
        return 0;
    });
}

long sketch_doscreentoworld(t_sketch *x, const double *screen, double *world)
{
    world[0] = world[1] = world[2] = 0;
    return with_view(x, [&](const GLint *vp, const GLdouble *mv, const GLdouble *pr) -> long {
        const double s = sketch_supersampled(x) ? 2 : 1;
        GLdouble ox, oy, oz;
        // Undoes the steps of sketch_doworldtoscreen: in the same viewport, screen y 22 gives 64 -
        // 44 = 20. The third coordinate is a depth such as depthatpixel answers. A view that
        // cannot be inverted gives -1 and zeros.
        if (gluUnProject(s * screen[0], vp[3] - s * screen[1], screen[2], mv, pr, vp, &ox, &oy, &oz) !=
            GL_TRUE)
            return -1;
        world[0] = ox;
        world[1] = oy;
        world[2] = oz;
        return 0;
    });
}

// Every row is registered with the same argument type, so handlers of different signatures need
// separate tables.
void sketch_add_messages(ruvclass *c, const SketchMessage *rows, long count, long type)
{
    for (long i = 0; i < count; ++i) class_addmethod(c, rows[i].fn, rows[i].name, type, 0);
}

void sketch_send_unit0(void *o, const char *selector)
{
    atom a;
    atom_setlong(&a, 0);
    tzl_object_method_typed(o, S(selector), 1, &a, nullptr);
}

// Made on first use and kept until dofree, so a rebuilt context gets a new texture object under
// its own dest_name. The answer is null while there is no context.
void *sketch_texture_object(t_sketch *x)
{
    if (x->texture || !x->context) return x->texture;
    x->texture = tzl_object_new(S("tzl_gl_texture"), x->context->dest_name);
    if (x->texture) {
        sketch_send_unit0(x->texture, "bind");
        sketch_send_unit0(x->texture, "unbind");
    }
    return x->texture;
}

// The class: constructor, free function, attributes and surface management.
ruvclass *sketch_class_new(void)
{
    ruvclass *c = class_new("sketch", sketch_method(sketch_new), sketch_method(sketch_free),
                            (long)sizeof(t_sketch), nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    class_obexoffset_set(c, (long)offsetof(t_sketch, obex));
    add_long_attr(c, "size", sketch_method(get_size), sketch_method(set_size),
                  (long)offsetof(t_sketch, width));
    add_long_attr(c, "fsaa", sketch_method(get_fsaa), sketch_method(set_flag<&t_sketch::fsaa>),
                  (long)offsetof(t_sketch, fsaa));
    add_long_attr(c, "depthbuffer", nullptr, sketch_method(set_flag<&t_sketch::depthbuffer>),
                  (long)offsetof(t_sketch, depthbuffer));
    add_long_attr(c, "quality", nullptr, sketch_method(set_flag<&t_sketch::quality>),
                  (long)offsetof(t_sketch, quality));
    add_long_attr(c, "defaultmode", nullptr, sketch_method(set_defaultmode),
                  (long)offsetof(t_sketch, default_mode));
    // The type given must fit the handler's parameters: the cant messages take their own typed
    // arguments, gimme ones a selector and an atom list, and gimmeback ones also a place for the
    // answer.
    class_addmethod(c, sketch_method(m_getsurface), "getsurface", atomtype_cant, 0);
    class_addmethod(c, sketch_method(m_nofsaa), "nofsaa", atomtype_cant, 0);
    class_addmethod(c, sketch_method(m_swap), "swap", atomtype_cant, 0);
    class_addmethod(c, sketch_method(m_patcherview), "patcherview", atomtype_cant, 0);
    class_addmethod(c, sketch_method(m_leavecontext), "leavecontext", atomtype_cant, 0);
    class_addmethod(c, sketch_method(m_default), "default2d", atomtype_gimme, 0);
    class_addmethod(c, sketch_method(m_default), "default3d", atomtype_gimme, 0);
    class_addmethod(c, sketch_method(m_default), "ortho3d", atomtype_gimme, 0);
    class_addmethod(c, sketch_method(m_setcontext), "setcontext", atomtype_gimme, 0);
    class_addmethod(c, sketch_method(m_nothing), "restorecontext", atomtype_gimme, 0);
    class_addmethod(c, sketch_method(m_worldtoscreen), "worldtoscreen", atomtype_gimmeback, 0);
    class_addmethod(c, sketch_method(m_screentoworld), "screentoworld", atomtype_gimmeback, 0);
    class_addmethod(c, sketch_method(m_depthatpixel), "depthatpixel", atomtype_gimmeback, 0);
    g_sketch_class = c;
    return c;
}

void sketch_pixels_setup(ruvclass *c)
{
    class_addmethod(c, sketch_method(m_getpixel), "getpixel", atomtype_gimmeback, 0);
    class_addmethod(c, sketch_method(m_nothing), "setpixel", atomtype_gimme, 0);
}
