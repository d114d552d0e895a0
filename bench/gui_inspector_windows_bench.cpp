// Speed of the inspector windows under a private X server: the shared inspector
// window rebuilt for a selection of 200 boxes after another 200, set up again for the
// same 200, and the snapshot window's list refreshed over 500 snapshots; milliseconds
// per operation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor/toolwindows/snapshotlistview.h"
#include "editor/toolwindows/snapshotwindow.h"
#include "kernel/tests/support/gui_display.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr int kBoxes = 200;
constexpr long kSnapshots = 500;

// Windows need the toolkit's X error handlers and the window-protocol atoms.
void start_up()
{
    // Each benchmark here comes through this function, and the library may run a benchmark
    // function several times, so the set-up is done just for the first caller.
    static bool done = false;
    if (done) return;
    done = true;
    // The display comes first, before the classes are set up.
    ruvtest::prepare_display();
    jpatcher_api_init();
    internals_initclass();
    jinspector_initclass();
}

// One patcher with 400 boxes: numbers 0 to 199 go into first, 200 to 399 into second. The atoms
// only point at the boxes, so the sets must not be used once the patcher is freed.
struct Boxes {
    object *patcher = nullptr;
    std::vector<atom> first, second;
    Boxes()
    {
        start_up();
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        for (int i = 0; i < 2 * kBoxes; ++i) {
            // Twenty boxes to a row, 70 apart across and 30 down: box 205 lands at 350, 300. At 60
            // x 22 they do not overlap.
            object *b =
                newobject_sprintf(patcher, "@ruvclass newobj @text \"t i\" @patching_rect %d %d 60 22",
                                  (i % 20) * 70, (i / 20) * 30);
            atom a;
            atom_setobj(&a, b);
            (i < kBoxes ? first : second).push_back(a);
        }
    }
    ~Boxes() { object_free(patcher); }
};

void BM_SelectionChange(benchmark::State &state)
{
    Boxes boxes;
    bool which = false;
    for (auto _ : state) {
        // The first pass shows the second set, the next one the first set, and so on, so no pass
        // repeats the selection just shown.
        std::vector<atom> &set = which ? boxes.first : boxes.second;
        inspectorcontroller_setup(nullptr, kBoxes, set.data(), 0);
        which = !which;
    }
    // Empties the selection while the boxes still exist; they must not stay selected when the
    // patcher is freed at the end of the function.
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    state.SetLabel("200 selected boxes after 200 others (goal under 50 ms)");
}
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMillisecond);

void BM_SameSelection(benchmark::State &state)
{
    Boxes boxes;
    // The untimed first set-up puts the selection in place, so that the loop times repeats alone.
    inspectorcontroller_setup(nullptr, kBoxes, boxes.first.data(), 0);
    for (auto _ : state) inspectorcontroller_setup(nullptr, kBoxes, boxes.first.data(), 0);
    inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    state.SetLabel("the same 200 boxes again (goal under 1 ms)");
}
BENCHMARK(BM_SameSelection)->Unit(benchmark::kMillisecond);

// A source of snapshots with no data of its own: its methods answer from constants and one shared
// list of names. The object header has to be the first field, as the object system handles the
// instance through it.
struct Many {
    object ob;
};
ruvclass *s_many = nullptr;

void *many_count(Many *)
{
    // The number itself is carried in the pointer-sized result; it is not an address to follow.
    return reinterpret_cast<void *>(kSnapshots);
}
void *many_name(Many *, long row)
{
    static std::vector<symbol *> names;
    // The 500 names are made on the first call and kept, so later calls only index the list. Rows
    // 0 to 499 have a name; -1 or 500 gets the empty symbol.
    if (names.empty())
        for (long i = 0; i < kSnapshots; ++i)
            names.push_back(gensym(("snapshot " + std::to_string(i)).c_str()));
    return row >= 0 && row < kSnapshots ? names[static_cast<size_t>(row)] : gensym("");
}
void *many_zero(Many *)
{
    // A null result reads as zero for each of the three questions registered with it.
    return nullptr;
}

object *many_new()
{
    // The class is registered once and reused when the benchmark function runs again.
    if (!s_many) {
        ruvclass *c = class_new("inspbenchsnapshots", nullptr, nullptr, sizeof(Many), nullptr, 0, 0);
        using fn = void (*)(void);
        // These methods take plain C arguments, not an atom list: many_name gets its row directly
        // as a long.
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<fn>(many_count)), "getnumsnapshots",
                        atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<fn>(many_name)), "getsnapshotname",
                        atomtype_cant, 0);
        for (const char *n : {"getcurrentsnapshot", "getembedsnapshot", "cansnapshot"})
            class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<fn>(many_zero)), n, atomtype_cant,
                            0);
        class_register(gensym("nobox"), c);
        s_many = c;
    }
    return static_cast<object *>(object_alloc(s_many));
}

void BM_SnapshotListRefresh(benchmark::State &state)
{
    start_up();
    snapshotwindow_initclass();
    object *source = many_new();
    atom av[2];
    atom_setobj(av, source);
    atom_setobj(av + 1, nullptr);
    auto *win = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("snapshotwindow"), 2, av));
    // A window that could not be made leaves box null, so the one test below covers both failures.
    object *box = win ? static_cast<object *>(object_attr_getobj(win, gensym("listbox"))) : nullptr;
    if (!box || !snapshotlistview_component(box)) {
        state.SkipWithError("no snapshot list");
        return;
    }
    // A list as tall as the window, so that the refresh lays out a page of rows.
    snapshotlistview_component(box)->setSize(250, 600);
    for (auto _ : state) snapshotlistview_refresh(box);
    state.SetLabel("500 snapshots (goal under 10 ms)");
    // The window's patcher goes first, while the source given to the window is still alive.
    object_free(static_cast<object *>(object_attr_getobj(win, gensym("patcher"))));
    object_free(source);
}
BENCHMARK(BM_SnapshotListRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
