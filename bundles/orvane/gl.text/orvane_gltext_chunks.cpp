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

void glchunk_translate(tzl_glchunk *chain, const float point[3])
{
    for (tzl_glchunk *c = chain; c; c = c->next) {
        MatrixView v(c->vertex_matrix);
        if (!v.data) continue;
        const long planes = v.info.planecount < 3 ? v.info.planecount : 3;
        for (long i = 0, n = v.cells(); i < n; ++i) {
            float *cell = v.cell(i);
            for (long p = 0; p < planes; ++p) cell[p] += point[p];
        }
    }
}

void glchunk_convert_to_triangles(tzl_glchunk *chain)
{
    static symbol *strip = gensym("tri_strip"), *fan = gensym("tri_fan"), *triangles = gensym("triangles");
    for (tzl_glchunk *c = chain; c; c = c->next) {
        if (c->primitive != strip && c->primitive != fan) continue;
        MatrixView v(c->vertex_matrix);
        if (!v.data) continue;
        const long n = v.cells(), planes = v.info.planecount;
        if (n < 3) continue;
        const long count = (n - 2) * 3;
        void *m = new_matrix(gensym("float32"), planes, count);
        if (!m) return;
        MatrixView out(m);
        if (!out.data) {
            tzl_object_free(m);
            return;
        }
        const size_t bytes = size_t(planes < 8 ? planes : 8) * sizeof(float);
        long k_out = 0;
        for (long k = 0; k + 2 < n; ++k) {
            long a, b, cc;
            if (c->primitive == fan) {
                a = 0, b = k + 1, cc = k + 2;
            } else if (k % 2 == 0) {
                a = k, b = k + 1, cc = k + 2;
            } else {
                a = k + 1, b = k, cc = k + 2;
            }
            for (long idx : {a, b, cc}) std::memcpy(out.cell(k_out++), v.cell(idx), bytes);
        }
        tzl_object_free(c->vertex_matrix);
        c->vertex_matrix = m;
        c->primitive = triangles;
    }
}

bool glchunk_flatten(tzl_glchunk *chain)
{
    if (!chain) return true;
    glchunk_convert_to_triangles(chain);
    long total = 0, planes = 0;
    for (tzl_glchunk *c = chain; c; c = c->next) total += glchunk_vertex_count(c, c->vertex_matrix ? &planes : nullptr);
    void *m = total > 0 ? new_matrix(gensym("float32"), planes, total) : nullptr;
    MatrixView out(m);
    if (!out.data) {
        if (m) tzl_object_free(m);
        object_post(nullptr, "tzl.gl.text: out of memory!");
        return false;
    }
    long k = 0;
    for (tzl_glchunk *c = chain; c; c = c->next) {
        MatrixView v(c->vertex_matrix);
        if (!v.data) continue;
        const long copy = (v.info.planecount < planes ? v.info.planecount : planes);
        for (long i = 0, n = v.cells(); i < n; ++i, ++k) {
            std::memset(out.cell(k), 0, size_t(planes) * sizeof(float));
            std::memcpy(out.cell(k), v.cell(i), size_t(copy) * sizeof(float));
        }
    }
    tzl_glchunk_delete(chain->next);
    chain->next = nullptr;
    if (chain->vertex_matrix) tzl_object_free(chain->vertex_matrix);
    chain->vertex_matrix = m;
    chain->primitive = gensym("triangles");
    return true;
}

}  // namespace tzl_gltext
