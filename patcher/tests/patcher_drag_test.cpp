// Drags onto a patcher, scripted in process: the actions offered for each kind of drag
// in unlocked, locked and other-namespace patchers, the boxes a drop makes at the drop
// point as one undo step, the drop held while it runs, the view's highlight kept in
// step, asking a locked patcher, several files in one box, and colour drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_drag.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using patcher_test::Notice;
using patcher_test::PatcherTest;
using patcher_test::recordingview_new;
using patcher_test::recordingview_notices;
using ruvtest::as_method;
using ruvtest::S;

namespace {

// A dragged thing: its role and name, a colour, and (for attributes) the questions an
// attribute answers.
struct Item {
    // The object header stands first, so an Item pointer can be cast to object * and back, as
    // drag() and the tests do.
    object ob;
    symbol *dragrole;
    symbol *name;
    double color[4];
    // Holds the current length of color for the array attribute, so a test empties the colour by
    // writing 0 here and leaving the four doubles alone.
    long colorcount;
    // Answer to sendboxattr. With 1 the message text expected below starts with "sendbox", as in
    // "sendbox size $1 $2"; with 0 it is just "size $1 $2".
    long boxattr;
};

// The result goes through out, not the return value. The attribute class registers this function a
// second time as getmsgname, so both questions give the same symbol.
void item_getname(Item *x, symbol **out)
{
    *out = x->name;
}

long item_boxattr(Item *x)
{
    return x->boxattr;
}

// Writes two atoms into the caller's array, which must have room for them. They are the "$1 $2" in
// the expected message "size $1 $2".
void item_getformat(Item *, long *count, atom *format)
{
    format[0] = ruvtest::adollar(1);
    format[1] = ruvtest::adollar(2);
    *count = 2;
}

// Allocates the array itself and hands it over through values; nothing here keeps or frees it. The
// atoms 3 and 0.5 show up in the expected text "sendbox size 3 0.5".
void item_getcurrentvalue(Item *, long *count, atom **values)
{
    *values = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
    atom_setlong(*values, 3);
    atom_setfloat(*values + 1, 0.5);
    *count = 2;
}

// Both classes are registered once and then shared by every test in the process; a null g_item
// means that has not happened yet.
ruvclass *g_item = nullptr;
ruvclass *g_attr = nullptr;

void register_items()
{
    // SetUp calls this before each test, but the classes outlive a single test, so later calls
    // must not create and register them again.
    if (g_item) return;
    for (ruvclass **c : {&g_item, &g_attr}) {
        *c = class_new(c == &g_item ? "droptestitem" : "droptestattr", nullptr, nullptr, sizeof(Item),
                       nullptr, 0);
        // The attributes are bound to struct offsets, so a test changes what the drag code reads
        // simply by writing to the Item's fields.
        class_addattr(
            *c, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr, offsetof(Item, dragrole)));
        class_addattr(*c, attr_offset_array_new("color", S("float64"), 4, 0, nullptr, nullptr,
                                                offsetof(Item, colorcount), offsetof(Item, color)));
        class_addmethod(*c, as_method(item_getname), "getname", atomtype_cant, 0);
        class_register(S("nobox"), *c);
    }
    // Only the attribute class answers these four messages. That is the whole difference between
    // the two classes, and why the same "attribute" role offers three actions for one and two for
    // the other.
    class_addmethod(g_attr, as_method(item_getname), "getmsgname", atomtype_cant, 0);
    class_addmethod(g_attr, as_method(item_boxattr), "sendboxattr", atomtype_cant, 0);
    class_addmethod(g_attr, as_method(item_getformat), "getformat", atomtype_cant, 0);
    class_addmethod(g_attr, as_method(item_getcurrentvalue), "getcurrentvalue", atomtype_cant, 0);
}

// What a probe action saw while it ran.
struct Probe {
    long index;
    // 1 only when the patcher reported a running drop and also gave back a non-null drag.
    long indrop;
    object *view;
};
// A global, because the probe is a plain function with no access to the fixture. SetUp empties it
// so that one test's records do not reach the next.
std::vector<Probe> g_probes;

// Added to the jpatcher class as the method droptest_probe, so a drag can carry it as an action.
// The patcher then calls it in the middle of a drop, the only moment at which the held drag can be
// observed.
void patcher_probe(object *p, jdrag *, long index, object *view, symbol *)
{
    jdrag *held = nullptr;
    g_probes.push_back({index, jpatcher_isindrop(p, &held) && held != nullptr, view});
}

// Gives each test an unlocked patcher p with a recording view attached. Tests build a drag with
// drag(), fill its actions with accepts(), run it with dragdrop(), then compare boxes() and
// notices() with the expected strings.
class Drops : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jnewobj_initclass();
        register_items();
        // The method is added to the shared jpatcher class, not to one patcher, so a
        // function-level static limits it to once per process.
        static bool probe = false;
        if (!probe) {
            probe = true;
            class_addmethod(class_findbyname(S("nobox"), S("jpatcher")), as_method(patcher_probe),
                            "droptest_probe", atomtype_cant, 0);
        }
        g_probes.clear();
        p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        // Needed because a locked patcher refuses most drags; tests that want the lock set it
        // themselves.
        object_attr_setlong(p, S("locked"), 0);
        view = recordingview_new(1);
        object_attr_setobj(view, S("patcher"), p);
    }
    void TearDown() override
    {
        // The items must live until here, since drags refer to them and tests still change them
        // after drag() returns. The view goes before the patcher it was attached to, and the base
        // class is torn down last.
        for (object *o : owned) object_free(o);
        object_free(view);
        object_free(p);
        PatcherTest::TearDown();
    }
    // A new drag of items with this role and these names.
    jdrag *drag(const char *role, std::vector<const char *> names, ruvclass *c = nullptr)
    {
        // Sources are added in the order of names, which fixes the order in which a drop handles
        // them. The drag starts without actions; accepts() or a dragenter message adds them.
        jdrag *d = jdrag_new();
        for (const char *n : names) {
            // Without a class given, the item is a plain one. Callers that need the item
            // afterwards find the newest at owned.back().
            auto *it = static_cast<Item *>(object_alloc(c ? c : g_item));
            it->dragrole = S(role);
            it->name = S(n);
            owned.push_back(reinterpret_cast<object *>(it));
            jdrag_addsource(d, reinterpret_cast<object *>(it), nullptr);
        }
        return d;
    }
    // "message: description [argument]" for every action.
    static std::vector<std::string> actions(jdrag *d)
    {
        std::vector<std::string> out;
        for (long i = 0; i < jdrag_actioncount(d); ++i) {
            symbol *m = nullptr;
            const char *text = nullptr;
            void *arg = nullptr;
            jdrag_getaction(d, i, &m, &text, &arg);
            // An action with an argument gets it in brackets, as in "... 'read /tmp/x' [read]".
            // The argument is read as a symbol, so this helper suits only actions whose argument
            // is one or is null.
            out.push_back(std::string(m->name) + ": " + text +
                          (arg ? std::string(" [") + static_cast<symbol *>(arg)->name + "]" : ""));
        }
        return out;
    }
    long accepts(jdrag *d, object *v)
    {
        // Cleared first because accepting a drag adds actions to it; asking twice would otherwise
        // pile up a second set. The result is 1 for accepted and 0 for refused, and v may be null.
        jdrag_clearactions(d);
        return reinterpret_cast<intptr_t>(object_method(p, S("acceptsdrag"), d, v));
    }
    // The drop with the actions the drag holds now.
    void dragdrop(jdrag *d, long x, long y)
    {
        // The coordinates travel as pointer-sized message arguments, hence the casts from long.
        object_method(p, S("dragdrop"), d, view, nullptr, reinterpret_cast<void *>(x),
                      reinterpret_cast<void *>(y));
    }
    void drop(jdrag *d, long x, long y)
    {
        // A failed ASSERT leaves only this helper: the drop is skipped, but the calling test
        // carries on with its next line.
        ASSERT_EQ(accepts(d, view), 1);
        dragdrop(d, x, y);
    }
    // Keeps only the drag's action at the index, so that the drop performs it; its
    // selector.
    symbol *keep_action(jdrag *d, long index)
    {
        // The selector has to be read before the list is cleared. The action is added again with
        // an empty text and a null argument, so one that needs its argument, such as "read" for
        // files, does not survive this unchanged.
        symbol *m = nullptr;
        jdrag_getaction(d, index, &m, nullptr, nullptr);
        jdrag_clearactions(d);
        jdrag_add_iterated(d, p, m, "", nullptr);
        return m;
    }
    // "class text @ x y" of every box as the patcher saves it (a class that does not
    // exist here keeps its name and text), front to back: the last box brought to the
    // front comes first.
    std::vector<std::string> boxes()
    {
        std::vector<std::string> out;
        dictionary *outer = nullptr;
        dictionary *pd = patcher_test::write_patcher(reinterpret_cast<jpatcher *>(p), &outer);
        long n = 0;
        atom *list = nullptr;
        if (pd) dictionary_getatoms(pd, S("boxes"), &n, &list);
        for (long i = 0; i < n; ++i) {
            object *box = nullptr;
            // Each entry of the list is a wrapper dictionary whose "box" key holds the real box.
            dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(list + i)), S("box"), &box);
            auto *b = reinterpret_cast<dictionary *>(box);
            symbol *c = nullptr;
            const char *text = nullptr;
            long rn = 0;
            atom *r = nullptr;
            dictionary_getsym(b, S("ruvclass"), &c);
            dictionary_getstring(b, S("text"), &text);
            dictionary_getatoms(b, S("patching_rect"), &rn, &r);
            // A missing class or rectangle prints as "?", a missing text as nothing. An empty
            // object box therefore reads "newobj  @ 120 80", with two spaces, and the expected
            // strings rely on that.
            out.push_back(std::string(c ? c->name : "?") + " " + (text ? text : "") + " @ " +
                          (rn >= 2
                               ? std::to_string(atom_getlong(r)) + " " + std::to_string(atom_getlong(r + 1))
                               : "?"));
        }
        // Freed only now, after the texts and coordinates read from the dictionaries have been
        // copied into out.
        object_free(outer);
        return out;
    }
    std::vector<std::string> notices(const char *kind)
    {
        std::vector<std::string> out;
        // Keeps the order of arrival, so a test can compare a whole sequence of one kind, such as
        // the highlight going "0", "1", "0".
        for (const Notice &n : recordingview_notices(view))
            if (n.kind == kind) out.push_back(n.what);
        return out;
    }
    jpatchercontroller *ctl() { return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)); }

    object *p = nullptr;
    object *view = nullptr;
    std::vector<object *> owned;
};

}  // namespace

// Compares the full action lists, because their order matters: a drop performs the first action,
// and other tests pick actions by their index in these lists.
TEST_F(Drops, EachKindOfDragGetsItsActionsInOrderAndOthersAreRefused)
{
    struct Case {
        const char *role;
        const char *name;
        std::vector<std::string> want;  // empty: refused
    } cases[] = {
        {"object", "print", {"drag_object_new: Create a new instance of print"}},
        {"message", "bang", {"drag_message: Create a message box with this message name"}},
        {"patcher",
         "/tmp/a b.ruvpat",
         {"drag_patcher_abstraction: Create an instance of /tmp/a b.ruvpat as an abstraction",
          "drag_patcher_subpatcher: Create a subpatcher with the contents of /tmp/a b.ruvpat",
          "drag_patcher_insert: Insert the contents of /tmp/a b.ruvpat into the patcher",
          "drag_patcher_bpatcher: Create a bpatcher with the contents of /tmp/a b.ruvpat",
          "drag_patcher_open: Open /tmp/a b.ruvpat in a new window"}},
        {"textfile",
         "/tmp/t.txt",
         {"drag_text_text: Create a text object that loads /tmp/t.txt",
          "drag_file_message: Create a message box with 'read /tmp/t.txt' [read]"}},
        {"file", "/tmp/x", {"drag_file_message: Create a message box with 'read /tmp/x' [read]"}},
        {"color",
         "",
         {"drag_color_bg: Set the background color",
          "drag_color_editingbg: Set the editing background color"}},
        {"url", "", {}},
        {"nothing known", "x", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.role);
        jdrag *d = drag(k.role, {k.name});
        EXPECT_EQ(accepts(d, view), k.want.empty() ? 0 : 1);
        EXPECT_EQ(actions(d), k.want);
    }
    // An attribute that knows its arguments offers three boxes, a plain one two.
    jdrag *d = drag("attribute", {"size"}, g_attr);
    accepts(d, view);
    EXPECT_EQ(actions(d),
              (std::vector<std::string>{
                  "drag_attr_attrui: Create an attrui object with this attribute",
                  "drag_attr_dollarargs: Create a message box with this attribute",
                  "drag_attr_values: Create a message box with this attribute's current values"}));
    // Same role and name as before, but a plain item that cannot describe its arguments, so the
    // second offer changes to the bare name and the third disappears.
    d = drag("attribute", {"size"});
    accepts(d, view);
    EXPECT_EQ(actions(d),
              (std::vector<std::string>{"drag_attr_attrui: Create an attrui object with this attribute",
                                        "drag_attr_noargs: Create a message box with this attribute name"}));

    // A locked view takes only module drags; the patcher's own lock counts without a view.
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_EQ(accepts(drag("object", {"print"}), view), 0);
    d = drag("module", {"m"});
    EXPECT_EQ(accepts(d, view), 1);
    EXPECT_EQ(actions(d), std::vector<std::string>{"drag_module: Insert the contents of m in module mode"});
    // The view is still locked here while p is not, so acceptance shows that a null view makes the
    // patcher's own lock decide.
    EXPECT_EQ(accepts(drag("object", {"print"}), nullptr), 1);
    object_attr_setlong(p, S("locked"), 1);
    EXPECT_EQ(accepts(drag("object", {"print"}), nullptr), 0);
}

TEST_F(Drops, PatchersOfOtherNamespacesTakeOnlyTheirOwnClassesAndTheirOwnKind)
{
    // Set on the patcher itself, after which the kinds of drag it takes change: the audio file and
    // the unknown class name are turned down, and the yazdsp file is accepted.
    object_attr_setsym(p, S("classnamespace"), S("dsp.yaz"));
    EXPECT_EQ(accepts(drag("audiofile", {"/tmp/a.wav"}), view), 0);
    EXPECT_EQ(accepts(drag("object", {"no such class"}), view), 0);
    EXPECT_EQ(accepts(drag("url", {""}), view), 0);
    jdrag *d = drag("yazdsp", {"/tmp/my patch.yaz"});
    drop(d, 40, 50);
    // The path contains a space, so it must arrive quoted to remain a single argument of the box.
    EXPECT_EQ(boxes(), std::vector<std::string>{"newobj yaz @yaz \"/tmp/my patch.yaz\" @ 40 50"});
}

TEST_F(Drops, ANameDroppedMakesItsBoxAtTheDropPointAsOneUndoStep)
{
    jdrag *d = drag("object", {"print"});
    drop(d, 120, 80);
    EXPECT_EQ(boxes(), std::vector<std::string>{"newobj  @ 120 80"})
        << "an empty object box, the name put into its editor";
    ASSERT_EQ(recordingview_notices(view).empty(), false);
    EXPECT_EQ(notices("insertboxtext"), std::vector<std::string>{"print"});
    EXPECT_EQ(notices("dragactive"), std::vector<std::string>{"0"}) << "the highlight goes after the drop";
    // One undo has to remove everything the drop did. The empty box list and the exhausted undo
    // history together prove there was exactly one step.
    jpatchercontroller_undo(ctl());
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(jpatchercontroller_canundo(ctl())) << "one undo step";

    // A box class is made as itself, and a typed one opens for typing.
    struct Case {
        const char *name;
        std::string want;
        size_t edits;
    } cases[] = {{"testbox", "testbox  @ 10 20", 0}, {"newobj", "newobj  @ 10 20", 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Notices add up over the life of the view, so they are emptied to let the counts below
        // belong to this case alone.
        recordingview_notices(view).clear();
        drop(drag("object", {k.name}), 10, 20);
        EXPECT_EQ(boxes(), std::vector<std::string>{k.want});
        EXPECT_EQ(notices("begineditbox").size(), k.edits);
        EXPECT_TRUE(notices("insertboxtext").empty());
        jpatchercontroller_undo(ctl());
    }
}

TEST_F(Drops, MessagesAttributesAndFilesMakeMessageBoxesOnePerItem)
{
    // The action field is an index into the offered list, where 0 leaves the list as it is. With
    // several files, later boxes step by 25 units, so 30 40 is followed by 55 65, and the later
    // box is listed first.
    struct Case {
        const char *role;
        std::vector<const char *> names;
        ruvclass *c;
        long boxattr;
        long action;
        std::vector<std::string> want;
    } cases[] = {
        {"message", {"foo"}, nullptr, 0, 0, {"message foo @ 30 40"}},
        {"message", {"list"}, nullptr, 0, 0, {"message $1 $2 @ 30 40"}},
        {"file",
         {"/tmp/a b", "/tmp/c"},
         nullptr,
         0,
         0,
         {"message read /tmp/c @ 55 65", "message read \"/tmp/a b\" @ 30 40"}},
        {"attribute", {"size"}, g_attr, 0, 1, {"message size $1 $2 @ 30 40"}},
        {"attribute", {"size"}, g_attr, 1, 1, {"message sendbox size $1 $2 @ 30 40"}},
        {"attribute", {"size"}, g_attr, 1, 2, {"message sendbox size 3 0.5 @ 30 40"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + k.names[0] + " action " + std::to_string(k.action));
        // Freeing a box changes the patcher's list, so the loop starts again from the first object
        // each time and never follows a link out of a freed one.
        for (object *b = jpatcher_get_firstobject(p); b; b = jpatcher_get_firstobject(p)) object_free(b);
        jdrag *d = drag(k.role, k.names, k.c);
        // Set before the drag is offered and dropped, so both steps see it. It also reaches items
        // left from earlier cases, whose drags are already finished.
        for (object *o : owned) reinterpret_cast<Item *>(o)->boxattr = k.boxattr;
        ASSERT_EQ(accepts(d, view), 1);
        // Only the chosen action kept: the drop performs the first one.
        if (k.action > 0) keep_action(d, k.action);
        dragdrop(d, 30, 40);
        EXPECT_EQ(boxes(), k.want);
    }
}

TEST_F(Drops, TheDropIsHeldWhileItRunsOncePerItemAndTheHighlightFollowsTheActions)
{
    jdrag *d = drag("object", {"a", "b", "c"});
    // The drag has no actions yet, so this first dragenter turns the highlight off and accounts
    // for the leading "0" in the notices checked below.
    object_method(p, S("dragenter"), d, view);
    jdrag_add_iterated(d, p, S("droptest_probe"), "", nullptr);
    // With one action present, the same message now turns the highlight on. The drop and the final
    // dragexit then each send a "0", giving 0, 1, 0, 0.
    object_method(p, S("dragenter"), d, view);
    dragdrop(d, 1, 2);
    ASSERT_EQ(g_probes.size(), 3u);
    for (long i = 0; i < 3; ++i) {
        EXPECT_EQ(g_probes[i].index, i);
        EXPECT_EQ(g_probes[i].indrop, 1);
        EXPECT_EQ(g_probes[i].view, view);
    }
    // Starts out non-null on purpose, so the check below shows that the call clears the pointer
    // when no drop is running.
    jdrag *held = d;
    EXPECT_EQ(jpatcher_isindrop(p, &held), 0);
    EXPECT_EQ(held, nullptr);
    object_method(p, S("dragexit"), d, view);
    EXPECT_EQ(notices("dragactive"), (std::vector<std::string>{"0", "1", "0", "0"}));

    // A drop without a view makes nothing and does not crash.
    jdrag *e = drag("object", {"print"});
    // The unlocked patcher accepts the drag even without a view, so the empty result below comes
    // from the drop itself and not from a refusal.
    ASSERT_EQ(accepts(e, nullptr), 1);
    object_method(p, S("dragdrop"), e, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Drops, ALockedPatcherIsAskedWithoutActingAndOnlyWhenItMayBeEdited)
{
    jdrag *d = drag("object", {"print"});
    EXPECT_EQ(object_method(p, S("couldacceptdrag"), d), nullptr) << "unlocked";
    object_attr_setlong(p, S("locked"), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(p, S("couldacceptdrag"), d)), 1);
    // This drag never went through accepts(), so its list began empty, and any action added by the
    // question would show here.
    EXPECT_EQ(jdrag_actioncount(d), 0) << "asking adds nothing";
    EXPECT_EQ(jpatcher_get_locked(p), 1) << "and leaves the lock";
    EXPECT_EQ(object_method(p, S("couldacceptdrag"), drag("url", {""})), nullptr);
    // The same locked patcher and drag were accepted a moment ago; after noedit the answer turns
    // to null, so the lock alone is not enough for a yes.
    object_method(p, S("noedit"));
    EXPECT_EQ(object_method(p, S("couldacceptdrag"), d), nullptr);
}

TEST_F(Drops, SeveralAudioFilesMakeOnePlaylistWithEveryFile)
{
    jdrag *d = drag("audiofile", {"/tmp/a b.wav", "/tmp/c.wav"});
    drop(d, 5, 6);
    const std::vector<std::string> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    // The double spaces are part of the format: the prefix ends in a space, each file is preceded
    // by one, and one more closes the list. Only the path containing a space is quoted.
    EXPECT_EQ(made[0], "newobj playlist~ @sources  \"/tmp/a b.wav\" /tmp/c.wav  @ 5 6");
    char *args = jpatcher_drag_format_args(d, "@sources ");
    ASSERT_NE(args, nullptr);
    EXPECT_STREQ(args, "@sources  \"/tmp/a b.wav\" /tmp/c.wav ");
    // The formatted string belongs to the caller and is released with sysmem_freeptr.
    sysmem_freeptr(args);
}

TEST_F(Drops, AColourSetsThePatchersBackgroundAsOneUndoStepAndAnEmptyOneNothing)
{
    jdrag *d = drag("color", {""});
    // The item just made by drag() is the last one owned; its colour is written straight into the
    // fields behind the attribute.
    auto *it = reinterpret_cast<Item *>(owned.back());
    const double red[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) it->color[i] = red[i];
    // Without the count the attribute would still read as empty, whatever the array holds.
    it->colorcount = 4;
    double before[4] = {};
    long n = 4;
    // The starting colour is read from the patcher, not assumed, so the undo check does not depend
    // on a default value.
    object_attr_getdouble_array(p, S("locked_bgcolor"), 4, before);
    drop(d, 0, 0);
    double after[4] = {};
    object_attr_getdouble_array(p, S("locked_bgcolor"), 4, after);
    EXPECT_EQ(std::vector<double>(after, after + 4), std::vector<double>(red, red + 4));
    jpatchercontroller_undo(ctl());
    object_attr_getdouble_array(p, S("locked_bgcolor"), n, after);
    EXPECT_EQ(std::vector<double>(after, after + 4), std::vector<double>(before, before + 4));

    it->colorcount = 0;
    // The undo above has just changed the history. Comparing the redo state before and after the
    // drop shows whether the empty colour touched it.
    const bool couldUndo = jpatchercontroller_canredo(ctl());
    // The drag is still accepted, as drop() asserts; it is performing the action that must leave
    // the colour alone.
    drop(d, 0, 0);
    object_attr_getdouble_array(p, S("locked_bgcolor"), 4, after);
    EXPECT_EQ(std::vector<double>(after, after + 4), std::vector<double>(before, before + 4));
    EXPECT_EQ(jpatchercontroller_canredo(ctl()), couldUndo) << "no edit was made";
}

namespace {

// Depends on the build defining RUV_FIXTURES_DIR as the root of the fixture files.
std::string fixture(const char *name)
{
    return std::string(RUV_FIXTURES_DIR) + "/drops/" + name;
}

}  // namespace

// Unreadable input counts as a plain no: a broken file, a missing one and an empty path must all
// give 0.
TEST_F(Drops, AFileHoldsAnEmbeddedPatcherBoxOnlyWhenItsFirstOneEmbeds)
{
    struct Case {
        std::string file;
        long want;
    } cases[] = {
        {fixture("embedded.ruvpat"), 1}, {fixture("linked.ruvpat"), 0},  {fixture("plain.ruvpat"), 0},
        {fixture("broken.ruvpat"), 0},   {fixture("missing.ruvpat"), 0}, {"", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.file);
        EXPECT_EQ(jpatcher_file_contains_bpatcher(k.file.c_str()), k.want);
    }
}

TEST_F(Drops, PatcherFilesArePastedAtTheDropPointOneStepApartOrMadeIntoBoxes)
{
    // Kept in local strings because drag() takes bare char pointers, which must stay valid during
    // the call.
    const std::string plainfile = fixture("plain.ruvpat"), embedded = fixture("embedded.ruvpat");
    // Three files inserted: each pasted 15 units further down and right.
    jdrag *d = drag("patcher", {plainfile.c_str(), plainfile.c_str(), plainfile.c_str()});
    ASSERT_EQ(accepts(d, view), 1);
    // Checks the selector at index 2, so a change in the order of offers fails here and not as a
    // puzzling list of boxes.
    ASSERT_EQ(keep_action(d, 2), S("drag_patcher_insert"));
    dragdrop(d, 100, 50);
    // Starting from 100 50, the second file lands at 115 65 and the third at 130 80. The list runs
    // front to back, so the last file pasted comes first.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"testbox  @ 130 80", "testbox  @ 115 65", "testbox  @ 100 50"}));
    for (int i = 0; i < 3; ++i) jpatchercontroller_undo(ctl());
    EXPECT_TRUE(boxes().empty()) << "each file one undo step";

    // A plain drop makes the abstraction; the embedded box takes the plain name.
    const std::string spaced = "\"" + plainfile + "\"";
    // Index 0 of a patcher drag makes the abstraction and index 3 the bpatcher. A clipping uses
    // index 0 for both files, so its result depends on the file alone: a bpatcher for the embedded
    // one, the contents for the plain one.
    struct Case {
        const char *role;
        std::string file;
        long action;
        std::string want;
    } cases[] = {
        {"patcher", plainfile, 0, "newobj " + plainfile + " @ 30 40"},
        {"patcher", plainfile, 3, "bpatcher  @ 30 40"},
        {"clipping", embedded, 0, "bpatcher  @ 30 40"},
        {"clipping", plainfile, 0, "testbox  @ 30 40"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + k.file + " " + std::to_string(k.action));
        jdrag *e = drag(k.role, {k.file.c_str()});
        ASSERT_EQ(accepts(e, view), 1);
        keep_action(e, k.action);
        dragdrop(e, 30, 40);
        EXPECT_EQ(boxes(), std::vector<std::string>{k.want});
        // Takes the box away again so the next case starts from an empty patcher, and shows that
        // this kind of drop is also a single undo step.
        jpatchercontroller_undo(ctl());
        EXPECT_TRUE(boxes().empty());
    }
}
