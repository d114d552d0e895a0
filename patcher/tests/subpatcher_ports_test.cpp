// The ports of a box holding a patcher: exactly its inlet and outlet boxes, left to
// right by their places (the newer first at one place), messages passing through
// them in both directions, renumbering when one moves, is added or is deleted with
// the outer cords keeping their ends, and what an inlet or outlet box saves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_atoms.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jinlet.h"
#include "ruv/jpatchline.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using patcher_test::make_box;
using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// ---- a recording object: "ports_rec tag" has one inlet and one outlet ----

std::vector<std::string> &heard()
{
    // A function-local static lasts for the whole process and is shared by every recorder, so
    // SetUp empties it; without that, entries of an earlier test would show up in the next
    // comparison.
    static std::vector<std::string> list;
    return list;
}

struct Rec {
    // The header has to stay the first member, because one pointer serves as an object in kernel
    // calls and, after a cast, as a Rec in send_int and tag_of.
    object ob;
    // First word of this recorder's entries; "rec" when the box was typed without an argument.
    symbol *tag;
    outlet *out;
};

// Null until register_rec has run. It is not reset between tests, so it doubles as the mark that
// the class exists, and rec_new allocates from it.
ruvclass *g_rec = nullptr;

// Logs before it sends. A send runs through the cords before it returns, so the list reads
// downstream: a recorder's entry stands ahead of those it causes, as in "src0 1", "a 1", "sink 1".
void rec_int(Rec *x, atom_long n)
{
    heard().push_back(std::string(x->tag->name) + " " + std::to_string(n));
    outlet_int(x->out, n);
}

void rec_float(Rec *x, double f)
{
    char text[32];
    // %g drops trailing zeros, so 2.5 is logged as "2.5", where std::to_string would give
    // "2.500000".
    std::snprintf(text, sizeof text, "%g", f);
    heard().push_back(std::string(x->tag->name) + " " + text);
    outlet_float(x->out, f);
}

void *rec_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Rec *>(object_alloc(g_rec));
    if (!x) return nullptr;
    x->tag = S("rec");
    if (ac > 0) {
        char *text = nullptr;
        long size = 0;
        // Turning the first atom into text lets a number serve as a tag as well: "tagged 5 8"
        // later yields the tag "5". The call allocates the buffer, which is freed here once S has
        // made a symbol from it.
        if (atom_gettext(1, av, &size, &text, 0) == 0 && text) {
            x->tag = S(text);
            sysmem_freeptr(text);
        }
    }
    x->out = outlet_new(x, nullptr);
    return x;
}

void register_rec()
{
    // SetUp calls this before each test, but the class is registered once per process.
    if (g_rec) return;
    g_rec = class_new("ports_rec", as_method(rec_new), nullptr, sizeof(Rec), nullptr, atomtype_gimme, 0);
    class_addmethod(g_rec, as_method(rec_int), "int", atomtype_long, 0);
    class_addmethod(g_rec, as_method(rec_float), "float", atomtype_float, 0);
    class_register(S("box"), g_rec);
}

std::string comment_of(object *box)
{
    symbol *s = object_attr_getsym(box, S("comment"));
    // A missing attribute reads as an empty string, because building a std::string from a null
    // pointer is undefined.
    return s ? s->name : "";
}

std::string rect_json(double x, double y)
{
    // std::to_string writes fixed notation with six decimals, so 20 becomes "20.000000", which is
    // valid JSON. The size is 30 by 30 for each box placed this way; the tests vary the place.
    return "[" + std::to_string(x) + ", " + std::to_string(y) + ", 30, 30]";
}

class SubpatcherPorts : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        // The class must exist before a box names it; otherwise "ports_rec" would find no object
        // to make.
        register_rec();
        heard().clear();
        outer = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        holder = make_box(
            outer, R"({"ruvclass": "newobj", "text": "p inner", "patching_rect": [100, 100, 80, 22]})");
        // A fatal failure here keeps the test body from running, so the tests can use holder and
        // sub without checking them again.
        ASSERT_NE(holder, nullptr);
        // Borrowed from the holder box, which was made in outer. TearDown frees outer alone, so a
        // test must not free sub itself.
        sub = reinterpret_cast<jpatcher *>(jbox_get_object(holder));
        ASSERT_EQ(object_classname(sub), S("jpatcher"));
    }
    void TearDown() override
    {
        // Freed before the base class tears down, while what PatcherTest set up is still in place.
        object_free(outer);
        PatcherTest::TearDown();
    }

    // Makes an inlet or outlet box inside sub. The y is fixed at 10, so x alone, or age at an
    // equal x, decides the order. The comment goes into the JSON unescaped and must hold no quotes
    // or backslashes.
    object *port(const char *cls, double x, const char *comment = nullptr)
    {
        std::string json =
            std::string(R"({"ruvclass": ")") + cls + R"(", "patching_rect": )" + rect_json(x, 10);
        if (comment) json += std::string(R"(, "comment": ")") + comment + "\"";
        json += "}";
        return make_box(sub, json.c_str());
    }
    // The tag follows the class name in the box text, so it reaches rec_new as the first argument.
    static object *rec(jpatcher *p, const char *tag, double x, double y)
    {
        const std::string json = std::string(R"({"ruvclass": "newobj", "text": "ports_rec )") + tag +
                                 R"(", "patching_rect": )" + rect_json(x, y) + "}";
        return make_box(p, json.c_str());
    }
    // ASSERT needs a function returning void. A failure leaves this helper but not the calling
    // test, which goes on without the cord.
    static void connect(jpatcher *p, object *from, long o, object *to, long i)
    {
        ASSERT_EQ(jpatcher_connectobj(p, from, o, to, i, 0, 0, 0), 0);
    }
    // Calls the recorder's int method directly, as if a message had come in: the box logs its own
    // tag, then sends from its outlet. The box must hold a ports_rec, since the cast is not
    // checked.
    static void send_int(object *box, atom_long n)
    {
        rec_int(reinterpret_cast<Rec *>(jbox_get_object(box)), n);
    }
    // The same box as holder, under the type that the jbox calls take.
    jbox *held() const { return reinterpret_cast<jbox *>(holder); }

    jpatcher *outer = nullptr;
    jpatcher *sub = nullptr;
    object *holder = nullptr;
};

// ---- order ----

struct OrderCase {
    const char *name;
    std::vector<double> xs;     // inlet boxes in the order they are made
    // Counted from 1 and parallel to xs: for 200, 50, 120 the box at 50 is 1, the one at 120 is 2
    // and the one at 200 is 3.
    std::vector<long> indices;  // the index each one then has
};

TEST_F(SubpatcherPorts, InletsAndOutletsRunLeftToRightByTheirBoxesTheNewerFirstAtOnePlace)
{
    // The ties show the age rule. With 10, 80, 40, 80 the places 10 and 40 take 1 and 2; the last
    // box made, also at 80, takes 3 and pushes the older one there to 4.
    const OrderCase cases[] = {
        {"three apart", {200, 50, 120}, {3, 1, 2}},
        {"one place twice", {50, 50}, {2, 1}},
        {"one place between others", {10, 80, 40, 80}, {1, 4, 2, 3}},
        {"alone", {300}, {1}},
    };
    for (const char *cls : {"inlet", "outlet"}) {
        for (const OrderCase &c : cases) {
            SCOPED_TRACE(std::string(cls) + ": " + c.name);
            std::vector<object *> boxes;
            for (double x : c.xs) boxes.push_back(port(cls, x));
            const bool in = std::string(cls) == "inlet";
            EXPECT_EQ(in ? jbox_numinlets(held()) : jbox_numoutlets(held()), static_cast<long>(c.xs.size()));
            // The other side has to stay at 0, so an inlet box does not count as an outlet or the
            // reverse.
            EXPECT_EQ(in ? jbox_numoutlets(held()) : jbox_numinlets(held()), 0);
            for (size_t k = 0; k < boxes.size(); ++k) {
                EXPECT_EQ(in ? jinlet_getindex(boxes[k]) : joutlet_getindex(boxes[k]), c.indices[k])
                    << "box " << k;
                // The index on a box counts from 1 while the lookup by place counts from 0, hence
                // the subtraction.
                object *at = in ? jpatcher_inletbox_at(sub, c.indices[k] - 1)
                                : jpatcher_outletbox_at(sub, c.indices[k] - 1);
                EXPECT_EQ(at, boxes[k]);
            }
            // Empties sub for the next row; the ports must go with their boxes, or leftovers would
            // shift the following counts.
            for (object *b : boxes) object_free(b);
            EXPECT_EQ(jbox_numinlets(held()) + jbox_numoutlets(held()), 0);
        }
    }
}

// A place that is no number orders as 0.
TEST_F(SubpatcherPorts, AnInletBoxPlacedAtNoNumberOrdersAsAtZero)
{
    // Before the change the order is five, ten, odd, with odd last at 100, so the later result
    // cannot come from the order they started in.
    object *ten = port("inlet", 10), *odd = port("inlet", 100), *five = port("inlet", 5);
    atom r[4];
    // NaN compares false with every number, so it gives no usable order of its own. Taken as 0 it
    // comes before 5 and 10, which makes the order odd, five, ten.
    atom_setfloat(r, std::nan(""));
    // The rest of the rectangle stays ordinary: y is 10, width and height are 30.
    for (int k = 1; k < 4; ++k) atom_setfloat(r + k, k == 1 ? 10.0 : 30.0);
    object_attr_setvalueof(odd, S("patching_rect"), 4, r);
    EXPECT_EQ(jinlet_getindex(odd), 1);
    EXPECT_EQ(jinlet_getindex(five), 2);
    EXPECT_EQ(jinlet_getindex(ten), 3);
}

// A subpatcher box once showed an inlet of the patcher object itself.
TEST_F(SubpatcherPorts, ABoxHoldingAPatcherWithoutInletOrOutletBoxesHasNoPorts)
{
    EXPECT_EQ(jbox_numinlets(held()), 0);
    EXPECT_EQ(jbox_numoutlets(held()), 0);
    object *src = rec(outer, "src", 100, 20);
    // A nonzero result means the cord was refused; connect cannot be used here because it demands
    // 0.
    EXPECT_NE(jpatcher_connectobj(outer, src, 0, holder, 0, 0, 0, 0), 0)
        << "no cord reaches a box without inlets";

    // A document's subpatcher with its boxes already inside.
    jpatcher *doc = patcher_test::open_document(R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "p loaded", "patching_rect": [10, 10, 80, 22],
                 "patcher": {"boxes": [
                     {"box": {"id": "obj-1", "ruvclass": "outlet", "patching_rect": [90, 200, 30, 30]}},
                     {"box": {"id": "obj-2", "ruvclass": "inlet", "patching_rect": [60, 10, 30, 30]}},
                     {"box": {"id": "obj-3", "ruvclass": "inlet", "patching_rect": [20, 10, 30, 30]}}]}}}]}})");
    ASSERT_NE(doc, nullptr);
    // Both levels of the document have an "obj-1". Ids are looked up in one patcher at a time, so
    // this finds the outer box.
    auto *b = reinterpret_cast<jbox *>(jpatcher_getboxfromid(doc, S("obj-1")));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_numinlets(b), 2);
    EXPECT_EQ(jbox_numoutlets(b), 1);
    auto *inside = reinterpret_cast<jpatcher *>(jbox_get_object(reinterpret_cast<object *>(b)));
    // The document lists the inlet at 60 before the one at 20, yet the one at 20 is first: places
    // decide, not the order in the file.
    EXPECT_EQ(jinlet_getindex(jpatcher_getboxfromid(inside, S("obj-3"))), 1);
    EXPECT_EQ(jinlet_getindex(jpatcher_getboxfromid(inside, S("obj-2"))), 2);
    object_free(doc);
}

TEST_F(SubpatcherPorts, ABoxThatHostsAPatcherWithoutItsPortsShowsNone)
{
    port("inlet", 20);
    port("outlet", 20);
    ASSERT_EQ(jbox_numinlets(held()), 1);
    object_obex_store(holder, S("##noimbedinoutlets##"), nullptr);
    // Makes the box look at its ports again now that the mark is stored. Both counts then read 0
    // although sub still holds an inlet and an outlet box.
    jbox_followpatcherports(held());
    EXPECT_EQ(jbox_numinlets(held()), 0);
    EXPECT_EQ(jbox_numoutlets(held()), 0);
    port("inlet", 60);
    EXPECT_EQ(jbox_numinlets(held()), 0) << "nor does a new inlet box give it one";
}

// ---- messages ----

TEST_F(SubpatcherPorts, AMessageIntoInletNLeavesTheNthInletBoxAndOutletBoxesSendOut)
{
    // The right box is made first, so numbering by age would swap the two ports and send 1 to b
    // instead of a.
    object *right = port("inlet", 200);
    object *left = port("inlet", 20);
    object *out = port("outlet", 100);
    object *a = rec(sub, "a", 20, 80), *b = rec(sub, "b", 200, 80);
    connect(sub, left, 0, a, 0);
    connect(sub, right, 0, b, 0);
    // Both recorders feed one outlet box, so sink hears either path through the holder's single
    // outlet.
    connect(sub, a, 0, out, 0);
    connect(sub, b, 0, out, 0);
    object *src0 = rec(outer, "src0", 100, 20), *src1 = rec(outer, "src1", 200, 20);
    object *sink = rec(outer, "sink", 100, 200);
    connect(outer, src0, 0, holder, 0);
    connect(outer, src1, 0, holder, 1);
    connect(outer, holder, 0, sink, 0);

    send_int(src0, 1);
    send_int(src1, 2);
    // Traced for 1: src0 sends into the holder's inlet 0, the left inlet box passes it to a, a
    // sends it to the outlet box, and the holder's outlet 0 reaches sink. The holder and the port
    // boxes add no entries.
    EXPECT_EQ(heard(), (std::vector<std::string>{"src0 1", "a 1", "sink 1", "src1 2", "b 2", "sink 2"}));
}

// Subpatchers that only pass their messages on, one after the other and in a ring.
TEST_F(SubpatcherPorts, MessagesPassThroughChainsOfSubpatchersAndARingOfThemStopsAtTheStackGuard)
{
    // Adds a subpatcher to outer whose inlet is corded straight to its outlet. It contains no
    // recorder, so a message going through leaves no trace in the list.
    auto passing = [&](double y) {
        object *b =
            make_box(outer, (std::string(R"({"ruvclass": "newobj", "text": "p", "patching_rect": [300, )") +
                             std::to_string(y) + ", 60, 22]}")
                                .c_str());
        auto *inside = reinterpret_cast<jpatcher *>(jbox_get_object(b));
        object *in = make_box(inside, R"({"ruvclass": "inlet", "patching_rect": [10, 10, 30, 30]})");
        object *out = make_box(inside, R"({"ruvclass": "outlet", "patching_rect": [10, 100, 30, 30]})");
        // EXPECT rather than ASSERT, because this lambda returns a value.
        EXPECT_EQ(jpatcher_connectobj(inside, in, 0, out, 0, 0, 0, 0), 0);
        return b;
    };
    object *src = rec(outer, "src", 300, 0);
    object *previous = src;
    // Twenty boxes, from y 30 down to y 600, each fed by the one before; previous ends as the last
    // box, which feeds sink.
    for (int k = 0; k < 20; ++k) {
        object *b = passing(30 + 30 * k);
        connect(outer, previous, 0, b, 0);
        previous = b;
    }
    object *sink = rec(outer, "sink", 300, 700);
    connect(outer, previous, 0, sink, 0);
    for (atom_long n : {1, 2}) send_int(src, n);
    // Sends from the outlet without going through rec_float, so src logs nothing for this value
    // and "sink 2.5" stands alone.
    outlet_float(reinterpret_cast<Rec *>(jbox_get_object(src))->out, 2.5);
    EXPECT_EQ(heard(), (std::vector<std::string>{"src 1", "sink 1", "src 2", "sink 2", "sink 2.5"}));

    // Two of them corded into a ring: the send ends.
    object *a = passing(800), *b = passing(830);
    // a feeds b and b feeds a, so a message entering at a would go round without end if nothing
    // stopped it.
    connect(outer, a, 0, b, 0);
    connect(outer, b, 0, a, 0);
    object *feed = rec(outer, "feed", 300, 900);
    connect(outer, feed, 0, a, 0);
    heard().clear();
    // Opened after the chain is done, so it holds what the ring's send prints and nothing from
    // before.
    ConsoleCapture cap;
    send_int(feed, 9);
    // The ring has no recorder and no way out to one, so feed's own entry is the whole list.
    EXPECT_EQ(heard(), (std::vector<std::string>{"feed 9"}));
    // One text for the whole runaway send, not one for each level it unwinds.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"stack overflow"}));
}

TEST_F(SubpatcherPorts, MovingAnInletBoxRenumbersAndTheOuterCordsKeepTheirEnds)
{
    object *first = port("inlet", 20);
    object *second = port("inlet", 200);
    object *a = rec(sub, "a", 20, 80), *b = rec(sub, "b", 200, 80);
    connect(sub, first, 0, a, 0);
    connect(sub, second, 0, b, 0);
    object *src0 = rec(outer, "src0", 100, 20), *src1 = rec(outer, "src1", 200, 20);
    connect(outer, src0, 0, holder, 0);
    connect(outer, src1, 0, holder, 1);
    // The cords are fetched before the move and kept as pointers, so the later checks follow the
    // same two objects while their port numbers change.
    object *cord0 = jpatcher_findpatchline(outer, src0, 0, holder, 0);
    object *cord1 = jpatcher_findpatchline(outer, src1, 0, holder, 1);
    ASSERT_TRUE(cord0 && cord1);

    atom r[4];
    // Builds 300, 10, 30, 30: the box goes from x 20 to x 300, past the second one at 200.
    for (int k = 0; k < 4; ++k) atom_setfloat(r + k, k == 0 ? 300.0 : k == 1 ? 10.0 : 30.0);
    object_attr_setvalueof(first, S("patching_rect"), 4, r);
    EXPECT_EQ(jinlet_getindex(first), 2);
    EXPECT_EQ(jinlet_getindex(second), 1);
    EXPECT_EQ(jpatchline_get_inletnum(cord0), 1) << "the cord still ends at the first box's port";
    EXPECT_EQ(jpatchline_get_inletnum(cord1), 0);

    // Messages have to follow the cords and not the old numbers: src0 now enters at inlet 1 and
    // still reaches a.
    send_int(src0, 7);
    send_int(src1, 8);
    EXPECT_EQ(heard(), (std::vector<std::string>{"src0 7", "a 7", "src1 8", "b 8"}));

    // A new box at the far left takes the first place and pushes both cords on.
    object *third = port("inlet", 0);
    // The places are now 0, 200 and 300, so third, second and first have the indices 1, 2 and 3.
    // Cord ports count from 0, which puts cord1 at 1 and cord0 at 2.
    EXPECT_EQ(jinlet_getindex(third), 1);
    EXPECT_EQ(jpatchline_get_inletnum(cord1), 1);
    EXPECT_EQ(jpatchline_get_inletnum(cord0), 2);
    EXPECT_EQ(object_attr_getlong(cord0, S("inletnum")), 2) << "the attribute reads the cord's port";
}

TEST_F(SubpatcherPorts, DeletingAnInletOrOutletBoxDeletesTheOuterCordsAtItsPortOnly)
{
    object *i0 = port("inlet", 20), *i1 = port("inlet", 100), *i2 = port("inlet", 200);
    object *o0 = port("outlet", 20), *o1 = port("outlet", 200);
    object *a = rec(sub, "a", 20, 80);
    connect(sub, i2, 0, a, 0);
    connect(sub, a, 0, o1, 0);
    object *src = rec(outer, "src", 100, 20), *sink = rec(outer, "sink", 100, 200);
    // One outlet feeds the three inlets, so the cords differ just by their inlet number.
    for (long k = 0; k < 3; ++k) connect(outer, src, 0, holder, k);
    connect(outer, holder, 0, sink, 0);
    connect(outer, holder, 1, sink, 0);
    // Three cords into the holder and two out of it.
    EXPECT_EQ(jpatcher_getlinecount(outer), 5);

    // Takes the middle inlet and the first outlet, so on both sides a port behind the gap has to
    // move up. One cord goes with each box, which leaves 3 of the 5.
    object_free(i1);
    object_free(o0);
    EXPECT_EQ(jbox_numinlets(held()), 2);
    EXPECT_EQ(jbox_numoutlets(held()), 1);
    EXPECT_EQ(jpatcher_getlinecount(outer), 3);
    EXPECT_NE(jpatcher_findpatchline(outer, src, 0, holder, 0), nullptr);
    object *last = jpatcher_findpatchline(outer, src, 0, holder, 1);
    ASSERT_NE(last, nullptr) << "the third inlet's cord is now at the second";
    EXPECT_NE(jpatcher_findpatchline(outer, holder, 0, sink, 0), nullptr);
    EXPECT_EQ(jinlet_getindex(i0), 1);
    EXPECT_EQ(jinlet_getindex(i2), 2);
    EXPECT_EQ(joutlet_getindex(o1), 1);

    // src now sends into both remaining inlets, but i0 is corded to nothing inside. The value
    // comes through i2 alone, so a and sink hear it once.
    send_int(src, 4);
    EXPECT_EQ(heard(), (std::vector<std::string>{"src 4", "a 4", "sink 4"}));
}

// ---- ports that change at run time ----

TEST_F(SubpatcherPorts, AnObjectChangingItsOutletsBetweenDynletMessagesKeepsItsCordsOnTheirOutlets)
{
    object *src = rec(outer, "src", 100, 20), *sink = rec(outer, "sink", 100, 200);
    connect(outer, src, 0, sink, 0);
    object *cord = jpatcher_findpatchline(outer, src, 0, sink, 0);
    ASSERT_NE(cord, nullptr);
    // The outlet is added between these two messages so that the box can tell the old outlets from
    // the new one and renumber its cords when the second arrives.
    object_method(src, S("dynlet_begin"));
    outlet_new(jbox_get_object(src), nullptr);  // a new first outlet
    object_method(src, S("dynlet_end"));
    EXPECT_EQ(jbox_numoutlets(reinterpret_cast<jbox *>(src)), 2);
    EXPECT_EQ(jpatchline_get_outletnum(cord), 1) << "the cord stays on the outlet it was drawn from";
    EXPECT_EQ(object_attr_getlong(cord, S("outletnum")), 1);
    // The recorder still sends from the outlet made in rec_new, which is now the second; the new
    // first one has no cord.
    send_int(src, 6);
    EXPECT_EQ(heard(), (std::vector<std::string>{"src 6", "sink 6"}));
}

// A port that goes away takes its cords along: the patcher frees them, and with the
// flag the port too, the box catching up with the ports left.
TEST_F(SubpatcherPorts, APortThatGoesAwayTakesItsCordsAndTheOthersStay)
{
    // With 0 the cords go and the outlet stays; with 1 the outlet is freed too, so the count falls
    // from 2 to 1.
    for (long flag : {0L, 1L}) {
        SCOPED_TRACE(flag);
        heard().clear();
        object *src = rec(outer, "src", 100, 20), *sink = rec(outer, "sink", 100, 200),
               *other = rec(outer, "other", 200, 200);
        outlet *added = outlet_new(jbox_get_object(src), nullptr);  // the new first outlet
        // The outlet was added to the object directly, outside the dynlet messages. The box has to
        // catch up before a cord can be drawn from its outlet 1.
        jbox_dynlet_update(reinterpret_cast<jbox *>(src));
        connect(outer, src, 0, other, 0);
        connect(outer, src, 1, sink, 0);
        object *kept = jpatcher_findpatchline(outer, src, 1, sink, 0);
        ASSERT_NE(kept, nullptr);
        // The message takes untyped arguments, so the flag is widened to a pointer to travel like
        // the others.
        object_method(outer, S("freelinesconnectedto"), src, reinterpret_cast<void *>(flag), added);
        EXPECT_EQ(jpatcher_findpatchline(outer, src, 0, other, 0), nullptr);
        EXPECT_EQ(jbox_numoutlets(reinterpret_cast<jbox *>(src)), flag ? 1 : 2);
        // The kept cord was drawn from outlet 1, the recorder's own. When the added outlet in
        // front is freed, that same outlet becomes 0.
        EXPECT_EQ(jpatchline_get_outletnum(kept), flag ? 0 : 1) << "the other cord keeps its outlet";
        send_int(src, 6);
        EXPECT_EQ(heard(), (std::vector<std::string>{"src 6", "sink 6"}));
        // Clears outer so that the second round starts without boxes or cords of the first.
        for (object *b : {src, sink, other}) jpatcher_deleteobj(outer, b);
    }
}

// ---- saved form ----

TEST_F(SubpatcherPorts, DoubleClickingAPortBoxShowsTheParentAndTingesTheBoxItLeadsTo)
{
    // The view records the notices it gets from outer, which is how the test sees the parent being
    // shown without a window.
    object *view = patcher_test::recordingview_new(0);
    jpatcher_linkview(outer, view);
    object *in = port("inlet", 10), *out = port("outlet", 10);
    ASSERT_TRUE(in && out);
    const struct {
        object *box;
        const char *message;
    } cases[] = {{in, "mousedoubleclick"}, {out, "mousedoubleclick"}, {in, "dblclick"}, {out, "dblclick"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(object_classname(c.box)->name) + " " + c.message);
        // The four cases share one view, so notices of the previous one have to go first.
        patcher_test::recordingview_notices(view).clear();
        object_method(c.box, S(c.message));
        std::vector<std::string> seen;
        object *tinged = nullptr;
        for (const auto &n : patcher_test::recordingview_notices(view)) {
            if (n.kind == "tinge") tinged = n.about;
            // Keeps the tinge and visibility notices and drops the rest. Their order is checked
            // too: the parent becomes visible before its box is tinged.
            if (n.kind == "tinge" || n.what == "vis") seen.push_back(n.kind + " " + n.what);
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"patchernotify vis", "tinge on"}));
        EXPECT_EQ(tinged, holder);
    }
    // In a patcher that no box holds there is no parent to open.
    auto *loose = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *alone = make_box(loose, R"({"ruvclass": "inlet", "patching_rect": [10, 10, 30, 30]})");
    ASSERT_NE(alone, nullptr);
    // The view is still linked to outer, so an empty list shows that a port box in the loose
    // patcher did not reach this unrelated one.
    patcher_test::recordingview_notices(view).clear();
    EXPECT_EQ(object_method(alone, S("mousedoubleclick")), nullptr);
    EXPECT_TRUE(patcher_test::recordingview_notices(view).empty());
    object_free(loose);
    // outer lives on until TearDown, so the link is cut before the view is freed; otherwise outer
    // would keep a link to a view that is gone.
    jpatcher_unlinkview(outer, view);
    object_free(view);
}

TEST_F(SubpatcherPorts, InletAndOutletBoxesSaveTheirCommentAndIndex)
{
    object *named = port("inlet", 100, "freq");
    object *plain = port("inlet", 20);
    object *out = port("outlet", 20, "left out");
    struct Saved {
        object *box;
        const char *comment;
        long index;
    };
    // "freq" is made first but sits at 100, to the right of the plain inlet at 20, so it saves 2.
    // Outlets are counted apart from inlets, so the single one saves 1.
    for (const Saved &s : {Saved{named, "freq", 2}, Saved{plain, "", 1}, Saved{out, "left out", 1}}) {
        SCOPED_TRACE(s.comment);
        dictionary *d = dictionary_new();
        jbox_appendtodictionary(reinterpret_cast<jbox *>(s.box), d);
        const char *comment = nullptr;
        ASSERT_EQ(dictionary_getstring(d, S("comment"), &comment), 0);
        EXPECT_STREQ(comment, s.comment);
        // Starts at a value no port has, so a lookup that left it untouched could not pass for a
        // saved index.
        atom_long index = -1;
        ASSERT_EQ(dictionary_getlong(d, S("index"), &index), 0);
        EXPECT_EQ(index, s.index);
        // The comment pointer came from this dictionary, so it is compared before the free.
        object_free(d);
    }
    // Read back, the ports keep their order and comments and nothing is refused.
    {
        ConsoleCapture cap;
        dictionary *saved = nullptr;
        patcher_test::write_patcher(outer, &saved);
        ASSERT_NE(saved, nullptr);
        atom a;
        // The saved dictionary is handed to the new patcher as its one creation argument.
        atom_setobj(&a, saved);
        auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // Freed before the copy is looked at, so what follows reads the new patcher's own state.
        object_free(saved);
        ASSERT_NE(again, nullptr);
        // Finding the box by the holder's id also shows that the id survives saving and loading.
        auto *box = reinterpret_cast<jbox *>(jpatcher_getboxfromid(again, jbox_get_id(holder)));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(jbox_numinlets(box), 2);
        EXPECT_EQ(jbox_numoutlets(box), 1);
        auto *inside = reinterpret_cast<jpatcher *>(jbox_get_object(reinterpret_cast<object *>(box)));
        EXPECT_EQ(comment_of(jpatcher_inletbox_at(inside, 1)), "freq");
        EXPECT_EQ(comment_of(jpatcher_inletbox_at(inside, 0)), "");
        EXPECT_EQ(comment_of(jpatcher_outletbox_at(inside, 0)), "left out");
        // An empty console means that reading back the saved comment and index printed no
        // complaint.
        EXPECT_EQ(cap.texts(), std::vector<std::string>{});
        object_free(again);
    }
    // In a patcher in no box the index is 0.
    jpatcher *loose = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *alone = make_box(loose, R"({"ruvclass": "outlet", "patching_rect": [0, 0, 30, 30]})");
    EXPECT_EQ(joutlet_getindex(alone), 0);
    object_free(loose);
}

// ---- legacy text ----

rect rect_of(object *box)
{
    rect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

TEST_F(SubpatcherPorts, ALegacyComletNamesTheNextInletBoxOnly)
{
    jpatcher *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    // The vpatcher line opens a subpatcher, the pop closes it, and the newobj line after it
    // becomes the box that holds it, so p ends with one box. "freq" stands before the first inlet
    // line, and the second inlet has no name line of its own.
    binbuf *text = ruvtest::binbuf_from_text(
        "#N vpatcher 20 20 300 300;\r#N comlet freq;\r#P inlet 10 20 15;\r#P inlet 40 20 15;\r"
        "#N comlet out;\r#P outlet 10 200;\r#P pop;\r#P newobj 40 40 60 196617 p inner;\r");
    ASSERT_EQ(jpatcher_pastefrombinbuf(p, text, 1), 0);
    object_free(text);
    ASSERT_EQ(jpatcher_getboxcount(p), 1);
    object *box = jpatcher_getnthobject(p, 0);
    auto *inside = reinterpret_cast<jpatcher *>(jbox_get_object(box));
    ASSERT_TRUE(inside && object_classname(inside) == S("jpatcher"));
    EXPECT_EQ(jbox_numinlets(reinterpret_cast<jbox *>(box)), 2);
    EXPECT_EQ(jbox_numoutlets(reinterpret_cast<jbox *>(box)), 1);

    object *first = jpatcher_inletbox_at(inside, 0), *second = jpatcher_inletbox_at(inside, 1);
    ASSERT_TRUE(first && second);
    const rect r = rect_of(first);
    // The inlet line gives x, y and one size: 10 20 15 becomes a box 15 wide and 15 high.
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{10, 20, 15, 15}));
    EXPECT_EQ(comment_of(first), "freq");
    EXPECT_EQ(comment_of(second), "");
    // A line too short for a size sets the place it has.
    object *out = jpatcher_outletbox_at(inside, 0);
    ASSERT_NE(out, nullptr);
    // This line is "10 200" with no size, so the place is all that can be checked against the
    // text.
    EXPECT_EQ(rect_of(out).x, 10);
    EXPECT_EQ(rect_of(out).y, 200);
    EXPECT_EQ(comment_of(out), "out");
    object_free(p);

    // The creator's own "comlet" row keeps the words the same way.
    p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(g_ruv_qnewobj, nullptr);
    atom words[2];
    // A symbol and a number are sent, to show that the words are joined with a space into "left
    // 2".
    atom_setsym(words, S("left"));
    atom_setlong(words + 1, 2);
    // Has to come before the paste: the words wait for the next inlet box that is made, here the
    // one from the legacy line.
    typedmess(g_ruv_qnewobj, S("comlet"), 2, words);
    text = ruvtest::binbuf_from_text("#P inlet 30 40 20;\r");
    ASSERT_EQ(jpatcher_pastefrombinbuf(p, text, 1), 0);
    object_free(text);
    ASSERT_EQ(jpatcher_getboxcount(p), 1);
    EXPECT_EQ(comment_of(jpatcher_getnthobject(p, 0)), "left 2");
    EXPECT_EQ(rect_of(jpatcher_getnthobject(p, 0)).width, 20);
    object_free(p);
}

}  // namespace

// ---- assistance ----

namespace {

// "assist_counter" says what its inlet does; "assist_plain" says nothing itself and
// understands bang, int, float, list and set, with an int outlet second; "assist_numbered"
// has only numbered inlet methods; "assist_chatty" says more than any buffer holds.
struct Plain {
    // Just the header; the four assistance classes share this layout and the constructor below,
    // and differ in the methods registered for them.
    object ob;
};

// The bodies are empty because the messages are not sent; what the tests read is the names and
// types they are registered with.
void nothing(Plain *) {}
void nothing_long(Plain *, atom_long) {}
void nothing_float(Plain *, double) {}
void nothing_gimme(Plain *, symbol *, long, atom *) {}

void counter_assist(Plain *, void *, long kind, long index, char *s)
{
    // Writes for the first inlet and leaves the buffer alone otherwise, so asking about inlet 1
    // gives the bare prefix "assist_counter (c1): ".
    if (kind == 1 && index == 0) std::strcpy(s, "bang increments");
}

void counter_inletinfo(Plain *, void *, long index, char *flag)
{
    *flag = index == 1 ? 1 : 0;
}

void chatty_assist(Plain *, void *, long, long, char *s)
{
    // Fills 511 characters and ends the string at 511, exactly 512 bytes. With the box's own
    // prefix in front the whole can no longer fit, which forces the cut.
    std::memset(s, 'w', 511);
    s[511] = 0;
}

void *plain_new(symbol *s, long, atom *)
{
    // One constructor serves four classes, so it finds the class to allocate by the name it was
    // made under.
    ruvclass *c = class_findbyname(S("box"), s);
    auto *x = static_cast<Plain *>(object_alloc(c));
    if (!x) return nullptr;
    // A new outlet goes in front of the older ones, so the "int" outlet made first ends up second.
    // The texts expect it at index 1 and an untyped one at index 0.
    if (s == S("assist_plain")) {
        outlet_new(x, "int");
        outlet_new(x, nullptr);
    }
    // Gives the counter a second inlet, which is the one counter_inletinfo reports as cold.
    if (s == S("assist_counter")) inlet_new(x, nullptr);
    return x;
}

void register_assist_classes()
{
    // Two tests call this and the classes stay registered for the process, so later calls do
    // nothing.
    static bool done = false;
    if (done) return;
    done = true;
    auto make = [](const char *name) {
        return class_new(name, as_method(plain_new), nullptr, sizeof(Plain), nullptr, atomtype_gimme, 0);
    };
    ruvclass *counter = make("assist_counter");
    class_addmethod(counter, as_method(nothing), "bang", 0);
    class_addmethod(counter, as_method(counter_assist), "assist", atomtype_cant, 0);
    class_addmethod(counter, as_method(counter_inletinfo), "inletinfo", atomtype_cant, 0);
    class_register(S("box"), counter);
    ruvclass *plain = make("assist_plain");
    class_addmethod(plain, as_method(nothing), "bang", 0);
    class_addmethod(plain, as_method(nothing_long), "int", atomtype_long, 0);
    class_addmethod(plain, as_method(nothing_float), "float", atomtype_float, 0);
    class_addmethod(plain, as_method(nothing_gimme), "list", atomtype_gimme, 0);
    class_addmethod(plain, as_method(nothing_gimme), "set", atomtype_gimme, 0);
    class_register(S("box"), plain);
    ruvclass *numbered = make("assist_numbered");
    class_addmethod(numbered, as_method(nothing_long), "in1", atomtype_long, 0);
    class_addmethod(numbered, as_method(nothing_float), "ft2", atomtype_float, 0);
    class_register(S("box"), numbered);
    ruvclass *chatty = make("assist_chatty");
    class_addmethod(chatty, as_method(chatty_assist), "assist", atomtype_cant, 0);
    class_register(S("box"), chatty);
}

}  // namespace

TEST_F(SubpatcherPorts, AssistanceTextsComeFromTheObjectOrFromTheBox)
{
    register_assist_classes();
    object *in = port("inlet", 20, "left input");
    object *plainin = port("inlet", 60);
    object *out = port("outlet", 20);
    auto box = [&](const char *text, const char *varname) {
        std::string json = std::string(R"({"ruvclass": "newobj", "text": ")") + text +
                           R"(", "patching_rect": [10, 300, 100, 22])";
        if (varname) json += std::string(R"(, "varname": ")") + varname + "\"";
        return reinterpret_cast<jbox *>(make_box(outer, (json + "}").c_str()));
    };
    jbox *counter = box("assist_counter", "c1");
    jbox *unnamed = box("assist_counter", nullptr);
    jbox *plain = box("assist_plain", nullptr);
    jbox *numbered = box("assist_numbered", nullptr);
    // Read from the holder instead of spelled out, so the expected texts follow whatever
    // description the box has.
    const std::string held_description = object_attr_getsym(holder, S("description"))->name;
    struct Case {
        jbox *b;
        long kind, index;
        std::string text;
        char cold;
    };
    // Kind 1 asks about inlets and kind 2 about outlets, with the index from 0 while the text
    // counts from 1. The plain class understands five messages; the text names four and ends in
    // dots in place of "set".
    const Case cases[] = {
        {counter, 1, 0, "assist_counter (c1): bang increments", 0},
        {counter, 1, 1, "assist_counter (c1): ", 1},
        {unnamed, 1, 0, "assist_counter: bang increments", 0},
        {plain, 1, 0, "assist_plain inlet 1 (bang,int,float,list...)", 0},
        {plain, 2, 1, "assist_plain outlet 2 (int)", 0},
        {plain, 2, 0, "assist_plain outlet 1 ", 0},
        {numbered, 1, 0, "assist_numbered inlet 1", 0},
        {held(), 1, 0, held_description + ": \"left input\"", 0},
        {held(), 1, 1, held_description + ": ", 0},
        {held(), 2, 0, held_description + ": ", 0},
        {reinterpret_cast<jbox *>(in), 2, 0, "inlet: \"left input\"", 0},
        {reinterpret_cast<jbox *>(plainin), 2, 0, "inlet: Outputs Incoming Messages to Patcher", 0},
        {reinterpret_cast<jbox *>(out), 1, 0, "outlet: Sends Messages Out Patcher's Outlet", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char text[512];
        // Filled with letters and then emptied, so a text written without its end would run on
        // into the x's and fail the comparison.
        std::memset(text, 'x', sizeof text);
        text[0] = 0;
        // 7 is neither answer, so for an inlet the call has to write the flag even when it is 0.
        // For outlets the flag is not checked.
        char cold = 7;
        assist_getstring(c.b, c.kind, c.index, text, &cold);
        EXPECT_EQ(std::string(text), c.text);
        if (c.kind == 1) {
            EXPECT_EQ(cold, c.cold);
        }
    }
}

TEST_F(SubpatcherPorts, AssistanceTextsAreCutToTheirBuffer)
{
    register_assist_classes();
    jbox *b = reinterpret_cast<jbox *>(
        make_box(outer, R"({"ruvclass": "newobj", "text": "assist_chatty", "varname": "a_rather_long_name",
                   "patching_rect": [10, 300, 100, 22]})"));
    ASSERT_NE(b, nullptr);
    // Longer than the 512 bytes a text may take, so the last 88 stay as a margin where a write too
    // far would show.
    char text[600];
    std::memset(text, 'Z', sizeof text);
    assist_getstring(b, 1, 0, text, nullptr);
    EXPECT_EQ(std::strlen(text), 511u);
    // The prefix is 13 characters of class name, 2 for " (", 18 of name and 3 for "): ", 36 in
    // all. It survives whole, and the cut falls on the object's words, of which 475 characters
    // fit.
    EXPECT_EQ(std::string(text, 36), "assist_chatty (a_rather_long_name): ");
    EXPECT_EQ(text[sizeof text - 1], 'Z') << "nothing written past 512 bytes";
    EXPECT_EQ(text[512], 'Z');
}

// ---- abstractions ----

std::string tag_of(object *box)
{
    object *o = jbox_get_object(box);
    // The class is checked before the cast, so an empty box or one holding something else gives an
    // empty tag.
    return o && object_classname(o) == S("ports_rec") ? reinterpret_cast<Rec *>(o)->tag->name : "";
}

class Abstractions : public SubpatcherPorts {
protected:
    void SetUp() override
    {
        SubpatcherPorts::SetUp();
        // Puts the fixture patchers on the search path, so a box text naming one of them can find
        // its file.
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_FIXTURES_DIR "/abstractions", 0, 0), 0);
    }
    object *typed(const char *text, double y)
    {
        const std::string json = std::string(R"({"ruvclass": "newobj", "text": ")") + text +
                                 R"(", "patching_rect": [300, )" + std::to_string(y) + ", 100, 22]}";
        return make_box(outer, json.c_str());
    }
    static jpatcher *inside(object *box)
    {
        object *o = jbox_get_object(box);
        // Null when the box holds nothing or something other than a patcher. The self-loading test
        // relies on this to see where its chain ends.
        return o && object_classname(o) == S("jpatcher") ? reinterpret_cast<jpatcher *>(o) : nullptr;
    }
};

TEST_F(Abstractions, ABoxNamingAPatcherFileLoadsItWithTheArgumentsAndItsPortsCarryMessages)
{
    // The name with and without its extension must lead to the same file, arguments and ports.
    for (const char *text : {"tagged 5 8", "tagged.ruvpat 5 8"}) {
        SCOPED_TRACE(text);
        heard().clear();
        object *box = typed(text, 200);
        jpatcher *p = inside(box);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(object_attr_getsym(p, S("filename")), S("tagged.ruvpat"));
        EXPECT_EQ(object_attr_getlong(p, S("abstraction")), 1);
        auto *b = reinterpret_cast<jbox *>(box);
        EXPECT_EQ(jbox_numinlets(b), 1);
        EXPECT_EQ(jbox_numoutlets(b), 1);
        // The first argument, 5, tags a recorder directly in the file; the second, 8, tags one a
        // level deeper.
        EXPECT_EQ(tag_of(jpatcher_getboxfromid(p, S("obj-2"))), "5");
        jpatcher *deeper = inside(jpatcher_getboxfromid(p, S("obj-4")));
        ASSERT_NE(deeper, nullptr);
        EXPECT_EQ(tag_of(jpatcher_getboxfromid(deeper, S("obj-1"))), "8")
            << "a subpatcher inside reads them too";

        object *src = rec(outer, "src", 300, 100), *sink = rec(outer, "sink", 300, 300);
        connect(outer, src, 0, box, 0);
        connect(outer, box, 0, sink, 0);
        send_int(src, 3);
        // The middle entry carries the tag 5: the recorder inside the abstraction sits between its
        // inlet and outlet boxes.
        EXPECT_EQ(heard(), (std::vector<std::string>{"src 3", "5 3", "sink 3"}));
        char said[512] = "";
        assist_getstring(b, 1, 0, said, nullptr);
        EXPECT_EQ(std::string(said),
                  std::string(object_attr_getsym(box, S("description"))->name) + ": \"value\"");
        // Leaves outer without this round's boxes before the second spelling is tried.
        for (object *o : {box, src, sink}) object_free(o);
    }
}

TEST_F(SubpatcherPorts, AnAbstractionBesideItsDocumentIsFoundThereOffTheSearchPath)
{
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    // This test uses the plain ports fixture and does not add the folder to the search path, so
    // the inner file can be found only through the outer one's place.
    const std::filesystem::path folder = std::filesystem::path(home) / "beside";
    std::filesystem::create_directories(folder);
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before it is loaded.
    std::ofstream(folder / "beside_inner.ruvpat")
        << R"({"patcher": {"boxes": [{"box": {"ruvclass": "inlet", "id": "obj-1", "patching_rect": [10, 10, 30, 30]}}]}})";
    std::ofstream(folder / "beside_outer.ruvpat")
        << R"({"patcher": {"boxes": [{"box": {"ruvclass": "newobj", "id": "obj-1", "text": "beside_inner", "patching_rect": [10, 10, 90, 22]}}]}})";
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    // Splits the full path into a folder number and a file name, the two things fileload takes.
    ASSERT_EQ(path_frompathname((folder / "beside_outer.ruvpat").c_str(), &path, name), 0);
    auto *p = static_cast<jpatcher *>(fileload(name, path));
    ASSERT_NE(p, nullptr);
    object *box = jpatcher_getboxfromid(p, S("obj-1"));
    ASSERT_NE(box, nullptr);
    object *o = jbox_get_object(box);
    EXPECT_EQ(o ? object_classname(o) : nullptr, S("jpatcher")) << "not found beside the document";
    EXPECT_EQ(jbox_numinlets(reinterpret_cast<jbox *>(box)), 1);
    object_free(p);
}

TEST_F(Abstractions, AFileThatLoadsItselfIsRefusedWithAPlaceholderAndANameFoundNowhereStaysOne)
{
    struct Case {
        const char *text;
        std::vector<const char *> chain;  // the boxes inside, one level each, down to the refused one
        std::string console;
    };
    const Case cases[] = {
        {"itself", {"obj-2"}, "itself.ruvpat: loads itself: not loaded again"},
        {"ping", {"obj-2", "obj-1"}, "ping.ruvpat: loads itself: not loaded again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Opened before the box is made, because the refusal is printed while the file loads.
        ConsoleCapture cap;
        object *box = typed(c.text, 200);
        jpatcher *p = inside(box);
        ASSERT_NE(p, nullptr);
        object *last = nullptr;
        // Goes down one level for each id. For "ping", obj-2 holds a second patcher whose obj-1 is
        // the refused box. p turns null at that box, so the check at the top fails if the nesting
        // ends sooner than the chain says.
        for (const char *id : c.chain) {
            ASSERT_NE(p, nullptr);
            last = jpatcher_getboxfromid(p, S(id));
            p = inside(last);
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(jnewobj_creationfailed(last), 1);
        // Exactly one line: the file is refused at the first repeat, so the loading neither goes
        // on nor complains again.
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{c.console}));
        object_free(box);
    }
    ConsoleCapture cap;
    object *missing = typed("nowhere_to_be_found 5", 200);
    EXPECT_EQ(jnewobj_creationfailed(missing), 1);
    // The message gives the name alone, without the argument 5 typed after it.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"nowhere_to_be_found: no such object"}));
}
