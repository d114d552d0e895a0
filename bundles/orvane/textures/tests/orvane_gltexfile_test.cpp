// Texture sources in main memory: image files read through the engine's matrix wrapper
// (a file that cannot be read keeps the old image and answers 0), EXR names, the
// `file` attribute, and image surfaces, whose argb cells upload as argb.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

// gensym interns by text, so equal names give the same pointer and the tests can compare symbols
// with plain ==.
symbol *S(const char *text)
{
    return gensym(text);
}

using Cell = std::array<int, 4>;

// Cells are alpha, red, green, blue; the first index is the row y, the second the column x. Alpha
// is 255 throughout, so the colours can be compared exactly after a PNG round trip. The last cell
// has three different colour values, so swapped channels show up.
const Cell kColours[2][3] = {{{255, 255, 0, 0}, {255, 0, 255, 0}, {255, 0, 0, 255}},
                             {{255, 255, 255, 0}, {255, 0, 0, 0}, {255, 40, 80, 120}}};

// The caller owns the returned surface and destroys it with jgraphics_surface_destroy.
t_jsurface *makeSurface()
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 2);
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 3; ++x) {
            const Cell &c = kColours[y][x];
            // jrgba takes red, green, blue, alpha as fractions, so the cell's plane 0 moves to the
            // end: {255, 40, 80, 120} becomes about {0.157, 0.314, 0.471, 1}.
            const jrgba colour{c[1] / 255.0, c[2] / 255.0, c[3] / 255.0, c[0] / 255.0};
            jgraphics_image_surface_set_pixel(s, x, y, &colour);
        }
    return s;
}

// The picture as a PNG file in the test's private home.
std::string writePng()
{
    const char *home = std::getenv("HOME");
    const std::string path = std::string(home ? home : "/tmp") + "/gltexfile_picture.png";
    t_jsurface *s = makeSurface();
    void *data = nullptr;
    long size = 0;
    // The encoder allocates the buffer it returns through data, which is why it is released with
    // sysmem_freeptr below.
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEDATA_PNG, &data, &size);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_GT(size, 0);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (data && size > 0) file.write(static_cast<const char *>(data), size);
    if (data) sysmem_freeptr(data);
    jgraphics_surface_destroy(s);
    return path;
}

struct GuiGlTexFile : TextureFixture {
    // Reads the texture back through tomatrix into a fresh matrix and flattens it row by row, the
    // order expected() uses, so the two vectors compare directly.
    std::vector<Cell> cells(long w, long h)
    {
        void *m = newCharMatrix(w, h);
        atom a;
        atom_setobj(&a, m);
        EXPECT_EQ(tzl_gl_texture_tomatrix(x, nullptr, 1, &a), 0);
        t_tzl_matrix_info info;
        unsigned char *d = matrixData(m, &info);
        std::vector<Cell> out;
        for (long y = 0; y < h; ++y)
            for (long c = 0; c < w; ++c) {
                // Rows may be padded, so the address comes from the strides and not from the
                // width.
                const unsigned char *p = d + y * info.dimstride[1] + c * info.dimstride[0];
                out.push_back({p[0], p[1], p[2], p[3]});
            }
        tzl_object_free(m);
        return out;
    }
    // "read" as code calls it: the answer's second atom, 1 or 0.
    long read(const std::string &name)
    {
        atom a, rv;
        atom_setsym(&a, S(name.c_str()));
        atom_setlong(&rv, -1);
        EXPECT_EQ(tzl_object_method_typed(x, S("read"), 1, &a, &rv), 0);
        auto *answer = static_cast<atomarray *>(atom_getobj(&rv));
        // -1 marks a missing or malformed answer and so stays apart from the real results 0 and 1.
        if (!answer) return -1;
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(answer, &ac, &av);
        const long ok = ac == 2 && atom_getsym(av) == S(name.c_str()) ? atom_getlong(av + 1) : -1;
        // The status is taken out of the answer before the answer is freed.
        object_free(answer);
        return ok;
    }
};

std::vector<Cell> expected()
{
    std::vector<Cell> out;
    for (const auto &row : kColours)
        for (const Cell &c : row) out.push_back(c);
    return out;
}

TEST_F(GuiGlTexFile, AnImageFileIsReadIntoTheTexture)
{
    const std::string path = writePng();
    ConsoleCapture console;
    EXPECT_EQ(read(path), 1);
    EXPECT_EQ(x->file, S(path.c_str()));
    EXPECT_EQ(cells(3, 2), expected());
    EXPECT_EQ(x->width, 3);
    EXPECT_EQ(x->height, 2);
    EXPECT_TRUE(console.texts().empty());
}

TEST_F(GuiGlTexFile, AFileThatCannotBeReadKeepsTheOldImageAndAnswersZero)
{
    const std::string path = writePng();
    // Fatal on failure, since the checks below need an old image to keep.
    ASSERT_EQ(read(path), 1);
    ConsoleCapture console;
    EXPECT_EQ(read("/gltexfile/none_such.png"), 0);
    const std::string truncated = path + ".cut.png";
    {
        std::ifstream whole(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // Half of the bytes leaves a file that opens but holds an incomplete picture. The
        // temporary stream is destroyed at the end of this statement, so the data is on disk
        // before the read.
        std::ofstream(truncated, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size() / 2);
    }
    EXPECT_EQ(read(truncated), 0);
    EXPECT_EQ(x->file, S(path.c_str()));
    EXPECT_EQ(cells(3, 2), expected());
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"tzl.gl.texture: unable to read file /gltexfile/none_such.png",
                                        "tzl.gl.texture: unable to read file " + truncated}));
}

TEST_F(GuiGlTexFile, TheFileAttributeReadsANewNameOnly)
{
    const std::string path = writePng();
    EXPECT_EQ(tzl_attr_setsym(x, S("file"), S(path.c_str())), 0);
    EXPECT_EQ(cells(3, 2), expected());
    // cells() has brought the pending upload into GL, so the flag is down and a second load would
    // be seen to raise it.
    EXPECT_EQ(x->upload_pending, 0);
    EXPECT_EQ(tzl_attr_setsym(x, S("file"), S(path.c_str())), 0);
    EXPECT_EQ(x->upload_pending, 0);  // the same name reads nothing
}

TEST_F(GuiGlTexFile, ASurfaceUploadsItsArgbCellsWhateverTheTextureHeldBefore)
{
    // A one-plane matrix first: the texture is a luminance texture.
    void *grey = newCharMatrix(3, 2, 1);
    atom a;
    atom_setobj(&a, grey);
    ASSERT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &a), 0);
    // The bind makes the luminance texture in GL, so the surface has to replace real storage and
    // not just a setting.
    tzl_gl_texture_bind(x, nullptr, 0, nullptr);
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    ASSERT_EQ(x->colormode_flags, TZL_GL_LUMINANCE);
    t_jsurface *s = makeSurface();
    EXPECT_EQ(tzl_object_method(x, S("fromsurface"), s), nullptr);
    EXPECT_EQ(x->colormode_flags, TZL_GL_RGBA);
    EXPECT_EQ(x->storage_dirty, 1);
    EXPECT_EQ(cells(3, 2), expected());
    // The same size again only uploads.
    EXPECT_EQ(tzl_gl_texture_fromsurface(x, s), 0);
    // The read in cells() settled the rebuild; with size and colour mode unchanged the storage is
    // kept.
    EXPECT_EQ(x->storage_dirty, 0);
    EXPECT_EQ(x->upload_pending, 1);
    EXPECT_EQ(tzl_gl_texture_fromsurface(x, nullptr), TZL_ERR_INVALID_PTR);
    jgraphics_surface_destroy(s);
    tzl_object_free(grey);
}

}  // namespace
