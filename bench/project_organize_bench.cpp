// Speed of keeping a project folder tidy: organising a project of 10,000 files that are
// all items and all in their category folders already, so that nothing moves (what a
// change of a watched folder costs). The goal is under 200 ms per run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/scratch_tree.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/project.h"

namespace {

constexpr int kFiles = 10000;

// The files by category folder, as their suffix takes them.
constexpr struct {
    const char *folder;
    const char *suffix;
    const char *kind;
} kSorts[] = {{"media", ".wav", "audiofile"},
              {"data", ".txt", "textfile"},
              {"code", ".js", "javascript"},
              {"other", ".bin", "file"}};

void fill(const std::filesystem::path &root)
{
    const std::filesystem::path song = root / "Song";
    std::string doc =
        R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies": 0, "contents": {)";
    for (size_t s = 0; s < std::size(kSorts); s++) {
        std::filesystem::create_directories(song / kSorts[s].folder);
        doc += std::string(s ? ", " : "") + "\"" + kSorts[s].folder + "\": {";
        for (int i = 0; i < kFiles / (int)std::size(kSorts); i++) {
            const std::string name = "f" + std::to_string(i) + kSorts[s].suffix;
            std::ofstream(song / kSorts[s].folder / name) << "x";
            doc += std::string(i ? ", " : "") + "\"" + name + "\": {\"kind\": \"" + kSorts[s].kind +
                   "\", \"local\": 1}";
        }
        doc += "}";
    }
    std::ofstream(song / "Song.ruvproj") << doc << "}}";
}

void BM_OrganizeTidyProject10000(benchmark::State &state)
{
    jpatcher_api_init();
    project_init();
    const std::filesystem::path &root = ruvbench::scratch_tree("organize-bench", fill);
    short folder = 0;
    char rest[MAX_FILENAME_CHARS];
    if (root.empty() || path_frompathname((root / "Song").c_str(), &folder, rest) != 0) {
        state.SkipWithError("no project folder");
        return;
    }
    project *p = project_load("Song.ruvproj", folder);
    if (!p) {
        state.SkipWithError("the project does not load");
        return;
    }
    long moved = 0;
    for (auto _ : state) moved += project_organize(p, 0);
    state.counters["moved"] = static_cast<double>(moved);
    state.counters["files"] = kFiles;
    object_free(p);
}
BENCHMARK(BM_OrganizeTidyProject10000)->Unit(benchmark::kMillisecond);

}  // namespace
