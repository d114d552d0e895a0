// Resident memory of the Ruv program itself, headless: with an empty patch ([loadbang]
// into [print loaded]) when its line "loaded: bang" arrives, and with that patch plus
// 20,000 and 300,000 boxes of "+ 1" with a cord between every second pair, in KB a box
// over the empty program, both settled (at the line) and at the process's peak. Each
// figure is the median of three processes, with a private root and with the program's
// own folders and a fresh home. Memory, not time: the iteration time is the start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/program_startup.h"

namespace {

namespace fs = std::filesystem;

// The run's private folder of documents and roots, removed when the program ends.
struct RunFolder {
    fs::path path = fs::temp_directory_path() / ("ruv_program_memory_bench_" + std::to_string(getpid()));
    RunFolder() { fs::create_directories(path / "root" / "home"); }
    ~RunFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const RunFolder &run_folder()
{
    static const RunFolder folder;
    return folder;
}

// The load patch and `boxes` boxes of "+ 1", cords between every second pair.
std::string document_file(long boxes)
{
    const fs::path file = run_folder().path / ("boxes_" + std::to_string(boxes) + ".ruvpat");
    if (fs::exists(file)) return file.string();
    std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"boxes\": [\n"
        "{\"box\": {\"id\": \"obj-a\", \"ruvclass\": \"newobj\", \"text\": \"loadbang\", \"numinlets\": 1, "
        "\"numoutlets\": 1, \"patching_rect\": [30.0, 30.0, 60.0, 22.0]}},\n"
        "{\"box\": {\"id\": \"obj-b\", \"ruvclass\": \"newobj\", \"text\": \"print loaded\", \"numinlets\": "
        "1, "
        "\"numoutlets\": 0, \"patching_rect\": [30.0, 70.0, 80.0, 22.0]}}\n";
    for (long i = 0; i < boxes; ++i) {
        char entry[256];
        std::snprintf(
            entry, sizeof entry,
            ",{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
            "\"numinlets\": 2, \"numoutlets\": 1, \"patching_rect\": [%ld.0, %ld.0, 40.0, 22.0]}}\n",
            i + 1, (i % 100) * 50, 100 + (i / 100) * 30);
        text += entry;
    }
    text +=
        "], \"lines\": [\n{\"patchline\": {\"source\": [\"obj-a\", 0], \"destination\": [\"obj-b\", 0]}}\n";
    for (long i = 0; i + 1 < boxes; i += 2) {
        char entry[160];
        std::snprintf(entry, sizeof entry,
                      ",{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
                      i + 1, i + 2);
        text += entry;
    }
    text += "]}}\n";
    if (std::FILE *f = std::fopen(file.c_str(), "w")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return file.string();
}

// The process's resident and peak resident KB, from its status.
struct Resident {
    double kb = 0;
    double peak_kb = 0;
};

Resident resident_of(pid_t pid)
{
    Resident r;
    std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return r;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) r.kb = static_cast<double>(kb);
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) r.peak_kb = static_cast<double>(kb);
    }
    std::fclose(f);
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program on the document of `boxes` boxes, three times; medians of the figures
// read when the patch's line arrives. own_folders runs it as a new user starts it.
struct Run {
    double seconds = 0;
    Resident resident;
};

Run run_program(long boxes, bool own_folders)
{
    const std::string document = document_file(boxes);
    const std::string root = (run_folder().path / "root").string();
    const std::string home = (run_folder().path / "home").string();
    if (own_folders) fs::create_directories(home);
    std::vector<double> seconds, kb, peak;
    for (int i = 0; i < 3; ++i) {
        Resident r;
        const double s = ruvbench::time_program_output(own_folders ? std::string() : root, {document}, false,
                                                       "loaded: bang\n", own_folders ? home : std::string(),
                                                       [&](pid_t pid) { r = resident_of(pid); });
        if (r.kb <= 0) return {};
        seconds.push_back(s);
        kb.push_back(r.kb);
        peak.push_back(r.peak_kb);
    }
    return {median(seconds), {median(kb), median(peak)}};
}

void program_memory(benchmark::State &state, bool own_folders)
{
    const long boxes = state.range(0);
    Run empty, full;
    for (auto _ : state) {
        empty = run_program(0, own_folders);
        full = boxes ? run_program(boxes, own_folders) : empty;
        if (empty.resident.kb <= 0 || full.resident.kb <= 0) {
            state.SkipWithError("the program did not print the patch's line");
            return;
        }
        state.SetIterationTime(full.seconds);
    }
    state.counters["empty_resident_kb"] = empty.resident.kb;
    state.counters["empty_peak_kb"] = empty.resident.peak_kb;
    if (boxes) {
        const double n = static_cast<double>(boxes);
        const double settled = (full.resident.kb - empty.resident.kb) / n;
        const double peak = (full.resident.peak_kb - empty.resident.kb) / n;
        state.counters["resident_kb_per_box"] = settled;
        state.counters["peak_kb_per_box"] = peak;
        state.counters["peak_over_settled"] = settled > 0 ? peak / settled : 0;
    }
    state.counters["boxes"] = static_cast<double>(boxes);
}

// Each process is one iteration: the empty program, then 20,000 and 300,000 boxes.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(0)->Arg(20000)->Arg(300000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_ProgramMemory(benchmark::State &state)
{
    program_memory(state, false);
}
BENCHMARK(BM_ProgramMemory)->Apply(sizes);

void BM_ProgramMemoryWithItsFolders(benchmark::State &state)
{
    program_memory(state, true);
}
BENCHMARK(BM_ProgramMemoryWithItsFolders)->Apply(sizes);

}  // namespace
