// The sketch's surface shapes: discs, ellipses, spheres, cylinders, tori, cubes,
// planes and rounded planes, built from grids of the shape slices and drawn at the pen
// with the shape orientation, each band between its own begin and end with the shape
// primitive. They move GL's own modelview matrix, not the drawing state's. A slice
// count of 0 or less would divide by zero: such a shape, or such a piece of a rounded
// plane, draws nothing.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/symbol.h"
#include "sketch.h"
#include "sketch_draw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

// A missing argument falls back to `otherwise`, which lets a default be built from an earlier
// argument: "ellipse 2" reads rx = 2 and then ry = rx = 2.
double arg(long argc, atom *argv, long i, double otherwise)
{
    return i < argc ? sketch_arg_float(argc, argv, i) : otherwise;
}

// The k-th of the n + 1 values spanning a0..a1.
double step(double a0, double a1, long n, long k)
{
    // The product is taken in double before the division, so the whole-number counts lose nothing:
    // step(0, 360, 20, 5) is 90. Callers must turn away n = 0 first.
    return a0 + k * (a1 - a0) / n;
}

void nv(double nx, double ny, double nz)
{
    glNormal3d(nx, ny, nz);
}

void tv(double s, double t)
{
    glTexCoord2d(s, t);
}

void vv(double x, double y, double z)
{
    glVertex3d(x, y, z);
}

// Draws the shape at the pen, turned by the shape orientation.
template <typename F>
void at_pen(t_sketch *x, F draw)
{
    // The matrix calls below are GL errors between glBegin and glEnd, so this has to come before
    // them.
    sketch_close_begin(x);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // GL applies the last transform first: a vertex is turned about z, then y, then x, and then
    // moved to the pen. Translating after the rotations would swing the shape around the origin
    // instead of turning it in place.
    glTranslatef(x->pen[0], x->pen[1], x->pen[2]);
    glRotatef(x->orient[0], 1, 0, 0);
    glRotatef(x->orient[1], 0, 1, 0);
    glRotatef(x->orient[2], 0, 0, 1);
    draw();
    // A return inside draw still reaches this pop, so the stack stays balanced. The matrix mode is
    // left at GL_MODELVIEW.
    glPopMatrix();
}

// A disc of the points (rx cos a, ry sin a, 0): filled as a fan about the centre, or
// its rim as a line strip.
void disc(t_sketch *x, double rx, double ry, double a0, double a1, bool frame)
{
    const long n = x->slices[0];
    if (n <= 0) return;
    at_pen(x, [&] {
        glBegin(frame ? GL_LINE_STRIP : GL_TRIANGLE_FAN);
        // The centre has to be the fan's first vertex. The rim strip leaves it out, so a partial
        // arc is drawn without lines to the centre.
        if (!frame) {
            nv(0, 0, 1);
            vv(0, 0, 0);
        }
        // n slices need n + 1 rim points. For 4 slices over 0..360 the angles are 0, 90, 180, 270
        // and 360, and the repeated first point closes both the fan and the line strip.
        for (long k = 0; k <= n; ++k) {
            const double a = rad(step(a0, a1, n, k));
            nv(0, 0, 1);
            vv(rx * std::cos(a), ry * std::sin(a), 0);
        }
        glEnd();
    });
}

// One method serves two messages, and the symbol it arrives with tells them apart. gensym gives
// one pointer per name, so comparing pointers is enough.
bool framed(symbol *s, const char *frame_name)
{
    return s == gensym(frame_name);
}

void m_circle(t_sketch *x, symbol *s, long argc, atom *argv)
{
    const double r = arg(argc, argv, 0, 1);
    disc(x, r, r, arg(argc, argv, 1, 0), arg(argc, argv, 2, 360), framed(s, "framecircle"));
}

// Radii along x and y, then start and end angle in degrees. Without a second radius the result is
// a circle.
void m_ellipse(t_sketch *x, symbol *s, long argc, atom *argv)
{
    const double rx = arg(argc, argv, 0, 1);
    disc(x, rx, arg(argc, argv, 1, rx), arg(argc, argv, 2, 0), arg(argc, argv, 3, 360),
         framed(s, "frameellipse"));
}

// Radius, then a longitude range about the z axis and a latitude range counted from the +z pole,
// in degrees: latitude 0 is (0, 0, r), 90 the equator and 180 is (0, 0, -r). slices[0] divides the
// longitude, slices[1] the latitude.
void m_sphere(t_sketch *x, symbol *, long argc, atom *argv)
{
    const double r = arg(argc, argv, 0, 1), lon0 = arg(argc, argv, 1, 0), lon1 = arg(argc, argv, 2, 360),
                 lat0 = arg(argc, argv, 3, 0), lat1 = arg(argc, argv, 4, 180);
    const long n1 = x->slices[0], n2 = x->slices[1];
    if (n1 <= 0 || n2 <= 0) return;
    at_pen(x, [&] {
        const double d = (lat1 - lat0) / n2;
        // One band per latitude slice. With 20 slices over 0..180, d is 9 and band 3 covers 27 to
        // 36 degrees.
        for (long i = 0; i < n2; ++i) {
            const double p0 = rad(lat0 + i * d), p1 = rad(lat0 + i * d + d);
            // The vertices come in pairs, one from each edge of the band, which is the order a
            // triangle strip or quad strip needs. Another primitive gets the same 2 * (n1 + 1)
            // vertices in that order.
            glBegin((GLenum)x->shape_prim);
            for (long k = 0; k <= n1; ++k) {
                const double t = rad(step(lon0, lon1, n1, k));
                for (int side = 0; side < 2; ++side) {
                    const double p = side ? p1 : p0;
                    const double nx = std::cos(t) * std::sin(p), ny = std::sin(t) * std::sin(p),
                                 nz = std::cos(p);
                    // The direction from the centre has length 1, so it serves as the normal and,
                    // times r, as the vertex.
                    nv(nx, ny, nz);
                    // Texture coordinates follow the slice numbers, not the angles, so a partial
                    // sphere still spans the whole 0..1 range.
                    tv((double)k / n1, (double)(i + side) / n2);
                    vv(r * nx, r * ny, r * nz);
                }
            }
            glEnd();
        }
    });
}

// The side wall alone, without end discs: radius r1 at z = h and r2 at z = -h, so the full height
// is 2 * h. fabs makes a negative height act like a positive one.
void m_cylinder(t_sketch *x, symbol *, long argc, atom *argv)
{
    const double r1 = arg(argc, argv, 0, 1), r2 = arg(argc, argv, 1, r1),
                 h = std::fabs(arg(argc, argv, 2, 1)), a0 = arg(argc, argv, 3, 0),
                 a1 = arg(argc, argv, 4, 360);
    const long n1 = x->slices[0], n2 = x->slices[1];
    if (n1 <= 0 || n2 <= 0) return;
    const double g = r1 > r2 ? 1 - r2 / r1 : r1 < r2 ? r1 / r2 - 1 : 0;
    at_pen(x, [&] {
        for (long i = 0; i < n2; ++i) {
            glBegin((GLenum)x->shape_prim);
            for (long k = 0; k <= n1; ++k) {
                const double t = rad(step(a0, a1, n1, k));
                for (int side = 0; side < 2; ++side) {
                    // Row i + 1 ends this band and starts the next. Both compute it from the same
                    // row number, so the bands meet without a gap.
                    const long row = i + side;
                    // For h = 1, r1 = 1, r2 = 2 and n2 = 4, row 1 lies at z = 0.5 with radius
                    // 1.25, and row 4 at z = -1 with radius 2.
                    const double z = h - 2 * h * row / n2, q = r1 + (r2 - r1) * row / n2;
                    nv(std::cos(t), std::sin(t), g);
                    tv((double)k / n1, (double)row / n2);
                    vv(q * std::cos(t), q * std::sin(t), z);
                }
            }
            glEnd();
        }
    });
}

// `big` runs from the shape's centre to the middle of the tube and `small` is the tube's own
// radius. The a range goes around the tube in slices[0] steps, the b range around the ring in
// slices[1] steps.
void m_torus(t_sketch *x, symbol *, long argc, atom *argv)
{
    const double big = arg(argc, argv, 0, 1), small = arg(argc, argv, 1, 0.25), a0 = arg(argc, argv, 2, 0),
                 a1 = arg(argc, argv, 3, 360), b0 = arg(argc, argv, 4, 0), b1 = arg(argc, argv, 5, 360);
    const long n1 = x->slices[0], n2 = x->slices[1];
    if (n1 <= 0 || n2 <= 0) return;
    at_pen(x, [&] {
        const double d = (b1 - b0) / n2;
        for (long i = 0; i < n2; ++i) {
            const double p0 = rad(b0 + i * d), p1 = rad(b0 + i * d + d);
            glBegin((GLenum)x->shape_prim);
            for (long k = 0; k <= n1; ++k) {
                // w is the distance from the z axis. With the default radii it is 1.25 at t = 0,
                // the outer rim, and 0.75 at t = 180 degrees, the inner one.
                const double t = rad(step(a0, a1, n1, k)), w = big + small * std::cos(t);
                for (int side = 0; side < 2; ++side) {
                    const double p = side ? p1 : p0;
                    // The normal points away from the middle of the tube, not from the shape's
                    // centre, and has length 1.
                    nv(std::cos(t) * std::cos(p), std::cos(t) * std::sin(p), std::sin(t));
                    tv((double)k / n1, (double)(i + side) / n2);
                    vv(w * std::cos(p), w * std::sin(p), small * std::sin(t));
                }
            }
            glEnd();
        }
    });
}

void m_plane(t_sketch *x, symbol *, long argc, atom *argv)
{
    const double w0 = arg(argc, argv, 0, 1), h0 = arg(argc, argv, 1, w0), w1 = arg(argc, argv, 2, w0),
                 h1 = arg(argc, argv, 3, h0);
    const long n1 = x->slices[0], n2 = x->slices[1];
    // The corners P(0, 0), P(1, 0), P(1, 1) and P(0, 1).
    if (n1 <= 0 || n2 <= 0) return;
    // The sizes are half-extents: w0 for the top edge, w1 for the bottom, h0 for the left side and
    // h1 for the right. Unequal values give a four-sided figure, the defaults a 2 by 2 square.
    const double c00[2] = {-w0, h0}, c10[2] = {w0, h1}, c11[2] = {w1, -h1}, c01[2] = {-w1, -h0};
    // A bilinear blend of the corners. The four weights add up to 1, and at a corner one weight is
    // 1 and the rest are 0. v grows downwards from the top edge.
    auto point = [&](double u, double v, int axis) {
        return u * (1 - v) * c10[axis] + u * v * c11[axis] + (1 - u) * v * c01[axis] +
               (1 - u) * (1 - v) * c00[axis];
    };
    at_pen(x, [&] {
        for (long i = 0; i < n2; ++i) {
            glBegin((GLenum)x->shape_prim);
            for (long k = 0; k <= n1; ++k) {
                const double u = (double)k / n1;
                for (int side = 0; side < 2; ++side) {
                    const double v = (double)(i + side) / n2;
                    nv(0, 0, 1);
                    tv(u, v);
                    vv(point(u, v, 0), point(u, v, 1), 0);
                }
            }
            glEnd();
        }
    });
}

void m_cube(t_sketch *x, symbol *, long argc, atom *argv)
{
    const double sx = arg(argc, argv, 0, 1), sy = arg(argc, argv, 1, sx), sz = arg(argc, argv, 2, sx);
    // Each face gets half the slices in both directions: 20 slices make a 10 by 10 grid, and a
    // count of 1 rounds down to 0 and draws nothing.
    const long n = x->slices[0] / 2;
    if (n <= 0) return;
    // Maps 0..1 to -1..1, so the sizes are half-extents about the pen.
    auto e = [](double s) { return 2 * s - 1; };
    struct Face {
        double nx, ny, nz;
        int kind;
    };
    // An outward normal and the case in `vertex` that places the face. The two must stay paired,
    // or a face is lit from the wrong side.
    static const Face faces[] = {{0, 0, 1, 0}, {0, 0, -1, 1}, {0, -1, 0, 2},
                                 {0, 1, 0, 3}, {-1, 0, 0, 4}, {1, 0, 0, 5}};
    // The sign of e(u) differs between faces to keep one winding. With positive sizes, a triangle
    // strip runs counterclockwise seen from outside on all six, so culling treats them alike.
    auto vertex = [&](int kind, double u, double v) {
        switch (kind) {
            case 0:
                vv(-e(u) * sx, e(v) * sy, sz);
                break;
            case 1:
                vv(e(u) * sx, e(v) * sy, -sz);
                break;
            case 2:
                vv(-e(u) * sx, -sy, e(v) * sz);
                break;
            case 3:
                vv(e(u) * sx, sy, e(v) * sz);
                break;
            case 4:
                vv(-sx, e(u) * sy, e(v) * sz);
                break;
            default:
                vv(sx, -e(u) * sy, e(v) * sz);
                break;
        }
    };
    at_pen(x, [&] {
        for (const Face &f : faces) {
            for (long i = 0; i < n; ++i) {
                glBegin((GLenum)x->shape_prim);
                for (long k = 0; k <= n; ++k) {
                    const double u = (double)k / n;
                    for (int side = 0; side < 2; ++side) {
                        const double v = (double)(i + side) / n;
                        nv(f.nx, f.ny, f.nz);
                        tv(u, v);
                        vertex(f.kind, u, v);
                    }
                }
                glEnd();
            }
        }
    });
}

// A quarter-circle corner of the rounded plane: a fan about its centre, angles
// a(j) for j = 0..2n, texture coordinates from the centre's.
template <typename A>
void corner(double cx, double cy, double c, double k, double s0, double t0, long n, A angle)
{
    glBegin(GL_TRIANGLE_FAN);
    nv(0, 0, 1);
    tv(s0 * k, t0 * k);
    vv(cx, cy, 0);
    // Without slices `angle` is not called, since it would divide by zero. The fan then holds just
    // its centre and draws nothing.
    if (n > 0) {
        for (long j = 0; j <= 2 * n; ++j) {
            const double a = angle(j);
            nv(0, 0, 1);
            // The sine is subtracted here but added to y below, because t grows downwards while y
            // grows upwards.
            tv((s0 + c * std::cos(a)) * k, (t0 - c * std::sin(a)) * k);
            vv(cx + c * std::cos(a), cy + c * std::sin(a), 0);
        }
    }
    glEnd();
}

void m_roundedplane(t_sketch *x, symbol *, long argc, atom *argv)
{
    double c = arg(argc, argv, 0, 0.1);
    const double W = arg(argc, argv, 1, 1), H = arg(argc, argv, 2, W);
    // The radius is kept between 0 and the half-extents W and H, so the corner centres cannot
    // cross: c = 2 with W = 0.5 becomes 0.5. A negative W or H sets no limit.
    if (c < 0) c = 0;
    if (c > W && W >= 0) c = W;
    if (c > H && H >= 0) c = H;
    // In texture space the middle is 1 wide with a border of c on either side, and k shrinks that
    // to 0..1. For c = 0.1 the middle runs from about 0.083 to 0.917. As c is at least 0, the
    // divisor is at least 1.
    const double k = 1 / (2 * c + 1);
    const long n = x->slices[1], m = x->slices[0];
    const GLenum prim = (GLenum)x->shape_prim;
    // A double, so that j / qn is not a whole-number division. At j = 2n it reaches 0.5, which
    // makes each corner a quarter turn.
    const double qn = 4.0 * n;
    at_pen(x, [&] {
        // Corners and edge strips go clockwise from the top left, whose angles fall from 180 to 90
        // degrees.
        corner(c - W, H - c, c, k, c, c, n, [&](long j) { return (1 - j / qn) * kPi; });
        if (m > 0) {
            glBegin(prim);
            for (long j = 0; j <= m; ++j) {
                const double u = (double)j / m, px = (c - W) + u * (2 * W - 2 * c);
                // glVertex takes the normal and texture coordinate current at that moment, so both
                // are set before it.
                nv(0, 0, 1), tv((c + u) * k, c * k), vv(px, H - c, 0);
                nv(0, 0, 1), tv((c + u) * k, 0), vv(px, H, 0);
            }
            glEnd();
        }
        corner(W - c, H - c, c, k, 1 + c, c, n, [&](long j) { return (0.5 - j / qn) * kPi; });
        if (n > 0) {
            glBegin(prim);
            for (long j = 0; j <= n; ++j) {
                const double f = (double)j / n, py = (H - c) - f * (2 * H - 2 * c);
                nv(0, 0, 1), tv((1 + c) * k, (c + f) * k), vv(W - c, py, 0);
                nv(0, 0, 1), tv((1 + 2 * c) * k, (c + f) * k), vv(W, py, 0);
            }
            glEnd();
        }
        corner(W - c, c - H, c, k, 1 + c, 1 + c, n, [&](long j) { return -j * kPi / qn; });
        if (m > 0) {
            glBegin(prim);
            for (long j = 0; j <= m; ++j) {
                // The bottom strip runs right to left, and the left strip below runs upwards,
                // keeping the clockwise course and the winding of the first two.
                const double u = (double)j / m, px = (W - c) - u * (2 * W - 2 * c);
                nv(0, 0, 1), tv((c + 1 - u) * k, (1 + c) * k), vv(px, c - H, 0);
                nv(0, 0, 1), tv((c + 1 - u) * k, (1 + 2 * c) * k), vv(px, -H, 0);
            }
            glEnd();
        }
        corner(c - W, c - H, c, k, c, 1 + c, n, [&](long j) { return (-0.5 - j / qn) * kPi; });
        if (n > 0) {
            glBegin(prim);
            for (long j = 0; j <= n; ++j) {
                const double f = (double)j / n, py = (c - H) + f * (2 * H - 2 * c);
                nv(0, 0, 1), tv(c * k, (c + 1 - f) * k), vv(c - W, py, 0);
                nv(0, 0, 1), tv(0, (c + 1 - f) * k), vv(-W, py, 0);
            }
            glEnd();
        }
        // The middle uses the same m and n divisions as the edge strips, so their shared borders
        // have matching vertices.
        for (long i = 0; m > 0 && i < n; ++i) {
            const double v0 = (double)i / n, v1 = (double)(i + 1) / n;
            glBegin(prim);
            for (long j = 0; j <= m; ++j) {
                const double u = (double)j / m, px = c - W + u * (2 * W - 2 * c);
                nv(0, 0, 1), tv((c + u) * k, (c + v0) * k), vv(px, H - c - v0 * (2 * H - 2 * c), 0);
                nv(0, 0, 1), tv((c + u) * k, (c + v1) * k), vv(px, H - c - v1 * (2 * H - 2 * c), 0);
            }
            glEnd();
        }
    });
}

}  // namespace

void sketch_shapes_setup(ruvclass *c)
{
    const SketchMessage rows[] = {
        {sketch_method(m_circle), "circle"},   {sketch_method(m_circle), "framecircle"},
        {sketch_method(m_ellipse), "ellipse"}, {sketch_method(m_ellipse), "frameellipse"},
        {sketch_method(m_sphere), "sphere"},   {sketch_method(m_cylinder), "cylinder"},
        {sketch_method(m_torus), "torus"},     {sketch_method(m_cube), "cube"},
        {sketch_method(m_plane), "plane"},     {sketch_method(m_roundedplane), "roundedplane"},
    };
    sketch_add_messages(c, rows, atomtype_gimme);
}
