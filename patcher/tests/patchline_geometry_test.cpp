// Patch cord geometry and painting: end points at the outlet and inlet, straight and
// curved paths, midpoint snapping and edits, segment hit tests, the saved look, and
// cords painted into an image surface through a view's drawing context, the cord's
// yes-or-no attributes, and the paint methods a cord's type chooses.
#include <cmath>
#include <limits>

#include "console_capture.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using patcher_test::make_box;
using ruvtest::S;

// Changes the curve mode the way preferences restored at launch do: at once.
void set_curved(long on)
{
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, 0, nullptr, nullptr);
    preferences_setlong(S("patchline_curved"), on);
    eventcontext_end();
}

// A move or a line fills only the first pair with its point; a cubic has its controls in the first
// two pairs and its end in the third.
struct Elem {
    long type;
    double x1, y1, x2, y2, x3, y3;
};

// Copies the elements out, so callers can keep the result after the cord's path is dropped or
// rebuilt. Asking for the path builds it if the cord has none, which also gives the cord its drawn
// form.
std::vector<Elem> elements(object *line)
{
    t_jgraphics_path_elem *e = nullptr;
    const long n = jgraphics_path_getpathelems(jpatchline_getpath(line), &e);
    std::vector<Elem> out;
    for (long k = 0; k < n; ++k)
        out.push_back({e[k].type, e[k].x1, e[k].y1, e[k].x2, e[k].y2, e[k].x3, e[k].y3});
    sysmem_freeptr(e);
    return out;
}

// The centre of a box's port in patching coordinates, from the box's own placement.
void port_centre(object *box, long index, long outlets, double *x, double *y)
{
    // The placement comes back relative to the box, so the box's own corner is added to it below.
    // With outlets 1 the index names an outlet, with 0 an inlet.
    rect r{}, at{};
    jbox_ioplacement(reinterpret_cast<jbox *>(box), nullptr, index, &r, nullptr, outlets);
    jbox_get_patching_rect(box, &at);
    *x = at.x + r.x + r.width / 2;
    *y = at.y + r.y + r.height / 2;
}

// The expected snapping of a path point: the fraction is cut off and a half added, so 100.3 and
// 100.9 both give 100.5.
double tr(double v)
{
    return std::trunc(v) + 0.5;
}

// Sends the test as a typed message, the rectangle as x, y, width and height. The reply goes to
// result and the status is returned, so a miss (status 0, reply -1) can be told from a refusal.
long hit(object *line, double x, double y, double w, double h, long *result)
{
    atom av[4], rv;
    atom_setfloat(av, x);
    atom_setfloat(av + 1, y);
    atom_setfloat(av + 2, w);
    atom_setfloat(av + 3, h);
    // A value that is neither a segment number nor the -1 of a miss, so a reply that was never
    // written would show.
    atom_setlong(&rv, -7);
    const long status = object_method_typed(line, S("hittest"), 4, av, &rv);
    *result = static_cast<long>(atom_getlong(&rv));
    return status;
}

// Gives the bends as one flat list, x then y, so bend k is at 2k and 2k + 1 and the size is twice
// the number of bends. The attribute hands over an array that is released here.
std::vector<double> midpoints(object *line)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(line, S("midpoints"), &ac, &av);
    std::vector<double> v;
    for (long k = 0; k < ac; ++k) v.push_back(atom_getfloat(av + k));
    sysmem_freeptr(av);
    return v;
}

// Goes through the attribute, so the cord's own checks on the list apply; a result other than 0
// means it was refused. An empty list removes the bends.
ruv_err set_midpoints(object *line, std::vector<double> v)
{
    std::vector<atom> av(v.size());
    for (size_t k = 0; k < v.size(); ++k) atom_setfloat(&av[k], v[k]);
    return object_attr_setvalueof(line, S("midpoints"), static_cast<long>(av.size()), av.data());
}

// Gives each test a patcher of its own with straight cords as the resting mode. The preference is
// shared by the whole program, so teardown puts the curved mode back.
class CordGeometry : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        set_curved(0);
        atom a;
        atom_setobj(&a, nullptr);
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        set_curved(1);
        PatcherTest::TearDown();
    }
    object *box_at(double x, double y, double w = 60, double h = 20)
    {
        // Boxes of one kind and, by default, one size have their ports at the same offsets, so
        // moving a box moves its port by the same amount.
        object *b = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})");
        double r[4] = {x, y, w, h};
        object_attr_setdouble_array(b, S("patching_rect"), 4, r);
        return b;
    }
    // The cord made again from the dictionary it writes, in place of the one given.
    object *copied_through_dictionary(object *line)
    {
        // The saved form is taken first, then the original is freed, then the copy is made, so the
        // two never share the same ports. The pointer passed in is dead afterwards: callers must
        // go on with the one returned.
        dictionary *d = dictionary_new();
        object_method(line, S("appendtodictionary"), d);
        object_free(line);
        atom args[2];
        atom_setobj(args, p);
        // Patcher and dictionary, two arguments, make a cord from its saved form; the
        // three-argument form used for a pending cord names a box and an outlet instead.
        atom_setobj(args + 1, d);
        auto *again = static_cast<object *>(object_new_typed(S("nobox"), S("jpatchline"), 2, args));
        // Needed until the copy has been built, and released here because the test made it.
        object_free(d);
        return again;
    }
    jpatcher *p = nullptr;
};

TEST_F(CordGeometry, AStraightCordRunsFromTheOutletCentreToJustAboveTheInlet)
{
    // Fractional positions, so that the exact end points and the snapped path points differ and
    // each can be checked apart from the other.
    object *a = box_at(100.3, 100.6);
    object *b = box_at(100.3, 200.2);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    double ox = 0, oy = 0, ix = 0, iy = 0;
    port_centre(a, 0, 1, &ox, &oy);
    port_centre(b, 0, 0, &ix, &iy);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    EXPECT_EQ(jpatchline_getstartpoint(line, &sx, &sy), 0);
    EXPECT_EQ(jpatchline_getendpoint(line, &ex, &ey), 0);
    EXPECT_DOUBLE_EQ(sx, ox);
    EXPECT_DOUBLE_EQ(sy, oy);
    EXPECT_DOUBLE_EQ(ex, ix);
    // The cord stops one unit above the inlet's centre, while at the outlet it starts on the
    // centre itself.
    EXPECT_DOUBLE_EQ(ey, iy - 1);
    const std::vector<Elem> e = elements(line);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].type, JGRAPHICS_PATH_MOVETO);
    EXPECT_FLOAT_EQ(e[0].x1, tr(sx));
    EXPECT_FLOAT_EQ(e[0].y1, tr(sy));
    EXPECT_EQ(e[1].type, JGRAPHICS_PATH_LINETO);
    EXPECT_FLOAT_EQ(e[1].x1, tr(ex));
    EXPECT_FLOAT_EQ(e[1].y1, tr(ey));
    rect bounds{};
    jpatchline_getbounds(line, &bounds);
    // The bounds reach 2 units beyond the path at the top and at the bottom, hence 4 more than its
    // height.
    EXPECT_FLOAT_EQ(bounds.y, tr(sy) - 2);
    EXPECT_FLOAT_EQ(bounds.height, tr(ey) - tr(sy) + 4);
}

TEST_F(CordGeometry, CurvedCordsBendByTheirCurveHeight)
{
    set_curved(1);
    // The same kind of box at both ends: their ports sit at the same offsets, so the
    // boxes' distance is the cord's.
    double ox = 0, oy = 0, ix = 0, iy = 0;
    object *a = box_at(100, 100);
    port_centre(a, 0, 1, &ox, &oy);
    object *probe = box_at(0, 0);
    port_centre(probe, 0, 0, &ix, &iy);
    object_free(probe);
    // dy 10 and dx 200: the height drops to 0.3 - 10/40 x 0.3.
    object *b = box_at(300, oy + 10 - (iy - 1));
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(jpatchline_curveheight(line), 0.225);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    ASSERT_DOUBLE_EQ(ey - sy, 10);
    ASSERT_DOUBLE_EQ(ex - sx, 200);
    std::vector<Elem> e = elements(line);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].type, JGRAPHICS_PATH_CUBICTO);
    EXPECT_FLOAT_EQ(e[1].x1, tr(sx));
    // The control points lie 100 times the curve height from the ends, 0.225 x 100 = 22.5: the
    // first below the start, the second above the end. With a drop of only 10 they pass each
    // other, which gives the cord its S shape.
    EXPECT_FLOAT_EQ(e[1].y1, tr(sy + 22.5));
    EXPECT_FLOAT_EQ(e[1].x2, tr(ex));
    EXPECT_FLOAT_EQ(e[1].y2, tr(ey - 22.5));
    EXPECT_FLOAT_EQ(e[1].x3, tr(ex));
    EXPECT_FLOAT_EQ(e[1].y3, tr(ey));

    // Upwards and to the right: t = 0.3 x 1.8 for a drop of 200; the controls move
    // apart by min(30, 2 x 40 x 0.54, 200) = 30.
    object *c = box_at(140, oy - 100 - (iy - 1));
    object *d = box_at(100, 200);
    object *up = jpatcher_doconnectobj(p, d, 0, c, 0);
    ASSERT_NE(up, nullptr);
    jpatchline_getstartpoint(up, &sx, &sy);
    jpatchline_getendpoint(up, &ex, &ey);
    ASSERT_DOUBLE_EQ(ex - sx, 40);
    ASSERT_DOUBLE_EQ(sy - ey, 200);
    e = elements(up);
    ASSERT_EQ(e.size(), 2u);
    // The first control goes right by 30 and the second left by 30, so that the climbing cord
    // swings out instead of doubling back on itself. Of the three limits 30, 43.2 and 200 the
    // smallest holds.
    EXPECT_FLOAT_EQ(e[1].x1, tr(sx) + 30);
    EXPECT_FLOAT_EQ(e[1].y1, tr(sy + 54));
    EXPECT_FLOAT_EQ(e[1].x2, tr(ex) - 30);
    EXPECT_FLOAT_EQ(e[1].y2, tr(ey - 54));
}

TEST_F(CordGeometry, CornersAreRoundedByTheMode)
{
    object *a = box_at(100, 100);
    object *b = box_at(300, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    // Bends straight below the start and straight above the end make a vertical, a horizontal and
    // a vertical leg, so both corners are right angles.
    ASSERT_EQ(set_midpoints(line, {sx, 200, ex, 200}), 0);
    struct Case {
        long curved;
        double radius;
    };
    for (const Case c : {Case{0, 3}, Case{1, 15}}) {
        set_curved(c.curved);
        // The path built in the previous mode has to go, or the second case would measure the
        // first one's corners.
        jpatchline_freepath(line);
        const std::vector<Elem> e = elements(line);
        ASSERT_GE(e.size(), 3u) << c.curved;
        // The first leg stops the radius short of the first bend.
        EXPECT_EQ(e[1].type, JGRAPHICS_PATH_LINETO);
        // With y growing downwards the first leg ends above the bend: at 200.5 - 3 = 197.5 when
        // straight and at 200.5 - 15 = 185.5 when curved.
        EXPECT_FLOAT_EQ(e[1].y1, tr(200) - c.radius) << c.curved;
    }
}

TEST_F(CordGeometry, MidpointsSnapOntoTheLevelOfTheirNeighbourWithinTheThreshold)
{
    object *a = box_at(100, 100);
    object *b = box_at(400, 400);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    struct Case {
        double thresh;
        double want_y;
    };
    // The bend is set 5 below its neighbour's level of 200: within a threshold of 6 it is pulled
    // to 200, with 4 it stays at 205.
    for (const Case c : {Case{6, 200}, Case{4, 205}}) {
        object_attr_setfloat(line, S("straightthresh"), c.thresh);
        // The bends are laid anew for each case, because the move that follows changes the second
        // one.
        ASSERT_EQ(set_midpoints(line, {150, 200, 160, 300}), 0);
        ASSERT_EQ(jpatchline_setmidpoint(line, 1, 250, 205), 0);
        const std::vector<double> v = midpoints(line);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_DOUBLE_EQ(v[3], c.want_y) << "threshold " << c.thresh;
        // x is 100 away from the neighbour's, so only y may snap; the two are judged separately.
        EXPECT_DOUBLE_EQ(v[2], 250);
    }
    // A bend nearly under its neighbour takes its x.
    ASSERT_EQ(jpatchline_setmidpoint(line, 1, 153, 300), 0);
    // The threshold of 4 from the last case still holds, and 153 is 3 away from 150.
    EXPECT_DOUBLE_EQ(midpoints(line)[2], 150);
}

TEST_F(CordGeometry, SegmentsMoveAlongTheirOwnDirectionUnlessFreed)
{
    object *a = box_at(100, 100);
    object *b = box_at(400, 400);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    // Segment k ends at bend k, so segments 1 to 3 each lie between two bends. Segments 0 and 4
    // have one end at a port, and moving them is refused.
    ASSERT_EQ(set_midpoints(line, {200, 150, 200, 300, 350, 300, 350, 350}), 0);
    // args holds the segment number, the distance in x and in y and, if given, a flag that frees
    // the move from the segment's direction.
    struct Case {
        std::vector<double> args;
        long status;
        std::vector<double> after;
    };
    // The cases run in order on one cord and each starts from the bends the one before left. The
    // second therefore has x 210 from the first, and moves bends 1 and 2 from y 300 to 310.
    const Case cases[] = {
        {{1, 10, 10}, 0, {210, 150, 210, 300, 350, 300, 350, 350}},     // vertical: sideways only
        {{2, 10, 10}, 0, {210, 150, 210, 310, 350, 310, 350, 350}},     // horizontal: up and down only
        {{1, 10, 10, 1}, 0, {220, 160, 220, 320, 350, 310, 350, 350}},  // freed: both ways
        {{1, 10}, -1, {220, 160, 220, 320, 350, 310, 350, 350}},        // too few atoms
        {{4, 10, 10}, -1, {220, 160, 220, 320, 350, 310, 350, 350}},    // no such segment
        {{0, 10, 10}, -1, {220, 160, 220, 320, 350, 310, 350, 350}},
    };
    for (const Case &c : cases) {
        std::vector<atom> av(c.args.size());
        for (size_t k = 0; k < av.size(); ++k) atom_setfloat(&av[k], c.args[k]);
        atom rv;
        EXPECT_EQ(object_method_typed(line, S("movesegment"), static_cast<long>(av.size()), av.data(), &rv),
                  c.status);
        // For a refused move the expected list is that of the case before, so a move made in part
        // would show.
        EXPECT_EQ(midpoints(line), c.after);
    }
}

TEST_F(CordGeometry, HitTestsNameTheSegmentCrossed)
{
    object *a = box_at(100, 100);
    object *b = box_at(400, 400);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    // Never painted: the path is built for the test.
    ASSERT_EQ(set_midpoints(line, {sx, 200, ex, 200}), 0);
    struct Case {
        double x, y, w, h;
        long want;
    };
    // The bends make a vertical segment 0 at sx, a horizontal segment 1 at y 200 and a vertical
    // segment 2 at ex. The rectangle at (250, 198) spans y 198 to 203 and so meets segment 1; the
    // one at (250, 250) lies below it and between the two verticals.
    const Case cases[] = {
        {sx - 2, 150, 5, 5, 0},
        {250, 198, 5, 5, 1},
        {ex - 2, 300, 5, 5, 2},
        {250, 250, 5, 5, -1},
        // Inside the stroke, clear of the line itself.
        {sx + 0.3, 150, 0.5, 0.5, -1},
    };
    for (const Case &c : cases) {
        long result = 0;
        EXPECT_EQ(hit(line, c.x, c.y, c.w, c.h, &result), 0);
        EXPECT_EQ(result, c.want) << c.x << " " << c.y;
    }
    atom av[3];
    atom rv;
    atom_setlong(&rv, 99);
    for (atom &v : av) atom_setfloat(&v, 1);
    // Three atoms cannot describe a rectangle. The call fails, and the 99 put in beforehand has
    // been replaced by 0.
    EXPECT_EQ(object_method_typed(line, S("hittest"), 3, av, &rv), -1);
    EXPECT_EQ(atom_getlong(&rv), 0) << "no reply";

    // Without midpoints the path itself is crossed.
    ASSERT_EQ(set_midpoints(line, {}), 0);
    long result = 0;
    // Halfway between the ends lies on the straight cord, so a small rectangle around it is
    // crossed. The cord runs down to the right, so 20 to the right and 20 up is well clear of it.
    const double mx = (sx + ex) / 2, my = (sy + ey) / 2;
    EXPECT_EQ(hit(line, mx - 2, my - 2, 5, 5, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hit(line, mx + 20, my - 20, 5, 5, &result), 0);
    EXPECT_EQ(result, -1);
}

// A list is taken or refused as a whole: after a refusal the cord must still have the bends it had
// before.
TEST_F(CordGeometry, MidpointListsThatCannotBeBendsAreRefused)
{
    object *a = box_at(100, 100);
    object *b = box_at(400, 400);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_EQ(set_midpoints(line, {150, 200, 160, 300}), 0);
    const std::vector<double> before = midpoints(line);
    EXPECT_NE(set_midpoints(line, {1, 2, std::numeric_limits<double>::quiet_NaN(), 4}), 0);
    EXPECT_NE(set_midpoints(line, {1, 2, std::numeric_limits<double>::infinity(), 4}), 0);
    // 1026 values make 513 bends, more than a cord takes in one list.
    EXPECT_NE(set_midpoints(line, std::vector<double>(1026, 5)), 0);
    // Compared after all three refusals, so a value let through by any of them would show here.
    EXPECT_EQ(midpoints(line), before);
    // A value without its partner is left out.
    EXPECT_EQ(set_midpoints(line, {150, 200, 170, 200, 9}), 0);
    // Five values give two bends; the 9 at the end has no y.
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 2);
    // Inserting far beyond the first block keeps every point in order.
    ASSERT_EQ(set_midpoints(line, {}), 0);
    // An index beyond the last bend adds at the end, so the bends come out with x 0, 10 and so on
    // up to 240.
    for (long k = 0; k < 25; ++k) ASSERT_EQ(jpatchline_insertsegment(line, 99, 10.0 * k, 7), 0);
    // Inserting at the front moves all 25 bends up by one place, which makes 26 bends or 52
    // values; the last x, 240, is then at 50.
    ASSERT_EQ(jpatchline_insertsegment(line, 0, -1, -1), 0);
    const std::vector<double> v = midpoints(line);
    ASSERT_EQ(v.size(), 52u);
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[50], 240);
    jpatchline_removesegment(line, 0);
    EXPECT_EQ(midpoints(line)[0], 0);
    // Moving a single bend refuses a value that is not a number, just as the list does.
    EXPECT_NE(jpatchline_setmidpoint(line, 0, NAN, 3), 0);
}

TEST_F(CordGeometry, TheSavedLookKeepsOwnColourBendsAndDisabling)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    // Writes the cord out afresh at each call, so the keys show its state at that moment. It
    // refers to line itself and must not be called once the copy at the end has freed that cord.
    auto saved_keys = [&] {
        dictionary *d = dictionary_new();
        object_method(line, S("appendtodictionary"), d);
        std::vector<std::string> k = patcher_test::keys_of(d);
        object_free(d);
        return k;
    };
    // An untouched cord saves its two ends and nothing else; the other keys appear only when there
    // is something to keep.
    EXPECT_EQ(saved_keys(), (std::vector<std::string>{"source", "destination"}));
    // The patcher's own default colour is no colour of the cord's.
    double def[4] = {};
    object_attr_getdouble_array(p, S("default_plcolor"), 4, def);
    jrgba same{def[0], def[1], def[2], def[3]};
    jpatchline_setcolor(line, &same);
    atom rv;
    // The reply is a number carried in a pointer: 1 says that the cord still shows the default,
    // although a colour was set.
    EXPECT_EQ(object_method(line, S("defaultattr"), S("patchlinecolor")), reinterpret_cast<void *>(1));
    const jrgba red{1, 0, 0, 1};
    jpatchline_setcolor(line, &red);
    ASSERT_EQ(set_midpoints(line, {110, 200, 111, 200}), 0);
    atom one;
    atom_setlong(&one, 1);
    object_attr_setvalueof(line, S("disabled"), 1, &one);
    // The comparison includes the order of the keys, so a change in the order of writing fails
    // here too.
    EXPECT_EQ(saved_keys(),
              (std::vector<std::string>{"source", "destination", "color", "midpoints", "disabled"}));
    // Disabled: the kernel connection goes, the cord keeps its ends.
    outlet *o = jbox_getoutlet(reinterpret_cast<jbox *>(a), 0);
    EXPECT_EQ(outlet_get(o), nullptr);
    // Because the cord still knows its outlet while disabled, clearing the flag below can make the
    // connection again.
    EXPECT_NE(object_attr_getobj(line, S("outlet")), nullptr);
    atom zero;
    atom_setlong(&zero, 0);
    object_attr_setvalueof(line, S("disabled"), 1, &zero);
    EXPECT_NE(outlet_get(o), nullptr);
    (void)rv;

    // Read back from its dictionary, the cord has the same look.
    object *again = copied_through_dictionary(line);
    ASSERT_NE(again, nullptr);
    jrgba c{};
    object_attr_getjrgba(again, S("paintcolor"), &c);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(again), 2);
}

// A cord's bends are kept without its drawn form, which takes them over when it is
// made: read from a dictionary and never drawn, a bent cord has no drawn form; drawn,
// bent again and copied, it keeps the bends it was given last.
TEST_F(CordGeometry, BendsAreKeptWithAndWithoutTheDrawnForm)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    // The cord's internal record tells whether a drawn form exists without making one; asking for
    // the path would create it and spoil the check.
    auto drawn = [](object *l) { return jpatchline_cacheof(reinterpret_cast<jpatchline *>(l)) != nullptr; };
    ASSERT_EQ(set_midpoints(line, {130, 200, 170, 200}), 0);
    // Read back instead of using the literal list, so the later comparisons hold even if the
    // setter snapped a value.
    const std::vector<double> given = midpoints(line);
    ASSERT_EQ(given.size(), 4u);
    line = copied_through_dictionary(line);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(drawn(line)) << "read, not drawn";
    EXPECT_EQ(midpoints(line), given);
    // Asking for the path is what makes the drawn form, and the bends held so far have to pass
    // into it unchanged.
    ASSERT_NE(jpatchline_getpath(line), nullptr);
    EXPECT_TRUE(drawn(line));
    EXPECT_EQ(midpoints(line), given) << "drawn";
    // Bent again past the room the bends had, then copied.
    std::vector<double> many;
    // Thirty bends, 60 values: x goes back and forth between 120 and 160 while y steps from 110 to
    // 284, so a lost or misplaced bend would change the list.
    for (int k = 0; k < 30; ++k) many.insert(many.end(), {120.0 + 40 * (k % 2), 110.0 + 6 * k});
    ASSERT_EQ(set_midpoints(line, many), 0);
    const std::vector<double> bent = midpoints(line);
    EXPECT_EQ(bent.size(), many.size());
    object *again = copied_through_dictionary(line);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(drawn(again));
    EXPECT_EQ(midpoints(again), bent) << "copied";
    // Emptying the list has to work on a cord that has never been drawn, too.
    ASSERT_EQ(set_midpoints(again, {}), 0);
    EXPECT_EQ(jpatchline_get_nummidpoints(again), 0);
}

TEST_F(CordGeometry, ACordTakingItsColourAsItsOwnKeepsTheOneItShows)
{
    object *line = jpatcher_doconnectobj(p, box_at(100, 100), 0, box_at(100, 300), 0);
    jrgba shown{};
    // Read while the cord still shows the patcher's default; this is the colour it must keep.
    ASSERT_EQ(object_attr_getjrgba(line, S("patchlinecolor"), &shown), 0);
    // The 0 turns the default off for this attribute, so the colour becomes the cord's own and the
    // question that follows is answered with 0.
    object_method(line, S("setdefaultattr"), S("patchlinecolor"), reinterpret_cast<void *>(0),
                  reinterpret_cast<void *>(0));
    EXPECT_EQ(object_method(line, S("defaultattr"), S("patchlinecolor")), reinterpret_cast<void *>(0));
    jrgba own{};
    ASSERT_EQ(object_attr_getjrgba(line, S("patchlinecolor"), &own), 0);
    EXPECT_EQ(std::vector<double>({own.red, own.green, own.blue, own.alpha}),
              std::vector<double>({shown.red, shown.green, shown.blue, shown.alpha}));
    // Without this, two colours of all zeros would count as equal and the test would pass on a
    // cord that shows nothing.
    EXPECT_GT(own.alpha, 0);
}

TEST_F(CordGeometry, LineUpSquaresTheCordWithTwoOrFourBends)
{
    object *a = box_at(100, 100);
    object *low = box_at(300, 300);
    object *high = box_at(300, 20);
    object *down = jpatcher_doconnectobj(p, a, 0, low, 0);
    object *up = jpatcher_doconnectobj(p, a, 0, high, 0);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(down, &sx, &sy);
    jpatchline_getendpoint(down, &ex, &ey);
    EXPECT_EQ(jpatchline_lineup(down), 0);
    // The cord going down gets a single crossing, halfway between its ends: one bend under the
    // outlet and one above the inlet.
    const double m = (sy + ey) / 2;
    EXPECT_EQ(midpoints(down), (std::vector<double>{sx, m, ex, m}));
    jpatchline_getendpoint(up, &ex, &ey);
    EXPECT_EQ(jpatchline_lineup(up), 0);
    // sx and sy are still right, because both cords leave the same outlet. The climbing cord first
    // drops 10 below its start, crosses to the middle, rises to 10 above the inlet and comes down
    // into it, which takes four bends.
    const double c = (sx + ex) / 2;
    EXPECT_EQ(midpoints(up), (std::vector<double>{sx, sy + 10, c, sy + 10, c, ey - 10, ex, ey - 10}));
}

TEST_F(CordGeometry, RoutesRunAroundBoxesInTheWay)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 400);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    // Nothing between: one vertical run, both bends at the start cell's level.
    EXPECT_EQ(object_method(line, S("route")), nullptr);
    std::vector<double> v = midpoints(line);
    ASSERT_EQ(v.size(), 4u);
    // Routes run on a grid of 3, and the first bend sits on the next grid line below the start: a
    // start at 119 gives 3 x (39 + 1) = 120, and one at 120 gives 123.
    const double level = 3.0 * (static_cast<long>(std::trunc(sy)) / 3 + 1);
    EXPECT_DOUBLE_EQ(v[1], level);
    EXPECT_DOUBLE_EQ(v[3], v[1]);

    // A box across the way: no leg of the route passes through it.
    object *wall = box_at(60, 230, 140, 40);
    ASSERT_EQ(jpatchline_route(line), 0);
    v = midpoints(line);
    ASSERT_GE(v.size(), 4u);
    // The bends alone leave out the first and last legs, so the cord's two ends are added to have
    // the whole route checked.
    std::vector<double> all{sx, sy};
    all.insert(all.end(), v.begin(), v.end());
    all.push_back(ex);
    all.push_back(ey);
    rect w{};
    jbox_get_patching_rect(wall, &w);
    // Each step takes two neighbouring points, four values from k on; the bound stops at the pair
    // that ends in the inlet.
    for (size_t k = 0; k + 3 < all.size(); k += 2) {
        const double x1 = std::min(all[k], all[k + 2]), x2 = std::max(all[k], all[k + 2]);
        const double y1 = std::min(all[k + 1], all[k + 3]), y2 = std::max(all[k + 1], all[k + 3]);
        // Strict comparisons, so a leg that only runs along the edge of the box does not count as
        // crossing it.
        const bool crosses = x2 > w.x && x1 < w.x + w.width && y2 > w.y && y1 < w.y + w.height;
        EXPECT_FALSE(crosses) << "leg " << k / 2;
    }
    // The first and last legs run vertically from the outlet and into the inlet.
    EXPECT_DOUBLE_EQ(v[0], sx);
    EXPECT_DOUBLE_EQ(v[v.size() - 2], ex);
}

// ---- painting ----

struct PaintView {
    // The least a view has to be for a cord to paint into it: an object that offers a drawing
    // context as an attribute. The context is only borrowed, so the test that made it destroys it.
    object ob;
    void *obex;
    t_jgraphics *g;
};

ruvclass *paint_view_class()
{
    // Made at the first call and kept, so the class is registered once however many tests paint.
    static ruvclass *c = [] {
        ruvclass *k = class_new("cordpaintview", nullptr, nullptr, sizeof(PaintView), nullptr, 0);
        class_obexoffset_set(k, offsetof(PaintView, obex));
        // Painting finds its drawing context through this attribute, so its name has to be the one
        // the cord asks for; the offset ties it to g.
        class_addattr(k,
                      attr_offset_new("jgraphics", S("object"), 0, nullptr, nullptr, offsetof(PaintView, g)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

void write_picture(t_jsurface *s, const char *name)
{
    short path = 0;
    char file[MAX_PATH_CHARS] = {};
    // A failed assertion returns from this helper only, so the test goes on without its picture
    // but is still marked as failed.
    ASSERT_EQ(path_frompathname(ruvtest::pictures_folder().c_str(), &path, file), 0);
    EXPECT_EQ(jgraphics_image_surface_writepng(s, name, path, 72), 0);
}

jrgba pixel(t_jsurface *s, long x, long y)
{
    jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return c;
}

TEST_F(CordGeometry, CordsPaintIntoTheViewsDrawingContext)
{
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 300, 300);
    t_jgraphics *g = jgraphics_create(surface);
    auto *view = static_cast<PaintView *>(object_alloc(paint_view_class()));
    object *a = box_at(50, 20);
    object *b = box_at(50, 220);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    const jrgba green{0, 1, 0, 1};
    jpatchline_setcolor(line, &green);

    // Without a drawing context nothing is drawn.
    object_method(line, S("paint"), view, 0, 0);
    // Zero alpha on the cord's own column means that nothing at all was drawn there.
    EXPECT_EQ(pixel(surface, static_cast<long>(sx), 120).alpha, 0);

    view->g = g;
    object_method(line, S("paint"), view, 0, 0);
    // The path is snapped to half units, so the cord's line runs through the centres of this pixel
    // column and the colour comes out almost pure.
    const jrgba on = pixel(surface, static_cast<long>(sx), 120);
    EXPECT_NEAR(on.green, 1, 0.02);
    EXPECT_NEAR(on.red, 0, 0.02);
    // Ten pixels to the side has to stay empty, which shows that the stroke is narrow and not a
    // fill.
    EXPECT_EQ(pixel(surface, static_cast<long>(sx) + 10, 120).alpha, 0);

    // Selected: the translucent blue band over it, unless the cord is being edited.
    object_method(line, S("paint"), view, 1, 0);
    // Beside the cord's centre line, so that the band's blue is read and not the green of the
    // cord.
    const jrgba band = pixel(surface, static_cast<long>(sx) + 2, 120);
    EXPECT_GT(band.blue, 0.5);
    EXPECT_GT(band.alpha, 0.2);
    write_picture(surface, "cord_selected.png");

    // A pending cord: the grey disc at its loose end.
    jgraphics_image_surface_clear(surface, 0, 0, 300, 300);
    atom args[3];
    atom_setobj(args, p);
    atom_setobj(args + 1, a);
    atom_setlong(args + 2, 0);
    object *pending = static_cast<object *>(object_new_typed(S("nobox"), S("jpatchline"), 3, args));
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(jpatchline_insertsegment(pending, 0, 200.5, 150.5), 0);
    object_method(pending, S("paint"), view, 0, 0);
    // One pixel beside the loose end, inside the disc. Grey and opaque here cannot come from the
    // green cord, which was wiped and runs elsewhere.
    const jrgba disc = pixel(surface, 201, 150);
    EXPECT_NEAR(disc.red, 0.7, 0.02);
    EXPECT_NEAR(disc.alpha, 1, 0.02);
    write_picture(surface, "cord_pending.png");

    // A signal cord: its own colour solid with the dashes of its contrast.
    jgraphics_image_surface_clear(surface, 0, 0, 300, 300);
    object_attr_setsym(line, S("defpaintmethod"), S("signal"));
    object_method(line, S("paint"), view, 0, 0);
    bool dark = false, light = false;
    // Where the dashes fall is not fixed by the test, so 20 rows are scanned for at least one
    // pixel of each kind. The alpha check keeps an empty pixel, whose green is 0 as well, from
    // counting as a dark dash.
    for (long y = 60; y < 80; ++y) {
        const jrgba c = pixel(surface, static_cast<long>(sx), y);
        if (c.green > 0.9) light = true;
        if (c.green < 0.5 && c.alpha > 0.9) dark = true;
    }
    EXPECT_TRUE(light && dark) << "solid and dashed strokes";
    write_picture(surface, "cord_signal.png");

    // The cord and the view go before the context that the view points to, and the context before
    // the surface it draws on.
    object_free(pending);
    object_free(view);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

// A paint method that counts the cords it paints, by the number it was added with.
long g_painted[2] = {};

// A number outside the two counters is ignored, so it cannot write past the array.
void count_paint(long which)
{
    if (which >= 0 && which < 2) ++g_painted[which];
}

// Draws nothing and only counts. It and the one below differ in their counter alone, so the counts
// tell which method a cord was given.
void paint_first(object *, t_jgraphics *, object *, long, long)
{
    count_paint(0);
}

void paint_second(object *, t_jgraphics *, object *, long, long)
{
    count_paint(1);
}

TEST_F(CordGeometry, TheYesOrNoAttributesReadWhatWasSetAndComeBackFromTheSavedCord)
{
    object *a = box_at(50, 20);
    object *b = box_at(50, 220);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    const char *const flags[] = {"hidden", "disabled", "editactive"};
    // The two straightstart and straightend flags are read but never set here, to show that
    // setting a neighbour does not disturb them.
    const char *const others[] = {"hidden", "disabled", "editactive", "straightstart", "straightend"};
    // Each set alone reads back, any number but 0 as 1, and leaves the others as they were.
    for (const char *name : flags) {
        // 7 has to read back as 1, not as 7. Ending on 0 leaves the flag clear for the next name
        // and for the saved cord below.
        for (const long value : {1L, 7L, 0L}) {
            atom v;
            atom_setlong(&v, value);
            ASSERT_EQ(object_attr_setvalueof(line, S(name), 1, &v), RUV_ERR_NONE) << name;
            for (const char *other : others)
                EXPECT_EQ(object_attr_getlong(line, S(other)), other == name && value ? 1 : 0)
                    << name << " set to " << value << ", " << other << " read";
        }
    }
    // Hidden and disabled are saved, and the cord read back has them.
    atom one;
    atom_setlong(&one, 1);
    object_attr_setvalueof(line, S("hidden"), 1, &one);
    object_attr_setvalueof(line, S("disabled"), 1, &one);
    object *again = copied_through_dictionary(line);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(object_attr_getlong(again, S("hidden")), 1);
    EXPECT_EQ(object_attr_getlong(again, S("disabled")), 1);
    // Left at 0 before saving, so a flag that came back set would have been mixed up with another.
    EXPECT_EQ(object_attr_getlong(again, S("editactive")), 0);
}

TEST_F(CordGeometry, ACordPaintsWithTheMethodOfItsTypeAndTypesPastTheLastRoomAreRefused)
{
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 300, 300);
    t_jgraphics *g = jgraphics_create(surface);
    auto *view = static_cast<PaintView *>(object_alloc(paint_view_class()));
    view->g = g;
    object *line = jpatcher_doconnectobj(p, box_at(50, 20), 0, box_at(50, 220), 0);
    ASSERT_NE(line, nullptr);
    // Clears both counters, gives the cord the type and paints it once, so {1, 0} means the first
    // method ran, {0, 1} the second, and {0, 0} that neither did and the cord was painted some
    // other way.
    const auto painted_as = [&](const char *type) {
        g_painted[0] = g_painted[1] = 0;
        object_attr_setsym(line, S("defpaintmethod"), S(type));
        object_method(line, S("paint"), view, 0, 0);
        return std::vector<long>{g_painted[0], g_painted[1]};
    };

    jpatchline_addpaintmethod(S("cordtest_first"), paint_first, 3, 3);
    EXPECT_EQ(painted_as("cordtest_first"), (std::vector<long>{1, 0}));
    // Added again, a type takes its new method.
    jpatchline_addpaintmethod(S("cordtest_first"), paint_second, 3, 3);
    EXPECT_EQ(painted_as("cordtest_first"), (std::vector<long>{0, 1}));
    // A type nobody added paints as an untyped cord.
    EXPECT_EQ(painted_as("cordtest_none"), (std::vector<long>{0, 0}));

    // Types beyond the room a cord's record has for its method's number are refused,
    // with a console error each; those added before keep painting.
    ConsoleCapture cap;
    for (int k = 0; k < 300; ++k)
        jpatchline_addpaintmethod(S(("cordtest_" + std::to_string(k)).c_str()), paint_first, 3, 3);
    const std::vector<std::string> errors = cap.texts(1);
    ASSERT_FALSE(errors.empty());
    // Fewer errors than attempts means that some of the 300 types were still taken before the room
    // ran out.
    EXPECT_LT(errors.size(), 300u);
    EXPECT_NE(errors.front().find("no room for a paint method of type cordtest_"), std::string::npos)
        << errors.front();
    const std::string refused = "cordtest_299";
    EXPECT_NE(errors.back().find(refused), std::string::npos) << errors.back();
    EXPECT_EQ(painted_as(refused.c_str()), (std::vector<long>{0, 0}));
    // Once the room is used up the later types are refused, so with n errors the refused numbers
    // are the last n. If there were 50, they would be 250 to 299 and the last one added 249.
    const std::string last_added = "cordtest_" + std::to_string(299 - static_cast<int>(errors.size()));
    EXPECT_EQ(painted_as(last_added.c_str()), (std::vector<long>{1, 0})) << last_added;
    // Still the second method, so the flood of new types has not shifted or overwritten the
    // earlier entry.
    EXPECT_EQ(painted_as("cordtest_first"), (std::vector<long>{0, 1}));
    EXPECT_EQ(painted_as("signal"), (std::vector<long>{0, 0})) << "the built-in methods keep theirs";

    object_free(view);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

}  // namespace
