// The patcher's messages over many boxes (drawing order in one pass, moving and
// sizing by a delta) and its utilities: the paste offset, the log of new boxes and
// the box listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using patcher_test::make_box;
using patcher_test::PatcherTest;
using patcher_test::recordingview_new;

namespace {

using ruvtest::S;

// Gives each test an empty patcher with a recording view linked to it. Boxes are made by name
// through box(), and order() reads the drawing order back as a line of those names, so a whole
// rearrangement is checked with one string. Messages go in as parsed text or as atoms, and results
// are read from the boxes, the cords or the patcher's own counts. The view also serves as a plain
// listener in the log and listener test.
class Bulk : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        view = recordingview_new(1);
        jpatcher_linkview(p, view);
    }
    void TearDown() override
    {
        // The link is undone while both ends still exist; after that the patcher and the view can
        // be freed one after the other.
        jpatcher_unlinkview(p, view);
        object_free(p);
        object_free(view);
        PatcherTest::TearDown();
    }
    object *box(const char *name, int background = 0)
    {
        // The name goes into the JSON as it stands, so it must need no escaping. Each box starts
        // at 0, 0 with size 40 by 20, and the rectangles expected in the delta test are reckoned
        // from that.
        const std::string json =
            std::string(R"({"ruvclass": "testbox", "patching_rect": [0, 0, 40, 20], "varname": ")") + name +
            "\", \"background\": " + std::to_string(background) + "}";
        object *b = make_box(p, json.c_str());
        names.emplace_back(b, name);
        return b;
    }
    // Back to front: the list from the newest box.
    std::string order()
    {
        std::string out;
        // Boxes are matched by pointer against those made through box(); one made in another way
        // would be left out of the text without notice.
        for (long i = 0; i < jpatcher_getboxcount(p); ++i)
            for (const auto &[b, name] : names)
                if (b == jpatcher_getnthobject(p, i)) out += (out.empty() ? "" : " ") + name;
        return out;
    }
    object *named(const std::string &name)
    {
        for (const auto &[b, n] : names)
            if (n == name) return b;
        return nullptr;
    }
    // Sends the patcher the message as a patch does (a message box, thispatcher).
    void send(const char *message, const char *text)
    {
        // Starting from a null pointer, atom_setparse allocates the atoms, and they must stay
        // alive until typedmess has returned.
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, text);
        typedmess(p, S(message), ac, av);
        if (av) sysmem_freeptr(av);
    }
    jpatcher *p = nullptr;
    object *view = nullptr;
    std::vector<std::pair<object *, std::string>> names;
};

std::vector<double> rect_of(object *b)
{
    // Reads the field in the box itself, without passing through an attribute getter.
    const rect &r = reinterpret_cast<jbox *>(b)->patching_rect;
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

TEST_F(Bulk, OrderMessagesMoveTheNamedBoxesTogether)
{
    // The comma operator works from left to right, so A is the newest and the start is "A B C".
    // The first step takes A and B past C in the order they already have, giving "C A B".
    box("C"), box("B"), box("A");  // a new box goes to the back
    struct Step {
        const char *message, *boxes, *after;
    };
    // The rows share one patcher and each starts from the result of the row above, so they cannot
    // be reordered. "bringforward" and "sendbackward" move by one place: A in "A B C" changes
    // places with B only. A name that no box has leaves the order as it is.
    const Step steps[] = {
        {"bringtofront", "A B", "C A B"},
        {"sendtoback", "B A", "A B C"},  // their order kept, not the order
                                         // named
        {"bringforward", "A", "B A C"},
        {"sendbackward", "C", "B C A"},
        {"bringtofront", "nobody", "B C A"},
    };
    for (const Step &s : steps) {
        send(s.message, s.boxes);
        EXPECT_EQ(order(), s.after) << s.message << " " << s.boxes;
    }
    // Background boxes go to the ends of their band.
    box("G", 1);
    send("sendtoback", "G");
    ASSERT_EQ(order(), "G B C A");
    box("H", 1);
    send("sendtoback", "H");
    // H is a background box and B is not, so one message has two destinations: H rises just past
    // G, to the front of the background band, while B goes to the very front.
    send("bringtofront", "H B");
    EXPECT_EQ(order(), "G H C A B");
    send("excludebg", "H");
    EXPECT_EQ(reinterpret_cast<jbox *>(named("H"))->background, 0);
    send("includebg", "A");
    EXPECT_EQ(reinterpret_cast<jbox *>(named("A"))->background, 1);
}

TEST_F(Bulk, MovingAndSizingByADelta)
{
    object *a = box("A"), *b = box("B");
    // The message holds the rectangle's name, the two deltas and then the boxes. The unknown name
    // stands between A and B to show that it is skipped and does not end the list.
    send("moveboxes", "patching_rect 10 5 A nobody B");
    EXPECT_EQ(rect_of(a), (std::vector<double>{10, 5, 40, 20}));
    EXPECT_EQ(rect_of(b), (std::vector<double>{10, 5, 40, 20}));
    // The width would be 40 - 35 = 5 and is held at 10, while the height becomes 20 + 4 = 24. The
    // position does not change.
    send("sizeboxes", "patching_rect -35 4 A");
    EXPECT_EQ(rect_of(a), (std::vector<double>{10, 5, 10, 24})) << "the minimum width holds";
    // Neither message has an effect: the first names no box, the second names a rectangle that
    // these messages do not move.
    send("moveboxes", "patching_rect 10 5");
    send("moveboxes", "window_rect 10 5 A");
    EXPECT_EQ(rect_of(a), (std::vector<double>{10, 5, 10, 24}));

    // The paste offset moves the patching position, and a presentation rectangle
    // only when it has a size.
    jpatcher_setoffset(p, 7, 3);
    pt off{};
    jpatcher_getoffset(p, &off);
    EXPECT_EQ(off.x, 7);
    // Setting the offset moves nothing by itself. This call applies it to one box, taking B from
    // 10, 5 to 17, 8.
    jpatcher_offsetobject(p, b);
    EXPECT_EQ(rect_of(b), (std::vector<double>{17, 8, 40, 20}));
    // The -1 values make sure that the zeros checked below were written by the call.
    rect pr{-1, -1, -1, -1};
    jbox_getrect(reinterpret_cast<jbox *>(b), S("presentation_rect"), &pr);
    EXPECT_EQ(pr.x + pr.y + pr.width + pr.height, 0);
    double ratio = 2;
    // The ratio multiplies position and size alike: 17, 8, 40, 20 become 34, 16, 80, 40.
    jpatcher_scalebox(b, &ratio);
    EXPECT_EQ(rect_of(b), (std::vector<double>{34, 16, 80, 40}));
}

// The bends of a cord between two boxes that move travel with them; a cord with only
// one end moved keeps its bends.
TEST_F(Bulk, MovingBothEndsOfACordMovesItsBends)
{
    jpatcher *doc = patcher_test::load_fixture("cords.json");
    ASSERT_NE(doc, nullptr);
    object *one = jpatcher_getboxfromid(doc, S("obj-1")), *two = jpatcher_getboxfromid(doc, S("obj-2")),
           *three = jpatcher_getboxfromid(doc, S("obj-3"));
    ASSERT_TRUE(one && two && three);
    object *both = nullptr, *half = nullptr;
    // The cords are told apart by their first box alone: the one that leaves "obj-1" has both ends
    // among the moved boxes, and the other one does not.
    for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(doc)); l;
         l = jpatchline_get_nextline(l))
        (jpatchline_get_box1(l) == one ? both : half) = l;
    ASSERT_TRUE(both && half);
    atom bends[2];
    atom_setfloat(bends, 50), atom_setfloat(bends + 1, 90);
    // Both cords get the same bend at 50, 90, so a difference afterwards can only come from the
    // move.
    for (object *l : {both, half})
        ASSERT_EQ(object_attr_setvalueof(l, S("midpoints"), 2, bends), RUV_ERR_NONE);

    atom message[6];
    atom_setsym(message, S("patching_rect"));
    atom_setfloat(message + 1, 10), atom_setfloat(message + 2, 5);
    // Boxes may be given as object atoms as well as by name. With the delta 10, 5 the bend of the
    // first cord goes to 60, 95.
    atom_setobj(message + 3, one), atom_setobj(message + 4, two), atom_setobj(message + 5, three);
    typedmess(doc, S("moveboxes"), 6, message);

    struct Case {
        object *line;
        double x, y;
    } const cases[] = {{both, 60, 95}, {half, 50, 90}};
    for (const Case &c : cases) {
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(c.line, S("midpoints"), &ac, &av), RUV_ERR_NONE);
        ASSERT_EQ(ac, 2);
        EXPECT_DOUBLE_EQ(atom_getfloat(av), c.x);
        EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), c.y);
        sysmem_freeptr(av);
    }
    object_free(doc);
}

TEST_F(Bulk, TheNewObjectLogAndBoxListeners)
{
    // With no log open the call answers -1 and must clear both results, so they start with values
    // that are plainly not 0 and null.
    long n = 5;
    object **logged = reinterpret_cast<object **>(1);
    EXPECT_EQ(jpatcher_getnewobjects(p, &n, &logged), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(logged, nullptr);
    jpatcher_beginlognewobjects(p);
    object *a = box("A");
    jpatcher_beginlognewobjects(p);  // keeps the first log
    object *b = box("B");
    object *c = box("C");
    // A box freed while the log is open must drop out of it, or the array below would hand back a
    // dangling pointer. That leaves a and c.
    object_free(b);
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 2);
    ASSERT_EQ(jpatcher_getnewobjects(p, &n, &logged), 0);
    EXPECT_EQ(std::vector<object *>(logged, logged + n), (std::vector<object *>{a, c}));
    sysmem_freeptr(logged);
    jpatcher_endlognewobjects(p);
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 0);

    jpatcher_addboxlistener(p, view);
    jpatcher_addboxlistener(p, a);
    EXPECT_EQ(jpatcher_boxlistenercount(p), 2);
    jpatcher_removeboxlistener(p, view);
    // Removing the same listener twice changes nothing more. The count goes from 2 to 1 and stays
    // there until a is removed.
    jpatcher_removeboxlistener(p, view);
    jpatcher_removeboxlistener(p, a);
    EXPECT_EQ(jpatcher_boxlistenercount(p), 0);
    jpatcher_addboxlistener(p, view);
    EXPECT_EQ(jpatcher_boxlistenercount(p), 1);
}

// Walking a patcher's cords with "nextline" gives every cord once, newest first, also
// when two walks over two patchers take turns and when a cord goes in mid-walk.
TEST_F(Bulk, WalksOverCordsGiveEachCordOnceWhateverWalksRunBeside)
{
    jpatcher *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    std::vector<object *> made[2];
    for (int k = 0; k < 2; ++k) {
        jpatcher *in = k ? q : p;
        std::vector<object *> boxes;
        for (int i = 0; i < 6; ++i)
            boxes.push_back(make_box(in, R"({"box": {"ruvclass": "newobj", "text": "+ 1"}})"));
        // Six boxes in a chain give five cords. Each is picked up straight after it is made, while
        // it is still the first line.
        for (int i = 1; i < 6; ++i) {
            ASSERT_NE(boxes[i], nullptr);
            jpatcher_connectobj(in, boxes[i - 1], 0, boxes[i], 0, 0, 0, 0);
            // The newest cord is the first line.
            made[k].push_back(jpatcher_get_firstline(reinterpret_cast<object *>(in)));
            ASSERT_NE(made[k].back(), nullptr);
            ASSERT_EQ(jpatchline_get_box1(made[k].back()), boxes[i - 1]);
        }
    }
    const std::vector<object *> newest_first[2] = {{made[0].rbegin(), made[0].rend()},
                                                   {made[1].rbegin(), made[1].rend()}};
    std::vector<object *> seen[2];
    object *at[2] = {jpatcher_get_firstline(reinterpret_cast<object *>(p)),
                     jpatcher_get_firstline(reinterpret_cast<object *>(q))};
    // The two walks take one step each in turn, so "nextline" must find its way from the cord it
    // is given and not from a position remembered for a single walk.
    while (at[0] || at[1])
        for (int k = 0; k < 2; ++k)
            if (at[k]) {
                seen[k].push_back(at[k]);
                at[k] = jpatchline_get_nextline(at[k]);
            }
    EXPECT_EQ(seen[0], newest_first[0]);
    EXPECT_EQ(seen[1], newest_first[1]);

    // A cord taken out while a walk stands on its older neighbour.
    object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p));
    l = jpatchline_get_nextline(l);
    // The walk already stands on the second newest cord when the newest is freed. It must go on to
    // give that cord and the three older ones, each once.
    object_free(newest_first[0][0]);
    std::vector<object *> rest;
    for (; l; l = jpatchline_get_nextline(l)) rest.push_back(l);
    EXPECT_EQ(rest, std::vector<object *>(newest_first[0].begin() + 1, newest_first[0].end()));
    object_free(q);
}
