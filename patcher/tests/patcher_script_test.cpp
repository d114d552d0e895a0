// The patcher's "script" message, subcommand by subcommand, with its console texts,
// the names given and moved, hidden mode, values that stay one value, and no undo
// step; and the "window" message kept until the patcher is shown, then run in order
// before the views hear "vis".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/mainthread.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// "scriptrec tag outlets inlets": hears every message.
std::vector<std::string> &heard()
{
    // The list outlives every fixture, as do the two classes registered below, so SetUp empties it
    // before each test and the deletion test empties it again for each message.
    static std::vector<std::string> list;
    return list;
}

// The object header comes first, so a Rec pointer and an object pointer to the same record are
// interchangeable; Typing::tag casts back that way after checking the class.
struct Rec {
    object ob;
    symbol *tag;
};
ruvclass *g_rec = nullptr;

// A line is the tag, the selector and each atom, parted by single spaces. "send a 1 2 3" therefore
// ends up as "A list 1 2 3", since several numbers arrive under the selector "list".
void rec_anything(Rec *x, symbol *s, long ac, atom *av)
{
    std::string line = std::string(x->tag->name) + " " + s->name;
    for (long i = 0; i < ac; ++i) line += " " + std::string(atom_string(av + i));
    heard().push_back(line);
}

// A lone integer has its own method, so "send a 5" is recorded as "A int 5" here and does not pass
// through rec_anything.
void rec_int(Rec *x, atom_long n)
{
    heard().push_back(std::string(x->tag->name) + " int " + std::to_string(n));
}

// Without arguments the tag is "rec", with one outlet and no appended inlet. The inlet count comes
// on top of the object's own left inlet: "scriptrec A 1 1" accepts cords at inlets 0 and 1, which
// the connection tests use.
void *rec_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Rec *>(object_alloc(g_rec));
    if (!x) return nullptr;
    x->tag = ac > 0 ? atom_getsym(av) : S("rec");
    const long outlets = ac > 1 ? static_cast<long>(atom_getlong(av + 1)) : 1;
    const long inlets = ac > 2 ? static_cast<long>(atom_getlong(av + 2)) : 0;
    for (long i = 0; i < inlets; ++i) inlet_append(&x->ob, x, nullptr, nullptr);
    for (long i = 0; i < outlets; ++i) outlet_append(&x->ob, nullptr, nullptr);
    return x;
}

// "scriptdeleter message name": on "bang", asks its own patcher to delete the box
// named name (its own, say) with "script delete" or with "remove", and then goes on
// with its own record, as a sender does.
struct Deleter {
    object ob;
    symbol *message;
    symbol *name;
};
ruvclass *g_deleter = nullptr;
// Has to be set before a deleter gets its bang, because the object has no other way here to reach
// the patcher it asks.
jpatcher *g_deleter_patcher = nullptr;

// The array holds both words of "delete name". "script" needs the two of them, while "remove"
// takes the name alone and so starts at the second atom.
void deleter_bang(Deleter *x)
{
    atom words[2];
    atom_setsym(words, S("delete"));
    atom_setsym(words + 1, x->name);
    if (x->message == S("script"))
        typedmess(g_deleter_patcher, S("script"), 2, words);
    else
        typedmess(g_deleter_patcher, x->message, 1, words + 1);
    // Reads x after the deletion was asked for. When x has named itself, this is sound only
    // because the patcher puts off freeing the box until the delivery is over.
    heard().push_back(std::string(x->message->name) + " " + x->name->name);
}

void *deleter_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Deleter *>(object_alloc(g_deleter));
    if (!x) return nullptr;
    x->message = ac > 0 ? atom_getsym(av) : S("script");
    x->name = ac > 1 ? atom_getsym(av + 1) : S("");
    return x;
}

class Script : public PatcherTest {
protected:
    // Leaves each test with an empty record and a patcher holding a and b. The box class for
    // "newobj" has to exist before the first "newdefault", since that is the kind of box it makes.
    void SetUp() override
    {
        PatcherTest::SetUp();
        jnewobj_initclass();
        // Classes stay registered for the whole process, so they are made by the first test that
        // runs; g_rec stands for both of them.
        if (!g_rec) {
            g_rec =
                class_new("scriptrec", as_method(rec_new), nullptr, sizeof(Rec), nullptr, atomtype_gimme, 0);
            class_addmethod(g_rec, as_method(rec_int), "int", atomtype_long, 0);
            class_addmethod(g_rec, as_method(rec_anything), "anything", atomtype_gimme, 0);
            class_register(S("box"), g_rec);
            g_deleter = class_new("scriptdeleter", as_method(deleter_new), nullptr, sizeof(Deleter), nullptr,
                                  atomtype_gimme, 0);
            class_addmethod(g_deleter, as_method(deleter_bang), "bang", 0);
            class_register(S("box"), g_deleter);
        }
        heard().clear();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        // Box a gets one outlet and b gets two, each with inlets 0 and 1. Tests that expect outlet
        // 5 of a to fail, or outlet 1 of b to connect, rest on these counts.
        script("newdefault a 10 10 scriptrec A 1 1");
        script("newdefault b 10 100 scriptrec B 2 1");
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    // The parser allocates the atoms, which are freed here after delivery. It keeps numbers typed:
    // "50" becomes a long and "70." a float, a difference several tests depend on.
    void script(const char *text)
    {
        long n = 0;
        atom *av = nullptr;
        atom_setparse(&n, &av, text);
        typedmess(p, S("script"), n, av);
        if (av) sysmem_freeptr(av);
    }
    object *box(const char *name) { return jpatcher_getnamedbox(p, S(name)); }
    // The lookup is not checked here, so call it only for a name that is known to exist.
    rect at(const char *name)
    {
        rect r{};
        jbox_get_patching_rect(box(name), &r);
        return r;
    }
    // A missing box also gives false, so a false result alone does not tell a missing cord from a
    // missing box.
    bool connected(const char *from, long outlet, const char *to, long inlet)
    {
        return box(from) && box(to) && jpatcher_findpatchline(p, box(from), outlet, box(to), inlet);
    }
    jpatcher *p = nullptr;
};

}  // namespace

TEST_F(Script, NewdefaultMakesNamedObjectBoxesHiddenOrNotAndLeavesNoUndoStep)
{
    ASSERT_NE(box("a"), nullptr);
    // The named thing is the box, of class "newobj"; the scriptrec lies one step further in,
    // behind jbox_get_object.
    EXPECT_EQ(object_classname(box("a")), S("newobj"));
    EXPECT_EQ(object_classname(jbox_get_object(box("a"))), S("scriptrec"));
    EXPECT_DOUBLE_EQ(at("b").y, 100);
    EXPECT_EQ(jbox_get_hidden(box("a")), 0);
    script("hidden newdefault h 30 40 scriptrec H");
    ASSERT_NE(box("h"), nullptr);
    EXPECT_EQ(jbox_get_hidden(box("h")), 1);
    EXPECT_DOUBLE_EQ(at("h").x, 30);
    EXPECT_DOUBLE_EQ(at("h").y, 40);
    // Without coordinates the class name follows the box name directly, and a box is still made.
    script("newdefault nopos scriptrec N");
    EXPECT_NE(box("nopos"), nullptr);
    // A name with an "@" and a space is one name, not more attributes.
    long n = 0;
    atom *av = nullptr;
    atom_setparse(&n, &av, "newdefault x scriptrec X");
    // The parser would split this name at its spaces, so the message is parsed with a placeholder
    // x and the second atom is then replaced. Were the name pasted into attribute text, its
    // "@hidden 1" would hide the box.
    atom_setsym(av + 1, S("odd @hidden 1"));
    typedmess(p, S("script"), n, av);
    sysmem_freeptr(av);
    ASSERT_NE(box("odd @hidden 1"), nullptr);
    EXPECT_EQ(jbox_get_hidden(box("odd @hidden 1")), 0);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    // Covers all the boxes made above, including a and b from SetUp.
    EXPECT_FALSE(jpatchercontroller_canundo(c));
}

TEST_F(Script, NewobjectMakesABoxFromTextOrFromAttributes)
{
    const long before = jpatcher_getboxcount(p);
    script("newobject scriptrec T 0 0");
    EXPECT_EQ(jpatcher_getboxcount(p), before + 1);
    // Index 0 has to be the newest box for this to work. Since a and b are scriptrec boxes too, it
    // is the missing name below that shows the right one was taken.
    object *made = jpatcher_getnthobject(p, 0);
    EXPECT_EQ(object_classname(jbox_get_object(made)), S("scriptrec"));
    symbol *name = jbox_get_varname(made);
    EXPECT_TRUE(!name || name == S("")) << "no name is given";
    script("newobject newobj @text \"scriptrec U\" @varname u @patching_rect 5. 6. 70. 22.");
    ASSERT_NE(box("u"), nullptr);
    EXPECT_DOUBLE_EQ(at("u").x, 5);
    EXPECT_EQ(object_classname(jbox_get_object(box("u"))), S("scriptrec"));
}

TEST_F(Script, ConnectAndDisconnectWithTheirConsoleTexts)
{
    ConsoleCapture cap;
    script("connect a 0 b 0");
    EXPECT_TRUE(connected("a", 0, "b", 0));
    // Repeating a connection that is already there is no failure, so the capture, which has run
    // since before the first connect, must still be empty.
    script("connect a 0 b 0");
    EXPECT_TRUE(cap.texts().empty()) << "a connection that exists posts nothing";
    // Box a has only outlet 0, so both 5 and -1 are out of range. Each attempt posts its own line
    // with the numbers as they were given.
    script("connect a 5 b 0");
    script("connect a -1 b 0");
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"script connect: can't make connection (a 5 -> b 0)",
                                                     "script connect: can't make connection (a -1 -> b 0)"}));
    cap.clear();
    // The "hidden" prefix acts on the cord here, as it acts on the box with "newdefault".
    script("hidden connect b 1 a 1");
    ASSERT_TRUE(connected("b", 1, "a", 1));
    EXPECT_EQ(jpatchline_get_hidden(jpatcher_findpatchline(p, box("b"), 1, box("a"), 1)), 1);
    script("connectcolor b 0 a 0 3");
    EXPECT_TRUE(connected("b", 0, "a", 0));
    script("disconnect a 0 b 0");
    EXPECT_FALSE(connected("a", 0, "b", 0));
    script("disconnect a 0 b 0");
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"script disconnect: connection not found"});
    cap.clear();
    script("connect a 0. b 0");  // a float where a long is asked
    script("connect nobody 0 b 0");
    // The cord was taken away above, so its absence shows that neither message made it anew.
    // Unlike an outlet out of range, a wrong type or an unknown name is dropped silently.
    EXPECT_FALSE(connected("a", 0, "b", 0));
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(Script, NamesMoveToTheNewestHolderAndClassAndNthNameBoxesByText)
{
    ConsoleCapture cap;
    script("new z remove");  // answers a status, not an object
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"instantiating object via scripting: name=z"});
    EXPECT_EQ(box("z"), nullptr);
    cap.clear();
    // The two texts differ only by the last argument, so a match on the beginning of the text
    // could pick the wrong box.
    script("newdefault c scriptrec C 1");
    script("newdefault d scriptrec C 1 2");
    // Taken before the renaming, because the box is looked up as "first" afterwards.
    object *c = box("c");
    script("class first scriptrec C 1");
    EXPECT_EQ(box("first"), c) << "only the box whose text is exactly the class and arguments";
    // There are four scriptrec boxes by now (a, b, c and d), so a second one exists and a tenth
    // does not; asking for the tenth gives the name to nobody.
    script("nth second scriptrec 2");
    ASSERT_NE(box("second"), nullptr);
    script("nth tenth scriptrec 10");
    EXPECT_EQ(box("tenth"), nullptr);
    object *was_b = box("b");
    // "new" sends the patcher one of its box-making messages and names what results.
    long n = 0;
    atom *av = nullptr;
    // A dictionary cannot be written as text, so x holds the place at index 3 until the atom is
    // set to d. The test still owns d and frees it after the message.
    atom_setparse(&n, &av, "new b newobject x");
    dictionary *d = patcher_test::parse(R"({"box": {"ruvclass": "newobj", "text": "scriptrec NEW"}})");
    atom_setobj(av + 3, d);
    typedmess(p, S("script"), n, av);
    sysmem_freeptr(av);
    object_free(d);
    ASSERT_NE(box("b"), nullptr);
    EXPECT_NE(box("b"), was_b) << "the name moved";
    // The earlier holder ends up with the empty symbol as its name, and not with null.
    EXPECT_EQ(jbox_get_varname(was_b), S(""));
    // The "instantiating object" text appeared for "new z remove", which gave no object; a "new"
    // that does make a box posts nothing.
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(Script, BoxesMoveSizeHideAndTakeMessages)
{
    script("move a 50 60");
    EXPECT_DOUBLE_EQ(at("a").x, 50);
    script("move a 70. 80");  // a float where a long is asked: nothing
    EXPECT_DOUBLE_EQ(at("a").x, 50);
    // The offset adds to the present place: 50 + 5 = 55 across and 60 - 10 = 50 down.
    script("offset a 5 -10");
    EXPECT_DOUBLE_EQ(at("a").x, 55);
    EXPECT_DOUBLE_EQ(at("a").y, 50);
    script("size a 80 30");
    EXPECT_DOUBLE_EQ(at("a").width, 80);
    // With the 1, the distance counts from the right and bottom edges of a: 55 + 80 + 10 = 145
    // across. The height is read back from a, so the check holds whatever height the box really
    // took.
    script("offsetfrom b a 1 10 0");
    EXPECT_DOUBLE_EQ(at("b").x, 55 + 80 + 10);
    EXPECT_DOUBLE_EQ(at("b").y, 50 + at("a").height);
    script("hide a");
    EXPECT_EQ(jbox_get_hidden(box("a")), 1);
    script("show a");
    EXPECT_EQ(jbox_get_hidden(box("a")), 0);
    script("ignoreclick b");
    EXPECT_EQ(jbox_get_ignoreclick(box("b")), 1);
    script("background b 1");
    EXPECT_EQ(jbox_get_background(box("b")), 1);
    script("bringtofront a");
    EXPECT_EQ(jpatcher_get_lastobject(reinterpret_cast<object *>(p)), box("a")) << "the front";
    // Four sends leave three records: one number goes as an int, several as a list, a leading
    // symbol is the selector, and "send a" without a message delivers nothing.
    script("send a 5");
    script("send a 1 2 3");
    script("send a hello there");
    script("send a");
    EXPECT_EQ(heard(), (std::vector<std::string>{"A int 5", "A list 1 2 3", "A hello there"}));
    script("delete a");
    EXPECT_EQ(box("a"), nullptr);
    // The name is already gone here. This line, the unknown subcommand and the message without
    // arguments only have to return quietly.
    script("delete a");
    script("nosuchsubcommand a");
    typedmess(p, S("script"), 0, nullptr);
}

// A box deleted while a message is on its way may be the sender itself: it is freed
// when the event is done, so that the sender returns into a record that still exists
// (a script's delete takes its name at once). Outside any delivery it goes at once.
TEST_F(Script, ABoxDeletedWhileAMessageIsDeliveredGoesWhenTheEventIsDone)
{
    g_deleter_patcher = p;
    for (const char *message : {"script", "remove"}) {
        SCOPED_TRACE(message);
        heard().clear();
        // The deleter is given its own box name, so on bang it asks for its own removal. The name
        // d is used again in the second round, which needs the first box to be gone.
        script((std::string("newdefault d 10 200 scriptdeleter ") + message + " d").c_str());
        script("connect a 0 d 0");
        object *d = box("d");
        const long count = jpatcher_get_count(reinterpret_cast<object *>(p));
        // The bang travels from the outlet of a through the cord to d, so the deletion is asked
        // for in the middle of a delivery.
        outlet_bang(outlet_nth(jbox_get_object(box("a")), 0));
        EXPECT_EQ(heard(), std::vector<std::string>{std::string(message) + " d"});
        EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), count);
        // Lets the event loop run until the box goes, for at most 50 rounds, so a box that is
        // never freed fails the next check instead of hanging the test.
        for (int i = 0; i < 50 && jpatcher_get_count(reinterpret_cast<object *>(p)) == count; ++i)
            ruvapplication_runfor(10);
        EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), count - 1);
        EXPECT_TRUE(object_isnogood(d));
    }
    const long count = jpatcher_get_count(reinterpret_cast<object *>(p));
    // Sent straight from the test, with no delivery under way, so the count falls without running
    // the event loop.
    script("delete b");
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), count - 1);
}

TEST_F(Script, ReplaceKeepsTheNameTheIdAndTheConnectionsThatStillFit)
{
    script("newdefault c scriptrec C 1 1");
    script("connect a 0 b 0");
    script("connect b 1 c 1");
    const std::string id = jbox_get_id(box("b"))->name;
    script("replace b newobject x");  // not a box-making message of this form: nothing
    long n = 0;
    atom *av = nullptr;
    atom_setparse(&n, &av, "replace b newobject x");
    // Z has one outlet and accepts inlets 0 and 1. The cord into inlet 0 of b still fits, while
    // the one from its outlet 1 has nowhere to start.
    dictionary *d = patcher_test::parse(R"({"box": {"ruvclass": "newobj", "text": "scriptrec Z 1 1"}})");
    atom_setobj(av + 3, d);
    typedmess(p, S("script"), n, av);
    sysmem_freeptr(av);
    object_free(d);
    ASSERT_NE(box("b"), nullptr);
    EXPECT_EQ(jbox_get_id(box("b"))->name, id);
    EXPECT_EQ(object_classname(jbox_get_object(box("b"))), S("scriptrec"));
    EXPECT_TRUE(connected("a", 0, "b", 0));
    EXPECT_FALSE(connected("b", 1, "c", 1)) << "the replacement has one outlet";
    // Still a, b and c: the replacement took the place of the old box, and the malformed "replace"
    // before it added nothing.
    EXPECT_EQ(jpatcher_getboxcount(p), 3);
}

TEST_F(PatcherTest, WindowMessagesWaitForAViewAndRunBeforeVis)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    atom a[5];
    atom_setsym(a, S("size"));
    for (int i = 1; i < 5; ++i) atom_setlong(a + i, 100 * i);
    typedmess(p, S("window"), 5, a);
    atom_setsym(a, S("flags"));
    atom_setsym(a + 1, S("nogrow"));
    typedmess(p, S("window"), 2, a);
    atom_setsym(a, S("linecount"));
    atom_setlong(a + 1, 3);
    typedmess(p, S("window"), 2, a);
    // Three messages were sent but only "size" and "flags" wait for a view.
    EXPECT_EQ(jpatcher_vismessagecount(p), 2) << "the line count is kept at once";
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    jpatcher_vis_imp(p, 1);
    std::vector<std::string> seen;
    // Other notices are left out, so the comparison covers only the order of the window commands
    // against "vis".
    for (const auto &n : patcher_test::recordingview_notices(view))
        if (n.kind == "window" || n.what == "vis") seen.push_back(n.kind + " " + n.what);
    EXPECT_EQ(seen, (std::vector<std::string>{"window size 100 200 300 400", "window flags nogrow",
                                              "patchernotify vis"}));
    EXPECT_EQ(jpatcher_vismessagecount(p), 0);
    // With a view the commands go to it at once.
    atom_setsym(a, S("exec"));
    typedmess(p, S("window"), 1, a);
    EXPECT_EQ(patcher_test::recordingview_notices(view).back().what, "exec");
    jpatcher_unlinkview(p, view);
    object_free(view);
    object_free(p);
}

namespace {

// Time moves only when a test adds to it, so the grouping of typing steps does not depend on how
// fast the test runs.
double g_now = 0;
double test_clock()
{
    return g_now;
}

class Typing : public Script {
protected:
    void SetUp() override
    {
        Script::SetUp();
        jpatchercontroller_setclock(test_clock);
        g_now = 5000;
        c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
        script("connect a 0 b 0");
    }
    // The clock is a setting of the whole process, so it is taken back here; otherwise later tests
    // would read g_now as well.
    void TearDown() override
    {
        jpatchercontroller_setclock(nullptr);
        Script::TearDown();
    }
    // Enters text as a user would, first opening the entry and then committing it. The atom is
    // filled again from the name in between, because the first call is given its address.
    long type(const char *name, const char *text)
    {
        atom a;
        atom_setobj(&a, box(name));
        EXPECT_EQ(jpatchercontroller_beginentertext(c, &a), 0);
        atom_setobj(&a, box(name));
        return jpatchercontroller_entertext(c, &a, 0, S(text));
    }
    // Gives an empty string when the box or its object is missing or is of another class; the
    // class is checked before the cast to Rec.
    std::string tag(const char *name)
    {
        object *o = box(name) ? jbox_get_object(box(name)) : nullptr;
        return o && object_classname(o) == S("scriptrec") ? reinterpret_cast<Rec *>(o)->tag->name : "";
    }
    jpatchercontroller *c = nullptr;
};

}  // namespace

TEST_F(Typing, TextThatMakesANewObjectUndoesToTheOldBoxWithItsCords)
{
    const std::string id = jbox_get_id(box("b"))->name;
    EXPECT_EQ(type("b", "scriptrec Q 1 1"), 0);
    EXPECT_EQ(tag("b"), "Q");
    EXPECT_EQ(jbox_get_id(box("b"))->name, id);
    EXPECT_TRUE(connected("a", 0, "b", 0));
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "typing");
    jpatchercontroller_undo(c);
    EXPECT_EQ(tag("b"), "B");
    EXPECT_TRUE(connected("a", 0, "b", 0));
    // The count stays at two after undo and after redo, so the boxes are exchanged and neither is
    // left beside the other.
    EXPECT_EQ(jpatcher_getboxcount(p), 2);
    jpatchercontroller_redo(c);
    EXPECT_EQ(tag("b"), "Q");
    EXPECT_EQ(jpatcher_getboxcount(p), 2);
}

TEST_F(Typing, EntriesInQuickSuccessionAreOneStep)
{
    type("b", "scriptrec Q 1 1");
    // A gap of 150 joins the entry to the step before, and the single undo then goes past Q
    // straight back to B. A gap of 250, further down, starts a new step.
    g_now += 150;
    type("b", "scriptrec R 1 1");
    EXPECT_EQ(tag("b"), "R");
    EXPECT_EQ(undomanager_undocount(jpatchercontroller_getundomanager(c)), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(tag("b"), "B");
    // The long pause keeps S from joining what came before the undo. S and T then make the two
    // steps counted.
    g_now += 1000;
    type("b", "scriptrec S 1 1");
    g_now += 250;
    type("b", "scriptrec T 1 1");
    EXPECT_EQ(undomanager_undocount(jpatchercontroller_getundomanager(c)), 2);
}

TEST_F(Script, LegacyTextOnTheClipboardPastesAsOneStep)
{
    // Two boxes and one cord in the old text form. All three have to vanish with a single undo.
    const char *text =
        "#P newex 10 10 50 196617 scriptrec L;\r#P newex 10 60 50 196617 scriptrec M;\r"
        "#P connect 1 0 0 0;\r";
    systemclip_puttext(text, static_cast<long>(std::strlen(text)));
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    const long before = jpatcher_getboxcount(p);
    EXPECT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(jpatcher_getboxcount(p), before + 2);
    EXPECT_EQ(jpatcher_getlinecount(p), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getboxcount(p), before);
    EXPECT_EQ(jpatcher_getlinecount(p), 0);
}
