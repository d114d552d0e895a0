// The folder watcher's stream over a tree of 20,000 folders: how long its first watcher
// takes to start it (budget: 1 s), and how long a change deep in the tree takes to
// reach the watcher of its folder on the main thread (budget: 0.5 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "bench/support/scratch_tree.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// 20 folders of 1,000 folders each (with the root, 20,021 folders).
const fs::path &tree_root()
{
    // create_directories makes missing parents too, so the a folders need no step of their own.
    // The names run from a0/b0 to a19/b999, and the latency benchmark counts on that last one.
    return ruvbench::scratch_tree("foldersentry-bench", [](const fs::path &base) {
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 1000; j++)
                fs::create_directories(base / ("a" + std::to_string(i)) / ("b" + std::to_string(j)));
    });
}

short folder_id(const fs::path &folder)
{
    // The id is what "setpath" takes. 0 stands for a path that could not be resolved, so a caller
    // can test the id alone.
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    return path_frompathname(folder.c_str(), &id, name) == 0 ? id : 0;
}

object *new_watcher()
{
    // Both initialisers run on every call, before the class is looked up by name. The result can
    // be null, which both benchmarks check before sending it a message.
    filewatcher_initclass();
    filewatcher_init();
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("foldersentry"), 0, nullptr));
}

struct Heard {
    bool heard = false;
};

void heard_callback(void *userdata, symbol *)
{
    static_cast<Heard *>(userdata)->heard = true;
}

void serve_until(const bool &done, std::chrono::milliseconds limit)
{
    // The flag comes in by reference because the callback changes it while this loop runs; a copy
    // would keep every wait going to the limit.
    const auto end = Clock::now() + limit;
    while (!done && Clock::now() < end) {
        systimer_setcurrenttime(systimer_gettime());
        ruvapplication_triggerschedpoll();
        ruvapplication_runfor(1);
        // The pause keeps the loop from spinning. It can add about 0.2 ms to a measured latency,
        // little beside a budget of 0.5 s.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_FolderSentryStreamStart(benchmark::State &state)
{
    const fs::path &root = tree_root();
    const short id = folder_id(root);
    Heard heard;
    for (auto _ : state) {
        // A new watcher each round, freed at the round's end, so none from an earlier round is
        // alive when "setpath" is timed.
        object *w = new_watcher();
        if (!w || !id) {
            state.SkipWithError("no foldersentry bundle or no tree");
            return;
        }
        object_method(w, gensym("setcallback"), reinterpret_cast<void *>(&heard_callback), &heard);
        // Only "setpath" is timed; creating the watcher, setting its callback and freeing it stay
        // outside.
        const auto start = Clock::now();
        object_method(w, gensym("setpath"), static_cast<long>(id), 0L);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        object_free(w);
    }
}
BENCHMARK(BM_FolderSentryStreamStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FolderSentryChangeLatency(benchmark::State &state)
{
    const fs::path &root = tree_root();
    const fs::path deep = root / "a19" / "b999";
    object *top = new_watcher();
    object *w = new_watcher();
    if (!top || !w) {
        state.SkipWithError("no foldersentry bundle");
        return;
    }
    // The root's watcher marks a flag that nothing reads, so only the deep folder's watcher can
    // end the wait.
    Heard ignored, heard;
    object_method(top, gensym("setcallback"), reinterpret_cast<void *>(&heard_callback), &ignored);
    object_method(top, gensym("setpath"), static_cast<long>(folder_id(root)), 0L);
    object_method(w, gensym("setcallback"), reinterpret_cast<void *>(&heard_callback), &heard);
    object_method(w, gensym("setpath"), static_cast<long>(folder_id(deep)), 0L);
    long k = 0;
    for (auto _ : state) {
        // Cleared before the file is written; left true from the round before, it would end the
        // wait at once.
        heard.heard = false;
        const auto start = Clock::now();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the wait begins. The growing number makes each round create a new file.
        std::ofstream(deep / ("f" + std::to_string(k++))) << "x";
        serve_until(heard.heard, std::chrono::milliseconds(3000));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!heard.heard) {
            state.SkipWithError("the change was not told");
            break;
        }
    }
    object_free(w);
    object_free(top);
}
BENCHMARK(BM_FolderSentryChangeLatency)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
