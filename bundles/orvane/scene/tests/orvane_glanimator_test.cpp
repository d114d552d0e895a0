// The animator without GL: waiting until the render object of its destination sets up,
// the update phases by priority and the elapsed time, the target check, names already in
// use, and pointer events under the scene graph's focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/render/tzl_glrender.h"
#include "console_capture.h"
#include "orvane_glui_test_support.h"
#include "ruv/sched.h"
#include "tzl_glanimator.h"

using namespace scenetest;
using namespace uitest;
using scenegraph_internal::as_long;
using Log = std::vector<std::string>;

namespace {

// An owner: logs "update_anim" with its time and "anim_mouse" with the pointer position.
struct Owner {
    // The object header has to come first, because the memory from tzl_object_alloc is used both
    // as an object and as an Owner.
    object ob;
    char label[16];
};

void *owner_update(Owner *x, symbol *, long argc, atom *argv)
{
    // A missing time is logged as -1, which no expected log contains, so it shows up as a failure.
    events().push_back(std::string(x->label) + " dt " + num(argc > 0 ? atom_getfloat(argv) : -1));
    return nullptr;
}

void *owner_mouse(Owner *x, float *, atom *pointer)
{
    events().push_back(std::string(x->label) + " mouse " + num(atom_getlong(pointer)));
    return nullptr;
}

// Serves both key messages; the selector s goes into the log and tells a press from a release.
void *owner_key(Owner *x, symbol *s, long argc, atom *argv)
{
    events().push_back(std::string(x->label) + " " + s->name + " " +
                       (argc > 0 ? atom_getsym(argv)->name : "?"));
    return nullptr;
}

Owner *owner_new(const char *label)
{
    // The class is registered once, on the first call, and shared by the owners of all tests.
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("anim_test_owner", nullptr, nullptr, (long)sizeof(Owner),
                                       (long)TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(owner_update), "update_anim", (long)TZL_METHOD_ATOMS,
                            0L);
        for (const char *m : {"ui_key", "ui_keyup"})
            tzl_class_addmethod(k, reinterpret_cast<method>(owner_key), m, (long)TZL_METHOD_ATOMS, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(owner_mouse), "anim_mouse", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_register(k);
        return k;
    }();
    auto *x = static_cast<Owner *>(tzl_object_alloc(c));
    snprintf(x->label, sizeof x->label, "%s", label);
    return x;
}

// The animator is made from the owner, so owner must stay declared before a: members are
// initialised in the order of declaration. The destructor goes the other way and frees the
// animator while its owner still exists.
struct Pair {
    Owner *owner;
    void *a;
    explicit Pair(const char *label) : owner(owner_new(label)), a(tzl_anim_animator_new(owner)) {}
    ~Pair()
    {
        tzl_object_free(a);
        tzl_object_free(owner);
    }
};

// The phase travels as a pointer-sized message argument, hence the cast; it is a number and never
// dereferenced.
void update(void *a, long phase)
{
    tzl_object_method(a, S("update"), (void *)phase);
}

TEST(Animator, WaitsUntilItsDestinationsRenderObjectSetsUpThenJoinsTheRoot)
{
    Pair p("p");
    ASSERT_NE(p.a, nullptr);
    tzl_attr_setsym(p.a, S("drawto"), S("anim_later"));
    EXPECT_EQ(tzl_gl_scenegraph_check_animators(), 0);  // no scene graph yet
    {
        // Asking by name makes the scene graph, so this step separates a scene graph that merely
        // exists from one owned by a render object.
        t_tzl_gl_scenegraph *bare =
            static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph(S("anim_later")));
        EXPECT_EQ(tzl_gl_scenegraph_check_animators(), 0);  // no render object owns it
        EXPECT_FALSE(bare->animators->contains(p.a));
    }
    Destination d("anim_later");
    // The result counts the animators that joined in this call: one now, and none in the call
    // after it.
    EXPECT_EQ(tzl_gl_scenegraph_check_animators(), 1);
    EXPECT_TRUE(d.holds(p.a));
    EXPECT_EQ(tzl_gl_scenegraph_check_animators(), 0);  // nobody waits any more
    EXPECT_EQ(tzl_object_method(p.a, S("getscenegraph")), d.s);
    // A new destination sends it back to wait.
    tzl_attr_setsym(p.a, S("drawto"), S("anim_elsewhere"));
    // It leaves as soon as drawto changes, with no further check needed.
    EXPECT_FALSE(d.holds(p.a));
}

TEST(Animator, UpdatesInThePhaseOfItsPriorityWithTheTimeSinceTheLastUpdate)
{
    Destination d("anim_phases");
    Pair early("early"), late("late");
    // 999 and 1000 lie on either side of the border: up to 999 the animator answers phase 1, from
    // 1000 on phase 2.
    tzl_attr_setlong(early.a, S("priority"), 999);
    tzl_attr_setlong(late.a, S("priority"), 1000);
    for (Pair *p : {&early, &late}) tzl_attr_setsym(p->a, S("drawto"), S("anim_phases"));
    tzl_gl_scenegraph_check_animators();
    ASSERT_TRUE(d.holds(early.a) && d.holds(late.a));
    double start = 0;
    scheduler_gettime(nullptr, &start);
    // The test sets the scheduler's clock by hand. The destructor puts the start time back however
    // the test ends, so later tests do not inherit a shifted clock.
    struct KeepTime {
        double t;
        ~KeepTime() { scheduler_settime(nullptr, t); }
    } keep{start};
    // Times are in milliseconds and the logged dt in seconds. The first update of each gives 0. At
    // start + 100 late logs 0.1, measured from its own update at start; the one early had at start
    // + 40 does not count.
    struct Step {
        double at;
        long phase;
        Log heard;
    } steps[] = {
        {start, 1, {"early dt 0"}},         {start, 2, {"late dt 0"}},
        {start + 40, 1, {"early dt 0.04"}}, {start + 40, 3, {}},  // no such phase
        {start + 100, 2, {"late dt 0.1"}},
    };
    for (const Step &s : steps) {
        scheduler_settime(nullptr, s.at);
        events().clear();
        // Both animators get every phase, so an empty or single-line log also proves that the
        // other one kept silent.
        for (Pair *p : {&early, &late}) update(p->a, s.phase);
        EXPECT_EQ(events(), s.heard) << s.at - start << " phase " << s.phase;
    }
    // Without automatic nothing is updated.
    tzl_attr_setlong(early.a, S("automatic"), 0);
    events().clear();
    update(early.a, 1);
    EXPECT_TRUE(events().empty());
}

TEST(Animator, ATargetThatMovesSendsItBackToWaitUntilItJoinsTheNewDestination)
{
    Destination one("anim_one"), two("anim_two");
    Client target("target", "anim_one");
    tzl_attr_setsym(target.x, S("name"), S("anim_target"));
    Pair p("p");
    tzl_attr_setsym(p.a, S("targetname"), S("anim_target"));
    tzl_gl_scenegraph_check_animators();
    ASSERT_TRUE(one.holds(p.a));
    // With targetname set, the destination comes from the target: drawto was never set on the
    // animator itself.
    EXPECT_EQ(tzl_attr_getsym(p.a, S("drawto")), S("anim_one"));
    tzl_attr_setsym(target.x, S("drawto"), S("anim_two"));
    events().clear();
    // The move is noticed in the update, not when the target changes. That update sends the owner
    // nothing, leaves the old scene graph and empties drawto; joining anim_two takes the next
    // check.
    update(p.a, 1);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(one.holds(p.a));
    EXPECT_EQ(tzl_attr_getsym(p.a, S("drawto")), S(""));
    tzl_gl_scenegraph_check_animators();
    EXPECT_TRUE(two.holds(p.a));
}

TEST(Animator, ANameInUseIsRefused)
{
    Pair first("first"), second("second");
    ASSERT_EQ(tzl_attr_setsym(first.a, S("name"), S("anim_taken")), 0);
    // The name is bound to the owner, not to the animator that was given it.
    EXPECT_EQ(tzl_object_findregistered(S("anim_taken")), first.owner);
    ConsoleCapture cap;
    EXPECT_EQ(tzl_attr_setsym(second.a, S("name"), S("anim_taken")), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(1),
              (std::vector<std::string>{"name anim_taken already in use. multiple bindings not allowed"}));
    // The refused attempt must leave the first binding as it was.
    EXPECT_EQ(tzl_object_findregistered(S("anim_taken")), first.owner);
}

TEST(Animator, PointerEventsGoToTheOwnerHoldingTheFocus)
{
    t_tzl_gl_scenegraph *s =
        static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph(S("anim_ptr")));
    Pair a("a"), b("b");
    for (Pair *p : {&a, &b}) {
        tzl_attr_setsym(p->a, S("drawto"), S("anim_ptr"));
        tzl_attr_setlong(p->a, S("sendmouse"), 1);
    }
    float ray[6] = {};
    // Offers one event to a and then b and returns a copy of the log. The order matters, since a
    // gets the first chance to take the focus.
    auto event = [&](long x) {
        events().clear();
        Pointer at(x, 0);
        for (Pair *p : {&a, &b}) tzl_object_method(p->a, S("do_ob3d_ui"), ray, at.a);
        return events();
    };
    // With mousedown 0 each owner releases the focus after its event.
    EXPECT_EQ(event(1), (Log{"a mouse 1", "b mouse 1"}));
    EXPECT_EQ(s->ui_focus, nullptr);
    // a keeps it while its button is down: b hears nothing.
    tzl_attr_setlong(a.a, S("mousedown"), 1);
    EXPECT_EQ(event(2), (Log{"a mouse 2"}));
    // The focus is recorded as the owner, so comparing it with the animator would fail.
    EXPECT_EQ(s->ui_focus, a.owner);
    // Unless b overrides the focus; without sendmouse nothing is passed.
    tzl_attr_setlong(b.a, S("overridefocus"), 1);
    EXPECT_EQ(event(3), (Log{"a mouse 3", "b mouse 3"}));
    tzl_attr_setlong(a.a, S("sendmouse"), 0);
    EXPECT_EQ(event(4), (Log{"b mouse 4"}));
    // The scene graph is not freed here and would otherwise keep pointing to the owner of a after
    // the pair is gone.
    tzl_object_method(s, S("release_uifocus"), a.owner);
}

TEST(Animator, KeysOfTheContextReachTheOwnerWhileSendkeysIsOn)
{
    EventView *view = event_view_new();
    // The key is stored as a character number, yet the owner logs the symbol "q", so the
    // animator's conversion is tested as well.
    atom_setlong(&view->key.atoms[1], 'q');
    Pair p("p");
    auto key = [&](const char *kind) {
        events().clear();
        // The notification is sent by hand with the view as its sender, so no window or
        // destination is needed.
        tzl_object_method(p.a, S("notify"), S("anim_keys"), S(kind), view, nullptr);
        return events();
    };
    EXPECT_EQ(key("keydown"), Log{});  // sendkeys off
    tzl_attr_setlong(p.a, S("sendkeys"), 1);
    EXPECT_EQ(key("keydown"), (Log{"p ui_key q"}));
    EXPECT_EQ(key("keyup"), (Log{"p ui_keyup q"}));
    // sendkeys is still on here, which shows that other kinds of event are not taken for keys.
    EXPECT_EQ(key("mousedown"), Log{});
    tzl_object_free(view);
}

}  // namespace
