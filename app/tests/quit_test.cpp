// The quit attempt with recording window owners under the private X server: a window
// that cancels keeps the application running, a quit asked for during the dialogs of
// another does nothing, a quit that goes ahead closes every window and ends the main
// loop through the loop object; "clean" marks every window's patcher clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "app/shell/appquit.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "window_support.h"

namespace {

using windowtest::free_owner;
using windowtest::make_window;
using windowtest::new_owner;

symbol *S(const char *s)
{
    return gensym(s);
}

long quitting()
{
    return object_attr_getlong(appobject_get(), S("quitting"));
}

long okclose_asked(const RecordingOwner *o)
{
    long n = 0;
    for (const std::string &line : *o->log) n += line.rfind("okclose", 0) == 0;
    return n;
}

// Stands in for the application's loop object while a quit goes ahead, so that the
// test process keeps its loop: it records the private "quit" calls.
struct LoopRecorder {
    object ob;
    std::vector<long> *quits;
};

void *record_quit(LoopRecorder *x, long flag)
{
    x->quits->push_back(flag);
    return nullptr;
}

class GuiQuit : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        static ruvclass *c = [] {
            ruvclass *k = class_new("quitloop", nullptr, nullptr, sizeof(LoopRecorder), nullptr, 0);
            class_addmethod(k, reinterpret_cast<method>(record_quit), "quit", atomtype_cant, 0);
            class_register(S("nobox"), k);
            return k;
        }();
        loop_ = static_cast<LoopRecorder *>(object_alloc(c));
        loop_->quits = &quits_;
        saved_loop_ = S("ruvapplication")->thing;
        S("ruvapplication")->thing = &loop_->ob;
    }
    void TearDown() override
    {
        if (!loop_) return;
        // What the windows' closing queued (whether to open the console in their place)
        // runs now, while the windows and the quit are as the test left them, instead of
        // in a later test's loop; a console it opened goes with the fixture.
        ruvtest::run_loop(50);
        S("ruvapplication")->thing = saved_loop_;
        object_free(&loop_->ob);
        for (RecordingOwner *o : owners_) free_owner(o);
        // The quit goes ahead only once in a process; the next test starts afresh.
        g_ruv_quit = 0;
        object_attr_setchar(appobject_get(), S("quitting"), 0);
    }
    RecordingOwner *window_with(const char *title, char dirty, short answer)
    {
        RecordingOwner *o = new_owner();
        owners_.push_back(o);
        o->title = S(title);
        o->dirty = dirty;
        o->okclose_answer = answer;
        EXPECT_NE(make_window(o), nullptr);
        return o;
    }

    windowtest::ConsoleAsFound console_;
    LoopRecorder *loop_ = nullptr;
    void *saved_loop_ = nullptr;
    std::vector<long> quits_;
    std::vector<RecordingOwner *> owners_;
};

TEST_F(GuiQuit, ACancelledSaveQuestionKeepsTheApplicationRunning)
{
    RecordingOwner *clean = window_with("Clean", 0, 0);
    RecordingOwner *dirty = window_with("Edited", 1, 4);  // 4: Cancel
    EXPECT_EQ(wind_quit(), 0);
    EXPECT_EQ(okclose_asked(dirty), 1);
    EXPECT_NE(dirty->wind, nullptr) << "the window that cancelled stays open";
    EXPECT_EQ(quitting(), 0);
    EXPECT_EQ(g_ruv_quit, 0);
    EXPECT_TRUE(quits_.empty()) << "the main loop goes on";
    (void)clean;
}

RecordingOwner *g_inner_owner = nullptr;
long g_inner_result = -1;

void quit_again(RecordingOwner *o)
{
    g_inner_owner = o;
    g_inner_result = wind_quit();
}

TEST_F(GuiQuit, AQuitDuringTheSaveQuestionOfAnotherReturnsAtOnce)
{
    RecordingOwner *dirty = window_with("Edited", 1, 4);
    dirty->on_okclose = quit_again;
    g_inner_result = -1;
    EXPECT_EQ(wind_quit(), 0);
    EXPECT_EQ(g_inner_owner, dirty);
    EXPECT_EQ(g_inner_result, 0);
    EXPECT_EQ(okclose_asked(dirty), 1) << "no second series of questions";
    EXPECT_EQ(quitting(), 0);
}

TEST_F(GuiQuit, AQuitThatGoesAheadClosesEveryWindowAndEndsTheLoop)
{
    RecordingOwner *a = window_with("One", 0, 0);
    RecordingOwner *b = window_with("Two", 1, 3);  // 3: Don't Save
    EXPECT_EQ(wind_quit(), 1);
    EXPECT_EQ(a->wind, nullptr);
    EXPECT_EQ(b->wind, nullptr);
    EXPECT_EQ(g_ruv_quit, 1);
    EXPECT_EQ(quitting(), 1) << "quitting stays set once the quit goes ahead";
    EXPECT_EQ(quits_, std::vector<long>{1});
}

TEST_F(GuiQuit, CleanMarksEveryWindowsPatcherClean)
{
    jpatcher_api_init();
    jpatcher *p = jpatcher_new(S("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    ASSERT_NE(c, nullptr);
    jpatchercontroller_begintransaction(c, "edit");
    undoable_command_add_do_invocation(jpatchercontroller_currentcommand(c),
                                       invocation_new(reinterpret_cast<object *>(p), S("redraw"), 0, nullptr),
                                       nullptr, nullptr);
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(object_attr_getlong(p, S("dirty")), 1);

    RecordingOwner *o = window_with("Doc", 1, 0);
    o->patcher = reinterpret_cast<object *>(p);
    typedmess(appobject_get(), S("clean"), 0, nullptr);
    EXPECT_EQ(object_attr_getlong(p, S("dirty")), 0);
    o->patcher = nullptr;
    object_free(p);
}

}  // namespace
