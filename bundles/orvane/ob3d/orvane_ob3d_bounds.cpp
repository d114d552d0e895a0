// The box around a drawable's geometry, from the float32 vertex matrices of a chain of
// chunks or from a vertex cache of float, double or integer positions. Values that are
// not finite take no part.
#include "orvane_ob3d_bounds.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bundles/orvane/geometry/tzl_glcache.h"
#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

namespace {

// Two sources feed one accumulator: of_geometry walks either the chain of chunks or the one cache,
// and each position goes through Box::add, which widens the corners and sets any. A chunk or cache
// whose layout is not handled adds nothing rather than failing the call. The corners are copied
// out only once any is set, so the starting limits never reach the caller.
struct Box {
    float lo[3], hi[3];
    bool any = false;
    Box()
    {
        // Starts inside out, so the first position sets both corners: (2, 5, -1) alone gives lo
        // and hi equal to it.
        std::fill(lo, lo + 3, std::numeric_limits<float>::max());
        std::fill(hi, hi + 3, -std::numeric_limits<float>::max());
    }
    void add(double x, double y, double z)
    {
        const double p[3] = {x, y, z};
        // One NaN or infinite coordinate drops the whole position, its finite coordinates
        // included.
        for (double v : p)
            if (!std::isfinite(v)) return;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], float(p[k]));
            hi[k] = std::max(hi[k], float(p[k]));
        }
        any = true;
    }
};

void add_chunk(Box &box, const tzl_glchunk *c)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(c->vertex_matrix, gensym("getinfo"), &info);
    tzl_object_method(c->vertex_matrix, gensym("getdata"), &data);
    if (!data || info.type != gensym("float32") || info.planecount < 3) return;
    const long rows = info.dimcount > 1 ? info.dim[1] : 1;
    for (long y = 0; y < rows; ++y)
        for (long x = 0; x < info.dim[0]; ++x) {
            // The strides count bytes, so the offset is added to the char pointer before the cast.
            const auto *p =
                reinterpret_cast<const float *>(data + y * info.dimstride[1] + x * info.dimstride[0]);
            box.add(p[0], p[1], p[2]);
        }
}

template <typename T>
void add_values(Box &box, const tzl_gl_cache *c, int64_t vertices)
{
    const auto *v = static_cast<const T *>(c->data);
    for (int64_t i = 0; i < vertices; ++i, v += c->planes)
        box.add(double(v[0]), double(v[1]), c->planes > 2 ? double(v[2]) : 0.0);
}

void add_cache(Box &box, const tzl_gl_cache *c)
{
    if (!c->valid || !c->data || c->planes < 2 || c->type_size <= 0) return;
    // Capped by what the buffer holds: 100 bytes of 3 planes at 4 bytes give 100 / 12 = 8
    // vertices, even if vertex_count is 10. The check above keeps the divisor positive.
    const int64_t vertices = std::min<int64_t>(c->vertex_count, c->data_bytes / (c->planes * c->type_size));
    switch (c->data_type) {
        case GL_FLOAT:
            add_values<float>(box, c, vertices);
            break;
        case GL_DOUBLE:
            add_values<double>(box, c, vertices);
            break;
        case GL_INT:
            add_values<int32_t>(box, c, vertices);
            break;
        default:
            break;
    }
}

}  // namespace

bool ob3d_bounds::of_geometry(void *chunk, void *cache, float out[6])
{
    Box box;
    if (chunk) {
        // A chain takes precedence: the cache is not consulted even when no chunk yields a
        // position.
        for (const auto *c = static_cast<const tzl_glchunk *>(chunk); c; c = c->next) add_chunk(box, c);
    } else if (cache) {
        add_cache(box, static_cast<const tzl_gl_cache *>(cache));
    }
    // On false, out is left untouched.
    if (!box.any) return false;
    std::copy(box.lo, box.lo + 3, out);
    std::copy(box.hi, box.hi + 3, out + 3);
    return true;
}
