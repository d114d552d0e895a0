// Message delivery: "doesn't understand" for one receiver while the others are
// served, how lists spread over typed inlets, the entries that choose their path from
// the message, connections removed during their own delivery, grab's rewiring, the
// recursion guard with its texts, the disabled patcher and its recovery (through the
// patcher's seam), and the message debugger's seam.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "console_capture.h"
#include "outlet_test_support.h"
#include "ruv/post.h"
#include "ruv/qelem.h"

using namespace outlet_test;

namespace {

constexpr unsigned kAll = M_BANG | M_INT | M_FLOAT | M_LIST | M_ANYTHING | M_NUMBERED | M_FOO;

TEST(DeliveryNotUnderstood, OneReceiverIsReportedAndTheOthersAreServed)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *a = objs.make("delivery_test_int", M_INT, "a");
    Rec *b = objs.make("delivery_test_bang", M_BANG, "b");
    Rec *c = objs.make("delivery_test_int", M_INT, "c");
    for (Rec *r : {a, b, c}) ASSERT_EQ(outlet_add(s->out, r), 0);

    struct Case {
        const char *selector;
        void *(*send)(outlet *);
        Texts delivered;
    };
    const Case cases[] = {
        {"int", [](outlet *o) { return outlet_int(o, 3); }, {"c int 3", "a int 3"}},
        {"float", [](outlet *o) { return outlet_float(o, 1.5); }, {}},
        {"bang", [](outlet *o) { return outlet_bang(o); }, {"b bang"}},
        {"foo", [](outlet *o) { return outlet_anything(o, gensym("foo"), 0, nullptr); }, {}},
    };
    for (const Case &tc : cases) {
        calls().clear();
        ConsoleCapture cap;
        EXPECT_EQ(tc.send(s->out), reinterpret_cast<void *>(1)) << tc.selector;
        EXPECT_EQ(calls(), tc.delivered) << tc.selector;
        const std::string text = std::string("doesn't understand \"") + tc.selector + "\"";
        std::vector<object *> reported;
        for (const CapturedRow &row : cap.rows()) {
            EXPECT_EQ(row.text, text);
            EXPECT_EQ(row.kind, POST_KIND_ERROR);
            reported.push_back(row.obj);
        }
        const size_t expected = 3 - tc.delivered.size();
        EXPECT_EQ(reported.size(), expected) << tc.selector;
    }
}

TEST(DeliveryNotUnderstood, AnythingAndExactLookups)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *any = objs.make("delivery_test_any", M_ANYTHING, "any");
    Rec *lst = objs.make("delivery_test_list", M_LIST | M_ANYTHING, "lst");
    ASSERT_EQ(outlet_add(s->out, any), 0);
    ASSERT_EQ(outlet_add(s->out, lst), 0);
    atom a[2] = {along(1), along(2)};
    outlet_anything(s->out, gensym("foo"), 2, a);
    EXPECT_EQ(calls(), (Texts{"lst anything foo 1 2", "any anything foo 1 2"}));
    calls().clear();
    {
        // Exactly outlet_list: a list reaches a list method, or is spread; "anything" is
        // not asked.
        ConsoleCapture cap;
        outlet_anything(s->out, gensym("list"), 2, a);
        EXPECT_EQ(calls(), (Texts{"lst list 1 2"}));
        EXPECT_EQ(cap.texts(), (Texts{"doesn't understand \"int\""}));
    }
    calls().clear();
    ConsoleCapture cap;
    outlet_anything_exact(s->out, gensym("foo"), 2, a);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(cap.texts(), (Texts{"doesn't understand \"foo\"", "doesn't understand \"foo\""}));
}

TEST(DeliveryNotUnderstood, NomessNamesWhatIsWrong)
{
    Objects objs;
    Rec *x = objs.make("delivery_test_int", M_INT, "x");
    ConsoleCapture cap;
    nomess(nullptr, gensym("int"));
    nomess(&x->ob, nullptr);
    nomess(&x->ob, gensym("zap"));
    EXPECT_EQ(cap.texts(), (Texts{"bad receiver", "bad message", "doesn't understand \"zap\""}));
    EXPECT_EQ(cap.rows()[2].obj, &x->ob);
}

// pcontrol's way to reach sub-patchers: only holders of the named class hear it.
void mymsg_method(Rec *x, void *a1, void *a2)
{
    calls().push_back(std::string(x->name) + " mymsg " + std::to_string(reinterpret_cast<intptr_t>(a1)) +
                      " " + std::to_string(reinterpret_cast<intptr_t>(a2)));
}

ruvclass *mymsg_class(const char *name)
{
    ruvclass *c = class_new(name, as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
    class_addmethod(c, as_method(rec_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(mymsg_method), "mymsg", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    return c;
}

TEST(DeliveryMsg, OutletMsgReachesHoldersOfTheClassOnly)
{
    Objects objs;
    static ruvclass *sub = mymsg_class("delivery_test_subpatcher");
    static ruvclass *other = mymsg_class("delivery_test_otherholder");
    Rec *s = objs.sender("s", nullptr);
    Rec *a = objs.make(sub, "a");
    Rec *b = objs.make(other, "b");
    Rec *direct = objs.make(sub, "direct");
    ASSERT_EQ(outlet_add(s->out, inlet4(a, a, nullptr, nullptr)), 0);
    ASSERT_EQ(outlet_add(s->out, inlet4(b, b, nullptr, nullptr)), 0);
    ASSERT_EQ(outlet_add(s->out, direct), 0);
    outlet_msg(s->out, gensym("delivery_test_subpatcher"), gensym("mymsg"), reinterpret_cast<void *>(1),
               reinterpret_cast<void *>(2));
    EXPECT_EQ(calls(), (Texts{"a mymsg 1 2"}));
}

// ---- lists -------------------------------------------------------------------------------

struct ListCase {
    const char *name;
    std::vector<atom> atoms;
    Texts delivered;
    Texts console;
};

class DeliveryLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeliveryLists, SpreadOverTheInletsRightToLeft)
{
    const ListCase &tc = GetParam();
    Objects objs;
    Rec *s = objs.sender("s", "list");
    Rec *x = objs.make("delivery_test_nolist", M_INT | M_FLOAT | M_NUMBERED, "x");
    intin(x, 2);
    intin(x, 1);  // in1's record is first in the list
    ASSERT_EQ(outlet_add(s->out, x), 0);
    ConsoleCapture cap;
    outlet_list(s->out, gensym("list"), static_cast<long>(tc.atoms.size()),
                const_cast<atom *>(tc.atoms.data()));
    EXPECT_EQ(calls(), tc.delivered);
    EXPECT_EQ(cap.texts(), tc.console);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryLists,
    ::testing::Values(
        ListCase{"three_ints", {along(1), along(2), along(3)}, {"x in1 2", "x in2 3", "x int 1"}, {}},
        ListCase{"one_int", {along(5)}, {"x int 5"}, {}},
        ListCase{"one_float", {afloat(2.5)}, {"x float 2.5"}, {}},
        ListCase{"floats_truncate_into_int_inlets",
                 {along(1), afloat(2.7), afloat(-3.9)},
                 {"x in1 2", "x in2 -3", "x int 1"},
                 {}},
        ListCase{"symbol_first_reaches_only_the_records",
                 {asym("a"), along(2), along(3)},
                 {"x in1 2", "x in2 3"},
                 {}},
        ListCase{"symbol_uses_up_its_record", {along(1), asym("b"), along(3)}, {"x in2 3", "x int 1"}, {}},
        ListCase{"more_atoms_than_records",
                 {along(1), along(2), along(3), along(4)},
                 {"x in1 2", "x in2 3", "x int 1"},
                 {}},
        ListCase{"empty", {}, {}, {}}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

TEST(DeliveryLists, ListMethodTakesTheWholeListAndNoReceiverReportsTheFirstAtom)
{
    Objects objs;
    Rec *s = objs.sender("s", "list");
    Rec *l = objs.make("delivery_test_withlist", M_LIST | M_INT, "l");
    Rec *b = objs.make("delivery_test_bang", M_BANG, "b");
    ASSERT_EQ(outlet_add(s->out, l), 0);
    ASSERT_EQ(chainapply(s->out, b, CHAIN_ADD, 1), 1);  // a list outlet refuses a bang-only object
    Rec *u = objs.sender("u", nullptr);
    ASSERT_EQ(outlet_add(u->out, b), 0);
    atom a[3] = {along(1), along(2), along(3)};
    outlet_list(s->out, gensym("list"), 3, a);
    EXPECT_EQ(calls(), (Texts{"l list 1 2 3"}));
    ConsoleCapture cap;
    outlet_list(u->out, gensym("list"), 3, a);
    EXPECT_EQ(cap.texts(), (Texts{"doesn't understand \"int\""}));
    // Counts are read as 16-bit numbers.
    calls().clear();
    outlet_list(s->out, gensym("list"), 65536 + 2, a);
    outlet_list(s->out, gensym("list"), 0x8000, a);
    EXPECT_EQ(calls(), (Texts{"l list 1 2"}));
}

struct AtomsCase {
    const char *name;
    std::vector<atom> atoms;
    bool sent;
    Texts delivered;
};

class DeliveryAtoms : public ::testing::TestWithParam<AtomsCase> {};

TEST_P(DeliveryAtoms, ChoosesTheEntryFromTheAtoms)
{
    const AtomsCase &tc = GetParam();
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make("delivery_test_all", kAll, "x");
    ASSERT_EQ(outlet_add(s->out, x), 0);
    void *r = outlet_atoms(s->out, static_cast<long>(tc.atoms.size()), const_cast<atom *>(tc.atoms.data()));
    EXPECT_EQ(r != nullptr, tc.sent);
    EXPECT_EQ(calls(), tc.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryAtoms,
    ::testing::Values(AtomsCase{"none", {}, false, {}}, AtomsCase{"int", {along(4)}, true, {"x int 4"}},
                      AtomsCase{"float", {afloat(0.5)}, true, {"x float 0.5"}},
                      AtomsCase{"symbol_is_a_selector", {asym("foo")}, true, {"x foo"}},
                      AtomsCase{"numbers_are_a_list", {afloat(1.5), along(2)}, true, {"x list 1.5 2"}},
                      AtomsCase{"symbol_heads_a_message", {asym("foo"), along(2)}, true, {"x foo 2"}}),
    [](const ::testing::TestParamInfo<AtomsCase> &info) { return std::string(info.param.name); });

// ---- connections changing during delivery ----------------------------------------------------

struct Cut {
    outlet *o;
    void *receiver;
};
std::map<Rec *, Cut> g_cuts;

void cut_on_message(Rec *x, const std::string &)
{
    auto it = g_cuts.find(x);
    if (it == g_cuts.end()) return;
    Cut cut = it->second;
    g_cuts.erase(it);
    outlet_rm(cut.o, cut.receiver);
}

TEST(DeliveryChanges, ReceiverMayRemoveItsOwnOrAnotherConnection)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *a = objs.make("delivery_test_int", M_INT, "a");
    Rec *b = objs.make("delivery_test_int", M_INT, "b");
    Rec *c = objs.make("delivery_test_int", M_INT, "c");
    Rec *d = objs.make("delivery_test_int", M_INT, "d");
    for (Rec *r : {a, b, c, d}) ASSERT_EQ(outlet_add(s->out, r), 0);  // delivered d c b a
    d->hook = cut_on_message;
    c->hook = cut_on_message;
    g_cuts[d] = {s->out, d};  // its own connection
    g_cuts[c] = {s->out, b};  // the one after its own
    outlet_int(s->out, 1);
    EXPECT_EQ(calls(), (Texts{"d int 1", "c int 1", "a int 1"}));
    calls().clear();
    outlet_int(s->out, 2);
    EXPECT_EQ(calls(), (Texts{"c int 2", "a int 2"}));
    g_cuts.clear();
}

// Every send after a thread's first may take the straight call of a single connection
// as its outermost send: the first one makes the thread's state on the general path.
void make_thread_state()
{
    Objects objs;
    Rec *s = objs.sender("warm", "int");
    outlet_int(s->out, 0);
}

// A test box class whose only method takes an int.
template <class T>
ruvclass *scalar_box_class(const char *name, void (*fn)(T *, atom_long))
{
    ruvclass *k = class_new(name, as_method(rec_make), nullptr, sizeof(T), nullptr, 0);
    class_addmethod(k, as_method(fn), "int", atomtype_long, 0);
    class_register(gensym("nobox"), k);
    return k;
}

// Hands each message to the receivers of its outlet itself, as a box that rewires its
// receivers does: it reads the next connection before delivering to this one, so it
// relies on a connection removed meanwhile staying readable until the send that
// reached it returns.
struct Walker {
    object ob;
    outlet *out;
};

void walker_int(Walker *x, atom_long n)
{
    for (dll *c = x->out->connections; c;) {
        dll *next = c->next;
        if (!(dll_flags(c) & DLL_FLAG_DEAD)) {
            atom a = along(n);
            typedmess(c->receiver, gensym("int"), 1, &a);
        }
        c = next;
    }
}

ruvclass *walker_class()
{
    static ruvclass *c = scalar_box_class<Walker>("delivery_test_walker", walker_int);
    return c;
}

struct CutCase {
    const char *name;
    const char *cutter;  // the receiver that cuts, on its message
    const char *cut;     // whose connection from the walker it cuts; "walker": the cord into it
    Texts heard;
    Texts heard_again;
};

class DeliveryStraightCut : public ::testing::TestWithParam<CutCase> {};

// The outermost send is a straight call (sender to walker): the connections removed
// under it wait for it, so the walk neither calls nor reads a freed one.
TEST_P(DeliveryStraightCut, RemovedConnectionIsNeitherCalledNorFreedBeforeTheSendReturns)
{
    const CutCase &k = GetParam();
    make_thread_state();
    Objects objs;
    Rec *s = objs.sender("s", "int");
    auto *w = static_cast<Walker *>(object_alloc(walker_class()));
    objs.adopt(&w->ob);
    w->out = outlet_new(w, nullptr);
    ASSERT_EQ(outlet_add(s->out, w), 0);
    std::map<std::string, Rec *> by_name;
    for (const char *name : {"c", "b", "a"}) {  // delivered a b c
        Rec *r = objs.make("delivery_test_int", M_INT, name);
        r->hook = cut_on_message;
        by_name[name] = r;
        ASSERT_EQ(outlet_add(w->out, r), 0);
    }
    if (std::string(k.cut) == "walker")
        g_cuts[by_name[k.cutter]] = {s->out, w};
    else
        g_cuts[by_name[k.cutter]] = {w->out, by_name[k.cut]};

    EXPECT_NE(outlet_int(s->out, 1), nullptr);
    EXPECT_EQ(calls(), k.heard);
    EXPECT_EQ(outlet_thread_depth(), 0);
    calls().clear();
    outlet_int(s->out, 2);
    EXPECT_EQ(calls(), k.heard_again);
    g_cuts.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, DeliveryStraightCut,
    ::testing::Values(CutCase{"the_next", "a", "b", {"a int 1", "c int 1"}, {"a int 2", "c int 2"}},
                      CutCase{"its_own", "b", "b", {"a int 1", "b int 1", "c int 1"}, {"a int 2", "c int 2"}},
                      CutCase{"the_last", "a", "c", {"a int 1", "b int 1"}, {"a int 2", "b int 2"}},
                      CutCase{
                          "the_cord_into_the_walker", "a", "walker", {"a int 1", "b int 1", "c int 1"}, {}}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// ---- grab -------------------------------------------------------------------------------------

// Emits "int 42" from its outlet whenever it gets bang.
void emitter_bang(Rec *x)
{
    record(x, "bang");
    outlet_int(x->out, 42);
}

ruvclass *emitter_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("delivery_test_emitter", as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
        class_addmethod(k, as_method(emitter_bang), "bang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(DeliveryGrab, ReceiversOutputGoesToTheGrabbersOutletsForOneMessage)
{
    Objects objs;
    Rec *grab = objs.make("delivery_test_int", M_INT, "grab");
    outlet *send = outlet_new(grab, nullptr);  // grab's list: [left, send]
    outlet *left = outlet_new(grab, nullptr);
    Rec *r = objs.make(emitter_class(), "r");
    r->out = outlet_new(r, "int");
    Rec *normal = objs.make("delivery_test_int", M_INT, "normal");
    Rec *collect = objs.make("delivery_test_int", M_INT, "collect");
    ASSERT_EQ(outlet_add(r->out, normal), 0);
    ASSERT_EQ(outlet_add(left, collect), 0);
    ASSERT_EQ(outlet_add(send, r), 0);

    EXPECT_NE(outlet_substmess(send, grab->ob.outlets, gensym("bang"), 0, nullptr), nullptr);
    EXPECT_EQ(calls(), (Texts{"r bang", "collect int 42"}));
    calls().clear();
    outlet_int(r->out, 1);  // its own connections are back
    EXPECT_EQ(calls(), (Texts{"normal int 1"}));

    // Through an outlet record that fans out to the receivers.
    calls().clear();
    Rec *fan = objs.make("delivery_test_int", M_INT, "fan");
    outlet *fanout = outlet_new(fan, nullptr);
    outlet *relay = outlet_new(objs.make("delivery_test_int", M_INT, "relay"), nullptr);
    ASSERT_EQ(outlet_add(fanout, relay), 0);
    ASSERT_EQ(outlet_add(relay, r), 0);
    outlet_fanmess(fanout, grab->ob.outlets, gensym("bang"), 0, nullptr);
    EXPECT_EQ(calls(), (Texts{"r bang", "collect int 42"}));

    // A record without a valid holder cannot be grabbed.
    calls().clear();
    inlet *in = inlet4(r, r, nullptr, nullptr);
    outlet_rm(send, r);
    ASSERT_EQ(outlet_add(send, in), 0);
    object *holder = in->holder;
    in->holder = nullptr;
    ConsoleCapture cap;
    outlet_substmess(send, grab->ob.outlets, gensym("bang"), 0, nullptr);
    EXPECT_EQ(cap.texts(), (Texts{"grab: can only connect to leftmost inlet"}));
    EXPECT_TRUE(calls().empty());
    in->holder = holder;
}

// ---- the recursion guard ------------------------------------------------------------------

// Feeds back into itself: every bang sends bang again, until a send answers 0.
struct Loop {
    object ob;
    outlet *out;
    long depth;
    long zeros;       // sends that answered 0: only the one that tripped the guard
    long late_sends;  // sends started while unwinding that went out
};

void loop_bang(Loop *x)
{
    ++x->depth;
    if (!outlet_bang(x->out)) ++x->zeros;
    // A new send while the chain unwinds must not go out either.
    if (x->zeros && outlet_bang(x->out)) ++x->late_sends;
}

ruvclass *loop_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("delivery_test_loop", as_method(rec_make), nullptr, sizeof(Loop), nullptr, 0);
        class_addmethod(k, as_method(loop_bang), "bang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Loop *loop_new(Objects &objs)
{
    auto *x = static_cast<Loop *>(object_alloc(loop_class()));
    objs.adopt(&x->ob);
    x->out = outlet_new(x, "bang");
    EXPECT_EQ(outlet_add(x->out, x), 0);
    return x;
}

// A stand-in for a top-level patcher: its outlets-disabled byte and the error bar.
struct FakePatcher {
    char disabled = 0;
    long shows = 0;
    long answer = 1;  // 1: a bar is shown, 0: no view
    object *owner = nullptr;
    object *obj = nullptr;
    std::string text;
};
std::map<object *, FakePatcher> g_patchers;

char *fake_disabled(object *p)
{
    auto it = g_patchers.find(p);
    return it == g_patchers.end() ? nullptr : &it->second.disabled;
}
long fake_bar(object *p, object *obj, const char *text, object *owner)
{
    FakePatcher &fp = g_patchers[p];
    ++fp.shows;
    fp.text = text;
    fp.obj = obj;
    fp.owner = owner;
    if (!fp.answer) object_error(obj, "%s", text);
    return fp.answer;
}

class DeliveryGuard : public ::testing::Test {
protected:
    void TearDown() override
    {
        outlet_set_patcher_hooks(nullptr);
        g_patchers.clear();
    }
    object *patcher_for(Objects &objs, std::initializer_list<object *> members)
    {
        Rec *p = objs.make("delivery_test_int", M_INT, "patcher");
        g_patchers[&p->ob];
        for (object *m : members) object_obex_store(m, gensym("#P"), &p->ob);
        const outlet_patcher_hooks hooks = {nullptr, fake_disabled, fake_bar};
        outlet_set_patcher_hooks(&hooks);
        return &p->ob;
    }
};

TEST_F(DeliveryGuard, FeedbackLoopStopsAtOnceAndSendsAgainAfterwards)
{
    Objects objs;
    Loop *x = loop_new(objs);
    ConsoleCapture cap;
    EXPECT_NE(outlet_bang(x->out), nullptr);  // the outermost send went out
    EXPECT_GT(x->depth, 100);
    EXPECT_EQ(x->zeros, 1);  // the send that tripped; its callers only unwind
    EXPECT_EQ(x->late_sends, 0);
    EXPECT_EQ(outlet_overflow_count(), 0);
    EXPECT_EQ(outlet_thread_depth(), 0);
    // No patcher could show the error, so the console does.
    EXPECT_EQ(cap.texts(), (Texts{"stack overflow"}));
    EXPECT_EQ(cap.rows()[0].obj, &x->ob);

    outlet_rm(x->out, x);
    Rec *r = objs.make("delivery_test_bang", M_BANG, "r");
    ASSERT_EQ(outlet_add(x->out, r), 0);
    EXPECT_NE(outlet_bang(x->out), nullptr);
    EXPECT_EQ(calls(), (Texts{"r bang"}));
}

TEST_F(DeliveryGuard, TripDisablesThePatcherUntilTheBarIsDismissed)
{
    Objects objs;
    Loop *x = loop_new(objs);
    Rec *other = objs.sender("other", "int");  // in the same patcher
    Rec *outside = objs.sender("outside", "int");
    Rec *r = objs.make("delivery_test_int", M_INT, "r");
    ASSERT_EQ(outlet_add(other->out, r), 0);
    ASSERT_EQ(outlet_add(outside->out, r), 0);
    object *p = patcher_for(objs, {&x->ob, &other->ob});
    // Not in a patcher itself, but its first cord goes into one: it counts as inside.
    Rec *feeder = objs.sender("feeder", nullptr);
    ASSERT_EQ(outlet_add(feeder->out, other), 0);

    ConsoleCapture cap;
    outlet_bang(x->out);
    EXPECT_EQ(x->zeros, 1);
    EXPECT_EQ(g_patchers[p].disabled, 1);
    EXPECT_EQ(outlet_overflow_count(), 1);  // held by the disabled patcher
    EXPECT_EQ(outlet_int(other->out, 1), nullptr);
    EXPECT_EQ(outlet_int(feeder->out, 1), nullptr);
    EXPECT_NE(outlet_int(outside->out, 2), nullptr);
    EXPECT_EQ(calls(), (Texts{"r int 2"}));

    sched_dequeue();  // the error bar is shown on the main thread
    FakePatcher &fp = g_patchers[p];
    EXPECT_EQ(fp.shows, 1);
    EXPECT_EQ(fp.text, "stack overflow -- outlets are disabled until this message is cleared");
    EXPECT_EQ(fp.obj, &x->ob);
    ASSERT_NE(fp.owner, nullptr);
    EXPECT_TRUE(cap.texts().empty());  // nothing on the console at once
    EXPECT_EQ(outlet_int(other->out, 3), nullptr);

    object_method(fp.owner, gensym("errordismissed"));
    EXPECT_EQ(fp.disabled, 0);
    EXPECT_EQ(outlet_overflow_count(), 0);
    calls().clear();
    EXPECT_NE(outlet_int(other->out, 4), nullptr);
    EXPECT_EQ(calls(), (Texts{"r int 4"}));
}

TEST_F(DeliveryGuard, PatcherWithoutAViewPostsTheTextAndRecovers)
{
    Objects objs;
    Loop *x = loop_new(objs);
    object *p = patcher_for(objs, {&x->ob});
    g_patchers[p].answer = 0;
    ConsoleCapture cap;
    outlet_bang(x->out);
    EXPECT_EQ(outlet_overflow_count(), 1);
    sched_dequeue();
    EXPECT_EQ(cap.texts(), (Texts{"stack overflow -- outlets are disabled until this message is cleared"}));
    EXPECT_EQ(cap.rows()[0].obj, &x->ob);
    EXPECT_EQ(outlet_overflow_count(), 0);
    EXPECT_EQ(g_patchers[p].disabled, 0);
}

TEST_F(DeliveryGuard, EachThreadHasItsOwnGuard)
{
    Objects objs;
    Loop *x = loop_new(objs);
    std::thread t([&] {
        outlet_bang(x->out);
        // What the thread layer does when a timer thread ends; a later send makes the
        // state again.
        outlet_thread_destroy();
        outlet_bang(x->out);
    });
    t.join();
    EXPECT_EQ(x->zeros, 2);
    EXPECT_EQ(x->late_sends, 0);
    EXPECT_EQ(outlet_overflow_count(), 0);
    // The main thread's state is untouched.
    EXPECT_EQ(outlet_thread_depth(), 0);
}

// A ring of simple boxes, every cord a single connection called straight: a trigger
// that sends its number out of its right outlet, into an adder that sends it back, then
// out of its left outlet, to a sink.
struct Trigger {
    object ob;
    outlet *left;
    outlet *right;
};

void trigger_int(Trigger *x, atom_long n)
{
    outlet_int(x->right, n);
    outlet_int(x->left, n);
}

struct Adder {
    object ob;
    outlet *out;
    long calls;
};

void adder_int(Adder *x, atom_long n)
{
    ++x->calls;
    outlet_int(x->out, n + 1);
}

struct Ring {
    Rec *start;
    Trigger *t;
    Adder *add;
    Rec *sink;
};

Ring ring_new(Objects &objs)
{
    static ruvclass *tc = scalar_box_class<Trigger>("delivery_test_trigger", trigger_int);
    static ruvclass *ac = scalar_box_class<Adder>("delivery_test_adder", adder_int);
    Ring r{};
    r.start = objs.sender("start", "int");
    r.t = static_cast<Trigger *>(object_alloc(tc));
    objs.adopt(&r.t->ob);
    r.t->left = outlet_new(r.t, "int");
    r.t->right = outlet_new(r.t, "int");
    r.add = static_cast<Adder *>(object_alloc(ac));
    objs.adopt(&r.add->ob);
    r.add->out = outlet_new(r.add, "int");
    r.sink = objs.make("delivery_test_int", M_INT, "sink");
    EXPECT_EQ(outlet_add(r.start->out, r.t), 0);
    EXPECT_EQ(outlet_add(r.t->right, r.add), 0);
    EXPECT_EQ(outlet_add(r.add->out, r.t), 0);
    EXPECT_EQ(outlet_add(r.t->left, r.sink), 0);
    return r;
}

// Every send of the unwinding, the left outlets' included, stops until the outermost
// send (a straight call) returns; only then is the error posted, once.
TEST_F(DeliveryGuard, RingOfStraightCallsUnwindsToTheOutermostSend)
{
    make_thread_state();
    Objects objs;
    Ring r = ring_new(objs);
    ConsoleCapture cap;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        r.add->calls = 0;
        EXPECT_NE(outlet_int(r.start->out, 1), nullptr);
        EXPECT_GT(r.add->calls, 100);
        EXPECT_TRUE(calls().empty());  // the sink heard nothing
        EXPECT_EQ(outlet_overflow_count(), 0);
        EXPECT_EQ(outlet_thread_depth(), 0);
        EXPECT_EQ(cap.texts(), Texts(round, "stack overflow"));
    }
    const object *who = cap.rows()[0].obj;
    EXPECT_TRUE(who == &r.t->ob || who == &r.add->ob);

    // With the ring broken the same send goes through.
    outlet_rm(r.add->out, r.t);
    r.add->calls = 0;
    EXPECT_NE(outlet_int(r.start->out, 5), nullptr);
    EXPECT_EQ(r.add->calls, 1);
    EXPECT_EQ(calls(), (Texts{"sink int 5"}));
    EXPECT_EQ(cap.texts().size(), 2u);
}

// ---- the message debugger's seam ------------------------------------------------------------

struct DebugLog {
    Texts events;
    bool abort = false;
    long clears = 0;
} g_dbg;

TEST(DeliveryDebugger, TraceCallsTheHooksAndAnAbortDropsTheSend)
{
    Objects objs;
    Rec *s = objs.sender("s", "int");
    Rec *a = objs.make("delivery_test_int", M_INT, "a");
    Rec *b = objs.make("delivery_test_int", M_INT, "b");
    ASSERT_EQ(outlet_add(s->out, a), 0);
    ASSERT_EQ(outlet_add(s->out, b), 0);
    outlet_debug_hooks installed = {};
    outlet_get_debug_hooks(&installed);
    outlet_debug_hooks hooks = {};
    hooks.active = [] { return 1L; };
    hooks.stepping = [] { return 0L; };
    hooks.abortwanted = [] { return g_dbg.abort ? 1L : 0L; };
    hooks.clearabort = [] { ++g_dbg.clears; };
    hooks.push_outlet = [](outlet *, symbol *sel, long count, atom *atoms) {
        g_dbg.events.push_back(std::string("push ") + sel->name + atoms_text(count, atoms));
    };
    hooks.pop_outlet = [](outlet *) { g_dbg.events.push_back("pop"); };
    hooks.toppushedby = [](object *) { return 0L; };
    hooks.outlet_target = [](dll *c) {
        g_dbg.events.push_back(std::string("target ") + static_cast<Rec *>(c->receiver)->name);
    };
    outlet_set_debug_hooks(&hooks);
    outlet_trace_set(1);
    EXPECT_EQ(outlet_trace_get(), 1);

    EXPECT_NE(outlet_int(s->out, 5), nullptr);
    EXPECT_EQ(g_dbg.events, (Texts{"push int 5", "target b", "target a", "pop"}));
    EXPECT_EQ(calls(), (Texts{"b int 5", "a int 5"}));

    g_dbg.events.clear();
    calls().clear();
    g_dbg.abort = true;
    EXPECT_EQ(outlet_int(s->out, 6), nullptr);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(g_dbg.events.empty());
    EXPECT_EQ(g_dbg.clears, 1);  // cleared by the outermost send
    EXPECT_EQ(outlet_thread_depth(), 0);

    outlet_trace_set(0);
    outlet_set_debug_hooks(nullptr);
    g_dbg = DebugLog{};
    EXPECT_NE(outlet_int(s->out, 7), nullptr);
    EXPECT_EQ(calls(), (Texts{"b int 7", "a int 7"}));
    outlet_set_debug_hooks(&installed);
}

}  // namespace
