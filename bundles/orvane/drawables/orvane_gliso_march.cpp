// The iso-surface's evaluation: the field sampled at lattice corners, corner normals from
// the field's gradient, and the two marches writing triangles of 12-float vertices into
// the chunk's vertex matrix, one vertex a row.
#include <cmath>
#include <cstring>
#include <vector>

#include "orvane_iso_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

namespace iso {

// The shape and data pointer are fetched anew at each call. A null field, one without data or one
// not of float32 returns before data is assigned, and that pointer is what callers test.
FieldView view_of(void *field)
{
    FieldView v;
    if (!field) return v;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(field, gensym("getinfo"), &info);
    tzl_object_method(field, gensym("getdata"), &data);
    if (!data || info.type != gensym("float32") || info.planecount < 1) return v;
    v.data = data;
    // The dimensions a field lacks count as one cell.
    for (int a = 0; a < 3; ++a) {
        // A missing dimension also gets a stride of 0, so at() can run over three axes whatever
        // the field's dimcount.
        const bool there = a < info.dimcount && info.dim[a] > 0;
        v.dim[a] = there ? info.dim[a] : 1;
        v.stride[a] = there ? info.dimstride[a] : 0;
    }
    return v;
}

// Takes 16.16 fixed-point coordinates, where 65536 is the far end of an axis, and reads the first
// plane of a single cell without interpolating.
float FieldView::at(const int64_t *p) const
{
    long offset = 0;
    for (int a = 0; a < 3; ++a) {
        // With dim 5, a coordinate of 32768 gives 4 * 32768 >> 16 = 2, and 65536 gives 4, the last
        // cell. The clamp below serves positions outside 0 to 1, such as a gradient step past the
        // edge.
        int64_t i = (int64_t(dim[a] - 1) * p[a]) >> 16;
        i = i < 0 ? 0 : i >= dim[a] ? dim[a] - 1 : i;
        offset += long(i) * stride[a];
    }
    float value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

namespace {

Colouring colouring_of(symbol *s)
{
    return s == gensym("normal")   ? Colouring::normal
           : s == gensym("sample") ? Colouring::sample
                                   : Colouring::none;
}

// Positive components light their own channel, negative ones half-light the others.
void normal_colour(const float *n, float *c)
{
    // A normal of (0, -1, 0) gives 0.5, 0, 0.5; without h it would come out black.
    auto p = [](float v) { return v > 0 ? v : 0.f; };
    auto h = [](float v) { return v < 0 ? -0.5f * v : 0.f; };
    c[0] = p(n[0]) + h(n[1]) + h(n[2]);
    c[1] = p(n[1]) + h(n[0]) + h(n[2]);
    c[2] = p(n[2]) + h(n[0]) + h(n[1]);
    c[3] = 1;
}

int64_t to_fixed(float v)
{
    return int64_t(v * 65536.0f);
}

// The vertices written one a row from the first, never past the matrix's rows.
struct Writer {
    char *data = nullptr;
    long row = 0, capacity = 0, count = 0;
    void put(const float *vertex)
    {
        // A full matrix drops further vertices without an error, and count stays at capacity.
        if (count >= capacity) return;
        std::memcpy(data + count * row, vertex, 12 * sizeof(float));
        ++count;
    }
};

struct March {
    t_tzl_gl_isosurf *x;
    FieldView field;
    Writer out;
    Colouring colouring;
    float iso;
    bool normals;

    void ensure_normal(tzl_gl_isosurf_corner *c)
    {
        // Setup zeroes the normals, so zero means not computed yet. Neighbouring cubes share
        // corners, and the first edge to need a normal stores it for the others. A flat spot
        // yields zero again and is simply recomputed.
        if (c->normal[0] == 0 && c->normal[1] == 0 && c->normal[2] == 0) normal_at(x, field, c);
    }

    // The vertex where the surface crosses the edge from a to b.
    void edge_vertex(tzl_gl_isosurf_corner *a, tzl_gl_isosurf_corner *b, float *v)
    {
        // With iso 0.5, a at 0 and b at 2, t is 0.25, a quarter of the way from a. Equal values
        // divide by zero, which the next line catches too.
        float t = (iso - a->value) / (b->value - a->value);
        if (!std::isfinite(t)) t = 0.5f;  // a corner without a number: the edge's middle
        for (int k = 0; k < 3; ++k) v[k] = a->position[k] + t * (b->position[k] - a->position[k]);
        v[3] = v[0];
        v[4] = v[1];
        if (normals) {
            ensure_normal(a);
            ensure_normal(b);
            // The blend is not brought back to unit length, so between differing normals it comes
            // out shorter than 1.
            for (int k = 0; k < 3; ++k) v[5 + k] = a->normal[k] + t * (b->normal[k] - a->normal[k]);
        } else {
            v[5] = v[6] = v[7] = 0;
        }
        // This comes last because it reads the position and normal just written.
        colour(v, v + 5, v + 8);
    }

    void colour(const float *position, const float *normal, float *c)
    {
        switch (colouring) {
            case Colouring::normal:
                normal_colour(normal, c);
                break;
            case Colouring::sample: {
                const int64_t p[3] = {to_fixed(position[0]), to_fixed(position[1]), to_fixed(position[2])};
                // The sample goes unscaled into all four channels, alpha included.
                const float v = field.at(p);
                c[0] = c[1] = c[2] = c[3] = std::isfinite(v) ? v : 0.f;
                break;
            }
            case Colouring::none:
                c[0] = c[1] = c[2] = 0;
                c[3] = 1;
                break;
        }
    }

    // Triples of edges ending at -1, each written first, third, second.
    void triangles(const int *row, long max, const float (*vertices)[12])
    {
        // The bound ends a full row: with max 16, k gets no further than 12, which is five
        // triangles. Swapping the second and third vertex reverses the winding the table lists.
        for (long k = 0; k + 2 < max && row[k] >= 0; k += 3) {
            out.put(vertices[row[k]]);
            out.put(vertices[row[k + 2]]);
            out.put(vertices[row[k + 1]]);
        }
    }

    // The negated test puts a NaN below the surface, while a value equal to iso is not below.
    bool below(const tzl_gl_isosurf_corner *c) const { return !(c->value >= iso); }

    void cube(const tzl_gl_isosurf_cube &q, int index)
    {
        // Bit e of the mask marks edge e as crossed. Only those entries of vertices are filled, so
        // the triangle table must name no others.
        const int mask = tzl_gl_isosurf_cube_edgebits[index];
        if (!mask) return;
        float vertices[12][12];
        for (int e = 0; e < 12; ++e)
            if (mask & (1 << e))
                edge_vertex(q.corner[tzl_gl_isosurf_cube_connects[e][0]],
                            q.corner[tzl_gl_isosurf_cube_connects[e][1]], vertices[e]);
        triangles(tzl_gl_isosurf_tri_connects[index], 16, vertices);
    }

    void tetrahedra(const tzl_gl_isosurf_cube &q, int)
    {
        // The cube's index is no help here: each tetrahedron numbers its own four corners, so
        // their sides are tested again.
        for (const auto &tetra : tzl_gl_isosurf_cube_tetras) {
            tzl_gl_isosurf_corner *c[4];
            int index = 0;
            for (int i = 0; i < 4; ++i) {
                c[i] = q.corner[tetra[i]];
                if (below(c[i])) index |= 1 << i;
            }
            const int mask = tzl_gl_isosurf_tetra_edgebits[index];
            // A cube that the surface cuts can still contain tetrahedra wholly on one side.
            if (!mask) continue;
            float vertices[6][12];
            for (int e = 0; e < 6; ++e)
                if (mask & (1 << e))
                    edge_vertex(c[tzl_gl_isosurf_tetra_connects[e][0]],
                                c[tzl_gl_isosurf_tetra_connects[e][1]], vertices[e]);
            triangles(tzl_gl_isosurf_tetra_tri[index], 7, vertices);
        }
    }
};

// The march over every cube in record order; 'INVI' without vertex data.
template <typename Step>
long march(t_tzl_gl_isosurf *x, Step step)
{
    if (!x || !x->chunk || !x->cubes) return TZL_ERR_INVALID_PTR;
    March m{x, view_of(x->field), {}, colouring_of(x->autocolor), x->isolevel, x->autonormals != 0};
    if (!m.field.data || !vertex_rows(x->chunk, &m.out.data, &m.out.row, &m.out.capacity))
        return kInvalidInput;
    // Counting continues from trianglecount, so a march appends unless the caller zeroed it, as
    // evaluate does. Despite its name the field counts vertices, three to a triangle.
    m.out.count = x->trianglecount;
    // The side of every corner first, so that a cube wholly on one side costs a few
    // bytes read: the cubes' corners lie at the same distances from their first.
    std::vector<unsigned char> below(size_t(x->corner_count));
    for (long i = 0; i < x->corner_count; ++i) below[size_t(i)] = m.below(x->corners + i);
    long delta[8];
    // For dy = dz = 2 the distances are 0, 1, 4, 3, 9, 10, 13 and 12. There is a first cube to
    // read because reallocate leaves a null pointer for a count of 0.
    for (int k = 0; k < 8; ++k) delta[k] = x->cubes[0].corner[k] - x->cubes[0].corner[0];
    for (long i = 0; i < x->cube_count; ++i) {
        const tzl_gl_isosurf_cube &q = x->cubes[i];
        const unsigned char *b = below.data() + (q.corner[0] - x->corners);
        const int index = b[0] | b[delta[1]] << 1 | b[delta[2]] << 2 | b[delta[3]] << 3 | b[delta[4]] << 4 |
                          b[delta[5]] << 5 | b[delta[6]] << 6 | b[delta[7]] << 7;
        if (index != 0 && index != 255) step(m, q, index);
    }
    x->trianglecount = m.out.count;
    return 0;
}

// Records of the engine's allocator, kept while their count stays.
template <typename R>
bool reallocate(R *&records, long &count, long wanted)
{
    if (records && count == wanted) return true;
    // The size to free is worked out from count, so count must stay the number allocated.
    if (records) tzl_freebytes(records, count * (long)sizeof(R));
    records = wanted > 0 ? static_cast<R *>(tzl_getbytes(wanted * (long)sizeof(R))) : nullptr;
    count = records ? wanted : 0;
    return records != nullptr;
}

}  // namespace

void normal_at(t_tzl_gl_isosurf *x, const FieldView &field, tzl_gl_isosurf_corner *c)
{
    const int64_t h = int64_t(x->epsilon * 65536.0f);
    float n[3];
    for (int a = 0; a < 3; ++a) {
        int64_t p[3] = {c->fixed[0], c->fixed[1], c->fixed[2]};
        p[a] += h;
        // A forward difference: the normal points towards falling values. If the corner holds 0.8
        // and only the step along x differs, reading 0.5, the normal becomes (1, 0, 0). A step
        // that ends in the same cell gives 0 for its axis.
        n[a] = c->value - field.at(p);
        if (!std::isfinite(n[a])) n[a] = 0;  // no slope beside a value that is no number
    }
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int a = 0; a < 3; ++a) c->normal[a] = length > 0 ? n[a] / length : n[a];
}

bool vertex_rows(tzl_glchunk *chunk, char **data, long *row, long *rows)
{
    if (!chunk || !chunk->vertex_matrix) return false;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(chunk->vertex_matrix, gensym("getinfo"), &info);
    tzl_object_method(chunk->vertex_matrix, gensym("getdata"), data);
    // With two or more dimensions each row takes one vertex in its first cell; with one dimension
    // each cell is a row.
    if (!*data || info.planecount < 12 || info.type != gensym("float32")) return false;
    *rows = info.dimcount > 1 ? info.dim[1] : info.dim[0];
    *row = info.dimcount > 1 ? info.dimstride[1] : info.dimstride[0];
    return true;
}

void free_lattice(t_tzl_gl_isosurf *x)
{
    // Asking for 0 records frees them and clears pointer and count, so a second call finds nothing
    // to free. The false result is expected here.
    reallocate(x->cubes, x->cube_count, 0);
    reallocate(x->corners, x->corner_count, 0);
}

}  // namespace iso

using namespace iso;

extern "C" {

float tzl_gl_isosurf_sample_fixed(t_tzl_gl_isosurf *x, const int64_t *point)
{
    const FieldView v = x ? view_of(x->field) : FieldView{};
    return v.data && point ? v.at(point) : 0.f;
}

void tzl_gl_isosurf_calculate_normal(t_tzl_gl_isosurf *x, tzl_gl_isosurf_corner *corner)
{
    const FieldView v = x ? view_of(x->field) : FieldView{};
    if (v.data && corner) normal_at(x, v, corner);
}

void tzl_gl_isosurf_calculate_color(t_tzl_gl_isosurf *x, const float *position, const float *normal,
                                    float *color)
{
    if (!x || !position || !normal || !color) return;
    March m{x, view_of(x->field), {}, colouring_of(x->autocolor), x->isolevel, false};
    // Without data at() would read through a null pointer.
    if (m.colouring == Colouring::sample && !m.field.data) m.colouring = Colouring::none;
    m.colour(position, normal, color);
}

long tzl_gl_isosurf_setup(t_tzl_gl_isosurf *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    const FieldView field = view_of(x->field);
    if (!field.data) return kInvalidInput;
    const long dx = x->dim[0], dy = x->dim[1], dz = x->dim[2];
    // A lattice of 2 by 2 by 2 makes 8 cubes and 27 corners. If either allocation fails both
    // arrays are dropped, so no cubes are left pointing at missing corners.
    if (!reallocate(x->cubes, x->cube_count, dx * dy * dz) ||
        !reallocate(x->corners, x->corner_count, (dx + 1) * (dy + 1) * (dz + 1))) {
        free_lattice(x);
        return TZL_ERR_OUT_OF_MEM;
    }
    auto corner = [&](long i, long j, long k) { return x->corners + (i * (dy + 1) + j) * (dz + 1) + k; };
    for (long i = 0; i <= dx; ++i)
        for (long j = 0; j <= dy; ++j)
            for (long k = 0; k <= dz; ++k) {
                tzl_gl_isosurf_corner *c = corner(i, j, k);
                const long at[3] = {i, j, k};
                for (int a = 0; a < 3; ++a) {
                    c->position[a] = float(at[a]) * x->cell[a];
                    c->fixed[a] = to_fixed(c->position[a]);
                    c->normal[a] = 0;
                }
                // The marches work from this stored value, so the surface follows changed field
                // contents only after another setup.
                c->value = field.at(c->fixed);
            }
    tzl_gl_isosurf_cube *q = x->cubes;
    for (long i = 0; i < dx; ++i)
        for (long j = 0; j < dy; ++j)
            for (long k = 0; k < dz; ++k, ++q) {
                // This order fixes the bit numbers of a cube's index and the corner numbers in the
                // edge and tetrahedron tables, so it can't change without them.
                tzl_gl_isosurf_corner *const c[8] = {corner(i, j, k),
                                                     corner(i, j, k + 1),
                                                     corner(i, j + 1, k + 1),
                                                     corner(i, j + 1, k),
                                                     corner(i + 1, j, k),
                                                     corner(i + 1, j, k + 1),
                                                     corner(i + 1, j + 1, k + 1),
                                                     corner(i + 1, j + 1, k)};
                std::memcpy(q->corner, c, sizeof c);
            }
    // Cleared only on success; a failed setup is tried again at the next evaluation.
    x->lattice_stale = 0;
    return 0;
}

long tzl_gl_isosurf_march_cubes(t_tzl_gl_isosurf *x)
{
    return march(x, [](March &m, const tzl_gl_isosurf_cube &q, int index) { m.cube(q, index); });
}

long tzl_gl_isosurf_march_tetra(t_tzl_gl_isosurf *x)
{
    return march(x, [](March &m, const tzl_gl_isosurf_cube &q, int index) { m.tetrahedra(q, index); });
}

long tzl_gl_isosurf_evaluate(t_tzl_gl_isosurf *x)
{
    if (!x || !x->field || !x->chunk) return TZL_ERR_INVALID_PTR;
    // The former lock state is kept and put back after either branch below.
    const long locked = (long)(intptr_t)tzl_object_method(x->field, gensym("lock"), (void *)1L);
    long result = 0;
    char *data = nullptr;
    long row = 0, rows = 0;
    if (!view_of(x->field).data || !vertex_rows(x->chunk, &data, &row, &rows)) {
        result = kInvalidInput;
    } else {
        x->trianglecount = 0;
        if (x->lattice_stale) result = tzl_gl_isosurf_setup(x);
        if (!result) {
            // Any other mode marches nothing and leaves an empty surface with a result of 0.
            if (x->mode == gensym("tetra"))
                result = tzl_gl_isosurf_march_tetra(x);
            else if (x->mode == gensym("cubes"))
                result = tzl_gl_isosurf_march_cubes(x);
        }
    }
    tzl_object_method(x->field, gensym("lock"), (void *)locked);
    // Set after a failure too, since the vertex count may already have been zeroed.
    x->list_stale = 1;
    return result;
}

}  // extern "C"
