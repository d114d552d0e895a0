// The application's loop object as the rest of the program calls it: its "run",
// "quit" and "notify" are private calls that no message reaches, nested loops end
// innermost first, and the debug statistics hooks answer that nobody listens.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

using ruvtest::S;

namespace {

object *loop_object()
{
    return (object *)S("ruvapplication")->thing;
}

TEST(ApplicationLoop, RunQuitAndNotifyCannotBeSentAsMessages)
{
    object *loop = loop_object();
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop, ruvapplication_get());
    for (const char *name : {"run", "quit", "notify"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(object_getmethod(loop, S(name)), nullptr) << "callable from code";
        atom flag = ruvtest::along(1);
        ConsoleCapture capture;
        // A loop started by a patch would never come back; a quit would end the program.
        typedmess(loop, S(name), 1, &flag);
        EXPECT_EQ(ruvapplication_runlevel(), 0);
    }
}

// The script of a nested-loop session: each step runs from the loop it finds itself in.
std::vector<std::string> g_steps;

struct Watchdog : juce::Timer {
    void timerCallback() override
    {
        stopTimer();
        g_steps.push_back("watchdog");
        while (ruvapplication_runlevel() > 0) object_method(loop_object(), S("quit"), (void *)0);
    }
};

void inner_quits(void *, symbol *, long, atom *)
{
    g_steps.push_back("inner at level " + std::to_string(ruvapplication_runlevel()));
    // With the flag set and a loop running only the innermost loop ends.
    object_method(loop_object(), S("quit"), (void *)1);
}

void outer_quits(void *, symbol *, long, atom *)
{
    g_steps.push_back("outer goes on at level " + std::to_string(ruvapplication_runlevel()));
    object_method(loop_object(), S("quit"), (void *)0);
}

void start_inner(void *, symbol *, long, atom *)
{
    g_steps.push_back("outer at level " + std::to_string(ruvapplication_runlevel()));
    defer_low(nullptr, ruvtest::as_method(inner_quits), nullptr, 0, nullptr);
    object_method(loop_object(), S("run"));
    g_steps.push_back("inner returned at level " + std::to_string(ruvapplication_runlevel()));
    defer_low(nullptr, ruvtest::as_method(outer_quits), nullptr, 0, nullptr);
}

TEST(ApplicationLoop, TwoRunsAndOneQuitEndOnlyTheInnerLoop)
{
    g_steps.clear();
    Watchdog watchdog;
    watchdog.startTimer(10000);
    defer_low(nullptr, ruvtest::as_method(start_inner), nullptr, 0, nullptr);
    object_method(loop_object(), S("run"));
    g_steps.push_back("outer returned at level " + std::to_string(ruvapplication_runlevel()));
    watchdog.stopTimer();
    EXPECT_EQ(g_steps,
              (std::vector<std::string>{"outer at level 1", "inner at level 2", "inner returned at level 1",
                                        "outer goes on at level 1", "outer returned at level 0"}));
}

TEST(ApplicationLoop, QuitWithoutALoopAndWithoutTheFlagChangesNothing)
{
    object_method(loop_object(), S("quit"), (void *)0);
    EXPECT_EQ(ruvapplication_runlevel(), 0);
    EXPECT_EQ(loop_object(), ruvapplication_get());
}

TEST(ApplicationLoop, DebugStatisticsHaveNoListener)
{
    atom a = ruvtest::along(3);
    EXPECT_EQ(ruvdebug_setformat(S("boxes"), "i", 3L), 0);
    EXPECT_EQ(ruvdebug_setatoms(S("boxes"), 1, &a), -1);
    EXPECT_EQ(ruvdebug_isenabled(), 0);
}

}  // namespace
