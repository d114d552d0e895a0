// The 3D text object: its text from arguments and char matrices, its settings passed
// to the layout, bad fonts and sizes, and text drawn into a matrix destination in each
// mode, read back where glyphs are and are not, with the glyph chunks of solid text.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bundles/orvane/gl.text/orvane_gltext_chunks.h"
#include "bundles/orvane/gl.text/orvane_gltext_internal.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "console_capture.h"
#include "pictures.h"
#include "test_atoms.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::asym;
using ruvtest::S;

// The class has to be registered before an object can be made, and the init call is repeated for
// each object, so it must answer 0 again when it has already run. The default empty destination
// leaves the text to be drawn by hand.
t_tzl_gl_text *new_text(const char *dest = "")
{
    EXPECT_EQ(tzl_gl_text_init(), 0);
    atom a = asym(dest);
    return static_cast<t_tzl_gl_text *>(tzl_object_new(S("tzl_gl_text"), (void *)1, &a));
}

struct Text {
    t_tzl_gl_text *x = new_text();
    ~Text()
    {
        // A failed creation leaves x null, and then there is nothing to free.
        if (x) tzl_object_free(x);
    }
    void send(const char *msg, std::vector<atom> args = {})
    {
        tzl_object_method_typed(x, S(msg), (long)args.size(), args.data(), nullptr);
    }
    // A null text reads as the empty string, so checks can compare without a test of their own.
    std::string text() const { return x->text ? x->text : ""; }
};

// A char matrix registered under a name, rows of text in one plane (the others
// hold '#').
struct CharRows {
    void *matrix;
    CharRows(const char *name, std::vector<std::string> rows, long planes = 1, long plane = 0,
             const char *type = "char")
    {
        // The width is the longest row, but at least 1, so that rows of empty strings still make a
        // matrix.
        size_t width = 1;
        for (const std::string &r : rows) width = std::max(width, r.size());
        matrix = newCharMatrix((long)width, (long)rows.size(), planes, type);
        t_tzl_matrix_info info;
        unsigned char *data = matrixData(matrix, &info);
        // Other types than char are left unfilled, as byte writes would not suit their cells. In
        // the chosen plane a short row is padded with zeros: "f" in a matrix of width 4 is 'f', 0,
        // 0, 0.
        for (size_t y = 0; y < rows.size() && info.type == S("char"); ++y)
            for (size_t c = 0; c < width; ++c)
                for (long p = 0; p < planes; ++p)
                    data[y * info.dimstride[1] + c * info.dimstride[0] + p] =
                        p == plane ? (c < rows[y].size() ? rows[y][c] : 0) : '#';
        // The messages take a matrix by its name, so it can be found from here until the
        // destructor frees it.
        tzl_object_register(matrix, S(name));
    }
    ~CharRows() { tzl_object_free(matrix); }
};

}  // namespace

TEST(GlTextObject, ArgumentsBecomeText)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, long>> attrs;
        std::vector<atom> args;
        std::string text;
    };
    const Case cases[] = {
        {"nothing", {}, {}, " "},
        {"the empty word", {}, {asym("")}, " "},
        {"mixed", {}, {along(1), afloat(2.5), asym("foo")}, "1 2.5 foo"},
        {"chomped to the point", {}, {afloat(3.0)}, "3."},
        {"two places", {{"floatchomp", 0}, {"floatplaces", 2}}, {afloat(3.14159)}, "3.14"},
        {"no places", {{"floatplaces", 0}}, {afloat(3.7)}, "4"},
        {"negative places", {{"floatplaces", -5}, {"floatchomp", 0}}, {afloat(1.25)}, "1"},
        {"unicode", {}, {asym("caf\xc3\xa9")}, "caf\xc3\xa9"},
    };
    for (const Case &c : cases) {
        Text t;
        // The attributes go first because the text is formatted when the message arrives; a later
        // floatplaces would not change what is already written.
        for (auto [name, v] : c.attrs) tzl_attr_setlong(t.x, S(name), v);
        std::vector<atom> args = c.args;
        // Cleared, so that the flag checked below can come only from the message.
        t.x->layout_dirty = 0;
        tzl_gl_text_text(t.x, S("text"), (long)args.size(), args.data());
        // Nothing at all and the empty word both become one blank. 3.7 without places is rounded
        // to "4", and negative places count as none, so 1.25 gives "1".
        EXPECT_EQ(t.text(), c.text) << c.what;
        // Columns count bytes, not characters: "café" has four characters and takes 5, as its last
        // letter is two bytes in UTF-8.
        EXPECT_EQ(t.x->columns, (int32_t)c.text.size()) << c.what;
        EXPECT_EQ(t.x->rows, 1) << c.what;
        EXPECT_EQ(t.x->layout_dirty, 1) << c.what;
    }
    Text t;
    tzl_attr_setlong(t.x, S("floatplaces"), 40);
    atom pi = afloat(3.14159);
    tzl_gl_text_text(t.x, S("text"), 1, &pi);
    // 40 places are held to 32, and the attribute itself reads back the limited value.
    EXPECT_EQ(tzl_attr_getlong(t.x, S("floatplaces")), 32);
    // Append adds a blank first.
    atom hello = asym("hello"), more[2] = {asym("big"), along(7)};
    tzl_gl_text_text(t.x, S("text"), 1, &hello);
    tzl_gl_text_append(t.x, S("append"), 2, more);
    EXPECT_EQ(t.text(), "hello big 7");
}

TEST(GlTextObject, TextIsBoundedInArgumentsAndCharacters)
{
    Text t;
    std::vector<atom> many(300, asym("a"));
    tzl_gl_text_text(t.x, S("text"), (long)many.size(), many.data());
    // Of 300 arguments 256 are used: 256 letters and the 255 blanks between them make 511.
    EXPECT_EQ(t.text().size(), 256u * 2 - 1);
    const std::string word(500, 'w');
    std::vector<atom> long_words(3, asym(word.c_str()));
    tzl_gl_text_text(t.x, S("text"), 3, long_words.data());
    // Three words of 500 with two blanks would be 1502 characters; the text is cut at the buffer's
    // 1,023.
    ASSERT_EQ(t.text().size(), 1023u);
    // Index 499 is the end of the first word, 500 the blank and 501 the start of the second, so
    // the cut does not disturb the words before it.
    EXPECT_EQ(t.text().substr(499, 3), "w w");
    // The buffer is already full, so the append has no room left and must neither grow nor shorten
    // the text.
    tzl_gl_text_append(t.x, S("append"), 3, long_words.data());
    EXPECT_EQ(t.text().size(), 1023u);
}

TEST(GlTextObject, CharMatricesGiveLinesByRowsFromThePlane)
{
    Text t;
    CharRows rows("text_rows", {"ab  ", "cde\t", "f"});
    atom name = asym("text_rows");
    ASSERT_EQ(tzl_gl_text_tzl_matrix(t.x, S("tzl_matrix"), 1, &name), 0);
    // Blanks, tabs and padding zeros at the end of a row are dropped, and the rows are joined by
    // line breaks with none after the last.
    EXPECT_EQ(t.text(), "ab\ncde\nf");
    EXPECT_EQ(t.x->rows, 3);
    // Columns stay the width of the matrix, 4, though the longest trimmed line has 3 characters.
    EXPECT_EQ(t.x->columns, 4);
    // The plane: its characters, or those of the last plane beyond the count.
    CharRows planes("text_planes", {"xy", "z"}, 3, 1);
    atom pname = asym("text_planes");
    ASSERT_EQ(tzl_gl_text_tzl_matrix(t.x, S("tzl_matrix"), 1, &pname), 0);
    // The plane is still 0, which holds '#' in each cell, while the letters are in plane 1.
    EXPECT_EQ(t.text(), "##\n##");
    t.x->font_dirty = 0;
    // No new matrix message follows: changing the plane reads the matrix again by itself and marks
    // the font dirty.
    tzl_attr_setlong(t.x, S("plane"), 1);
    EXPECT_EQ(t.text(), "xy\nz");
    EXPECT_EQ(t.x->font_dirty, 1);
    // The matrix has planes 0 to 2, so 9 reads plane 2, which holds '#' again.
    tzl_attr_setlong(t.x, S("plane"), 9);
    EXPECT_EQ(t.text(), "##\n##");
    // Text messages take over again.
    atom word = asym("plain");
    tzl_gl_text_text(t.x, S("text"), 1, &word);
    EXPECT_EQ(t.text(), "plain");
    // With this flag down the text counts as typed and no longer as taken from a matrix.
    EXPECT_EQ(t.x->matrix_text, 0);

    // Refusals keep the text there is.
    CharRows floats("text_floats", {"ab"}, 1, 0, "float32");
    struct Case {
        const char *name;
        const char *message;
    };
    // An empty name is refused without a message; an unknown name and a wrong type each have their
    // own.
    const Case refused[] = {{"", nullptr},
                            {"text_no_such_matrix", "tzl.gl.text: couldn't get matrix object text_no_such_matrix."},
                            {"text_floats", "tzl.gl.text: please give me matrices of type char."}};
    for (const Case &c : refused) {
        // A capture for each case, so that a message of the case before cannot pass for one of
        // this case.
        ConsoleCapture console;
        atom a = asym(c.name);
        EXPECT_EQ(tzl_gl_text_tzl_matrix(t.x, S("tzl_matrix"), 1, &a), TZL_ERR_GENERIC) << c.name;
        EXPECT_EQ(console.texts(1), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(t.text(), "plain");
    }
}

TEST(GlTextObject, MessagesAndAttributesRaiseTheirDirtyFlags)
{
    Text t;
    struct Case {
        const char *what;
        std::function<void(Text &)> change;
        long layout, font;
    };
    // The cases share one object and run in order: "same mode" sets the value the case before it
    // left, so neither flag may rise. Changes to spacing need a new layout, changes to the glyphs
    // a new font as well, and floatplaces neither.
    const Case cases[] = {
        {"mode", [](Text &t) { tzl_attr_setsym(t.x, S("mode"), S("3d")); }, 1, 1},
        {"same mode", [](Text &t) { tzl_attr_setsym(t.x, S("mode"), S("3d")); }, 0, 0},
        {"tracking", [](Text &t) { tzl_attr_setfloat(t.x, S("tracking"), 2); }, 1, 0},
        {"leadscale", [](Text &t) { tzl_attr_setfloat(t.x, S("leadscale"), 1.5); }, 1, 0},
        {"align", [](Text &t) { tzl_attr_setlong(t.x, S("align"), 2); }, 1, 0},
        {"depth", [](Text &t) { tzl_attr_setfloat(t.x, S("depth"), 0.5); }, 1, 1},
        {"weight", [](Text &t) { tzl_attr_setlong(t.x, S("weight"), 1); }, 1, 1},
        {"floatplaces", [](Text &t) { tzl_attr_setlong(t.x, S("floatplaces"), 3); }, 0, 0},
        {"font", [](Text &t) { t.send("font", {asym("Courier")}); }, 1, 1},
        {"size", [](Text &t) { t.send("size", {along(-4)}); }, 1, 1},
        {"face", [](Text &t) { t.send("face", {asym("bold"), asym("italic")}); }, 1, 1},
    };
    for (const Case &c : cases) {
        // Both flags are cleared before each change, because a flag left up would hide a change
        // that fails to raise it.
        t.x->layout_dirty = t.x->font_dirty = 0;
        c.change(t);
        EXPECT_EQ(t.x->layout_dirty, c.layout) << c.what;
        EXPECT_EQ(t.x->font_dirty, c.font) << c.what;
    }
    // The size of -4 was raised to 1, the smallest one kept.
    EXPECT_EQ(t.x->fontsize, 1);
    EXPECT_EQ(t.x->fontname, S("Courier"));
    EXPECT_EQ(t.x->weight, 1);
    EXPECT_EQ(t.x->slant, 1);
    // A style replaces both settings and does not add to them: italic alone takes the bold away
    // again.
    t.send("style", {asym("italic")});
    EXPECT_EQ(t.x->weight, 0);
    EXPECT_EQ(t.x->slant, 1);
    // A destination that changes or closes takes the font with it.
    for (const char *msg : {"dest_changed", "dest_closing"}) {
        // The font is made anew for each message, since the one before took it away.
        ASSERT_EQ(tzl_gl_text_newftglfont(t.x), 0);
        ASSERT_NE(t.x->font, nullptr);
        t.x->layout_dirty = t.x->font_dirty = 0;
        tzl_object_method(t.x, S(msg));
        EXPECT_EQ(t.x->font, nullptr) << msg;
        // The layout goes along with its font, so that none is left pointing to a font that is
        // gone.
        EXPECT_EQ(t.x->layout, nullptr) << msg;
        EXPECT_EQ(t.x->font_dirty, 1) << msg;
        // Both messages leave the font to be made again, but a closing destination does not ask
        // for a new layout.
        EXPECT_EQ(t.x->layout_dirty, std::string(msg) == "dest_changed" ? 1 : 0) << msg;
    }
}

namespace {

using Argb = std::array<int, 4>;

// Text drawn by hand into a render object's matrix destination, with identity
// matrices (the scene's unit square fills the matrix) and the given colour.
struct GuiGlText : ::testing::Test {
    // Members are destroyed in reverse order: the text goes first and the context last, after
    // everything that was drawn in it.
    RootContext root;
    t_tzl_gl_render *render = nullptr;
    NamedMatrix target{"text_target", 64, 64};
    Text t;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        // The view and render classes have to be registered before the render object below can be
        // made.
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        atom a = asym("text_target");
        render = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), (void *)1, &a));
        ASSERT_NE(render, nullptr);
        // The text was made without a destination, so nothing else tells it the size it is drawn
        // at.
        ob3d_dest_dim_set(t.x->ob3d, 64, 64);
    }
    void TearDown() override
    {
        // The font's textures and lists belong to the destination's context.
        if (render && tzl_gl_render_enter(render) == 0) {
            text_dest_closing();
            tzl_gl_render_leave(render);
        }
        // The render object is freed here, before the text, which as a member lives until the
        // fixture ends. By then the text has already given up its font.
        if (render) tzl_object_free(render);
    }
    void text_dest_closing() { tzl_object_method(t.x, S("dest_closing")); }
    void begin()
    {
        const float black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        // Everything up to end() runs with the destination's context current. The GL state set
        // next would otherwise go to another context or to none.
        ASSERT_EQ(tzl_gl_render_enter(render), 0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Without lighting the glyphs have the plain colour set below whatever their normals are,
        // and without the depth test nothing can hide them.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
    }
    void end()
    {
        // The context is left first, then the swap brings the drawing into the matrix. The cells
        // of the target show a picture once this has run.
        tzl_gl_render_leave(render);
        tzl_object_method_typed(render, S("swap"), 0, nullptr, nullptr);
    }
    long draw(const char *mode, std::vector<atom> words)
    {
        // Mode and text are set before begin(), so that the draw itself has to make the font and
        // the layout.
        tzl_attr_setsym(t.x, S("mode"), S(mode));
        tzl_gl_text_text(t.x, S("text"), (long)words.size(), words.data());
        begin();
        const long err = tzl_gl_text_draw(t.x);
        end();
        return err;
    }
    // Ink at a point of the unit square from (-1, -1) to (1, 1), y up.
    bool ink(double x, double y)
    {
        // The half takes a position to the nearest cell centre: x 0.13 gives 1.13 * 32 - 0.5 =
        // 35.66, so cell 36. Points outside -1 to 1 would fall outside the matrix.
        const long cx = std::lround((x + 1) * 32 - 0.5), cy = std::lround((y + 1) * 32 - 0.5);
        // Row 0 of the matrix is at the top while y runs upward, hence 63 - cy.
        const unsigned char *c = target.cell(cx, 63 - cy);
        // Plane 0 is alpha and is left out, since the erased background is opaque as well. The
        // threshold of 96 passes over faint edge pixels.
        return c[1] > 96 || c[2] > 96 || c[3] > 96;
    }
    long ink_count()
    {
        // Counting by the red plane alone is enough, because the text is drawn in white.
        long n = 0;
        for (long y = 0; y < 64; ++y)
            for (long x = 0; x < 64; ++x) n += target.cell(x, y)[1] > 96;
        return n;
    }
    void picture(const std::string &name)
    {
        juce::Image image(juce::Image::ARGB, 64, 64, true);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const unsigned char *c = target.cell(x, y);
                // The cells are in the order alpha, red, green, blue, while the colour takes its
                // alpha last.
                image.setPixelAt(x, y, juce::Colour(c[1], c[2], c[3], c[0]));
            }
        ruvtest::write_picture(image, name);
    }
};

}  // namespace

TEST_F(GuiGlText, SolidTextHasInkWhereItsGlyphsAre)
{
    ASSERT_EQ(draw("3d", {asym("H")}), 0);
    picture("gl_text_3d_H.png");
    // Liberation Sans "H" at size 1: stems from 0.08 to 0.18 and 0.55 to 0.65 of the em,
    // the bar at about 0.33 of its 0.69 height.
    EXPECT_TRUE(ink(0.13, 0.1));
    EXPECT_TRUE(ink(0.13, 0.6));
    EXPECT_TRUE(ink(0.6, 0.1));
    EXPECT_TRUE(ink(0.35, 0.34));
    // The points without ink are the gaps above and below the bar, then places left of the origin,
    // under the baseline and right of the glyph.
    EXPECT_FALSE(ink(0.35, 0.55));
    EXPECT_FALSE(ink(0.35, 0.1));
    EXPECT_FALSE(ink(-0.3, 0.3));
    EXPECT_FALSE(ink(0.13, -0.2));
    EXPECT_FALSE(ink(0.8, 0.3));
}

TEST_F(GuiGlText, OutlineTextDrawsTheContoursOnly)
{
    ASSERT_EQ(draw("outline", {asym("O")}), 0);
    picture("gl_text_outline_O.png");
    // The draw makes the font, so its box can be asked for only after that.
    const FTBBox box = t.x->font->font().BBox("O");
    const double mid_y = (box.Lower().Y() + box.Upper().Y()) / 2;
    // A line crossing the middle meets the outline four times.
    long crossings = 0;
    bool was = false;
    // A step of 1/64 is half the width of a cell, so no cell along the way is skipped, and a
    // contour one pixel wide is not missed.
    for (double px = -0.2; px < 1; px += 1.0 / 64) {
        const bool now = ink(px, mid_y);
        // A crossing counts where ink begins, so a contour several samples wide counts once.
        if (now && !was) ++crossings;
        was = now;
    }
    EXPECT_EQ(crossings, 4);
    // The centre of the letter is empty, and so is the space between its contours, or the four
    // crossings would merge into two.
    EXPECT_FALSE(ink((box.Lower().X() + box.Upper().X()) / 2, mid_y));
}

TEST_F(GuiGlText, FlatTextDrawsInScreenPixelsAtTheAnchor)
{
    const float anchor[3] = {4, 40, 0};
    tzl_attr_setfloat_array(t.x, S("screen_override"), 3, anchor);
    tzl_attr_setlong(t.x, S("fontsize"), 20);
    ASSERT_EQ(draw("2d", {asym("H")}), 0);
    picture("gl_text_2d_H.png");
    // Baseline 24 pixels up from the bottom, the glyph about 14 pixels high from x 5.
    long inside = 0, below = 0;
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 64; ++x) {
            if (target.cell(x, y)[1] <= 96) continue;
            const long up = 63 - y;
            // Despite its name, below counts ink anywhere outside this box, so a glyph that is too
            // high or too far to the side fails as well.
            if (up >= 24 && up <= 40 && x >= 4 && x <= 20) ++inside;
            else ++below;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(below, 0);
    // Doubled tracking moves the second glyph twice as far.
    tzl_attr_setfloat(t.x, S("tracking"), 0);
    // With tracking 0 the second glyph covers the first, and the ink is that of one letter.
    ASSERT_EQ(draw("2d", {asym("HH")}), 0);
    const long stacked = ink_count();
    tzl_attr_setfloat(t.x, S("tracking"), 1);
    ASSERT_EQ(draw("2d", {asym("HH")}), 0);
    // Side by side the two letters have about twice the ink; one and a half times leaves room for
    // blended edges.
    EXPECT_GT(ink_count(), stacked * 3 / 2);
    // Out of screen mode the pixels of the face are 0.005 scene units: at size 200 the
    // glyph stands as the solid one of size 1 does.
    tzl_attr_setlong(t.x, S("screenmode"), 0);
    tzl_attr_setlong(t.x, S("fontsize"), 200);
    ASSERT_EQ(draw("2d", {asym("H")}), 0);
    picture("gl_text_2d_scene_H.png");
    EXPECT_TRUE(ink(0.13, 0.1));
    EXPECT_TRUE(ink(0.6, 0.6));
    EXPECT_FALSE(ink(0.35, 0.55));
    EXPECT_FALSE(ink(-0.3, 0.3));
}

TEST_F(GuiGlText, SolidGlyphsGoOutAsOneTrianglesChunkEachWithMatrixOutput)
{
    tzl_attr_setsym(t.x, S("mode"), S("3d"));
    tzl_attr_setfloat(t.x, S("depth"), 0.25);
    atom words[2] = {asym("ab"), asym("c")};
    tzl_gl_text_text(t.x, S("text"), 2, words);
    // With matrix output on, the glyphs are collected as chunks and not drawn, which the empty
    // picture below confirms.
    t.x->ob3d->matrixoutput = 1;
    begin();
    long err = 0;
    // The chain belongs to the caller from here on and is deleted below, after its vertices are
    // read.
    tzl_glchunk *chain = tzl_gl_text_render(t.x, &err);
    end();
    ASSERT_EQ(err, 0);
    // Nothing drawn; three glyphs with outlines, the blank none.
    EXPECT_EQ(ink_count(), 0);
    long count = 0;
    for (tzl_glchunk *c = chain; c; c = c->next) {
        long planes = 0;
        const long vertices = tzl_gltext::glchunk_vertex_count(c, &planes);
        EXPECT_GT(vertices, 0);
        // Separate triangles take three vertices each, so a remainder would mean a strip or fan
        // was not taken apart.
        EXPECT_EQ(vertices % 3, 0);
        EXPECT_EQ(planes, 8);
        EXPECT_EQ(c->primitive, S("triangles"));
        ++count;
    }
    EXPECT_EQ(count, 3);
    // Each glyph's vertices are at its pen position: "c" after "ab" and the blank.
    auto min_x = [](tzl_glchunk *c) {
        t_tzl_matrix_info info;
        unsigned char *d = matrixData(c->vertex_matrix, &info);
        // Besides the smallest x this finds the smallest z, and each call also checks that the
        // back of the glyph is at the depth of 0.25 behind the front.
        float m = 1e9f, zmin = 1e9f;
        for (long i = 0; i < info.dim[0]; ++i) {
            const float *v = reinterpret_cast<const float *>(d + i * info.dimstride[0]);
            m = std::min(m, v[0]);
            zmin = std::min(zmin, v[2]);
        }
        EXPECT_FLOAT_EQ(zmin, -0.25f);
        return m;
    };
    // The count is checked again with an assertion that stops the test, because the third chunk is
    // reached through two next pointers.
    ASSERT_EQ(count, 3);
    const float advance_ab_blank = t.x->font->font().Advance("ab ");
    // The outline begins a little off its pen position, so the bounds allow 0.01 to the left and
    // 0.1 to the right.
    EXPECT_GT(min_x(chain->next->next), advance_ab_blank - 0.01f);
    EXPECT_LT(min_x(chain->next->next), advance_ab_blank + 0.1f);
    EXPECT_LT(min_x(chain), 0.1f);
    tzl_glchunk_delete(chain);

    // Flat and outline text collect nothing.
    for (const char *mode : {"2d", "outline"}) {
        tzl_attr_setsym(t.x, S("mode"), S(mode));
        begin();
        // Deleted above, the old chain is replaced here, and null is the expected answer, so there
        // is nothing to free.
        chain = tzl_gl_text_render(t.x, &err);
        end();
        EXPECT_EQ(err, 0);
        EXPECT_EQ(chain, nullptr) << mode;
    }
}

TEST_F(GuiGlText, BadFontsAndSizesAreReportedAndNeverCrash)
{
    // An unknown family draws in the default sans.
    tzl_attr_setsym(t.x, S("fontname"), S("no such family anywhere"));
    {
        ConsoleCapture console;
        ASSERT_EQ(draw("3d", {asym("H")}), 0);
        // Messages of other sources are let through; what must not appear is one from the text
        // object.
        for (const std::string &text : console.texts(1)) EXPECT_EQ(text.find("tzl.gl.text"), std::string::npos) << text;
        EXPECT_GT(ink_count(), 20);
    }
    // A mode that names no font kind.
    {
        ConsoleCapture console;
        EXPECT_EQ(draw("flat", {asym("H")}), TZL_ERR_GENERIC);
        EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl.gl.text: error creating font"});
        // The flag stays up after the failure, so a later draw tries to make the font again.
        EXPECT_EQ(t.x->font_dirty, 1);
    }
    // A huge flat size is drawn at the largest.
    {
        ConsoleCapture console;
        tzl_attr_setlong(t.x, S("fontsize"), 1000000);
        // The size is limited with a message and the draw still succeeds, so 0 is expected here,
        // unlike for the bad mode.
        EXPECT_EQ(draw("2d", {asym("H")}), 0);
        EXPECT_EQ(console.texts(1),
                  std::vector<std::string>{"tzl.gl.text: font size 1000000 is too large, drawing at 1000"});
    }
    // Huge precision and depth, empty text, negative tracking, no line length.
    tzl_attr_setlong(t.x, S("fontsize"), 9);
    tzl_attr_setfloat(t.x, S("precision"), 1e30);
    tzl_attr_setfloat(t.x, S("depth"), 1e30);
    tzl_attr_setfloat(t.x, S("tracking"), -2);
    tzl_attr_setfloat(t.x, S("line_length"), 0);
    EXPECT_EQ(draw("3d", {asym("a"), asym("b")}), 0);
    // The tracking of -2 reaches the font as 0, so glyphs can be stacked but not run backwards.
    EXPECT_EQ(t.x->font->tracking(), 0);
    // The empty word becomes a blank, which leaves the draw with a text that has no outline.
    EXPECT_EQ(draw("3d", {asym("")}), 0);
    EXPECT_EQ(t.text(), " ");
}

namespace {

// The box starts inside out, so the first vertex sets all four sides. A chunk without vertices
// would keep it that way.
struct GlyphBox {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// The box of every glyph chunk of a chain, in its order.
std::vector<GlyphBox> glyph_boxes(tzl_glchunk *chain)
{
    std::vector<GlyphBox> out;
    for (tzl_glchunk *c = chain; c; c = c->next) {
        t_tzl_matrix_info info;
        unsigned char *d = matrixData(c->vertex_matrix, &info);
        GlyphBox b;
        for (long i = 0; i < info.dim[0]; ++i) {
            const float *v = reinterpret_cast<const float *>(d + i * info.dimstride[0]);
            b.x0 = std::min(b.x0, v[0]), b.x1 = std::max(b.x1, v[0]);
            b.y0 = std::min(b.y0, v[1]), b.y1 = std::max(b.y1, v[1]);
        }
        out.push_back(b);
    }
    return out;
}

}  // namespace

TEST_F(GuiGlText, LayoutFollowsLineLengthLeadingAndAlignment)
{
    tzl_attr_setsym(t.x, S("mode"), S("3d"));
    atom words[4] = {asym("aa"), asym("aa"), asym("aa"), asym("aa")};
    tzl_gl_text_text(t.x, S("text"), 4, words);
    t.x->ob3d->matrixoutput = 1;
    auto layout = [&]() {
        begin();
        long err = 0;
        tzl_glchunk *chain = tzl_gl_text_render(t.x, &err);
        end();
        EXPECT_EQ(err, 0);
        // Cleared here, so that the next layout depends on the attribute set in between raising
        // the flag itself.
        t.x->layout_dirty = 0;
        std::vector<GlyphBox> boxes = glyph_boxes(chain);
        tzl_glchunk_delete(chain);
        return boxes;
    };
    // Takes a new line wherever a glyph's lower edge differs from the last one by more than 0.1.
    // That works because the text has one letter throughout and the chunks come line by line.
    auto lines = [](const std::vector<GlyphBox> &boxes) {
        std::vector<float> baselines;
        for (const GlyphBox &b : boxes)
            if (baselines.empty() || std::fabs(baselines.back() - b.y0) > 0.1f) baselines.push_back(b.y0);
        return baselines;
    };
    // No line length: one line.
    std::vector<GlyphBox> boxes = layout();
    // Eight letters give eight chunks; the three blanks have no outline and give none.
    ASSERT_EQ(boxes.size(), 8u);
    EXPECT_EQ(lines(boxes).size(), 1u);
    // The measures are taken after the first layout, as the font does not exist before it.
    const float line_height = t.x->font->font().LineHeight();
    const float two = t.x->font->font().Advance("aa");
    // A line length of two words and a blank: two lines, a line height apart.
    tzl_attr_setfloat(t.x, S("line_length"), 2.2f * two + t.x->font->font().Advance(" "));
    // Two words and their blank fit with 0.2 of a word to spare, while a third word does not, so
    // the four words break into two and two.
    std::vector<float> baselines = lines(layout());
    ASSERT_EQ(baselines.size(), 2u);
    EXPECT_NEAR(baselines[0] - baselines[1], line_height, 0.02);
    tzl_attr_setfloat(t.x, S("leadscale"), 2);
    baselines = lines(layout());
    ASSERT_EQ(baselines.size(), 2u);
    EXPECT_NEAR(baselines[0] - baselines[1], 2 * line_height, 0.02);
    // Right and centred: the lines ("aa aa" each) end at the line length, or stand
    // around its middle.
    tzl_attr_setfloat(t.x, S("line_length"), 3 * two);
    // Three words would need 3 * two and two blanks more, so the lines still break after the
    // second word.
    tzl_attr_setfloat(t.x, S("leadscale"), 1);
    tzl_attr_setlong(t.x, S("align"), 2);
    boxes = layout();
    ASSERT_EQ(boxes.size(), 8u);
    EXPECT_NEAR(boxes[7].x1, 3 * two, 0.1);
    // The first line has moved away from x 0 too, so the alignment is not applied to the last line
    // alone.
    EXPECT_GT(boxes[0].x0, 0.1);
    tzl_attr_setlong(t.x, S("align"), 1);
    boxes = layout();
    ASSERT_EQ(boxes.size(), 8u);
    // Boxes 4 to 7 are the second line and 0 to 3 the first. The middle of each lies at half of 3
    // * two.
    EXPECT_NEAR((boxes[4].x0 + boxes[7].x1) / 2, 1.5 * two, 0.1);
    EXPECT_NEAR((boxes[0].x0 + boxes[3].x1) / 2, 1.5 * two, 0.1);
}

TEST_F(GuiGlText, TextInTheDestinationsSceneIsDrawnWithItsFrame)
{
    // The destination's name is given at creation, which puts this text into the scene of that
    // name; the fixture's own text has none and is not drawn here.
    atom dest = asym("text_target");
    auto *x = static_cast<t_tzl_gl_text *>(tzl_object_new(S("tzl_gl_text"), (void *)1, &dest));
    ASSERT_NE(x, nullptr);
    tzl_attr_setsym(x, S("mode"), S("3d"));
    atom word = asym("H");
    tzl_gl_text_text(x, S("text"), 1, &word);
    ASSERT_NE(tzl_gl_scenegraph_getscenegraph_if_exists(S("text_target")), nullptr);
    const float black[4] = {0, 0, 0, 1};
    tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
    tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
    // This one message draws the scene and swaps, so neither begin() nor a direct draw call is
    // needed.
    tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
    picture("gl_text_scene_H.png");
    EXPECT_GT(ink_count(), 20);
    // Nothing left of the origin or below the baseline.
    EXPECT_FALSE(ink(-0.5, 0.2));
    EXPECT_FALSE(ink(0.2, -0.5));
    // The font is given up while its context is current and before the object is freed, as the
    // fixture does for its own text.
    if (tzl_gl_render_enter(render) == 0) {
        tzl_object_method(x, S("dest_closing"));
        tzl_gl_render_leave(render);
    }
    tzl_object_free(x);
}
