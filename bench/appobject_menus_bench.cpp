// The application shell's menus and forwarding: a folder of 1,000 files enumerated into
// a menu against walking the same folder alone, and "sendtonamed" to a bound object
// against sending it the message directly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

// Both folder benchmarks build one before their timed loop, so making and deleting the files stays
// out of the figures. The process id in the folder's name keeps two runs at the same time from
// sharing, or deleting, each other's files.
class ThousandFiles {
public:
    ThousandFiles()
    {
        dir_ = std::filesystem::temp_directory_path() / ("ruv-bench-enum-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        for (int i = 0; i < 1000; ++i) std::ofstream(dir_ / ("patch" + std::to_string(i) + ".ruvpat")) << "{}";
        char name[MAX_FILENAME_CHARS];
        // Turns the path into the folder id that the walk and the enumeration take; the name
        // written beside it is not used.
        path_frompathname(dir_.c_str(), &id, name);
    }
    ~ThousandFiles() { std::filesystem::remove_all(dir_); }
    short id = 0;

private:
    std::filesystem::path dir_;
};

void BM_WalkFolderOfThousandFiles(benchmark::State &state)
{
    ThousandFiles files;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    for (auto _ : state) {
        long n = 0;
        // Opening and closing belong to the timed part: each iteration is a whole walk from the
        // first entry.
        void *folder = path_openfolder(files.id);
        while (path_foldernextfile(folder, &type, name, 0)) ++n;
        path_closefolder(folder);
        // Keeps the compiler from treating the count as unused.
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel("the walk alone");
}
BENCHMARK(BM_WalkFolderOfThousandFiles)->Unit(benchmark::kMillisecond);

void BM_EnumerateFolderOfThousandFilesIntoAMenu(benchmark::State &state)
{
    ThousandFiles files;
    // The benchmark library may call this function several times while it settles the iteration
    // count, so a command registered by an earlier call is used again.
    t_jcommand *command = jcommand_lookup(gensym("bench_enumfolder"));
    if (!command)
        command = jcommand_new(gensym("bench_enumfolder"), gensym("Folder"), nullptr, gensym("bench_nobody"),
                                       gensym("bench_fill"), nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *menu = jmenu_new(gensym("bench_enummenu"), gensym("Folder"), gensym(""), nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, JMENU_FLAG_MADE, 0, nullptr);
    for (auto _ : state)
        jmenu_enumerate_path(menu, command, files.id, JMENU_ENUM_STRIPSUFFIX, nullptr, TYPELIST_PATCHERS, nullptr,
                             "bench");
    jmenu_free(menu);
    // Fixed text to read beside the walk's time; the ratio is not computed here.
    state.SetLabel("at most 3x the walk alone");
}
BENCHMARK(BM_EnumerateFolderOfThousandFilesIntoAMenu)->Unit(benchmark::kMillisecond);

// The object header comes first, so a pointer to the whole struct also serves as an object
// pointer.
struct Counter {
    object ob;
    long count;
};

// Ignores its arguments and does almost nothing, which leaves the cost of dispatch as what is
// measured.
void counter_tick(Counter *x, symbol *, long, atom *)
{
    ++x->count;
}

object *bound_counter()
{
    // Built on the first call only; later calls allocate from the same class.
    static ruvclass *c = [] {
        ruvclass *k = class_new("bench_named_counter", nullptr, nullptr, (long)sizeof(Counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(counter_tick), "tick", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Counter *>(object_alloc(c));
    x->count = 0;
    gensym("bench_named")->thing = x;
    return &x->ob;
}

void BM_TypedmessToABoundObject(benchmark::State &state)
{
    object *x = bound_counter();
    atom a[2];
    atom_setlong(a, 1);
    atom_setlong(a + 1, 2);
    for (auto _ : state) typedmess(x, gensym("tick"), 2, a);
    // The name is unbound before the object is freed, so the symbol is not left pointing at freed
    // memory.
    gensym("bench_named")->thing = nullptr;
    object_free(x);
    state.SetLabel("the message sent directly");
}
BENCHMARK(BM_TypedmessToABoundObject);

void BM_SendToNamedThroughTheApplicationObject(benchmark::State &state)
{
    object *x = bound_counter();
    auto *app = static_cast<object *>(gensym("ruv")->thing);
    if (!app) {
        // This only marks the run as failed, so the return is still needed to keep the loop from
        // using a null object.
        state.SkipWithError("no application object");
        object_free(x);
        return;
    }
    // Target name and message come first, then the same 1 and 2 that the direct benchmark sends,
    // so the two differ by the forwarding.
    atom a[4];
    atom_setsym(a, gensym("bench_named"));
    atom_setsym(a + 1, gensym("tick"));
    atom_setlong(a + 2, 1);
    atom_setlong(a + 3, 2);
    for (auto _ : state) typedmess(app, gensym("sendtonamed"), 4, a);
    gensym("bench_named")->thing = nullptr;
    object_free(x);
    state.SetLabel("at most 1.5x the message sent directly");
}
BENCHMARK(BM_SendToNamedThroughTheApplicationObject);

}  // namespace
