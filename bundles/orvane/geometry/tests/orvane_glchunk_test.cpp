// Geometry chunks made, copied and deleted directly and through the bundle's gateway:
// the matrices each kind of chunk holds, deep copies of chains (contents, flags,
// unregistered names) and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bundles/orvane/geometry/tests/orvane_geometry_test_gateway.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glchunk.h"

namespace {

// gensym returns the same pointer for the same text, which is why the tests can compare symbols
// with EXPECT_EQ.
symbol *S(const char *s)
{
    return gensym(s);
}

// The record is set to defaults before getinfo fills it in.
t_tzl_matrix_info info_of(void *matrix)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(matrix, S("getinfo"), &info);
    return info;
}

// Returns the matrix's own storage, not a copy: writes through it change the matrix, and it must
// not be used after the matrix is freed.
char *data_of(void *matrix)
{
    char *data = nullptr;
    tzl_object_method(matrix, S("getdata"), &data);
    return data;
}

// Writes value (cell + 0.5 * plane) into every float cell of a 1-D or 2-D matrix.
void fill_floats(void *matrix, float offset)
{
    const t_tzl_matrix_info info = info_of(matrix);
    char *data = data_of(matrix);
    // dim[1] is read only when there is a second dimension. For one dimension y stays 0, so the
    // row stride adds nothing. In a matrix 4 wide with offset 0, cell x 1, y 2, plane 1 gets 2 x 4
    // + 1 + 0.5 = 9.5.
    const long h = info.dimcount > 1 ? info.dim[1] : 1;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < info.dim[0]; ++x)
            for (long p = 0; p < info.planecount; ++p)
                reinterpret_cast<float *>(data + y * info.dimstride[1] + x * info.dimstride[0])[p] =
                    offset + float(y * info.dim[0] + x) + 0.5f * float(p);
}

bool same_cells(void *a, void *b)
{
    const t_tzl_matrix_info ia = info_of(a), ib = info_of(b);
    // Shape and type are compared first, so that the memcmp below doesn't run over matrices of
    // different extent.
    if (ia.type != ib.type || ia.planecount != ib.planecount || ia.dimcount != ib.dimcount) return false;
    long bytes = ia.dimstride[0];
    for (long d = 0; d < ia.dimcount; ++d) {
        if (ia.dim[d] != ib.dim[d]) return false;
        // Each pass overwrites the last, so bytes ends as the outermost dimension times its
        // stride: for a 4 x 3 grid, 3 x dimstride[1]. That span takes in any padding between rows,
        // and it uses a's strides for both matrices.
        bytes = ia.dim[d] * ia.dimstride[d];
    }
    return std::memcmp(data_of(a), data_of(b), size_t(bytes)) == 0;
}

// A ChunkPtr holds only the head of a chain; the later chunks are reached through next and must
// not get a ChunkPtr of their own.
struct ChunkDelete {
    void operator()(tzl_glchunk *c) const { tzl_glchunk_delete(c); }
};
using ChunkPtr = std::unique_ptr<tzl_glchunk, ChunkDelete>;

TEST(GeometryChunk, NewChunksHoldTheMatricesAsked)
{
    // For plain chunks a and b are the vertex and index counts, and for grids the width and
    // height. A plain chunk with b at 0 has no index matrix, and neither does a grid.
    struct Case {
        const char *primitive;
        bool grid;
        int32_t planes, a, b;
        long dimcount, w, h, indices;  // indices -1: no index matrix
    };
    const Case cases[] = {
        {"triangles", false, 5, 12, 0, 1, 12, 1, -1}, {"lines", false, 3, 4, 6, 1, 4, 1, 6},
        {"points", false, 13, 1, 1, 1, 1, 1, 1},      {"quad_grid", true, 12, 20, 20, 2, 20, 20, -1},
        {"tri_grid", true, 8, 7, 3, 2, 7, 3, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.primitive);
        ChunkPtr chunk(c.grid ? tzl_glchunk_grid_new(S(c.primitive), c.planes, c.a, c.b)
                              : tzl_glchunk_new(S(c.primitive), c.planes, c.a, c.b));
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->primitive, S(c.primitive));
        EXPECT_EQ(chunk->vertex_name, S(""));
        EXPECT_EQ(chunk->index_name, S(""));
        EXPECT_EQ(chunk->flags, 0);
        EXPECT_EQ(chunk->next, nullptr);
        const t_tzl_matrix_info v = info_of(chunk->vertex_matrix);
        EXPECT_EQ(v.type, S("float32"));
        EXPECT_EQ(v.planecount, c.planes);
        EXPECT_EQ(v.dimcount, c.dimcount);
        EXPECT_EQ(v.dim[0], c.w);
        if (c.dimcount > 1) {
            EXPECT_EQ(v.dim[1], c.h);
        }
        if (c.indices < 0) {
            EXPECT_EQ(chunk->index_matrix, nullptr);
        } else {
            ASSERT_NE(chunk->index_matrix, nullptr);
            const t_tzl_matrix_info i = info_of(chunk->index_matrix);
            EXPECT_EQ(i.type, S("long"));
            EXPECT_EQ(i.planecount, 1);
            EXPECT_EQ(i.dimcount, 1);
            EXPECT_EQ(i.dim[0], c.indices);
        }
    }
}

TEST(GeometryChunk, ChunksWhoseMatricesCantBeMadeAreNull)
{
    ConsoleCapture console;
    // Plane counts of 0 and 33 are both refused, as is a negative size in either matrix.
    EXPECT_EQ(tzl_glchunk_new(S("points"), 0, 10, 0), nullptr);
    EXPECT_EQ(tzl_glchunk_new(S("points"), 33, 10, 0), nullptr);
    EXPECT_EQ(tzl_glchunk_new(S("points"), 3, -1, 0), nullptr);
    EXPECT_EQ(tzl_glchunk_new(S("points"), 3, 10, -4), nullptr)
        << "the index matrix fails after the vertices";
    EXPECT_EQ(tzl_glchunk_grid_new(S("quad_grid"), 12, 4, -2), nullptr);
    // Five failed calls, five lines: each failure posts exactly one.
    EXPECT_EQ(console.texts(1).size(), 5u) << "the engine says why each time";
}

// A chain of three chunks with contents, flags and registered names.
ChunkPtr chain_of_three()
{
    ChunkPtr first(tzl_glchunk_grid_new(S("quad_grid"), 12, 4, 3));
    // Held as a raw pointer only until it is linked below, when the head's ChunkPtr takes over the
    // chain.
    tzl_glchunk *second = tzl_glchunk_new(S("triangles"), 5, 6, 3);
    tzl_glchunk *third = tzl_glchunk_new(S("points"), 3, 2, 0);
    first->next = second;
    second->next = third;
    // The first and third chunks get different flags and the second none, so a copy that spread
    // one chunk's flags along the chain would be noticed.
    first->flags = TZL_GLCHUNK_IGNORE_NORMALS | TZL_GLCHUNK_IGNORE_COLORS;
    third->flags = TZL_GLCHUNK_IGNORE_EDGES;
    // Different offsets keep the contents of the three chunks apart, so a copy that mixed up their
    // matrices would not compare equal.
    fill_floats(first->vertex_matrix, 0);
    fill_floats(second->vertex_matrix, 100);
    fill_floats(third->vertex_matrix, -7);
    // The cells of a "long" matrix are 32 bits wide, hence int32_t and not long.
    auto *indices = reinterpret_cast<int32_t *>(data_of(second->index_matrix));
    indices[0] = 5, indices[1] = 0, indices[2] = 2;
    // The pointer returned by the registration is stored back, because it is the one to use from
    // then on.
    first->vertex_matrix = tzl_object_register(first->vertex_matrix, S("geometry_chunk_registered"));
    first->vertex_name = S("geometry_chunk_registered");
    return first;
}

TEST(GeometryChunk, CopiesAreDeepAndUnregistered)
{
    ChunkPtr source = chain_of_three();
    // Starts as a bogus non-null value, so the test can't pass unless the copy writes the result.
    tzl_glchunk *out = reinterpret_cast<tzl_glchunk *>(1);
    ASSERT_EQ(tzl_glchunk_copy(&out, source.get()), 0);
    ChunkPtr copy(out);
    long count = 0;
    // Runs while either chain has a chunk left. If one ends early, the assertion inside stops the
    // test before a null chunk is read.
    for (tzl_glchunk *s = source.get(), *c = copy.get(); s || c; s = s->next, c = c->next, ++count) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(s && c) << "the chains differ in length";
        EXPECT_EQ(c->primitive, s->primitive);
        EXPECT_EQ(c->flags, s->flags);
        EXPECT_EQ(c->vertex_name, S(""));
        EXPECT_EQ(c->index_name, S(""));
        EXPECT_NE(c->vertex_matrix, s->vertex_matrix);
        EXPECT_TRUE(same_cells(c->vertex_matrix, s->vertex_matrix));
        EXPECT_EQ(c->index_matrix == nullptr, s->index_matrix == nullptr);
        if (s->index_matrix) {
            EXPECT_NE(c->index_matrix, s->index_matrix);
            EXPECT_TRUE(same_cells(c->index_matrix, s->index_matrix));
        }
    }
    EXPECT_EQ(count, 3);
    // The name still leads to the source's matrix, so copying neither took it over nor dropped it.
    EXPECT_EQ(tzl_object_findregistered(S("geometry_chunk_registered")), source->vertex_matrix);
    // The copy is its own: changing it leaves the source.
    reinterpret_cast<float *>(data_of(copy->vertex_matrix))[0] = 42.0f;
    // The first chunk was filled with offset 0, so its first value is 0 unless the two share
    // storage.
    EXPECT_EQ(reinterpret_cast<float *>(data_of(source->vertex_matrix))[0], 0.0f);
}

TEST(GeometryChunk, CopyRefusesMissingArguments)
{
    tzl_glchunk *out = reinterpret_cast<tzl_glchunk *>(1);
    EXPECT_EQ(tzl_glchunk_copy(&out, nullptr), TZL_ERR_INVALID_PTR);
    // The result is set to null even when the source is refused, so a caller isn't left with the
    // old pointer.
    EXPECT_EQ(out, nullptr);
    ChunkPtr source(tzl_glchunk_new(S("points"), 3, 1, 0));
    EXPECT_EQ(tzl_glchunk_copy(nullptr, source.get()), TZL_ERR_INVALID_PTR);
    tzl_glchunk_delete(nullptr);  // nothing to do
}

TEST(GeometryChunk, TheGatewayMakesCopiesAndFreesChunks)
{
    orvanestatus_gl_function_init();
    // The int32_t casts fix the argument types that the gateway calls with; they match the int32_t
    // counts the chunk functions are given elsewhere in these tests.
    auto *made = gateway<tzl_glchunk *>("tzl_glchunk_new", S("lines"), int32_t(3), int32_t(8), int32_t(4));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(info_of(made->vertex_matrix).dim[0], 8);
    EXPECT_EQ(info_of(made->index_matrix).dim[0], 4);
    auto *grid =
        gateway<tzl_glchunk *>("tzl_glchunk_grid_new", S("tri_grid"), int32_t(12), int32_t(5), int32_t(6));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(info_of(grid->vertex_matrix).dim[1], 6);
    // Linking the grid makes the copy below cover a chain. From here it belongs to made, which is
    // why it is not deleted separately at the end.
    made->next = grid;
    tzl_glchunk *copy = nullptr;
    EXPECT_EQ(gateway("tzl_glchunk_copy", &copy, made), 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->next, nullptr);
    EXPECT_EQ(copy->next->primitive, S("tri_grid"));
    gateway("tzl_glchunk_delete", copy);
    gateway("tzl_glchunk_delete", made);
}

}  // namespace
