// Patch cord animations on a clock the test drives: the curve mode bending every
// cord for its duration, a connected cord's loose end sliding onto the inlet, an
// abandoned cord retracting and going, and freeing a cord in mid-animation.
#include <algorithm>
#include <cmath>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/eventcontext.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using patcher_test::advance;
using patcher_test::make_box;
using ruvtest::S;

// Setting the preference inside a startup event context makes cords take the new mode at once
// instead of animating to it. The begin and end must pair up, or later steps of a test would still
// run as startup.
void set_curved_at_launch(long on)
{
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, 0, nullptr, nullptr);
    preferences_setlong(S("patchline_curved"), on);
    eventcontext_end();
}

// The user toggling the preference: a user-interface event.
void set_curved_by_user(long on)
{
    // Lives to the end of the function, so the preference changes while the user-interface context
    // is in force; that is what sets the animation going.
    EventContextScope ui(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_COMMAND, nullptr, nullptr);
    preferences_setlong(S("patchline_curved"), on);
}

// type stays -1 and the point at the origin when the path has no elements, so an empty path fails
// a type check instead of reading stray memory.
struct Last {
    long type;
    double x, y;
};

// The kind of the path's last element and where it ends.
Last last_element(object *line)
{
    t_jgraphics_path_elem *e = nullptr;
    const long n = jgraphics_path_getpathelems(jpatchline_getpath(line), &e);
    Last out{-1, 0, 0};
    if (n > 0) {
        const t_jgraphics_path_elem &l = e[n - 1];
        out.type = l.type;
        // A cubic keeps its two control points in the first two pairs and its end in the third; a
        // move or a line has its point in the first pair.
        out.x = l.type == JGRAPHICS_PATH_CUBICTO ? l.x3 : l.x1;
        out.y = l.type == JGRAPHICS_PATH_CUBICTO ? l.y3 : l.y1;
    }
    // The element array is this function's to release; out holds copies, so nothing points into it
    // afterwards.
    sysmem_freeptr(e);
    return out;
}

// Cuts off the fraction and adds a half, as the drawn path does with its points: 260.4 becomes
// 260.5, and 260.9 does too.
double snapped(double v)
{
    return std::trunc(v) + 0.5;
}

class CordAnimation : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        // Straight is the resting mode, so a cubic last element means that a cord is moving,
        // unless a test changes the mode itself.
        set_curved_at_launch(0);
        advance(3000);  // whatever an earlier test left running ends
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        // The preference outlives the fixture, so the curved mode is put back for whatever runs
        // next.
        set_curved_at_launch(1);
        PatcherTest::TearDown();
    }
    object *box_at(double x, double y)
    {
        object *b = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})");
        double r[4] = {x, y, 60, 20};
        object_attr_setdouble_array(b, S("patching_rect"), 4, r);
        return b;
    }
    // A cord dragged out of the box's first outlet, its loose end at (x, y).
    object *pending_from(object *box, double x, double y)
    {
        // Patcher, source box and outlet index; with no destination among them the cord stays
        // pending. The point inserted afterwards is its loose end. Null comes back if the cord was
        // not made, so callers assert on it.
        atom args[3];
        atom_setobj(args, p);
        atom_setobj(args + 1, box);
        atom_setlong(args + 2, 0);
        object *line = static_cast<object *>(object_new_typed(S("nobox"), S("jpatchline"), 3, args));
        if (line) jpatchline_insertsegment(line, 0, x, y);
        return line;
    }
    long cords() const
    {
        long n = 0;
        for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l;
             l = jpatchline_get_nextline(l))
            ++n;
        return n;
    }
    jpatcher *p = nullptr;
};

TEST_F(CordAnimation, ChangingTheCurveModeBendsEveryCordForItsDuration)
{
    struct Case {
        long from, to;
        double duration;
    };
    for (const Case c : {Case{0, 1, 1000}, Case{1, 0, 500}}) {
        SCOPED_TRACE(c.to);
        // Put in place the startup way, so the cord begins at rest in the old mode and only the
        // user's change below can animate it.
        set_curved_at_launch(c.from);
        object *a = box_at(100, 100);
        object *b = box_at(250, 200);
        object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(last_element(line).type, c.from ? JGRAPHICS_PATH_CUBICTO : JGRAPHICS_PATH_LINETO);

        set_curved_by_user(c.to);
        EXPECT_EQ(preferences_getlong(S("patchline_curved")), c.to);
        // Stops 50 ms short of the end, at 950 or 450. When straightening, a cubic here shows that
        // the bend is still being undone.
        advance(c.duration - 50);
        EXPECT_EQ(last_element(line).type, JGRAPHICS_PATH_CUBICTO);
        // Now 50 ms past the end, so the path has to show the resting form of the new mode.
        advance(100);
        EXPECT_EQ(last_element(line).type, c.to ? JGRAPHICS_PATH_CUBICTO : JGRAPHICS_PATH_LINETO);
        object_free(a);
        object_free(b);
    }
}

TEST_F(CordAnimation, ChangesWhilePreferencesAreRestoredAtLaunchMoveNothing)
{
    object *line = jpatcher_doconnectobj(p, box_at(100, 100), 0, box_at(250, 200), 0);
    ASSERT_NE(line, nullptr);
    set_curved_at_launch(1);
    // Drops the path already built, so that the next look at it builds one in the new mode. The
    // clock is not advanced anywhere in this test.
    jpatchline_freepath(line);
    EXPECT_EQ(last_element(line).type, JGRAPHICS_PATH_CUBICTO);
    set_curved_at_launch(0);
    jpatchline_freepath(line);
    // Straightening by animation would still give a cubic here, so a line at once shows that none
    // was started.
    EXPECT_EQ(last_element(line).type, JGRAPHICS_PATH_LINETO);
}

TEST_F(CordAnimation, AConnectedLooseEndSlidesOntoTheInletThenWobbles)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    // The first loose end is 170 units from the inlet and slides; the second is under 8 units away
    // and counts as there from the start.
    struct Case {
        double dx, dy;  // the loose end's distance from the inlet
        bool slides;
    };
    for (const Case c : {Case{150, -80, true}, Case{6, -5, false}}) {
        SCOPED_TRACE(c.dx);
        // Where the inlet's end point is, from a cord made whole at once.
        object *probe = jpatcher_doconnectobj(p, a, 0, b, 0);
        ASSERT_NE(probe, nullptr);
        double ix = 0, iy = 0;
        jpatchline_getendpoint(probe, &ix, &iy);
        // Freed before the tested cord is made, so that the same two ports are not joined by two
        // cords.
        object_free(probe);

        object *line = pending_from(a, ix + c.dx, iy + c.dy);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(jpatchline_completeconnection_animated(line, b, 0, 350), 0);
        // The loose end was the cord's one midpoint. It is gone as soon as the connection is made,
        // though the drawn end has yet to travel.
        EXPECT_EQ(jpatchline_get_nummidpoints(line), 0);
        advance(40);
        const double progress = 33.0 / 350;  // the tick after the first, at its nominal time
        // The slide takes the first quarter of the duration: 33 / 350 is 0.094, and divided by
        // 0.25 gives 0.377. The far cord's end is then still 0.623 x 150 = 93.4 to the right of
        // the inlet.
        const double reveal = c.slides ? progress / 0.25 : 1;
        const Last l = last_element(line);
        EXPECT_EQ(l.type, JGRAPHICS_PATH_CUBICTO);  // curved while it moves
        EXPECT_NEAR(l.x, snapped((ix + c.dx) * (1 - reveal) + ix * reveal), 1);
        EXPECT_NEAR(l.y, snapped((iy + c.dy) * (1 - reveal) + iy * reveal), 1);
        // 390 ms in all, past the 350, so the wobble is over and the cord rests straight, exactly
        // on the inlet's end point.
        advance(350);
        const Last after = last_element(line);
        EXPECT_EQ(after.type, JGRAPHICS_PATH_LINETO);
        EXPECT_DOUBLE_EQ(after.x, snapped(ix));
        EXPECT_DOUBLE_EQ(after.y, snapped(iy));
        object_free(line);
    }
}

TEST_F(CordAnimation, AnAbandonedCordRetractsToItsPreviousBendAndIsFreed)
{
    object *a = box_at(100, 100);
    for (long ms : {125L, 0L}) {
        SCOPED_TRACE(ms);
        object *line = pending_from(a, 150, 150);
        ASSERT_NE(line, nullptr);
        // The cord now has a bend at (150, 150) and its loose end at (300, 250), which is to draw
        // back to that bend.
        ASSERT_EQ(jpatchline_insertsegment(line, 1, 300, 250), 0);
        EXPECT_EQ(cords(), 1);
        jpatchline_free_animated(line, ms);
        // The loose end leaves the list at once. The cord can still be read here even with 0 ms,
        // because it is freed when the clock runs and not inside the call.
        EXPECT_EQ(jpatchline_get_nummidpoints(line), 1);
        if (ms) {
            advance(40);
            // 33 / 125 is 0.264, so the end has come from x 300 to 260.4 and from y 250 to 223.6
            // before snapping.
            const double reveal = 33.0 / ms;
            const Last l = last_element(line);
            EXPECT_NEAR(l.x, snapped(300 * (1 - reveal) + 150 * reveal), 1);
            EXPECT_NEAR(l.y, snapped(250 * (1 - reveal) + 150 * reveal), 1);
            EXPECT_EQ(cords(), 1);
        }
        // With 0 ms this is 34 ms, just enough for one 33 ms tick to free the cord.
        advance(ms + 34);
        EXPECT_EQ(cords(), 0);
    }
}

TEST_F(CordAnimation, FreeingACordInItsAnimationDropsItsTask)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    // A second cord under way at the same time, to show that freeing the first leaves its
    // neighbour's animation and the patcher's list intact.
    object *other = jpatcher_doconnectobj(p, a, 0, box_at(300, 300), 0);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(other, nullptr);
    jpatchline_wiggle(line, 350);
    jpatchline_wiggle(other, 350);
    advance(33);
    object_free(line);  // its task must never call it again
    advance(400);
    EXPECT_EQ(cords(), 1);
    // A new wiggle replaces the running one rather than adding a second.
    jpatchline_wiggle(other, 1000);
    jpatchline_wiggle(other, 100);
    // Past the 100 ms wiggle but far from the end of the 1000 ms one, so a straight path means
    // that the longer one no longer runs.
    advance(150);
    EXPECT_EQ(last_element(other).type, JGRAPHICS_PATH_LINETO);
}

TEST_F(CordAnimation, CompletingAConnectionRefusesWhatCannotBeJoined)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    object *whole = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(whole, nullptr);
    object *loose = pending_from(a, 200, 200);
    ASSERT_NE(loose, nullptr);
    struct Case {
        object *line;
        object *box;
        long index;
        const char *text;
    };
    const Case cases[] = {
        {whole, b, 0, "jpatchline_completeconnection: connection already completed."},
        {loose, nullptr, 0, "jpatchline_completeeconnection: not enough information."},
        {loose, b, 40, "patchcord inlet out of range: deleting patchcord"},
        // Beyond the numbers a cord holds (read as inlet 0 if cut short).
        {loose, b, long{1} << 32, "patchcord inlet out of range: deleting patchcord"},
    };
    // The loose cord serves three cases and is freed by hand at the end, so a refusal has to leave
    // it alive and unconnected.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ConsoleCapture cap;
        EXPECT_EQ(jpatchline_completeconnection(c.line, c.box, c.index), -1);
        // Compares the whole list, so a second message would fail as well as a missing one.
        EXPECT_EQ(cap.texts(), std::vector<std::string>{c.text});
    }
    // Its ports are not attributes to set: they stay, and so does the record.
    for (const char *name : {"outletnum", "inletnum", "nummidpoints"})
        EXPECT_NE(object_attr_setlong(whole, gensym(name), 3), RUV_ERR_NONE) << name;
    EXPECT_EQ(jpatchline_get_outletnum(whole), 0);
    EXPECT_EQ(jpatchline_get_inletnum(whole), 0);
    EXPECT_EQ(object_classname(whole), gensym("jpatchline"));
    object_free(loose);
}

}  // namespace
