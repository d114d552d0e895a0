// Speed of opening and saving patcher documents: JSON files of 2,500 to 300,000 object
// boxes of "+ 1" with a patch cord between every second pair, opened by the program's
// own opening function (the text read, each box and cord made as its entry is read
// from it, connected, load bangs) and freed, with the heap bytes each box would hold
// in a document read whole into a dictionary (outside the timed part), while the
// patcher is open and what is left once it is freed (the allocator's own counters, so
// the figures do not depend on the machine's load), and
// the same in resident memory, with what stays resident after the freeing, and the
// page faults of the opening. Reading and building are one pass, so the opening is
// timed whole. And saved
// whole (the JSON text, the temporary file synced and renamed over the document, the
// folder synced), each save set against the opening of the same document in the same
// run, and the text alone; milliseconds per thousand boxes for each, so that linear
// growth shows as a flat column. Each opening size runs three times (one large
// opening alone swings with the machine's load), and every size above 20,000 also sets
// each of its openings against the median of three openings of 20,000 boxes made just
// before it, outside the timed part (open_over_20000: 15 is linear at 300,000): the
// speed of this machine's cores changes from one moment to the next, so a 20,000-box
// figure from another moment of the run can be off by half. And the undo manager: pushes, undos and redos of
// commands of ten invocations.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/objects/object_pool.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/undomanager.h"

namespace {

// Box ids differ from one size to the next, so that the first opening of each size
// makes its ids anew and its byte count holds them.
long id_base(long boxes)
{
    return boxes * 10;
}

std::string document_text(long boxes)
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"boxes\": [\n";
    for (long i = 0; i < boxes; ++i) {
        char entry[256];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
            "\"numinlets\": 2, \"numoutlets\": 1, \"patching_rect\": [%ld.0, %ld.0, 40.0, 22.0]}}\n",
            i ? "," : "", id_base(boxes) + i + 1, (i % 100) * 50, (i / 100) * 30);
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (long i = 0; i + 1 < boxes; i += 2) {
        char entry[160];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
            i ? "," : "", id_base(boxes) + i + 1, id_base(boxes) + i + 2);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

// The run's private folder of documents, removed when the program ends: the largest
// documents take some 80 MB, which runs left behind filled the disk.
struct DocumentFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ruv_patcher_load_bench_" + std::to_string(getpid()));
    ~DocumentFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// One document per size, written once into the private folder.
std::string document_file(long boxes)
{
    static const DocumentFolder documents;
    const std::filesystem::path &folder = documents.path;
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

// Bytes in use in the heap, small blocks and mapped ones together, and the slabs of
// the small-object pool, free slots included.
double heap_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd + object_pool_bytes());
}

// Resident memory of the process, from the kernel's count of its pages.
double resident_bytes()
{
    long pages = 0, resident = 0;
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// Page faults of the process so far (the kernel zeroing or mapping a page on first
// touch), the cost that grows with the memory an opening touches.
double page_faults()
{
    struct rusage u {};
    return getrusage(RUSAGE_SELF, &u) == 0 ? static_cast<double>(u.ru_minflt + u.ru_majflt) : 0;
}

// What the first opening of each size measured: bytes each box held while its
// patcher was open (the document's text freed), and bytes left per box once the
// patcher was freed too; the same for resident memory, and what was left resident
// after the freeing against what was resident before the opening, in percent. Later
// openings find the box ids made already and would count less.
struct BoxBytes {
    double open = 0;
    double left = 0;
    double resident_open = 0;
    double resident_left_pct = 0;
    double document = 0;  // heap bytes per box of the document read whole, while it is held
};
double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::map<long, BoxBytes> &first_bytes()
{
    static std::map<long, BoxBytes> table;
    return table;
}

// The opening of 20,000 boxes the larger sizes are set against: the median of three,
// each freed again, in milliseconds (0 when the document cannot be had).
constexpr long kLinearBase = 20000;

double base_opening_ms()
{
    const std::string file = document_file(kLinearBase);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (file.empty() || path_frompathname(file.c_str(), &path, name) != 0) return 0;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        jpatcher *p = jpatcher_readdocument(name, path);
        const auto t1 = std::chrono::steady_clock::now();
        if (!p) return 0;
        object_free(p);
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return median(times);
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
    double open_ms = 0, free_ms = 0, faults = 0, base_ms = 0;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        if (boxes > kLinearBase) {
            state.PauseTiming();
            base_ms += base_opening_ms();
            state.ResumeTiming();
        }
        const bool first = !first_bytes().count(boxes);
        // The measuring opening starts from what the program keeps between documents.
        if (first) jpatcher_give_back_memory();
        const double heap_before = first ? heap_in_use() : 0;
        const double resident_before = first ? resident_bytes() : 0;
        const double faults_before = page_faults();
        const auto t0 = clock::now();
        jpatcher *p = jpatcher_readdocument(name, path);
        const auto t1 = clock::now();
        faults += page_faults() - faults_before;
        // The program's opener gives the freed pages back after a large document (the
        // allocator's and the live-object registry's); so does the measuring opening,
        // outside the timed phases.
        if (first) jpatcher_give_back_memory();
        const double heap_open = first ? heap_in_use() : 0;
        const double resident_open = first ? resident_bytes() : 0;
        const bool whole = p && jpatcher_getboxcount(p) == boxes && jpatcher_getlinecount(p) == boxes / 2;
        const auto t2 = clock::now();
        if (p) object_free(p);
        const auto t3 = clock::now();
        if (!whole) {
            state.SkipWithError("the document did not open whole");
            return;
        }
        if (first) {
            BoxBytes &bytes = first_bytes()[boxes];
            bytes = {
                (heap_open - heap_before) / static_cast<double>(boxes),
                (heap_in_use() - heap_before) / static_cast<double>(boxes),
                (resident_open - resident_before) / static_cast<double>(boxes),
                resident_before > 0 ? 100.0 * (resident_bytes() - resident_before) / resident_before : 0};
            // What a whole dictionary of the document holds, as other readers of JSON
            // files read it: after the measured opening, outside the timed part.
            state.PauseTiming();
            const double heap_empty = heap_in_use();
            dictionary *d = nullptr;
            if (dictionary_read(name, path, &d) == 0 && d) {
                bytes.document = (heap_in_use() - heap_empty) / static_cast<double>(boxes);
                object_free(d);
            }
            jpatcher_give_back_memory();
            state.ResumeTiming();
        }
        open_ms += ms(t0, t1);
        free_ms += ms(t2, t3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open_ms / n;
    if (base_ms > 0) state.counters["open_over_20000"] = open_ms / base_ms;
    state.counters["open_page_faults_per_box"] = faults / n / static_cast<double>(boxes);
    state.counters["free_ms"] = free_ms / n;
    state.counters["bytes_per_box"] = first_bytes()[boxes].open;
    state.counters["bytes_per_box_left_after_free"] = first_bytes()[boxes].left;
    state.counters["resident_per_box"] = first_bytes()[boxes].resident_open;
    state.counters["document_bytes_per_box"] = first_bytes()[boxes].document;
    state.counters["resident_left_after_free_pct"] = first_bytes()[boxes].resident_left_pct;
    state.counters["ms_per_1000_boxes"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(boxes) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_PatcherOpen)
    ->Arg(2500)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(300000)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// Opening and saving the same document, timed apart in each iteration.
void BM_PatcherSave(benchmark::State &state)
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
    const std::string saved = "saved_" + std::to_string(boxes) + ".json";
    double open_ms = 0, text_ms = 0, save_ms = 0;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = clock::now();
        jpatcher *p = jpatcher_readdocument(name, path);
        const auto t1 = clock::now();
        if (!p) {
            state.SkipWithError("the document did not open");
            return;
        }
        // The whole save straight after the opening (the text, the temporary file written
        // and synced, the rename, the folder synced), then the text alone again.
        const long err = jpatcher_saveto(p, nullptr, saved.c_str(), path, 0);
        const auto t3 = clock::now();
        char **text = nullptr;
        jpatcher_savetohandle(p, &text);
        if (text) sysmem_freehandle(text);
        const auto t4 = clock::now();
        object_free(p);
        if (err != 0) {
            state.SkipWithError("the document could not be saved");
            return;
        }
        open_ms += ms(t0, t1);
        save_ms += ms(t1, t3);
        text_ms += ms(t3, t4);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open_ms / n;
    state.counters["text_ms"] = text_ms / n;
    state.counters["save_ms"] = save_ms / n;
    state.counters["save_over_open"] = save_ms / open_ms;
    state.counters["save_ms_per_1000_boxes"] = save_ms / n / (static_cast<double>(boxes) / 1000.0);
    state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_PatcherSave)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Stands in for the controller: every invocation lands here.
struct Sink {
    object ob;
};
ruvclass *g_sink = nullptr;
long g_sunk = 0;

void sink_anything(Sink *, symbol *, long, atom *)
{
    ++g_sunk;
}

// 1,000 commands of ten do and ten undo invocations each: pushed, all undone, all redone.
void BM_UndoPushUndoRedo(benchmark::State &state)
{
    jpatcher_api_init();
    if (!g_sink) {
        g_sink = class_new("bench_undo_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(g_sink, reinterpret_cast<method>(sink_anything), "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), g_sink);
    }
    auto *sink = static_cast<object *>(object_alloc(g_sink));
    g_sunk = 0;
    symbol *move = gensym("moveboxes");
    for (auto _ : state) {
        undomanager *m = undomanager_new(sink);
        for (long c = 0; c < 1000; ++c) {
            undoable_command *cmd = undoable_command_new("move");
            for (long i = 0; i < 10; ++i) {
                atom av[3];
                atom_setlong(av, c);
                atom_setlong(av + 1, i);
                atom_setfloat(av + 2, 1.5);
                undoable_command_add_do_invocation(cmd, invocation_new(sink, move, 3, av), nullptr, nullptr);
                undoable_command_add_undo_invocation(cmd, invocation_new(sink, move, 3, av), nullptr,
                                                     nullptr);
            }
            undomanager_pushundoablecommand(m, cmd);
        }
        while (undomanager_undo(m) == 0) {
        }
        while (undomanager_redo(m) == 0) {
        }
        object_free(m);
    }
    object_free(sink);
    state.counters["invocations_run"] =
        benchmark::Counter(static_cast<double>(g_sunk), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UndoPushUndoRedo)->Unit(benchmark::kMillisecond);

}  // namespace
