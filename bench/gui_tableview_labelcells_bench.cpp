// Text label and menu cells: dragging the number of a text label cell in a table of
// 1,000 rows of them, milliseconds from one mouse move to the value sent to the client
// and read back (goal: under 2); and opening a font menu of 200 recent and 50 favourite
// fonts, built and shown in its window (goal: under 30 ms).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/components/fontpanel.h"
#include "editor/tableview/boxylabel.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview.h"
#include "editor/tableview/labelcell.h"
#include "editor/tableview/menucell.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

constexpr int kRows = 1000;

// values is indexed by row id directly. Ids run from 1 to kRows, hence the extra element; slot 0
// is never used by a row.
struct Client {
    object ob;
    long values[kRows + 1];
};

long row_number(void *rowid)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(rowid));
}

void getcelltext(Client *x, symbol *, void *rowid, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "%ld", x->values[row_number(rowid)]);
}

void getcellvalue(Client *x, symbol *col, void *rowid, long *argc, atom *argv)
{
    // A column whose name starts with f always answers with the same font name; any other column
    // answers with the number that setvalue last stored for the row.
    if (col->name[0] == 'f')
        atom_setsym(argv, gensym("Font 7"));
    else
        atom_setlong(argv, x->values[row_number(rowid)]);
    *argc = 1;
}

void setvalue(Client *x, symbol *, void *rowid, long argc, atom *argv)
{
    // A call without arguments leaves the value alone. Otherwise the number is stored where
    // getcelltext and getcellvalue read it, which closes the loop from a drag to the redrawn cell.
    if (argc) x->values[row_number(rowid)] = atom_getlong(argv);
}

void rowcomp(Client *, symbol *col, void *, long *kind, long *options, symbol **)
{
    // Table's constructor passes "font" or "number", and this first letter settles the cell type.
    // It must agree with the test in getcellvalue, or a menu cell would be given numbers.
    if (col->name[0] == 'f') {
        *kind = JCOLUMN_COMPONENT_MENU;
        *options = 0x2;
    } else {
        *kind = JCOLUMN_COMPONENT_TEXTLABEL;
        *options = 0x200;
    }
}

Client *client_new()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("tvlabelbenchclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(getcelltext), "getcelltext", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(getcellvalue), "getcellvalue", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(setvalue), "setvalue", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(rowcomp), "rowcomp", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Client *>(object_alloc(c));
    // Sets every row, and the unused slot 0, to a known start before the view can ask for a value.
    for (long &v : x->values) v = 0;
    return x;
}

// Given to BoxyLabel for the drag benchmark so that its requests to move the pointer do nothing
// and the real mouse stays where it is.
void no_pointer_move(juce::Point<int>) {}

// One column of one cell type; the column's name is the only difference between the two
// benchmarks' tables.
struct Table {
    Client *client = client_new();
    jdataview *view = jdataview_new();
    std::unique_ptr<DataViewComponent> component;

    explicit Table(const char *column)
    {
        jdataview_setclient(view, &client->ob);
        jcolumn *c = jdataview_addcolumn(view, gensym(column), nullptr);
        jcolumn_setwidth(c, 200);
        jcolumn_setrowcomponentmsg(c, gensym("rowcomp"));
        jcolumn_setvaluemsg(c, gensym("setvalue"), nullptr, nullptr);
        std::vector<void *> ids;
        for (intptr_t i = 1; i <= kRows; ++i) ids.push_back(reinterpret_cast<void *>(i));
        jdataview_addrows(view, static_cast<long>(ids.size()), ids.data());
        component = std::make_unique<DataViewComponent>(view);
        component->patchervis(nullptr);
        component->handleNotification(view, gensym("update"), nullptr);
        component->setSize(300, 400);
        component->getTable()->updateContent();
    }
    ~Table()
    {
        // The component is torn down first, then the view it shows, then the client that answers
        // the view. Leaving the component to its unique_ptr would destroy it last.
        component.reset();
        object_free(view);
        object_free(client);
    }
    // Finds the component in the first visible column at a row counted from 0. A missing component
    // and one of another type both come back as null, so callers need a single check.
    template <typename T>
    T *cell(int row)
    {
        HierarchicalTableListBox *t = component->getTable();
        return dynamic_cast<T *>(t->getCellComponent(t->getHeader().getColumnIdOfIndex(0, true), row));
    }
};

// Builds a left button event as JUCE would deliver it, with positions relative to c. The press and
// the event carry the same time and a click count of 1; drag tells whether the mouse has moved
// since the press.
juce::MouseEvent event_at(juce::Component *c, juce::Point<float> at, juce::Point<float> down, bool drag)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, c, c, now, down, now, 1, drag);
}

void BM_DragANumberCell(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    // Must be in place before the first mouse event reaches the label.
    BoxyLabel::setPointerMover(&no_pointer_move);
    Table t("number");
    auto *cell = t.cell<LabelCustomComponent>(3);
    if (!cell) {
        state.SkipWithError("the table shows no text label cells");
        return;
    }
    BoxyLabel *label = cell->getBoxyLabel();
    const juce::Point<float> down(10.0f, 8.0f);
    // A single press opens the drag, and all timed moves of all rounds belong to it; mouseUp ends
    // it after the loop.
    label->mouseDown(event_at(label, down, down, false));
    constexpr int kMoves = 1000;
    double total = 0;
    long rounds = 0;
    float y = down.y;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMoves; ++i) {
            // The pointer zigzags in legs of 50 pixels, starting upwards: moves 0 to 49 take y
            // from 8 to -42, moves 50 to 99 bring it back to 8. The 20 legs of a round cancel out,
            // so each round starts at the same height, and every move changes the position.
            y += (i / 50) % 2 ? 1.0f : -1.0f;
            label->mouseDrag(event_at(label, {down.x, y}, down, true));
        }
        // Divided by kMoves, so total sums the mean time per move of each round and not the round
        // times.
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 kMoves;
        ++rounds;
    }
    label->mouseUp(event_at(label, {down.x, y}, down, true));
    state.counters["ms_per_move"] = total / static_cast<double>(rounds);
    BoxyLabel::setPointerMover(nullptr);
}
BENCHMARK(BM_DragANumberCell)->Unit(benchmark::kMillisecond)->Iterations(5);

// Shows the menu in its window and closes it at once.
int show_and_close(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options)
{
    // The menu arrives const while showMenuAsync changes the object it is called on, so a copy is
    // shown.
    juce::PopupMenu shown(menu);
    shown.showMenuAsync(options);
    // Dismissed at once so that no menu window is left open when the next iteration shows its own.
    juce::PopupMenu::dismissAllActiveMenus();
    // JUCE uses 0 for a menu closed without a choice.
    return 0;
}

void BM_OpenAFontMenu(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    // The names are all different, so no entry repeats an earlier one. Both lists are filled
    // before the cell builds its first menu.
    for (int i = 0; i < 200; ++i) fontpanel_addrecent(gensym(("Font " + std::to_string(i)).c_str()));
    for (int i = 0; i < 50; ++i) fontpanel_addfavorite(gensym(("Favourite " + std::to_string(i)).c_str()));
    // Installed before any menu opens; the timed code shows its menu through this function and
    // gets control back without waiting for a user.
    DataTableComponent::setMenuRunner(&show_and_close);
    Table t("font");
    auto *cell = t.cell<MenuCustomComponent>(0);
    if (!cell) {
        state.SkipWithError("the table shows no menu cells");
        return;
    }
    double total = 0;
    long rounds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Runs to completion before the clock is read again, so the time covers building the menu,
        // showing it and dismissing it.
        cell->returnKeyPressed();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
    }
    state.counters["ms_per_open"] = total / static_cast<double>(rounds);
    // Reported beside the time so that a reader can tell whether the menu was really built from a
    // long list.
    state.counters["recent_listed"] = static_cast<double>(cell->getRecentFonts().size());
    DataTableComponent::setMenuRunner(nullptr);
}
BENCHMARK(BM_OpenAFontMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
