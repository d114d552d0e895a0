// Video textures: the conversion shaders' texts and colour-space helpers, and frames
// submitted by a stand-in parent (bitmap records of each kind, video-buffer records and
// described textures) converted into the output texture, read back and compared with
// the BT.601 and BT.709 tables. The converted frames are left as pictures.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "console_capture.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "tzl_glvideotex.h"

// Runs small computed frames through a video texture and compares the output with pixels the test
// works out from the same coefficient tables. SetUp registers the shader and frame-buffer-texture
// classes, then makes a Parent and a video texture that points at it. Frames are refused until
// setup_gl has run; after that a frame goes submit, draw, output. Submitting fills the source
// textures of fbotex and picks its source_kind, drawing converts them into the output texture, and
// output reads that back. The VideoShaders tests need no GL context and check the shader texts and
// number helpers by themselves.
extern "C" long tzl_gl_shader_init(void);

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

TEST(VideoShaders, TextsForEachSourceKind)
{
    auto count = [](const char *text, const char *word) {
        long n = 0;
        // Stepping one character past a match keeps strstr from finding the same one forever.
        for (const char *p = text; (p = strstr(p, word)); ++p) ++n;
        return n;
    };
    const char *ten = tzl_gl_video_texture_getglsl(3);
    const char *eight = tzl_gl_video_texture_getglsl(2);
    ASSERT_NE(ten, nullptr);
    ASSERT_NE(eight, nullptr);
    // A ten-bit sample in a 16-bit word reaches 1/64 of the full range, which the factor 64 makes
    // up for. The eight-bit text comes from the same pattern with the factor 1.
    EXPECT_EQ(count(ten, "* 64.0;"), 3);
    EXPECT_EQ(count(eight, "* 1.0;"), 3);
    // No percent sign may be left over, since that would be a placeholder nobody filled in.
    EXPECT_EQ(count(eight, "%"), 0);
    // These compare pointers, not characters: a text has to be built once and handed out again,
    // and both getters have to share it.
    EXPECT_EQ(tzl_gl_video_texture_getglsl(3), ten);
    EXPECT_EQ(tzl_gl_video_texture_getyuv420glsl(2), eight);
    EXPECT_NE(strstr(tzl_gl_video_texture_getglsl(4), "yuv2plane2rgb"), nullptr);
    EXPECT_EQ(tzl_gl_video_texture_getglsl(7), tzl_gl_video_texture_getglsl(4));
    EXPECT_NE(strstr(tzl_gl_video_texture_getglsl(5), "uyvy422_2rgba"), nullptr);
    EXPECT_NE(strstr(tzl_gl_video_texture_getglsl(8), "HAP_ScaledCoCgYToRGBA_vert"), nullptr);
    for (long kind : {0L, 1L, 6L, 9L, -1L}) EXPECT_EQ(tzl_gl_video_texture_getglsl(kind), nullptr) << kind;
}

TEST(VideoShaders, ColourSpaceHelpers)
{
    // Ten bits have 1024 steps out of the 65535 of a 16-bit texture, and 255/256 corrects for the
    // eight-bit scale. The result is about 0.01556.
    EXPECT_DOUBLE_EQ(mp_get_csp_mul(10, 16), 1024.0 / 65535.0 * 255.0 / 256.0);
    float m[9], c[3];
    mp_get_csp_matrix(m, c);
    // The limited-range BT.709 rows agree with the table's columns.
    for (int r = 0; r < 3; ++r) {
        // The matrix is stored row by row and the table column by column, so the indices are
        // swapped. The table's fourth column is the offset that the helper returns separately.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[r * 3 + k], tzl_gl_video_coef_full[k][r], 1e-5) << r << k;
        EXPECT_NEAR(c[r], tzl_gl_video_coef_full[3][r], 1e-5) << r;
    }
}

TEST(VideoShaders, Dxt1FramesAreEightBytesABlock)
{
    // Sides are counted in blocks of four pixels, rounded up: 1920 by 1080 is 480 by 270 blocks,
    // and 5 by 5 is 2 by 2. An empty side gives no bytes.
    EXPECT_EQ(tzl_gl_dxt1_bytes(1920, 1080), 480L * 270 * 8);
    EXPECT_EQ(tzl_gl_dxt1_bytes(5, 5), 2L * 2 * 8);
    EXPECT_EQ(tzl_gl_dxt1_bytes(4, 1), 8L);
    EXPECT_EQ(tzl_gl_dxt1_bytes(0, 8), 0L);
}

// The video object standing in: what the frame-buffer texture asks of its parent.
struct Parent {
    // The object header has to stay first, since instances are handled as objects. The long fields
    // after it are reached through attributes by their offsets.
    object ob;
    long output_texture;
    long automatic;
    long automatic_implicit;
    long setups;
    long closes;
};

t_tzl_class *parent_class()
{
    // Built on the first call and then kept, so the class is registered once however many tests
    // ask for it.
    static t_tzl_class *c = [] {
        // The constructor makes nothing because SetUp allocates instances directly with
        // tzl_object_alloc.
        t_tzl_class *k = tzl_class_new("videotex_test_parent", reinterpret_cast<method>(+[]() -> void * { return nullptr; }),
                                       nullptr, (long)sizeof(Parent), 0L, 0L);
        auto setup = [](Parent *p) -> void * {
            ++p->setups;
            return nullptr;
        };
        auto close = [](Parent *p) -> void * {
            ++p->closes;
            return nullptr;
        };
        // The unary plus turns the lambda into a plain function pointer, which reinterpret_cast
        // needs; a lambda object cannot be cast this way.
        tzl_class_addmethod(k, reinterpret_cast<method>(+setup), "setup_gl", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(+close), "close_gl", (long)TZL_METHOD_PRIVATE, 0L);
        for (const auto &[name, offset] : {std::pair<const char *, long>{"output_texture", offsetof(Parent, output_texture)},
                                           {"automatic", offsetof(Parent, automatic)},
                                           {"automatic_implicit", offsetof(Parent, automatic_implicit)}})
            tzl_gl_add_offset_attr(k, {name, "long", 0, nullptr, nullptr, offset});
        tzl_class_register(k);
        return k;
    }();
    return c;
}

using Rgb = std::array<int, 3>;

// The expected pixel of limited-range YCbCr through a table's columns.
Rgb convert(const float (*coef)[4], int y, int cb, int cr)
{
    Rgb out;
    for (int i = 0; i < 3; ++i) {
        // Samples are scaled to 0 to 1, weighted by the table's columns and moved by its offset.
        // Strong chroma can leave the range, so a result of 1.2 is clamped to 1 and gives 255, as
        // a GL colour buffer would store it.
        const double v = coef[0][i] * y / 255.0 + coef[1][i] * cb / 255.0 + coef[2][i] * cr / 255.0 + coef[3][i];
        out[(size_t)i] = (int)std::lround(std::clamp(v, 0.0, 1.0) * 255);
    }
    return out;
}

struct GuiVideoTexture : ::testing::Test {
    RootContext root;
    Parent *parent = nullptr;
    tzl_gl_video_texture *vt = nullptr;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        // Both classes have to be registered before the video texture is made, because its
        // creation also makes the frame-buffer texture checked below.
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        ASSERT_EQ(tzl_gl_fbo_texture_init(), 0);
        parent = static_cast<Parent *>(tzl_object_alloc(parent_class()));
        vt = static_cast<tzl_gl_video_texture *>(tzl_object_new(S("tzl_gl_video_texture"), parent));
        ASSERT_NE(vt, nullptr);
        ASSERT_NE(vt->fbotex, nullptr);
    }
    void TearDown() override
    {
        // The video texture was made with a pointer to the parent, so it goes first and the parent
        // is still there while it is freed.
        if (vt) tzl_object_free(vt);
        if (parent) tzl_object_free(parent);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // The first draw of the frame-buffer texture in a context sets up its GL objects and tells the
    // parent through "setup_gl". Until then submissions are refused.
    void setup_gl() { tzl_object_method(vt->fbotex, S("ob3d_draw")); }
    // Messages return a pointer-sized value that carries the error code, so it is cast back to a
    // number here.
    long submit(const tzl_video_bitmap &b) { return (long)(intptr_t)tzl_object_method(vt, S("submit_bitmap"), &b); }
    long draw() { return (long)(intptr_t)tzl_object_method(vt, S("draw_texture")); }
    // The output texture's pixels, row 0 first, as RGB.
    std::vector<Rgb> output(long *w = nullptr, long *h = nullptr)
    {
        auto *out = static_cast<tzl_gl_texture *>(vt->fbotex->output);
        const long width = out->width, height = out->height;
        if (w) *w = width;
        if (h) *h = height;
        std::vector<unsigned char> rgba((size_t)(width * height * 4));
        // Binds the output directly and leaves the target unbound afterwards. It reads whatever
        // the last draw left, so draw has to come before it.
        glBindTexture((GLenum)out->gltarget, (GLuint)out->glid);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage((GLenum)out->gltarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture((GLenum)out->gltarget, 0);
        std::vector<Rgb> px;
        for (long i = 0; i < width * height; ++i) px.push_back({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]});
        return px;
    }
    void picture(const std::string &name)
    {
        long w = 0, h = 0;
        const std::vector<Rgb> px = output(&w, &h);
        juce::Image image(juce::Image::ARGB, (int)w, (int)h, true);
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                const Rgb &c = px[(size_t)(y * w + x)];
                // The output's first row is the bottom of the image, while image rows count from
                // the top: with a height of 8, row 0 goes to row 7.
                image.setPixelAt((int)x, (int)(h - 1 - y), juce::Colour((uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2]));
            }
        ruvtest::write_picture(image, name);
    }
};

void expect_near(const Rgb &got, const Rgb &want, int tolerance, const std::string &where)
{
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << where << " channel " << i;
}

// A planar 4:2:0 frame of luma rising along x and y, chroma the same everywhere.
struct Planar {
    long w, h;
    std::vector<unsigned char> y, u, v;
    tzl_video_bitmap b{};
    // The bitmap points into this object's own vectors, so the frame must outlive each use of b,
    // and a copied Planar would still point at the storage of the first. Chroma sizes halve both
    // sides rounding down, so width and height should be even.
    Planar(long width, long height, int cb, int cr, signed char kind = 1) : w(width), h(height)
    {
        y.resize((size_t)(w * h));
        // Luma stays within the limited range of 16 to 235. At column 5, row 3 of a 16 wide frame
        // it is 16 + (62 + 57) % 220 = 135.
        for (long r = 0; r < h; ++r)
            for (long c = 0; c < w; ++c) y[(size_t)(r * w + c)] = (unsigned char)(16 + (c * 200 / w + r * 19) % 220);
        u.assign((size_t)(w / 2 * (h / 2)), (unsigned char)cb);
        v.assign(u.size(), (unsigned char)cr);
        b.width = w;
        b.height = h;
        b.kind = kind;
        b.planes[0] = y.data();
        b.planes[1] = u.data();
        b.planes[2] = v.data();
        b.planebytes[0] = w;
        b.planebytes[1] = b.planebytes[2] = w / 2;
    }
    int luma(long c, long r) const { return y[(size_t)(r * w + c)]; }
};

// A video-buffer record of planes in memory.
tzl_video_buffer buffer(uint32_t format, long w, long h, std::vector<const void *> planes, std::vector<long> strides)
{
    tzl_video_buffer b{};
    b.format = format;
    b.width = w;
    b.height = h;
    b.planecount = (long)planes.size();
    // The pointers are borrowed, so the memory has to outlive the record. Strides needs an entry
    // for each plane; planes past the third are counted in planecount but not copied.
    for (size_t i = 0; i < planes.size() && i < 3; ++i) b.planes[i] = planes[i], b.strides[i] = strides[i];
    return b;
}

}  // namespace

TEST_F(GuiVideoTexture, ThreePlaneFramesConvertWithBt601OrBt709)
{
    setup_gl();
    EXPECT_EQ(parent->setups, 1);
    EXPECT_TRUE(vt->fbotex->glsetup);
    struct Case {
        int cb, cr;
        long hd;
        const char *picture;
    };
    // Neutral chroma comes first, then the same strong chroma through both tables, then chroma
    // leaning the opposite way.
    const Case cases[] = {{128, 128, 0, "video_yuv420_grey.png"}, {90, 200, 0, "video_yuv420_bt601.png"},
                          {90, 200, 1, "video_yuv420_bt709.png"}, {200, 60, 1, nullptr}};
    for (const Case &c : cases) {
        // Packs the case into one number for the failure message: 90, 200 with hd 1 reads 1090200.
        SCOPED_TRACE(c.cb * 1000 + c.cr + c.hd * 1000000);
        tzl_attr_setlong(vt, S("use_hd_cspace"), c.hd);
        Planar frame(16, 8, c.cb, c.cr);
        ASSERT_EQ(submit(frame.b), 0);
        // The same number selects the eight-bit three-plane text in tzl_gl_video_texture_getglsl.
        EXPECT_EQ(vt->fbotex->source_kind, 2);
        ASSERT_EQ(draw(), 0);
        long w = 0, h = 0;
        const std::vector<Rgb> px = output(&w, &h);
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
        const float (*coef)[4] = c.hd ? tzl_gl_video_coef_full : tzl_gl_video_coef_sd;
        // Takes columns 0, 5, 10, 15 of rows 0, 3 and 6. Luma changes along both axes, so a turned
        // or shifted picture fails here.
        for (long r = 0; r < h; r += 3)
            for (long col = 0; col < w; col += 5)
                expect_near(px[(size_t)(r * w + col)], convert(coef, frame.luma(col, r), c.cb, c.cr), 2,
                            std::to_string(col) + "," + std::to_string(r));
        if (c.picture) picture(c.picture);
    }
    // The other table differs visibly for strong chroma.
    EXPECT_GT(std::abs(convert(tzl_gl_video_coef_sd, 100, 90, 200)[0] - convert(tzl_gl_video_coef_full, 100, 90, 200)[0]),
              8);
    // Reading use_hd_cspace yields nothing.
    atom got[2];
    EXPECT_EQ(tzl_attr_getatoms(vt, S("use_hd_cspace"), 2, got), 0);
}

TEST_F(GuiVideoTexture, TwoPlanePackedAndRgbaFrames)
{
    setup_gl();
    // Two planes: luma, then Cb Cr interleaved; converted with the two-plane shader's own
    // BT.709 matrix.
    {
        // The frame supplies the luma plane alone; the chroma planes it made are replaced by one
        // plane of pairs. That plane is 8 pairs wide and 4 rows high, so its rows have 16 bytes,
        // as many as the luma's.
        Planar frame(16, 8, 0, 0, 2);
        std::vector<unsigned char> chroma((size_t)(8 * 4 * 2));
        for (size_t i = 0; i < chroma.size(); i += 2) chroma[i] = 70, chroma[i + 1] = 180;
        frame.b.planes[1] = chroma.data();
        frame.b.planes[2] = nullptr;
        frame.b.planebytes[0] = 16;
        frame.b.planebytes[1] = 16;
        ASSERT_EQ(submit(frame.b), 0);
        EXPECT_EQ(vt->fbotex->source_kind, 4);
        ASSERT_EQ(draw(), 0);
        const std::vector<Rgb> px = output();
        for (long col : {0L, 7L, 15L}) expect_near(px[(size_t)(16 * 2 + col)], convert(tzl_gl_video_coef_full, frame.luma(col, 2), 70, 180), 2, "two planes");
        picture("video_two_planes.png");
    }
    // Packed UYVY: half as many texels, both pixels of a texel drawn.
    {
        const long w = 8, h = 2;
        std::vector<unsigned char> uyvy((size_t)(w * 2 * h));
        for (long i = 0; i < w * h / 2; ++i) {
            // The four bytes of a texel are Cb, first luma, Cr, second luma: chroma is neutral,
            // with luma 60 and 200.
            uyvy[(size_t)i * 4] = 128, uyvy[(size_t)i * 4 + 1] = 60, uyvy[(size_t)i * 4 + 2] = 128,
                              uyvy[(size_t)i * 4 + 3] = 200;
        }
        tzl_video_bitmap b{};
        b.width = w;
        b.height = h;
        b.kind = 3;
        b.data = uyvy.data();
        b.rowbytes = w * 2;
        ASSERT_EQ(submit(b), 0);
        EXPECT_EQ(vt->fbotex->source_kind, 5);
        // A texel holds two pixels, so 8 pixels need 4 texels and the horizontal coordinates are
        // halved.
        EXPECT_FLOAT_EQ(vt->fbotex->hscale, 0.5f);
        GLint texels = 0;
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, vt->fbotex->srctex[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &texels);
        EXPECT_EQ(texels, 4);
        ASSERT_EQ(draw(), 0);
        const std::vector<Rgb> px = output();
        // Grey chroma: Y0 on even pixels, Y1 on odd ones.
        auto grey = [](int y) { return (int)std::lround(std::clamp(y / 255.0 * 1.164 - 0.0628, 0.0, 1.0) * 255); };
        // Even columns expect 60 / 255 * 1.164 - 0.0628, which is 54 of 255, and odd ones give
        // 217. A shader that drew one luma for both pixels of a texel would miss half of the
        // columns.
        for (long col = 0; col < w; ++col) {
            const int want = grey(col % 2 ? 200 : 60);
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[(size_t)col][(size_t)ch], want, 3) << col;
        }
    }
    // RGBA rows longer than the width: the texture is as wide as the rows, the width
    // alone is drawn.
    {
        // A row of 5128 bytes holds 1282 texels of four bytes, two more than the width. The two
        // extra ones stay zero and must not reach the output.
        const long w = 1280, h = 2, rowbytes = 5128;
        std::vector<unsigned char> rgba((size_t)(rowbytes * h), 0);
        for (long r = 0; r < h; ++r)
            for (long c = 0; c < w; ++c) {
                unsigned char *p = &rgba[(size_t)(r * rowbytes + c * 4)];
                p[0] = (unsigned char)(c % 256), p[1] = (unsigned char)(r * 100), p[2] = 33, p[3] = 255;
            }
        tzl_video_bitmap b{};
        b.width = w;
        b.height = h;
        b.kind = 5;
        b.data = rgba.data();
        b.rowbytes = rowbytes;
        ASSERT_EQ(submit(b), 0);
        EXPECT_EQ(vt->fbotex->source_kind, 6);
        // RGBA needs no conversion, so no shader is set and the pixels have to match exactly.
        EXPECT_EQ(vt->fbotex->shader, nullptr);
        GLint texels = 0;
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, vt->fbotex->srctex[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &texels);
        EXPECT_EQ(texels, 1282);
        ASSERT_EQ(draw(), 0);
        long ow = 0;
        const std::vector<Rgb> px = output(&ow);
        EXPECT_EQ(ow, w);
        // Reads row 1, where green is 100. Column 300 expects red 300 % 256 = 44, and column 1279
        // is the last one drawn before the padding.
        for (long c : {0L, 300L, 1279L}) expect_near(px[(size_t)(w + c)], Rgb{(int)(c % 256), 100, 33}, 0, "rgba");
    }
}

TEST_F(GuiVideoTexture, VideoBuffersAndDescribedTextures)
{
    setup_gl();
    // A bi-planar 4:2:0 buffer: its planes go to the cache's GL_RED and GL_RG textures.
    const long w = 8, h = 4;
    // Chroma is 4 pairs by 2 rows, 16 bytes in all, and its rows are as long as the luma's 8
    // bytes.
    std::vector<unsigned char> luma((size_t)(w * h), 120), chroma((size_t)(w * h / 2));
    for (size_t i = 0; i < chroma.size(); i += 2) chroma[i] = 100, chroma[i + 1] = 160;
    tzl_video_buffer b = buffer(TZL_VIDEO_FORMAT('4', '2', '0', 'v'), w, h, {luma.data(), chroma.data()}, {w, w});
    ASSERT_EQ((long)(intptr_t)tzl_object_method(vt, S("submit_cvbuffer"), &b), 0);
    EXPECT_EQ(vt->fbotex->source_kind, 7);
    ASSERT_EQ(draw(), 0);
    std::vector<Rgb> px = output();
    // The two-plane drawing turns the rows: the picture is uniform here, so any pixel.
    expect_near(px[5], convert(tzl_gl_video_coef_full, 120, 100, 160), 2, "420v");
    // A BGRA buffer becomes one texture of the cache, drawn as it is.
    std::vector<unsigned char> bgra((size_t)(w * h * 4));
    for (size_t i = 0; i < bgra.size(); i += 4) bgra[i] = 10, bgra[i + 1] = 20, bgra[i + 2] = 230, bgra[i + 3] = 255;
    tzl_video_buffer q = buffer(TZL_VIDEO_FORMAT('B', 'G', 'R', 'A'), w, h, {bgra.data()}, {w * 4});
    ASSERT_EQ((long)(intptr_t)tzl_object_method(vt, S("submit_cvbuffer"), &q), 0);
    EXPECT_EQ(vt->fbotex->source_kind, 0);
    ASSERT_EQ(draw(), 0);
    px = output();
    // The bytes are stored blue, green, red, so 10, 20, 230 has to come out as red 230, green 20,
    // blue 10. A swapped order would show, as the tolerance is 0.
    expect_near(px[3], Rgb{230, 20, 10}, 0, "bgra");
    // Any other format is refused with the cache's message and the texture's.
    {
        ConsoleCapture console;
        // The record is the one accepted before with nothing but its format changed, so the format
        // alone causes the refusal.
        q.format = TZL_VIDEO_FORMAT('y', 'u', 'v', 's');
        EXPECT_EQ((long)(intptr_t)tzl_object_method(vt, S("submit_cvbuffer"), &q), TZL_ERR_SUPPRESS_OUTPUT);
        EXPECT_EQ(console.texts(1), (std::vector<std::string>{
                                        "Unable to create GL Texture from PixelBuffer - incompatible pixel format",
                                        "error retrieving OpenGL texture"}));
    }
    // A registered texture as the source.
    auto *out = static_cast<tzl_gl_texture *>(vt->fbotex->output);
    symbol *name = tzl_attr_getsym(vt, S("texture_name"));
    EXPECT_EQ(tzl_object_findregistered(name), out);
    EXPECT_EQ(tzl_gl_fbo_texture_setsourcetexture(vt->fbotex, S("videotex_no_such_texture")), TZL_ERR_GENERIC);
    // Described: eight atoms, a DXT5 CoCgY kind gets its shader; fewer clear the kind.
    atom info[8];
    // Describes the video texture's own output as if it were a source: its GL name is the fifth
    // value, its target the sixth and the kind the last. Kind 'f' leads to source kind 8, as it
    // does for a bitmap. Nothing is drawn from it, so its real contents do not matter.
    const long values[8] = {4, 4, 4, 4, (long)out->glid, GL_TEXTURE_2D, 0, 'f'};
    for (int i = 0; i < 8; ++i) atom_setlong(info + i, values[i]);
    tzl_object_method(vt, S("submit_texinfo"), 8L, info);
    EXPECT_EQ(vt->fbotex->source_kind, 8);
    EXPECT_NE(vt->fbotex->shader, nullptr);
    EXPECT_EQ(vt->newframe, 1);
    // The same atoms with a smaller count: the incomplete description must also drop the shader
    // left by the complete one.
    tzl_object_method(vt, S("submit_texinfo"), 6L, info);
    EXPECT_EQ(vt->fbotex->shader, nullptr);
    EXPECT_EQ(vt->fbotex->bitmap_kind, 0);
}

TEST_F(GuiVideoTexture, BadFramesAndMissingGlDrawNothing)
{
    // Before GL is set up: submissions are refused, the third frameless draw warns once.
    Planar frame(16, 8, 128, 128);
    EXPECT_EQ(submit(frame.b), TZL_ERR_SUPPRESS_OUTPUT);
    {
        ConsoleCapture console;
        // Five draws go past the third, so the single message shows that later draws without a
        // context stay quiet.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(draw(), TZL_ERR_SUPPRESS_OUTPUT);
        EXPECT_EQ(console.texts(2), std::vector<std::string>{"output_texture requires a valid OpenGL context"});
    }
    // Switching the output on starts the count again.
    atom on;
    atom_setlong(&on, 1);
    tzl_object_method_typed(vt, S("output_texture"), 1, &on, nullptr);
    EXPECT_EQ(vt->missing_context, 0);
    setup_gl();
    // Null planes, zero sizes, short rows: nothing drawn, no crash.
    std::vector<tzl_video_bitmap> bad;
    // The copies share the plane pointers of frame, which stays alive for the whole test. Each
    // then gets one defect of its own, so one missing check is enough to fail the loop.
    for (int i = 0; i < 5; ++i) bad.push_back(frame.b);
    bad[0].planes[1] = nullptr;
    bad[1].width = 0;
    bad[2].height = -4;
    // A row of 3 bytes cannot hold 16 luma samples; accepting it would read rows that overlap.
    bad[3].planebytes[0] = 3;
    bad[4].kind = 5;  // RGBA without packed data
    for (const tzl_video_bitmap &b : bad) EXPECT_EQ(submit(b), TZL_ERR_SUPPRESS_OUTPUT);
    // A refused frame must not count as new, which is why the draw after it succeeds without
    // converting anything.
    EXPECT_EQ(vt->newframe, 0);
    EXPECT_EQ(draw(), 0);  // GL is there: nothing to convert
    // A null bitmap clears the source.
    EXPECT_EQ((long)(intptr_t)tzl_object_method(vt, S("submit_bitmap"), nullptr), 0);
    EXPECT_EQ(vt->fbotex->srctex[0], 0u);
    // Closing the destination gives back the GL objects and tells the parent.
    tzl_object_method(vt->fbotex, S("dest_closing"));
    EXPECT_EQ(parent->closes, 1);
    EXPECT_FALSE(vt->fbotex->glsetup);
    // After closing, the state is as before the set-up: submissions are refused until GL has been
    // set up again.
    EXPECT_EQ(submit(frame.b), TZL_ERR_SUPPRESS_OUTPUT);
}

TEST_F(GuiVideoTexture, AutomaticIsImplicitUntilSetFromOutside)
{
    tzl_object_method(vt, S("implicit_automatic"), 1L);
    EXPECT_EQ(vt->automatic, 1);
    EXPECT_EQ(vt->automatic_implicit, 1);
    atom off;
    atom_setlong(&off, 0);
    // Setting the value from outside clears the implicit flag, and from then on the implicit
    // message is ignored: automatic stays 0 although 1 is asked for below.
    tzl_object_method_typed(vt, S("automatic"), 1, &off, nullptr);
    EXPECT_EQ(vt->automatic_implicit, 0);
    tzl_object_method(vt, S("implicit_automatic"), 1L);
    EXPECT_EQ(vt->automatic, 0);
    // The output texture's implicit setting reaches the parent until set from outside.
    tzl_object_method(vt, S("implicit_output_texture"), 1L);
    EXPECT_EQ(parent->output_texture, 1);
    // The outside setting wins in the same way for the output texture. The parent still reads 1
    // from the first implicit message while the video texture itself reads 0.
    tzl_object_method_typed(vt, S("output_texture"), 1, &off, nullptr);
    tzl_object_method(vt, S("implicit_output_texture"), 1L);
    EXPECT_EQ(parent->output_texture, 1);
    EXPECT_EQ(vt->output_texture, 0);
    EXPECT_EQ(tzl_attr_getlong(vt->fbotex, S("ownsoutput")), 0);
    // Attributes passed through to the frame-buffer texture.
    const long dim[2] = {4, 6};
    tzl_attr_setlong_array(vt, S("vidtexdim"), 2, dim);
    EXPECT_EQ(vt->fbotex->dim[0], 4);
    EXPECT_EQ(vt->fbotex->dim[1], 6);
    long back[2] = {0, 0};
    EXPECT_EQ(tzl_attr_getlong_array(vt, S("vidtexdim"), 2, back), 2);
    EXPECT_EQ(back[1], 6);
    tzl_attr_setlong(vt, S("srctexflipped"), 1);
    EXPECT_EQ(vt->fbotex->srctexflipped, 1);
    tzl_attr_setlong(vt, S("parentglready"), 1);
    EXPECT_EQ(vt->fbotex->parentglready, 1);
    tzl_attr_setsym(vt, S("texture_name"), S("videotex_named_output"));
    // Setting the name has to register the output texture under it, since other objects find the
    // texture by that name.
    EXPECT_EQ(tzl_object_findregistered(S("videotex_named_output")), vt->fbotex->output);
    EXPECT_EQ(tzl_attr_getsym(vt, S("texture_name")), S("videotex_named_output"));
    EXPECT_EQ(tzl_object_classname(tzl_object_method(vt->fbotex, S("getparenttzlob"))), S("videotex_test_parent"));
}

TEST_F(GuiVideoTexture, Dxt1FramesReadTheirBlocks)
{
    setup_gl();
    // Decoding S3TC is optional in GL, so without the extension the test is skipped instead of
    // failing on the driver.
    if (!root.ctx->extensions || !strstr(root.ctx->extensions, "GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "no S3TC decompression in this GL";
    // 5 x 5 pixels: four blocks of one colour each (colour 0 pure red, every index 0).
    const long w = 5, h = 5;
    std::vector<unsigned char> blocks((size_t)tzl_gl_dxt1_bytes(w, h));
    ASSERT_EQ(blocks.size(), 32u);
    for (size_t i = 0; i < blocks.size(); i += 8) {
        // The colour is stored low byte first: 0xF800 has its five red bits set and no others. The
        // second colour and the index bytes stay 0, so all pixels of a block take the first
        // colour.
        blocks[i] = 0x00, blocks[i + 1] = 0xF8;  // 565 red
        blocks[i + 2] = 0x00, blocks[i + 3] = 0x00;
    }
    tzl_video_bitmap b{};
    b.width = w;
    b.height = h;
    b.kind = 'd';
    b.data = blocks.data();
    // No row length is given for a compressed frame; its size follows from width, height and the
    // block size.
    ASSERT_EQ(submit(b), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ASSERT_EQ(draw(), 0);
    const std::vector<Rgb> px = output();
    ASSERT_EQ(px.size(), 25u);
    expect_near(px[0], Rgb{255, 0, 0}, 1, "first block");
    // Pixel 24 is (4, 4), in the last block, of which a single pixel is used. Rounding the block
    // count down would lose it.
    expect_near(px[24], Rgb{255, 0, 0}, 1, "last block");
}

TEST_F(GuiVideoTexture, A1080pFrameHasAFullLumaAndQuarterChromaPlanes)
{
    setup_gl();
    Planar frame(1920, 1080, 100, 150);
    ASSERT_EQ(submit(frame.b), 0);
    const long sizes[3][2] = {{1920, 1080}, {960, 540}, {960, 540}};
    for (int i = 0; i < 3; ++i) {
        GLint w = 0, h = 0, format = 0;
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, vt->fbotex->srctex[i]);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(w, sizes[i][0]) << i;
        EXPECT_EQ(h, sizes[i][1]) << i;
        // A driver may report the unsized format it was given or the sized one it chose, so both
        // pass.
        EXPECT_TRUE(format == GL_RED || format == GL_R8) << std::hex << format;
    }
    // The same frame again keeps the textures.
    const std::array<uint32_t, 3> names = {vt->fbotex->srctex[0], vt->fbotex->srctex[1], vt->fbotex->srctex[2]};
    ASSERT_EQ(submit(frame.b), 0);
    EXPECT_EQ(names, (std::array<uint32_t, 3>{vt->fbotex->srctex[0], vt->fbotex->srctex[1], vt->fbotex->srctex[2]}));
    ASSERT_EQ(draw(), 0);
    long w = 0, h = 0;
    const std::vector<Rgb> px = output(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // A large frame does not switch tables by itself: use_hd_cspace was not set here, so the
    // BT.601 columns apply. Luma at column 1000, row 700 is 16 + (104 + 13300) % 220 = 220.
    expect_near(px[(size_t)(700 * 1920 + 1000)], convert(tzl_gl_video_coef_sd, frame.luma(1000, 700), 100, 150), 2, "1080p");
}

TEST_F(GuiVideoTexture, SixteenBitPlanesAndDxt5Frames)
{
    setup_gl();
    // Ten-bit samples in 16-bit words: 4:2:2 (kind 6) and 4:4:4 (kind 7).
    for (signed char kind : {6, 7}) {
        SCOPED_TRACE((int)kind);
        // 4:2:2 halves the chroma width but keeps its height, while 4:4:4 halves neither; so the
        // chroma planes have h rows in both rounds.
        const long w = 16, h = 8, cw = kind == 6 ? w / 2 : w;
        std::vector<uint16_t> y((size_t)(w * h)), u((size_t)(cw * h), 300), v((size_t)(cw * h), 800);
        // Stays in the ten-bit limited range, 64 to 939. Sample 17 is 64 + 629 = 693.
        for (size_t i = 0; i < y.size(); ++i) y[i] = (uint16_t)(64 + (i * 37) % 876);
        tzl_video_bitmap b{};
        b.width = w;
        b.height = h;
        b.kind = kind;
        b.planes[0] = y.data();
        b.planes[1] = u.data();
        b.planes[2] = v.data();
        // Row lengths are in bytes and a sample takes two, so they are twice the sample count.
        b.planebytes[0] = w * 2;
        b.planebytes[1] = b.planebytes[2] = cw * 2;
        ASSERT_EQ(submit(b), 0);
        EXPECT_EQ(vt->fbotex->source_kind, 3);
        ASSERT_EQ(draw(), 0);
        const std::vector<Rgb> px = output();
        // The indices fall in rows 0, 1, 4 and 7 at columns 0, 1, 6 and 15, so the first and last
        // pixels are both included.
        for (long i : {0L, 17L, 70L, 127L}) {
            const float (*c)[4] = tzl_gl_video_coef_sd;
            // Follows the shader's scale: a 16-bit texture gives the sample divided by 65535, then
            // times 64. Sample 693 becomes about 0.677.
            const double yy = y[(size_t)i] * 64.0 / 65535, cb = 300 * 64.0 / 65535, cr = 800 * 64.0 / 65535;
            Rgb want;
            for (int k = 0; k < 3; ++k)
                want[(size_t)k] = (int)std::lround(std::clamp(c[0][k] * yy + c[1][k] * cb + c[2][k] * cr + c[3][k], 0.0, 1.0) * 255);
            expect_near(px[(size_t)i], want, 2, "pixel " + std::to_string(i));
        }
    }
    // A DXT5 frame of scaled CoCgY takes its shader; another DXT5 kind has none.
    if (root.ctx->extensions && strstr(root.ctx->extensions, "GL_EXT_texture_compression_s3tc")) {
        // An 8 by 8 frame is four blocks of 16 bytes. They are all zero because the test checks
        // which shader is chosen, not the decoded colours.
        std::vector<unsigned char> blocks(16 * 4, 0);
        tzl_video_bitmap b{};
        b.width = 8;
        b.height = 8;
        b.kind = 'f';
        b.data = blocks.data();
        ASSERT_EQ(submit(b), 0);
        EXPECT_EQ(vt->fbotex->source_kind, 8);
        EXPECT_NE(vt->fbotex->shader, nullptr);
        EXPECT_EQ(draw(), 0);
        // The same frame under the other kind is accepted too, but must drop the shader that the
        // first submission left in place.
        b.kind = 'e';
        ASSERT_EQ(submit(b), 0);
        EXPECT_EQ(vt->fbotex->shader, nullptr);
    }
}

TEST_F(GuiVideoTexture, ItsParentIsAVideoClientOfTheSceneItDrawsIn)
{
    tzl_attr_setsym(vt, S("drawto"), S("videotex_scene"));
    EXPECT_EQ(tzl_attr_getsym(vt, S("drawto")), S("videotex_scene"));
    // This lookup does not create a scene, so finding one shows that setting "drawto" did.
    ASSERT_NE(tzl_gl_scenegraph_getscenegraph_if_exists(S("videotex_scene")), nullptr);
    // Joining the scene's clients made the parent automatic, implicitly.
    EXPECT_EQ(parent->automatic_implicit, 1);
    // The output texture went along.
    EXPECT_EQ(tzl_attr_getsym(vt->fbotex->output, S("drawto")), S("videotex_scene"));
}
