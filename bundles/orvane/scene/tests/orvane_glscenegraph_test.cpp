// The scene-graph registry without GL: one scene graph per name bound to its render
// symbol (bounded names), made on first lookup and freed when nothing keeps it; the
// client lists drawables join and leave (capture and draw lists, a leave during a pass),
// the stable order by layer, the root of the drawto chain with its cycle check, the
// animators with their late flag, and the pointer focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/render/tzl_glrender.h"
#include "console_capture.h"
#include "orvane_scene_test_support.h"

using namespace scenetest;
using scenegraph_internal::as_long;
using scenegraph_internal::ObjectList;
using Log = std::vector<std::string>;

namespace {

// The lookup makes a missing scene graph, so a test that asks through here cannot tell whether one
// existed before; use bound() for that. A scene graph made here that no drawable joins has to be
// freed by the test.
t_tzl_gl_scenegraph *graph(const char *name)
{
    return static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph(S(name)));
}

// Reads the binding straight from the render symbol and makes nothing, so a null answer shows that
// no object is bound under the name. It does not check the class of what it finds.
void *bound(const char *name)
{
    return S(("tzl_r3nd3r_" + std::string(name)).c_str())->thing;
}

bool in(const ObjectList &list, void *o)
{
    return list.contains(o);
}

TEST(SceneGraphRegistry, LookupMakesOneScenegraphPerNameBoundToItsRenderSymbol)
{
    ASSERT_EQ(tzl_gl_scenegraph_init(), 0);
    EXPECT_EQ(tzl_gl_scenegraph_init(), 0);  // once
    // Has to come before the first graph("reg_a"), which would make the scene graph whose absence
    // is checked here.
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph_if_exists(S("reg_a")), nullptr);
    t_tzl_gl_scenegraph *a = graph("reg_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(tzl_object_classname(a), S("tzl_gl_scenegraph"));
    EXPECT_EQ(graph("reg_a"), a);
    EXPECT_EQ(tzl_gl_getscenegraph(S("reg_a")), a);
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph_if_exists(S("reg_a")), a);
    EXPECT_EQ(bound("reg_a"), a);
    EXPECT_EQ(a->context_name, S("reg_a"));
    EXPECT_EQ(a->render_sym, S("tzl_r3nd3r_reg_a"));
    EXPECT_NE(graph("reg_b"), a);
    // No name gives the current scene graph, none outside a draw.
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph(nullptr), nullptr);
    // No drawable ever joined these two, so no leaving client frees them. The lookup of reg_b
    // returns the one made above, not a second one.
    tzl_gl_scenegraph_free(a);
    tzl_gl_scenegraph_free(graph("reg_b"));
    EXPECT_EQ(bound("reg_a"), nullptr);
}

TEST(SceneGraphRegistry, EmptyAndOverlongNamesGiveNoneAndMakeNothing)
{
    ASSERT_EQ(tzl_gl_scenegraph_init(), 0);
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph(S("")), nullptr);
    // With an empty name the render symbol would be the bare prefix; nothing may have been bound
    // to it.
    EXPECT_EQ(S("tzl_r3nd3r_")->thing, nullptr);
    const std::string longest(TZL_GL_CONTEXT_NAME_MAX, 'n');
    // One character over the limit. Both names repeat the same letter, so the overlong one cut to
    // the maximum equals the longest one, which the last check of this test relies on.
    const std::string overlong(TZL_GL_CONTEXT_NAME_MAX + 1, 'n');
    ConsoleCapture cap;
    t_tzl_gl_scenegraph *fits = graph(longest.c_str());
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(bound(longest.c_str()), fits);
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(graph(overlong.c_str()), nullptr);
    EXPECT_EQ(cap.texts(1).size(), 1u);
    // A lookup that shortened the overlong name instead of refusing it would have ended at this
    // symbol and returned fits. The refusal also leaves the existing binding as it was.
    EXPECT_EQ(S(("tzl_r3nd3r_" + overlong.substr(0, TZL_GL_CONTEXT_NAME_MAX)).c_str())->thing, fits);
    tzl_gl_scenegraph_free(fits);
}

// What keeps a scene graph when its last drawable goes.
enum class Keeper { nothing, owner, animator, closing };

// Each row joins two drawables and gives the scene graph at most one reason to stay. The first
// leave must keep it in every row, as b is still in it; the second decides. Once the reason is
// taken away, an explicit free_if_empty has to remove what was kept.
TEST(SceneGraphRegistry, FreedWithItsLastClientUnlessSomethingKeepsIt)
{
    struct Row {
        Keeper keeper;
        bool kept;
    };
    const Row rows[] = {
        {Keeper::nothing, false}, {Keeper::owner, true}, {Keeper::animator, true}, {Keeper::closing, true}};
    int n = 0;
    for (const Row &row : rows) {
        // Every row gets its own name, life_0 to life_3, so no row can find a scene graph from the
        // row before.
        const std::string name = "life_" + std::to_string(n++);
        // Joining makes the scene graph, which is why bound() finds it below without a call to
        // graph().
        Client a("a", name.c_str()), b("b", name.c_str());
        t_tzl_gl_scenegraph *s = static_cast<t_tzl_gl_scenegraph *>(bound(name.c_str()));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->context_name, S(name.c_str()));
        EXPECT_TRUE(in(s->clients->draw, a.x) && in(s->clients->draw, b.x));
        void *keeper = plain_new();
        // The fields are set directly, without "prepare" or "add_animator", so that nothing
        // besides the row's keeper can hold the scene graph.
        if (row.keeper == Keeper::owner) s->owner = keeper;
        if (row.keeper == Keeper::animator) s->animators->add(keeper);
        if (row.keeper == Keeper::closing) s->closing = 1;
        a.release();
        EXPECT_EQ(bound(name.c_str()), s) << name;
        b.release();
        EXPECT_EQ(bound(name.c_str()) == s, row.kept) << name;
        if (row.kept) {
            // Resetting the fields frees nothing by itself; the call below does. The owner and the
            // animator entry must go before the keeper is freed at the end of the row, or the
            // scene graph would point at a dead object.
            s->owner = nullptr;
            s->animators->clear();
            s->closing = 0;
            // Takes the address of the symbol's binding, not the scene graph, so the binding is
            // null once the scene graph is freed.
            tzl_gl_scenegraph_free_if_empty(
                reinterpret_cast<void **>(&S(("tzl_r3nd3r_" + name).c_str())->thing));
            EXPECT_EQ(bound(name.c_str()), nullptr) << name;
        }
        tzl_object_free(keeper);
    }
}

TEST(SceneGraphRegistry, ADrawableLeavingDuringAPassNeverFreesTheScenegraph)
{
    Client a("a", "leave_walk");
    t_tzl_gl_scenegraph *s = static_cast<t_tzl_gl_scenegraph *>(bound("leave_walk"));
    ASSERT_NE(s, nullptr);
    // Plays the part of a pass over the clients. While it is set, the last drawable still leaves
    // the draw list at once, but the scene graph stays, since the pass goes on using its lists.
    s->clients->walking = 1;
    a.release();
    EXPECT_EQ(bound("leave_walk"), s);
    EXPECT_TRUE(s->clients->draw.empty());
    s->clients->walking = 0;
    // The leave is over by the time the flag is cleared, so the emptiness has to be checked again
    // explicitly.
    tzl_gl_scenegraph_free_if_empty(reinterpret_cast<void **>(&S("tzl_r3nd3r_leave_walk")->thing));
    EXPECT_EQ(bound("leave_walk"), nullptr);
}

TEST(SceneGraphRegistry, UpdateGivesEveryClientTheSizeAndTheOwner)
{
    Client a("a", "update_all"), b("b", "update_all");
    atom tex = sym_atom("update_all_tex");
    // Puts b among the capture clients while a stays a draw client, so the update has to reach
    // both lists.
    tzl_object_method_typed(b.x, S("capture"), 1, &tex, nullptr);
    t_tzl_gl_scenegraph *s = static_cast<t_tzl_gl_scenegraph *>(bound("update_all"));
    ASSERT_NE(s, nullptr);
    s->width = 320, s->height = 200;
    void *owner = plain_new();
    EXPECT_EQ(as_long(tzl_object_method(s, S("update"), owner)), 0);
    EXPECT_EQ(s->owner, owner);
    for (Client *c : {&a, &b}) {
        long w = 0, h = 0;
        ob3d_dest_dim_get(c->record(), &w, &h);
        EXPECT_EQ(w, 320) << c->x->label;
        EXPECT_EQ(h, 200) << c->x->label;
        EXPECT_EQ(ob3d_render_ptr_get(c->record()), owner) << c->x->label;
    }
    // A set owner would keep the scene graph after both clients leave, and this one is freed on
    // the next line.
    s->owner = nullptr;
    tzl_object_free(owner);
}

// An object of another class under the render symbol counts as no scene graph: lookups give null
// instead of replacing it, leaving reports the same error as an empty slot, and marking dirty or
// freeing leaves it bound.
TEST(SceneGraphRegistry, ARenderSymbolBoundToAnotherObjectIsNoScenegraph)
{
    void *foreign = plain_new();
    symbol *key = S("tzl_r3nd3r_foreign");
    key->thing = static_cast<object *>(foreign);
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph(S("foreign")), nullptr);
    EXPECT_EQ(tzl_gl_scenegraph_getscenegraph_if_exists(S("foreign")), nullptr);
    EXPECT_EQ(key->thing, foreign);
    ConsoleCapture cap;
    t_ob3d record{};
    void **slot = reinterpret_cast<void **>(&key->thing);
    EXPECT_EQ(tzl_gl_scenegraph_leave(&record, slot), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"tzl_gl_scenegraph: client remove from empty list!"});
    tzl_gl_scenegraph_dirty(slot);
    tzl_gl_scenegraph_free_if_empty(slot);
    EXPECT_EQ(key->thing, foreign);
    // The symbol outlives the test, so the binding is cleared before the object is freed.
    key->thing = nullptr;
    tzl_object_free(foreign);
}

TEST(SceneGraphRegistry, LeavingAnEmptySlotSaysSo)
{
    ConsoleCapture cap;
    void *slot = nullptr;
    t_ob3d record{};
    EXPECT_EQ(tzl_gl_scenegraph_leave(&record, &slot), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"tzl_gl_scenegraph: client remove from empty list!"});
}

TEST(SceneGraphRegistry, ACaptureNameMovesTheDrawableToTheCaptureClientsAndBack)
{
    Client a("a", "capture_move");
    t_tzl_gl_scenegraph *s = static_cast<t_tzl_gl_scenegraph *>(bound("capture_move"));
    ASSERT_NE(s, nullptr);
    // Joining may have set the flag already; cleared here, the 1 seen below can only come from the
    // move between the lists.
    s->clients->sort_needed = 0;
    atom tex = sym_atom("capture_move_tex");
    tzl_object_method_typed(a.x, S("capture"), 1, &tex, nullptr);
    EXPECT_TRUE(in(s->clients->capture, a.x));
    EXPECT_FALSE(in(s->clients->draw, a.x));
    EXPECT_EQ(s->clients->sort_needed, 1);
    // The message without arguments takes the capture name away, which sends the drawable back to
    // the draw clients.
    tzl_object_method_typed(a.x, S("capture"), 0, nullptr, nullptr);
    EXPECT_TRUE(in(s->clients->draw, a.x));
    EXPECT_FALSE(in(s->clients->capture, a.x));
}

TEST(SceneGraphRegistry, ALayerChangeMarksTheListsForSorting)
{
    Client a("a", "layer_mark");
    t_tzl_gl_scenegraph *s = static_cast<t_tzl_gl_scenegraph *>(bound("layer_mark"));
    ASSERT_NE(s, nullptr);
    // Both flags start from 0 so that the layer change alone accounts for them. The pointer
    // clients are marked too because their order also depends on the layer.
    s->clients->sort_needed = s->clients->ui_sort_needed = 0;
    tzl_attr_setlong(a.x, S("layer"), 3);
    EXPECT_EQ(s->clients->sort_needed, 1);
    EXPECT_EQ(s->clients->ui_sort_needed, 1);
}

// Objects of equal keys keep the order they came in, however often they are sorted.
TEST(SceneGraphSort, MergeSortByLayerIsStable)
{
    struct Row {
        std::vector<long> layers;  // of objects 0, 1, 2, ... in join order
        std::vector<int> order;
    };
    const Row rows[] = {
        {{}, {}},
        {{5}, {0}},
        {{0, 0}, {0, 1}},
        {{0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {{1, 0, 0}, {1, 2, 0}},
        {{2, 1, 2, 1, 0}, {4, 1, 3, 0, 2}},
        {{3, -1, 3, -1, 7, 0, 3}, {1, 3, 5, 0, 2, 6, 4}},
    };
    for (const Row &row : rows) {
        std::vector<long> objects(row.layers.size());
        ObjectList list;
        // The addresses serve as the objects, and the key function turns them back into indices by
        // subtraction, so the vector must not grow after this.
        for (size_t i = 0; i < objects.size(); ++i) list.add(&objects[i]);
        auto layer = [&](void *o) { return row.layers[(size_t)(static_cast<long *>(o) - objects.data())]; };
        // The second and third passes sort a list already in order, where a sort that swapped
        // equals would show.
        for (int pass = 0; pass < 3; ++pass) {
            list.stable_sort_by(layer);
            std::vector<int> got;
            for (void *o : list.items()) got.push_back((int)(static_cast<long *>(o) - objects.data()));
            EXPECT_EQ(got, row.order) << "pass " << pass;
        }
    }
}

// Objects removed while a walk visits the list: those before or at the walk's place
// are not visited again and none after it is skipped; those after it are not visited.
TEST(SceneGraphSort, AWalkSurvivesRemovalsDuringIt)
{
    struct Row {
        int at;                    // the object being visited when the removals happen
        std::vector<int> removed;  // in this order
        std::vector<int> seen;
    };
    const Row rows[] = {
        {2, {0, 2}, {0, 1, 2, 3, 4}}, {0, {0}, {0, 1, 2, 3, 4}}, {0, {0, 1}, {0, 2, 3, 4}},
        {4, {4}, {0, 1, 2, 3, 4}},    {1, {3}, {0, 1, 2, 4}},    {3, {0, 1, 2, 3, 4}, {0, 1, 2, 3}},
    };
    for (const Row &row : rows) {
        long o[5];
        ObjectList list;
        for (long &x : o) list.add(&x);
        std::vector<int> seen;
        list.walk([&](void *x) {
            const int i = (int)(static_cast<long *>(x) - o);
            // Recorded before the removals, so an object that removes itself still counts as seen.
            seen.push_back(i);
            if (i == row.at)
                for (int r : row.removed) list.remove(&o[r]);
        });
        EXPECT_EQ(seen, row.seen) << "at " << row.at;
        // The subtraction holds because no row removes the same object twice.
        EXPECT_EQ(list.size(), 5 - row.removed.size()) << "at " << row.at;
    }
}

TEST(SceneGraphRoot, TheDrawtoChainEndsAtARenderOwnerASelfReferenceOrACycleError)
{
    Client n1("n1", "root_r"), n2("n2", "root_b"), self("self", "root_self");
    t_tzl_gl_scenegraph *r = graph("root_r"), *a = graph("root_a"), *b = graph("root_b"),
                        *me = graph("root_self");
    // a is drawn by n1 into r; r has no owner: r is the root.
    tzl_object_method(a, S("prepare"), n1.x, S("root_a"));
    // The walk goes from a scene graph to its owner and on to the scene graph that owner draws
    // into: a is owned by n1, n1 draws into root_r, and r without an owner ends the walk.
    EXPECT_EQ(tzl_gl_scenegraph_get_root(a), r);
    EXPECT_EQ(tzl_gl_scenegraph_get_root(r), r);
    EXPECT_EQ(tzl_gl_scenegraph_get_root_fromptr(n1.x), r);
    // self's drawto names the scene graph it owns.
    tzl_object_method(me, S("prepare"), self.x, S("root_self"));
    EXPECT_EQ(tzl_gl_scenegraph_get_root(me), me);
    // r drawn by n2 into b, b drawn by n1's... a cycle r -> b -> r.
    tzl_object_method(r, S("prepare"), n2.x, S("root_r"));
    tzl_object_method(b, S("prepare"), n1.x, S("root_b"));
    ConsoleCapture cap;
    // From a the walk runs to r, through n2 to b, and through n1 to r again. It gives null, and
    // the message names root_a, where the walk began.
    EXPECT_EQ(tzl_gl_scenegraph_get_root(a), nullptr);
    ASSERT_EQ(cap.texts(1).size(), 1u);
    EXPECT_EQ(cap.texts(1)[0], "tzl_gl_scenegraph: the destinations of context root_a lead back to it");
    // The owners are clients about to be destroyed, and a set owner would keep its scene graph.
    // With them cleared, b, r and me go with their last clients; a has no client and is freed by
    // hand.
    for (t_tzl_gl_scenegraph *s : {a, b, r, me}) s->owner = nullptr, s->owner_kind = 0;
    tzl_gl_scenegraph_free(a);
}

TEST(SceneGraphAnimators, AddedToTheRenderOwnedRootWithTheLateFlagKept)
{
    EXPECT_EQ(tzl_gl_render_init(), 0);
    atom to = sym_atom("anim_root");
    void *render = tzl_object_new(S("tzl_gl_render"), 1L, &to);
    ASSERT_NE(render, nullptr);
    t_tzl_gl_scenegraph *root = graph("anim_root");
    t_tzl_gl_scenegraph *sub = graph("anim_sub");
    auto *early = static_cast<Plain *>(plain_new());
    auto *late = static_cast<Plain *>(plain_new());
    early->priority = 10;
    late->priority = 1500;
    symbol *place = nullptr;
    // Without a render-owned root nothing is stored.
    EXPECT_EQ(as_long(tzl_object_method(root, S("add_animator"), early, &place)), TZL_ERR_GENERIC);
    EXPECT_TRUE(root->animators->empty());
    tzl_object_method(root, S("prepare"), render, S("anim_root"));
    ASSERT_EQ(root->owner_kind, TZL_GL_SCENEGRAPH_OWNER_RENDER);
    Client node("node", "anim_root");
    tzl_object_method(sub, S("prepare"), node.x, S("anim_sub"));
    // The sub-scene stores the animator itself and passes it on along its owner's drawto to the
    // root, whose name comes back in place.
    EXPECT_EQ(as_long(tzl_object_method(sub, S("add_animator"), late, &place)), 0);
    EXPECT_EQ(place, S("anim_root"));
    EXPECT_EQ(as_long(tzl_object_method(root, S("add_animator"), early, &place)), 0);
    // Added second but listed first: 10 sorts before 1500.
    EXPECT_EQ(root->animators->items(), (std::vector<void *>{early, late}));
    EXPECT_EQ(sub->animators->items(), (std::vector<void *>{late}));
    EXPECT_TRUE(in(root->clients->ui, late) && in(root->clients->ui, early));
    EXPECT_EQ(root->late_animators, 1);
    // Removing through the sub-scene also takes the animator out of the root, as the empty lists
    // below show.
    tzl_object_method(sub, S("remove_animator"), late);
    tzl_object_method(root, S("remove_animator"), early);
    EXPECT_TRUE(root->animators->empty());
    EXPECT_TRUE(root->clients->ui.empty());
    // Once set by priority 1500, the flag stays set even with no animators left.
    EXPECT_EQ(root->late_animators, 1);
    sub->owner = nullptr;
    root->owner = nullptr;  // closing without a context to enter
    tzl_object_free(render);
    tzl_object_free(early);
    tzl_object_free(late);
}

// A changed light or material definition rebuilds the materials of every scene graph that
// uses a light or material of that type, and of the scenes of its nodes.
TEST(SceneGraphBroadcasts, DefinitionChangesRebuildTheMaterialsWhereTheTypeIsUsed)
{
    t_tzl_gl_scenegraph *top = graph("bc_top"), *sub = graph("bc_sub"), *other = graph("bc_other");
    auto plain = [](const char *label, const char *type) {
        auto *p = static_cast<Plain *>(plain_new());
        snprintf(p->label, sizeof p->label, "%s", label);
        p->type = S(type);
        return p;
    };
    Plain *spot = plain("spot", "spot"), *m1 = plain("m1", "phong"), *m2 = plain("m2", "lambert"),
          *m3 = plain("m3", "phong");
    top->lights->add(spot);
    top->materials->add(m1);
    sub->materials->add(m2);
    other->materials->add(m3);
    Client node("node", "bc_top");
    // The node's name is what leads the broadcast from top to bc_sub.
    tzl_attr_setsym(node.x, S("name"), S("bc_sub"));
    top->clients->nodes.add(node.x, node.record());
    struct Row {
        long (*broadcast)(symbol *);
        const char *type;
        Log rebuilt;
    };
    const Row rows[] = {
        {tzl_gl_scenegraph_update_light_definition, "spot", {"rebuild m1", "rebuild m2"}},
        {tzl_gl_scenegraph_update_light_definition, "point", {}},
        {tzl_gl_scenegraph_update_material_definition, "phong", {"rebuild m1", "rebuild m2", "rebuild m3"}},
        {tzl_gl_scenegraph_update_material_definition, "lambert", {"rebuild m2"}},
        {tzl_gl_scenegraph_update_volume_definition, "spot", {}},
    };
    for (const Row &row : rows) {
        log().clear();
        EXPECT_EQ(row.broadcast(S(row.type)), 0);
        EXPECT_EQ(log(), row.rebuilt) << row.type;
    }
    top->clients->nodes.remove(node.x);
    for (t_tzl_gl_scenegraph *s : {top, sub, other}) tzl_gl_scenegraph_free(s);
    for (Plain *p : {spot, m1, m2, m3}) tzl_object_free(p);
}

TEST(SceneGraphFocus, TheFirstGrabHoldsUntilItsHolderReleases)
{
    t_tzl_gl_scenegraph *s = graph("focus");
    void *one = plain_new(), *two = plain_new();
    EXPECT_EQ(tzl_object_method(s, S("grab_uifocus"), one), one);
    // A refused grab returns the present holder, so the caller compares the answer with itself to
    // learn whether it has the focus.
    EXPECT_EQ(tzl_object_method(s, S("grab_uifocus"), two), one);
    EXPECT_EQ(as_long(tzl_object_method(s, S("release_uifocus"), two)), TZL_ERR_GENERIC);
    EXPECT_EQ(as_long(tzl_object_method(s, S("release_uifocus"), one)), 0);
    EXPECT_EQ(tzl_object_method(s, S("grab_uifocus"), two), two);
    tzl_object_method(s, S("release_uifocus"), two);
    tzl_gl_scenegraph_free(s);
    tzl_object_free(one);
    tzl_object_free(two);
}

TEST(SceneGraphCameras, TheCameraUnderAPixelIsTheFirstEnabledOneContainingIt)
{
    t_tzl_gl_scenegraph *s = graph("cam_pick");
    // Pixels outside this size are moved to the nearest edge before the search: -5,70 becomes 0,49
    // in the left camera and 500,-3 becomes 99,0 in the right one.
    s->width = 100, s->height = 50;
    TestCamera left("l", 0, 0, 50, 50), right("r", 50, 0, 50, 50), off("o", 0, 0, 100, 50);
    // Covers the whole area and is added first, so it would win every lookup if disabled cameras
    // were not skipped.
    tzl_attr_setlong(off.x, S("enable"), 0);
    for (void *k : {(void *)off.x, (void *)left.x, (void *)right.x}) tzl_gl_scenegraph_add_camera(s, k);
    tzl_gl_scenegraph_add_camera(s, left.x);  // once only
    EXPECT_EQ(tzl_gl_scenegraph_camera_count(s), 3);
    struct Row {
        long x, y;
        void *camera;
    };
    const Row rows[] = {{10, 10, left.x}, {60, 10, right.x}, {-5, 70, left.x}, {500, -3, right.x}};
    for (const Row &row : rows)
        EXPECT_EQ(tzl_gl_scenegraph_get_camera_with_coord(s, row.x, row.y), row.camera)
            << row.x << "," << row.y;
    EXPECT_EQ(tzl_gl_scenegraph_first_active_camera(s), left.x);
    tzl_attr_setlong(left.x, S("enable"), 0);
    tzl_attr_setlong(right.x, S("enable"), 0);
    EXPECT_EQ(tzl_gl_scenegraph_get_camera_with_coord(s, 10, 10), nullptr);
    EXPECT_EQ(tzl_gl_scenegraph_first_active_camera(s), nullptr);
    EXPECT_EQ(as_long(tzl_object_method(s, S("has_active_camera"))), 0);
    for (void *k : {(void *)off.x, (void *)left.x, (void *)right.x}) tzl_gl_scenegraph_remove_camera(s, k);
    EXPECT_EQ(tzl_gl_scenegraph_camera_count(s), 0);
    tzl_gl_scenegraph_free(s);
}

}  // namespace
