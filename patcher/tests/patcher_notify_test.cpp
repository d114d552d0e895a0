// Notifications of a patcher on a recording view (their order, and delivery on the
// main thread), the cords of a box that moves or goes, told in the patcher's order
// whether found by a walk over every cord or by their box, redraws that coalesce,
// bulk updates that recompute each cord once, and the scheduler of top-level
// patchers and subpatchers.
#include <thread>

#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/jpatchline.h"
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

// A box's cords are found by a walk over all of them in a small patcher and by their
// box in one of many cords (the index made by the first move there, before the box's
// cords are made): either way a move and a free tell them newest first in the order
// the patcher listed them, a cord to the box itself once, and a cord given its other
// end later in the place it was listed at, not last.
TEST_F(Viewed, TheCordsOfABoxThatMovesOrGoesAreToldNewestFirstAtAnySize)
{
    for (const int others : {4, 200}) {
        SCOPED_TRACE(others);
        jpatcher *q = new_patcher();
        object *v = recordingview_new(1);
        jpatcher_linkview(q, v);
        const auto box = [&] { return make_box(q, R"({"ruvclass": "testbox", "inner": "tracker"})"); };
        const auto move = [](object *b, double x) {
            double r[4] = {x, 10, 20, 20};
            object_attr_setdouble_array(b, S("patching_rect"), 4, r);
        };
        std::vector<object *> o;
        for (int i = 0; i < others; ++i) o.push_back(box());
        for (int i = 0; i + 1 < others; ++i) ASSERT_NE(jpatcher_doconnectobj(q, o[i], 0, o[i + 1], 0), nullptr);
        move(o[1], 300);
        object *hub = box();
        object *c1 = jpatcher_doconnectobj(q, hub, 0, o[0], 0);
        object *c2 = jpatcher_doconnectobj(q, o[1], 0, hub, 0);
        object *c3 = cord_begun_at_inlet(q, hub);
        object *c4 = jpatcher_doconnectobj(q, hub, 0, hub, 0);
        object *later = jpatcher_doconnectobj(q, o[others - 1], 0, o[0], 0);
        ASSERT_TRUE(c1 && c2 && c3 && c4 && later);
        ASSERT_EQ(jpatchline_completeconnection(c3, o[2], 0), 0);
        const long cords = jpatcher_getlinecount(q);

        const auto told = [&](const char *what) {
            std::vector<object *> about;
            for (const Notice &n : recordingview_notices(v))
                if (n.kind == "linenotify" && n.what == what) about.push_back(n.about);
            recordingview_notices(v).clear();
            return about;
        };
        const std::vector<object *> newest_first{c4, c3, c2, c1};
        recordingview_notices(v).clear();
        move(hub, 120);
        EXPECT_EQ(told("linechanged"), newest_first) << "each cord of the moved box follows it once";
        object_free(hub);
        EXPECT_EQ(told("free"), newest_first);
        EXPECT_EQ(jpatcher_getlinecount(q), cords - 4) << "the other cords stay";
        // The box that gave the late cord its end: that cord went with the hub, the
        // chain's two remain.
        object_free(o[2]);
        EXPECT_EQ(told("free").size(), 2u);
        EXPECT_EQ(jpatcher_getlinecount(q), cords - 6);
        object *first = jpatcher_findpatchline(q, o[0], 0, o[1], 0);
        ASSERT_NE(first, nullptr);
        object_free(o[0]);
        EXPECT_EQ(told("free"), (std::vector<object *>{later, first}));
        jpatcher_unlinkview(q, v);
        object_free(q);
        object_free(v);
    }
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
