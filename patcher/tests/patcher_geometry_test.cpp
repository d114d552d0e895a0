// The patcher's geometry questions: hit tests of boxes and cords, nearest boxes,
// snapping to the grid and to box edges, spans, keyboard navigation, sorting and the
// attribute query, each through its exported function on boxes placed in a patcher.
#include <cmath>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchline.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using patcher_test::make_box;
using ruvtest::S;

// Each test starts with an empty patcher `p` and its own view. Boxes go in at known rectangles
// through `box_at`, and `set_of` packs them into the atom arrays that the exported functions read,
// reorder or thin. The tests then check three things apart: the return value (0 or -1), the
// out-parameters, and the set with its count. Finding nothing still returns 0 and shows in the
// out-parameters, so checking the return value alone would miss it.
class PatcherGeometry : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        // GoogleTest skips the test body after a fatal failure in SetUp, so no test runs on a null
        // patcher.
        ASSERT_NE(p, nullptr);
        view = patcher_test::recordingview_new(1);
    }
    void TearDown() override
    {
        object_free(p);
        object_free(view);
        PatcherTest::TearDown();
    }
    // The rectangle is set as an attribute once the box exists. Expected numbers in the tests rest
    // on the default size: a box at (300, 300) ends at x 360 and y 320.
    object *box_at(double x, double y, double w = 60, double h = 20)
    {
        object *b = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker"})");
        double r[4] = {x, y, w, h};
        object_attr_setdouble_array(b, S("patching_rect"), 4, r);
        return b;
    }
    // Order is kept, and it matters: it decides ties in the nearest-box test and the order of
    // equals in the sorts. The atoms hold the box pointers themselves, so expected boxes can be
    // compared by address.
    static std::vector<atom> set_of(std::initializer_list<object *> boxes)
    {
        std::vector<atom> v;
        for (object *b : boxes) {
            atom a;
            atom_setobj(&a, b);
            v.push_back(a);
        }
        return v;
    }
    jpatcher *p = nullptr;
    object *view = nullptr;
};

TEST_F(PatcherGeometry, PointsSnapToTheGridWithHalvesAwayFromZero)
{
    double grid[2] = {10, 10};
    object_attr_setdouble_array(p, S("gridsize"), 2, grid);
    struct Case {
        double in, want;
    };
    // With a grid of 10, 14.9 rounds down to 10 and 15 up to 20. The case -15 must give -20, where
    // rounding by floor(x + 0.5) would give -10.
    for (const Case c : {Case{14.9, 10}, Case{15, 20}, Case{-15, -20}, Case{-14.9, -10}, Case{0, 0}}) {
        // y takes the negated input, so each case also tests the mirrored value on the other axis.
        // For 0 this yields -0.0, which EXPECT_DOUBLE_EQ takes as equal to 0.
        double x = c.in, y = -c.in;
        // Either coordinate may be null, which leaves that axis out; a null patcher is refused
        // with -1.
        EXPECT_EQ(jpatcher_snappointtogrid(p, &x, nullptr), 0);
        EXPECT_DOUBLE_EQ(x, c.want) << c.in;
        EXPECT_EQ(jpatcher_snappointtogrid(p, nullptr, &y), 0);
        EXPECT_DOUBLE_EQ(y, -c.want) << c.in;
    }
    EXPECT_EQ(jpatcher_snappointtogrid(nullptr, nullptr, nullptr), -1);
}

TEST_F(PatcherGeometry, HitTestsFindTheFrontBoxThatAnswers)
{
    // The two boxes share the area from x 120 to 200 and y 110 to 160. So (150, 140) lies in both,
    // while (110, 150) is left of this box and lies only in the other.
    object *front = box_at(120, 110, 100, 60);
    object *back = box_at(100, 100, 100, 60);  // a new box goes behind the others
    long code = -1, extra = -1;
    object *hit = nullptr;
    EXPECT_EQ(jpatcher_hittest(p, view, &code, &hit, &extra, 150, 140), 0);
    EXPECT_EQ(hit, front);
    EXPECT_NE(code, 0);
    EXPECT_EQ(jpatcher_hittest(p, view, &code, &hit, &extra, 110, 150), 0);
    EXPECT_EQ(hit, back);
    // A miss is not an error: the call returns 0 and clears both `hit` and `code`, which still
    // held the previous answer.
    EXPECT_EQ(jpatcher_hittest(p, view, &code, &hit, &extra, 500, 500), 0);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(code, 0);
    object_attr_setchar(front, S("hidden"), 1);
    EXPECT_EQ(jpatcher_hittest(p, view, &code, &hit, &extra, 150, 140), 0);
    EXPECT_EQ(hit, back) << "hidden boxes are passed over";
    // The view is required here, unlike in jpatcher_hittest_line, which the cord tests call with a
    // null view.
    EXPECT_EQ(jpatcher_hittest(p, nullptr, &code, &hit, &extra, 150, 140), -1);
}

TEST_F(PatcherGeometry, NearestBoxesPreferTheEarlierOfEquals)
{
    object *left = box_at(0, 0);
    object *right = box_at(200, 0);
    // The right box comes first in the set although it was made second, so the tie below is
    // settled by set order and not by age.
    std::vector<atom> set = set_of({right, left});
    object *found = nullptr;
    EXPECT_EQ(jpatcher_nearestbox(p, nullptr, 2, set.data(), &found, 130, 10), 0);
    EXPECT_EQ(found, right) << "70 away from both: the earlier in the set";
    EXPECT_EQ(jpatcher_nearestbox(p, nullptr, 2, set.data(), &found, 10, 10), 0);
    EXPECT_EQ(found, left);
    EXPECT_EQ(jpatcher_nearestbox(p, nullptr, 2, set.data(), &found, 1e6, 0), 0);
    EXPECT_EQ(found, nullptr) << "farther than 1e5 is never near";
}

TEST_F(PatcherGeometry, PointsSnapToBoxEdgesWithinTheThreshold)
{
    object *b = box_at(100, 100, 50, 40);
    struct Case {
        double x;
        long edge;
        bool snaps;
        double want;
    };
    // The box runs from x 100 to 150 with its middle at 125: edge 1 is the left side, 3 the right
    // side and 6 the middle. The threshold of 5 is inclusive, so 95 snaps and 94.9, at a distance
    // of 5.1, does not. Codes 7 and 0 return no box even with x right on the left side.
    const Case cases[] = {
        {95, 1, true, 100},  {105, 1, true, 100},  {94.9, 1, false, 94.9}, {152, 3, true, 150},
        {127, 6, true, 125}, {100, 7, false, 100}, {100, 0, false, 100},
    };
    for (const Case &c : cases) {
        // y lies far below the box, which ends at 140, and must come back unchanged: these edges
        // move x alone.
        double x = c.x, y = 300;
        object *got = jpatcher_snappointtoobject(p, nullptr, &x, &y, 0, nullptr, 5, 0, nullptr, c.edge);
        EXPECT_EQ(got, c.snaps ? b : nullptr) << c.x << " edge " << c.edge;
        EXPECT_DOUBLE_EQ(x, c.want);
        EXPECT_DOUBLE_EQ(y, 300);
    }
    double x = 95, y = 0;
    std::vector<atom> excluded = set_of({b});
    // On edge 1 an x of 95 snapped in the first case above; with the box on the exclusion list no
    // box is returned.
    EXPECT_EQ(jpatcher_snappointtoobject(p, nullptr, &x, &y, 0, nullptr, 5, 1, excluded.data(), 1), nullptr);
}

TEST_F(PatcherGeometry, SpansCoverBoxesAndTheirCords)
{
    object *a = box_at(100, 100);
    object *b = box_at(300, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    // The bend at (20, 200) lies left of both boxes, which start at x 100, so the left side of the
    // span can only come from the cord.
    ASSERT_EQ(jpatchline_insertsegment(line, 0, 20, 200), 0);
    rect r{};
    // A count of 0 with a null set spans the patcher's own boxes rather than nothing.
    EXPECT_EQ(jpatcher_boxspan(p, nullptr, 0, nullptr, &r), 0);
    rect cord{};
    jpatchline_getbounds(line, &cord);
    EXPECT_DOUBLE_EQ(r.x, cord.x) << "the cord's bend reaches farther left than the boxes";
    EXPECT_DOUBLE_EQ(r.y, 100);
    EXPECT_DOUBLE_EQ(r.x + r.width, 360);
    EXPECT_DOUBLE_EQ(r.y + r.height, 320);
    // Boxes all hidden in a locked view span nothing.
    object_attr_setchar(a, S("hidden"), 1);
    object_attr_setchar(b, S("hidden"), 1);
    object_attr_setchar(view, S("locked"), 1);
    // `r` still holds the span from above, so the zeros show that an empty result is written out.
    EXPECT_EQ(jpatcher_boxspan(p, view, 0, nullptr, &r), 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(jpatcher_boxspan(p, view, 0, nullptr, nullptr), -1);
}

TEST_F(PatcherGeometry, TheNextBoxDownPrefersOneInItsColumn)
{
    object *current = box_at(100, 100);
    // This box is only 5 lower than the current one but starts at x 300, clear of the current
    // column of 100 to 160. The box at (120, 400) is much farther down yet overlaps that column,
    // so direction 2 picks it, and direction 4 picks this one.
    object *near_aside = box_at(300, 105);
    object *below = box_at(120, 400);
    object *found = nullptr;
    EXPECT_EQ(jpatcher_findnextbox(p, nullptr, current, 2, 0, nullptr, &found), 0);
    EXPECT_EQ(found, below);
    EXPECT_EQ(jpatcher_findnextbox(p, nullptr, current, 4, 0, nullptr, &found), 0);
    EXPECT_EQ(found, near_aside);
    EXPECT_EQ(jpatcher_findnextbox(p, nullptr, current, 1, 0, nullptr, &found), 0);
    EXPECT_EQ(found, nullptr);
    // An unknown direction is treated like a direction with no box in it: 0 is returned and
    // `found` is null.
    EXPECT_EQ(jpatcher_findnextbox(p, nullptr, current, 9, 0, nullptr, &found), 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(PatcherGeometry, SortsKeepOrReverseEqualPositions)
{
    object *a = box_at(50, 10);
    object *b = box_at(50, 20);
    object *c = box_at(10, 30);
    struct Case {
        bool forward;
        std::vector<object *> want;
    };
    // a and b share x 50. Forward keeps them in set order after c at x 10; backward is the exact
    // reverse of that list, so the equal pair swaps too.
    for (const Case &k : {Case{true, {c, a, b}}, Case{false, {b, a, c}}}) {
        std::vector<atom> set = set_of({a, b, c});
        EXPECT_EQ(jpatcher_sortboxes_byxpos_sym(p, S("patching_rect"), k.forward, 3, set.data()), 0);
        std::vector<object *> got;
        for (const atom &x : set) got.push_back(static_cast<object *>(x.value.v_obj));
        EXPECT_EQ(got, k.want) << k.forward;
    }
    std::vector<atom> set = set_of({c, a, b});
    EXPECT_EQ(jpatcher_sortboxes_byzorder(p, 1, 3, set.data()), 0);
    EXPECT_EQ(set[0].value.v_obj, a) << "the oldest box is in front";
    EXPECT_EQ(set[2].value.v_obj, c);
    // The result is a yes or no to "not after", unlike strcmp: equal strings give 1, and so does a
    // prefix before the longer string. A sort that needs a strict less-than can't use it directly.
    EXPECT_EQ(jpatcher_string_cmpfn("abc", "abd"), 1);
    EXPECT_EQ(jpatcher_string_cmpfn("abd", "abc"), 0);
    EXPECT_EQ(jpatcher_string_cmpfn("ab", "abc"), 1);
    EXPECT_EQ(jpatcher_string_cmpfn("abc", "ab"), 0);
    EXPECT_EQ(jpatcher_string_cmpfn("ab", "ab"), 1);
}

TEST_F(PatcherGeometry, AttributeQueriesDropBoxesTheyCannotJudge)
{
    object *a = box_at(10, 10);
    object *b = box_at(100, 10);
    std::vector<atom> query(2);
    atom_setfloat(&query[0], 50);
    atom_setfloat(&query[1], 0);
    for (long negate : {0, 1}) {
        ConsoleCapture cap;
        std::vector<atom> set = set_of({a, b});
        // The count goes in as the size of the set and comes out as the number kept.
        long n = 2;
        std::vector<atom> pos(2);
        atom_setfloat(&pos[0], 50);
        atom_setfloat(&pos[1], 10);
        // Two values are compared here, which this operation can't do. Each box is dropped with
        // one console message, and negating does not bring it back.
        EXPECT_EQ(jpatcher_queryattr(p, S("patching_position"), 1, negate, 2, pos.data(), &n, set.data()), 0);
        EXPECT_EQ(n, 0) << "negate " << negate;
        EXPECT_EQ(cap.texts(),
                  std::vector<std::string>(2, "jpatcher_queryattr: can't test array attr in this way"));
    }
    // One value: -1 keeps the boxes below it, 1 those at or above it.
    object_attr_setchar(b, S("hidden"), 1);
    atom limit;
    atom_setlong(&limit, 1);
    struct Case {
        long op, negate;
        std::vector<object *> want;
    };
    // a has the value 0 and b the value 1, tested against a limit of 1. So -1 keeps a, while 1 and
    // 0 (equal) keep b; negating swaps the answer in each case.
    const Case cases[] = {{-1, 0, {a}}, {1, 0, {b}}, {-1, 1, {b}}, {1, 1, {a}}, {0, 0, {b}}, {0, 1, {a}}};
    for (const Case &c : cases) {
        std::vector<atom> set = set_of({a, b});
        long n = 2;
        EXPECT_EQ(jpatcher_queryattr(p, S("hidden"), c.op, c.negate, 1, &limit, &n, set.data()), 0);
        std::vector<object *> got;
        // Only the first `n` atoms are the result; the rest of the array must not be read as kept
        // boxes.
        for (long k = 0; k < n; ++k) got.push_back(static_cast<object *>(set[k].value.v_obj));
        EXPECT_EQ(got, c.want) << c.op << " " << c.negate;
    }
    ConsoleCapture cap;
    std::vector<atom> set = set_of({a, b});
    long n = 2;
    // An unknown operation drops every box with a message for each but still returns 0, whereas an
    // empty list of values is refused with -1.
    EXPECT_EQ(jpatcher_queryattr(p, S("hidden"), 5, 0, 1, &limit, &n, set.data()), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>(2, "jpatcher_queryattr: unknown attr_op"));
    EXPECT_EQ(jpatcher_queryattr(p, S("hidden"), 0, 0, 0, &limit, &n, set.data()), -1);
}

TEST_F(PatcherGeometry, CordsAreHitWithoutEverBeingPainted)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    object *found = nullptr;
    long part = -1;
    // The boxes share the same x, so the cord falls straight from the outlet, and y 200 lies in
    // the gap between them, which runs from 120 to 300.
    EXPECT_EQ(jpatcher_hittest_line(p, nullptr, &found, &part, sx, 200), 0);
    EXPECT_EQ(found, line);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(jpatcher_hittest_line(p, nullptr, &found, &part, sx + 30, 200), 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(PatcherGeometry, CordHitTestFollowsCordsMadeMovedAndFreed)
{
    object *a = box_at(100, 100);
    object *b = box_at(100, 300);
    object *far = box_at(100, 400);
    object *c = box_at(300, 100);
    object *d = box_at(300, 300);
    object *older = jpatcher_doconnectobj(p, a, 0, b, 0);
    // This cord leaves the same outlet as the older one and runs on behind b to y 400, so the two
    // overlap only down to about y 300. At y 350 it is alone.
    object *newer = jpatcher_doconnectobj(p, a, 0, far, 0);
    object *other = jpatcher_doconnectobj(p, c, 0, d, 0);
    ASSERT_TRUE(older && newer && other);
    double sx = 0, sy = 0, ox = 0, oy = 0;
    jpatchline_getstartpoint(older, &sx, &sy);
    jpatchline_getstartpoint(other, &ox, &oy);
    auto hit = [&](double x, double y) {
        object *found = nullptr;
        long part = -1;
        EXPECT_EQ(jpatcher_hittest_line(p, nullptr, &found, &part, x, y), 0);
        return found;
    };
    // Where two cords lie on each other the newest is the one hit.
    EXPECT_EQ(hit(sx, 200), newer);
    EXPECT_EQ(hit(sx, 350), newer);
    EXPECT_EQ(hit(ox, 200), other);
    EXPECT_EQ(hit(sx + 30, 200), nullptr);

    // Moving a box moves its cord's hit area with it, after the cord was hit before.
    double moved[4] = {400, 400, 60, 20};
    object_attr_setdouble_array(far, S("patching_rect"), 4, moved);
    double ex = 0, ey = 0;
    jpatchline_getendpoint(newer, &ex, &ey);
    // Only the far end moved, so the start point read earlier still holds. The midpoint lies on
    // the slanted cord, well away from its old path.
    const double mx = (sx + ex) / 2, my = (sy + ey) / 2;
    EXPECT_EQ(hit(mx, my), newer);
    EXPECT_EQ(hit(sx, 350), nullptr);
    // At y 200 the moved cord is now roughly 86 to the right, which uncovers the older one.
    EXPECT_EQ(hit(sx, 200), older);

    // Freeing a cord before the others leaves the rest found where they are.
    object_free(older);
    EXPECT_EQ(hit(sx, 200), nullptr);
    EXPECT_EQ(hit(mx, my), newer);
    EXPECT_EQ(hit(ox, 200), other);
    object *again = jpatcher_doconnectobj(p, c, 0, far, 0);
    ASSERT_NE(again, nullptr);
    jpatchline_getendpoint(again, &ex, &ey);
    EXPECT_EQ(hit((ox + ex) / 2, (oy + ey) / 2), again);
    // Both cords from c start at this outlet and have hardly parted 2 below it, so the newer wins.
    // At y 250 they are about 46 apart, and the older is found again.
    EXPECT_EQ(hit(ox, oy + 2), again);
    object_free(newer);
    EXPECT_EQ(hit(mx, my), nullptr);
    EXPECT_EQ(hit(ox, 250), other);
}

TEST_F(PatcherGeometry, TheNewestOfManyCordsOverThePointIsHit)
{
    // Cords through the point between cords far from it, enough for several blocks of
    // the bounds table; each time the newest through the point goes, the next is hit.
    object *a = box_at(100, 100);
    std::vector<object *> through;
    for (int i = 0; i < 19; ++i) {
        object *far_from = box_at(600 + 80 * i, 100);
        object *far_to = box_at(600 + 80 * i, 300);
        ASSERT_NE(jpatcher_doconnectobj(p, far_from, 0, far_to, 0), nullptr);
        // The far ends start at y 300 and go down in steps of 30, so every one of these cords
        // crosses y 200 directly under the outlet they share.
        through.push_back(jpatcher_doconnectobj(p, a, 0, box_at(100, 300 + 30 * i), 0));
        ASSERT_NE(through.back(), nullptr);
    }
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(through.front(), &sx, &sy);
    while (!through.empty()) {
        object *found = nullptr;
        long part = -1;
        EXPECT_EQ(jpatcher_hittest_line(p, nullptr, &found, &part, sx, 200), 0);
        // The comparison comes before the free, and the pointer is dropped right after it, so the
        // list holds only living cords.
        EXPECT_EQ(found, through.back()) << through.size();
        object_free(through.back());
        through.pop_back();
    }
    object *found = nullptr;
    long part = -1;
    EXPECT_EQ(jpatcher_hittest_line(p, nullptr, &found, &part, sx, 200), 0);
    // The cords far to the right are still there, so a null answer means they were tested and
    // missed, not that the patcher has none.
    EXPECT_EQ(found, nullptr);
}

TEST_F(PatcherGeometry, PortsAndCordsSnapNearby)
{
    object *a = box_at(100, 100);
    object *b = box_at(104, 300);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    std::vector<atom> set = set_of({a, b});
    object *found = nullptr;
    long index = -1, isinlet = -1;
    // The point lies just inside the top of b, beside its inlet, while the outlet of a is far
    // above.
    EXPECT_EQ(jpatcher_nearestconnectableio(p, nullptr, nullptr, 0, 1, 1, 110, 301, 2, set.data(), &found,
                                            &index, &isinlet),
              0);
    EXPECT_EQ(found, b);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(isinlet, 1);
    EXPECT_EQ(jpatcher_nearestoutlet(p, nullptr, 2, set.data(), &found, &index, 110, 130), 0);
    EXPECT_EQ(found, a);
    EXPECT_EQ(jpatcher_nearestinlet(p, nullptr, 0, nullptr, &found, &index, 0, 0), -1);
    // The cord into b is nearly vertical: 4 apart.
    double own[2] = {}, other[2] = {};
    long at = -1;
    // The boxes stand at x 100 and 104, so the ends of the cord are 4 apart. A threshold of 5
    // accepts that and one of 3 does not.
    EXPECT_EQ(jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 0, 1, 5, &index, own, own + 1, &at, other,
                                              other + 1),
              0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(at, 1);
    EXPECT_DOUBLE_EQ(own[0] - other[0], 4);
    EXPECT_EQ(jpatcher_snapobjecttoconnection(p, b, 0, nullptr, 0, 1, 3, &index, own, own + 1, &at, other,
                                              other + 1),
              0);
    // The call returned 0, so -1 in `index` is the only sign that nothing was near enough.
    EXPECT_EQ(index, -1) << "beyond the threshold";
}

TEST_F(PatcherGeometry, FiltersThinSetsInPlace)
{
    object *a = box_at(10, 10);
    object *b = box_at(100, 200);
    object *c = box_at(300, 10);
    std::vector<atom> set = set_of({a, b, c});
    long n = 3;
    // a lies within the rectangle; b at y 200 is below it and c at x 300 is to its right.
    rect r{0, 0, 200, 100};
    EXPECT_EQ(jpatcher_rectintersectsboxrect(p, &r, S("patching_rect"), &n, set.data()), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(set[0].value.v_obj, a);
    // The last call thinned the set and lowered the count, so both are restored before the next
    // filter.
    set = set_of({a, b, c});
    n = 3;
    EXPECT_EQ(jpatcher_boxverticalposition(p, 1, 1, &n, set.data(), 100), 0);
    EXPECT_EQ(n, 2);
    // b at y 200 is dropped and c moves up into its slot: survivors are packed to the front in
    // their old order.
    EXPECT_EQ(set[1].value.v_obj, c);
    std::vector<atom> out = set_of({c});
    n = 3;
    set = set_of({a, b, c});
    EXPECT_EQ(jpatcher_excludeboxes(p, 1, out.data(), &n, set.data()), 0);
    EXPECT_EQ(n, 2);
    n = 3;
    set = set_of({a, b, c});
    EXPECT_EQ(jpatcher_understands(p, S("int"), &n, set.data()), 0);
    EXPECT_EQ(n, 3);
    // The previous call kept all three, so the set and count can be used again as they are.
    EXPECT_EQ(jpatcher_understands(p, S("nosuchmessage"), &n, set.data()), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(jpatcher_apply_selector(nullptr, nullptr, nullptr, &n, set.data()), -1);
    atom *copy = nullptr;
    EXPECT_EQ(atom_copyargv(1, out.data(), &copy), 0);
    EXPECT_EQ(copy[0].value.v_obj, c);
    long have = 1;
    // Growing may move the block, so the pointer and the count are both passed by address and
    // updated. The caller owns the array and frees it; the box it points to still belongs to the
    // patcher.
    EXPECT_EQ(jpatcher_atomrealloc(5, &have, &copy), 0);
    EXPECT_EQ(have, 5);
    sysmem_freeptr(copy);
}

}  // namespace
