// Benchmarks of a project's file lookup: a name found by an object of a project whose
// folder holds 10,000 files (100 folders of 100), against the kernel's lookup of the
// same name on a global search path of the same size with its cache built; and
// rebuilding the project's cache of those 10,000 files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFiles = 100;

void fill(const fs::path &top, const char *prefix)
{
    for (int f = 0; f < kFolders; f++) {
        fs::path folder = top / ("folder" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < kFiles; i++)
            std::ofstream(folder /
                          (std::string(prefix) + std::to_string(f) + "_" + std::to_string(i) + ".txt"))
                << "x";
    }
}

short id_of(const fs::path &folder)
{
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    return path_frompathname(folder.c_str(), &id, name) == 0 ? id : 0;
}

// Both trees are made once per program: the project's, and a global one on the search
// path with the same names.
struct Trees {
    fs::path root;
    std::vector<short> global;
    project *p = nullptr;

    Trees()
    {
        char templ[] = "/tmp/ruv-projectbench-XXXXXX";
        if (!mkdtemp(templ)) return;
        root = templ;
        project_init();
        fill(root / "Bench", "file_");
        std::ofstream(root / "Bench" / "Bench.ruvproj") << R"({"name": "Bench", "readonly": 0})";
        fill(root / "global", "file_");
        for (int f = 0; f < kFolders; f++) {
            short id = id_of(root / "global" / ("folder" + std::to_string(f)));
            path_addpath(id, 0, 0);
            global.push_back(id);
        }
        path_buildcache();
        p = project_load("Bench.ruvproj", id_of(root / "Bench"));
    }

    ~Trees()
    {
        if (p) object_free(p);
        path_dropcache();
        for (short id : global) path_remove(PATH_LIST_SEARCH, id, 0);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Trees &trees()
{
    static Trees t;
    return t;
}

const char *kLast = "file_99_99.txt";

void lookup(benchmark::State &state, object *source)
{
    EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, source);
    char name[MAX_PATH_CHARS];
    short path = 0;
    long type = 0;
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "%s", kLast);
        benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
    }
    if (!path) state.SkipWithError("not found");
    state.SetItemsProcessed(state.iterations());
}

void BM_ProjectLookup(benchmark::State &state)
{
    Trees &t = trees();
    if (!t.p) return state.SkipWithError("no project");
    lookup(state, reinterpret_cast<object *>(t.p));
}
BENCHMARK(BM_ProjectLookup);

void BM_GlobalLookup(benchmark::State &state)
{
    trees();
    lookup(state, nullptr);
}
BENCHMARK(BM_GlobalLookup);

void BM_ProjectCacheRebuild(benchmark::State &state)
{
    Trees &t = trees();
    if (!t.p) return state.SkipWithError("no project");
    for (auto _ : state) project_pathcache_rebuild(t.p);
    // Files cached per second; the time column gives the milliseconds per rebuild.
    state.SetItemsProcessed(state.iterations() * kFolders * kFiles);
}
BENCHMARK(BM_ProjectCacheRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
