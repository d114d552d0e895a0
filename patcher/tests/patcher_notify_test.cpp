// Notifications of a patcher on a recording view (their order, and delivery on the
// main thread), redraws that coalesce, bulk updates that recompute each cord once,
// and the scheduler of top-level patchers and subpatchers.
#include <thread>

#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;

namespace {

using ruvtest::S;

jpatcher *new_patcher()
{
    return static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
}

std::vector<std::string> describe(const std::vector<Notice> &notices)
{
    std::vector<std::string> out;
    for (const Notice &n : notices) out.push_back(n.kind + " " + n.what);
    return out;
}

class Viewed : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = new_patcher();
        view = recordingview_new(1);
        jpatcher_linkview(p, view);
    }
    void TearDown() override
    {
        if (p) {
            jpatcher_unlinkview(p, view);
            object_free(p);
        }
        object_free(view);
        PatcherTest::TearDown();
    }
    std::vector<Notice> &notices() { return recordingview_notices(view); }
    jpatcher *p = nullptr;
    object *view = nullptr;
};

}  // namespace

TEST_F(Viewed, BoxAndCordChangesReachTheViewInOrder)
{
    object *a = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})");
    object *b = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "varname": "named"})");
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    double r[4] = {50, 60, 20, 20};
    object_attr_setdouble_array(a, S("patching_rect"), 4, r);
    object_attr_setsym(p, S("title"), S("t"));
    EXPECT_EQ(jpatcher_getboxfromvarname(p, S("named")), b);
    object_free(b);
    EXPECT_EQ(jpatcher_getboxfromvarname(p, S("named")), nullptr) << "no stale name";
    EXPECT_EQ(jpatcher_getlinecount(p), 0) << "the cord went with its box";

    EXPECT_EQ(describe(notices()), (std::vector<std::string>{
                                       "boxnotify newobject",      // a
                                       "boxnotify newobject",      // b
                                       "boxnotify varname_set",    // b joins the names
                                       "linenotify newobject",     // the cord
                                       "boxnotify patching_rect",  // a moves
                                       "linenotify linechanged",   // and its cord follows
                                       "patchernotify title",
                                       "boxnotify free",               // b
                                       "linenotify linedisconnected",  // its cord lets go
                                       "linenotify linechanged",       // is unplugged
                                       "linenotify free",              // and freed
                                   }));
    EXPECT_EQ(notices()[0].about, a);
    EXPECT_EQ(notices()[3].about, line);
    EXPECT_EQ(notices()[6].about, reinterpret_cast<object *>(p));
}

TEST_F(Viewed, NotificationsFromAnotherThreadArriveOnTheMainThread)
{
    std::thread t([this] { jpatcher_patchernotify(p, S("fromthread")); });
    t.join();
    EXPECT_TRUE(notices().empty()) << "not delivered on the raising thread";
    for (int i = 0; i < 50 && notices().empty(); ++i) ruvapplication_runfor(20);
    EXPECT_EQ(describe(notices()), std::vector<std::string>{"patchernotify fromthread"});
}

TEST_F(Viewed, RedrawRequestsCoalesceUntilTheQueueRuns)
{
    object *a = make_box(p, R"({"ruvclass": "testbox"})");
    object *b = make_box(p, R"({"ruvclass": "testbox"})");
    notices().clear();
    jbox_redraw(reinterpret_cast<jbox *>(a));
    jbox_redraw(reinterpret_cast<jbox *>(a));
    jbox_redrawcontents(reinterpret_cast<jbox *>(b));
    EXPECT_TRUE(notices().empty()) << "nothing is drawn synchronously";
    for (int i = 0; i < 50 && notices().size() < 2; ++i) ruvapplication_runfor(20);
    ruvapplication_runfor(50);
    EXPECT_EQ(describe(notices()),
              (std::vector<std::string>{"boxnotify redrawcontents", "boxnotify redraw"}));

    notices().clear();
    jbox_redraw(reinterpret_cast<jbox *>(a));
    jpatcher_redrawpendingnow(p);
    EXPECT_EQ(describe(notices()), std::vector<std::string>{"boxnotify redraw"});
}

// A box asking from another thread while the patcher's pass waits is drawn by that
// pass; one asking after the pass ran has the next pass set for it.
TEST_F(Viewed, RedrawRequestsFromAnotherThreadJoinTheWaitingPassOrSetTheNext)
{
    object *a = make_box(p, R"({"ruvclass": "testbox"})");
    object *b = make_box(p, R"({"ruvclass": "testbox"})");
    const auto run_until = [&](size_t n) {
        for (int i = 0; i < 50 && notices().size() < n; ++i) ruvapplication_runfor(20);
        ruvapplication_runfor(50);
    };
    notices().clear();
    jbox_redraw(reinterpret_cast<jbox *>(a));
    std::thread([&] { jbox_redraw(reinterpret_cast<jbox *>(b)); }).join();
    run_until(2);
    ASSERT_EQ(describe(notices()), (std::vector<std::string>{"boxnotify redraw", "boxnotify redraw"}));
    EXPECT_NE(notices()[0].about, notices()[1].about);

    for (object *box : {b, a}) {
        notices().clear();
        std::thread([&] { jbox_redraw(reinterpret_cast<jbox *>(box)); }).join();
        run_until(1);
        ASSERT_EQ(describe(notices()), std::vector<std::string>{"boxnotify redraw"});
        EXPECT_EQ(notices()[0].about, box);
    }
}

TEST_F(Viewed, ABulkUpdateRecomputesEachCordOnceAtTheEnd)
{
    std::vector<object *> boxes;
    for (int i = 0; i < 50; ++i)
        boxes.push_back(make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})"));
    for (int i = 0; i + 1 < 50; ++i)
        ASSERT_NE(jpatcher_doconnectobj(p, boxes[i], 0, boxes[i + 1], 0), nullptr);
    notices().clear();
    jpatcher_beginbulkupdate(p);
    for (object *b : boxes) {
        double r[4] = {1, 2, 3, 4};
        object_attr_setdouble_array(b, S("patching_rect"), 4, r);
    }
    size_t changed = 0;
    for (const Notice &n : notices()) changed += n.what == "linechanged";
    EXPECT_EQ(changed, 0u) << "cords wait for the end of the bulk update";
    jpatcher_finishbulkupdate(p);
    std::map<object *, int> per_cord;
    for (const Notice &n : notices())
        if (n.what == "linechanged") ++per_cord[n.about];
    EXPECT_EQ(per_cord.size(), 49u);
    for (auto &[cord, count] : per_cord) EXPECT_EQ(count, 1);
    EXPECT_EQ(jpatcher_tempmark(p), 0u) << "the mark bit is popped";
}

TEST_F(PatcherTest, ATopLevelPatcherOwnsAChainedSchedulerItsSubpatchersShare)
{
    const long before = scheduler_count();
    dictionary *d = parse(R"({"patcher": {"boxes": [{"box": {"ruvclass": "testsub", "id": "holder",
        "patchers": [{"patcher": {"boxes": []}}]}}]}})");
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    ASSERT_NE(p, nullptr);
    scheduler *s = scheduler_fromobject(p);
    EXPECT_NE(s, scheduler_getglobal());
    EXPECT_EQ(scheduler_getowner(s), reinterpret_cast<object *>(p));
    EXPECT_EQ(scheduler_ischained(s), 1);
    EXPECT_EQ(scheduler_count(), before + 1) << "the subpatcher makes none";
    jpatcher *sub = nullptr;
    jpatcher_getboxfromid_ex(p, S("holder.1"), &sub);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(scheduler_fromobject(sub), s);
    EXPECT_EQ(scheduler_get(), scheduler_getglobal()) << "construction restores the current scheduler";

    // Chained: its clocks run with the global poll.
    static int fired = 0;
    fired = 0;
    ruv_clock *c = clock_new_withscheduler(p, reinterpret_cast<method>(+[](void *) { ++fired; }), s);
    double now = 0;
    scheduler_gettime(scheduler_getglobal(), &now);
    clock_fset(c, static_cast<long>(now) + 5);
    double later = now + 10;
    sched_takepoll(1, &later);
    EXPECT_EQ(fired, 1);
    clock_free(c);
    object_free(p);
    EXPECT_EQ(scheduler_count(), before) << "freed with its patcher";
}
