// The manipulation handle under a simulated mouse: events reach it through the scene
// graph's "do_ui" with the bundle's own camera, frames through "update_anim", and its
// results are read from the outlet given to its 3D object.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "console_capture.h"
#include "orvane_glui_test_support.h"
#include "orvane_scene_test_new.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atomarray.h"
#include "tzl_glanimator.h"
#include "tzl_glcamera.h"
#include "tzl_glhandle.h"

using namespace scenetest;
using namespace uitest;
using Log = std::vector<std::string>;

namespace {

// The middle pixel, 320 240, looks straight down the camera's axis at the origin, where the handle
// starts.
constexpr long kWidth = 640, kHeight = 480;

// The numbers of a line "selector a b c ...".
std::vector<double> numbers(const std::string &line)
{
    // The search starts at the first space, which skips the selector: "rotate 90 0 0 1" gives 90,
    // 0, 0, 1. A line without a space gives an empty vector, so callers check that a line has come
    // before they index it.
    std::vector<double> v;
    size_t at = line.find(' ');
    while (at != std::string::npos) {
        v.push_back(atof(line.c_str() + at + 1));
        at = line.find(' ', at + 1);
    }
    return v;
}

// Filled by position as command, shift, alt, so {0, 1, 0} is shift alone. pointer() puts them into
// atoms 3, 4 and 6 of the event.
struct Modifiers {
    long command = 0, shift = 0, alt = 0;
};

// A destination with a camera on the z axis and a handle at the origin. The member d is declared
// first and so destroyed last, which keeps the scene graph alive while the destructor frees the
// handle and the camera.
struct HandleScene {
    Destination d{"handle_scene"};
    t_tzl_gl_camera *camera = nullptr;
    void *handle = nullptr;
    Recorder box;

    explicit HandleScene(float distance = 8)
    {
        // The size is given here to the scene graph and below to the camera's 3D object; the two
        // must agree for pixels to mean the same to both.
        d.s->width = kWidth, d.s->height = kHeight;
        orvane_textures_init();
        tzl_gl_mrt_interface_init();
        EXPECT_EQ(tzl_gl_camera_init(), 0);
        camera = new_with_destination<t_tzl_gl_camera>("tzl_gl_camera", "handle_scene");
        EXPECT_NE(camera, nullptr);
        tzl_gl_scenegraph_add_camera(d.s, camera);
        ob3d_dest_dim_set(camera->ob3d, kWidth, kHeight);
        const float at[3] = {0, 0, distance};
        tzl_attr_setfloat_array(camera, S("position"), 3, at);
        // Brings the matrices up to the new position before anything is projected or picked.
        camera_update_matrices(camera);
        EXPECT_EQ(tzl_gl_handle_init(), 0);
        handle = tzl_gl_handle_new(S("handle_scene"));
        EXPECT_NE(handle, nullptr);
        box.attach(handle, "the_handle");
        tzl_gl_scenegraph_check_animators();
        frame();  // the first update finds the scene graph
    }
    ~HandleScene()
    {
        // The recorder lets go of the handle before the handle is freed, and the camera leaves the
        // scene graph's list before it is freed, so neither is left with a pointer to a dead
        // object.
        box.attach(nullptr, nullptr);
        tzl_object_free(handle);
        tzl_gl_scenegraph_remove_camera(d.s, camera);
        tzl_object_free(camera);
    }
    HandleScene(const HandleScene &) = delete;
    HandleScene &operator=(const HandleScene &) = delete;

    void pointer(long x, long y, long button, Modifiers m = {})
    {
        Pointer p(x, y, button);
        atom_setlong(&p.a[3], m.command);
        atom_setlong(&p.a[4], m.shift);
        atom_setlong(&p.a[6], m.alt);
        EXPECT_EQ(tzl_gl_scenegraph_do_ui(d.s, p.a), 0);
    }
    Log frame(float dt = 0.04f)
    {
        // Emptied first, so the result holds the lines of this frame alone; whatever was sent
        // since the last one is dropped. The step dt is in seconds.
        heard().clear();
        atom a;
        atom_setfloat(&a, dt);
        tzl_object_method_typed(handle, S("update_anim"), 1, &a, nullptr);
        return heard();
    }
    // The pixel (top-left origin) of a world point.
    std::vector<float> pixel(const float *world)
    {
        // The third value is the depth, which the command drag test compares to show that the
        // distance is kept.
        float screen[3] = {};
        EXPECT_EQ(tzl_gl_camera_world_to_screen(camera, world, screen), 0);
        return {screen[0], screen[1], screen[2]};
    }
    // Where the camera's ray of a pixel first meets the unit sphere at the origin.
    std::vector<float> sphere_point(long x, long y)
    {
        atom a[2];
        atom_setlong(&a[0], x);
        atom_setlong(&a[1], y);
        // Leaves the ray's two world points in ui_ray, near then far, from which the direction is
        // taken.
        tzl_gl_camera_set_ui_ray(camera, d.s, 2, a);
        const float *r = camera->ui_ray;
        float u[3] = {r[3] - r[0], r[4] - r[1], r[5] - r[2]};
        tzl_vec3_normalize(u, u);
        // With a unit direction the sphere gives t * t + 2 * b * t + c = 0. From z = 7.9 looking
        // along -z, b is -7.9 and c is 61.41.
        const float b = r[0] * u[0] + r[1] * u[1] + r[2] * u[2];
        const float c = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - 1;
        // The smaller root is the side facing the camera: 7.9 - 1 = 6.9 in that example, which
        // lands on z = 1. A pixel beside the sphere makes the root's argument negative and the
        // result NaN.
        const float t = -b - sqrtf(b * b - c);
        return {r[0] + t * u[0], r[1] + t * u[1], r[2] + t * u[2]};
    }
    std::vector<float> quat()
    {
        // The order is x, y, z, w: the tests read the sine part about y at index 1 and the cosine
        // part at index 3.
        float q[4] = {};
        tzl_attr_getfloat_array(handle, S("quat"), 4, q);
        return {q[0], q[1], q[2], q[3]};
    }
    std::vector<float> position()
    {
        float p[3] = {};
        tzl_attr_getfloat_array(handle, S("position"), 3, p);
        return {p[0], p[1], p[2]};
    }
};

float angle_between(const std::vector<float> &a, const std::vector<float> &b)
{
    // Expects unit vectors. Rounding can push the product of two nearly equal ones just past 1,
    // where acosf would give NaN.
    return acosf(std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.f, 1.f));
}

// The angle in radians of a "rotate" line.
float rotate_angle(const Log &log)
{
    // Takes the first such line and turns its degrees into radians. Without one it returns -1,
    // which no expected angle matches.
    for (const std::string &line : log)
        if (line.rfind("rotate ", 0) == 0) return (float)numbers(line)[0] / 57.295776f;
    return -1;
}

TEST(Handle, APlainDragTurnsByTheAngleBetweenItsSpherePointsScaledByNearness)
{
    struct Case {
        float distance;
        bool near;  // closer than 4: the step is made larger
    } cases[] = {{8, false}, {2, true}};
    for (const Case &c : cases) {
        HandleScene scene(c.distance);
        const auto a = scene.sphere_point(320, 240), b = scene.sphere_point(326, 240);
        const float theta = angle_between(a, b);
        // Guards the comparison below: a turn too small to measure would pass for nothing, and NaN
        // from a missed sphere fails here too.
        ASSERT_GT(theta, 0.005f);
        scene.pointer(320, 240, 1);
        scene.pointer(326, 240, 1);
        const Log out = scene.frame();
        // Two mouse events, one line: the turn is sent by the frame and not by the events.
        ASSERT_EQ(out.size(), 1u) << c.distance;
        // At distance 2 the sine of half the angle is doubled, so a small turn comes out nearly
        // twice as large. At 8 the angle stays as measured between the two sphere points.
        const float expected = c.near ? 2 * asinf(2 * sinf(theta / 2)) : theta;
        EXPECT_NEAR(rotate_angle(out), expected, 2e-3) << c.distance;
        // Dragging right turns about +y.
        const std::vector<double> v = numbers(out[0]);
        // The line reads angle, x, y, z, so index 2 is the y of the axis.
        EXPECT_NEAR(v[2], 1, 1e-3) << c.distance;
        const auto q = scene.quat();
        EXPECT_NEAR(q[1], sinf(expected / 2), 2e-3) << c.distance;
    }
}

TEST(Handle, ShiftKeepsTheWholeDragOnTheAxisOfItsFirstMovement)
{
    HandleScene scene;
    const Modifiers shift{0, 1, 0};
    scene.pointer(320, 240, 1, shift);
    scene.pointer(330, 242, 1, shift);  // mostly about y
    scene.pointer(335, 260, 1, shift);  // mostly about x, still about y
    scene.pointer(336, 280, 1, shift);
    // Read without a frame, since the events themselves turn the handle. The later steps are
    // mostly vertical, so any x left here would mean that the axis was chosen anew.
    const auto q = scene.quat();
    EXPECT_NEAR(q[0], 0, 1e-5);
    EXPECT_NEAR(q[2], 0, 1e-5);
    EXPECT_GT(fabsf(q[1]), 0.01f);
}

TEST(Handle, CommandDragMovesInTheScreenPlaneAndShiftKeepsItToOneDirection)
{
    HandleScene scene;
    const float origin[3] = {0, 0, 0};
    const auto start = scene.pixel(origin);
    const Modifiers command_shift{1, 1, 0};
    scene.pointer(320, 240, 1, command_shift);
    // Two pixels across against ten down settle the direction for the rest of the drag.
    scene.pointer(322, 250, 1, command_shift);  // mostly vertical: only vertical from now on
    scene.pointer(340, 255, 1, command_shift);
    const Log out = scene.frame();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("position ", 0), 0u);
    const auto p = scene.position();
    const auto now = scene.pixel(p.data());
    EXPECT_NEAR(now[0], start[0], 1e-2);
    // From 240 to 255 is 15 pixels down. The 20 pixels across are dropped, so the column stays
    // where it was.
    EXPECT_NEAR(now[1], start[1] + 15, 1e-2);
    EXPECT_NEAR(now[2], start[2], 1e-4);
    // The message and the handle agree.
    const std::vector<double> v = numbers(out[0]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], p[i], 1e-4) << i;
}

TEST(Handle, AltDragMovesAlongTheViewUnlessThatLeavesTheView)
{
    struct Case {
        long dy;  // the second step, after one of 5 pixels
        float z;  // where the handle ends
    } cases[] = {
        // A pixel moves it a hundredth of its distance from the camera: 8, then 8.4.
        {45, -0.4f - 8.4f * 0.01f * 45},
        {225, -0.4f},  // past the far plane at 20: the second step is not taken
    };
    for (const Case &c : cases) {
        HandleScene scene;
        tzl_attr_setfloat(scene.camera, S("far_clip"), 20);
        const Modifiers alt{0, 0, 1};
        scene.pointer(320, 240, 1, alt);
        scene.pointer(320, 245, 1, alt);
        scene.pointer(320, 245 + c.dy, 1, alt);
        scene.frame();
        const auto p = scene.position();
        EXPECT_NEAR(p[2], c.z, 1e-3) << c.dy;
        EXPECT_NEAR(p[0], 0, 1e-5) << c.dy;
        EXPECT_NEAR(p[1], 0, 1e-5) << c.dy;
    }
}

TEST(Handle, AutoRotateKeepsTurningByTheLastStepUntilAStillClick)
{
    HandleScene scene;
    tzl_attr_setlong(scene.handle, S("auto_rotate"), 1);
    scene.pointer(320, 240, 1);
    scene.pointer(326, 240, 1);
    // The button has to be up before the handle goes on turning by itself.
    scene.pointer(326, 240, 0);
    // With no time passed, this frame reports the dragged step alone, the unit for the sums below.
    const float step = rotate_angle(scene.frame(0));
    ASSERT_GT(step, 0);
    // 40 ms stand for two steps of 20.
    EXPECT_NEAR(rotate_angle(scene.frame(0.04f)), 3 * step, 1e-3);
    EXPECT_NEAR(rotate_angle(scene.frame(0.02f)), 4 * step, 1e-3);
    // A click on the handle without moving stops it.
    scene.pointer(326, 240, 1);
    scene.pointer(326, 240, 0);
    EXPECT_EQ(scene.frame(0.04f), Log{});
    // The fourth component is the cosine of half the angle. The click stops the motion but leaves
    // the four steps in place.
    EXPECT_NEAR(2 * acosf(scene.quat()[3]), 4 * step, 1e-3);
}

// A drawable of class `filterclass` whose box of half size 0.5 stands at x.
void place(Client &c, const char *name, const char *filterclass, float x)
{
    // The name and class are what the handle's filters can go by; this test uses the class.
    tzl_attr_setsym(c.x, S("name"), S(name));
    tzl_attr_setsym(c.x, S("filterclass"), S(filterclass));
    const float at[3] = {x, 0, 0};
    tzl_attr_setfloat_array(c.x, S("position"), 3, at);
    const float bounds[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    // The world box is given by hand and has to agree with the position: at x = 2 it spans 1.5 to
    // 2.5.
    const float aabb[6] = {x - 0.5f, -0.5f, -0.5f, x + 0.5f, 0.5f, 0.5f};
    tzl_attr_setfloat_array(c.x, S("bounds"), 6, bounds);
    tzl_attr_setfloat_array(c.x, S("aabb"), 6, aabb);
}

TEST(Handle, AutoHandleTakesOnlyFilteredDrawablesAndHighlightsThemWhileHeld)
{
    HandleScene scene;
    Client red("red", "handle_scene"), blue("blue", "handle_scene");
    place(red, "red_box", "red", -2);
    place(blue, "blue_box", "blue", 2);
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
    for (Client *c : {&red, &blue}) tzl_attr_setfloat_array(c->x, S("color"), 4, grey);
    tzl_attr_setlong(scene.handle, S("auto_handle"), 1);
    tzl_attr_setsym(scene.handle, S("select_mode"), S("hilite"));
    // The attribute takes an array of symbols, so a single one is passed by the address of this
    // variable.
    symbol *only_red = S("red");
    tzl_attr_setsym_array(scene.handle, S("filters"), 1, &only_red);
    scene.frame();
    const float at_red[3] = {-2, 0, 0}, at_blue[3] = {2, 0, 0};
    const auto red_px = scene.pixel(at_red), blue_px = scene.pixel(at_blue);
    auto colour = [](Client &c) {
        float v[4] = {};
        tzl_attr_getfloat_array(c.x, S("color"), 4, v);
        return std::vector<float>(v, v + 4);
    };
    const std::vector<float> grey_v(grey, grey + 4), yellow{1, 1, 0, 1};

    scene.pointer((long)blue_px[0], (long)blue_px[1], 1);
    // The press lands on the blue box, yet its class is not in the filters, so its colour is
    // untouched.
    EXPECT_EQ(colour(blue), grey_v);
    scene.pointer((long)blue_px[0], (long)blue_px[1], 0);

    scene.pointer((long)red_px[0], (long)red_px[1], 1);
    EXPECT_EQ(colour(red), yellow);
    const auto p = scene.position();
    // Taking hold of a drawable puts the handle at that drawable's position.
    EXPECT_NEAR(p[0], -2, 1e-5);
    // Moving it with the command key drives the drawable's own node.
    const Modifiers command{1, 0, 0};
    // The first event with the command key stays on the same pixel, so the 20 pixels of the next
    // one are the whole movement.
    scene.pointer((long)red_px[0], (long)red_px[1], 1, command);
    scene.pointer((long)red_px[0], (long)red_px[1] + 20, 1, command);
    const Log out = scene.frame();
    ASSERT_EQ(out.size(), 1u);
    float moved[3] = {};
    tzl_attr_getfloat_array(red.x, S("position"), 3, moved);
    // Down on the screen is towards negative y. At distance 8, 20 pixels are about 0.28 units,
    // well past this limit.
    EXPECT_LT(moved[1], -0.1f);
    // The selector is not counted, so index 1 is the y of the position that was sent.
    const std::vector<double> v = numbers(out[0]);
    EXPECT_NEAR(v[1], moved[1], 1e-4);
    // Released off the handle's sphere: it gets its colour back and is let go.
    scene.pointer((long)red_px[0], (long)red_px[1] + 20, 0);
    EXPECT_EQ(colour(red), grey_v);
    scene.pointer((long)red_px[0], (long)red_px[1], 0);
    // With the button up, a pointer back over the drawable moves nothing, so there is nothing to
    // send.
    EXPECT_EQ(scene.frame(), Log{});
}

TEST(Handle, EachSelectModeMarksTheHeldDrawableAndPutsItBack)
{
    struct Case {
        const char *mode, *attr;
        std::vector<long> held;  // the attribute's longs while held ("none": as before)
    } cases[] = {
        {"wireframe", "poly_mode", {1, 1}}, {"depth", "depth_enable", {0}}, {"depth", "layer", {1000}},
        {"bounds", "drawbounds", {1}},      {"none", "poly_mode", {0, 0}},
    };
    for (const Case &c : cases) {
        HandleScene scene;
        Client red("red", "handle_scene");
        place(red, "held_box", "red", 0);
        // Switched on beforehand so that the "depth" mode, which turns it off, makes a visible
        // difference and has something to restore.
        tzl_attr_setlong(red.x, S("depth_enable"), 1);
        tzl_attr_setlong(scene.handle, S("auto_handle"), 1);
        tzl_attr_setsym(scene.handle, S("select_mode"), S(c.mode));
        scene.frame();
        auto longs = [&] {
            long v[2] = {};
            const long n = tzl_attr_getlong_array(red.x, S(c.attr), 2, v);
            return std::vector<long>(v, v + n);
        };
        // Taken after the first frame and before the press, so it is the state that the release
        // has to bring back.
        const std::vector<long> before = longs();
        scene.pointer(320, 240, 1);
        EXPECT_EQ(longs(), c.held) << c.mode << " " << c.attr;
        // The box reaches about 39 pixels from the middle, so a release 220 pixels above it is
        // well clear.
        scene.pointer(320, 20, 0);  // released off the drawable
        EXPECT_EQ(longs(), before) << c.mode << " " << c.attr;
    }
}

TEST(Handle, RotateAndRotatexyzTurnItAsItsNodeDoesInEachOrder)
{
    for (const char *order : {"auto", "xyz", "zyx", "yzx"}) {
        HandleScene scene;
        // The handle's "anim" attribute holds the name of its node, and the object itself is found
        // through that name.
        void *node = tzl_object_findregistered(tzl_attr_getsym(scene.handle, S("anim")));
        ASSERT_NE(node, nullptr);
        // The order is set on the node, since the node turns the three angles into one rotation.
        ASSERT_EQ(tzl_attr_setsym(node, S("rotate_order"), S(order)), 0);
        const float angles[3] = {30, 40, 50};
        tzl_attr_setfloat_array(scene.handle, S("rotatexyz"), 3, angles);
        const Log out = scene.frame();
        ASSERT_EQ(out.size(), 1u) << order;
        // What it sends is the turn its node took.
        float q[4], expected[4];
        tzl_attr_getfloat_array(node, S("quat"), 4, q);
        // Comparing through the node's quaternion avoids working out the result of every order by
        // hand. The angle comes out in degrees, as in the message.
        tzl_quat_to_angle_axis(q, &expected[0], expected + 1);
        const std::vector<double> v = numbers(out[0]);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], expected[i], 1e-3) << order << " " << i;
    }
    HandleScene scene;
    // An axis of length 2 is accepted and sent back with length 1.
    const float rotate[4] = {90, 0, 0, 2};
    tzl_attr_setfloat_array(scene.handle, S("rotate"), 4, rotate);
    EXPECT_EQ(scene.frame(), (Log{"rotate 90 0 0 1"}));
}

TEST(Handle, ResetSendsTheOriginAndNoTurn)
{
    HandleScene scene;
    const float away[3] = {1, 2, 3};
    tzl_attr_setfloat_array(scene.handle, S("position"), 3, away);
    // Drops whatever setting the position may have sent, so that the two lines below come from the
    // reset.
    heard().clear();
    tzl_object_method_typed(scene.handle, S("reset"), 0, nullptr, nullptr);
    EXPECT_EQ(heard(), (Log{"position 0 0 0", "rotate 0 0 0 1"}));
    EXPECT_EQ(scene.position(), (std::vector<float>{0, 0, 0}));
    // The reset sends its lines at once and leaves nothing waiting for the next frame, not even
    // the earlier move to 1 2 3.
    EXPECT_EQ(scene.frame(), Log{});
}

// A box's way of hearing its object: "typedmess" notifications whose atoms begin with
// the selector.
void *box_heard(object *, symbol *, symbol *msg, void *, void *data)
{
    // Other notifications reach the same method, and some may carry no data; they are passed over.
    if (msg != S("typedmess") || !data) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(static_cast<atomarray *>(data), &ac, &av);
    std::string line;
    for (long i = 0; i < ac; ++i)
        line +=
            (i ? " " : "") + (atom_gettype(av + i) == atomtype_sym ? std::string(atom_getsym(av + i)->name)
                                                                   : num(atom_getfloat(av + i)));
    // Goes into the same shared log that the outlet's recorder fills, so both ways can be compared
    // with the same expected lines.
    heard().push_back(line);
    return nullptr;
}

TEST(Handle, WithoutAnOutletItsBoxHearsTheResults)
{
    // Static, so the class is made and registered once however often the test runs in one process.
    static ruvclass *k = [] {
        ruvclass *c = class_new("handle_test_box", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(box_heard), "notify", atomtype_cant, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    ASSERT_EQ(tzl_gl_handle_init(), 0);
    void *handle = tzl_gl_handle_new(S("handle_box_scene"));
    ASSERT_NE(handle, nullptr);
    // Attaching goes by name, so the handle needs a registered one before the box can listen to
    // it.
    ASSERT_EQ(tzl_object_register(handle, S("boxed_handle")), handle);
    auto *box = static_cast<object *>(object_alloc(k));
    tzl_object_attach(S("boxed_handle"), box);
    heard().clear();
    tzl_object_method_typed(handle, S("reset"), 0, nullptr, nullptr);
    EXPECT_EQ(heard(), (Log{"position 0 0 0", "rotate 0 0 0 1"}));
    // The box stops listening before it is freed; freeing the handle afterwards then has no dead
    // listener to notify.
    tzl_object_detach(S("boxed_handle"), box);
    object_free(box);
    tzl_object_free(handle);
}

TEST(Handle, AnEventWithoutUiCameraIsRefusedWithItsMessage)
{
    HandleScene scene;
    ConsoleCapture console;
    Pointer p(320, 240, 1);
    // Runs from z = 8 to z = -8 straight through the handle, so a missed handle cannot be the
    // reason for the refusal.
    float ray[6] = {0, 0, 8, 0, 0, -8};
    // Sent straight to the handle. Going round the scene graph's "do_ui" means that no camera has
    // been set for the event.
    tzl_object_method(scene.handle, S("anim_mouse"), ray, p.a);
    EXPECT_EQ(console.texts(1), Log{"tzl.gl.handle: ui camera is null!"});
    // A refused press must not start a drag or leave a result for the next frame.
    EXPECT_EQ(scene.frame(), Log{});
}

}  // namespace
