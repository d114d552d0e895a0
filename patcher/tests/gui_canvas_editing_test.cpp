// Selecting, moving and sizing boxes on a canvas under the launcher's private X
// server, driven by the toolkit's own mouse events sent to the canvas and to its
// per-box handlers as box components and sizing handles send them: the selection
// and its atoms, sizing handles, the edit commands, press rules, rubber bands,
// scrolling, the initial window rectangle, and the undo steps the gestures leave.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_sizing_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Plain integers, so that tests can combine them with | and keep them in tables; event() turns the
// sum into the toolkit's type. Control stands for the command key, as it does in the toolkit on
// Linux.
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCmd = juce::ModifierKeys::ctrlModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

// A box that refuses to be narrower than 60 and accepts boxes dragged over it.
ruvclass *g_minbox = nullptr;

// Changes the proposed rectangle in place and touches the width alone. Keeping the far edge still
// is left to the canvas: with the left edge dragged from 100 to 170, the width of 30 becomes 60,
// and the canvas must place x at 140 so the right edge stays at 200.
long minbox_oksize(jbox *, jbox *, rect *r, symbol *)
{
    r->width = std::max(r->width, 60.0);
    return 1;
}

// Builds the box in the order the box functions need: allocate, fill in from the arguments, then
// declare it ready. A failure on the way returns null, and the partly built object is released
// first.
void *minbox_new(symbol *, long argc, atom *argv)
{
    auto *b = static_cast<jbox *>(object_alloc(g_minbox));
    if (!b) return nullptr;
    if (jbox_new(b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    jbox_ready(b);
    return b;
}

void minbox_free(jbox *b)
{
    jbox_free(b);
}

// A box that accepts any box dragged over it.
long minbox_testdragoverfeedback(jbox *, object *dragged)
{
    return dragged ? 1 : 0;
}

void register_minbox()
{
    // The class pointer doubles as the flag for having registered, so the class is made once for
    // all tests in the program.
    if (g_minbox) return;
    g_minbox = class_new("minbox", reinterpret_cast<method>(minbox_new),
                         reinterpret_cast<method>(minbox_free), sizeof(jbox), nullptr, atomtype_gimme, 0);
    // The flag, the box setup and the two methods all have to be in place before class_register
    // makes the class available to make_box.
    g_minbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_minbox, 0);
    class_addmethod(g_minbox, reinterpret_cast<method>(minbox_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(g_minbox, reinterpret_cast<method>(minbox_testdragoverfeedback), "testdragoverfeedback",
                    atomtype_cant, 0);
    class_register(S("box"), g_minbox);
}

// Gives each test an empty patcher and an unlocked view on a 400 by 300 canvas. The helpers below
// turn canvas coordinates into the mouse events the canvas expects, so tests can state positions
// and distances in canvas units.
class GuiCanvasEditing : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_minbox();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        view = unlocked_view(p, &canvas);
        ASSERT_NE(canvas, nullptr);
        // Some tests rest on this size: the duplicate kept in view must fit in 400 units, and the
        // press on empty canvas at (380, 280) must still be inside.
        canvas->setSize(400, 300);
    }
    void TearDown() override
    {
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // A box named by its varname at the rectangle.
    object *add(const char *name, double x, double y, double w = 40, double h = 20,
                const char *cls = "testbox")
    {
        // The name and class are pasted into the JSON unescaped, so they must not contain quotes.
        // The varname is what lets box() find the box again.
        const std::string json = std::string(R"({"ruvclass": ")") + cls +
                                 R"(", "inner": "tracker", "varname": ")" + name +
                                 R"(", "patching_rect": [)" + std::to_string(x) + ", " + std::to_string(y) +
                                 ", " + std::to_string(w) + ", " + std::to_string(h) + "]}";
        object *b = make_box(p, json.c_str());
        // No window shows the patcher here: sizes apply at once.
        if (b) reinterpret_cast<jbox *>(b)->state &= ~JBOX_STATE_TEXTDEFERRED;
        return b;
    }
    object *box(const char *name) { return jpatcher_getboxfromvarname(p, S(name)); }
    BoxComponent *comp(object *b) { return canvas->boxComponentFromBox(b); }
    jpatchercontroller *ctl()
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    }
    // Tests compare this with a count taken beforehand, because adding boxes or an earlier case
    // may already have left steps.
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(ctl())); }
    // Reads the patching rectangle whichever mode the view is in, which the presentation test uses
    // to show that it did not move.
    static rect at(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Keeps the order of the selection, so comparing with a list also checks the order in which
    // boxes joined it.
    std::vector<object *> selected()
    {
        std::vector<object *> out;
        for (SelectableComponent *c : canvas->getBoxSelection().items()) out.push_back(c->getObject());
        return out;
    }
    // The canvas component's point at a canvas point.
    juce::Point<int> point(double cx, double cy)
    {
        // Goes through the zoomed world component, so the result follows both zoom and scrolling.
        // The scrolling test computes its press point once and then works in component pixels for
        // that reason.
        int wx = 0, wy = 0;
        canvas->getZoomController().canvasToWorld(cx, cy, wx, wy);
        return canvas->getLocalPoint(canvas->getWorldComponent(), juce::Point<int>(wx, wy));
    }
    juce::MouseEvent event(double cx, double cy, int mods, int clicks = 1, juce::Component *on = nullptr)
    {
        juce::Component *c = on ? on : canvas;
        // The coordinates are canvas units even when the event is for a box component or a handle;
        // the position is converted into that component's own space, as the toolkit would deliver
        // it.
        const juce::Point<float> pos = c->getLocalPoint(canvas, point(cx, cy)).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        // Each event names its own position as the place of the press and says the mouse has not
        // been dragged. The canvas therefore has to measure travel from the press it remembers,
        // not from the event.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(mods), 0, 0, 0, 0, 0, c, c, now, pos, now, clicks, false);
    }
    // A press, drags through the points, and a release on a box, as its component
    // hands them to the canvas.
    void drag_box(object *b, std::vector<juce::Point<double>> path, int mods, long hit = 7, long index = 0,
                  int clicks = 1)
    {
        BoxComponent *c = comp(b);
        // The answer says whether the box's object takes the press. False means the canvas keeps
        // it as a gesture of its own, which the drags and release below depend on.
        const bool object = canvas->mouseDown(event(path[0].x, path[0].y, mods | kLeft, clicks, c), c, hit,
                                              index, true, false);
        EXPECT_FALSE(object);
        for (size_t i = 1; i < path.size(); ++i)
            canvas->mouseDrag(event(path[i].x, path[i].y, mods | kLeft, clicks, c), c);
        // The release repeats the last point, with the left button no longer among the modifiers.
        // A path of one point is thus a click without any drag.
        canvas->mouseUp(event(path.back().x, path.back().y, mods, clicks, c), c);
    }
    void drag_canvas(std::vector<juce::Point<double>> path, int mods)
    {
        // The form without a box component, as for a press on the canvas itself; it leads to
        // rubber bands and to sizing the initial window rectangle.
        canvas->mouseDown(event(path[0].x, path[0].y, mods | kLeft));
        for (size_t i = 1; i < path.size(); ++i) canvas->mouseDrag(event(path[i].x, path[i].y, mods | kLeft));
        canvas->mouseUp(event(path.back().x, path.back().y, mods));
    }
    void select(std::vector<object *> boxes)
    {
        // An empty list is allowed and passes a count of 0, which clears the selection.
        std::vector<atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
        canvas->setSelectedBoxes(static_cast<long>(a.size()), a.data());
    }
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiCanvasEditing, SelectionThroughTheViewSkipsWhatIsNotOfThisPatcherAndAnswersItsAtoms)
{
    object *a = add("a", 10, 10), *b = add("b", 100, 10), *c = add("c", 200, 10);
    jpatcher *other = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *stranger = make_box(other, R"({"ruvclass": "testbox", "patching_rect": [0, 0, 10, 10]})");
    // Two boxes of this patcher with a box of another patcher and an unknown name between them, so
    // a bad entry must be passed over without ending the walk.
    atom in[4];
    atom_setobj(in, a);
    atom_setobj(in + 1, stranger);
    atom_setsym(in + 2, S("nosuchbox"));
    atom_setobj(in + 3, c);
    patcherview_addboxestoselection(view, 4, in);
    EXPECT_EQ(selected(), (std::vector<object *>{a, c}));
    EXPECT_EQ(patcherview_isboxselected(view, a), 1);
    EXPECT_EQ(patcherview_isboxselected(view, b), 0);
    EXPECT_EQ(patcherview_isboxselected(view, stranger), 0);
    patcherview_addboxestoselection(view, 1, in + 3);  // already selected: no second entry
    ASSERT_EQ(canvas->boxselectcount(), 2);

    // Two leading and one trailing empty atoms around the selection.
    atom_setobj(in, b);
    patcherview_addboxestoselection(view, 1, in);
    // A zero count and a null pointer ask the canvas to allocate the array, which the test frees
    // further down. Afterwards n is 6: two empty atoms, three boxes and one empty atom.
    long n = 0;
    atom *out = nullptr;
    ASSERT_EQ(canvas->getSelectedBoxes(&n, &out, 2, 1), 0);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(out[0].type, atomtype_none);
    EXPECT_EQ(out[1].type, atomtype_none);
    EXPECT_EQ(atom_getobj(out + 2), a);
    // The order is that in which the boxes were selected: b was added last and comes last,
    // although it lies between a and c on the canvas.
    EXPECT_EQ(atom_getobj(out + 3), c);
    EXPECT_EQ(atom_getobj(out + 4), b);
    EXPECT_EQ(out[5].type, atomtype_none);
    // A count too small for the selection, or null arguments, answer -1 and write nothing.
    long small = 2;
    EXPECT_EQ(canvas->getSelectedBoxes(&small, &out, 0, 0), -1);
    // The array from the good call still holds a in its third place, so the refused call wrote
    // nothing over it.
    EXPECT_EQ(atom_getobj(out + 2), a);
    EXPECT_EQ(canvas->getSelectedBoxes(nullptr, &out, 0, 0), -1);
    EXPECT_EQ(canvas->getSelectedBoxes(&n, nullptr, 0, 0), -1);
    sysmem_freeptr(out);

    // The view attribute makes exactly the named boxes the selection.
    atom_setobj(in, c);
    atom_setobj(in + 1, stranger);
    // The attribute replaces the selection where addboxestoselection extends it, and a foreign box
    // is dropped here too.
    object_attr_setvalueof(view, S("selectedboxes"), 2, in);
    EXPECT_EQ(selected(), std::vector<object *>{c});
    EXPECT_TRUE(comp(c)->isSelected());
    EXPECT_FALSE(comp(a)->isSelected());
    object_free(other);

    // A locked view keeps nothing selected.
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_EQ(canvas->boxselectcount(), 0);
    EXPECT_EQ(jbox_is_selected_in_view(c, view), 0);
}

TEST_F(GuiCanvasEditing, SelectedBoxesShowTheSizingHandlesTheirGrowthAllows)
{
    // The two boxes differ in one thing: tall may grow in height. Everything that differs in the
    // table follows from that and from the presentation mode.
    object *plain = add("plain", 10, 10, 100, 50), *tall = add("tall", 200, 10, 100, 50);
    reinterpret_cast<jbox *>(tall)->growy = 1;
    struct Case {
        object *box;
        bool presentation;
        std::vector<std::pair<int, int>> handles;  // (mode, position)
    };
    // Positions run clockwise from the top left corner, so 0, 2, 4 and 6 are corners, 3 the right
    // side and 7 the left. The mode says which edges move: a plain box has corner handles, but
    // they act as 3 or 7 and change its width alone, while for tall each corner's mode equals its
    // position.
    for (const Case &k :
         {Case{plain, false, {{7, 0}, {3, 2}, {3, 4}, {7, 6}}},
          Case{tall, false, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}}, Case{plain, true, {{3, 3}, {7, 7}}},
          Case{tall, true, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}}}) {
        // Without this the box would not appear in a presentation view and there would be no
        // component to carry handles.
        object_attr_setlong(k.box, S("presentation"), 1);
        object_attr_setlong(view, S("presentation"), k.presentation ? 1 : 0);
        select({k.box});
        std::vector<std::pair<int, int>> found;
        for (const auto &h : canvas->getBoxSizingComponents()) {
            EXPECT_EQ(h->getBoxComponent(), comp(k.box));
            EXPECT_EQ(h->getParentComponent(), canvas->getHideWhenDraggingLayer());
            found.emplace_back(h->getMode(), h->getPosition());
        }
        // Sorted by position because the order in which the canvas keeps its handles is not part
        // of the rule.
        std::sort(found.begin(), found.end(), [](auto x, auto y) { return x.second < y.second; });
        EXPECT_EQ(found, k.handles) << (k.box == tall ? "tall" : "plain") << " presentation "
                                    << k.presentation;
    }
    // Handles are 8 units, and never under 2 pixels; deselecting takes them away.
    EXPECT_DOUBLE_EQ(BoxSizingComponent::sizeForZoom(1), 8);
    // At zoom 0.2 a handle of 8 units would cover 1.6 pixels, so the size becomes 2 / 0.2 = 10
    // units.
    EXPECT_DOUBLE_EQ(BoxSizingComponent::sizeForZoom(0.2), 10);
    select({});
    EXPECT_TRUE(canvas->getBoxSizingComponents().empty());
}

TEST_F(GuiCanvasEditing, RepeatedDuplicatesKeepTheirDistanceUntilTheSelectionChanges)
{
    object *a = add("a", 10, 10);
    select({a});
    object_method(view, S("dup"));
    ASSERT_EQ(canvas->boxselectcount(), 1);
    object *first = canvas->getBoxSelection().items()[0]->getObject();
    // 10 plus the default offset of 15, on both axes.
    EXPECT_EQ(at(first).x, 25);
    EXPECT_EQ(at(first).y, 25);
    // The duplicate is shown where it is, not over the box it copies.
    ASSERT_NE(comp(first), nullptr);
    EXPECT_EQ(comp(first)->getPosition() - comp(a)->getPosition(), juce::Point<int>(15, 15));
    // Moved 25 right, the next duplicate is as far from it again.
    atom f;
    atom_setobj(&f, first);
    // Moving takes three calls in this order: begin names the boxes, moveBoxes gives the travel,
    // and end closes the move. No mouse is involved.
    canvas->beginMoveBoxes(1, &f, "Move", false);
    canvas->moveBoxes(25, 0);
    canvas->endMoveBoxes();
    object_method(view, S("dup"));
    object *second = canvas->getBoxSelection().items()[0]->getObject();
    // The distance repeated is the one between the copy and its source after the move: first is at
    // 50 and a at 10, so the next lands at 50 + 40 = 90. Vertically nothing moved, so it is 25 +
    // 15 = 40.
    EXPECT_EQ(at(second).x, at(first).x + (at(first).x - at(a).x));
    EXPECT_EQ(at(second).y, at(first).y + (at(first).y - at(a).y));
    // A new selection takes the controller's own offset again.
    select({a});
    // Selecting a again drops the remembered distance of 40, so the copy lands at 25.
    object_method(view, S("dup"));
    object *third = canvas->getBoxSelection().items()[0]->getObject();
    EXPECT_EQ(at(third).x, at(a).x + 15);
    EXPECT_EQ(at(third).y, at(a).y + 15);
}

TEST_F(GuiCanvasEditing, CutCopyAndPasteActOnSelectedBoxesOnly)
{
    object *a = add("a", 10, 10), *b = add("b", 100, 10);
    object *line = jpatcher_doconnectobj(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    atom la;
    atom_setobj(&la, line);
    canvas->setSelectedLines(1, &la);
    ASSERT_EQ(canvas->lineselectcount(), 1);
    // Compared right after the cut: with nothing but a cord selected there is no new undo step and
    // both boxes remain.
    const long before = undos();
    object_method(view, S("cut"));
    EXPECT_EQ(undos(), before) << "cords alone are not cut";
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 2);

    select({a});
    object_method(view, S("copy"));
    object_method(view, S("paste"));
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 3);
    EXPECT_EQ(canvas->lineselectcount(), 0) << "a paste deselects the cords";
    ASSERT_EQ(canvas->boxselectcount(), 1);
    object *pasted = canvas->getBoxSelection().items()[0]->getObject();
    EXPECT_NE(pasted, a);
    // Three boxes exist by now; cutting the two originals leaves the pasted one.
    select({a, b});
    object_method(view, S("cut"));
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl()), "cut");
}

TEST_F(GuiCanvasEditing, ABoxDragMovesTheSelectionAsOneStepWithShiftLockingAnAxis)
{
    struct Case {
        int mods;  // held while dragging
        double dx, dy;
        double ex, ey;  // the travel the box makes
    };
    // Shift locks the smaller direction when one clearly outweighs the other: 30 by 6 becomes 30
    // by 0, and 4 by 30 becomes 0 by 30. At 30 by 12 the drag is diagonal enough to stay free, and
    // Ctrl held with Shift lifts the lock.
    for (const Case &k : {Case{0, 30, 6, 30, 6}, Case{kShift, 30, 6, 30, 0}, Case{kShift, 30, 12, 30, 12},
                          Case{kShift, 4, 30, 0, 30}, Case{kShift | kCmd, 30, 6, 30, 6}}) {
        object *b = add("moved", 100, 100);
        object *other = add("other", 200, 100);
        select({b, other});
        const long before = undos();
        BoxComponent *c = comp(b);
        // The press carries no modifiers; the case's keys come in with the first drag, so this
        // tests keys held while dragging rather than a shift-click.
        ASSERT_FALSE(canvas->mouseDown(event(110, 110, kLeft, 1, c), c, 7, 0, true, false));
        // Half of the travel first, then all of it. Positions must be worked out from the press:
        // if the steps were added up, a drag of 30 would end at 145 instead of 130.
        canvas->mouseDrag(event(110 + k.dx / 2, 110 + k.dy / 2, k.mods | kLeft, 1, c), c);
        canvas->mouseDrag(event(110 + k.dx, 110 + k.dy, k.mods | kLeft, 1, c), c);
        canvas->mouseUp(event(110 + k.dx, 110 + k.dy, k.mods, 1, c), c);
        const std::string what =
            std::to_string(k.mods) + " " + std::to_string(k.dx) + "," + std::to_string(k.dy);
        EXPECT_EQ(at(b).x, 100 + k.ex) << what;
        EXPECT_EQ(at(b).y, 100 + k.ey) << what;
        EXPECT_EQ(at(other).x, 200 + k.ex) << what;
        // Two drag events and two boxes still make a single step, and undoing it puts both boxes
        // back.
        EXPECT_EQ(undos(), before + 1) << what;
        EXPECT_EQ(canvas->boxselectcount(), 2) << "a drag keeps the selection";
        jpatchercontroller_undo(ctl());
        EXPECT_EQ(at(b).x, 100);
        EXPECT_EQ(at(b).y, 100);
        EXPECT_EQ(at(other).x, 200);
        // The next case adds boxes under the same names at the same places, so these must go
        // first.
        jpatcher_deleteobj(p, b);
        jpatcher_deleteobj(p, other);
    }
}

TEST_F(GuiCanvasEditing, SizingResizesByModeWithProportionsAndMinimums)
{
    struct Case {
        const char *cls;
        bool growboth;
        int mode;
        int mods;
        double dx, dy;
        rect expected;
    };
    // Boxes start at (100, 100, 100, 50); a box without growth keeps its height.
    for (const Case &k : {
             // Without growth the vertical travel is ignored, so modes 3 and 4 both change the
             // width alone. With Shift and growth, the width going from 100 to 150 scales the
             // height from 50 to 75: a side drag spreads the extra 25 evenly, moving y from 100 to
             // 87.5, while the top left corner moves to (50, 75) so that the bottom right stays at
             // (200, 150).
             Case{"testbox", false, 3, 0, 20, 9, {100, 100, 120, 50}},
             Case{"testbox", false, 4, 0, 50, 10, {100, 100, 150, 50}},
             Case{"testbox", true, 4, 0, 50, 10, {100, 100, 150, 60}},
             Case{"testbox", true, 4, kShift, 50, 10, {100, 100, 150, 75}},  // corner, proportional
             Case{"testbox", true, 3, kShift, 50, 0, {100, 87.5, 150, 75}},  // side edge keeps the centre
             Case{"testbox", true, 0, kShift, -50, -10, {50, 75, 150, 75}},  // the opposite corner stays
             Case{"testbox", false, 7, 0, -30, 0, {70, 100, 130, 50}},
             Case{"minbox", false, 7, 0, 70, 0, {140, 100, 60, 50}},    // the minimum keeps the right edge
             Case{"testbox", false, 7, 0, 150, 0, {190, 100, 10, 50}},  // dragged past the right edge
             Case{"testbox", true, 0, 0, 150, 80, {190, 140, 10, 10}},
         }) {
        object *b = add("sized", 100, 100, 100, 50, k.cls);
        reinterpret_cast<jbox *>(b)->growboth = k.growboth;
        select({b});
        BoxComponent *c = comp(b);
        const long before = undos();
        // The press is in the middle of the box, not on a handle: in these calls hit 4 starts a
        // sizing and the index is its mode. What counts is the travel from the press, whatever
        // point it began at.
        ASSERT_FALSE(canvas->mouseDown(event(150, 125, kLeft, 1, c), c, 4, k.mode, false, false));
        // As with moving, a halfway step comes first, so a result that adds up steps or sizes from
        // the current rectangle would be off.
        canvas->mouseDrag(event(150 + k.dx / 2, 125 + k.dy / 2, k.mods | kLeft, 1, c), c);
        canvas->mouseDrag(event(150 + k.dx, 125 + k.dy, k.mods | kLeft, 1, c), c);
        canvas->mouseUp(event(150 + k.dx, 125 + k.dy, k.mods, 1, c), c);
        const rect r = at(b);
        const std::string what = std::string(k.cls) + " mode " + std::to_string(k.mode) + " mods " +
                                 std::to_string(k.mods) + (k.growboth ? " growboth" : "");
        // The expected values, 87.5 included, can be held exactly by a double, so no wider
        // tolerance is needed.
        EXPECT_DOUBLE_EQ(r.x, k.expected.x) << what;
        EXPECT_DOUBLE_EQ(r.y, k.expected.y) << what;
        EXPECT_DOUBLE_EQ(r.width, k.expected.width) << what;
        EXPECT_DOUBLE_EQ(r.height, k.expected.height) << what;
        EXPECT_EQ(undos(), before + 1) << what;
        jpatchercontroller_undo(ctl());
        EXPECT_DOUBLE_EQ(at(b).width, 100) << what << ": one undo step brings the size back";
        jpatcher_deleteobj(p, b);
    }
    // A handle hands its drag to the canvas in its own mode.
    object *b = add("handled", 100, 100, 100, 50);
    select({b});
    // Position 4 is the bottom right corner, at (200, 150) for this box. The box has no growth, so
    // dragging it 30 to the right gives a width of 130.
    BoxSizingComponent *right = nullptr;
    for (const auto &h : canvas->getBoxSizingComponents())
        if (h->getPosition() == 4) right = h.get();
    ASSERT_NE(right, nullptr);
    right->mouseDown(event(200, 150, kLeft, 1, right));
    right->mouseDrag(event(230, 150, kLeft, 1, right));
    right->mouseUp(event(230, 150, 0, 1, right));
    EXPECT_DOUBLE_EQ(at(b).width, 130);
}

TEST_F(GuiCanvasEditing, AspectRatioWithoutAStartSizeLeavesTheEdgesAlone)
{
    // A start width or height of zero gives no ratio to keep, and dividing by it would not give a
    // usable one. The edges must come back untouched in all eight modes.
    for (const rect start : {rect{10, 10, 0, 20}, rect{10, 10, 20, 0}, rect{10, 10, 0, 0}})
        for (int mode = 0; mode < 8; ++mode) {
            double l = 10, t = 10, r = 40, b = 35;
            // The four edges are passed by reference and changed in place, so the checks below
            // read the function's result.
            PatcherComponent::constrainAspectRatio(mode, l, t, r, b, start);
            EXPECT_EQ(l, 10);
            EXPECT_EQ(t, 10);
            EXPECT_EQ(r, 40);
            EXPECT_EQ(b, 35);
        }
    // A box sized proportionally from no height gets a finite rectangle.
    object *flat = add("flat", 10, 10, 40, 20);
    auto *fb = reinterpret_cast<jbox *>(flat);
    fb->growboth = 1;
    // Written straight into the record, so that the box really starts a proportional sizing with
    // no height.
    fb->patching_rect.height = 0;
    select({flat});
    BoxComponent *c = comp(flat);
    canvas->mouseDown(event(30, 10, kLeft, 1, c), c, 4, 4, false, false);
    canvas->mouseDrag(event(40, 20, kShift | kLeft, 1, c), c);
    canvas->mouseUp(event(40, 20, kShift, 1, c), c);
    const rect r = at(flat);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                std::isfinite(r.height));
    // With no ratio to follow, the width simply takes the drag: 40 + 10 = 50.
    EXPECT_EQ(r.width, 50);
}

TEST_F(GuiCanvasEditing, CordCornersBetweenMovedBoxesMoveWithThemAndCurrentBoxesAnswerAtoms)
{
    object *a = add("a", 10, 10), *b = add("b", 10, 200), *fixed = add("fixed", 300, 200);
    object *inside = jpatcher_doconnectobj(p, a, 0, b, 0);
    object *outside = jpatcher_doconnectobj(p, a, 0, fixed, 0);
    ASSERT_TRUE(inside && outside);
    // Gives a cord a single corner through its midpoints attribute, a flat list of x and y values.
    auto corner = [](object *line, double x, double y) {
        atom m[2];
        atom_setfloat(m, x);
        atom_setfloat(m + 1, y);
        object_attr_setvalueof(line, S("midpoints"), 2, m);
    };
    corner(inside, 50, 100);
    corner(outside, 200, 100);
    select({a, b});
    BoxComponent *c = comp(a);
    canvas->mouseDown(event(20, 20, kLeft, 1, c), c, 7, 0, true, false);
    // The button stays down across the next checks, because getCurrentBoxes is asked here about
    // the boxes of a drag in progress.
    canvas->mouseDrag(event(40, 30, kLeft, 1, c), c);
    long n = 0;
    atom *boxes = nullptr;
    ASSERT_EQ(canvas->getCurrentBoxes(&n, &boxes), 0);
    EXPECT_EQ(n, 2);
    // Two boxes are being moved, so room for one is refused rather than filled with part of the
    // answer.
    long small = 1;
    EXPECT_EQ(canvas->getCurrentBoxes(&small, &boxes), -1);
    EXPECT_EQ(canvas->getCurrentBoxes(nullptr, &boxes), -1);
    sysmem_freeptr(boxes);
    canvas->mouseDrag(event(50, 40, kLeft, 1, c), c);
    canvas->mouseUp(event(50, 40, 0, 1, c), c);
    auto midpoint = [](object *line) {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(line, S("midpoints"), &ac, &av);
        // Returns -1 for a cord with no full corner, so a lost corner fails the comparison instead
        // of reading outside the array.
        std::pair<double, double> m{ac >= 2 ? atom_getfloat(av) : -1, ac >= 2 ? atom_getfloat(av + 1) : -1};
        if (av) sysmem_freeptr(av);
        return m;
    };
    EXPECT_EQ(at(a).x, 40);
    // The whole drag runs from (20, 20) to (50, 40), so the corner moves by (30, 20) from (50,
    // 100) to (80, 120). Both ends of this cord moved.
    EXPECT_EQ(midpoint(inside), (std::pair<double, double>{80, 120}));
    // One end of this cord is on a box that stays, so its corner keeps its place.
    EXPECT_EQ(midpoint(outside), (std::pair<double, double>{200, 100}));
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(midpoint(inside), (std::pair<double, double>{50, 100}));
    EXPECT_EQ(at(a).x, 10);
}

TEST_F(GuiCanvasEditing, AnAltDragMovesDuplicatesAndLeavesTheBoxesAsOneUndoStep)
{
    object *a = add("a", 10, 10), *b = add("b", 100, 10);
    select({a, b});
    const long before = undos();
    // Alt is held from the press on. The copies travel (20, 60) from the originals' own places, so
    // y is 10 + 60 = 70 below, without the 15 units the dup command would add.
    drag_box(a, {{20, 20}, {30, 60}, {40, 80}}, kAlt);
    EXPECT_EQ(at(a).x, 10);
    EXPECT_EQ(at(b).x, 100);
    ASSERT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 4);
    ASSERT_EQ(canvas->boxselectcount(), 2);
    for (SelectableComponent *c : canvas->getBoxSelection().items()) {
        EXPECT_NE(c->getObject(), a);
        EXPECT_NE(c->getObject(), b);
        EXPECT_EQ(at(c->getObject()).y, 70);
    }
    // Making the copies and moving them count as one step, named after the duplication; undoing it
    // removes the copies altogether.
    EXPECT_EQ(undos(), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl()), "dup");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 2);
}

TEST_F(GuiCanvasEditing, PressRulesDecideWhatTheBoxsObjectGets)
{
    object *b = add("b", 100, 100);
    BoxComponent *c = comp(b);
    struct Case {
        bool locked;
        int mods;
        long hit;
        bool wants;
        bool object;
    };
    // The object takes the press when the view is locked, when Ctrl is held, or when it asked for
    // the press itself. Otherwise the canvas keeps it, as for hits 7 and 2 without a modifier in
    // an unlocked view.
    for (const Case &k :
         {Case{true, 0, 1, false, true}, Case{false, 0, 7, false, false}, Case{false, kCmd, 7, false, true},
          Case{false, 0, 7, true, true}, Case{false, kCmd, 2, false, true}, Case{false, 0, 4, true, true},
          Case{false, 0, 2, false, false}}) {
        object_attr_setlong(view, S("locked"), k.locked ? 1 : 0);
        const bool got = canvas->mouseDown(event(110, 110, k.mods | kLeft, 1, c), c, k.hit, 0, true, k.wants);
        const std::string what = std::string(k.locked ? "locked" : "unlocked") + " mods " +
                                 std::to_string(k.mods) + " hit " + std::to_string(k.hit);
        EXPECT_EQ(got, k.object) << what;
        // Expected to read 1 in the locked case as well as in the unlocked cases where the object
        // took the press, and 0 where the canvas kept it. It is back to 0 after every release.
        EXPECT_EQ(object_attr_getlong(view, S("unlockedinteraction")), k.object && !k.locked ? 1 : k.locked)
            << what;
        // The release gives the same answer as the press, so an object that received the press
        // also receives its end.
        EXPECT_EQ(canvas->mouseUp(event(110, 110, k.mods, 1, c), c), k.object) << what;
        EXPECT_EQ(object_attr_getlong(view, S("unlockedinteraction")), 0) << what;
        EXPECT_FALSE(canvas->isGestureActive()) << what;
    }
    // Double clicks reach the object when locked or with Ctrl.
    object_attr_setlong(view, S("locked"), 0);
    EXPECT_FALSE(canvas->mouseDoubleClick(event(110, 110, kLeft, 2, c), c));
    EXPECT_TRUE(canvas->mouseDoubleClick(event(110, 110, kCmd | kLeft, 2, c), c));
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_TRUE(canvas->mouseDoubleClick(event(110, 110, kLeft, 2, c), c));
}

TEST_F(GuiCanvasEditing, ClicksSelectAndShiftClicksToggleAtTheRelease)
{
    object *a = add("a", 10, 10), *b = add("b", 100, 10);
    BoxComponent *ca = comp(a), *cb = comp(b);
    auto click = [&](BoxComponent *c, int mods, int clicks = 1) {
        // The position is the same for both boxes, although b lies elsewhere: which box was
        // clicked is decided by the component handed over, not by the point.
        canvas->mouseDown(event(20, 20, mods | kLeft, clicks, c), c, 7, 0, true, false);
        // Read between press and release, since the release uses up the gesture that holds the
        // flag.
        const bool edit = canvas->getGesture().editOnRelease;
        canvas->mouseUp(event(20, 20, mods, clicks, c), c);
        return edit;
    };
    click(ca, 0);
    EXPECT_EQ(selected(), std::vector<object *>{a});
    click(cb, kShift);
    EXPECT_EQ(selected(), (std::vector<object *>{a, b})) << "the release keeps a box shift just added";
    // The box was already selected at the press, so the release takes it out. In the click before,
    // the press itself had added the box, and the release must not undo that.
    click(ca, kShift);
    EXPECT_EQ(selected(), std::vector<object *>{b}) << "shift-click deselects a selected box at the release";
    click(ca, 0);
    EXPECT_EQ(selected(), std::vector<object *>{a});

    // A second plain click on a selected box with text edits it at the release.
    jnewobj_initclass();
    object *t = make_box(p, R"({"ruvclass": "newobj", "text": "", "patching_rect": [200, 10, 60, 20]})");
    ASSERT_NE(t, nullptr);
    BoxComponent *ct = comp(t);
    EXPECT_FALSE(click(ct, 0)) << "the first click only selects";
    EXPECT_TRUE(click(ct, 0));
    // The box is still selected, but a shift-click is there to toggle the selection and does not
    // open the text.
    EXPECT_FALSE(click(ct, kShift));
}

TEST_F(GuiCanvasEditing, ARubberBandSelectsWhatItMeetsShiftTogglesAndAltTakesCords)
{
    object *a = add("a", 10, 10), *b = add("b", 100, 10), *c = add("c", 10, 200);
    object *line = jpatcher_doconnectobj(p, a, 0, c, 0);
    ASSERT_NE(line, nullptr);
    // The band ends at (150, 40), which reaches a and b but not c at y 200. The cord from a to c
    // starts inside it and is still not taken, because Alt is not held.
    drag_canvas({{0, 0}, {60, 30}, {150, 40}}, 0);
    EXPECT_EQ(selected(), (std::vector<object *>{a, b}));
    EXPECT_EQ(canvas->lineselectcount(), 0);
    // Shift: boxes selected before and inside end up deselected, the others join.
    drag_canvas({{0, 0}, {60, 300}}, kShift);
    // The band covers a and c. a was selected and is toggled off, c joins, and b lies outside the
    // band and keeps its place.
    EXPECT_EQ(selected(), (std::vector<object *>{b, c}));
    drag_canvas({{0, 0}, {60, 300}}, kAlt);
    // Without Shift the band replaces the earlier selection, so b is gone; Alt adds the cord
    // between a and c.
    EXPECT_EQ(selected(), (std::vector<object *>{a, c}));
    EXPECT_EQ(canvas->lineselectcount(), 1);
    // A plain press on empty canvas deselects everything.
    drag_canvas({{380, 280}}, 0);
    EXPECT_EQ(canvas->boxselectcount(), 0);
    EXPECT_EQ(canvas->lineselectcount(), 0);
}

TEST_F(GuiCanvasEditing, AutoScrollMovesByAFifthOfTheOvershootUpToAHundred)
{
    struct Case {
        int x, expected;
    };
    // The step is a fifth of the distance outside the 400 wide view: 250 past the right edge gives
    // 50, 50 past the left gives -10, and 600 would give 120 but is held at 100. Inside the view
    // it is 0.
    for (const Case &k : {Case{400 + 600, 100}, Case{400 + 250, 50}, Case{200, 0}, Case{-50, -10}})
        EXPECT_EQ(PatcherComponent::autoScrollStep(k.x, 100, 400, 300).x, k.expected) << k.x;
    EXPECT_EQ(PatcherComponent::autoScrollStep(100, 300 + 600, 400, 300).y, 100);
}

TEST_F(GuiCanvasEditing, TheInitialWindowRectangleSizesFromNearItsEdgeAndNeverBelowFive)
{
    const double openrect[4] = {0, 0, 200, 150};
    object_attr_setdouble_array(p, S("openrect"), 4, const_cast<double *>(openrect));
    const long before = undos();
    // The press is 1.5 units outside the right edge at 200, near enough to take hold of it. The
    // drag then goes far past the left side, where the width stops at 5.
    drag_canvas({{201.5, 50}, {100, 50}, {-300, 50}}, 0);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p, S("openrect"), 4, r);
    EXPECT_EQ(r[2], 5);
    // The right edge was dragged, so the height is left alone.
    EXPECT_EQ(r[3], 150);
    EXPECT_EQ(undos(), before + 1);
    // Three units away the press starts a rubber band instead.
    drag_canvas({{5, 153}, {5, 180}}, 0);
    object_attr_getdouble_array(p, S("openrect"), 4, r);
    // Still 150: although this drag went 27 units down, it did not size the rectangle.
    EXPECT_EQ(r[3], 150);
}

TEST_F(GuiCanvasEditing, ShiftCtrlDragScrollsALockedCanvas)
{
    // A box far out makes the canvas much larger than its viewport, so there is room to scroll.
    // The bounds are updated at once, because the scroll position set below depends on them.
    add("far", 2000, 2000);
    canvas->doUpdateBounds();
    object_attr_setlong(view, S("locked"), 1);
    PatcherViewport *viewport = canvas->getViewport();
    viewport->setViewPosition(300, 300);
    // Read back rather than assumed to be 300, so the test measures the change and not the
    // position the viewport settled on.
    const juce::Point<int> start(viewport->getViewPositionX(), viewport->getViewPositionY());
    canvas->mouseDown(event(100, 100, kShift | kCmd | kLeft));
    // Screen positions drive the scroll: the event points are relative to the canvas.
    auto ev = [&](int x, int y) {
        const juce::Point<float> pos(static_cast<float>(x), static_cast<float>(y));
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(kShift | kCmd | kLeft), 0, 0, 0, 0, 0, canvas, canvas, now,
                                pos, now, 1, true);
    };
    // Worked out once, before any scrolling, since the same canvas point would convert to another
    // pixel after the view has moved.
    const juce::Point<int> press = point(100, 100);
    canvas->mouseDrag(ev(press.x - 40, press.y - 30));
    canvas->mouseUp(ev(press.x - 40, press.y - 30));
    // The canvas follows the hand: dragging 40 to the left uncovers what lies to the right, so the
    // view position grows by 40.
    EXPECT_EQ(viewport->getViewPositionX(), start.x + 40);
    EXPECT_EQ(viewport->getViewPositionY(), start.y + 30);
    EXPECT_EQ(canvas->boxselectcount(), 0);
}

TEST_F(GuiCanvasEditing, ABoxFreedDuringItsOwnPressEndsTheGesture)
{
    object *a = add("a", 10, 10);
    BoxComponent *c = comp(a);
    canvas->mouseDown(event(20, 20, kLeft, 1, c), c, 7, 0, true, false);
    ASSERT_TRUE(canvas->isGestureActive());
    // The gesture still refers to the box's component at this moment. It must end along with the
    // box, or the next mouse event would work on a component that is gone; c is not used after
    // this line for the same reason.
    jpatcher_deleteobj(p, a);
    EXPECT_FALSE(canvas->isGestureActive());
    object *b = add("b", 100, 10);
    drag_box(b, {{110, 20}, {130, 20}}, 0);
    EXPECT_EQ(at(b).x, 120) << "the next press starts a gesture of its own";
}

TEST_F(GuiCanvasEditing, ABoxDraggedOverOneThatAcceptsItShowsABadgeUntilTheRelease)
{
    // A minbox, because that class answers testdragoverfeedback with 1 and so accepts the box
    // dragged over it.
    object *target = add("target", 200, 100, 80, 40, "minbox");
    object *moved = add("moved", 10, 100);
    select({moved});
    BoxComponent *c = comp(moved);
    // Looks at all children of the tools layer by their ids, so a badge that stays behind or
    // appears twice would show up as well.
    auto badges = [&] {
        std::vector<juce::String> ids;
        for (juce::Component *child : canvas->getPatchingToolsLayer()->getChildren())
            ids.push_back(child->getComponentID());
        return ids;
    };
    char id[64];
    // The id is made from the address of the dragged box, not of the one beneath it.
    std::snprintf(id, sizeof id, "%p_dofbadge", static_cast<void *>(moved));
    canvas->mouseDown(event(20, 110, kLeft, 1, c), c, 7, 0, true, false);
    // After 80 units the box covers x 90 to 130, short of the target at 200. The next drag brings
    // it to x 210 to 250, inside the target's 200 to 280.
    canvas->mouseDrag(event(100, 110, kLeft, 1, c), c);
    EXPECT_TRUE(badges().empty()) << "nothing under the box yet";
    canvas->mouseDrag(event(220, 110, kLeft, 1, c), c);
    EXPECT_EQ(badges(), std::vector<juce::String>{id});
    canvas->mouseUp(event(220, 110, 0, 1, c), c);
    EXPECT_TRUE(badges().empty());
    EXPECT_EQ(at(target).x, 200);
}

TEST_F(GuiCanvasEditing, InPresentationOnlyThePresentationRectangleMoves)
{
    object *b = add("shown", 10, 10);
    // Both settings are needed: this one puts the box into the presentation, the next one makes
    // the view show it.
    object_attr_setlong(b, S("presentation"), 1);
    object_attr_setlong(view, S("presentation"), 1);
    rect before{};
    // The starting rectangle is read, not assumed, and the drag below is laid out relative to it,
    // with a travel of (30, 20).
    jbox_get_presentation_rect(b, &before);
    select({b});
    drag_box(b, {{before.x + 5, before.y + 5}, {before.x + 35, before.y + 25}}, 0);
    rect after{};
    jbox_get_presentation_rect(b, &after);
    EXPECT_EQ(after.x, before.x + 30);
    EXPECT_EQ(after.y, before.y + 20);
    EXPECT_EQ(at(b).x, 10) << "the patching rectangle stays";
    EXPECT_EQ(at(b).y, 10);
}

TEST_F(GuiCanvasEditing, ListenersSeeEachMoveAndResizeBeginStepAndEndInOrder)
{
    // Turns each callback into a word, so a whole gesture can be compared as one list and a call
    // that is absent, repeated or out of order fails the test.
    struct Recorder : PatcherComponentListener {
        std::vector<std::string> *seen;
        explicit Recorder(std::vector<std::string> *s) : seen(s) {}
        void mouseDownOverBox(PatcherComponent *) override { seen->push_back("down"); }
        void mouseUpOverBox(PatcherComponent *) override { seen->push_back("up"); }
        void moveBoxBegin(PatcherComponent *, bool fromMouse) override
        {
            seen->push_back(fromMouse ? "move begin (mouse)" : "move begin");
        }
        void movedBox(PatcherComponent *) override { seen->push_back("moved"); }
        void moveBoxEnd(PatcherComponent *) override { seen->push_back("move end"); }
        void sizeBoxBegin(PatcherComponent *, bool) override { seen->push_back("size begin"); }
        void sizedBox(PatcherComponent *) override { seen->push_back("sized"); }
        void sizeBoxEnd(PatcherComponent *) override { seen->push_back("size end"); }
    };
    std::vector<std::string> seen;
    // The canvas takes ownership of the recorder, so the test reaches the results through its own
    // vector, to which the recorder holds a pointer.
    canvas->addPatcherComponentListener(std::make_unique<Recorder>(&seen));
    object *b = add("b", 100, 100);
    select({b});
    drag_box(b, {{110, 110}, {120, 110}, {130, 110}}, 0);
    // A path of three points is one press and two drags, hence two "moved" entries between one
    // begin and one end, all inside the press and release.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"down", "move begin (mouse)", "moved", "moved", "move end", "up"}));
    seen.clear();
    // Hit 4 with index 3 sizes the right edge. Its single drag gives one "sized", and no move
    // callbacks are mixed in.
    drag_box(b, {{130, 110}, {140, 110}}, 0, 4, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "size begin", "sized", "size end", "up"}));
}

TEST_F(GuiCanvasEditing, KeptInViewARepeatedDuplicateThatWouldLeaveTheViewTakesTheDefaultOffset)
{
    // The preference is shared by the whole program, so its value is kept here and put back after
    // the cases.
    const long before = preferences_getlong(S("constrainduplicates"));
    struct Case {
        long constrain;
        double expected_x;
    };
    // The first copy lands at 25 and is moved 300 right, 315 from the box it copies:
    // repeated, the next would start at 640, outside the 400 units the view shows.
    for (const Case &k : {Case{1, 325 + 15}, Case{0, 640}}) {
        preferences_setlong(S("constrainduplicates"), k.constrain);
        object *a = add("a", 10, 10);
        select({a});
        object_method(view, S("dup"));
        object *first = canvas->getBoxSelection().items()[0]->getObject();
        atom f;
        atom_setobj(&f, first);
        canvas->beginMoveBoxes(1, &f, "Move", false);
        canvas->moveBoxes(300, 0);
        canvas->endMoveBoxes();
        // Guards the sums of both cases: from 325 the repeated distance of 315 leads to 640, and
        // the default offset to 340.
        ASSERT_EQ(at(first).x, 325);
        object_method(view, S("dup"));
        object *second = canvas->getBoxSelection().items()[0]->getObject();
        EXPECT_EQ(at(second).x, k.expected_x) << "constrainduplicates " << k.constrain;
        // All three boxes go, so the second case starts from an empty patcher again.
        for (object *b : {a, first, second}) jpatcher_deleteobj(p, b);
    }
    preferences_setlong(S("constrainduplicates"), before);
}
