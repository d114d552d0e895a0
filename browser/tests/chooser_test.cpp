// The chooser box through its inlet and outlets: the editing messages and the `items`
// attribute, the choices it sends with and without a prefix folder, the outlet
// texts, sorts made at once by several choosers, the folder scan over a scratch folder
// (depth, types, filters, links out of the folder), the fill from fixture rows of the
// file index, and the preview through a recording "sfplay~" player.
#include "browser/views/chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/db_rows.h"
#include "browser/tests/support/recording_player.h"
#include "browser/tests/support/user_collection.h"
#include "browser/views/chooser_internal.h"
#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collection.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The tests compare symbols by pointer, as in the drag roles and the attribute names of the scan,
// so equal text has to give the same symbol.
symbol *S(const char *s)
{
    return gensym(s);
}

// Makes a plain function usable as a class method. The signature is lost in the cast, so the
// argument types given to class_addmethod must match the function.
template <typename F>
method M(F fn)
{
    // The step through void (*)(void) goes by way of a generic function pointer, which keeps
    // compilers from warning about a cast between unrelated signatures.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// One log is shared by all recorders of all choosers, so its order is the order of sending across
// outlets. Tests clear it after their setup messages, and SetUp clears what an earlier test left.
Lines g_log;

// Numbers lose their type here: a float 2.5 prints as "2.5", but a float 2.0 prints as "2", just
// like the integer. Atoms of a type not listed print as "?".
std::string atom_text(const atom &a)
{
    switch (a.type) {
        case atomtype_long:
            return std::to_string(a.value.v_long);
        case atomtype_float: {
            char b[32];
            std::snprintf(b, sizeof b, "%g", a.value.v_float);
            return b;
        }
        case atomtype_sym:
            return a.value.v_sym->name;
        case atomtype_comma:
            return ",";
        default:
            return "?";
    }
}

std::string atoms_text(long argc, const atom *argv)
{
    std::string s;
    // A space goes before each atom but the first, so the atoms a, comma and b read "a , b". The
    // expected item texts are written in that form.
    for (long i = 0; i < argc; ++i) s += (i ? " " : "") + atom_text(argv[i]);
    return s;
}

// ---- the recorder on each outlet --------------------------------------------------------

struct Recorder {
    // The object header has to stay the first member, because a Recorder is allocated and wired to
    // an outlet through object pointers.
    object ob;
    long outlet;
};

// Integers get no brackets: index 2 from outlet 0 is logged as "o0 2", while a symbol message
// always shows its selector in brackets.
void rec_int(Recorder *r, atom_long n)
{
    g_log.push_back("o" + std::to_string(r->outlet) + " " + std::to_string(n));
}

// The selector in brackets: an item text of several words is one selector.
void rec_anything(Recorder *r, symbol *s, long argc, atom *argv)
{
    // Outlet 1 sending the selector "foo bar" gives "o1 [foo bar]", and outlet 5 sending count
    // with the argument 2 gives "o5 [count] 2". Without brackets, "foo bar" could not be told from
    // foo with the argument bar.
    std::string line = "o" + std::to_string(r->outlet) + " [" + s->name + "]";
    if (argc) line += " " + atoms_text(argc, argv);
    g_log.push_back(line);
}

ruvclass *recorder_class()
{
    // The static initialiser runs once in the process, so the class is registered a single time
    // however many recorders and tests use it.
    static ruvclass *c = [] {
        ruvclass *r = class_new("choosertest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(r, M(rec_int), "int", atomtype_long, 0);
        class_addmethod(r, M(rec_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), r);
        return r;
    }();
    return c;
}

// ---- the fixture --------------------------------------------------------------------------

class Chooser : public testing::Test {
protected:
    void SetUp() override
    {
        // The patcher and internal classes have to exist before the jpatcher below can be created
        // by name.
        jpatcher_api_init();
        internals_initclass();
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        g_log.clear();
        ruvtest::player_log().clear();
    }
    void TearDown() override
    {
        // The patcher goes first, together with the chooser boxes made in it. Their outlets point
        // at the recorders, so the recorders have to outlive them.
        if (patcher_) object_free(patcher_);
        for (Recorder *r : recorders_) object_free(r);
        // With an error code, remove_all does not throw for a filesystem error, so one folder that
        // cannot be removed does not stop the others.
        std::error_code ec;
        for (const fs::path &p : folders_) fs::remove_all(p, ec);
    }

    // A chooser box with a recorder on each of its six outlets.
    object *make(const char *attrs = "")
    {
        // The attribute text is appended to the box description, so a test can set attributes at
        // creation, for example "@autopopulate 1".
        object *box = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                        "@ruvclass chooser @patching_rect 10 10 120 200 %s", attrs);
        EXPECT_NE(box, nullptr);
        if (!box) return nullptr;
        // Tests get the chooser object, not its box. Those that connect cords need the box and
        // look it up in the patcher.
        object *x = jbox_get_object(box);
        for (long i = 0; i < outlet_count(x); ++i) {
            auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
            // The recorder keeps its outlet number because its methods get only the message, and
            // every log line starts with that number.
            r->outlet = i;
            outlet_add(outlet_nth(x, i), r);
            recorders_.push_back(r);
        }
        return x;
    }

    // A message as a patcher would send it: the text read into atoms.
    static void send(object *x, const std::string &text)
    {
        long argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, text.c_str());
        // A failed assertion leaves only this function: the test that called send goes on, though
        // it is marked as failed.
        ASSERT_GT(argc, 0) << text;
        // The first atom decides the message. "b c" is sent as selector b with the argument c,
        // "2.9" as a float. A leading number is sent alone, and atoms after it are dropped.
        if (atom_gettype(argv) == atomtype_sym)
            typedmess(x, atom_getsym(argv), argc - 1, argv + 1);
        else if (atom_gettype(argv) == atomtype_long)
            typedmess(x, S("int"), 1, argv);
        else
            typedmess(x, S("float"), 1, argv);
        sysmem_freeptr(argv);
    }

    static std::string items(object *x) { return attr_text(x, "items"); }

    static std::string attr_text(object *x, const char *name)
    {
        long argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(x, S(name), &argc, &argv);
        std::string text = atoms_text(argc, argv);
        // The pointer starts as null and stays null if the getter hands out no atoms, so it is
        // freed only when set. The atoms belong to the caller.
        if (argv) sysmem_freeptr(argv);
        return text;
    }

    static void set_attr(object *x, const char *name, const std::string &text)
    {
        long argc = 0;
        atom *argv = nullptr;
        // Empty text sets the attribute with no atoms at all, which is how the tests clear a
        // prefix, a type list or a filter.
        if (!text.empty()) atom_setparse(&argc, &argv, text.c_str());
        object_attr_setvalueof(x, S(name), argc, argv);
        if (argv) sysmem_freeptr(argv);
    }

    static std::string assist(object *x, long kind, long index)
    {
        // The preset text shows whether the method wrote anything: for an outlet that does not
        // exist the caller reads back "untouched".
        char text[512] = "untouched";
        object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(kind),
                      reinterpret_cast<void *>(index), text);
        return text;
    }

    // Every folder made here is remembered, and TearDown removes it with its contents. Files
    // written elsewhere have to be removed by the test itself.
    fs::path folder(const std::string &stem)
    {
        folders_.push_back(ruvtest::scratch_folder(stem));
        return folders_.back();
    }

    jpatcher *patcher_ = nullptr;
    std::vector<Recorder *> recorders_;
    std::vector<fs::path> folders_;
};

// One row of the message table. The log is cleared between setup and messages, so out holds only
// what the second list causes, while items is the state after both.
struct MessageCase {
    const char *label;
    Lines setup;     // messages before the log starts
    Lines messages;  // messages whose output is logged
    Lines out;       // what the outlets send, in order
    const char *items;
};

TEST_F(Chooser, MessagesEditTheListAndSendTheChoice)
{
    // In the delete row, the indices 0, 0 and 1 refer to a, b, c as it was before the message, so
    // a and b go and c stays. Applied one after another they would have emptied the list. In the
    // insert row, -3 becomes the front and 99 the end, and "insert 2" without atoms adds nothing,
    // unlike "append" without atoms. Wherever a choice is sent, the item leaves outlet 1 before
    // the index leaves outlet 0.
    const MessageCase cases[] = {
        {"an item of two words is one selector",
         {"append foo bar"},
         {"int 0"},
         {"o1 [foo bar]", "o0 0"},
         "foo bar"},
        {"an append without atoms adds an empty item",
         {"append", "append x"},
         {"int 0"},
         {"o1 []", "o0 0"},
         ", x"},
        {"a float is truncated",
         {"append a", "append b", "append c"},
         {"2.9"},
         {"o1 [c]", "o0 2"},
         "a , b , c"},
        {"indices out of range send nothing", {"append a"}, {"int -1", "int 1", "set 5"}, {}, "a"},
        {"next and prev do not wrap",
         {"append a", "append b"},
         {"next", "next", "prev", "prev"},
         {"o1 [b]", "o0 1", "o1 [a]", "o0 0"},
         "a , b"},
        {"set selects without output; bang sends the current item",
         {"append a", "append b"},
         {"set 1", "setprev", "setnext", "bang"},
         {"o1 [b]", "o0 1"},
         "a , b"},
        {"bang past the end sends nothing", {}, {"bang"}, {}, "<empty>"},
        {"a message names the item it equals",
         {"append a", "append b c"},
         {"b c", "B c"},
         {"o1 [b c]", "o0 1"},
         "a , b c"},
        {"insert clamps its index",
         {"append m"},
         {"insert -3 first", "insert 99 last", "insert 1 mid", "insert 2"},
         {},
         "first , mid , m , last"},
        {"delete takes each index of the old list once",
         {"append a", "append b", "append c"},
         {"delete 0 0 1", "delete 5"},
         {},
         "c"},
        {"sort up ignores case", {"append b", "append A", "append c"}, {"sort 1"}, {}, "A , b , c"},
        {"sort 0 is descending", {"append b", "append A", "append c"}, {"sort 0"}, {}, "c , b , A"},
        {"a negative sort is descending", {"append b", "append A", "append c"}, {"sort -4"}, {}, "c , b , A"},
        {"count goes out of the dump outlet",
         {"append a", "append b"},
         {"count", "clear", "count"},
         {"o5 [count] 2", "o5 [count] 0"},
         "<empty>"},
    };
    for (const MessageCase &c : cases) {
        // Each case gets a new chooser, so neither the list nor the current index carries over
        // from the case before.
        object *x = make();
        ASSERT_NE(x, nullptr);
        for (const std::string &m : c.setup) send(x, m);
        g_log.clear();
        for (const std::string &m : c.messages) send(x, m);
        EXPECT_EQ(g_log, c.out) << c.label;
        EXPECT_EQ(items(x), c.items) << c.label;
    }
}

TEST_F(Chooser, ItemsAttributeSplitsAtCommas)
{
    // A comma separates items, and an empty item counts only when something follows it: ", x" is
    // two items, while the last comma of "1 2.5 , z ," adds none. An empty list reads back as the
    // single word "<empty>", which also sets an empty list.
    const struct {
        const char *set, *get;
        long count;
    } cases[] = {
        {"a b , c", "a b , c", 2}, {"<empty>", "<empty>", 0},       {"", "<empty>", 0},
        {", x", ", x", 2},         {"1 2.5 , z ,", "1 2.5 , z", 2},
    };
    for (const auto &c : cases) {
        object *x = make();
        set_attr(x, "items", c.set);
        g_log.clear();
        // The count is checked apart from the text, because joined text alone does not tell how
        // many items the list holds.
        send(x, "count");
        EXPECT_EQ(g_log, Lines{"o5 [count] " + std::to_string(c.count)}) << c.set;
        EXPECT_EQ(items(x), c.get) << c.set;
    }
}

TEST_F(Chooser, ALongItemIsCutOnlyWhereABufferEnds)
{
    object *x = make();
    // The item is 5004 characters long, far more than the cell buffer used below, so the cut text
    // and the stored text can be told apart.
    const std::string word(5000, 'w');
    send(x, "append " + word + " end");
    char cell[64];
    std::memset(cell, 'z', sizeof cell);
    // Rows are counted from 1 here, so row 1 is the item with index 0. The size 16 includes the
    // terminator: 15 characters are copied, and the byte at index 16, the first beyond the stated
    // size, must keep its filler.
    object_method(x, S("getcelltext"), S("list"), reinterpret_cast<void *>(1), cell,
                  reinterpret_cast<void *>(16));
    EXPECT_EQ(std::string(cell), std::string(15, 'w'));
    EXPECT_EQ(cell[16], 'z');
    // No such row: the empty text.
    object_method(x, S("getcelltext"), S("list"), reinterpret_cast<void *>(2), cell,
                  reinterpret_cast<void *>(16));
    EXPECT_STREQ(cell, "");
    g_log.clear();
    // The whole text has to match for the item to be sent, so this shows that the list kept all
    // 5004 characters and that only the cell text was cut.
    send(x, word + " end");
    EXPECT_EQ(g_log, (Lines{"o1 [" + word + " end]", "o0 0"}));
}

TEST_F(Chooser, SettersKeepTheirRanges)
{
    // Two kinds of range appear. A headerheight of 150 falls back to 0 instead of to a largest
    // value, while prefix_mode is clamped at both ends, -5 to 0 and 9 to 2. The switches turn
    // nonzero values such as 5, 3 and 2 into 1.
    const struct {
        const char *name, *set, *get;
    } cases[] = {
        {"headerheight", "20", "20"}, {"headerheight", "150", "0"},
        {"headerheight", "-1", "0"},  {"depth", "3", "3"},
        {"depth", "-2", "0"},         {"prefix_mode", "-5", "0"},
        {"prefix_mode", "9", "2"},    {"enabledrag", "5", "1"},
        {"enabledrag", "0", "0"},     {"headerlabel", "Names", "Names"},
        {"autopopulate", "3", "1"},   {"showdotfiles", "2", "1"},
    };
    for (const auto &c : cases) {
        // A new chooser for each row keeps a value from the row before from passing as the result
        // of this one.
        object *x = make();
        set_attr(x, c.name, c.set);
        EXPECT_EQ(attr_text(x, c.name), c.get) << c.name << " " << c.set;
    }
}

TEST_F(Chooser, ValueOfIsTheCurrentIndex)
{
    object *x = make();
    set_attr(x, "items", "a , b , c");
    atom a;
    atom_setlong(&a, 2);
    // The first argument is the number of atoms. Setting the value acts like an int message: it
    // selects the item and sends it. The log needs no clearing first, because setting the items
    // sends nothing.
    object_method(x, S("setvalueof"), reinterpret_cast<void *>(1), &a);
    EXPECT_EQ(g_log, (Lines{"o1 [c]", "o0 2"}));
    long argc = 0;
    atom *argv = nullptr;
    object_method(x, S("getvalueof"), &argc, &argv);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getlong(argv), 2);
    // The atoms from getvalueof belong to the caller.
    sysmem_freeptr(argv);
}

// A patcher from its document text.
jpatcher *patcher_from(const std::string &json)
{
    // The dictionary is freed as soon as the patcher is built, so the patcher may not rely on it
    // afterwards. Text that gives no dictionary makes the result null.
    dictionary *d = ruvtest::dictionary_from_json(json.c_str());
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

std::string saved(jpatcher *p)
{
    char **h = nullptr;
    if (jpatcher_savetohandle(p, &h) != 0 || !h) return {};
    // The handle's size counts the closing zero byte, which the string must not contain, hence the
    // minus one. A failed save gives an empty string.
    std::string text(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
    sysmem_freehandle(h);
    return text;
}

TEST_F(Chooser, ItemsAndSourcesComeBackFromTheSavedDocument)
{
    // The document stores items as a flat array with "," as its own element, so a, b, comma, c is
    // the two items "a b" and "c". The code "txt " ends in a space that has to survive the round
    // trip.
    jpatcher *first = patcher_from(R"({"patcher": {"boxes": [{"box": {"id": "c", "ruvclass": "chooser",
        "patching_rect": [0, 0, 100, 100], "items": ["a", "b", ",", "c"], "prefix_mode": 2,
        "types": ["TEXT", "txt "], "filtertext": "zz", "headerlabel": "Files"}}]}})");
    ASSERT_NE(first, nullptr);
    const std::string text = saved(first);
    // The first patcher is gone before the second is read, so whatever the second chooser shows
    // came through the saved text.
    object_free(first);
    jpatcher *second = patcher_from(text);
    ASSERT_NE(second, nullptr) << text;
    object *x = jbox_get_object(jpatcher_getboxfromid(second, S("c")));
    ASSERT_NE(x, nullptr) << text;
    EXPECT_EQ(items(x), "a b , c") << text;
    EXPECT_EQ(attr_text(x, "types"), "TEXT txt ") << text;
    EXPECT_EQ(attr_text(x, "filtertext"), "zz") << text;
    EXPECT_EQ(attr_text(x, "headerlabel"), "Files") << text;
    EXPECT_EQ(object_attr_getlong(x, S("prefix_mode")), 2) << text;
    object_free(second);
}

TEST_F(Chooser, OutletTextsFollowMultipleSelection)
{
    object *x = make();
    const Lines single = {"Index (Message or Single-Click)",
                          "Item (Message or Single-Click)",
                          "Index (Double-Click)",
                          "Item (Double-Click)",
                          "Preview Control",
                          "Dump Outlet"};
    const Lines multiple = {"selectedindices Message (Message or Single-Click)",
                            "selecteditems Message (Message or Single-Click)",
                            "selectedindices Message (Double-Click)",
                            "selecteditems Message (Double-Click)",
                            "Preview Control",
                            "Dump Outlet"};
    // Both settings run on the same chooser, which shows that the texts follow the attribute as it
    // changes and are not fixed at creation.
    for (const bool multi : {false, true}) {
        object_attr_setlong(x, S("multiselect"), multi);
        const Lines &want = multi ? multiple : single;
        for (long i = 0; i < 6; ++i) EXPECT_EQ(assist(x, ASSIST_OUTLET, i), want[static_cast<size_t>(i)]);
        EXPECT_EQ(assist(x, ASSIST_OUTLET, 6), "untouched");
        EXPECT_EQ(assist(x, ASSIST_INLET, 0), "Messages");
    }
}

// Each chooser sorts in its own direction, also while another sorts the other way.
TEST_F(Chooser, SortsAtOnceKeepTheirOwnDirections)
{
    object *up = make();
    object *down = make();
    std::string all;
    for (int i = 0; i < 4000; ++i) {
        char name[16];
        // 7919 and 4000 have no common factor, so each number from 0 to 3999 comes up exactly once
        // in scattered order: i = 1 gives 3919 and i = 2 gives 3838. Five digits with leading
        // zeros make text order equal number order.
        std::snprintf(name, sizeof name, "n%05d", (i * 7919) % 4000);
        all += std::string(i ? " , " : "") + name;
    }
    set_attr(up, "items", all);
    set_attr(down, "items", all);
    auto sorted = [](object *x, bool ascending) {
        long argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(x, S("items"), &argc, &argv);
        bool ok = true;
        std::string last;
        for (long i = 0; i < argc; ++i) {
            // The separators between items are skipped, whether they come as comma atoms or as
            // symbols that start with a comma.
            if (atom_gettype(argv + i) != atomtype_sym || *atom_getsym(argv + i)->name == ',') continue;
            const std::string now = atom_getsym(argv + i)->name;
            // Only a step in the wrong direction fails, so equal neighbours would pass in either
            // order.
            if (!last.empty() && (ascending ? now < last : now > last)) ok = false;
            last = now;
        }
        sysmem_freeptr(argv);
        return ok;
    };
    bool up_ok = true, down_ok = true;
    // A clash between two sorts depends on timing, so it gets eight chances. The loop ends at the
    // first wrong order, which keeps a later round from sorting the evidence away.
    for (int round = 0; round < 8 && up_ok && down_ok; ++round) {
        std::thread a([&] { send(up, "sort 1"); });
        std::thread b([&] { send(down, "sort -1"); });
        // Both threads must be done before the lists are read. While they run, each one touches
        // only its own chooser.
        a.join();
        b.join();
        up_ok = sorted(up, true);
        down_ok = sorted(down, false);
    }
    EXPECT_TRUE(up_ok);
    EXPECT_TRUE(down_ok);
}

// ---- the prefix folder -----------------------------------------------------------------------

TEST_F(Chooser, PrefixModesNameTheChoice)
{
    const fs::path dir = folder("chooser-prefix");
    ruvtest::write_file(dir / "one.txt", "1");
    // The prefix is set without a closing slash but reads back with one.
    const std::string base = dir.string() + "/";
    // The mode decides how folder and name are divided. Mode 0 sends the full path as one
    // selector, mode 1 the folder without its closing slash as selector and the name as argument,
    // and mode 2 the name alone.
    const struct {
        long mode;
        std::string out;
    } cases[] = {
        {0, "o1 [" + base + "one.txt]"},
        {1, "o1 [" + dir.string() + "] one.txt"},
        {2, "o1 [one.txt]"},
    };
    for (const auto &c : cases) {
        object *x = make();
        set_attr(x, "prefix", dir.string());
        EXPECT_EQ(attr_text(x, "prefix"), base);
        object_attr_setlong(x, S("prefix_mode"), c.mode);
        send(x, "append one.txt");
        g_log.clear();
        send(x, "int 0");
        EXPECT_EQ(g_log, (Lines{c.out, "o0 0"})) << c.mode;
    }
}

TEST_F(Chooser, DraggedRowsNameTheirFiles)
{
    const fs::path dir = folder("chooser-drag");
    object *x = make();
    set_attr(x, "items", "song.aiff , notes.zzzq");
    const struct {
        long row;
        const char *role, *name;
    } plain[] = {{1, "audiofile", "song.aiff"}, {2, "file", "notes.zzzq"}};
    // Rows are counted from 1, so row 1 is song.aiff. An ending that is not known as audio, such
    // as .zzzq, gives the general role "file".
    for (const auto &c : plain) {
        auto *drag =
            static_cast<object *>(object_method(x, S("getrowobject"), reinterpret_cast<void *>(c.row)));
        ASSERT_NE(drag, nullptr) << c.row;
        EXPECT_EQ(object_attr_getsym(drag, S("dragrole")), S(c.role)) << c.row;
        EXPECT_EQ(static_cast<symbol *>(object_method(drag, S("getname"))), S(c.name)) << c.row;
        // Inside a prefix folder a drag names the full path, whatever the output mode.
        set_attr(x, "prefix", dir.string());
        // The prefix is set after the drag object was made, and its name still changes. The name
        // is therefore worked out from the chooser at each call, not stored when the drag begins.
        object_attr_setlong(x, S("prefix_mode"), 2);
        EXPECT_EQ(static_cast<symbol *>(object_method(drag, S("getname"))),
                  S((dir.string() + "/" + c.name).c_str()));
        // The prefix is cleared again because the next row first expects its bare name.
        set_attr(x, "prefix", "");
        object_free(drag);
    }
    // Two items make rows 1 and 2, so row 3 has no drag object and the result is null.
    EXPECT_EQ(object_method(x, S("getrowobject"), reinterpret_cast<void *>(3)), nullptr);
    // A row emptied after the drag began names nothing.
    auto *late = static_cast<object *>(object_method(x, S("getrowobject"), reinterpret_cast<void *>(2)));
    send(x, "clear");
    EXPECT_EQ(static_cast<symbol *>(object_method(late, S("getname"))), S(""));
    object_free(late);
}

TEST_F(Chooser, PrefixModeOneAndMultipleSelectionExcludeEachOther)
{
    object *x = make();
    // The capture has to be in place before the first attribute is set, since both console texts
    // are compared at the end.
    ConsoleCapture console;
    object_attr_setlong(x, S("prefix_mode"), 1);
    // Whichever setting comes second decides: turning on multiple selection resets mode 1 to 0,
    // and asking for mode 1 afterwards is refused. Mode 7 is clamped to 2, which is allowed and
    // prints nothing, so exactly two texts are expected.
    object_attr_setlong(x, S("multiselect"), 1);
    EXPECT_EQ(object_attr_getlong(x, S("prefix_mode")), 0);
    object_attr_setlong(x, S("prefix_mode"), 1);
    EXPECT_EQ(object_attr_getlong(x, S("prefix_mode")), 0);
    object_attr_setlong(x, S("prefix_mode"), 7);
    EXPECT_EQ(object_attr_getlong(x, S("prefix_mode")), 2);
    EXPECT_EQ(console.texts(), (Lines{"multiple selection disables prefix mode 1",
                                      "cannot use prefix mode 1 with multiple selection"}));
}

// ---- the folder scan ---------------------------------------------------------------------------

struct ScanCase {
    const char *label;
    const char *attrs;  // set in order after the prefix
    Lines items;
};

TEST_F(Chooser, FolderScanListsWhatTheFiltersLet)
{
    const fs::path dir = folder("chooser-scan");
    const fs::path outside = folder("chooser-outside");
    ruvtest::write_file(dir / "alpha.txt", "a");
    ruvtest::write_file(dir / "beta.json", "{}");
    ruvtest::write_file(dir / "sub" / "gamma.txt", "g");
    ruvtest::write_file(dir / "sub" / "deeper" / "delta.txt", "d");
    ruvtest::write_file(outside / "secret.txt", "s");
    // The two links look alike but differ in target. "out" leads outside the prefix folder, so it
    // is listed but never entered, and secret.txt must not appear. "inner" leads to a folder
    // inside, so from depth 1 on its delta.txt is listed as "inner/delta.txt".
    fs::create_directory_symlink(outside, dir / "out");
    fs::create_directory_symlink(dir / "sub" / "deeper", dir / "inner");
    const std::string sep = "/";
    // Depth counts the levels of subfolders entered: at 1, "sub/deeper" is listed as an entry but
    // not opened, and at 2 its delta.txt appears as well. With types or a filter set, folders have
    // to pass too, which is why "sub" is missing from those rows.
    const ScanCase cases[] = {
        {"depth 0 lists the folder itself", "", {"alpha.txt", "beta.json", "inner", "out", "sub"}},
        {"depth 1 lists a subfolder by its relative path, never out of the folder",
         "depth 1",
         {"alpha.txt", "beta.json", "inner", "inner/delta.txt", "out", "sub", "sub/deeper", "sub/gamma.txt"}},
        {"depth 2 stops there",
         "depth 2",
         {"alpha.txt", "beta.json", "inner", "inner/delta.txt", "out", "sub", "sub/deeper",
          "sub/deeper/delta.txt", "sub/gamma.txt"}},
        {"a negative depth is ignored", "depth -1", {"alpha.txt", "beta.json", "inner", "out", "sub"}},
        {"types keep the codes listed", "types TEXT", {"alpha.txt"}},
        {"a filter of one character compares the first", "filtertext b", {"beta.json"}},
        {"a longer filter matches anywhere and replaces the types",
         "types JSON filtertext ta",
         {"beta.json"}},
    };
    for (const ScanCase &c : cases) {
        // Filling is switched on before the prefix is set, so the prefix and each attribute after
        // it can refill the list at once.
        object *x = make("@autopopulate 1");
        set_attr(x, "prefix", dir.string());
        long argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, c.attrs);
        g_log.clear();
        // Splits the text into an attribute name and its values, which run up to the next known
        // name. In "types JSON filtertext ta" the first pass finds n = 2, sets types with one atom
        // and moves i from 0 to 2, where filtertext starts.
        for (long i = 0; i + 1 < argc; i += 2) {
            long n = 1;
            while (i + n < argc && !(atom_gettype(argv + i + n) == atomtype_sym &&
                                     (atom_getsym(argv + i + n) == S("types") ||
                                      atom_getsym(argv + i + n) == S("filtertext") ||
                                      atom_getsym(argv + i + n) == S("depth"))))
                ++n;
            object_attr_setvalueof(x, atom_getsym(argv + i), n - 1, argv + i + 1);
            // The loop adds 2 by itself, so this adds the rest of n: three atoms, a name and two
            // values, move i on by 3 in all.
            i += n - 2;
        }
        if (argv) sysmem_freeptr(argv);
        std::string want;
        for (const std::string &item : c.items) want += (want.empty() ? "" : " , ") + item;
        EXPECT_EQ(items(x), want) << c.label;
        // The rows without attributes and with depth -1 are checked by their items alone. In the
        // others the last message counts, because a row that sets two attributes may fill the list
        // twice.
        if (*c.attrs && std::string(c.attrs) != "depth -1") {
            ASSERT_FALSE(g_log.empty()) << c.label;
            EXPECT_EQ(g_log.back(), "o5 [populate] " + std::to_string(c.items.size())) << c.label;
        }
    }
}

TEST_F(Chooser, TypesKeepTheFirst64Codes)
{
    object *x = make();
    std::string many = "TEXT txt";
    // Together with the first two this gives 72 codes, 8 more than are kept. Index 2 is t0, so the
    // last one kept, at index 63, is t61. Codes shorter than four characters come back padded with
    // spaces.
    for (int i = 0; i < 70; ++i) many += " t" + std::to_string(i % 100);
    set_attr(x, "types", many);
    long argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, S("types"), &argc, &argv);
    ASSERT_EQ(argc, 64);
    EXPECT_STREQ(atom_getsym(argv)->name, "TEXT");
    EXPECT_STREQ(atom_getsym(argv + 1)->name, "txt ");
    EXPECT_STREQ(atom_getsym(argv + 63)->name, "t61 ");
    sysmem_freeptr(argv);
}

TEST_F(Chooser, WithoutAutopopulateSourcesChangeNoItems)
{
    const fs::path dir = folder("chooser-manual");
    ruvtest::write_file(dir / "a.txt", "a");
    object *x = make();
    set_attr(x, "items", "kept");
    set_attr(x, "prefix", dir.string());
    set_attr(x, "depth", "1");
    EXPECT_EQ(items(x), "kept");
    // Switching it on fills the list at once from the sources already set. The log was never
    // cleared in this test, so its single line also shows that the earlier settings sent nothing.
    object_attr_setlong(x, S("autopopulate"), 1);
    EXPECT_EQ(items(x), "a.txt");
    EXPECT_EQ(g_log, Lines{"o5 [populate] 1"});
}

// ---- the fill from the file index ------------------------------------------------------------

constexpr const char *kRowMarker = "choosertest";

// Adds rows to the file index that all its tests share. The kind "choosersound" is used by these
// rows only as far as the tests go, so the expected lists can be exact.
class ChooserIndex : public Chooser {
protected:
    void SetUp() override
    {
        Chooser::SetUp();
        collection_initclass();
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // The index has to be finished first, so that it is not still being built while the rows
        // go in.
        ruvdb_waitforindex();
        // Two rows are there to be left out: .dot.wav shows only when dot files are asked for, and
        // nopath.wav, whose path is NULL, is never listed.
        const struct {
            const char *filename, *type, *path;
        } rows[] = {
            {"a.wav", "WAVE", "/sounds"},
            {".dot.wav", "WAVE", "/sounds"},
            {"b.aif", "AIFF", "/sounds"},
            {"nopath.wav", "WAVE", nullptr},
        };
        for (const auto &r : rows) {
            const std::string sql =
                "INSERT INTO _things (_kind, _type, _filename, _path, _name, _desc, _status) "
                "VALUES ('choosersound', " +
                ruvtest::quoted(r.type) + ", " + ruvtest::quoted(r.filename) + ", " +
                (r.path ? ruvtest::quoted(r.path) : std::string("NULL")) + ", " +
                ruvtest::quoted(r.filename) + ", '" + kRowMarker + "', '')";
            ASSERT_EQ(db_query_direct(ruvdb_getdb(), nullptr, sql.c_str()), 0) << sql;
        }
    }
    void TearDown() override
    {
        // The rows go before the base class cleans up. Left in the database, they would appear
        // twice in the next test's lists.
        db_query_direct(ruvdb_getdb(), nullptr,
                        (std::string("DELETE FROM _things WHERE _desc = '") + kRowMarker + "'").c_str());
        Chooser::TearDown();
    }
};

TEST_F(ChooserIndex, AFileKindFillsFromTheIndexThroughBothFilters)
{
    // Unlike in the folder scan, a filter here does not replace the types: WAVE allows a.wav and
    // "b." allows b.aif, so together they leave nothing. The list is not in insertion order
    // either, since .dot.wav was inserted after a.wav but comes first.
    const struct {
        const char *label, *types, *filter;
        long dots;
        const char *items;
        long count;
    } cases[] = {
        {"every row with a path", "", "", 0, "a.wav , b.aif", 2},
        {"dot files on request", "", "", 1, ".dot.wav , a.wav , b.aif", 3},
        {"types", "WAVE", "", 0, "a.wav", 1},
        {"a filter of two characters", "", "b.", 0, "b.aif", 1},
        {"types and filter must both pass", "WAVE", "b.", 0, "<empty>", 0},
    };
    for (const auto &c : cases) {
        object *x = make();
        set_attr(x, "types", c.types);
        set_attr(x, "filtertext", c.filter);
        object_attr_setlong(x, S("showdotfiles"), c.dots);
        object_attr_setlong(x, S("autopopulate"), 1);
        // Switching on autopopulate may already have filled the list, so the log is cleared to
        // leave just the one fill that the file kind causes.
        g_log.clear();
        set_attr(x, "filekind", "choosersound");
        EXPECT_EQ(items(x), c.items) << c.label;
        EXPECT_EQ(g_log, Lines{"o5 [populate] " + std::to_string(c.count)}) << c.label;
    }
}

TEST_F(ChooserIndex, ACollectionNameWithASpaceIsSearchedWhole)
{
    ruvtest::write_user_collection("chooser picks", {"b.aif"});
    object *x = make("@autopopulate 1");
    set_attr(x, "filekind", "choosersound");
    // The text is read as two atoms, so the setter has to join them again into the name "chooser
    // picks". A collection is a source of its own, and setting it clears the file kind.
    set_attr(x, "collection", "chooser picks");
    EXPECT_EQ(attr_text(x, "collection"), "chooser picks");
    EXPECT_EQ(attr_text(x, "filekind"), "");
    EXPECT_EQ(items(x), "b.aif");
    char file[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(collection_userfolder(0), "chooser picks.ruvcoll", file), 0);
    // The collection lies in the user's collection folder, not in a scratch folder, so TearDown
    // would leave it behind.
    fs::remove(file);
}

TEST_F(ChooserIndex, SourcesReplaceEachOther)
{
    const fs::path dir = folder("chooser-sources");
    ruvtest::write_file(dir / "here.txt", "h");
    object *x = make("@autopopulate 1");
    set_attr(x, "filekind", "choosersound");
    EXPECT_EQ(items(x), "a.wav , b.aif");
    // Each source clears the one before it and fills the list from itself. The test goes from kind
    // to folder and back, so both directions are covered.
    set_attr(x, "prefix", dir.string());
    EXPECT_EQ(attr_text(x, "filekind"), "");
    EXPECT_EQ(items(x), "here.txt");
    set_attr(x, "filekind", "choosersound");
    EXPECT_EQ(attr_text(x, "prefix"), "");
    EXPECT_EQ(items(x), "a.wav , b.aif");
    // A kind that nothing has: the list empties and reports none.
    g_log.clear();
    set_attr(x, "filekind", "nosuchkind");
    EXPECT_EQ(items(x), "<empty>");
    EXPECT_EQ(g_log, Lines{"o5 [populate] 0"});
}

// ---- the preview ------------------------------------------------------------------------------

class ChooserPreview : public Chooser {
protected:
    void SetUp() override
    {
        Chooser::SetUp();
        ruvtest::register_player("sfplay~");
        ruvtest::register_player("imovie");
    }
    object *player_box(const char *name)
    {
        return newobject_sprintf(reinterpret_cast<object *>(patcher_), "@ruvclass newobj @text %s", name);
    }
};

TEST_F(ChooserPreview, APlayerLinkedByACordPlaysTheRows)
{
    object *x = make("@preview 1");
    set_attr(x, "items", "a.wav , b.wav");
    // The chooser's box is the only one in the patcher at this point, so the first object is the
    // right one. The player's box must be made after this.
    object *chooserbox = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_));
    object *playerbox = player_box("sfplay~");
    ASSERT_NE(playerbox, nullptr);
    // Not a preview cord: nothing is linked.
    object *other = jpatcher_doconnectobj(patcher_, chooserbox, 0, playerbox, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ruvtest::player_log(), Lines{});
    // Outlet 4 is the preview control. Connecting it makes the chooser introduce itself to the
    // player with "__controller__", which the cord from outlet 0 did not do.
    object *cord = jpatcher_doconnectobj(patcher_, chooserbox, 4, playerbox, 0);
    ASSERT_NE(cord, nullptr);
    EXPECT_EQ(ruvtest::player_log(), Lines{"__controller__"});
    ruvtest::player_log().clear();

    send(x, "play 0");
    EXPECT_EQ(ruvtest::player_log(), (Lines{"open a.wav", "loop 0", "toggleplay"}));
    ruvtest::player_log().clear();
    // The player reports that it plays, half way through.
    auto *p = reinterpret_cast<ruvtest::Player *>(jbox_get_object(playerbox));
    // Starting and stopping both use "toggleplay", so the player has to count as playing before
    // stop is sent.
    ruvtest::player_report(p, 1, 0.5);

    send(x, "stop");
    EXPECT_EQ(ruvtest::player_log(), Lines{"toggleplay"});
    ruvtest::player_log().clear();
    send(x, "play 7");
    EXPECT_EQ(ruvtest::player_log(), Lines{});

    // Removing the cord ends the link. The log is cleared right after, so only what play sends
    // from then on is judged.
    object_free(cord);
    ruvtest::player_log().clear();
    send(x, "play 1");
    EXPECT_EQ(ruvtest::player_log(), Lines{});
}

TEST_F(ChooserPreview, AFreedPlayerIsForgotten)
{
    for (const bool bycord : {true, false}) {
        object *x = make();
        set_attr(x, "items", "a.wav");
        object *chooserbox = nullptr;
        // Choosers from the earlier pass are still in the patcher, so the box is found by the
        // object it holds and not by its position.
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
             b = jbox_get_nextobject(b))
            if (jbox_get_object(b) == x) chooserbox = b;
        if (bycord) {
            // The box goes, and its cord with it.
            object *playerbox = player_box("sfplay~");
            ASSERT_NE(jpatcher_doconnectobj(patcher_, chooserbox, 4, playerbox, 0), nullptr);
            object_free(playerbox);
        } else {
            // A player that linked itself without a cord tells its clients that it goes.
            auto *player = static_cast<object *>(object_new_typed(S("box"), S("sfplay~"), 0, nullptr));
            ASSERT_NE(player, nullptr);
            object_method(x, S("link"), player);
            ruvtest::player_log().clear();
            send(x, "play 0");
            EXPECT_EQ(ruvtest::player_log(), (Lines{"open a.wav", "loop 0", "toggleplay"}));
            object_free(player);
        }
        // The pointer itself is checked, because a message sent to freed memory might appear to do
        // nothing. Play and stop below then show that both accept having no player.
        EXPECT_EQ(reinterpret_cast<t_chooser *>(x)->player, nullptr) << bycord;
        ruvtest::player_log().clear();
        send(x, "play 0");
        send(x, "stop");
        EXPECT_EQ(ruvtest::player_log(), Lines{}) << bycord;
    }
}

TEST_F(ChooserPreview, TheLoadMessageFollowsThePlayerKind)
{
    const struct {
        const char *player, *load;
    } cases[] = {{"sfplay~", "open"}, {"imovie", "read"}};
    for (const auto &c : cases) {
        object *x = make("@items \"clip\"");
        object *boxes = nullptr;
        // The patcher still holds the boxes of the previous case, so this finds the one that
        // belongs to the new chooser.
        for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(patcher_)); b;
             b = jbox_get_nextobject(b))
            if (jbox_get_object(b) == x) boxes = b;
        object *playerbox = player_box(c.player);
        ASSERT_NE(jpatcher_doconnectobj(patcher_, boxes, 4, playerbox, 0), nullptr);
        ruvtest::player_log().clear();
        send(x, "play 0");
        // Only the first message depends on the player: sfplay~ gets "open clip" and imovie gets
        // "read clip", while the loop and start messages are the same for both.
        EXPECT_EQ(ruvtest::player_log(), (Lines{std::string(c.load) + " clip", "loop 0", "toggleplay"}))
            << c.player;
    }
}

}  // namespace
