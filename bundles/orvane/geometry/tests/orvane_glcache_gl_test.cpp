// Cache sets drawn on a context of the private X server into a 16 x 16 frame buffer:
// a quad over the left half by vertex arrays, a display list and buffer objects, with
// and without an index list, read back at the two halves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glcache.h"

namespace {

// The left half of the frame in clip space, as a quad or as two indexed triangles.
const float kLeftHalf[] = {-1, -1, 0, -1, 0, 1, -1, 1};
// Same corner order as kLeftHalf with x moved up by 1, so a draw from these values lights the
// pixel at x 12 instead of the one at x 4.
const float kRightHalf[] = {0, -1, 1, -1, 1, 1, 0, 1};

// Each test gets its own context, frame and cache set. The tests draw through owner_ and then call
// halves_lit, which reads the frame and clears it for the next draw.
class GuiCacheSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context_.current());
        ASSERT_TRUE(framebuffer_.complete());
        tzl_gl_vbo_init();
        // With both matrices at identity, vertex positions are clip coordinates: x from -1 to 0
        // lands on pixel columns 0 to 7, and 0 to 1 on columns 8 to 15.
        glViewport(0, 0, 16, 16);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 0, 0, 1);
        // GL keeps error flags until they are read, so the ones left by the setup are drained
        // here. Otherwise the glGetError check after a draw could report them.
        while (glGetError() != GL_NO_ERROR) {
        }
        owner_.mode = GL_QUADS;
        owner_.texunits = 1;
        owner_.colormode = gensym("rgba");
        // Four vertices of two floats give the eight values that fill writes. The other slots stay
        // null from the value-initialised owner_.
        owner_.caches[TZL_GL_CACHE_VERTEX] = tzl_gl_cache_new(4, 2, GL_FLOAT);
        fill(kLeftHalf);
        vertex()->batch_count = 1;
        vertex()->batch_size = 4;
        for (auto &vbo : owner_.vbos) vbo = tzl_gl_vbo_new();
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so context_ still exists while the caches and
        // buffer holders go. Unused slots are null, which tzl_gl_cache_free accepts.
        for (tzl_gl_cache *c : owner_.caches) tzl_gl_cache_free(c);
        for (tzl_gl_vbo *vbo : owner_.vbos) tzl_object_free(vbo);
    }

    tzl_gl_cache *vertex() { return owner_.caches[TZL_GL_CACHE_VERTEX]; }
    // Copies exactly eight floats without a bounds check, so the vertex cache must still be at
    // least 4 x 2 GL_FLOAT. It leaves the dirty mark alone, which the display-list test depends
    // on.
    void fill(const float *values) { std::copy(values, values + 8, static_cast<float *>(vertex()->data)); }

    // Puts one int per vertex in the index slot and switches to triangles, because the lists split
    // the quad in two. Call it once per test: a second call would overwrite the pointer that
    // TearDown frees.
    void add_indices(std::vector<int32_t> indices)
    {
        tzl_gl_cache *c = tzl_gl_cache_new((long)indices.size(), 1, GL_INT);
        std::copy(indices.begin(), indices.end(), static_cast<int32_t *>(c->data));
        owner_.caches[TZL_GL_CACHE_INDEX] = c;
        owner_.mode = GL_TRIANGLES;
    }

    // Red at the centre of the left and of the right half.
    std::pair<bool, bool> halves_lit()
    {
        unsigned char left[4], right[4];
        glReadPixels(4, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
        glReadPixels(12, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
        // Clearing after the read keeps one mode's pixels from passing for the next mode's draw.
        glClear(GL_COLOR_BUFFER_BIT);
        return {left[0] > 127, right[0] > 127};
    }

    // The context is declared before the frame buffer so that it is made first and destroyed last.
    TestContext context_;
    TestFramebuffer framebuffer_{16, 16};
    tzl_gl_cache_owner owner_{};
};

using Draw = long (*)(tzl_gl_cache_owner *);
const std::pair<const char *, Draw> kDraws[] = {
    {"vertex arrays", tzl_gl_cache_draw_var},
    {"display list", tzl_gl_cache_draw_dl},
    {"buffer objects", tzl_gl_cache_draw_vbo},
};

TEST_F(GuiCacheSet, EveryModeDrawsTheQuad)
{
    for (auto [name, draw] : kDraws) {
        SCOPED_TRACE(name);
        EXPECT_EQ(draw(&owner_), 0);
        EXPECT_EQ(halves_lit(), std::make_pair(true, false));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(GuiCacheSet, EveryModeDrawsTheIndexList)
{
    // Triangle 0, 1, 2 covers the lower right of the quad and 0, 2, 3 the upper left. The pixel
    // read at (4, 8) lies just below the diagonal, in the first triangle.
    add_indices({0, 1, 2, 0, 2, 3});
    for (auto [name, draw] : kDraws) {
        SCOPED_TRACE(name);
        EXPECT_EQ(draw(&owner_), 0);
        EXPECT_EQ(halves_lit(), std::make_pair(true, false));
    }
}

TEST_F(GuiCacheSet, IndicesPastTheVerticesAreRefused)
{
    // Valid indices are 0 to 3, so only the last one is wrong. The first triangle is sound and
    // covers the pixel read, so a dark left half shows that the whole list is dropped, not just
    // its tail.
    add_indices({0, 1, 2, 0, 2, 4});
    for (auto [name, draw] : kDraws) {
        SCOPED_TRACE(name);
        // A new capture for each mode, so every draw has to post the message itself.
        ConsoleCapture console;
        EXPECT_EQ(draw(&owner_), 0);
        EXPECT_EQ(halves_lit(), std::make_pair(false, false));
        EXPECT_EQ(console.texts(1),
                  std::vector<std::string>{"tzl.gl.mesh: index list points past the vertices; not drawn."});
        if (vertex()->list_id > 0) tzl_gl_cache_delete_dl(vertex());
    }
}

TEST_F(GuiCacheSet, BatchesStopWhereTheBlocksEnd)
{
    vertex()->batch_count = 3;  // twelve vertices asked, four held
    for (auto [name, draw] : kDraws) {
        SCOPED_TRACE(name);
        // Unlike a bad index, a batch count that is too large is no reason to drop the draw: the
        // first batch, vertices 0 to 3, still appears.
        EXPECT_EQ(draw(&owner_), 0);
        EXPECT_EQ(halves_lit(), std::make_pair(true, false));
    }
}

TEST_F(GuiCacheSet, TheDisplayListIsCompiledOnceUntilACacheIsRefilled)
{
    ASSERT_EQ(tzl_gl_cache_draw_dl(&owner_), 0);
    const long list = vertex()->list_id;
    EXPECT_GT(list, 0);
    EXPECT_EQ(halves_lit(), std::make_pair(true, false));
    // Written without a mark: the list keeps drawing what it compiled.
    fill(kRightHalf);
    // The block now holds the right half. With the mark down, the draw has no sign of that and
    // must replay the old list under the same id.
    vertex()->dirty = 0;
    ASSERT_EQ(tzl_gl_cache_draw_dl(&owner_), 0);
    EXPECT_EQ(vertex()->list_id, list);
    EXPECT_EQ(halves_lit(), std::make_pair(true, false));
    // A refill through resize marks the cache: the list is compiled anew.
    ASSERT_EQ(tzl_gl_cache_resize(vertex(), 4, 2, GL_FLOAT, 1), 0);
    // The resize kept the contents, so the right-half values from the earlier fill are what the
    // new list picks up.
    ASSERT_EQ(tzl_gl_cache_draw_dl(&owner_), 0);
    EXPECT_EQ(halves_lit(), std::make_pair(false, true));
    EXPECT_EQ(vertex()->dirty, 0);
    EXPECT_EQ(tzl_gl_cache_destroy_dl(&owner_), 0);
    EXPECT_EQ(vertex()->list_id, -1);
}

TEST_F(GuiCacheSet, ASpecularCacheFailsArraysAndLists)
{
    owner_.caches[TZL_GL_CACHE_SPECULAR] = tzl_gl_cache_new(4, 4, GL_FLOAT);
    for (Draw draw : {tzl_gl_cache_draw_var, tzl_gl_cache_draw_dl}) {
        ConsoleCapture console;
        // The list is compiled from the vertex-array draw, so both modes fail with the same error
        // and message.
        EXPECT_EQ(draw(&owner_), TZL_ERR_GENERIC);
        EXPECT_EQ(console.texts(1),
                  std::vector<std::string>{"tzl.gl.mesh: attempting to draw invalid geometry type!"});
        EXPECT_EQ(halves_lit(), std::make_pair(false, false));
    }
    EXPECT_EQ(vertex()->list_id, -1) << "no list is left behind";
    // Starts as true, so the check fails if the query writes nothing.
    GLboolean on = GL_TRUE;
    glGetBooleanv(GL_VERTEX_ARRAY, &on);
    EXPECT_FALSE(on) << "the arrays are unbound again";
    EXPECT_EQ(tzl_gl_cache_draw_var(nullptr), TZL_ERR_GENERIC);
}

TEST_F(GuiCacheSet, BufferObjectsKeepTheirStateInTheRecord)
{
    tzl_gl_vbo *vbo = owner_.vbos[0];
    EXPECT_EQ(vbo->id, 0u);
    EXPECT_EQ(vbo->format, GLenum(GL_RGB));
    tzl_gl_vbo_set_format_from_planecount(vbo, 5);
    EXPECT_EQ(vbo->format, GLenum(GL_RGB)) << "five planes keep the format";
    // GL_RGB comes last because it is also the starting format: after GL_RGBA, the three-plane
    // case has to make a real change.
    const std::pair<long, GLenum> formats[] = {
        {1, GL_RED}, {2, GL_LUMINANCE_ALPHA}, {4, GL_RGBA}, {3, GL_RGB}};
    for (auto [planes, format] : formats) {
        tzl_gl_vbo_set_format_from_planecount(vbo, planes);
        EXPECT_EQ(vbo->format, format) << planes;
    }
    const float data[] = {1, 2, 3, 4};
    ASSERT_EQ(tzl_gl_vbo_submit(vbo, sizeof data, data), 0);
    EXPECT_NE(vbo->id, 0u);
    EXPECT_EQ(vbo->size, (long)sizeof data);
    EXPECT_EQ(tzl_attr_getlong(vbo, gensym("id")), (long)vbo->id);
    // The mapped pointer is usable only between get_data and leave_data, so the value is read
    // before leaving.
    ASSERT_EQ(tzl_gl_vbo_get_data(vbo, GL_READ_ONLY), 0);
    ASSERT_NE(vbo->mapped, nullptr);
    EXPECT_EQ(static_cast<const float *>(vbo->mapped)[2], 3.0f);
    ASSERT_EQ(tzl_gl_vbo_leave_data(vbo), 0);
    EXPECT_EQ(vbo->mapped, nullptr);
    ASSERT_EQ(tzl_gl_vbo_destroy(vbo), 0);
    EXPECT_EQ(vbo->id, 0u);
    tzl_gl_vbo_reset(vbo);
    EXPECT_EQ(vbo->usage, GLenum(GL_DYNAMIC_DRAW));
}

}  // namespace
