// The corner pin: its homography and elimination, the three corner units, the corner
// attributes and modes, the inside test, the mouse through "ob3d_ui" calls (grabs at the
// handle radius, the focus, drags, reports, handles on hover), size changes; and frames
// drawn into a matrix on the private X server (undistorted by default, warped, inverted,
// letterboxed).
#include <gtest/gtest.h>

#include <cmath>

#include "bundles/orvane/scene/tzl_glcamera.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "console_capture.h"
#include "orvane_drawables_gui_support.h"
#include "orvane_drawables_test_support.h"
#include "tzl_glcornerpin.h"

using namespace drawtest;

namespace {

struct Pin : Made<t_tzl_gl_cornerpin> {
    explicit Pin(const char *dest = "") : Made("tzl_gl_cornerpin", tzl_gl_cornerpin_init, dest) {}
    void corner(const char *name, float a, float b)
    {
        const float v[2] = {a, b};
        tzl_attr_setfloat_array(x, S(name), 2, v);
    }
    std::vector<float> attr(const char *name)
    {
        float v[2] = {};
        tzl_attr_getfloat_array(x, S(name), 2, v);
        return {v[0], v[1]};
    }
    std::vector<float> at(long corner)
    {
        return {x->corners[corner].position[0], x->corners[corner].position[1]};
    }
    // One mouse event in destination pixels.
    void mouse(long px, long py, long button)
    {
        float ray[6] = {};
        atom event[3];
        atom_setlong(event, px);
        atom_setlong(event + 1, py);
        atom_setlong(event + 2, button);
        tzl_object_method(x, S("ob3d_ui"), ray, event);
    }
};

// (x, y) through the column-major matrix that flattens z, divided by w.
std::pair<float, float> apply(const float *m, float x, float y)
{
    const float w = m[3] * x + m[7] * y + m[15];
    return {(m[0] * x + m[4] * y + m[12]) / w, (m[1] * x + m[5] * y + m[13]) / w};
}

TEST(CornerPinMath, TheHomographyMapsEachPointOntoItsPartner)
{
    const float rect[4][2] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    float m[16];
    cornerpin_find_homography(rect, rect, m);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], identity[i], 1e-5) << i;

    const float quad[4][2] = {{40, 20}, {300, 60}, {250, 230}, {10, 200}};
    cornerpin_find_homography(rect, quad, m);
    EXPECT_EQ(m[2] * 100 + m[10] + m[14], 0) << "z is flattened";
    float back[16];
    cornerpin_find_homography(quad, rect, back);
    for (int i = 0; i < 4; ++i) {
        const auto [u, v] = apply(m, rect[i][0], rect[i][1]);
        EXPECT_NEAR(u, quad[i][0], 1e-2) << i;
        EXPECT_NEAR(v, quad[i][1], 1e-2) << i;
        const auto [s, t] = apply(back, quad[i][0], quad[i][1]);
        EXPECT_NEAR(s, rect[i][0], 1e-2) << "the inverse " << i;
        EXPECT_NEAR(t, rect[i][1], 1e-2) << "the inverse " << i;
    }
    // The middle of the rectangle goes where the quad's diagonals cross, not to the
    // average of its corners: the warp is projective.
    const auto [cx, cy] = apply(m, 160, 120);
    EXPECT_GT(std::fabs(cx - 150), 1.f);
    (void)cy;

    // Degenerate corners are drawn with what the elimination gives, without a fault.
    const float line[4][2] = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
    cornerpin_find_homography(rect, line, m);
    const float same[4][2] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    cornerpin_find_homography(same, rect, m);
}

TEST(CornerPinMath, EliminationPivotsOnTheLargestEntry)
{
    // Small entries on the diagonal and large ones beside it: without the row swaps the
    // float32 solution would be far off.
    const float h[8] = {1, -2, 3, 0.5f, -1, 2, 4, -3};
    float a[8 * 9] = {};
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c)
            a[r * 9 + c] = c == r ? 1e-6f : c == (r + 1) % 8 ? 10.f : float((r * 3 + c) % 5) / 10;
        for (int c = 0; c < 8; ++c) a[r * 9 + 8] += a[r * 9 + c] * h[c];
    }
    gaussian_elimination(a, 8);
    for (int r = 0; r < 8; ++r) EXPECT_NEAR(a[r * 9 + 8], h[r], 1e-3) << r;

    // A column of zeros is passed over without a fault.
    float zeros[8 * 9] = {};
    for (int r = 0; r < 8; ++r) zeros[r * 9 + 8] = 1;
    gaussian_elimination(zeros, 8);
    EXPECT_EQ(zeros[8], 1);
}

struct UnitCase {
    const char *unit;
    float v[2];
    float position[2], texture[2], relative[2];
};
const UnitCase kUnits[] = {
    {"relative", {0.5f, 0.25f}, {160, 60}, {32, 8}, {0.5f, 0.25f}},
    {"absolute", {80, 120}, {80, 120}, {16, 16}, {0.25f, 0.5f}},
    {"absolute_texture", {16, 24}, {80, 180}, {16, 24}, {0.25f, 0.75f}},
    {"pixels", {1, 1}, {7, 7}, {7, 7}, {7, 7}},  // left as it was
};

TEST(CornerPinMath, CornersInTheirThreeUnits)
{
    const float d[2] = {320, 240}, t[2] = {64, 32};
    for (const UnitCase &u : kUnits) {
        cornerpin_corner c{{7, 7}, {7, 7}, {7, 7}, {0, 0}, 0};
        cornerpin_update_corner(&c, u.v, S(u.unit), d, t);
        EXPECT_EQ(std::vector<float>(c.position, c.position + 2),
                  std::vector<float>(u.position, u.position + 2))
            << u.unit;
        EXPECT_EQ(std::vector<float>(c.texture_position, c.texture_position + 2),
                  std::vector<float>(u.texture, u.texture + 2))
            << u.unit;
        EXPECT_EQ(std::vector<float>(c.relative, c.relative + 2),
                  std::vector<float>(u.relative, u.relative + 2))
            << u.unit;
    }
    // A texture of no size gives fractions of 0, never infinities.
    const float none[2] = {0, 0}, v[2] = {10, 10};
    cornerpin_corner c{};
    cornerpin_update_corner(&c, v, S("absolute_texture"), d, none);
    EXPECT_EQ(std::vector<float>(c.position, c.position + 2), (std::vector<float>{0, 0}));
}

TEST(CornerPin, DefaultsAndCornerAttributes)
{
    RootContext root;
    Pin p("cp_defaults");
    EXPECT_EQ(tzl_attr_getsym(p.x, S("cornermode")), S("relative"));
    EXPECT_EQ(p.attr("upper_left"), (std::vector<float>{0, 0}));
    EXPECT_EQ(p.attr("upper_right"), (std::vector<float>{1, 0}));
    EXPECT_EQ(p.attr("lower_left"), (std::vector<float>{0, 1}));
    EXPECT_EQ(p.attr("lower_right"), (std::vector<float>{1, 1}));
    EXPECT_EQ(tzl_attr_getlong(p.x, S("corner_radius")), 25);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("drawcorners")), 1);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("displaylist")), 1);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("ui_priority")), -900);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(p.x, S("line_width")), 2);
    EXPECT_EQ(p.x->dest_size[0] * 1000 + p.x->dest_size[1], 320240);
    long dim[2] = {};
    tzl_attr_getlong_array(p.x->texture, S("dim"), 2, dim);
    EXPECT_EQ(p.x->texture_size[0], dim[0]);
    EXPECT_EQ(p.x->texture_size[1], dim[1]);
    EXPECT_EQ(p.at(TZL_CORNERPIN_LOWER_RIGHT), (std::vector<float>{320, 240}));
    EXPECT_EQ(tzl_attr_getsym(p.x, S("texture")), p.x->texturename);
    EXPECT_EQ(tzl_attr_getsym(p.x->texture, S("defaultimage")), S("black"));

    // A corner in the current unit; one value puts y at 0.
    p.corner("upper_left", 0.25f, 0.5f);
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_LEFT), (std::vector<float>{80, 120}));
    const float one = 0.5f;
    tzl_attr_setfloat_array(p.x, S("lower_left"), 1, &one);
    EXPECT_EQ(p.at(TZL_CORNERPIN_LOWER_LEFT), (std::vector<float>{160, 0}));

    // A change of unit rewrites the attributes, not the corners.
    tzl_attr_setsym(p.x, S("cornermode"), S("absolute"));
    EXPECT_EQ(p.attr("upper_right"), (std::vector<float>{320, 0}));
    EXPECT_EQ(p.attr("upper_left"), (std::vector<float>{80, 120}));
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_RIGHT), (std::vector<float>{320, 0}));
    p.corner("upper_right", 300, 10);
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_RIGHT), (std::vector<float>{300, 10}));

    // Reset puts every corner back and writes the attributes in the unit.
    p.x->recalc = 0;
    p.send("reset");
    EXPECT_EQ(p.x->recalc, 1);
    EXPECT_EQ(p.attr("upper_left"), (std::vector<float>{0, 0}));
    EXPECT_EQ(p.attr("lower_right"), (std::vector<float>{320, 240}));

    // Clips and rebuilds.
    tzl_attr_setlong(p.x, S("corner_radius"), -4);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("corner_radius")), 0);
    tzl_attr_setlong(p.x, S("ui_priority"), 3);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("ui_priority")), 3);
    EXPECT_EQ(tzl_attr_getlong(p.x, S("layer")), 0) << "the layer goes back";
    p.x->recalc = 0;
    const float moved[3] = {10, 20, 0};
    tzl_attr_setfloat_array(p.x, S("position"), 3, moved);
    EXPECT_EQ(p.x->recalc, 1);
}

TEST(CornerPin, TheQuadsInside)
{
    Pin p;
    const float centre[2] = {160, 120}, edge[2] = {160, 0}, outside[2] = {330, 120};
    EXPECT_EQ(cornerpin_test_intersection(p.x, centre), 1);
    EXPECT_EQ(cornerpin_test_intersection(p.x, edge), 0) << "on an edge";
    EXPECT_EQ(cornerpin_test_intersection(p.x, outside), 0);
    p.corner("upper_left", 1, 0);  // mirrored left to right
    p.corner("upper_right", 0, 0);
    p.corner("lower_left", 1, 1);
    p.corner("lower_right", 0, 1);
    EXPECT_EQ(cornerpin_test_intersection(p.x, centre), 0) << "a mirrored quad has no inside";
}

struct MouseCase {
    const char *what;
    long px, py;
    bool grabs;
};
const MouseCase kPresses[] = {
    {"on the corner", 320, 0, true},           {"24 pixels away", 296, 0, true},
    {"exactly 25 pixels away", 295, 0, false}, {"15, 20 away is 25", 305, 20, false},
    {"in the middle", 160, 120, false},
};

TEST(CornerPinMouse, APressWithinTheRadiusGrabsTheCorner)
{
    for (const MouseCase &c : kPresses) {
        Pin p("cp_press");
        ASSERT_NE(tzl_gl_getscenegraph(S("cp_press")), nullptr);
        p.mouse(c.px, c.py, 1);
        EXPECT_EQ(p.x->corners[TZL_CORNERPIN_UPPER_RIGHT].grabbed, c.grabs ? 1 : 0) << c.what;
        EXPECT_EQ(p.x->dragging, c.grabs ? 1 : 0) << c.what;
        p.mouse(c.px, c.py, 0);
        EXPECT_EQ(p.x->dragging, 0) << c.what;
        EXPECT_EQ(p.x->corners[TZL_CORNERPIN_UPPER_RIGHT].grabbed, 0) << c.what;
    }
}

TEST(CornerPinMouse, DraggingMovesTheCornerAndReports)
{
    Pin p("cp_drag");
    void *scene = tzl_gl_getscenegraph(S("cp_drag"));
    ASSERT_NE(scene, nullptr);
    Listener listener(p.x);
    tzl_attr_setlong(p.x, S("mousereport"), 1);
    p.mouse(310, 230, 1);  // 10, 10 from the lower right
    EXPECT_EQ(tzl_object_method(scene, S("grab_uifocus"), nullptr), p.x) << "the pin holds the focus";
    p.mouse(200, 100, 1);
    p.mouse(210, 110, 1);
    EXPECT_EQ(p.at(TZL_CORNERPIN_LOWER_RIGHT), (std::vector<float>{220, 120})) << "the grab's offset kept";
    EXPECT_EQ(p.attr("lower_right"), (std::vector<float>{220.f / 320, 0.5f})) << "the attribute in its unit";
    p.mouse(210, 110, 0);
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"dragging 1", "dragging 1", "dragging 1", "mouse 0"}));
    EXPECT_EQ(tzl_object_method(scene, S("grab_uifocus"), nullptr), nullptr) << "the focus released";

    // Another holder of the focus keeps the pin from grabbing.
    Pin other("cp_drag");
    tzl_object_method(scene, S("grab_uifocus"), other.x);
    listener.heard.clear();
    p.mouse(0, 0, 1);
    EXPECT_EQ(p.x->dragging, 0);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{}));
    p.mouse(0, 0, 0);
    tzl_object_method(scene, S("release_uifocus"), other.x);

    // Mouse off: nothing is grabbed.
    tzl_attr_setlong(p.x, S("enable_mouse"), 0);
    p.mouse(0, 0, 1);
    EXPECT_EQ(p.x->dragging, 0);
}

TEST(CornerPinMouse, TwoCornersInReachAreGrabbedAndTheFirstMoves)
{
    Pin p("cp_two");
    ASSERT_NE(tzl_gl_getscenegraph(S("cp_two")), nullptr);
    tzl_attr_setsym(p.x, S("cornermode"), S("absolute"));
    p.corner("upper_right", 20, 0);  // 20 pixels from the upper left
    p.mouse(10, 0, 1);
    EXPECT_EQ(p.x->corners[TZL_CORNERPIN_UPPER_LEFT].grabbed, 1);
    EXPECT_EQ(p.x->corners[TZL_CORNERPIN_UPPER_RIGHT].grabbed, 1);
    p.mouse(10, 50, 1);
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_LEFT), (std::vector<float>{0, 50}));
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_RIGHT), (std::vector<float>{20, 0}));
}

TEST(CornerPinMouse, HandlesShowOnHover)
{
    Pin p("cp_hover");
    ASSERT_NE(tzl_gl_getscenegraph(S("cp_hover")), nullptr);
    tzl_attr_setlong(p.x, S("drawcorners"), 2);
    p.mouse(160, 120, 0);
    EXPECT_EQ(p.x->show_corners, 1) << "entered";
    p.mouse(400, 120, 0);
    EXPECT_EQ(p.x->show_corners, 0) << "left";
    p.mouse(5, 5, 1);  // grab the upper left and drag it out of the quad
    p.mouse(-100, -100, 1);
    EXPECT_EQ(p.x->show_corners, 1) << "shown while dragging";
    p.mouse(-200, -200, 0);
    EXPECT_EQ(p.x->show_corners, 0) << "released outside";

    // On click: shown by a press inside, hidden by the release.
    Pin q("cp_hover");
    tzl_attr_setlong(q.x, S("drawcorners"), 3);
    q.mouse(160, 120, 0);
    EXPECT_EQ(q.x->show_corners, 0);
    q.mouse(160, 120, 1);
    EXPECT_EQ(q.x->show_corners, 1);
}

TEST(CornerPin, CornersFollowTheSizesByTheirUnit)
{
    RootContext root;
    Pin p("cp_sizes");
    p.corner("upper_right", 0.5f, 0);
    ob3d_dest_dim_set(p.x->ob3d, 640, 480);
    tzl_gl_cornerpin_draw_preamble(p.x);
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_RIGHT), (std::vector<float>{320, 0})) << "relative: the same fraction";
    tzl_attr_setsym(p.x, S("cornermode"), S("absolute"));
    ob3d_dest_dim_set(p.x->ob3d, 100, 100);
    tzl_gl_cornerpin_draw_preamble(p.x);
    EXPECT_EQ(p.at(TZL_CORNERPIN_UPPER_RIGHT), (std::vector<float>{320, 0})) << "absolute: the same pixels";
    EXPECT_EQ(p.attr("upper_right"), (std::vector<float>{320, 0}));

    // An own texture of uyvy cells holds two pixels a cell.
    atom a[3];
    atom_setsym(a, S("dim"));
    atom_setlong(a + 1, 320);
    atom_setlong(a + 2, 240);
    tzl_object_method_typed(p.x, S("sendtexture"), 3, a, nullptr);
    tzl_attr_setsym(p.x, S("colormode"), S("uyvy"));
    tzl_gl_cornerpin_draw_preamble(p.x);
    EXPECT_EQ(p.x->texture_size[0] * 1000 + p.x->texture_size[1], 640240);

    ConsoleCapture console;
    atom missing;
    atom_setsym(&missing, S("cp_no_such_matrix"));
    tzl_object_method_typed(p.x, S("tzl_matrix"), 1, &missing, nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.cornerpin: couldn't get matrix object!"});
}

// A 4 x 2 image: red, green, blue, white columns over a black row.
struct GuiCornerPin : RenderedFrames {
    std::unique_ptr<NamedMatrix> image;
    void show(Pin &p)
    {
        image = std::make_unique<NamedMatrix>("cp_columns", 4, 2);
        const Rgb columns[4] = {kRed, kGreen, kBlue, kWhite};
        for (long i = 0; i < 4; ++i) {
            paint(*image, i, 0, columns[i]);
            paint(*image, i, 1, kBlack);
        }
        tzl_attr_setlong(p.x, S("interp"), 0);
        tzl_attr_setlong(p.x, S("drawcorners"), 0);
        atom a;
        atom_setsym(&a, image->name);
        tzl_object_method_typed(p.x, S("tzl_matrix"), 1, &a, nullptr);
    }
};

TEST_F(GuiCornerPin, DefaultCornersFillTheDestination)
{
    destination("cp_fill", 64, 32);
    Pin p("cp_fill");
    show(p);
    frame();
    picture("cornerpin_default.png");
    EXPECT_EQ(rgb(4, 4), kRed);
    EXPECT_EQ(rgb(20, 4), kGreen);
    EXPECT_EQ(rgb(36, 4), kBlue);
    EXPECT_EQ(rgb(60, 4), kWhite);
    EXPECT_EQ(rgb(30, 24), kBlack) << "the lower row";
    EXPECT_EQ(p.x->dest_size[0] * 100 + p.x->dest_size[1], 6432);
    // A texture of the ordinary target takes coordinates over the image, not texels.
    tzl_attr_setlong(p.x, S("rect_tex"), 0);
    frame();
    picture("cornerpin_plain_texture.png");
    EXPECT_NE(tzl_attr_getlong(p.x->texture, S("gltarget")), 0x84F5L);
    EXPECT_EQ(rgb(4, 4), kRed);
    EXPECT_EQ(rgb(20, 4), kGreen);
    EXPECT_EQ(rgb(60, 4), kWhite);
}

TEST_F(GuiCornerPin, MovedCornersWarpAndInvertingUndoes)
{
    destination("cp_warp", 64, 32);
    Pin p("cp_warp");
    show(p);
    // The image squeezed into the left half.
    p.corner("upper_right", 0.5f, 0);
    p.corner("lower_right", 0.5f, 1);
    frame();
    picture("cornerpin_left_half.png");
    EXPECT_EQ(rgb(2, 4), kRed);
    EXPECT_EQ(rgb(12, 4), kGreen);
    EXPECT_EQ(rgb(28, 4), kWhite);
    EXPECT_EQ(rgb(40, 4), kBlack) << "nothing right of the corners";
    // Inverted, the left half of the image is stretched across the destination.
    tzl_attr_setlong(p.x, S("invert_corners"), 1);
    frame();
    picture("cornerpin_inverted.png");
    EXPECT_EQ(rgb(10, 4), kRed);
    EXPECT_EQ(rgb(50, 4), kGreen);
}

TEST_F(GuiCornerPin, PreserveAspectLetterboxesAndHandlesDraw)
{
    destination("cp_aspect", 64, 32);
    Pin p("cp_aspect");
    show(p);  // 4 x 2: the aspect of the destination
    frame();
    EXPECT_EQ(rgb(2, 4), kRed);
    image = std::make_unique<NamedMatrix>("cp_square", 2, 2);
    for (long i = 0; i < 2; ++i) {
        paint(*image, 0, i, kRed);
        paint(*image, 1, i, kGreen);
    }
    atom a;
    atom_setsym(&a, image->name);
    tzl_object_method_typed(p.x, S("tzl_matrix"), 1, &a, nullptr);
    tzl_attr_setlong(p.x, S("preserve_aspect"), 1);
    frame();
    picture("cornerpin_aspect.png");
    EXPECT_EQ(rgb(8, 16), kBlack) << "the margin";
    EXPECT_EQ(rgb(20, 16), kRed);
    EXPECT_EQ(rgb(44, 16), kGreen);
    EXPECT_EQ(rgb(56, 16), kBlack) << "the margin";

    // Handles in the corner colour, on top of the image.
    const float yellow[4] = {1, 1, 0, 1};
    tzl_attr_setfloat_array(p.x, S("corner_color"), 4, yellow);
    tzl_attr_setlong(p.x, S("corner_radius"), 10);
    tzl_attr_setlong(p.x, S("drawcorners"), 1);
    frame();
    picture("cornerpin_handles.png");
    EXPECT_EQ(rgb(5, 0), (Rgb{255, 255, 0})) << "the upper-left cross";
    EXPECT_EQ(rgb(0, 5), (Rgb{255, 255, 0})) << "the upper-left cross";
    EXPECT_EQ(rgb(58, 31), (Rgb{255, 255, 0})) << "the lower-right cross";
    EXPECT_EQ(rgb(20, 16), kRed) << "the image between the handles";
}

}  // namespace

namespace {

// The scene graph's own dispatch of a destination's pointer events reaches the pin.
TEST_F(GuiCornerPin, TheSceneHandsThePinItsMouse)
{
    ASSERT_EQ(tzl_gl_camera_init(), 0);  // the root camera casts the pointer's ray
    destination("cp_scene", 64, 32);
    Pin p("cp_scene");
    show(p);
    frame();
    void *scene = tzl_gl_scenegraph_getscenegraph_if_exists(S("cp_scene"));
    ASSERT_NE(scene, nullptr);
    auto event = [&](long px, long py, long button) {
        atom pointer[8];
        for (atom &a : pointer) atom_setlong(&a, 0);
        atom_setlong(pointer, px);
        atom_setlong(pointer + 1, py);
        atom_setlong(pointer + 2, button);
        return tzl_gl_scenegraph_do_ui(scene, pointer);
    };
    ASSERT_EQ(event(62, 30, 1), 0);  // by the lower-right corner
    EXPECT_EQ(p.x->corners[TZL_CORNERPIN_LOWER_RIGHT].grabbed, 1);
    event(40, 20, 1);
    event(40, 20, 0);
    EXPECT_EQ(p.at(TZL_CORNERPIN_LOWER_RIGHT), (std::vector<float>{42, 22}));
    frame();
    picture("cornerpin_dragged.png");
    EXPECT_EQ(rgb(60, 4), kBlack) << "the upper-right corner's triangle uncovered";
    EXPECT_EQ(rgb(4, 4), kRed);
}

}  // namespace
