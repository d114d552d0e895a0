// Vertex-data caches read back field by field: making, sizing, growing, replacing,
// appending, comparing and welding, directly and through the gateway.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bundles/orvane/geometry/tests/orvane_geometry_test_gateway.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glcache.h"

namespace {

// Lets CachePtr free the record even when an ASSERT leaves the test early.
struct CacheFree {
    void operator()(tzl_gl_cache *c) const { tzl_gl_cache_free(c); }
};
using CachePtr = std::unique_ptr<tzl_gl_cache, CacheFree>;

// The values are copied unchecked, so there must be no more than vertices x planes of them. With
// fewer, the rest of the block keeps whatever tzl_gl_cache_new left there.
CachePtr floats(long vertices, long planes, const std::vector<float> &values)
{
    CachePtr c(tzl_gl_cache_new(vertices, planes, GL_FLOAT));
    for (size_t i = 0; i < values.size(); ++i) static_cast<float *>(c->data)[i] = values[i];
    return c;
}

TEST(VertexCache, NewCachesAreResetThenSized)
{
    // Zero sizes give a record without a block. Types, target, mode and list id read -1 for unset,
    // because 0 is a real value for some of them, such as GL_POINTS.
    CachePtr empty(tzl_gl_cache_new(0, 0, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->valid, 0);
    EXPECT_EQ(empty->dirty, 0);
    EXPECT_EQ(empty->data_type, -1);
    EXPECT_EQ(empty->input_type, -1);
    EXPECT_EQ(empty->buffer_target, -1);
    EXPECT_EQ(empty->draw_mode, -1);
    EXPECT_EQ(empty->type_size, 0);
    EXPECT_EQ(empty->growth, 64);
    EXPECT_EQ(empty->list_id, -1);

    CachePtr sized(tzl_gl_cache_new(10, 3, GL_DOUBLE));
    // 10 vertices x 3 planes x 8 bytes per double.
    EXPECT_EQ(sized->data_bytes, 240);
    EXPECT_EQ(sized->element_count, 30);
    EXPECT_EQ(sized->vertex_count, 10);
    EXPECT_EQ(sized->planes, 3);
    EXPECT_EQ(sized->type_size, 8);
    EXPECT_EQ(sized->owns_data, 1);
    EXPECT_EQ(sized->valid, 1);
    EXPECT_EQ(sized->dirty, 1);

    EXPECT_EQ(tzl_gl_cache_reset(sized.get()), 0);
    EXPECT_EQ(sized->data, nullptr);
    EXPECT_EQ(sized->valid, 0);
    EXPECT_EQ(sized->data_type, -1);
}

TEST(VertexCache, TypesAndSizes)
{
    // GL_SHORT is sized at 4 bytes, the same as a float. The GL_SHORT refusals in the replace and
    // append tests therefore turn on the type and not on the size.
    const std::pair<long, long> sizes[] = {
        {GL_UNSIGNED_BYTE, 1}, {GL_DOUBLE, 8}, {GL_FLOAT, 4}, {GL_INT, 4}, {GL_SHORT, 4}};
    for (auto [type, size] : sizes) EXPECT_EQ(tzl_gl_cache_datasize_from_datatype(type), size) << type;
    const std::pair<const char *, long> types[] = {{"char", GL_UNSIGNED_BYTE},
                                                   {"long", GL_INT},
                                                   {"float64", GL_DOUBLE},
                                                   {"float32", GL_FLOAT},
                                                   {"whatever", GL_FLOAT}};
    // A name that is not known falls back to GL_FLOAT instead of failing.
    for (auto [name, type] : types) EXPECT_EQ(tzl_gl_cache_datatype_from_symbol(gensym(name)), type) << name;
}

TEST(VertexCache, ResizeGrowsBySizeAskedOnlyWhenTooSmall)
{
    CachePtr c(tzl_gl_cache_new(0, 0, 0));
    // Grow takes the bytes to add, not the total: 0 + 100.
    ASSERT_EQ(tzl_gl_cache_grow(c.get(), 100, 0), 0);
    EXPECT_EQ(c->data_bytes, 100);
    static_cast<char *>(c->data)[7] = 42;
    ASSERT_EQ(tzl_gl_cache_resize(c.get(), 10, 3, GL_FLOAT, 1), 0);
    // The resize needs 10 x 3 x 4 = 120 bytes and finds 100. It adds the full 120 to the block
    // instead of growing up to 120, hence 220.
    EXPECT_EQ(c->data_bytes, 220);
    EXPECT_EQ(c->element_count, 30);
    EXPECT_EQ(c->vertex_count, 10);
    EXPECT_EQ(c->type_size, 4);
    EXPECT_EQ(static_cast<char *>(c->data)[7], 42) << "kept";
    // A refill of the same size (or smaller) reuses the block.
    void *block = c->data;
    ASSERT_EQ(tzl_gl_cache_resize(c.get(), 10, 3, GL_FLOAT, 0), 0);
    // 5 x 2 x 4 = 40 bytes fit in 220, so only the counts change. data_bytes is the capacity and
    // can exceed what the counts describe.
    ASSERT_EQ(tzl_gl_cache_resize(c.get(), 5, 2, GL_FLOAT, 0), 0);
    EXPECT_EQ(c->data, block);
    EXPECT_EQ(c->data_bytes, 220);
    EXPECT_EQ(c->element_count, 10);

    // Refusals: nothing recorded.
    CachePtr none(tzl_gl_cache_new(0, 0, 0));
    EXPECT_EQ(tzl_gl_cache_grow(none.get(), 0, 1), TZL_ERR_INVALID_PTR);
    // Zero vertices come to zero bytes, which gives the same error as growing by zero. A negative
    // count gets a different one.
    EXPECT_EQ(tzl_gl_cache_resize(none.get(), 0, 3, GL_FLOAT, 0), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(none->valid, 0);
    EXPECT_EQ(tzl_gl_cache_resize(none.get(), -1, 3, GL_FLOAT, 0), TZL_ERR_GENERIC);
    // A null cache is quietly accepted by resize and grow, while the four functions in the loop
    // below report it as an error.
    EXPECT_EQ(tzl_gl_cache_resize(nullptr, 10, 3, GL_FLOAT, 0), 0);
    EXPECT_EQ(tzl_gl_cache_grow(nullptr, 10, 0), 0);
    for (auto fn :
         {tzl_gl_cache_reset, tzl_gl_cache_clear, tzl_gl_cache_destroy, tzl_gl_cache_buffer_destroy})
        EXPECT_EQ(fn(nullptr), TZL_ERR_INVALID_PTR);
    tzl_gl_cache_free(nullptr);

    ASSERT_EQ(tzl_gl_cache_clear(c.get()), 0);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->data_bytes, 0);
    EXPECT_EQ(c->element_count, 0);
    // vertex_count outlives the block, so it can't tell whether a cache holds data.
    EXPECT_EQ(c->vertex_count, 5) << "counts stay";
}

TEST(VertexCache, ReplaceWritesVerticesAndGrows)
{
    CachePtr c = floats(4, 2, {0, 0, 0, 0, 0, 0, 0, 0});
    const float two[] = {1, 2, 3, 4};
    // Vertex 1 starts at value 2, so the four source values land on values 2 to 5.
    ASSERT_EQ(tzl_gl_cache_replace(c.get(), 1, two, 2, 2, GL_FLOAT), 0);
    const auto *v = static_cast<const float *>(c->data);
    EXPECT_EQ(std::vector<float>(v, v + 8), (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(c->vertex_count, 4) << "counts stay";
    // Past the end: grows by vertices x values x size x growth, keeping the contents.
    ASSERT_EQ(tzl_gl_cache_replace(c.get(), 4, two, 2, 2, GL_FLOAT), 0);
    // 32 bytes were held, and 2 vertices x 2 values x 4 bytes x growth 64 adds 1024, for 1056 in
    // all.
    EXPECT_EQ(c->data_bytes, 32 + 2 * 2 * 4 * 64);
    // Growing can move the block, so the pointer is fetched again before reading.
    v = static_cast<const float *>(c->data);
    EXPECT_EQ(std::vector<float>(v, v + 12), (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0, 1, 2, 3, 4}));
    const double wide[] = {1, 2};
    // A double is 8 bytes against the cache's 4 and gives the generic error. GL_SHORT matches in
    // size but not in type and gives the mismatch.
    EXPECT_EQ(tzl_gl_cache_replace(c.get(), 0, wide, 1, 2, GL_DOUBLE), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_cache_replace(c.get(), 0, two, 1, 2, GL_SHORT), TZL_ERR_MISMATCH);
    EXPECT_EQ(tzl_gl_cache_replace(c.get(), -1, two, 1, 2, GL_FLOAT), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_cache_replace(nullptr, 0, two, 1, 2, GL_FLOAT), 0);
}

TEST(VertexCache, AppendAddsAfterTheHeldValues)
{
    CachePtr c = floats(2, 3, {1, 1, 1, 2, 2, 2});
    const float more[] = {3, 3, 3, 4, 4, 4};
    ASSERT_EQ(tzl_gl_cache_append(c.get(), more, 2, 3, GL_FLOAT), 0);
    // Unlike replace, append raises the counts: 2 + 2 vertices, and 6 + 6 values.
    EXPECT_EQ(c->vertex_count, 4);
    EXPECT_EQ(c->element_count, 12);
    const auto *v = static_cast<const float *>(c->data);
    EXPECT_EQ(std::vector<float>(v, v + 12), (std::vector<float>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
    EXPECT_EQ(tzl_gl_cache_append(c.get(), more, 1, 2, GL_FLOAT), TZL_ERR_GENERIC) << "other planes";
    EXPECT_EQ(tzl_gl_cache_append(c.get(), more, 1, 3, GL_DOUBLE), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_cache_append(c.get(), more, 1, 3, GL_SHORT), TZL_ERR_MISMATCH);
    EXPECT_EQ(tzl_gl_cache_append(nullptr, more, 1, 3, GL_FLOAT), 0);
}

TEST(VertexCache, CompareIsStrictlyWithinTheTolerance)
{
    CachePtr f = floats(3, 2, {0.0f, 1.0f, 0.5f, 1.0f, 0.49f, 1.0f});
    CachePtr ints(tzl_gl_cache_new(3, 1, GL_INT));
    const int32_t iv[] = {5, 6, 5};
    std::copy(iv, iv + 3, static_cast<int32_t *>(ints->data));
    CachePtr empty(tzl_gl_cache_new(0, 0, 0));
    struct Case {
        tzl_gl_cache *cache;
        long a, b;
        double tolerance;
        long same;
    };
    // For floats a difference must be below the tolerance, so even a vertex compared with itself
    // fails at 0. The integer results fit a tolerance cut to a whole number: 0.9 acts as 0 and
    // rejects equal values, 1.9 acts as 1 and rejects a difference of 1, and 2.0 accepts it.
    const Case cases[] = {
        {f.get(), 0, 1, 0.5, 0},     // differ by exactly the tolerance
        {f.get(), 0, 2, 0.5, 1},     // by slightly less
        {f.get(), 0, 0, 0.0, 0},     // nothing is within 0
        {f.get(), 0, 3, 9.0, 0},     // no such vertex
        {ints.get(), 0, 2, 0.9, 0},  // integers: a tolerance below 1 never matches
        {ints.get(), 0, 1, 1.9, 0},  {ints.get(), 0, 1, 2.0, 1},
        {empty.get(), 0, 0, 1.0, 0}, {nullptr, 0, 0, 1.0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tzl_gl_cache_compare(c.cache, c.a, c.b, c.tolerance), c.same)
            << c.a << " " << c.b << " " << c.tolerance;
}

TEST(VertexCache, WeldKeepsOneOfEachGroupInFirstSeenOrder)
{
    // At tolerance 0.02, (0.01, 0) joins (0, 0) and (1, 1.005) joins (1, 1). The first of each
    // group stays, and (2, 2) moves up from vertex 3 to vertex 2.
    CachePtr c = floats(5, 2, {0, 0, 1, 1, 0.01f, 0, 2, 2, 1, 1.005f});
    ASSERT_EQ(tzl_gl_cache_weld(c.get(), 0.02), 0);
    EXPECT_EQ(c->vertex_count, 3);
    EXPECT_EQ(c->element_count, 6);
    const auto *v = static_cast<const float *>(c->data);
    EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{0, 0, 1, 1, 2, 2}));
    CachePtr bytes(tzl_gl_cache_new(4, 1, GL_UNSIGNED_BYTE));
    ASSERT_EQ(tzl_gl_cache_weld(bytes.get(), 5.0), 0);
    EXPECT_EQ(bytes->vertex_count, 4) << "other types only re-record their counts";
    EXPECT_EQ(tzl_gl_cache_vbo_fromtexture(c.get(), nullptr), TZL_ERR_GENERIC);
}

TEST(VertexCache, TheGatewayRunsTheCacheFunctions)
{
    orvanestatus_gl_function_init();
    // The gateway builds the function type from the arguments as passed, so the long suffixes and
    // casts matter: a plain 2 would be sent as an int.
    auto *c = gateway<tzl_gl_cache *>("tzl_gl_cache_new", 2L, 1L, (long)GL_FLOAT);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->data_bytes, 8);
    static_cast<float *>(c->data)[0] = 1.0f;
    static_cast<float *>(c->data)[1] = 1.25f;
    EXPECT_EQ(gateway("tzl_gl_cache_compare", c, 0L, 1L, 0.5), 1) << "the double arrives";
    // The values differ by exactly 0.25, which both floats hold without rounding. A yes at 0.5 and
    // a no at 0.25 show that the tolerance itself gets through, not just some nonzero value.
    EXPECT_EQ(gateway("tzl_gl_cache_compare", c, 0L, 1L, 0.25), 0);
    EXPECT_EQ(gateway("tzl_gl_cache_datasize_from_datatype", (long)GL_DOUBLE), 8);
    EXPECT_EQ(gateway("tzl_gl_cache_resize", c, 4L, 2L, (long)GL_FLOAT, 1L), 0);
    EXPECT_EQ(c->element_count, 8);
    // c is a raw pointer here, so the test frees it itself, through the gateway as well.
    gateway("tzl_gl_cache_free", c);
}

}  // namespace
