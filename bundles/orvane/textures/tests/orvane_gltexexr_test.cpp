// EXR files through the "tzl.openexr" bundle, into the cache matrix (no GL needed until
// the next bind): names ending in ".exr" only, images with and without alpha, and a
// file cut short keeping the old image.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "ruv/atom.h"
#include "ruv/loader.h"
#include "ruv/path.h"

namespace {

// Reads image files into a texture and compares the cells of its cache matrix, or the console
// messages, with what the file should give. The reader bundle is loaded once for the process,
// before the first texture is made. Each read goes through the texture's own read call, which
// picks the reader by the file name, and the cells are then fetched from the cache without binding
// the texture.
symbol *S(const char *text)
{
    return gensym(text);
}

std::string fixture(const char *name)
{
    return std::string(RUV_FIXTURES_DIR) + "/" + name;
}

struct GlTexExr : ::testing::Test {
    tzl_gl_texture *x = nullptr;
    void SetUp() override
    {
        // A function static runs the load on the first SetUp and keeps the result, so a failed
        // load fails each later test too instead of being tried again.
        static bool loaded = [] {
            orvane_textures_init();
            char file[MAX_FILENAME_CHARS];
            short bundles = 0;
            return path_frompathname(RUV_BUNDLES_DIR, &bundles, file) == 0 &&
                   external_load("tzl.openexr.rvq", bundles, nullptr) == 0;
        }();
        ASSERT_TRUE(loaded);
        x = static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("ctx")));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
    }
    long read(const std::string &name)
    {
        atom a;
        atom_setsym(&a, S(name.c_str()));
        return tzl_gl_texture_read(x, nullptr, 1, &a);
    }
    // The cache's cells (a char cache without a context to offer float textures).
    std::vector<std::array<int, 4>> cells()
    {
        void *m = tzl_object_method(x, S("getmatrix"));
        std::vector<std::array<int, 4>> out;
        // Without a cache matrix the list stays empty, which fails the comparison with six
        // expected cells instead of reading through null.
        if (!m) return out;
        t_tzl_matrix_info info;
        unsigned char *d = matrixData(m, &info);
        for (long y = 0; y < info.dim[1]; ++y)
            for (long c = 0; c < info.dim[0]; ++c) {
                const unsigned char *p = d + y * info.dimstride[1] + c * info.dimstride[0];
                out.push_back({p[0], p[1], p[2], p[3]});
            }
        return out;
    }
};

// The fixtures hold r = x / 4, g = y / 2, b = 2 (beyond white), a = 1 on the top row and
// 0.5 below, or no alpha at all.
std::vector<std::array<int, 4>> expected(bool alpha)
{
    std::vector<std::array<int, 4>> out;
    // Fractions are cut, not rounded: 0.25 * 255 = 63.75 gives 63 and 0.5 * 255 = 127.5 gives 127.
    // The added (c > 1) turns 63 * 2 = 126 into that 127. Blue at 2 is held to 255.
    for (int y = 0; y < 2; ++y)
        for (int c = 0; c < 3; ++c) out.push_back({alpha && y ? 127 : 255, 63 * c + (c > 1), 127 * y, 255});
    return out;
}

TEST_F(GlTexExr, ExrImagesComeInAlphaFirstWithoutAlphaReadingOne)
{
    ConsoleCapture console;
    ASSERT_EQ(read(fixture("texture_rgba.exr")), 0);
    EXPECT_EQ(cells(), expected(true));
    // Read into the same texture after the image with alpha, so a leftover 127 in the lower row
    // would show.
    ASSERT_EQ(read(fixture("texture_rgb.exr")), 0);
    EXPECT_EQ(cells(), expected(false));
    EXPECT_TRUE(console.texts(1).empty());
}

TEST_F(GlTexExr, AnExrFileCutShortKeepsTheOldImage)
{
    ASSERT_EQ(read(fixture("texture_rgba.exr")), 0);
    const char *home = std::getenv("HOME");
    const std::string cut = std::string(home ? home : "/tmp") + "/gltexexr_cut.exr";
    {
        std::ifstream whole(fixture("texture_rgba.exr"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // The temporary stream closes at the end of this statement, so the half file is fully
        // written before it is read.
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size() / 2);
    }
    ConsoleCapture console;
    EXPECT_NE(read(cut), 0);
    EXPECT_EQ(cells(), expected(true));
    const std::vector<std::string> errors = console.texts(1);
    ASSERT_FALSE(errors.empty());
    // Checks only that the message starts with this text; the reason after the colon is left open.
    EXPECT_EQ(errors[0].rfind("tzl.openexr: unable to read " + cut + ": ", 0), 0u) << errors[0];
}

// None of the reads succeeds; the prefix of each message tells which reader was given the name.
// The last name has the letters but no dot, so it does not count as an ending.
TEST_F(GlTexExr, OnlyNamesEndingInLowerCaseExrGoToTheExrReader)
{
    ConsoleCapture console;
    EXPECT_NE(read("/gltexexr/picture.exr"), 0);
    EXPECT_NE(read("/gltexexr/picture.EXR"), 0);
    EXPECT_NE(read("exr"), 0);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"tzl.openexr: can't find file /gltexexr/picture.exr",
                                        "tzl.gl.texture: unable to read file /gltexexr/picture.EXR",
                                        "tzl.gl.texture: unable to read file exr"}));
}

}  // namespace
