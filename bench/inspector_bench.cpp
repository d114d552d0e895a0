// Inspector speed over 200 selected boxes of one class with 100 attributes each: the
// inspector built and its All view shown, one view switch, and one value set on all 200
// inside an open change, beside objectlist_setattr alone; milliseconds per operation.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr int kAttrs = 100;
constexpr int kBoxes = 200;

// The test box. The jbox must stay first, because the same pointer is used as object, as jbox and
// as Wide. The attributes read and write the slots of values directly by offset.
struct Wide {
    jbox b;
    atom_long values[kAttrs];
};

// Set by the first Scene and kept for the whole process. It guards against registering the class
// twice, and wide_new allocates from it.
ruvclass *s_wide = nullptr;

void *wide_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = static_cast<Wide *>(object_alloc(s_wide));
    if (!d || !x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    // The box is its own inner object, so box and object behaviour live in one instance.
    x->b.inner_object = &x->b.ob;
    // Saved attribute values are applied after jbox_new has set the box up and before jbox_ready
    // declares it complete.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void wide_free(Wide *x)
{
    jbox_free(&x->b);
}

// A patcher with 200 fresh boxes of the test class. Each benchmark makes its own Scene, while the
// class is shared between them. The destructor frees the patcher, so an inspector made in it has
// to be freed earlier, as the benchmarks here do.
struct Scene {
    object *patcher = nullptr;
    std::vector<object *> boxes;
    Scene()
    {
        jpatcher_api_init();
        jdataview_initclass();
        jinspector_initclass();
        if (!s_wide) {
            ruvclass *c =
                class_new("inspbenchwide", reinterpret_cast<method>(wide_new),
                          reinterpret_cast<method>(wide_free), sizeof(Wide), nullptr, atomtype_gimme, 0);
            c->flags |= CLASS_FLAG_NEWDICTIONARY;
            jbox_initclass(c, 0);
            for (int i = 0; i < kAttrs; ++i) {
                const std::string name = "value" + std::to_string(i);
                // Attribute i is a long placed i slots into values, so "value7" lies 7 ×
                // sizeof(atom_long) bytes past the start of the array.
                class_addattr(
                    c, attr_offset_new(name.c_str(), gensym("long"), 0, nullptr, nullptr,
                                       static_cast<long>(offsetof(Wide, values) + i * sizeof(atom_long))));
                // Alternates between two categories, giving each 50 of the 100 attributes.
                class_attr_addattr_parse(c, name.c_str(), "category", gensym("symbol"), 0,
                                         i % 2 ? "Odd" : "Even");
            }
            class_register(gensym("box"), c);
            s_wide = c;
        }
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(newobject_sprintf(patcher, "@ruvclass inspbenchwide"));
    }
    ~Scene() { object_free(patcher); }
    // Builds an inspector box in the patcher from a dictionary. The caller frees the result.
    object *inspector()
    {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("ruvclass"), gensym("inspector"));
        dictionary_appendlong(d, gensym("boxtarget"), 1);
        std::vector<atom> ints(boxes.size());
        // The inspected boxes are handed over as integers holding their addresses, so they must
        // still exist while the inspector uses them.
        for (size_t i = 0; i < boxes.size(); ++i)
            atom_setlong(&ints[i], static_cast<atom_long>(reinterpret_cast<intptr_t>(boxes[i])));
        dictionary_appendatoms(d, gensym("inspectees"), static_cast<long>(ints.size()), ints.data());
        object *b = newobject_fromdictionary(patcher, d);
        object_free(d);
        return b;
    }
};

// Times building the inspector and selecting view 3, the All view. Freeing it is kept out of the
// time by pausing.
void BM_BuildAndShowAll(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state) {
        object *insp = scene.inspector();
        jinspector_selectview(insp, 3);
        state.PauseTiming();
        object_free(insp);
        state.ResumeTiming();
    }
    state.SetLabel("inspector of 200 boxes built, All view shown (goal under 40 ms)");
}
BENCHMARK(BM_BuildAndShowAll)->Unit(benchmark::kMillisecond);

void BM_ViewSwitch(benchmark::State &state)
{
    Scene scene;
    object *insp = scene.inspector();
    long view = 0;
    for (auto _ : state) {
        jinspector_selectview(insp, view);
        // Goes 0, 3, 0, 3, so that successive passes never ask for the view selected just before.
        view = view == 0 ? 3 : 0;
    }
    state.SetLabel("Basic and All in turn (goal under 10 ms)");
    object_free(insp);
}
BENCHMARK(BM_ViewSwitch)->Unit(benchmark::kMillisecond);

// Argument 0: through the inspector's value cell in an open change; 1: objectlist_setattr alone.
void BM_OneValueOnAll(benchmark::State &state)
{
    Scene scene;
    object *insp = scene.inspector();
    auto *dv = static_cast<jdataview *>(object_attr_getobj(insp, gensym("dv")));
    void *row = nullptr;
    // Walks the first section until a row reports the name "value7". The !row test ends the search
    // at the first match.
    for (long i = 0; i < jdataview_getnumrows(dv) && !row; ++i) {
        void *r = jdataview_id2row(dv, jdataview_getnthsection(dv, 0), i);
        symbol *n = nullptr;
        object_method(r, gensym("getname"), &n);
        if (n == gensym("value7")) row = r;
    }
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(scene.patcher));
    // Holds the same 200 boxes the inspector shows, so both arguments change the same objects.
    objectlist *list = objectlist_new(static_cast<long>(scene.boxes.size()), scene.boxes.data());
    atom a;
    long v = 0;
    // The change is opened once around the whole loop, so a pass times only setting the value.
    // Each way of opening has its own closing call below, chosen by the same argument.
    if (state.range(0))
        jpatchercontroller_begintransaction(ctl, "attrchange");
    else
        jdataview_begincellchange(dv, gensym("value"), row);
    for (auto _ : state) {
        // Counts up, so each pass sets a value different from the last and cannot pass as no
        // change.
        atom_setlong(&a, ++v);
        if (state.range(0))
            objectlist_setattr(list, gensym("value7"), ctl, 1, &a);
        else
            jdataview_setcellvalue(dv, gensym("value"), row, 1, &a);
    }
    if (state.range(0))
        jpatchercontroller_endtransaction(ctl);
    else
        jdataview_endcellchange(dv, gensym("value"), row);
    state.SetLabel(state.range(0) ? "objectlist_setattr alone"
                                  : "inspector value cell (goal under 5 ms, at most 2x)");
    objectlist_free(list);
    object_free(insp);
}
BENCHMARK(BM_OneValueOnAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
