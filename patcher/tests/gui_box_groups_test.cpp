// Box groups, deleting and extracting on a canvas under the launcher's private X
// server: group membership and its saved form, ungrouping through the controller,
// the group frames as the view locks, selecting a group or one member alone with the
// toolkit's mouse events, and deleting or extracting the selection with its undo steps.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/jbox_group_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxgroup.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"
#include "test_json.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Drives box groups and the delete and extract edits on a real canvas, then reads the outcome back
// as short strings of ids and cords. Boxes are made with known ids and joined into groups through
// the view; edits then go through the group calls, the patcher's controller or mouse and key
// events handed straight to the canvas. Checks compare group membership, selection, cords and the
// undo count before and after. Deleting, undoing and redoing can replace boxes and groups, so
// after those steps they are looked up again by id or list position. The helpers work on the
// fixture's current view and canvas, which a test may swap for a second pair.
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

class GuiBoxGroups : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        jnewobj_initclass();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        open_view();
    }
    void TearDown() override
    {
        // The toolkit keeps the current modifiers in a static, so a shift left set by one test
        // would reach the next.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // Overwrites the view and canvas members without freeing what they held, so a caller opening a
    // second view must keep the first pair itself. It returns void because ASSERT_NE can only
    // return from a void function.
    void open_view()
    {
        object_attr_setlong(p, S("locked"), 0);
        atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        // Cleared first, so that when the method sets nothing the old canvas is not taken for the
        // new one.
        canvas = nullptr;
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(500, 400);
    }
    // A "+ 1" box (two inlets, one outlet) with the id.
    object *add(const char *id, double x, double y)
    {
        // The id goes into the JSON unescaped, so it must hold no quotes or backslashes. A
        // coordinate such as 10 is written as 10.000000, which is still a valid number.
        const std::string json = std::string(R"({"ruvclass": "newobj", "text": "+ 1", "id": ")") + id +
                                 R"(", "patching_rect": [)" + std::to_string(x) + ", " + std::to_string(y) +
                                 ", 40, 22]}";
        object *b = make_box(p, json.c_str());
        // Clears this one flag and leaves the other state bits as they are.
        if (b) reinterpret_cast<jbox *>(b)->state &= ~JBOX_STATE_TEXTDEFERRED;
        return b;
    }
    // Gives null once the box is gone, which is how the tests see a deletion, and finds the box
    // that an undo brought back, whose address may differ.
    object *box(const char *id) { return jpatcher_getboxfromid(p, S(id)); }
    BoxComponent *comp(object *b) { return canvas->boxComponentFromBox(b); }
    jpatchercontroller *ctl()
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    }
    std::string top_undo()
    {
        // A null name, which std::string cannot be built from, becomes the empty string.
        const char *n = jpatchercontroller_topundoname(ctl());
        return n ? n : "";
    }
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(ctl())); }
    // Keeps the order of the boxes. The result has to stay in a variable while the pointer from
    // its data() is in use.
    static std::vector<atom> atoms(std::vector<object *> boxes)
    {
        std::vector<atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
        return a;
    }
    long group(std::vector<object *> boxes)
    {
        std::vector<atom> a = atoms(boxes);
        return jboxgroup_newforpatcherview(view, reinterpret_cast<object *>(p), static_cast<long>(a.size()),
                                           a.data());
    }
    // The ids of the box's group, "" for none.
    std::string members(object *b)
    {
        long n = 0;
        atom *av = nullptr;
        if (jboxgroup_boxes_forbox(b, &n, &av) != 0) return "";
        std::string out;
        for (long i = 0; i < n; ++i)
            out += std::string(out.empty() ? "" : " ") +
                   jbox_get_id(static_cast<object *>(atom_getobj(av + i)))->name;
        sysmem_freeptr(av);
        return out;
    }
    long group_count()
    {
        // The patcher may have no list at all, which counts as no groups.
        linklist *l = jpatcher_getboxgroups(p);
        return l ? linklist_getsize(l) : 0;
    }
    // Follows the order of the selection, not of the patcher, so a box clicked first comes first.
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        for (SelectableComponent *c : canvas->getBoxSelection().items())
            out.push_back(jbox_get_id(c->getObject())->name);
        return out;
    }
    // Cords as "source:outlet>destination:inlet".
    std::vector<std::string> cords()
    {
        std::vector<std::string> out;
        // A cord from outlet 0 of s to inlet 1 of d2 reads "s:0>d2:1". The order is the patcher's,
        // so tests with several cords sort before comparing.
        for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l;
             l = jpatchline_get_nextline(l))
            out.push_back(std::string(jbox_get_id(jpatchline_get_box1(l))->name) + ":" +
                          std::to_string(jpatchline_get_outletnum(l)) + ">" +
                          jbox_get_id(jpatchline_get_box2(l))->name + ":" +
                          std::to_string(jpatchline_get_inletnum(l)));
        return out;
    }
    void connect(object *a, long outlet, object *b, long inlet)
    {
        jpatcher_doconnectobj(p, a, outlet, b, inlet);
    }
    // The position is relative to the box's component, and (10, 10) is past its margin of 7 at
    // zoom 1, so it falls on the box. The press position given is the event's own position, so a
    // drag shows as a changed position between events and not as a distance within one.
    juce::MouseEvent event(object *b, int mods, int clicks, double dx = 0)
    {
        BoxComponent *c = comp(b);
        const juce::Point<float> pos(10.0f + static_cast<float>(dx), 10.0f);
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(mods), 0, 0, 0, 0, 0, c, c, now, pos, now, clicks, false);
    }
    // Calls the canvas's handlers directly in the order press, double click, release. HitBox is
    // passed in, so the canvas is told what was hit. A double click here is one press with a count
    // of 2, without a single click before it.
    void click(object *b, int mods = 0, int clicks = 1)
    {
        BoxComponent *c = comp(b);
        canvas->mouseDown(event(b, mods | kLeft, clicks), c, PatcherComponent::HitBox, 0, false, false);
        if (clicks == 2) canvas->mouseDoubleClick(event(b, mods | kLeft, clicks), c);
        canvas->mouseUp(event(b, mods, clicks), c);
    }
    // Shift goes into both the key press and the toolkit's current modifiers, so code that reads
    // either one sees the same state. The modifiers are cleared again before returning.
    void press_delete(bool shift)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(shift ? kShift : 0);
        canvas->keyPressedFromContentComponent(
            juce::KeyPress(juce::KeyPress::deleteKey, juce::ModifierKeys(shift ? kShift : 0), 0));
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }
    // Searches the groups for one that holds the box and returns that group's frame in the current
    // view, or null when the box is in no group.
    BoxGroupComponent *frame_of(object *b)
    {
        linklist *l = jpatcher_getboxgroups(p);
        for (long i = 0; l && i < linklist_getsize(l); ++i) {
            auto *g = static_cast<jboxgroup *>(linklist_getindex(l, i));
            long n = 0;
            atom *av = nullptr;
            if (jboxgroup_boxes_forgroup(g, &n, &av) != 0) continue;
            bool in = false;
            for (long k = 0; k < n; ++k) in = in || atom_getobj(av + k) == b;
            // Freed before the return below, so the array does not leak when the group is found.
            sysmem_freeptr(av);
            if (in) return static_cast<BoxGroupComponent *>(jboxgroup_componentforpatcherview(g, view));
        }
        return nullptr;
    }
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiBoxGroups, RemovingBoxesKeepsAGroupOnlyWhileTwoRemain)
{
    object *a = add("a", 10, 10), *b = add("b", 80, 10), *c = add("c", 150, 10), *d = add("d", 10, 80),
           *e = add("e", 80, 80);
    ASSERT_EQ(group({a, b, c}), 0);
    ASSERT_EQ(group({d, e}), 0);
    EXPECT_EQ(members(b), "a b c");
    EXPECT_EQ(jboxgroup_boxisgrouped(e), 1);

    BoxGroupComponent *frame = frame_of(a);
    ASSERT_NE(frame, nullptr);
    // A copy, because the frame itself is resized when the group shrinks.
    const juce::Rectangle<int> wide = frame->getBounds();
    linklist *l = jpatcher_getboxgroups(p);
    auto *abc = static_cast<jboxgroup *>(linklist_getindex(l, 0));
    auto *de = static_cast<jboxgroup *>(linklist_getindex(l, 1));
    // Group numbers start at 1, so the second in the list is 2.
    EXPECT_EQ(jboxgroup_getindex(de), 2);

    // A result of 0 means the group lives on, here with two boxes. The removal from the pair below
    // returns 1, as it would leave one box and so ends the group; that group's pointer is not used
    // again.
    EXPECT_EQ(jboxgroup_removebox(abc, c, view), 0);
    EXPECT_EQ(members(a), "a b");
    EXPECT_LT(frame_of(a)->getWidth(), wide.getWidth()) << "the frame follows the smaller group";
    EXPECT_EQ(jboxgroup_removebox(de, e, view), 1) << "a group of one is no group";
    EXPECT_EQ(members(d), "");
    EXPECT_EQ(group_count(), 1);
    // Removing a box that is not in the group changes nothing and gives the same 0 as a removal
    // that keeps the group.
    EXPECT_EQ(jboxgroup_removebox(abc, e, view), 0) << "not a member";

    // A freed member of a larger group leaves its frame too, which scales only the
    // boxes still there.
    object *f = add("f", 220, 10);
    jboxgroup_appendbox(abc, f);
    // Shown again after the append, so that the frame takes in the third box before its boxes are
    // counted.
    jboxgroup_show(abc, view);
    ASSERT_EQ(frame_of(a)->getBoxes().size(), 3u);
    object_free(f);
    EXPECT_EQ(members(a), "a b");
    EXPECT_EQ(frame_of(a)->getBoxes(), (std::vector<object *>{a, b}));

    // Freeing a member of a pair leaves no group behind.
    object_free(b);
    // One box would be left, so the group goes with the freed one, just as it does with an
    // explicit removal.
    EXPECT_EQ(members(a), "");
    EXPECT_EQ(group_count(), 0);
}

TEST_F(GuiBoxGroups, DuplicatedGroupsAreNewGroupsThatUndoAndRedoWithTheirBoxes)
{
    object *a = add("a", 10, 10), *b = add("b", 80, 10);
    // Stands outside the group and is not duplicated.
    add("c", 150, 10);
    group({a, b});
    std::vector<atom> in = atoms({a, b});
    const long before = undos();
    ASSERT_EQ(jpatchercontroller_duplicateboxes(ctl(), 2, in.data()), 0);
    EXPECT_EQ(undos(), before + 1) << "one step with its group";
    ASSERT_EQ(group_count(), 2);
    // The new group is added after the original, so it sits at position 1.
    auto *made = static_cast<jboxgroup *>(linklist_getindex(jpatcher_getboxgroups(p), 1));
    long n = 0;
    atom *boxes = nullptr;
    ASSERT_EQ(jboxgroup_boxes_forgroup(made, &n, &boxes), 0);
    ASSERT_EQ(n, 2);
    object *copy = static_cast<object *>(atom_getobj(boxes));
    sysmem_freeptr(boxes);
    EXPECT_NE(copy, a);
    EXPECT_NE(copy, b);
    EXPECT_EQ(members(a), "a b") << "the original group is untouched";

    jpatchercontroller_undo(ctl());
    EXPECT_EQ(group_count(), 1);
    // Redo makes the group anew, so it is fetched from the list again below; the pointer from
    // before the undo is no longer used.
    jpatchercontroller_redo(ctl());
    EXPECT_EQ(group_count(), 2);
    auto *again = static_cast<jboxgroup *>(linklist_getindex(jpatcher_getboxgroups(p), 1));
    EXPECT_EQ(jboxgroup_boxes_forgroup(again, &n, &boxes), 0);
    EXPECT_EQ(n, 2);
    if (boxes) sysmem_freeptr(boxes);
}

TEST_F(GuiBoxGroups, AppendingAndRemovingThroughTheViewAnswerWhatTheyDid)
{
    object *a = add("a", 10, 10), *b = add("b", 80, 10), *c = add("c", 150, 10), *d = add("d", 10, 80),
           *e = add("e", 80, 80);
    group({a, b});
    group({c, d});
    // The -1 rows are refusals that change nothing, and the one that succeeds comes last because
    // it puts e into a group, which the second row needs to be ungrouped. In that last row a only
    // names the group, so just e is reported as appended.
    struct Case {
        std::vector<object *> boxes;
        long result;
        std::string appended;
    } cases[] = {
        {{b, c}, -1, ""},  // two groups
        {{e}, -1, ""},     // no group
        {{a, b}, -1, ""},  // nothing new
        {{e, a}, 0, "e"},
    };
    for (const Case &k : cases) {
        std::vector<atom> in = atoms(k.boxes);
        long n = 0;
        atom *out = nullptr;
        EXPECT_EQ(
            patcherview_appendtogroup_withboxes(view, static_cast<long>(in.size()), in.data(), &n, &out),
            k.result);
        std::string got;
        for (long i = 0; i < n; ++i) got += jbox_get_id(static_cast<object *>(atom_getobj(out + i)))->name;
        if (out) sysmem_freeptr(out);
        EXPECT_EQ(got, k.appended);
    }
    EXPECT_EQ(members(e), "a b e");

    std::vector<atom> in = atoms({e});
    long n = 0;
    atom *out = nullptr;
    EXPECT_EQ(patcherview_removefromgroup_withboxes(view, 1, in.data(), &n, &out), 0);
    // The call hands back the three boxes a, b and e from before the removal, not the two that
    // remain.
    EXPECT_EQ(n, 3) << "the group as it was";
    if (out) sysmem_freeptr(out);
    EXPECT_EQ(members(a), "a b");
    EXPECT_EQ(members(e), "");
}

TEST_F(GuiBoxGroups, UngroupingTwoGroupsIsOneUndoStep)
{
    object *a = add("a", 10, 10), *b = add("b", 80, 10), *c = add("c", 10, 80), *d = add("d", 80, 80),
           *e = add("e", 150, 80), *f = add("f", 220, 80);
    group({a, b});
    group({c, d});
    group({e, f});
    // One box from each of two pairs: taking either out would leave a single box, so both groups
    // are doomed, and the third pair is not involved.
    std::vector<atom> in = atoms({a, c});
    linklist *doomed = nullptr;
    // This call only answers the question; both groups are still there for the freeing call below.
    EXPECT_EQ(patcherview_removalwoulddeletegroup(view, 2, in.data(), &doomed), 2);
    ASSERT_NE(doomed, nullptr);
    object_free(doomed);

    const long before = undos();
    EXPECT_EQ(patcherview_freegroup_withboxes(view, 2, in.data()), 0);
    EXPECT_EQ(members(b), "");
    EXPECT_EQ(members(d), "");
    EXPECT_EQ(members(e), "e f");
    EXPECT_EQ(jboxgroup_getindex(static_cast<jboxgroup *>(linklist_getindex(jpatcher_getboxgroups(p), 0))), 1)
        << "the group left is renumbered";
    // Two groups end, but the user did one thing, so a single undo has to bring both back.
    EXPECT_EQ(undos(), before + 1);
    EXPECT_EQ(top_undo(), "boxgroup_delete_wrapper");

    jpatchercontroller_undo(ctl());
    EXPECT_EQ(members(a), "a b");
    EXPECT_EQ(members(d), "c d");

    // Taking one box of three out of a group keeps the group.
    object *g = add("g", 10, 150), *h = add("h", 80, 150), *i = add("i", 150, 150);
    group({g, h, i});
    in = atoms({g});
    // The same call, but two of the three boxes remain, so the group is kept and the undo step has
    // another name than when groups are deleted.
    EXPECT_EQ(patcherview_freegroup_withboxes(view, 1, in.data()), 0);
    EXPECT_EQ(members(h), "h i");
    EXPECT_EQ(top_undo(), "boxgroup_remove");
}

TEST_F(GuiBoxGroups, TheSavedFormListsIdsAndReadsBothEntryShapes)
{
    const char *doc = R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [10, 10, 40, 22]}},
        {"box": {"id": "obj-2", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [80, 10, 40, 22]}},
        {"box": {"id": "obj-3", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [10, 80, 40, 22]}},
        {"box": {"id": "obj-4", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [80, 80, 40, 22]}}],
        "lines": [],
        "boxgroups": [{"boxes": ["obj-1", "obj-2"]}, ["obj-3", "obj-4", "obj-9"]]}})";
    dictionary *d = parse(doc);
    ASSERT_NE(d, nullptr);
    jpatcher_fromdictionary(p, d);
    // The patcher must have taken what it needs by now, as the checks below run without the parsed
    // document.
    object_free(d);
    EXPECT_EQ(members(box("obj-2")), "obj-1 obj-2");
    EXPECT_EQ(members(box("obj-3")), "obj-3 obj-4") << "an id that resolves to nothing is skipped";

    dictionary *outer = nullptr;
    dictionary *w = write_patcher(p, &outer);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(w, S("boxgroups"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 2);
    long n = 0;
    atom *ids = nullptr;
    // This group was read from a plain array, but it is written as a dictionary with a "boxes"
    // key, the same shape as the first. Its count of 2 shows that the unresolved obj-9 is not
    // written back.
    dictionary_getatoms(static_cast<dictionary *>(atom_getobj(av + 1)), S("boxes"), &n, &ids);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(atom_getsym(ids)->name, "obj-3");
    // The inner dictionary and the ids read from it belong to the outer one, so they are not used
    // after this.
    object_free(outer);

    // With every grouped box gone, no key is written.
    for (const char *id : {"obj-1", "obj-2", "obj-3", "obj-4"}) object_free(box(id));
    w = write_patcher(p, &outer);
    EXPECT_FALSE(dictionary_hasentry(w, S("boxgroups")));
    object_free(outer);
}

TEST_F(GuiBoxGroups, FramesFadeWhenTheViewLocksAndComeBackUnlocked)
{
    object *a = add("a", 10, 10), *b = add("b", 80, 10);
    group({a, b});
    BoxGroupComponent *frame = frame_of(a);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getSelected()) << "a new group shows selected";
    EXPECT_EQ(frame->getParentComponent(), canvas->getHideWhenDraggingLayer());
    // Taken while the group is selected, to compare with the fainter colour after deselecting.
    const float strong = frame->getFrameColour().getFloatAlpha();

    std::vector<atom> both = atoms({a, b});
    // The boxes are selected first, so that deselectAll has a selection to clear.
    canvas->setSelectedBoxes(2, both.data());
    canvas->deselectAll();
    EXPECT_FALSE(frame->getSelected());
    EXPECT_LT(frame->getFrameColour().getFloatAlpha(), strong);

    object_attr_setlong(view, S("locked"), 1);
    // Locking takes the frame out of the canvas without destroying it; the same object is back in
    // the layer after unlocking.
    EXPECT_EQ(frame->getParentComponent(), nullptr);
    object_attr_setlong(view, S("locked"), 0);
    EXPECT_EQ(frame->getParentComponent(), canvas->getHideWhenDraggingLayer());
    EXPECT_TRUE(frame->isVisible());

    // A second view of the patcher gets its own frame; freeing it takes the frame away.
    object *first = view;
    // Opening a second view overwrites both members, so the first pair is kept here and put back
    // below. Otherwise TearDown would free the second view twice and the first one never.
    PatcherComponent *firstCanvas = canvas;
    open_view();
    linklist *l = jpatcher_getboxgroups(p);
    auto *g = static_cast<jboxgroup *>(linklist_getindex(l, 0));
    EXPECT_NE(jboxgroup_componentforpatcherview(g, view), nullptr);
    object_free(view);
    view = first;
    canvas = firstCanvas;
    EXPECT_EQ(frame_of(a), frame);
}

TEST_F(GuiBoxGroups, AClickSelectsTheGroupAndADoubleClickOneMember)
{
    object *a = add("a", 10, 10), *b = add("b", 80, 10), *c = add("c", 150, 10), *x = add("x", 10, 120);
    group({a, b, c});
    // A new group starts out selected, so the selection is emptied before the clicks are tried.
    canvas->deselectAll();

    click(b);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b", "c"}));
    // A click without shift replaces the selection, leaving x alone. It comes first in the list
    // after the shift click because the group is added behind it.
    click(x);
    click(a, kShift);
    EXPECT_EQ(selected(), (std::vector<std::string>{"x", "a", "b", "c"})) << "shift adds the whole group";

    click(x);
    // From here the canvas remembers one member as chosen alone. While it does, a single click on
    // another member picks just that one, as the click on c below shows.
    click(b, 0, 2);
    EXPECT_EQ(selected(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(canvas->getGroupIndividualSelection(), comp(b));
    click(c);
    EXPECT_EQ(selected(), (std::vector<std::string>{"c"})) << "another member alone";
    // A double click on a box outside the group ends that state, so the next click on a member
    // takes the whole group again.
    click(x, 0, 2);
    EXPECT_EQ(canvas->getGroupIndividualSelection(), nullptr);
    click(a);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b", "c"}));

    // A plain press on empty canvas forgets the member chosen alone.
    click(c, 0, 2);
    ASSERT_EQ(canvas->getGroupIndividualSelection(), comp(c));
    // The canvas is 500 by 400 and the boxes end before x 200 and y 150, so nothing lies under
    // this point.
    const juce::Point<float> empty(400.0f, 300.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), empty,
                                 juce::ModifierKeys(kLeft), 0, 0, 0, 0, 0, canvas, canvas, now, empty, now, 1,
                                 false);
    canvas->mouseDown(press);
    canvas->mouseUp(press.withNewPosition(empty));
    EXPECT_EQ(canvas->getGroupIndividualSelection(), nullptr);
    // The state is gone, so a single click selects three boxes again instead of one.
    click(b);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b", "c"}));
}

// Each case builds s into m, m into d1 and d2, and a separate cord from o to t. With shift,
// deleting m joins s to both destinations at the inlets the old cords used: s:0 to m and m:0 to
// d2:1 become s:0>d2:1. In the other cases m's cords just go with it.
TEST_F(GuiBoxGroups, DeletingExtractsALoneBoxWithShiftAsOneStep)
{
    struct Case {
        const char *name;
        bool shift;
        long inlet;  // where the cord into the middle box arrives
        bool withCord;
        // The cords expected afterwards, without the one from o to t, which is added below unless
        // the case deletes it too.
        std::vector<std::string> left;
        const char *step;
    } cases[] = {
        {"shift bridges the box", true, 0, false, {"s:0>d1:0", "s:0>d2:1"}, "extract"},
        {"no shift: plain delete", false, 0, false, {}, "removeobjects"},
        {"inlet 1 is never extracted", true, 1, false, {}, "removeobjects"},
        {"box and cord together", false, 0, true, {}, "delete"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        object *s = add("s", 10, 10), *m = add("m", 10, 80), *d1 = add("d1", 10, 150),
               *d2 = add("d2", 80, 150), *o = add("o", 200, 10), *t = add("t", 200, 80);
        connect(s, 0, m, k.inlet);
        connect(m, 0, d1, 0);
        connect(m, 0, d2, 1);
        connect(o, 0, t, 0);
        // The selection must hold just what this case puts in it, with nothing from the case
        // before.
        canvas->deselectAll();
        atom am;
        atom_setobj(&am, m);
        canvas->setSelectedBoxes(1, &am);
        if (k.withCord) {
            object *ot = jpatcher_findpatchline(p, o, 0, t, 0);
            atom al;
            atom_setobj(&al, ot);
            canvas->setSelectedLines(1, &al);
        }
        // Counted after the boxes and cords are made, so the difference belongs to the delete
        // alone.
        const long before = undos();
        press_delete(k.shift);
        EXPECT_EQ(box("m"), nullptr);
        std::vector<std::string> want = k.left;
        if (!k.withCord) want.push_back("o:0>t:0");
        std::vector<std::string> got = cords();
        // The order of the cords is not part of the result, so both sides are sorted.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(undos(), before + 1);
        // A plain delete is checked by its count of steps and its undo, not by the step's name.
        if (std::string(k.step) != "removeobjects") {
            EXPECT_EQ(top_undo(), k.step);
        }
        jpatchercontroller_undo(ctl());
        EXPECT_NE(box("m"), nullptr) << "undone in one step";
        // The undo may have made boxes anew, so they are found by id and not through the pointers
        // above. Freeing them gives the next case an empty patcher.
        for (const char *id : {"s", "m", "d1", "d2", "o", "t"}) {
            if (object *b = box(id)) object_free(b);
        }
    }
}

TEST_F(GuiBoxGroups, UndoingADeleteBringsBackTheGroupsWithTheirBoxes)
{
    const char *doc = R"({"patcher": {"boxes": [
        {"box": {"id": "a", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [10, 10, 40, 22]}},
        {"box": {"id": "b", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [80, 10, 40, 22]}},
        {"box": {"id": "c", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [10, 80, 40, 22]}},
        {"box": {"id": "d", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [80, 80, 40, 22]}},
        {"box": {"id": "e", "ruvclass": "newobj", "text": "+ 1", "patching_rect": [150, 80, 40, 22]}}],
        "lines": [], "boxgroups": [{"boxes": ["a", "b"]}, {"boxes": ["c", "d", "e"]}]}})";
    // The members of each saved group, sorted, one group per entry.
    auto saved = [this] {
        // Reads the groups from the written patcher, so it checks what would be saved and not just
        // what is in memory. Names and groups are sorted because undo may bring them back in
        // another order, and a missing key gives an empty list.
        std::vector<std::string> out;
        dictionary *outer = nullptr;
        dictionary *w = write_patcher(p, &outer);
        long ac = 0;
        atom *av = nullptr;
        if (w && dictionary_getatoms(w, S("boxgroups"), &ac, &av) == RUV_ERR_NONE)
            for (long i = 0; i < ac; ++i) {
                long n = 0;
                atom *ids = nullptr;
                dictionary_getatoms(static_cast<dictionary *>(atom_getobj(av + i)), S("boxes"), &n, &ids);
                std::vector<std::string> names;
                for (long k = 0; k < n; ++k) names.push_back(atom_getsym(ids + k)->name);
                std::sort(names.begin(), names.end());
                std::string g;
                for (const std::string &x : names) g += (g.empty() ? "" : " ") + x;
                out.push_back(g);
            }
        if (outer) object_free(outer);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Expected results follow from the rule that a group needs two boxes: deleting b alone leaves
    // only a, so that pair disappears, while deleting d alone leaves "c e".
    struct Case {
        const char *name;
        const char *member;  // the box clicked
        bool alone;          // double-clicked, so that it is selected without its group
        std::vector<std::string> gone;
        std::vector<std::string> after;  // the groups saved after the delete
    } cases[] = {
        {"a click takes the whole pair", "a", false, {"a", "b"}, {"c d e"}},
        {"the whole three", "d", false, {"c", "d", "e"}, {"a b"}},
        {"one of a pair alone ends the group", "b", true, {"b"}, {"c d e"}},
        {"one of three alone leaves two", "d", true, {"d"}, {"a b", "c e"}},
    };
    const std::vector<std::string> whole{"a b", "c d e"};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dictionary *d = parse(doc);
        ASSERT_NE(d, nullptr);
        jpatcher_fromdictionary(p, d);
        object_free(d);
        ASSERT_EQ(saved(), whole);
        // The click below must decide the selection by itself, whatever the last case left.
        canvas->deselectAll();
        click(box(k.member), 0, k.alone ? 2 : 1);
        press_delete(false);
        for (const std::string &id : k.gone) EXPECT_EQ(box(id.c_str()), nullptr) << id;
        EXPECT_EQ(saved(), k.after);

        jpatchercontroller_undo(ctl());
        for (const char *id : {"a", "b", "c", "d", "e"}) EXPECT_NE(box(id), nullptr) << id;
        EXPECT_EQ(saved(), whole) << "undo";
        // The saved lists match by content; the count also confirms that the patcher itself holds
        // two groups and no leftover.
        EXPECT_EQ(group_count(), 2);
        jpatchercontroller_redo(ctl());
        for (const std::string &id : k.gone) EXPECT_EQ(box(id.c_str()), nullptr) << id;
        EXPECT_EQ(saved(), k.after) << "redo";
        // A second undo works on what the redo left, so groups and boxes have to survive the whole
        // round trip and not just the first undo.
        jpatchercontroller_undo(ctl());
        EXPECT_EQ(saved(), whole) << "undo after redo";
        EXPECT_EQ(group_count(), 2);
        for (const char *id : {"a", "b", "c", "d", "e"})
            if (object *b = box(id)) object_free(b);
        // Freeing the boxes must take their groups with them, or the next case would load its
        // document on top of old ones.
        ASSERT_EQ(group_count(), 0);
    }
}

TEST_F(GuiBoxGroups, TheViewsClearCommandDeletesTheSelection)
{
    object *a = add("a", 10, 10);
    add("b", 80, 10);
    atom aa;
    atom_setobj(&aa, a);
    canvas->setSelectedBoxes(1, &aa);
    // The command's state follows the selection: enabled while a is selected, and disabled again
    // once the delete has emptied it.
    EXPECT_NE(object_commandenabled(view, S("clr")), 0);
    atom cmd, rv;
    atom_setsym(&cmd, S("clr"));
    // Sent by name through the view, as a menu command would be, and not by calling the canvas.
    object_method_typed(view, S("command"), 1, &cmd, &rv);
    EXPECT_EQ(box("a"), nullptr);
    EXPECT_NE(box("b"), nullptr);
    EXPECT_EQ(object_commandenabled(view, S("clr")), 0) << "nothing selected";
}

TEST_F(GuiBoxGroups, AShiftDragTakesABoxOutOfItsChain)
{
    object *s = add("s", 10, 10), *m = add("m", 10, 80), *d = add("d", 10, 150);
    connect(s, 0, m, 0);
    connect(m, 0, d, 0);
    BoxComponent *c = comp(m);
    canvas->mouseDown(event(m, kShift | kLeft, 1), c, PatcherComponent::HitBox, 0, false, false);
    // Several growing steps, like a real drag, that carry the pointer well away from the press.
    for (double dx : {5.0, 20.0, 60.0}) canvas->mouseDrag(event(m, kShift | kLeft, 1, dx), c);
    canvas->mouseUp(event(m, kShift, 1, 60.0), c);
    // Unlike a delete with shift, the box stays in the patcher; it only loses its cords, and its
    // neighbours are joined in its place.
    EXPECT_EQ(cords(), (std::vector<std::string>{"s:0>d:0"}));
    EXPECT_EQ(top_undo(), "extract box");
    rect r{};
    jbox_get_patching_rect(m, &r);
    EXPECT_GT(r.x, 10) << "the box moved";
    // One undo both removes the bridging cord and restores the two that ran through m.
    jpatchercontroller_undo(ctl());
    std::vector<std::string> got = cords();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"m:0>d:0", "s:0>m:0"}));
}

TEST_F(GuiBoxGroups, TheFrameOfASelectedGroupOutlinesItsBoxesWithHandlesThatScaleTheirSpacing)
{
    object *a = add("a", 40, 40), *b = add("b", 160, 100);
    group({a, b});
    BoxGroupComponent *frame = frame_of(a);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->getSelected());
    EXPECT_TRUE(frame->getShowsHandles());
    EXPECT_EQ(frame->getScaleMode(), BoxScalingComponent::ScaleSpacingMode);
    const juce::Image image = canvas->createComponentSnapshot(canvas->getLocalBounds());
    // The snapshot covers the canvas from its origin, so this rectangle in canvas coordinates can
    // index the image directly.
    const juce::Rectangle<int> r = canvas->getLocalArea(frame, frame->getLocalBounds());
    ruvtest::write_picture(image, "box_group_frame.png");
    // The span of the boxes (40..200 by 40..122) and the overlay's margin around it.
    double x = 0, y = 0, w = 0, h = 0;
    // The margin is 6 on each side: 40 - 6 is 34, the width 160 + 12 is 172 and the height 82 + 12
    // is 94.
    frame->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_EQ(std::vector<double>({x, y, w, h}), std::vector<double>({34, 34, 172, 94}));
    // The darkest and lightest pixels near a point, so that antialiasing and the grid's
    // dots do not matter.
    auto extreme = [&image](int x, int y, bool dark) {
        // Starts at the opposite end of the range, so the first of the nine pixels already
        // replaces it.
        float found = dark ? 1.0f : 0.0f;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const float v = image.getPixelAt(x + dx, y + dy).getBrightness();
                found = dark ? std::min(found, v) : std::max(found, v);
            }
        return found;
    };
    // The outline runs along the span, the handles' squares sit on its corners.
    const int m = static_cast<int>(BoxScalingComponent::kMargin);
    // Sampled 10 pixels left of the frame, taking the lightest pixel so that a grid dot nearby
    // does not lower the reference.
    const float background = extreme(r.getX() - 10, r.getCentreY(), false);
    EXPECT_LT(extreme(r.getCentreX(), r.getY() + m, true) + 0.15f, background) << "the top edge contrasts";
    EXPECT_LT(extreme(r.getX() + m, r.getCentreY(), true) + 0.15f, background) << "the left edge";
    // Three pixels outside the corner, the sampled square ends before the outline, so only the
    // handle can darken it.
    EXPECT_LT(extreme(r.getX() + m - 3, r.getY() + m - 3, true) + 0.15f, background) << "a corner handle";
    // Just inside the top edge, halfway between the boxes: a ends at x 80 and b starts at 160, so
    // neither box can affect the sample.
    EXPECT_NEAR(extreme(r.getCentreX(), r.getY() + m + 4, false), background, 0.03f)
        << "only a frame, not a fill";

    // Only a shown handle takes a press: the middle of the frame lets it through.
    const juce::Point<int> handle =
        frame->getLocalPoint(canvas, juce::Point<int>(r.getX() + m, r.getY() + m));
    EXPECT_TRUE(frame->hitTest(handle.x, handle.y));
    EXPECT_FALSE(frame->hitTest(frame->getWidth() / 2, frame->getHeight() / 2));

    // Its bottom-right handle dragged by half the span spreads the boxes, which keep
    // their sizes, in one undo step.
    rect before{};
    jbox_get_patching_rect(b, &before);
    // The bottom-right corner of the span in the frame's own coordinates: the margin plus the
    // span's 160 by 82.
    const juce::Point<float> corner(static_cast<float>(m + 160), static_cast<float>(m + 82));
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    // Unlike the fixture's helper of the same name, this aims at the frame, keeps the press
    // position fixed at the corner and marks the mouse as dragged, so the distance from the press
    // is known.
    auto event = [&](juce::Point<float> at) {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, at, juce::ModifierKeys(kLeft),
                                juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, frame, frame, now,
                                corner, now, 1, true);
    };
    frame->mouseDown(event(corner));
    frame->mouseDrag(event(corner + juce::Point<float>(40, 20)));
    // Half of 160 by 82 is 80 by 41, which makes the factor 1.5 in both directions. The smaller
    // step before it must not multiply into the result.
    frame->mouseDrag(event(corner + juce::Point<float>(80, 41)));
    frame->mouseUp(event(corner + juce::Point<float>(80, 41)));
    rect after{};
    jbox_get_patching_rect(b, &after);
    // Spacing grows from the top-left corner of the span at (40, 40): b was 120 right and 60 below
    // it, so it moves to x 220 and y 130.
    EXPECT_DOUBLE_EQ(after.x, 40 + 120 * 1.5);
    EXPECT_DOUBLE_EQ(after.y, 40 + 60 * 1.5);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    jpatchercontroller_undo(ctl());
    jbox_get_patching_rect(b, &after);
    // Two drag events moved the boxes, but they count as one edit.
    EXPECT_EQ(after.x, before.x) << "one step takes the whole drag back";
    EXPECT_EQ(after.y, before.y);

    std::vector<atom> both = atoms({a, b});
    canvas->setSelectedBoxes(2, both.data());
    canvas->deselectAll();
    ASSERT_FALSE(frame->getSelected());
    // The same point took a press while the group was selected, so only the selection makes the
    // difference.
    EXPECT_FALSE(frame->hitTest(handle.x, handle.y)) << "an unselected group's frame takes no click";
}
