// The slab's geometry in the unit square of its orthographic projection: one quad, a
// grid of quads, or lines along its enabled edges ("tri" builds nothing), and drawing
// exactly the vertices built through vertex arrays, one coordinate set a texture unit.
#include <GL/gl.h>

#include <new>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "orvane_glslab_internal.h"
#include "platform/tazzle/tazzleapi.h"

using namespace slab_internal;

namespace {

void release_geometry(t_tzl_gl_slab *x)
{
    delete[] x->vertices;
    x->vertices = nullptr;
    for (float *&c : x->coords) {
        delete[] c;
        c = nullptr;
    }
    x->quad_count = 0;
    x->vertex_count = 0;
}

bool allocate(t_tzl_gl_slab *x, long vertices)
{
    x->vertices = new (std::nothrow) float[(size_t)vertices * 3];
    bool ok = x->vertices != nullptr;
    for (long i = 0; ok && i < x->coord_sets; ++i) {
        x->coords[i] = new (std::nothrow) float[(size_t)vertices * 2];
        ok = x->coords[i] != nullptr;
    }
    if (!ok) release_geometry(x);
    return ok;
}

// Appends one vertex, with the same coordinates in every set unless given per set.
struct Builder {
    t_tzl_gl_slab *x;
    long n = 0;
    void vertex(float vx, float vy)
    {
        float *v = x->vertices + n * 3;
        v[0] = vx, v[1] = vy, v[2] = x->depth;
    }
    void coord(long set, float s, float t)
    {
        float *c = x->coords[set] + n * 2;
        c[0] = s, c[1] = t;
    }
    void all_coords(float s, float t)
    {
        for (long i = 0; i < x->coord_sets; ++i) coord(i, s, t);
    }
    void next() { ++n; }
};

void make_quad(t_tzl_gl_slab *x)
{
    const float *r = x->rect, *g = x->texrect;
    Builder b{x};
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto &c : corners) {
        b.vertex(c[0] ? r[2] : r[0], c[1] ? r[3] : r[1]);
        b.all_coords(c[0] ? g[2] : g[0], c[1] ? g[3] : g[1]);
        b.next();
    }
    x->quad_count = 1;
    x->vertex_count = 4;
    x->primitive = GL_QUADS;
}

// Cells are counted rather than stepped, so that rounding of the steps adds no sliver
// row or column past the far edge.
void make_grid(t_tzl_gl_slab *x)
{
    const float x0 = x->rect[0], y0 = x->rect[1], x1 = x->rect[2], y1 = x->rect[3];
    const float dx = (x1 - x0) / (float)x->subdiv[0], dy = (y1 - y0) / (float)x->subdiv[1];
    const long columns = x0 < x1 ? x->subdiv[0] : 0, rows = y0 < y1 ? x->subdiv[1] : 0;
    const float steps[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Builder b{x};
    for (long row = 0; row < rows; ++row)
        for (long cell = 0; cell < columns; ++cell)
            for (const auto &step : steps) {
                b.vertex(x0 + dx * ((float)cell + step[0]), y0 + dy * ((float)row + step[1]));
                for (long i = 0; i < x->coord_sets; ++i) {
                    const float *g = x->texrect + 4 * i;
                    const float ds = (g[2] - g[0]) / (float)x->subdiv[0],
                                dt = (g[3] - g[1]) / (float)x->subdiv[1];
                    b.coord(i, g[0] + ds * ((float)cell + step[0]), g[1] + dt * ((float)row + step[1]));
                }
                b.next();
            }
    x->quad_count = rows * columns;
    x->vertex_count = x->quad_count * 4;
    x->primitive = GL_QUADS;
}

// A pair of vertices along each enabled edge (left, right, bottom, top), the right and
// top ones one texel inside; set 0 runs along the edge, the other sets hold one offset a
// texel inward (with the edge's wrap on, across to the far side).
void make_edges(t_tzl_gl_slab *x)
{
    const float *r = x->rect, *g = x->texrect;
    const float tx = (r[2] - r[0]) / (float)x->dim[0], ty = (r[3] - r[1]) / (float)x->dim[1];
    const float ts = (g[2] - g[0]) / (float)x->dim[0], tt = (g[3] - g[1]) / (float)x->dim[1];
    const float ws = (g[2] - g[0]) - 2 * ts, wt = (g[3] - g[1]) - 2 * tt;
    struct Edge {
        float ax, ay, bx, by;  // vertices
        float as, at, bs, bt;  // set 0
        float os, ot;          // other sets
        float wos, wot;        // other sets with wrap
    };
    const Edge edges[4] = {
        {r[0], r[1], r[0], r[3], g[0], g[1], g[0], g[3], ts, 0, ws, 0},
        {r[2] - tx, r[1], r[2] - tx, r[3], g[2] - ts, g[1], g[2] - ts, g[3], -ts, 0, -ws, 0},
        {r[0], r[1], r[2], r[1], g[0], g[1], g[2], g[1], 0, tt, 0, wt},
        {r[0], r[3] - ty, r[2], r[3] - ty, g[0], g[3] - tt, g[2], g[3] - tt, 0, -tt, 0, -wt},
    };
    Builder b{x};
    for (int e = 0; e < 4; ++e) {
        if (!x->edges[e]) continue;
        const Edge &d = edges[e];
        const float os = x->wrap[e] ? d.wos : d.os, ot = x->wrap[e] ? d.wot : d.ot;
        for (int end = 0; end < 2; ++end) {
            b.vertex(end ? d.bx : d.ax, end ? d.by : d.ay);
            b.coord(0, end ? d.bs : d.as, end ? d.bt : d.at);
            for (long i = 1; i < x->coord_sets; ++i) b.coord(i, os, ot);
            b.next();
        }
    }
    x->vertex_count = b.n;
    x->primitive = GL_LINES;
}

}  // namespace

extern "C" {

long tzl_gl_slab_make_points(t_tzl_gl_slab *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_ob3d_set_context(x);
    release_geometry(x);
    const bool grid = x->shape == names().grid;
    // A grid too fine to hold is refused: nothing is drawn.
    if (grid && x->subdiv[0] > kMaxGridQuads / x->subdiv[1]) return TZL_ERR_INVALID_PTR;
    const long capacity = grid ? x->subdiv[0] * x->subdiv[1] : 4;
    if (!allocate(x, capacity * 4)) return TZL_ERR_INVALID_PTR;
    if (x->shape == names().quad)
        make_quad(x);
    else if (grid)
        make_grid(x);
    else if (x->shape == names().edges)
        make_edges(x);
    return 0;
}

long tzl_gl_slab_release_geometry(t_tzl_gl_slab *x)
{
    if (x) release_geometry(x);
    return 0;
}

long tzl_gl_slab_draw_grid(t_tzl_gl_slab *x)
{
    tzl_gl_context *ctx = tzl_gl_get_context();
    if (!x || !ctx) return TZL_ERR_GENERIC;
    float colour[8] = {1, 1, 1, 1};
    const long n = tzl_attr_getfloat_array(x, names().color, 8, colour);
    if (n == 4)
        glColor4fv(colour);
    else
        glColor4f(1, 1, 1, 1);
    glNormal3f((x->rect[0] + x->rect[2]) * 0.5f, (x->rect[1] + x->rect[3]) * 0.5f, 1);
    if (!x->vertices || x->vertex_count <= 0) return 0;
    tzl_gl_proctable *procs = ctx->procs;
    auto client_unit = [procs](long i) {
        if (procs && procs->ClientActiveTextureARB) procs->ClientActiveTextureARB((GLenum)(GL_TEXTURE0 + i));
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, x->vertices);
    for (long i = 0; i < x->coord_sets; ++i) {
        if (!x->coords[i]) continue;
        client_unit(i);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, x->coords[i]);
    }
    glDrawArrays((GLenum)x->primitive, 0, (GLsizei)x->vertex_count);
    glDisableClientState(GL_VERTEX_ARRAY);
    for (long i = 0; i < x->coord_sets; ++i) {
        if (!x->coords[i]) continue;
        client_unit(i);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    client_unit(0);
    return 0;
}

}  // extern "C"
