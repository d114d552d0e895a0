// Tests of background tasks (task and completion on a worker, message requests with
// copied atoms, cancel and join of queued, running and finished requests, purging
// by object) and of asynchronous file requests (reads and writes reporting what
// they moved, synchronous end-of-file requests, a full ring refused).
#include "ruv/backgroundtask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "test_files.h"

namespace {

// A gate a task waits at until the test opens it.
struct Gate {
    std::latch entered{1};
    std::latch open{1};
    std::atomic<int> tasks{0};
    std::atomic<int> completions{0};
    std::atomic<bool> main_thread{false};
};

void gated_task(void *arguments, long, t_backgroundtask *)
{
    auto *g = static_cast<Gate *>(arguments);
    if (systhread_ismainthread()) g->main_thread = true;
    g->entered.count_down();
    g->open.wait();
    g->tasks.fetch_add(1);
}

void count_task(void *arguments, long value, t_backgroundtask *)
{
    static_cast<Gate *>(arguments)->tasks.fetch_add(static_cast<int>(value));
}

void count_completion(void *arguments, long, t_backgroundtask *)
{
    auto *g = static_cast<Gate *>(arguments);
    // A completion runs after its task has finished.
    if (g->tasks.load() > 0) g->completions.fetch_add(1);
}

TEST(BackgroundTask, TaskThenCompletionRunOnAWorker)
{
    Gate g;
    t_backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute(&g, 0, gated_task, count_completion, &r, nullptr), 0);
    ASSERT_NE(r, nullptr);
    g.entered.wait();
    // The task is still held while the join starts; opened first, the task could end
    // (and its request go) before the join looked for it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g.open.count_down();
    });
    EXPECT_EQ(backgroundtask_join(r), 0) << "it had to wait";
    opener.join();
    EXPECT_EQ(g.tasks.load(), 1);
    EXPECT_EQ(g.completions.load(), 1);
    EXPECT_FALSE(g.main_thread.load());
    // The request is gone now: asking again never reads it.
    EXPECT_EQ(backgroundtask_join(r), -1);
    EXPECT_EQ(backgroundtask_cancel(r), 0);
}

// Blocks all four workers so that further requests stay queued.
struct Blocker {
    Gate gates[4];
    t_backgroundtask *requests[4] = {};
    Blocker()
    {
        for (int i = 0; i < 4; ++i)
            backgroundtask_execute(&gates[i], 0, gated_task, nullptr, &requests[i], nullptr);
        for (Gate &g : gates) g.entered.wait();
    }
    ~Blocker() { release(); }
    void release()
    {
        for (Gate &g : gates)
            if (g.open.try_wait() == false) g.open.count_down();
        for (t_backgroundtask *r : requests) backgroundtask_join(r);
    }
};

struct Receiver {
    object ob;
    std::vector<std::string> *heard;
};

void *receiver_anything(Receiver *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) line += " " + std::to_string(atom_getlong(&argv[i]));
    x->heard->push_back(line);
    return nullptr;
}

Receiver *receiver(std::vector<std::string> *heard)
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("backgroundtask_test_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(receiver_anything), "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *r = static_cast<Receiver *>(object_alloc(c));
    r->heard = heard;
    return r;
}

TEST(BackgroundTask, MessageRequestsSendCopiedAtomsAndCancellingOneSendsNothing)
{
    std::vector<std::string> heard;
    Receiver *obj = receiver(&heard);
    t_backgroundtask *cancelled = nullptr;
    {
        Blocker busy;
        atom args[2];
        atom_setlong(&args[0], 1);
        atom_setlong(&args[1], 2);
        ASSERT_EQ(backgroundtask_execute_method(&obj->ob, gensym("work"), 2, args, &obj->ob, gensym("done"),
                                                1, args, &cancelled, nullptr),
                  0);
        // The caller's atoms may change at once: the request holds copies.
        atom_setlong(&args[0], 9);
        EXPECT_EQ(backgroundtask_cancel(cancelled), 0) << "taken back while queued";
        t_backgroundtask *kept = nullptr;
        ASSERT_EQ(backgroundtask_execute_method(&obj->ob, gensym("work"), 2, args, &obj->ob, gensym("done"),
                                                0, nullptr, &kept, nullptr),
                  0);
        atom_setlong(&args[0], 5);
        busy.release();
        backgroundtask_join(kept);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"work 9 2", "done"}));
    object_free(obj);
}

TEST(BackgroundTask, CancellingARunningRequestAnswersOneAfterItsCompletion)
{
    Gate g;
    t_backgroundtask *r = nullptr;
    ASSERT_EQ(backgroundtask_execute(&g, 0, gated_task, count_completion, &r, nullptr), 0);
    g.entered.wait();
    // The gate opens from another thread once this one is (almost surely) inside
    // cancel; either way cancel may only answer after the completion ran.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g.open.count_down();
    });
    const long answer = backgroundtask_cancel(r);
    opener.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(g.completions.load(), 1) << "the completion ran before cancel answered";
}

TEST(BackgroundTask, PurgingAnObjectTakesBackItsQueuedRequests)
{
    Gate mine, other;
    {
        Blocker busy;
        for (int i = 0; i < 3; ++i) backgroundtask_execute(&mine, 1, count_task, nullptr, nullptr, nullptr);
        t_backgroundtask *kept = nullptr;
        backgroundtask_execute(&other, 1, count_task, nullptr, &kept, nullptr);
        backgroundtask_purge_object(reinterpret_cast<object *>(&mine));
        busy.release();
        backgroundtask_join(kept);
    }
    EXPECT_EQ(mine.tasks.load(), 0);
    EXPECT_EQ(other.tasks.load(), 1);
}

// The service stops for good when it is terminated: the scenario runs in a process of
// its own, so that the tests after this one in the same process keep the service.
// Its exit status tells what went wrong: 1 a queued request ran, 2 a queued message
// was delivered, 4 new work was taken while stopping.
RUV_TEST_PEER(background_terminate)
{
    Gate g;
    std::vector<std::string> heard;
    Receiver *obj = receiver(&heard);
    {
        Blocker busy;
        atom a;
        atom_setlong(&a, 3);
        backgroundtask_execute_method(&obj->ob, gensym("never"), 1, &a, nullptr, nullptr, 0, nullptr, nullptr,
                                      nullptr);
        backgroundtask_execute(&g, 1, count_task, nullptr, nullptr, nullptr);
        // The gates open only once the service is stopping (it refuses new work then):
        // opened earlier, a freed worker could take a queued request and run it.
        Gate probe;
        std::thread opener([&] {
            while (backgroundtask_execute(&probe, 1, count_task, nullptr, nullptr, nullptr) != -1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (Gate &gate : busy.gates) gate.open.count_down();
        });
        backgroundtask_terminate();
        opener.join();
    }
    int failures = 0;
    if (g.tasks.load() != 0) failures |= 1;
    if (!heard.empty()) failures |= 2;
    if (backgroundtask_execute(&g, 1, count_task, nullptr, nullptr, nullptr) != -1) failures |= 4;
    object_free(obj);
    return failures;
}

TEST(BackgroundTask, TerminatingFreesQueuedRequestsUnrun)
{
    ruvtest::PeerProcess peer("background_terminate", {}, 30000);
    EXPECT_EQ(peer.wait(), 0) << "1: a queued request ran, 2: a queued message was delivered, 4: new work "
                                 "was taken while stopping";
}

// ---- asynchronous files ------------------------------------------------------------

TEST(AsyncFile, ReadsAndWritesReportWhatTheyMoved)
{
    const std::filesystem::path folder = ruvtest::scratch_folder("ruv-asyncfile");
    const short path = ruvtest::folder_id(folder);
    t_asyncfile_handle *h = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", path, RW_PERM, 0, &h, 7), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->value, 7);

    char text[] = "0123456789";
    t_asyncfile_params *p = asyncfile_params_new();
    p->handle = h;
    p->flags = ASYNCFILE_FLAG_SYNCHRONOUS;
    p->buffer = text;
    p->count = 10;
    ASSERT_EQ(asyncfile_write(p), 0);
    EXPECT_EQ(p->result, 0);
    EXPECT_EQ(p->countdone, 10);

    int64_t eof = -1;
    EXPECT_EQ(asyncfile_geteof(h, &eof), 0);
    EXPECT_EQ(eof, 10);

    // A read past the end moves only what is there.
    char back[16] = {};
    asyncfile_params_default(p);
    p->handle = h;
    p->flags = ASYNCFILE_FLAG_SYNCHRONOUS;
    p->buffer = back;
    p->position = 6;
    p->count = 16;
    ASSERT_EQ(asyncfile_read(p), 0);
    EXPECT_EQ(p->countdone, 4);
    EXPECT_EQ(std::string(back, 4), "6789");
    EXPECT_NE(p->result, 0) << "the end of the file was met";

    EXPECT_EQ(asyncfile_seteof(h, 3), 0);
    EXPECT_EQ(asyncfile_geteof(h, &eof), 0);
    EXPECT_EQ(eof, 3);
    EXPECT_EQ(asyncfile_close(h), 0);
    EXPECT_EQ(ruvtest::read_file(folder / "data.bin"), "012");
    asyncfile_params_free(p);
    std::filesystem::remove_all(folder);
}

std::latch *g_entered = nullptr;
std::latch *g_hold = nullptr;
std::atomic<int> g_called{0};

void hold_callback(t_asyncfile_params *)
{
    g_entered->count_down();
    g_hold->wait();
}

void count_callback(t_asyncfile_params *p)
{
    // A request for a handle without a file fails, and its callback still runs.
    if (p->result == -1) g_called.fetch_add(1);
}

TEST(AsyncFile, AFullRingRefusesTheNextRequestAndEveryQueuedOneRuns)
{
    std::latch entered(1), hold(1);
    g_entered = &entered;
    g_hold = &hold;
    asyncfile_init();
    t_asyncfile_handle nofile{};
    t_asyncfile_params first{};
    first.handle = &nofile;
    first.type = ASYNCFILE_READ;
    first.callback = hold_callback;
    ASSERT_EQ(asyncfile_makerequest(&first), 0);
    // The thread has taken the first request and waits in its callback.
    entered.wait();
    std::vector<t_asyncfile_params> queued(ASYNCFILE_RING_SIZE);
    for (size_t i = 0; i < queued.size(); ++i) {
        queued[i].handle = &nofile;
        queued[i].type = ASYNCFILE_GETEOF;
        queued[i].callback = count_callback;
        ASSERT_EQ(asyncfile_makerequest(&queued[i]), 0) << i;
    }
    t_asyncfile_params extra{};
    extra.handle = &nofile;
    extra.type = ASYNCFILE_GETEOF;
    EXPECT_EQ(asyncfile_makerequest(&extra), -1);
    EXPECT_EQ(asyncfile_makerequest(nullptr), -1);
    hold.count_down();
    // A synchronous request after them returns once they all ran; it is taken as
    // soon as the thread has made room.
    t_asyncfile_params last{};
    last.handle = &nofile;
    last.type = ASYNCFILE_GETEOF;
    last.flags = ASYNCFILE_FLAG_SYNCHRONOUS;
    while (asyncfile_makerequest(&last) != 0) std::this_thread::yield();
    EXPECT_EQ(last.result, -1);
    EXPECT_EQ(g_called.load(), ASYNCFILE_RING_SIZE);
}

}  // namespace
