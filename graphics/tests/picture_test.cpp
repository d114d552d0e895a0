// One picture of what the drawing core draws (shapes, strokes, dashes, gradients,
// images, clips, hatching and the fast operations), written as a PNG under the
// build tree (pictures/drawing_core.png) for a person to look at, and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pictures.h"
#include "ruv/path.h"
#include "surface_pixels.h"

namespace {

using namespace ruvtest;
namespace fs = std::filesystem;

// Draws one 480 by 320 scene through the graphics calls, saves it as a PNG and reads the file
// back. The helpers paint on one shared context in a fixed order, so later ones cover earlier
// ones, and width, cap, join and dash carry over to the next stroke unless they are set again or
// enclosed in a save and restore. The test then compares four points in both the decoded file and
// the live surface, which tells a wrong drawing from a wrong file.
constexpr double kPi = 3.14159265358979323846;

void background(t_jgraphics *g)
{
    // The axis runs from y 0 to y 320, the canvas height, so the second stop lands on the bottom
    // edge. At y 10 the blend is about 3 percent along, and red is 0.93 - 0.18 × 0.03, or 236 of
    // 255, the value the test expects there.
    t_jpattern *sky = jgraphics_pattern_create_linear(0, 0, 0, 320);
    jgraphics_pattern_add_color_stop_rgba(sky, 0, 0.93, 0.95, 1.0, 1);
    jgraphics_pattern_add_color_stop_rgba(sky, 1, 0.75, 0.82, 0.92, 1);
    jgraphics_set_source(g, sky);
    jgraphics_paint(g);
    jgraphics_pattern_destroy(sky);
}

void shapes(t_jgraphics *g)
{
    jgraphics_set_line_width(g, 2);
    jgraphics_rectangle_rounded(g, 20, 20, 120, 70, 24, 24);
    jgraphics_set_source_rgba(g, 0.95, 0.6, 0.2, 1);
    // The path has to survive this fill, because the stroke below outlines the same shape.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.4, 0.2, 0.05, 1);
    jgraphics_stroke(g);

    // The ellipse below is centred on (210, 60), while the gradient starts at (195, 45), so the
    // white highlight sits up and left of the middle.
    t_jpattern *ball = jgraphics_pattern_create_radial(195, 45, 0, 215, 65, 40);
    jgraphics_pattern_add_color_stop_rgba(ball, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(ball, 1, 0.1, 0.3, 0.8, 1);
    jgraphics_set_source(g, ball);
    jgraphics_ellipse(g, 170, 20, 80, 80);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(ball);

    jgraphics_set_source_rgba(g, 0.2, 0.6, 0.3, 0.8);
    jgraphics_piesegment(g, 310, 60, 40, -kPi / 2, kPi / 3, 0.4);
    jgraphics_fill(g);

    jgraphics_set_source_rgba(g, 0.8, 0.1, 0.3, 1);
    jgraphics_triangle(g, 370, 95, 420, 20, 460, 95);
    // The round join is not set back, so the strokes of the next helper inherit it.
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jgraphics_set_line_width(g, 6);
    jgraphics_stroke(g);
}

void strokes(t_jgraphics *g)
{
    jgraphics_set_line_width(g, 3);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_source_rgba(g, 0.1, 0.1, 0.1, 1);
    jgraphics_move_to(g, 20, 150);
    jgraphics_curve_to(g, 80, 100, 120, 200, 180, 130);
    // These offsets count from the end of the curve before, (180, 130), so the line ends at (240,
    // 130).
    jgraphics_rel_curve_to(g, 30, -20, 50, 20, 60, 0);
    jgraphics_stroke(g);

    const double dashes[] = {8, 4};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
    jgraphics_set_source_rgba(g, 0.7, 0.1, 0.1, 1);
    jgraphics_arc(g, 320, 150, 35, 0, 1.5 * kPi);
    jgraphics_stroke(g);
    // Without this the bubble's outline would be dashed too.
    jgraphics_set_dash(g, nullptr, 0, 0);

    jgraphics_set_line_width(g, 1.5);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_bubble(g, 380, 115, 80, 45, 8, 400, 185, JGRAPHICS_BUBBLE_SIDE_BOTTOM, 0.2, 14);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.3, 0.3, 0.3, 1);
    jgraphics_stroke(g);
}

void images_and_groups(t_jgraphics *g)
{
    // A drawn tile repeated as an image source, under a rotation.
    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    t_jgraphics *tg = jgraphics_create(tile);
    jgraphics_set_source_rgba(tg, 0.95, 0.85, 0.3, 1);
    jgraphics_paint(tg);
    jgraphics_set_source_rgba(tg, 0.6, 0.3, 0.1, 1);
    jgraphics_ellipse(tg, 3, 3, 10, 10);
    jgraphics_fill(tg);
    jgraphics_destroy(tg);
    jgraphics_save(g);
    jgraphics_translate(g, 90, 255);
    // Turning after the translation makes (90, 255) the centre of rotation, and the rectangle from
    // -60, -40 is centred on it.
    jgraphics_rotate(g, 0.3);
    jgraphics_set_source_surface(g, tile, 0, 0);
    jgraphics_rectangle(g, -60, -40, 120, 80);
    jgraphics_fill(g);
    jgraphics_restore(g);
    jgraphics_surface_destroy(tile);

    // The checkerboard, clipped.
    jgraphics_save(g);
    // The clip comes before the scale, so its numbers are canvas units; after it, 180 would mean
    // 720.
    jgraphics_clip(g, 180, 215, 80, 80);
    jgraphics_scale(g, 4, 4);
    jgraphics_set_source_shared(g);
    jgraphics_paint_with_alpha(g, 0.35);
    jgraphics_restore(g);

    // A hatch in a box of fast rectangles.
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.5, 1);
    jgraphics_rectangle_draw_fast(g, 280, 215, 80, 80, 2);
    jgraphics_save(g);
    // The box's lines are 2 wide, so the clip starts 2 further in and is 76 across, which keeps
    // the hatch off the frame.
    jgraphics_clip(g, 282, 217, 76, 76);
    jgraphics_translate(g, 282, 217);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.5, 0.6);
    jgraphics_diagonal_line_fill(g, 3, 0, 0, 76, 76);
    jgraphics_restore(g);

    // Box backgrounds and a line, the fast way.
    jgraphics_set_source_rgba(g, 0.1, 0.5, 0.9, 1);
    jgraphics_rectangle_fill_fast(g, 380, 215, 60, 40);
    jgraphics_set_source_rgba(g, 0.9, 0.2, 0.6, 1);
    jgraphics_rectangle_fill_fast(g, 400, 245, 60, 40);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_line_draw_fast(g, 380, 300, 460, 300, 2);
}

TEST(Picture, DrawingCoreWrittenForALook)
{
    Canvas c(480, 320);
    background(c.g);
    shapes(c.g);
    strokes(c.g);
    images_and_groups(c.g);

    const fs::path folder = ruvtest::pictures_folder();
    // The PNG writer takes a folder id and a file name, so the folder's path is turned into an id
    // first.
    short id = 0;
    char name[MAX_FILENAME_CHARS] = "";
    ASSERT_EQ(path_frompathname(folder.string().c_str(), &id, name), 0);
    ASSERT_EQ(jgraphics_image_surface_writepng(c.surface, "drawing_core.png", id, 72), 0);

    const juce::Image back =
        juce::ImageFileFormat::loadFrom(juce::File((folder / "drawing_core.png").string()));
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getWidth(), 480);
    EXPECT_EQ(back.getHeight(), 320);
    // The orange rounded box, the ball's blue rim, and the sky between them.
    const struct {
        int x, y;
        // Alpha comes first, and channels are the drawn fractions times 255: the orange 0.95, 0.6,
        // 0.2 is 242, 153, 51.
        Argb want;
        // Flat fills get 2 for rounding; the ball's rim gets 40, as the gradient need not have
        // reached its last stop there.
        int tolerance;
    } points[] = {{80, 55, {255, 242, 153, 51}, 2},
                  {245, 60, {255, 26, 77, 204}, 40},
                  {160, 10, {255, 236, 241, 254}, 4},
                  {410, 230, {255, 26, 128, 230}, 2}};
    for (const auto &p : points) {
        const juce::Colour got = back.getPixelAt(p.x, p.y);
        EXPECT_NEAR(got.getRed(), p.want.r, p.tolerance) << p.x << ", " << p.y;
        EXPECT_NEAR(got.getGreen(), p.want.g, p.tolerance) << p.x << ", " << p.y;
        EXPECT_NEAR(got.getBlue(), p.want.b, p.tolerance) << p.x << ", " << p.y;
        EXPECT_TRUE(pixel_near(c.surface, p.x, p.y, p.want, p.tolerance));
    }
}

}  // namespace
