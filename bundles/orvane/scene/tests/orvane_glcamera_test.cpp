// The camera's geometry as tables: the clamps of its settings, the pixel viewport in
// both units and while capturing, the projections and their frustum corners, the view
// from its animation node, the conversions between world and screen, pick rays and
// the viewport tests, and its erase colour.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "console_capture.h"
#include "orvane_scene_test_new.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "tzl_glcamera.h"
#include "tzl_glscenegraph.h"

namespace {

atom num(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

atom word(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Owns one camera object for a test. Copying is deleted because two copies holding the same x
// would both free it.
struct Camera {
    t_tzl_gl_camera *x = nullptr;

    explicit Camera(const char *dest = "")
    {
        // These set-ups run again for every Camera built, often many in one test, so they have to
        // bear repeated calls.
        orvane_textures_init();
        tzl_gl_mrt_interface_init();
        tzl_gl_camera_init();
        x = scenetest::new_with_destination<t_tzl_gl_camera>("tzl_gl_camera", dest);
    }
    ~Camera()
    {
        if (x) tzl_object_free(x);
    }
    Camera(const Camera &) = delete;
    Camera &operator=(const Camera &) = delete;

    // Sends the attribute's name as a message with the values as its arguments. ASSERT_EQ leaves
    // just this helper when it fails, so the calling test still goes on.
    void set(const char *attr, std::vector<atom> values)
    {
        ASSERT_EQ(tzl_object_method_typed(x, gensym(attr), (long)values.size(), values.data(), nullptr), 0)
            << attr;
    }
    void setf(const char *attr, std::vector<double> values)
    {
        std::vector<atom> a;
        for (double v : values) a.push_back(num(v));
        set(attr, a);
    }
    // The count that the attribute reports becomes the vector's size, so comparing with
    // expect_near also checks how many values it has. Attributes longer than 16 floats do not fit
    // the buffer.
    std::vector<double> get(const char *attr)
    {
        float v[16];
        const long n = tzl_attr_getfloat_array(x, gensym(attr), 16, v);
        return std::vector<double>(v, v + n);
    }
    void size(long w, long h) { ob3d_dest_dim_set(x->ob3d, w, h); }
    // Asks for the computation first, since viewport_pix is its result. The call is not a pure
    // read: it also carries out a pending unit conversion, which rewrites "viewport".
    std::vector<long> pix()
    {
        tzl_gl_camera_calc_viewport(x);
        return std::vector<long>(x->viewport_pix, x->viewport_pix + 4);
    }
};

void expect_near(const std::vector<double> &got, const std::vector<double> &want, const std::string &what,
                 double tolerance = 1e-4)
{
    // Must stay an ASSERT: a shorter result leaves the function here, before the loop could index
    // past its end.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

// Covers two things: values outside a range are brought to its nearest end, and lists shorter than
// the attribute are completed.
TEST(GlCamera, SettingsAreClampedAsTheyAreStored)
{
    struct Case {
        const char *attr;
        std::vector<atom> given;
        std::vector<double> stored;
    };
    // In "viewport" just the sizes are held at 0 or more, so y keeps -0.5 while the width -1
    // becomes 0. Two values for "lookat" leave z at 0, and two for "frustum" leave the other four
    // at their defaults.
    const Case cases[] = {
        {"lens_angle", {num(200)}, {180}},
        {"lens_angle", {num(-5)}, {0}},
        {"lens_angle", {num(60)}, {60}},
        {"ortho", {num(7)}, {2}},
        {"ortho", {num(-1)}, {0}},
        {"ortho", {num(1)}, {1}},
        {"near_clip", {num(-1)}, {0}},
        {"far_clip", {num(-3)}, {0}},
        {"far_clip", {num(50)}, {50}},
        {"viewport", {num(0.25), num(-0.5), num(-1), num(0.5)}, {0.25, -0.5, 0, 0.5}},
        {"lookat", {num(1), num(2)}, {1, 2, 0}},
        {"locklook", {num(5)}, {1}},
        {"tripod", {num(-2)}, {0}},
        {"frustum", {num(-1), num(1)}, {-1, 1, -0.05, 0.05, 0.1, 100}},
    };
    for (const Case &c : cases) {
        // A new camera for each row, so that a short list is completed from defaults and not from
        // what an earlier row stored.
        Camera cam;
        ASSERT_NE(cam.x, nullptr);
        cam.set(c.attr, c.given);
        expect_near(cam.get(c.attr), c.stored, c.attr);
    }
}

TEST(GlCamera, ModeNamesOutsideTheirListsFallBack)
{
    Camera cam;
    // Moves the mode away from "standard" first; otherwise the fallback below could not be told
    // from a name that was simply ignored.
    cam.set("projection_mode", {word("frustum")});
    EXPECT_EQ(cam.x->projection_mode, gensym("frustum"));
    cam.set("projection_mode", {word("sideways")});
    EXPECT_EQ(cam.x->projection_mode, gensym("standard"));
    // The camera is in "normalized" already, so falling back to it is no change of unit and must
    // leave no conversion pending.
    cam.set("vp_mode", {word("sideways")});
    EXPECT_EQ(cam.x->vp_mode, gensym("normalized"));
    EXPECT_EQ(cam.x->convert_pending, 0);
}

TEST(GlCamera, PixelViewportInBothUnits)
{
    struct Case {
        const char *what;
        long w, h;
        const char *mode;
        std::vector<double> viewport;
        std::vector<long> pix;
    };
    // Halves round up: 0.5 of 101 is 50.5 and gives 51, 0.5 of 51 is 25.5 and gives 26. A size is
    // at least one pixel, so the width -1, stored as 0, comes out as 1.
    const Case cases[] = {
        {"whole", 640, 480, "normalized", {0, 0, 1, 1}, {0, 0, 640, 480}},
        {"upper right quarter", 640, 480, "normalized", {0.5, 0.5, 0.5, 0.5}, {320, 240, 320, 240}},
        {"rounded", 101, 51, "normalized", {0, 0, 0.5, 0.5}, {0, 0, 51, 26}},
        {"negative width", 640, 480, "normalized", {0, 0, -1, 1}, {0, 0, 1, 480}},
        {"absolute", 640, 480, "absolute", {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"absolute zero size", 640, 480, "absolute", {10, 20, 0, 0}, {10, 20, 1, 1}},
    };
    for (const Case &c : cases) {
        Camera cam;
        cam.size(c.w, c.h);
        cam.set("vp_mode", {word(c.mode)});
        // The switch to "absolute" leaves a conversion pending. If it stayed, pix() would take the
        // x of 10 for a fraction of the 640 pixels and make 6400 of it.
        cam.x->convert_pending = 0;  // the values below are given in the mode's unit
        cam.setf("viewport", c.viewport);
        EXPECT_EQ(cam.pix(), c.pix) << c.what;
    }
}

TEST(GlCamera, SwitchingTheUnitConvertsAtTheNextComputationOnly)
{
    Camera cam;
    cam.size(640, 480);
    cam.setf("viewport", {0, 0, 0.5, 0.5});
    // Changing the mode just marks the conversion. The stored numbers stay fractions until pix()
    // runs, when 0.5 of 640 by 480 becomes 320 by 240.
    cam.set("vp_mode", {word("absolute")});
    expect_near(cam.get("viewport"), {0, 0, 0.5, 0.5}, "before the computation");
    EXPECT_EQ(cam.pix(), (std::vector<long>{0, 0, 320, 240}));
    expect_near(cam.get("viewport"), {0, 0, 320, 240}, "in pixels");
    cam.set("vp_mode", {word("normalized")});
    // The pixels must come out the same in both directions; what changes is the unit of the stored
    // attribute.
    EXPECT_EQ(cam.pix(), (std::vector<long>{0, 0, 320, 240}));
    expect_near(cam.get("viewport"), {0, 0, 0.5, 0.5}, "back in fractions");

    // Two switches before a computation cancel out.
    cam.set("vp_mode", {word("absolute")});
    // No pix() may come between these two switches: it would convert the values and the second
    // switch would then have real work to do.
    cam.set("vp_mode", {word("normalized")});
    EXPECT_EQ(cam.x->convert_pending, 0);
    expect_near(cam.get("viewport"), {0, 0, 0.5, 0.5}, "untouched");
}

TEST(GlCamera, CapturingViewportFollowsTheCaptureSize)
{
    struct Case {
        const char *what;
        long fsaa;
        float scalefactor;
        std::vector<long> pix;
    };
    // Multisampling doubles the 640 by 480 capture to 1280 by 960, and a scale factor of 2 halves
    // it to 320 by 240.
    const Case cases[] = {
        {"multisampled", 1, 1, {0, 0, 1280, 960}},
        {"scaled", 0, 2, {0, 0, 320, 240}},
        {"plain", 0, 1, {0, 0, 640, 480}},
    };
    for (const Case &c : cases) {
        Camera cam;
        // The destination's size differs from "dim" on purpose, so a viewport taken from the wrong
        // one of the two shows up.
        cam.size(100, 100);
        cam.setf("capture", {1});
        cam.setf("dim", {640, 480});
        cam.setf("fsaa", {(double)c.fsaa});
        cam.x->scalefactor = c.scalefactor;
        EXPECT_EQ(cam.pix(), c.pix) << c.what;
    }
}

std::vector<double> matrix(const float *m)
{
    return std::vector<double>(m, m + 16);
}

std::vector<double> frustum_matrix(bool ortho, float l, float r, float b, float t, float n, float f)
{
    // Builds the expected matrix with the library's own functions. The tests therefore check which
    // projection the camera picks and with what bounds, not the matrix arithmetic.
    float m[16];
    if (ortho)
        tzl_mat4_ortho(m, l, r, b, t, n, f);
    else
        tzl_mat4_frustum(m, l, r, b, t, n, f);
    return matrix(m);
}

TEST(GlCamera, ProjectionsOfEachKindAndTheirFrustum)
{
    // Half the height that a lens of 45 degrees sees at distance 2, where the default camera
    // stands from the origin: 2 * tan(22.5 degrees), about 0.828.
    const float g = 2 * tanf(45 * 3.1415927f / 360);
    // The same half height on the near plane at 0.1, about 0.0414. The other constant is pi / 360,
    // so it halves the angle and turns it into radians in one step.
    const float p = tanf(45 * 0.008726646f) * 0.1f;
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, std::vector<double>>> settings;
        bool ortho;
        std::vector<double> frustum;
    };
    // The destination is 400 by 200, so the aspect is 2 and the horizontal bounds are twice the
    // vertical ones. An ortho window gives full sizes instead: 8 by 6 becomes -4 to 4 and -3 to 3,
    // without the aspect.
    const Case cases[] = {
        {"perspective", {}, false, {-p * 2, p * 2, -p, p, 0.1, 100}},
        {"ortho with lens angle", {{"ortho", {1}}}, true, {-g * 2, g * 2, -g, g, 0.1, 100}},
        {"ortho without lens angle", {{"ortho", {2}}}, true, {-2, 2, -1, 1, 0.1, 100}},
        {"ortho window", {{"ortho_win", {8, 6}}}, true, {-4, 4, -3, 3, 0.1, 100}},
        {"one ortho window value is ignored",
         {{"ortho_win", {8, 0}}},
         false,
         {-p * 2, p * 2, -p, p, 0.1, 100}},
    };
    for (const Case &c : cases) {
        Camera cam;
        cam.size(400, 200);
        for (const auto &[attr, values] : c.settings) {
            // The window is written straight into the fields, so this test does not depend on how
            // the attribute's setter treats a zero.
            if (!strcmp(attr, "ortho_win")) {
                cam.x->ortho_win[0] = (float)values[0];
                cam.x->ortho_win[1] = (float)values[1];
            } else {
                cam.setf(attr, values);
            }
        }
        camera_update_matrices(cam.x);
        EXPECT_NEAR(cam.x->aspect, 2.0, 1e-6) << c.what;
        // After the update "frustum" reports the bounds that the projection was computed from,
        // even though this mode does not take them as input.
        expect_near(cam.get("frustum"), c.frustum, c.what);
        const auto &q = c.frustum;
        expect_near(matrix(cam.x->proj_matrix),
                    frustum_matrix(c.ortho, (float)q[0], (float)q[1], (float)q[2], (float)q[3], (float)q[4],
                                   (float)q[5]),
                    c.what);
    }
}

TEST(GlCamera, FrustumModeTakesTheSixValues)
{
    // Both nonzero values of "ortho" choose the orthographic form of the same six numbers. The
    // aspect of 320 by 240 has no part in it, as the bounds stay -2 to 2 and -1 to 1.
    for (long ortho : {0L, 1L, 2L}) {
        Camera cam;
        cam.size(320, 240);
        cam.set("projection_mode", {word("frustum")});
        cam.setf("frustum", {-2, 2, -1, 1, 1, 10});
        cam.setf("ortho", {(double)ortho});
        camera_update_matrices(cam.x);
        expect_near(matrix(cam.x->proj_matrix), frustum_matrix(ortho != 0, -2, 2, -1, 1, 1, 10),
                    "ortho " + std::to_string(ortho));
    }
}

std::vector<double> corner(Camera &cam, long index)
{
    // The answer is an atomarray handed over in rv, which the caller has to free.
    atom arg, rv{};
    atom_setlong(&arg, index);
    EXPECT_EQ(tzl_object_method_typed(cam.x, gensym("getfrustumcorner"), 1, &arg, &rv), 0);
    auto *list = static_cast<atomarray *>(atom_getobj(&rv));
    long ac = 0;
    atom *av = nullptr;
    // An empty vector makes the size check in expect_near fail with the corner's index, where
    // using a missing list would crash.
    if (!list || atomarray_getatoms(list, &ac, &av)) return {};
    std::vector<double> out;
    // The atoms belong to the list, so their values are copied out before it is freed.
    for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    object_free(list);
    return out;
}

TEST(GlCamera, FrustumCornersOnTheNearAndFarPlanes)
{
    Camera cam;
    cam.size(320, 240);
    cam.set("projection_mode", {word("frustum")});
    // No two sides have the same distance from the axis, so a corner with left and right or top
    // and bottom exchanged cannot pass.
    cam.setf("frustum", {-2, 1, -1, 3, 1, 10});
    struct Case {
        long index;
        std::vector<double> point;
    };
    // Far corners are the near ones scaled by far / near.
    const Case perspective[] = {{0, {1, 3, -1}},      {1, {-2, 3, -1}},    {2, {-2, -1, -1}},
                                {3, {1, -1, -1}},     {4, {10, 30, -10}},  {5, {-20, 30, -10}},
                                {6, {-20, -10, -10}}, {7, {10, -10, -10}}, {9, {10, -10, -10}},
                                {-3, {1, 3, -1}}};
    for (const Case &c : perspective) expect_near(corner(cam, c.index), c.point, std::to_string(c.index));
    expect_near(cam.get("far_corner"), {10, 30, -10}, "far_corner");
    // Without perspective the sides run parallel, so corner 4 keeps the near plane's 1 and 3 and
    // differs from corner 0 in depth alone.
    cam.setf("ortho", {1});
    expect_near(corner(cam, 4), {1, 3, -10}, "ortho far corner");
}

TEST(GlCamera, ViewFollowsTheAnimationNode)
{
    Camera cam;
    camera_update_matrices(cam.x);
    float want[16];
    tzl_mat4_identity(want);
    // Elements 12 to 14 hold the translation. A camera at z = 2 moves the world by -2.
    want[14] = -2;
    expect_near(matrix(cam.x->view_matrix), matrix(want), "at 0 0 2");

    // Turned a quarter about y, then moved: the view undoes both.
    cam.setf("rotate", {90, 0, 1, 0});
    cam.setf("position", {3, 0, 0});
    camera_update_matrices(cam.x);
    // A quarter turn about +y carries the camera's right, +x, to -z. From 3 0 0 one unit to the
    // right is therefore 3 0 -1, which the view has to bring to 1 0 0. The last component of 1
    // lets the translation apply.
    float eye[4] = {3, 0, -1, 1};
    tzl_mat4_transform4(eye, cam.x->view_matrix, eye);
    expect_near({eye[0], eye[1], eye[2]}, {1, 0, 0}, "a point right of the camera");
    // The update above has already taken in the node's state, so a second look reports no change.
    EXPECT_EQ(tzl_gl_camera_recalc_view(cam.x), 0) << "nothing moved";
}

TEST(GlCamera, WorldAndScreenConvertBothWays)
{
    Camera cam;
    cam.size(640, 480);
    struct Case {
        std::vector<float> world;
        std::vector<double> screen_xy;
    };
    // The first two points share a pixel and differ in depth, so the way back relies on the third
    // screen value. The -1 pair stands for "test the direction only".
    const Case cases[] = {
        {{0, 0, 0}, {320, 240}},
        {{0, 0, -5}, {320, 240}},
        {{0.5f, 0.25f, 0}, {-1, -1}},  // right of and above the middle: larger x, smaller y
    };
    for (const Case &c : cases) {
        float screen[3], back[3];
        ASSERT_EQ(tzl_gl_camera_world_to_screen(cam.x, c.world.data(), screen), 0);
        if (c.screen_xy[0] >= 0) {
            expect_near({screen[0], screen[1]}, c.screen_xy, "screen", 1e-3);
        } else {
            EXPECT_GT(screen[0], 320);
            EXPECT_LT(screen[1], 240);
        }
        ASSERT_EQ(tzl_gl_camera_screen_to_world(cam.x, screen, back), 0);
        expect_near({back[0], back[1], back[2]}, {c.world[0], c.world[1], c.world[2]}, "round trip", 1e-3);
    }
    // A point in the eye plane has no screen position.
    const float eye_plane[3] = {1, 0, 2};
    // Filled with 7 so that the zero expected below must have been written by the failing call.
    float screen[3] = {7, 7, 7};
    EXPECT_NE(tzl_gl_camera_world_to_screen(cam.x, eye_plane, screen), 0);
    EXPECT_EQ(screen[0], 0);
}

TEST(GlCamera, PickRaysRunFromTheNearPlaneToTheFarClip)
{
    Camera cam;
    cam.size(640, 480);
    camera_update_matrices(cam.x);
    float ray[6];
    ASSERT_EQ(tzl_gl_camera_calcpickray(cam.x, 320, 240, ray), 0);
    // The near plane lies at 2 - 0.1 = 1.9. The ray's end is the far clip of 100 measured from
    // there, -98.1, not from the eye.
    expect_near(std::vector<double>(ray, ray + 6), {0, 0, 1.9, 0, 0, 1.9 - 100}, "through the middle", 1e-3);
    EXPECT_NE(tzl_gl_camera_calcpickray(cam.x, 0, 0, nullptr), 0);

    // The mouse ray: the near and far world points under the pointer (top-left origin).
    atom at[2];
    atom_setlong(at, 320);
    atom_setlong(at + 1, 240);
    ASSERT_EQ(tzl_gl_camera_set_ui_ray(cam.x, nullptr, 2, at), 0);
    // This ray ends on the far plane itself, 2 - 100 = -98. The 0.1 between it and the pick ray's
    // end is larger than either tolerance.
    expect_near(std::vector<double>(cam.x->ui_ray, cam.x->ui_ray + 6), {0, 0, 1.9, 0, 0, -98}, "ui_ray",
                1e-2);
}

TEST(GlCamera, ViewportTestsAndViewportRays)
{
    Camera cam;
    cam.size(200, 100);
    cam.setf("viewport", {0.5, 0, 0.5, 1});  // pixels 100 0 100 100
    camera_update_matrices(cam.x);
    struct Case {
        long x, y;
        long within;
        bool ray;
    };
    // The viewport test leaves out the right and top edges, x = 200 and y = 100, while the ray
    // method still answers on them. One pixel further, at 201 or at 99 on the left, both refuse.
    const Case cases[] = {
        {100, 0, 1, true},   {199, 99, 1, true}, {200, 50, 0, true},
        {150, 100, 0, true}, {99, 50, 0, false}, {201, 50, 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tzl_gl_camera_within_viewport(cam.x, c.x, c.y), c.within) << c.x << " " << c.y;
        atom args[2], rv{};
        atom_setlong(args, c.x);
        atom_setlong(args + 1, c.y);
        EXPECT_EQ(tzl_object_method_typed(cam.x, gensym("getviewportray"), 2, args, &rv), 0);
        // When there is no ray the result holds no object, so its type is looked at before it is
        // read as a list.
        auto *list = atom_gettype(&rv) == atomtype_obj ? static_cast<atomarray *>(atom_getobj(&rv)) : nullptr;
        EXPECT_EQ(list != nullptr, c.ray) << c.x << " " << c.y;
        if (list) {
            EXPECT_EQ(atomarray_getsize(list), 6);
            object_free(list);
        }
    }
}

TEST(GlCamera, EraseColourStartsFromOpaqueBlackAndNoneStopsErasing)
{
    Camera cam;
    EXPECT_EQ(cam.x->erase_on, 0);
    // Missing values come from 0 0 0 1: blue stays 0 and alpha 1.
    cam.setf("erase_color", {0.5, 0.25});
    expect_near(cam.get("erase_color"), {0.5, 0.25, 0, 1}, "two values");
    EXPECT_EQ(cam.x->erase_on, 1);
    // An empty list turns erasing off, where a short one would be completed.
    cam.set("erase_color", {});
    EXPECT_EQ(cam.x->erase_on, 0);
}

TEST(GlCamera, RootCameraKeepsItsDestination)
{
    Camera cam("first");
    cam.x->rootcam = 1;
    // The message still succeeds for a root camera, as set() demands a result of 0; the new name
    // is just not taken.
    cam.set("drawto", {word("second")});
    EXPECT_EQ(tzl_attr_getsym(cam.x, gensym("drawto")), gensym("first"));
    cam.x->rootcam = 0;
    cam.set("drawto", {word("second")});
    EXPECT_EQ(tzl_attr_getsym(cam.x, gensym("drawto")), gensym("second"));
    // The context name has to follow "drawto", or the two would name different destinations.
    EXPECT_EQ(tzl_attr_getsym(cam.x, gensym("ctxname")), gensym("second"));
}

TEST(GlCamera, LoadsItsMatricesIntoTheDrawingState)
{
    Camera cam;
    cam.size(400, 200);
    cam.setf("position", {1, 2, 3});
    tzl_gl_camera_calc_viewport(cam.x);
    tzl_gl_state *state = tzl_gl_state_create(nullptr);
    ASSERT_NE(state, nullptr);
    tzl_object_method(cam.x, gensym("set_projection"), state);
    // Each message leaves the state in its own matrix mode, so the mode is checked before the next
    // message changes it.
    EXPECT_EQ(state->matrix_mode, ps_tzl_gl_scenegraph_projection);
    expect_near(matrix(tzl_gl_state_projection_matrix(state)), matrix(cam.x->proj_matrix), "projection");
    EXPECT_NEAR(cam.x->aspect, 2.0, 1e-6);
    tzl_object_method(cam.x, gensym("set_modelview"), state);
    EXPECT_EQ(state->matrix_mode, ps_tzl_gl_scenegraph_modelview);
    const float *mv = tzl_gl_state_modelview_matrix(state);
    // The camera is not turned, so its view is the plain opposite of its position.
    expect_near({mv[12], mv[13], mv[14]}, {-1, -2, -3}, "the view undoes the position");
    tzl_gl_state_destroy(state);
}

TEST(GlCamera, JoinsTheCameraListOfItsDestination)
{
    void *first = tzl_gl_scenegraph_getscenegraph(gensym("camlist_first"));
    ASSERT_NE(first, nullptr);
    {
        // The inner block ends the camera's life before the last checks, which look at the list
        // after it is freed.
        Camera cam("camlist_first");
        EXPECT_EQ(tzl_gl_scenegraph_camera_count(first), 1);
        EXPECT_EQ(tzl_gl_scenegraph_get_camera(first, 0), cam.x);
        cam.set("drawto", {word("camlist_second")});
        // The first scene graph lost its last client with the camera and is gone.
        first = tzl_gl_scenegraph_getscenegraph_if_exists(gensym("camlist_first"));
        // Either outcome is accepted: the scene graph is gone, or it remains with an empty list.
        EXPECT_TRUE(!first || tzl_gl_scenegraph_camera_count(first) == 0);
        void *second = tzl_gl_scenegraph_getscenegraph_if_exists(gensym("camlist_second"));
        ASSERT_NE(second, nullptr) << "made on first use";
        EXPECT_EQ(tzl_gl_scenegraph_get_camera(second, 0), cam.x);
    }
    // Looked up again by name, because a pointer kept from the block could refer to a scene graph
    // that went away with the camera.
    void *second = tzl_gl_scenegraph_getscenegraph_if_exists(gensym("camlist_second"));
    EXPECT_TRUE(!second || tzl_gl_scenegraph_camera_count(second) == 0) << "a freed camera leaves its list";
}

}  // namespace
