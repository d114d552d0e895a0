// Snapping of moved and sized boxes on a canvas in a window under the launcher's
// private X server: the ladder of edge, centre, margin and grid snaps for a mouse
// move, exact alignment only for keyboard nudges, resizes that straighten a cord,
// the alignment guides and when they go, the readouts of a move, a resize and the
// initial window rectangle, the command key switching snapping, and the snapping of
// one point for a drop. Gestures go through the canvas's own entry points, and one
// drag comes through the window peer's mouse events; that drag is also written as
// pictures/canvas_snap_drag.png.
#include <cmath>
#include <string>

#include "gui_display.h"
#include "patcher/view/canvas_snap.h"
#include "patcher/view/components/box_sizing_component.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

// An object with three inlets and one outlet, for cords that land on a chosen inlet.
struct Ports {
    object ob;
};
ruvclass *g_ports = nullptr;

void *ports_new(symbol *, long, atom *)
{
    auto *x = static_cast<Ports *>(object_alloc(g_ports));
    if (!x) return nullptr;
    inlet_append(&x->ob, x, nullptr, nullptr);
    inlet_append(&x->ob, x, nullptr, nullptr);
    outlet_append(&x->ob, nullptr, nullptr);
    return x;
}

void register_ports()
{
    jbogus_initclass();
    jnewobj_initclass();
    if (g_ports) return;
    g_ports = class_new("snapports", reinterpret_cast<method>(ports_new), nullptr, sizeof(Ports), nullptr,
                        atomtype_gimme, 0);
    class_register(S("box"), g_ports);
}

// The fixed box F sits at (100, 100, 40, 20); the moving box M is 30 by 20.
const char *kPatcher = R"({"patcher": {"rect": [40, 50, 420, 340], "gridsize": [15, 15],
 "boxes": [
    {"box": {"id": "F", "ruvclass": "testbox", "inner": "tracker", "patching_rect": [100, 100, 40, 20]}},
    {"box": {"id": "M", "ruvclass": "testbox", "inner": "tracker", "patching_rect": [300, 250, 30, 20]}}]}})";

class GuiCanvasSnap : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_ports();
        dictionary *d = parse(kPatcher);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        ASSERT_NE(p, nullptr);
        view = jpatcher_vis(p);
        ASSERT_NE(view, nullptr);
        jpatcher_set_locked(reinterpret_cast<object *>(p), 0);
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas->isShowing() && canvas->getPeer(); }));
        sizing = canvas->findListener<SizingPatcherComponentListener>();
        ASSERT_NE(sizing, nullptr);
        F = jpatcher_getboxfromid(p, S("F"));
        M = jpatcher_getboxfromid(p, S("M"));
        ASSERT_TRUE(F && M);
        snap(false, true);
        preferences_setlong(S("patcher_boxsnapmargin"), 2);
        preferences_setlong(S("layoutbubbles"), 0);
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        if (p) object_free(p);
        ruvtest::run_loop(50);
        PatcherTest::TearDown();
    }
    void snap(bool grid, bool objects)
    {
        object_attr_setlong(view, S("gridsnap"), grid ? 1 : 0);
        object_attr_setlong(view, S("snaptoobjects"), objects ? 1 : 0);
    }
    static rect at(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    static void place(object *b, double x, double y, double w, double h)
    {
        double r[4] = {x, y, w, h};
        object_attr_setdouble_array(b, S("patching_rect"), 4, r);
    }
    void select(std::vector<object *> boxes)
    {
        std::vector<atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
        canvas->setSelectedBoxes(static_cast<long>(a.size()), a.data());
    }
    BoxComponent *comp(object *b) { return canvas->boxComponentFromBox(b); }
    // A mouse move of the selection by (dx, dy) with the mouse over `under`; the
    // step is checked before the gesture ends, which `end` chooses.
    void mouseMove(object *under, double dx, double dy)
    {
        canvas->updateMouseNearParameters(PatcherComponent::HitBox, comp(under), 0);
        canvas->beginMoveSelectedBoxes(true);
        canvas->moveBoxes(dx, dy);
    }
    // Moves M, alone, from its start so that it would land at (x, y).
    rect moveMTo(double x, double y)
    {
        const rect s = at(M);
        select({M});
        mouseMove(M, x - s.x, y - s.y);
        const rect r = at(M);
        return r;
    }
    void sizeBy(object *b, int mode, double dx, double dy)
    {
        select({b});
        canvas->updateMouseNearParameters(PatcherComponent::HitBox, comp(b), 0);
        canvas->beginSizeSelectedBoxes(true, mode);
        canvas->sizeBoxes(dx, dy);
    }
    juce::Point<float> local(double cx, double cy)
    {
        int x = 0, y = 0;
        canvas->canvasToScreen(cx, cy, x, y);
        return canvas->getPeer()->globalToLocal(
            juce::Point<float>(static_cast<float>(x), static_cast<float>(y)));
    }
    void peerMouse(double cx, double cy, int mods)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        canvas->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local(cx, cy),
                                            juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure,
                                            0.0f, juce::Time::currentTimeMillis());
    }
    // A drag through the window peer from (x0, y0) to (x1, y1), left held at the end
    // so that the step can be looked at; release() ends it.
    // The press itself has no modifiers: they are held from the first drag step on.
    void peerDrag(double x0, double y0, double x1, double y1, int mods)
    {
        peerMouse(x0, y0, 0);
        peerMouse(x0, y0, kLeft);
        peerMouse((x0 + x1) / 2, (y0 + y1) / 2, mods | kLeft);
        peerMouse(x1, y1, mods | kLeft);
    }
    void release(double x, double y, int mods) { peerMouse(x, y, mods); }
    static juce::Point<double> cordStart(object *line)
    {
        juce::Point<double> at;
        jpatchline_getstartpoint(line, &at.x, &at.y);
        return at;
    }
    static juce::Point<double> cordEnd(object *line)
    {
        juce::Point<double> at;
        jpatchline_getendpoint(line, &at.x, &at.y);
        return at;
    }
    // A box of three inlets under F (at y 160, 60 by 20) whose inlet is fed by a cord
    // from F's outlet and lies `offset` left of straight below it.
    object *underF(long inlet, double offset, object **line)
    {
        object *s =
            make_box(p, R"({"ruvclass": "newobj", "text": "snapports", "patching_rect": [90, 160, 60, 20]})");
        *line = s ? jpatcher_doconnectobj(p, F, 0, s, inlet) : nullptr;
        if (*line) place(s, 90 + cordStart(*line).x - cordEnd(*line).x - offset, 160, 60, 20);
        return s;
    }
    void peerMouseAt(juce::Point<int> screen, int mods)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        canvas->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                            canvas->getPeer()->globalToLocal(screen.toFloat()),
                                            juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure,
                                            0.0f, juce::Time::currentTimeMillis());
    }
    // The screen point at the middle of the selected box's sizing handle at `position`.
    juce::Point<int> handle(object *b, int position)
    {
        for (juce::Component *c : canvas->getHideWhenDraggingLayer()->getChildren())
            if (auto *h = dynamic_cast<BoxSizingComponent *>(c))
                if (h->getBoxComponent() == comp(b) && h->getPosition() == position)
                    return h->getScreenBounds().getCentre();
        ADD_FAILURE() << "no sizing handle at " << position;
        return {};
    }
    // Through the window peer, as the user does: onto the selected box, onto its
    // handle at `position`, and a press there dragged by dx; the button stays down.
    juce::Point<int> peerSize(object *b, int position, int dx)
    {
        select({b});
        const juce::Point<int> from = handle(b, position), to = from + juce::Point<int>(dx, 0);
        peerMouseAt(comp(b)->getScreenBounds().getCentre(), 0);
        peerMouseAt(from, 0);
        peerMouseAt(from, kLeft);
        peerMouseAt(from + juce::Point<int>(dx / 2, 0), kLeft);
        peerMouseAt(to, kLeft);
        return to;
    }

    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    SizingPatcherComponentListener *sizing = nullptr;
    object *F = nullptr, *M = nullptr;
};

}  // namespace

TEST_F(GuiCanvasSnap, AMouseMoveClimbsTheLadderOfEdgesCentresMarginsAndTheGrid)
{
    struct Case {
        const char *what;
        bool grid, objects;
        long margin;
        double x, y;                // where the raw move puts M (30 by 20)
        double wantX, wantY;        // where M ends up
        bool vertical, horizontal;  // guides drawn
        double guideX, guideY;
    };
    const Case cases[] = {
        {"left edge to left edge", false, true, 2, 101.5, 200, 100, 200, true, false, 100, 0},
        {"centre to centre", false, true, 2, 106, 200, 105, 200, true, false, 120, 0},
        {"right edge to right edge", false, true, 2, 111.5, 200, 110, 200, true, false, 140, 0},
        {"left edge beside a neighbour's right edge", false, true, 2, 141, 126, 142, 126, true, false, 140,
         0},
        {"right edge beside a neighbour's left edge", false, true, 2, 69, 126, 68, 126, true, false, 100, 0},
        {"a wider margin", false, true, 5, 141, 126, 145, 126, true, false, 140, 0},
        {"a negative margin counts as none", false, true, -4, 141, 126, 140, 126, true, false, 140, 0},
        {"top edge to top edge", false, true, 2, 250, 101, 250, 100, false, true, 0, 100},
        {"top edge below a neighbour's bottom", false, true, 2, 145, 121, 145, 122, false, true, 0, 120},
        {"both axes at once", false, true, 2, 98, 102, 100, 100, true, true, 100, 100},
        {"beyond the tolerance of 3", false, true, 2, 96.5, 200, 96.5, 200, false, false, 0, 0},
        // 30 wide on a 15 grid: both edges land on the grid, so the left one decides.
        {"grid", true, false, 2, 22, 37, 15, 30, false, false, 0, 0},
        {"a box snap wins over the grid on its axis", true, true, 2, 101, 37, 100, 30, true, false, 100, 0},
        {"nothing on", false, false, 2, 101.5, 101.5, 101.5, 101.5, false, false, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        snap(k.grid, k.objects);
        preferences_setlong(S("patcher_boxsnapmargin"), k.margin);
        place(M, 300, 250, 30, 20);
        const rect r = moveMTo(k.x, k.y);
        EXPECT_DOUBLE_EQ(r.x, k.wantX);
        EXPECT_DOUBLE_EQ(r.y, k.wantY);
        EXPECT_DOUBLE_EQ(r.width, 30) << "a move keeps the size";
        AlignmentGuideComponent *v = sizing->getVerticalGuide(), *h = sizing->getHorizontalGuide();
        ASSERT_EQ(v != nullptr, k.vertical);
        ASSERT_EQ(h != nullptr, k.horizontal);
        if (v) {
            EXPECT_DOUBLE_EQ(v->getStart().x, k.guideX);
            EXPECT_DOUBLE_EQ(v->getEnd().x, k.guideX);
            // From the higher of the two boxes' tops to the lower of their bottoms.
            EXPECT_DOUBLE_EQ(v->getStart().y, std::min(r.y, 100.0));
            EXPECT_DOUBLE_EQ(v->getEnd().y, std::max(r.y + 20, 120.0));
            EXPECT_EQ(v->getParentComponent(), canvas->getToolsLayer());
        }
        if (h) {
            EXPECT_DOUBLE_EQ(h->getStart().y, k.guideY);
            EXPECT_DOUBLE_EQ(h->getStart().x, std::min(r.x, 100.0));
            EXPECT_DOUBLE_EQ(h->getEnd().x, std::max(r.x + 30, 140.0));
        }
        canvas->endMoveBoxes();
        EXPECT_EQ(sizing->getVerticalGuide(), nullptr) << "a mouse gesture's guides go at its end";
        EXPECT_EQ(sizing->getHorizontalGuide(), nullptr);
    }
    preferences_setlong(S("patcher_boxsnapmargin"), -4);
    EXPECT_EQ(preferences_getlong(S("patcher_boxsnapmargin")), 0) << "a negative margin is stored as 0";
}

TEST_F(GuiCanvasSnap, AMoveOnTheGridPutsTheTopLeftCornerOnItWhateverTheSize)
{
    snap(true, false);
    struct Case {
        double x, y, width, height, wantX, wantY;
    };
    // On a 15 grid. The right and bottom edges are rounded too, but a move keeps the
    // size, so what they gain never outweighs the left and top edges' change.
    for (const Case &k :
         {Case{20, 250, 20, 20, 15, 255}, Case{19, 37, 20, 23, 15, 30}, Case{24, 44, 20, 20, 30, 45},
          Case{22, 37, 30, 20, 15, 30}, Case{-8, -7, 20, 20, -15, 0}}) {
        SCOPED_TRACE(k.x);
        place(M, 300, 250, k.width, k.height);
        const rect r = moveMTo(k.x, k.y);
        EXPECT_DOUBLE_EQ(r.x, k.wantX);
        EXPECT_DOUBLE_EQ(r.y, k.wantY);
        EXPECT_DOUBLE_EQ(r.width, k.width);
        EXPECT_DOUBLE_EQ(r.height, k.height);
        canvas->endMoveBoxes();
    }
}

TEST_F(GuiCanvasSnap, NudgesSnapNothingButShowGuidesOnExactAlignmentUntilTheyRest)
{
    struct Case {
        double x;
        bool guide;
    };
    for (const Case &k : {Case{99, true}, Case{98, false}}) {
        SCOPED_TRACE(k.x);
        place(M, k.x, 200, 30, 20);
        select({M});
        ASSERT_TRUE(canvas->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::rightKey)));
        EXPECT_DOUBLE_EQ(at(M).x, k.x + 1) << "within the tolerance is not enough for a nudge";
        ASSERT_EQ(sizing->getVerticalGuide() != nullptr, k.guide);
        if (!k.guide) continue;
        EXPECT_DOUBLE_EQ(sizing->getVerticalGuide()->getStart().x, 100);
        EXPECT_EQ(sizing->getPendingGuideDelay(), 950);
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return sizing->getVerticalGuide() == nullptr; }, 5000));
        EXPECT_EQ(sizing->getPendingGuideDelay(), 0);
    }
}

TEST_F(GuiCanvasSnap, ResizesSnapTheMovingEdgesAndStraightenACordByItsInlet)
{
    // The right edge of M to F's right edge; the left edge does not take part.
    place(M, 100, 200, 38, 20);
    sizeBy(M, SizeRight, 3.5, 0);
    EXPECT_DOUBLE_EQ(at(M).x, 100);
    EXPECT_DOUBLE_EQ(at(M).width, 40);
    ASSERT_NE(sizing->getVerticalGuide(), nullptr);
    EXPECT_DOUBLE_EQ(sizing->getVerticalGuide()->getStart().x, 140);
    canvas->endSizeBoxes();

    // A box of three inlets under F, its middle inlet 1.5 left of straight below F's
    // outlet.
    const double offset = 1.5;
    object *line = nullptr;
    object *s = underF(1, offset, &line);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(jbox_numinlets(reinterpret_cast<jbox *>(s)), 3);
    ASSERT_NE(line, nullptr);
    const double left = at(s).x;
    sizeBy(s, SizeRight, 0.25, 0);
    EXPECT_NEAR(cordEnd(line).x, cordStart(line).x, 1e-9) << "the inlet lands straight below the outlet";
    EXPECT_NEAR(at(s).width, 60 + 2 * offset, 1e-9) << "the middle inlet moves by half the width's change";
    EXPECT_DOUBLE_EQ(at(s).x, left);
    ASSERT_NE(sizing->getVerticalGuide(), nullptr) << "the cord guide";
    EXPECT_DOUBLE_EQ(sizing->getVerticalGuide()->getStart().x, cordStart(line).x + 4);
    canvas->endSizeBoxes();

    // A cord at inlet 0 does not steer the right edge.
    object_free(line);
    object_free(s);
    s = underF(0, offset, &line);
    ASSERT_NE(line, nullptr);
    sizeBy(s, SizeRight, 0.25, 0);
    EXPECT_DOUBLE_EQ(at(s).width, 60.25);
    canvas->endSizeBoxes();
}

TEST_F(GuiCanvasSnap, AResizeFromAHandleThroughThePeerSnapsToAMarginAndStraightensACord)
{
    // M's left edge dragged from its top-left handle to 1 right of F's right edge: it
    // lands a margin of 2 right of it.
    place(M, 150, 100, 40, 20);
    juce::Point<int> end = peerSize(M, 0, -9);
    EXPECT_DOUBLE_EQ(at(M).x, 142);
    EXPECT_DOUBLE_EQ(at(M).width, 48);
    ASSERT_NE(sizing->getVerticalGuide(), nullptr);
    EXPECT_DOUBLE_EQ(sizing->getVerticalGuide()->getStart().x, 140);
    peerMouseAt(end, 0);
    EXPECT_DOUBLE_EQ(at(M).x, 142) << "the snapped place stays";

    // Its right edge dragged from its top-right handle a unit on: the middle inlet of
    // three comes to lie straight below F's outlet.
    object *line = nullptr;
    object *s = underF(1, 1.5, &line);
    ASSERT_NE(line, nullptr);
    end = peerSize(s, 2, 1);
    EXPECT_NEAR(cordEnd(line).x, cordStart(line).x, 1e-9) << "the inlet lands straight below the outlet";
    EXPECT_NEAR(at(s).width, 63, 1e-9);
    peerMouseAt(end, 0);
}

TEST_F(GuiCanvasSnap, ACordGuideIsInsetAtItsEndsAndLeftOutWhenTheEndsAreClose)
{
    object *s =
        make_box(p, R"({"ruvclass": "newobj", "text": "snapports", "patching_rect": [300, 250, 60, 20]})");
    ASSERT_NE(s, nullptr);
    object *line = jpatcher_doconnectobj(p, F, 0, s, 0);
    ASSERT_NE(line, nullptr);
    struct Case {
        double ends;  // how far apart the cord's ends are vertically
        bool drawn;
        double inset;
    };
    for (const Case &k : {Case{30, true, 4}, Case{14, true, 4}, Case{10, true, 2}, Case{6, false, 0}}) {
        SCOPED_TRACE(k.ends);
        place(s, 300, 250, 60, 20);
        select({s});
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_getstartpoint(line, &sx, &sy);
        jpatchline_getendpoint(line, &ex, &ey);
        // Off to the side by one unit: within the tolerance of the cord.
        mouseMove(s, sx - ex + 1, sy + k.ends - ey);
        jpatchline_getstartpoint(line, &sx, &sy);
        jpatchline_getendpoint(line, &ex, &ey);
        EXPECT_NEAR(ex, sx, 1e-9);
        AlignmentGuideComponent *g = sizing->getVerticalGuide();
        ASSERT_EQ(g != nullptr, k.drawn);
        if (g) {
            EXPECT_DOUBLE_EQ(g->getStart().x, sx + 4);
            EXPECT_DOUBLE_EQ(g->getStart().y, sy + k.inset);
            EXPECT_DOUBLE_EQ(g->getEnd().y, ey - k.inset);
        }
        canvas->endMoveBoxes();
    }
}

TEST_F(GuiCanvasSnap, InPresentationBoxesSnapByTheirPresentationRectanglesAndCordsStayAsTheyAre)
{
    object *s =
        make_box(p, R"({"ruvclass": "newobj", "text": "snapports", "patching_rect": [300, 250, 60, 20]})");
    ASSERT_NE(s, nullptr);
    object *line = jpatcher_doconnectobj(p, F, 0, s, 0);
    ASSERT_NE(line, nullptr);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    // In patching, s's inlet would be one unit off straight below F's outlet.
    place(s, 300 + sx - ex + 1, 250, 60, 20);
    for (object *b : {F, s}) object_attr_setlong(b, S("presentation"), 1);
    const double shownF[4] = {200, 40, 40, 20}, shownS[4] = {10, 200, 60, 20};
    object_attr_setdouble_array(F, S("presentation_rect"), 4, const_cast<double *>(shownF));
    object_attr_setdouble_array(s, S("presentation_rect"), 4, const_cast<double *>(shownS));
    object_attr_setlong(view, S("presentation"), 1);
    select({s});
    const rect patching = at(s);
    // Shown, s's left edge lands 2 right of F's and snaps to it; a straightened cord
    // would have moved it by its own offset and left the edges alone.
    mouseMove(s, 192, 0);
    rect shown{};
    jbox_get_rect_for_sym(s, S("presentation_rect"), &shown);
    EXPECT_DOUBLE_EQ(shown.x, 200);
    EXPECT_DOUBLE_EQ(at(s).x, patching.x) << "the patching place stays";
    ASSERT_NE(sizing->getVerticalGuide(), nullptr);
    EXPECT_DOUBLE_EQ(sizing->getVerticalGuide()->getStart().x, 200);
    canvas->endMoveBoxes();
}

TEST_F(GuiCanvasSnap, ASnapOfAProportionalBoxWithoutHeightLeavesItsWidthAlone)
{
    auto *b = reinterpret_cast<jbox *>(M);
    b->growy = 1;
    b->growboth = 0;
    place(M, 300, 250, 30, 20);
    // Below the minimum size a shown box takes: only a stored rectangle has no height.
    b->patching_rect.height = 0;
    const rect r = moveMTo(101.5, 200);
    EXPECT_DOUBLE_EQ(r.x, 100);
    EXPECT_DOUBLE_EQ(r.width, 30);
    EXPECT_TRUE(std::isfinite(r.height)) << "the box's size rules may give it their least height";
    canvas->endMoveBoxes();
}

TEST_F(GuiCanvasSnap, ReadoutsTellTheChangeInTheClueWindowOrInTheBubble)
{
    // One box: its description, then the change and the place.
    place(M, 300, 250, 30, 20);
    moveMTo(101.5, 200);
    EXPECT_EQ(jclue_lastheadline(), "Move Object");
    EXPECT_EQ(jclue_lasttext(), "tracker\nΔx: -200 Δy: -50, x: 100 y: 200");
    canvas->endMoveBoxes();
    EXPECT_EQ(jclue_lasttext(), "") << "the end clears the clue window";

    // Several boxes: the change only, of the box under the mouse.
    select({M, F});
    mouseMove(F, 7.5, -3.25);
    EXPECT_EQ(jclue_lastheadline(), "Move Objects");
    EXPECT_EQ(jclue_lasttext(), "Δx: 7 Δy: -3");
    canvas->endMoveBoxes();

    struct Case {
        bool growboth;
        const char *text;
    };
    for (const Case &k :
         {Case{true, "tracker\nΔw: 12 Δh: 5, w: 42 h: 25"}, Case{false, "tracker\nΔw: 12, w: 42 h: 20"}}) {
        reinterpret_cast<jbox *>(M)->growboth = k.growboth ? 1 : 0;
        reinterpret_cast<jbox *>(M)->growy = 0;
        place(M, 300, 250, 30, 20);
        sizeBy(M, SizeBottomRight, 12.5, 5.5);
        EXPECT_EQ(jclue_lastheadline(), "Size Object");
        EXPECT_EQ(jclue_lasttext(), k.text);
        canvas->endSizeBoxes();
    }
    select({M, F});
    canvas->updateMouseNearParameters(PatcherComponent::HitBox, comp(M), 0);
    canvas->beginSizeSelectedBoxes(true, SizeRight);
    canvas->sizeBoxes(-4, 0);
    EXPECT_EQ(jclue_lastheadline(), "Size Objects");
    canvas->endSizeBoxes();

    // With layout bubbles the readout goes in a bubble beside the boxes.
    preferences_setlong(S("layoutbubbles"), 1);
    jclue_clear();
    place(M, 300, 250, 30, 20);
    moveMTo(301, 250);
    MyBubbleMessageComponent *bubble = sizing->getReadoutBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getText(), juce::String::fromUTF8("tracker\nΔx: 1 Δy: 0, x: 301 y: 250"));
    ASSERT_NE(bubble->getPeer(), nullptr);
    const int flags = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                      juce::ComponentPeer::windowIgnoresKeyPresses;
    EXPECT_EQ(bubble->getPeer()->getStyleFlags() & flags, flags);
    EXPECT_EQ(jclue_lasttext(), "");
    canvas->endMoveBoxes();
    EXPECT_EQ(sizing->getReadoutBubble(), nullptr);
}

TEST_F(GuiCanvasSnap, DraggingTheInitialWindowRectangleReadsOutItsSize)
{
    const double openrect[4] = {0, 0, 200, 150};
    object_attr_setdouble_array(p, S("openrect"), 4, const_cast<double *>(openrect));
    struct Case {
        double x0, y0, x1, y1;
        const char *text;
    };
    for (const Case &k :
         {Case{201, 50, 231, 50, "Δw: 30, w: 230 h: 150"}, Case{50, 151, 50, 171, "Δh: 20, w: 230 h: 170"},
          Case{231, 171, 221, 191, "Δw: -10 Δh: 20, w: 220 h: 190"}}) {
        peerDrag(k.x0, k.y0, k.x1, k.y1, 0);
        EXPECT_EQ(jclue_lastheadline(), "Initial Window Size");
        EXPECT_EQ(jclue_lasttext(), k.text);
        release(k.x1, k.y1, 0);
        EXPECT_EQ(jclue_lasttext(), "");
    }
}

TEST_F(GuiCanvasSnap, APeerDragSnapsWithAGuideAndCtrlSwitchesSnapping)
{
    struct Case {
        bool grid, objects;
        int mods;
        bool snapped;
    };
    // Object snapping on; Ctrl turns all snapping off; with both off Ctrl turns object snapping on.
    for (const Case &k :
         {Case{false, true, 0, true}, Case{false, true, kCtrl, false}, Case{true, false, kCtrl, false},
          Case{false, false, kCtrl, true}, Case{false, false, 0, false}}) {
        SCOPED_TRACE(k.mods);
        snap(k.grid, k.objects);
        place(M, 300, 250, 30, 20);
        // Grab M at its middle and drag it so that its left edge lands 1 right of F's.
        peerDrag(315, 260, 116, 210, k.mods);
        EXPECT_DOUBLE_EQ(at(M).x, k.snapped ? 100 : 101) << "grid " << k.grid << " objects " << k.objects;
        EXPECT_EQ(sizing->getVerticalGuide() != nullptr, k.snapped);
        if (k.snapped && k.mods == 0) {
            ruvtest::run_loop(50);
            const juce::Image image = canvas->createComponentSnapshot(canvas->getLocalBounds());
            ruvtest::write_picture(image, "canvas_snap_drag.png");
            const auto pixel = [&](double x, double y) {
                int gx = 0, gy = 0;
                canvas->canvasToScreen(x, y, gx, gy);
                const juce::Point<int> inCanvas = canvas->getLocalPoint(nullptr, juce::Point<int>(gx, gy));
                return image.getPixelAt(inCanvas.x, inCanvas.y);
            };
            // A theme may give the guide some transparency: it is seen over the
            // background beside it (clear of the grid's lines).
            const juce::Colour want = pixel(97, 160).overlaidWith(AlignmentGuideComponent::colour());
            const juce::Colour got = pixel(100, 160);
            for (const auto &[a, b] :
                 {std::pair{got.getRed(), want.getRed()}, std::pair{got.getGreen(), want.getGreen()},
                  std::pair{got.getBlue(), want.getBlue()}, std::pair{got.getAlpha(), want.getAlpha()}})
                EXPECT_NEAR(a, b, 1) << "the guide shows between the two boxes: " << got.toString()
                                     << " against " << want.toString();
        }
        release(116, 210, k.mods);
        EXPECT_EQ(sizing->getVerticalGuide(), nullptr);
    }
}

TEST_F(GuiCanvasSnap, ADropPointSnapsToALeftEdgeAndATopWithGuidesElseToTheGrid)
{
    std::unique_ptr<AlignmentGuideComponent> v, h;
    struct Case {
        bool grid, objects;
        double x, y, wantX, wantY;
        bool vertical, horizontal;
    };
    for (const Case &k : {Case{false, true, 102, 180, 100, 180, true, false},
                          Case{false, true, 250, 98, 250, 100, false, true},
                          Case{true, true, 250, 180, 255, 180, false, false},
                          Case{true, true, 102, 181, 100, 181, true, false},
                          Case{false, false, 102, 98, 102, 98, false, false}}) {
        snap(k.grid, k.objects);
        double x = k.x, y = k.y;
        snap_canvas_point(*canvas, x, y, v, h);
        EXPECT_DOUBLE_EQ(x, k.wantX) << k.x << ", " << k.y;
        EXPECT_DOUBLE_EQ(y, k.wantY) << k.x << ", " << k.y;
        EXPECT_EQ(v != nullptr, k.vertical);
        EXPECT_EQ(h != nullptr, k.horizontal);
        if (v) {
            EXPECT_DOUBLE_EQ(v->getStart().y, std::min(y, 100.0));
            EXPECT_DOUBLE_EQ(v->getEnd().y, std::max(y, 100.0));
        }
    }
}
