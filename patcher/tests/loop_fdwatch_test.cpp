// Descriptors watched on the toolkit's message loop: a watch hears data as it arrives,
// a second watch of one descriptor replaces the first, and an unwatched descriptor is
// heard no more.
#include "patcher/view/loop_fdwatch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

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

}  // namespace
