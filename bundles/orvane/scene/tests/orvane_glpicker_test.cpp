// The picker under a simulated pointer: events reach it through the scene graph's
// "do_ui" and its animator, and each frame ("ob3d_draw") its box's outlet says what lies
// under the mouse; the class filters; "touch" and "touch_ray".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvane_glui_test_support.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/sysmem.h"
#include "tzl_glanimator.h"
#include "tzl_glpicker.h"

using namespace scenetest;
using namespace uitest;
using Log = std::vector<std::string>;

namespace {

// A scene of 100 by 100 with one camera, one picker and a recorder on the picker's outlet.
// pointer() only hands an event in; the picker answers at the next frame(), which returns what the
// recorder heard.
struct PickScene {
    Destination d{"pick_scene"};
    UiCamera *camera = ui_camera("cam", 0, 0, 100, 100);
    void *picker = nullptr;
    Recorder box;
    PickScene()
    {
        // The scene graph gets the same size as the camera's area, so a pointer at 5, 5 falls
        // inside a square placed from 0 to 10.
        d.s->width = d.s->height = 100;
        tzl_gl_scenegraph_add_camera(d.s, camera);
        EXPECT_EQ(tzl_gl_picker_init(), 0);
        atom to = sym_atom("pick_scene");
        picker = tzl_object_new(S("tzl_gl_picker"), 1L, &to);
        EXPECT_NE(picker, nullptr);
        box.attach(picker, "the_picker");
        // The animators are checked before the first frame, so that the picker's own is known
        // before any event is sent.
        tzl_gl_scenegraph_check_animators();
        frame();  // the first frame finds the scene graph
    }
    ~PickScene()
    {
        // The recorder lets go of the picker before it is freed. The camera likewise leaves the
        // scene graph before it is freed, and the destination, being a member, goes last.
        box.attach(nullptr, nullptr);
        tzl_object_free(picker);
        tzl_gl_scenegraph_remove_camera(d.s, camera);
        tzl_object_free(camera);
    }
    void pointer(long x, long y, long button)
    {
        Pointer p(x, y, button);
        EXPECT_EQ(tzl_gl_scenegraph_do_ui(d.s, p.a), 0);
    }
    Log frame()
    {
        // The record is shared, so clearing it first leaves just this frame's messages. They are
        // returned as a copy, which later frames do not change.
        heard().clear();
        tzl_object_method(picker, S("ob3d_draw"));
        return heard();
    }
};

// A drawable in front of the camera over the square x0..x1, y0..y1.
void place(Client &c, const char *name, float x0, float y0, float x1, float y1)
{
    tzl_attr_setsym(c.x, S("name"), S(name));
    // The lower corner comes first, then the upper one; depth from -5 to -4 puts the box in front
    // of the camera. The name set above is what the picker reports.
    const float b[6] = {x0, y0, -5, x1, y1, -4};
    tzl_attr_setfloat_array(c.x, S("aabb"), 6, b);
}

TEST(Picker, AButtonHeldOverADrawableIsReportedEveryFrameAndItsReleaseOnce)
{
    PickScene scene;
    Client box1("box1", "pick_scene");
    place(box1, "box1", 0, 0, 10, 10);
    // Without hover only a pressed button, or its release, makes the picker look for a drawable.
    tzl_attr_setlong(scene.picker, S("hover"), 0);
    // The scene's first frame ran before this client existed, so its bounds are still off until
    // the next one.
    EXPECT_EQ(box1.record()->boundcalc, 0);
    scene.frame();
    EXPECT_EQ(box1.record()->boundcalc, 1);  // the picker's frame gives the drawables bounds
    scene.pointer(5, 5, 1);
    EXPECT_EQ(scene.frame(), (Log{"mouse box1 1"}));
    EXPECT_EQ(scene.frame(), (Log{"mouse box1 1"}));
    scene.pointer(5, 5, 0);
    EXPECT_EQ(scene.frame(), (Log{"mouse box1 0"}));
    EXPECT_EQ(scene.frame(), Log{});
    // Moving without a button and without hover asks nothing.
    scene.pointer(6, 6, 0);
    EXPECT_EQ(scene.frame(), Log{});
}

// Hover is left at its default here. A single event is enough for a report in each frame, with 0
// for the button, and moving off to 50, 50 sends no closing message.
TEST(Picker, HoverReportsTheDrawableUnderTheRestingPointerUntilItMovesOff)
{
    PickScene scene;
    Client box1("box1", "pick_scene");
    place(box1, "box1", 0, 0, 10, 10);
    scene.pointer(5, 5, 0);
    EXPECT_EQ(scene.frame(), (Log{"mouse box1 0"}));
    EXPECT_EQ(scene.frame(), (Log{"mouse box1 0"}));
    scene.pointer(50, 50, 0);
    EXPECT_EQ(scene.frame(), Log{});
}

TEST(Picker, FiltersKeepOtherClassesOutButNotDrawablesWithoutOne)
{
    PickScene scene;
    Client green("green", "pick_scene"), plain("plain", "pick_scene");
    place(green, "green", 0, 0, 10, 10);
    place(plain, "plain", 20, 0, 30, 10);
    tzl_attr_setsym(green.x, S("filterclass"), S("green"));
    // Green has a class that is not in this list and is skipped. Plain has no class, so the list
    // does not apply to it.
    symbol *filters[2] = {S("red"), S("blue")};
    tzl_attr_setsym_array(scene.picker, S("filters"), 2, filters);
    scene.pointer(5, 5, 1);
    EXPECT_EQ(scene.frame(), Log{});
    scene.pointer(25, 5, 1);
    EXPECT_EQ(scene.frame(), (Log{"mouse plain 1"}));
    // Back to every class.
    tzl_attr_setsym_array(scene.picker, S("filters"), 0, nullptr);
    symbol *now[10] = {};
    // Setting an empty list does not leave it empty: ten symbols are read back, the first being
    // "all".
    EXPECT_EQ(tzl_attr_getsym_array(scene.picker, S("filters"), 10, now), 10);
    EXPECT_EQ(now[0], S("all"));
    scene.pointer(5, 5, 1);
    EXPECT_EQ(scene.frame(), (Log{"mouse green 1"}));
}

TEST(Picker, TouchAnswersForAPixelOrARay)
{
    PickScene scene;
    Client box1("box1", "pick_scene");
    // Two numbers are a pixel, and six are the two end points of a ray. From 5, 5, 10 to 5, 5, -10
    // the ray keeps x and y at 5 and crosses the box between depths -4 and -5. "touch" takes
    // either form, "touch_ray" only six numbers.
    place(box1, "box1", 0, 0, 10, 10);
    struct Case {
        const char *message;
        std::vector<double> args;
        const char *answer;  // "kept": the answer atom as it was
    } cases[] = {
        {"touch", {5, 5}, "box1"},
        {"touch", {50, 50}, "kept"},
        {"touch_ray", {5, 5, 10, 5, 5, -10}, "box1"},
        {"touch_ray", {5, 5, 10, 5, 5}, "kept"},  // five numbers
        {"touch", {5, 5, 10, 5, 5, -10}, "box1"},
        {"touch", {5}, "kept"},  // neither a pixel nor a ray
    };
    for (const Case &c : cases) {
        std::vector<atom> a(c.args.size());
        for (size_t i = 0; i < a.size(); ++i) atom_setfloat(&a[i], c.args[i]);
        // The answer is filled beforehand, so a miss or a wrong argument count shows as an atom
        // left untouched.
        atom rv = sym_atom("kept");
        tzl_object_method_typed(scene.picker, S(c.message), (long)a.size(), a.data(), &rv);
        EXPECT_EQ(atom_getsym(&rv), S(c.answer)) << c.message << " " << c.args.size();
    }
}

TEST(Picker, ThePointerOfTheRenderObjectsViewReachesThePicker)
{
    PickScene scene;
    Client box1("box1", "pick_scene");
    place(box1, "box1", 0, 0, 10, 10);
    EventView *view = event_view_new();
    Pointer p(5, 5, 1);
    memcpy(view->mouse.atoms, p.a, sizeof p.a);
    view->mouse.count = 8;
    view->mouse.kind = S("mouse");
    // The render object hears its own view only.
    auto *render = static_cast<t_tzl_gl_render *>(scene.d.render);
    // The sender is not yet the render object's view, so the event is dropped and the next frame
    // stays silent.
    tzl_object_method(render, S("notify"), S("pick_view"), S("mouseout"), view, nullptr);
    EXPECT_EQ(scene.frame(), Log{});
    render->view = view;
    tzl_object_method(render, S("notify"), S("pick_view"), S("mouseout"), view, nullptr);
    // The borrowed view is taken back before it is freed below. The frame after this still reports
    // the press, because the picker received the event during the notification.
    render->view = nullptr;
    EXPECT_EQ(scene.frame(), (Log{"mouse box1 1"}));
    tzl_object_free(view);
}

}  // namespace
