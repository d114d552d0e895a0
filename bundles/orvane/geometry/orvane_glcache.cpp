// The vertex-data cache record: making, resetting, sizing, growing and filling the block,
// comparing vertices and welding equal ones. Blocks come from the engine's allocator.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glcache.h"

namespace {

// Replace and append ask this besides comparing sizes, because tzl_gl_cache_datasize_from_datatype
// answers 4 for a type it does not know, so a matching size does not show that the type can be
// held.
bool supported_type(long type)
{
    return type == GL_UNSIGNED_BYTE || type == GL_INT || type == GL_UNSIGNED_INT || type == GL_FLOAT ||
           type == GL_DOUBLE;
}

// Overwrites the record without freeing anything, so a record in use has to go through
// tzl_gl_cache_destroy first, as tzl_gl_cache_reset does. A list_id of -1 stands for no display
// list; tzl_gl_cache_bind_dl compiles one when it finds a negative id.
void set_reset_values(tzl_gl_cache *c)
{
    *c = tzl_gl_cache{};
    c->input_type = -1;
    c->buffer_target = -1;
    c->data_type = -1;
    c->draw_mode = -1;
    c->growth = 64;
    c->list_id = -1;
}

// Makes room for bytes more than the values held, growing by at least minimum.
long ensure_room(tzl_gl_cache *c, int64_t needed, int64_t minimum)
{
    // needed is the total size wanted, while tzl_gl_cache_grow takes the bytes to add. Appending
    // one vertex of 3 floats to an empty cache with growth 64 needs 12 bytes, but the minimum is 1
    // * 4 * 64 = 256, so 256 are added and the next appends fit without a new block.
    if (needed <= c->data_bytes) return 0;
    return tzl_gl_cache_grow(c, (long)std::max(needed - c->data_bytes, minimum), 1);
}

// Value i of a block as a double or as an integer.
double float_at(const tzl_gl_cache *c, int64_t i)
{
    return c->data_type == GL_FLOAT ? static_cast<const float *>(c->data)[i]
                                    : static_cast<const double *>(c->data)[i];
}

// Widened to 64 bits so that the difference of two unsigned 32-bit values can be negative without
// wrapping. The default branch reads unsigned int, so the type has to be checked before the call,
// as tzl_gl_cache_compare does.
int64_t int_at(const tzl_gl_cache *c, int64_t i)
{
    switch (c->data_type) {
        case GL_UNSIGNED_BYTE:
            return static_cast<const uint8_t *>(c->data)[i];
        case GL_INT:
            return static_cast<const int32_t *>(c->data)[i];
        default:
            return static_cast<const uint32_t *>(c->data)[i];
    }
}

}  // namespace

extern "C" {

void tzl_gl_cache_init(void)
{
    for (const char *mode :
         {"none", "auto", "var", "vbo", "dl", "vertexarray", "vertexbuffer", "displaylist"})
        gensym(mode);
}

long tzl_gl_cache_datasize_from_datatype(long datatype)
{
    if (datatype == GL_UNSIGNED_BYTE) return 1;
    if (datatype == GL_DOUBLE) return 8;
    return 4;
}

// Symbols are compared by address. A name that matches none of the three gives GL_FLOAT rather
// than an error.
long tzl_gl_cache_datatype_from_symbol(symbol *type)
{
    if (type == gensym("char")) return GL_UNSIGNED_BYTE;
    if (type == gensym("long")) return GL_INT;
    if (type == gensym("float64")) return GL_DOUBLE;
    return GL_FLOAT;
}

tzl_gl_cache *tzl_gl_cache_new(long vertices, long planes, long datatype)
{
    auto *c = static_cast<tzl_gl_cache *>(tzl_getbytes(sizeof(tzl_gl_cache)));
    if (!c) return nullptr;
    // The reset has to come before the resize: tzl_gl_cache_grow reads data, data_bytes and
    // owns_data to decide what to copy and what to free.
    set_reset_values(c);
    // A cache of no size stays as reset.
    tzl_gl_cache_resize(c, vertices, planes, datatype, 0);
    return c;
}

long tzl_gl_cache_reset(tzl_gl_cache *cache)
{
    if (!cache) return TZL_ERR_INVALID_PTR;
    tzl_gl_cache_destroy(cache);
    set_reset_values(cache);
    return 0;
}

long tzl_gl_cache_resize(tzl_gl_cache *cache, long vertices, long planes, long datatype, long keep)
{
    if (!cache) return 0;
    if (vertices < 0 || planes < 0) return TZL_ERR_GENERIC;
    const long size = tzl_gl_cache_datasize_from_datatype(datatype);
    const int64_t needed = int64_t(vertices) * planes * size;
    // The block grows by what is asked when it is smaller than that, and is reused as it
    // is otherwise, so refilling a cache of the same size every frame allocates nothing.
    if (needed == 0 || cache->data_bytes < needed) {
        // The amount is added to the old size. A block of 600 bytes asked to hold 100 vertices of
        // 3 floats (1200 bytes) becomes 1800 bytes. On an error the counts and the type below stay
        // as they were.
        if (const long err = tzl_gl_cache_grow(cache, (long)needed, keep)) return err;
    }
    cache->element_count = int64_t(vertices) * planes;
    cache->planes = planes;
    cache->vertex_count = vertices;
    cache->data_type = datatype;
    cache->type_size = size;
    cache->owns_data = cache->valid = cache->dirty = 1;
    return 0;
}

long tzl_gl_cache_grow(tzl_gl_cache *cache, long extra, long keep)
{
    if (!cache) return 0;
    if (extra < 0) return TZL_ERR_INVALID_PTR;
    const int64_t bytes = cache->data_bytes + extra;
    if (bytes == 0) return TZL_ERR_INVALID_PTR;
    // The new block is taken before the old one is freed, so running out of memory leaves the
    // cache as it was. After a success, pointers into the old block are no longer valid.
    void *block = tzl_getbytes((long)bytes);
    if (!block) return TZL_ERR_OUT_OF_MEM;
    if (keep && cache->data && cache->data_bytes > 0)
        std::memcpy(block, cache->data, size_t(cache->data_bytes));
    // A block the cache does not own is copied from but not freed; from here on the cache owns the
    // new one.
    if (cache->owns_data && cache->data) tzl_freebytes(cache->data, (long)cache->data_bytes);
    cache->data = block;
    cache->data_bytes = bytes;
    cache->owns_data = cache->valid = cache->dirty = 1;
    return 0;
}

long tzl_gl_cache_clear(tzl_gl_cache *cache)
{
    if (!cache) return TZL_ERR_INVALID_PTR;
    // A block that is not owned is just let go of. vertex_count and planes keep their values; the
    // draw code finds nothing to draw because data_bytes is 0.
    if (cache->owns_data && cache->data && cache->data_bytes > 0)
        tzl_freebytes(cache->data, (long)cache->data_bytes);
    cache->data = nullptr;
    cache->data_bytes = cache->element_count = cache->owns_data = 0;
    return 0;
}

long tzl_gl_cache_buffer_destroy(tzl_gl_cache *cache)
{
    if (!cache) return TZL_ERR_INVALID_PTR;
    return tzl_gl_cache_delete_dl(cache);
}

// Releases the display list and the block but keeps the record, which tzl_gl_cache_free releases
// afterwards. Deleting a compiled list needs its GL context to be current.
long tzl_gl_cache_destroy(tzl_gl_cache *cache)
{
    if (!cache) return TZL_ERR_INVALID_PTR;
    tzl_gl_cache_delete_dl(cache);
    return tzl_gl_cache_clear(cache);
}

void tzl_gl_cache_free(tzl_gl_cache *cache)
{
    if (!cache) return;
    tzl_gl_cache_destroy(cache);
    tzl_freebytes(cache, sizeof(tzl_gl_cache));
}

long tzl_gl_cache_replace(tzl_gl_cache *cache, long first, const void *source, long vertices, long values,
                          long datatype)
{
    if (!cache) return 0;
    const long size = tzl_gl_cache_datasize_from_datatype(datatype);
    if (size != cache->type_size || first < 0 || vertices < 0 || values < 0 || (vertices > 0 && !source))
        return TZL_ERR_GENERIC;
    if (!supported_type(datatype)) return TZL_ERR_MISMATCH;
    const int64_t count = int64_t(vertices) * values;
    // first counts vertices of values values each. Replacing 1 vertex of 3 floats at first 2 ends
    // at value 9, so 36 bytes must be there, and the copy starts at byte 24.
    const int64_t end = (int64_t(first) + vertices) * values;
    if (end > cache->element_count || end * size > cache->data_bytes) {
        if (const long err = ensure_room(cache, end * size, count * size * cache->growth)) return err;
    }
    if (count > 0)
        std::memcpy(static_cast<char *>(cache->data) + int64_t(first) * values * size, source,
                    size_t(count * size));
    cache->dirty = 1;
    return 0;
}

long tzl_gl_cache_append(tzl_gl_cache *cache, const void *source, long vertices, long values, long datatype)
{
    if (!cache) return 0;
    const long size = tzl_gl_cache_datasize_from_datatype(datatype);
    if (size != cache->type_size || vertices < 0 || values < 0 || (vertices > 0 && !source))
        return TZL_ERR_GENERIC;
    if (!supported_type(datatype)) return TZL_ERR_MISMATCH;
    // The first append to a cache without planes sets their number, and later ones have to match
    // it.
    if (cache->planes > 0 && values != cache->planes) return TZL_ERR_GENERIC;
    const int64_t count = int64_t(vertices) * values;
    // The write position comes from the values held, not from the block's size, so spare room left
    // by an earlier growth is filled first.
    const int64_t held = cache->element_count * size;
    if (const long err = ensure_room(cache, held + count * size, int64_t(vertices) * size * cache->growth))
        return err;
    if (count > 0) std::memcpy(static_cast<char *>(cache->data) + held, source, size_t(count * size));
    cache->planes = values;
    cache->element_count += count;
    cache->vertex_count += vertices;
    cache->valid = cache->dirty = 1;
    return 0;
}

long tzl_gl_cache_compare(tzl_gl_cache *cache, long a, long b, double tolerance)
{
    if (!cache || !cache->data || cache->planes <= 0 || a < 0 || b < 0) return 0;
    const int64_t planes = cache->planes;
    const int64_t held = cache->data_bytes / (planes * cache->type_size);
    if (a >= held || b >= held) return 0;
    if (cache->data_type == GL_FLOAT || cache->data_type == GL_DOUBLE) {
        // The test is negated so that a NaN counts as different. The comparison is strict, so with
        // a tolerance of 0 even equal vertices do not match.
        for (int64_t p = 0; p < planes; ++p)
            if (!(std::fabs(float_at(cache, a * planes + p) - float_at(cache, b * planes + p)) < tolerance))
                return 0;
        return 1;
    }
    if (cache->data_type != GL_UNSIGNED_BYTE && cache->data_type != GL_INT &&
        cache->data_type != GL_UNSIGNED_INT)
        return 0;
    // The fraction is cut off for integer types: 1.5 becomes 1, which only equal values pass, and
    // anything from 0 up to 1 becomes 0, which nothing passes.
    const int64_t whole = (int64_t)tolerance;
    for (int64_t p = 0; p < planes; ++p) {
        const int64_t d = int_at(cache, a * planes + p) - int_at(cache, b * planes + p);
        if (!((d < 0 ? -d : d) < whole)) return 0;
    }
    return 1;
}

long tzl_gl_cache_weld(tzl_gl_cache *cache, double tolerance)
{
    if (!cache) return 0;
    if (cache->data_type == GL_FLOAT && cache->data && cache->planes > 0) {
        // Each vertex is kept when no vertex kept before it matches; kept vertices move
        // down in first-seen order.
        const int64_t planes = cache->planes;
        // Bounded by the block as well as by the count, so the loop does not read past the end
        // when vertex_count is larger than what is stored.
        const int64_t count = std::min<int64_t>(cache->vertex_count, cache->data_bytes / (planes * 4));
        auto *v = static_cast<float *>(cache->data);
        int64_t kept = 0;
        for (int64_t i = 0; i < count; ++i) {
            bool matched = false;
            // Only kept vertices are compared against, so matches do not chain. With one plane,
            // tolerance 0.1 and the values 0, 0.06 and 0.12, the second is dropped and the third
            // is kept, being 0.12 away from the first. The work grows with the square of the
            // vertices kept.
            for (int64_t k = 0; k < kept && !matched; ++k) {
                matched = true;
                for (int64_t p = 0; p < planes && matched; ++p)
                    matched = std::fabs(double(v[k * planes + p]) - double(v[i * planes + p])) < tolerance;
            }
            if (!matched) {
                if (kept != i)
                    std::memmove(v + kept * planes, v + i * planes, size_t(planes) * sizeof(float));
                ++kept;
            }
        }
        // The kept vertices already lie at the front, so this mainly sets the new counts and marks
        // the cache dirty. Index lists held in other caches are not renumbered here.
        return tzl_gl_cache_resize(cache, (long)kept, (long)planes, GL_FLOAT, 1);
    }
    return tzl_gl_cache_resize(cache, (long)cache->vertex_count, (long)cache->planes, (long)cache->data_type,
                               1);
}

long tzl_gl_cache_vbo_fromtexture(tzl_gl_cache *, void *)
{
    return TZL_ERR_GENERIC;
}

}  // extern "C"
