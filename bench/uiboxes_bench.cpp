// Speed of the list boxes: the dictionary view's tree of a 10,000-entry nested
// dictionary built anew, the rebuild after a "modified" notice of a 1,000-entry one,
// and a page of a 10,000-row results list painted after a scroll by one page.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "editor/components/results_component.h"
#include "patcher/view/components/dictview_component.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

// 100 sub-dictionaries of 99 numbers and symbols each (10,000 entries).
dictionary *nested(long entries)
{
    dictionary *top = dictionary_new();
    const long per = 100;
    // A branch counts as an entry itself, which is why its leaves start at 1. With 10,000 entries
    // there are 100 branches; with 250 there are three, the last holding leaves 1 to 49.
    for (long b = 0; b * per < entries; ++b) {
        dictionary *sub = dictionary_new();
        for (long i = 1; i < per && b * per + i < entries; ++i)
            if (i % 2)
                dictionary_appendlong(sub, gensym(("k" + std::to_string(i)).c_str()), i);
            else
                dictionary_appendsym(sub, gensym(("k" + std::to_string(i)).c_str()), gensym("value"));
        // The branch now belongs to the top dictionary; callers free only the top one.
        dictionary_appenddictionary(top, gensym(("branch" + std::to_string(b)).c_str()),
                                    reinterpret_cast<object *>(sub));
    }
    return top;
}

// Owns the patcher that its boxes are made in. Anything that uses a box must be gone before this
// object is destroyed.
struct Boxes {
    object *patcher = nullptr;
    object *box(const char *text) { return newobject_sprintf(patcher, "%s", text); }
    Boxes()
    {
        jpatcher_api_init();
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    }
    ~Boxes() { object_free(patcher); }
};

// The view is declared after Boxes and therefore destroyed first, while its box still exists.
void build_tree(benchmark::State &state, long entries)
{
    Boxes boxes;
    object *box = boxes.box("@ruvclass dict.view @patching_rect 0 0 300 400");
    dictionary *d = nested(entries);
    DictionaryViewComponent view(box);
    view.setSize(300, 400);
    for (auto _ : state) view.regenerate(d);
    // The view lets go of the dictionary before it is freed; otherwise it would be left with a
    // tree over freed memory.
    view.regenerate(nullptr);
    object_free(d);
}

void BM_DictViewTreeOf10000Entries(benchmark::State &state)
{
    build_tree(state, 10000);
}
BENCHMARK(BM_DictViewTreeOf10000Entries)->Unit(benchmark::kMillisecond);

void BM_DictViewRebuildOf1000Entries(benchmark::State &state)
{
    build_tree(state, 1000);
}
BENCHMARK(BM_DictViewRebuildOf1000Entries)->Unit(benchmark::kMillisecond);

// A controller of 10,000 rows with plain colours.
struct Rows {
    object ob;
};
void rows_count(Rows *, long *n)
{
    *n = 10000;
}
void rows_item(Rows *, void *row, void *, char **text, void *, void *, char *release)
{
    // The text must outlive the call, so it sits in a static buffer that the next call overwrites.
    // Zero in release tells the caller not to free it. The row number travels as the pointer's
    // value: 42 gives "row 42 of the list".
    static char buf[64];
    std::snprintf(buf, sizeof buf, "row %ld of the list", static_cast<long>(reinterpret_cast<intptr_t>(row)));
    *text = buf;
    *release = 0;
}
void rows_colors(Rows *, void *row, void *, jrgba *bg, jrgba *border, jrgba *text)
{
    const double shade = reinterpret_cast<intptr_t>(row) % 2 ? 0.9 : 1.0;
    *bg = {shade, shade, shade, 1};
    *border = {0, 0, 0, 0};
    *text = {0, 0, 0, 1};
}

void BM_ResultsPageScrollOf10000Rows(benchmark::State &state)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("uiboxes_bench_rows", nullptr, nullptr, sizeof(Rows), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(rows_count), "results_count", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rows_item), "results_getitem", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rows_colors), "results_itemcolors", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Boxes boxes;
    auto *controller = static_cast<Rows *>(object_alloc(c));
    // The box finds its controller by this name, so the binding comes before the box is made and
    // is cleared before the controller is freed.
    gensym("uiboxes_bench_rows_name")->thing = controller;
    object *box =
        boxes.box("@ruvclass results @controllername uiboxes_bench_rows_name @patching_rect 0 0 300 600");
    {
        // The inner block ends the list's life before the controller it asks for rows is freed.
        ResultsComponent list(&controller->ob, box);
        list.setSize(300, 600);
        list.refresh();
        juce::Image image(juce::Image::ARGB, 300, 600, true);
        int page = 0;
        const int rows_per_page = 600 / list.list().getRowHeight();
        for (auto _ : state) {
            // The page count stops short of the end, so the requested row always exists. With a
            // row height of 20 there are 30 rows to a page and 10000 / 30 - 1 = 332 pages; the
            // highest, 331, asks for row 331 × 30 + 29 = 9959.
            page = (page + 1) % (10000 / rows_per_page - 1);
            // On the way down, asking for a page's last row brings the whole page into view.
            list.list().scrollToEnsureRowIsOnscreen(page * rows_per_page + rows_per_page - 1);
            juce::Graphics g(image);
            list.paintEntireComponent(g, true);
        }
    }
    gensym("uiboxes_bench_rows_name")->thing = nullptr;
    object_free(controller);
}
BENCHMARK(BM_ResultsPageScrollOf10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
