// The table view: a textual sort of 10,000 rows beside std::stable_sort making the same
// two client calls per comparison, the first type-ahead over 10,000 rows (the search
// cache built), deleting 5,000 of 50,000 index-map rows at once, and painting a
// 600 x 400 view of 100,000 rows beside a toolkit table with a trivial model.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "editor/components/indexmap.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// Holds no data of its own: the text of a cell comes from the Row whose address serves as the
// row's id in the view.
struct Client {
    object ob;
};

// Room for the longest text random_rows makes, 15 letters and the terminating zero.
struct Row {
    char text[24];
};

// Ignores the column, so both columns of a Table show the same text. The text is cut to fit maxlen
// and always ends in a zero.
void getcelltext(Client *, symbol *, Row *row, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "%s", row->text);
}

// One client serves every Table and is never freed; the class is registered once, before the
// object is allocated from it.
object *client()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("tvbenchclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(getcelltext), "getcelltext", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    static object *x = static_cast<object *>(object_alloc(c));
    return x;
}

std::vector<Row> random_rows(size_t n)
{
    // The fixed seed gives every call with the same n the same rows, so the two sorts start from
    // equal data.
    std::mt19937 rng(7);
    std::vector<Row> rows(n);
    for (Row &r : rows) {
        // 4 to 15 letters: a remainder of 0 gives 4, one of 11 gives 15. Upper and lower case are
        // mixed, which gives a comparison that ignores case something to do.
        const int len = 4 + static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i) r.text[i] = static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
        r.text[len] = 0;
    }
    return rows;
}

// The view is given addresses of elements of rows as ids, so rows must not grow or move while the
// view lives. The destructor frees the view first; the vector goes after it.
struct Table {
    jdataview *view = jdataview_new();
    std::vector<Row> rows;
    explicit Table(size_t n) : rows(random_rows(n))
    {
        jdataview_setclient(view, client());
        jdataview_addcolumn(view, gensym("text"), nullptr);
        jdataview_addcolumn(view, gensym("other"), nullptr);
        std::vector<void *> ids;
        for (Row &r : rows) ids.push_back(&r);
        jdataview_addrows(view, static_cast<long>(ids.size()), ids.data());
    }
    ~Table() { object_free(view); }
};

void BM_TextSort10k(benchmark::State &state)
{
    Table t(10000);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<void *> ids;
        for (Row &r : t.rows) ids.push_back(&r);
        // Sorting changes the order in the view, so each pass puts the rows back in their first
        // order, outside the timing.
        jdataview_clear(t.view);
        jdataview_addrows(t.view, static_cast<long>(ids.size()), ids.data());
        state.ResumeTiming();
        jdataview_sort(t.view, gensym("text"), 1);
    }
}
BENCHMARK(BM_TextSort10k)->Unit(benchmark::kMillisecond);

// The same client calls per comparison, sorted by the standard library.
void BM_TextSort10kStdStableSort(benchmark::State &state)
{
    Table t(10000);
    symbol *col = gensym("text");
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<void *> ids;
        for (Row &r : t.rows) ids.push_back(&r);
        state.ResumeTiming();
        // Only the local ids are reordered; the view keeps its order and just answers for the
        // texts. Less than zero, not less or equal, is needed because stable_sort requires equal
        // texts to compare false both ways.
        std::stable_sort(ids.begin(), ids.end(), [&](void *a, void *b) {
            char ta[512], tb[512];
            jdataview_getcelltext(t.view, col, a, ta, 512);
            jdataview_getcelltext(t.view, col, b, tb, 512);
            return strcasecmp(ta, tb) < 0;
        });
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_TextSort10kStdStableSort)->Unit(benchmark::kMillisecond);

void BM_FirstTypeAhead10k(benchmark::State &state)
{
    Table t(10000);
    // The column is found by the name Table gave it, and is set before the loop so that only the
    // key navigation is timed.
    jdataview_setsearchcolumn(t.view, jdataview_getnamedcolumn(t.view, gensym("text")));
    for (auto _ : state) {
        jdataview_keynavigate(t.view, "");
        jdataview_keynavigate(t.view, "Mq");
    }
}
BENCHMARK(BM_FirstTypeAhead10k)->Unit(benchmark::kMillisecond);

void BM_IndexMapDelete5kOf50k(benchmark::State &state)
{
    std::vector<void *> all(50000), gone;
    // Made-up ids, distinct and not null, spaced like aligned addresses: 16, 32 and so on up to
    // 800,000. No object lies behind them.
    for (size_t i = 0; i < all.size(); ++i) all[i] = reinterpret_cast<void *>((i + 1) * 16);
    // Every tenth id, from index 0 to 49,990, makes 5,000 deletions spread over the whole map
    // rather than one block.
    for (size_t i = 0; i < all.size(); i += 10) gone.push_back(all[i]);
    for (auto _ : state) {
        state.PauseTiming();
        // The deletion uses the map up, so each pass needs a full new one; making and freeing it
        // are left out of the time.
        indexmap *m = indexmap_new();
        for (void *p : all) indexmap_append(m, p);
        state.ResumeTiming();
        indexmap_delete_multi(m, static_cast<long>(gone.size()), gone.data());
        state.PauseTiming();
        object_free(m);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IndexMapDelete5kOf50k)->Unit(benchmark::kMillisecond);

// Draws the component and its children straight into the image, so no window is needed. Making the
// graphics context is part of each timed paint.
void paint_into(juce::Component &c, juce::Image &image)
{
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
}

void BM_Paint100kRows(benchmark::State &state)
{
    Table t(100000);
    DataViewComponent c(t.view);
    c.patchervis(nullptr);
    // The notifications are handed over directly, in this order, before the component gets its
    // size and its table refreshes its content.
    for (const char *m : {"rowheightchanged", "fontnamechanged", "fontsizechanged", "update"})
        c.handleNotification(t.view, gensym(m), nullptr);
    c.setSize(600, 400);
    c.getTable()->updateContent();
    juce::Image image(juce::Image::ARGB, 600, 400, true);
    for (auto _ : state) paint_into(c, image);
}
BENCHMARK(BM_Paint100kRows)->Unit(benchmark::kMillisecond);

// The toolkit's own table with a model that paints a fixed text per cell.
class TrivialModel : public juce::TableListBoxModel {
public:
    // As many rows as the Table in BM_Paint100kRows holds.
    int getNumRows() override { return 100000; }
    void paintRowBackground(juce::Graphics &g, int row, int, int, bool) override
    {
        g.fillAll(row % 2 ? juce::Colours::white : juce::Colours::whitesmoke);
    }
    void paintCell(juce::Graphics &g, int, int, int width, int height, bool) override
    {
        g.setColour(juce::Colours::black);
        // The text starts 4 pixels in and the width shrinks by the same 4, so a 50-pixel column
        // leaves 46 and the text ends at the cell's edge.
        g.drawText("cell", 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }
};

// The model is declared before the table that points to it, so it is destroyed after it. Below the
// 22-pixel header 378 pixels remain, which is 21 rows of 18; the table draws the rows in view, not
// all 100,000.
void BM_Paint100kRowsToolkitDirect(benchmark::State &state)
{
    TrivialModel model;
    juce::TableListBox table({}, &model);
    table.getHeader().addColumn("text", 1, 50);
    table.getHeader().addColumn("other", 2, 50);
    table.setRowHeight(18);
    table.setHeaderHeight(22);
    table.setSize(600, 400);
    table.updateContent();
    juce::Image image(juce::Image::ARGB, 600, 400, true);
    for (auto _ : state) paint_into(table, image);
}
BENCHMARK(BM_Paint100kRowsToolkitDirect)->Unit(benchmark::kMillisecond);

}  // namespace
