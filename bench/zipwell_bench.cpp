// Packing and unpacking a tree of 2,000 files and 200 MB with the zipwell object, each
// against Debian's zip -r and unzip on the same tree (budget: at most 1.3 times their
// time; the counter "ratio" is ours over theirs).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "bench/support/scratch_tree.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// 2,000 files of 100,000 bytes make the 200 MB of the tree.
constexpr int kFiles = 2000;
constexpr size_t kFileBytes = 100 * 1000;

// Loads the external and makes one object on the first call. Both benchmarks share it, and a null
// from that first attempt is returned again later without a retry, so callers test for it.
object *zipwell()
{
    static object *zip = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void *>(&gensym), &info);
        const std::string bundles = fs::path(info.dli_fname).parent_path().string() + "/../bundles";
        char name[MAX_FILENAME_CHARS];
        short path = 0;
        if (path_frompathname(bundles.c_str(), &path, name) == 0) external_load("zipwell.rvq", path, nullptr);
        return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("zipwell"), 0, nullptr));
    }();
    return zip;
}

// The tree, made once: 20 folders of 100 files of text that compresses about as
// sound and patcher files do.
const fs::path &tree_root()
{
    return ruvbench::scratch_tree("zipwell-bench", [](const fs::path &base) {
        // The fixed seed makes the generator give the same sequence on every run, so results from
        // different runs compare the same text.
        std::mt19937 random(7);
        const char *words[] = {"patcher ", "box ",     "cord ", "inlet ", "outlet ",
                               "signal ",  "0.5 ",     "127 ",  "metro ", "gain ",
                               "\n",       "{\"a\": ", "1, ",   "-3.25 ", "line~ "};
        for (int i = 0; i < kFiles; i++) {
            // Integer division groups the files by hundreds: file 99 lands in folder0, file 100 in
            // folder1 and file 1999 in folder19.
            const fs::path dir = base / "tree" / ("folder" + std::to_string(i / 100));
            fs::create_directories(dir);
            std::string text;
            // The loop can overshoot by 8 bytes: at 99,999 it still adds a word of up to 8
            // characters and a letter, giving 100,008. The extra 16 avoid a reallocation, and the
            // resize below cuts the surplus.
            text.reserve(kFileBytes + 16);
            while (text.size() < kFileBytes) {
                text += words[random() % std::size(words)];
                text.push_back(static_cast<char>('a' + random() % 26));
            }
            text.resize(kFileBytes);
            std::ofstream(dir / ("file" + std::to_string(i) + ".txt"), std::ios::binary) << text;
        }
    });
}

// Measures wall time, since zip and unzip run as child processes whose work would not show in this
// process's CPU time.
double seconds_of(const std::function<void()> &fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

// Both packers run in every iteration, so they meet similar machine conditions. The time reported
// to the library is the object's alone; zip's shows up in the counters.
void BM_ZipwellPackAgainstZip(benchmark::State &state)
{
    object *zip = zipwell();
    const fs::path &root = tree_root();
    if (!zip || root.empty()) {
        state.SkipWithError("no zipwell object or no tree");
        return;
    }
    const fs::path ours = root / "ours.zip", theirs = root / "theirs.zip";
    double total_ours = 0, total_theirs = 0;
    for (auto _ : state) {
        // zip updates an archive that already exists, so leftovers from the previous iteration
        // would change the work being timed. Removing a missing file is not an error.
        fs::remove(ours);
        fs::remove(theirs);
        // The temporary path lives until the end of the full expression, so its c_str() stays
        // valid during the call.
        double t =
            seconds_of([&] { object_method(zip, gensym("zip"), (root / "tree").c_str(), ours.c_str()); });
        // Changing into the root first makes zip store names that begin with tree/ and not with
        // the absolute path.
        double z = seconds_of([&] { run("cd '" + root.string() + "' && zip -qr theirs.zip tree"); });
        state.SetIterationTime(t);
        total_ours += t;
        total_theirs += z;
    }
    // A ratio of sums, not a mean of ratios: 3.6 s against 3.0 s over the three iterations gives
    // 1.2.
    state.counters["ratio"] = total_theirs > 0 ? total_ours / total_theirs : 0;
    state.counters["zip_s"] = total_theirs / static_cast<double>(state.iterations());
}
// With UseManualTime the library takes its timing from SetIterationTime, which keeps the deletions
// and the zip run out of the result.
BENCHMARK(BM_ZipwellPackAgainstZip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Both sides unpack the same archive, made by zip, so the object's own packer has no influence on
// this result.
void BM_ZipwellUnpackAgainstUnzip(benchmark::State &state)
{
    object *zip = zipwell();
    const fs::path &root = tree_root();
    if (!zip || root.empty()) {
        state.SkipWithError("no zipwell object or no tree");
        return;
    }
    const fs::path archive = root / "source.zip";
    // Built before the timed loop, and reused if the tree's folder already holds one.
    if (!fs::exists(archive) && !run("cd '" + root.string() + "' && zip -qr source.zip tree")) {
        state.SkipWithError("zip did not run");
        return;
    }
    double total_ours = 0, total_theirs = 0;
    for (auto _ : state) {
        // Both destinations are cleared outside the timed calls, so neither side spends time
        // overwriting files. unzip -d makes its own folder; ours is created here.
        fs::remove_all(root / "ours");
        fs::remove_all(root / "theirs");
        fs::create_directories(root / "ours");
        const std::string dest = (root / "ours").string() + "/";
        double t = seconds_of([&] { object_method(zip, gensym("unzip"), archive.c_str(), dest.c_str()); });
        double u = seconds_of(
            [&] { run("unzip -qq -o '" + archive.string() + "' -d '" + (root / "theirs").string() + "'"); });
        state.SetIterationTime(t);
        total_ours += t;
        total_theirs += u;
    }
    state.counters["ratio"] = total_theirs > 0 ? total_ours / total_theirs : 0;
    state.counters["unzip_s"] = total_theirs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ZipwellUnpackAgainstUnzip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
