// Benchmarks of locating files along a long search path with the fast path cache:
// a name in the last of 200 folders of 50 files each, a name in none of them, the
// same with a type list (suffixes tried), and building the cache for 10,000 files.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/path.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 200;
constexpr int kFiles = 50;

// The tree is made once per program and left on the search path while it runs.
struct Tree {
    fs::path root;
    std::vector<short> folders;

    Tree()
    {
        char templ[] = "/tmp/ruv-pathbench-XXXXXX";
        if (!mkdtemp(templ)) return;
        root = templ;
        for (int f = 0; f < kFolders; f++) {
            fs::path folder = root / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFiles; i++)
                std::ofstream(folder / ("file_" + std::to_string(f) + "_" + std::to_string(i) + ".ruvpat"))
                    << "{}";
            short id = 0;
            char name[MAX_FILENAME_CHARS];
            if (path_frompathname(folder.c_str(), &id, name) == 0) {
                path_addpath(id, 0, 0);
                folders.push_back(id);
            }
        }
    }

    ~Tree()
    {
        path_dropcache();
        for (short id : folders) path_remove(PATH_LIST_SEARCH, id, 0);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Tree &tree()
{
    static Tree t;
    return t;
}

void lookup(benchmark::State &state, const char *wanted, long kinds, bool expect_found)
{
    tree();
    path_buildcache();
    long types[TYPELIST_SIZE];
    short count = 0;
    if (kinds) typelist_make(types, kinds, &count);
    char name[MAX_PATH_CHARS];
    long found = 0;
    for (auto _ : state) {
        strcpy(name, wanted);
        short path = 0;
        long type = 0;
        found += locatefile_extended(name, &path, &type, types, count) == 0;
        benchmark::DoNotOptimize(path);
    }
    if ((found != 0) != expect_found) state.SkipWithError("unexpected lookup result");
    state.SetItemsProcessed(state.iterations());
    state.counters["lookups/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_LocateHitInLastFolder(benchmark::State &state)
{
    lookup(state, "file_199_49.ruvpat", 0, true);
}
BENCHMARK(BM_LocateHitInLastFolder);

void BM_LocateHitBySuffix(benchmark::State &state)
{
    lookup(state, "file_199_49", TYPELIST_PATCHERS | TYPELIST_EXTERNALS, true);
}
BENCHMARK(BM_LocateHitBySuffix);

void BM_LocateMiss(benchmark::State &state)
{
    lookup(state, "no_such_file.ruvpat", 0, false);
}
BENCHMARK(BM_LocateMiss);

void BM_LocateMissBySuffix(benchmark::State &state)
{
    lookup(state, "no_such_file", TYPELIST_PATCHERS | TYPELIST_EXTERNALS, false);
}
BENCHMARK(BM_LocateMissBySuffix);

// Building the cache of the 200 folders (10,000 files) from the disk: the time is
// per build, the rate in files per second.
void BM_BuildCache10000Files(benchmark::State &state)
{
    tree();
    for (auto _ : state) path_buildcache();
    state.SetItemsProcessed(state.iterations() * kFolders * kFiles);
}
BENCHMARK(BM_BuildCache10000Files)->Unit(benchmark::kMillisecond);

}  // namespace
