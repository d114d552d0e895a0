// The folder watchers of the foldersentry bundle, bound as the file watcher binds them
// (from the support folder's extensions): which watchers hear of a change in a
// temporary tree, on which thread, with which key, how streams are shared and released,
// and how a burst of changes is told once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/systimer.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Heard {
    std::string key;
    bool mainthread;
};

struct Listener {
    std::vector<Heard> heard;
};

void listener_callback(void *userdata, symbol *key)
{
    static_cast<Listener *>(userdata)->heard.push_back({key ? key->name : "", systhread_ismainthread() != 0});
}

// Serves the main thread as the running application does, until done() or the deadline.
bool serve_until(const std::function<bool()> &done, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        systimer_setcurrenttime(systimer_gettime());
        ruvapplication_triggerschedpoll();
        ruvapplication_runfor(5);
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

// Open inotify descriptors of the process: one per stream.
int inotify_descriptors()
{
    int n = 0;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        if (fs::read_symlink(e.path(), lec).string() == "anon_inode:inotify") n++;
    }
    return n;
}

// The key the watchers are told: lower-cased, ending in "/", reversed (ASCII paths).
std::string key_of(std::string path)
{
    if (path.back() != '/') path += '/';
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::string(path.rbegin(), path.rend());
}

class FolderSentry : public ::testing::Test {
protected:
    void SetUp() override
    {
        filewatcher_initclass();
        filewatcher_init();
        root_ = ruvtest::scratch_folder("foldersentry");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override
    {
        for (object *w : watchers_) object_free(w);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    object *watch(const fs::path &folder, Listener &listener)
    {
        auto *w =
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("foldersentry"), 0, nullptr));
        EXPECT_NE(w, nullptr) << "the bundle is not in the support folder's extensions";
        if (!w) return nullptr;
        object_method(w, gensym("setcallback"), reinterpret_cast<void *>(&listener_callback), &listener);
        object_method(w, gensym("setpath"), static_cast<long>(ruvtest::folder_id(folder)), 0L);
        watchers_.push_back(w);
        return w;
    }
    void unwatch(object *w)
    {
        std::erase(watchers_, w);
        object_free(w);
    }

    fs::path root_;
    std::vector<object *> watchers_;
};

TEST_F(FolderSentry, WatchersOfAFolderAndBelowShareAStreamAndHearOnlyTheirFolder)
{
    fs::create_directories(root_ / "A" / "b" / "c");
    const int before = inotify_descriptors();
    Listener first, second, third;
    watch(root_ / "A" / "b", first);
    watch(root_ / "A" / "b", second);
    object *below = watch(root_ / "A" / "b" / "c", third);
    EXPECT_EQ(inotify_descriptors(), before + 1);

    ruvtest::write_file(root_ / "A" / "b" / "c" / "f.txt", "f");
    ASSERT_TRUE(serve_until([&] { return !third.heard.empty(); }));
    EXPECT_EQ(third.heard.front().key, key_of((root_ / "A" / "b" / "c").string()));
    EXPECT_TRUE(third.heard.front().mainthread);
    EXPECT_TRUE(first.heard.empty());
    EXPECT_TRUE(second.heard.empty());

    ruvtest::write_file(root_ / "A" / "b" / "g.txt", "g");
    ASSERT_TRUE(serve_until([&] { return !first.heard.empty() && !second.heard.empty(); }));
    EXPECT_EQ(first.heard.front().key, key_of((root_ / "A" / "b").string()));

    // The stream lives while one watcher is left, and goes with the last.
    unwatch(below);
    EXPECT_EQ(inotify_descriptors(), before + 1);
    for (object *w : std::vector<object *>(watchers_)) unwatch(w);
    EXPECT_EQ(inotify_descriptors(), before);
}

TEST_F(FolderSentry, FoldersMadeLaterAreFollowedAndKeysIgnoreCase)
{
    Listener top, late, cased;
    watch(root_, top);
    fs::create_directories(root_ / "new" / "deep");
    ASSERT_TRUE(serve_until([&] { return !top.heard.empty(); }));
    watch(root_ / "new" / "deep", late);
    ruvtest::write_file(root_ / "new" / "deep" / "f.txt", "f");
    ASSERT_TRUE(serve_until([&] { return !late.heard.empty(); }));
    EXPECT_EQ(late.heard.front().key, key_of((root_ / "new" / "deep").string()));

    // A change in Folder/ reaches the watcher of folder/: keys are compared lower-cased.
    fs::create_directories(root_ / "folder");
    fs::create_directories(root_ / "Folder");
    ASSERT_TRUE(serve_until([&] { return top.heard.size() >= 2; }));
    watch(root_ / "folder", cased);
    ruvtest::write_file(root_ / "Folder" / "x", "x");
    ASSERT_TRUE(serve_until([&] { return !cased.heard.empty(); }));
    EXPECT_EQ(cased.heard.front().key, key_of((root_ / "folder").string()));
}

TEST_F(FolderSentry, DecomposedNamesAreToldInComposedForm)
{
    const std::string decomposed = "cafe\xcc\x81";  // e + combining acute accent
    fs::create_directories(root_ / decomposed);
    Listener listener;
    watch(root_ / decomposed, listener);
    ruvtest::write_file(root_ / decomposed / "x", "x");
    ASSERT_TRUE(serve_until([&] { return !listener.heard.empty(); }));
    // Reversed by characters: the two bytes of the composed letter keep their order.
    const std::string folder = key_of(root_.string());
    EXPECT_EQ(listener.heard.front().key, "/" + std::string("\xc3\xa9") + "fac" + folder);
    EXPECT_EQ(listener.heard.front().key.find(decomposed), std::string::npos);
}

// Letters outside ASCII are compared without case too, and a character outside the
// basic plane (the G clef, four bytes) stays whole when the key is reversed.
TEST_F(FolderSentry, NamesOutsideAsciiIgnoreCaseAndKeepEachCharacterWhole)
{
    const std::string upper = "\xc3\x89T\xc3\x89\xf0\x9d\x84\x9e";  // ÉTÉ and the clef
    const std::string lower = "\xc3\xa9t\xc3\xa9\xf0\x9d\x84\x9e";  // été and the clef
    fs::create_directories(root_ / upper);
    fs::create_directories(root_ / lower);
    // The stream follows the root, so that the sibling ÉTÉ is followed too.
    Listener top, listener;
    watch(root_, top);
    watch(root_ / lower, listener);
    ruvtest::write_file(root_ / upper / "x", "x");
    ASSERT_TRUE(serve_until([&] { return !listener.heard.empty(); }));
    EXPECT_EQ(listener.heard.front().key,
              "/\xf0\x9d\x84\x9e\xc3\xa9t\xc3\xa9" + key_of(root_.string()));
}

TEST_F(FolderSentry, ABurstOfChangesIsToldOnce)
{
    Listener listener;
    watch(root_, listener);
    for (int i = 0; i < 50; i++) ruvtest::write_file(root_ / ("f" + std::to_string(i)), "x");
    ASSERT_TRUE(serve_until([&] { return !listener.heard.empty(); }));
    // Nothing more comes of the burst.
    serve_until([] { return false; }, 700ms);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(FolderSentry, AnUnresolvedPathStaysSilentWithoutAStream)
{
    const int before = inotify_descriptors();
    Listener listener;
    auto *w = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("foldersentry"), 0, nullptr));
    ASSERT_NE(w, nullptr);
    watchers_.push_back(w);
    object_method(w, gensym("setcallback"), reinterpret_cast<void *>(&listener_callback), &listener);
    object_method(w, gensym("setpath"), 30000L, 0L);
    EXPECT_EQ(inotify_descriptors(), before);
    unwatch(w);
    EXPECT_EQ(inotify_descriptors(), before);
}

}  // namespace
