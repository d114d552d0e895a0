// The mesh's caches filled from its owned matrices: how a matrix arriving for a slot is
// conformed to the slot's type and planes, the split of a combined matrix over the
// position, texture-coordinate, normal, colour and edge-flag slots, the pour of planes
// into a cache in batch order, and the rebuild that runs them and the generators.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "orvane_glmesh_internal.h"
#include "ruv/symbol.h"
#include "tzl_glmesh.h"

namespace {

using mesh::data_of;
using mesh::info_of;

// How a slot takes a matrix: per source type (char, long, float32, float64) the owned
// matrix's type and the cache's GL type; the planes kept (0 for as received).
struct Conversion {
    const char *type;
    long datatype;
};
struct SlotRule {
    Conversion by_type[4];
    long min_planes, max_planes;
};

constexpr Conversion kChar{"char", GL_UNSIGNED_BYTE}, kLongInt{"long", GL_INT},
    kLongUint{"long", GL_UNSIGNED_INT}, kFloat{"float32", GL_FLOAT}, kDouble{"float64", GL_DOUBLE},
    kEdge{"long", TZL_GL_MESH_EDGEFLAG_TYPE};

const SlotRule kRules[TZL_GL_CACHE_SLOTS] = {
    {{kLongInt, kLongInt, kFloat, kDouble}, 2, 3},     // position
    {{kLongInt, kLongInt, kFloat, kDouble}, 1, 4},     // texture coordinates
    {{kLongInt, kLongInt, kFloat, kDouble}, 3, 3},     // normals
    {{kChar, kLongInt, kFloat, kDouble}, 3, 4},        // colours
    {{}, 0, 0},                                        // specular: refused
    {{kEdge, kEdge, kEdge, kEdge}, 1, 1},              // edge flags
    {{kFloat, kFloat, kFloat, kDouble}, 3, 3},         // tangents
    {{kFloat, kFloat, kFloat, kDouble}, 3, 3},         // bitangents
    {{kChar, kLongUint, kLongUint, kLongUint}, 1, 1},  // indices
    {{kChar, kLongInt, kFloat, kDouble}, 0, 0},        // generic attribute
};

long type_index(symbol *type)
{
    if (type == gensym("char")) return 0;
    if (type == gensym("long")) return 1;
    if (type == gensym("float32")) return 2;
    if (type == gensym("float64")) return 3;
    return -1;
}

// The batches of a cache filled from a matrix of w x h cells.
struct Batches {
    int64_t count, size;
};

Batches batches_of(bool grid, long w, long h)
{
    if (grid) return {std::max(h - 1, 0L), 2 * w};
    if (w == 1 && h > 1) return {1, h};
    return {h, w};
}

// Calls fn with each cell's address in batch order.
template <typename F>
void for_each_vertex(bool grid, const t_tzl_matrix_info &info, const char *data, F fn)
{
    const long w = info.dim[0], h = info.dimcount > 1 ? info.dim[1] : 1;
    const long cs = info.dimstride[0], rs = info.dimcount > 1 ? info.dimstride[1] : 0;
    if (grid) {
        for (long r = 0; r + 1 < h; ++r)
            for (long c = 0; c < w; ++c) {
                fn(data + r * rs + c * cs);
                fn(data + (r + 1) * rs + c * cs);
            }
    } else if (w == 1 && h > 1) {
        for (long r = 0; r < h; ++r) fn(data + r * rs);
    } else {
        for (long r = 0; r < h; ++r)
            for (long c = 0; c < w; ++c) fn(data + r * rs + c * cs);
    }
}

template <typename From, typename To>
int64_t pour(bool grid, const t_tzl_matrix_info &info, const char *data, long first, long end, To *out)
{
    const long n = end - first;
    int64_t vertices = 0;
    for_each_vertex(grid, info, data, [&](const char *cell) {
        const auto *v = reinterpret_cast<const From *>(cell) + first;
        for (long p = 0; p < n; ++p) *out++ = static_cast<To>(v[p]);
        ++vertices;
    });
    return vertices;
}

template <typename From>
int64_t pour_edges(bool grid, const t_tzl_matrix_info &info, const char *data, long first, long end,
                   uint8_t *out)
{
    const long n = end - first;
    int64_t vertices = 0;
    for_each_vertex(grid, info, data, [&](const char *cell) {
        const auto *v = reinterpret_cast<const From *>(cell) + first;
        for (long p = 0; p < n; ++p) *out++ = v[p] > 0 ? 1 : 0;
        ++vertices;
    });
    return vertices;
}

// The slots a combined matrix of so many planes feeds, with their plane ranges and the
// values a vertex keeps in each.
struct Part {
    int slot;
    long first, end, planes, datatype;
    long fed_from;  // the plane count from which the matrix feeds the slot
};

const Part kParts[] = {
    {TZL_GL_CACHE_VERTEX, 0, 3, 3, GL_FLOAT, 3},
    {TZL_GL_CACHE_TEXCOORD, 3, 5, 2, GL_FLOAT, 5},
    {TZL_GL_CACHE_NORMAL, 5, 8, 3, GL_FLOAT, 8},
    {TZL_GL_CACHE_COLOR, 8, 12, 4, GL_FLOAT, 12},
    {TZL_GL_CACHE_EDGEFLAG, 12, 13, 1, TZL_GL_MESH_EDGEFLAG_TYPE, 13},
};

// What an earlier combined matrix left in the slots a matrix of so many planes (0 for
// a plain position matrix) does not feed, unless the slot has a matrix of its own.
void drop_split_leftovers(t_tzl_gl_mesh *x, long planes)
{
    for (const Part &p : kParts)
        if (p.slot != TZL_GL_CACHE_VERTEX && planes < p.fed_from && !x->matrices[p.slot])
            tzl_gl_cache_reset(x->caches[p.slot]);
}

}  // namespace

namespace mesh {

bool is_combined(long slot, long planes)
{
    return slot == TZL_GL_CACHE_VERTEX && planes >= 4;
}

}  // namespace mesh

extern "C" {

long tzl_gl_mesh_cache_conform(t_tzl_gl_mesh *x, tzl_gl_cache *cache, t_tzl_matrix_info *info, long slot)
{
    if (!cache || !info || slot < 0 || slot >= TZL_GL_CACHE_SLOTS) return TZL_ERR_INVALID_PTR;
    if (slot == TZL_GL_CACHE_SPECULAR) {
        tzl_gl_object_error(x, "tzl.gl.mesh: specular matrix currently unsupported");
        return TZL_ERR_GENERIC;
    }
    const long t = type_index(info->type);
    if (t < 0) {
        tzl_gl_object_error(x, "tzl.gl.mesh: unable to fill cache -- cannot convert data!");
        return TZL_ERR_GENERIC;
    }
    const SlotRule &rule = kRules[slot];
    info->type = gensym(rule.by_type[t].type);
    cache->data_type = rule.by_type[t].datatype;
    if (rule.max_planes > 0)
        info->planecount = std::clamp(info->planecount, rule.min_planes, rule.max_planes);
    cache->planes = info->planecount;
    return 0;
}

long tzl_gl_mesh_init_cache_from_matrix_info(t_tzl_gl_mesh *x, tzl_gl_cache *cache, t_tzl_matrix_info *info)
{
    if (!cache || !info) return TZL_ERR_INVALID_PTR;
    if (cache->planes <= 0) cache->planes = info->planecount;
    cache->vertex_count = 0;
    cache->valid = 0;
    cache->buffer_target =
        cache->input_type == TZL_GL_CACHE_INDEX ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (cache->data_type == -1) {
        tzl_gl_object_error(x, "tzl.gl.mesh: incorrect datatype for cache!");
        return TZL_ERR_GENERIC;
    }
    cache->type_size = cache->data_type == TZL_GL_MESH_EDGEFLAG_TYPE
                           ? 1
                           : tzl_gl_cache_datasize_from_datatype((long)cache->data_type);
    cache->draw_mode = x ? x->primitive_mode : -1;
    cache->stride = 0;
    const long w = info->dim[0], h = info->dimcount > 1 ? info->dim[1] : 1;
    int64_t elements = cache->planes * (x && x->grid ? 2 : 1) * int64_t(w) * h;
    tzl_gl_cache *position = x ? x->caches[TZL_GL_CACHE_VERTEX] : nullptr;
    if (position && position != cache) elements = std::max(elements, position->element_count);
    cache->element_count = elements;
    const int64_t bytes = elements * cache->type_size;
    // A block of the size already held is reused: refills of a steady stream allocate
    // nothing.
    if (cache->data && cache->owns_data && cache->data_bytes == bytes && bytes > 0) return 0;
    if (cache->data && cache->owns_data) tzl_freebytes(cache->data, (long)cache->data_bytes);
    cache->data = bytes > 0 ? tzl_getbytes((long)bytes) : nullptr;
    if (!cache->data) {
        cache->data_bytes = 0;
        cache->owns_data = 0;
        if (bytes == 0) return 0;
        tzl_gl_object_error(x, "tzl.gl.mesh: unable to initialize cache -- out of memory!");
        return TZL_ERR_INVALID_PTR;
    }
    cache->data_bytes = bytes;
    cache->owns_data = 1;
    return 0;
}

long tzl_gl_mesh_fill_cache(t_tzl_gl_mesh *x, tzl_gl_cache *cache, t_tzl_matrix_info *info, char *data,
                            long first_plane, long end_plane, long initialise)
{
    if (!x || !cache || !info || !data) return TZL_ERR_INVALID_PTR;
    if (initialise) {
        if (const long err = tzl_gl_mesh_init_cache_from_matrix_info(x, cache, info)) return err;
    }
    const long w = info->dim[0], h = info->dimcount > 1 ? info->dim[1] : 1;
    if (x->grid && h < 2 && w < 2) return TZL_ERR_GENERIC;
    if (!cache->data) {
        cache->data_bytes = 0;
        // An empty grid (no cells) has nothing to hold.
        if (w * h == 0) {
            cache->vertex_count = 0;
            cache->valid = 0;
            return 0;
        }
        tzl_gl_object_error(x, "tzl.gl.mesh: unable to fill geometry cache -- out of memory!");
        return TZL_ERR_INVALID_PTR;
    }
    cache->owns_data = 1;
    cache->vertex_count = 0;
    cache->valid = 0;
    std::memset(cache->data, 0, size_t(cache->data_bytes));
    const Batches b = batches_of(x->grid != 0, w, h);
    cache->batch_count = b.count;
    cache->batch_size = b.size;
    const long first = std::clamp(first_plane, 0L, info->planecount);
    const long end = std::clamp(end_plane, first, info->planecount);
    // Never more values a vertex than the cache holds, nor more vertices than its block.
    const long values = std::min<long>(end - first, std::max<long>(cache->planes, 1));
    const int64_t room =
        cache->type_size > 0 && values > 0 ? cache->data_bytes / (cache->type_size * values) : 0;
    if (b.count * b.size > room) return TZL_ERR_GENERIC;
    const long stop = first + values;
    const bool g = x->grid != 0;
    const long t = type_index(info->type);
    int64_t n = -1;
    switch (cache->data_type) {
        case TZL_GL_MESH_EDGEFLAG_TYPE:
            if (t == 1)
                n = pour_edges<int32_t>(g, *info, data, first, stop, static_cast<uint8_t *>(cache->data));
            if (t == 2)
                n = pour_edges<float>(g, *info, data, first, stop, static_cast<uint8_t *>(cache->data));
            break;
        case GL_UNSIGNED_BYTE:
            if (t == 0) n = pour<uint8_t>(g, *info, data, first, stop, static_cast<uint8_t *>(cache->data));
            break;
        case GL_INT:
            if (t == 1) n = pour<int32_t>(g, *info, data, first, stop, static_cast<int32_t *>(cache->data));
            break;
        case GL_UNSIGNED_INT:
            if (t == 1) n = pour<int32_t>(g, *info, data, first, stop, static_cast<uint32_t *>(cache->data));
            break;
        case GL_FLOAT:
            if (t == 2) n = pour<float>(g, *info, data, first, stop, static_cast<float *>(cache->data));
            break;
        case GL_DOUBLE:
            if (t == 3) n = pour<double>(g, *info, data, first, stop, static_cast<double *>(cache->data));
            break;
        default:
            break;
    }
    if (n < 0) {
        tzl_gl_object_error(x, "tzl.gl.mesh: unable to fill cache -- cannot convert data!");
        return TZL_ERR_GENERIC;
    }
    cache->vertex_count = n;
    cache->valid = n > 0;
    cache->dirty = 1;
    return 0;
}

long tzl_gl_mesh_from_matrix(t_tzl_gl_mesh *x, void *matrix)
{
    char *data = data_of(matrix);
    if (!x || !matrix || !data) return TZL_ERR_INVALID_PTR;
    t_tzl_matrix_info info = info_of(matrix);
    if (info.type != gensym("float32")) return TZL_ERR_MISMATCH;
    const long planes = info.planecount;
    drop_split_leftovers(x, planes >= 3 && planes <= 16 ? planes : 0);
    if (planes < 3 || planes > 16) return 0;
    // The edge flag goes in as a separately sent edge-flag matrix would: a byte a vertex.
    for (const Part &p : kParts) {
        if (planes < p.fed_from) continue;
        tzl_gl_cache *c = x->caches[p.slot];
        tzl_gl_cache_reset(c);
        c->input_type = p.slot;
        c->data_type = p.datatype;
        c->planes = p.planes;
    }
    for (const Part &p : kParts) {
        if (planes < p.fed_from) continue;
        if (const long err = tzl_gl_mesh_fill_cache(x, x->caches[p.slot], &info, data, p.first, p.end, 1))
            return err;
    }
    return 0;
}

long tzl_gl_mesh_rebuild(t_tzl_gl_mesh *x)
{
    if (!x) return TZL_ERR_GENERIC;
    for (int s = 0; s < TZL_GL_CACHE_SLOTS; ++s) {
        void *m = x->matrices[s];
        if (!m) continue;
        x->primitive_mode = tzl_gl_mesh_enumtype_from_sym(x->draw_mode);
        t_tzl_matrix_info info = info_of(m);
        char *data = data_of(m);
        if (!data) return TZL_ERR_INVALID_PTR;
        if (mesh::is_combined(s, info.planecount)) {
            if (const long err = tzl_gl_mesh_from_matrix(x, m)) return err;
            continue;
        }
        if (s == TZL_GL_CACHE_VERTEX) drop_split_leftovers(x, 0);
        if (!x->poured[s]) continue;
        if ((s == TZL_GL_CACHE_NORMAL && x->auto_normals) ||
            (s == TZL_GL_CACHE_TANGENT && x->auto_tangents) ||
            (s == TZL_GL_CACHE_BITANGENT && x->auto_bitangents) ||
            (s == TZL_GL_CACHE_COLOR && x->auto_colors))
            continue;
        if (const long err = tzl_gl_mesh_fill_cache(x, x->caches[s], &info, data, 0, info.planecount, 1))
            return err;
    }
    tzl_gl_cache *position = x->caches[TZL_GL_CACHE_VERTEX];
    if (position && position->valid && position->vertex_count > 0) {
        if (x->auto_normals && tzl_gl_mesh_generate_normals(x))
            tzl_gl_object_error(x, "tzl.gl.mesh: failed to auto generate normals!");
        if ((x->auto_tangents || x->auto_bitangents) &&
            tzl_gl_mesh_generate_tangentspace(x, x->auto_tangents, x->auto_bitangents, 0))
            tzl_gl_object_error(x, "tzl.gl.mesh: failed to auto generate tangents!");
        if (x->auto_colors && tzl_gl_mesh_generate_colors(x))
            tzl_gl_object_error(x, "tzl.gl.mesh: failed to auto generate colors!");
    }
    x->needs_rebuild = 0;
    if (!x->use_color) tzl_gl_cache_reset(x->caches[TZL_GL_CACHE_COLOR]);
    return 0;
}

}  // extern "C"
