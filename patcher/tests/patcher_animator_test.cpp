// A patcher's animator on a clock the test drives: an animation's first call comes at
// once and the next ones a tick apart until the last, a task without duration gets
// one last call, a task joining a running one waits for its tick, and cancelled tasks
// hear nothing more.
#include <vector>

#include "patcher_test_support.h"
#include "ruv/class.h"
#include "ruv/jpatcheranimator.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "test_atoms.h"

namespace {

using patcher_test::advance;
using ruvtest::S;

struct Call {
    double at;  // logical time of the call
    long done;
    double progress;
};

struct Animated {
    object ob;
    std::vector<Call> *calls;
};

ruvclass *g_animated = nullptr;

double now()
{
    double t = 0;
    scheduler_gettime(scheduler_getglobal(), &t);
    return t;
}

void animated_animate(Animated *x, void *, long done, double progress)
{
    x->calls->push_back({now(), done, progress});
}

class PatcherAnimator : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        if (!g_animated) {
            g_animated = class_new("animatorprobe", nullptr, nullptr, sizeof(Animated), nullptr, 0);
            class_addmethod(g_animated, reinterpret_cast<method>(animated_animate), "animate", atomtype_cant,
                            0);
            class_register(S("nobox"), g_animated);
        }
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
        animator = jpatcheranimator_get(p);
        ASSERT_NE(animator, nullptr);
    }
    void TearDown() override
    {
        for (Animated *x : objects) object_free(x);
        object_free(p);
        PatcherTest::TearDown();
    }
    object *animated(std::vector<Call> &calls)
    {
        auto *x = static_cast<Animated *>(object_alloc(g_animated));
        x->calls = &calls;
        objects.push_back(x);
        return &x->ob;
    }

    jpatcher *p = nullptr;
    jpatcheranimator *animator = nullptr;
    std::vector<Animated *> objects;
};

TEST_F(PatcherAnimator, AnAnimationIsCalledAtOnceThenATickApartUntilItsLastCall)
{
    std::vector<Call> calls;
    const double start = now();
    ASSERT_EQ(jpatcheranimator_addtask(animator, animated(calls), nullptr, 120), 0);
    advance(1);
    ASSERT_EQ(calls.size(), 1u) << "the first frame is drawn without waiting a tick";
    EXPECT_EQ(calls[0].done, 0);
    EXPECT_LT(calls[0].at - start, 33);
    advance(200);
    // Then at 33, 66 and 99 ms from the start (each in the first poll that reaches it),
    // and the last call.
    ASSERT_EQ(calls.size(), 5u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        if (k > 0) {
            EXPECT_NEAR(calls[k].at - start, 33.0 * static_cast<double>(k), 1.5);
        }
        EXPECT_NEAR(calls[k].progress, (calls[k].at - start) / 120, 0.02);
        EXPECT_EQ(calls[k].done, 0);
    }
    EXPECT_EQ(calls[4].done, 1);
    EXPECT_EQ(calls[4].progress, 1);
}

TEST_F(PatcherAnimator, ATaskWithoutDurationGetsOneLastCallAtOnce)
{
    std::vector<Call> calls;
    ASSERT_EQ(jpatcheranimator_addtask(animator, animated(calls), nullptr, 0), 0);
    advance(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].done, 1);
    EXPECT_EQ(calls[0].progress, 1);
    advance(100);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PatcherAnimator, ATaskJoiningARunningOneWaitsForItsTickAndCancelledTasksHearNothing)
{
    std::vector<Call> first, second;
    object *a = animated(first);
    ASSERT_EQ(jpatcheranimator_addtask(animator, a, nullptr, 1000), 0);
    advance(10);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(jpatcheranimator_addtask(animator, animated(second), nullptr, 1000), 0);
    advance(30);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u) << "the second task joins the first one's next tick";
    EXPECT_EQ(second[0].at, first[1].at);
    jpatcheranimator_canceltasks(animator, a);
    advance(100);
    EXPECT_EQ(first.size(), 2u) << "a cancelled task gets no last call";
    EXPECT_GE(second.size(), 4u);
}

}  // namespace
