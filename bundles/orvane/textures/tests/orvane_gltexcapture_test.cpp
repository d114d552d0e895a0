// Captures through the readback object: the targets of one capture and their own
// clearing, power-of-two capture sizes, the pbuffer methods of the readback preference, the
// supersampling twin, the pbuffer a framebuffer preference falls back to without
// framebuffer objects, copies of one texture into another, framebuffers GL finds
// incomplete, captures read back upright in a, r, g, b order whatever pack state GL was
// left in, and each vector width of the turn that puts read rows in place. Captured
// images are left as pictures.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "tzl_gltexcommon.h"

// The readback preference, which the bundle's entry holds; the tests set it.
extern "C" symbol *_tzl_glreadback;

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

using Cell = std::array<int, 4>;  // alpha, red, green, blue

tzl_gl_texture *newTexture()
{
    return static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("ctx")));
}

void setDim(tzl_gl_texture *t, long w, long h)
{
    const long dims[2] = {w, h};
    tzl_attr_setlong_array(t, S("dim"), 2, dims);
}

// The texture read back into a matrix of its size.
struct ReadBack {
    void *matrix;
    t_tzl_matrix_info info{};
    unsigned char *data = nullptr;
    ReadBack(tzl_gl_texture *t, long w, long h) : matrix(newCharMatrix(w, h))
    {
        atom a;
        atom_setobj(&a, matrix);
        EXPECT_EQ(tzl_gl_texture_tomatrix(t, nullptr, 1, &a), 0);
        data = matrixData(matrix, &info);
    }
    ~ReadBack() { tzl_object_free(matrix); }
    ReadBack(const ReadBack &) = delete;
    ReadBack &operator=(const ReadBack &) = delete;
    Cell at(long x, long y) const
    {
        const unsigned char *c = data + y * info.dimstride[1] + x * info.dimstride[0];
        return {c[0], c[1], c[2], c[3]};
    }
    void picture(const char *name) const
    {
        juce::Image image(juce::Image::ARGB, static_cast<int>(info.dim[0]), static_cast<int>(info.dim[1]),
                          true);
        for (int y = 0; y < info.dim[1]; ++y)
            for (int x = 0; x < info.dim[0]; ++x) {
                const Cell c = at(x, y);
                image.setPixelAt(
                    x, y,
                    juce::Colour(static_cast<juce::uint8>(c[1]), static_cast<juce::uint8>(c[2]),
                                 static_cast<juce::uint8>(c[3]), static_cast<juce::uint8>(c[0])));
            }
        ruvtest::write_picture(image, name);
    }
};

// A red rectangle over the left half of the view (x from -1 to 0), in a plain view.
void drawLeftHalfRed()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(0, -1);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

constexpr Cell kRed{255, 255, 0, 0}, kErase{255, 51, 51, 51}, kClear{0, 0, 0, 0};

struct GuiGlTexCapture : ::testing::Test {
    RootContext root;
    std::vector<tzl_gl_texture *> textures;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        _tzl_glreadback = S("fbo");
    }
    void TearDown() override
    {
        for (auto *t : textures) tzl_object_free(t);
        _tzl_glreadback = nullptr;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    tzl_gl_texture *make(long w, long h)
    {
        tzl_gl_texture *t = newTexture();
        EXPECT_NE(t, nullptr);
        setDim(t, w, h);
        textures.push_back(t);
        return t;
    }
    long begin(tzl_gl_texture *t, const std::vector<tzl_gl_texture *> &more = {})
    {
        std::vector<atom> args(more.size());
        for (size_t i = 0; i < more.size(); ++i) atom_setobj(&args[i], more[i]);
        return tzl_gl_texture_begin_capture(t, nullptr, static_cast<long>(args.size()), args.data());
    }
};

TEST_F(GuiGlTexCapture, EachTargetClearsOnlyWhenItsOwnTextureAutoclears)
{
    tzl_gl_texture *first = make(16, 16), *second = make(16, 16), *third = make(16, 16);
    ConsoleCapture console;
    ASSERT_EQ(begin(first, {second, third}), 0);
    drawLeftHalfRed();
    ASSERT_EQ(tzl_gl_texture_end_capture(first), 0);
    // The second capture draws nothing: the third target keeps what it held.
    tzl_attr_setlong(third, S("autoclear"), 0);
    ASSERT_EQ(begin(first, {second, third}), 0);
    for (int i = 0; i < 3; ++i) {
        GLint buffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER0_ARB + i, &buffer);
        EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0_EXT + i) << i;
    }
    ASSERT_EQ(tzl_gl_texture_end_capture(first), 0);
    ReadBack a(first, 16, 16), b(second, 16, 16), c(third, 16, 16);
    EXPECT_EQ(a.at(3, 8), kErase);
    EXPECT_EQ(b.at(3, 8), kClear);
    EXPECT_EQ(c.at(3, 8), kRed);
    EXPECT_EQ(c.at(12, 8), kClear);
    EXPECT_TRUE(console.texts().empty());

    // One target again after several: the first texture's framebuffer is made anew.
    ASSERT_EQ(begin(first), 0);
    drawLeftHalfRed();
    ASSERT_EQ(tzl_gl_texture_end_capture(first), 0);
    EXPECT_EQ(tzl_gl_readback_fbo(first->readback)->target_count, 1);
    ReadBack again(first, 16, 16);
    EXPECT_EQ(again.at(3, 8), kRed);
    EXPECT_EQ(again.at(12, 8), kErase);
}

TEST_F(GuiGlTexCapture, TargetsBeyondWhatTheFramebufferTakesAreLeftOut)
{
    tzl_gl_texture *first = make(8, 8);
    std::vector<tzl_gl_texture *> more;
    for (int i = 0; i < 16; ++i) more.push_back(make(8, 8));
    GLint attachments = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &attachments);
    const long joined = std::min<long>(attachments, 16) - 1;
    ASSERT_EQ(begin(first, more), 0);
    ASSERT_EQ(tzl_gl_texture_end_capture(first), 0);
    for (long i = 0; i < 16; ++i) EXPECT_EQ(more[i]->capturing > 0, i < joined) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiGlTexCapture, WithoutRectanglesTheCaptureIsASquareOfPowersOfTwo)
{
    tzl_gl_texture *t = make(640, 480);
    tzl_attr_setlong(t, S("rectangle"), 0);
    ASSERT_EQ(begin(t), 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
    EXPECT_EQ(t->gltarget, GL_TEXTURE_2D);
    EXPECT_EQ(t->width, 1024);
    EXPECT_EQ(t->height, 1024);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 1024);
}

TEST_F(GuiGlTexCapture, PbufferMethodsCaptureIntoTheFirstTextureOnly)
{
    for (const char *pref : {"rtt", "ctt"}) {
        SCOPED_TRACE(pref);
        _tzl_glreadback = S(pref);
        tzl_gl_texture *t = make(16, 8), *other = make(16, 8);
        ConsoleCapture console;
        ASSERT_EQ(begin(t, {other}), 0);
        EXPECT_EQ(tzl_gl_readback_method(t->readback), pref == std::string("rtt") ? 2 : 3);
        drawLeftHalfRed();
        ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
        EXPECT_EQ(t->capturing, 2);
        EXPECT_EQ(other->capturing, 0);
        EXPECT_EQ(other->readback, nullptr);
        ReadBack r(t, 16, 8);
        EXPECT_EQ(r.at(2, 4), kRed);
        EXPECT_EQ(r.at(13, 4), kErase);
        EXPECT_TRUE(console.texts(1).empty());
        // The method is read at every begin.
        _tzl_glreadback = S("fbo");
        ASSERT_EQ(begin(t), 0);
        ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
        EXPECT_EQ(tzl_gl_readback_method(t->readback), 1);
    }
}

TEST_F(GuiGlTexCapture, WithoutFramebufferObjectsTheFboPreferenceCapturesThroughAPbuffer)
{
    tzl_gl_support noFbo = *root.ctx->support;
    noFbo.fbo = 0;
    tzl_gl_support *own = root.ctx->support;
    root.ctx->support = &noFbo;
    tzl_gl_texture *t = make(16, 8);
    // A texture of the drawing, enabled and bound before the capture, is so after it.
    GLuint before = 0;
    glGenTextures(1, &before);
    glBindTexture(GL_TEXTURE_2D, before);
    glEnable(GL_TEXTURE_2D);
    ConsoleCapture console;
    ASSERT_EQ(begin(t), 0);
    EXPECT_EQ(tzl_gl_readback_method(t->readback), 2);
    drawLeftHalfRed();
    ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl.gl.readback: error initializing framebuffer: "
                                                         "framebuffer objects not supported!"});
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(before));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &before);
    ReadBack r(t, 16, 8);
    EXPECT_EQ(r.at(2, 4), kRed);
    EXPECT_EQ(r.at(13, 4), kErase);
    root.ctx->support = own;
}

TEST_F(GuiGlTexCapture, SupersampledCaptureDrawsIntoATwinOfTwiceTheSize)
{
    tzl_gl_texture *t = make(32, 32);
    t->fsaa = 1;
    ConsoleCapture console;
    ASSERT_EQ(begin(t), 0);
    auto *twin = static_cast<tzl_gl_texture *>(t->fsaa_texture);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->capturing, 3);
    EXPECT_EQ(t->capturing, 1);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    drawLeftHalfRed();
    ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
    EXPECT_EQ(twin->width, 64);
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->fsaa, 1);
    ReadBack r(t, 32, 32);
    r.picture("gl_texture_capture_fsaa.png");
    EXPECT_EQ(r.at(4, 16), kRed);
    EXPECT_EQ(r.at(28, 16), kErase);
    EXPECT_TRUE(console.texts().empty());
}

TEST_F(GuiGlTexCapture, ATextureIsCopiedIntoAnotherOfTheSameContext)
{
    tzl_gl_texture *source = make(4, 4), *copy = make(1, 1);
    NamedMatrix picture("gltexcap_picture", 4, 4);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 4; ++x) {
            const unsigned char c[4] = {255, static_cast<unsigned char>(x < 2 ? 255 : 0), 0,
                                        static_cast<unsigned char>(y < 2 ? 255 : 0)};
            std::memcpy(picture.cell(x, y), c, 4);
        }
    atom m;
    atom_setsym(&m, picture.name);
    ASSERT_EQ(tzl_gl_texture_tzl_matrix(source, nullptr, 1, &m), 0);
    tzl_attr_setsym(source, S("filter"), S("nearest"));
    ASSERT_NE(tzl_object_register(source, S("gltexcap_source")), nullptr);
    atom name;
    atom_setsym(&name, S("gltexcap_source"));
    ConsoleCapture console;
    ASSERT_EQ(tzl_gl_texture_copy(copy, nullptr, 1, &name), 0);
    EXPECT_EQ(copy->width, 4);  // with adapt the copy takes the source's size
    ReadBack r(copy, 4, 4);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 4; ++x) {
            const unsigned char *want = picture.cell(x, y);
            EXPECT_EQ(r.at(x, y), (Cell{want[0], want[1], want[2], want[3]})) << x << "," << y;
        }
    EXPECT_TRUE(console.texts().empty());

    // Itself, no source, another context: nothing, or the refusal.
    atom self;
    atom_setsym(&self, S("gltexcap_source"));
    EXPECT_EQ(tzl_gl_texture_copy(source, nullptr, 1, &self), 0);
    atom none;
    atom_setsym(&none, S("gltexcap_nobody"));
    EXPECT_EQ(tzl_gl_texture_copy(copy, nullptr, 1, &none), TZL_ERR_GENERIC);
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"tzl.gl.texture: couldn't get source texture object for copy!"});
    auto *elsewhere = static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("another")));
    textures.push_back(elsewhere);
    const long images = tzl_gl_texture_counters.image;
    EXPECT_EQ(tzl_gl_texture_copy(elsewhere, nullptr, 1, &name), 0);
    EXPECT_EQ(tzl_gl_texture_counters.image, images);
    EXPECT_EQ(elsewhere->capturing, 0);
    tzl_object_unregister(source);
}

TEST_F(GuiGlTexCapture, AnIncompleteFramebufferIsReportedAsAFailure)
{
    // A depth texture cannot take colour: the capture says so instead of drawing nowhere.
    tzl_gl_texture *t = make(8, 8);
    tzl_attr_setsym(t, S("colormode"), S("depth"));
    tzl_attr_setsym(t, S("type"), S("long"));
    ASSERT_EQ(tzl_gl_texture_bind(t, nullptr, 0, nullptr), 0);
    tzl_gl_texture_unbind(t, nullptr, 0, nullptr);
    EXPECT_EQ(t->glformat, GL_DEPTH_COMPONENT);
    GLint framebuffer = -1;
    ConsoleCapture console;
    EXPECT_EQ(begin(t), TZL_ERR_GENERIC);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"tzl.gl.fbo: framebuffer incomplete, attachment incomplete!",
                                        "tzl.gl.fbo: error initializing capture"}));
    // A colour texture captures again.
    tzl_attr_setsym(t, S("colormode"), S("argb"));
    tzl_attr_setsym(t, S("type"), S("char"));
    ASSERT_EQ(tzl_gl_texture_bind(t, nullptr, 0, nullptr), 0);
    tzl_gl_texture_unbind(t, nullptr, 0, nullptr);
    console.clear();
    ASSERT_EQ(begin(t), 0);
    drawLeftHalfRed();
    ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);
    ReadBack r(t, 8, 8);
    EXPECT_EQ(r.at(1, 4), kRed);
    EXPECT_TRUE(console.texts().empty());
}

}  // namespace

// Four quarters of distinct colours, every plane of each a value of its own, split off
// centre (GL's rows from the bottom; the width more than a vector of cells, the height
// odd): each cell read back must be its quarter's, row 0 the picture's top, with every
// pack setting, a bound pixel buffer and a last-row-first read among them, left as it
// was; for a capture read in one band and for one read in several, the last short and
// the split inside a band.
TEST_F(GuiGlTexCapture, CapturesReadBackUprightInArgbOrderWhateverThePackState)
{
    // a, r, g, b of the quarters: bottom left, bottom right, top left, top right.
    constexpr Cell kQuarter[4] = {{0x44, 0x11, 0x22, 0x33},
                                  {0x88, 0x55, 0x66, 0x77},
                                  {0xcc, 0x99, 0xaa, 0xbb},
                                  {0xf0, 0xdd, 0xee, 0x0f}};
    const struct Shape {
        long w, h, splitX, splitY, bands;
        const char *picture;
    } shapes[] = {{37, 23, 17, 9, 1, "gltexcap_quarters.png"}, {301, 517, 131, 250, 3, "gltexcap_quarters_bands.png"}};
    // Pack state another reader left behind, a pixel buffer bound among it.
    struct PackSetting {
        GLenum name;
        GLint value;
    } const left[] = {{GL_PACK_ALIGNMENT, 8},
                      {GL_PACK_ROW_LENGTH, 5},
                      {GL_PACK_SKIP_ROWS, 1},
                      {GL_PACK_SKIP_PIXELS, 2},
                      {GL_PACK_SWAP_BYTES, GL_TRUE},
                      {GL_PACK_INVERT_MESA, GL_TRUE}};
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.picture);
        const long band = tzl_gl_readback_band_rows(shape.w * 4);
        ASSERT_EQ((shape.h + band - 1) / band, shape.bands);
        const auto expected = [&](long x, long row) {
            const long glRow = shape.h - 1 - row;
            return kQuarter[(glRow >= shape.splitY ? 2 : 0) + (x >= shape.splitX ? 1 : 0)];
        };
        tzl_gl_texture *t = make(shape.w, shape.h);
        ASSERT_EQ(begin(t), 0);
        glEnable(GL_SCISSOR_TEST);
        for (int q = 0; q < 4; ++q) {
            const long x0 = q % 2 ? shape.splitX : 0, y0 = q / 2 ? shape.splitY : 0;
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0),
                      static_cast<GLsizei>(q % 2 ? shape.w - x0 : shape.splitX),
                      static_cast<GLsizei>(q / 2 ? shape.h - y0 : shape.splitY));
            const Cell &c = kQuarter[q];
            glClearColor(c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f, c[0] / 255.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        ASSERT_EQ(tzl_gl_texture_end_capture(t), 0);

        for (const PackSetting &p : left) glPixelStorei(p.name, p.value);
        GLuint buffer = 0;
        gl()->GenBuffersARB(1, &buffer);
        gl()->BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, buffer);
        gl()->BufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, 64, nullptr, GL_STREAM_READ);
        {
            ReadBack r(t, shape.w, shape.h);
            long wrong = 0;
            for (long y = 0; y < shape.h; ++y)
                for (long x = 0; x < shape.w; ++x) {
                    if (r.at(x, y) == expected(x, y)) continue;
                    if (++wrong <= 4) ADD_FAILURE() << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
            r.picture(shape.picture);
        }
        for (const PackSetting &p : left) {
            GLint now = -1;
            glGetIntegerv(p.name, &now);
            EXPECT_EQ(now, p.value) << std::hex << p.name;
        }
        GLint bound = -1;
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING_ARB, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(buffer));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        gl()->BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
        gl()->DeleteBuffersARB(1, &buffer);
        for (GLenum name :
             {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES, GL_PACK_INVERT_MESA})
            glPixelStorei(name, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
}

// Each width of the turn that puts read rows in place: two rows of r, g, b, a cells
// exchange places as a, r, g, b, one row turns in place, and nothing past the cells
// changes, for counts below, at and between the vector widths.
TEST(GlReadbackRowsTurn, EveryWidthTurnsCellsAndExchangesRows)
{
    const auto argb = [](const std::vector<unsigned char> &rgba, long cell) {
        const unsigned char *c = rgba.data() + cell * 4;
        return Cell{c[3], c[0], c[1], c[2]};
    };
    const auto cellAt = [](const std::vector<unsigned char> &row, long cell) {
        const unsigned char *c = row.data() + cell * 4;
        return Cell{c[0], c[1], c[2], c[3]};
    };
    EXPECT_NE(tzl_gl_readback_rows_turn(0), nullptr);
    EXPECT_NE(tzl_gl_readback_rows_turn(4), nullptr);
    EXPECT_EQ(tzl_gl_readback_rows_turn(3), nullptr);
    for (const long width : {1L, 4L, 8L, 16L, 0L}) {
        const tzl_gl_rows_turn turn = tzl_gl_readback_rows_turn(width);
        if (!turn) continue;  // wider than this processor's vectors
        for (const long cells : {0L, 1L, 3L, 17L, 37L, 64L}) {
            SCOPED_TRACE(std::to_string(width) + " at a time, " + std::to_string(cells) + " cells");
            const long bytes = (cells + 2) * 4;
            std::vector<unsigned char> top(bytes), bottom(bytes);
            for (long i = 0; i < bytes; ++i) {
                top[i] = static_cast<unsigned char>(i * 7 + 1);
                bottom[i] = static_cast<unsigned char>(255 - i * 3);
            }
            auto a = top, b = bottom, same = top;
            turn(reinterpret_cast<char *>(a.data()), reinterpret_cast<char *>(b.data()), cells);
            turn(reinterpret_cast<char *>(same.data()), reinterpret_cast<char *>(same.data()), cells);
            for (long c = 0; c < cells; ++c) {
                EXPECT_EQ(cellAt(a, c), argb(bottom, c)) << c;
                EXPECT_EQ(cellAt(b, c), argb(top, c)) << c;
                EXPECT_EQ(cellAt(same, c), argb(top, c)) << c;
            }
            EXPECT_TRUE(std::equal(a.begin() + cells * 4, a.end(), top.begin() + cells * 4));
            EXPECT_TRUE(std::equal(b.begin() + cells * 4, b.end(), bottom.begin() + cells * 4));
            EXPECT_TRUE(std::equal(same.begin() + cells * 4, same.end(), top.begin() + cells * 4));
        }
    }
}
