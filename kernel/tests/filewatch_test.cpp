// File watchers: a burst of changes reaches the owner once, a second after its last
// change, on the main thread; changes that leave a watched file's date alone say
// nothing about that file; folder watchers hear of every change; restarting keeps a
// single subscription; refusals of start.
#include "ruv/filewatch.h"

#include "kernel/system/filewatch_internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace {

using ruvtest::write_file;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Notice {
    std::string name;
    long path;
    Clock::time_point at;
    bool mainthread;
};

struct Owner {
    object ob;
    std::vector<Notice> *notices;
};

void owner_filechanged(Owner *x, const char *name, long path)
{
    x->notices->push_back({name ? name : "", path, Clock::now(), systhread_ismainthread() != 0});
}

ruvclass *owner_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("filewatch_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(owner_filechanged), "filechanged", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Serves the main thread as the running application does: the timer asks for a
// scheduler poll every few milliseconds (test programs run without the timer thread).
void serve(std::chrono::milliseconds span)
{
    auto end = Clock::now() + span;
    while (Clock::now() < end) {
        systimer_setcurrenttime(systimer_gettime());
        ruvapplication_triggerschedpoll();
        ruvapplication_runfor(5);
        std::this_thread::sleep_for(2ms);
    }
}

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *home = getenv("HOME");
        ASSERT_NE(home, nullptr);
        folder_ =
            std::filesystem::path(home) / ("watched-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        write_file(folder_ / "doc.json", "{}");
        write_file(folder_ / "other.txt", "x");
        char rest[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(folder_.c_str(), &path_, rest), 0);
        owner_ = static_cast<Owner *>(object_alloc(owner_class()));
        owner_->notices = &notices_;
        // Logical time follows the scheduler clock from here, wherever earlier tests
        // polled it to: the quiet second is a clock of logical time.
        scheduler_settime(scheduler_getglobal(), systimer_gettime());
        serve(50ms);
    }

    void TearDown() override
    {
        object_free(owner_);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    short path_ = 0;
    Owner *owner_ = nullptr;
    std::vector<Notice> notices_;
};

TEST_F(FileWatcherTest, ABurstOfSavesGivesOneNoticeASecondAfterTheLast)
{
    void *w = filewatcher_new(owner_, path_, "doc.json");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);
    EXPECT_TRUE(filewatcher_isstarted(w));
    for (int i = 0; i < 3; i++) {
        write_file(folder_ / "doc.json", "{\"n\": " + std::to_string(i) + "}");
        serve(150ms);
    }
    Clock::time_point last = Clock::now();
    serve(3500ms);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].name, "doc.json");
    EXPECT_EQ(notices_[0].path, path_);
    EXPECT_TRUE(notices_[0].mainthread);
    auto after = std::chrono::duration_cast<std::chrono::milliseconds>(notices_[0].at - last).count();
    EXPECT_GE(after, 700) << "told before the quiet second was over";
    EXPECT_LE(after, 3000);
    object_free(w);
}

TEST_F(FileWatcherTest, OtherFilesOfTheFolderSayNothingAboutTheWatchedFile)
{
    void *file = filewatcher_new(owner_, path_, "doc.json");
    void *dir = filewatcher_new(owner_, path_, "");
    ASSERT_TRUE(file && dir);
    ASSERT_EQ(filewatcher_start(file), 0);
    ASSERT_EQ(filewatcher_start(dir), 0);
    write_file(folder_ / "other.txt", "changed");
    serve(2500ms);
    ASSERT_EQ(notices_.size(), 1u) << "only the folder watcher hears of it";
    EXPECT_EQ(notices_[0].name, "");
    EXPECT_EQ(notices_[0].path, path_);

    notices_.clear();
    write_file(folder_ / "other.txt", "again");
    serve(2500ms);
    EXPECT_EQ(notices_.size(), 1u) << "every change in the folder is told";
    object_free(file);
    object_free(dir);
}

TEST_F(FileWatcherTest, RestartingKeepsOneSubscriptionAndStopEndsNotices)
{
    void *w = filewatcher_new(owner_, path_, "doc.json");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);
    ASSERT_EQ(filewatcher_start(w), 0);
    EXPECT_EQ(object_attr_getchar(w, gensym("started")), 1);
    write_file(folder_ / "doc.json", "{\"a\": 1}");
    serve(2500ms);
    EXPECT_EQ(notices_.size(), 1u);

    notices_.clear();
    filewatcher_stop(w);
    EXPECT_FALSE(filewatcher_isstarted(w));
    EXPECT_EQ(object_attr_getchar(w, gensym("started")), 0);
    write_file(folder_ / "doc.json", "{\"a\": 2}");
    serve(2000ms);
    EXPECT_TRUE(notices_.empty());

    // Freeing a started watcher with a change pending tells nobody afterwards.
    ASSERT_EQ(filewatcher_start(w), 0);
    write_file(folder_ / "doc.json", "{\"a\": 3}");
    serve(200ms);
    object_free(w);
    serve(1800ms);
    EXPECT_TRUE(notices_.empty());
}

TEST_F(FileWatcherTest, StartRefusesMissingFilesAndCollectiveFolders)
{
    void *missing = filewatcher_new(owner_, path_, "nothere.json");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(filewatcher_start(missing), -1);
    EXPECT_FALSE(filewatcher_isstarted(missing));
    void *inside = filewatcher_new(owner_, 3, "doc.json");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(filewatcher_start(inside), -1);
    object_free(missing);
    object_free(inside);
}

TEST_F(FileWatcherTest, ANameThatIsAFolderWatchesThatFolder)
{
    std::filesystem::create_directories(folder_ / "sub");
    void *w = filewatcher_new(owner_, path_, "sub");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);
    write_file(folder_ / "sub" / "inner.txt", "x");
    serve(2500ms);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].name, "");
    EXPECT_NE(notices_[0].path, path_);
    object_free(w);
}

}  // namespace

// At the kernel's shutdown the watchers' thread stops before the scheduler whose clocks
// it sets is freed: a change after that reaches no clock, and a watcher freed afterwards
// goes quietly.
TEST_F(FileWatcherTest, AfterTheKernelsShutdownNoChangeIsDelivered)
{
    void *w = filewatcher_new(owner_, path_, "doc.json");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(filewatcher_start(w), 0);
    filewatch_shutdown();
    write_file(folder_ / "doc.json", "{\"a\": 1}");
    serve(1500ms);
    EXPECT_TRUE(notices_.empty());
    object_free(w);
}
