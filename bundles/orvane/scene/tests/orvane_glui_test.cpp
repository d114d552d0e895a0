// Pointer events and rays in a scene without GL: the engine's ray-box test, the closest
// drawable a ray meets (eligibility, nodes' sub-scenes, a scene holding itself), bound
// calculation, "do_ui" with its camera search, clamping and UI order, and the scene
// description with its options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "console_capture.h"
#include "orvane_glui_test_support.h"
#include "orvane_scene_test_new.h"
#include "platform/tazzle/tazzle_ray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "tzl_glcamera.h"

using namespace scenetest;
using namespace uitest;
using scenegraph_internal::as_long;
using Log = std::vector<std::string>;

namespace {

t_tzl_gl_scenegraph *graph(const char *name)
{
    EXPECT_EQ(tzl_gl_scenegraph_init(), 0);
    return static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph(S(name)));
}

void set_box(Client &c, float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float b[6] = {x0, y0, z0, x1, y1, z1};
    ASSERT_EQ(tzl_attr_setfloat_array(c.x, S("aabb"), 6, b), 0);
}

const char *label_of(void *hit)
{
    return hit ? static_cast<Drawable *>(hit)->label : "none";
}

TEST(SceneRay, TheEngineFindsWhereARayEntersABox)
{
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    struct Case {
        float origin[3], dir[3];
        int hit;
        float t;
    } cases[] = {
        {{0, 0, 5}, {0, 0, -1}, 1, 4},    // straight in
        {{0, 0, 5}, {0, 0, -2}, 1, 2},    // distances in the direction's units
        {{0, 0, 0}, {1, 0, 0}, 1, 0},     // from inside
        {{0, 0, 5}, {0, 0, 1}, 0, 0},     // the box behind
        {{3, 0, 5}, {0, 0, -1}, 0, 0},    // parallel beside it
        {{1, 0, 5}, {0, 0, -1}, 1, 4},    // along a face
        {{5, 5, 5}, {-1, -1, -1}, 1, 4},  // through the corner
        {{5, 0, 5}, {-1, 0, 1}, 0, 0},    // away from it
        {{0, 0, 5}, {0, 0, 0}, 0, 0},     // no direction
        {{0, 0, NAN}, {0, 0, -1}, 0, 0},  // not a number
    };
    for (const Case &c : cases) {
        float t = -1;
        EXPECT_EQ(tzl_ray_intersects_box(c.origin, c.dir, box, &t), c.hit) << c.origin[0] << " " << c.dir[0];
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t) << c.origin[0] << " " << c.origin[2];
        }
    }
}

TEST(SceneRay, TheClosestEligibleDrawableAlongTheRayIsHit)
{
    t_tzl_gl_scenegraph *s = graph("ray_scene");
    Client near("near", "ray_scene"), far("far", "ray_scene"), ignored("ignored", "ray_scene"),
        reset("reset", "ray_scene"), off("off", "ray_scene"), matrix("matrix", "ray_scene"),
        side("side", "ray_scene");
    // Along -z from z = 10: near's face at distance 2 (z = 8), far's at 5 (z = 5).
    set_box(near, -1, -1, 6, 1, 1, 8);
    set_box(far, -1, -1, 3, 1, 1, 5);
    // In front of both, but never hit.
    for (Client *c : {&ignored, &reset, &off, &matrix}) set_box(*c, -1, -1, 8.5f, 1, 1, 9);
    tzl_attr_setsym(ignored.x, S("filterclass"), S("ob3d_filterclass_ignore"));
    tzl_attr_setlong(reset.x, S("transform_reset"), 1);
    tzl_attr_setlong(off.x, S("enable"), 0);
    tzl_attr_setlong(matrix.x, S("matrixoutput"), 1);
    set_box(side, 4, -1, 0, 6, 1, 2);
    struct Case {
        float ray[6];
        const char *hit;
    } cases[] = {
        {{0, 0, 10, 0, 0, 0}, "near"},
        {{0, 0, 10, 0, 0, 9.9f}, "near"},  // only the direction counts, not the length
        {{0, 0, -10, 0, 0, 0}, "far"},     // from the other side far comes first
        {{5, 0, 10, 5, 0, 0}, "side"},
        {{0, 5, 10, 0, 5, 0}, "none"},
        {{0, 0, 10, 0, 0, 10}, "none"},  // both points equal
        {{0, 0, 0, 0, 0, 0}, "none"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(label_of(tzl_object_method(s, S("raytest_closest"), (float *)c.ray)), c.hit)
            << c.ray[0] << " " << c.ray[1] << " " << c.ray[2] << " -> " << c.ray[5];
}

TEST(SceneRay, TheAnswerFollowsBoxesAndClientsThatChangeBetweenRays)
{
    t_tzl_gl_scenegraph *s = graph("ray_changes");
    const float ray[6] = {0, 0, 10, 0, 0, 0};
    auto hit = [&] {
        return std::string(label_of(tzl_object_method(s, S("raytest_closest"), (float *)ray)));
    };
    Client a("a", "ray_changes"), b("b", "ray_changes");
    set_box(a, -1, -1, 6, 1, 1, 8);
    set_box(b, -1, -1, 3, 1, 1, 5);
    EXPECT_EQ(hit(), "a");
    set_box(a, 4, -1, 6, 6, 1, 8);  // a moves out of the ray
    EXPECT_EQ(hit(), "b");
    set_box(b, -1, -1, 8, 1, 1, 9);  // b moves nearer
    EXPECT_EQ(hit(), "b");
    {
        Client c("c", "ray_changes");  // a new one nearer still
        set_box(c, -1, -1, 9, 1, 1, 9.5f);
        EXPECT_EQ(hit(), "c");
        tzl_attr_setlong(c.x, S("enable"), 0);  // switched off: not hit, box and all
        EXPECT_EQ(hit(), "b");
        tzl_attr_setlong(c.x, S("enable"), 1);
        EXPECT_EQ(hit(), "c");
    }
    EXPECT_EQ(hit(), "b");  // c is gone
    b.release();
    EXPECT_EQ(hit(), "none");
}

// A stand-in node: a draw client of its parent whose `name` names its sub-scene.
void add_node(t_tzl_gl_scenegraph *parent, Client &node, const char *sub)
{
    tzl_attr_setsym(node.x, S("name"), S(sub));
    std::lock_guard<std::recursive_mutex> lock(parent->clients->mutex);
    parent->clients->nodes.add(node.x, node.record());
}

TEST(SceneRay, SubScenesOfNodesAreTestedAndASceneHoldingItselfStopsTheWalk)
{
    t_tzl_gl_scenegraph *top = graph("ray_top");
    Client node("node", "ray_top");
    tzl_attr_setlong(node.x, S("enable"), 0);  // the node itself has no box to hit
    add_node(top, node, "ray_sub");
    Client inside("inside", "ray_sub");
    set_box(inside, -1, -1, -1, 1, 1, 1);
    Client front("front", "ray_top");
    set_box(front, 3, -1, -1, 5, 1, 1);
    const float at_inside[6] = {0, 0, 10, 0, 0, 0}, at_front[6] = {4, 0, 10, 4, 0, 0};
    ConsoleCapture cap;
    EXPECT_STREQ(label_of(tzl_gl_scenegraph_raytest_closest(top, at_inside)), "inside");
    EXPECT_STREQ(label_of(tzl_gl_scenegraph_raytest_closest(top, at_front)), "front");
    EXPECT_TRUE(cap.texts(1).empty());
    // The sub-scene draws its parent again: the walk stops there, once, with a message.
    t_tzl_gl_scenegraph *sub = graph("ray_sub");
    Client back("back", "ray_sub");
    tzl_attr_setlong(back.x, S("enable"), 0);
    add_node(sub, back, "ray_top");
    EXPECT_STREQ(label_of(tzl_gl_scenegraph_raytest_closest(top, at_inside)), "inside");
    EXPECT_EQ(
        cap.texts(1),
        (std::vector<std::string>{
            "tzl_gl_scenegraph: context ray_top holds itself through its nodes; the walk stops there"}));
    // The bound calculation walks the same way.
    EXPECT_EQ(tzl_gl_scenegraph_setboundcalc(top), 0);
    EXPECT_EQ(cap.texts(1).size(), 2u);
    for (Client *c : {&inside, &front, &node, &back}) EXPECT_EQ(c->record()->boundcalc, 1) << c->x->label;
    sub->clients->nodes.remove(back.x);
    top->clients->nodes.remove(node.x);
}

TEST(SceneUi, DoUiFindsTheCameraUnderTheClampedPointerAndElseTheRootCamera)
{
    t_tzl_gl_scenegraph *s = graph("ui_cams");
    s->width = 640, s->height = 480;
    void *owner = plain_new();
    s->owner = owner, s->owner_kind = TZL_GL_SCENEGRAPH_OWNER_RENDER;
    UiCamera *left = ui_camera("left", 0, 0, 10, 480), *right = ui_camera("right", 630, 0, 10, 480),
             *under = ui_camera("under", 0, 0, 640, 480), *root = ui_camera("root", 0, 0, 0, 0);
    tzl_attr_setlong(right, S("layer"), 2);
    tzl_attr_setlong(under, S("layer"), 5);
    for (UiCamera *k : {under, right, left}) tzl_gl_scenegraph_add_camera(s, k);
    scenegraph_internal::sort_cameras(s);
    struct Case {
        long x, y;
        const char *camera;
    } cases[] = {
        {-5, 10, "left"},     // looked up at x = 0
        {700, 10, "right"},   // at x = 639
        {320, 900, "under"},  // both cover it; under is of the higher layer
        {5, -3, "left"},
    };
    for (const Case &c : cases) {
        events().clear();
        Pointer p(c.x, c.y);
        EXPECT_EQ(as_long(tzl_object_method(s, S("do_ui"), p.a, nullptr)), 0);
        EXPECT_EQ(events(), (Log{std::string("ray ") + c.camera + " in ui_cams @" + num(c.x) + "," +
                                 num(c.y) + " of 8"}))
            << c.x;
    }
    // No enabled camera: the root camera; none either: the generic error code.
    for (UiCamera *k : {under, right, left}) tzl_attr_setlong(k, S("enable"), 0);
    s->root_camera = root;
    events().clear();
    Pointer p(1, 1);
    EXPECT_EQ(tzl_gl_scenegraph_do_ui(s, p.a), 0);
    EXPECT_EQ(events(), (Log{"ray root in ui_cams @1,1 of 8"}));
    s->root_camera = nullptr;
    events().clear();
    EXPECT_EQ(tzl_gl_scenegraph_do_ui(s, p.a), TZL_ERR_GENERIC);
    EXPECT_TRUE(events().empty());
    for (UiCamera *k : {under, right, left}) tzl_gl_scenegraph_remove_camera(s, k);
    for (UiCamera *k : {under, right, left, root}) tzl_object_free(k);
    s->owner = nullptr;
    tzl_object_free(owner);
}

struct UiScene {
    t_tzl_gl_scenegraph *s;
    void *owner = plain_new();
    UiCamera *camera = ui_camera("cam", 0, 0, 100, 100);
    std::vector<UiClient *> clients;
    explicit UiScene(const char *name) : s(graph(name))
    {
        s->width = s->height = 100;
        s->owner = owner, s->owner_kind = TZL_GL_SCENEGRAPH_OWNER_RENDER;
        tzl_gl_scenegraph_add_camera(s, camera);
    }
    UiClient *add(t_tzl_gl_scenegraph *to, const char *label, const char *drawto, long priority = 0,
                  long layer = 0)
    {
        UiClient *u = ui_client_new(label, drawto, priority, layer);
        std::lock_guard<std::recursive_mutex> lock(to->clients->mutex);
        to->clients->ui.add(u);
        to->clients->ui_sort_needed = 1;
        clients.push_back(u);
        return u;
    }
    Log dispatch(long x, long y)
    {
        events().clear();
        Pointer p(x, y);
        EXPECT_EQ(tzl_gl_scenegraph_do_ui(s, p.a), 0);
        return events();
    }
    ~UiScene()
    {
        for (UiClient *u : clients) {
            s->clients->ui.remove(u);
            tzl_object_free(u);
        }
        tzl_gl_scenegraph_remove_camera(s, camera);
        tzl_object_free(camera);
        s->owner = nullptr;
        tzl_object_free(owner);
    }
};

TEST(SceneUi, ClientsTakeTheEventByUiPriorityThenHigherLayerFirst)
{
    struct Case {
        std::vector<std::tuple<const char *, long, long>> clients;  // label, ui_priority, layer
        Log order;
    } cases[] = {
        {{{"a", 0, 0}, {"picker", -1000, 0}, {"b", 0, 0}}, {"picker", "b", "a"}},  // equals reversed
        {{{"low", 0, 1}, {"high", 0, 9}, {"late", 5, 99}}, {"high", "low", "late"}},
        {{{"one", 0, 0}}, {"one"}},
    };
    for (const Case &c : cases) {
        UiScene scene("ui_order");
        for (auto [label, priority, layer] : c.clients)
            scene.add(scene.s, label, "ui_order", priority, layer);
        Log got;
        for (const std::string &e : scene.dispatch(7, 8))
            if (e.rfind("ray ", 0) != 0) got.push_back(e.substr(0, e.find(' ')));
        EXPECT_EQ(got, c.order);
        // Sorted once: a second event keeps the order.
        got.clear();
        for (const std::string &e : scene.dispatch(7, 8))
            if (e.rfind("ray ", 0) != 0) got.push_back(e.substr(0, e.find(' ')));
        EXPECT_EQ(got, c.order);
    }
}

TEST(SceneUi, EachClientGetsTheRayOfTheCameraThatSeesItsDestination)
{
    UiScene scene("ui_top");
    // A sub-scene owned by a drawable of ui_top that is no node (so nothing gives it a
    // camera of its own): its clients take the ray of ui_top's camera.
    t_tzl_gl_scenegraph *sub = graph("ui_sub");
    Client holder("holder", "ui_top");
    tzl_attr_setsym(holder.x, S("name"), S("ui_sub"));
    sub->owner = holder.x;
    {
        std::lock_guard<std::recursive_mutex> lock(scene.s->clients->mutex);
        scene.s->clients->nodes.add(holder.x, holder.record());
    }
    scene.add(scene.s, "here", "ui_top");
    scene.add(scene.s, "nowhere", "ui_unowned");  // its scene graph has no owner: skipped
    scene.add(sub, "below", "ui_sub");
    EXPECT_EQ(scene.dispatch(3, 4), (Log{"ray cam in ui_top @3,4 of 8", "here 3,4 @3,4", "below 3,4 @3,4"}));
    // A sub-scene without owner takes no events.
    sub->owner = nullptr;
    EXPECT_EQ(scene.dispatch(3, 4), (Log{"ray cam in ui_top @3,4 of 8", "here 3,4 @3,4"}));
    scene.s->clients->nodes.remove(holder.x);
    sub->clients->ui.remove(scene.clients.back());
}

TEST(SceneUi, TheBundlesCameraUnderThePointerGivesItsPickRayToTheClients)
{
    orvane_textures_init();
    tzl_gl_mrt_interface_init();
    ASSERT_EQ(tzl_gl_camera_init(), 0);
    UiScene scene("ui_realcam");  // its own camera covers only 0..99
    scene.s->width = 640, scene.s->height = 480;
    auto *cam = scenetest::new_with_destination<t_tzl_gl_camera>("tzl_gl_camera", "ui_realcam");
    ASSERT_NE(cam, nullptr);
    tzl_gl_scenegraph_add_camera(scene.s, cam);
    ob3d_dest_dim_set(cam->ob3d, 640, 480);
    camera_update_matrices(cam);
    scene.add(scene.s, "u", "ui_realcam");
    const Log got = scene.dispatch(320, 240);
    // Through the middle of the default view: from the near plane straight down -z.
    const float expected[6] = {0, 0, 1.9f, 0, 0, -98};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(cam->ui_ray[i], expected[i], 1e-2) << i;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("u ", 0), 0u);
    EXPECT_EQ(got[0].substr(got[0].find('@')), "@320,240");
    tzl_gl_scenegraph_remove_camera(scene.s, cam);
    tzl_object_free(cam);
}

TEST(SceneDescription, SectionsEntriesAndOptions)
{
    t_tzl_gl_scenegraph *s = graph("desc_scene");
    Client boxed("boxed", "desc_scene"), inner("inner", "desc_scene");
    tzl_attr_setsym(boxed.x, S("name"), S("first"));
    tzl_attr_setsym(inner.x, S("name"), S("second"));
    const float at[3] = {1, 2, 3};
    tzl_attr_setfloat_array(boxed.x, S("position"), 3, at);
    // Only boxed has a box (any kernel object will do as one here).
    dictionary *box = dictionary_new();
    tzl_ob3d_attach(boxed.x, box, nullptr);
    auto describe = [&](std::vector<const char *> options) {
        std::vector<atom> a;
        for (const char *o : options) a.push_back(sym_atom(o));
        return static_cast<dictionary *>(tzl_gl_scenegraph_getscenedict(s, (long)a.size(), a.data()));
    };
    auto object_entry = [](dictionary *d, const char *name) -> dictionary * {
        object *objects = nullptr, *e = nullptr;
        if (dictionary_getdictionary(d, S("objects"), &objects)) return nullptr;
        if (dictionary_getdictionary((dictionary *)objects, S(name), &e)) return nullptr;
        return (dictionary *)e;
    };
    {
        dictionary *d = describe({});
        ASSERT_NE(d, nullptr);
        symbol *name = nullptr;
        dictionary_getsym(d, S("name"), &name);
        EXPECT_EQ(name, S("desc_scene"));
        EXPECT_FALSE(dictionary_hasentry(d, S("cameras")) || dictionary_hasentry(d, S("nodes")));
        dictionary *e = object_entry(d, "first");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(object_entry(d, "second"), nullptr);  // no box
        symbol *cls = nullptr;
        dictionary_getsym(e, S("classname"), &cls);
        EXPECT_EQ(cls, S("dictionary"));
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(dictionary_getatoms(e, S("position"), &ac, &av), 0);
        ASSERT_EQ(ac, 3);
        EXPECT_EQ(atom_getfloat(av + 2), 3);
        EXPECT_TRUE(dictionary_hasentry(e, S("quat")) && dictionary_hasentry(e, S("scale")));
        EXPECT_FALSE(dictionary_hasentry(e, S("layer")));  // no attribute entries
        object_free(d);
    }
    {
        dictionary *d = describe({"internal", "all_attrs"});
        dictionary *e = object_entry(d, "second");
        ASSERT_NE(e, nullptr);
        symbol *cls = nullptr;
        dictionary_getsym(e, S("classname"), &cls);
        EXPECT_EQ(cls, S("sg_test_drawable"));
        EXPECT_TRUE(dictionary_hasentry(e, S("layer")) && dictionary_hasentry(e, S("position")));
        object_free(d);
    }
    {
        // The box reports nothing changed: no transform and no attribute entries.
        dictionary *d = describe({"modified_attrs", "bogus"});
        dictionary *e = object_entry(d, "first");
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(dictionary_hasentry(e, S("position")) || dictionary_hasentry(e, S("quat")) ||
                     dictionary_hasentry(e, S("layer")));
        object_free(d);
    }
    tzl_ob3d_attach(boxed.x, nullptr, nullptr);
    tzl_object_detach(S("first"), box);
    object_free(box);
}

}  // namespace
