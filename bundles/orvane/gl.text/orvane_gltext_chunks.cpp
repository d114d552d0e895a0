// Geometry chunk chains for the GL text. The chunk's own operations here are weak: the
// geometry layer's definitions take their place where the bundle has them.
#include "bundles/orvane/gl.text/orvane_gltext_chunks.h"

#include <cstring>
#include <vector>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

symbol *nothing_sym()
{
    static symbol *s = gensym("");
    return s;
}

void *new_matrix(symbol *type, long planes, long cells)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = type;
    info.dimcount = 1;
    info.dim[0] = cells > 0 ? cells : 1;
    info.planecount = planes;
    return tzl_object_new(gensym("tzl_matrix"), &info);
}

struct MatrixView {
    t_tzl_matrix_info info{};
    char *data = nullptr;
    explicit MatrixView(void *m)
    {
        tzl_matrix_info_default(&info);
        if (!m) return;
        tzl_object_method(m, gensym("getinfo"), &info);
        tzl_object_method(m, gensym("getdata"), &data);
    }
    long cells() const
    {
        long n = 1;
        for (long i = 0; i < info.dimcount; ++i) n *= info.dim[i];
        return info.dimcount > 0 ? n : 0;
    }
    float *cell(long i) const
    {
        // One-dimensional chunks; a grid's cells row by row.
        const long w = info.dim[0] > 0 ? info.dim[0] : 1;
        return reinterpret_cast<float *>(data + (i % w) * info.dimstride[0] +
                                         (info.dimcount > 1 ? (i / w) * info.dimstride[1] : 0));
    }
};

void *copy_matrix(void *source)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(source, gensym("getinfo"), &info);
    void *m = tzl_object_new(gensym("tzl_matrix"), &info);
    if (m) tzl_object_method(m, gensym("frommatrix"), source, nullptr);
    return m;
}

}  // namespace

extern "C" {

__attribute__((weak)) tzl_glchunk *tzl_glchunk_new(symbol *primitive, int32_t planes, int32_t vertices,
                                                   int32_t indices)
{
    auto *chunk = static_cast<tzl_glchunk *>(tzl_getbytes(sizeof(tzl_glchunk)));
    if (!chunk) return nullptr;
    *chunk = {primitive, nullptr, nothing_sym(), nullptr, nothing_sym(), 0, nullptr};
    chunk->vertex_matrix = new_matrix(gensym("float32"), planes, vertices);
    if (indices) chunk->index_matrix = new_matrix(gensym("long"), 1, indices);
    if (!chunk->vertex_matrix || (indices && !chunk->index_matrix)) {
        tzl_glchunk_delete(chunk);
        return nullptr;
    }
    return chunk;
}

__attribute__((weak)) long tzl_glchunk_copy(tzl_glchunk **out, tzl_glchunk *source)
{
    if (!out) return TZL_ERR_INVALID_PTR;
    *out = nullptr;
    tzl_glchunk **link = out;
    for (tzl_glchunk *s = source; s; s = s->next) {
        auto *chunk = static_cast<tzl_glchunk *>(tzl_getbytes(sizeof(tzl_glchunk)));
        if (chunk) {
            *chunk = {s->primitive, nullptr, nothing_sym(), nullptr, nothing_sym(), s->flags, nullptr};
            chunk->vertex_matrix = s->vertex_matrix ? copy_matrix(s->vertex_matrix) : nullptr;
            chunk->index_matrix = s->index_matrix ? copy_matrix(s->index_matrix) : nullptr;
        }
        if (!chunk || (s->vertex_matrix && !chunk->vertex_matrix) || (s->index_matrix && !chunk->index_matrix)) {
            tzl_glchunk_delete(chunk);
            if (s != source) return 0;  // the copy ends before the chunk that failed
            return TZL_ERR_OUT_OF_MEM;
        }
        *link = chunk;
        link = &chunk->next;
    }
    return 0;
}

__attribute__((weak)) void tzl_glchunk_delete(tzl_glchunk *chunk)
{
    while (chunk) {
        tzl_glchunk *next = chunk->next;
        if (chunk->vertex_matrix) tzl_object_free(chunk->vertex_matrix);
        if (chunk->index_matrix) tzl_object_free(chunk->index_matrix);
        tzl_freebytes(chunk, sizeof(tzl_glchunk));
        chunk = next;
    }
}

}  // extern "C"

namespace tzl_gltext {

long glchunk_vertex_count(const tzl_glchunk *chunk, long *planes)
{
    MatrixView v(chunk ? chunk->vertex_matrix : nullptr);
    if (planes) *planes = v.data ? v.info.planecount : 0;
    return v.data ? v.cells() : 0;
}

namespace {

// The vertices of a chunk as triangles: a strip's or fan's vertex indices three by three
// (a strip's odd triangles with their first two swapped, so that all keep its facing),
// any other primitive's vertices as they are.
long triangle_vertex_count(const tzl_glchunk *c, long n)
{
    static symbol *strip = gensym("tri_strip"), *fan = gensym("tri_fan");
    if (c->primitive != strip && c->primitive != fan) return n;
    return n >= 3 ? (n - 2) * 3 : 0;
}

long triangle_vertex(const tzl_glchunk *c, long i)
{
    static symbol *strip = gensym("tri_strip"), *fan = gensym("tri_fan");
    if (c->primitive != strip && c->primitive != fan) return i;
    const long k = i / 3, corner = i % 3;
    if (c->primitive == fan) return corner == 0 ? 0 : k + corner;
    if (k % 2 == 1 && corner < 2) return k + 1 - corner;
    return k + corner;
}

}  // namespace

tzl_glchunk *glchunk_flat_copy(const tzl_glchunk *chain, const float offset[3])
{
    long total = 0, planes = 0;
    for (const tzl_glchunk *c = chain; c; c = c->next) {
        long p = 0;
        const long n = glchunk_vertex_count(c, &p);
        if (n > 0) planes = p;
        total += triangle_vertex_count(c, n);
    }
    tzl_glchunk *flat = total > 0 && planes > 0 ? tzl_glchunk_new(gensym("triangles"), (int32_t)planes, (int32_t)total, 0) : nullptr;
    MatrixView out(flat ? flat->vertex_matrix : nullptr);
    if (!out.data) {
        tzl_glchunk_delete(flat);
        object_post(nullptr, "tzl.gl.text: out of memory!");
        return nullptr;
    }
    const long moved = planes < 3 ? planes : 3;
    long k = 0;
    for (const tzl_glchunk *c = chain; c; c = c->next) {
        MatrixView v(c->vertex_matrix);
        if (!v.data) continue;
        const long copy = v.info.planecount < planes ? v.info.planecount : planes;
        for (long i = 0, n = triangle_vertex_count(c, v.cells()); i < n; ++i, ++k) {
            float *cell = out.cell(k);
            std::memset(cell, 0, size_t(planes) * sizeof(float));
            std::memcpy(cell, v.cell(triangle_vertex(c, i)), size_t(copy) * sizeof(float));
            for (long p = 0; p < moved; ++p) cell[p] += offset[p];
        }
    }
    return flat;
}

}  // namespace tzl_gltext
