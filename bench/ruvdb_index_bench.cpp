// The file index: reading a search-path folder of 10,000 files into the index (text,
// patcher, image and sound files, each sound file's header read), and opening an index
// that already holds them, as the application's start does (the reading of the folders
// goes on on the worker; what counts is the time the main thread spends).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/search/ruvdb_worker.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;

void write_wave(const fs::path &p)
{
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + 400);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(400);
    out << std::string(400, '\0');
}

// The benchmark's folder, removed as the program ends.
struct Scratch {
    fs::path folder;
    ~Scratch()
    {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
} g_scratch;

// A folder of kFiles files on the search path, made once per run.
short folder_of_files()
{
    static short id = [] {
        std::string templ = (fs::temp_directory_path() / "ruv-index-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) return static_cast<short>(0);
        const fs::path folder = templ;
        g_scratch.folder = folder;
        const char *suffixes[] = {".txt", ".ruvpat", ".png", ".wav"};
        for (int i = 0; i < kFiles; i++) {
            const fs::path file = folder / ("file" + std::to_string(i) + suffixes[i % 4]);
            if (i % 4 == 3)
                write_wave(file);
            else
                std::ofstream(file) << "x";
        }
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(folder.c_str(), &path, name) != 0) return static_cast<short>(0);
        ruvdb_new();
        path_addpath(path, 0, 0);
        ruvdb_waitforindex();
        return path;
    }();
    return id;
}

void BM_IndexTenThousandFiles(benchmark::State &state)
{
    const short folder = folder_of_files();
    if (!folder) {
        state.SkipWithError("cannot make the folder");
        return;
    }
    for (auto _ : state) {
        ruvdb_addfolder(folder);
        ruvdb_waitforindex();
    }
    state.counters["files_per_second"] = benchmark::Counter(
        static_cast<double>(kFiles) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IndexTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The start's share: the index opened while it holds the folder's rows.
void BM_OpenIndexOfTenThousandFiles(benchmark::State &state)
{
    if (!folder_of_files()) {
        state.SkipWithError("cannot make the folder");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ruvdb_waitforindex();
        ruvdb_free();
        state.ResumeTiming();
        ruvdb_new();
    }
    ruvdb_waitforindex();
}
BENCHMARK(BM_OpenIndexOfTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
