// Speed of opening a document of 200 embedded patcher boxes that each load one
// 50-box patcher file, against the same 10,000 boxes held inline in 200 subpatcher
// boxes: milliseconds per opening of each (the document read, every box made, the
// files found and read, the patchers freed), and the ratio of the two as
// "over_inline" on the bpatcher row (the goal is at most 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"

namespace {

constexpr int kHolders = 200;
constexpr int kInner = 50;

// Returns the entries joined by commas but without the enclosing brackets, so the same text can go
// into voice.ruvpat and into each inline subpatcher, keeping the contents of both documents
// identical.
std::string inner_boxes()
{
    std::string text;
    for (int i = 0; i < kInner; ++i) {
        char entry[200];
        // Boxes sit ten to a row: i = 23 gives obj-24 at x = 3 * 50 = 150, y = 2 * 30 = 60.
        std::snprintf(entry, sizeof entry,
                      "%s{\"box\": {\"id\": \"obj-%d\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
                      "\"patching_rect\": [%d.0, %d.0, 40.0, 22.0]}}",
                      i ? "," : "", i + 1, (i % 10) * 50, (i / 10) * 30);
        text += entry;
    }
    return text;
}

std::string holders(bool inline_contents)
{
    const std::string inner = inner_boxes();
    std::string text = "{\"patcher\": {\"boxes\": [";
    for (int i = 0; i < kHolders; ++i) {
        char head[200];
        std::snprintf(head, sizeof head,
                      "%s{\"box\": {\"id\": \"h-%d\", \"patching_rect\": [%d.0, %d.0, 120.0, 80.0], ",
                      i ? "," : "", i + 1, (i % 20) * 130, (i / 20) * 90);
        text += head;
        // The head leaves the entry and its box object open. The inline branch closes the inner
        // array, the patcher, the box and the entry; the other closes just the last two.
        if (inline_contents)
            text += "\"ruvclass\": \"newobj\", \"text\": \"p\", \"patcher\": {\"boxes\": [" + inner + "]}}}";
        else
            text += "\"ruvclass\": \"bpatcher\", \"name\": \"voice.ruvpat\"}}";
    }
    return text + "]}}";
}

struct Folder {
    std::filesystem::path dir;
    short id = 0;
    Folder()
    {
        internals_initclass();
        jpatcher_api_init();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char templ[] = "/tmp/bpatcher-bench-XXXXXX";
        if (!mkdtemp(templ)) return;
        dir = templ;
        // Each stream is a temporary, closed at the end of its statement, so the files are
        // complete before a document is opened.
        std::ofstream(dir / "voice.ruvpat") << "{\"patcher\": {\"boxes\": [" << inner_boxes() << "]}}";
        std::ofstream(dir / "bpatchers.ruvpat") << holders(false);
        std::ofstream(dir / "inline.ruvpat") << holders(true);
        char name[MAX_FILENAME_CHARS];
        path_frompathname(dir.c_str(), &id, name);
        // The boxes name voice.ruvpat without a folder, so this one is made the default before the
        // first opening.
        path_setdefault(id, 0);
    }
    ~Folder() { std::filesystem::remove_all(dir); }
};

Folder &folder()
{
    static Folder f;
    return f;
}

double open_ms(const char *file)
{
    const auto start = std::chrono::steady_clock::now();
    // Freeing the patcher falls inside the measured time, because the clock is read again after
    // it.
    jpatcher *p = jpatcher_readdocument(file, folder().id);
    if (p) object_free(p);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Zero means that no inline mean has been taken yet; over_inline is then left out.
double g_inline_ms = 0;

void open_document(benchmark::State &state, const char *file, bool against_inline)
{
    // Builds the static folder before the loop, so writing the files isn't counted in the first
    // opening.
    folder();
    double total = 0;
    long runs = 0;
    for (auto _ : state) {
        const double ms = open_ms(file);
        // The library expects seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++runs;
    }
    const double mean = runs ? total / static_cast<double>(runs) : 0;
    state.counters["ms_per_open"] = mean;
    if (!against_inline) {
        g_inline_ms = mean;
    } else if (g_inline_ms > 0) {
        state.counters["over_inline"] = mean / g_inline_ms;
    }
}

void BM_OpenInlineSubpatchers(benchmark::State &state)
{
    open_document(state, "inline.ruvpat", false);
}

void BM_OpenBpatchers(benchmark::State &state)
{
    open_document(state, "bpatchers.ruvpat", true);
}

// Registered first because benchmarks run in registration order and the bpatcher run divides by
// the mean this one leaves.
BENCHMARK(BM_OpenInlineSubpatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenBpatchers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
