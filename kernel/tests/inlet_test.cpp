// Inlet records: numbered inlets and their range check, what each kind of record does
// with each message (and the texts of wrong ones), the check typed outlets ask of
// them, the queries, where the holder's extension store lives as records come and go,
// retargeting, chained inlets telling the objects upstream that cords changed, and
// numbers through long chains of them following every change of the chain.
#include "ruv/inlet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "outlet_test_support.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/post.h"

using namespace outlet_test;

namespace {

// Wires outlets of sender objects to inlet records, sends messages and compares what the receivers
// wrote to the shared calls() log, or what a ConsoleCapture caught, with exact texts in exact
// order. Objects makes the senders and receivers of a test, and the mask here gives a receiver its
// bang, int, float, list, anything, numbered and foo handlers. Because the log keeps growing, a
// test that checks in stages clears it before the next send. The chain tests add a second path, on
// which a changed cord is reported backwards from an outlet to the senders that feed it.
constexpr unsigned kAll = M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING | M_NUMBERED | M_FOO;

TEST(InletNumbered, OutOfRangeNumbersAreRefusedWithTwoLines)
{
    Objects objs;
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    // The values lie just outside the numbers the other tests use, 1 to 9: 0 below, 10 above and
    // -1 for a negative. 10 goes to floatin and the others to intin, so both makers are seen to
    // return null with the same lines.
    for (short n : {short(0), short(10), short(-1)}) {
        // A new capture for each number keeps the two lines of one refusal from mixing with those
        // of the previous one.
        ConsoleCapture cap;
        EXPECT_EQ(n == 10 ? floatin(x, n) : intin(x, n), nullptr);
        EXPECT_EQ(cap.texts(),
                  (Texts{"- external object error:", "inlet " + std::to_string(n) + " out of range"}));
    }
    // The object's own inlet counts as one, so a count still at 1 shows that no refused call left
    // a record behind.
    EXPECT_EQ(inlet_count(&x->ob), 1);
}

TEST(InletNumbered, NumberedInletsCallTheirMethodConvertingNumbers)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    inlet *i9 = intin(x, 9);
    inlet *f1 = floatin(x, 1);
    ASSERT_TRUE(i9 && f1);
    // A second outlet on the same sender keeps the two records apart: s->out feeds only in9 and o2
    // feeds only ft1.
    outlet *o2 = outlet_new(s, nullptr);
    ASSERT_EQ(outlet_add(s->out, i9), 0);
    ASSERT_EQ(outlet_add(o2, f1), 0);
    outlet_int(s->out, 4);
    outlet_float(s->out, -2.75);  // truncated toward zero
    // Conversion follows the record and not the message. The int 3 reaches the float method ft1,
    // and 0.5 keeps its fraction there, while the int record above turned -2.75 into -2.
    outlet_int(o2, 3);
    outlet_float(o2, 0.5);
    EXPECT_EQ(calls(), (Texts{"x in9 4", "x in9 -2", "x ft1 3", "x ft1 0.5"}));
}

// Records share what they expect with every record of the same selector and method:
// records of many pairs made in turn, on two holders, each keep their own.
TEST(InletNumbered, RecordsOfManyKindsMadeInTurnKeepTheirOwnSelectorAndMethod)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    // Both holders are of one class, so a record of the same kind on x and on y has the same
    // selector and method name. Only the prefix in the log tells which holder was called.
    Rec *holders[] = {objs.make("inlet_test_all", kAll, "x"), objs.make("inlet_test_all", kAll, "y")};
    struct Kind {
        bool integer;
        short n;
    };
    // Inlet 1 appears as int and as float, which differ in selector and method though not in
    // number. Both kinds come back at the end, after others were made, to show that a repeated
    // kind still finds its own pair.
    const Kind kinds[] = {{true, 1}, {false, 1}, {true, 2}, {true, 3}, {true, 9}, {false, 1}, {true, 1}};
    Texts expected;
    for (const Kind &k : kinds)
        for (Rec *h : holders) {
            inlet *in = k.integer ? intin(h, k.n) : floatin(h, k.n);
            ASSERT_NE(in, nullptr);
            const std::string name = (k.integer ? "in" : "ft") + std::to_string(k.n);
            EXPECT_EQ(inlet_getselector(in), gensym(k.integer ? "int" : "float")) << name;
            EXPECT_EQ(inlet_getmethod(in), getfn(h, gensym(name.c_str()))) << name;
            // Each record gets an outlet of its own, so a send reaches that record alone. The
            // value sent is the inlet number: kind {true, 9} on the second holder must log "y in9
            // 9".
            outlet *o = outlet_new(s, nullptr);
            ASSERT_EQ(outlet_add(o, in), 0);
            outlet_int(o, k.n);
            expected.push_back(std::string(h == holders[0] ? "x " : "y ") + name + " " + std::to_string(k.n));
        }
    // Seven kinds on two holders give fourteen lines, compared in the order in which the records
    // were made.
    EXPECT_EQ(calls(), expected);
    // Index 0 is the object itself and index 1 the last record made, {true, 1}. Index 2 is
    // therefore the one made before it on this holder, {false, 1}, whose selector is float.
    EXPECT_EQ(inlet_getselector(static_cast<inlet *>(inlet_nth(&holders[0]->ob, 2))), gensym("float"))
        << "the records stand newest first";
}

struct WrongCase {
    const char *what;  // the kind of record
    const char *send;  // what arrives
    const char *text;  // the error on the holder
};

class InletWrongMessage : public ::testing::TestWithParam<WrongCase> {};

TEST_P(InletWrongMessage, HolderReportsIt)
{
    const WrongCase &tc = GetParam();
    Objects objs;
    // The sender's outlet has no type, so outlet_add accepts each record here and the mismatch
    // shows only once the message arrives.
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    // "int" and "float" stand for numbered inlets made by intin and floatin. Another name is
    // passed to inlet_new and becomes the message that the record expects.
    inlet *in = std::string(tc.what) == "int"     ? intin(x, 1)
                : std::string(tc.what) == "float" ? floatin(x, 1)
                                                  : inlet_new(x, tc.what);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(outlet_add(s->out, in), 0);
    atom two[2] = {along(1), along(2)};
    ConsoleCapture cap;
    const std::string send = tc.send;
    // At most one of these branches runs for a case. A name without a branch would send nothing,
    // and the test would then stop at the row count below.
    if (send == "bang") outlet_bang(s->out);
    if (send == "int") outlet_int(s->out, 1);
    if (send == "float") outlet_float(s->out, 1.5);
    if (send == "list") outlet_list(s->out, gensym("list"), 2, two);
    if (send == "bar") outlet_anything(s->out, gensym("bar"), 2, two);
    // This is an ASSERT because the next lines read row 0, which must exist.
    ASSERT_EQ(cap.rows().size(), 1u);
    EXPECT_EQ(cap.rows()[0].text, tc.text);
    // The row points at the object that holds the inlet, not at the sender. The empty log then
    // shows that no method of the holder ran as a fallback, although its class has handlers for
    // all these messages.
    EXPECT_EQ(cap.rows()[0].obj, &x->ob);
    EXPECT_TRUE(calls().empty());
}

// The texts differ in what they name. Bang, int and float give the message and end with what the
// record expects, list gives only the message, and any other message gives neither, so "bar" does
// not appear in its own error.
INSTANTIATE_TEST_SUITE_P(Cases, InletWrongMessage,
                         ::testing::Values(WrongCase{"int", "bang", "inlet: bang: wrong message int"},
                                           WrongCase{"foo", "int", "inlet: int: wrong message or type foo"},
                                           WrongCase{"foo", "float",
                                                     "inlet: float: wrong message or type foo"},
                                           WrongCase{"int", "list", "inlet: list: wrong message or type"},
                                           WrongCase{"foo", "bar", "inlet: wrong message or type"},
                                           WrongCase{"float", "bar", "inlet: wrong message or type"}));

TEST(InletForwarding, NamedInletCallsItsMethodAndOpenInletDispatchesByName)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    Rec *t = objs.make("inlet_test_all", kAll, "t");
    inlet *named = inlet_new(x, "foo");
    // The record is held by x but sends to t. With the last two arguments null it expects no
    // particular message, so each one goes to t's method of the same name, and "other", which has
    // no method there, ends in anything.
    inlet *open = inlet4(x, t, nullptr, nullptr);
    outlet *o2 = outlet_new(s, nullptr);
    ASSERT_EQ(outlet_add(s->out, named), 0);
    ASSERT_EQ(outlet_add(o2, open), 0);
    atom a[2] = {along(1), asym("z")};
    outlet_anything(s->out, gensym("foo"), 2, a);
    outlet_bang(o2);
    outlet_int(o2, 5);
    outlet_float(o2, 0.25);
    outlet_list(o2, gensym("list"), 2, a);
    outlet_anything(o2, gensym("other"), 1, a);
    EXPECT_EQ(calls(),
              (Texts{"x foo 1 z", "t bang", "t int 5", "t float 0.25", "t list 1 z", "t anything other 1"}));

    calls().clear();
    // Retargeting changes the record in place. The cord from o2 is not touched, and the next int
    // lands on x instead of t.
    inlet_to(open, x);
    outlet_int(o2, 6);
    EXPECT_EQ(calls(), (Texts{"x int 6"}));
}

struct CheckinCase {
    const char *expected;  // the record's selector ("int" and "float" are numbered inlets)
    const char *offered;   // the outlet's type
    bool accepted;
};

class InletCheckin : public ::testing::TestWithParam<CheckinCase> {};

TEST_P(InletCheckin, TypedOutletsAskTheRecord)
{
    const CheckinCase &tc = GetParam();
    Objects objs;
    // The outlet is given the offered type here, which makes the check happen when the cord is
    // made and not when a message arrives.
    Rec *s = objs.sender("s", tc.offered);
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    const std::string e = tc.expected;
    inlet *in = e == "int" ? intin(x, 1) : e == "float" ? floatin(x, 1) : inlet_new(x, tc.expected);
    // The question is asked before the capture begins, so the lines checked below come from
    // outlet_add alone. Both must agree: a nonzero answer here goes with a 0 from outlet_add, and
    // zero with a 1.
    EXPECT_EQ(outlet_canadd(s->out, in) != 0, tc.accepted);
    ConsoleCapture cap;
    EXPECT_EQ(outlet_add(s->out, in), tc.accepted ? 0 : 1);
    if (tc.accepted) {
        EXPECT_TRUE(cap.texts().empty());
    } else {
        EXPECT_EQ(cap.texts(), (Texts{"can't connect (outlet_test_sender) to (inlet_test_all)",
                                      std::string("(doesn't match \"") + tc.offered + "\")"}));
        // A refused cord is reported on the sender, whereas a wrong message is reported on the
        // holder of the inlet.
        EXPECT_EQ(cap.rows()[0].obj, &s->ob);
        EXPECT_EQ(cap.rows()[0].kind, POST_KIND_ERROR);
    }
}

// Int and float stand in for each other, and a float record also takes a list outlet. A bang
// record takes neither int nor list, and a foo record accepts its own name but not list, so
// accepting lists is not general.
INSTANTIATE_TEST_SUITE_P(
    Cases, InletCheckin,
    ::testing::Values(CheckinCase{"float", "int", true}, CheckinCase{"float", "list", true},
                      CheckinCase{"float", "float", true}, CheckinCase{"float", "bang", false},
                      CheckinCase{"int", "float", true}, CheckinCase{"bang", "bang", true},
                      CheckinCase{"bang", "int", false}, CheckinCase{"bang", "list", false},
                      CheckinCase{"foo", "foo", true}, CheckinCase{"foo", "list", false}));

TEST(InletQueries, CountAndNthCountTheObjectsOwnInlet)
{
    Objects objs;
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    EXPECT_EQ(inlet_count(&x->ob), 1);
    EXPECT_EQ(inlet_nth(&x->ob, 0), x);
    // An index past the last inlet gives null and not an error.
    EXPECT_EQ(inlet_nth(&x->ob, 1), nullptr);
    // Inlet 2 is made before inlet 1, so the order checked below is that of making, newest first,
    // and not that of the inlet numbers.
    inlet *b = intin(x, 2);
    inlet *a = intin(x, 1);  // at the head
    EXPECT_EQ(inlet_count(&x->ob), 3);
    EXPECT_EQ(inlet_nth(&x->ob, 1), a);
    EXPECT_EQ(inlet_nth(&x->ob, 2), b);
    // inlet_isinlet tells a record from an object, which matters because inlet_nth can return
    // either: the object at index 0 and records after it.
    EXPECT_TRUE(inlet_isinlet(a));
    EXPECT_FALSE(inlet_isinlet(x));

    ruvclass *c = rec_class("inlet_test_noinlet", M_INT | M_NUMBERED);
    // Without an inlet of its own, y counts just the record made below. The same steps on x would
    // give 2.
    class_setnoinlet(c);
    Rec *y = objs.make(c, "y");
    intin(y, 1);
    EXPECT_EQ(inlet_count(&y->ob), 1);
}

// ---- the extension store in the inlet list ------------------------------------------------

TEST(InletStore, StoreStaysFindableWhileRecordsComeAndGo)
{
    Objects objs;
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    Rec *value = objs.make("inlet_test_all", kAll, "v");
    symbol *key = gensym("inlet_test_key");
    ASSERT_EQ(object_obex_store(x, key, &value->ob), RUV_ERR_NONE);
    object *found = nullptr;
    // found is set back to null before each lookup, so a lookup that finds nothing cannot pass
    // with the pointer left by an earlier one.
    auto lookup = [&] {
        found = nullptr;
        object_obex_lookup(x, key, &found);
        return found;
    };
    // Only a container stands in the list: the object still has its own inlet.
    EXPECT_TRUE(inlet_iscontainer(x->ob.inlets));
    EXPECT_EQ(inlet_count(&x->ob), 1);
    EXPECT_EQ(inlet_nth(&x->ob, 0), &x->ob);
    // The container is part of the list but must not be seen by queries, so index 1 and beyond are
    // null although x->ob.inlets is not.
    for (long n = 1; n < 3; ++n) EXPECT_EQ(inlet_nth(&x->ob, n), nullptr);

    inlet *first = intin(x, 1);  // replaces the container
    EXPECT_EQ(x->ob.inlets, first);
    EXPECT_EQ(inlet_count(&x->ob), 2);
    EXPECT_EQ(lookup(), &value->ob);

    inlet *second = intin(x, 2);  // the new head takes the store
    EXPECT_EQ(second->obex, object_obex_get(x));
    // One record at a time carries the store, and it is the head of the list. A record that kept
    // the pointer after losing that place would leave two holders of one store.
    EXPECT_EQ(first->obex, nullptr);
    // Deleting the head hands the store to the next record, so the key must still be found through
    // first.
    inlet_delete(second);
    EXPECT_EQ(x->ob.inlets, first);
    EXPECT_EQ(lookup(), &value->ob);

    inlet_delete(first);  // the only record: a container takes its place
    EXPECT_TRUE(inlet_iscontainer(x->ob.inlets));
    EXPECT_EQ(inlet_count(&x->ob), 1);
    EXPECT_EQ(lookup(), &value->ob);

    // An append would normally go behind the last entry. Here the list holds just the container,
    // so the new record becomes the head with nothing after it and carries the store on.
    inlet *tail = inlet_append(&x->ob, x, gensym("int"), gensym("in3"));  // takes over from the container
    EXPECT_EQ(x->ob.inlets, tail);
    EXPECT_EQ(tail->next, nullptr);
    EXPECT_EQ(lookup(), &value->ob);
    // The entry leaves the store before objs, which made both x and value, goes out of scope.
    object_obex_chuck(x, key);
}

TEST(InletStore, SecondStoreIsRefused)
{
    Objects objs;
    Rec *x = objs.make("inlet_test_all", kAll, "x");
    ASSERT_NE(object_obex_enforce(x), nullptr);
    obex_store *other = nullptr;
    {
        Rec *y = objs.make("inlet_test_all", kAll, "y");
        other = object_obex_enforce(y);
    }
    ConsoleCapture cap;
    // x has had a store since object_obex_enforce above, so the store of y is turned down instead
    // of replacing it, and the line names the class of x.
    EXPECT_EQ(object_obex_set(x, other), RUV_ERR_GENERIC);
    EXPECT_EQ(cap.texts(),
              (Texts{"object_obex_set_sneaky: already existing outlet object obex for inlet_test_all"}));
}

// ---- chained inlets ----------------------------------------------------------------------

void userconnect_method(Rec *x, outlet *o)
{
    // The ordinal tells which outlet of the object was reported. It counts from 0, so an object
    // with one outlet logs "userconnect 0".
    calls().push_back(std::string(x->name) + " userconnect " + std::to_string(outlet_ordinal(o)));
}

ruvclass *connect_class()
{
    // The class is built and registered on the first call, and later calls return the same
    // pointer.
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("inlet_test_userconnect", as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
        class_addmethod(k, as_method(rec_int), "int", atomtype_long, 0);
        class_addmethod(k, as_method(userconnect_method), "userconnect", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(InletChain, MessagesPassThroughAndCordChangesReachTheObjectsUpstream)
{
    Objects objs;
    Rec *up = objs.make(connect_class(), "up");  // sends into a sub-patcher
    up->out = outlet_new(up, nullptr);
    Rec *sub = objs.make(connect_class(), "sub");  // the sub-patcher: its inlet feeds an inlet box's outlet
    Rec *box = objs.make(connect_class(), "box");
    outlet *boxout = outlet_new(box, nullptr);
    Rec *inside = objs.make("inlet_test_all", kAll, "inside");
    // The path of a number is up->out, then this record held by sub, then boxout, then inside. No
    // object in between handles it, which is why the log shows one line per send.
    inlet *in = inlet4(sub, boxout, nullptr, nullptr);
    // Chaining makes this record the feeder of boxout. That is the link a notification follows
    // backwards, from boxout to the record and on to the outlets connected to it.
    inlet_chain(in);
    EXPECT_EQ(outlet_feeder(boxout), in);
    ASSERT_EQ(outlet_add(up->out, in), 0);
    ASSERT_EQ(outlet_add(boxout, inside), 0);

    outlet_int(up->out, 5);
    EXPECT_EQ(calls(), (Texts{"inside int 5"}));

    calls().clear();
    // box and sub are of the same class as up and have a userconnect method too, but the log shows
    // that only the sender at the far end is told.
    outlet_notify(boxout);   // the cord inside changed: the sender upstream hears it
    outlet_notify(up->out);  // a cord of up changed: up itself
    EXPECT_EQ(calls(), (Texts{"up userconnect 0", "up userconnect 0"}));

    // Every sender connected to the inlet hears it, the newest first, until its cord goes.
    Rec *up2 = objs.make(connect_class(), "up2");
    up2->out = outlet_new(up2, nullptr);
    ASSERT_EQ(outlet_add(up2->out, in), 0);
    calls().clear();
    outlet_notify(boxout);
    EXPECT_EQ(calls(), (Texts{"up2 userconnect 0", "up userconnect 0"}));
    // Only the cord of up is cut. The record stays the feeder of boxout and still leads to up2.
    outlet_rm(up->out, in);
    calls().clear();
    outlet_notify(boxout);
    EXPECT_EQ(calls(), (Texts{"up2 userconnect 0"}));

    ConsoleCapture cap;
    // inside is an ordinary object, so this record has no outlet that could take it as feeder, and
    // chaining answers with one line.
    inlet *bad = inlet4(sub, inside, nullptr, nullptr);
    inlet_chain(bad);
    EXPECT_EQ(cap.texts(), (Texts{"inlet_chain: the inlet's target is not an outlet"}));
}

// Few outlets have a feeder, so it is not kept in the record: each answers its own, a
// later chain replaces it, and an outlet freed takes it along, telling the inlet.
TEST(InletChain, EachOutletAnswersItsOwnFeederUntilItIsFreed)
{
    Objects objs;
    Rec *up = objs.sender("up", nullptr);
    Rec *up2 = objs.sender("up2", nullptr);
    Rec *sub = objs.make(connect_class(), "sub");
    Rec *box = objs.make(connect_class(), "box");
    Rec *inside = objs.make("inlet_test_all", kAll, "inside");
    outlet *first = outlet_new(box, nullptr);
    outlet *second = outlet_new(box, nullptr);
    outlet *plain = outlet_new(box, nullptr);
    inlet *a = inlet4(sub, first, nullptr, nullptr);
    inlet *b = inlet4(sub, second, nullptr, nullptr);
    inlet_chain(a);
    inlet_chain(b);
    EXPECT_EQ(outlet_feeder(first), a);
    EXPECT_EQ(outlet_feeder(second), b);
    EXPECT_EQ(outlet_feeder(plain), nullptr);
    EXPECT_EQ(outlet_feeder(nullptr), nullptr);

    // This record has the same target as a. Chaining it moves the role of feeder from a to the new
    // record.
    inlet *again = inlet4(sub, first, nullptr, nullptr);
    inlet_chain(again);
    EXPECT_EQ(outlet_feeder(first), again);

    // The cords are made before the outlet is freed, so the later send goes through a live cord
    // into a record whose target has gone.
    ASSERT_EQ(outlet_add(up->out, again), 0);
    ASSERT_EQ(outlet_add(up2->out, b), 0);
    ASSERT_EQ(outlet_add(second, inside), 0);
    // Freeing the outlet clears the target of the record that feeds it. Without that, the next int
    // would be forwarded to freed memory.
    object_free(first);
    EXPECT_EQ(again->target, nullptr);
    outlet_int(up->out, 3);  // reaches nothing
    EXPECT_TRUE(calls().empty());
    outlet_int(up2->out, 4);
    EXPECT_EQ(calls(), (Texts{"inside int 4"}));
    // Outlets made later, in the freed one's memory or not, have none.
    std::vector<outlet *> later;
    // Making many outlets raises the chance that one gets the address of the freed one. A feeder
    // entry kept by address and not removed would then answer for the wrong outlet.
    for (int i = 0; i < 64; ++i) later.push_back(outlet_new(box, nullptr));
    for (outlet *o : later) EXPECT_EQ(outlet_feeder(o), nullptr);
    EXPECT_EQ(outlet_feeder(second), b);
}

// A chain of records that only pass numbers on, as the ports of nested subpatchers do:
// the sender's untyped outlet into record 0, record k forwarding to outlet k, outlet k
// into record k + 1, the last outlet into `end`. Longer than what one send skips.
struct PassChain {
    static constexpr int kLength = 20;
    using Change = void (*)(PassChain &);
    Objects objs;
    Rec *up = objs.sender("up", nullptr);
    Rec *end = objs.make("inlet_test_all", kAll, "end");
    Rec *side = objs.make("inlet_test_all", kAll, "side");
    std::vector<outlet *> outs;
    std::vector<inlet *> records;
    Change during = nullptr;  // made by `end` when it hears the first number

    PassChain()
    {
        // previous is the outlet that the next record hangs on. It starts as up->out, becomes
        // outs[0] after the first round, and is outs[19] when end is connected.
        outlet *previous = up->out;
        for (int k = 0; k < kLength; ++k) {
            // The mask 0 gives the stage no handlers, so a number can only pass through its record
            // and never stop at the stage itself.
            Rec *stage = objs.make(rec_class("inlet_test_stage", 0), "stage");
            outs.push_back(outlet_new(stage, nullptr));
            records.push_back(inlet4(stage, outs.back(), nullptr, nullptr));
            inlet_chain(records.back());
            EXPECT_EQ(outlet_add(previous, records.back()), 0);
            previous = outs.back();
        }
        EXPECT_EQ(outlet_add(previous, end), 0);
        // The hook finds its chain through this pointer, so a PassChain must stay at the address
        // where it was constructed.
        end->arg = this;
        end->hook = [](Rec *x, const std::string &) {
            auto *chain = static_cast<PassChain *>(x->arg);
            if (Change c = chain->during) {
                // The change is cleared before it runs, so it is made once even if it causes
                // another number to arrive, and the later sends find the chain already changed.
                chain->during = nullptr;
                c(*chain);
            }
        };
    }
};

TEST(InletChain, NumbersThroughAChainOfPortsFollowEveryChangeOfIt)
{
    struct Case {
        const char *what;
        PassChain::Change change;
        bool while_sending;  // made by the receiver while the first number is delivered
        Texts heard;
    };
    const Texts none;
    // heard lists what the sends of 2 and 2.5 produce after the change. With a second cord on
    // outs[12], side comes before end because the newest cord is served first. Where the chain is
    // broken and nothing replaces the missing part, the list is empty.
    const std::vector<Case> cases = {
        {"nothing changes", [](PassChain &) {}, false, {"end int 2", "end float 2.5"}},
        {"a cord inside goes elsewhere",
         [](PassChain &c) {
             // outs[9] normally leads into records[10]. Moving its cord to side skips records 10
             // to 19, so end hears nothing more.
             outlet_rm(c.outs[9], c.records[10]);
             outlet_add(c.outs[9], c.side);
         },
         false,
         {"side int 2", "side float 2.5"}},
        {"a cord inside goes elsewhere while a number arrives",
         [](PassChain &c) {
             // This change runs inside the delivery of the number 1, while the send that came
             // through outs[2] has not yet returned.
             outlet_rm(c.outs[2], c.records[3]);
             outlet_add(c.outs[2], c.side);
         },
         true,
         {"side int 2", "side float 2.5"}},
        {"a second cord inside",
         [](PassChain &c) { outlet_add(c.outs[12], c.side); },
         false,
         {"side int 2", "end int 2", "side float 2.5", "end float 2.5"}},
        {"a record forwards elsewhere", [](PassChain &c) { inlet_to(c.records[5], c.side); }, false,
         {"side int 2", "side float 2.5"}},
        {"an outlet inside is disabled", [](PassChain &c) { outlet_enable(c.outs[3], 0); }, false, none},
        {"an outlet inside is freed", [](PassChain &c) { object_free(c.outs[14]); }, false, none},
        {"a record inside is freed", [](PassChain &c) { object_free(c.records[7]); }, true, none},
        {"the last cord goes", [](PassChain &c) { outlet_rm(c.outs.back(), c.end); }, false, none},
    };
    for (const Case &tc : cases) {
        // Each case needs a new chain, since the changes cannot be undone, and the first check
        // below relies on the log being empty at this point.
        PassChain chain;
        if (tc.while_sending) chain.during = tc.change;
        // A number passes before the change so that whatever a send remembers about the path
        // already exists when the chain is altered. Even a change made during delivery leaves this
        // number's line as it is, because end has received it.
        outlet_int(chain.up->out, 1);
        EXPECT_EQ(calls(), (Texts{"end int 1"})) << tc.what;
        if (!tc.while_sending) tc.change(chain);
        calls().clear();
        outlet_int(chain.up->out, 2);
        outlet_float(chain.up->out, 2.5);
        EXPECT_EQ(calls(), tc.heard) << tc.what;
    }
}

}  // namespace
