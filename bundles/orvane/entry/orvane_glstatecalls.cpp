// Fixed-function state through state indices, and the system hooks without another home.
#include "tzl_glstatecalls.h"

#include <GL/gl.h>

namespace {

// Index to GL value. Four places after the primitives have no GL primitive and give
// GL_INVALID_VALUE, as does the last; 28 to 99 are unassigned.
struct StateTable {
    // The initialiser zeroes every place first, so the unassigned indices read as 0, which GL also
    // uses for GL_FALSE and GL_POINTS.
    GLenum values[TZL_GL_STATE_INDEX_LAST + 1] = {};
    // Being constexpr, the table is filled at compile time, so it is ready before any other static
    // initialiser could ask for an index.
    constexpr StateTable()
    {
        // Position is the index callers pass, so the order must not change: GL_TRIANGLES is 6,
        // GL_MODELVIEW 16, GL_CULL_FACE 21.
        const GLenum low[] = {
            GL_FALSE, GL_TRUE,
            GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
            GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON,
            GL_INVALID_VALUE, GL_INVALID_VALUE, GL_INVALID_VALUE, GL_INVALID_VALUE,
            GL_MODELVIEW, GL_PROJECTION,
            GL_FRONT_AND_BACK, GL_FRONT, GL_BACK,
            GL_CULL_FACE,
            GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_SHININESS, GL_AMBIENT_AND_DIFFUSE,
        };
        // Position plus 100 is the index: GL_LIGHT0 is 100, GL_LIGHTING is 17 places on at 117,
        // GL_FILL is 122.
        const GLenum high[] = {
            GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7,
            GL_SPOT_EXPONENT, GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION,
            GL_QUADRATIC_ATTENUATION, GL_POSITION, GL_SPOT_DIRECTION,
            GL_LIGHT_MODEL_AMBIENT, GL_LIGHT_MODEL_TWO_SIDE, GL_LIGHTING, GL_NORMALIZE, GL_COLOR_MATERIAL,
            GL_POINT, GL_LINE, GL_FILL,
            GL_SMOOTH, GL_FLAT,
            GL_FOG, GL_FOG_MODE, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_FOG_COLOR,
            GL_LINEAR, GL_EXP, GL_EXP2,
            GL_INVALID_VALUE,
        };
        // The two checks catch an added or dropped entry, but not two entries that have changed
        // places.
        static_assert(sizeof low / sizeof low[0] == 28, "indices 0 to 27");
        static_assert(sizeof high / sizeof high[0] == TZL_GL_STATE_INDEX_LAST + 1 - 100, "indices 100 to 134");
        for (unsigned i = 0; i < sizeof low / sizeof low[0]; ++i) values[i] = low[i];
        for (unsigned i = 0; i < sizeof high / sizeof high[0]; ++i) values[100 + i] = high[i];
    }
};

constexpr StateTable kStates;

// The upper bound is inclusive because the table holds one place more than the last index. Index
// -1 or 135 gives 0, whereas the placeholder 12 gives GL_INVALID_VALUE.
GLenum gl_enum(long index)
{
    return index >= 0 && index <= TZL_GL_STATE_INDEX_LAST ? kStates.values[index] : 0;
}

}  // namespace

extern "C" {

// An answer of 0 is ambiguous: it comes from indices 0 and 2 as well as from unassigned or
// out-of-range ones.
long tzl_gl_state_get_gl_enum(long index)
{
    return (long)gl_enum(index);
}

// The 0 returned here does not mean GL accepted the call; a wrong index only sets GL's error flag.
// GL takes GL_SHININESS alone, index 26, in this scalar form.
long tzl_gl_materialf(long face, long param, float value)
{
    glMaterialf(gl_enum(face), gl_enum(param), value);
    return 0;
}

// How many floats GL reads depends on param: four for a colour, one for GL_SHININESS.
long tzl_gl_materialfv(long face, long param, const float *values)
{
    glMaterialfv(gl_enum(face), gl_enum(param), values);
    return 0;
}

long tzl_gl_lightf(long light, long param, float value)
{
    glLightf(gl_enum(light), gl_enum(param), value);
    return 0;
}

// GL reads four floats for a colour or position and three for GL_SPOT_DIRECTION. Position and
// direction are transformed by the modelview matrix current at this call, so set that first.
long tzl_gl_lightfv(long light, long param, const float *values)
{
    glLightfv(gl_enum(light), gl_enum(param), values);
    return 0;
}

// Both arguments are indices, value included: 1 becomes GL_TRUE and 0 GL_FALSE.
long tzl_gl_light_modeli(long param, long value)
{
    glLightModeli(gl_enum(param), (GLint)gl_enum(value));
    return 0;
}

long tzl_gl_light_modelfv(long param, const float *values)
{
    glLightModelfv(gl_enum(param), values);
    return 0;
}

long tzl_gl_enable(long capability)
{
    glEnable(gl_enum(capability));
    return 0;
}

long tzl_gl_disable(long capability)
{
    glDisable(gl_enum(capability));
    return 0;
}

long tzl_gl_polygon_mode(long face, long mode)
{
    glPolygonMode(gl_enum(face), gl_enum(mode));
    return 0;
}

long tzl_gl_cull_face(long face)
{
    glCullFace(gl_enum(face));
    return 0;
}

long tzl_gl_shade_model(long model)
{
    glShadeModel(gl_enum(model));
    return 0;
}

long tzl_gl_colorfv(const float *rgba)
{
    glColor4fv(rgba);
    return 0;
}

long tzl_gl_colorf(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
    return 0;
}

long tzl_gl_color(const float *rgba)
{
    return tzl_gl_colorfv(rgba);
}

long tzl_gl_color_material(long face, long param)
{
    glColorMaterial(gl_enum(face), gl_enum(param));
    return 0;
}

// Only param is an index. The value reaches GL unchanged, so a fog mode is passed as the GL
// constant, which tzl_gl_state_get_gl_enum gives for indices 131 to 133.
long tzl_gl_fogi(long param, long value)
{
    glFogi(gl_enum(param), (GLint)value);
    return 0;
}

long tzl_gl_fogf(long param, float value)
{
    glFogf(gl_enum(param), value);
    return 0;
}

long tzl_gl_fogfv(long param, const float *values)
{
    glFogfv(gl_enum(param), values);
    return 0;
}

long tzl_gl_matrix_mode(long mode)
{
    glMatrixMode(gl_enum(mode));
    return 0;
}

long tzl_gl_get_matrix(float *)
{
    return 0;
}

// Writes sixteen floats in column-major order, whichever matrix mode is current.
long tzl_gl_get_modelview_matrix(float *matrix)
{
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    return 0;
}

long tzl_gl_get_projection_matrix(float *matrix)
{
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    return 0;
}

// Acts on the stack of the current matrix mode, so the matching pop must run under the same mode.
long tzl_gl_push_matrix(void)
{
    glPushMatrix();
    return 0;
}

long tzl_gl_pop_matrix(void)
{
    glPopMatrix();
    return 0;
}

long tzl_gl_load_identity(void)
{
    glLoadIdentity();
    return 0;
}

long tzl_gl_load_matrix(const float *matrix)
{
    glLoadMatrixf(matrix);
    return 0;
}

long tzl_gl_translate(float x, float y, float z)
{
    glTranslatef(x, y, z);
    return 0;
}

long tzl_gl_rotate(float angle, float x, float y, float z)
{
    glRotatef(angle, x, y, z);
    return 0;
}

long tzl_gl_scale(float x, float y, float z)
{
    glScalef(x, y, z);
    return 0;
}

// Multiplies onto the current matrix instead of replacing it, so a fresh projection needs
// tzl_gl_load_identity first.
long tzl_gl_ortho(double left, double right, double bottom, double top, double near_plane, double far_plane)
{
    glOrtho(left, right, bottom, top, near_plane, far_plane);
    return 0;
}

// Primitives are indices 2 to 11. Until tzl_gl_immediate_end, GL accepts little beyond vertices
// and their attributes; matrix and most state calls are errors.
long tzl_gl_immediate_begin(long primitive)
{
    glBegin(gl_enum(primitive));
    return 0;
}

long tzl_gl_immediate_end(void)
{
    glEnd();
    return 0;
}

// The vertex takes the colour and normal current at this moment, so those are set before it; z is
// 0.
long tzl_gl_immediate_vertex2f(float x, float y)
{
    glVertex2f(x, y);
    return 0;
}

long tzl_gl_immediate_vertex3f(float x, float y, float z)
{
    glVertex3f(x, y, z);
    return 0;
}

long tzl_gl_immediate_normal3f(float x, float y, float z)
{
    glNormal3f(x, y, z);
    return 0;
}

long tzl_gl_immediate_color3f(float r, float g, float b)
{
    glColor3f(r, g, b);
    return 0;
}

long tzl_gl_immediate_color4f(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
    return 0;
}

long tzl_gl_set_shader(void *)
{
    return 0;
}

long tzl_gl_bind_texture(void *, long)
{
    return 0;
}

long tzl_gl_unbind_texture(void *, long)
{
    return 0;
}

long tzl_gl_immediate_texcoord2f(float, float)
{
    return 0;
}

long tzl_gl_immediate_texcoord3f(float, float, float)
{
    return 0;
}

long tzl_ob3d_state_begin(void *)
{
    return 0;
}

long tzl_ob3d_state_end(void *)
{
    return 0;
}

// Answers 0 on the first call and 1 on each later one, and does nothing else.
long tzl_gl_sys_init(void)
{
    static bool done = false;
    const bool before = done;
    done = true;
    return before ? 1 : 0;
}

long tzl_gl_configure(void)
{
    return 1;
}

}  // extern "C"
