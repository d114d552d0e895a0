// The drawing commands and the GL command set as the surface shows them: clears and
// premultiplying, the pen's primitives, the surface shapes, text and pixel copies.
#include <GL/gl.h>

#include "console_capture.h"
#include "sketch_test_support.h"

namespace {

using namespace sketchtest;

// Sends messages to sketches and mostly compares single pixels of the resulting surface with
// expected bytes. Bytes run blue, green, red, alpha, and a full colour channel reads 254 because
// premultiplying shifts by 8: 255 * 255 >> 8 = 254. World coordinates from -1 to 1 span the 32
// nominal pixels with y up, while picture rows count down, so world (x, y) falls on pixel (16 +
// 16x, 16 - 16y). Supersampled surfaces have twice as many pixels each way, so positions on them
// double.
const Bytes kWhite{254, 254, 254, 255};
const Bytes kRed{0, 0, 254, 255};
const Bytes kBlack{0, 0, 0, 255};

// A 32 x 32 sketch with its own context, drawn at nominal pixels.
struct Plain {
    Sketch s{"32 32 1"};
    // Without this message the surface would be 64 pixels wide, and the pixel positions in the
    // tables would no longer fit.
    Plain() { object_method(s, S("nofsaa"), (void *)1); }
    void run(const std::vector<std::pair<const char *, std::string>> &messages)
    {
        for (const auto &m : messages) send(s, m.first, m.second);
    }
};

// The half-transparent clear shows the rounding: alpha 0.5 becomes 128, red 255 * 128 >> 8 = 127,
// and blue 0.25 becomes 64, then 64 * 128 >> 8 = 32. A missing fourth number means opaque.
TEST(GuiSketchDraw, ClearsArePremultipliedWithTheShiftBy8)
{
    struct Case {
        const char *clearcolor;
        Bytes expected;
    } cases[] = {
        {"1 0 0.25 0.5", {32, 0, 127, 128}},
        {"1 1 1 1", kWhite},
        {"0 0 0 0", {0, 0, 0, 0}},
        {"0 1 0", {0, 254, 0, 255}},
    };
    // One sketch serves all the cases, since each sets its own colour and clears the whole
    // surface.
    Plain p;
    ASSERT_NE(p.s.x, nullptr);
    for (const Case &c : cases) {
        p.run({{"glclearcolor", c.clearcolor}, {"glclear", ""}});
        EXPECT_EQ(surface_of(p.s).at(5, 5), c.expected) << c.clearcolor;
    }
}

// Pixels inside and outside a shape are paired so that a flipped axis or a wrong size shows. The
// circle at (0.5, 0.5) with radius 0.25 is centred on pixel (24, 8) with a radius of 4 pixels. Two
// relative lines of 0.5 from x -1 end at x 0, column 16, so column 12 is black and column 20
// white.
TEST(GuiSketchDraw, PrimitivesAndShapesLandWhereTheWorldPutsThem)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, std::string>> messages;
        std::vector<std::pair<std::pair<long, long>, Bytes>> pixels;
    } cases[] = {
        {"quad in the top left quarter",
         {{"glcolor", "1 0 0"}, {"quad", "-1 1 0 0 1 0 0 0 0 -1 0 0"}},
         {{{8, 8}, kRed}, {{24, 24}, kWhite}, {{24, 8}, kWhite}}},
        {"tri in the bottom right",
         {{"glcolor", "0 0 0"}, {"tri", "0 0 0 1 0 0 1 -1 0"}},
         {{{30, 17}, kBlack}, {{17, 30}, kWhite}}},
        {"circle at the pen",
         {{"glcolor", "0 0 0"}, {"moveto", "0.5 0.5 0"}, {"circle", "0.25"}},
         {{{24, 8}, kBlack}, {{8, 8}, kWhite}, {{24, 24}, kWhite}}},
        {"cube of one slice draws nothing",
         {{"glcolor", "0 0 0"}, {"shapeslice", "1"}, {"cube", "0.5"}},
         {{{16, 16}, kWhite}}},
        {"cube of the default slices",
         {{"glcolor", "0 0 0"}, {"cube", "0.5"}},
         {{{16, 16}, kBlack}, {{2, 2}, kWhite}}},
        {"plane", {{"glcolor", "0 0 0"}, {"plane", "0.5"}}, {{{16, 16}, kBlack}, {{2, 2}, kWhite}}},
        {"rounded plane keeps its corners white",
         {{"glcolor", "0 0 0"}, {"roundedplane", "5 1 1"}},
         {{{16, 16}, kBlack}, {{0, 0}, kWhite}, {{16, 0}, kBlack}}},
        {"sphere", {{"glcolor", "0 0 0"}, {"sphere", "0.5"}}, {{{16, 16}, kBlack}, {{2, 2}, kWhite}}},
        {"shapes of no slices draw nothing",
         {{"glcolor", "0 0 0"},
          {"shapeslice", ""},
          {"circle", ""},
          {"sphere", ""},
          {"plane", ""},
          {"roundedplane", ""},
          {"torus", ""},
          {"cylinder", ""}},
         {{{16, 16}, kWhite}, {{2, 2}, kWhite}}},
        {"lines from the pen",
         {{"glcolor", "0 0 0"}, {"moveto", "-1 0.5 0"}, {"line", "0.5 0 0"}, {"line", "0.5 0 0"}},
         {{{4, 8}, kBlack}, {{12, 8}, kBlack}, {{20, 8}, kWhite}}},
        {"a line segment given three numbers ends at the origin",
         {{"glcolor", "0 0 0"}, {"linesegment", "-1 -0.0 0"}},
         {{{8, 16}, kBlack}}},
        {"glrect", {{"glcolor", "1 0 0"}, {"glrect", "0 0 1 1"}}, {{{24, 8}, kRed}, {{8, 24}, kWhite}}},
        {"glbegin takes vertices until glend",
         {{"glcolor", "1 0 0"},
          {"glbegin", "quads"},
          {"glvertex", "-1 -1"},
          {"glvertex", "0 -1"},
          {"glvertex", "0 0"},
          {"glvertex", "-1 0"},
          {"glend", ""}},
         {{{8, 24}, kRed}, {{8, 8}, kWhite}}},
    };
    for (const Case &c : cases) {
        // A new sketch for each case: a colour, pen position or slice count left by the one before
        // would change the result.
        Plain p;
        ASSERT_NE(p.s.x, nullptr) << c.name;
        p.run(c.messages);
        Picture pic = surface_of(p.s);
        for (const auto &px : c.pixels)
            EXPECT_EQ(pic.at(px.first.first, px.first.second), px.second)
                << c.name << " at " << px.first.first << ", " << px.first.second;
    }
}

// Asks for counts far past 4096 and expects one message for each. The sphere drawn afterwards
// shows that the sketch still draws.
TEST(GuiSketchDraw, SliceAndSegmentCountsHaveABound)
{
    Plain p;
    ASSERT_NE(p.s.x, nullptr);
    ConsoleCapture console;
    send(p.s, "shapeslice", "100000000 8");
    send(p.s, "beginstroke", "");
    send(p.s, "strokeparam", "segments 1000000000");
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"sketch: shapeslice: 100000000 is more than 4096 slices",
                                        "sketch: strokeparam: 1000000000 is more than 4096 segments"}));
    send(p.s, "glcolor", "0 0 0");
    send(p.s, "sphere", "0.5");
    // The stroke runs along y 0.9, near row 1, so the centre pixel below tests the sphere.
    send(p.s, "strokepoint", "-1 0.9");
    send(p.s, "strokepoint", "1 0.9");
    send(p.s, "endstroke");
    Picture pic = surface_of(p.s);
    EXPECT_EQ(pic.at(16, 16), kBlack);
}

// Positions here count surface pixels, two to a nominal one: the circle's centre (-0.5, 0.5) is
// nominal (8, 8) and so (16, 16). The frame's centre (0.5, -0.5) is (48, 48), white because only
// the outline is drawn.
TEST(GuiSketchDraw, ShapesDrawUnderSupersamplingAtTwiceTheSize)
{
    Sketch s("32 32 1");
    ASSERT_NE(s.x, nullptr);
    send(s, "glcolor", "0 0 0.5");
    send(s, "moveto", "-0.5 0.5 0");
    send(s, "circle", "0.4");
    send(s, "moveto", "0.5 -0.5 0");
    send(s, "shapeorient", "0 0 45");
    send(s, "framequad", "-0.3 0.3 0 0.3 0.3 0 0.3 -0.3 0 -0.3 -0.3 0");
    send(s, "moveto", "0.5 0.5 0");
    send(s, "torus", "0.3 0.1");
    Picture p = surface_of(s);
    ASSERT_EQ(p.width, 64);
    EXPECT_EQ(p.at(16, 16), (Bytes{127, 0, 0, 255}));
    EXPECT_EQ(p.at(48, 48), kWhite);
    keep_picture(p, "sketch_shapes");
}

// Glyph shapes depend on the font, so the checks use size ratios, a count of dark pixels and the
// pen's movement instead of exact glyph pixels.
TEST(GuiSketchDraw, TextIsMeasuredInTheSketchFontAndDrawnAtThePen)
{
    Plain p;
    ASSERT_NE(p.s.x, nullptr);
    std::vector<double> small = ask(p.s, "gettextinfo", "Wide");
    send(p.s, "font", "Arial");
    send(p.s, "fontsize", "18");
    std::vector<double> large = ask(p.s, "gettextinfo", "Wide");
    ASSERT_EQ(small.size(), 2u);
    ASSERT_EQ(large.size(), 2u);
    EXPECT_GT(small[0], 0);
    EXPECT_GT(large[0], small[0] * 1.5);
    EXPECT_GT(large[1], small[1] * 1.5);
    send(p.s, "glcolor", "0 0 0");
    send(p.s, "moveto", "-1 0 0");
    send(p.s, "text", "Wide");
    Picture pic = surface_of(p.s);
    long dark = 0;
    for (long y = 0; y < 32; ++y)
        for (long x = 0; x < 32; ++x) dark += pic.at(x, y)[0] < 128;
    EXPECT_GT(dark, 10);
    keep_picture(pic, "sketch_text");
    // Left-aligned text moves the pen right by its width; right-aligned text keeps it.
    send(p.s, "fontsize", "9");
    struct Case {
        const char *align;
        // Whether the pen is expected to move with the text; an unknown alignment behaves like
        // left.
        bool moved;
    } cases[] = {{"left", true}, {"right", false}, {"center", false}, {"other", true}};
    for (const Case &c : cases) {
        send(p.s, "glclearcolor", "1 1 1");
        send(p.s, "glclear");
        // The clear colour was also the current colour.
        send(p.s, "glcolor", "0 0 0");
        send(p.s, "textalign", c.align);
        // The text starts at row 24, and the line is drawn later at y -0.53 + 1 = 0.47, row 8.
        send(p.s, "moveto", "-1 -0.53 0");
        send(p.s, "text", "Wide");
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.align;
        // Away from the glyphs, a line from the pen to the right edge.
        send(p.s, "move", "0 1 0");
        send(p.s, "lineto", "1 0.47 0");
        Picture after = surface_of(p.s);
        // A pen that stayed at x -1 starts the line at the left edge and blackens column 1; one
        // moved by the text's width starts further right. Column 30 is black either way.
        EXPECT_EQ(after.at(30, 8), (Bytes{0, 0, 0, 255})) << c.align;
        EXPECT_EQ(after.at(1, 8) == (Bytes{0, 0, 0, 255}), !c.moved) << c.align;
    }
}

// Only the top half of the source is red, so a copy turned upside down would swap the two colours
// tested at rows 10 and 54.
TEST(GuiSketchDraw, CopiesOfAnotherSketchAreUpright)
{
    Sketch from("32 32 1");
    Sketch to("32 32");
    ASSERT_NE(from.x, nullptr);
    ASSERT_NE(to.x, nullptr);
    send(from, "glcolor", "1 0 0");
    send(from, "quad", "-1 1 0 1 1 0 1 0 0 -1 0 0");
    send(to, "copypixels", "");
    std::vector<atom> args(1);
    atom_setobj(args.data(), from.x);
    object_method_typed(to, S("copypixels"), 1, args.data(), nullptr);
    Picture p = surface_of(to);
    EXPECT_EQ(p.at(10, 10), kRed);
    EXPECT_EQ(p.at(10, 54), kWhite);
    // A part: the top-left 8 x 8 nominal pixels to (16, 16).
    // Sharing sketches share their root's GL state: the clear colour is set again.
    send(to, "glclearcolor", "1 1 1");
    send(to, "glclear", "");
    std::vector<atom> part = ruvtest::parse_atoms("16 16 0 0 8 8");
    // The source object comes before the numbers: destination 16 16, source corner 0 0, size 8 8.
    part.insert(part.begin(), args[0]);
    object_method_typed(to, S("copypixels"), (long)part.size(), part.data(), nullptr);
    p = surface_of(to);
    // At two surface pixels to a nominal one the part covers 32 to 48 both ways, so (40, 40) is
    // inside and (20, 20) and (60, 40) are outside.
    EXPECT_EQ(p.at(40, 40), kRed);
    EXPECT_EQ(p.at(20, 20), kWhite);
    EXPECT_EQ(p.at(60, 40), kWhite);
}

// The 8 x 4 image copied to (10, 20) covers columns 10 to 17 and rows 20 to 23; the pixels tested
// lie inside that area and close around it.
TEST(GuiSketchDraw, CopiesOfAnImageComeThroughTheSketchTexture)
{
    Plain p;
    ASSERT_NE(p.s.x, nullptr);
    atom side[2];
    atom_setlong(side, 8);
    atom_setlong(side + 1, 4);
    auto *image = static_cast<object *>(object_new_typed(S("nobox"), S("sketch_image"), 2, side));
    ASSERT_NE(image, nullptr);
    send(image, "clear", "0 1 0 1");
    std::vector<atom> args = ruvtest::parse_atoms("10 20");
    atom from;
    atom_setobj(&from, image);
    args.insert(args.begin(), from);
    object_method_typed(p.s, S("copypixels"), (long)args.size(), args.data(), nullptr);
    // A source without a surface, and no source at all, do nothing.
    atomarray *plain = atomarray_new(0, nullptr);
    atom wrong;
    atom_setobj(&wrong, plain);
    object_method_typed(p.s, S("copypixels"), 1, &wrong, nullptr);
    object_method_typed(p.s, S("copypixels"), 0, nullptr, nullptr);
    object_free(plain);
    Picture pic = surface_of(p.s);
    EXPECT_EQ(pic.at(12, 21), (Bytes{0, 254, 0, 255}));
    EXPECT_EQ(pic.at(17, 23), (Bytes{0, 254, 0, 255}));
    EXPECT_EQ(pic.at(19, 21), kWhite);
    EXPECT_EQ(pic.at(12, 25), kWhite);
    EXPECT_EQ(pic.at(9, 21), kWhite);
    object_free(image);
}

}  // namespace
