// Descriptors watched on the toolkit's message loop: a watch hears data as it arrives,
// a second watch of one descriptor replaces the first, and an unwatched descriptor is
// heard no more. A loop run for a time sleeps on the descriptors until one has work.
#include "patcher/view/loop_fdwatch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "kernel/tests/support/gui_display.h"

namespace {

class LoopFdWatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(ends), 0); }
    void TearDown() override
    {
        ruv_loop_unwatchfd(ends[0]);
        close(ends[0]);
        close(ends[1]);
    }
    void send_byte()
    {
        const char c = 'x';
        ASSERT_EQ(write(ends[1], &c, 1), 1);
    }
    // A callback reads what it is told of, so a level-triggered poll does not repeat it.
    static void count(int fd, void *counter)
    {
        char c;
        if (read(fd, &c, 1) == 1) ++*static_cast<int *>(counter);
    }
    int ends[2] = {-1, -1};
};

TEST_F(LoopFdWatch, AWatchHearsEachByteAndAnUnwatchedDescriptorIsHeardNoMore)
{
    int first = 0, second = 0;
    ruv_loop_watchfd(ends[0], POLLIN, count, &first);
    send_byte();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return first == 1; }));

    // Watching again replaces the callback.
    ruv_loop_watchfd(ends[0], POLLIN, count, &second);
    send_byte();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return second == 1; }));
    EXPECT_EQ(first, 1);

    ruv_loop_unwatchfd(ends[0]);
    ruv_loop_unwatchfd(ends[0]);  // a second unwatch is ignored
    send_byte();
    ruvtest::run_loop(50);
    EXPECT_EQ(second, 1);
    char c;
    EXPECT_EQ(read(ends[0], &c, 1), 1);  // the byte waits, unread by anyone
}

TEST_F(LoopFdWatch, BadDescriptorsAndEmptyCallbacksAreRefused)
{
    ruv_loop_watchfd(-1, POLLIN, count, nullptr);
    ruv_loop_watchfd(ends[0], POLLIN, nullptr, nullptr);
    ruv_loop_unwatchfd(-1);
    send_byte();
    ruvtest::run_loop(30);  // nothing watched: nothing is called, nothing asserts
    int heard = 0;
    ruv_loop_watchfd(ends[0], POLLIN, count, &heard);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return heard == 1; }));
}

// How many times this thread has given up the processor of its own accord.
long voluntary_switches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST_F(LoopFdWatch, ALoopRunForATimeSleepsUntilADescriptorHasWork)
{
    int heard = 0;
    ruv_loop_watchfd(ends[0], POLLIN, count, &heard);
    ruvtest::run_loop(10);  // whatever earlier work the loop had is done

    // Nothing to do for 100 ms: the loop sleeps through it, rather than waking every
    // millisecond to look again (a hundred times).
    const long before = voluntary_switches();
    const auto start = std::chrono::steady_clock::now();
    ruvtest::run_loop(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));  // it did run
    EXPECT_LT(voluntary_switches() - before, 25);

    // Data sent while it sleeps is heard.
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        send_byte();
    });
    for (int i = 0; i < 100 && heard == 0; ++i) ruvtest::run_loop(50);
    writer.join();
    EXPECT_EQ(heard, 1);
}

}  // namespace
