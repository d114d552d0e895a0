// The editing controller's edits on small patchers: every edit family done, undone and
// redone compared as patcher documents; refused input leaving no step; runs of one
// change merging into one step; removal bringing boxes back with their ids, places
// and cords; the stacking order; copy, cut, paste and duplicate with their offsets and
// between patchers; replacing and typing; and the recorded edits a document may carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/clipboard.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"
#include "test_json.h"

using patcher_test::make_box;
using patcher_test::PatcherTest;

namespace {

using ruvtest::S;

// Transactions a second apart never merge; the test moves the clock.
double g_now = 0;
// The controller reads the time through this function, so time stands still until a test adds to
// g_now. Adding 1000 before an edit keeps it a step of its own.
double test_clock()
{
    return g_now;
}

// A patcher of boxes A, B, C (and D) in a row, with cords A->B and B->C.
class Edits : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jpatchercontroller_setclock(test_clock);
        // The same start for each test, as g_now is a global and keeps what the test before added.
        g_now = 10000;
        p = fresh();
    }
    void TearDown() override
    {
        // Frees each patcher the test made, including those p no longer points to, while the test
        // clock is still installed; the base class is torn down last.
        for (jpatcher *x : patchers) object_free(x);
        jpatchercontroller_setclock(nullptr);
        PatcherTest::TearDown();
    }
    // Box i stands at x 10 + 100i and y 20 + 7i and is 40 by 20, so A is at 10, 20, B at 110, 27,
    // C at 210, 34 and D at 310, 41. The geometry tests count on these numbers. The count may be 0
    // to 4, as there are four names. The caller assigns p itself; the patcher is freed in TearDown
    // either way.
    jpatcher *fresh(int count = 3)
    {
        auto *x = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        patchers.push_back(x);
        const char *names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < count; ++i) {
            const std::string json =
                std::string(R"({"ruvclass": "testbox", "inner": "tracker", "varname": ")") + names[i] +
                R"(", "patching_rect": [)" + std::to_string(10 + 100 * i) + ", " +
                std::to_string(20 + 7 * i) + ", 40.0, 20.0]}";
            make_box(x, json.c_str());
        }
        // Stops after two cords, so with four boxes D stays unconnected, and with none or one no
        // cord is made.
        for (int i = 0; i + 1 < count && i < 2; ++i)
            jpatcher_doconnectobj(x, box(x, names[i]), 0, box(x, names[i + 1]), 0);
        return x;
    }
    // Tests look a box up by name again after an undo or redo, because a box that comes back need
    // not be the object that was removed.
    static object *box(jpatcher *x, const char *name) { return jpatcher_getboxfromvarname(x, S(name)); }
    object *box(const char *name) { return box(p, name); }
    static jpatchercontroller *ctl(jpatcher *x)
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(x)));
    }
    jpatchercontroller *ctl() { return ctl(p); }
    // The patcher document as JSON text.
    static std::string doc(jpatcher *x)
    {
        dictionary *outer = nullptr;
        dictionary *d = patcher_test::write_patcher(x, &outer);
        // The inner dictionary belongs to the outer one, so its text has to be taken before the
        // outer is freed. If nothing was written the result is an empty string.
        std::string text = d ? ruvtest::json_text(d) : "";
        object_free(outer);
        return text;
    }
    std::string doc() { return doc(p); }
    // Sends a list message to the controller, its atoms parsed from text.
    long send(jpatchercontroller *c, const char *message, const char *text)
    {
        g_now += 1000;
        long n = 0;
        atom *av = nullptr;
        // The parser makes whole numbers of "1" and floats of "1.", so the dots in the argument
        // texts matter: moveboxes refuses "1 2 A" for lacking them.
        atom_setparse(&n, &av, text);
        // The message returns its result in a pointer-sized value; the cast by way of intptr_t
        // turns it back into a signed number, so a refusal reads as -1.
        const long r = static_cast<long>(reinterpret_cast<intptr_t>(typedmess(c, S(message), n, av)));
        // The parser allocated the atoms and the caller frees them. Text without atoms, as in the
        // empty removeobjects case, may leave nothing to free.
        if (av) sysmem_freeptr(av);
        return r;
    }
    long send(const char *message, const char *text) { return send(ctl(), message, text); }
    // Box names back to front.
    static std::string order(jpatcher *x)
    {
        std::string out;
        // Index 0 is the box at the back, and the loop ends at the null returned past the last
        // one. Boxes made by fresh go in behind the earlier ones, which is why three of them read
        // "C B A".
        for (long i = 0; object *b = jpatcher_getnthobject(x, i); ++i) {
            symbol *v = jbox_get_varname(b);
            // A box without a name shows as its id, so unnamed boxes still appear in the text.
            out += (out.empty() ? "" : " ") + std::string(v && *v->name ? v->name : jbox_get_id(b)->name);
        }
        return out;
    }
    // The box `k` places behind the frontmost.
    static object *from_front(jpatcher *x, long k)
    {
        // With five boxes, k = 0 gives index 4, the front, and k = 1 gives index 3. k has to be
        // below the box count, as nothing here checks it.
        return jpatcher_getnthobject(x, jpatcher_getboxcount(x) - 1 - k);
    }
    static rect at(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    jpatcher *p = nullptr;
    // Owns the patchers. One that a test makes without fresh has to be added here to be freed.
    std::vector<jpatcher *> patchers;
};

struct EditCase {
    const char *message;
    const char *args;
};

}  // namespace

TEST_F(Edits, EveryEditUndoesToTheDocumentBeforeAndRedoesToTheOneAfter)
{
    // The texts follow each message's own layout. For setattr it is the attribute, -1, how many
    // values follow, the values and then the boxes, so "hidden -1 1 1 B C" sets the single value 1
    // on B and C.
    const EditCase cases[] = {
        {"setboxrect", "patching_rect 1 A 50. 60. 70. 30."},
        {"alignboxes", "patching_rect A B C"},
        {"alignboxes_specific", "patching_rect align_right A B C"},
        {"alignboxes_specific", "patching_rect align_middle A C"},
        {"distribute", "patching_rect distribute_vertically A B C"},
        {"bringtofront", "C"},
        {"sendtoback", "B A"},
        {"bringforward", "C"},
        {"includebg", "B"},
        {"hide", "A B"},
        {"ignoreclick", "C"},
        {"addtopresentation", "A"},
        {"setattr", "hidden -1 1 1 B C"},
        {"setpatcherattr", "gridsize 2 20. 25."},
        {"removeobjects", "B"},
        {"removeobjects", "A C"},
    };
    for (const EditCase &e : cases) {
        SCOPED_TRACE(std::string(e.message) + " " + e.args);
        // A new patcher for each case keeps the undo history at one step and the saved state at
        // the start, which the check of the dirty flag after the undo relies on.
        p = fresh();
        const std::string before = doc();
        EXPECT_GE(send(e.message, e.args), 0);
        const std::string after = doc();
        // Guards the checks below: an edit that did nothing would pass every comparison of before
        // and after.
        EXPECT_NE(after, before);
        ASSERT_TRUE(jpatchercontroller_canundo(ctl()));
        EXPECT_STRNE(jpatchercontroller_topundoname(ctl()), "");
        EXPECT_EQ(jpatcher_getdirty(p), 1);
        jpatchercontroller_undo(ctl());
        EXPECT_EQ(doc(), before);
        EXPECT_EQ(jpatcher_getdirty(p), 0) << "back at the saved state";
        jpatchercontroller_redo(ctl());
        EXPECT_EQ(doc(), after);
        // A second undo after the redo shows that redoing left a step that can itself be undone,
        // even where the redo removed boxes a second time.
        jpatchercontroller_undo(ctl());
        EXPECT_EQ(doc(), before);
    }
}

TEST_F(Edits, RefusedInputAnswersAndLeavesNoStep)
{
    const struct {
        const char *message, *args;
        // Malformed requests answer -1; well-formed ones that find nothing to do answer 0.
        // Aligning needs two boxes, so an unknown name beside A leaves too few, and distributing
        // needs three, since the outer two stay put. In setzorder the ids come in pairs: three of
        // them leave one without a partner and are refused, while a single one is let pass.
        long result;
    } cases[] = {
        {"setboxrect", "patching_rect 1 A", -1},
        {"moveboxes", "patching_rect 1 2 A", -1},  // whole numbers where floats are asked
        {"moveboxes", "patching_rect 1. 2.", -1},
        {"sizeboxes", "patching_rect 1. 2. A", -1},
        {"alignboxes", "patching_rect A", 0},
        {"alignboxes_specific", "patching_rect align_left nobody A", 0},
        {"distribute", "patching_rect distribute_horizontally A B", 0},
        {"setzorder", "obj-1 obj-2 obj-3", -1},
        {"setzorder", "obj-1", 0},
        {"setattr", "hidden -1 1", -1},
        {"setattr", "hidden -1 -1 A", -1},
        {"setattr", "hidden -1 1 1", -1},
        {"setpatcherattr", "gridsize", -1},
        {"setglobalattr", "nobody_bound_here title 1 x", -1},
        {"setparameterattr", "volume min 1 0", -1},
        {"setparameterbanks_state", "x", -1},
        {"removedependency", "0", -1},
        {"boxgroup_create", "A B", -1},  // no view to group in
        {"boxgroup_delete", "A", -1},
        {"mapping_state", "x", -1},
        {"removeobjects", "", -1},
        {"newobjects", "", -1},
        {"replace", "A B", -1},
        {"completeconnection", "A B 0", -1},
        {"entertext", "A", -1},
        {"entertext", "nobody 0 hello", -1},
    };
    // All cases share one patcher, so the text is taken once, and anything a refused request left
    // behind would show in the cases after it as well.
    const std::string before = doc();
    for (const auto &e : cases) {
        SCOPED_TRACE(std::string(e.message) + " " + e.args);
        EXPECT_EQ(send(e.message, e.args), e.result);
        EXPECT_FALSE(jpatchercontroller_canundo(ctl()));
        // A refusal must also close whatever transaction it opened; one left open would swallow
        // the next edits into its step.
        EXPECT_FALSE(jpatchercontroller_insidetransaction(ctl()));
        EXPECT_EQ(doc(), before);
    }
}

TEST_F(Edits, AChangeRepeatedInOneTransactionUndoesToTheFirstValueAndRedoesToTheLast)
{
    jpatchercontroller *c = ctl();
    const rect start = at(box("A"));
    jpatchercontroller_begintransaction(c, "drag");
    for (int step = 1; step <= 5; ++step) {
        // Reckoned from the start, not from the last place, so the fifth step ends at start.x + 50
        // and not at the sum of all five offsets.
        rect r{start.x + 10 * step, start.y + step, start.width, start.height};
        atom a;
        atom_setobj(&a, box("A"));
        EXPECT_EQ(jpatchercontroller_setboxrect(c, JPC_RECT_RECORD, &a, S("patching_rect"), &r), 0);
        atom v, t;
        // Runs 1, 0, 1, 0, 1, so the value passes through its original 0 twice on the way. Undo
        // must still give 0 and redo the last value, 1.
        atom_setlong(&v, step % 2);
        atom_setobj(&t, box("B"));
        jpatchercontroller_setattr(c, 1, &t, S("hidden"), -1, 1, &v);
    }
    // One setboxrect per list for A, and one setattr per list for B.
    EXPECT_EQ(undoable_command_getdocount(jpatchercontroller_currentcommand(c)), 2);
    EXPECT_EQ(undoable_command_getundocount(jpatchercontroller_currentcommand(c)), 2);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(at(box("A")).x, start.x + 50);
    jpatchercontroller_undo(c);
    EXPECT_EQ(at(box("A")).x, start.x);
    EXPECT_EQ(jbox_get_hidden(box("B")), 0);
    jpatchercontroller_redo(c);
    EXPECT_EQ(at(box("A")).x, start.x + 50);
    EXPECT_EQ(jbox_get_hidden(box("B")), 1);
}

TEST_F(Edits, AnInteractiveMoveIsOneStepAndNeedsAnOpenTransaction)
{
    jpatchercontroller *c = ctl();
    // Read before anything moves, because after the moves the box no longer knows where it came
    // from, and this is the place undo has to return to.
    rect old = at(box("A"));
    // Outside a transaction there is no step to put the move into, so the call is refused.
    EXPECT_EQ(jpatchercontroller_finishmoveorsizebox(c, box("A"), S("patching_rect"), &old, 0), -1);
    jpatchercontroller_begintransaction(c, "move");
    atom a;
    atom_setobj(&a, box("A"));
    EXPECT_EQ(jpatchercontroller_moveboxes(c, 1, &a, S("patching_rect"), 5, 7), 0);
    EXPECT_EQ(jpatchercontroller_moveboxes(c, 1, &a, S("patching_rect"), 5, 7), 0);
    // Closes a move made in two parts: 5, 7 twice comes to 10, 14. The single undo below takes
    // back both parts, and the redo goes straight to the final place.
    EXPECT_EQ(jpatchercontroller_finishmoveorsizebox(c, box("A"), S("patching_rect"), &old, 0), 0);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(at(box("A")).x, old.x + 10);
    jpatchercontroller_undo(c);
    EXPECT_EQ(at(box("A")).x, old.x);
    EXPECT_EQ(at(box("A")).y, old.y);
    jpatchercontroller_redo(c);
    EXPECT_EQ(at(box("A")).y, old.y + 14);
}

TEST_F(Edits, GeometryEditsPlaceBoxesAsTheirRulesSay)
{
    struct Case {
        const char *message, *args;
        // Positions are listed for all three boxes, also where the case leaves one out. Aligning A
        // and C by right edges would use 250, the furthest, less the width 40, which is 210. For
        // align_center they span 10 to 250, so the middle 130 less half a width gives 110, and B
        // keeps its y of 27. For align_bottom the lowest edge is 54, less the height 20, which is
        // 34.
        std::vector<double> x, y;  // of A, B, C afterwards
    } cases[] = {
        // A row: the leftmost box gives its y.
        {"alignboxes", "patching_rect A B C", {10, 110, 210}, {20, 20, 20}},
        {"alignboxes_specific", "patching_rect align_right A B C", {210, 210, 210}, {20, 27, 34}},
        {"alignboxes_specific", "patching_rect align_center A C", {110, 110, 110}, {20, 27, 34}},
        {"alignboxes_specific", "patching_rect align_bottom A B C", {10, 110, 210}, {34, 34, 34}},
        // Widths 40 between 10 and 250: gaps of 60.
        {"distribute", "patching_rect distribute_horizontally C A B", {10, 110, 210}, {20, 27, 34}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.message) + " " + k.args);
        // Distribution goes by where the boxes stand, not by the order they are named in: "C A B"
        // still leaves A on the left. The span of 240 less three widths of 40 leaves 120 for two
        // gaps.
        p = fresh();
        send(k.message, k.args);
        const char *names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(at(box(names[i])).x, k.x[static_cast<size_t>(i)]) << names[i];
            EXPECT_DOUBLE_EQ(at(box(names[i])).y, k.y[static_cast<size_t>(i)]) << names[i];
        }
    }
    // Boxes overlapping so much that the gap is negative are packed edge to edge.
    p = fresh();
    // With A at 10, B at 20 and C at 30, the span is 60 but the widths add up to 120, so the gap
    // would be -30. It is taken as 0: A ends at 50 where B starts, and B ends at 90 where C
    // starts.
    send("setboxrect", "patching_rect 1 B 20. 27. 40. 20.");
    send("setboxrect", "patching_rect 1 C 30. 34. 40. 20.");
    send("distribute", "patching_rect distribute_horizontally A B C");
    EXPECT_DOUBLE_EQ(at(box("B")).x, 50);
    EXPECT_DOUBLE_EQ(at(box("C")).x, 90);
}

TEST_F(Edits, StackingOrderComesBackAfterUndoAndACycleOfPairsEnds)
{
    p = fresh(4);
    EXPECT_EQ(order(p), "D C B A");
    // The boxes keep the order they are named in, the first one named ending up frontmost: C in
    // front of D.
    send("bringtofront", "C D");
    EXPECT_EQ(order(p), "B A D C");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(order(p), "D C B A");
    send("sendtoback", "A");
    EXPECT_EQ(order(p), "A D C B");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(order(p), "D C B A");
    // Each box asked to stand behind the other: the passes end.
    EXPECT_EQ(send("setzorder", "obj-1 obj-2 obj-2 obj-1"), 0);
    // No order can satisfy both pairs, so the test asks for a return and an unchanged number of
    // boxes and leaves the resulting order open.
    EXPECT_EQ(jpatcher_getboxcount(p), 4);
}

TEST_F(Edits, ARemovedBoxComesBackWithItsIdPlaceAndCords)
{
    p = fresh(4);
    object *b = box("B");
    // Copied as text before the removal, as b must not be used once its box is gone.
    const std::string id = jbox_get_id(b)->name;
    const std::string before = doc();
    // Takes both cords with it, since A to B and B to C each touch a removed box. They belong to
    // the same step: one undo brings back boxes and cords together.
    EXPECT_EQ(send("removeobjects", "B C"), 0);
    EXPECT_EQ(order(p), "D A");
    EXPECT_EQ(jpatcher_getlinecount(p), 0);
    jpatchercontroller_undo(ctl());
    // B and C return to the middle of the stack, not to its front or back, so their places among
    // the remaining boxes have to be restored too.
    EXPECT_EQ(order(p), "D C B A");
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
    EXPECT_EQ(jbox_get_id(box("B"))->name, id);
    EXPECT_EQ(doc(), before);
    jpatchercontroller_redo(ctl());
    EXPECT_EQ(order(p), "D A");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(doc(), before);
}

// Boxes and cords named more than once in one request are acted on once each, in the
// order first named: a removal does not free a box twice, and its undo brings each back.
TEST_F(Edits, ABoxOrCordNamedTwiceIsActedOnOnce)
{
    p = fresh(4);
    const std::string before = doc();
    // Both repeats are dropped, so the removal is the same as for "C B", and D and A remain.
    EXPECT_EQ(send("removeobjects", "C B C B"), 0);
    EXPECT_EQ(order(p), "D A");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(doc(), before);
    object *ab = jpatcher_findpatchline(p, box("A"), 0, box("B"), 0);
    ASSERT_NE(ab, nullptr);
    std::vector<atom> twice(2);
    for (atom &a : twice) atom_setobj(&a, ab);
    // The message is sent directly because its atoms hold an object, which the text taken by send
    // can't express. That also means moving the clock by hand.
    g_now += 1000;
    typedmess(ctl(), S("removelines"), 2, twice.data());
    // One cord is left, B to C, which shows that the repeated entry did not take a second cord
    // along.
    EXPECT_EQ(jpatcher_getlinecount(p), 1);
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
    EXPECT_NE(jpatcher_findpatchline(p, box("A"), 0, box("B"), 0), nullptr);
}

TEST_F(Edits, BoxesAndCordsMadeThroughTheControllerUndoAndRedo)
{
    jpatchercontroller *c = ctl();
    dictionary *d = patcher_test::parse(R"({"ruvclass": "testbox", "inner": "tracker", "varname": "N",
                                           "patching_rect": [300.0, 300.0, 40.0, 20.0]})");
    object *made = jpatchercontroller_createobject(c, d, 0);
    // The dictionary stays the caller's after the call, so it is freed here while the new box
    // lives on.
    object_free(d);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(box("N"), made);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "insertobject");
    EXPECT_EQ(jpatchercontroller_connectobjects(c, box("C"), 0, made, 0, nullptr), 0);
    EXPECT_EQ(jpatcher_getlinecount(p), 3);
    // Connecting two ports that are already joined succeeds with 0 but must not add an empty step,
    // which the user would then have to undo without seeing any effect.
    const long steps = undomanager_undocount(jpatchercontroller_getundomanager(c));
    EXPECT_EQ(jpatchercontroller_connectobjects(c, box("C"), 0, made, 0, nullptr), 0);
    EXPECT_EQ(undomanager_undocount(jpatchercontroller_getundomanager(c)), steps) << "connected already";
    // Steps come off in reverse, the cord before the box. Redo goes the other way round, as the
    // cord needs its box to exist first.
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
    jpatchercontroller_undo(c);
    EXPECT_EQ(box("N"), nullptr);
    jpatchercontroller_redo(c);
    jpatchercontroller_redo(c);
    // Looked up by name: the pointer in made belongs to the box that undo removed.
    ASSERT_NE(box("N"), nullptr);
    EXPECT_EQ(jpatcher_getlinecount(p), 3);
    // Removing the cord and undoing brings it back between the same ports.
    object *line = jpatcher_findpatchline(p, box("C"), 0, box("N"), 0);
    atom l;
    atom_setobj(&l, line);
    EXPECT_EQ(jpatchercontroller_removelines(c, 1, &l), 0);
    EXPECT_EQ(jpatcher_findpatchline(p, box("C"), 0, box("N"), 0), nullptr);
    jpatchercontroller_undo(c);
    EXPECT_NE(jpatcher_findpatchline(p, box("C"), 0, box("N"), 0), nullptr);
}

TEST_F(Edits, CopyPastePasteLandsFifteenThenThirtyAwayAndCutPasteInPlace)
{
    jpatchercontroller *c = ctl();
    atom ab[2];
    atom_setobj(ab, box("A"));
    atom_setobj(ab + 1, box("B"));
    const rect a = at(box("A"));
    ASSERT_EQ(jpatchercontroller_copyboxes(c, 2, ab, 0), 0);
    EXPECT_EQ(jclipboard_datatypes(), CLIPBOARD_TEXT | CLIPBOARD_PATCHER);
    object *clip = clipboard_new();
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(clip, S("objectcount"))), 2);
    object_free(clip);
    for (double offset : {15.0, 30.0}) {
        SCOPED_TRACE(offset);
        // Makes each paste its own step, so that the undo after the loop takes away just the
        // second pair, from 7 boxes to 5.
        g_now += 1000;
        ASSERT_EQ(jpatchercontroller_paste(c), 0);
        // The copies stand in front, in the order of the boxes copied.
        object *copy_a = from_front(p, 0), *copy_b = from_front(p, 1);
        // The offset grows with each paste of the same clipboard, 15 and then 30, so that repeated
        // copies don't cover one another.
        EXPECT_DOUBLE_EQ(at(copy_a).x, a.x + offset);
        EXPECT_DOUBLE_EQ(at(copy_a).y, a.y + offset);
        EXPECT_NE(jpatcher_findpatchline(p, copy_a, 0, copy_b, 0), nullptr)
            << "the cord between them came too";
    }
    EXPECT_EQ(jpatcher_getboxcount(p), 7);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getboxcount(p), 5);

    p = fresh();
    // The controller and the atoms all belong to the earlier patcher and have to be fetched again,
    // or the cut would act on boxes of the wrong one.
    c = ctl();
    atom_setobj(ab, box("A"));
    atom_setobj(ab + 1, box("B"));
    const std::string before = doc();
    g_now += 1000;
    ASSERT_EQ(jpatchercontroller_cutboxes(c, 2, ab), 0);
    EXPECT_EQ(jpatcher_getboxcount(p), 1);
    g_now += 1000;
    ASSERT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(jpatcher_getboxcount(p), 3);
    object *pasted = from_front(p, 0);
    // After a cut the original place is free, so the first paste has no offset, unlike the first
    // paste after a copy.
    EXPECT_DOUBLE_EQ(at(pasted).x, a.x);
    EXPECT_DOUBLE_EQ(at(pasted).y, a.y);
    // The first undo takes the pasted boxes away and the second brings the cut ones back, cords
    // included, as the document text shows.
    jpatchercontroller_undo(c);
    jpatchercontroller_undo(c);
    EXPECT_EQ(doc(), before);
}

TEST_F(Edits, APasteIntoAnotherPatcherBringsBoxesAndCordsAndCompressedCopiesPasteToo)
{
    for (long compress : {0L, 1L}) {
        SCOPED_TRACE(compress);
        p = fresh();
        atom all[3];
        atom_setobj(all, box("A"));
        atom_setobj(all + 1, box("B"));
        atom_setobj(all + 2, box("C"));
        ASSERT_EQ(jpatchercontroller_copyboxes(ctl(), 3, all, compress), 0);
        object *clip = clipboard_new();
        // The count is not the number of boxes: three were copied here, and the answer is 2 for a
        // plain copy and 0 for a compressed one. The paste below has to work from either form.
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(clip, S("objectcount"))), compress ? 0 : 2);
        object_free(clip);
        jpatcher *other = fresh(0);
        ASSERT_EQ(jpatchercontroller_paste(ctl(other)), 0);
        EXPECT_EQ(jpatcher_getboxcount(other), 3);
        EXPECT_EQ(jpatcher_getlinecount(other), 2);
        // The stacking order is kept across patchers, and not just the set of boxes.
        EXPECT_EQ(order(other), order(p));
        EXPECT_NE(box(other, "B"), nullptr) << "names come along";
    }
}

TEST_F(Edits, DuplicateMakesOffsetCopiesAndReplaceKeepsIdPlaceNameAndCords)
{
    jpatchercontroller *c = ctl();
    atom b;
    atom_setobj(&b, box("B"));
    const rect r = at(box("B"));
    ASSERT_EQ(jpatchercontroller_duplicateboxes(c, 1, &b), 0);
    object *copy = from_front(p, 0);
    EXPECT_DOUBLE_EQ(at(copy).x, r.x + 15);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "dup");
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getboxcount(p), 3);

    p = fresh();
    c = ctl();
    const std::string before = doc();
    const std::string id = jbox_get_id(box("B"))->name;
    // The replacement comes as a patcher fragment with a "boxes" list. Its place of 0, 0 is
    // ignored in favour of the old box's, while its size of 60 by 30 is kept.
    dictionary *d = patcher_test::parse(
        R"({"boxes": [{"box": {"ruvclass": "testbox", "inner": "preset", "patching_rect": [0.0, 0.0, 60.0, 30.0]}}]})");
    atom_setobj(&b, box("B"));
    g_now += 1000;
    EXPECT_EQ(jpatchercontroller_replaceboxes(c, d, 1, &b, 0), 0);
    object_free(d);
    object *now = box("B");
    ASSERT_NE(now, nullptr) << "the name moved to the replacement";
    EXPECT_EQ(jbox_get_id(now)->name, id);
    // Id, name and place all match the old box, so the class of the inner object is what proves
    // that a replacement took place.
    EXPECT_EQ(object_classname(jbox_get_object(now)), S("preset"));
    EXPECT_DOUBLE_EQ(at(now).x, r.x);
    EXPECT_DOUBLE_EQ(at(now).width, 60);
    // The new box takes over the old one's place in the stack and both of its cords.
    EXPECT_EQ(order(p), "C B A");
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
    const std::string after = doc();
    jpatchercontroller_undo(c);
    EXPECT_EQ(doc(), before);
    jpatchercontroller_redo(c);
    EXPECT_EQ(doc(), after);
}

TEST_F(Edits, ADocumentsRecordedEditsKeepOnlyTheControllersMessages)
{
    // Has to exist before the patcher is made, since the warning about the dropped message is
    // posted while the document is being read.
    ConsoleCapture cap;
    dictionary *d = patcher_test::parse(R"({"patcher": {"boxes": [], "lines": [],
        "undo": {"savedserialnumber": 0, "undostack": [{"name": "sneaky", "serialnumber": 1,
            "do_invocations": [{"message": "wclose", "arguments": []},
                               {"message": "setpatcherattr", "arguments": ["gridsize", 2, 30.0, 30.0]}],
            "undo_invocations": [{"message": "setpatcherattr", "arguments": ["gridsize", 2, 15.0, 15.0]}]}]}}})");
    ASSERT_NE(d, nullptr);
    atom a;
    atom_setobj(&a, d);
    auto *x = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    ASSERT_NE(x, nullptr);
    // Made from a document rather than by fresh, so it is added by hand for TearDown to free.
    patchers.push_back(x);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"undo: recorded message wclose is no edit, dropped"});
    jpatchercontroller *c = ctl(x);
    // Dropping wclose does not drop the step: its setpatcherattr messages are edits and remain.
    ASSERT_TRUE(jpatchercontroller_canundo(c));
    jpatchercontroller_redo(c);
    jpatchercontroller_undo(c);
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(reinterpret_cast<object *>(x), &gx, &gy);
    // 15 is the value in the recorded undo_invocations, against 30 in the do_invocations.
    EXPECT_DOUBLE_EQ(gx, 15);
}

namespace {

// Passing a null pointer makes the getter allocate the atoms, which are freed here; the objects
// they name are not owned. A failed read gives an empty list, the same as an empty selection.
std::vector<object *> selected(object *view, const char *attr = "selectedboxes")
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<object *> out;
    if (object_attr_getvalueof(view, S(attr), &ac, &av) == RUV_ERR_NONE && av) {
        for (long i = 0; i < ac; ++i) out.push_back(static_cast<object *>(atom_getobj(av + i)));
        sysmem_freeptr(av);
    }
    return out;
}

long noticed(object *view, const char *kind)
{
    long n = 0;
    // The comparison counts as 1 or 0, so the sum is the number of notices of that kind.
    for (const auto &notice : patcher_test::recordingview_notices(view)) n += notice.kind == kind;
    return n;
}

}  // namespace

TEST_F(Edits, EditsThroughAViewSelectWhatUndoAndNewBoxesBringBack)
{
    object *view = patcher_test::recordingview_new(1);
    jpatchercontroller *c = ctl();
    // Without a view the controller has nowhere to keep a selection, so the checks on what gets
    // selected depend on this link.
    jpatchercontroller_setpatcherview(c, view);
    // Undoing a removal selects the boxes it brings back, after emptying the selection.
    send("removeobjects", "B");
    object *stale = box("A");
    atom a;
    atom_setobj(&a, stale);
    // Selects A on purpose: if undo merely added to the selection, both A and B would be found
    // below.
    object_attr_setvalueof(view, S("selectedboxes"), 1, &a);
    jpatchercontroller_undo(c);
    EXPECT_EQ(selected(view), std::vector<object *>{box("B")});
    // Undoing a rectangle change selects the box it moves.
    send("setboxrect", "patching_rect 1 C 1. 2. 40. 20.");
    jpatchercontroller_undo(c);
    EXPECT_EQ(selected(view), std::vector<object *>{box("C")});
    // A paste selects the new boxes and asks the view to show them.
    atom ab[2];
    atom_setobj(ab, box("A"));
    atom_setobj(ab + 1, box("B"));
    jpatchercontroller_copyboxes(c, 2, ab, 0);
    // Clears the notices of the earlier undos, so that the single scrollviewtoshow counted below
    // must come from the paste.
    patcher_test::recordingview_notices(view).clear();
    object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr);
    g_now += 1000;
    jpatchercontroller_paste(c);
    EXPECT_EQ(selected(view).size(), 2u);
    EXPECT_EQ(noticed(view, "scrollviewtoshow"), 1);
    // A box made by typing opens for editing and is not selected.
    object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr);
    // The class newobj has to be registered before a box of that class can be made from the
    // dictionary.
    jnewobj_initclass();
    jpatchercontroller_setautoeditnextbox(c, 1);
    dictionary *d = patcher_test::parse(R"({"ruvclass": "newobj", "text": "",
                                           "patching_rect": [5.0, 5.0, 40.0, 20.0]})");
    // The call asks for the new box to be selected, but the pending request to edit it wins: the
    // selection stays empty and the view is told to begin editing instead.
    object *typed = jpatchercontroller_createobject(c, d, JPC_NEW_SELECT);
    object_free(d);
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(selected(view).empty());
    ASSERT_EQ(noticed(view, "begineditbox"), 1);
    for (const auto &n : patcher_test::recordingview_notices(view))
        if (n.kind == "begineditbox") {
            // Compares the object itself, so opening some other box for editing would fail.
            EXPECT_EQ(n.about, typed);
        }
    // In a presentation view new boxes join the presentation.
    object_attr_setlong(view, S("presentation"), 1);
    dictionary *e =
        patcher_test::parse(R"({"ruvclass": "testbox", "patching_rect": [5.0, 5.0, 40.0, 20.0]})");
    // No flag asks for this: the controller takes it from the view's presentation attribute, set
    // just above.
    object *shown = jpatchercontroller_createobject(c, e, 0);
    object_free(e);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(jbox_get_presentation(shown), 1);
    // Unlinked before the view is freed, because the controller lives on until TearDown and would
    // otherwise hold a pointer to a freed view.
    jpatchercontroller_setpatcherview(c, nullptr);
    object_free(view);
}

TEST_F(Edits, AFilePastedAtAPointBringsItsBoxesThereAsOneStep)
{
    const std::string folder = std::filesystem::current_path().string();
    const std::string json = folder + "/snippet.json";
    FILE *f = std::fopen(json.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"patcher": {"boxes": [{"box": {"ruvclass": "testbox", "varname": "S",
               "patching_rect": [0.0, 0.0, 40.0, 20.0]}}], "lines": []}})",
               f);
    std::fclose(f);
    jpatchercontroller *c = ctl();
    // The box stands at 0, 0 in the file, so the given point is exactly where it must land,
    // without the 15 added by an ordinary paste of a copy.
    EXPECT_EQ(jpatchercontroller_pastefileat(c, json.c_str(), 200, 300), 0);
    ASSERT_NE(box("S"), nullptr);
    EXPECT_DOUBLE_EQ(at(box("S")).x, 200);
    EXPECT_DOUBLE_EQ(at(box("S")).y, 300);
    // Read after the paste: an offset left at the point would shift whatever is placed by it next.
    pt offset{};
    jpatcher_getoffset(p, &offset);
    EXPECT_DOUBLE_EQ(offset.x, 0) << "the paste offset is put back";
    jpatchercontroller_undo(c);
    EXPECT_EQ(box("S"), nullptr);
    // A missing file also answers 0, so the return value doesn't tell whether anything was pasted.
    // The unchanged count of 3 boxes does.
    EXPECT_EQ(jpatchercontroller_pastefileat(c, (folder + "/missing.json").c_str(), 1, 1), 0);
    EXPECT_EQ(jpatcher_getboxcount(p), 3);
    std::remove(json.c_str());
}
