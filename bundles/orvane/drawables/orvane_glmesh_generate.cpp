// Attributes a mesh computes from its others at the end of a rebuild: normals (from an
// index list of triangles, from the grid of its position matrix, or from consecutive
// triangles), tangents and bitangents from positions and texture coordinates, and
// colours mapped from another attribute. Index values past the data they point into
// are skipped.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "orvane_glmesh_internal.h"
#include "ruv/symbol.h"
#include "tzl_glmesh.h"

namespace {

using mesh::data_of;
using mesh::info_of;

// The floor of a squared length below which a vector counts as none, in the precision
// of the data.
template <typename T>
constexpr T kTiny = T(1e-5f);

// Used by value throughout. The helpers below don't check T against a cache's data_type, so a
// caller picks float for GL_FLOAT and double for GL_DOUBLE before it calls them.
template <typename T>
using Vec = std::array<T, 3>;

template <typename T>
Vec<T> sub(const Vec<T> &a, const Vec<T> &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Right-handed, and its length is twice the area of the triangle the two edges span. The normal
// code leans on that for weighting.
template <typename T>
Vec<T> cross(const Vec<T> &a, const Vec<T> &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

template <typename T>
T dot(const Vec<T> &a, const Vec<T> &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Unit length, or the floor vector when there is next to no length.
template <typename T>
Vec<T> unit_or_floor(const Vec<T> &v)
{
    const T sq = dot(v, v);
    // Written as a negated comparison so that a NaN length takes the floor as well. The floor
    // applies to the square: a vector of length 0.003 has sq 0.000009, below 0.00001, and is
    // replaced, while one of length 0.004 has sq 0.000016 and is scaled to unit length.
    if (!(sq > kTiny<T>)) return {kTiny<T>, kTiny<T>, kTiny<T>};
    // The reciprocal is taken in double even for float data, and rounding to T happens once per
    // component.
    const double r = 1.0 / std::sqrt(double(sq));
    return {T(v[0] * r), T(v[1] * r), T(v[2] * r)};
}

// Vertex i of a cache as three values (missing ones 0).
template <typename T>
Vec<T> read3(const tzl_gl_cache *c, int64_t i)
{
    // Steps by the cache's own plane count, so a matrix of two planes works too: a position (4, 7)
    // reads as (4, 7, 0). Planes past the third are ignored.
    const auto *v = static_cast<const T *>(c->data) + i * c->planes;
    Vec<T> out{};
    for (int k = 0; k < 3 && k < c->planes; ++k) out[k] = v[k];
    return out;
}

// Unlike read3, this steps by a fixed three values, as does write3. Both suit caches sized for
// three planes, and the sum is meaningful only if the block was zeroed first, as prepare does.
template <typename T>
void add3(tzl_gl_cache *c, int64_t i, const Vec<T> &v)
{
    T *p = static_cast<T *>(c->data) + i * 3;
    for (int k = 0; k < 3; ++k) p[k] += v[k];
}

template <typename T>
void write3(tzl_gl_cache *c, int64_t i, const Vec<T> &v)
{
    std::memcpy(static_cast<T *>(c->data) + i * 3, v.data(), sizeof v);
}

bool has_data(const tzl_gl_cache *c)
{
    return c && c->valid && c->data && c->vertex_count > 0;
}

bool is_real(long type)
{
    return type == GL_FLOAT || type == GL_DOUBLE;
}

// The vertices a cache's block really holds.
int64_t held(const tzl_gl_cache *c)
{
    // The two max calls keep the divisor at 1 or more when planes or type_size is unset. With 3
    // planes of 4 bytes, a block of 96 bytes holds 8 vertices, so a vertex_count of 10 is cut to
    // 8.
    const int64_t step = std::max<int64_t>(c->planes, 1) * std::max<int64_t>(c->type_size, 1);
    return std::min<int64_t>(c->vertex_count, c->data_bytes / step);
}

// The index list, when the mesh has one.
struct Indices {
    const tzl_gl_cache *cache = nullptr;
    int64_t count = 0;
    int64_t operator[](int64_t i) const
    {
        // Signed GL_INT indices are read through uint32_t too, so -1 becomes 4294967295. No index
        // comes out negative, and the callers' single test against the vertex count also rejects
        // values that were negative.
        return cache->data_type == GL_UNSIGNED_BYTE ? int64_t(static_cast<const uint8_t *>(cache->data)[i])
                                                    : int64_t(static_cast<const uint32_t *>(cache->data)[i]);
    }
    // True as soon as there is a usable cache, even if count is 0. A caller that wants to fall
    // back on an empty list has to test the count separately.
    explicit operator bool() const { return cache != nullptr; }
};

// An empty result means "draw order is the vertex order", and callers take their unindexed path.
// That covers a cache that is absent, invalid or without data, and index types other than the
// three accepted here.
Indices indices_of(t_tzl_gl_mesh *x)
{
    const tzl_gl_cache *c = x->caches[TZL_GL_CACHE_INDEX];
    if (!c || !c->valid || !c->data) return {};
    const long type = (long)c->data_type;
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_INT && type != GL_INT) return {};
    const int64_t size = type == GL_UNSIGNED_BYTE ? 1 : 4;
    // One value is one index, so the bytes held divided by the index size bound the count,
    // whatever vertex_count says.
    return {c, std::min<int64_t>(c->vertex_count, c->data_bytes / size)};
}

// A cache reset and sized for three values a vertex, filled with zeros.
long prepare(tzl_gl_cache *c, int64_t vertices, long type, long slot)
{
    // The reset comes first because the slot may hold data of another type or size. The input type
    // is set after the reset and resize, and the zero fill is what lets add3 accumulate into the
    // block.
    if (const long err = tzl_gl_cache_reset(c)) return err;
    if (const long err = tzl_gl_cache_resize(c, (long)vertices, 3, type, 0)) return err;
    c->input_type = slot;
    if (c->data) std::memset(c->data, 0, size_t(vertices * 3 * c->type_size));
    return 0;
}

// ---- Normals ----

template <typename T>
void indexed_normals(const tzl_gl_cache *pos, const Indices &idx, tzl_gl_cache *out)
{
    const int64_t n = held(pos);
    // Steps by whole triangles; one or two indices left over at the end are ignored.
    for (int64_t i = 0; i + 2 < idx.count; i += 3) {
        const int64_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        const Vec<T> p0 = read3<T>(pos, a);
        // The face vector is left unnormalised, so larger triangles pull harder on a shared
        // vertex: a right triangle with legs of 2 adds a vector of length 4, one with legs of 1
        // adds length 1.
        const Vec<T> face = cross(sub(read3<T>(pos, b), p0), sub(read3<T>(pos, c), p0));
        for (int64_t v : {a, b, c}) add3(out, v, face);
    }
    // Runs after all faces are summed, since normalising earlier would spoil the weights. A vertex
    // that no triangle uses still has a zero sum and ends as the floor vector, not as zero.
    for (int64_t v = 0; v < n; ++v) write3(out, v, unit_or_floor(read3<T>(out, v)));
}

// With no index list the triangles share no vertices, so the three corners get the same normal and
// the result is flat shading.
template <typename T>
void list_normals(const tzl_gl_cache *pos, tzl_gl_cache *out)
{
    const int64_t n = held(pos);
    for (int64_t i = 0; i + 2 < n; i += 3) {
        const Vec<T> p0 = read3<T>(pos, i), p1 = read3<T>(pos, i + 1), p2 = read3<T>(pos, i + 2);
        // Equal to the cross product taken from p0, with the same winding: (0,0,0), (1,0,0),
        // (0,1,0) gives (-1,1,0) x (-1,0,0) = (0,0,1).
        const Vec<T> face = cross(sub(p2, p1), sub(p0, p1));
        for (int64_t v = i; v < i + 3; ++v) add3(out, v, face);
    }
    // These normalisers leave a zero vector at zero, so degenerate triangles, and the one or two
    // vertices past the last full triangle, keep (0,0,0) here instead of the floor vector used for
    // indexed meshes.
    for (int64_t v = 0; v < n; ++v) {
        T *p = static_cast<T *>(out->data) + v * 3;
        if constexpr (sizeof(T) == sizeof(float))
            mesh_normalize_normalf32(reinterpret_cast<float *>(p));
        else
            mesh_normalize_normalf64(reinterpret_cast<double *>(p));
    }
}

// Reads positions straight from the matrix by its byte strides, because neighbours are easy to
// find in cell order and not in the cache's batch order. The facet of the quad whose first corner
// is (c, r) goes to r * w + c; the last column and row have no quad and are not written.
template <typename T>
void facets(const t_tzl_matrix_info &info, const char *data, tzl_gl_cache *out)
{
    const long w = info.dim[0], h = info.dim[1];
    auto at = [&](long c, long r) {
        const auto *p = reinterpret_cast<const T *>(data + r * info.dimstride[1] + c * info.dimstride[0]);
        return Vec<T>{p[0], p[1], p[2]};
    };
    for (long r = 0; r + 1 < h; ++r)
        for (long c = 0; c + 1 < w; ++c) {
            // The cross product of the quad's two diagonals, which also gives one sensible
            // direction when the four corners are not in a plane. For cells at x = c, y = r, z = 0
            // it is (1,1,0) x (1,-1,0) = (0,0,-2), then scaled to (0,0,-1).
            Vec<T> f = cross(sub(at(c + 1, r + 1), at(c, r)), sub(at(c + 1, r), at(c, r + 1)));
            const T len = std::sqrt(dot(f, f));
            if (len > 0) f = {f[0] / len, f[1] / len, f[2] / len};
            write3(out, int64_t(r) * w + c, f);
        }
}

// Averages the facets around a cell into its normal, and with wrap ties the last column to the
// first and the last row to the first, so that a closed surface shows no seam. Sums are kept in
// float even when the caches hold doubles.
template <typename T>
void vertex_normals(const tzl_gl_cache *facet, tzl_gl_cache *normal, long w, long h, bool wrap)
{
    auto F = [&](long c, long r) {
        const Vec<T> v = read3<T>(facet, int64_t(r) * w + c);
        return Vec<float>{float(v[0]), float(v[1]), float(v[2])};
    };
    // Reads back normals this same pass has written. The row-major loop makes that work on a grid
    // of several columns and rows: N(0, r) is finished before the last column of row r, and N(c,
    // 0) before the last row.
    auto N = [&](long c, long r) {
        const Vec<T> v = read3<T>(normal, int64_t(r) * w + c);
        return Vec<float>{float(v[0]), float(v[1]), float(v[2])};
    };
    auto acc = [](Vec<float> &s, const Vec<float> &v, float k = 1) {
        for (int i = 0; i < 3; ++i) s[i] += k * v[i];
    };
    // Wrapped float data takes its own weighting, in which a closing edge mostly copies the
    // opposite edge. Doubles, and grids that don't wrap, use the plain sum in the other branch.
    const bool as_float = sizeof(T) == sizeof(float) && wrap;
    for (long r = 0; r < h; ++r)
        for (long c = 0; c < w; ++c) {
            const bool last_c = c == w - 1, last_r = r == h - 1;
            Vec<float> s{};
            if (as_float) {
                if (last_c) {
                    acc(s, N(0, r));
                    if (last_r) acc(s, N(w - 1, 0));
                } else if (last_r) {
                    acc(s, N(c, 0));
                    if (h > 1) acc(s, F(c, h - 2));
                } else {
                    // Inside the grid, the facets at column c count twice those at column c - 1.
                    // With (1,0,0) on the c side and (0,0,1) on the other, the sum is (4,0,2) and
                    // the normal about (0.89, 0, 0.45).
                    if (r > 0 && c > 0) acc(s, F(c - 1, r - 1));
                    if (c > 0) acc(s, F(c - 1, r));
                    if (r > 0) acc(s, F(c, r - 1), 2);
                    acc(s, F(c, r), 2);
                }
            } else {
                if (wrap && last_c) acc(s, N(0, r));
                if (wrap && last_r) acc(s, N(c, 0));
                // The four tests keep F within the (w - 1) by (h - 1) quads that exist: a corner
                // sees one facet, an edge two and an inner cell four.
                if (r > 0 && c > 0) acc(s, F(c - 1, r - 1));
                if (c > 0 && !last_r) acc(s, F(c - 1, r));
                if (r > 0 && !last_c) acc(s, F(c, r - 1));
                if (!last_r && !last_c) acc(s, F(c, r));
            }
            const float len = std::sqrt(dot(s, s));
            // Where the facets cancel out or are all zero, the normal stays zero and no division
            // takes place.
            if (len > 0) s = {s[0] / len, s[1] / len, s[2] / len};
            write3(normal, int64_t(r) * w + c, Vec<T>{T(s[0]), T(s[1]), T(s[2])});
        }
}

// ---- Tangents and bitangents ----

template <typename P, typename Q>
void tangent_space(const tzl_gl_cache *pos, const tzl_gl_cache *tex, const Indices &idx, tzl_gl_cache *tan,
                   tzl_gl_cache *bit)
{
    const int64_t n = held(pos), nt = held(tex);
    // Texture coordinates are converted to the position type before any arithmetic. A single plane
    // gives a second coordinate of 0.
    auto st = [&](int64_t i) {
        const Q *v = static_cast<const Q *>(tex->data) + i * tex->planes;
        return std::array<P, 2>{P(v[0]), tex->planes > 1 ? P(v[1]) : P(0)};
    };
    auto triangle = [&](int64_t a, int64_t b, int64_t c) {
        // All three corners need both a position and a texture coordinate, as the two caches can
        // hold different numbers of vertices. One missing corner drops the whole triangle.
        if (a >= n || b >= n || c >= n || a >= nt || b >= nt || c >= nt) return;
        const Vec<P> p0 = read3<P>(pos, a);
        const Vec<P> e1 = sub(read3<P>(pos, b), p0), e2 = sub(read3<P>(pos, c), p0);
        const auto t0 = st(a), t1 = st(b), t2 = st(c);
        const P du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1], du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
        const P d = du1 * dv2 - du2 * dv1;
        // A triangle whose texture coordinates coincide or lie on a line has d = 0. Setting f to 0
        // avoids the division and turns the vector into the tiny floor vector, which hardly counts
        // beside the unit vectors of other triangles.
        const P f = d == 0 ? P(0) : P(1) / d;
        if (tan) {
            // Solves the edges for the direction in which the first texture coordinate grows. With
            // edges (1,0,0) and (0,1,0) and coordinates (0,0), (1,0), (0,1), d and f are 1, the
            // tangent is (1,0,0) and the bitangent below is (0,1,0).
            const Vec<P> t =
                unit_or_floor(Vec<P>{f * (dv2 * e1[0] - dv1 * e2[0]), f * (dv2 * e1[1] - dv1 * e2[1]),
                                     f * (dv2 * e1[2] - dv1 * e2[2])});
            // The vector is unit length by now, so triangles count equally whatever their area, in
            // contrast to the indexed normals.
            for (int64_t v : {a, b, c}) add3(tan, v, t);
        }
        if (bit) {
            const Vec<P> t =
                unit_or_floor(Vec<P>{f * (du1 * e2[0] - du2 * e1[0]), f * (du1 * e2[1] - du2 * e1[1]),
                                     f * (du1 * e2[2] - du2 * e1[2])});
            for (int64_t v : {a, b, c}) add3(bit, v, t);
        }
    };
    // An index list is read as separate triangles. Without one, a window slides one vertex at a
    // time, so 5 vertices give 3 triangles. The alternating winding this has on a strip does no
    // harm: swapping two corners flips the sign of both d and the numerators.
    if (idx)
        for (int64_t i = 0; i + 2 < idx.count; i += 3) triangle(idx[i], idx[i + 1], idx[i + 2]);
    else
        for (int64_t i = 0; i + 2 < n; ++i) triangle(i, i + 1, i + 2);
}

// Positions and texture coordinates may differ in precision, so the second type is chosen here.
// Texture coordinates of another type add nothing, and the prepared zeros then become floor
// vectors in finish_vectors.
template <typename P>
void tangent_space_by_texcoord(const tzl_gl_cache *pos, const tzl_gl_cache *tex, const Indices &idx,
                               tzl_gl_cache *tan, tzl_gl_cache *bit)
{
    if (tex->data_type == GL_FLOAT)
        tangent_space<P, float>(pos, tex, idx, tan, bit);
    else if (tex->data_type == GL_DOUBLE)
        tangent_space<P, double>(pos, tex, idx, tan, bit);
}

template <typename P>
void finish_vectors(tzl_gl_cache *c, int64_t n)
{
    // Null means this attribute was not asked for.
    if (!c) return;
    for (int64_t v = 0; v < n; ++v) write3(c, v, unit_or_floor(read3<P>(c, v)));
}

// ---- Colours ----

template <typename T>
void colours(const tzl_gl_cache *src, const Indices &idx, tzl_gl_cache *out)
{
    const int64_t n = held(src);
    auto *o = static_cast<T *>(out->data);
    auto one = [&](int64_t at, int64_t from) {
        const T *v = static_cast<const T *>(src->data) + from * src->planes;
        // Maps -1..1 to 0..1, with 0.5 for planes the source lacks: a normal (0,0,1) becomes (0.5,
        // 0.5, 1) and a texture coordinate (1,0) becomes (1, 0.5, 0.5). Nothing is clamped, so a
        // position of 3 gives 2.
        for (int64_t k = 0; k < 3; ++k) o[at * 3 + k] = k < src->planes ? v[k] * T(0.5) + T(0.5) : T(0.5);
    };
    if (!idx) {
        for (int64_t i = 0; i < n; ++i) one(i, i);
        out->vertex_count = n;
        return;
    }
    // With indices, entry i takes the colour of vertex idx[i]. The output was sized from the
    // source's vertices, so the count is capped at n to stay inside the block.
    const int64_t count = std::min(idx.count, n);
    // Grey goes in first, so entries whose index is out of range keep a defined colour.
    std::fill(o, o + n * 3, T(0.5));
    for (int64_t i = 0; i < count; ++i)
        if (idx[i] < n) one(i, idx[i]);
    out->vertex_count = count;
}

}  // namespace

extern "C" {

void mesh_normalize_normalf32(float *v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0)
        for (int k = 0; k < 3; ++k) v[k] /= len;
}

void mesh_normalize_normalf64(double *v)
{
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0)
        for (int k = 0; k < 3; ++k) v[k] /= len;
}

// Too few rows or planes, or a matrix type that differs from the cache's, returns 0 without
// writing. The caller must therefore pass a zeroed facet cache, or old values would pass for
// facets.
long tzl_gl_mesh_make_grid_facet_normals(void *matrix, tzl_gl_cache *facet)
{
    const t_tzl_matrix_info info = info_of(matrix);
    const char *data = data_of(matrix);
    if (!data || !facet || !facet->data || info.dimcount < 2 || info.dim[1] < 2 || info.planecount < 3)
        return 0;
    // element_count is in values, not vertices: a 20 x 10 grid needs 600.
    if (int64_t(info.dim[0]) * info.dim[1] * 3 > facet->element_count) return TZL_ERR_GENERIC;
    if (info.type == gensym("float32") && facet->data_type == GL_FLOAT) facets<float>(info, data, facet);
    if (info.type == gensym("float64") && facet->data_type == GL_DOUBLE) facets<double>(info, data, facet);
    return 0;
}

long tzl_gl_mesh_make_grid_vertex_normals(tzl_gl_cache *facet, tzl_gl_cache *normal, long columns, long rows,
                                          long wrap)
{
    if (!facet || !normal || !facet->data || !normal->data || columns < 1 || rows < 1)
        return TZL_ERR_INVALID_PTR;
    const int64_t cells = int64_t(columns) * rows * 3;
    // Both caches are read through one type T in vertex_normals, so their types must agree as well
    // as their sizes suffice.
    if (cells > facet->element_count || cells > normal->element_count ||
        facet->data_type != normal->data_type)
        return TZL_ERR_GENERIC;
    if (facet->data_type == GL_FLOAT) vertex_normals<float>(facet, normal, columns, rows, wrap != 0);
    if (facet->data_type == GL_DOUBLE) vertex_normals<double>(facet, normal, columns, rows, wrap != 0);
    return 0;
}

// Turns one normal a cell into the order the position cache was poured in, where a row and the
// next alternate column by column. On a 3 x 3 grid, 9 normals become 12 entries: 0,3,1,4,2,5 and
// then 3,6,4,7,5,8. It must stay in step with the grid branch of for_each_vertex.
long tzl_gl_mesh_reorder_grid_normals(void *matrix, tzl_gl_cache *normals, tzl_gl_cache *cache)
{
    const t_tzl_matrix_info info = info_of(matrix);
    if (!normals || !cache || !normals->data || !cache->data || info.dimcount < 2) return TZL_ERR_INVALID_PTR;
    const long w = info.dim[0], h = info.dim[1];
    if (h < 2 || !is_real((long)normals->data_type) || normals->data_type != cache->data_type) return 0;
    const int64_t vertices = 2 * int64_t(w) * (h - 1);
    if (vertices * 3 > cache->element_count || int64_t(w) * h * 3 > normals->element_count)
        return TZL_ERR_GENERIC;
    const size_t size = size_t(cache->type_size) * 3;
    auto *out = static_cast<char *>(cache->data);
    const auto *in = static_cast<const char *>(normals->data);
    for (long s = 0; s + 1 < h; ++s)
        for (long c = 0; c < w; ++c) {
            std::memcpy(out, in + (int64_t(s) * w + c) * size, size);
            std::memcpy(out + size, in + (int64_t(s + 1) * w + c) * size, size);
            out += 2 * size;
        }
    cache->vertex_count = vertices;
    return 0;
}

// An index list with entries wins over the grid, and consecutive triangles are the last resort.
// Normals take the positions' type, so one T serves both caches; positions of an integer type
// leave the normals zero.
long tzl_gl_mesh_generate_normals(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_cache *pos = x->caches[TZL_GL_CACHE_VERTEX];
    if (!has_data(pos)) return TZL_ERR_GENERIC;
    tzl_gl_cache *normal = x->caches[TZL_GL_CACHE_NORMAL];
    const long type = (long)pos->data_type;
    const int64_t n = pos->vertex_count;
    if (const long err = prepare(normal, n, type, TZL_GL_CACHE_NORMAL)) return err;
    const Indices idx = indices_of(x);
    if (idx && x->caches[TZL_GL_CACHE_INDEX]->vertex_count > 0) {
        if (type == GL_FLOAT) indexed_normals<float>(pos, idx, normal);
        if (type == GL_DOUBLE) indexed_normals<double>(pos, idx, normal);
        return 0;
    }
    if (x->grid) {
        // Sized by the position cache's vertices, which for a grid of two rows or more is 2 * w *
        // (h - 1) and so at least w * h: a 4 x 3 grid has 16 for its 12 cells.
        tzl_gl_cache *facet = tzl_gl_cache_new((long)n, 3, type);
        if (!facet || !facet->data) {
            tzl_gl_cache_free(facet);
            tzl_gl_object_error(x, "tzl.gl.mesh: unable to generate grid facet normals: out of memory!");
            return TZL_ERR_GENERIC;
        }
        tzl_gl_cache *vertex = tzl_gl_cache_new((long)n, 3, type);
        if (!vertex || !vertex->data) {
            tzl_gl_cache_free(facet);
            tzl_gl_cache_free(vertex);
            tzl_gl_object_error(x, "tzl.gl.mesh: unable to generate grid vertex normals: out of memory!");
            return TZL_ERR_GENERIC;
        }
        // facets skips the last column and row and may write nothing at all, so the block has to
        // start at zero.
        std::memset(facet->data, 0, size_t(facet->data_bytes));
        void *m = x->matrices[TZL_GL_CACHE_VERTEX];
        const t_tzl_matrix_info info = info_of(m);
        long err = 0;
        if (is_real(type) && info.dimcount >= 2 && info.dim[1] >= 2) {
            // The three steps depend on one another: facets from the matrix, cell normals from the
            // facets, then batch order into the slot. The first error stops the chain, and both
            // work caches are freed either way.
            err = tzl_gl_mesh_make_grid_facet_normals(m, facet);
            if (!err) err = tzl_gl_mesh_make_grid_vertex_normals(facet, vertex, info.dim[0], info.dim[1], 1);
            if (!err) err = tzl_gl_mesh_reorder_grid_normals(m, vertex, normal);
        }
        tzl_gl_cache_free(facet);
        tzl_gl_cache_free(vertex);
        return err;
    }
    if (n >= 3) {
        if (type == GL_FLOAT) list_normals<float>(pos, normal);
        if (type == GL_DOUBLE) list_normals<double>(pos, normal);
    }
    return 0;
}

// Either output can be asked for alone. Without texture coordinates this returns an error before
// it touches the tangent or bitangent slot, which then keeps what it had.
long tzl_gl_mesh_generate_tangentspace(t_tzl_gl_mesh *x, long tangents, long bitangents, long)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_cache *pos = x->caches[TZL_GL_CACHE_VERTEX], *tex = x->caches[TZL_GL_CACHE_TEXCOORD];
    if (!has_data(pos) || !has_data(tex)) return TZL_ERR_GENERIC;
    const long type = (long)pos->data_type;
    const int64_t n = pos->vertex_count;
    tzl_gl_cache *tan = tangents ? x->caches[TZL_GL_CACHE_TANGENT] : nullptr;
    tzl_gl_cache *bit = bitangents ? x->caches[TZL_GL_CACHE_BITANGENT] : nullptr;
    if (tan)
        if (const long err = prepare(tan, n, type, TZL_GL_CACHE_TANGENT)) return err;
    if (bit)
        if (const long err = prepare(bit, n, type, TZL_GL_CACHE_BITANGENT)) return err;
    const Indices idx = indices_of(x);
    if (type == GL_FLOAT) {
        tangent_space_by_texcoord<float>(pos, tex, idx, tan, bit);
        finish_vectors<float>(tan, n);
        finish_vectors<float>(bit, n);
    } else if (type == GL_DOUBLE) {
        tangent_space_by_texcoord<double>(pos, tex, idx, tan, bit);
        finish_vectors<double>(tan, n);
        finish_vectors<double>(bit, n);
    }
    return 0;
}

// The rebuild runs this after the normals and tangents, so colours can be mapped from attributes
// generated moments earlier.
long tzl_gl_mesh_generate_colors(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    static const std::pair<const char *, int> sources[] = {
        {"vertex", TZL_GL_CACHE_VERTEX},     {"position", TZL_GL_CACHE_VERTEX},
        {"texcoord", TZL_GL_CACHE_TEXCOORD}, {"normal", TZL_GL_CACHE_NORMAL},
        {"tangent", TZL_GL_CACHE_TANGENT},   {"bitangent", TZL_GL_CACHE_BITANGENT},
    };
    const tzl_gl_cache *src = nullptr;
    for (const auto &[name, slot] : sources)
        if (x->color_mode == gensym(name) && has_data(x->caches[slot])) src = x->caches[slot];
    if (!src) {
        tzl_gl_object_error(x, "tzl.gl.mesh: source data does not exist: %s",
                            x->color_mode ? x->color_mode->name : "<null>");
        return TZL_ERR_GENERIC;
    }
    tzl_gl_cache *out = x->caches[TZL_GL_CACHE_COLOR];
    const long type = (long)src->data_type;
    // A source that can't be mapped leaves no colours behind to draw.
    if (!is_real(type)) {
        tzl_gl_cache_reset(out);
        tzl_gl_object_error(x, "tzl.gl.mesh: invalid datatype for color data!");
        return TZL_ERR_MISMATCH;
    }
    // The colour slot is not among the sources, so this reset can't wipe the data about to be
    // read.
    if (const long err = tzl_gl_cache_reset(out)) return err;
    if (const long err = tzl_gl_cache_resize(out, (long)src->vertex_count, 3, type, 0)) return err;
    out->input_type = TZL_GL_CACHE_COLOR;
    // colours also sets the final vertex_count, which can be lower than the size asked for above
    // when the index list is short.
    if (type == GL_FLOAT) colours<float>(src, indices_of(x), out);
    if (type == GL_DOUBLE) colours<double>(src, indices_of(x), out);
    return 0;
}

}  // extern "C"
