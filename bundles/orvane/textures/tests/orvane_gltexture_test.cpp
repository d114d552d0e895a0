// The texture: its properties before and after binding, matrices in and out (row 0
// the picture's top), and captures drawing into it with a depth buffer at its size.
// The captured frames are left as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "pictures.h"
#include "ruv/atom.h"

namespace {

// Takes a texture object through uploads, binds, captures and error paths, with a fresh root GL
// context for each test. An upload fills a NamedMatrix and sends it with "tzl_matrix", which
// leaves GL untouched; the following bind or "tomatrix" makes the GL texture and, for "tomatrix",
// writes its cells into another matrix for comparison. A capture runs begin_capture,
// immediate-mode drawing through quad, end_capture and then "tomatrix". Size changes and rebuild
// requests set pending flags that a later bind settles, so many checks come in pairs, before and
// after that bind.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

using Rgba = std::array<int, 4>;  // alpha, red, green, blue

atom symAtom(symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    return a;
}

// The matrix travels by name and the texture looks it up. A failed lookup still returns 0 and
// shows in the console instead, so this check passes for an unknown name too.
void send(void *x, const char *message, symbol *matrixName)
{
    atom a = symAtom(matrixName);
    EXPECT_EQ(tzl_object_method_typed(x, gensym(message), 1, &a, nullptr), 0) << message;
}

long prop(void *x, const char *name)
{
    return tzl_attr_getlong(x, gensym(name));
}

Rgba cellOf(NamedMatrix &m, long x, long y)
{
    const unsigned char *c = m.cell(x, y);
    return {c[0], c[1], c[2], c[3]};
}

// The colour source is a plain function pointer, so a lambda passed here cannot capture. Cells are
// written without a bounds check: the matrix must be at least width by height and have four char
// planes.
void fill(NamedMatrix &m, long width, long height, Rgba (*colour)(long, long))
{
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const Rgba c = colour(x, y);
            unsigned char *cell = m.cell(x, y);
            for (int p = 0; p < 4; ++p) cell[p] = static_cast<unsigned char>(c[p]);
        }
}

void writeMatrixPicture(NamedMatrix &m, long width, long height, const std::string &name)
{
    juce::Image image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), true);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const Rgba c = cellOf(m, x, y);
            // juce::Colour takes red, green, blue, alpha, while the cell starts with alpha, so
            // plane 0 goes last.
            image.setPixelAt(static_cast<int>(x), static_cast<int>(y),
                             juce::Colour(static_cast<juce::uint8>(c[1]), static_cast<juce::uint8>(c[2]),
                                          static_cast<juce::uint8>(c[3]), static_cast<juce::uint8>(c[0])));
        }
    ruvtest::write_picture(image, name);
}

// A quad at depth z over [x0, x1] x [y0, y1] of a view from -1 to 1 (y up).
void quad(float x0, float y0, float x1, float y1, float z, float r, float g, float b)
{
    // The colour stays current in GL after the quad, so later drawing inherits it unless it sets
    // its own.
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
}

struct GuiGlTexture : ::testing::Test {
    // Declared first, so the context is built before a texture exists and destroyed after TearDown
    // has freed it. Freeing the texture needs the context to release its GL name.
    RootContext root;
    tzl_gl_texture *texture = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        texture = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("ctx")));
        ASSERT_NE(texture, nullptr);
    }
    void TearDown() override
    {
        if (texture) tzl_object_free(texture);
    }
    void setDim(long w, long h)
    {
        const long dims[2] = {w, h};
        tzl_attr_setlong_array(texture, gensym("dim"), 2, dims);
    }
};

TEST_F(GuiGlTexture, FreshPropertiesAndDimensions)
{
    EXPECT_EQ(tzl_attr_getsym(texture, gensym("drawto")), gensym("ctx"));
    const std::pair<const char *, long> fresh[] = {
        {"width", 256},    {"height", 256},   {"gltarget", GL_TEXTURE_2D}, {"glid", 0},
        {"glinternal", 0}, {"gldatatype", 0}, {"capture_depthbits", 16},   {"capturing", 0},
    };
    for (const auto &[name, value] : fresh) EXPECT_EQ(prop(texture, name), value) << name;

    struct Case {
        std::vector<long> given;
        std::array<long, 3> dim;
    };
    // Sizes below 1 rise to 1, entries not given read 0 and those past the third are dropped: {-5,
    // 7, 2, 9} becomes {1, 7, 2} and {0} becomes {1, 0, 0}. The cases run on the same texture, so
    // they also show that a new list replaces the earlier one.
    const Case cases[] = {
        {{0}, {1, 0, 0}},
        {{320, 240}, {320, 240, 0}},
        {{320, 240, 1}, {320, 240, 1}},
        {{-5, 7, 2, 9}, {1, 7, 2}},
    };
    for (const Case &c : cases) {
        tzl_attr_setlong_array(texture, gensym("dim"), static_cast<long>(c.given.size()), c.given.data());
        // Starts at -1, which no case expects, so that an entry the getter leaves unwritten is
        // noticed.
        long dim[3] = {-1, -1, -1};
        EXPECT_EQ(tzl_attr_getlong_array(texture, gensym("dim"), 3, dim), 3);
        EXPECT_EQ((std::array<long, 3>{dim[0], dim[1], dim[2]}), c.dim);
    }
    // A changed size asks for a rebuild; the same size does not.
    texture->destroy_pending = 0;
    // The last case left {1, 7, 2}, so this is a real change and sets the flag. The flag is
    // cleared by hand before each call because no bind happens here to settle it.
    setDim(320, 240);
    EXPECT_EQ(texture->destroy_pending, 1);
    texture->destroy_pending = 0;
    setDim(320, 240);
    EXPECT_EQ(texture->destroy_pending, 0);
}

TEST_F(GuiGlTexture, MatrixComesBackCellForCell)
{
    NamedMatrix in("gltex_in", 64, 48), out("gltex_out", 64, 48);
    // The four planes follow different formulas, so swapped planes, rows or columns show up.
    // Nothing overflows a byte: red reaches 63 * 4 = 252 and green 47 * 5 = 235. Cell (3, 0) is
    // 255, 12, 0, 3.
    fill(in, 64, 48, [](long x, long y) {
        return Rgba{255 - (int)y, (int)x * 4, (int)y * 5, (int)(x + y) % 256};
    });
    send(texture, "tzl_matrix", in.name);
    EXPECT_EQ(prop(texture, "glid"), 0);  // nothing in GL before the next bind
    // No bind was made by the test, so "tomatrix" has to upload the waiting matrix itself before
    // it can read anything back.
    send(texture, "tomatrix", out.name);
    EXPECT_GT(prop(texture, "glid"), 0);
    EXPECT_EQ(prop(texture, "gltarget"), GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(prop(texture, "width"), 64);
    EXPECT_EQ(prop(texture, "height"), 48);
    EXPECT_EQ(prop(texture, "glinternal"), GL_RGBA8);
    EXPECT_EQ(prop(texture, "gldatatype"), GL_UNSIGNED_INT_8_8_8_8);
    // Counting gives one failure with a number instead of up to 64 * 48 = 3072 separate ones.
    long differing = 0;
    for (long y = 0; y < 48; ++y)
        for (long x = 0; x < 64; ++x) differing += cellOf(in, x, y) != cellOf(out, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(cellOf(out, 3, 0), (Rgba{255, 12, 0, 3}));

    // A new image of another size replaces the first at the next bind.
    NamedMatrix small("gltex_small", 8, 4), back("gltex_back", 8, 4);
    fill(small, 8, 4, [](long x, long) { return Rgba{255, x < 4 ? 255 : 0, 0, x < 4 ? 0 : 255}; });
    send(texture, "tzl_matrix", small.name);
    send(texture, "tomatrix", back.name);
    EXPECT_EQ(prop(texture, "width"), 8);
    EXPECT_EQ(cellOf(back, 0, 3), (Rgba{255, 255, 0, 0}));
    EXPECT_EQ(cellOf(back, 7, 0), (Rgba{255, 0, 0, 255}));
}

TEST_F(GuiGlTexture, ClosingDestinationReleasesTheGlTextureAndTheNextBindRebuildsIt)
{
    NamedMatrix in("gltex_closing", 16, 8), out("gltex_reopened", 16, 8);
    fill(in, 16, 8, [](long x, long y) { return Rgba{255, (int)x * 16, (int)y * 32, 7}; });
    send(texture, "tzl_matrix", in.name);
    ASSERT_EQ(tzl_gl_texture_bind(texture, nullptr, 0, nullptr), 0);
    tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);
    const GLuint first = static_cast<GLuint>(prop(texture, "glid"));
    ASSERT_TRUE(glIsTexture(first));
    // Closing deletes the GL name but keeps the cached matrix. An id of -1 marks that there is no
    // name, and upload_pending makes the next bind send the cache again.
    tzl_object_method(texture, gensym("dest_closing"));
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(texture->texture_id, -1);
    EXPECT_EQ(texture->upload_pending, 1);
    send(texture, "tomatrix", out.name);
    EXPECT_GT(texture->texture_id, 0);
    EXPECT_EQ(cellOf(out, 15, 7), cellOf(in, 15, 7));

    // A rebuild asked for remakes the GL texture from the cache at the next bind.
    tzl_object_method(texture, gensym("set_rebuild"));
    EXPECT_EQ(texture->destroy_pending, 1);
    // The out matrix already holds the right picture. Spoiling a byte makes the comparison below
    // prove that this readback wrote the cell; the source has red 0 there.
    out.cell(0, 0)[1] = 99;
    send(texture, "tomatrix", out.name);
    EXPECT_EQ(texture->destroy_pending, 0);
    EXPECT_EQ(texture->storage_dirty, 0);
    EXPECT_EQ(cellOf(out, 0, 0), cellOf(in, 0, 0));
    EXPECT_EQ(cellOf(out, 9, 3), cellOf(in, 9, 3));
}

TEST_F(GuiGlTexture, BindsOnTheUnitItIsGivenAndReleasesIt)
{
    NamedMatrix in("gltex_unit", 4, 4);
    send(texture, "tzl_matrix", in.name);
    EXPECT_EQ(tzl_attr_setsym(texture, gensym("mode"), gensym("dynamic")), 0);  // taken, ignored
    atom unit;
    atom_setlong(&unit, 1);
    // The bind leaves unit 1 active, which the first query relies on: texture bindings and enable
    // flags are kept per unit and are read from the active one.
    EXPECT_EQ(tzl_object_method_typed(texture, gensym("bind"), 1, &unit, nullptr), 0);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(bound, prop(texture, "glid"));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    // Unit 0 is selected to show that the bind did not touch it.
    gl()->ActiveTextureARB(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
    EXPECT_EQ(bound, 0);
    // The unbind has to name the same unit as the bind, or the texture would stay bound and
    // enabled on unit 1.
    EXPECT_EQ(tzl_object_method_typed(texture, gensym("unbind"), 1, &unit, nullptr), 0);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    gl()->ActiveTextureARB(GL_TEXTURE0);
}

TEST_F(GuiGlTexture, WithoutRectanglesTheSizeRisesToPowersOfTwo)
{
    tzl_attr_setlong(texture, gensym("rectangle"), 0);
    // Each side rises to the next power of two on its own: 40 becomes 64 and 20 becomes 32.
    NamedMatrix in("gltex_pot", 40, 20);
    fill(in, 40, 20, [](long, long) { return Rgba{255, 10, 20, 30}; });
    send(texture, "tzl_matrix", in.name);
    ASSERT_EQ(tzl_gl_texture_bind(texture, nullptr, 0, nullptr), 0);
    tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);
    EXPECT_EQ(prop(texture, "gltarget"), GL_TEXTURE_2D);
    EXPECT_EQ(prop(texture, "width"), 64);
    EXPECT_EQ(prop(texture, "height"), 32);
}

TEST_F(GuiGlTexture, CaptureDrawsWithDepthAtItsSizeAndReadsBackUpright)
{
    setDim(64, 48);
    GLint viewportBefore[4] = {};
    // Kept to check that end_capture puts the viewport back, since begin_capture replaces it with
    // the texture's size.
    glGetIntegerv(GL_VIEWPORT, viewportBefore);
    ConsoleCapture console;
    ASSERT_EQ(tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 0, nullptr), 0);
    // The property reads 3 while a capture runs and 2 once it has ended, also after a further end
    // without a begin.
    EXPECT_EQ(prop(texture, "capturing"), 3);
    GLint viewport[4] = {}, depthBits = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::array<GLint, 4>{0, 0, 64, 48}));
    EXPECT_GE(depthBits, 16);
    // A second begin does not start again.
    EXPECT_EQ(tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 0, nullptr), 0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Under identity matrices z -0.5 is stored as depth 0.25 and z 0.5 as 0.75. Red is drawn
    // first, so blue fails GL_LESS; without a depth buffer attached the later blue would cover it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The upper half: red near, then blue behind it, which the depth buffer hides.
    quad(-1, 0, 1, 1, -0.5f, 1, 0, 0);
    quad(-1, 0, 1, 1, 0.5f, 0, 0, 1);
    // The lower left quarter: green.
    quad(-1, -1, 0, 0, 0, 0, 1, 0);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(tzl_gl_texture_end_capture(texture), 0);
    EXPECT_EQ(prop(texture, "capturing"), 2);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], viewportBefore[2]);
    GLint framebuffer = -1;
    // Binding 0 is the window's own framebuffer. If the capture's framebuffer stayed bound, later
    // drawing would still go into the texture.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(prop(texture, "width"), 64);
    EXPECT_EQ(prop(texture, "gldatatype"), GL_UNSIGNED_BYTE);

    NamedMatrix out("gltex_capture", 64, 48);
    GLint readBefore = 0, readAfter = 0;
    // Reading a framebuffer's attachment can mean changing the read buffer, so the readback has to
    // leave this state as it found it.
    glGetIntegerv(GL_READ_BUFFER, &readBefore);
    send(texture, "tomatrix", out.name);
    glGetIntegerv(GL_READ_BUFFER, &readAfter);
    EXPECT_EQ(readAfter, readBefore);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(console.texts().empty());
    writeMatrixPicture(out, 64, 48, "gl_texture_capture.png");
    // The upper half of the view is matrix rows 0 to 23 and the left half columns 0 to 31. So (10,
    // 5) lies in the red quad, (10, 40) in the green one, and (50, 40) where nothing was drawn.
    EXPECT_EQ(cellOf(out, 10, 5), (Rgba{255, 255, 0, 0}));    // top: red, the blue hidden
    EXPECT_EQ(cellOf(out, 10, 40), (Rgba{255, 0, 255, 0}));   // lower left: green
    EXPECT_EQ(cellOf(out, 50, 40), (Rgba{255, 51, 51, 51}));  // cleared to the erase colour

    // Into a matrix of another size: scaled; with the adapt flag the matrix takes the
    // texture's size first.
    NamedMatrix half("gltex_capture_half", 32, 24), adapting("gltex_capture_adapt", 2, 2);
    send(texture, "tomatrix", half.name);
    // Half the size in both directions: cell (5, 2) shows what lies near (10, 4) of the texture,
    // and (25, 20) what lies near (50, 40).
    EXPECT_EQ(cellOf(half, 5, 2), (Rgba{255, 255, 0, 0}));
    EXPECT_EQ(cellOf(half, 5, 20), (Rgba{255, 0, 255, 0}));
    EXPECT_EQ(cellOf(half, 25, 20), (Rgba{255, 51, 51, 51}));
    atom args[2];
    args[0] = symAtom(adapting.name);
    // The second atom is the adapt flag. With it the 2 by 2 matrix grows to 64 by 48 and the
    // colours are found at the same cells as in the full-size readback.
    atom_setlong(args + 1, 1);
    EXPECT_EQ(tzl_object_method_typed(texture, gensym("tomatrix"), 2, args, nullptr), 0);
    t_tzl_matrix_info adapted;
    matrixData(adapting.matrix, &adapted);
    EXPECT_EQ(adapted.dim[0], 64);
    EXPECT_EQ(adapted.dim[1], 48);
    EXPECT_EQ(cellOf(adapting, 10, 5), (Rgba{255, 255, 0, 0}));
    EXPECT_EQ(cellOf(adapting, 10, 40), (Rgba{255, 0, 255, 0}));

    // An end without a begin does nothing more.
    EXPECT_EQ(tzl_gl_texture_end_capture(texture), 0);
    EXPECT_EQ(prop(texture, "capturing"), 2);
}

// A capture reads back with its planes in place whatever the texture's cell type:
// half cells come back as floats, not as bytes in another order.
TEST_F(GuiGlTexture, CaptureReadsBackItsColoursInEveryCellType)
{
    for (const char *type : {"char", "float16", "half", "float32"}) {
        SCOPED_TRACE(type);
        // The type is changed on the same texture from round to round, so each capture also has to
        // drop the storage of the type before it. The matrix read into stays char, so "tomatrix"
        // converts.
        tzl_attr_setsym(texture, gensym("type"), gensym(type));
        setDim(16, 8);
        ConsoleCapture console;
        ASSERT_EQ(tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 0, nullptr), 0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        quad(-1, 0, 1, 1, 0, 1, 0, 0);   // top: red
        quad(-1, -1, 0, 0, 0, 0, 1, 0);  // lower left: green
        quad(0, -1, 1, 0, 0, 0, 0, 1);   // lower right: blue
        EXPECT_EQ(tzl_gl_texture_end_capture(texture), 0);
        // Lives for one round: its destructor frees it, and the next round can register the same
        // name again.
        NamedMatrix out("gltex_capture_types", 16, 8);
        send(texture, "tomatrix", out.name);
        // Rows 0 to 3 are the top and columns 8 to 15 the right half, so the three cells fall in
        // the red, green and blue quads.
        EXPECT_EQ(cellOf(out, 8, 1), (Rgba{255, 255, 0, 0}));
        EXPECT_EQ(cellOf(out, 3, 6), (Rgba{255, 0, 255, 0}));
        EXPECT_EQ(cellOf(out, 12, 6), (Rgba{255, 0, 0, 255}));
        EXPECT_TRUE(console.texts().empty());
    }
}

TEST_F(GuiGlTexture, CaptureIntoSeveralTexturesAtOnce)
{
    setDim(16, 16);
    tzl_gl_texture *more[2] = {};
    for (auto &t : more) {
        t = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("ctx")));
        ASSERT_NE(t, nullptr);
    }
    // Atoms that are not other textures are passed over.
    atom args[5];
    // The five atoms hold a further texture, a symbol, the leading texture itself, another further
    // texture and a repeat of the first. What remains is three targets in the order texture,
    // more[0], more[1].
    atom_setobj(args, more[0]);
    args[1] = symAtom(gensym("junk"));
    atom_setobj(args + 2, texture);
    atom_setobj(args + 3, more[1]);
    atom_setobj(args + 4, more[0]);
    ConsoleCapture console;
    ASSERT_EQ(tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 5, args), 0);
    for (int i = 0; i < 3; ++i) {
        GLint buffer = 0;
        // The draw buffer and attachment constants are consecutive, so adding i steps through
        // both. Draw buffer i has to write to attachment i for the textures to keep their order.
        glGetIntegerv(GL_DRAW_BUFFER0_ARB + i, &buffer);
        EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0_EXT + i) << i;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    quad(-1, -1, 0, 1, 0, 1, 0, 0);
    EXPECT_EQ(tzl_gl_texture_end_capture(texture), 0);

    // One framebuffer object serves the whole capture. The leading texture holds attachment 0 and
    // the others come after it, while their own readback records point at the shared name.
    const GLuint shared = tzl_gl_readback_fbo(texture->readback)->framebuffer;
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(tzl_gl_readback_fbo(more[i]->readback), nullptr);
        EXPECT_EQ(tzl_gl_readback_fbo(more[i]->readback)->attachment,
                  static_cast<uint32_t>(GL_COLOR_ATTACHMENT1_EXT + i));
        EXPECT_EQ(tzl_gl_readback_fbo(more[i]->readback)->framebuffer, shared);
        // The further textures were never given a size, so 16 instead of the fresh 256 shows that
        // they took the leading texture's.
        EXPECT_EQ(more[i]->width, 16);
    }
    const char *names[3] = {"gltex_mrt0", "gltex_mrt1", "gltex_mrt2"};
    tzl_gl_texture *all[3] = {texture, more[0], more[1]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        NamedMatrix out(names[i], 16, 16);
        send(all[i], "tomatrix", out.name);
        EXPECT_EQ(cellOf(out, 3, 3), (Rgba{255, 255, 0, 0}));
        // The quad covers columns 0 to 7 in all three. Beyond it the leading texture shows the
        // erase colour, the others zeros in all four planes.
        EXPECT_EQ(cellOf(out, 12, 3), (i == 0 ? Rgba{255, 51, 51, 51} : Rgba{0, 0, 0, 0}));
    }
    EXPECT_TRUE(console.texts().empty());

    // A further texture's framebuffer object gives up only what is its own.
    const GLuint colour =
        static_cast<GLuint>(tzl_gl_readback_fbo(more[0]->readback)->color_renderbuffer->name);
    // The leading texture still uses the shared framebuffer, so destroying a further texture's
    // record must delete its renderbuffer but leave that framebuffer alive.
    tzl_gl_fbo_destroy(tzl_gl_readback_fbo(more[0]->readback));
    EXPECT_TRUE(gl()->IsFramebufferEXT(shared));
    EXPECT_FALSE(gl()->IsRenderbufferEXT(colour));
    for (auto *t : more) tzl_object_free(t);
}

TEST_F(GuiGlTexture, UploadedPictureDrawsUprightIntoACapture)
{
    NamedMatrix picture("gltex_picture", 32, 32);
    // Red above, blue at the lower left and yellow at the lower right: a flip along either axis
    // puts a wrong colour at one of the cells checked.
    fill(picture, 32, 32, [](long x, long y) {
        return y < 16 ? Rgba{255, 255, 0, 0} : x < 16 ? Rgba{255, 0, 0, 255} : Rgba{255, 255, 255, 0};
    });
    send(texture, "tzl_matrix", picture.name);
    auto *target = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("ctx")));
    ASSERT_NE(target, nullptr);
    const long dims[2] = {40, 40};
    tzl_attr_setlong_array(target, gensym("dim"), 2, dims);
    // The 32 wide picture is drawn 40 wide. Nearest sampling keeps linear filtering from mixing
    // the colours along their borders.
    tzl_attr_setsym(texture, gensym("filter"), gensym("nearest"));

    ASSERT_EQ(tzl_gl_texture_begin_capture(target, gensym("begin_capture"), 0, nullptr), 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ASSERT_EQ(tzl_gl_texture_bind(texture, nullptr, 0, nullptr), 0);
    // The default GL_MODULATE environment multiplies texels by the current colour, so white leaves
    // them unchanged.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    // The coordinates run from 0 to 1 although a rectangle texture is addressed in texels, so the
    // bind has to supply the scaling. The t of 0 goes to the lower edge and belongs to the
    // picture's bottom row.
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);
    tzl_gl_texture_end_capture(target);

    NamedMatrix out("gltex_drawn", 40, 40);
    send(target, "tomatrix", out.name);
    writeMatrixPicture(out, 40, 40, "gl_texture_drawn_upright.png");
    EXPECT_EQ(cellOf(out, 20, 5), (Rgba{255, 255, 0, 0}));
    EXPECT_EQ(cellOf(out, 5, 35), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(cellOf(out, 35, 35), (Rgba{255, 255, 255, 0}));
    tzl_object_free(target);
}

TEST_F(GuiGlTexture, OversizedCaptureIsRefusedAndTheTextureRecovers)
{
    for (long rectangle : {0L, 1L}) {
        SCOPED_TRACE(rectangle);
        tzl_attr_setlong(texture, gensym("rectangle"), rectangle);
        // 2 to the power 40 does not fit GL's 32-bit sizes, and writing it this way needs a 64-bit
        // long. The begin's result is not checked; the console message is what counts.
        setDim(1L << 40, 1L << 40);
        ConsoleCapture console;
        tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 0, nullptr);
        tzl_gl_texture_end_capture(texture);
        const std::vector<std::string> texts = console.texts();
        // Searched for instead of compared with the whole list, because other messages may come
        // with it.
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            "tzl.gl.texture: error submitting texture data: GL Error: Invalid value"),
                  texts.end());
        // glGetError hands out one recorded flag per call, so it is read until none is left. A
        // leftover would otherwise be blamed on the capture that follows.
        while (glGetError() != GL_NO_ERROR) {
        }

        setDim(8, 8);
        console.clear();
        ASSERT_EQ(tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 0, nullptr), 0);
        tzl_gl_texture_end_capture(texture);
        NamedMatrix out(rectangle ? "gltex_recovered_rect" : "gltex_recovered", 8, 8);
        send(texture, "tomatrix", out.name);
        // Nothing was drawn in the second capture, so a cell in the middle has the erase colour.
        // This shows that the clear reached new storage of 8 by 8.
        EXPECT_EQ(cellOf(out, 4, 4), (Rgba{255, 51, 51, 51}));
        EXPECT_TRUE(console.texts().empty());
    }
}

TEST_F(GuiGlTexture, BadInputIsReportedAndChangesNothing)
{
    ConsoleCapture console;
    send(texture, "tzl_matrix", gensym("gltex_nothing_by_this_name"));
    EXPECT_EQ(tzl_object_method_typed(texture, gensym("tomatrix"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"tzl.gl.texture: couldn't get matrix object!",
                                                         "tzl.gl.texture: couldn't get matrix object!"}));
    EXPECT_EQ(texture->cache_matrix, nullptr);
    EXPECT_EQ(prop(texture, "glid"), 0);
    // The refused value must leave the earlier filter in place, not an empty or half-set one.
    EXPECT_EQ(tzl_attr_setsym(texture, gensym("filter"), gensym("blurry")), TZL_ERR_GENERIC);
    EXPECT_EQ(texture->filter, gensym("linear"));

    // Without a current context nothing is captured, read or deleted.
    NamedMatrix in("gltex_bad_in", 4, 4);
    send(texture, "tzl_matrix", in.name);
    // The bind gives the texture a real GL name, so the destroy without a context below has
    // something it cannot delete.
    tzl_gl_texture_bind(texture, nullptr, 0, nullptr);
    tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);
    tzl_gl_set_context(nullptr);
    EXPECT_NE(tzl_gl_texture_begin_capture(texture, gensym("begin_capture"), 0, nullptr), 0);
    atom inAtom;
    atom_setobj(&inAtom, in.matrix);
    EXPECT_NE(tzl_gl_texture_tomatrix(texture, nullptr, 1, &inAtom), 0);
    console.clear();
    EXPECT_EQ(tzl_gl_texture_destroy(texture), TZL_ERR_GENERIC);
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"error destroying texture data, possible memory leak"});
    // With the context back the same destroy succeeds, so the failed one has not lost the name.
    // TearDown needs the context as well to free the texture.
    tzl_gl_set_context(root.ctx);
    EXPECT_EQ(tzl_gl_texture_destroy(texture), 0);
    EXPECT_EQ(texture->texture_id, -1);
}

}  // namespace
