// The object table box over a target of 10,000 objects with five attribute columns:
// milliseconds per "refresh" (budget 5 ms), and painting its 600 x 400 table against
// the same table view with a trivial client that writes each cell's text at once
// (budget 1.5 times; the ratio is printed). Both show the same texts, so that the
// toolkit's text drawing costs the same.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr long kRows = 10000;
const char *const kColumns[] = {"a1", "a2", "a3", "a4", "a5"};

// Casts a function to the registry's method type by way of void (*)(void), the type GCC accepts in
// such casts without a mismatch warning. Nothing checks the parameters here, so each function
// passed must match what the sender of its message really hands over.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The object header comes first, so a pointer to a Row is also a pointer to its object. a[i] is
// published as attribute kColumns[i] by its byte offset, so the array and the column names must
// stay in step.
struct Row {
    object ob;
    atom_long a[5];
};

// rows is a pointer because the class only knows sizeof(List): object_alloc cannot run a vector's
// constructor. make_target creates the vector and free_target deletes it.
struct List {
    object ob;
    std::vector<Row *> *rows;
};

long list_getsize(List *x)
{
    return static_cast<long>(x->rows->size());
}

Row *list_getindex(List *x, long n)
{
    // Indices count from 0, so 9999 is the last row of 10,000; a negative n or n = 10000 gives
    // null instead of reading past the vector.
    return n >= 0 && n < list_getsize(x) ? (*x->rows)[static_cast<size_t>(n)] : nullptr;
}

struct Trivial {
    object ob;
};

// The texts the table box shows, written at once: column "aN" of row id r holds
// 10 (r - 1) + N - 1.
void trivial_getcelltext(Trivial *, symbol *column, void *rowid, char *text, long maxlen)
{
    const long r = static_cast<long>(reinterpret_cast<intptr_t>(rowid));
    // Id 3 in column "a2" gives (3 - 1) * 10 + ('2' - '1') = 21, the value make_target stores in
    // a[1] of the row at index 2. Only one digit of the column name is read.
    std::snprintf(text, static_cast<size_t>(maxlen), "%ld", (r - 1) * 10 + (column->name[1] - '1'));
}

void make_classes()
{
    // The static initialiser runs once per process, so both benchmarks can call make_classes()
    // without registering the classes twice.
    static bool done = [] {
        ruvclass *r = class_new("lensbench_row", nullptr, nullptr, sizeof(Row), nullptr, 0);
        for (int i = 0; i < 5; ++i)
            class_addattr(r, attr_offset_new(kColumns[i], gensym("long"), 0, nullptr, nullptr,
                                             static_cast<long>(offsetof(Row, a) + i * sizeof(atom_long))));
        class_register(gensym("nobox"), r);
        ruvclass *l = class_new("lensbench_list", nullptr, nullptr, sizeof(List), nullptr, 0);
        class_addmethod(l, M(list_getsize), "getsize", atomtype_cant, 0);
        class_addmethod(l, M(list_getindex), "getindex", atomtype_cant, 0);
        class_register(gensym("nobox"), l);
        ruvclass *t = class_new("lensbench_trivial", nullptr, nullptr, sizeof(Trivial), nullptr, 0);
        class_addmethod(t, M(trivial_getcelltext), "getcelltext", atomtype_cant, 0);
        class_register(gensym("nobox"), t);
        jpatcher_api_init();
        jdataview_initclass();
        Dl_info info{};
        // dladdr names the binary that holds gensym, and the bundles folder is looked up relative
        // to that binary's directory.
        dladdr(reinterpret_cast<void *>(&gensym), &info);
        const std::string bundles =
            std::filesystem::path(info.dli_fname).parent_path().string() + "/../bundles";
        char name[MAX_FILENAME_CHARS];
        short path = 0;
        // Zero means the folder was found. Otherwise nothing is loaded and no error is raised
        // here, which is why the benchmarks test the table box themselves.
        if (path_frompathname(bundles.c_str(), &path, name) == 0)
            external_load("tablelens.rvq", path, nullptr);
        return true;
    }();
    (void)done;
}

List *make_target()
{
    auto *x = static_cast<List *>(object_alloc(class_findbyname(gensym("nobox"), gensym("lensbench_list"))));
    x->rows = new std::vector<Row *>;
    for (long r = 0; r < kRows; ++r) {
        auto *row =
            static_cast<Row *>(object_alloc(class_findbyname(gensym("nobox"), gensym("lensbench_row"))));
        // Row 2 gets 20, 21, 22, 23, 24. Change this formula and trivial_getcelltext together, or
        // the two tables no longer show the same texts.
        for (int i = 0; i < 5; ++i) row->a[i] = r * 10 + i;
        x->rows->push_back(row);
    }
    return x;
}

void free_target(List *x)
{
    // The rows go first, while the vector still lists them, then the vector, and the List last
    // because x->rows is read from it.
    for (Row *r : *x->rows) object_free(r);
    delete x->rows;
    object_free(x);
}

// A table view shown in a component painting into a 600 x 400 image.
struct Painted {
    std::unique_ptr<DataViewComponent> component;
    juce::Image image{juce::Image::ARGB, 600, 400, true};
    explicit Painted(jdataview *view)
    {
        // No window is opened: the view is made visible, updated and sized by direct calls, so
        // that this setup stays out of the time ms_per_paint measures.
        component = std::make_unique<DataViewComponent>(view);
        component->patchervis(nullptr);
        component->handleNotification(view, gensym("update"), nullptr);
        component->setSize(600, 400);
        component->getTable()->updateContent();
    }
    // Returns the mean of n paints, so n must be above zero. Each pass repaints the component and
    // its children in full over the same image, whether or not anything changed.
    double ms_per_paint(int n)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            juce::Graphics g(image);
            component->paintEntireComponent(g, true);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
               n;
    }
};

// The default initialisers run in declaration order, so target and patcher both exist when the
// constructor body builds the box from them.
struct Lens {
    List *target = make_target();
    object *patcher =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    object *box = nullptr;
    Lens()
    {
        // The target travels inside the text as its address in decimal, so it must already exist
        // and must not move while the box uses it.
        object *b =
            newobject_sprintf(patcher,
                              "@ruvclass tablelens @patching_rect 0 0 600 400 @columnattr a1 a2 a3 a4 a5 "
                              "@columnwidth 120 120 120 120 120 @target %lld",
                              static_cast<long long>(reinterpret_cast<intptr_t>(target)));
        // box stays null when the object could not be made; callers test it before they call
        // view(), which reads an attribute of it.
        box = b ? jbox_get_object(b) : nullptr;
    }
    ~Lens()
    {
        // The patcher is freed before the target, because the box created in it was given the
        // target's address.
        object_free(patcher);
        free_target(target);
    }
    jdataview *view() const { return static_cast<jdataview *>(object_attr_getobj(box, gensym("dv"))); }
};

void BM_Refresh(benchmark::State &state)
{
    make_classes();
    Lens lens;
    // The null test must stay on the left: view() is only reached with a box. The row count shows
    // that the box has read the whole target, so an empty table is not timed by mistake.
    if (!lens.box || jdataview_getnumrows(lens.view()) != kRows) {
        state.SkipWithError("the table box or its rows could not be made");
        return;
    }
    double ms = 0;
    long n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        object_method(lens.box, gensym("refresh"));
        // Only the refresh lies between the two clock readings; the sum is divided by n after the
        // loop.
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++n;
    }
    state.counters["refresh_ms"] = ms / static_cast<double>(n);
    std::printf("tablelens refresh of %ld rows: %.3f ms (budget 5 ms)\n", kRows, ms / static_cast<double>(n));
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PaintVersusTrivialClient(benchmark::State &state)
{
    make_classes();
    Lens lens;
    if (!lens.box) {
        state.SkipWithError("the table box could not be made");
        return;
    }
    auto *trivial =
        static_cast<object *>(object_alloc(class_findbyname(gensym("nobox"), gensym("lensbench_trivial"))));
    jdataview *plain = jdataview_new();
    jdataview_setclient(plain, trivial);
    for (const char *name : kColumns)
        jcolumn_setwidth(jdataview_addcolumn(plain, gensym(name), nullptr), 120);
    // Ids start at 1, which keeps the first one from being a null pointer and is the base
    // trivial_getcelltext subtracts.
    for (long r = 1; r <= kRows; ++r)
        jdataview_addrow(plain, reinterpret_cast<void *>(static_cast<intptr_t>(r)));
    // The same row colours in both, so that both paint the same pixels.
    jrgba one{}, two{};
    jdataview_getrowcolor1(plain, &one);
    jdataview_getrowcolor2(plain, &two);
    object_attr_setjrgba(lens.box, gensym("brgba"), &one);
    object_attr_setjrgba(lens.box, gensym("frgba"), &two);
    double lensMs = 0, plainMs = 0;
    long rounds = 0;
    {
        // The inner block destroys both components before the views they show are freed, plain
        // just below and the box's own with lens.
        Painted a(lens.view()), b(plain);
        for (auto _ : state) {
            // The two tables take turns, ten paints each, so a slow change in machine speed falls
            // on both. Each call returns a mean, so five rounds average 50 paints per table.
            lensMs += a.ms_per_paint(10);
            plainMs += b.ms_per_paint(10);
            ++rounds;
        }
    }
    // The view goes before the client it was given.
    object_free(plain);
    object_free(trivial);
    const double ratio = plainMs > 0 ? lensMs / plainMs : 0;
    state.counters["tablelens_ms_per_paint"] = lensMs / static_cast<double>(rounds);
    state.counters["trivial_ms_per_paint"] = plainMs / static_cast<double>(rounds);
    state.counters["ratio"] = ratio;
    std::printf("tablelens paint 600 x 400: %.3f ms, trivial client %.3f ms, ratio %.2f (budget 1.5)\n",
                lensMs / static_cast<double>(rounds), plainMs / static_cast<double>(rounds), ratio);
}
BENCHMARK(BM_PaintVersusTrivialClient)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
