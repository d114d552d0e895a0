// Speed of following a patcher file: 100 object boxes of one abstraction file (which
// hold one watch between them) opened fresh, against all of them reloaded as a change
// of the file makes them; reloading should stay within 1.2 times opening.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/filewatcherclient.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"

namespace {

constexpr long kBoxes = 100;

// An abstraction of 20 boxes in a folder on the search path, once per run.
bool abstraction_ready()
{
    static bool ready = [] {
        const char *home = std::getenv("HOME");
        const std::filesystem::path folder = std::filesystem::path(home ? home : "/tmp") / "filewatch-bench";
        std::filesystem::create_directories(folder);
        std::string text = R"({"patcher": {"boxes": [{"box": {"ruvclass": "outlet", "id": "obj-1"}})";
        for (int i = 0; i < 20; ++i)
            text += R"(, {"box": {"ruvclass": "newobj", "id": "obj-)" + std::to_string(i + 2) +
                    R"(", "text": "+ 1"}})";
        std::ofstream(folder / "benchabs.ruvpat") << text << R"(], "lines": []}})";
        return path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 0, 0) == 0;
    }();
    return ready;
}

std::string holder_text()
{
    std::string text = R"({"patcher": {"fileversion": 1, "boxes": [)";
    for (long i = 0; i < kBoxes; ++i)
        text += std::string(i ? "," : "") + R"({"box": {"id": "obj-)" + std::to_string(i + 1) +
                R"(", "ruvclass": "newobj", "text": "benchabs", "patching_rect": [0, )" +
                std::to_string(i * 30) + R"(, 80, 22]}})";
    return text + R"(], "lines": []}})";
}

void BM_OpenAbstractions100(benchmark::State &state)
{
    jpatcher_api_init();
    if (!abstraction_ready()) {
        state.SkipWithError("no folder for the abstraction");
        return;
    }
    const std::string text = holder_text();
    long watches = 0;
    for (auto _ : state) {
        jpatcher *p = ruvbench::patcher_from_text(text);
        watches = filewatchermanager_count();
        object_free(p);
    }
    state.counters["watches"] = static_cast<double>(watches);
}
BENCHMARK(BM_OpenAbstractions100)->Unit(benchmark::kMillisecond);

void BM_ReloadAbstractions100(benchmark::State &state)
{
    jpatcher_api_init();
    if (!abstraction_ready()) {
        state.SkipWithError("no folder for the abstraction");
        return;
    }
    jpatcher *p = ruvbench::patcher_from_text(holder_text());
    std::vector<object *> held;
    for (auto _ : state) {
        held.clear();
        for (long i = 0; i < jpatcher_getboxcount(p); ++i)
            held.push_back(jbox_get_object(jpatcher_getnthobject(p, i)));
        // What a change of the file makes each patcher of it do.
        for (object *abstraction : held) object_method(abstraction, gensym("filechanged"));
    }
    state.counters["watches"] = static_cast<double>(filewatchermanager_count());
    object_free(p);
}
BENCHMARK(BM_ReloadAbstractions100)->Unit(benchmark::kMillisecond);

}  // namespace
