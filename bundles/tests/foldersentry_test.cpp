// The folder watchers of the foldersentry bundle, bound as the file watcher binds them
// (from the support folder's extensions): which watchers hear of a change in a
// temporary tree, on which thread, with which key, how streams are shared and released
// (with the watches they hold), how a burst of changes is told once, and that a change
// for a stream that went reaches nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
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
    std::function<void()> then;  // run after each hearing
};

void listener_callback(void *userdata, symbol *key)
{
    auto *listener = static_cast<Listener *>(userdata);
    listener->heard.push_back({key ? key->name : "", systhread_ismainthread() != 0});
    if (listener->then) listener->then();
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

// The watches the process's inotify instances hold: a line of each instance's fdinfo
// per watch.
int inotify_watches()
{
    int n = 0;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        if (fs::read_symlink(e.path(), lec).string() != "anon_inode:inotify") continue;
        std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("inotify wd:")) n++;
    }
    return n;
}

// The streams alive in the process.
long streams()
{
    ruvclass *c = class_findbyname(gensym("nobox"), gensym("fseventstream"));
    return c ? object_registry_count_instances_of(c, LONG_MAX) : 0;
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
    const long streams_before = streams();
    const int watches_before = inotify_watches();
    Listener first, second, third;
    watch(root_ / "A" / "b", first);
    watch(root_ / "A" / "b", second);
    object *below = watch(root_ / "A" / "b" / "c", third);
    EXPECT_EQ(streams(), streams_before + 1);
    EXPECT_EQ(inotify_watches(), watches_before + 2);  // b/ and c/

    ruvtest::write_file(root_ / "A" / "b" / "c" / "f.txt", "f");
    ASSERT_TRUE(serve_until([&] { return !third.heard.empty(); }));
    EXPECT_EQ(third.heard.front().key, key_of((root_ / "A" / "b" / "c").string()));
    EXPECT_TRUE(third.heard.front().mainthread);
    EXPECT_TRUE(first.heard.empty());
    EXPECT_TRUE(second.heard.empty());

    ruvtest::write_file(root_ / "A" / "b" / "g.txt", "g");
    ASSERT_TRUE(serve_until([&] { return !first.heard.empty() && !second.heard.empty(); }));
    EXPECT_EQ(first.heard.front().key, key_of((root_ / "A" / "b").string()));

    // The stream lives while one watcher is left, and goes with the last, its
    // watches with it.
    unwatch(below);
    EXPECT_EQ(streams(), streams_before + 1);
    EXPECT_EQ(inotify_watches(), watches_before + 2);
    for (object *w : std::vector<object *>(watchers_)) unwatch(w);
    EXPECT_EQ(streams(), streams_before);
    EXPECT_EQ(inotify_watches(), watches_before);
}

// A parent's watcher made after its child's gets a stream of its own, which watches
// only the parent's folder; each folder stays followed by its own stream when the
// other goes.
TEST_F(FolderSentry, AFolderFollowedByTwoStreamsStaysFollowedByEither)
{
    fs::create_directories(root_ / "p" / "c");
    for (bool child_stays : {true, false}) {
        SCOPED_TRACE(child_stays ? "the child's stream stays" : "the parent's stream stays");
        const long streams_before = streams();
        const int watches_before = inotify_watches();
        Listener child, parent;
        object *c = watch(root_ / "p" / "c", child);
        object *p = watch(root_ / "p", parent);
        EXPECT_EQ(streams(), streams_before + 2);
        EXPECT_EQ(inotify_watches(), watches_before + 2);  // p/ and c/

        unwatch(child_stays ? p : c);
        EXPECT_EQ(streams(), streams_before + 1);
        EXPECT_EQ(inotify_watches(), watches_before + 1);
        Listener &left = child_stays ? child : parent;
        const fs::path folder = child_stays ? root_ / "p" / "c" : root_ / "p";
        ruvtest::write_file(folder / "f.txt", "f");
        ASSERT_TRUE(serve_until([&] { return !left.heard.empty(); }));
        EXPECT_EQ(left.heard.front().key, key_of(folder.string()));

        unwatch(child_stays ? c : p);
        EXPECT_EQ(streams(), streams_before);
        EXPECT_EQ(inotify_watches(), watches_before);
    }
}

// A change already made when its stream goes, whether not yet read, gathering, or
// handed to the main thread, reaches nobody: not the watcher that went, nor the
// next watcher of the same folder, which hears only what changes after it came.
TEST_F(FolderSentry, AChangeForAStreamThatWentReachesNobody)
{
    const struct {
        const char *when;
        std::chrono::milliseconds wait;  // between the change and the stream's going
    } cases[] = {
        {"not yet read", 0ms},
        {"while it is gathered", 100ms},
        {"once it is handed over", 700ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        const long streams_before = streams();
        Listener gone, next;
        object *w = watch(root_, gone);
        ruvtest::write_file(root_ / "f.txt", c.when);
        // The main thread is not served meanwhile: nothing is told before the stream goes.
        std::this_thread::sleep_for(c.wait);
        unwatch(w);
        EXPECT_EQ(streams(), streams_before);
        object *after = watch(root_, next);
        serve_until([] { return false; }, 800ms);
        EXPECT_TRUE(gone.heard.empty());
        EXPECT_TRUE(next.heard.empty());

        ruvtest::write_file(root_ / "g.txt", c.when);
        ASSERT_TRUE(serve_until([&] { return !next.heard.empty(); }));
        EXPECT_TRUE(gone.heard.empty());
        unwatch(after);
    }
}

// A watcher's callback that frees every watcher, and so the stream, stops the telling
// of the rest of the batch.
TEST_F(FolderSentry, ACallbackThatEndsTheStreamEndsTheTelling)
{
    fs::create_directories(root_ / "sub");
    const long streams_before = streams();
    Listener top, sub;
    int told = 0;
    auto free_all = [&] {
        ++told;
        for (object *w : std::vector<object *>(watchers_)) unwatch(w);
    };
    top.then = free_all;
    sub.then = free_all;
    watch(root_, top);
    watch(root_ / "sub", sub);
    // One batch that names both folders.
    ruvtest::write_file(root_ / "sub" / "x", "x");
    ruvtest::write_file(root_ / "y", "y");
    ASSERT_TRUE(serve_until([&] { return told > 0; }));
    serve_until([] { return false; }, 500ms);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(streams(), streams_before);
}

// A stream watches its root and the folders its watchers follow with those on their
// way, never the rest of the tree: a deep watcher on a parent's stream hears its
// folder, again after the folder is removed and made anew, while a change in a folder
// nobody follows reaches nobody.
TEST_F(FolderSentry, AStreamWatchesOnlyTheWaysToItsWatchers)
{
    for (int i = 0; i < 40; i++) fs::create_directories(root_ / ("s" + std::to_string(i)) / "t" / "u");
    fs::create_directories(root_ / "a" / "b" / "c");
    const int watches_before = inotify_watches();
    Listener top, deep;
    watch(root_, top);
    EXPECT_EQ(inotify_watches(), watches_before + 1);
    object *w = watch(root_ / "a" / "b" / "c", deep);
    EXPECT_EQ(inotify_watches(), watches_before + 4);  // the root, a/, b/ and c/

    // Removes a/ and makes a/b/c/ anew; the root's watcher hears each.
    auto remake = [&](int watches_after) {
        top.heard.clear();
        fs::remove_all(root_ / "a");
        ASSERT_TRUE(serve_until([&] { return !top.heard.empty(); }));
        serve_until([] { return false; }, 500ms);
        EXPECT_EQ(inotify_watches(), watches_before + 1);
        top.heard.clear();
        fs::create_directories(root_ / "a" / "b" / "c");
        ASSERT_TRUE(serve_until([&] { return !top.heard.empty(); }));
        EXPECT_EQ(inotify_watches(), watches_before + watches_after);
    };
    const struct {
        const char *what;
        std::function<void()> change;
    } rounds[] = {
        {"as made", [] {}},
        {"made anew", [&] { remake(4); }},
    };
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.what);
        r.change();
        serve_until([] { return false; }, 500ms);
        top.heard.clear();
        deep.heard.clear();
        // A change in an unfollowed folder, then one in the deep folder: only that one
        // is told, to its watcher alone.
        ruvtest::write_file(root_ / "s7" / "t" / "u" / "x", "x");
        ruvtest::write_file(root_ / "a" / "b" / "c" / "f.txt", r.what);
        ASSERT_TRUE(serve_until([&] { return !deep.heard.empty(); }));
        serve_until([] { return false; }, 500ms);
        ASSERT_EQ(deep.heard.size(), 1u);
        EXPECT_EQ(deep.heard.front().key, key_of((root_ / "a" / "b" / "c").string()));
        EXPECT_TRUE(top.heard.empty());
    }

    // Once its watcher went, the deep folder made anew is not watched.
    unwatch(w);
    remake(1);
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
    EXPECT_EQ(listener.heard.front().key, "/\xf0\x9d\x84\x9e\xc3\xa9t\xc3\xa9" + key_of(root_.string()));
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
    const long streams_before = streams();
    const int watches_before = inotify_watches();
    Listener listener;
    auto *w = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("foldersentry"), 0, nullptr));
    ASSERT_NE(w, nullptr);
    watchers_.push_back(w);
    object_method(w, gensym("setcallback"), reinterpret_cast<void *>(&listener_callback), &listener);
    object_method(w, gensym("setpath"), 30000L, 0L);
    EXPECT_EQ(streams(), streams_before);
    EXPECT_EQ(inotify_watches(), watches_before);
    unwatch(w);
    EXPECT_EQ(streams(), streams_before);
    EXPECT_EQ(inotify_watches(), watches_before);
}

}  // namespace
