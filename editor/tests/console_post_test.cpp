// The console object: line assembly by flags, the row's own copy of the text, info
// posts, the drain a chunk a pass from its queue element, the tables of who posted,
// clear and delete, rows outliving their objects, getdata, the queue-size setting
// and the echo of finished lines to standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "console_support.h"
#include "editor/console/console.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using namespace consoletest;

namespace {

// Drives the console through its posting calls and checks what lands in its store, its tables, its
// notifications and standard output. A post only goes into a queue; rows reach the store when
// run_all or run_pass runs the scheduler, so the tests post, run, and then read. The console and
// its store are shared by the tests, so SetUp drains what is still queued and takes the store's
// size as base_, from which a test finds its own rows. Settings that a test changes, such as the
// hook, the mirror or the queue size, are put back by that test.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        console_ = ruvwindow_get();
        ASSERT_NE(console_, nullptr);
        run_all();
        base_ = ruvwindow_getsize(console_);
    }
    ruvwindow *console_ = nullptr;
    long base_ = 0;
};

struct Post {
    int source;  // 0 none, 1 object A, 2 object B
    // Bits, as the cases below use them: 1 finishes the line, 2 adds the text to the open line, 4
    // shows the line before it is finished, and 8 finishes it when the post comes from another
    // object. So 7 is a whole line in one post, while 6 adds and shows but leaves the line open.
    long flags;
    const char *text;
};

// The data of each "ruvwindow_updated" the listener heard, in order.
std::vector<long> updates_heard(const Listener &listener)
{
    std::vector<long> updates;
    for (const Heard &h : listener.heard())
        if (h.message == "ruvwindow_updated") updates.push_back(h.data);
    return updates;
}

}  // namespace

TEST_F(ConsoleTest, LinesAreAssembledByTheirFlags)
{
    // A text is kept only with bit 1 or 2: "open" (2) waits, "dropped" (4) shows the line without
    // joining it, and "end" (1) joins and finishes it, giving "open end". With 10, the second
    // object's "y" still joins "x" and then finishes the row, so "x y" is echoed though neither
    // post has bit 1. An empty text adds no space: "" with 2 and then "b" gives "b".
    const struct {
        const char *name;
        std::vector<Post> posts;
        std::vector<std::string> rows;
        // What run_all returns for the case: a row is echoed once, when its line is finished, with
        // the name of the posting object in front if there is one.
        std::string out;
    } cases[] = {
        {"two whole lines", {{0, 7, "a"}, {0, 7, "b"}}, {"a", "b"}, "a\nb\n"},
        {"accumulated then ended", {{0, 2, "a"}, {0, 2, "b"}, {0, 7, "c"}}, {"a b c"}, "a b c\n"},
        {"shown early, grows, ends in the same row",
         {{0, 2, "a"}, {0, 6, "b"}, {0, 2, "c"}, {0, 7, "d"}},
         {"a b c d"},
         "a b c d\n"},
        {"another object breaks the line", {{1, 10, "x"}, {2, 10, "y"}}, {"x y"}, "consoletestsource: x y\n"},
        {"the same object goes on",
         {{1, 10, "x"}, {1, 10, "y"}, {1, 7, "z"}},
         {"x y z"},
         "consoletestsource: x y z\n"},
        {"neither kept nor shown", {{0, 0, "gone"}, {0, 4, "also gone"}}, {}, ""},
        {"show without accumulate shows the open line",
         {{0, 2, "open"}, {0, 4, "dropped"}, {0, 1, "end"}},
         {"open end"},
         "open end\n"},
        {"empty texts", {{0, 7, ""}, {0, 2, ""}, {0, 7, "b"}}, {"", "b"}, "\nb\n"},
    };
    Source *a = new_source();
    Source *b = new_source();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, because the rows of earlier cases stay in the store.
        const long from = ruvwindow_getsize(console_);
        for (const Post &p : c.posts) {
            object *obj = p.source == 1 ? &a->ob : p.source == 2 ? &b->ob : nullptr;
            object_poststring(obj, 0, p.flags, p.text);
        }
        EXPECT_EQ(ruvwindow_getsize(console_), from) << "posting itself never drains";
        EXPECT_EQ(run_all(), c.out);
        EXPECT_EQ(store_texts(from), c.rows);
    }
    object_free(a);
    object_free(b);
}

TEST_F(ConsoleTest, AShownLineKeepsGrowingInItsRow)
{
    object_poststring(nullptr, 0, 2, "first");
    // Without bit 1 the line is shown while still open, so the later drains must change this same
    // row instead of adding another.
    object_poststring(nullptr, 0, 6, "second");
    run_all();
    ASSERT_EQ(store_texts(base_), std::vector<std::string>{"first second"});
    object_poststring(nullptr, 0, 2, "third");
    run_all();
    EXPECT_EQ(store_texts(base_), std::vector<std::string>{"first second third"});
    object_poststring(nullptr, 0, 1, "fourth");
    EXPECT_EQ(run_all(), "first second third fourth\n") << "written out once it is finished";
    EXPECT_EQ(store_texts(base_), std::vector<std::string>{"first second third fourth"});
}

TEST_F(ConsoleTest, TheCallersTextIsNeverWritten)
{
    char buffer[] = "kept\r\n\r\n";
    object_poststring(nullptr, 0, 7, buffer);
    EXPECT_STREQ(buffer, "kept\r\n\r\n");
    // A constant text lives in read-only memory: writing into it would crash.
    object_poststring(nullptr, 0, 7, "done\n");
    // All trailing line ends are cut off, and a text with nothing else in it, like a null one,
    // still makes a row with an empty text: four posts, four rows.
    object_poststring(nullptr, 0, 7, "\n\n\n");
    object_poststring(nullptr, 0, 7, nullptr);
    run_all();
    EXPECT_EQ(store_texts(base_), (std::vector<std::string>{"kept", "done", "", ""}));
}

TEST_F(ConsoleTest, PostingFunctionsStripTheirOwnTextForListenersAndTheMirror)
{
    ruv_setmirrortoconsole(1);
    // The mirror is written while post runs, so the capture can end before run_all. The single
    // "\n" expected shows that "\r\n" was stripped and one line end added.
    testing::internal::CaptureStderr();
    post("line ends\r\n");
    std::string log = testing::internal::GetCapturedStderr();
    ruv_setmirrortoconsole(0);
    EXPECT_EQ(log, "line ends\n");
    run_all();
    EXPECT_EQ(store_texts(base_), std::vector<std::string>{"line ends"});
}

TEST_F(ConsoleTest, InfoPostsNameTheirReferentAndBadge)
{
    Source *watcher = new_source();
    Source *watched = new_source();
    watcher->referent = &watched->ob;
    watcher->badge = 3;
    // The row is recorded under the object that "info" answers, not under the poster: watcher
    // posts, but the row belongs to watched and carries badge 3. The second post comes from an
    // object with neither field set, so the row keeps the poster itself and a badge of 0.
    object_poststring(&watcher->ob, POST_KIND_NAMED, 7, "watching");
    object_poststring(&watched->ob, POST_KIND_NAMED, 7, "plain info");
    run_all();
    Postrow *row = ruvwindow_getrow(console_, base_);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(postrow_getobject(row), &watched->ob);
    EXPECT_EQ(postrow_getkind(row), 0);
    EXPECT_EQ(postrow_getbadge(row), 3);
    Postrow *plain = ruvwindow_getrow(console_, base_ + 1);
    EXPECT_EQ(postrow_getobject(plain), &watched->ob);
    EXPECT_EQ(postrow_getbadge(plain), 0);
    object_free(watcher);
    object_free(watched);
}

TEST_F(ConsoleTest, AFloodIsDrainedAChunkAPassWithOneAddEach)
{
    Listener listener;
    for (int i = 0; i < 300; i++) post("quick %d", i);
    testing::internal::CaptureStdout();
    std::vector<long> passes;
    std::vector<long> adds;
    // Ten passes are ample for 300 rows; the bound makes a queue that never empties fail the
    // comparison instead of hanging the test.
    for (int i = 0; i < 10 && sched_queuecount() > 0; i++) {
        // Forgets the earlier passes, so that the count of "add" tells of this pass alone.
        listener.clear();
        passes.push_back(run_pass());
        adds.push_back(listener.count("add"));
    }
    testing::internal::GetCapturedStdout();
    // The last pass only reports the update.
    EXPECT_EQ(passes, (std::vector<long>{128, 128, 44, 0}));
    // One "add" covers a whole chunk: the 300 rows go in as 128 + 128 + 44 with three
    // notifications.
    EXPECT_EQ(adds, (std::vector<long>{1, 1, 1, 0}));
}

TEST_F(ConsoleTest, UpdatesTellWhetherProblemsChanged)
{
    Listener listener;
    post("plain");
    run_all();
    error("bad");
    run_all();
    post("plain again");
    run_all();
    // Nothing was posted since the last run, so this one must send no update: three values are
    // expected, not four.
    run_all();
    const std::vector<long> updates = updates_heard(listener);
    // -1 says that the problems changed since the last update, 1 that they did not: the error
    // gives -1, and the plain row after it goes back to 1.
    EXPECT_EQ(updates, (std::vector<long>{1, -1, 1}));
    errorcount_set(0);
}

// A problem that a console hook takes (a test's capture, say) never reaches the
// console: the next row's update tells of no change in problems.
TEST_F(ConsoleTest, AProblemAHookTakesChangesNoUpdate)
{
    {
        // The scope ends before the listener is made, so the capture is gone when "plain" is
        // posted.
        ConsoleCapture capture;
        error("taken");
        object_warn(nullptr, "taken too");
        run_all();
        EXPECT_EQ(capture.texts().size(), 2u);
    }
    Listener listener;
    post("plain");
    run_all();
    EXPECT_EQ(updates_heard(listener), std::vector<long>{1});
    errorcount_set(0);
}

// Rows deleted leave the count the updates compare with: a row posted afterwards is
// an update, also when the store is back at the size it had at the last one.
TEST_F(ConsoleTest, ARowPostedAfterRowsWereDeletedIsAnUpdate)
{
    post("first");
    post("second");
    run_all();
    Postrow *row = ruvwindow_getrow(console_, base_);
    ruvwindow_delete(console_, 1, &row);
    // Made after the delete, so that the notifications of the delete itself are not counted.
    Listener listener;
    // Brings the store back to base_ + 2 rows, its size at the last update. The delete had left
    // base_ + 1, so a comparison with the old size would miss this row.
    post("third");
    run_all();
    const std::vector<long> updates = updates_heard(listener);
    EXPECT_EQ(updates, std::vector<long>{1});
    EXPECT_EQ(store_texts(base_), (std::vector<std::string>{"second", "third"}));
}

// The notice of lost rows is a row itself: when rows arriving faster than the drain
// fill the queue again just as it is posted, a later notice still tells of the loss.
TEST_F(ConsoleTest, ANoticeOfLostRowsThatFindsTheQueueFullStillComes)
{
    const std::string notice = "Too many lines (more than " + std::to_string(ruvwindow_getqueuesize()) +
                               ") were posted to the Ruv Console at once; output truncated.";
    // As many posts as the queue size are already enough to bring the notice that the hook below
    // waits for.
    for (long i = 0; i < ruvwindow_getqueuesize(); ++i) post("flood %ld", i);
    // As the notice is posted, another thread fills the room the first drain made.
    static bool refilled;
    // A static keeps its value, so a repeated run in the same process has to start from false
    // again.
    refilled = false;
    console_sethook(
        [](void *, const console_row *row) -> long {
            // Acts on the first notice alone; if a later one refilled the queue too, the loss
            // might never be told.
            if (refilled || !row->text || std::strncmp(row->text, "Too many lines", 14) != 0) return 0;
            refilled = true;
            // Twice a pass's chunk is more than the room one pass makes, and join holds the hook
            // back until all of it is posted, before the notice goes on.
            std::thread([] {
                for (int i = 0; i < 2 * RUVWINDOW_DEQUEUESIZE; ++i) post("refill %d", i);
            }).join();
            // Leaves the row to the console, which is why the notice can still be expected in the
            // store.
            return 0;
        },
        nullptr);
    run_all();
    console_sethook(nullptr, nullptr);
    EXPECT_TRUE(refilled);
    const std::vector<std::string> rows = store_texts(base_);
    EXPECT_GE(std::count(rows.begin(), rows.end(), notice), 1);
    errorcount_set(0);
}

TEST_F(ConsoleTest, ClearEmptiesTheStoreButKeepsTheClassTable)
{
    Source *s = new_source();
    object_post(&s->ob, "from a source");
    run_all();
    // May include rows of earlier tests, which use the same class name, so it is only checked for
    // at least one and compared with later values.
    const long classrows = ruvwindow_classcount(console_, gensym("consoletestsource"));
    EXPECT_GE(classrows, 1);
    EXPECT_EQ(ruvwindow_objectcount(console_, &s->ob), 1);
    // Made after the drain, so it hears only what "clear" sends: the update with 0 first, then
    // "clear".
    Listener listener;
    object_method(console_, gensym("clear"));
    EXPECT_EQ(ruvwindow_getsize(console_), 0);
    ASSERT_EQ(listener.heard().size(), 2u);
    EXPECT_EQ(listener.heard()[0].message, "ruvwindow_updated");
    EXPECT_EQ(listener.heard()[0].data, 0);
    EXPECT_EQ(listener.heard()[1].message, "clear");
    EXPECT_EQ(ruvwindow_classcount(console_, gensym("consoletestsource")), classrows);
    object_free(s);
}

TEST_F(ConsoleTest, DeletingTheOnlyRowOfAnObjectForgetsIt)
{
    Source *s = new_source();
    Source *other = new_source();
    object_post(&s->ob, "only row");
    object_post(&other->ob, "other row");
    run_all();
    const long classrows = ruvwindow_classcount(console_, gensym("consoletestsource"));
    Postrow *row = ruvwindow_getrow(console_, base_);
    Listener listener;
    ruvwindow_delete(console_, 1, &row);
    EXPECT_EQ(store_texts(base_), std::vector<std::string>{"other row"});
    EXPECT_EQ(ruvwindow_objectcount(console_, &s->ob), 0);
    EXPECT_EQ(ruvwindow_objectcount(console_, &other->ob), 1);
    // A delete takes its rows out of the class count, whereas the "clear" message leaves that
    // count as it was.
    EXPECT_EQ(ruvwindow_classcount(console_, gensym("consoletestsource")), classrows - 1);
    EXPECT_EQ(listener.count("clear"), 1);
    object_free(s);
    object_free(other);
}

TEST_F(ConsoleTest, RowsForgetAFreedObject)
{
    Source *stored = new_source();
    Source *queued = new_source();
    object_post(&stored->ob, "stored first");
    run_all();
    object_post(&queued->ob, "still queued");
    // Taken before the frees: afterwards these addresses serve only as keys for the count lookups
    // and must not be dereferenced.
    object *storedp = &stored->ob, *queuedp = &queued->ob;
    // One row is already in the store and the other still waits in the queue; both must lose their
    // object pointer but keep its names.
    object_free(stored);
    object_free(queued);
    run_all();
    for (long i : {base_, base_ + 1}) {
        Postrow *row = ruvwindow_getrow(console_, i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(postrow_getobject(row), nullptr);
        EXPECT_STREQ(postrow_getrefname(row)->name, "consoletestsource") << "the name stays";
        EXPECT_EQ(postrow_getclassname(row), gensym("consoletestsource"));
    }
    EXPECT_EQ(ruvwindow_objectcount(console_, storedp), 0);
    EXPECT_EQ(ruvwindow_objectcount(console_, queuedp), 0);
    // A marker that is not null, so that finding null afterwards proves getdata wrote the object.
    object *obj = reinterpret_cast<object *>(1);
    object_method(console_, gensym("getdata"), base_, nullptr, &obj);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(ConsoleTest, GetdataOutsideTheStoreSetsOnlyTheObject)
{
    post("one row");
    run_all();
    long count = -1;
    object_method(console_, gensym("getsize"), &count);
    EXPECT_EQ(count, base_ + 1);
    // Valid indexes run from 0 to count - 1, so these lie just before, just past and well past the
    // rows.
    for (long index : {-1L, count, count + 5}) {
        void *row = reinterpret_cast<void *>(1);
        object *obj = reinterpret_cast<object *>(1);
        char *text = const_cast<char *>("untouched");
        long kind = 9;
        object_method(console_, gensym("getdata"), index, &row, &obj, nullptr, nullptr, &text, &kind);
        EXPECT_EQ(obj, nullptr) << index;
        EXPECT_EQ(row, reinterpret_cast<void *>(1));
        EXPECT_STREQ(text, "untouched");
        EXPECT_EQ(kind, 9);
    }
    void *row = nullptr;
    object *obj = reinterpret_cast<object *>(1);
    char *refname = nullptr, *text = nullptr;
    long kind = -1;
    // The outputs are passed in the order row, object, one skipped here with null, name, text and
    // kind.
    object_method(console_, gensym("getdata"), count - 1, &row, &obj, nullptr, &refname, &text, &kind);
    EXPECT_NE(row, nullptr);
    EXPECT_EQ(obj, nullptr);
    EXPECT_STREQ(refname, "");
    EXPECT_STREQ(text, "one row");
    EXPECT_EQ(kind, 0);
}

TEST_F(ConsoleTest, QueueSizeBelowTheDefaultIsRefused)
{
    EXPECT_EQ(ruvwindow_setqueuesize(5000), -1);
    EXPECT_EQ(ruvwindow_getqueuesize(), RUVWINDOW_QUEUESIZE);
    post("waiting");
    EXPECT_EQ(ruvwindow_setqueuesize(20000), 0);
    EXPECT_EQ(ruvwindow_getqueuesize(), 20000);
    run_all();
    EXPECT_TRUE(store_texts(base_).empty()) << "rows that were waiting are dropped";
    // 15000 lies above the default of 10000 and below the new 20000, so rows would be lost if the
    // new size had not taken effect.
    for (int i = 0; i < 15000; i++) post("fits %d", i);
    run_all();
    EXPECT_EQ(ruvwindow_getsize(console_) - base_, 15000);
    // The setting outlives the test, and later tests count on the default size.
    EXPECT_EQ(ruvwindow_setqueuesize(RUVWINDOW_QUEUESIZE), 0);
    EXPECT_EQ(ruvwindow_setdequeuesize(100), -1);
}

TEST_F(ConsoleTest, AllTextAndRowText)
{
    Source *s = new_source();
    object_post(&s->ob, "named");
    post("plain");
    post("%s", "");
    run_all();
    Postrow *rows[3] = {ruvwindow_getrow(console_, base_), ruvwindow_getrow(console_, base_ + 1),
                        ruvwindow_getrow(console_, base_ + 2)};
    // A row gives its object's name and ": " if it has one, then its text and a line end, so the
    // empty third row adds just "\n". The caller owns the string, also for zero rows, and releases
    // it with sysmem_freeptr.
    char *text = ruvwindow_gettext(nullptr, 3, rows);
    EXPECT_STREQ(text, "consoletestsource: named\nplain\n\n");
    sysmem_freeptr(text);
    text = ruvwindow_gettext(nullptr, 0, nullptr);
    EXPECT_STREQ(text, "");
    sysmem_freeptr(text);

    object_method(console_, gensym("clear"));
    // Starts at 10 bytes, so that a size of 1 afterwards, the terminating zero alone, shows that
    // getalltext resizes the handle even when there are no rows.
    ruv_handle h = sysmem_newhandle(10);
    object_method(console_, gensym("getalltext"), h);
    EXPECT_EQ(sysmem_handlesize(h), 1);
    EXPECT_STREQ(*h, "");
    post("after clear");
    run_all();
    object_method(console_, gensym("getalltext"), h);
    EXPECT_STREQ(*h, "after clear\n");
    sysmem_freehandle(h);
    object_free(s);
}

TEST_F(ConsoleTest, TheOverflowNoticeSpeaksForTheFirstObjectOrForNobody)
{
    const std::string notice =
        "Too many lines (more than 10000) were posted to the Ruv Console at once; output truncated.";
    for (bool freeFirst : {false, true}) {
        SCOPED_TRACE(freeFirst ? "object freed before the notice" : "object alive");
        const long from = ruvwindow_getsize(console_);
        Source *s = new_source();
        // Three posts beyond the queue size: 10003 go in, and 10000 rows come out with the notice
        // as the last of them.
        for (int i = 0; i < RUVWINDOW_QUEUESIZE + 3; i++) object_post(&s->ob, "flood %d", i);
        // Frees the object while its rows still wait, so the notice must come out with a null
        // object instead of a dangling one.
        if (freeFirst) object_free(s);
        run_all();
        ASSERT_EQ(ruvwindow_getsize(console_) - from, RUVWINDOW_QUEUESIZE);
        Postrow *last = ruvwindow_getrow(console_, ruvwindow_getsize(console_) - 1);
        EXPECT_EQ(postrow_gettext(last), notice);
        EXPECT_EQ(postrow_getkind(last), 1);
        EXPECT_EQ(postrow_getobject(last), freeFirst ? nullptr : &s->ob);
        if (!freeFirst) object_free(s);
    }
    errorcount_set(0);
}

TEST_F(ConsoleTest, PostsRacingTheDrainAreNeverLeftWaiting)
{
    // Bursts from several threads while the main thread keeps draining: a post that
    // finds rows waiting wakes nobody, so a wrong guess would strand it in the queue.
    constexpr int kThreads = 4, kBursts = 40, kEach = 50;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &running] {
            for (int b = 0; b < kBursts; b++) {
                for (int i = 0; i < kEach; i++) post("race %d %d", t, b * kEach + i);
                // Pauses of 200, 400, 600 and 800 microseconds let the threads drift apart, so
                // that their posts meet the drain at varied moments.
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (t + 1)));
            }
            running--;
        });
    while (running.load() > 0) sched_dequeue();
    for (auto &th : threads) th.join();
    // Rows posted after the loop's last pass may still be queued once the threads have ended.
    for (int i = 0; i < 100000 && sched_queuecount() > 0; ++i) sched_dequeue();
    testing::internal::GetCapturedStdout();
    // 4 * 40 * 50 = 8000 rows stay below the default queue size of 10000, so no overflow can
    // excuse a missing row and the count must be exact.
    EXPECT_EQ(ruvwindow_getsize(console_) - base_, kThreads * kBursts * kEach);
}
