// The sketch's own drawing messages: the pen with its lines, points, triangles and
// quadrilaterals, and the shape settings. They draw in immediate mode into the
// sketch's offscreen context with the GL state the GL commands left.
#include "sketch_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "sketch.h"

namespace {

// Turns the pen and shape messages into immediate-mode GL calls and fields of the sketch. The
// drawing handlers read points from the argument list in groups of three, end any open begin,
// issue a glBegin/glEnd pair of their own and leave the last point in x->pen, where the next
// relative message starts. The shape handlers draw nothing and only store orientation, slice
// counts and a primitive. sketch_draw_setup binds the message names to the handlers and then runs
// the set-up of shapes and text.
struct Vec {
    float x, y, z;
};

Vec vec_at(long argc, atom *argv, long at)
{
    float v[3];
    sketch_arg_vector(argc, argv, at, 3, v);
    return {v[0], v[1], v[2]};
}

void set_pen(t_sketch *x, const Vec &p)
{
    x->pen[0] = p.x;
    x->pen[1] = p.y;
    x->pen[2] = p.z;
}

Vec pen_of(const t_sketch *x)
{
    return {x->pen[0], x->pen[1], x->pen[2]};
}

void vertex(const Vec &p)
{
    glVertex3f(p.x, p.y, p.z);
}

// The unit normal of (b - a) x (c - b); a zero vector stays zero.
Vec normal_of(const Vec &a, const Vec &b, const Vec &c)
{
    // The edges follow the path a, b, c, so counter-clockwise corners face the viewer: (0,0,0),
    // (1,0,0), (1,1,0) give u = (1,0,0), v = (0,1,0) and n = (0,0,1).
    const Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - b.x, c.y - b.y, c.z - b.z};
    Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Coinciding or collinear corners have length 0, and dividing by it would hand NaN to GL.
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    return n;
}

void normal(const Vec &n)
{
    glNormal3f(n.x, n.y, n.z);
}

void line_between(t_sketch *x, const Vec &a, const Vec &b)
{
    // GL does not allow a begin inside another, so one left open by a glbegin message has to end
    // before this one starts.
    sketch_close_begin(x);
    glBegin(GL_LINES);
    vertex(a);
    vertex(b);
    glEnd();
    set_pen(x, b);
}

void m_move(t_sketch *x, symbol *, long argc, atom *argv)
{
    const Vec d = vec_at(argc, argv, 0);
    set_pen(x, {x->pen[0] + d.x, x->pen[1] + d.y, x->pen[2] + d.z});
}

void m_moveto(t_sketch *x, symbol *, long argc, atom *argv)
{
    set_pen(x, vec_at(argc, argv, 0));
}

void m_point(t_sketch *x, symbol *, long argc, atom *argv)
{
    const Vec p = vec_at(argc, argv, 0);
    sketch_close_begin(x);
    glBegin(GL_POINTS);
    vertex(p);
    glEnd();
    set_pen(x, p);
}

void m_line(t_sketch *x, symbol *, long argc, atom *argv)
{
    const Vec d = vec_at(argc, argv, 0), from = pen_of(x);
    line_between(x, from, {from.x + d.x, from.y + d.y, from.z + d.z});
}

void m_lineto(t_sketch *x, symbol *, long argc, atom *argv)
{
    line_between(x, pen_of(x), vec_at(argc, argv, 0));
}

void m_linesegment(t_sketch *x, symbol *, long argc, atom *argv)
{
    // Both ends come from the arguments; the old pen position plays no part, but the pen still
    // moves to the second point.
    line_between(x, vec_at(argc, argv, 0), vec_at(argc, argv, 3));
}

void quad(t_sketch *x, long argc, atom *argv, GLenum primitive)
{
    const Vec p[4] = {vec_at(argc, argv, 0), vec_at(argc, argv, 3), vec_at(argc, argv, 6),
                      vec_at(argc, argv, 9)};
    sketch_close_begin(x);
    glBegin(primitive);
    for (int i = 0; i < 4; ++i) {
        // Each corner takes its normal from its two neighbours, so a quad that is not flat is
        // still shaded smoothly. Adding 3 steps back by one without a negative remainder: corner 0
        // uses 3, 0, 1 and corner 3 uses 2, 3, 0.
        if (x->normals_flag) normal(normal_of(p[(i + 3) % 4], p[i], p[(i + 1) % 4]));
        vertex(p[i]);
    }
    glEnd();
    set_pen(x, p[3]);
}

void tri(t_sketch *x, long argc, atom *argv, GLenum primitive)
{
    const Vec p[3] = {vec_at(argc, argv, 0), vec_at(argc, argv, 3), vec_at(argc, argv, 6)};
    sketch_close_begin(x);
    glBegin(primitive);
    // Three points share one plane, so a single normal ahead of the vertices is enough: GL keeps
    // it for all of them.
    if (x->normals_flag) normal(normal_of(p[2], p[0], p[1]));
    for (const Vec &v : p) vertex(v);
    glEnd();
    set_pen(x, p[2]);
}

void m_quad(t_sketch *x, symbol *, long argc, atom *argv)
{
    quad(x, argc, argv, GL_QUADS);
}

void m_framequad(t_sketch *x, symbol *, long argc, atom *argv)
{
    // A line loop joins the last corner back to the first, which turns the same four points into
    // an outline.
    quad(x, argc, argv, GL_LINE_LOOP);
}

void m_tri(t_sketch *x, symbol *, long argc, atom *argv)
{
    tri(x, argc, argv, GL_TRIANGLES);
}

void m_frametri(t_sketch *x, symbol *, long argc, atom *argv)
{
    tri(x, argc, argv, GL_LINE_LOOP);
}

void m_shapeorient(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_arg_vector(argc, argv, 0, 3, x->orient);
}

// More slices would keep the shapes drawing for minutes.
constexpr long kMostSlices = 4096;

void m_shapeslice(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (argc < 1) {
        for (long &n : x->slices) n = 0;
        return;
    }
    const long first = atom_getlong(argv);
    long too_many = 0;
    for (long i = 0; i < 4; ++i) {
        // A missing count repeats the first one: "shapeslice 20 10" stores 20, 10, 20, 20.
        const long n = i < argc ? atom_getlong(argv + i) : first;
        // Only the first excessive count is remembered, so a message posts at most one error,
        // after all four counts are stored.
        if (n > kMostSlices && !too_many) too_many = n;
        x->slices[i] = std::min(n, kMostSlices);
    }
    if (too_many)
        object_error(nullptr, "sketch: shapeslice: %ld is more than %ld slices", too_many, kMostSlices);
}

void m_shapeprim(t_sketch *x, symbol *, long argc, atom *argv)
{
    struct Row {
        const char *name;
        GLenum prim;
    };
    static const Row rows[] = {
        {"quad_grid", GL_QUAD_STRIP},     {"quad_strip", GL_QUAD_STRIP}, {"tri_grid", GL_TRIANGLE_STRIP},
        {"tri_strip", GL_TRIANGLE_STRIP}, {"points", GL_POINTS},         {"lines", GL_LINES},
        {"line_strip", GL_LINE_STRIP},    {"line_loop", GL_LINE_LOOP},   {"triangles", GL_TRIANGLES},
        {"tri_fan", GL_TRIANGLE_FAN},     {"quads", GL_QUADS},           {"polygon", GL_POLYGON},
    };
    // Set before the lookup, so that no argument, a number or an unknown name all end with quad
    // strips.
    x->shape_prim = GL_QUAD_STRIP;
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return;
    const char *name = atom_getsym(argv)->name;
    for (const Row &r : rows)
        if (std::strcmp(r.name, name) == 0) x->shape_prim = r.prim;
}

}  // namespace

void sketch_draw_setup(ruvclass *c)
{
    const SketchMessage rows[] = {
        {sketch_method(m_move), "move"},
        {sketch_method(m_moveto), "moveto"},
        {sketch_method(m_point), "point"},
        {sketch_method(m_line), "line"},
        {sketch_method(m_lineto), "lineto"},
        {sketch_method(m_linesegment), "linesegment"},
        {sketch_method(m_quad), "quad"},
        {sketch_method(m_framequad), "framequad"},
        {sketch_method(m_tri), "tri"},
        {sketch_method(m_frametri), "frametri"},
        {sketch_method(m_shapeorient), "shapeorient"},
        {sketch_method(m_shapeslice), "shapeslice"},
        {sketch_method(m_shapeprim), "shapeprim"},
    };
    // With atomtype_gimme the handlers receive the whole argument list and its length and do their
    // own reading.
    sketch_add_messages(c, rows, atomtype_gimme);
    sketch_shapes_setup(c);
    sketch_text_setup(c);
}
