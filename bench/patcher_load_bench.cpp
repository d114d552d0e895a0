// Speed of opening patcher documents: JSON files of 2,500 to 20,000 object boxes of
// "+ 1" with a patch cord between every second pair, opened (read, make the boxes
// from their text, connect) and freed; milliseconds per thousand boxes
// for each, so that linear growth shows as a flat column.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

std::string document_text(long boxes)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [\n";
    for (long i = 0; i < boxes; ++i) {
        char entry[256];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
            "\"numinlets\": 2, \"numoutlets\": 1, \"patching_rect\": [%ld.0, %ld.0, 40.0, 22.0]}}\n",
            i ? "," : "", i + 1, (i % 100) * 50, (i / 100) * 30);
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (long i = 0; i + 1 < boxes; i += 2) {
        char entry[160];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
            i ? "," : "", i + 1, i + 2);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

// One document per size, written once into a private folder.
std::string document_file(long boxes)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ruv_patcher_load_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / ("boxes_" + std::to_string(boxes) + ".json");
    if (!std::filesystem::exists(file)) {
        std::FILE *f = std::fopen(file.c_str(), "w");
        if (!f) return {};
        const std::string text = document_text(boxes);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return file.string();
}

void BM_PatcherOpen(benchmark::State &state)
{
    internals_initclass();
    jpatcher_api_init();
    const long boxes = state.range(0);
    const std::string file = document_file(boxes);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (file.empty() || path_frompathname(file.c_str(), &path, name) != 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    // The phases are timed apart too: reading the text, building the patcher (boxes
    // from their text, cords), freeing.
    double read_ms = 0, build_ms = 0, free_ms = 0;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = clock::now();
        dictionary *d = nullptr;
        if (dictionary_read(name, path, &d) != 0 || !d) {
            state.SkipWithError("the document could not be read");
            return;
        }
        const auto t1 = clock::now();
        atom a;
        atom_setobj(&a, d);
        auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
        const auto t2 = clock::now();
        object_free(d);
        const bool whole = p && jpatcher_getboxcount(p) == boxes && jpatcher_getlinecount(p) == boxes / 2;
        if (p) object_free(p);
        const auto t3 = clock::now();
        if (!whole) {
            state.SkipWithError("the document did not open whole");
            return;
        }
        read_ms += ms(t0, t1);
        build_ms += ms(t1, t2);
        free_ms += ms(t2, t3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read_ms / n;
    state.counters["build_ms"] = build_ms / n;
    state.counters["free_ms"] = free_ms / n;
    state.counters["ms_per_1000_boxes"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(boxes) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_PatcherOpen)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
