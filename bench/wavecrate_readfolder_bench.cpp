// The buffer collection reading a folder of 100 one-second mono WAV files (44.1 kHz,
// 16 bits) into its buffers: milliseconds from "readfolder" to its "done" (budget
// 1000 ms per read).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/internals.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// The folder holds 100 files of 88,244 bytes apiece: a 44-byte header and one second of samples.
constexpr int kFiles = 100;
constexpr int kRate = 44100;

// Passes through void (*)(void), the function type GCC accepts in such casts without a mismatch
// warning. The cast drops the signature, so the message must be sent with the arguments fn takes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The receiver named in the "readfolder" message. ob has to stay first, because the object system
// and target_done see the same address as an object and as a Target.
struct Target {
    object ob;
    long done;
};

void target_done(Target *x)
{
    ++x->done;
}

// Writes a canonical PCM WAV file. The integers go out in the machine's own byte order, which is
// what the format needs on a little-endian host.
void write_second(const std::filesystem::path &p)
{
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t data = kRate * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, so the field reads 88,236.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    // Bytes per second, then bytes per frame: one channel of 2 bytes gives 88,200 and 2.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    std::vector<int16_t> samples(kRate);
    // A ramp from -1000 to 999 that wraps, so the files are not silence. The largest product,
    // 44099 * 37, is 1,631,663 and fits an int.
    for (int i = 0; i < kRate; ++i) samples[size_t(i)] = int16_t((i * 37) % 2000 - 1000);
    out.write(reinterpret_cast<const char *>(samples.data()), std::streamsize(data));
}

void set_up()
{
    // The static initialiser runs the body once, however often the benchmark function is entered,
    // so the classes are not registered twice.
    static bool done = [] {
        jpatcher_api_init();
        globalsymbol_initclass();
        internals_initclass();
        ruvclass *t = class_new("cratebench_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(t, M(target_done), "done", 0);
        class_register(gensym("nobox"), t);
        audioengine_load();
        Dl_info info{};
        // Asks the dynamic linker which library holds gensym, so the bundles folder is found
        // relative to that library and not to the working directory.
        dladdr(reinterpret_cast<void *>(&gensym), &info);
        const std::string bundles =
            std::filesystem::path(info.dli_fname).parent_path().string() + "/../bundles";
        char name[MAX_FILENAME_CHARS];
        short path = 0;
        if (path_frompathname(bundles.c_str(), &path, name) == 0)
            external_load("wavecrate.rvq", path, nullptr);
        return true;
    }();
    (void)done;
}

void BM_ReadFolderOfOneSecondFiles(benchmark::State &state)
{
    set_up();
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char templ[] = "/tmp/cratebench-XXXXXX";
    if (!mkdtemp(templ)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path dir = templ;
    for (int i = 0; i < kFiles; ++i) write_second(dir / ("take" + std::to_string(i) + ".wav"));
    atom name;
    atom_setsym(&name, gensym("benchcrate"));
    auto *crate = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("wavecrate"), 1, &name));
    auto *target =
        static_cast<Target *>(object_alloc(class_findbyname(gensym("nobox"), gensym("cratebench_target"))));
    if (!crate || !target) {
        state.SkipWithError("no collection");
        return;
    }
    atom args[2];
    atom_setsym(args, gensym(dir.c_str()));
    atom_setobj(args + 1, target);
    for (auto _ : state) {
        const long before = target->done;
        object_method_typed(crate, gensym("readfolder"), 2, args, nullptr);
        // The count is read straight after the call, so "done" has to arrive before the message
        // returns, and exactly once per read.
        if (target->done != before + 1) state.SkipWithError("no done");
    }
    // As an inverted rate this is seconds / (reads * 0.001): 5 reads in 2 s give 400 ms per read.
    state.counters["ms_per_read"] = benchmark::Counter(
        double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(crate);
    object_free(target);
    // With an error code, a failed removal of the folder does not throw.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ReadFolderOfOneSecondFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
