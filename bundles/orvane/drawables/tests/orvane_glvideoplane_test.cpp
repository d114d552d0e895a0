// The video plane: its defaults and owned texture, the grid's positions and texture
// coordinates under nudge, offsets and scales, the aspect mode, matrix output with its
// colours, messages to the texture, refusals; and frames drawn by a render object into a
// matrix on the private X server (the image the right way round, the aspect kept, the
// display list following changes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "console_capture.h"
#include "orvane_drawables_gui_support.h"
#include "orvane_drawables_test_support.h"
#include "tzl_glvideoplane.h"

using namespace drawtest;

namespace {

// Exercises a textured plane whose grid is rebuilt on draw whenever its recalc field is set. Tests
// change attributes or send messages, draw, and then read the vertex matrix, the texture object
// the plane owns, or the pixels of a rendered frame. With matrixoutput on, a draw hands the grid
// to listeners, which lets the coordinate tests work without a render object. Tests that look for
// a rebuild request clear recalc first, since a new plane already starts with it set.
struct Plane : Made<t_tzl_gl_videoplane> {
    explicit Plane(const char *dest = "") : Made("tzl_gl_videoplane", tzl_gl_videoplane_init, dest) {}
    // The grid recomputed through a draw that sends it out instead of drawing.
    void recompute()
    {
        tzl_attr_setlong(x, S("matrixoutput"), 1);
        EXPECT_EQ(tzl_gl_videoplane_draw(x), 0);
    }
    // Read from the vertex matrix itself, so a dim attribute that failed to reach the grid would
    // show.
    long columns() { return info_of(x->chunk->vertex_matrix).dim[0]; }
    long rows() { return info_of(x->chunk->vertex_matrix).dim[1]; }
};

TEST(VideoPlane, DefaultsAndTheTextureItOwns)
{
    RootContext root;
    Plane p("vp_defaults");
    long dim[2] = {};
    EXPECT_EQ(tzl_attr_getlong_array(p.x, S("dim"), 2, dim), 2);
    // Both sizes in one number: 20 * 100 + 20.
    EXPECT_EQ(dim[0] * 100 + dim[1], 2020);
    EXPECT_EQ(p.x->chunk->primitive, S("quad_grid"));
    EXPECT_EQ(info_of(p.x->chunk->vertex_matrix).planecount, 12);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(p.x, S("nudge")), 0.0001f);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("interp")), 1);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("rect_tex")), 1);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("client_storage")), 1);
    EXPECT_EQ(tzl_attr_getsym(p.x, S("colormode")), S("argb"));
    EXPECT_EQ(p.x->recalc, 1);
    float colour[4] = {};
    tzl_attr_getfloat_array(p.x, S("color"), 4, colour);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1}));

    // The texture: of the plane's destination, named uniquely, black by default, shown.
    ASSERT_NE(p.x->texture, nullptr);
    symbol *name = tzl_attr_getsym(p.x, S("texturename"));
    ASSERT_TRUE(name && *name->name);
    EXPECT_EQ(tzl_object_findregistered(name), p.x->texture);
    EXPECT_EQ(tzl_attr_getsym(p.x, S("texture")), name);
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("drawto")), S("vp_defaults"));
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("defaultimage")), S("black"));
    EXPECT_EQ(tzl_attr_getlong(p.x->texture, S("rectangle")), 1);
    Plane other;
    // Two planes alive together must not share a registered name, or a lookup by name could find
    // the other one's texture.
    EXPECT_NE(tzl_attr_getsym(other.x, S("texturename")), name);

    // The attributes it passes on.
    tzl_attr_setlong(p.x, S("interp"), 0);
    // The plane's interp is a switch, while the texture takes a filter name: 0 becomes nearest and
    // 1 linear.
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("filter")), S("nearest"));
    tzl_attr_setlong(p.x, S("interp"), 1);
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("filter")), S("linear"));
    tzl_attr_setlong(p.x, S("rect_tex"), 0);
    EXPECT_EQ(tzl_attr_getlong(p.x->texture, S("rectangle")), 0);
    tzl_attr_setsym(p.x, S("colormode"), S("uyvy"));
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("colormode")), S("uyvy"));
    tzl_attr_setsym(p.x, S("texturename"), S("vp_own_texture"));
    // Renaming registers the same texture object under the new name, and the plane's texture
    // attribute follows, so it goes on showing its own image.
    EXPECT_EQ(tzl_object_findregistered(S("vp_own_texture")), p.x->texture);
    EXPECT_EQ(tzl_attr_getsym(p.x, S("texture")), S("vp_own_texture"));
    tzl_attr_setsym(p.x, S("drawto"), S("vp_elsewhere"));
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("drawto")), S("vp_elsewhere"));
}

TEST(VideoPlane, DimIsAtLeastTwoAndReadsTheMatrixBack)
{
    Plane p;
    p.send("dim", {num(1), num(1)});
    long dim[2] = {};
    tzl_attr_getlong_array(p.x, S("dim"), 2, dim);
    EXPECT_EQ(dim[0] * 100 + dim[1], 202);
    // Sizes below 2 are raised to 2, and the matrix is already resized before any draw.
    EXPECT_EQ(p.columns() * 100 + p.rows(), 202);
    p.recompute();
    const float *corner = vertex_at(p.x->chunk, 0, 0);
    EXPECT_EQ(std::vector<float>(corner, corner + 3), (std::vector<float>{1, -1, 0}))
        << "column 0 on the right";
    // The result is 7 * 100 + 2.
    p.send("dim", {num(7)});  // the rows stay
    tzl_attr_getlong_array(p.x, S("dim"), 2, dim);
    EXPECT_EQ(dim[0] * 100 + dim[1], 702);
    p.x->recalc = 0;
    p.send("dim");
    EXPECT_EQ(p.x->recalc, 0) << "no value, no change";
}

// Texture coordinates of the four grid corners (s of columns 0 and C-1, t of rows 0 and
// R-1) for settings of nudge, offsets and scales.
struct CoordCase {
    const char *what;
    float nudge, ox, oy, sx, sy;
    float s_right, s_left, t_bottom, t_top;
};
// The results stay between nudge and 1 - nudge. With offsets of 0.25 and no nudge, s on the right
// is 1 - 0.25 = 0.75 and on the left -0.25, held at 0; t at the bottom is 0.25 and at the top
// 1.25, held at 1. Scale 2 keeps s = 0 and t = 1 in place and halves the distance from them. Scale
// 0 collapses all s to one value, which an offset of -0.5 moves to 0.5.
const CoordCase kCoords[] = {
    {"defaults", 0.0001f, 0, 0, 1, 1, 0.9999f, 0.0001f, 0.0001f, 0.9999f},
    {"nudge 0.7 insets by 0.5", 0.7f, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f},
    {"negative nudge is none", -0.2f, 0, 0, 1, 1, 1, 0, 0, 1},
    {"offsets: s less, t more", 0, 0.25f, 0.25f, 1, 1, 0.75f, 0, 0.25f, 1},
    {"scale 2 halves from s 0 and from t 1", 0, 0, 0, 2, 2, 0.5f, 0, 0.5f, 1},
    {"scale 0 gives the nudge", 0.1f, 0, 0, 0, 0, 0.1f, 0.1f, 0.9f, 0.9f},
    {"scale 0 with an offset below", 0.1f, -0.5f, 0, 0, 1, 0.5f, 0.5f, 0.1f, 0.9f},
};

TEST(VideoPlane, TextureCoordinatesOfTheGrid)
{
    for (const CoordCase &c : kCoords) {
        Plane p;
        // Different numbers of columns and rows would expose a mix-up of the two.
        p.send("dim", {num(3), num(4)});
        const std::pair<const char *, float> values[] = {{"nudge", c.nudge},
                                                         {"tex_offset_x", c.ox},
                                                         {"tex_offset_y", c.oy},
                                                         {"tex_scale_x", c.sx},
                                                         {"tex_scale_y", c.sy}};
        for (auto [name, v] : values) tzl_attr_setfloat(p.x, S(name), v);
        p.recompute();
        // Two opposite corners are enough: together they hold both extremes of s and both of t.
        const float *right = vertex_at(p.x->chunk, 0, 0), *left = vertex_at(p.x->chunk, 2, 3);
        EXPECT_NEAR(right[3], c.s_right, 1e-6) << c.what;
        EXPECT_NEAR(left[3], c.s_left, 1e-6) << c.what;
        EXPECT_NEAR(right[4], c.t_bottom, 1e-6) << c.what;
        EXPECT_NEAR(left[4], c.t_top, 1e-6) << c.what;
        EXPECT_EQ(std::vector<float>(left, left + 3), (std::vector<float>{-1, 1, 0})) << c.what;
        // The normal faces +z.
        EXPECT_EQ(std::vector<float>(left + 5, left + 8), (std::vector<float>{0, 0, 1})) << c.what;
        const float nudge = tzl_attr_getfloat(p.x, S("nudge"));
        // The attribute reads back the value in use, so 0.7 returns as 0.5 and -0.2 as 0.
        EXPECT_FLOAT_EQ(nudge, std::clamp(c.nudge, 0.f, 0.5f)) << c.what << ": stored back clamped";
    }
}

TEST(VideoPlane, PreserveAspectRemembersTheReset)
{
    Plane p;
    tzl_attr_setlong(p.x, S("transform_reset"), 2);
    tzl_attr_setlong(p.x, S("preserve_aspect"), 1);
    // Turning the aspect on saves the current transform_reset and puts 5 in its place; turning it
    // off brings the saved value back.
    EXPECT_EQ(tzl_attr_getlong(p.x, S("transform_reset")), 5);
    tzl_attr_setlong(p.x, S("preserve_aspect"), 0);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("transform_reset")), 2);
    tzl_attr_setlong(p.x, S("preserve_aspect"), 1);
    // Setting it to 1 again is not skipped as unchanged: it saves the 5 that the first setting put
    // there, and the 2 is lost.
    tzl_attr_setlong(p.x, S("preserve_aspect"), 1);
    tzl_attr_setlong(p.x, S("preserve_aspect"), 0);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("transform_reset")), 5) << "the second setting remembered 5";

    // A layer keeps its aspect, blends and ignores depth.
    Plane layer;
    // Cleared so that the 1 below can come from make_layer alone.
    layer.x->recalc = 0;
    tzl_object_method(layer.x, S("make_layer"));
    EXPECT_EQ(layer.x->recalc, 1);
    EXPECT_EQ(tzl_attr_getlong(layer.x, S("preserve_aspect")), 1);
    EXPECT_EQ(tzl_attr_getlong(layer.x, S("transform_reset")), 5);
    EXPECT_EQ(tzl_attr_getlong(layer.x, S("blend_enable")), 1);
    EXPECT_EQ(tzl_attr_getlong(layer.x, S("depth_enable")), 0);
}

TEST(VideoPlane, MatrixOutputCarriesTheColour)
{
    Plane p;
    Listener listener(p.x);
    // The first of three draws in this test, each of which sends one message.
    p.recompute();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], std::string("tzl_matrix ") + p.x->chunk->vertex_name->name + " quad_grid");
    // An unchanged colour leaves the matrix as it is.
    auto *marked = const_cast<float *>(vertex_at(p.x->chunk, 5, 5));
    marked[8] = 0.25f;
    EXPECT_EQ(tzl_gl_videoplane_draw(p.x), 0);
    EXPECT_EQ(marked[8], 0.25f);
    // A new one is written into every vertex.
    const float colour[4] = {0.5f, 0, 1, 0.75f};
    tzl_attr_setfloat_array(p.x, S("color"), 4, colour);
    EXPECT_EQ(tzl_gl_videoplane_draw(p.x), 0);
    // The first, an inner and the last vertex stand for the whole grid.
    for (auto [j, i] : {std::pair{0L, 0L}, {5L, 5L}, {19L, 19L}}) {
        const float *v = vertex_at(p.x->chunk, j, i);
        EXPECT_EQ(std::vector<float>(v + 8, v + 12), std::vector<float>(colour, colour + 4)) << j << " " << i;
    }
    EXPECT_EQ(listener.heard.size(), 3u);
}

TEST(VideoPlane, MessagesToTheTextureAndRefusals)
{
    RootContext root;
    Plane p("vp_messages");
    // The first atom names the message or attribute and the rest are its arguments, so the
    // texture's dim becomes 64 by 32.
    p.send("sendtexture", {sym("dim"), num(64), num(32)});
    long dim[2] = {};
    tzl_attr_getlong_array(p.x->texture, S("dim"), 2, dim);
    EXPECT_EQ(dim[0] * 100 + dim[1], 6432);
    p.send("sendtexture", {sym("bang")});  // a message without arguments; the texture has none of that name
    // With no atom at all there is nothing to forward, and the call has to pass without harm.
    p.send("sendtexture");

    {
        ConsoleCapture console;
        p.send("tzl_matrix", {sym("vp_no_such_matrix")});
        EXPECT_EQ(console.texts(),
                  std::vector<std::string>{"tzl.gl.videoplane: couldn't get matrix object!"});
    }
    NamedMatrix image("vp_image", 8, 4);
    // The plane is pointed at a foreign texture name first. A matrix goes into the plane's own
    // texture, so receiving one also switches the texture attribute back; otherwise the new image
    // would not be seen.
    tzl_attr_setsym(p.x, S("texture"), S("someone_elses"));
    p.send("tzl_matrix", {sym("vp_image")});
    tzl_attr_getlong_array(p.x->texture, S("dim"), 2, dim);
    EXPECT_EQ(dim[0] * 100 + dim[1], 804) << "the texture took the matrix";
    EXPECT_EQ(tzl_attr_getsym(p.x, S("texture")), p.x->texturename) << "the own texture shown again";

    // Rebuilds: the message, and a new destination only while lists are on.
    p.x->recalc = 0;
    p.send("rebuild_geometry");
    EXPECT_EQ(p.x->recalc, 1);
    p.x->recalc = 0;
    tzl_object_method(p.x, S("dest_changed"));
    EXPECT_EQ(p.x->recalc, 0);
    tzl_attr_setlong(p.x, S("displaylist"), 1);
    // Cleared again after the attribute was set, so that the flag can only come from dest_changed.
    p.x->recalc = 0;
    tzl_object_method(p.x, S("dest_changed"));
    EXPECT_EQ(p.x->recalc, 1);
}

// Renders planes into a matrix and compares exact colours. The image is a member, so the matrix
// stays registered for all the frames of a test.
struct GuiVideoPlane : RenderedFrames {
    // A 2 x 2 image: red, green over blue, white.
    std::unique_ptr<NamedMatrix> image;
    void show(Plane &p)
    {
        image = std::make_unique<NamedMatrix>("vp_quadrants", 2, 2);
        paint(*image, 0, 0, kRed);
        paint(*image, 1, 0, kGreen);
        paint(*image, 0, 1, kBlue);
        paint(*image, 1, 1, kWhite);
        // Nearest filtering keeps each quadrant one flat colour right up to the edges; linear
        // filtering would blend the four cells and break the exact comparisons.
        tzl_attr_setlong(p.x, S("interp"), 0);
        p.send("tzl_matrix", {sym("vp_quadrants")});
    }
};

TEST_F(GuiVideoPlane, TheImageFillsTheViewTheRightWayRound)
{
    destination("vp_view", 32, 32);
    Plane p("vp_view");
    // With this reset the plane fills the whole view, so the quadrants meet at pixel 16 and the
    // samples at 8 and 24 sit in their middles.
    tzl_attr_setlong(p.x, S("transform_reset"), 2);
    show(p);
    frame();
    picture("videoplane_quadrants.png");
    EXPECT_EQ(rgb(8, 8), kRed) << "top left";
    EXPECT_EQ(rgb(24, 8), kGreen) << "top right";
    EXPECT_EQ(rgb(8, 24), kBlue) << "bottom left";
    EXPECT_EQ(rgb(24, 24), kWhite) << "bottom right";
    EXPECT_EQ(rgb(0, 0), kRed) << "to the edge";
    EXPECT_EQ(rgb(31, 31), kWhite) << "to the edge";
}

TEST_F(GuiVideoPlane, PreserveAspectLetterboxesTheImage)
{
    destination("vp_wide", 64, 32);
    Plane p("vp_wide");
    show(p);
    tzl_attr_setlong(p.x, S("preserve_aspect"), 1);
    frame();
    picture("videoplane_aspect.png");
    // A square image in a view twice as wide: the middle half.
    EXPECT_EQ(rgb(4, 8), kBlack);
    EXPECT_EQ(rgb(60, 24), kBlack);
    EXPECT_EQ(rgb(20, 8), kRed);
    EXPECT_EQ(rgb(44, 8), kGreen);
    EXPECT_EQ(rgb(20, 24), kBlue);
    EXPECT_EQ(rgb(44, 24), kWhite);
}

TEST_F(GuiVideoPlane, TheDisplayListFollowsChanges)
{
    destination("vp_list", 32, 32);
    Plane p("vp_list");
    tzl_attr_setlong(p.x, S("transform_reset"), 2);
    tzl_attr_setlong(p.x, S("displaylist"), 1);
    show(p);
    frame();
    // The list appears once a frame has been drawn with displaylist on.
    const GLuint list = p.x->list;
    EXPECT_NE(list, 0u);
    EXPECT_EQ(rgb(24, 8), kGreen);
    // The left half of the image across the whole plane, then the lower rows by the
    // offset, each seen in the next frame.
    tzl_attr_setfloat(p.x, S("tex_scale_x"), 2);
    frame();
    // Pixel (24, 8) was green, from the right half of the image. At scale 2 the left half
    // stretches over it, so a list that had not been rebuilt would still show green.
    EXPECT_EQ(rgb(24, 8), kRed);
    // Another grid mode draws the same area with other primitives, so the picture must not change:
    // the lower right still shows the stretched blue.
    tzl_attr_setlong(p.x, S("gridmode"), 1);
    frame();
    EXPECT_EQ(rgb(24, 24), kBlue) << "triangle strips fill the same";
    EXPECT_NE(p.x->list, 0u);
    // The list belongs to the closing context. Its handle is dropped and recalc set, and the next
    // frame builds a new one.
    tzl_object_method(p.x, S("dest_closing"));
    EXPECT_EQ(p.x->list, 0u);
    EXPECT_EQ(p.x->recalc, 1);
    frame();
    EXPECT_NE(p.x->list, 0u);
    EXPECT_EQ(rgb(8, 8), kRed);
}

}  // namespace

namespace {

// Drawn as lines, quad strips show the grid's cells and triangle strips their diagonals.
TEST_F(GuiVideoPlane, GridModesDifferAsLines)
{
    destination("vp_lines", 32, 32);
    Plane p("vp_lines");
    tzl_attr_setlong(p.x, S("transform_reset"), 2);
    // Two columns and two rows make a single cell as large as the view, so its outline stays at
    // the border and nothing but a diagonal can reach the middle.
    p.send("dim", {num(2), num(2)});
    const long lines[2] = {1, 1};
    tzl_attr_setlong_array(p.x, S("poly_mode"), 2, lines);
    image = std::make_unique<NamedMatrix>("vp_white", 2, 2);
    // The index walks the four cells, 0 being (0, 0) and 3 being (1, 1). An all-white image makes
    // a line white wherever it samples the texture.
    for (long i = 0; i < 4; ++i) paint(*image, i % 2, i / 2, kWhite);
    p.send("tzl_matrix", {sym("vp_white")});
    // The middle four pixels, where the diagonal passes.
    auto middle_lit = [&] {
        return rgb(15, 15) != kBlack || rgb(15, 16) != kBlack || rgb(16, 15) != kBlack ||
               rgb(16, 16) != kBlack;
    };
    frame();
    EXPECT_FALSE(middle_lit()) << "quad strips: no diagonal";
    // The same plane and image are drawn again, so the change of grid mode alone has to bring the
    // diagonal out.
    tzl_attr_setlong(p.x, S("gridmode"), 1);
    frame();
    picture("videoplane_trigrid_lines.png");
    EXPECT_TRUE(middle_lit()) << "triangle strips: the diagonal";
}

}  // namespace
