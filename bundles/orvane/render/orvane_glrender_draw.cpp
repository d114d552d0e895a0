// The render object's drawing of geometry matrices: the primitive of a name, how the
// cells of a one- or two-dimensional matrix form strips, automatic normals, and the two
// ways of drawing (vertex arrays when the vertices carry edge flags, else immediate
// calls, one glBegin ... glEnd a strip).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/render/orvane_glrender_internal.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

constexpr long kError = TZL_ERR_GENERIC;
// Planes hold, in order: 0 to 2 position, 3 and 4 texture coordinate, 5 to 7 normal, 8 to 11
// colour, 12 edge flag. Planes past 12 are accepted but not read.
constexpr long kMaxPlanes = 16;

enum class Cell { Float32, Float64, Long };

// How the cells form strips: `strips` strips of `length` vertices, each strip starting
// `strip_bytes` after the last and its vertices `vertex_bytes` apart; the same steps in
// cell numbers (x + y * dim[0]), which number the normals.
struct Layout {
    long strips, length;
    long strip_bytes, vertex_bytes;
    long strip_cells, vertex_cells;
};

struct Geometry {
    const char *data;
    Cell cell;
    long planes;
    long dim0, dim1;
    long stride0, stride1;
    long cells() const { return dim0 * dim1; }
    // Says whether cell c lies at data + c * stride0, which the vertex arrays rely on when they
    // span rows. With dim0 10 and stride0 12, stride1 must be 120; at 128 the rows have gaps.
    bool packed() const { return dim1 == 1 || stride1 == dim0 * stride0; }
    const char *at(long x, long y) const { return data + x * stride0 + y * stride1; }
    // With dim0 10, cell 13 is x 3, y 1. Needs dim0 above zero, which
    // tzl_gl_render_draw_matrix_cmd checks first.
    const char *cell_at(long c) const { return at(c % dim0, c / dim0); }
};

// A single row or column is one strip whatever `rows` says. A 3 by 2 matrix gives two strips of 3
// by rows; by columns it gives three strips of 2, where strip 1 starts at cell 1 and steps by 3 to
// cell 4.
Layout layout_of(const Geometry &g, bool rows)
{
    if (g.dim1 == 1) return {1, g.dim0, 0, g.stride0, 0, 1};
    if (g.dim0 == 1) return {1, g.dim1, 0, g.stride1, 0, 1};
    if (rows) return {g.dim1, g.dim0, g.stride1, g.stride0, g.dim0, 1};
    return {g.dim0, g.dim1, g.stride0, g.stride1, 1, g.dim0};
}

template <typename T>
inline float plane(const char *cell, long p)
{
    return static_cast<float>(reinterpret_cast<const T *>(cell)[p]);
}

float plane_of(const Geometry &g, const char *cell, long p)
{
    switch (g.cell) {
        case Cell::Float32:
            return plane<float>(cell, p);
        case Cell::Float64:
            return plane<double>(cell, p);
        default:
            return plane<int32_t>(cell, p);
    }
}

// Must stay three packed floats: the grid facets are stored as Vec in the tail of the float block
// of normals.
struct Vec {
    float x, y, z;
};
inline Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector becomes a tiny one, so that GL is never handed a zero normal.
inline Vec normalized(Vec v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0) return {0.000001f, 0.000001f, 0.000001f};
    return {v.x / len, v.y / len, v.z / len};
}

Vec position(const Geometry &g, const char *cell)
{
    return {plane_of(g, cell, 0), plane_of(g, cell, 1), g.planes > 2 ? plane_of(g, cell, 2) : 0.0f};
}

inline void store(float *normals, long c, Vec n)
{
    normals[c * 3] = n.x;
    normals[c * 3 + 1] = n.y;
    normals[c * 3 + 2] = n.z;
}

// Every vertex: the normalised sum of the facet normals of the cells touching it.
// `facets` holds (dim0 - 1) x (dim1 - 1) of them.
void grid_normals(const Geometry &g, float *normals, Vec *facets)
{
    const long fw = g.dim0 - 1, fh = g.dim1 - 1;
    // A single row or column has no facets, and its normals stay at the zeros normal_array wrote.
    if (fw < 1 || fh < 1) return;
    for (long y = 0; y < fh; ++y)
        for (long x = 0; x < fw; ++x) {
            // Crosses the two diagonals of the cell, so all four corners count even when they do
            // not lie in one plane. With positions equal to (x, y), a is (-1, 1, 0), b is (1, 1,
            // 0) and the normal is (0, 0, -1).
            const Vec a = position(g, g.at(x, y + 1)) - position(g, g.at(x + 1, y));
            const Vec b = position(g, g.at(x + 1, y + 1)) - position(g, g.at(x, y));
            facets[y * fw + x] = normalized(cross(a, b));
        }
    for (long y = 0; y < g.dim1; ++y)
        for (long x = 0; x < g.dim0; ++x) {
            Vec sum{0, 0, 0};
            // The bounds test drops facets beyond the border: in a 4 by 3 grid a corner touches
            // one, a border vertex two and an inner vertex four. Facets were normalised before, so
            // large and small ones weigh the same.
            for (long cy = y - 1; cy <= y; ++cy)
                for (long cx = x - 1; cx <= x; ++cx)
                    if (cx >= 0 && cy >= 0 && cx < fw && cy < fh) sum = sum + facets[cy * fw + cx];
            store(normals, x + y * g.dim0, normalized(sum));
        }
}

// Takes cell numbers, and their order sets the direction: corners (0, 0), (1, 0), (0, 1) give (-1,
// 1) cross (-1, 0), which points to +z.
Vec triangle_normal(const Geometry &g, long c0, long c1, long c2)
{
    const Vec v0 = position(g, g.cell_at(c0)), v1 = position(g, g.cell_at(c1)), v2 = position(g, g.cell_at(c2));
    return normalized(cross(v2 - v1, v0 - v1));
}

// Each whole triple of every strip gives the normal of its three vertices.
void strip_normals(const Geometry &g, const Layout &l, float *normals)
{
    for (long s = 0; s < l.strips; ++s) {
        const long first = s * l.strip_cells;
        // The triples do not overlap: a strip of 7 gives normals to vertices 0 to 5 and leaves the
        // zero normal on vertex 6.
        for (long k = 0; k + 2 < l.length; k += 3) {
            const long c[3] = {first + k * l.vertex_cells, first + (k + 1) * l.vertex_cells,
                               first + (k + 2) * l.vertex_cells};
            const Vec n = triangle_normal(g, c[0], c[1], c[2]);
            for (long i : c) store(normals, i, n);
        }
    }
}

// The index list: plane 0 of each cell of a one-dimensional long or char matrix.
struct Index {
    const char *data = nullptr;
    long stride = 0;
    long count = 0;
    bool is_long = false;
    long operator[](long i) const
    {
        const char *cell = data + i * stride;
        return is_long ? *reinterpret_cast<const int32_t *>(cell) : *reinterpret_cast<const uint8_t *>(cell);
    }
};

// Each whole triple of the index list, every index taken modulo the vertex count,
// gives the normal of the vertices it names.
void index_normals(const Geometry &g, const Index &index, float *normals)
{
    const long n = g.cells();
    // The second modulo handles negative indices, since % keeps the sign: with 10 vertices, -1
    // becomes 9 and 12 becomes 2.
    const auto vertex = [&](long i) { return ((index[i] % n) + n) % n; };
    for (long i = 0; i + 2 < index.count; i += 3) {
        const long c[3] = {vertex(i), vertex(i + 1), vertex(i + 2)};
        const Vec normal = triangle_normal(g, c[0], c[1], c[2]);
        // A vertex named by several triples keeps the normal of the last one; nothing is averaged.
        for (long k : c) store(normals, k, normal);
    }
}

// A usable index matrix; an unusable one is reported and drawn without.
bool read_index(void *matrix, Index &out)
{
    if (!matrix) return false;
    t_tzl_matrix_info info{};
    char *data = nullptr;
    tzl_object_method(matrix, gensym("getinfo"), &info);
    tzl_object_method(matrix, gensym("getdata"), &data);
    if (!data) return false;
    const bool one_d = info.dimcount == 1 || (info.dimcount == 2 && info.dim[1] == 1);
    if (!one_d) {
        object_error(nullptr, "tzl.gl.render: vertex list matrix must be 1D.");
        return false;
    }
    out.is_long = info.type == gensym("long");
    if (!out.is_long && info.type != gensym("char")) {
        object_error(nullptr, "tzl.gl.render: vertex list matrix type must be long or char.");
        return false;
    }
    // The data is not copied, so the index matrix has to stay as it is until the drawing is done.
    out.data = data;
    out.stride = info.dimstride[0];
    out.count = info.dim[0];
    // An empty list counts as none, so an index list that gets used has at least one entry.
    return out.count > 0;
}

// The indices as GL draws them: a copy with every value kept within the vertices there
// are (the caller's matrix is never written). Null when out of memory.
GLuint *clamped_index(const Index &index, long vertices)
{
    auto *values = static_cast<GLuint *>(std::malloc(sizeof(GLuint) * (size_t)index.count));
    if (!values) return nullptr;
    // With 10 vertices, 12 becomes 9 and -1 becomes 0, so glDrawElements cannot read past the
    // vertex arrays. Needs at least one vertex, else the upper bound falls below the lower. The
    // caller frees the copy.
    for (long i = 0; i < index.count; ++i) values[i] = static_cast<GLuint>(std::clamp(index[i], 0L, vertices - 1));
    return values;
}

// What one drawing uses of the cells.
struct Use {
    bool textures, normals_from_planes, colors, edges;
    // Points into the render object's block, which the next normal_array call may replace or
    // clear. When set, it wins over the normals in the planes.
    const float *normals;  // computed, in cell order, or null
};

// A texture coordinate on every active unit of the render object's context.
struct TexCoords {
    tzl_gl_drawinfo *info;
    void operator()(float s, float t) const { render_internal::texcoord2f(info, s, t); }
};

template <typename T>
inline void emit(const Geometry &g, const Use &u, const TexCoords &tex, const char *cell, long c)
{
    // The vertex call comes last, because GL gives a vertex the colour, normal and texture
    // coordinate current at that moment. c is the cell number that finds the computed normal.
    const T *v = reinterpret_cast<const T *>(cell);
    if (u.colors)
        glColor4f(static_cast<float>(v[8]), static_cast<float>(v[9]), static_cast<float>(v[10]),
                  static_cast<float>(v[11]));
    if (u.normals)
        glNormal3fv(u.normals + c * 3);
    else if (u.normals_from_planes)
        glNormal3f(static_cast<float>(v[5]), static_cast<float>(v[6]), static_cast<float>(v[7]));
    if (u.textures) tex(static_cast<float>(v[3]), static_cast<float>(v[4]));
    if (g.planes == 2)
        glVertex2f(static_cast<float>(v[0]), static_cast<float>(v[1]));
    else
        glVertex3f(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

template <typename T>
void draw_immediate(const Geometry &g, const Layout &l, bool grid, GLenum prim, const Use &u, const TexCoords &tex)
{
    if (grid) {
        // Each pair of neighbouring rows makes one strip, alternating between them: 4 by 3 cells
        // give two strips, the first through cells 0, 4, 1, 5, 2, 6, 3, 7. One row alone draws
        // nothing.
        for (long h = 0; h + 1 < g.dim1; ++h) {
            glBegin(prim);
            for (long x = 0; x < g.dim0; ++x) {
                emit<T>(g, u, tex, g.at(x, h), x + h * g.dim0);
                emit<T>(g, u, tex, g.at(x, h + 1), x + (h + 1) * g.dim0);
            }
            glEnd();
        }
        return;
    }
    for (long s = 0; s < l.strips; ++s) {
        // The byte pointer and the cell number must advance together; if they drift apart,
        // vertices get the computed normals of other cells.
        const char *cell = g.data + s * l.strip_bytes;
        long c = s * l.strip_cells;
        glBegin(prim);
        for (long k = 0; k < l.length; ++k, cell += l.vertex_bytes, c += l.vertex_cells) emit<T>(g, u, tex, cell, c);
        glEnd();
    }
}

GLenum gl_type(Cell c)
{
    return c == Cell::Float32 ? GL_FLOAT : c == Cell::Float64 ? GL_DOUBLE : GL_INT;
}

// The texture units the coordinates go to: the counted ones with multitexturing, else
// the one unit there is.
long texture_units(const tzl_gl_context *ctx, const t_ob3d *ob3d)
{
    const tzl_gl_support *support = ctx ? ctx->support : nullptr;
    if (!support || !support->multitexture) return 1;
    // The smaller of the supported and the counted units, but at least one: 8 and 3 give 3, 8 and
    // 0 give 1.
    const long counted = std::min(support->texture_units, ob3d ? ob3d->texturecount : 0L);
    return std::max(counted, 1L);
}

// The pointers of one stretch of vertices starting at `cell`, numbered from `c`.
void set_pointers(const Geometry &g, const Use &u, long units, const char *cell, long stride, long c,
                  long cell_step, const GLboolean *edges)
{
    const GLenum type = gl_type(g.cell);
    // Bytes in one value, which turns plane numbers into offsets: in Float32 cells texture
    // coordinates start at 12, normals at 20 and colours at 32; in Float64 cells these double.
    const long value = g.cell == Cell::Float64 ? 8 : 4;
    glVertexPointer(g.planes == 2 ? 2 : 3, type, (GLsizei)stride, cell);
    if (u.textures) {
        tzl_gl_proctable *procs = _tzl_gl_get_proctable();
        // glTexCoordPointer acts on the client-active unit, so each unit is selected before it is
        // set, all to the same coordinates. Unit 0 is selected again afterwards for later client
        // calls.
        for (long unit = 0; unit < units; ++unit) {
            if (units > 1 && procs && procs->ClientActiveTextureARB)
                procs->ClientActiveTextureARB((GLenum)(GL_TEXTURE0 + unit));
            glTexCoordPointer(2, type, (GLsizei)stride, cell + 3 * value);
        }
        if (units > 1 && procs && procs->ClientActiveTextureARB) procs->ClientActiveTextureARB(GL_TEXTURE0);
    }
    // Computed normals are packed, three floats or 12 bytes a cell, and do not share the matrix
    // stride. A column strip of a matrix 10 wide steps 10 cells, so 120 bytes.
    if (u.normals)
        glNormalPointer(GL_FLOAT, (GLsizei)(cell_step * 12), u.normals + c * 3);
    else if (u.normals_from_planes)
        glNormalPointer(type, (GLsizei)stride, cell + 5 * value);
    if (u.colors) glColorPointer(4, type, (GLsizei)stride, cell + 8 * value);
    glEdgeFlagPointer((GLsizei)cell_step, edges + c);
}

void client_textures(const Use &u, long units, bool on)
{
    if (!u.textures) return;
    tzl_gl_proctable *procs = _tzl_gl_get_proctable();
    for (long unit = 0; unit < units; ++unit) {
        if (units > 1 && procs && procs->ClientActiveTextureARB)
            procs->ClientActiveTextureARB((GLenum)(GL_TEXTURE0 + unit));
        if (on)
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (units > 1 && procs && procs->ClientActiveTextureARB) procs->ClientActiveTextureARB(GL_TEXTURE0);
}

// Call it with the same use and units for on and for off, so that what was enabled gets disabled
// again.
void client_arrays(const Use &u, long units, bool on)
{
    const auto set = [on](GLenum a) { on ? glEnableClientState(a) : glDisableClientState(a); };
    set(GL_VERTEX_ARRAY);
    client_textures(u, units, on);
    if (u.normals || u.normals_from_planes) set(GL_NORMAL_ARRAY);
    if (u.colors) set(GL_COLOR_ARRAY);
    set(GL_EDGE_FLAG_ARRAY);
}

// Vertex arrays, for vertices with edge flags: through the index list when there is
// one, a grid row pair by row pair, else strip by strip. Answers false when out of
// memory for the edge flags.
bool draw_arrays(const Geometry &g, const Layout &l, bool grid, GLenum prim, const Use &u, long units,
                 const Index *index)
{
    const long cells = g.cells();
    GLuint *indices = index ? clamped_index(*index, cells) : nullptr;
    auto *edges = static_cast<GLboolean *>(std::malloc((size_t)cells));
    if (!edges || (index && !indices)) {
        std::free(edges);
        std::free(indices);
        return false;
    }
    for (long c = 0; c < cells; ++c) edges[c] = plane_of(g, g.cell_at(c), 12) > 0 ? GL_TRUE : GL_FALSE;
    client_arrays(u, units, true);
    // An index list takes precedence over a grid. Its numbers, like those given to glArrayElement
    // below, are cell numbers counted from g.data, hence the caller's demand for packed rows.
    if (index) {
        set_pointers(g, u, units, g.data, g.stride0, 0, 1, edges);
        glDrawElements(prim, (GLsizei)index->count, GL_UNSIGNED_INT, indices);
    } else if (grid) {
        set_pointers(g, u, units, g.data, g.stride0, 0, 1, edges);
        for (long h = 0; h + 1 < g.dim1; ++h) {
            glBegin(prim);
            for (long x = 0; x < g.dim0; ++x) {
                glArrayElement((GLint)(x + h * g.dim0));
                glArrayElement((GLint)(x + (h + 1) * g.dim0));
            }
            glEnd();
        }
    } else {
        for (long s = 0; s < l.strips; ++s) {
            // The pointers move to the start of each strip, so glDrawArrays counts from 0, and
            // column strips work too, with vertices a whole row apart.
            set_pointers(g, u, units, g.data + s * l.strip_bytes, l.vertex_bytes, s * l.strip_cells, l.vertex_cells,
                         edges);
            glDrawArrays(prim, 0, (GLsizei)l.length);
        }
    }
    client_arrays(u, units, false);
    std::free(edges);
    std::free(indices);
    return true;
}

bool read_geometry(void *matrix, Geometry &g)
{
    t_tzl_matrix_info info{};
    char *data = nullptr;
    if (matrix) {
        tzl_object_method(matrix, gensym("getinfo"), &info);
        tzl_object_method(matrix, gensym("getdata"), &data);
    }
    if (!data) {
        object_error(nullptr, "tzl.gl.render: null data ptr for geometry matrix!");
        return false;
    }
    if (info.planecount < 2) {
        object_error(nullptr, "tzl.gl.render: geometry matrix needs at least two planes.");
        return false;
    }
    if (info.planecount > kMaxPlanes) {
        object_error(nullptr, "tzl.gl.render: geometry matrix may have at most 16 planes.");
        return false;
    }
    if (info.type == gensym("float32"))
        g.cell = Cell::Float32;
    else if (info.type == gensym("float64"))
        g.cell = Cell::Float64;
    else if (info.type == gensym("long"))
        g.cell = Cell::Long;
    else {
        object_error(nullptr, "tzl.gl.render: data type for geometry must be float32, float64, or long.");
        return false;
    }
    g.data = data;
    g.planes = info.planecount;
    // A matrix without dimensions gets dim0 0 and is drawn as nothing; one dimension reads as a
    // single row. Dimensions past the second are not read.
    g.dim0 = info.dimcount > 0 ? info.dim[0] : 0;
    g.dim1 = info.dimcount > 1 ? info.dim[1] : 1;
    g.stride0 = info.dimstride[0];
    g.stride1 = info.dimcount > 1 ? info.dimstride[1] : 0;
    return true;
}

// The object's normal array of at least `count` floats, zeroed; null when out of memory.
float *normal_array(t_tzl_gl_render *x, long count)
{
    if (count > x->normals_capacity) {
        // The old normals need not be kept, so the block is freed and allocated anew. Capacity
        // counts floats and falls to 0 on failure, so that the next call tries again.
        std::free(x->normals);
        x->normals = static_cast<float *>(std::malloc(sizeof(float) * (size_t)count));
        x->normals_capacity = x->normals ? count : 0;
        if (!x->normals) return nullptr;
    }
    std::memset(x->normals, 0, sizeof(float) * (size_t)count);
    return x->normals;
}

void out_of_memory()
{
    object_error(nullptr, "tzl.gl.render::tzl.matrix: out of memory.");
}

}  // namespace

extern "C" {

long tzl_gl_render_glprim_from_sym(symbol *primitive)
{
    // Built at the first call. gensym gives one pointer per name, so comparing pointers compares
    // names. Grid names share the primitive of their strip; the caller tells them apart by name.
    static const struct {
        symbol *name;
        GLenum prim;
    } table[] = {{gensym("points"), GL_POINTS},         {gensym("point_sprite"), GL_POINTS},
                 {gensym("lines"), GL_LINES},           {gensym("line_strip"), GL_LINE_STRIP},
                 {gensym("line_loop"), GL_LINE_LOOP},   {gensym("triangles"), GL_TRIANGLES},
                 {gensym("tri_strip"), GL_TRIANGLE_STRIP}, {gensym("tri_grid"), GL_TRIANGLE_STRIP},
                 {gensym("tri_fan"), GL_TRIANGLE_FAN},  {gensym("quads"), GL_QUADS},
                 {gensym("quad_strip"), GL_QUAD_STRIP}, {gensym("quad_grid"), GL_QUAD_STRIP},
                 {gensym("polygon"), GL_POLYGON}};
    for (const auto &entry : table)
        if (entry.name == primitive) return (long)entry.prim;
    return (long)GL_LINES;
}

long tzl_gl_render_draw_matrix_cmd(t_tzl_gl_render *x, t_tzl_gl_matrix_cmd *cmd, void *ob3d)
{
    if (!x || !cmd) return TZL_ERR_INVALID_PTR;
    tzl_gl_drawinfo info{};
    if (long err = render_internal::drawinfo(x, &info)) return err;
    const GLenum prim = (GLenum)tzl_gl_render_glprim_from_sym(cmd->primitive);
    const bool grid = cmd->primitive == gensym("quad_grid") || cmd->primitive == gensym("tri_grid");

    Geometry g{};
    if (!read_geometry(cmd->geometry, g)) return kError;
    // Empty geometry counts as success. Later steps depend on both dimensions being at least 1,
    // for their modulo and clamp.
    if (g.dim0 < 1 || g.dim1 < 1) return 0;
    const Layout l = layout_of(g, x->geom_rows || grid);

    Index index;
    const bool indexed = read_index(cmd->index, index);

    const auto *record = static_cast<const t_ob3d *>(ob3d ? ob3d : x->ob3d);
    const bool lighting = record && record->lighting_enable;
    const bool auto_material = lighting && record->auto_material;
    Use u{};
    // Each part needs its last plane present: texture coordinates end at plane 4, so 5 planes;
    // normals at 7, so 8; colours at 11, so 12; the edge flag at 12, so 13.
    u.textures = g.planes >= 5 && !cmd->ignore_textures;
    u.normals_from_planes = g.planes >= 8 && !cmd->ignore_normals;
    u.colors = g.planes >= 12 && !cmd->ignore_colors;
    u.edges = g.planes >= 13 && !cmd->ignore_edges;

    float *normals = nullptr;
    if (!u.normals_from_planes && lighting) {
        // Automatic normals: zero where no triangle gives one (every vertex of float64
        // and long geometry outside grids). The facets of a grid share the block.
        cmd->ignore_normals = 0;
        // Counted in Vecs of three floats: a 4 by 3 grid needs 12 for its cells and 6 for its
        // facets, 54 floats in all.
        const long facets = grid ? std::max(g.dim0 - 1, 0L) * std::max(g.dim1 - 1, 0L) : 0;
        normals = normal_array(x, g.cells() * 3 + facets * 3);
        if (!normals) {
            out_of_memory();
            return kError;
        }
        if (grid)
            grid_normals(g, normals, reinterpret_cast<Vec *>(normals + g.cells() * 3));
        else if (g.cell == Cell::Float32 && indexed)
            index_normals(g, index, normals);
        else if (g.cell == Cell::Float32)
            strip_normals(g, l, normals);
        u.normals = normals;
    }

    if (auto_material) {
        // Saves the attributes so that the colour material set here ends with this drawing. A
        // return added before the matching glPopAttrib would leave the attribute stack pushed.
        glPushAttrib(0xfffff);
        // The mode is set before enabling, since enabling makes the material follow the current
        // colour at once, in whichever mode is set.
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }

    bool drawn = true;
    if (u.edges && g.packed()) {
        const Use arrays = {u.textures && !x->point_sprite_mode, u.normals_from_planes, u.colors, true, u.normals};
        drawn = draw_arrays(g, l, grid, prim, arrays, texture_units(info.context, static_cast<const t_ob3d *>(x->ob3d)),
                            indexed ? &index : nullptr);
    } else {
        const TexCoords tex{&info};
        switch (g.cell) {
            case Cell::Float32:
                draw_immediate<float>(g, l, grid, prim, u, tex);
                break;
            case Cell::Float64:
                draw_immediate<double>(g, l, grid, prim, u, tex);
                break;
            case Cell::Long:
                draw_immediate<int32_t>(g, l, grid, prim, u, tex);
                break;
        }
    }
    if (auto_material) glPopAttrib();
    // Checked after the pop, so the attributes are restored on failure too.
    if (!drawn) {
        out_of_memory();
        return kError;
    }
    return 0;
}

// Scales three floats in place; null is accepted and does nothing.
void vscale(float *v, float factor)
{
    if (!v) return;
    v[0] *= factor;
    v[1] *= factor;
    v[2] *= factor;
}

}  // extern "C"
