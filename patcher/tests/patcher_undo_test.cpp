// The undo manager and the editing controller: serial numbers, merging of matched
// invocations, the log form of the stacks, and transactions on a patcher's
// controller (nesting, merging at 150 and 200 ms on a clock the test sets, merged
// commands that gain nothing, cancelling with undo) with the dirty state after each.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/undomanager.h"
#include "ruv/workspace.h"
#include "test_atoms.h"
#include "test_files.h"
#include "test_json.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// Hears every message an invocation sends; answers "getsavedserialnumber" with `saved`.
struct Rec {
    // The object header comes first, because Rec pointers are cast to object pointers and back.
    object ob;
    // Tests write this field directly to pretend that the document was saved at a given serial
    // number.
    long saved;
};
ruvclass *g_rec = nullptr;
// Shared by all recorders in the process, so SetUp clears it and tests clear it again before a
// phase they compare as a whole.
std::vector<std::string> g_heard;

// Receives the messages that have no method of their own, and joins name and arguments with
// spaces: "set" with the argument -3 becomes "set -3".
void rec_anything(Rec *, symbol *s, long ac, atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += " " + std::string(atom_string(av + i));
    g_heard.push_back(line);
}

void *rec_saved(Rec *x)
{
    // The number travels in the pointer-sized result; widening it through intptr_t keeps its
    // value.
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->saved));
}

object *rec_new()
{
    if (!g_rec) {
        g_rec = class_new("undotest_rec", nullptr, nullptr, sizeof(Rec), nullptr, 0);
        class_addmethod(g_rec, as_method(rec_anything), "anything", atomtype_gimme, 0);
        // Having its own method keeps this question out of rec_anything, so a manager asking for
        // the saved number adds no line to g_heard.
        class_addmethod(g_rec, as_method(rec_saved), "getsavedserialnumber", atomtype_cant, 0);
        class_register(S("nobox"), g_rec);
    }
    auto *x = static_cast<Rec *>(object_alloc(g_rec));
    x->saved = 0;
    return reinterpret_cast<object *>(x);
}

invocation *inv(object *target, const char *message, long value)
{
    atom a;
    atom_setlong(&a, value);
    return invocation_new(target, S(message), 1, &a);
}

// The sign tells the direction in the log: command(rec, "edit", 3) sends "set 3" when done and
// "set -3" when undone. The serial number stays 0 until a manager pushes the command.
undoable_command *command(object *target, const char *name, long value)
{
    undoable_command *c = undoable_command_new(name);
    undoable_command_add_do_invocation(c, inv(target, "set", value), nullptr, nullptr);
    undoable_command_add_undo_invocation(c, inv(target, "set", -value), nullptr, nullptr);
    return c;
}

// Moves of one item: the same first argument is the same item.
long same_item(invocation *a, invocation *b)
{
    atom *x = nullptr, *y = nullptr;
    // Symbols are interned, so comparing the pointers compares the names. The count checks come
    // first and keep an invocation without arguments from being read; such a one matches nothing.
    return invocation_getargs(a, &x) > 0 && invocation_getargs(b, &y) > 0 && atom_getsym(x) == atom_getsym(y);
}

// Must agree with same_item: invocations that match there have to give the same key here. Both
// therefore use the first argument, and no arguments give a null key.
void *item_key(invocation *i)
{
    atom *x = nullptr;
    return invocation_getargs(i, &x) > 0 ? atom_getsym(x) : nullptr;
}

// The item goes first and the position second, so "move box 10" and "move box 20" count as the
// same item even though their positions differ.
invocation *move(object *target, const char *item, long position)
{
    atom a[2];
    atom_setsym(a, S(item));
    atom_setlong(a + 1, position);
    return invocation_new(target, S("move"), 2, a);
}

class UndoTest : public PatcherTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because it starts the layer in which rec_new registers its
        // class and allocates.
        PatcherTest::SetUp();
        g_heard.clear();
        rec = rec_new();
    }
    void TearDown() override
    {
        // Freed before the base fixture takes the layer down. The managers and commands aimed at
        // rec are freed earlier, inside the tests.
        object_free(rec);
        PatcherTest::TearDown();
    }
    object *rec = nullptr;
};

TEST_F(UndoTest, SerialNumbersUndoRedoAndTheEmptyStacks)
{
    undomanager *m = undomanager_new(rec);
    // Empty stacks answer with an empty name and the empty symbol rather than null, and undo and
    // redo report -1.
    EXPECT_STREQ(undomanager_topundoname(m), "");
    EXPECT_EQ(undomanager_topundocategory(m), S(""));
    EXPECT_EQ(undomanager_undo(m), -1);
    EXPECT_EQ(undomanager_redo(m), -1);
    for (long i = 1; i <= 3; ++i) undomanager_pushundoablecommand(m, command(rec, "edit", i));
    EXPECT_EQ(undomanager_topserialnumber(m), 3);
    // Two undos leave 1 on the undo stack, with 2 and 3 waiting for redo. The redo below brings
    // back 2, the one undone last.
    EXPECT_EQ(undomanager_undo(m), 0);
    EXPECT_EQ(undomanager_undo(m), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"set -3", "set -2"}));
    EXPECT_EQ(undomanager_redocount(m), 2);
    EXPECT_EQ(undomanager_redo(m), 0);
    EXPECT_EQ(g_heard.back(), "set 2");
    // Command 3 is still waiting for redo when this push empties that stack. The new command gets
    // 4, so the number 3 is not handed out a second time.
    undomanager_pushundoablecommand(m, command(rec, "later", 9));
    EXPECT_EQ(undomanager_topserialnumber(m), 4);
    EXPECT_FALSE(undomanager_canredo(m)) << "a push empties the redo stack";
    EXPECT_STREQ(undomanager_topundoname(m), "later");
    object_free(m);
}

TEST_F(UndoTest, MatchedInvocationsKeepTheLatestDoAndTheEarliestUndo)
{
    undoable_command *c = undoable_command_new("drag");
    // The do positions are 10, 20, 30 and the undo positions 0, 10, 20. Matching leaves one of
    // each: the last do, 30, and the first undo, 0, so a single step spans the whole drag.
    for (long p : {10, 20, 30}) {
        undoable_command_add_do_invocation(c, move(rec, "box", p), same_item, item_key);
        undoable_command_add_undo_invocation(c, move(rec, "box", p - 10), same_item, item_key);
    }
    // A different first argument gives a different key, so this item is kept beside "box" and both
    // counts become 2.
    undoable_command_add_do_invocation(c, move(rec, "other", 5), same_item, item_key);
    undoable_command_add_undo_invocation(c, move(rec, "other", 0), same_item, item_key);
    EXPECT_EQ(undoable_command_getdocount(c), 2);
    EXPECT_EQ(undoable_command_getundocount(c), 2);
    undoable_command_do(c);
    undoable_command_undo(c);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"move box 30", "move other 5", "move other 0", "move box 0"}))
        << "undo runs in reverse recording order";

    // Clones of another command's undo list run first.
    g_heard.clear();
    undoable_command *outer = undoable_command_new("outer");
    undoable_command_add_undo_invocation(outer, inv(rec, "last", 1), nullptr, nullptr);
    // The appended entries were recorded last, so the reverse run of undo reaches them before
    // "last 1". Among themselves they keep the order c gives them: "other", then "box".
    undoable_command_append_command_undo_invocations(outer, c);
    undoable_command_undo(outer);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"move other 0", "move box 0", "last 1"}));
    object_free(outer);
    object_free(c);
}

TEST_F(UndoTest, LogFormsWriteOnlyWhatSeparatesTheSavedDocumentAndReadBack)
{
    undomanager *m = undomanager_new(rec);
    for (long i = 1; i <= 5; ++i) undomanager_pushundoablecommand(m, command(rec, "edit", i));
    // Lists the serial numbers of one stack under "undo", top of the stack first. A missing entry
    // or stack gives an empty list, so the checks can also show that a stack was left out.
    auto serials = [](dictionary *d, const char *stack) {
        std::vector<long> out;
        object *u = nullptr;
        dictionary_getdictionary(d, S("undo"), &u);
        long ac = 0;
        atom *av = nullptr;
        if (u && dictionary_getatoms(reinterpret_cast<dictionary *>(u), S(stack), &ac, &av) == 0)
            for (long i = 0; i < ac; ++i) {
                atom_long n = 0;
                dictionary_getlong(static_cast<dictionary *>(atom_getobj(av + i)), S("serialnumber"), &n);
                out.push_back(static_cast<long>(n));
            }
        return out;
    };
    // With five commands pushed and the save at 3, only 5 and 4 lie between the saved document and
    // the present one.
    reinterpret_cast<Rec *>(rec)->saved = 3;
    dictionary *d = dictionary_new();
    ASSERT_EQ(undomanager_appendtodictionary(m, d, 0), 0);
    EXPECT_EQ(serials(d, "undostack"), (std::vector<long>{5, 4}));
    EXPECT_EQ(patcher_test::keys_of(d), (std::vector<std::string>{"undo"}));
    object_free(d);

    reinterpret_cast<Rec *>(rec)->saved = 5;
    // Undoing 5 and 4 puts the document below its save at 5, so the way back from the saved file
    // runs through the redo stack. Command 4 is listed first because it is next to be redone.
    undomanager_undo(m);
    undomanager_undo(m);
    d = dictionary_new();
    ASSERT_EQ(undomanager_appendtodictionary(m, d, 0), 0);
    EXPECT_EQ(serials(d, "redostack"), (std::vector<long>{4, 5}));
    EXPECT_TRUE(serials(d, "undostack").empty());
    object_free(d);

    // The top command is now 3, the same as the save, so the call reports -1 and adds no entry.
    reinterpret_cast<Rec *>(rec)->saved = 3;
    d = dictionary_new();
    EXPECT_EQ(undomanager_appendtodictionary(m, d, 0), -1) << "nothing separates the document from its save";
    EXPECT_FALSE(dictionary_hasentry(d, S("undo")));
    // A nonzero last argument writes the stack whatever the save says, down to command 1.
    ASSERT_EQ(undomanager_appendtodictionary(m, d, 1), 0);
    EXPECT_EQ(serials(d, "undostack"), (std::vector<long>{3, 2, 1}));

    // The text form: one command exactly.
    {
        // This command was never pushed, which is why its serial number is written as 0.
        undoable_command *one = command(rec, "typing", 7);
        dictionary *form = dictionary_new();
        undoable_command_appendtodictionary(one, form);
        EXPECT_EQ(ruvtest::json_text(form),
                  "{\n\t\"name\" : \"typing\",\n\t\"serialnumber\" : 0,\n"
                  "\t\"do_invocations\" : [ \t\t{\n\t\t\t\"message\" : \"set\",\n\t\t\t\"arguments\" : [ 7 "
                  "]\n\t\t}\n ],\n"
                  "\t\"undo_invocations\" : [ \t\t{\n\t\t\t\"message\" : \"set\",\n"
                  "\t\t\t\"arguments\" : [ -7 ]\n\t\t}\n ]\n}\n");
        object_free(form);
        object_free(one);
    }

    // Read back: both stacks, elements without "message" skipped, aimed at the owner.
    undomanager *back = undomanager_new(rec);
    // The bare 17 is not a command and is skipped, and so is the do invocation that has only
    // arguments. That leaves one undo step, "a", and one redo step, "b".
    dictionary *bad = patcher_test::parse(R"({"undo": {"savedserialnumber": 2, "undostack": [
        {"name": "a", "serialnumber": 2, "do_invocations": [{"arguments": [1]}, {"message": "set", "arguments": [2]}],
         "undo_invocations": [{"message": "set", "arguments": [0]}]}, 17],
        "redostack": [{"name": "b", "serialnumber": 3, "do_invocations": [{"message": "set"}]}]}})");
    ASSERT_EQ(undomanager_fromdictionary(back, bad), 0);
    EXPECT_STREQ(undomanager_topundoname(back), "a");
    EXPECT_STREQ(undomanager_topredoname(back), "b");
    EXPECT_EQ(undomanager_getsavedserialnumber(back), 2);
    g_heard.clear();
    // Undoing "a" sends "set 0"; the first redo repeats it with "set 2", its only usable do
    // invocation; the second redo does "b", whose "set" has no arguments.
    undomanager_undo(back);
    undomanager_redo(back);
    undomanager_redo(back);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"set 0", "set 2", "set"}));
    // The highest number read was 3, on the redo side, so the next one is 4. The undo stack now
    // holds a, b and c.
    undomanager_pushundoablecommand(back, command(rec, "c", 1));
    EXPECT_EQ(undomanager_topserialnumber(back), 4) << "new serial numbers stay above those read";
    dictionary *none = patcher_test::parse(R"({"other": 1})");
    EXPECT_EQ(undomanager_fromdictionary(back, none), -1);
    EXPECT_EQ(undomanager_undocount(back), 3) << "a dictionary without \"undo\" changes nothing";
    for (object *o :
         {reinterpret_cast<object *>(d), reinterpret_cast<object *>(bad), reinterpret_cast<object *>(none),
          reinterpret_cast<object *>(m), reinterpret_cast<object *>(back)})
        object_free(o);
}

// ---- the log file, through an owner that keeps one ----

// Keeps its log as "stack.log" in `path`; hears what read-back invocations send.
struct LogOwner {
    // First in the struct for the same reason as in Rec: owner pointers are cast to object
    // pointers.
    object ob;
    long saved;
    short path;
    // Counts the requests to remove the log, which lets a test check that one was made without
    // looking at the disk.
    long deletes;
};
ruvclass *g_logowner = nullptr;

// Answers the manager's question of where the log lives. The caller's name buffer must hold
// MAX_FILENAME_CHARS, the bound used for the write.
void logowner_path(LogOwner *x, short *path, char *name)
{
    *path = x->path;
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", "stack.log");
}

// The file itself stays on disk, so a log written by one manager can still be read by the next
// after the first is freed.
void logowner_delete(LogOwner *x)
{
    ++x->deletes;
}

void *logowner_saved(LogOwner *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->saved));
}

// Gives each test a scratch folder and an owner whose log lives there. Commands are pushed with
// rec as their target, while those read back from the log are aimed at the owner; both write to
// g_heard through rec_anything.
class LogTest : public UndoTest {
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        if (!g_logowner) {
            g_logowner = class_new("undotest_logowner", nullptr, nullptr, sizeof(LogOwner), nullptr, 0);
            class_addmethod(g_logowner, as_method(logowner_path), "getlogfilepath", atomtype_cant, 0);
            class_addmethod(g_logowner, as_method(logowner_delete), "deletelogfile", atomtype_cant, 0);
            class_addmethod(g_logowner, as_method(logowner_saved), "getsavedserialnumber", atomtype_cant, 0);
            // The owner logs with the same function as Rec, so replayed invocations can be
            // compared in the same list.
            class_addmethod(g_logowner, as_method(rec_anything), "anything", atomtype_gimme, 0);
            class_register(S("nobox"), g_logowner);
        }
        folder = ruvtest::scratch_folder("ruv-undolog");
        owner = static_cast<LogOwner *>(object_alloc(g_logowner));
        owner->saved = 0;
        owner->deletes = 0;
        // The manager and dictionary_read name a folder by its short id, while the file checks in
        // the tests use the full path, so both forms are kept.
        owner->path = ruvtest::folder_id(folder);
    }
    void TearDown() override
    {
        object_free(reinterpret_cast<object *>(owner));
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not break the teardown.
        std::filesystem::remove_all(folder, ec);
        UndoTest::TearDown();
    }
    object *owner_object() { return reinterpret_cast<object *>(owner); }

    // The serial numbers of one stack of the log file, top first.
    std::vector<long> logged(const char *stack)
    {
        std::vector<long> serials;
        dictionary *d = nullptr;
        // A log that cannot be read gives {-1}, which no serial number equals, so it cannot be
        // mistaken for a log with an empty stack.
        if (dictionary_read("stack.log", owner->path, &d) != 0) return {-1};
        object *u = nullptr;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getdictionary(d, S("undo"), &u) == 0 &&
            dictionary_getatoms(reinterpret_cast<dictionary *>(u), S(stack), &ac, &av) == 0)
            for (long i = 0; i < ac; ++i) {
                atom_long n = 0;
                dictionary_getlong(static_cast<dictionary *>(atom_getobj(av + i)), S("serialnumber"), &n);
                serials.push_back(static_cast<long>(n));
            }
        // Freed only after the numbers are copied out, since u and av were obtained from this
        // dictionary.
        object_free(d);
        return serials;
    }

    std::filesystem::path folder;
    LogOwner *owner = nullptr;
};

TEST_F(LogTest, TheLogFollowsTheStacksWhenTheOwnerKeepsOne)
{
    undomanager *m = undomanager_new(owner_object());
    undomanager_pushundoablecommand(m, command(rec, "edit", 1));
    undomanager_pushundoablecommand(m, command(rec, "edit", 2));
    // Writing the log is deferred, so the queue is run by hand before the file is read.
    sched_dequeue();
    EXPECT_EQ(logged("undostack"), (std::vector<long>{2, 1}));
    // Undone back to the saved state: nothing separates them, the log goes.
    undomanager_undo(m);
    undomanager_undo(m);
    sched_dequeue();
    // Two undos lead to one removal: the owner reports 0 as its save, and only with both commands
    // undone does the document match it.
    EXPECT_EQ(owner->deletes, 1);
    object_free(m);
}

// A log written with the document in one state, replayed onto the document as last
// saved: what was in effect when the log was written comes back, and no more.
TEST_F(LogTest, ReplayingTheLogBringsTheSavedDocumentToTheLoggedState)
{
    // One row is one history: where the save was, how many commands were undone after five pushes,
    // what the log should then hold, and what replaying it should send. The expected stacks are
    // listed top first, the replayed messages in the order they arrive.
    struct Case {
        const char *what;
        long saved;  // serial number of the save
        long undos;  // undone after the five pushes
        std::vector<long> undostack, redostack;
        std::vector<std::string> replayed;
        // The top serial number after the replay, equal to the one in effect when the log was
        // written: 5 pushes less 2 undos gives 3.
        long top;
    };
    // In the second row the saved file already contains 4 and 5, so the replay must take them out,
    // newest first: "set -5", "set -4". In the third row command 5 was undone before the log was
    // written, so neither stack of the log holds it and only "set 4" is sent.
    const Case cases[] = {
        {"edited past the save", 3, 0, {5, 4}, {}, {"set 4", "set 5"}, 5},
        {"undone below the save", 5, 2, {}, {4, 5}, {"set -5", "set -4"}, 3},
        {"edited past the save, the newest undone", 3, 1, {4}, {}, {"set 4"}, 4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Has to be in place before the queue is run, because the log depends on the number the
        // owner reports. All rows share one log file, so each must write its own before anything
        // is read.
        owner->saved = k.saved;
        undomanager *m = undomanager_new(owner_object());
        for (long n = 1; n <= 5; ++n) undomanager_pushundoablecommand(m, command(rec, "edit", n));
        for (long i = 0; i < k.undos; ++i) undomanager_undo(m);
        sched_dequeue();
        EXPECT_EQ(logged("undostack"), k.undostack);
        EXPECT_EQ(logged("redostack"), k.redostack);
        object_free(m);

        // Read back, the invocations go to the owner.
        g_heard.clear();
        // A fresh manager stands for the program after a restart: its stacks are empty, which the
        // load requires.
        undomanager *again = undomanager_new(owner_object());
        undomanager_loadfromlogfile(again);
        EXPECT_EQ(g_heard, k.replayed);
        EXPECT_EQ(undomanager_topserialnumber(again), k.top);
        // The flag covers only the load itself and is back to 0 once the replay has finished.
        EXPECT_EQ(undomanager_inside_loadfromlogfile(again), 0);
        // Stacks that are not empty are never replaced from the log.
        g_heard.clear();
        // The first load filled a stack, so this one must leave it alone and send nothing.
        undomanager_loadfromlogfile(again);
        EXPECT_TRUE(g_heard.empty());
        object_free(again);
    }
}

TEST_F(LogTest, ABrokenLogOrRecoverySwitchedOffRestoresNothing)
{
    {
        std::FILE *f = std::fopen((folder / "stack.log").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The text stops inside an open array, so it does not parse. The file is closed before the
        // manager reads it, which makes sure the text has reached the disk.
        std::fputs("{\"undo\": {\"undostack\": [", f);
        std::fclose(f);
    }
    undomanager *m = undomanager_new(owner_object());
    {
        ConsoleCapture console;
        undomanager_loadfromlogfile(m);
    }
    // The sum is 0 only when neither stack has anything to offer.
    EXPECT_EQ(undomanager_canundo(m) + undomanager_canredo(m), 0);
    EXPECT_TRUE(g_heard.empty());

    preferences_setsym(S("crashrecovery"), S("never"));
    // The broken file must go first, or the check below would find it and could not tell whether
    // the push had written a log.
    std::filesystem::remove(folder / "stack.log");
    undomanager_pushundoablecommand(m, command(rec, "edit", 1));
    sched_dequeue();
    EXPECT_FALSE(std::filesystem::exists(folder / "stack.log"));
    // The preference outlives this test, so it is put back by hand. The check above is an EXPECT,
    // which lets the test run on after a failure and still reach this line.
    preferences_setsym(S("crashrecovery"), S("always"));
    object_free(m);
}

// ---- transactions on a patcher's controller ----

double g_now = 1000;
// Time stands still until a test changes g_now, so whether two edits merge depends on the numbers
// in the test and not on how fast it runs.
double test_clock()
{
    return g_now;
}

// Adds a patcher, its controller and a recording view that hears the patcher's notices. The edits
// are aimed at rec, so undo and redo show up in g_heard without any boxes being needed.
class TransactionTest : public UndoTest {
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        // The call names no controller, so the clock holds beyond this patcher; TearDown takes it
        // away again with null.
        jpatchercontroller_setclock(test_clock);
        g_now = 1000;
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
        c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
        ASSERT_NE(c, nullptr);
        view = patcher_test::recordingview_new(1);
        jpatcher_linkview(p, view);
    }
    void TearDown() override
    {
        jpatchercontroller_setclock(nullptr);
        // p is null when a test has freed the patcher itself. That test must also have unlinked
        // the view, since both steps are skipped here.
        if (p) jpatcher_unlinkview(p, view);
        object_free(view);
        if (p) object_free(p);
        UndoTest::TearDown();
    }

    // One recorded edit: do "set value", undo "set -value".
    void edit(const char *name, long value)
    {
        jpatchercontroller_begintransaction(c, name);
        // The command has to be fetched after the begin, because a merge reopens the earlier
        // command instead of starting a new one.
        undoable_command *cmd = jpatchercontroller_currentcommand(c);
        undoable_command_add_do_invocation(cmd, inv(rec, "set", value), nullptr, nullptr);
        undoable_command_add_undo_invocation(cmd, inv(rec, "set", -value), nullptr, nullptr);
        jpatchercontroller_endtransaction(c);
    }

    // Keeps the notices whose `what` equals the argument, whichever kind they are, so the size of
    // the result tells how often something was announced.
    std::vector<std::string> notices(const char *what)
    {
        std::vector<std::string> found;
        for (const auto &n : patcher_test::recordingview_notices(view))
            if (n.what == what) found.push_back(n.kind + " " + n.what);
        return found;
    }

    // Counts pushed commands only; one that is still open in a transaction is not included.
    long undo_depth() { return undomanager_undocount(jpatchercontroller_getundomanager(c)); }

    jpatcher *p = nullptr;
    jpatchercontroller *c = nullptr;
    object *view = nullptr;
};

TEST_F(TransactionTest, NamedEditsMergeWithin200MillisecondsOfTheLastPush)
{
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 0);
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    edit("typing", 1);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    EXPECT_EQ(notices("dirty").size(), 1u);
    g_now += 150;
    edit("typing", 2);
    EXPECT_EQ(undo_depth(), 1) << "150 ms after the push: one step";
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 2) << "the merged command is numbered again";
    // The merged command was pushed at 1150, so the clock now reads 1350. The limit itself is
    // outside the window: 150 ms merges and 200 ms does not.
    g_now += 200;
    edit("typing", 3);
    EXPECT_EQ(undo_depth(), 2) << "200 ms after the push: a new step";
    g_now += 10;
    // Ten milliseconds is well inside the window, so only the missing name keeps these two apart.
    // The stack is then the merged step, "typing" 3, and the edits 4 and 5.
    edit(nullptr, 4);
    g_now += 10;
    edit(nullptr, 5);
    EXPECT_EQ(undo_depth(), 4) << "unnamed transactions never merge";

    g_heard.clear();
    // Three undos reach back to edit 3. The merged step remains, so the patcher is still dirty.
    jpatchercontroller_undo(c);
    jpatchercontroller_undo(c);
    jpatchercontroller_undo(c);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"set -5", "set -4", "set -3"}));
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    // Both recorded edits are undone in reverse, so "set -1" is the last message. The top serial
    // number drops to 0, where this patcher was last saved, and the dirty state clears.
    jpatchercontroller_undo(c);
    EXPECT_EQ(g_heard.back(), "set -1") << "the merged step undoes both edits";
    EXPECT_EQ(jpatcher_getdirty(p), 0) << "undone back to the saved state";
    EXPECT_EQ(object_attr_getlong(p, S("dirty")), 0);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getdirty(p), 0) << "nothing to undo: the state is only refreshed";
    jpatchercontroller_redo(c);
    EXPECT_EQ(object_attr_getlong(p, S("dirty")), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "typing");
}

std::string log_name(jpatchercontroller *c)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    jpatchercontroller_getlogfilepath(c, &path, name);
    // A zero path means the controller has no log; `name` is read only when the path is nonzero,
    // as it starts uninitialised.
    return path ? name : "";
}

std::filesystem::path logs_folder()
{
    char full[MAX_PATH_CHARS];
    // An empty file name yields the path of the folder itself.
    path_topathname(jpatchercontroller_geteditorlogspath(), "", full);
    return full;
}

TEST_F(TransactionTest, TheEditorLogIsMadeOnTheFirstUnsavedEditAndGoesWithTheLastOne)
{
    EXPECT_EQ(log_name(c), "");
    edit("typing", 1);
    // A full second is past the merging window, so the equally named edits stay two commands, and
    // the log is expected to hold two.
    g_now += 1000;
    edit("typing", 2);
    sched_dequeue();
    const std::string name = log_name(c);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(stack-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)"))) << name;
    // The full path is kept because log_name returns nothing once the log is gone, and the checks
    // still have to look for this file.
    const std::filesystem::path file = logs_folder() / name;
    ASSERT_TRUE(std::filesystem::exists(file));
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read(name.c_str(), jpatchercontroller_geteditorlogspath(), &d), 0);
    object *u = nullptr;
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("undo"), &u), 0);
    EXPECT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(u), S("undostack"), &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    object_free(d);

    // Undone back to the saved state, the log goes; edited again, a new one comes.
    jpatchercontroller_undo(c);
    jpatchercontroller_undo(c);
    sched_dequeue();
    EXPECT_EQ(log_name(c), "");
    EXPECT_FALSE(std::filesystem::exists(file));

    // Saving takes the edits into the document: the log goes too.
    edit("typing", 3);
    sched_dequeue();
    ASSERT_NE(log_name(c), "");
    const std::filesystem::path again = logs_folder() / log_name(c);
    const std::filesystem::path docs = ruvtest::scratch_folder("ruv-undolog-save");
    // Saving makes the present serial number the saved one. No command is undone, yet nothing
    // separates the document from its file any more.
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "saved.ruvpat", ruvtest::folder_id(docs), 0), 0);
    sched_dequeue();
    EXPECT_EQ(log_name(c), "");
    EXPECT_FALSE(std::filesystem::exists(again));

    // Freeing the patcher takes its log with it.
    edit("typing", 4);
    sched_dequeue();
    // Taken while the controller can still name its log; after the free there is nothing left to
    // ask.
    const std::filesystem::path last = logs_folder() / log_name(c);
    EXPECT_TRUE(std::filesystem::exists(last));
    jpatcher_unlinkview(p, view);
    object_free(p);
    // Tells TearDown that the patcher is gone, so it neither unlinks nor frees it again. The view
    // was unlinked above and is still freed there.
    p = nullptr;
    EXPECT_FALSE(std::filesystem::exists(last));
    std::error_code ec;
    std::filesystem::remove_all(docs, ec);
}

TEST_F(TransactionTest, LogsMadeInOneSecondGetNumberedNamesAndOnlyExistingOnesAreAdopted)
{
    auto *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    auto *qc = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(q)));
    std::string first, second;
    // Made twice across a change of second, the stamps differ: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        jpatchercontroller_createlogfile(c);
        jpatchercontroller_createlogfile(qc);
        first = log_name(c), second = log_name(qc);
        jpatchercontroller_createlogfile(c);
        EXPECT_EQ(log_name(c), first) << "a controller keeps the log it has";
        // Dropping the last four characters removes ".log", so "stack-X.log" is expected to be
        // followed by "stack-X[1].log". A match means both were made in the same second.
        if (first.substr(0, first.size() - 4) + "[1].log" == second) break;
        // Both logs are removed before another try, so a leftover file cannot influence the next
        // pair of names.
        jpatchercontroller_deletelogfile(c, 0);
        jpatchercontroller_deletelogfile(qc, 0);
    }
    // Repeated after the loop, because five tries can also run out without a match.
    EXPECT_EQ(first.substr(0, first.size() - 4) + "[1].log", second);
    // Freeing q removes the second log, which turns its name into one of a file that no longer
    // exists for the refusals below.
    object_free(q);
    EXPECT_FALSE(std::filesystem::exists(logs_folder() / second));

    auto *r = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    auto *rc = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(r)));
    // The three refusals are a file that is gone, a path that leads out of the logs folder
    // although it ends in a real log name, and an empty name. Each must leave rc without a log.
    for (const std::string &refused : {second, std::string("../") + first, std::string("")}) {
        jpatchercontroller_setlogfilename(rc, refused.c_str());
        EXPECT_EQ(log_name(rc), "") << refused;
    }
    // The first log still exists, because c made it and keeps it, so this name is accepted.
    jpatchercontroller_setlogfilename(rc, first.c_str());
    EXPECT_EQ(log_name(rc), first);
    jpatchercontroller_deletelogfile(rc, 0);
    EXPECT_FALSE(std::filesystem::exists(logs_folder() / first));
    object_free(r);
}

TEST_F(TransactionTest, AfterARestoreOnlyAPatcherWhoseEditsCameBackSaysSo)
{
    t_ruvworkspace *workspace = ruvworkspace_getglobal();
    ConsoleCapture cap;
    edit("typing", 1);
    // The patcher is already dirty here, so the silence comes from the missing restore alone.
    jpatchercontroller_notifyloadfinished(c);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << "no restore is running";
    // The flag belongs to the global workspace, so it is cleared again before the results are
    // checked.
    ruvworkspace_set_inside_restore(workspace, 1);
    jpatchercontroller_notifyloadfinished(c);
    // Clearing the attribute counts as a save, so the third call finds nothing unsaved and stays
    // silent.
    object_attr_setchar(reinterpret_cast<object *>(p), S("dirty"), 0);
    jpatchercontroller_notifyloadfinished(c);
    ruvworkspace_set_inside_restore(workspace, 0);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"Unsaved changes were restored! Revert or undo to rollback."})
        << "once for the edited patcher, and nothing once it is taken as saved";
}

TEST_F(TransactionTest, NestingEmptyTransactionsAndMergesThatGainNothing)
{
    jpatchercontroller_begintransaction(c, "outer");
    jpatchercontroller_begintransaction(c, "inner");
    // The first end only lowers the depth from 2 to 1. The next one closes the transaction, and
    // after that end and cancel both find nothing open and return -1.
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_TRUE(jpatchercontroller_insidetransaction(c)) << "begin, begin, end leaves it open";
    EXPECT_TRUE(jpatchercontroller_currenttransactionisempty(c));
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_EQ(jpatchercontroller_endtransaction(c), -1);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), -1);
    EXPECT_EQ(undo_depth(), 0) << "an empty transaction leaves no trace";
    // Only the outer begin is announced; the nested one is silent. With nothing recorded, neither
    // an end notice nor a dirty notice follows.
    EXPECT_EQ(notices("begintransaction").size(), 1u);
    EXPECT_TRUE(notices("endtransaction").empty());
    EXPECT_TRUE(notices("dirty").empty());

    edit("typing", 1);
    // The clock has not moved, so the different name is what keeps this from merging. Undoing it
    // puts "other" on the redo stack and leaves "typing" on top.
    edit("other", 2);
    jpatchercontroller_undo(c);
    const int64_t serial = jpatchercontroller_topserialnumber(c);
    // Reopened within 200 ms, nothing recorded: it goes back unchanged, redo kept.
    g_now += 50;
    // The last push was 50 ms ago and the name matches the top command, so that command is taken
    // off the stack and opened again instead of a new one.
    jpatchercontroller_begintransaction(c, "typing");
    EXPECT_EQ(undo_depth(), 0) << "the reopened command is off the stack while open";
    EXPECT_TRUE(jpatchercontroller_canredo(c)) << "the redo stack waits for the push";
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
    EXPECT_TRUE(jpatchercontroller_canredo(c));
    EXPECT_EQ(undo_depth(), 1);
    // Reopened and given an edit: pushed again, redo gone.
    edit("typing", 3);
    EXPECT_EQ(undo_depth(), 1);
    EXPECT_GT(jpatchercontroller_topserialnumber(c), serial);
    EXPECT_FALSE(jpatchercontroller_canredo(c));
}

TEST_F(TransactionTest, CancellingWithUndoRevertsTheRecordedEditsAndLeavesTheStacks)
{
    edit("first", 1);
    const int64_t serial = jpatchercontroller_topserialnumber(c);
    g_heard.clear();
    // The clock has not moved since "first" was pushed, so the different name is needed to open a
    // new command rather than reopen that one.
    jpatchercontroller_begintransaction(c, "second");
    undoable_command *cmd = jpatchercontroller_currentcommand(c);
    for (long v : {7, 8}) {
        undoable_command_add_do_invocation(cmd, inv(rec, "set", v), nullptr, nullptr);
        undoable_command_add_undo_invocation(cmd, inv(rec, "set", -v), nullptr, nullptr);
    }
    jpatchercontroller_begintransaction(c, nullptr);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0) << "at depth 2 only the depth shrinks";
    EXPECT_TRUE(g_heard.empty());
    // At depth 1 the cancel is real: the undo invocations run in reverse, -8 before -7, and the
    // command is thrown away without a push. The stack and its top serial number stay as "first"
    // left them.
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"set -8", "set -7"}));
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    EXPECT_EQ(undo_depth(), 1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "first");
}

// Edits made while a command is undone record nothing of their own; outside, a
// wrapped transaction that failed is dropped.
TEST_F(TransactionTest, WrappedTransactionsStayOutOfUndoAndRedo)
{
    EXPECT_EQ(jpatchercontroller_wrapper_begin(c, S("mapping_create")), 0);
    EXPECT_TRUE(jpatchercontroller_insidetransaction(c));
    EXPECT_STREQ(undoable_command_getname(jpatchercontroller_currentcommand(c)), "mapping_create")
        << "without a translation the key is the name";
    undoable_command_add_do_invocation(jpatchercontroller_currentcommand(c), inv(rec, "set", 1), nullptr,
                                       nullptr);
    // The nonzero argument marks the wrapped work as failed, so the command is dropped although it
    // holds an invocation.
    EXPECT_EQ(jpatchercontroller_wrapper_end(c, 1), 0);
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    EXPECT_EQ(undo_depth(), 0) << "discarded";

    undomanager *m = jpatchercontroller_getundomanager(c);
    // The flag is set by hand to stand for an undo in progress. Begin still returns 0, so callers
    // can carry on as usual, but no transaction is opened.
    undomanager_setinsideundo(m, 1);
    EXPECT_EQ(jpatchercontroller_wrapper_begin(c, S("mapping_create")), 0);
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c)) << "inside undo nothing opens";
    undomanager_setinsideundo(m, 0);
    // With no transaction open there is nothing to rename, hence -1.
    EXPECT_EQ(jpatchercontroller_renametransaction_localized(c, S("x")), -1);
}

TEST_F(TransactionTest, ADocumentsUndoEntryRestoresBothStacksAimedAtItsController)
{
    // The first element of each array is the top of its stack, so "b" is next to undo and "c" next
    // to redo. Commands "a" and "c" have no invocations and are still restored as steps.
    dictionary *d = patcher_test::parse(R"({"patcher": {"boxes": [], "undo": {"savedserialnumber": 1,
        "undostack": [{"name": "b", "serialnumber": 2, "do_invocations": [{"message": "redone"}],
                       "undo_invocations": [{"message": "undone"}]},
                      {"name": "a", "serialnumber": 1}],
        "redostack": [{"name": "c", "serialnumber": 3}]}}})");
    ASSERT_NE(d, nullptr);
    atom a;
    atom_setobj(&a, d);
    auto *doc = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The parsed dictionary is freed before any check, so what is tested below is what the patcher
    // keeps for itself.
    object_free(d);
    ASSERT_NE(doc, nullptr);
    auto *dc =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(doc)));
    EXPECT_STREQ(jpatchercontroller_topundoname(dc), "b");
    EXPECT_STREQ(jpatchercontroller_topredoname(dc), "c");
    EXPECT_EQ(undomanager_undocount(jpatchercontroller_getundomanager(dc)), 2);
    EXPECT_EQ(jpatchercontroller_topserialnumber(dc), 2);
    // The top serial number is 2 and the patcher counts as saved at 0, so the "savedserialnumber"
    // of 1 in the text does not make it unmodified.
    EXPECT_EQ(jpatcher_getdirty(doc), 1) << "the saved serial of a fresh patcher is 0";
    object_free(doc);
}

}  // namespace
