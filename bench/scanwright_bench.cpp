// The plug-in scan box listing the instruments among 2,000 info files, each of which it
// reads for its category (budget: 150 ms a listing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kInfoFiles = 2000;

// Stands at the receiving end of the box's outlet and tallies messages. The object header comes
// first, so a NameSink pointer can be handed to the object and outlet calls as an object.
struct NameSink {
    object ob;
    long count;
};

// Counts one per message, whatever its selector or arguments, so the tally is of messages and not
// of atoms.
void name_sink_anything(NameSink *x, symbol *, long, atom *)
{
    ++x->count;
}

// The class is built and registered once, by the static's initialiser on the first call; later
// calls only allocate from it.
NameSink *name_sink_new()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("scanwright_bench_sink", nullptr, nullptr, sizeof(NameSink), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(name_sink_anything)),
                        "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<NameSink *>(object_alloc(c));
    x->count = 0;
    return x;
}

void BM_ListInstrumentsOf2000InfoFiles(benchmark::State &state)
{
    char name[MAX_FILENAME_CHARS];
    short bundles = 0;
    // The folder id must be filled in before the load uses it; the || skips the load when the path
    // fails.
    if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0 ||
        external_load("scanwright.rvq", bundles, nullptr) != 0) {
        state.SkipWithError("the bundle does not load");
        return;
    }
    auto *box = static_cast<object *>(object_new_typed(gensym("box"), gensym("vstscan"), 0, nullptr));
    if (!box) {
        state.SkipWithError("no vstscan box");
        return;
    }
    // The first listing runs the start-up scan, which would take these files for stale.
    typedmess(box, gensym("listvst3"), 0, nullptr);
    char folder[MAX_PATH_CHARS] = "";
    path_standardfolder(PATH_FOLDER_VST3INFO, folder);
    const fs::path dir = folder;
    fs::create_directories(dir);
    for (int i = 0; i < kInfoFiles; i++) {
        const std::string n = "Plug" + std::to_string(i);
        // The category alternates: file 0 is "Fx|Delay", file 1 "Instrument|Synth", so 1,000 of
        // the 2,000 are instruments.
        std::ofstream(dir / (n + ".vst3info"))
            << "{\n\t\"plug_name\" : \"" << n
            << "\",\n\t\"manu_name\" : \"Maker\",\n\t\"juce_id\" : \"/usr/lib/vst3/" << n
            << ".vst3\",\n\t\"category\" : \"" << (i % 2 ? "Instrument|Synth" : "Fx|Delay")
            << "\",\n\t\"plug_id\" : " << i << "\n}\n";
    }
    // Connected only now, so what the first listing sends does not reach the sink.
    NameSink *sink = name_sink_new();
    outlet_add(outlet_nth(box, 0), sink);
    atom word;
    atom_setsym(&word, gensym("instrument"));
    for (auto _ : state) {
        // Reset on each pass, so "listed" is the tally of the last listing and not the sum of all
        // ten.
        sink->count = 0;
        typedmess(box, gensym("listvst3"), 1, &word);
        benchmark::DoNotOptimize(sink->count);
    }
    state.counters["listed"] = static_cast<double>(sink->count);
    // The box goes before the sink its outlet is connected to.
    object_free(box);
    object_free(&sink->ob);
    fs::remove_all(dir);
}
BENCHMARK(BM_ListInstrumentsOf2000InfoFiles)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
