// Scrolling a 600 x 400 table view of 10,000 rows by one page and painting it, with
// four columns of check box and slider cells beside the same table of text cells:
// milliseconds per step of each and their ratio. Cell components exist only for the
// rows on screen and serve the rows that scroll in.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

constexpr int kRows = 10000;

// One class serves both tables; withCells alone decides whether rowcomp asks for cell components,
// so the rest of the client's work is the same on both sides.
struct Client {
    object ob;
    char withCells;
};

// Row ids are the numbers 1 to kRows stored in pointers, never addresses, so they must not be
// dereferenced.
long row_number(void *rowid)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(rowid));
}

void getcelltext(Client *, symbol *, void *rowid, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "row %ld", row_number(rowid));
}

void getcellvalue(Client *, symbol *col, void *rowid, long *argc, atom *argv)
{
    // Row 250 gives a check box 250 % 2 = 0 and a slider 50 / 100 = 0.5. Slider values stay within
    // 0 to 0.99 and repeat every 100 rows.
    const long n = row_number(rowid);
    if (col->name[0] == 'c')
        atom_setlong(argv, n % 2);
    else
        atom_setfloat(argv, static_cast<double>(n % 100) / 100.0);
    *argc = 1;
}

// Edits are dropped, so the values a cell shows depend on its row id alone and stay the same on
// every pass.
void setvalue(Client *, symbol *, void *, long, atom *) {}

// Columns "c..." hold check boxes and "s..." sliders in the table with cells.
void rowcomp(Client *x, symbol *col, void *, long *kind, long *options, symbol **)
{
    *kind = !x->withCells ? JCOLUMN_COMPONENT_NONE
                          : (col->name[0] == 'c' ? JCOLUMN_COMPONENT_CHECKBOX : JCOLUMN_COMPONENT_SLIDER);
    *options = 0x2;
}

Client *client_new(bool withCells)
{
    // Registered on the first call and kept, as both tables create a client of this class.
    static ruvclass *c = [] {
        ruvclass *k = class_new("tvcellbenchclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(getcelltext), "getcelltext", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(getcellvalue), "getcellvalue", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(setvalue), "setvalue", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rowcomp), "rowcomp", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Client *>(object_alloc(c));
    x->withCells = withCells ? 1 : 0;
    return x;
}

struct Table {
    Client *client;
    jdataview *view = jdataview_new();
    std::unique_ptr<DataViewComponent> component;
    juce::Image image{juce::Image::ARGB, 600, 400, true};

    explicit Table(bool withCells) : client(client_new(withCells))
    {
        jdataview_setclient(view, &client->ob);
        // The first letter of each name picks the cell kind in rowcomp and the value type in
        // getcellvalue, so a new column must begin with c or be served as a slider.
        for (const char *name : {"c1", "s1", "c2", "s2"}) {
            jcolumn *c = jdataview_addcolumn(view, gensym(name), nullptr);
            jcolumn_setwidth(c, 140);
            jcolumn_setrowcomponentmsg(c, gensym("rowcomp"));
            jcolumn_setvaluemsg(c, gensym("setvalue"), nullptr, nullptr);
        }
        std::vector<void *> ids;
        for (intptr_t i = 1; i <= kRows; ++i) ids.push_back(reinterpret_cast<void *>(i));
        // All ids are handed over in one call from a temporary array, rather than by 10,000
        // separate additions.
        jdataview_addrows(view, static_cast<long>(ids.size()), ids.data());
        component = std::make_unique<DataViewComponent>(view);
        component->patchervis(nullptr);
        component->handleNotification(view, gensym("update"), nullptr);
        component->setSize(600, 400);
        component->getTable()->updateContent();
    }
    ~Table()
    {
        // Reset by hand because members are destroyed after this body has run: the component would
        // otherwise outlive the view it shows. The view is likewise freed before its client.
        component.reset();
        object_free(view);
        object_free(client);
    }
    // One page down (back to the top at the end) and a frame painted.
    void step()
    {
        juce::Viewport *vp = component->getTable()->getViewport();
        const int page = vp->getViewHeight();
        int y = vp->getViewPositionY() + page;
        // A step that would pass the end wraps to the top, so a partial last page is never shown.
        // With content 1000 high and a page of 380, y goes 0, 380, then 760 + 380 = 1140 is too
        // far and y returns to 0.
        if (y + page > vp->getViewedComponent()->getHeight()) y = 0;
        vp->setViewPosition(0, y);
        juce::Graphics g(image);
        component->paintEntireComponent(g, true);
    }
};

// The mean over steps, which must be above zero. The scroll position carries over between calls,
// so each round goes on where the last one stopped.
double ms_per_step(Table &t, int steps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) t.step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
           steps;
}

void BM_ScrollPageCellsVersusText(benchmark::State &state)
{
    Table cells(true), text(false);
    HierarchicalTableListBox *shown = cells.component->getTable();
    // The column id is taken from one table and used for both, which holds because both add the
    // same columns in the same order.
    const int first = shown->getHeader().getColumnIdOfIndex(0, true);
    // Proves the comparison before timing it: the first cell must have a component in one table
    // and none in the other.
    if (!shown->getCellComponent(first, 0) || text.component->getTable()->getCellComponent(first, 0)) {
        state.SkipWithError("the table with cells shows no cell components, or the text table does");
        return;
    }
    constexpr int kSteps = 20;
    double cellMs = 0, textMs = 0;
    long rounds = 0;
    for (auto _ : state) {
        // Both tables do 20 steps in every round, so over five rounds each scrolls and paints 100
        // pages under like conditions.
        cellMs += ms_per_step(cells, kSteps);
        textMs += ms_per_step(text, kSteps);
        ++rounds;
    }
    state.counters["cells_ms_per_step"] = cellMs / static_cast<double>(rounds);
    state.counters["text_ms_per_step"] = textMs / static_cast<double>(rounds);
    // Reports 0 instead of dividing when no time was measured for the text table.
    state.counters["ratio"] = textMs > 0 ? cellMs / textMs : 0;
}
BENCHMARK(BM_ScrollPageCellsVersusText)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
