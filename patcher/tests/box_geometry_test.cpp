// Box rectangles kept within their size limits, presentation membership, the hit
// test over one box in a view standing in for the canvas, and the drawing order of
// a patcher's boxes with the background band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::make_box;
using patcher_test::Notice;
using patcher_test::PatcherTest;
using patcher_test::recordingview_new;
using patcher_test::recordingview_notices;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// A view with the settings the hit test reads.
struct HitView {
    // Stays the first member: the tests cast a HitView pointer to an object pointer, and that only
    // works while the object header sits at the very start.
    object ob;
    // register_hitview hands this field's offset to class_obexoffset_set, so it may move within
    // the struct but must not be dropped.
    void *obex;
    // The four switches are read as "char" attributes by offset. Changing a field's type means
    // changing the type symbol in register_hitview too.
    char locked;
    char presentation;
    char unlockedinteraction;
    char autolockunselected;
    double zoomfactor;
    // The one selected box, or null for none. It has no offset attribute; the hit test sees it as
    // "selectedboxes" through hitview_selected.
    object *selected;
};
ruvclass *g_hitview = nullptr;

// Getter behind "selectedboxes". It answers a list of at most one atom, holding the box as an
// object.
ruv_err hitview_selected(HitView *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    // An empty selection is a success with a count of zero, not an error, and the atom pointer is
    // left as the caller passed it.
    if (!x->selected) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, x->selected);
    return RUV_ERR_NONE;
}

void register_hitview()
{
    // SetUp calls this for each test while the class lives in a global, so only the first call may
    // build and register it.
    if (g_hitview) return;
    g_hitview = class_new("geomtest_view", nullptr, nullptr, sizeof(HitView), nullptr, 0);
    class_obexoffset_set(g_hitview, offsetof(HitView, obex));
    // These attributes differ only in name and offset, so one loop adds them. The zoom factor
    // needs its own call because it is a float64.
    for (auto [name, off] : {std::pair{"locked", offsetof(HitView, locked)},
                             std::pair{"presentation", offsetof(HitView, presentation)},
                             std::pair{"unlockedinteraction", offsetof(HitView, unlockedinteraction)},
                             std::pair{"autolockunselected", offsetof(HitView, autolockunselected)}})
        class_addattr(g_hitview,
                      attr_offset_new(name, S("char"), 0, nullptr, nullptr, static_cast<long>(off)));
    class_addattr(g_hitview, attr_offset_new("zoomfactor", S("float64"), 0, nullptr, nullptr,
                                             static_cast<long>(offsetof(HitView, zoomfactor))));
    // A computed attribute: hitview_selected supplies the value, so the 0 passed as offset does
    // not point at a field of HitView.
    class_addattr(g_hitview,
                  attr_offset_new("selectedboxes", S("atom"), 0, as_method(hitview_selected), nullptr, 0));
    class_register(S("nobox"), g_hitview);
}

// A box class of the test's own, whose attributes a test may replace.
struct RectReadBox {
    // Stays first, since a RectReadBox is handed around as a jbox and as an object through plain
    // pointer casts.
    jbox b;
};
ruvclass *g_rectreadbox = nullptr;

// The arguments go on to jbox_new unread, so a "patching_rect" in the box's JSON is taken up by
// the box base and not by this class.
RectReadBox *rectreadbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<RectReadBox *>(object_alloc(g_rectreadbox));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Comes last, once jbox_new has succeeded; the failure paths above return null without
    // reaching it.
    jbox_ready(&x->b);
    return x;
}

void rectreadbox_free(RectReadBox *x)
{
    // Ends only what jbox_new set up. The struct adds no fields to the base, so there is nothing
    // else to release.
    jbox_free(&x->b);
}

ruvclass *rectreadbox_class()
{
    // One class serves the whole process. An attribute replaced on it, as
    // BoxRectanglesReadAsTheirAttributesAnswer does, stays replaced for whoever asks for the class
    // later.
    if (g_rectreadbox) return g_rectreadbox;
    g_rectreadbox = class_new("geomtest_rectreadbox", as_method(rectreadbox_new), as_method(rectreadbox_free),
                              sizeof(RectReadBox), nullptr, atomtype_gimme, 0);
    g_rectreadbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_rectreadbox, 0);
    class_register(S("box"), g_rectreadbox);
    return g_rectreadbox;
}

// Getters answering a fixed rectangle in place of the box's own.
template <int X>
ruv_err fixed_rect_get(void *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    // Gives x, y, width and height as four consecutive numbers: X = 7 answers 7 8 9 10. The box is
    // never looked at, so such a value can only have come from this getter.
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, X + i);
    return RUV_ERR_NONE;
}

// Fixture with one patcher and one recording view linked to it. Boxes made through box() land in
// that patcher, and the notices they send can be read back from the view. A test that counts
// notices clears the record first, because making and changing boxes adds to it.
class Geometry : public PatcherTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything here is created, and TearDown mirrors this by
        // calling the base last.
        PatcherTest::SetUp();
        register_hitview();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        view = recordingview_new(1);
        jpatcher_linkview(p, view);
    }
    void TearDown() override
    {
        // The view is unlinked while both it and the patcher still exist; only then are the two
        // freed.
        jpatcher_unlinkview(p, view);
        object_free(p);
        object_free(view);
        PatcherTest::TearDown();
    }
    jbox *box(const char *json) { return reinterpret_cast<jbox *>(make_box(p, json)); }
    // Picks out the notices sent about one object and keeps their order, so a test can compare the
    // exact sequence. An empty result means nothing was sent since the record was last cleared.
    std::vector<std::string> notices_about(object *o)
    {
        std::vector<std::string> out;
        for (const Notice &n : recordingview_notices(view))
            if (n.about == o) out.push_back(n.what);
        return out;
    }
    jpatcher *p = nullptr;
    object *view = nullptr;
};

// The presentation rectangle the box keeps, also while it is not in the presentation.
rect presentation_of(jbox *b)
{
    // Starts at -1 so that a read that writes nothing stands out from a true 0 0 0 0, which is
    // what a box holds after leaving the presentation.
    rect r{-1, -1, -1, -1};
    jbox_getrect(b, S("presentation_rect"), &r);
    return r;
}

// Turns a rectangle into a vector, which compares with == and is printed value by value when an
// expectation fails.
std::vector<double> rect_values(const rect &r)
{
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

TEST_F(Geometry, RectanglesKeepTheSizeLimits)
{
    struct Case {
        const char *which;
        std::vector<double> set;
        std::vector<double> expect;
    };
    // Width and height are limited separately, with 10 as the least for either: 55 x 2 becomes 55
    // x 10, and 4 x 50 becomes 10 x 50. The position is not limited, so x = -5 and y = 7.5 come
    // back unchanged.
    const Case cases[] = {
        {"patching_rect", {20, 30, 3, 3}, {20, 30, 10, 10}},
        {"patching_rect", {20, 30, 55, 2}, {20, 30, 55, 10}},
        {"patching_rect", {-5, 7.5, 80, 40}, {-5, 7.5, 80, 40}},
        {"presentation_rect", {1, 2, 4, 50}, {1, 2, 10, 50}},
    };
    for (const Case &c : cases) {
        jbox *b = box(R"({"ruvclass": "testbox", "patching_rect": [0, 0, 50, 20]})");
        ASSERT_NE(b, nullptr);
        // The box joins before the rectangle is set, because joining copies the patching rectangle
        // into the presentation one and would otherwise overwrite the value under test.
        jbox_setpresentation(b, 1);
        jbox_setrect(b, S(c.which), c.set[0], c.set[1], c.set[2], c.set[3]);
        rect r{};
        jbox_getrect(b, S(c.which), &r);
        EXPECT_EQ(rect_values(r), c.expect) << c.which << " " << c.set[2] << "x" << c.set[3];
        object_free(b);
    }

    // The attributes go through the same check; other names change nothing.
    jbox *b = box(R"({"ruvclass": "testbox", "patching_rect": [0, 0, 50, 20]})");
    // Setting only the size takes the same path: 4 x 4 is raised to 10 x 10 and the position stays
    // at 0, 0.
    object_attr_setdouble_array(b, S("patching_size"), 2, std::vector<double>{4, 4}.data());
    EXPECT_EQ(rect_values(b->patching_rect), (std::vector<double>{0, 0, 10, 10}));
    jbox_setrect(b, S("rect"), 1, 1, 100, 100);
    // Filled with 9s to show that an unknown rectangle name leaves the caller's rectangle as it
    // was, rather than clearing it.
    rect untouched{9, 9, 9, 9};
    jbox_getrect(b, S("window_rect"), &untouched);
    EXPECT_EQ(rect_values(b->patching_rect), (std::vector<double>{0, 0, 10, 10}));
    EXPECT_EQ(rect_values(untouched), (std::vector<double>{9, 9, 9, 9}));
    // A short list replaces only the leading values: one atom of 33 changes x, while y, width and
    // height keep 0, 10 and 10.
    atom one;
    atom_setfloat(&one, 33);
    EXPECT_EQ(jbox_setrect_fromatoms(b, S("patching_rect"), 1, &one), 0);
    EXPECT_EQ(rect_values(b->patching_rect), (std::vector<double>{33, 0, 10, 10}));
    // Here an unknown name is reported as an error, where jbox_setrect with "rect" above just did
    // nothing.
    EXPECT_NE(jbox_setrect_fromatoms(b, S("size_rect"), 1, &one), 0);
    object_free(b);
}

TEST_F(Geometry, APureMoveSkipsTheCheckUntilValidated)
{
    jbox *b = box(R"({"ruvclass": "testbox", "patching_rect": [0, 0, 50, 20]})");
    // A maximum given later leaves the box as it is while it only moves.
    atom max[2];
    // The maximum is 30 x 15, below the box's present 50 x 20, so the box is already too large
    // when the limit arrives.
    atom_setfloat(max, 30);
    atom_setfloat(max + 1, 15);
    object_attr_addattr(b, S("patching_size"), attribute_new_atoms("max", S("atom"), 0, 2, max));
    // Same size, new position: the size check is skipped and 50 x 20 survives although it is over
    // the maximum.
    jbox_setrect(b, S("patching_rect"), 5, 6, 50, 20);
    EXPECT_EQ(rect_values(b->patching_rect), (std::vector<double>{5, 6, 50, 20}));
    // Validating applies the limit without a size change: 50 x 20 is cut to 30 x 15 and the
    // position 5, 6 is kept.
    jbox_validaterects(b);
    EXPECT_EQ(rect_values(b->patching_rect), (std::vector<double>{5, 6, 30, 15}));
    // The state bit must be cleared again once validation is over, or the box would go on looking
    // as if it were being validated.
    EXPECT_EQ(b->state & JBOX_STATE_VALIDATING, 0);

    // Drops the notices of the steps above, so that the two expectations below see only their own.
    recordingview_notices(view).clear();
    jbox_setrect(b, S("patching_rect"), 5, 6, 30, 15);
    EXPECT_TRUE(notices_about(reinterpret_cast<object *>(b)).empty()) << "no change, no notice";
    jbox_setrect(b, S("patching_rect"), 7, 6, 30, 15);
    EXPECT_EQ(notices_about(reinterpret_cast<object *>(b)), (std::vector<std::string>{"patching_rect"}));
    object_free(b);
}

TEST_F(Geometry, JoiningAndLeavingThePresentation)
{
    jbox *b = box(R"({"ruvclass": "testbox", "patching_rect": [10, 20, 50, 30]})");
    recordingview_notices(view).clear();
    object_attr_setlong(b, S("presentation"), 1);
    // A box that joins starts with a copy of its patching rectangle.
    EXPECT_EQ(rect_values(presentation_of(b)), (std::vector<double>{10, 20, 50, 30}));
    jbox_setrect(b, S("presentation_rect"), 0, 0, 70, 40);
    // Leaving resets the kept rectangle to zeros, so the 70 x 40 set above is forgotten and the
    // next joining copies the patching rectangle afresh.
    object_attr_setlong(b, S("presentation"), 0);
    EXPECT_EQ(rect_values(presentation_of(b)), (std::vector<double>{0, 0, 0, 0}));
    object_attr_setlong(b, S("presentation"), 1);
    EXPECT_EQ(rect_values(presentation_of(b)), (std::vector<double>{10, 20, 50, 30}));
    // Already in the presentation, so this sends nothing. The seven notices expected below are two
    // for joining, one for jbox_setrect, two for leaving and two for joining again; in each pair
    // the rectangle comes before the membership.
    object_attr_setlong(b, S("presentation"), 1);
    EXPECT_EQ(
        notices_about(reinterpret_cast<object *>(b)),
        (std::vector<std::string>{"presentation_rect", "presentation", "presentation_rect",
                                  "presentation_rect", "presentation", "presentation_rect", "presentation"}));

    // Which rectangle a message's arguments name, and what a view hides.
    auto *hv = static_cast<HitView *>(object_alloc(g_hitview));
    atom a;
    atom_setobj(&a, hv);
    object *named = nullptr;
    // A view as the argument decides by its own presentation setting and is also handed back
    // through the last parameter.
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, &named), S("patching_rect"));
    EXPECT_EQ(named, reinterpret_cast<object *>(hv));
    hv->presentation = 1;
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, &named), S("presentation_rect"));
    // A symbol names the rectangle directly. An argument that is neither view nor symbol, like the
    // 3 below, and an empty list both fall back to the patching rectangle.
    atom_setsym(&a, S("presentation_rect"));
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, nullptr), S("presentation_rect"));
    atom_setlong(&a, 3);
    EXPECT_EQ(jbox_whichviewrect(nullptr, 1, &a, nullptr), S("patching_rect"));
    EXPECT_EQ(jbox_whichviewrect(nullptr, 0, nullptr, nullptr), S("patching_rect"));
    // The view is still in presentation mode here, so membership decides: the box shows while it
    // belongs and is hidden once it has left.
    EXPECT_EQ(jbox_hiddenforview(b, reinterpret_cast<object *>(hv)), 0);
    jbox_setpresentation(b, 0);
    EXPECT_NE(jbox_hiddenforview(b, reinterpret_cast<object *>(hv)), 0);
    // Back in patching mode membership no longer matters; the box's own hidden flag takes it out
    // of a locked view.
    hv->presentation = 0;
    hv->locked = 1;
    b->hidden = 1;
    EXPECT_NE(jbox_hiddenforview(b, reinterpret_cast<object *>(hv)), 0);
    object_free(hv);

    // The patching rectangle is 10 20 50 30, so it covers x from 10 up to but not including 60.
    // The top left corner counts as inside.
    pt in{10, 20}, out{60, 20};
    EXPECT_EQ(jbox_intersectspt(b, S("patching_rect"), &in), 1);
    EXPECT_EQ(jbox_intersectspt(b, S("patching_rect"), &out), 0) << "the right edge is outside";
    // The first rectangle overlaps the box by half a unit at its bottom right corner, 60, 50. The
    // second starts one unit beyond the right edge.
    rect touching{59.5, 49.5, 5, 5}, apart{61, 20, 5, 5};
    EXPECT_EQ(jbox_intersectsrect(b, S("patching_rect"), &touching), 1);
    EXPECT_EQ(jbox_intersectsrect(b, S("patching_rect"), &apart), 0);
    object_free(b);
}

TEST_F(Geometry, HitTestOverOneBox)
{
    // A box at 100, 100 of 100 x 20 with one inlet (its first) and one outlet.
    jbox *b = box(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [100, 100, 100, 20]})");
    ASSERT_NE(b, nullptr);
    // The cases below expect index 0 for both an inlet and an outlet, so the counts are settled
    // before any hit is tried.
    ASSERT_EQ(jbox_numinlets(b), 1);
    ASSERT_EQ(jbox_numoutlets(b), 1);
    rect in{}, out{};
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &in, nullptr, 0), 0);
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 0, &out, nullptr, 1), 0);
    // jbox_ioplacement answers relative to the box, so the box's own x of 100 is added to get the
    // canvas position the hit test takes.
    const double in_x = 100 + in.x + in.width / 2, out_x = 100 + out.x + out.width / 2;
    const double in_right = 100 + in.x + in.width;

    auto *hv = static_cast<HitView *>(object_alloc(g_hitview));
    object *v = reinterpret_cast<object *>(hv);
    struct Case {
        const char *what;
        char locked, presentation, autolock, selected;
        double zoom;
        double x, y;
        long result, index;
    };
    // Results as the cases use them: 0 is a miss, 1 the box in a locked view, 2 an inlet, 3 an
    // outlet, 7 the box in an unlocked one. The index is -1 except on an inlet or outlet. The box
    // covers 100 to 200 by 100 to 120, so y = 122 is 2 below it and x = 95 is 5 to its left. The
    // reach around an inlet shrinks with zoom: 1.5 past its edge hits at zoom 1 and misses at zoom
    // 2.
    const Case cases[] = {
        {"middle, unlocked", 0, 0, 0, 0, 1, 150, 110, 7, -1},
        {"middle, locked", 1, 0, 0, 0, 1, 150, 110, 1, -1},
        {"inlet", 0, 0, 0, 0, 1, in_x, 100.5, 2, 0},
        {"outlet", 0, 0, 0, 0, 1, out_x, 119.5, 3, 0},
        {"inlet, locked", 1, 0, 0, 0, 1, in_x, 100.5, 1, -1},
        {"inlet, presentation", 0, 1, 0, 0, 1, in_x, 100.5, 7, -1},
        {"within the zoom 1 slop", 0, 0, 0, 0, 1, in_right + 1.5, 101, 2, 0},
        {"past the zoom 2 slop", 0, 0, 0, 0, 2, in_right + 1.5, 101, 7, -1},
        {"2 out, selected", 0, 0, 0, 1, 1, 150, 122, 7, -1},
        {"2 out, not selected", 0, 0, 0, 0, 1, 150, 122, 0, -1},
        {"4 out, selected", 0, 0, 0, 1, 1, 204, 110, 0, -1},
        {"5 out, auto-lock", 0, 0, 1, 0, 1, 95, 110, 7, -1},
        {"7 out, auto-lock", 0, 0, 1, 0, 1, 93, 110, 0, -1},
        {"middle, auto-lock, no mouse method", 0, 0, 1, 0, 1, 150, 110, 7, -1},
        {"5 out, locked, auto-lock", 1, 0, 1, 0, 1, 95, 110, 0, -1},
    };
    for (const Case &c : cases) {
        hv->locked = c.locked;
        hv->presentation = c.presentation;
        hv->autolockunselected = c.autolock;
        hv->zoomfactor = c.zoom;
        hv->selected = c.selected ? reinterpret_cast<object *>(b) : nullptr;
        // Joining copies the patching rectangle, so the same coordinates still fall on the box in
        // presentation mode.
        if (c.presentation) jbox_setpresentation(b, 1);
        // -5 is no expected answer, so a hit test that leaves either value unwritten fails the
        // case.
        long result = -5, index = -5;
        jbox_hittest(b, v, 0, &result, &index, c.x, c.y);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        // Undone after each case, so that a later presentation case copies the patching rectangle
        // again and the others start outside the presentation.
        jbox_setpresentation(b, 0);
    }
    // Without a view the box is unlocked and in patching mode.
    long result = 0, index = 0;
    jbox_hittest(b, nullptr, 0, &result, &index, in_x, 100.5);
    EXPECT_EQ(result, 2);
    // The unlocked-interaction setting counts as locked.
    hv->locked = 0;
    hv->autolockunselected = 0;
    hv->zoomfactor = 1;
    hv->unlockedinteraction = 1;
    jbox_hittest(b, v, 0, &result, &index, 150, 110);
    EXPECT_EQ(result, 1);
    object_free(hv);
    object_free(b);
}

namespace {

// The boxes of a patcher as the list walk gives them, back to front; a background
// box is marked "*".
std::string order_of(jpatcher *p, const std::vector<std::pair<object *, std::string>> &names)
{
    // The mark is read from the box at the time of the call, not from its name, so a box moved
    // into the background shows up as "F2*". A box missing from names is left out without a sign.
    std::string out;
    for (object *o = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); o; o = jbox_get_nextobject(o))
        for (const auto &[box, name] : names)
            if (box == o)
                out += (out.empty() ? "" : " ") + name + (reinterpret_cast<jbox *>(o)->background ? "*" : "");
    return out;
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        // The last word has no space after it: find gives npos, min turns that into the text's
        // length, and the step past it ends the loop. Repeated spaces give an empty stretch, which
        // is skipped.
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace

// Every order move on a fresh patcher whose boxes stand as the case lists them, back
// to front ("*": in the background), sent to one box or, as a patch sends it, to the
// patcher with the boxes' names.
TEST_F(Geometry, DrawingOrderKeepsTheBackgroundBandBelowTheRest)
{
    struct Case {
        const char *list;
        const char *to;  // a box's name, or "patcher"
        const char *message;
        // Moves answer 0 or -1; the canmove questions answer 1 or 0. Messages to the patcher and
        // the background attribute give no answer, so their cases list the initial 0.
        long answer;
        const char *after;
    };
    // A box at the edge of its band is not always refused: "bringforward" on B2 answers 0 and
    // changes nothing, while "sendbackward" on B1, the very back, answers -1. The moves that
    // follow the plain list ignore the bands, so "orderdecrement" takes F1 from above B2 to just
    // below it: B1* F1 B2* F2.
    const Case cases[] = {
        {"B1* B2* F1 F2", "B1", "bringtofront", 0, "B2* B1* F1 F2"},
        {"B1* B2* F1 F2", "F1", "bringtofront", 0, "B1* B2* F2 F1"},
        {"B1* B2* F1 F2", "F2", "sendtoback", 0, "B1* B2* F2 F1"},
        {"B1* B2* F1 F2", "B2", "sendtoback", 0, "B2* B1* F1 F2"},
        {"B1* B2* F1 F2", "B1", "bringforward", 0, "B2* B1* F1 F2"},
        {"B1* B2* F1 F2", "B2", "bringforward", 0, "B1* B2* F1 F2"},  // the top of its band
        {"B1* B2* F1 F2", "F1", "bringforward", 0, "B1* B2* F2 F1"},
        {"B1* B2* F1 F2", "F2", "bringforward", 0, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "F2", "sendbackward", 0, "B1* B2* F2 F1"},
        {"B1* B2* F1 F2", "F1", "sendbackward", 0, "B1* B2* F1 F2"},  // stays above the band
        {"B1* B2* F1 F2", "B2", "sendbackward", 0, "B2* B1* F1 F2"},
        {"B1* B2* F1 F2", "B1", "sendbackward", -1, "B1* B2* F1 F2"},  // at the back
        {"B1* B2* F1 F2", "B2", "canmoveforward", 0, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "B1", "canmoveforward", 1, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "F2", "canmoveforward", 0, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "F1", "canmoveforward", 1, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "F1", "canmovebackward", 0, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "F2", "canmovebackward", 1, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "B1", "canmovebackward", 0, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "B2", "canmovebackward", 1, "B1* B2* F1 F2"},
        {"B1* B2* F1 F2", "F1", "orderafter F2", 0, "B1* B2* F2 F1"},
        {"B1* B2* F1 F2", "F1", "orderbefore B2", 0, "B1* F1 B2* F2"},
        {"B1* B2* F1 F2", "F2", "orderafter", 0, "B1* B2* F2 F1"},   // none: as sendtoback
        {"B1* B2* F1 F2", "B1", "orderbefore", 0, "B2* B1* F1 F2"},  // none: as bringtofront
        {"B1* B2* F1 F2", "F1", "orderincrement", 0, "B1* B2* F2 F1"},
        {"B1* B2* F1 F2", "F2", "orderincrement", -1, "B1* B2* F1 F2"},  // at the front
        {"B1* B2* F1 F2", "B1", "orderdecrement", -1, "B1* B2* F1 F2"},  // at the back
        {"B1* B2* F1 F2", "F1", "orderdecrement", 0, "B1* F1 B2* F2"},
        // Into the background and out of it: to the back of the new band.
        {"B1* B2* F1 F2", "F2", "background 1", 0, "F2* B1* B2* F1"},
        {"B1* B2* F1 F2", "B2", "background 0", 0, "B1* B2 F1 F2"},
        {"B1* B2* F1 F2", "B1", "background 0", 0, "B2* B1 F1 F2"},
        // The patcher's messages keep the named boxes' order among themselves.
        {"A B C", "patcher", "bringtofront A B", 0, "C A B"},
        {"A B C", "patcher", "bringtofront B A", 0, "C A B"},
        {"A B C", "patcher", "sendtoback C B", 0, "B C A"},
        {"A B C", "patcher", "bringforward A B", 0, "C A B"},
        {"A B C", "patcher", "sendbackward B C", 0, "B C A"},
        {"A B C", "patcher", "bringtofront nobody", 0, "A B C"},
        {"B1* B2* F1 F2", "patcher", "bringtofront B1 F1", 0, "B2* B1* F2 F1"},
        {"B1* B2* F1 F2", "patcher", "sendtoback B2 F2", 0, "B2* B1* F2 F1"},
        {"A B C", "patcher", "includebg C", 0, "C* A B"},
        {"A B C", "patcher", "includebg A B", 0, "A* B* C"},
        {"B1* B2* F1 F2", "patcher", "excludebg B1", 0, "B2* B1 F1 F2"},
    };
    for (const Case &k : cases) {
        const std::string about = std::string(k.list) + ": " + k.to + " " + k.message;
        // Each new box goes behind the others: the list is made from its front.
        std::vector<std::pair<object *, std::string>> names;
        const std::vector<std::string> listed = words(k.list);
        // Walking "B1* B2* F1 F2" from its end makes F2 first and B1 last, which leaves B1 at the
        // back.
        for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
            const bool bg = it->back() == '*';
            const std::string name = bg ? it->substr(0, it->size() - 1) : *it;
            // The name becomes the box's varname, by which the patcher's messages find it.
            const std::string json = R"({"ruvclass": "testbox", "varname": ")" + name +
                                     R"(", "background": )" + (bg ? "1" : "0") + "}";
            names.emplace_back(make_box(p, json.c_str()), name);
        }
        // Confirms the starting order first, so that a failure in making the boxes is not taken
        // for a failed move.
        ASSERT_EQ(order_of(p, names), k.list) << about;
        // Finds a box by name and gives null for an unknown one. No box is called "patcher", so
        // that word yields null and selects the patcher branch below.
        auto named = [&](const std::string &name) -> object * {
            for (const auto &[b, n] : names)
                if (n == name) return b;
            return nullptr;
        };
        recordingview_notices(view).clear();
        const std::vector<std::string> w = words(k.message);
        object *target = named(k.to);
        long answer = 0;
        if (!target) {
            long ac = 0;
            atom *av = nullptr;
            // Parses what follows the message's name: for "bringtofront A B" that is " A B", two
            // atoms. The array is allocated by the call and freed after the message is sent.
            atom_setparse(&ac, &av, k.message + w[0].size());
            typedmess(reinterpret_cast<object *>(p), S(w[0].c_str()), ac, av);
            if (av) sysmem_freeptr(av);
        } else if (w[0] == "background") {
            // This is an attribute rather than a message, so it is set with the number from the
            // second word.
            object_attr_setlong(target, S("background"), std::stol(w[1]));
        } else if (w[0] == "orderafter" || w[0] == "orderbefore") {
            // Without a second word the reference box is null, which the cases expect to act as a
            // move to the end of the band.
            answer = reinterpret_cast<long>(
                object_method(target, S(w[0].c_str()), w.size() > 1 ? named(w[1]) : nullptr));
        } else {
            answer = reinterpret_cast<long>(object_method(target, S(w[0].c_str())));
        }
        EXPECT_EQ(answer, k.answer) << about;
        EXPECT_EQ(order_of(p, names), k.after) << about;
        // A move that answers 0 must send "zorder" as its first notice, even where the order comes
        // out the same, as for "bringforward" on B2. Refused moves and the canmove questions are
        // left out.
        if (target && answer == 0 && w[0].rfind("canmove", 0) != 0) {
            EXPECT_EQ(notices_about(target).front(), "zorder") << about;
        }
        // The patcher is shared by the cases, so it is emptied here; otherwise the next case would
        // start with these boxes and their names still in it.
        for (const auto &[b, n] : names) object_free(b);
    }
}

// Order moves that name a box of another patcher, or a box gone from the list.
TEST_F(Geometry, DrawingOrderRefusesBoxesOutsideThePatcher)
{
    object *b1 = make_box(p, R"({"ruvclass": "testbox", "background": 1})");
    object *f1 = make_box(p, R"({"ruvclass": "testbox"})");
    object *f2 = make_box(p, R"({"ruvclass": "testbox"})");
    jpatcher *other = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *stranger = make_box(other, R"({"ruvclass": "testbox"})");
    // Both directions are tried, and both must refuse a reference box that belongs to another
    // patcher.
    EXPECT_EQ(jbox_orderafter(reinterpret_cast<jbox *>(f1), stranger), -1);
    EXPECT_EQ(jbox_orderbefore(reinterpret_cast<jbox *>(f1), stranger), -1);
    // The stranger is a box of this patcher and must not be used from here on.
    object_free(other);
    // A box out of its patcher's list answers no move.
    jpatcher_unlinkbox(p, f2);
    // The two kinds of message differ for an unlinked box: a move reports -1, while a question
    // says 0, the same as "cannot move".
    EXPECT_EQ(reinterpret_cast<long>(object_method(f2, S("bringtofront"))), -1);
    EXPECT_EQ(reinterpret_cast<long>(object_method(f2, S("canmoveforward"))), 0);
    // Linked again so that f2 is freed as a member of the patcher, like the other two.
    jpatcher_linkbox(p, f2);
    object_free(b1);
    object_free(f1);
    object_free(f2);
}

// An object box re-made from an entry that names its stacking place goes there, and
// the entry's replaced arguments are put back into it once the box is made.
TEST_F(Geometry, AnObjectBoxEntryPlacesTheBoxAndPutsBackItsReplacedArguments)
{
    object *a = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "id": "obj-a"})");
    object *b = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "id": "obj-b"})");
    // New boxes go to the back, so A and then B give "B A". Without its "orderbefore" entry this
    // one would make "C B A"; with it, the box lands between the two.
    object *behind = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "orderbefore": "obj-a"})");
    ASSERT_TRUE(a && b && behind);
    const std::vector<std::pair<object *, std::string>> names{{a, "A"}, {b, "B"}, {behind, "C"}};
    EXPECT_EQ(order_of(p, names), "B C A") << "just behind A";

    dictionary *entry =
        patcher_test::parse(R"({"ruvclass": "newobj", "text": "+ 1", "replaced_args": {"text": "+ 2"}})");
    ASSERT_NE(entry, nullptr);
    atom arg, result{};
    atom_setobj(&arg, entry);
    ASSERT_EQ(jpatcher_newobject(p, nullptr, 1, &arg, &result), 0);
    // The text comes back as memory the caller must free, unlike the string read from the entry
    // below, which is not freed here.
    char *made = jnewobj_gettext(static_cast<object *>(atom_getobj(&result)));
    // The box was made with the entry's own text, so "+ 2" was put back only afterwards. Restoring
    // it earlier would have made a different object.
    EXPECT_STREQ(made, "+ 1");
    sysmem_freeptr(made);
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(entry, S("text"), &text), 0);
    EXPECT_STREQ(text, "+ 2");
    EXPECT_FALSE(dictionary_hasentry(entry, S("replaced_args")));
    // The entry is still the test's to free after jpatcher_newobject. The string in text is read
    // before this and not used after it.
    object_free(entry);
}

// The rectangles the box base keeps are read straight from the box, following every
// change; a box's own attribute of the name, and a class's attribute replaced after its
// boxes were read, answer instead.
TEST_F(Geometry, BoxRectanglesReadAsTheirAttributesAnswer)
{
    // Registers the class before the JSON below names it.
    rectreadbox_class();
    jbox *b = box(R"({"ruvclass": "geomtest_rectreadbox", "patching_rect": [10, 20, 50, 30]})");
    jbox *other = box(R"({"ruvclass": "geomtest_rectreadbox", "patching_rect": [100, 200, 40, 25]})");
    ASSERT_TRUE(b && other);
    using Reader = ruv_err (*)(object *, rect *);
    // Checks the status as well as the values; the -1 start exposes a reader that reports success
    // without writing.
    const auto read = [](jbox *x, Reader fn) {
        rect r{-1, -1, -1, -1};
        EXPECT_EQ(fn(reinterpret_cast<object *>(x), &r), RUV_ERR_NONE);
        return rect_values(r);
    };
    const Reader patching = jbox_get_patching_rect, presentation = jbox_get_presentation_rect;
    EXPECT_EQ(read(b, patching), (std::vector<double>{10, 20, 50, 30}));
    // A box that has not joined answers with its patching rectangle here.
    EXPECT_EQ(read(b, presentation), (std::vector<double>{10, 20, 50, 30})) << "out of the presentation";
    jbox_setrect(b, S("patching_rect"), 11, 21, 51, 31);
    EXPECT_EQ(read(b, patching), (std::vector<double>{11, 21, 51, 31}));
    object_attr_setlong(b, S("presentation"), 1);
    // From here the two rectangles differ, and changing the presentation one must leave 11 21 51
    // 31 in place.
    jbox_setrect(b, S("presentation_rect"), 1, 2, 60, 40);
    EXPECT_EQ(read(b, presentation), (std::vector<double>{1, 2, 60, 40}));
    EXPECT_EQ(read(b, patching), (std::vector<double>{11, 21, 51, 31}));
    rect none{};
    // A missing box and a missing place for the answer are both reported as errors.
    EXPECT_NE(jbox_get_patching_rect(reinterpret_cast<object *>(b), nullptr), RUV_ERR_NONE);
    EXPECT_NE(jbox_get_patching_rect(nullptr, &none), RUV_ERR_NONE);

    // An attribute of the box's own comes first, for that box only.
    ASSERT_EQ(object_addattr(
                  b, attribute_new("patching_rect", S("float64"), 0, as_method(fixed_rect_get<7>), nullptr)),
              RUV_ERR_NONE);
    // The box still holds 11 21 51 31, so 7 8 9 10 shows that the reader went through the added
    // attribute. The other box of the class keeps its own 100 200 40 25.
    EXPECT_EQ(read(b, patching), (std::vector<double>{7, 8, 9, 10}));
    EXPECT_EQ(read(other, patching), (std::vector<double>{100, 200, 40, 25}));

    // The class's attribute replaced: every box of the class reads the new one.
    class_addattr(g_rectreadbox,
                  attribute_new("presentation_rect", S("float64"), 0, as_method(fixed_rect_get<3>), nullptr));
    // Both boxes were made, and b's rectangle already read, before the replacement, so a reader
    // that remembered the old attribute would fail here.
    EXPECT_EQ(read(b, presentation), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(read(other, presentation), (std::vector<double>{3, 4, 5, 6}));
    // Replacing one attribute of the class must not disturb reads of another.
    EXPECT_EQ(read(other, patching), (std::vector<double>{100, 200, 40, 25}));
    object_free(b);
    object_free(other);
}
