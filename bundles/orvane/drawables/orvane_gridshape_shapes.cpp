// The ten grid shapes as tables of positions, texture coordinates, normals and tangents
// over a grid of W columns (u = j / (W - 1)) and H rows (v = i / (H - 1)). A row or a
// side too short to divide along (a cube of 5 rows, a cylinder of 3, cube sides of
// fewer than two columns) takes fraction 0 rather than 0/0.
#include <cmath>

#include "orvane_gridshape_internal.h"
#include "ruv/symbol.h"

namespace gridshape {

namespace {

// Computes the vertices of ten shapes and writes them into two buffers that the caller owns.
// generate checks the grid, makes a Writer and picks the shape. Shapes with one formula for the
// whole grid go through each, which turns column and row into u and v; the cube, cylinder and cone
// loop for themselves, because some of their rows are caps or centres. The arithmetic is mostly in
// double, and Writer::put alone converts to float and stores. Nothing is kept between calls.
constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarter = kPi / 4;

// Position, texture coordinates, normal and tangent. Colour is missing because Writer adds the
// same one to each vertex.
struct Vertex {
    double p[3], st[2], n[3], t[3];
};

// k / n, or 0 when there is nothing to divide along.
double fraction(double k, double n)
{
    return n > 0 ? k / n : 0.0;
}

// side_of gets its fraction rounded to float before widening it again, so using the double version
// there could change the last bits of the output.
float fraction_f(long k, long n)
{
    return n > 0 ? float(k) / float(n) : 0.0f;
}

// Keeps a reference to the grid and a pointer to four colour floats without copying them, so both
// must outlive it.
class Writer {
public:
    Writer(const Grid &g, const float colour[4]) : g_(g), colour_(colour) {}
    void put(long i, long j, const Vertex &v) const
    {
        // The row step is in bytes and the column step in floats, which allows padding at the end
        // of a row: vertex (2, 3) starts 2 * vertex_row bytes plus 36 floats in.
        float *out = reinterpret_cast<float *>(g_.vertices + i * g_.vertex_row) + j * 12;
        for (int k = 0; k < 3; ++k) out[k] = float(v.p[k]);
        out[3] = float(v.st[0]), out[4] = float(v.st[1]);
        for (int k = 0; k < 3; ++k) out[5 + k] = float(v.n[k]);
        for (int k = 0; k < 4; ++k) out[8 + k] = colour_[k];
        float *t = reinterpret_cast<float *>(g_.tangents + i * g_.tangent_row) + j * 3;
        for (int k = 0; k < 3; ++k) t[k] = float(v.t[k]);
    }

private:
    const Grid &g_;
    const float *colour_;
};

// Both ends are included, so 5 columns give 0, 0.25, 0.5, 0.75 and 1. On round shapes the last
// column therefore repeats the first one's place, with its own texture coordinate. The width must
// be at least 2, which generate checks.
double u_of(const Grid &g, long j)
{
    return double(j) / double(g.width - 1);
}

double v_of(const Grid &g, long i)
{
    return double(i) / double(g.height - 1);
}

// The column number is passed along with u and v because circle needs the column after it.
template <typename F>
void each(const Grid &g, const Writer &w, F vertex)
{
    for (long i = 0; i < g.height; ++i)
        for (long j = 0; j < g.width; ++j) w.put(i, j, vertex(u_of(g, j), v_of(g, i), j));
}

Vertex sphere(double u, double v, bool capsule)
{
    // Row 0 is the pole at z = 1 and the last row the pole at z = -1. With a radius of 1, the
    // position serves as the normal too.
    const double a = 2 * kPi * u, psi = kPi * v, c = std::cos(psi), s = std::sin(psi);
    Vertex x{{std::cos(a) * s, std::sin(a) * s, c},
             {u, v},
             {std::cos(a) * s, std::sin(a) * s, c},
             {s * std::cos(a + kQuarter), s * std::sin(a + kQuarter), c}};
    // The halves move apart by 1 and the normals stay as they were. Four rows at z = 1, 0.5, -0.5
    // and -1 become 1.5, 1, -1 and -1.5, and the gap in the middle forms the straight wall.
    if (capsule) x.p[2] = c > 0 ? c + 0.5 : c - 0.5;
    return x;
}

// The open cube's side of column j: its fraction f along the side, (x, y), normal and
// tangent; the sides split at W/4, W/2 and 3W/4.
struct Side {
    int index;
    float f;
    double x, y, n[3], t[3];
};

Side side_of(long j, long width)
{
    // With 20 columns the sides take 0-4, 5-9, 10-14 and 15-19, and f runs 0, 0.25, 0.5, 0.75, 1
    // on each. Columns 4 and 5 both lie at (1, 1) but have different normals, which keeps the edge
    // sharp. When the width does not divide by 4 the sides differ in length: 22 columns give 5, 6,
    // 5 and 6.
    const long q1 = width / 4, q2 = width / 2, q3 = 3 * width / 4;
    if (j < q1) {
        const float f = fraction_f(j, q1 - 1);
        return {0, f, 1, 2.0 * f - 1, {1, 0, 0}, {0, -1, 0}};
    }
    if (j < q2) {
        const float f = fraction_f(j - q1, q2 - q1 - 1);
        return {1, f, 1 - 2.0 * f, 1, {0, 1, 0}, {1, 0, 0}};
    }
    if (j < q3) {
        const float f = fraction_f(j - q2, q3 - q2 - 1);
        return {2, f, -1, 1 - 2.0 * f, {-1, 0, 0}, {0, 1, 0}};
    }
    const float f = fraction_f(j - q3, width - q3 - 1);
    return {3, f, 2.0 * f - 1, -1, {0, -1, 0}, {-1, 0, 0}};
}

Vertex cube_side(long j, long width, double z, double t)
{
    const Side s = side_of(j, width);
    return {{s.x, s.y, z}, {s.f, t}, {s.n[0], s.n[1], s.n[2]}, {s.t[0], s.t[1], s.t[2]}};
}

// A cube's rim: the sides at z = +-1 with the cap's texture coordinates.
Vertex cube_rim(long j, long width, double z)
{
    const Side s = side_of(j, width);
    const double f = s.f;
    // For each side this equals ((x + 1) / 2, (1 - y) / 2), so the cap shows the texture flat, and
    // its centre at (0, 0) gets the (0.5, 0.5) that cube writes there.
    const double st[4][2] = {{1, 1 - f}, {1 - f, 0}, {0, f}, {f, 1}};
    return {{s.x, s.y, z}, {st[s.index][0], st[s.index][1]}, {0, 0, z}, {z, 0, 0}};
}

// Puts the whole row on one point, so that the strip to the next row closes like a fan.
void put_row(const Grid &g, const Writer &w, long i, const Vertex &v)
{
    for (long j = 0; j < g.width; ++j) w.put(i, j, v);
}

void cube(const Grid &g, const Writer &w, bool open)
{
    const long H = g.height, W = g.width;
    if (open) {
        for (long i = 0; i < H; ++i) {
            const double v = v_of(g, i);
            for (long j = 0; j < W; ++j) w.put(i, j, cube_side(j, W, 1 - 2 * v, v));
        }
        return;
    }
    put_row(g, w, 0, {{0, 0, 1}, {0.5, 0.5}, {0, 0, 1}, {1, 0, 0}});
    for (long j = 0; j < W; ++j) w.put(1, j, cube_rim(j, W, 1));
    // The side rows repeat the rim's place with outward normals, which separates cap from wall.
    // With 8 rows, rows 2 to 5 take t = 0, 1/3, 2/3 and 1; with 4 rows the loop does not run and
    // the two rims meet directly.
    for (long i = 2; i <= H - 3; ++i) {
        const double t = fraction(double(i - 2), double(H - 5));
        for (long j = 0; j < W; ++j) w.put(i, j, cube_side(j, W, 1 - 2 * t, t));
    }
    // With 3 rows this is row 1 again, and the lower rim replaces the upper one.
    for (long j = 0; j < W; ++j) w.put(H - 2, j, cube_rim(j, W, -1));
    put_row(g, w, H - 1, {{0, 0, -1}, {0.5, 0.5}, {0, 0, -1}, {-1, 0, 0}});
}

void cylinder(const Grid &g, const Writer &w)
{
    const long H = g.height;
    for (long j = 0; j < g.width; ++j) {
        const double u = u_of(g, j), a = 2 * kPi * u;
        w.put(0, j, {{0, 0, 1}, {u, 0}, {0, 0, 1}, {1, 0, 0}});
        // The first and last rows are the cap centres, and the wall lies between them: 5 rows put
        // it at z = 1, 0 and -1. The caps have no rim of their own and share the wall's end rows.
        for (long i = 1; i <= H - 2; ++i) {
            const double kf = fraction(double(i - 1), double(H - 3));
            w.put(i, j,
                  {{std::cos(a), std::sin(a), 1 - 2 * kf},
                   {u, kf},
                   {std::cos(a), std::sin(a), 0},
                   {std::cos(a + kQuarter), std::sin(a + kQuarter), 0}});
        }
        w.put(H - 1, j, {{0, 0, -1}, {u, 1}, {0, 0, -1}, {-1, 0, 0}});
    }
}

void cone(const Grid &g, const Writer &w)
{
    const long H = g.height;
    constexpr double kHalf = 0.70710678118655;
    for (long j = 0; j < g.width; ++j) {
        const double u = u_of(g, j), a = 2 * kPi * u;
        for (long i = 0; i <= H - 2; ++i) {
            // The apex is row 0 at z = 0.5, and row H - 2 is the full circle at z = -0.5; the last
            // row closes the base at its centre. generate turns away 2 rows, for which this would
            // divide by 0.
            const double s = double(i) / double(H - 2);
            w.put(i, j,
                  {{s * std::cos(a), s * std::sin(a), 0.5 - s},
                   {u, s},
                   {s * std::cos(a), s * std::sin(a), 0},
                   {kHalf * std::cos(a + kQuarter), kHalf * std::sin(a + kQuarter), 0.70710677}});
        }
        w.put(H - 1, j, {{0, 0, -0.5}, {u, 0}, {0, 0, 1}, {1, 0, 0}});
    }
}

Vertex circle(const Grid &g, double u, double v, long j)
{
    const double rho = 1 - v, b = 2 * kPi - 2 * kPi * u;
    // The tangent points at the next column's vertex on the same ring. In the last column j + 1
    // steps past the end, which carries the angle on by one more equal step.
    const double nb = 2 * kPi - 2 * kPi * double(j + 1) / double(g.width - 1);
    const double p[3] = {rho * std::cos(b), rho * std::sin(b), 0};
    double d[3] = {rho * std::cos(nb) - p[0], rho * std::sin(nb) - p[1], 0};
    const double len2 = d[0] * d[0] + d[1] * d[1];
    // Towards the centre the ring shrinks to a point and the step has no direction, so a small
    // fixed vector replaces a division by almost 0. The limit applies to the squared length, so it
    // means a step of about 0.003.
    if (len2 <= 1e-5) {
        d[0] = d[1] = d[2] = 1e-5;
    } else {
        const double len = std::sqrt(len2);
        d[0] /= len, d[1] /= len;
    }
    return {{p[0], p[1], p[2]}, {u, v}, {0, 0, 1}, {d[0], d[1], d[2]}};
}

}  // namespace

Shape shape_of(symbol *name)
{
    static const std::pair<const char *, Shape> names[] = {
        {"sphere", Shape::sphere},     {"torus", Shape::torus},
        {"cylinder", Shape::cylinder}, {"opencylinder", Shape::opencylinder},
        {"cube", Shape::cube},         {"opencube", Shape::opencube},
        {"plane", Shape::plane},       {"circle", Shape::circle},
        {"cone", Shape::cone},         {"capsule", Shape::capsule}};
    for (const auto &[text, shape] : names)
        if (name == gensym(text)) return shape;
    return Shape::sphere;
}

void generate(Shape shape, const Grid &g, double rad_minor, const float colour[4])
{
    // Returning here leaves both buffers as they were. The checks also protect the divisions by
    // width - 1 and height - 1.
    if (!g.vertices || !g.tangents || g.width < 2 || g.height < 2) return;
    const Writer w(g, colour);
    const bool needs_rows =
        shape == Shape::cube || shape == Shape::opencube || shape == Shape::cylinder || shape == Shape::cone;
    if (needs_rows && g.height <= 2) return;
    switch (shape) {
        case Shape::sphere:
        case Shape::capsule:
            each(g, w, [&](double u, double v, long) { return sphere(u, v, shape == Shape::capsule); });
            break;
        case Shape::torus:
            each(g, w, [&](double u, double v, long) {
                // u goes round the tube and v round the ring. With rad_minor 0.5 the distance from
                // the axis is 1.5 at u = 0 and 0.5 at u = 0.5. The tangent {-y, x, 0} follows the
                // ring and is not normalised: its length is that distance.
                const double th = 2 * kPi * v, ph = 2 * kPi * u, R = 1 + rad_minor * std::cos(ph);
                const double x = R * std::cos(th), y = R * std::sin(th);
                return Vertex{{x, y, rad_minor * std::sin(ph)},
                              {u, v},
                              {std::cos(ph) * std::cos(th), std::cos(ph) * std::sin(th), std::sin(ph)},
                              {-y, x, 0}};
            });
            break;
        case Shape::opencylinder:
            each(g, w, [&](double u, double v, long) {
                const double a = 2 * kPi * u;
                return Vertex{{std::cos(a), std::sin(a), 1 - 2 * v},
                              {u, v},
                              {std::cos(a), std::sin(a), 0},
                              {std::cos(a + kQuarter), std::sin(a + kQuarter), 0}};
            });
            break;
        case Shape::plane:
            each(g, w, [&](double u, double v, long) {
                // x falls from 1 to -1 as u grows, and s is 1 - u, so s still rises with x and the
                // image is not mirrored.
                return Vertex{{1 - 2 * u, 2 * v - 1, 0}, {1 - u, v}, {0, 0, 1}, {1, 0, 0}};
            });
            break;
        case Shape::circle:
            each(g, w, [&](double u, double v, long j) { return circle(g, u, v, j); });
            break;
        case Shape::cube:
        case Shape::opencube:
            cube(g, w, shape == Shape::opencube);
            break;
        case Shape::cylinder:
            cylinder(g, w);
            break;
        case Shape::cone:
            cone(g, w);
            break;
    }
}

}  // namespace gridshape
