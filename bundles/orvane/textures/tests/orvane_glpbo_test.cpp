// The pixel buffer object: its attributes and the buffer they shape, reads of the
// frame buffer and of textures into it, and the copies between it and matrices (each
// pixel planes x element size bytes, the matrix's strides honoured).
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "ruv/atom.h"

namespace {

// Drives one pixel buffer object against a live GL context and checks the bytes that come out of
// it. Attribute changes are noted first and take effect when the buffer is next bound, so the size
// checks bind before they query. Pixel data goes from a bound offscreen surface, a matrix or a
// captured texture into the buffer, and is then copied out to a matrix or queried from GL for
// comparison. Planes, element type and dimensions have to be set before a read of the frame
// buffer, since they decide what is read and how large the buffer is.
symbol *S(const char *text)
{
    return gensym(text);
}

tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// The root context is a member, so it is destroyed after TearDown has run and GL objects are freed
// while it still exists. TearDown also runs when SetUp stops at a failed assertion, hence the null
// starting values and the checks there.
struct GuiGlPbo : ::testing::Test {
    RootContext root;
    tzl_gl_pbo *pbo = nullptr;
    tzl_gl_fbo *fbo = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        pbo = static_cast<tzl_gl_pbo *>(tzl_object_new(S("tzl_gl_pbo")));
        ASSERT_NE(pbo, nullptr);
    }
    void TearDown() override
    {
        if (pbo) tzl_object_free(pbo);
        if (fbo) {
            tzl_gl_fbo_unbind(fbo);
            tzl_object_free(fbo);
        }
    }
    // An offscreen surface of the size, bound, cleared to the colour.
    void surface(long w, long h, float r, float g, float b, float a)
    {
        // The fixture holds one surface, so call this once a test; a second call would overwrite
        // the pointer TearDown frees.
        fbo = tzl_gl_fbo_new();
        tzl_gl_fbo_init_offscreen(fbo, w, h);
        tzl_gl_fbo_bind(fbo);
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    long bufferSize()
    {
        // Starts at -1 so that a query which writes nothing cannot pass for a real size. The bind
        // is what carries out a pending destroy and create, so calling this also applies earlier
        // attribute changes.
        GLint size = -1;
        tzl_gl_pbo_bind(pbo);
        gl()->GetBufferParameterivARB(pbo->gltarget, GL_BUFFER_SIZE, &size);
        tzl_gl_pbo_unbind(pbo);
        return size;
    }
};

TEST_F(GuiGlPbo, AttributesShapeTheBufferAtTheNextBind)
{
    EXPECT_EQ(pbo->name, -1);
    EXPECT_EQ(pbo->gltarget, static_cast<uint32_t>(GL_PIXEL_PACK_BUFFER));
    EXPECT_EQ(pbo->glusage, static_cast<uint32_t>(GL_STREAM_DRAW));
    // The dimensions are 1 x 1 already, and setting an equal value must not schedule a new buffer.
    const long same[2] = {1, 1};
    tzl_attr_setlong_array(pbo, S("dim"), 2, same);
    EXPECT_EQ(pbo->destroy_pending + pbo->create_pending, 0);
    const long dim[2] = {640, 480};
    tzl_attr_setlong_array(pbo, S("dim"), 2, dim);
    EXPECT_EQ(pbo->destroy_pending, 1);
    EXPECT_EQ(pbo->create_pending, 1);
    EXPECT_EQ(bufferSize(), 640 * 480 * 4);
    EXPECT_GT(pbo->name, 0);
    // One float32 plane takes four bytes a pixel, as four char planes did, so the size stays 640 *
    // 480 * 4 = 1228800.
    tzl_attr_setsym(pbo, S("type"), S("float32"));
    tzl_attr_setlong(pbo, S("planecount"), 1);
    EXPECT_EQ(bufferSize(), 640 * 480 * 4);
    // An unknown type falls back to char: one plane of one byte gives 640 * 480 = 307200.
    tzl_attr_setsym(pbo, S("type"), S("odd"));
    EXPECT_EQ(pbo->gltype, static_cast<uint32_t>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(bufferSize(), 640 * 480);
    // Unknown names do not leave the old value in place: the target moves from pack to unpack,
    // while the usage comes out as stream draw.
    tzl_attr_setsym(pbo, S("target"), S("foo"));
    tzl_attr_setsym(pbo, S("usage"), S("foo"));
    EXPECT_EQ(pbo->gltarget, static_cast<uint32_t>(GL_PIXEL_UNPACK_BUFFER));
    EXPECT_EQ(pbo->glusage, static_cast<uint32_t>(GL_STREAM_DRAW));
    tzl_attr_setsym(pbo, S("usage"), S("dynamic_read"));
    EXPECT_EQ(pbo->glusage, static_cast<uint32_t>(GL_DYNAMIC_READ));
    EXPECT_EQ(tzl_object_method(pbo, S("destroy")), nullptr);
    EXPECT_EQ(pbo->name, -1);
}

TEST_F(GuiGlPbo, ReadPixelsComeOutTopFirstWithBgraTurnedArgb)
{
    // BGRA bytes 1 2 3 4 in every pixel.
    surface(2, 2, 3 / 255.0f, 2 / 255.0f, 1 / 255.0f, 4 / 255.0f);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so window position 1, 1 is the upper right of the 2 x 2
    // surface.
    glScissor(1, 1, 1, 1);  // the upper right pixel differs
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const long dim[2] = {2, 2};
    tzl_attr_setlong_array(pbo, S("dim"), 2, dim);
    ASSERT_EQ(tzl_object_method(pbo, S("readpixels")), nullptr);
    void *m = newCharMatrix(2, 2);
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(m, &info);
    ASSERT_EQ(tzl_gl_pbo_to_matrix(pbo, &info, reinterpret_cast<char *>(d)), 0);
    // Matrix row 0 is the top of the picture, so the lower left pixel is one row stride in and the
    // upper right one cell stride in. Bytes 1 2 3 4 in the buffer arrive as 4 3 2 1.
    const unsigned char *lowerLeft = d + info.dimstride[1];
    const unsigned char *upperRight = d + info.dimstride[0];
    EXPECT_EQ(std::vector<int>(lowerLeft, lowerLeft + 4), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<int>(upperRight, upperRight + 4), (std::vector<int>{255, 0, 0, 0}));
    tzl_object_free(m);
}

TEST_F(GuiGlPbo, CopiesToMatricesOfFewerPlanesAndOtherTypesStayInTheirCells)
{
    surface(5, 3, 0.5f, 0.0f, 0.0f, 1.0f);  // luminance reads r + g + b
    tzl_attr_setlong(pbo, S("planecount"), 1);
    const long dim[2] = {5, 3};
    tzl_attr_setlong_array(pbo, S("dim"), 2, dim);
    tzl_gl_pbo_readpixels(pbo);
    // A one-plane matrix: one byte a pixel, nothing written past its cells.
    void *m = newCharMatrix(5, 3, 1);
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(m, &info);
    // Covers whole row strides, padding included, so that a write beyond the five cells of a row
    // shows up as a changed 0xEE.
    const long bytes = info.dimstride[1] * 3;
    std::vector<unsigned char> guard(static_cast<size_t>(bytes), 0xEE);
    std::memcpy(d, guard.data(), guard.size());
    ConsoleCapture console;
    ASSERT_EQ(tzl_gl_pbo_to_matrix(pbo, &info, reinterpret_cast<char *>(d)), 0);
    for (long y = 0; y < 3; ++y) {
        for (long x = 0; x < 5; ++x) EXPECT_EQ(d[y * info.dimstride[1] + x], 128) << x << "," << y;
        // Runs over the padding between the fifth cell and the next row, if the stride leaves any.
        for (long x = 5; x < info.dimstride[1]; ++x) EXPECT_EQ(d[y * info.dimstride[1] + x], 0xEE);
    }
    // float32 cells: four bytes an element, four elements a pixel, no byte turning.
    tzl_attr_setlong(pbo, S("planecount"), 4);
    tzl_attr_setsym(pbo, S("type"), S("float32"));
    tzl_gl_pbo_readpixels(pbo);
    void *f = newCharMatrix(5, 3, 4, "float32");
    t_tzl_matrix_info finfo;
    unsigned char *fd = matrixData(f, &finfo);
    ASSERT_EQ(tzl_gl_pbo_to_matrix(pbo, &finfo, reinterpret_cast<char *>(fd)), 0);
    float px[4];
    // Takes the last cell, x 4 and y 2, which is found only if both float strides were followed.
    // The copy into floats avoids reading them through a byte pointer.
    std::memcpy(px, fd + 2 * finfo.dimstride[1] + 4 * finfo.dimstride[0], sizeof px);
    EXPECT_EQ((std::vector<float>(px, px + 4)),
              (std::vector<float>{0.0f, 0.0f, 128 / 255.0f, 1.0f}));  // BGRA
    // Another type or plane count than the matrix's is refused.
    EXPECT_EQ(tzl_gl_pbo_to_matrix(pbo, &info, reinterpret_cast<char *>(d)), TZL_ERR_GENERIC);
    // The buffer now holds four float32 planes while info still describes the one-plane char
    // matrix. The capture began before the earlier copies, so this single message also shows that
    // they reported none at this level.
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl.gl.pbo: matrix and pbo have different types"});
    tzl_object_free(f);
    tzl_object_free(m);
}

TEST_F(GuiGlPbo, FromMatrixMakesABufferOfTheMatrixAndReusesIt)
{
    void *m = newCharMatrix(4, 4);
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(m, &info);
    // A row is 4 cells of 4 bytes, so byte i goes to row i / 16, column i % 16: 37 lands in row 2
    // at byte 5.
    for (long i = 0; i < 64; ++i) d[(i / 16) * info.dimstride[1] + i % 16] = static_cast<unsigned char>(i);
    ASSERT_EQ(tzl_gl_pbo_from_matrix(pbo, &info, reinterpret_cast<char *>(d)), 0);
    EXPECT_EQ(pbo->size, 64);
    const long name = pbo->name;
    ASSERT_EQ(tzl_gl_pbo_from_matrix(pbo, &info, reinterpret_cast<char *>(d)), 0);
    // An unchanged GL name shows that a second matrix of the same shape refills the buffer instead
    // of making another.
    EXPECT_EQ(pbo->name, name);
    tzl_gl_pbo_bind(pbo);
    std::vector<unsigned char> back(64);
    gl()->GetBufferSubDataARB(pbo->gltarget, 0, 64, back.data());
    tzl_gl_pbo_unbind(pbo);
    // The buffer holds the rows packed, in matrix order and with the bytes unturned, so byte i is
    // simply i.
    for (long i = 0; i < 64; ++i) EXPECT_EQ(back[static_cast<size_t>(i)], i);
    EXPECT_EQ(tzl_gl_pbo_from_matrix(pbo, nullptr, nullptr), TZL_ERR_GENERIC);
    tzl_object_free(m);
}

TEST_F(GuiGlPbo, ATextureIsReadThroughItsCapture)
{
    auto *t = static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("ctx")));
    ASSERT_NE(t, nullptr);
    const long dim[2] = {8, 4};
    tzl_attr_setlong_array(t, S("dim"), 2, dim);
    ASSERT_EQ(tzl_gl_texture_begin_capture(t, nullptr, 0, nullptr), 0);  // cleared to the erase colour
    ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
    tzl_attr_setsym(pbo, S("usage"), S("stream_read"));
    ASSERT_EQ(tzl_gl_pbo_fromtexture(pbo, t, t->glformat), 0);
    // Reading the texture must leave its autoclear on, or a later capture would keep old pixels.
    EXPECT_EQ(t->autoclear, 1);
    // The buffer began at 1 x 1; its dimensions and planes now follow the texture.
    EXPECT_EQ(pbo->dim[0], 8);
    EXPECT_EQ(pbo->planecount, 4);
    void *m = newCharMatrix(8, 4);
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(m, &info);
    ASSERT_EQ(tzl_gl_pbo_to_matrix(pbo, &info, reinterpret_cast<char *>(d)), 0);
    // Nothing was drawn in the capture, so the first cell is the erase colour, alpha first.
    EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{255, 51, 51, 51}));
    tzl_object_free(m);
    tzl_object_free(t);
}

}  // namespace
