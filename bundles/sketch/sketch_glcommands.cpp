// The sketch's GL command set: one message per OpenGL 1.x call, symbolic arguments
// through the enumeration tables, matrices through the sketch's drawing state (loaded
// into GL after each change) and every other command straight into the sketch's
// offscreen context.
#include <GL/gl.h>

#include <cmath>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "sketch.h"
#include "sketch_glenums.h"

namespace {

using E = SketchEnum;

// Binds GL message names to handlers that read loosely typed arguments and issue the matching GL
// call. Symbols and codes become enumerants through sketch_enum_arg, numbers come through num and
// sketch_arg_vector. Matrix commands such as gltranslate go through state_command, which changes
// x->state first and then loads the result into GL. x->inside_begin links glbegin, glend and the
// clearing of errors, because GL allows few calls between the two. The run template wraps each
// handler in kCommands, and sketch_gl_setup registers the wrapped functions.
symbol *S(const char *s)
{
    return gensym(s);
}

float num(long argc, atom *argv, long i, float otherwise = 0)
{
    // An index at or past argc never reaches the argument list; it gives the fallback, so
    // "glpolygonoffset 1" has 0 as its second number.
    return i < argc ? sketch_arg_float(argc, argv, i) : otherwise;
}

GLenum en(E table, long argc, atom *argv, long i)
{
    // A missing argument needs no check by the caller: it comes back as the table's default.
    return sketch_enum_arg(table, argc, argv, i);
}

void vec4(long argc, atom *argv, long at, float *v)
{
    sketch_arg_vector(argc, argv, at, 4, v);
}

// GL rejects enumerants and values the user's arguments map to; the command leaves
// no error behind it for the sketch's own later checks (never inside a begin, where
// reading the error is itself an error).
void settle(t_sketch *x)
{
    if (x->inside_begin) return;
    // GL can hold more than one error flag, hence the loop. It is bounded because glGetError may
    // go on reporting an error when no usable context is current, and an open loop would then
    // never end.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void current(t_sketch *x)
{
    // GL calls act on whichever context is current, so a handler calls this before it touches GL.
    sketch_enforcecontext(x);
}

// ---- begin, vertices, colour ----

void m_glbegin(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // A second glbegin without a glend finishes the first primitive instead of nesting, which GL
    // would refuse.
    if (x->inside_begin) glEnd();
    // The flag must be up before run reaches settle, which then leaves glGetError alone until
    // glend lowers it.
    x->inside_begin = 1;
    glBegin(en(E::primitive, argc, argv, 0));
}

void m_glend(t_sketch *x, symbol *, long, atom *)
{
    current(x);
    // A stray glend makes no GL call. Once the flag is down, run can clear the errors that
    // gathered since glbegin.
    if (x->inside_begin) glEnd();
    x->inside_begin = 0;
}

void m_glvertex(t_sketch *x, symbol *, long argc, atom *argv)
{
    float v[3];
    sketch_arg_vector(argc, argv, 0, 3, v);
    glVertex3fv(v);
    // The pen follows the vertices, so a later line or lineto starts from the last one.
    for (int i = 0; i < 3; ++i) x->pen[i] = v[i];
}

void m_glnormal(t_sketch *, symbol *, long argc, atom *argv)
{
    float v[3];
    sketch_arg_vector(argc, argv, 0, 3, v);
    glNormal3fv(v);
}

void m_gltexcoord(t_sketch *, symbol *, long argc, atom *argv)
{
    float v[2];
    sketch_arg_vector(argc, argv, 0, 2, v);
    glTexCoord2fv(v);
}

// GL's current colour from r g b [a]; alpha 1 with fewer than four numbers.
void colour_from(long argc, atom *argv, float *c)
{
    // All four values of c are filled even when GL gets only three, because the callers go on to
    // use c themselves, for the material or the clear colour. "glcolor 1 0 0" leaves c as (1, 0,
    // 0, 1).
    vec4(argc, argv, 0, c);
    if (argc < 4) {
        c[3] = 1;
        glColor3fv(c);
    } else {
        glColor4fv(c);
    }
}

void m_glcolor(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    colour_from(argc, argv, x->color);
    // Materials may change between glBegin and glEnd too.
    if (x->material_flag) {
        // With lighting on, GL shades from the material and not from the current colour, so the
        // flag makes glcolor set both.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    }
}

void m_glclearcolor(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float c[4];
    colour_from(argc, argv, c);
    if (!x->inside_begin) glClearColor(c[0], c[1], c[2], c[3]);
}

void m_glcleardepth(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glClearDepth(num(argc, argv, 0));
}

void m_glclear(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // No argument, an unknown name or a number clears colour and depth together; a known name
    // clears that one buffer.
    glClear(en(E::clear_buffer, argc, argv, 0));
}

void m_glblendfunc(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // The fallbacks are chosen here because the table's own default is GL_ZERO, which for both
    // factors would turn everything drawn black. "glblendfunc one" gives GL_ONE with
    // GL_ONE_MINUS_SRC_ALPHA.
    const GLenum src = argc > 0 ? en(E::blend_factor, argc, argv, 0) : GL_SRC_ALPHA;
    const GLenum dst = argc > 1 ? en(E::blend_factor, argc, argv, 1) : GL_ONE_MINUS_SRC_ALPHA;
    glBlendFunc(src, dst);
}

void enable(t_sketch *x, long argc, atom *argv, bool on)
{
    current(x);
    // Capabilities are chosen by name only; no argument or a number leaves GL as it is.
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return;
    const GLenum cap = en(E::capability, argc, argv, 0);
    // The table answers an unknown name with 0, which is no capability GL knows.
    if (!cap) return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void m_glenable(t_sketch *x, symbol *, long argc, atom *argv)
{
    enable(x, argc, argv, true);
}

void m_gldisable(t_sketch *x, symbol *, long argc, atom *argv)
{
    enable(x, argc, argv, false);
}

// ---- fragment and rasterisation state ----

void m_glcolormask(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float v[4];
    vec4(argc, argv, 0, v);
    // Any non-zero number opens its channel: "glcolormask 1 1 1 0" writes colour and keeps the
    // stored alpha.
    glColorMask(v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0);
}

void m_gldepthmask(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glDepthMask(num(argc, argv, 0) != 0);
}

void m_gldepthrange(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glDepthRange(num(argc, argv, 0), num(argc, argv, 1));
}

void m_gledgeflag(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glEdgeFlag(num(argc, argv, 0) != 0);
}

void m_glcullface(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glCullFace(en(E::cull_face, argc, argv, 0));
}

void m_glpolygonmode(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // Without arguments the table defaults are both faces and GL_FILL, so a bare glpolygonmode
    // returns to filled polygons.
    glPolygonMode(en(E::face, argc, argv, 0), en(E::polygon_mode, argc, argv, 1));
}

void m_glpolygonoffset(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glPolygonOffset(num(argc, argv, 0), num(argc, argv, 1));
}

void m_glshademodel(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glShadeModel(en(E::shade_model, argc, argv, 0));
}

void m_gllogicop(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glLogicOp(en(E::logic_op, argc, argv, 0));
}

void m_gllinestipple(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // GL takes a 16-bit pattern. Going through long and masking keeps the low bits of larger or
    // negative numbers, where a direct cast from float would be undefined: 65537 becomes 1, and -1
    // becomes 65535, a solid line.
    glLineStipple((GLint)num(argc, argv, 0, 1), (GLushort)((long)num(argc, argv, 1, 240) & 0xffff));
}

float scaled(const t_sketch *x, float v)
{
    // Line widths and point sizes grow with the pixel scale: at scale 2 a width of 1.5 becomes 3.
    return v * (float)sketch_pixel_scale(x);
}

void m_gllinewidth(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glLineWidth(scaled(x, num(argc, argv, 0)));
}

void m_glpointsize(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glPointSize(scaled(x, num(argc, argv, 0)));
}

GLint whole(long argc, atom *argv, long i)
{
    // The cast cuts toward zero: 10.9 gives 10 and -0.5 gives 0.
    return (GLint)num(argc, argv, i);
}

void m_glviewport(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // The scale multiplies position and size alike, after whole has cut the fraction: 10.6 at
    // scale 2 gives 20, not 21.
    const GLint s = (GLint)sketch_pixel_scale(x);
    glViewport(s * whole(argc, argv, 0), s * whole(argc, argv, 1), s * whole(argc, argv, 2),
               s * whole(argc, argv, 3));
}

void m_glscissor(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glScissor(whole(argc, argv, 0), whole(argc, argv, 1), whole(argc, argv, 2), whole(argc, argv, 3));
}

void m_glrect(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float v[4];
    vec4(argc, argv, 0, v);
    // The numbers are two opposite corners, not a corner and a size: "glrect 1 1 3 2" is 2 wide
    // and 1 high.
    glRectf(v[0], v[1], v[2], v[3]);
}

void m_glclipplane(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float v[4];
    // The equation starts at argument 1, after the plane's name. GL transforms it by the modelview
    // matrix it holds at the time of the call, so the matrix commands meant for the plane have to
    // come first.
    vec4(argc, argv, 1, v);
    // glClipPlane exists only for doubles, hence the copy.
    const GLdouble eq[4] = {v[0], v[1], v[2], v[3]};
    glClipPlane(en(E::clip_plane, argc, argv, 0), eq);
}

// ---- lighting and materials ----

void m_glcolormaterial(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glColorMaterial(en(E::face, argc, argv, 0), en(E::material_parameter, argc, argv, 1));
}

void m_glmaterial(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float v[4];
    // GL reads as many values as the parameter needs, four for a colour and one for shininess, so
    // a buffer of four covers them all.
    vec4(argc, argv, 2, v);
    glMaterialfv(en(E::face, argc, argv, 0), en(E::material_parameter, argc, argv, 1), v);
}

void m_gllight(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float v[4];
    vec4(argc, argv, 2, v);
    // GL transforms a light's position and spot direction by the modelview matrix it holds now, so
    // later matrix changes do not move a light until it is sent again.
    glLightfv(en(E::light, argc, argv, 0), en(E::light_parameter, argc, argv, 1), v);
}

void m_gllightmodel(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    float v[4];
    vec4(argc, argv, 1, v);
    glLightModelfv(en(E::light_model_parameter, argc, argv, 0), v);
}

void m_glhint(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // An unknown target becomes 0, which GL rejects with an error that run clears; an unknown or
    // missing mode becomes GL_FASTEST.
    glHint(en(E::hint_target, argc, argv, 0), en(E::hint_mode, argc, argv, 1));
}

// The fog's mode and one number: the end of linear fog, the density of the others
// (which GL wants not negative).
void m_glfog(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    const GLenum mode = en(E::fog_mode, argc, argv, 0);
    const float value = num(argc, argv, 1);
    // A missing or unknown mode is linear, so the number is then taken as the fog's end.
    glFogi(GL_FOG_MODE, (GLint)mode);
    if (mode == GL_LINEAR)
        glFogf(GL_FOG_END, value);
    else
        glFogf(GL_FOG_DENSITY, value < 0 ? 0 : value);
}

// ---- textures ----

void m_gltexenv(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    // Only "color" is recognised in the first argument. Any other first argument is passed over
    // and the mode is read from the second, with GL_MODULATE if that is missing.
    if (argc > 0 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == S("color")) {
        float v[4];
        vec4(argc, argv, 1, v);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v);
        return;
    }
    const GLfloat mode = (GLfloat)en(E::texture_env_mode, argc, argv, 1);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
}

void m_gltexgen(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    const GLenum coord = en(E::texture_coordinate, argc, argv, 0);
    const GLenum param = en(E::texture_gen_parameter, argc, argv, 1);
    // A generation mode is an enumerant with a table of its own, while the planes take four
    // numbers and are handled below.
    if (argc >= 3 && param == GL_TEXTURE_GEN_MODE) {
        glTexGeni(coord, GL_TEXTURE_GEN_MODE, (GLint)en(E::texture_gen_mode, argc, argv, 2));
        return;
    }
    float v[4];
    vec4(argc, argv, 2, v);
    glTexGenfv(coord, param, v);
}

void m_gltexparameter(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    const GLenum name = en(E::texture_parameter_name, argc, argv, 0);
    // The border colour is the one parameter here that takes four numbers; the others take a
    // single enumerant.
    if (name == GL_TEXTURE_BORDER_COLOR) {
        float v[4];
        vec4(argc, argv, 1, v);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, v);
        return;
    }
    // Without a value nothing changes. An unknown parameter or value comes out as 0, and run
    // clears the error GL raises for it.
    if (argc >= 2) glTexParameteri(GL_TEXTURE_2D, name, (GLint)en(E::texture_parameter_value, argc, argv, 1));
}

void m_glbindtexture(t_sketch *x, symbol *, long argc, atom *argv)
{
    object *image = sketch_object_arg(argc, argv);
    // The class is checked before getsurface is sent, so objects of other classes are ignored.
    if (!image || object_classname(image) != S("sketch_image")) return;
    auto *surface = static_cast<t_jsurface *>(object_method(image, S("getsurface")));
    if (!surface) return;
    sketch_setcontext(x);
    void *texture = sketch_texture_object(x);
    if (!texture) return;
    tzl_attr_setlong(texture, S("flip"), 0);
    tzl_object_method(texture, S("fromsurface"), surface);
    // The previous texture is looked up by its registered name and not through a stored pointer,
    // which could outlive its object; a name no longer found is skipped.
    if (x->bound_texture_id) {
        if (void *bound = sketch_find_registered(x->bound_texture_name)) sketch_send_unit0(bound, "unbind");
    }
    sketch_send_unit0(texture, "bind");
    // Kept for the next glbindtexture: a non-zero id says that a texture was bound, and the name
    // finds it again for the unbind.
    x->bound_texture_id = (int32_t)tzl_attr_getlong(texture, S("glid"));
    x->bound_texture_name = tzl_attr_getsym(texture, S("name"));
}

void m_glpushattrib(t_sketch *x, symbol *, long, atom *)
{
    current(x);
    // This saves GL's attributes only. Fields of the sketch such as color and bound_texture_id,
    // and the matrices in x->state, are not put back by glpopattrib.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}

void m_glpopattrib(t_sketch *x, symbol *, long, atom *)
{
    current(x);
    glPopAttrib();
}

void m_glfinish(t_sketch *x, symbol *s, long, atom *)
{
    // Neither glFinish nor glFlush is allowed between glBegin and glEnd.
    sketch_close_begin(x);
    // One handler serves both messages and tells them apart by the name it was called with.
    if (s == S("glfinish"))
        glFinish();
    else
        glFlush();
}

// ---- matrices through the drawing state ----

void load_mode(t_sketch *x)
{
    tzl_gl_state_set_transformationformode(x->state);
}

void m_glmatrixmode(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!x->state) return;
    symbol *mode = ps_tzl_gl_scenegraph_modelview;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym) {
        // A name that is none of the three modes selects modelview, the table's default.
        symbol *s = atom_getsym(argv);
        if (s == ps_tzl_gl_scenegraph_projection || s == ps_tzl_gl_state_texture) mode = s;
    } else if (argc > 0) {
        const long code = atom_getlong(argv);
        // Code 1 is projection and 2 is texture; any other number, such as 0 or 7, leaves
        // modelview.
        mode = code == 1 ? ps_tzl_gl_scenegraph_projection : code == 2 ? ps_tzl_gl_state_texture : mode;
    }
    // Only the drawing state changes here; GL is not touched until a later command calls
    // load_mode.
    tzl_gl_state_matrix_mode(x->state, mode);
}

linklist *current_stack(t_sketch *x)
{
    // Each mode has its own stack, so the depth tested before a pop is that of the selected mode.
    return tzl_gl_state_stack_for_mode(x->state, x->state->matrix_mode);
}

void m_glpushmatrix(t_sketch *x, symbol *, long, atom *)
{
    if (x->state) tzl_gl_state_push_matrix(x->state);
}

void m_glpopmatrix(t_sketch *x, symbol *, long, atom *)
{
    if (!x->state) return;
    // The bottom matrix stays.
    if (linklist_getsize(current_stack(x)) > 1) tzl_gl_state_pop_matrix(x->state);
    // GL has to be given the matrix that is now on top, and the load needs the sketch's context to
    // be current.
    current(x);
    load_mode(x);
}

// A state command: makes current, changes the drawing state, loads it into GL.
template <typename F>
void state_command(t_sketch *x, symbol *mode, F change)
{
    // The order matters: the context must be current for the load, and the mode selected before
    // change runs, because change works on the selected mode's matrix.
    current(x);
    if (!x->state) return;
    // Nothing restores the former mode afterwards: after glortho, a gltranslate works on the
    // projection until the mode is changed again.
    if (mode) tzl_gl_state_matrix_mode(x->state, mode);
    change(x->state);
    load_mode(x);
}

void m_glloadidentity(t_sketch *x, symbol *, long, atom *)
{
    state_command(x, nullptr, [](tzl_gl_state *st) { tzl_gl_state_load_identity(st); });
}

// 16 numbers in column order; a missing one keeps the identity's value.
void matrix_arg(long argc, atom *argv, float *m)
{
    // The indices divisible by 5, which are 0, 5, 10 and 15, are the diagonal. Without arguments
    // the result is the identity, so glloadmatrix then resets the matrix and glmultmatrix leaves
    // it as it was.
    for (long i = 0; i < 16; ++i)
        m[i] = i < argc ? sketch_arg_float(argc, argv, i) : (i % 5 == 0 ? 1.f : 0.f);
}

void m_glloadmatrix(t_sketch *x, symbol *, long argc, atom *argv)
{
    float m[16];
    matrix_arg(argc, argv, m);
    state_command(x, nullptr, [&](tzl_gl_state *st) { tzl_gl_state_load_matrix(st, m); });
}

void m_glmultmatrix(t_sketch *x, symbol *, long argc, atom *argv)
{
    float m[16];
    matrix_arg(argc, argv, m);
    state_command(x, nullptr, [&](tzl_gl_state *st) { tzl_gl_state_mult_matrix(st, m); });
}

void m_gltranslate(t_sketch *x, symbol *, long argc, atom *argv)
{
    float v[3];
    sketch_arg_vector(argc, argv, 0, 3, v);
    state_command(x, nullptr, [&](tzl_gl_state *st) { tzl_gl_state_translate(st, v); });
}

void m_glrotate(t_sketch *x, symbol *, long argc, atom *argv)
{
    float r[4];
    sketch_arg_vector(argc, argv, 0, 4, r);
    // A rotation about no axis at all changes nothing.
    if (r[1] == 0 && r[2] == 0 && r[3] == 0) {
        current(x);
        return;
    }
    state_command(x, nullptr, [&](tzl_gl_state *st) { tzl_gl_state_rotate(st, r); });
}

void m_glscale(t_sketch *x, symbol *, long argc, atom *argv)
{
    float v[3];
    sketch_arg_vector(argc, argv, 0, 3, v);
    state_command(x, nullptr, [&](tzl_gl_state *st) { tzl_gl_state_scale(st, v); });
}

// Projections whose ranges are empty would divide by zero: they change nothing.
void ortho(t_sketch *x, float l, float r, float b, float t, float n, float f)
{
    // Even when the ranges are refused, the mode still becomes projection and the unchanged matrix
    // is loaded. A bare glortho is such a case, with l and r both 0.
    state_command(x, ps_tzl_gl_scenegraph_projection, [&](tzl_gl_state *st) {
        if (l != r && b != t && n != f) tzl_gl_state_ortho(st, l, r, b, t, n, f);
    });
}

void m_glortho(t_sketch *x, symbol *, long argc, atom *argv)
{
    ortho(x, num(argc, argv, 0), num(argc, argv, 1), num(argc, argv, 2), num(argc, argv, 3),
          num(argc, argv, 4), num(argc, argv, 5));
}

void m_gluortho2d(t_sketch *x, symbol *, long argc, atom *argv)
{
    // Near and far are fixed here, so only the first four arguments count.
    ortho(x, num(argc, argv, 0), num(argc, argv, 1), num(argc, argv, 2), num(argc, argv, 3), -1.f, 100.f);
}

void m_glfrustum(t_sketch *x, symbol *, long argc, atom *argv)
{
    current(x);
    glFrustum(num(argc, argv, 0), num(argc, argv, 1), num(argc, argv, 2), num(argc, argv, 3),
              num(argc, argv, 4), num(argc, argv, 5));
}

void m_glulookat(t_sketch *x, symbol *, long argc, atom *argv)
{
    float eye[3], target[3], up[3];
    // Nine numbers in a row: eye from 0, target from 3, up from 6.
    sketch_arg_vector(argc, argv, 0, 3, eye);
    sketch_arg_vector(argc, argv, 3, 3, target);
    sketch_arg_vector(argc, argv, 6, 3, up);
    state_command(x, ps_tzl_gl_scenegraph_modelview,
                  [&](tzl_gl_state *st) { tzl_gl_state_look_at(st, eye, target, up); });
}

void m_gluperspective(t_sketch *x, symbol *, long argc, atom *argv)
{
    const float fovy = num(argc, argv, 0), aspect = num(argc, argv, 1), n = num(argc, argv, 2),
                f = num(argc, argv, 3);
    state_command(x, ps_tzl_gl_scenegraph_projection, [&](tzl_gl_state *st) {
        // The sine is that of half the angle in radians, so fovy 60 tests sin(30 degrees) = 0.5.
        // It is 0 for a fovy of 0, whose cotangent would need a division by zero.
        if (aspect != 0 && n != f && std::sin(fovy * 3.14159265f / 360.f) != 0)
            tzl_gl_state_perspective(st, fovy, aspect, n, f);
    });
}

using Command = void (*)(t_sketch *, symbol *, long, atom *);

// Every command runs through here: the command, then no GL error left behind.
template <Command F>
void run(t_sketch *x, symbol *s, long argc, atom *argv)
{
    F(x, s, argc, argv);
    // Errors are read only while the sketch's own context is current. Some handlers, glmatrixmode
    // among them, do not make it so, and glGetError would then take errors that belong to another
    // context.
    if (sketch_ready(x) && sketch_getcontext_sys() == x->context) settle(x);
}

struct Row {
    Command fn;
    const char *name;
};

// A new command belongs here wrapped in run; registered bare, it would leave its GL errors for
// later checks to find.
const Row kCommands[] = {
    {run<m_glbegin>, "glbegin"},
    {run<m_glend>, "glend"},
    {run<m_glvertex>, "glvertex"},
    {run<m_glnormal>, "glnormal"},
    {run<m_gltexcoord>, "gltexcoord"},
    {run<m_glcolor>, "glcolor"},
    {run<m_glclearcolor>, "glclearcolor"},
    {run<m_glcleardepth>, "glcleardepth"},
    {run<m_glclear>, "glclear"},
    {run<m_glblendfunc>, "glblendfunc"},
    {run<m_glenable>, "glenable"},
    {run<m_gldisable>, "gldisable"},
    {run<m_glcolormask>, "glcolormask"},
    {run<m_gldepthmask>, "gldepthmask"},
    {run<m_gldepthrange>, "gldepthrange"},
    {run<m_gledgeflag>, "gledgeflag"},
    {run<m_glcullface>, "glcullface"},
    {run<m_glpolygonmode>, "glpolygonmode"},
    {run<m_glpolygonoffset>, "glpolygonoffset"},
    {run<m_glshademodel>, "glshademodel"},
    {run<m_gllogicop>, "gllogicop"},
    {run<m_gllinestipple>, "gllinestipple"},
    {run<m_gllinewidth>, "gllinewidth"},
    {run<m_glpointsize>, "glpointsize"},
    {run<m_glviewport>, "glviewport"},
    {run<m_glscissor>, "glscissor"},
    {run<m_glrect>, "glrect"},
    {run<m_glclipplane>, "glclipplane"},
    {run<m_glcolormaterial>, "glcolormaterial"},
    {run<m_glmaterial>, "glmaterial"},
    {run<m_gllight>, "gllight"},
    {run<m_gllightmodel>, "gllightmodel"},
    {run<m_glhint>, "glhint"},
    {run<m_glfog>, "glfog"},
    {run<m_gltexenv>, "gltexenv"},
    {run<m_gltexgen>, "gltexgen"},
    {run<m_gltexparameter>, "gltexparameter"},
    {run<m_glbindtexture>, "glbindtexture"},
    {run<m_glpushattrib>, "glpushattrib"},
    {run<m_glpopattrib>, "glpopattrib"},
    {run<m_glfinish>, "glfinish"},
    {run<m_glfinish>, "glflush"},
    {run<m_glmatrixmode>, "glmatrixmode"},
    {run<m_glpushmatrix>, "glpushmatrix"},
    {run<m_glpopmatrix>, "glpopmatrix"},
    {run<m_glloadidentity>, "glloadidentity"},
    {run<m_glloadmatrix>, "glloadmatrix"},
    {run<m_glmultmatrix>, "glmultmatrix"},
    {run<m_gltranslate>, "gltranslate"},
    {run<m_glrotate>, "glrotate"},
    {run<m_glscale>, "glscale"},
    {run<m_glortho>, "glortho"},
    {run<m_glfrustum>, "glfrustum"},
    {run<m_glulookat>, "glulookat"},
    {run<m_gluortho2d>, "gluortho2d"},
    {run<m_gluperspective>, "gluperspective"},
};

}  // namespace

void sketch_gl_setup(ruvclass *c)
{
    for (const Row &r : kCommands) class_addmethod(c, sketch_method(r.fn), r.name, atomtype_gimme, 0);
}
