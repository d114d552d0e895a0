// The button box: its bangs for each transition setting in logical time on a
// scheduler the test runs itself, clicks, the clipping of its blink time, and its
// painting read back from an image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;

// Tests the button box in logical time: the fixture takes the patcher's scheduler for itself, so a
// blink ends when run() moves the time on and no test waits for a real clock. The timed cases
// replay messages at set times and pair each recorded bang with the time that hook notes for it.
// The other tests press and release the mouse, read attributes and assist texts, and look at
// painted pixels. The base SetUp has to run first, because own_clock starts from the patcher.
class VellButton : public VellBoxes {
protected:
    void SetUp() override
    {
        VellBoxes::SetUp();
        clock = own_clock();
        ASSERT_NE(clock, nullptr);
    }
    // Runs the test's scheduler to `until`, recording what was heard with its time.
    void run(double until) { scheduler_run(clock, until); }
    double now()
    {
        double t = 0;
        scheduler_gettime(clock, &t);
        return t;
    }
    scheduler *clock = nullptr;
};

struct Timed {
    double at;
    const char *message;  // null: only run the scheduler to `at`
};

struct ButtonCase {
    const char *label;
    const char *attrs;
    std::vector<Timed> steps;
    Texts expected;  // "<time> o0 bang"
};

class VellButtonTimes : public VellButton, public ::testing::WithParamInterface<ButtonCase> {};

// The recorder calls this right after adding its line, so the n-th time belongs to the n-th line.
// send_timed makes the test's scheduler the current one, which lets clock_getftime read logical
// time here.
void hook(Recorder *, void *arg)
{
    auto *t = static_cast<std::vector<double> *>(arg);
    double now = 0;
    clock_getftime(&now);
    t->push_back(now);
}

TEST_P(VellButtonTimes, BangOnTheChosenTransitions)
{
    const ButtonCase &c = GetParam();
    object *box = make("vell.button", "10 10 15 15", c.attrs);
    ASSERT_NE(box, nullptr);
    record(box);
    std::vector<double> times;
    recorders_[0]->hook = hook;
    recorders_[0]->hook_arg = &times;
    for (const Timed &s : c.steps) {
        // The time moves on before the message goes out, so whatever falls due by then is sent
        // first. In "again while lit" the second bang comes at 50 and the 100 units start anew,
        // which puts the last bang at 150 and not at 100.
        run(s.at);
        if (s.message) send_timed(box, s.message);
    }
    const Texts lines = heard();
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(lines.size(), times.size());
    Texts got;
    for (size_t i = 0; i < lines.size(); ++i) got.push_back(std::to_string(static_cast<long>(times[i])) + " " + lines[i]);
    EXPECT_EQ(got, c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VellButtonTimes,
    ::testing::Values(
        ButtonCase{"rise", "", {{0, "bang"}, {500, nullptr}}, {"0 o0 bang"}},
        ButtonCase{"fall", "@transition 1", {{0, "bang"}, {500, nullptr}}, {"100 o0 bang"}},
        ButtonCase{"both", "@transition 2", {{0, "bang"}, {500, nullptr}}, {"0 o0 bang", "100 o0 bang"}},
        // A second message while lit drops and lights again, restarting the time.
        ButtonCase{"again while lit",
                   "@transition 2",
                   {{0, "bang"}, {50, "bang"}, {500, nullptr}},
                   {"0 o0 bang", "50 o0 bang", "50 o0 bang", "150 o0 bang"}},
        ButtonCase{"zero while idle", "@transition 2", {{0, "int 0"}, {500, nullptr}}, {}},
        ButtonCase{"any selector", "", {{0, "whatever 3"}, {500, nullptr}}, {"0 o0 bang"}},
        ButtonCase{"a number", "@transition 2 @blinktime 300", {{0, "float 0.5"}, {500, nullptr}},
                   {"0 o0 bang", "300 o0 bang"}},
        ButtonCase{"disabled but forced", "@active 0", {{0, "bang"}, {500, nullptr}}, {"0 o0 bang"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(VellButton, AClickHoldsItLitFromPressToRelease)
{
    // With active 0 a press still sets the value to 1 but sends nothing, unlike the bang message,
    // which goes out under the same setting in the timed table.
    struct Case {
        const char *attrs;
        Texts press, release;
    } cases[] = {
        {"", {"o0 bang"}, {}},
        {"@transition 1", {}, {"o0 bang"}},
        {"@transition 2", {"o0 bang"}, {"o0 bang"}},
        {"@active 0", {}, {}},
    };
    for (const Case &c : cases) {
        object *box = make("vell.button", "10 10 15 15", c.attrs);
        ASSERT_NE(box, nullptr);
        record(box);
        mouse(box, "mousedown", 5, 5);
        // heard() gives what came in since its last call, so the release is compared without the
        // press.
        EXPECT_EQ(heard(), c.press) << c.attrs;
        EXPECT_EQ(common(box)->value.load(), 1) << c.attrs;
        mouse(box, "mouseup", 5, 5);
        EXPECT_EQ(heard(), c.release) << c.attrs;
        EXPECT_EQ(common(box)->value.load(), 0) << c.attrs;
        // A click leaves no blink pending.
        run(now() + 1000);
        EXPECT_EQ(heard(), Texts{}) << c.attrs;
    }
}

TEST_F(VellButton, BlinkTimeIsClippedAndAssistFollowsTheTransition)
{
    // The limits hold on both ways in: 5 given at creation becomes 20, and 5000 set later becomes
    // 2000.
    object *box = make("vell.button", "10 10 15 15", "@blinktime 5");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("blinktime")), 20);
    object_attr_setlong(box, S("blinktime"), 5000);
    EXPECT_EQ(object_attr_getlong(box, S("blinktime")), 2000);
    const char *texts[] = {"Bang for Transition From 0 to 1", "Bang for Transition From 1 to 0", "Bang"};
    for (long t = 0; t < 3; ++t) {
        object_attr_setlong(box, S("transition"), t);
        char text[2048] = {};
        object_method(box, S("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(0), text);
        EXPECT_STREQ(text, texts[t]);
    }
}

TEST_F(VellButton, PaintsLitAndIdle)
{
    object *box = make("vell.button", "10 10 20 20", "@activebgcolor 1 0 0 1 @activebgoncolor 0 1 0 1");
    ASSERT_NE(box, nullptr);
    t_jsurface *idle = paint(box);
    EXPECT_TRUE(near(pixel(idle, 10, 10), jrgba{1, 0, 0, 1})) << describe(pixel(idle, 10, 10));
    // Outside the circle the corner stays as it was.
    EXPECT_TRUE(near(pixel(idle, 0, 0), jrgba{1, 1, 1, 1})) << describe(pixel(idle, 0, 0));
    write_png(idle, "vell.button");
    jgraphics_surface_destroy(idle);
    // No mouseup follows, so the button stays lit while it is painted, whatever the blink time.
    mouse(box, "mousedown", 5, 5);
    t_jsurface *lit = paint(box);
    EXPECT_TRUE(near(pixel(lit, 10, 10), jrgba{0, 1, 0, 1})) << describe(pixel(lit, 10, 10));
    jgraphics_surface_destroy(lit);
}

}  // namespace
