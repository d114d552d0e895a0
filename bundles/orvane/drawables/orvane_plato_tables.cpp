// The Platonic solids' tables, built once from their vertex positions: faces found and
// ordered counter-clockwise about their outward normals, triangulated, and given
// texture coordinates of a layout in the unit square (the tetrahedron an equilateral
// triangle, the cube a cross, the octahedron and the icosahedron strips, the
// dodecahedron's pentagons in a grid of cells).
#include "orvane_plato_tables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plato {

namespace {

using V3 = std::array<double, 3>;
using V2 = std::array<double, 2>;

constexpr double kPhi = 1.61803398874989, kInvPhi = 0.61803398874989;

V3 sub(V3 a, V3 b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

V3 cross(V3 a, V3 b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(V3 a, V3 b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 unit(V3 a)
{
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}

struct Builder {
    Table t;
    explicit Builder(long planes) { t.planes = planes; }
    // One vertex: position, texture coordinates, then zeros and the edge flag.
    void vertex(V3 p, V2 st, float edge = 0)
    {
        const float values[5] = {float(p[0]), float(p[1]), float(p[2]), float(st[0]), float(st[1])};
        t.values.insert(t.values.end(), values, values + 5);
        for (long k = 5; k < t.planes; ++k) t.values.push_back(k == 12 ? edge : 0.0f);
        ++t.vertices;
    }
    // A triangle, turned counter-clockwise seen from outside when it is not.
    void triangle(V3 a, V2 sa, V3 b, V2 sb, V3 c, V2 sc)
    {
        const V3 centre = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        if (dot(cross(sub(b, a), sub(c, a)), centre) < 0) {
            std::swap(b, c);
            std::swap(sb, sc);
        }
        vertex(a, sa);
        vertex(b, sb);
        vertex(c, sc);
    }
};

// The corners of the face about the outward direction n, counter-clockwise seen from
// outside: the vertices furthest along n.
std::vector<V3> face(const std::vector<V3> &vertices, V3 n)
{
    double best = -1e9;
    for (const V3 &v : vertices) best = std::max(best, dot(v, n));
    std::vector<V3> corners;
    for (const V3 &v : vertices)
        if (dot(v, n) > best - 1e-6) corners.push_back(v);
    const V3 right = unit(cross(std::abs(n[1]) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0}, n)), up = cross(n, right);
    std::sort(corners.begin(), corners.end(), [&](const V3 &a, const V3 &b) {
        return std::atan2(dot(a, up), dot(a, right)) < std::atan2(dot(b, up), dot(b, right));
    });
    return corners;
}

Table tetrahedron()
{
    Builder b(5);
    const V3 x = {1, 1, 1}, r = {1, -1, -1}, q = {-1, 1, -1}, p = {-1, -1, 1};
    const V2 top = {0.5, 0.86603}, left = {0.25, 0.43301}, right = {0.75, 0.43301}, mid = {0.5, 0};
    b.triangle(x, top, r, left, q, right);
    b.triangle(x, {0, 0}, p, mid, r, left);
    b.triangle(x, {1, 0}, q, right, p, mid);
    b.triangle(p, mid, q, right, r, left);
    return b.t;
}

Table hexahedron()
{
    Builder b(13);
    std::vector<V3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    struct Face {
        V3 n, right, up;
        V2 origin;
    };
    const Face faces[] = {
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0.375}},    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.25, 0.375}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0.5, 0.375}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0.75, 0.375}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0.25, 0.625}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0.25, 0.125}},
    };
    for (const Face &f : faces) {
        const std::vector<V3> c = face(corners, f.n);
        auto st = [&](const V3 &v) {
            return V2{f.origin[0] + 0.125 * (dot(v, f.right) + 1), f.origin[1] + 0.125 * (dot(v, f.up) + 1)};
        };
        // Two triangles a b d and c d b: the second edge of each is the diagonal.
        const int order[6] = {0, 1, 3, 2, 3, 1};
        const float edges[6] = {1, 0, 1, 1, 0, 1};
        for (int k = 0; k < 6; ++k) b.vertex(c[size_t(order[k])], st(c[size_t(order[k])]), edges[k]);
    }
    return b.t;
}

Table octahedron()
{
    Builder b(5);
    const double h = 0.70711;
    const V3 top = {0, 1, 0}, bottom = {0, -1, 0};
    const V3 ring[4] = {{h, 0, h}, {-h, 0, h}, {-h, 0, -h}, {h, 0, -h}};
    const double lo = 0.21132, hi = 0.78868, mid = 0.5;
    for (int k = 0; k < 4; ++k) {
        const V3 e0 = ring[k], e1 = ring[(k + 1) % 4];
        const double s0 = 0.25 * k, s1 = s0 + 0.25, sm = s0 + 0.125;
        b.triangle(top, {sm, hi}, e0, {s0, mid}, e1, {s1, mid});
        b.triangle(bottom, {sm, lo}, e1, {s1, mid}, e0, {s0, mid});
    }
    return b.t;
}

Table icosahedron()
{
    Builder b(5);
    std::vector<V3> v;
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) {
            v.push_back({sx * kInvPhi, sy, 0});
            v.push_back({sx, 0, sy * kInvPhi});
            v.push_back({0, sx * kInvPhi, sy});
        }
    // A top vertex, its ring of five neighbours, the ring below and the bottom vertex.
    const V3 top = {0, kInvPhi, 1}, bottom = {0, -kInvPhi, -1};
    const V3 axis = unit(top);
    const V3 right = unit(cross(V3{0, 1, 0}, axis)), up = cross(axis, right);
    auto around = [&](std::vector<V3> ring) {
        std::sort(ring.begin(), ring.end(), [&](const V3 &a, const V3 &c) {
            return std::atan2(dot(a, up), dot(a, right)) < std::atan2(dot(c, up), dot(c, right));
        });
        return ring;
    };
    std::vector<V3> upper, lower;
    for (const V3 &p : v) {
        const double d = dot(unit(p), axis);
        if (d > 0.1 && d < 0.99) upper.push_back(p);
        if (d < -0.1 && d > -0.99) lower.push_back(p);
    }
    upper = around(upper);
    // Below the edge from upper k to upper k + 1: the lower vertex nearest its middle.
    std::vector<V3> below;
    for (size_t k = 0; k < 5; ++k) {
        const V3 a = upper[k], c = upper[(k + 1) % 5];
        const V3 m = {(a[0] + c[0]) / 2, (a[1] + c[1]) / 2, (a[2] + c[2]) / 2};
        below.push_back(*std::min_element(lower.begin(), lower.end(), [&](const V3 &x, const V3 &y) {
            return dot(sub(x, m), sub(x, m)) < dot(sub(y, m), sub(y, m));
        }));
    }
    const double h = 0.157459, t0 = 0.26381, t1 = t0 + h, t2 = t1 + h, t3 = 0.73619;
    const double e = 1.0 / 11;
    for (size_t k = 0; k < 5; ++k) {
        const V3 u0 = upper[k], u1 = upper[(k + 1) % 5], l0 = below[k], l1 = below[(k + 1) % 5];
        const double s = 2.0 * double(k) * e;
        b.triangle(top, {s + e, t3}, u0, {s, t2}, u1, {s + 2 * e, t2});
        b.triangle(u0, {s, t2}, l0, {s + e, t1}, u1, {s + 2 * e, t2});
        b.triangle(u1, {s + 2 * e, t2}, l0, {s + e, t1}, l1, {s + 3 * e, t1});
        b.triangle(bottom, {s + 2 * e, t0}, l1, {s + 3 * e, t1}, l0, {s + e, t1});
    }
    return b.t;
}

Table dodecahedron()
{
    Builder b(13);
    std::vector<V3> v;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    for (double s1 : {-1.0, 1.0})
        for (double s2 : {-1.0, 1.0}) {
            v.push_back({0, s1 * kInvPhi, s2 * kPhi});
            v.push_back({s1 * kInvPhi, s2 * kPhi, 0});
            v.push_back({s1 * kPhi, 0, s2 * kInvPhi});
        }
    // The faces' directions are those of an icosahedron's vertices.
    std::vector<V3> normals;
    for (double s1 : {-1.0, 1.0})
        for (double s2 : {-1.0, 1.0}) {
            normals.push_back(unit({0, s1 * kPhi, s2}));
            normals.push_back(unit({s1 * kPhi, s2, 0}));
            normals.push_back(unit({s2, 0, s1 * kPhi}));
        }
    // Each pentagon within its cell whatever its turn.
    const double cell_w = 0.25, cell_h = (0.81281 - 0.18719) / 3, radius = cell_h / 2;
    for (size_t f = 0; f < normals.size(); ++f) {
        const V3 n = normals[f];
        const std::vector<V3> p = face(v, n);
        if (p.size() != 5) continue;
        const V3 right = unit(cross(std::abs(n[1]) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0}, n)),
                 up = cross(n, right);
        const V3 centre = {n[0] * dot(p[0], n), n[1] * dot(p[0], n), n[2] * dot(p[0], n)};
        const double scale = radius / std::sqrt(dot(sub(p[0], centre), sub(p[0], centre)));
        const V2 origin = {cell_w * (0.5 + double(f % 4)), 0.18719 + cell_h * (0.5 + double(f / 4))};
        auto st = [&](const V3 &x) {
            const V3 d = sub(x, centre);
            return V2{origin[0] + scale * dot(d, right), origin[1] + scale * dot(d, up)};
        };
        // Triangles p0 p1 p4, p1 p2 p4 and p4 p2 p3, flagged so only the rim shows.
        const int order[9] = {0, 1, 4, 1, 2, 4, 4, 2, 3};
        const float edges[9] = {1, 0, 1, 1, 0, 0, 0, 1, 1};
        for (int k = 0; k < 9; ++k) b.vertex(p[size_t(order[k])], st(p[size_t(order[k])]), edges[k]);
    }
    return b.t;
}

}  // namespace

const Table &table(long shape)
{
    static const Table tables[5] = {tetrahedron(), hexahedron(), octahedron(), dodecahedron(), icosahedron()};
    return tables[std::clamp(shape, 1L, 5L) - 1];
}

}  // namespace plato
