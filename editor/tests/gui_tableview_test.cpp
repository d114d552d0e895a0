// A table view shown by a box in patcher views: the component filling the box, the
// notifications its listeners hear, the column header and its sorting, pictures of
// stripes, section headers and the selection, selection through the first view, row
// redraws from a worker thread, the cells the mouse enters, the canvas's zoom in
// self-sizing columns and client-painted cells, and the keyboard focus the client hears of.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "graphics/jgraphics/plain_x11.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/zoom.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tableview_support.h"

namespace {

using namespace tableviewtest;
using editortest::ShownPatcher;

symbol *S(const char *s)
{
    return gensym(s);
}

// Both the target and the originating component are c, so x and y count from its own corner. The
// event holds no modifiers and one click, not dragged. Tests hand it straight to a handler, so no
// window is needed.
juce::MouseEvent event_at(juce::Component *c, int x, int y)
{
    const juce::Point<float> p(static_cast<float>(x), static_cast<float>(y));
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0, 0, 0, 0, 0, c, c,
                            juce::Time(), p, juce::Time(), 1, false);
}

// Gives each test one box with an unsorted two-column table: text, 120 wide with a maximum of 300,
// and number, which is numeric. A client answers for the cells, and a listener records
// notifications.
class GuiTableView : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_box();
        box = shown.box("@ruvclass tvtestbox @patching_rect 10. 10. 300. 200.");
        ASSERT_NE(box, nullptr);
        view = box_view(box);
        client = client_new();
        jdataview_setclient(view, &client->ob);
        listener = listener_new(view);
        text = jdataview_addcolumn(view, S("text"), nullptr);
        jcolumn_setlabel(text, S("Text"));
        jcolumn_setmaxwidth(text, 300);
        jcolumn_setwidth(text, 120);
        number = jdataview_addcolumn(view, S("number"), nullptr);
        jcolumn_setlabel(number, S("Number"));
        jcolumn_setnumeric(number, 1);
        component = componentOf(shown);
        ASSERT_NE(component, nullptr);
        // The size fixes the geometry the pictures are read with: a header of 22 and rows of 18
        // put the middle of row 8 at 22 + 8 * 18 + 9 = 175, still inside the height of 200.
        component->setSize(300, 200);
    }
    void TearDown() override
    {
        // A test may have taken the table view off the box and freed it, together with its
        // listener. Then only the client is left to free.
        if (!box_view(box)) {
            object_free(client);
            return;
        }
        // The listener goes while the table view it is attached to still exists.
        listener_free(listener, view);
        // The patcher frees the box with its table view.
        jdataview_setclient(view, nullptr);
        // The table view lives on until the patcher goes, which is after this method, so it has to
        // let go of the client before the client is freed.
        object_free(client);
    }
    PatcherComponent *canvas()
    {
        PatcherComponent *c = nullptr;
        object_method(shown.view(), S("patchercomponent"), &c);
        return c;
    }
    // Returns the calls whose names start with "focus", in order. Taking empties the client's
    // record, so calls of other kinds are dropped too, and the next use reports only what came
    // since.
    std::vector<std::string> focusCalls()
    {
        std::vector<std::string> out;
        for (const std::string &call : take_calls(client))
            if (call.rfind("focus", 0) == 0) out.push_back(call);
        return out;
    }
    // Yields null when the box has no component in that patcher, or when what the component
    // contains is not a table; callers check for it.
    DataViewComponent *componentOf(ShownPatcher &p)
    {
        BoxComponent *bc = p.component(box);
        return bc ? dynamic_cast<DataViewComponent *>(bc->getContainedComponent()) : nullptr;
    }
    void fill(std::vector<Row> given, void *section = nullptr)
    {
        // The table view identifies a row by its address, so a Row must not move once added. When
        // the outer vector grows it moves the inner vectors, which keep their buffers, so earlier
        // addresses stay valid. rows[1][2] is then the third row of the second fill.
        rows.push_back(std::move(given));
        for (Row &r : rows.back())
            if (section)
                jdataview_addrowtosection(view, section, &r);
            else
                jdataview_addrow(view, &r);
    }
    // Reads the first section in its present order, so it shows the effect of a sort. The ids it
    // gets back are the Row addresses that fill handed over, hence the cast.
    std::vector<std::string> order()
    {
        void *section = jdataview_getnthsection(view, 0);
        std::vector<std::string> out;
        for (long i = 0; i < jdataview_section_getnumrows(view, section); ++i)
            out.push_back(static_cast<Row *>(jdataview_id2row(view, section, i))->text);
        return out;
    }
    // The array of ids ends with a null and is the caller's to free. It may itself be null when
    // nothing is selected, which gives an empty result here.
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        void **ids = jdataview_getselectedrows(view);
        for (void **r = ids; r && *r; ++r) out.push_back(static_cast<Row *>(*r)->text);
        if (ids) sysmem_freeptr(ids);
        return out;
    }

    ShownPatcher shown;
    object *box = nullptr;
    jdataview *view = nullptr;
    Client *client = nullptr;
    Listener *listener = nullptr;
    jcolumn *text = nullptr, *number = nullptr;
    DataViewComponent *component = nullptr;
    std::vector<std::vector<Row>> rows;
};

TEST_F(GuiTableView, TheBoxShowsTheTableAndItsListenersHearEveryNotification)
{
    juce::Component *held = nullptr;
    object_method(shown.view(), S("getcontainedcomponent"), box, &held);
    EXPECT_EQ(held, component);
    HierarchicalTableListBox *table = component->getTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getBounds(), component->getLocalBounds());
    juce::TableHeaderComponent &header = table->getHeader();
    EXPECT_EQ(header.getHeight(), 22);
    ASSERT_EQ(header.getNumColumns(false), 2);
    EXPECT_EQ(header.getColumnName(static_cast<int>(jcolumn_getid(text))), "Text");
    EXPECT_EQ(header.getColumnWidth(static_cast<int>(jcolumn_getid(text))), 120);
    EXPECT_EQ(table->getRowHeight(), 18);

    // Discards whatever the listener has heard so far, so the next check sees only what adding the
    // rows causes.
    take_notes(listener);
    Row a{"a", 1}, b{"b", 2}, c{"c", 3};
    void *three[] = {&a, &b, &c};
    // Three rows added in one call give a single numrowschanged, not one for each row.
    jdataview_addrows(view, 3, three);
    EXPECT_EQ(take_notes(listener), std::vector<std::string>{"numrowschanged"});
    EXPECT_EQ(table->getNumRows(), 3);

    // Widths notify only when they change.
    jcolumn_setwidth(text, 120);
    // The call before asks for the width the column already has and stays silent; only the step
    // from 120 to 150 is heard.
    jcolumn_setwidth(text, 150);
    EXPECT_EQ(take_notes(listener), std::vector<std::string>{"columnwidthchanged"});
    EXPECT_EQ(header.getColumnWidth(static_cast<int>(jcolumn_getid(text))), 150);

    ConsoleCapture console;
    // A name the component doesn't know is reported on the console, yet it still reaches the
    // listeners like any other.
    jdataview_notifycomponents(view, S("nonsense"), nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{
                                   "DataViewComponent::handleNotification: unknown notification [nonsense]"});
    EXPECT_EQ(take_notes(listener), std::vector<std::string>{"nonsense"});

    // The header drops the column along with the table view. The number pointer is not used again
    // in this test.
    jdataview_deletecolumn(view, number);
    EXPECT_EQ(header.getNumColumns(false), 1);
}

TEST_F(GuiTableView, AHeaderClickSortsAndASecondReverses)
{
    // The two columns give different orders, so a sort by the wrong one would show: by text apple,
    // fig, pear; by number fig 1, pear 2, apple 3.
    fill({{"pear", 2}, {"apple", 3}, {"fig", 1}});
    // A sort asked of the table view shows in the header; the header has the view sort.
    jdataview_sortcolumn(view, S("text"), 1);
    juce::TableHeaderComponent &shownHeader = component->getTable()->getHeader();
    EXPECT_EQ(shownHeader.getSortColumnId(), jcolumn_getid(text));
    EXPECT_EQ(jdataview_getsortcolumn(view), jcolumn_getid(text));
    const std::vector<std::string> byText = {"apple", "fig", "pear"};
    // The rows are not assumed to be in order as soon as the header shows the sort, so the message
    // loop runs until they are.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return order() == byText; }));

    // Clicks through a window of its own on a second component of the same table.
    DataViewComponent alone(view);
    // This component belongs to no patcher view, so the test tells it so and sends it the update
    // by hand before using its table.
    alone.patchervis(nullptr);
    alone.handleNotification(view, S("update"), nullptr);
    juce::Component host;
    host.setBounds(0, 0, 300, 200);
    host.addAndMakeVisible(alone);
    alone.setBounds(host.getLocalBounds());
    // The clicks go in through the window's peer, which a component has only while it is on the
    // desktop.
    host.addToDesktop(0);
    host.setVisible(true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
    juce::TableHeaderComponent &header = alone.getTable()->getHeader();
    // Aims at the middle of the second column, number, 10 down in a header 22 high. The point is
    // converted to the host's coordinates because the peer belongs to the host.
    const juce::Point<float> at =
        host.getLocalPoint(&header, juce::Point<int>(header.getColumnPosition(1).getCentreX(), 10)).toFloat();
    int64_t time = juce::Time::currentTimeMillis();
    auto click = [&] {
        using Mods = juce::ModifierKeys;
        // A press released within a few milliseconds is a click, not a long press.
        for (int mods : {0, static_cast<int>(Mods::leftButtonModifier), 0}) {
            // Each click is a move, a press 1000 ms later and a release 20 ms after that. Two
            // presses are thus 1040 ms apart, too far to be taken for a double click.
            time += mods ? 1000 : 20;
            // JUCE also keeps the modifiers in global state, so that is set along with the event.
            // The last step of a click is 0, which leaves no button held down.
            Mods::currentModifiers = Mods(mods);
            host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, Mods(mods),
                                             0.0f, 0.0f, time);
        }
    };
    click();
    EXPECT_EQ(header.getSortColumnId(), jcolumn_getid(number));
    const std::vector<std::string> up = {"fig", "pear", "apple"}, down = {"apple", "pear", "fig"};
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return order() == up; }));
    // The sorted column is already number, so a second click turns the direction round: 3, 2, 1.
    click();
    EXPECT_FALSE(header.isSortedForwards());
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return order() == down; }));

    // The host doesn't own its child, so the two are parted before the window and the locals go.
    host.removeChildComponent(&alone);
    host.removeFromDesktop();
}

TEST_F(GuiTableView, StripesSectionHeadersAndTheSelectionArePaintedInTheTablesColours)
{
    // A client that leaves the row colours to the table.
    object *plain = text_client_new();
    jdataview_setclient(view, plain);
    jrgba one = {0.2, 0.4, 0.8, 1}, two = {0.3, 0.8, 0.3, 1}, select = {1, 0, 0, 1},
          header = {0.9, 0.6, 0.1, 1};
    jdataview_setrowcolor1(view, &one);
    jdataview_setrowcolor2(view, &two);
    jdataview_setselectcolor(view, &select);
    // The header is painted in one flat colour, so a single pixel can stand for it. The colour
    // itself is set through the attribute's text and must match the header value above.
    jdataview_setheadersolidcolor(view, 1);
    object_attr_setparse(view, S("headerbgcolor"), "0.9 0.6 0.1 1");
    jrgba ink = {0, 0, 0, 1};
    jdataview_setheadertextcolor(view, &ink);
    fill({{"one", 1}, {"two", 2}, {"three", 3}});
    void *fruits = jdataview_newsection(view, "Fruits", nullptr, nullptr, 1, 1);
    fill({{"apple", 1}, {"pear", 2}}, fruits);
    // The last two arguments differ between the sections: 0, 1 leaves a closed section with its
    // header showing, while 0, 0 shows neither header nor rows.
    void *closed = jdataview_newsection(view, "Closed", nullptr, nullptr, 0, 1);
    fill({{"hidden", 1}}, closed);
    void *gone = jdataview_newsection(view, "Gone", nullptr, nullptr, 0, 0);
    fill({{"nothing", 1}}, gone);
    jdataview_selectrow(view, &rows[0][1], 1);
    HierarchicalTableListBox *table = component->getTable();
    // The first section has 3 rows and no header, Fruits a header and 2 rows, Closed a header
    // alone and Gone nothing: 3 + 3 + 1 + 0 = 7.
    EXPECT_EQ(table->getNumRows(), 7);

    const juce::Image picture = editortest::snapshot(component, "tableview_stripes_sections_selection");
    auto colour = [](const jrgba &c) {
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), 1);
    };
    // Samples the middle of a row's height, to the right of the 120 wide text column. Row 3, for
    // instance, is read at y = 22 + 54 + 9 = 85.
    auto at_row = [&](int row) { return picture.getPixelAt(200, 22 + row * 18 + 9); };
    // Allows 3 steps out of 255 in each channel, since blending and conversion from floating point
    // may round differently.
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3;
    };
    // Even rows take the second colour and odd rows the first. A selected row shows the selection
    // colour mixed half and half with white, so pure red comes out near (255, 128, 128). Row 4 is
    // row 0 of Fruits and row 5 its row 1.
    struct Case {
        int row;
        juce::Colour expected;
    } cases[] = {
        {0, colour(two)}, {1, colour(select).interpolatedWith(juce::Colours::white, 0.5f)},
        {2, colour(two)}, {3, colour(header)},  // the open section's header
        {4, colour(two)},                       // rows count from 0 again in their section
        {5, colour(one)}, {6, colour(header)},  // a closed section shows its header only
        {7, colour(one)},                       // below the last of 7 rows the stripes go on
        {8, colour(two)},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(near(at_row(c.row), c.expected))
            << "row " << c.row << ": " << at_row(c.row).toDisplayString(false) << " for "
            << c.expected.toDisplayString(false);

    // The header row is one component as wide as the table, in the first column only.
    juce::Component *headerCell = table->getCellComponent(static_cast<int>(jcolumn_getid(text)), 3);
    ASSERT_NE(dynamic_cast<HTLBSectionHeaderComponent *>(headerCell), nullptr);
    EXPECT_EQ(headerCell->getWidth(), table->getWidth());
    EXPECT_EQ(dynamic_cast<HTLBSectionHeaderComponent *>(
                  table->getCellComponent(static_cast<int>(jcolumn_getid(number)), 3)),
              nullptr);
    // The fixture's client goes back before the temporary one is freed, so the table view doesn't
    // keep a pointer to a freed client.
    jdataview_setclient(view, &client->ob);
    object_free(plain);
}

TEST_F(GuiTableView, SelectionLivesInTheFirstViewAndSurvivesClosingASection)
{
    void *fruits = jdataview_newsection(view, "Fruits", nullptr, nullptr, 1, 1);
    fill({{"apple", 1}, {"pear", 2}, {"fig", 3}}, fruits);
    void *greens = jdataview_newsection(view, "Greens", nullptr, nullptr, 1, 1);
    fill({{"kale", 1}, {"leek", 2}, {"okra", 3}}, greens);
    jdataview_setcanselectmultiple(view, 1);
    jdataview_selectrow(view, &rows[1][0], 1);
    // The last argument says whether the earlier selection is dropped: 1 started afresh with kale,
    // 0 adds okra to it. This needs multiple selection switched on first.
    jdataview_selectrow(view, &rows[1][2], 0);
    EXPECT_EQ(selected(), (std::vector<std::string>{"kale", "okra"}));
    EXPECT_EQ(jdataview_selectedrowcount(view), 2);
    // The rows below a section that closes move up and stay selected.
    jdataview_section_setopen(view, fruits, 0);
    // Fruits shrinks to its header, and Greens keeps a header and 3 rows. Kale moves from table
    // row 5 to row 2, so a selection held by table row number has to be shifted with it.
    EXPECT_EQ(component->getTable()->getNumRows(), 1 + 4);
    EXPECT_EQ(selected(), (std::vector<std::string>{"kale", "okra"}));
    jdataview_section_setopen(view, fruits, 1);
    EXPECT_EQ(selected(), (std::vector<std::string>{"kale", "okra"}));
    long count = 0;
    // The array has one entry more than the count, a closing null, and the caller frees it.
    void **all = jdataview_section_getallrows(view, fruits, &count);
    EXPECT_EQ(count, 3);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[3], nullptr);
    sysmem_freeptr(all);
    // A null row with the earlier selection dropped clears everything.
    jdataview_selectrow(view, nullptr, 1);
    EXPECT_EQ(selected(), std::vector<std::string>{});

    // A second view: queries still answer from the first until it closes.
    atom av[2];
    atom_setobj(av, shown.patcher());
    atom_setsym(av + 1, S(""));
    object *second = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(second, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(second, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // Each patcher view makes its own component for the same box, so the one table view now has
    // two components, each with its own selection.
    BoxComponent *bc = canvas->boxComponentFromBox(box);
    auto *other = bc ? dynamic_cast<DataViewComponent *>(bc->getContainedComponent()) : nullptr;
    ASSERT_NE(other, nullptr);
    // Selects pear in the second component's own table, not through the table view, whose queries
    // go to the first.
    other->getTable()->selectRowInSection(fruits, 1, false, true);
    EXPECT_EQ(selected(), std::vector<std::string>{}) << "the second view's selection is its own";
    take_notes(listener);
    jdataview_redrawcell(view, nullptr, nullptr);
    // The redraw is only queued, so the queue has to run before the listener hears anything.
    sched_dequeue();
    EXPECT_EQ(count_of(take_notes(listener), "cellschanged"), 2) << "both views hear it";
    // With the first view gone the second takes its place, and the pear selected in it earlier
    // becomes the answer.
    shown.closeView();
    EXPECT_EQ(selected(), std::vector<std::string>{"pear"});
    object_free(second);
    // With no view left there is nothing to ask, and the result is null, not an empty array.
    EXPECT_EQ(jdataview_getselectedrows(view), nullptr);
}

TEST_F(GuiTableView, RowRedrawsFromAWorkerReachTheViewOnTheMainThread)
{
    fill({{"a", 1}, {"b", 2}});
    take_notes(listener);
    std::thread worker([this] { jdataview_redrawrow(view, &rows[0][1]); });
    // Joining first makes sure the worker's call has finished, so the zero below means the redraw
    // was put off, not that it had yet to be asked for.
    worker.join();
    EXPECT_EQ(count_of(take_notes(listener), "rowchanged"), 0);
    // Runs the queue on the main thread, where the waiting redraw turns into exactly one
    // notification.
    sched_dequeue();
    EXPECT_EQ(take_notes(listener), std::vector<std::string>{"rowchanged"});
    // Several full refreshes before the queue runs make one.
    jdataview_redrawcell(view, S(""), &rows[0][0]);
    jdataview_redrawcolumn(view, nullptr);
    sched_dequeue();
    EXPECT_EQ(take_notes(listener), std::vector<std::string>{"cellschanged"});
}

TEST_F(GuiTableView, TheMouseEntersCellsOfRowsButNotOfSectionHeaders)
{
    void *fruits = jdataview_newsection(view, "Fruits", nullptr, nullptr, 1, 1);
    fill({{"apple", 1}}, fruits);
    HierarchicalTableListBox *table = component->getTable();
    // Brings the table up to date with the new rows before their components are asked for by
    // number. Row 0 is the header of Fruits and row 1 is apple.
    table->updateContent();
    juce::Component *row = table->getComponentForRowNumber(1);
    ASSERT_NE(row, nullptr);
    const int second = table->getHeader().getColumnPosition(1).getCentreX();
    row->mouseEnter(event_at(row, 5, 5));
    EXPECT_EQ(component->getHoverColumn(), jcolumn_getid(text));
    // The hover row counts within its section, so apple is 0 although it is row 1 of the table.
    EXPECT_EQ(component->getHoverRow(), 0);
    row->mouseMove(event_at(row, second, 5));
    EXPECT_EQ(component->getHoverColumn(), jcolumn_getid(number));
    row->mouseExit(event_at(row, second, 5));
    EXPECT_EQ(component->getHoverColumn(), -1);

    juce::Component *headerRow = table->getComponentForRowNumber(0);
    ASSERT_NE(headerRow, nullptr);
    headerRow->mouseEnter(event_at(headerRow, 5, 5));
    // A section header is a table row but has no cells, so -1, meaning none, is reported.
    EXPECT_EQ(component->getHoverRow(), -1);
}

TEST_F(GuiTableView, TooltipsAndSelfSizingWidthsComeFromTheCells)
{
    fill({{"apple", 1}});
    HierarchicalTableListBox *table = component->getTable();
    // Table row 0 is apple itself here, because the first section shows no header row. The text
    // comes from the client.
    EXPECT_EQ(table->getCellTooltip(0, static_cast<int>(jcolumn_getid(text))), "tip apple");
    void *section = jdataview_getnthsection(view, 0);
    // A width of 0 marks a column without a width of its own, which then counts as 100. The text
    // column keeps its 120.
    jcolumn_setwidth(number, 0);
    EXPECT_EQ(component->getColumnAutoSizeWidthForSection(section, static_cast<int>(jcolumn_getid(number))),
              100);
    EXPECT_EQ(component->getColumnAutoSizeWidthForSection(section, static_cast<int>(jcolumn_getid(text))),
              120);
    EXPECT_EQ(table->getColumnAutoSizeWidth(static_cast<int>(jcolumn_getid(text))), 120);
}

TEST_F(GuiTableView, SavedWidthsFollowTheHeaderAndHiddenColumnsSaveZero)
{
    jcolumn_setvisible(number, 0);
    juce::TableHeaderComponent &header = component->getTable()->getHeader();
    EXPECT_FALSE(header.isColumnVisible(static_cast<int>(jcolumn_getid(number))));
    // Starts null because the call makes the dictionary and hands it over; the test frees it
    // below.
    dictionary *d = nullptr;
    jdataview_savecolumnwidths(view, &d);
    ASSERT_NE(d, nullptr);
    // A start value that is no possible width, so a lookup that wrote nothing would not pass for a
    // saved one.
    atom_long w = -1;
    EXPECT_EQ(dictionary_getlong(d, S("text"), &w), 0);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(dictionary_getlong(d, S("number"), &w), 0);
    EXPECT_EQ(w, 0);
    object_free(d);
    // Moving a column in the header also changes the order the table view reports, even for a
    // column that is hidden.
    header.moveColumn(static_cast<int>(jcolumn_getid(number)), 0);
    EXPECT_EQ(jdataview_getnthcolumn(view, 0), number);
    object_method(view, S("showhidden"));
    EXPECT_TRUE(header.isColumnVisible(static_cast<int>(jcolumn_getid(number))));
    EXPECT_EQ(jcolumn_getvisible(number), 1);
}

TEST_F(GuiTableView, ATableFreedDuringAChangeWarnsItsViewsWhichThenShowNothing)
{
    fill({{"a", 1}, {"b", 2}});
    jcolumn_setvaluemsg(number, S("setvalue"), S("beginchange"), S("endchange"));
    // The change is begun and not ended, so the table view is freed in the middle of it.
    jdataview_begincellchange(view, S("number"), &rows[0][0]);
    // The component stays with the box while the table view goes.
    listener_free(listener, view);
    listener = nullptr;
    // Taking the view off the box leaves the box without one, which sends TearDown down its short
    // path. That path doesn't detach the client, so it is done here.
    jdataview *going = box_takeview(box);
    jdataview_setclient(going, nullptr);
    object_free(going);
    EXPECT_TRUE(component->wantsFree());
    const juce::Image picture = editortest::snapshot(component, "tableview_after_free");
    // The point lies at row (100 - 22) / 18 = 4, below the two rows there were. Stripes normally
    // go on past the last row, so plain white shows that they have stopped too.
    EXPECT_EQ(picture.getPixelAt(150, 100), juce::Colour(juce::Colours::white)) << "no rows, no stripes";
}

TEST_F(GuiTableView, TheCanvasZoomScalesSelfSizingColumnsAndCellsTheClientPaints)
{
    PatcherComponent *c = canvas();
    ASSERT_NE(c, nullptr);
    // The pointers are compared: the component uses the canvas's own controller, so a later zoom
    // reaches it without being passed on.
    EXPECT_EQ(component->getZoomController(), &c->getZoomController());
    text->autosize = 1;
    jcolumn_setwidth(number, 0);
    jcolumn_setcustompaint(number, S("paintcell"));
    fill({{"", 1}});
    void *section = jdataview_getnthsection(view, 0);
    const int textId = static_cast<int>(jcolumn_getid(text)), numberId = static_cast<int>(jcolumn_getid(number));

    // The client paints a 10 by 10 square at the cell's corner, in canvas units.
    auto painted = [&](DataViewComponent &dv) {
        // Starts from a clear image, so red at a point can only come from the client's painting.
        juce::Image cell(juce::Image::ARGB, 40, 30, true);
        juce::Graphics g(cell);
        dv.paintSectionCell(g, section, 0, numberId, 40, 30, false);
        std::vector<bool> red;
        // The points tell the zooms apart: the square covers 0 to 9 at 100%, reaching 3 and 7; 0
        // to 19 at 200%, reaching all three; and 0 to 4 at 50%, reaching only 3.
        for (int at : {3, 7, 15}) red.push_back(cell.getPixelAt(at, at).getRed() > 200);
        return red;
    };
    // The widths are those at 100% times the zoom: 40 and 100 become 80 and 200 at 2.0, and 20 and
    // 50 at 0.5.
    struct Case {
        double zoom;
        int textWidth, numberWidth;  // an empty column is 8 + 32 wide; a width of 0 counts 100
        std::vector<bool> red;       // at (3, 3), (7, 7) and (15, 15)
    } const cases[] = {
        {1.0, 40, 100, {true, true, false}},
        {2.0, 80, 200, {true, true, true}},
        {0.5, 20, 50, {true, false, false}},
    };
    for (const Case &k : cases) {
        patcherview_set_zoomfactor(shown.view(), k.zoom);
        ASSERT_NE(component->getZoomController(), nullptr);
        EXPECT_DOUBLE_EQ(component->getZoomController()->getZoomFactor(), k.zoom);
        EXPECT_EQ(component->getColumnAutoSizeWidthForSection(section, textId), k.textWidth) << k.zoom;
        EXPECT_EQ(component->getColumnAutoSizeWidthForSection(section, numberId), k.numberWidth) << k.zoom;
        EXPECT_EQ(painted(*component), k.red) << k.zoom;
    }
    // Drops the paint calls made in the loop, so that exactly one is left to compare.
    take_calls(client);
    painted(*component);
    // The zoom is still 0.5 from the last case, yet the client is told the 40 by 30 that was
    // passed in: only the drawing is scaled, not the size it hears.
    EXPECT_EQ(take_calls(client), std::vector<std::string>{"paintcell number 40x30"});

    // A component shown by no patcher view has no zoom: its widths and painting are as at 100%.
    DataViewComponent alone(view);
    alone.patchervis(nullptr);
    alone.handleNotification(view, S("update"), nullptr);
    // The controller is null here, so sizing and painting have to do without one.
    EXPECT_EQ(alone.getZoomController(), nullptr);
    EXPECT_EQ(alone.getColumnAutoSizeWidthForSection(section, textId), 40);
    EXPECT_EQ(alone.getColumnAutoSizeWidthForSection(section, numberId), 100);
    take_calls(client);
    painted(alone);
    EXPECT_EQ(take_calls(client), std::vector<std::string>{"paintcell number 40x30"});
}

TEST_F(GuiTableView, TheClientHearsWhenTheTableGainsAndLosesTheKeyboardFocus)
{
    PatcherComponent *c = canvas();
    ASSERT_NE(c, nullptr);
    juce::Component host;
    host.setBounds(0, 0, 400, 300);
    // The canvas is put into a window of the test's own, because the keyboard focus needs a window
    // that is showing and focused.
    host.addAndMakeVisible(c);
    c->setBounds(host.getLocalBounds());
    host.addToDesktop(0);
    host.setVisible(true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
    // No window manager hands a new window the focus: the window takes it itself.
    ASSERT_TRUE(ruvtest::run_loop_until(
        [&] { return plainx_take_focus(*host.getPeer()) && host.getPeer()->isFocused(); }));
    // The focus starts on the canvas, outside the table, so that the next move is a real gain.
    // Calls made on the way are then discarded.
    c->grabKeyboardFocus();
    ASSERT_TRUE(c->hasKeyboardFocus(true));
    focusCalls();

    HierarchicalTableListBox *table = component->getTable();
    table->grabKeyboardFocus();
    // True also counts children, so the component has the focus while its inner table holds it.
    EXPECT_TRUE(component->hasKeyboardFocus(true));
    EXPECT_EQ(focusCalls(), std::vector<std::string>{"focusgained view"});
    // Between parts of the table the focus moves without a word to the client.
    table->getHeader().setWantsKeyboardFocus(true);
    table->getHeader().grabKeyboardFocus();
    // False asks about the header alone, which proves the focus really left the table's body
    // before it is moved back.
    ASSERT_TRUE(table->getHeader().hasKeyboardFocus(false));
    table->grabKeyboardFocus();
    EXPECT_EQ(focusCalls(), std::vector<std::string>{});
    c->grabKeyboardFocus();
    EXPECT_FALSE(component->hasKeyboardFocus(true));
    EXPECT_EQ(focusCalls(), std::vector<std::string>{"focuslost view"});

    // The canvas was only lent to the host, which doesn't own it, so it is taken out before the
    // host is destroyed.
    host.removeChildComponent(c);
    host.removeFromDesktop();
}

}  // namespace
