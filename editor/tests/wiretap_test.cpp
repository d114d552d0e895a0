// Watchpoints on patch cords: their numbers, what they record of the messages
// passing while tracing is on, the history ring and its texts, the console rows of
// print, the cord's attribute and saved keys, the notices handed to the main thread
// when another thread records, and the rows, menus and undoable steps of the
// watchpoints window's table box.
#include "ruv/wiretap.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/mainthread.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Turns atoms into one string without quotes around symbols. The text buffer is allocated by the
// call because t starts as null, and is freed here; no text gives an empty string.
std::string text_of(long n, atom *av)
{
    long size = 0;
    char *t = nullptr;
    atom_gettext(n, av, &size, &t, ATOM_GETTEXT_SYM_NO_QUOTE);
    std::string out = t ? t : "";
    if (t) sysmem_freeptr(t);
    return out;
}

// The last recorded message as text, or an empty string while nothing has been recorded. The
// attribute getter allocates the atoms, so they are freed after the conversion.
std::string lastmessage(object *w)
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(w, S("lastmessage"), &n, &av);
    std::string out = text_of(n, av);
    if (av) sysmem_freeptr(av);
    return out;
}

// The pair is number, then flags. A cord without a watchpoint answers 0, 0.
std::vector<long> info_of(object *cord)
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(cord, S("wiretap_info"), &n, &av);
    std::vector<long> out;
    for (long i = 0; i < n; ++i) out.push_back(static_cast<long>(atom_getlong(av + i)));
    if (av) sysmem_freeptr(av);
    return out;
}

// Values are the wanted number and the flags: 1 watch, 2 break, 4 print, added together. Number 0
// leaves the choice of number to the library. The pair 0, 0 removes the watchpoint, while its own
// number with flags 0 keeps it but silences it. A single value changes nothing.
void set_info(object *cord, std::vector<long> values)
{
    std::vector<atom> a(values.size());
    for (size_t i = 0; i < values.size(); ++i) atom_setlong(&a[i], values[i]);
    object_attr_setvalueof(cord, S("wiretap_info"), static_cast<long>(a.size()), a.data());
}

// The connection of the outlet to the receiver.
dll *connection(outlet *o, void *receiver)
{
    // A null outlet or an outlet without connections skips the loop and gives null, which is also
    // the answer for a disabled cord.
    for (dll *c = o ? o->connections : nullptr; c; c = c->next)
        if (c->receiver == receiver) return c;
    return nullptr;
}

// Each test gets a patcher with two trigger boxes, A and B, above a pack box P with two inlets.
// That allows cords that share an outlet (A to both inlets) and cords that share an inlet (A and B
// to the first).
class Watchpoints : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        wiretap_initclass();
        // Watchpoints are counted across the whole program, so one left over by an earlier test
        // would shift every number expected here.
        ASSERT_EQ(wiretap_count(), 0);
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        object_attr_setsym(patcher_, S("title"), S("watched"));
        for (const char *b : {"@ruvclass newobj @text \"t i\" @varname A @patching_rect 10 20 40 22",
                              "@ruvclass newobj @text \"pack 0 0\" @varname P @patching_rect 10 90 60 22",
                              "@ruvclass newobj @text \"t i\" @varname B @patching_rect 130 20 40 22"})
            ASSERT_NE(newobject_sprintf(patcher_, "%s", b), nullptr) << b;
    }
    void TearDown() override
    {
        // Freeing the patcher frees its cords, and these take their watchpoints along. The checks
        // come before trace_enable(0), which would otherwise hide tracing left on after the last
        // watchpoint went.
        if (patcher_) object_free(patcher_);
        EXPECT_EQ(wiretap_count(), 0) << "the watchpoints go with their cords";
        EXPECT_EQ(outlet_trace_get(), 0);
        trace_enable(0);
    }
    jpatcher *p() { return reinterpret_cast<jpatcher *>(patcher_); }
    object *box(const char *name) { return jpatcher_getboxfromvarname(p(), S(name)); }
    // Outlets and inlets count from 0. The result is the cord, owned by the patcher.
    object *connect(const char *from, long out, const char *to, long in)
    {
        return jpatcher_doconnectobj(p(), box(from), out, box(to), in);
    }
    static outlet *outlet_of(object *cord)
    {
        return static_cast<outlet *>(object_attr_getobj(cord, S("outlet")));
    }
    // Null when the cord has no watchpoint; the pointer must not be used after the watchpoint is
    // removed.
    static object *wiretap_of(object *cord) { return jpatchline_get_wiretap(cord); }

    object *patcher_ = nullptr;
};

}  // namespace

TEST_F(Watchpoints, NumbersAreTheLowestFreeUnlessARequestedOneIsFree)
{
    object *c1 = connect("A", 0, "P", 0);
    object *c2 = connect("A", 0, "P", 1);
    object *c3 = connect("B", 0, "P", 0);
    object *c4 = connect("B", 0, "P", 1);
    ASSERT_TRUE(c1 && c2 && c3 && c4);
    // The steps run in order and each relies on the state left by those before it. For example c3
    // asks for 7 while c2 holds it and gets 3, because 1, 2 and 7 are in use by then. Requests of
    // 1001 and -4 lie outside the range 1 to 1000 and also fall back to the lowest free number.
    const struct {
        object *cord;
        std::vector<long> set;
        long expected;  // the number it then has, 0 for none
    } steps[] = {
        {c1, {0, 1}, 1}, {c2, {0, 1}, 2},    {c3, {0, 1}, 3}, {c2, {0, 0}, 0},  // removed: 2 is free again
        {c4, {0, 1}, 2}, {c2, {7, 1}, 7},    {c3, {3, 2}, 3},                   // flags change, number kept
        {c3, {0, 0}, 0}, {c3, {7, 1}, 3},                                       // 7 is taken: the lowest free
        {c3, {0, 0}, 0}, {c3, {1001, 1}, 3}, {c3, {0, 0}, 0}, {c3, {-4, 1}, 3},
        {c3, {5}, 3},  // one value: nothing changes
    };
    for (const auto &s : steps) {
        set_info(s.cord, s.set);
        object *w = wiretap_of(s.cord);
        EXPECT_EQ(w ? wiretap_get_id(w) : 0, s.expected);
    }
    // The flags are still 1 after the one-value step, so that step left both number and flags
    // alone.
    EXPECT_EQ(info_of(c3), (std::vector<long>{3, 1}));
    // The list runs in number order.
    std::vector<long> ids;
    // wiretap_nth gives null past the end, which stops the loop. Its index is a position and not a
    // number: position 3 holds watchpoint 7.
    for (long i = 0; object *w = wiretap_nth(i); ++i) ids.push_back(wiretap_get_id(w));
    EXPECT_EQ(ids, (std::vector<long>{1, 2, 3, 7}));
}

TEST_F(Watchpoints, TheThousandAndFirstHasNoNumber)
{
    std::vector<object *> made;
    // These watchpoints are made directly, without a cord. Index i gets number i + 1, so index 999
    // has 1000 and the next one finds no number free and gets 0.
    for (int i = 0; i < 1001; ++i)
        made.push_back(wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(wiretap_get_id(made[999]), 1000);
    EXPECT_EQ(wiretap_get_id(made[1000]), 0);
    EXPECT_EQ(wiretap_getsenderclass(made[0]), S(""));
    // Freeing the numberless one frees no number.
    object_free(made[1000]);
    made.pop_back();
    // All of 1 to 1000 are still in use, so this one is numberless as well. Had freeing number 0
    // released anything, it would show here.
    object *again = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(wiretap_get_id(again), 0);
    object_free(again);
    // Index 4 holds number 5, so 5 becomes the only free number and the next watchpoint must get
    // it.
    object_free(made[4]);
    again = wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(wiretap_get_id(again), 5);
    made[4] = again;
    // No cord owns these, so they have to be freed by hand or TearDown would find them in the
    // count.
    for (object *w : made) object_free(w);
}

TEST_F(Watchpoints, WhatPassesWhileTracingIsRecorded)
{
    object *cord = connect("A", 0, "P", 0);
    set_info(cord, {0, 1});
    object *w = wiretap_of(cord);
    ASSERT_NE(w, nullptr);
    outlet *o = outlet_of(cord);
    outlet_int(o, 9);  // tracing off: nothing
    EXPECT_EQ(wiretap_getcount(w), 0);
    EXPECT_EQ(lastmessage(w), "");
    trace_enable(1);
    atom a[3];
    const struct {
        std::function<void()> send;
        const char *last;
        long history;  // atoms held afterwards
    } cases[] = {
        {[&] { outlet_int(o, 42); }, "42", 1},
        {[&] { outlet_float(o, 2.5); }, "2.5", 2},
        {[&] { outlet_bang(o); }, "bang", 3},
        {[&] {
             atom_setlong(a, 1), atom_setlong(a + 1, 2), atom_setlong(a + 2, 3);
             outlet_list(o, S("list"), 3, a);
         },
         "1 2 3", 6},
        {[&] {
             atom_setlong(a, 3);
             outlet_anything(o, S("set"), 1, a);
         },
         "set 3", 8},
        {[&] {
             atom_setsym(a, S("x")), atom_setlong(a + 1, 1);
             outlet_list(o, S("list"), 2, a);
         },
         "list x 1", 11},
    };
    long count = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last);
        c.send();
        EXPECT_EQ(lastmessage(w), c.last);
        // The counter goes up by one per message however many atoms it carries, unlike the
        // history.
        EXPECT_EQ(wiretap_getcount(w), ++count);
        EXPECT_EQ(wiretap_historycount(w), c.history);
    }
    wiretap_resetcount(w);
    EXPECT_EQ(wiretap_getcount(w), 0);
    wiretap_sethistoryon(w, 0);
    outlet_int(o, 5);
    // The history still holds the 11 atoms: resetting the count did not clear it, and with history
    // off the new 5 was not added. The last message is updated all the same.
    EXPECT_EQ(wiretap_historycount(w), 11);
    EXPECT_EQ(lastmessage(w), "5");
    // The watch bit off: the connection no longer calls it.
    set_info(cord, {wiretap_get_id(w), 0});
    outlet_int(o, 6);
    EXPECT_EQ(lastmessage(w), "5");
    set_info(cord, {0, 0});
}

TEST_F(Watchpoints, HistoryKeepsTheNewestAtomsAndTellsThemAsText)
{
    // Size 0 selects the default capacity, which the counts below show to be 2048 atoms.
    object *h = history_new(0);
    ASSERT_NE(h, nullptr);
    char recent[256];
    history_textrecent(h, 0, sizeof recent, recent);
    EXPECT_STREQ(recent, "");
    // The values 0 to 2049 are two more than fit, so the atoms 0 and 1 are overwritten and the
    // oldest one left is 2, at position 2 of the ring.
    for (long i = 0; i < 2050; ++i) {
        atom a;
        atom_setlong(&a, i);
        history_appendatom(h, &a);
    }
    EXPECT_EQ(history_getcount(h), 2048);
    EXPECT_EQ(history_getstart(h), 2);
    long size = 0;
    char *text = nullptr;
    history_totext_count(h, history_getcount(h), 0, &size, &text);
    ASSERT_NE(text, nullptr);
    std::string all = text;
    sysmem_freeptr(text);
    // The full text runs from oldest to newest across the point where the ring wraps, with single
    // spaces between: 2048 atoms make 2047 spaces.
    EXPECT_EQ(all.substr(0, 8), "2 3 4 5 ");
    EXPECT_EQ(all.substr(all.size() - 10), " 2048 2049");
    EXPECT_EQ(std::count(all.begin(), all.end(), ' '), 2047);
    const struct {
        long n;
        // The recent text runs the other way, newest first, and leaves out the very newest atom,
        // 2049, since that is the current value. A count of 0 stands for three atoms, and a larger
        // request such as 40 is cut to 16, which makes 15 spaces.
        const char *expected;
    } recents[] = {{0, "2048 2047 2046"}, {1, "2048"}, {40, nullptr}};
    for (const auto &r : recents) {
        history_textrecent(h, r.n, sizeof recent, recent);
        if (r.expected) {
            EXPECT_STREQ(recent, r.expected);
        } else {
            EXPECT_EQ(std::string(recent).substr(0, 10), "2048 2047 ");
            EXPECT_EQ(std::count(recent, recent + std::strlen(recent), ' '), 15) << "at most 16";
        }
    }
    // The size includes the terminator: 6 bytes hold the five characters "2048 " and the text is
    // cut there without overrunning the buffer.
    history_textrecent(h, 0, 6, recent);
    EXPECT_STREQ(recent, "2048 ");
    history_clear(h);
    EXPECT_EQ(history_getcount(h), 0);
    history_free(h);

    // Not wrapped: the first atoms in order; one atom gives no recent text.
    h = history_new(4);
    atom a;
    atom_setlong(&a, 8);
    history_appendatom(h, &a);
    history_textrecent(h, 0, sizeof recent, recent);
    // The single atom is the current value, so nothing older is left to tell.
    EXPECT_STREQ(recent, "");
    atom_setsym(&a, S("two words"));
    history_appendatom(h, &a);
    // The earlier text has been freed, so both variables are cleared before the call allocates a
    // new one.
    size = 0;
    text = nullptr;
    history_totext_count(h, history_getcount(h), 0, &size, &text);
    ASSERT_NE(text, nullptr);
    // Here a symbol with a space is quoted, so that it can be told from two separate atoms.
    EXPECT_STREQ(text, "8 \"two words\"");
    sysmem_freeptr(text);
    history_free(h);
}

TEST_F(Watchpoints, TheValueAndRecentHistoryAfterAListAndAnInt)
{
    object *cord = connect("A", 0, "P", 0);
    set_info(cord, {0, 1});
    object *w = wiretap_of(cord);
    trace_enable(1);
    atom a[3];
    atom_setlong(a, 1), atom_setlong(a + 1, 2), atom_setlong(a + 2, 3);
    outlet_list(outlet_of(cord), S("list"), 3, a);
    outlet_int(outlet_of(cord), 4);
    char recent[256];
    wiretap_historytext(w, 0, sizeof recent, recent);
    EXPECT_EQ(lastmessage(w), "4");
    // The history holds 1 2 3 4. The 4 is the value and is left out, and the rest reads backwards,
    // so a list appears in reverse order.
    EXPECT_STREQ(recent, "3 2 1");
    set_info(cord, {0, 0});
}

TEST_F(Watchpoints, PrintPostsWhatReachesTheReceiverAsInformation)
{
    object *cord = connect("A", 0, "P", 0);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("k"), 5);
    symbol *name = S("d1");
    // Registering puts the dictionary under the name d1, by which the message below finds it. The
    // registered pointer is the one released at the end.
    dictionary *registered = dictobj_register(d, &name);
    ASSERT_NE(registered, nullptr);
    trace_enable(1);
    set_info(cord, {0, 4});  // print alone records nothing
    ConsoleCapture cap;
    outlet_int(outlet_of(cord), 1);
    // Print needs the watch bit as well: with 4 alone the message neither reaches the console nor
    // raises the count, and with 5 it does both.
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(wiretap_getcount(wiretap_of(cord)), 0);
    set_info(cord, {0, 5});
    atom a[2];
    outlet_int(outlet_of(cord), 42);
    atom_setlong(a, 3);
    outlet_anything(outlet_of(cord), S("set"), 1, a);
    outlet_bang(outlet_of(cord));
    atom_setsym(a, S("d1"));
    outlet_anything(outlet_of(cord), S("dictionary"), 1, a);
    atom_setsym(a, S("nosuch"));
    outlet_anything(outlet_of(cord), S("dictionary"), 1, a);
    const std::vector<std::string> texts = cap.texts();
    ASSERT_EQ(texts.size(), 5u);
    // The row is the receiver's class, the selector and the arguments, joined by spaces. An int is
    // shown without a selector, which leaves two spaces before 42, and a bang has no arguments,
    // which leaves one space at its end.
    EXPECT_EQ(texts[0], "(to pack)  42");
    EXPECT_EQ(texts[1], "(to pack) set 3");
    EXPECT_EQ(texts[2], "(to pack) bang ");
    // A name that belongs to a registered dictionary brings its contents into the row; an unknown
    // name is printed as it came.
    EXPECT_NE(texts[3].find("k: 5"), std::string::npos) << texts[3];
    EXPECT_EQ(texts[3].rfind("(to pack) dictionary ", 0), 0u);
    EXPECT_EQ(texts[4], "(to pack) dictionary nosuch");
    for (const CapturedRow &r : cap.rows()) {
        EXPECT_EQ(r.kind, 0) << "information is stored as a post";
        EXPECT_EQ(r.flags, 7);
    }
    set_info(cord, {0, 0});
    dictobj_release(registered);
}

TEST_F(Watchpoints, FlagsGoToTheirOwnCordsConnectionOnly)
{
    object *first = connect("A", 0, "P", 0);
    object *second = connect("A", 0, "P", 1);
    outlet *o = outlet_of(first);
    // Both cords leave the same outlet, so the flags cannot be kept there. The connection is told
    // apart by its receiver, the inlet at the cord's other end.
    ASSERT_EQ(o, outlet_of(second));
    void *in0 = object_attr_getobj(first, S("inlet"));
    void *in1 = object_attr_getobj(second, S("inlet"));
    set_info(second, {0, 3});
    // Watch and break together make 3, and they are copied to the low two bits of this cord's
    // connection while its neighbour stays at 0.
    EXPECT_EQ(dll_flags(connection(o, in1)) & 3, 3);
    EXPECT_EQ(dll_flags(connection(o, in0)) & 3, 0);
    // Print stays the watchpoint's: the connection's third bit is its own.
    set_info(second, {1, 5});
    // The mask 7 includes the third bit. Flags 5 leave just the watch bit here, and the print bit
    // is found in the watchpoint itself.
    EXPECT_EQ(dll_flags(connection(o, in1)) & 7, 1);
    EXPECT_EQ(wiretap_get_flags(wiretap_of(second)), 5);
    // Disabling and enabling the cord brings the flags to the new connection.
    object_attr_setlong(second, S("disabled"), 1);
    // Disabling the cord takes the connection out of the outlet, so the flags survive only in the
    // watchpoint until the cord is enabled again. Pointers to the old connection must not be kept
    // across this.
    EXPECT_EQ(connection(o, in1), nullptr);
    object_attr_setlong(second, S("disabled"), 0);
    ASSERT_NE(connection(o, in1), nullptr);
    EXPECT_EQ(dll_flags(connection(o, in1)) & 3, 1);
    // Removal clears the bits.
    set_info(second, {0, 0});
    EXPECT_EQ(dll_flags(connection(o, in1)) & 3, 0);
    EXPECT_EQ(wiretap_of(second), nullptr);
}

TEST_F(Watchpoints, TheLastOneRemovedSwitchesTracingOff)
{
    object *c1 = connect("A", 0, "P", 0);
    object *c2 = connect("B", 0, "P", 0);
    set_info(c1, {0, 1});
    set_info(c2, {0, 3});
    trace_enable(1);
    set_info(c1, {0, 0});
    // The second cord still has its watchpoint, so tracing must stay on; it is switched off when
    // the count reaches zero.
    EXPECT_EQ(outlet_trace_get(), 1);
    set_info(c2, {0, 0});
    EXPECT_EQ(outlet_trace_get(), 0);
    // A cord without its monitor still answers removal.
    set_info(c2, {0, 0});
    EXPECT_EQ(info_of(c2), (std::vector<long>{0, 0}));
}

TEST_F(Watchpoints, ACordSavesItsWatchpointsActualNumberAndFlags)
{
    object *taken = connect("B", 0, "P", 0);
    set_info(taken, {7, 1});  // 7 is taken when the document comes back
    dictionary *doc = nullptr;
    char err[256] = "";
    // Of the three cords only the first has a usable pair of keys. The second has a number that is
    // a symbol and the third has no flags, so neither gets a watchpoint and loading goes on
    // without an error.
    ASSERT_EQ(dictobj_dictionaryfromstring(&doc,
                                           R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "newobj", "text": "t i", "id": "obj-1", "patching_rect": [10, 10, 40, 22]}},
        {"box": {"ruvclass": "newobj", "text": "pack", "id": "obj-2", "patching_rect": [10, 90, 40, 22]}}],
        "lines": [
        {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0], "watchpoint_id": 7, "watchpoint_flags": 3}},
        {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 1], "watchpoint_id": "x", "watchpoint_flags": 1}},
        {"patchline": {"source": ["obj-2", 0], "destination": ["obj-1", 0], "watchpoint_id": 9}}]}})",
                                           1, err),
              RUV_ERR_NONE)
        << err;
    atom a;
    atom_setobj(&a, doc);
    // The patcher is built from the dictionary passed as its one argument. The test keeps
    // ownership of that dictionary and frees it as soon as the patcher exists.
    auto *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(doc);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(jpatcher_getlinecount(q), 3);
    long withtap = 0;
    for (long i = 0; i < 3; ++i)
        if (object *w = jpatchline_get_wiretap(jpatcher_getnthline(q, i))) {
            ++withtap;
            // Numbers are shared by all patchers. The 7 belongs to a cord of the fixture's
            // patcher, so the loaded watchpoint falls back to 1, the lowest free number, and keeps
            // its flags.
            EXPECT_EQ(wiretap_get_id(w), 1);  // 7 was taken
            EXPECT_EQ(wiretap_get_flags(w), 3);
        }
    EXPECT_EQ(withtap, 1);
    dictionary *outer = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(q, outer), RUV_ERR_NONE);
    object *inner = nullptr;
    dictionary_getdictionary(outer, S("patcher"), &inner);
    ASSERT_NE(inner, nullptr);
    long n = 0;
    atom *lines = nullptr;
    dictionary_getatoms(reinterpret_cast<dictionary *>(inner), S("lines"), &n, &lines);
    // Each cord's keys "watchpoint_id" and "watchpoint_flags" as text.
    std::vector<std::string> saved;
    for (long i = 0; i < n; ++i) {
        object *entry = nullptr;
        dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(lines + i)), S("patchline"), &entry);
        auto *line = reinterpret_cast<dictionary *>(entry);
        std::string keys;
        for (const char *key : {"watchpoint_id", "watchpoint_flags"}) {
            long ac = 0;
            atom *av = nullptr;
            // A leading quote marks a value whose first atom is not an integer. It makes the
            // symbol x read as 'x, and would also reveal a number saved in the wrong type. A key
            // that is absent adds nothing.
            if (line && dictionary_getatoms(line, S(key), &ac, &av) == RUV_ERR_NONE)
                keys += std::string(key) + "=" + (av && av->type == atomtype_long ? "" : "'") +
                        text_of(ac, av) + " ";
        }
        saved.push_back(keys);
    }
    // The watchpoint made writes its number and flags as integers; keys that made
    // none stay as they were.
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"watchpoint_id='x watchpoint_flags=1 ",
                                               "watchpoint_id=1 watchpoint_flags=3 ", "watchpoint_id=9 "}));
    object_free(outer);
    // This patcher is not the fixture's, so its watchpoint would still be counted in TearDown if
    // it were not freed here.
    object_free(q);
    set_info(taken, {0, 0});
}

namespace {

// Records which threads the watchpoint's notices arrive on.
struct Listener {
    // The object header has to come first, because the library uses a pointer to the listener as a
    // pointer to an object.
    object ob;
    // Points to a vector owned by the test, which must stay alive as long as the listener is
    // attached.
    std::vector<std::thread::id> *heard;
};

// Only changes of lastmessage are noted. Notices about other attributes would raise the number of
// entries, and the test expects exactly one for one message.
void *listener_notify(Listener *x, symbol *, symbol *message, void *, void *data)
{
    if (message == gensym("attr_modified") &&
        attr_getname(static_cast<object *>(data)) == gensym("lastmessage"))
        x->heard->push_back(std::this_thread::get_id());
    return nullptr;
}

}  // namespace

TEST_F(Watchpoints, ARecordingOnAnotherThreadIsToldOnTheMainThread)
{
    // The class is registered once and must have its notify method before that, as this is how the
    // library reaches the listener.
    static ruvclass *c = [] {
        ruvclass *k = class_new("wiretaptestlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *cord = connect("A", 0, "P", 0);
    set_info(cord, {0, 1});
    object *w = wiretap_of(cord);
    std::vector<std::thread::id> heard;
    auto *l = static_cast<Listener *>(object_alloc(c));
    l->heard = &heard;
    // From here on the watchpoint's notices go to the listener.
    ASSERT_EQ(object_attach_byptr(l, w), RUV_ERR_NONE);
    trace_enable(1);
    outlet *o = outlet_of(cord);
    std::thread sender([o] {
        // The messages are 0 to 499, so after the thread has ended the count must be 500 and the
        // last message "499".
        for (int i = 0; i < 500; ++i) outlet_int(o, i);
    });
    // The window's reads run while the other thread records.
    for (int i = 0; i < 200; ++i) {
        char recent[256];
        wiretap_historytext(w, 0, sizeof recent, recent);
        lastmessage(w);
    }
    // Joining first makes the count and the last message final before they are read.
    sender.join();
    EXPECT_EQ(wiretap_getcount(w), 500);
    EXPECT_EQ(lastmessage(w), "499");
    // The recording itself is complete by now; only the notices wait. They are delivered when the
    // main thread runs its queue in the next call.
    EXPECT_TRUE(heard.empty()) << "nothing is told on the sending thread";
    sysqelem_dequeue();
    // The number of notices is left open, as several recordings may be told together. What matters
    // is that there is at least one and that each arrives on this thread.
    ASSERT_FALSE(heard.empty());
    for (std::thread::id t : heard) EXPECT_EQ(t, std::this_thread::get_id());
    // On the main thread the notice is at once.
    heard.clear();
    outlet_int(o, 1);
    EXPECT_EQ(heard.size(), 1u);
    // The listener is detached and freed while the watchpoint and the vector still exist, so the
    // removal below has no listener left to tell.
    object_detach_byptr(l, w);
    object_free(l);
    set_info(cord, {0, 0});
}

// ---- the window's table box --------------------------------------------------------------

namespace {

// The buffer starts empty, so a column that supplies no text reads as an empty string.
std::string cell(jdataview *dv, const char *col, object *row)
{
    char text[512] = "";
    jdataview_getcelltext(dv, S(col), row, text, sizeof text);
    return text;
}

struct Menu {
    std::vector<std::string> items;
    std::vector<int> enabled;
};

// Collects the items of a cell's menu and whether each can be chosen. The count goes in as the
// room in the array, 16, and comes back as the number of items. The enabled flags are allocated by
// the call and freed here; without them every entry is -1, which matches neither 0 nor 1.
Menu menu(jdataview *dv, const char *col, object *row)
{
    long n = 16;
    atom items[16];
    char *enabled = nullptr;
    long current = 0;
    jdataview_getcellmenu(dv, S(col), row, &n, items, &enabled, &current);
    Menu m;
    for (long i = 0; i < n; ++i) {
        m.items.push_back(atom_getsym(items + i)->name);
        m.enabled.push_back(enabled ? enabled[i] : -1);
    }
    if (enabled) sysmem_freeptr(enabled);
    return m;
}

// Picking a menu item means writing its index, counted from 0 and with separators included, as the
// value of the cell.
void choose(jdataview *dv, const char *col, object *row, long index)
{
    atom a;
    atom_setlong(&a, index);
    jdataview_setcellvalue(dv, S(col), row, 1, &a);
}

}  // namespace

TEST_F(Watchpoints, TheWindowsTableShowsChangesAndRemovesWatchpointsAsUndoableSteps)
{
    object *c1 = connect("A", 0, "P", 0);
    object *c2 = connect("A", 0, "P", 1);
    object *c3 = connect("B", 0, "P", 0);
    // Number 2 is given out before number 1, so the order of creation differs from the order of
    // the numbers.
    set_info(c2, {2, 1});
    set_info(c1, {1, 2});
    set_info(c3, {3, 1});  // B's outlet feeds c4 too: no break on it
    object *viewer = newobject_sprintf(patcher_, "@ruvclass tapviewer @patching_rect 0 0 300 200");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(tapviewer_get(), viewer);
    auto *dv = static_cast<jdataview *>(object_attr_getobj(viewer, S("dv")));
    ASSERT_NE(dv, nullptr);
    // The box was made after the watchpoints and still has a row for each, so it picks up existing
    // ones when it is created.
    ASSERT_EQ(tapviewer_rowcount(), 3);
    // Rows in number order, then a new one last whatever its number.
    for (long i = 0; i < 3; ++i) EXPECT_EQ(cell(dv, "count", tapviewer_row(i)), "0");
    EXPECT_EQ(cell(dv, "classname", tapviewer_row(0)), "trigger");
    EXPECT_EQ(cell(dv, "patchername", tapviewer_row(0)), "watched");
    object *c4 = connect("B", 0, "P", 1);
    set_info(c4, {0, 1});  // number 4
    ASSERT_EQ(tapviewer_rowcount(), 4);
    object *row4 = tapviewer_row(3);

    trace_enable(1);
    outlet_int(static_cast<outlet *>(object_attr_getobj(c4, S("outlet"))), 12);
    outlet_int(static_cast<outlet *>(object_attr_getobj(c4, S("outlet"))), 13);
    const struct {
        const char *col;
        const char *text;
    } cells[] = {{"value", "13"}, {"count", "2"}, {"history", "12"}, {"number", ""}};
    for (const auto &k : cells) EXPECT_EQ(cell(dv, k.col, row4), k.text) << k.col;
    // As with the menu, the count is the room going in and the number of atoms coming out. The
    // cell holds the index in the action menu, where watch is 1.
    long n = 4;
    atom v[4];
    jdataview_getcellvalue(dv, S("action"), row4, &n, v);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(v), 1);

    EXPECT_EQ(menu(dv, "action", row4).items,
              (std::vector<std::string>{"none", "watch", "break", "break/watch", "print"}));
    const Menu numbermenu = menu(dv, "number", row4);
    EXPECT_EQ(numbermenu.items,
              (std::vector<std::string>{"Remove Watchpoint", "Show in Patcher", "Reset Count", "-",
                                        "Disable History", "Clear History", "Open History in Text Window"}));
    // The single 0 is the separator at index 3. It takes up a place, so Disable History is index 4
    // and Clear History index 5.
    EXPECT_EQ(numbermenu.enabled, (std::vector<int>{1, 1, 1, 0, 1, 1, 1}));
    // Reset, history off, clear: the menu follows.
    choose(dv, "number", row4, 2);
    EXPECT_EQ(cell(dv, "count", row4), "0");
    choose(dv, "number", row4, 4);
    choose(dv, "number", row4, 5);
    const Menu after = menu(dv, "number", row4);
    // Item 4 changes its name with the state, while clearing and opening are disabled because the
    // history is empty.
    EXPECT_EQ(after.items[4], "Enable History");
    EXPECT_EQ(after.enabled[5], 0);
    EXPECT_EQ(after.enabled[6], 0);

    // The action menu: one step named "Modify Watchpoint"; the same action again makes none.
    auto *controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    // The serial number of the top undo step shows whether a new step was made, even when its name
    // would be the same.
    const int64_t before = jpatchercontroller_topserialnumber(controller);
    choose(dv, "action", row4, 4);
    // The action print is index 4 in the menu but sets flags 5, watch and print together, since
    // print alone shows nothing. Reading the cell back gives 4 again.
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(c4)), 5);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "Modify Watchpoint");
    const int64_t modified = jpatchercontroller_topserialnumber(controller);
    EXPECT_NE(modified, before);
    choose(dv, "action", row4, 4);
    // An unchanged serial number means that the repeated choice left no empty step on the undo
    // stack.
    EXPECT_EQ(jpatchercontroller_topserialnumber(controller), modified);
    jdataview_getcellvalue(dv, S("action"), row4, &n, v);
    EXPECT_EQ(atom_getlong(v), 4);

    // Removal is queued, then one step "Remove Watchpoint" that undo takes back.
    choose(dv, "number", row4, 0);
    EXPECT_EQ(tapviewer_rowcount(), 4) << "never inside the menu's call";
    // The removal waits in the queue, because the row that is being handled belongs to the
    // watchpoint and would vanish during its own menu call. Running the queue carries it out.
    sysqelem_dequeue();
    EXPECT_EQ(jpatchline_get_wiretap(c4), nullptr);
    EXPECT_EQ(tapviewer_rowcount(), 3);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "Remove Watchpoint");
    jpatchercontroller_undo(controller);
    ASSERT_NE(jpatchline_get_wiretap(c4), nullptr);
    // Undo brings back the same number and flags, not merely some watchpoint, and the table gets
    // its row again. The pointer is a new lookup, as the one from before the removal is no longer
    // valid.
    EXPECT_EQ(wiretap_get_id(jpatchline_get_wiretap(c4)), 4);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(c4)), 5);
    EXPECT_EQ(tapviewer_rowcount(), 4);

    // Remove All: every watchpoint, one step per patcher.
    wiretap_removeall();
    EXPECT_EQ(wiretap_count(), 0);
    EXPECT_EQ(tapviewer_rowcount(), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "Remove Watchpoint");
    jpatchercontroller_undo(controller);
    EXPECT_EQ(wiretap_count(), 4);
    wiretap_removeall();
}

// The window's row calls, by their names as the library exports them: a row of a
// watchpoint in the given table box, a row object, and removal through a row as one
// undoable step. What is no table box, watchpoint or row makes and removes nothing.
TEST_F(Watchpoints, TheRowCallsAreExportedByTheirNames)
{
    using add_fn = void (*)(object *, object *);
    using new_fn = object *(*)(object *, object *);
    using remove_fn = void (*)(object *);
    // dlsym looks the functions up by their plain C names at run time. A renamed function or one
    // with C++ linkage would give null, and the assertion below stops the test before a null
    // pointer is called.
    auto add = reinterpret_cast<add_fn>(dlsym(RTLD_DEFAULT, "tapviewer_addwiretap"));
    auto make = reinterpret_cast<new_fn>(dlsym(RTLD_DEFAULT, "tapdisplay_new"));
    auto remove = reinterpret_cast<remove_fn>(dlsym(RTLD_DEFAULT, "tapdisplay_remove"));
    ASSERT_TRUE(add && make && remove) << "tapviewer_addwiretap, tapdisplay_new, tapdisplay_remove";

    object *cord = connect("A", 0, "P", 0);
    set_info(cord, {1, 1});
    object *w = wiretap_of(cord);
    ASSERT_NE(w, nullptr);
    object *viewer = newobject_sprintf(patcher_, "@ruvclass tapviewer @patching_rect 0 0 300 200");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(tapviewer_rowcount(), 1);
    // The watchpoint comes first here and the table box second. It already has a row from the
    // creation of the box, and the call adds another without looking for duplicates.
    add(w, viewer);
    EXPECT_EQ(tapviewer_rowcount(), 2);
    add(viewer, viewer);
    add(w, w);
    EXPECT_EQ(tapviewer_rowcount(), 2);
    // The arguments are the other way round from the call above: table box first, then watchpoint.
    // Null or an object of the wrong class in either place gives null.
    EXPECT_EQ(make(nullptr, w), nullptr);
    EXPECT_EQ(make(w, w), nullptr);
    EXPECT_EQ(make(viewer, viewer), nullptr);
    // Null, a table box and a watchpoint are not rows, so these calls must leave the cord's
    // watchpoint in place, which the assertion confirms.
    remove(nullptr);
    remove(viewer);
    remove(w);
    ASSERT_EQ(wiretap_of(cord), w);

    object *row = make(viewer, w);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(object_classname(row), S("tapdisplay"));
    EXPECT_EQ(tapviewer_rowcount(), 2) << "a row object alone is not in the table";
    // Removal through the row takes effect within the call, with no queue to run as there is for
    // the menu. It removes the watchpoint itself, so both of its rows leave the table.
    remove(row);
    EXPECT_EQ(wiretap_of(cord), nullptr);
    EXPECT_EQ(tapviewer_rowcount(), 0) << "the watchpoint's rows go with it";
    auto *controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "Remove Watchpoint");
}
