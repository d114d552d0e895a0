// Event contexts: the per-thread chain (nesting, ids, out-of-pool records, set and
// find), the kind and source each kind of kernel callback runs in, the purge of a
// freed source, and the toolkit's event-context listeners told around the toolkit's
// own asynchronous calls, asynchronous updaters and timers.
#include "ruv/eventcontext.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

// Pumps the main loop in slices of 1 until the condition holds or the timeout passes. The
// condition is tested before the first slice, so one that is already true runs no events, and once
// more at the end, so a change made during the last slice still counts. It is therefore evaluated
// repeatedly and must have no side effects.
bool run_until(const std::function<bool()> &pred, double timeout_ms = 10000)
{
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    while (!pred() && elapsed() < timeout_ms) ruvapplication_runfor(1);
    return pred();
}

// The object header is the first member, so the allocation can be used as an object pointer.
// Nothing else is needed: the tests compare its address, hand it over as a source or owner, and
// free it.
struct Source {
    object ob;
};

ruvclass *source_class()
{
    // The class is made on the first call and the same pointer is answered afterwards, so every
    // source shares one class.
    static ruvclass *c = class_new("eventcontext_test_source", nullptr, nullptr, sizeof(Source), nullptr, 0);
    return c;
}

object *new_source()
{
    return static_cast<object *>(object_alloc(source_class()));
}

// ---- the chain ---------------------------------------------------------------------

TEST(EventContext, ContextsNestAndEndingRestoresTheEnclosingOne)
{
    // The chain is not assumed to be empty at the start, so the nesting is checked against
    // whatever context was current before.
    eventcontext *outer_before = eventcontext_get();
    int data = 0;
    eventcontext *a =
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_DEVICEDOCUMENT, &data, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(eventcontext_get(), a);
    EXPECT_EQ(a->enclosing, outer_before);
    EXPECT_EQ(a->type, EVENTCONTEXT_CLASS_LOADING);
    EXPECT_EQ(a->variant, EVENTCONTEXT_VARIANT_DEVICEDOCUMENT);
    EXPECT_EQ(a->data, &data);
    const int64_t a_id = a->id;
    eventcontext *b = eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, 0, nullptr, nullptr);
    EXPECT_GT(b->id, a_id);
    EXPECT_EQ(b->enclosing, a);
    // The search goes outward from the current context: b is passed over to reach a. A type held
    // by no context in the chain gives null.
    EXPECT_EQ(eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING), a);
    EXPECT_EQ(eventcontext_findtype(EVENTCONTEXT_CLASS_AUDIO), nullptr);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), a);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), outer_before);
}

TEST(EventContext, EndingWithNoCurrentContextLeavesNone)
{
    // Detaching the chain gives the end call nothing to end. Putting the saved context back
    // afterwards keeps the enclosing contexts for the tests that follow.
    eventcontext *saved = eventcontext_set(nullptr);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
    eventcontext_set(saved);
}

TEST(EventContext, SetAnswersThePreviousContext)
{
    eventcontext *saved = eventcontext_get();
    eventcontext *a = eventcontext_begin(EVENTCONTEXT_CLASS_AUDIO, 0, nullptr, nullptr);
    EXPECT_EQ(eventcontext_set(saved), a);
    // Setting the enclosing context does not end a, it only stops a being current. It must be made
    // current again here, or the end call below would end the enclosing context instead.
    EXPECT_EQ(eventcontext_set(a), saved);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), saved);
}

TEST(EventContext, NestingIsNotLimitedByThePool)
{
    eventcontext *saved = eventcontext_get();
    std::vector<eventcontext *> chain;
    // Going 20 past the pool size forces at least 20 allocated records. Contexts already open may
    // hold pool slots too, so the check below is for at least 20, not exactly 20.
    for (int i = 0; i < EVENTCONTEXT_POOLSIZE + 20; ++i)
        chain.push_back(eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, nullptr, nullptr));
    int allocated = 0;
    for (eventcontext *c : chain) allocated += c->poolflag == 0 ? 1 : 0;
    EXPECT_GE(allocated, 20) << "past the pool, records are allocated (and freed when they end)";
    // The decrement happens in the test, so with three records the body sees 2 and then 1. Index 0
    // is left out because its enclosing context lies outside the vector.
    for (size_t i = chain.size(); i-- > 1;) EXPECT_EQ(chain[i]->enclosing, chain[i - 1]);
    // One end for each begin. The pointers in the vector must not be followed after this loop,
    // since their records have ended.
    for (size_t i = 0; i < chain.size(); ++i) eventcontext_end();
    EXPECT_EQ(eventcontext_get(), saved);
}

TEST(EventContext, ARecordOfTheCallersOwnNestsLikeAClaimedOne)
{
    eventcontext *saved = eventcontext_get();
    eventcontext mine;
    int data = 0;
    eventcontext_begin_record(&mine, EVENTCONTEXT_CLASS_MIDI, 7, &data, nullptr);
    EXPECT_EQ(eventcontext_get(), &mine);
    EXPECT_EQ(mine.enclosing, saved);
    EXPECT_EQ(mine.variant, 7);
    EXPECT_EQ(mine.data, &data);
    // The flag tells who owns a record: -1 is the caller's own, while 0 marks an allocated one, as
    // the pool test counts them.
    EXPECT_EQ(mine.poolflag, -1);
    eventcontext *inner = eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_GT(inner->id, mine.id);
    EXPECT_EQ(inner->enclosing, &mine);
    EXPECT_EQ(eventcontext_findtype(EVENTCONTEXT_CLASS_MIDI), &mine);
    // The inner context is left current: ending the record ends it too, so that no
    // context refers to the record once it is gone.
    eventcontext_end_record(&mine);
    EXPECT_EQ(eventcontext_get(), saved);
    eventcontext elsewhere;
    elsewhere.enclosing = nullptr;
    eventcontext_end_record(&elsewhere);
    EXPECT_EQ(eventcontext_get(), saved) << "a record not in the chain ends nothing";
    // Ended out of turn by eventcontext_end, the record is left to its owner, not freed.
    eventcontext_begin_record(&mine, EVENTCONTEXT_CLASS_MIDI, 0, nullptr, nullptr);
    // Capturing the error stream makes any message printed while the record is ended fail the
    // test.
    testing::internal::CaptureStderr();
    eventcontext_end();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(eventcontext_get(), saved);
}

TEST(EventContext, EachThreadHasItsOwnChain)
{
    eventcontext *mine =
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_MOUSE, nullptr, nullptr);
    // The value 1 is neither null nor a real context, so finding null after the join proves that
    // the thread ran and read its own empty chain.
    eventcontext *theirs_before = reinterpret_cast<eventcontext *>(1);
    eventcontext *theirs_inside = nullptr;
    std::thread([&] {
        theirs_before = eventcontext_get();
        theirs_inside = eventcontext_begin(EVENTCONTEXT_CLASS_BACKGROUND, 0, nullptr, nullptr);
        EXPECT_EQ(theirs_inside->enclosing, nullptr);
        eventcontext_end();
    }).join();
    EXPECT_EQ(theirs_before, nullptr);
    EXPECT_EQ(eventcontext_get(), mine);
    eventcontext_end();
}

TEST(EventContext, FreeingASourceClearsItInTheChain)
{
    // Both contexts name the same source, so the purge has to walk the whole chain; clearing just
    // the current context would leave the outer one with a dangling pointer.
    object *source = new_source();
    eventcontext *outer = eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, nullptr, source);
    eventcontext *inner = eventcontext_begin(EVENTCONTEXT_CLASS_QUEUE, 0, nullptr, source);
    object_free(source);
    EXPECT_EQ(inner->source, nullptr);
    EXPECT_EQ(outer->source, nullptr);
    eventcontext_end();
    eventcontext_end();
}

TEST(EventContext, TheStartUpContextEnclosesTheMainThread)
{
    EXPECT_NE(eventcontext_findtype(EVENTCONTEXT_CLASS_STARTUP), nullptr);
}

// ---- what each kind of callback runs in ------------------------------------------------

struct Seen {
    long type = -1;
    long variant = -1;
    object *source = nullptr;
    bool called = false;
};
// Shared between the callbacks and the test, and reset before each case so that a callback that
// never runs cannot pass on the previous case's values.
Seen g_seen;

// Copies the fields out while the callback is running, because the context ends when it returns
// and the record cannot be read later. A missing context leaves -1 and null, with the called flag
// still set.
void note(void *)
{
    eventcontext *c = eventcontext_get();
    g_seen = Seen{c ? c->type : -1, c ? c->variant : -1, c ? c->source : nullptr, true};
}

// Adapts the two-argument redraw callback to the common recorder; the second argument is not used.
void note_redraw(void *owner, object *)
{
    note(owner);
}

TEST(EventContext, EachKindOfKernelCallbackRunsInAContextOfItsKindWithItsSource)
{
    object *owner = new_source();
    // A time well ahead of the present one, so that the clock started with a delay of 0 is already
    // due when the scheduler is polled with it.
    double now = clock_returntime() + 10000.0;
    struct Case {
        const char *name;
        std::function<void()> start;
        std::function<void()> serve;
        long type;
    };
    qelem *q = qelem_new(owner, as_method(note));
    object *r = sysqelem_new(owner, as_method(note_redraw), nullptr, nullptr);
    ruv_clock *c = clock_new(owner, as_method(note));
    // Each case pairs the call that schedules a callback with the call that serves it directly, so
    // the main loop is not needed and the result can be checked at once.
    const Case cases[] = {
        {"queue element", [&] { qelem_set(q); }, [] { sched_dequeue(); }, EVENTCONTEXT_CLASS_QUEUE},
        {"redraw element", [&] { sysqelem_set(r); }, [] { sysqelem_dequeue(); }, EVENTCONTEXT_CLASS_SYSQUEUE},
        {"clock", [&] { clock_fdelay(c, 0); }, [&] { sched_takepoll(1, &now); },
         EVENTCONTEXT_CLASS_SCHEDULER},
    };
    eventcontext *before = eventcontext_get();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        g_seen = Seen{};
        k.start();
        k.serve();
        ASSERT_TRUE(g_seen.called);
        EXPECT_EQ(g_seen.type, k.type);
        EXPECT_EQ(g_seen.variant, EVENTCONTEXT_VARIANT_NONE);
        EXPECT_EQ(g_seen.source, owner);
        EXPECT_EQ(eventcontext_get(), before) << "ended when the callback returned";
    }
    qelem_free(q);
    object_free(r);
    clock_free(c);
    // The owner goes last, because the queue element, redraw element and clock were all made with
    // it.
    object_free(owner);
}

// ---- the toolkit's listeners -------------------------------------------------------------

struct Recorder : juce::EventContextListener {
    // One record serves both notifications. An end is not told its type, so it is stored as -1.
    struct Event {
        bool begin;
        int type;
        int depth;
    };
    std::vector<Event> events;
    void eventContextBegin(int type, void *, int depth) override { events.push_back({true, type, depth}); }
    void eventContextEnd(int depth) override { events.push_back({false, -1, depth}); }
};

class ToolkitListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lets work that is already pending run before the recorder is added, so that it adds no
        // events to the recording.
        ruvapplication_runfor(20);
        juce::MessageManager::getInstance()->addEventContextListener(&recorder_);
    }
    // The toolkit holds the recorder by address, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { juce::MessageManager::getInstance()->removeEventContextListener(&recorder_); }

    Recorder recorder_;
};

TEST_F(ToolkitListenerTest, AnAsynchronousCallRunsBetweenOneBeginAndOneEnd)
{
    int depth_inside = -1;
    size_t events_inside = 0;
    bool done = false;
    juce::MessageManager::callAsync([&] {
        depth_inside = juce::MessageManager::getInstance()->getEventContextDepth();
        // The count taken inside the call splits the recording: the event just before it is the
        // call's begin and the one at that index is its end. With a count of 1, those are events 0
        // and 1.
        events_inside = recorder_.events.size();
        done = true;
    });
    ASSERT_TRUE(run_until([&] { return done; }));
    ASSERT_GE(events_inside, 1u) << "the call was not bracketed: the toolkit hook is missing";
    const auto &begin = recorder_.events[events_inside - 1];
    EXPECT_TRUE(begin.begin);
    EXPECT_EQ(begin.type, 5);
    EXPECT_EQ(begin.depth, depth_inside);
    EXPECT_GE(depth_inside, 1);
    // Guards the index used below, since the end is recorded only after the call has set its flag
    // and returned.
    ASSERT_GT(recorder_.events.size(), events_inside);
    EXPECT_FALSE(recorder_.events[events_inside].begin);
    // A begin reports the depth including itself and an end the depth left after it, for instance
    // 1 and then 0.
    EXPECT_EQ(recorder_.events[events_inside].depth, depth_inside - 1);
}

struct OneShot : juce::Timer {
    std::function<void()> fn;
    void timerCallback() override
    {
        // Stopping first makes the timer fire once, however long the loop goes on running.
        stopTimer();
        fn();
    }
};

struct Updater : juce::AsyncUpdater {
    std::function<void()> fn;
    void handleAsyncUpdate() override { fn(); }
};

TEST_F(ToolkitListenerTest, TimersAndAsynchronousUpdatersAreBracketedWithTheirTypes)
{
    int timer_type = -1, updater_type = -1;
    bool timer_ran = false, updater_ran = false;
    // Scans from the newest event back, counting ends and letting each begin cancel one. The first
    // begin with no end to cancel is the innermost open context. For begin 5, begin 6, end, the
    // end cancels 6 and the answer is 5; without that end it is 6.
    auto innermost_open_type = [this] {
        int open = 0;
        for (auto it = recorder_.events.rbegin(); it != recorder_.events.rend(); ++it) {
            if (!it->begin) {
                ++open;
            } else if (open-- == 0) {
                return it->type;
            }
        }
        return -1;
    };
    OneShot timer;
    timer.fn = [&] {
        timer_type = innermost_open_type();
        timer_ran = true;
    };
    timer.startTimer(5);
    Updater updater;
    updater.fn = [&] {
        updater_type = innermost_open_type();
        updater_ran = true;
    };
    updater.triggerAsyncUpdate();
    ASSERT_TRUE(run_until([&] { return timer_ran && updater_ran; }));
    EXPECT_EQ(timer_type, 6);
    // An updater reports the same type as an asynchronous call, while a timer has its own.
    EXPECT_EQ(updater_type, 5);
}

void note_depth(void *depth)
{
    *static_cast<int *>(depth) = juce::MessageManager::getInstance()->getEventContextDepth();
}

TEST_F(ToolkitListenerTest, TheHandlersServiceIsAnAsynchronousEvent)
{
    int depth = -1;
    // The owner here is the address of a plain int, which comes back as the callback's argument.
    // Its starting value of -1 is what the wait below watches.
    qelem *q = qelem_new(&depth, as_method(note_depth));
    qelem_set(q);
    ASSERT_TRUE(run_until([&] { return depth != -1; }));
    EXPECT_GE(depth, 1);
    bool saw_async = false;
    // Any asynchronous begin in the recording is enough; it is not matched to this particular
    // callback.
    for (const auto &e : recorder_.events) saw_async |= e.begin && e.type == 5;
    EXPECT_TRUE(saw_async);
    qelem_free(q);
}

TEST_F(ToolkitListenerTest, ListenersAreToldFromTheLastAddedAndNullOrRepeatsAreIgnored)
{
    std::vector<int> order;
    struct Tagged : juce::EventContextListener {
        std::vector<int> *order;
        // Pushed as it is for a begin and negated for an end, so one list of numbers shows both
        // the listener and the kind of notification.
        int tag;
        void eventContextBegin(int, void *, int) override { order->push_back(tag); }
        void eventContextEnd(int) override { order->push_back(-tag); }
    };
    Tagged one, two;
    one.order = two.order = &order;
    one.tag = 1;
    two.tag = 2;
    auto *mm = juce::MessageManager::getInstance();
    // The fixture's recorder is taken off for this test and added again at the end, so that
    // teardown finds it registered.
    mm->removeEventContextListener(&recorder_);
    mm->addEventContextListener(&one);
    mm->addEventContextListener(&two);
    // The repeat neither adds a second entry nor moves the first: had it moved to the end of the
    // list, listener 1 would be told before listener 2.
    mm->addEventContextListener(&one);
    mm->addEventContextListener(nullptr);
    {
        // The begin is sent on construction and the end on destruction, so the inner block has to
        // close before the order is checked.
        const juce::MessageManager::ScopedEventContext context(2);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1, -2, -1}));
    mm->removeEventContextListener(&two);
    order.clear();
    mm->notifyBeginEventContext(0, nullptr);
    mm->notifyEndEventContext();
    EXPECT_EQ(order, (std::vector<int>{1, -1}));
    mm->removeEventContextListener(&one);
    mm->addEventContextListener(&recorder_);
}

// The patcher view's listener turns toolkit contexts into kernel "ui" contexts; one
// like it shows the toolkit's contexts and the kernel's nest.
struct KernelBridge : juce::EventContextListener {
    void eventContextBegin(int type, void *data, int) override
    {
        static const long variants[] = {EVENTCONTEXT_VARIANT_MOUSE, EVENTCONTEXT_VARIANT_KEYBOARD,
                                        EVENTCONTEXT_VARIANT_COMMAND, EVENTCONTEXT_VARIANT_PAINT,
                                        EVENTCONTEXT_VARIANT_WINDOW};
        // Types 0 to 4 index the table; anything else, such as 5 for an asynchronous call, still
        // opens a user interface context but with no variant. The range test comes first, so the
        // table is never read out of bounds.
        long variant = type >= 0 && type < 5 ? variants[type] : (long)EVENTCONTEXT_VARIANT_NONE;
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, variant, nullptr, static_cast<object *>(data));
    }
    // Ends whichever kernel context is current, so contexts begun inside the bracket must have
    // ended by then for the right one to close.
    void eventContextEnd(int) override { eventcontext_end(); }
};

TEST_F(ToolkitListenerTest, AKernelBridgeMakesQueueWorkRunInsideAUserInterfaceContext)
{
    KernelBridge bridge;
    juce::MessageManager::getInstance()->addEventContextListener(&bridge);
    long enclosing_type = -1;
    struct Probe {
        long *out;
    } probe{&enclosing_type};
    // The unary plus turns the lambda into a plain function pointer, which is possible only
    // without captures; the result therefore travels through the probe passed as the owner.
    qelem *q = qelem_new(&probe, as_method(+[](void *p) {
        // The current context is the queue element's own, so the bridge's is the one enclosing it.
        // Writing -2 when there is none tells that apart from the initial -1, which means the
        // callback has not run.
        eventcontext *c = eventcontext_get();
        *static_cast<Probe *>(p)->out = c && c->enclosing ? c->enclosing->type : -2;
    }));
    qelem_set(q);
    ASSERT_TRUE(run_until([&] { return enclosing_type != -1; }));
    juce::MessageManager::getInstance()->removeEventContextListener(&bridge);
    EXPECT_EQ(enclosing_type, EVENTCONTEXT_CLASS_UI);
    qelem_free(q);
}

}  // namespace
