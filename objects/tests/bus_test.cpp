// The named bus with send and receive: delivery on the sender's thread, delivery
// across two schedulers by the receiving scheduler's clock at the sender's logical
// time and on its thread, "set", names taken by other objects, presets through a
// send, and the editor texts and menu entries of send and receive.
#include <atomic>
#include <map>
#include <thread>

#include "builtins_support.h"
#include "ruv/binbuf.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using namespace builtins_test;

// A stand-in patcher whose extension store holds the scheduler of its objects.
class FakePatcher {
public:
    // A null scheduler leaves the "#S" entry out, which suits a test that needs only a patcher
    // object and no scheduler of its own.
    explicit FakePatcher(scheduler *s)
    {
        obj_ = static_cast<object *>(object_alloc(feeder_class()));
        // The entry only points at the scheduler. The fixture frees s1_ and s2_ itself in
        // TearDown, after the patchers local to the test body are gone.
        if (s) object_obex_storeflags(obj_, gensym("#S"), reinterpret_cast<object *>(s), ELEMENT_PLAIN);
    }
    ~FakePatcher() { object_free(obj_); }
    // The destructor frees obj_, so a copy would free the same object twice.
    FakePatcher(const FakePatcher &) = delete;
    FakePatcher &operator=(const FakePatcher &) = delete;
    object *obj() const { return obj_; }

    // Makes a box object as if this patcher were building it.
    object *make(const char *classname, std::vector<atom> args)
    {
        // The patcher under construction is announced through the thing of "#P", so it is bound
        // there only while the box is created. The result may be null when the constructor refuses
        // its arguments, and the caller has to free it, directly or through a Box.
        symbol *p = gensym("#P");
        void *saved = p->thing;
        p->thing = obj_;
        auto *x = static_cast<object *>(
            object_new_typed(gensym("box"), gensym(classname), static_cast<long>(args.size()), args.data()));
        // Putting the previous value back keeps boxes made later without a patcher from being
        // taken for children of this one.
        p->thing = saved;
        return x;
    }

private:
    object *obj_;
};

class BusTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        // The two schedulers stand for two patchers that run independently. Tests treat s1_ as the
        // sender's and s2_ as the receiver's.
        s1_ = scheduler_new();
        s2_ = scheduler_new();
        ASSERT_TRUE(s1_ && s2_);
        // Driven by the test: their times stay where it sets them.
        scheduler_is_run_by_pluginterface(s1_);
        scheduler_is_run_by_pluginterface(s2_);
        // The times differ on purpose: a message sent at 100 is still 60 ms ahead for s2_ at 40,
        // so it stays pending until s2_ is run that far, and a logged time of 100 shows that the
        // sender's time was used.
        scheduler_settime(s1_, 100.0);
        scheduler_settime(s2_, 40.0);
    }
    void TearDown() override
    {
        // Objects that refer to these schedulers must be gone by now. Locals of the test body are,
        // and boxes held by raw pointer are freed at the end of their test.
        object_free(s1_);
        object_free(s2_);
        BuiltinsTest::TearDown();
    }
    // Runs fn on a thread of its own with the scheduler as its current one.
    static std::thread::id on_thread(scheduler *s, const std::function<void()> &fn)
    {
        // Written by the new thread and read only after the join, so it needs no lock. An id can
        // be reused once its thread has ended, so compare it with logged events, not with the id
        // of another run.
        std::thread::id id;
        std::thread t([&] {
            id = std::this_thread::get_id();
            // The current scheduler decides how a send is delivered, so it is set before fn runs
            // and cleared before the thread ends.
            scheduler_set(s);
            fn();
            scheduler_set(nullptr);
        });
        // Joining here lets fn capture the caller's locals by reference and makes the events it
        // logged visible to the caller.
        t.join();
        return id;
    }
    // Delivers what is due on s up to and including the time until, on a fresh thread whose id is
    // returned.
    static std::thread::id run_on_thread(scheduler *s, double until)
    {
        return on_thread(s, [s, until] { scheduler_run(s, until); });
    }

    scheduler *s1_ = nullptr;
    scheduler *s2_ = nullptr;
};

TEST_F(BusTest, FromTheMainThreadEveryReceiverGetsTheMessageAtOnce)
{
    ConsoleCapture cap;
    // This patcher's scheduler is never run in the test, so whatever its receiver logs must have
    // been delivered directly.
    FakePatcher other(s2_);
    Box send("s", {A("bus_main")});
    Box here("receive", {A("bus_main")});
    Box there(other.make("r", {A("bus_main")}));
    ASSERT_TRUE(send && here && there);
    EXPECT_EQ(here.inlets(), 0);
    send.send(0, 5);
    send.send(0, 2.5);
    send.list(0, {A(1), A("x")});
    send.message(0, "foo", {A(3)});
    send.bang();
    Texts got = log();
    // Five messages to two receivers make ten events.
    EXPECT_EQ(got.size(), 10u);
    std::map<std::thread::id, int> threads;
    for (const Event &e : Log::get().events()) threads[e.thread]++;
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.begin()->first, std::this_thread::get_id());
    // Each receiver gets the five messages in order.
    Texts expected = {"o0 int 5", "o0 float 2.5", "o0 list 1 x", "o0 foo 3", "o0 bang"};
    Texts first, second;
    // A message reaches both receivers before the next one is sent, so the log holds pairs:
    // entries 0 and 1 are both "int 5", entries 2 and 3 both "float 2.5". Even and odd entries
    // therefore give one receiver's sequence each.
    for (size_t i = 0; i < got.size(); i += 2) {
        first.push_back(got[i]);
        second.push_back(got[i + 1]);
    }
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(BusTest, ANameWithoutReceiversSendsAndPostsNothing)
{
    ConsoleCapture cap;
    // The send alone creates the bus, so the messages go to an existing bus that has no receivers.
    Box send("send", {A("bus_nobody")});
    ASSERT_TRUE(send);
    send.send(0, 1);
    send.message(0, "foo");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(BusTest, AcrossSchedulersTheReceivingClockDeliversAtTheSendersTime)
{
    FakePatcher p1(s1_), p2(s2_);
    // Held by raw pointer, so it is freed by hand at the end of the test.
    object *send = p1.make("send", {A("bus_cross")});
    Box same(p1.make("receive", {A("bus_cross")}));
    Box there(p2.make("receive", {A("bus_cross")}));
    ASSERT_TRUE(send && same && there);
    EXPECT_EQ(scheduler_fromobject(send), s1_);
    EXPECT_EQ(scheduler_fromobject(there.obj()), s2_);

    std::thread::id sender = on_thread(s1_, [&] {
        atom n = A(5);
        typedmess(send, gensym("int"), 1, &n);
        atom l[] = {A(1), A(2.5)};
        typedmess(send, gensym("list"), 2, l);
        typedmess(send, gensym("foo"), 0, nullptr);
    });
    // The receiver of the sender's scheduler had them at once, the other none yet.
    std::vector<Event> events = Log::get().events();
    ASSERT_EQ(events.size(), 3u);
    for (const Event &e : events) EXPECT_EQ(e.thread, sender);
    // Emptying the log makes the later checks count only what s2_ delivers.
    Log::get().clear();

    // The deliveries are due at 100, so running to 99 must not release them.
    run_on_thread(s2_, 99.0);
    EXPECT_TRUE(log().empty());
    std::thread::id receiver = run_on_thread(s2_, 100.0);
    events = Log::get().events();
    ASSERT_EQ(events.size(), 3u);
    Texts texts;
    for (const Event &e : events) {
        texts.push_back(e.text);
        EXPECT_EQ(e.thread, receiver);
        // The time seen by the receiver is the sender's 100, not the 40 that s2_ showed when the
        // message was sent.
        EXPECT_DOUBLE_EQ(e.time, 100.0);
    }
    EXPECT_EQ(texts, (Texts{"o0 int 5", "o0 list 1 2.5", "o0 foo"}));
    object_free(send);
}

TEST_F(BusTest, ChainedSchedulersAndUnnamedReceivesAreServedOnTheSendersThread)
{
    FakePatcher p1(s1_), p2(s2_);
    object *send = p1.make("send", {A("bus_chained")});
    Box there(p2.make("receive", {A("bus_chained")}));
    Box unnamed(p2.make("receive", {}));
    ASSERT_TRUE(send && there && unnamed);
    // A receive created without a name has an inlet for "set", while a named one has none.
    EXPECT_EQ(unnamed.inlets(), 1);
    unnamed.message(0, "set", {A("bus_chained")});  // main thread: at once
    // With both schedulers chained to the global one, the copies for s2_ are not queued: both
    // receivers log on the sending thread although s2_ is never run.
    ASSERT_EQ(scheduler_chaintoglobal(s1_, 1), RUV_ERR_NONE);
    ASSERT_EQ(scheduler_chaintoglobal(s2_, 1), RUV_ERR_NONE);
    std::thread::id sender = on_thread(s1_, [&] { typedmess(send, gensym("bang"), 0, nullptr); });
    std::vector<Event> events = Log::get().events();
    ASSERT_EQ(events.size(), 2u);
    for (const Event &e : events) EXPECT_EQ(e.thread, sender);

    // Unchained again: the named receive waits for its clock, the unnamed one does not.
    scheduler_chaintoglobal(s1_, 0);
    scheduler_chaintoglobal(s2_, 0);
    Log::get().clear();
    on_thread(s1_, [&] { typedmess(send, gensym("bang"), 0, nullptr); });
    // The single bang comes from the receive named through "set". The copy for the named receive
    // stays queued, because this test does not run s2_.
    EXPECT_EQ(log(), (Texts{"o0 bang"}));
    object_free(send);
}

TEST_F(BusTest, ManySendersOnManyThreadsArriveInOrderOnTheReceivingThread)
{
    FakePatcher p2(s2_);
    Box there(p2.make("receive", {A("bus_threads")}));
    ASSERT_TRUE(there);
    // This takes a reference of the test's own to the bus, given back by through_detach below.
    through *bus = through_new(gensym("bus_threads"));
    ASSERT_NE(bus, nullptr);
    constexpr int kThreads = 4, kEach = 200;
    std::vector<scheduler *> sources;
    for (int i = 0; i < kThreads; ++i) {
        sources.push_back(scheduler_new());
        scheduler_is_run_by_pluginterface(sources.back());
        // All sources send at logical time 50, so running s2_ to 50 is enough to make their
        // messages due.
        scheduler_settime(sources.back(), 50.0);
    }
    std::atomic<bool> stop{false};
    std::thread runner([&] {
        while (!stop.load()) scheduler_run(s2_, 50.0);
        // The loop can see stop after a run that began before the last messages were queued. The
        // senders are joined before stop is set, so this last run finds everything that is left.
        scheduler_run(s2_, 50.0);
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            scheduler_set(sources[t]);
            for (int k = 0; k < kEach; ++k) {
                // The list carries the thread number and a running count, from which the order is
                // checked below.
                atom a[] = {A(t), A(k)};
                through_scheduler_list(bus, sources[t], nullptr, 0, 2, a);
            }
            scheduler_set(nullptr);
        });
    for (std::thread &s : senders) s.join();
    stop.store(true);
    // The id must be read before the join, since a joined thread object no longer has one.
    std::thread::id receiving = runner.get_id();
    runner.join();
    std::vector<Event> events = Log::get().events();
    ASSERT_EQ(events.size(), static_cast<size_t>(kThreads * kEach));
    // Missing entries start at 0, so a thread's counts must arrive as 0, 1, 2 and so on up to 199.
    // Messages of different threads may interleave freely.
    std::map<int, int> next;
    for (const Event &e : events) {
        int t = -1, k = -1;
        ASSERT_EQ(std::sscanf(e.text.c_str(), "o0 list %d %d", &t, &k), 2) << e.text;
        EXPECT_EQ(k, next[t]) << "thread " << t;
        next[t] = k + 1;
        EXPECT_EQ(e.thread, receiving);
    }
    through_detach(bus);
    for (scheduler *s : sources) object_free(s);
}

struct Done {
    // Atomic because the done function can run on the receiving thread while the test reads the
    // count from another.
    std::atomic<int> calls{0};
};

// The data pointer is the one given with the send, so the Done object must outlive the queued
// delivery.
void done_fn(void *data)
{
    static_cast<Done *>(data)->calls++;
}

TEST_F(BusTest, TheDoneFunctionRunsAfterTheLastQueuedDeliveryAndImmediateOnlySkipsQueues)
{
    FakePatcher p2(s2_);
    Box there(p2.make("r", {A("bus_done")}));
    through *bus = through_new(gensym("bus_done"));
    ASSERT_TRUE(bus && there);
    EXPECT_EQ(through_peercount(bus), 1);
    Done done;
    on_thread(s1_, [&] {
        atom a = A(7);
        through_scheduler_sendit_extended(bus, s1_, nullptr, 0, gensym("int"), 1, &a, done_fn, &done);
        // The only receiver belongs to s2_ and would need a queue, so this copy is dropped. That
        // is why the log below holds "int 7" once, not twice.
        through_scheduler_sendit(bus, s1_, nullptr, THROUGH_FLAG_IMMEDIATE_ONLY, gensym("int"), 1, &a);
    });
    EXPECT_EQ(done.calls.load(), 0);
    run_on_thread(s2_, 100.0);
    EXPECT_EQ(done.calls.load(), 1);
    EXPECT_EQ(log(), (Texts{"o0 int 7"}));

    // Without queued copies the done function runs before the send returns.
    through_scheduler_sendit_extended(bus, nullptr, nullptr, 0, gensym("bang"), 0, nullptr, done_fn, &done);
    EXPECT_EQ(done.calls.load(), 2);
    through_detach(bus);
}

TEST_F(BusTest, ReceiveSetChangesItsNameAndKeepsItWhenTheNewOneIsTaken)
{
    Box a("send", {A("bus_set_a")});
    Box b("send", {A("bus_set_b")});
    Box r("receive", {});
    ASSERT_TRUE(a && b && r);
    EXPECT_EQ(r.assist(ASSIST_INLET, 0), "set Changes Receive Source (currently not assigned)");
    // Nobody listens yet, so the 1 is missing from the final log.
    a.send(0, 1);
    r.message(0, "set", {A("bus_set_a")});
    a.send(0, 2);
    through *master = static_cast<through *>(gensym("bus_set_a")->thing);
    long refs = through_getrefcount(master);
    r.message(0, "set", {A("bus_set_a")});
    // Setting the name it already has must not take a second reference.
    EXPECT_EQ(through_getrefcount(master), refs);
    r.message(0, "set", {A("bus_set_b")});
    a.send(0, 3);
    b.send(0, 4);
    // Moving to the other name gives back the receive's reference to the first bus.
    EXPECT_EQ(through_getrefcount(master), refs - 1);

    ConsoleCapture cap;
    object *other = static_cast<object *>(object_alloc(feeder_class()));
    gensym("bus_set_taken")->thing = other;
    r.message(0, "set", {A("bus_set_taken")});
    EXPECT_EQ(cap.texts(), (Texts{"bus_set_taken: already exists"}));
    // The refused "set" left the receive on bus_set_b, so the 5 still arrives.
    b.send(0, 5);
    // Without an argument "set" takes the name away, and the 6 sent next is not heard.
    r.message(0, "set");
    b.send(0, 6);
    EXPECT_EQ(log(), (Texts{"o0 int 2", "o0 int 4", "o0 int 5"}));
    // Unbinding first keeps the symbol from pointing at a freed object.
    gensym("bus_set_taken")->thing = nullptr;
    object_free(other);
}

TEST_F(BusTest, SendAndReceiveOfANameBoundToAnotherObjectFail)
{
    ConsoleCapture cap;
    object *other = static_cast<object *>(object_alloc(feeder_class()));
    symbol *name = gensym("bus_taken");
    name->thing = other;
    atom a = A("bus_taken");
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("send"), 1, &a), nullptr);
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("receive"), 1, &a), nullptr);
    EXPECT_EQ(cap.texts(), (Texts{"bus_taken: already exists", "bus_taken: already exists"}));
    // The failed constructors must leave the foreign binding as they found it.
    EXPECT_EQ(name->thing, other);
    name->thing = nullptr;
    object_free(other);
}

TEST_F(BusTest, TheMasterLivesWhileASenderOrReceiverHoldsIt)
{
    symbol *name = gensym("bus_life");
    {
        Box s("s", {A("bus_life")});
        {
            Box r("r", {A("bus_life")});
            ASSERT_NE(name->thing, nullptr);
            // One reference is held by the send and one by the receive. When the inner scope ends,
            // the count falls to 1.
            EXPECT_EQ(through_getrefcount(static_cast<through *>(name->thing)), 2);
        }
        EXPECT_EQ(through_getrefcount(static_cast<through *>(name->thing)), 1);
        // Sending to the object bound to the name reaches the receivers too.
        Box r2("r", {A("bus_life")});
        atom n = A(9);
        typedmess(name->thing, gensym("int"), 1, &n);
        EXPECT_EQ(log(), (Texts{"o0 int 9"}));
    }
    // With the last holder gone, the name is free for other objects again.
    EXPECT_EQ(name->thing, nullptr);
}

TEST_F(BusTest, PeersComeAndGoWithTheReceiversOfTheirScheduler)
{
    FakePatcher p1(s1_);
    Box s("s", {A("bus_peers")});
    through *bus = static_cast<through *>(gensym("bus_peers")->thing);
    {
        Box a(p1.make("r", {A("bus_peers")}));
        Box b(p1.make("r", {A("bus_peers")}));
        // Receivers on the same scheduler share one peer, whose reference count of 2 stands for
        // the two of them.
        EXPECT_EQ(through_peercount(bus), 1);
        ASSERT_NE(through_findpeer(bus, s1_), nullptr);
        EXPECT_EQ(through_getrefcount(through_findpeer(bus, s1_)), 2);
    }
    // The peer goes with its last receiver, while the send keeps the bus itself alive.
    EXPECT_EQ(through_peercount(bus), 0);
    EXPECT_EQ(through_findpeer(bus, s1_), nullptr);
}

// A patch of receive -> pack stores its preset through the send as the send's own.
TEST_F(BusTest, SendRewritesThePresetsOfItsReceiversPatch)
{
    Box s("send", {A("bus_preset")});
    Box r("receive", {A("bus_preset")});
    Box p("pack", {A(1), A(2)});
    ASSERT_TRUE(s && r && p);
    outlet_add(outlet_nth(r.obj(), 0), p.obj());
    binbuf *outer = binbuf_new();
    symbol *key = gensym("_preset");
    // The preset is collected in whatever binbuf is bound to "_preset", so the binding lasts only
    // for the duration of the message.
    key->thing = outer;
    s.direct("preset");
    key->thing = nullptr;
    long count = 0;
    atom *atoms = nullptr;
    binbuf_copyatoms(outer, &count, &atoms);
    // The six atoms are the send object, "send", "list", 1, 2 and a semicolon. The first two name
    // the send where pack's own preset would name pack.
    ASSERT_EQ(count, 6);
    EXPECT_EQ(atom_getobj(&atoms[0]), s.obj());
    EXPECT_EQ(atoms_text(4, atoms + 1), " send list 1 2");
    EXPECT_EQ(atoms[5].type, atomtype_semi);
    sysmem_freeptr(atoms);
    object_free(outer);
    // The cord is removed while both boxes still exist.
    outlet_rm(outlet_nth(r.obj(), 0), p.obj());
}

struct Handler {
    // The object header has to come first, since the instance is handled as a plain object
    // pointer.
    object ob;
};

void handler_handlesend(Handler *, symbol *name, symbol *selector, long argc, atom *argv)
{
    Log::get().add(std::string("handlesend ") + name->name + " " + selector->name + atoms_text(argc, argv));
}

TEST_F(BusTest, TheDeviceHandlerOfTheSendersPatcherHearsEverySendAfterDelivery)
{
    // Being static, the class is registered once per process, even when the test is repeated.
    static ruvclass *c = [] {
        ruvclass *r = class_new("builtins_test_handler", nullptr, nullptr, sizeof(Handler), nullptr, 0);
        class_addmethod(r, as_method(handler_handlesend), "handlesend", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    auto *handler = static_cast<object *>(object_alloc(c));
    FakePatcher p(nullptr);
    object_obex_storeflags(p.obj(), gensym("##plugdevice##"), handler, ELEMENT_PLAIN);
    Box s(p.make("s", {A("bus_handler")}));
    Box r("r", {A("bus_handler")});
    s.send(0, 4);
    // The handler hears the bus name, the selector and the arguments, and only after the receiver
    // has logged the message.
    EXPECT_EQ(log(), (Texts{"o0 int 4", "handlesend bus_handler int 4"}));
    // The entry is taken out of the patcher before the handler is freed, so the patcher is not
    // left with a dangling pointer.
    object_obex_chuck(p.obj(), gensym("##plugdevice##"));
    object_free(handler);
}

TEST_F(BusTest, EditorTextsLabelsAndMenuEntries)
{
    Box s("send", {A("bus_texts")});
    Box r("receive", {A("bus_texts")});
    Box u("receive", {});
    EXPECT_EQ(s.assist(ASSIST_INLET, 0), "Message to Send to receive bus_texts");
    EXPECT_EQ(r.assist(ASSIST_INLET, 0), "set Changes Receive Source (currently bus_texts)");
    EXPECT_EQ(r.assist(ASSIST_OUTLET, 0), "Message Received from send bus_texts");
    // Without a name the text simply ends after "send ", including the trailing space.
    EXPECT_EQ(u.assist(ASSIST_OUTLET, 0), "Message Received from send ");
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(s.obj(), gensym("checkin"), gensym("int"))), 0);

    for (const char *name : {"send", "receive"}) {
        object *mo =
            class_getmethod_object(class_findbyname(gensym("box"), gensym(name)), gensym("dblclick"));
        ASSERT_NE(mo, nullptr) << name;
        symbol *label = object_attr_getsym(mo, gensym("label"));
        ASSERT_NE(label, nullptr) << name;
        // The quotation marks are part of the stored label.
        EXPECT_STREQ(label->name, "\"Show Others\"") << name;
    }

    // Collects the names a box offers for its menu. The array is the caller's to free and may be
    // null when there are no entries.
    auto entries = [](object *x) {
        long count = -1;
        symbol **items = nullptr;
        object_method(x, gensym("objectspecific_enumerate"), &count, &items);
        Texts out;
        for (long i = 0; i < count; ++i) out.push_back(items[i]->name);
        if (items) sysmem_freeptr(items);
        return out;
    };
    // A box offers its counterpart under its own name, and an unnamed receive offers nothing.
    EXPECT_EQ(entries(s.obj()), (Texts{"Create receive bus_texts"}));
    EXPECT_EQ(entries(r.obj()), (Texts{"Create send bus_texts"}));
    EXPECT_EQ(entries(u.obj()), Texts{});
    // Outside a patcher the chosen entry has nowhere to put its box.
    object_method(s.obj(), gensym("objectspecific_itemchosen"), 0L);
    object_method(r.obj(), gensym("objectspecific_itemchosen"), 0L);
}

}  // namespace
