// Nested temporary marks over a patcher's boxes and the cord questions answered with
// them: cords inside, touching, entering and leaving a set, a box's cord counts, the
// cord between two objects and the boxes downstream of a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using patcher_test::make_box;
using patcher_test::PatcherTest;

namespace {

using ruvtest::S;

// Indexes 0 to 3 in boxes stand for the names A to D. The patcher starts without cords, so each
// test draws the ones it needs. Freeing p is the whole cleanup, and the box pointers must not be
// used after it.
class Marks : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        for (const char *name : {"A", "B", "C", "D"}) {
            const std::string json =
                std::string(R"({"ruvclass": "testbox", "inner": "tracker", "varname": ")") + name + "\"}";
            boxes.push_back(make_box(p, json.c_str()));
        }
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    // Joins the first outlet of one box to the first inlet of another. The result can be null, so
    // the tests check it before they compare cords with it.
    object *cord(int from, int to) { return jpatcher_doconnectobj(p, boxes[from], 0, boxes[to], 0); }
    std::vector<atom> set_of(const std::vector<int> &which)
    {
        std::vector<atom> out(which.size());
        for (size_t i = 0; i < which.size(); ++i) atom_setobj(&out[i], boxes[static_cast<size_t>(which[i])]);
        return out;
    }
    jbox *B(int i) { return reinterpret_cast<jbox *>(boxes[static_cast<size_t>(i)]); }
    jpatcher *p = nullptr;
    std::vector<object *> boxes;
};

using Query = ruv_err (*)(jpatcher *, long, atom *, long *, atom **);

// Runs one cord query and copies its answer. Both outputs start at junk values, so a count of zero
// has to come with a pointer that the query itself set to null. The array belongs to the caller
// and is freed here, after the cord pointers have been copied out of it; the cords stay with the
// patcher.
std::vector<object *> answer(jpatcher *p, Query q, std::vector<atom> set)
{
    long n = -1;
    atom *lines = reinterpret_cast<atom *>(1);
    EXPECT_EQ(q(p, static_cast<long>(set.size()), set.data(), &n, &lines), 0);
    std::vector<object *> out;
    for (long i = 0; i < n; ++i) out.push_back(static_cast<object *>(atom_getobj(lines + i)));
    if (n == 0) {
        EXPECT_EQ(lines, nullptr);
    }
    if (lines) sysmem_freeptr(lines);
    return out;
}

}  // namespace

TEST_F(Marks, MarksNestAndAnInnerQueryKeepsTheOuterSet)
{
    object *ab = cord(0, 1);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(jpatcher_tempmark(p), 0u);
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    std::vector<atom> a = set_of({0});
    jpatcher_box_marktemp(p, 1, a.data());
    EXPECT_EQ(jpatcher_tempmark(p), 1u);

    // A query inside uses the next bit and leaves the outer marks as they were.
    EXPECT_EQ(answer(p, jpatcher_getfullyconnectedlines, set_of({0, 1})), std::vector<object *>{ab});
    EXPECT_EQ(jpatcher_tempmark(p), 1u);
    EXPECT_NE(jpatcher_box_checktemp(p, B(0)), 0u);
    EXPECT_EQ(jpatcher_box_checktemp(p, B(1)), 0u);
    // The counter goes up by one for a box marked at the current level, so the four calls leave it
    // at 1: A alone is marked.
    jbox_tempcounter counter{p, 0};
    for (int i = 0; i < 4; ++i) jbox_counttemp(B(i), &counter);
    EXPECT_EQ(counter.count, 1);
    jpatcher_box_settemp(p, B(0), 0);
    EXPECT_EQ(jpatcher_box_checktemp(p, B(0)), 0u);
    EXPECT_EQ(jpatcher_box_checktemp(p, nullptr), 0u);

    // 63 levels in all; each pop gives back the enclosing bit.
    for (int level = 2; level <= 63; ++level) jpatcher_box_pushtemp(p);
    // One level was open before the loop, and 62 more pushes make 63. Level n uses bit n - 1, so
    // level 1 gives 1 and level 63 gives 1 << 62.
    EXPECT_EQ(jpatcher_tempmark(p), uint64_t{1} << 62);
    // D is marked at level 63, then 62 pops lead back to level 1. A check looks at the bit of the
    // current level, so D must read as unmarked there.
    jpatcher_box_settemp(p, B(3), 1);
    for (int level = 63; level > 1; --level) jpatcher_box_poptemp(p);
    EXPECT_EQ(jpatcher_tempmark(p), 1u);
    EXPECT_EQ(jpatcher_box_checktemp(p, B(3)), 0u) << "the deep mark is not the outer one";
    jpatcher_box_poptemp(p);
    EXPECT_EQ(jpatcher_tempmark(p), 0u);
}

TEST_F(Marks, MarkingOutsideAPushIsAnInternalError)
{
    ConsoleCapture cap;
    std::vector<atom> a = set_of({0});
    // With no level open the current mark is 0, so there is no bit to give the box. The call
    // reports that on the console and leaves the box's marks at 0.
    jpatcher_box_marktemp(p, 1, a.data());
    EXPECT_EQ(cap.texts(3),
              std::vector<std::string>{"jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!"});
    EXPECT_EQ(jbox_marks(B(0)), 0u);

    // A number, an unknown name and a scripting name: only the name marks.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    atom mixed[3];
    atom_setlong(mixed, 0);
    atom_setsym(mixed + 1, S("nobody"));
    atom_setsym(mixed + 2, S("C"));
    jpatcher_box_marktemp(p, 3, mixed);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(jpatcher_box_checktemp(p, B(i)) != 0, i == 2) << i;
    jpatcher_box_poptemp(p);
}

TEST_F(Marks, CordsInsideTouchingEnteringAndLeavingASet)
{
    // The cords form a ring, A to B to C to D and back to A. The set {A, B} therefore has one cord
    // inside it, one leaving from B and one entering at A.
    object *ab = cord(0, 1), *bc = cord(1, 2), *cd = cord(2, 3), *da = cord(3, 0);
    ASSERT_TRUE(ab && bc && cd && da);
    struct Case {
        std::vector<int> set;
        Query query;
        const char *name;
        std::vector<object *> expect;
    };
    // "inlet" picks cords whose destination is in the set and "outlet" those whose source is. For
    // {A, B} that gives ab and da, then ab and bc; "semi" joins the two answers and lists ab once.
    // The comparison includes the order, which here is the order of drawing. Naming B twice must
    // not list bc twice.
    const Case cases[] = {
        {{0, 1}, jpatcher_getfullyconnectedlines, "fully", {ab}},
        {{0, 1}, jpatcher_getsemiconnectedlines, "semi", {ab, bc, da}},
        {{0, 1}, jpatcher_getinletlines, "inlet", {ab, da}},
        {{0, 1}, jpatcher_getoutletlines, "outlet", {ab, bc}},
        {{1}, jpatcher_getfullyconnectedlines, "fully, one box", {}},
        {{1}, jpatcher_getsemiconnectedlines, "semi, one box", {ab, bc}},
        {{1, 1}, jpatcher_getoutletlines, "outlet, named twice", {bc}},
        {{}, jpatcher_getsemiconnectedlines, "no set", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(answer(p, c.query, set_of(c.set)), c.expect) << c.name;
    EXPECT_EQ(jpatcher_tempmark(p), 0u);

    // A query needs both output pointers: it fails with -1 when lines is null, with or without a
    // count pointer.
    long n = 5;
    std::vector<atom> set = set_of({0});
    EXPECT_EQ(jpatcher_getinletlines(p, 1, set.data(), &n, nullptr), -1);
    EXPECT_EQ(jpatcher_getinletlines(p, 1, set.data(), nullptr, nullptr), -1);
}

TEST_F(Marks, ConnectionCountsAndTheCordBetweenTwoObjects)
{
    object *ab = cord(0, 1);
    object *self = cord(2, 2);
    ASSERT_NE(ab, nullptr);
    long in = -1, out = -1;
    // A cord from a box to itself may be refused, so its counts are checked when it was made. That
    // single cord counts once as incoming and once as outgoing.
    if (self) {
        EXPECT_EQ(jpatcher_getboxconnectioncounts(p, boxes[2], &in, &out), 0);
        EXPECT_EQ(in, 1);
        EXPECT_EQ(out, 1);
    }
    EXPECT_EQ(jpatcher_getboxconnectioncounts(p, boxes[1], &in, nullptr), 0);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(jpatcher_getboxconnectioncounts(p, boxes[3], &in, &out), 0);
    EXPECT_EQ(in + out, 0);

    // The lookup takes the objects inside the boxes, not the boxes. Direction and outlet number
    // both matter: the same pair reversed, or asked for at outlet 1, finds nothing.
    object *ia = jbox_getobject(B(0)), *ib = jbox_getobject(B(1));
    EXPECT_EQ(reinterpret_cast<object *>(object_method(p, S("linefromobjects"), ia, ib, 0L, 0L)), ab);
    EXPECT_EQ(jpatcher_linefromobjects(p, ia, ib, 1, 0), nullptr) << "another outlet";
    EXPECT_EQ(jpatcher_linefromobjects(p, ib, ia, 0, 0), nullptr) << "the other way round";

    // An object shown in a box names that box.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    atom a;
    atom_setobj(&a, ib);
    jpatcher_box_marktemp(p, 1, &a);
    EXPECT_NE(jpatcher_box_checktemp(p, B(1)), 0u);
    jpatcher_box_poptemp(p);

    jpatcher_freeifconnected(p, boxes[1]);
    EXPECT_EQ(jpatcher_findpatchline(p, boxes[0], 0, boxes[1], 0), nullptr);
}

TEST_F(Marks, FindConnectedFollowsCordsDownstream)
{
    // C leads back to B, so the search meets a box it has already found. The answer starts with
    // the box it was given and lists B once, though two cords reach it.
    ASSERT_TRUE(cord(0, 1) && cord(1, 2) && cord(2, 1));
    std::vector<atom> from_a = set_of({0});
    long n = 0;
    atom *found = nullptr;
    ASSERT_EQ(jpatcher_findconnected(p, 1, from_a.data(), &n, &found), 0);
    std::vector<object *> got;
    for (long i = 0; i < n; ++i) got.push_back(static_cast<object *>(atom_getobj(found + i)));
    sysmem_freeptr(found);
    EXPECT_EQ(got, (std::vector<object *>{boxes[0], boxes[1], boxes[2]})) << "the cycle ends, D is apart";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(jbox_marks(B(i)), 0u);
    EXPECT_EQ(jpatcher_tempmark(p), 0u);

    // The search refuses to run while a mark level is open: it returns -1 and sets n, which was 3,
    // to 0. The array in found was freed above and is not read again.
    jpatcher_box_pushtemp(p);
    EXPECT_EQ(jpatcher_findconnected(p, 1, from_a.data(), &n, &found), -1);
    EXPECT_EQ(n, 0);
    jpatcher_box_poptemp(p);
}
