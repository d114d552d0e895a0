// The console: posts per second from four threads at once while the main thread
// drains (every row arriving once, each thread's in order), the rows dropped at the
// default queue size, and the list model's rebuild of 100,000 rows after a new text
// filter, with measurements cached and measuring all.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/console/console.h"
#include "editor/console/eventviewercomponent.h"
#include "editor/console/eventviewermodel.h"
#include "ruv/dispatch.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Without a display every finished line is echoed; the benchmark measures the
// console, not the terminal.
class QuietStdout {
public:
    QuietStdout()
    {
        // Text already buffered must go to the real stdout before descriptor 1 is redirected, or
        // it would end up in /dev/null with the rest.
        std::fflush(stdout);
        saved_ = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        // Flushed while descriptor 1 still leads to /dev/null, so lines left in the buffer are
        // discarded and do not surface on the restored stdout.
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_ = -1;
};

// Pending work runs before the clear, so that rows still queued cannot turn up after it. The turn
// limit ends the loop even if the queue never empties.
void clear_console()
{
    for (int i = 0; i < 100000 && sched_queuecount() > 0; ++i) sched_dequeue();
    object_method(ruvwindow_get(), gensym("clear"));
}

struct FloodResult {
    // Both times count from the same start, so drainSeconds includes the posting and is never
    // below postSeconds.
    double postSeconds = 0, drainSeconds = 0;
    long arrived = 0;
    bool inOrder = true;
};

// Each thread posts its own number and a running index, "t2 7" being the eighth post of thread 2,
// while the calling thread drains. The rows stay in the console afterwards; the next flood or the
// benchmark's last clear removes them.
FloodResult flood(int threads, int each)
{
    FloodResult r;
    QuietStdout quiet;
    clear_console();
    std::atomic<int> running{threads};
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([t, each, &running, &go] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < each; ++i) post("t%d %d", t, i);
            // Lowered only after the thread's last post has returned, so zero means that no
            // further post can come.
            running--;
        });
    const auto start = Clock::now();
    // The threads spin until this is set, which keeps their creation out of the measured time and
    // lets them start together.
    go = true;
    auto posted = start;
    bool done = false;
    // Both conditions are needed: the queue can be empty for a moment while threads still post,
    // and rows can still wait once the threads are done.
    while (!done || sched_queuecount() > 0) {
        sched_dequeue();
        // The stamp is taken on the first turn that sees zero, so postSeconds can run over by
        // about the length of one sched_dequeue.
        if (!done && running.load() == 0) {
            posted = Clock::now();
            done = true;
        }
    }
    const auto drained = Clock::now();
    for (auto &th : posters) th.join();
    r.postSeconds = std::chrono::duration<double>(posted - start).count();
    r.drainSeconds = std::chrono::duration<double>(drained - start).count();
    ruvwindow *x = ruvwindow_get();
    r.arrived = ruvwindow_getsize(x);
    // The lowest index still acceptable from each thread. After "t2 7" it is 8 for thread 2: a
    // second "t2 7" or a late "t2 5" clears inOrder, while "t2 9" passes, so gaps left by dropped
    // rows do not count as disorder.
    std::vector<int> next(static_cast<size_t>(threads), 0);
    for (long i = 0; i < r.arrived; ++i) {
        int t = -1, n = -1;
        if (std::sscanf(postrow_gettext(ruvwindow_getrow(x, i)), "t%d %d", &t, &n) != 2) continue;
        if (t < 0 || t >= threads || n < next[static_cast<size_t>(t)]) r.inOrder = false;
        next[static_cast<size_t>(t)] = n + 1;
    }
    return r;
}

void BM_PostFromFourThreads(benchmark::State &state)
{
    constexpr int kThreads = 4, kEach = 250000;
    // One more than the 1,000,000 posts of a round, so the queue has room for them all even if
    // nothing is drained meanwhile.
    ruvwindow_setqueuesize(kThreads * kEach + 1);
    FloodResult r;
    for (auto _ : state) {
        // Overwritten each round: the counters set after the loop describe the last round only.
        r = flood(kThreads, kEach);
        state.SetIterationTime(r.postSeconds);
    }
    ruvwindow_setqueuesize(RUVWINDOW_QUEUESIZE);
    state.counters["posts_per_s"] = (kThreads * kEach) / r.postSeconds;
    // With posting done after 2 s and the queue empty after 3 s this is 1.5; close to 1 means the
    // console kept up with the posters.
    state.counters["drain_over_post"] = r.drainSeconds / r.postSeconds;
    state.counters["arrived"] = static_cast<double>(r.arrived);
    // The order check lets gaps pass, so the row count is needed as well to show that nothing went
    // missing.
    state.counters["all_once_in_order"] = (r.arrived == kThreads * kEach && r.inOrder) ? 1 : 0;
    clear_console();
}
BENCHMARK(BM_PostFromFourThreads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PostFromFourThreadsDefaultQueue(benchmark::State &state)
{
    constexpr int kThreads = 4, kEach = 250000;
    // The queue size is not set here, so the result depends on earlier benchmarks having put back
    // RUVWINDOW_QUEUESIZE.
    FloodResult r;
    for (auto _ : state) {
        r = flood(kThreads, kEach);
        state.SetIterationTime(r.postSeconds);
    }
    const long rows = r.arrived;
    state.counters["posts_per_s"] = (kThreads * kEach) / r.postSeconds;
    state.counters["arrived"] = static_cast<double>(rows);
    state.counters["dropped"] = static_cast<double>(kThreads * kEach - rows);
    errorcount_set(0);
    clear_console();
}
BENCHMARK(BM_PostFromFourThreadsDefaultQueue)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 100,000 rows of 20 to 60 characters.
void fill_console()
{
    QuietStdout quiet;
    clear_console();
    // All 100,000 rows are posted before the first is drained, so the queue must be able to hold
    // them all at once.
    ruvwindow_setqueuesize(200000);
    // The fixed seed gives the same texts on every call, so the runs with and without cached
    // measurements work on equal rows.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(20, 60), letter(0, 25);
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        const int n = length(random);
        // Every seventh character is a space; even the shortest row, 20 characters, has them at
        // positions 6 and 13, so a single space occurs in every row.
        for (int k = 0; k < n; ++k) text += (k % 7 == 6) ? ' ' : static_cast<char>('a' + letter(random));
        object_poststring(nullptr, 0, POST_FLAGS_TEXT, text.c_str());
    }
    for (int i = 0; i < 100000 && sched_queuecount() > 0; ++i) sched_dequeue();
    ruvwindow_setqueuesize(RUVWINDOW_QUEUESIZE);
}

void BM_ModelRebuildAfterTextFilter(benchmark::State &state)
{
    const bool cached = state.range(0) != 0;
    fill_console();
    RuvWindowEventViewerModel model(ruvwindow_get(), nullptr);
    model.setDestinationWidth(400);
    model.filterChanged();
    int which = 0;
    for (auto _ : state) {
        if (!cached) {  // nothing measured: the rebuild measures every row
            model.measurements.clear();
            model.nameWidths.clear();
        }
        // The text alternates, so no pass hands the model the filter it already has.
        model.setTextFilter(which++ % 2 ? "" : " ");
        benchmark::DoNotOptimize(model.getNumShown());
    }
    state.counters["rows"] = model.getNumShown();
    clear_console();
}
BENCHMARK(BM_ModelRebuildAfterTextFilter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Scrolling 100,000 rows to the end and painting the list once.
void BM_ListScrollToEndAndPaint(benchmark::State &state)
{
    fill_console();
    RuvWindowEventViewerModel model(ruvwindow_get(), nullptr);
    // Declared after the model it points to, so it is destroyed first.
    EventViewerComponent component(&model);
    component.setBounds(0, 0, 600, 400);
    juce::Image image(juce::Image::ARGB, 600, 400, true);
    for (auto _ : state) {
        // Back to the top, or every pass after the first would start at the end and have nothing
        // to scroll.
        component.getList().getViewport()->setViewPosition(0, 0);
        component.getList().updateContent();
        component.scrollToEnd(true);
        juce::Graphics g(image);
        component.paintEntireComponent(g, false);
    }
    state.counters["rows"] = model.getNumShown();
    clear_console();
}
BENCHMARK(BM_ListScrollToEndAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
