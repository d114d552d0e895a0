// A table view shown by a box, driven with the toolkit's mouse and key events: clicks
// and what they select and report (Ctrl as command, shift, double-clicks, clicks below
// the rows), the keys of a table with type-ahead on a clock the test holds, the
// information button and its clue, row drags, "editcell" for a row off screen, and the
// check box and slider cells with their begin-change, value and end-change reports,
// their disabled start and their reuse as rows scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/tableview/dataviewcells.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "graphics/jgraphics/plain_x11.h"
#include "gui_display.h"
#include "x_input.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/message_bar.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tableview_support.h"

namespace {

using editortest::ShownPatcher;

symbol *S(const char *s)
{
    return gensym(s);
}

// One cast for handlers of different shapes. Nothing checks afterwards that a handler's parameters
// fit the message it answers, so the two must be kept in step by hand.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A row: its text, its value, and the kind and options of its "cells" cell.
struct Row {
    std::string text;
    // The client ignores the column when asked for a value, so this one number answers for the
    // whole row.
    double value = 0;
    // Rows written as {"a", 0} get a check box from this default; rows written as {"a", 0, 0} set
    // the kind to 0 and have no cell component.
    long kind = JCOLUMN_COMPONENT_CHECKBOX, options = 0;
    std::string clue = {};
};

// The client: answers from the rows and writes down what it is told.
struct Client {
    object ob;
    // A pointer, because object_alloc runs no constructors: client_new creates the vector and
    // c_free deletes it.
    std::vector<std::string> *calls;
};

ruvclass *g_client = nullptr;

// A row id is the address of a Row in the fixture's vector, so that vector must not reallocate
// while the view holds rows.
Row &row_of(void *rowid)
{
    return *static_cast<Row *>(rowid);
}

void note(Client *x, const std::string &s)
{
    x->calls->push_back(s);
}

// Builds the common log form, for example "selected text b"; a missing column or row is written as
// "null" instead of being read.
std::string cell(const char *what, symbol *col, void *rowid)
{
    return std::string(what) + " " + (col ? col->name : "null") + " " + (rowid ? row_of(rowid).text : "null");
}

// snprintf cuts a long text to maxlen, terminator included.
void c_text(Client *, symbol *, void *rowid, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "%s", row_of(rowid).text.c_str());
}

void c_value(Client *, symbol *, void *rowid, long *argc, atom *argv)
{
    atom_setfloat(argv, row_of(rowid).value);
    *argc = 1;
}

// The value is stored as well as logged, so the next "getcellvalue" returns it and the cell keeps
// showing the change. %g writes 1.0 as "1", the form the expected lines use. A call without atoms
// logs -1 and leaves the row unchanged.
void c_setvalue(Client *x, symbol *col, void *rowid, long argc, atom *argv)
{
    char v[32];
    std::snprintf(v, sizeof v, " %g", argc ? atom_getfloat(argv) : -1.0);
    if (argc) row_of(rowid).value = atom_getfloat(argv);
    note(x, cell("setvalue", col, rowid) + v);
}

void c_begin(Client *x, symbol *col, void *rowid)
{
    note(x, cell("beginchange", col, rowid));
}

void c_end(Client *x, symbol *col, void *rowid)
{
    note(x, cell("endchange", col, rowid));
}

// A kind of 0 leaves the cell without a component. The last argument is not written.
void c_rowcomp(Client *, symbol *, void *rowid, long *kind, long *options, symbol **)
{
    *kind = row_of(rowid).kind;
    *options = row_of(rowid).options;
}

void c_selected(Client *x, symbol *col, void *rowid)
{
    note(x, cell("selected", col, rowid));
}

void c_doubleclick(Client *x, symbol *col, void *rowid)
{
    note(x, cell("doubleclick", col, rowid));
}

void c_cellclick(Client *x, symbol *col, void *rowid, double, double)
{
    note(x, cell("cellclick", col, rowid));
}

void c_unselected(Client *x)
{
    note(x, "unselected");
}

void c_selectedrow(Client *x, void *rowid)
{
    note(x, "selectedrow " + row_of(rowid).text);
}

void c_clue(Client *, symbol *, void *rowid, char **first, char **second, char *, char *)
{
    const std::string &clue = row_of(rowid).clue;
    // For a row without a clue the out pointers are left as the caller set them, which is how the
    // test gets an information button without a bubble.
    if (clue.empty()) return;
    // Each string gets a sysmem block of its own, one byte longer than the text for the
    // terminator, so the two never share memory.
    for (char **out : {first, second}) {
        *out = static_cast<char *>(sysmem_newptr(static_cast<long>(clue.size() + 1)));
        std::snprintf(*out, clue.size() + 1, "%s", clue.c_str());
    }
}

// Every row answers with the client itself; the drag test relies on this when it looks for the
// client as the dragged object.
void *c_rowobject(Client *x, void *)
{
    return x;
}

void c_free(Client *x)
{
    delete x->calls;
}

Client *client_new()
{
    // Registered on first use and kept for the process, so later tests only allocate a new client.
    if (!g_client) {
        g_client = class_new("tvcellclient", nullptr, M(c_free), sizeof(Client), nullptr, 0);
        const std::pair<const char *, method> methods[] = {
            {"getcelltext", M(c_text)},        {"getcellvalue", M(c_value)},
            {"setvalue", M(c_setvalue)},       {"beginchange", M(c_begin)},
            {"endchange", M(c_end)},           {"rowcomp", M(c_rowcomp)},
            {"selected", M(c_selected)},       {"doubleclick", M(c_doubleclick)},
            {"cellclick", M(c_cellclick)},     {"unselected", M(c_unselected)},
            {"selectedrow", M(c_selectedrow)}, {"clue", M(c_clue)},
            {"getrowobject", M(c_rowobject)},
        };
        for (const auto &[name, fn] : methods) class_addmethod(g_client, fn, name, atomtype_cant, 0);
        class_register(S("nobox"), g_client);
    }
    auto *x = static_cast<Client *>(object_alloc(g_client));
    x->calls = new std::vector<std::string>;
    return x;
}

// The clock the type-ahead reads.
uint32_t g_now = 5000;
// The component takes a plain function as its clock, so the time has to live in a global. It moves
// only when a test adds to it.
uint32_t test_clock()
{
    return g_now;
}

// Read through test_active in place of the real window state. SetUp puts it back to true because a
// test may leave it false.
bool g_windowActive = true;
bool test_active(juce::Component &)
{
    return g_windowActive;
}

// The fixture shows a real patcher canvas in its own desktop window and sends events through that
// window's peer, so hit testing and hovering run as in use. What the table tells its client is
// read with calls(), and what is selected with selected().
class GuiTableCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        tableviewtest::register_box();
        box = shown.box("@ruvclass tvtestbox @patching_rect 10. 10. 300. 200.");
        ASSERT_NE(box, nullptr);
        view = tableviewtest::box_view(box);
        client = client_new();
        jdataview_setclient(view, &client->ob);
        text = jdataview_addcolumn(view, S("text"), nullptr);
        jcolumn_setwidth(text, 120);
        cells = jdataview_addcolumn(view, S("cells"), nullptr);
        jcolumn_setwidth(cells, 120);
        // The "cells" column asks the client row by row which component to show, while the "text"
        // column stays plain. The value messages on the next line name the three reports a change
        // can send.
        jcolumn_setrowcomponentmsg(cells, S("rowcomp"));
        jcolumn_setvaluemsg(cells, S("setvalue"), S("beginchange"), S("endchange"));
        BoxComponent *bc = shown.component(box);
        ASSERT_NE(bc, nullptr);
        component = dynamic_cast<DataViewComponent *>(bc->getContainedComponent());
        ASSERT_NE(component, nullptr);
        component->setSize(300, 200);
        // The view writes its canvas through this pointer, so the null check after it tests
        // whether there was an answer.
        object_method(shown.view(), S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        // The pointer is moved through the window alone: the real one, wherever a test
        // before this one left it, is put where the window is not, so that the server's
        // crossing events as the window shows do not move it over the cells.
        // The crossing events of that move (leaving a window of an earlier test that lay
        // under the pointer, say) are handled here, before the cells are hovered: handled
        // later, they would end the hover of the toolkit's one mouse.
        ruvtest::XInput input;
        if (const juce::Displays::Display *screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            input.ok() && screen) {
            // Right and bottom lie one past the screen, so the last pixel is one less: a screen of
            // 1280 by 1024 gives (1279, 1023).
            const juce::Point<int> corner(screen->totalArea.getRight() - 1, screen->totalArea.getBottom() - 1);
            input.move(corner.x, corner.y);
            ruvtest::run_loop_until([&] { return juce::Desktop::getMousePosition() == corner; });
            ruvtest::run_loop(50);
        }
        // The window is taller than the box, which ends at y = 210. A point such as (5, 290) is
        // therefore inside the window but outside the table, which the hover tests use to leave
        // it.
        host.setBounds(0, 0, 400, 300);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        // This creates the peer that press and moveTo send their events through.
        host.addToDesktop(0);
        host.setVisible(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
        // No window manager hands a new window the focus: the window takes it itself.
        // (Some tests before these leave the server's focus where this cannot take it;
        // only the test of the focus itself needs it.)
        focused = ruvtest::run_loop_until(
            [&] { return plainx_take_focus(*host.getPeer()) && host.getPeer()->isFocused(); }, 500);
        // The clock and the active-window test are static hooks shared by all table components, so
        // TearDown has to take them out again.
        DataViewComponent::setClock(&test_clock);
        DataViewComponent::setActiveWindowTest(&test_active);
        g_windowActive = true;
    }
    void TearDown() override
    {
        DataViewComponent::setClock(nullptr);
        DataViewComponent::setActiveWindowTest(nullptr);
        // press writes JUCE's global modifiers; a Ctrl or Shift left there would leak into the
        // next test.
        juce::ModifierKeys::currentModifiers = {};
        // The canvas belongs to the shown patcher and is only lent to host, so it is taken out
        // rather than deleted.
        host.removeChildComponent(canvas);
        host.removeFromDesktop();
        // The view is detached before the client is freed, so that it keeps no pointer to a dead
        // client.
        jdataview_setclient(view, nullptr);
        object_free(client);
    }
    HierarchicalTableListBox &table() { return *component->getTable(); }
    void fill(std::vector<Row> given)
    {
        // The rows must be in their final place before their addresses become row ids. A test
        // therefore fills once and afterwards changes rows only in place.
        rows = std::move(given);
        for (Row &r : rows) jdataview_addrow(view, &r);
        table().updateContent();
    }
    void *section() { return jdataview_getnthsection(view, 0); }
    juce::Point<float> centreOf(jcolumn *c, int row)
    {
        // The cell's position is relative to the table; events are sent in host coordinates, so
        // the centre is converted.
        const juce::Rectangle<int> r = table().getCellPosition(static_cast<int>(jcolumn_getid(c)), row, true);
        return host.getLocalPoint(&table(), r.getCentre()).toFloat();
    }
    // Button presses and releases through the window, a moment apart; clicks closer than
    // the double-click time count on.
    void press(juce::Point<float> at, juce::ModifierKeys keys, bool down, int gap = 500)
    {
        using Mods = juce::ModifierKeys;
        // The event clock is advanced by hand, which makes click timing independent of how fast
        // the test runs. A release comes 20 ms after the previous event, a press after the given
        // gap.
        time += down ? gap : 20;
        const Mods mods = down ? keys.withFlags(Mods::leftButtonModifier) : keys;
        // Set globally as well as in the event, for code that asks for the current modifiers
        // instead of the event's own.
        Mods::currentModifiers = mods;
        host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods, 0.0f, 0.0f,
                                         time);
    }
    void click(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        // A release at the new place first acts as a move, so the component under the pointer is
        // already hovered when the press arrives.
        press(at, keys, false);
        press(at, keys, true);
        press(at, keys, false);
    }
    void moveTo(juce::Point<float> at)
    {
        time += 20;
        host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f,
                                         time);
    }
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        out.swap(*client->calls);
        return out;
    }
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        // The array ends with a null id and belongs to the caller; it may also be null when
        // nothing is selected.
        void **ids = jdataview_getselectedrows(view);
        for (void **r = ids; r && *r; ++r) out.push_back(row_of(*r).text);
        if (ids) sysmem_freeptr(ids);
        return out;
    }
    // Gives null both when the row has no component in the "cells" column and when the component
    // is of another type.
    template <typename T>
    T *cellOf(int row)
    {
        return dynamic_cast<T *>(table().getCellComponent(static_cast<int>(jcolumn_getid(cells)), row));
    }

    ShownPatcher shown;
    juce::Component host;
    PatcherComponent *canvas = nullptr;
    object *box = nullptr;
    jdataview *view = nullptr;
    Client *client = nullptr;
    jcolumn *text = nullptr, *cells = nullptr;
    DataViewComponent *component = nullptr;
    std::vector<Row> rows;
    juce::int64 time = juce::Time::currentTimeMillis();
    // Set by SetUp when the window really got the keyboard focus; checks that depend on the focus
    // are skipped without it.
    bool focused = false;
};

TEST_F(GuiTableCells, ClicksSelectAndReportCtrlFlipsAndAClickBelowTheRowsDeselects)
{
    fill({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}});
    // The column sends cell clicks only under the name set here.
    jcolumn_setcellclickmsg(text, S("cellclick"));
    click(centreOf(text, 1));
    EXPECT_EQ(calls(), (std::vector<std::string>{"selectedrow b", "selected text b", "cellclick text b"}));
    if (focused) {
        EXPECT_TRUE(table().hasKeyboardFocus(false)) << "a click gives the list the keys";
    }
    // A second click soon after is a double-click.
    press(centreOf(text, 1), {}, true, 100);
    press(centreOf(text, 1), {}, false);
    // "selectedrow" is missing this time because row b was selected already. The press came 120 ms
    // after the previous one: 20 ms to its release and the gap of 100.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"selected text b", "cellclick text b", "doubleclick text b"}));

    jdataview_setcanselectmultiple(view, 1);
    // Keeps the next click from counting on from the double-click.
    time += 1000;
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier), ctrl(juce::ModifierKeys::ctrlModifier);
    click(centreOf(text, 0), ctrl);
    EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b"})) << "Ctrl is the command key";
    calls();
    click(centreOf(text, 0), ctrl);
    EXPECT_EQ(selected(), std::vector<std::string>{"b"});
    EXPECT_EQ(calls(), (std::vector<std::string>{"selectedrow b"}))
        << "a click that leaves its row unselected reports no selection and no cell click";

    // Ten pixels above the table's lower edge, well under the three rows.
    click(host.getLocalPoint(&table(), juce::Point<int>(60, table().getHeight() - 10)).toFloat());
    EXPECT_EQ(selected(), std::vector<std::string>{});
    EXPECT_EQ(calls(), std::vector<std::string>{"unselected"});
}

TEST_F(GuiTableCells, TypeAheadCollectsWhatIsTypedWithinASecond)
{
    fill({{"ant", 0, 0}, {"bee", 0, 0}, {"bug", 0, 0}, {"cat", 0, 0}});
    jdataview_setsearchcolumn(view, text);
    // The key goes straight to the table, so this test does not need the keyboard focus; the
    // result tells whether the table took it.
    auto key = [&](juce::juce_wchar c) {
        return table().keyPressed(juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
    };
    struct Case {
        const char *keys;
        uint32_t gap;  // milliseconds between the keys
        const char *selects;
    } const cases[] = {
        {"bu", 100, "bug"},   // "bu"
        {"bu", 1001, "cat"},  // "b", then "u" alone: after every row
        {"ab", 999, "ant"},   // "ab"
        {"ab", 1500, "bee"},  // "a", then "b"
    };
    // The search picks the first row that does not sort before what was typed. With 999 ms between
    // the keys "ab" is still one word and lands on "ant"; with 1500 ms the "b" starts over and
    // finds "bee". At 1001 ms "u" stands alone, sorts after every row, and the last one is taken.
    for (const Case &k : cases) {
        // A jump well past the one-second limit, so that no case adds to the letters of the one
        // before.
        g_now += 5000;
        for (const char *c = k.keys; *c; ++c) {
            EXPECT_FALSE(key(*c)) << "navigating leaves the key to others";
            g_now += k.gap;
        }
        EXPECT_EQ(selected(), std::vector<std::string>{k.selects}) << k.keys << " " << k.gap;
    }
    EXPECT_TRUE(key(' ')) << "space over a selection is taken";
    EXPECT_TRUE(table().keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    jdataview_selectnone(view);
    EXPECT_FALSE(key(' ')) << "space with nothing selected is not";
    EXPECT_TRUE(table().keyPressed(juce::KeyPress(juce::KeyPress::tabKey))) << "tab always is";
    g_now += 5000;
    EXPECT_FALSE(table().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(selected(), std::vector<std::string>{}) << "Return with nothing selected does not navigate";
}

TEST_F(GuiTableCells, ReturnTogglesTheCheckBoxOfTheSelectedRowAndDeleteNeedsTheKeyEnabled)
{
    // The first row has kind 0 and so no component; the second has the check box that Return
    // should toggle.
    fill({{"plain", 0, 0}, {"box", 0, JCOLUMN_COMPONENT_CHECKBOX}});
    jdataview_selectrow(view, &rows[0], 1);
    calls();
    table().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The toggle arrives through the event loop, so the loop has to run before "nothing was sent"
    // means anything.
    ruvtest::run_loop(50);
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "a row without cell components";
    jdataview_selectrow(view, &rows[1], 1);
    calls();
    table().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return rows[1].value == 1; }));
    // The wait above ends as soon as the value is stored; the end-change and selection reports
    // need this extra time.
    ruvtest::run_loop(50);
    // No "selectedrow" line, since the row was selected before the key was pressed.
    EXPECT_EQ(calls(), (std::vector<std::string>{"beginchange cells box", "setvalue cells box 1",
                                                 "endchange cells box", "selected cells box"}));

    table().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(jdataview_getnumrows(view), 2);
    // The same key did nothing a moment ago. The flag is set directly on the view, and the
    // selected row then goes from the view, though the test's own vector keeps both.
    view->enabledeletekey = 1;
    table().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(jdataview_getnumrows(view), 1);
}

TEST_F(GuiTableCells, TheCheckBoxSendsAChangeThenSelectsItsRowButShowsTheClientsValueSilently)
{
    fill({{"off", 0}, {"on", 1}});
    auto *box0 = cellOf<CheckBoxCustomComponent>(0);
    auto *box1 = cellOf<CheckBoxCustomComponent>(1);
    ASSERT_NE(box0, nullptr);
    ASSERT_NE(box1, nullptr);
    EXPECT_FALSE(box0->getCheckBox()->getToggleState());
    EXPECT_TRUE(box1->getCheckBox()->getToggleState());
    // The box leaves a 2-pixel edge of the cell free on each side, an edge the hover test below
    // steps onto.
    EXPECT_EQ(box0->getCheckBox()->getBounds(), box0->getLocalBounds().reduced(2));
    calls();
    click(centreOf(cells, 0));
    // The whole change is reported before the selection, so the client already holds the new value
    // when it hears that the row was selected.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"beginchange cells off", "setvalue cells off 1",
                                        "endchange cells off", "selectedrow off", "selected cells off"}));
    EXPECT_EQ(selected(), std::vector<std::string>{"off"});
    // The client changes a value itself: the box shows it and sends nothing back, also
    // when the pointer passes over it and a value other than 1 stands for on.
    rows[1].value = 0;
    jdataview_redrawcell(view, S("cells"), &rows[1]);
    // The redraw is queued; running the queue here makes the box read the new value before it is
    // checked.
    sched_dequeue();
    EXPECT_FALSE(cellOf<CheckBoxCustomComponent>(1)->getCheckBox()->getToggleState());
    rows[0].value = 7;
    jdataview_redrawcell(view, S("cells"), &rows[0]);
    sched_dequeue();
    EXPECT_TRUE(cellOf<CheckBoxCustomComponent>(0)->getCheckBox()->getToggleState());
    // Entering and leaving the cell must not write the box's own 0 or 1 over the client's 7.
    moveTo(centreOf(cells, 0));
    moveTo(centreOf(text, 0));
    EXPECT_EQ(calls(), std::vector<std::string>{});

    // The cross of a ticked box crosses its middle.
    const juce::Image picture = editortest::snapshot(component, "tableview_checkbox_cells");
    auto middle = [&](int row) {
        CheckBoxToggleButton *b = cellOf<CheckBoxCustomComponent>(row)->getCheckBox();
        // The tick box starts 4 pixels from the left and its side is 3 less than the font height.
        // With a font 15 high the side is 12 and the middle is at x = 10.
        const float side = b->font.getHeight() - 3.0f;
        const juce::Point<int> p(4 + static_cast<int>(side / 2), b->getHeight() / 2);
        return picture.getPixelAt(component->getLocalPoint(b, p).x, component->getLocalPoint(b, p).y);
    };
    // Row 1 is unticked by now and row 0 ticked, so the cross has to make the middle of row 0
    // clearly darker.
    EXPECT_GT(middle(1).getBrightness() - middle(0).getBrightness(), 0.3f)
        << middle(0).toDisplayString(false) << " " << middle(1).toDisplayString(false);

    // With multiple selection a shift-click on a row's box adds the row.
    jdataview_setcanselectmultiple(view, 1);
    time += 1000;
    click(centreOf(cells, 1), juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(selected(), (std::vector<std::string>{"off", "on"}));
}

TEST_F(GuiTableCells, ThePointerOverACellsOwnControlIsInTheCell)
{
    // The first row gets a check box by default; the second has kind 0 and is a plain cell.
    fill({{"a", 0}, {"b", 0, 0}});
    auto *cell = cellOf<CheckBoxCustomComponent>(0);
    ASSERT_NE(cell, nullptr);
    const int id = static_cast<int>(jcolumn_getid(cells));
    moveTo(centreOf(text, 0));
    EXPECT_EQ(component->getHoverColumn(), jcolumn_getid(text));
    // From the row onto the check box that fills the cell: the cell is entered once.
    moveTo(centreOf(cells, 0));
    ASSERT_EQ(juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(),
              cell->getCheckBox());
    EXPECT_EQ(component->getHoverColumn(), id);
    EXPECT_EQ(component->getHoverRow(), 0);
    // Onto the cell's 2-pixel edge and back onto the box: still in the cell.
    const juce::Point<float> edge = host.getLocalPoint(cell, juce::Point<int>(1, 1)).toFloat();
    moveTo(edge);
    EXPECT_EQ(component->getHoverColumn(), id);
    moveTo(centreOf(cells, 0));
    EXPECT_EQ(component->getHoverColumn(), id);
    // Out of the cell to a plain one below.
    moveTo(centreOf(cells, 1));
    EXPECT_EQ(component->getHoverRow(), 1);
    EXPECT_EQ(component->getHoverColumn(), id);
    moveTo({5, 290});
    EXPECT_EQ(component->getHoverColumn(), -1);

    // The rectangle is changed in place. As the first call must leave it alone, the second starts
    // from the same numbers.
    juce::Rectangle<int> r(10, 20, 30, 40);
    DataTableComponent::calculateScreenRect(r, -1, 5, 14, 1);
    EXPECT_EQ(r, juce::Rectangle<int>(10, 20, 30, 40)) << "no item, no move";
    DataTableComponent::calculateScreenRect(r, 0, 5, 14, 0);
    EXPECT_EQ(r, juce::Rectangle<int>(15, 18, 30, 1));
}

TEST_F(GuiTableCells, ASliderSendsEveryValueWhileDraggedWithinItsUnitRange)
{
    fill({{"level", 0.25, JCOLUMN_COMPONENT_SLIDER, kCellSliderNoTextBox | kCellSliderUnitRange}});
    auto *slider = cellOf<SliderCustomComponent>(0);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getSlider()->getRange(), juce::Range<double>(0.0, 1.0));
    EXPECT_DOUBLE_EQ(slider->getSlider()->getValue(), 0.25);
    // Gives a report that might be sent later the time to arrive before the log is checked.
    ruvtest::run_loop(20);
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "the client's value is not sent back";
    const juce::Rectangle<int> area =
        host.getLocalArea(slider->getSlider(), slider->getSlider()->getLocalBounds());
    const float y = static_cast<float>(area.getCentreY());
    press({static_cast<float>(area.getCentreX()), y}, {}, true);
    // Fractions of the slider's width, visited with the button held down: up twice, then back near
    // the left end, where the value has to finish below 0.2.
    for (float x : {0.7f, 0.9f, 0.1f}) {
        time += 20;
        host.getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, {area.getX() + x * area.getWidth(), y},
            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
    }
    press({area.getX() + 0.1f * area.getWidth(), y}, {}, false);
    const std::vector<std::string> sent = calls();
    ASSERT_GE(sent.size(), 3u);
    // rfind with position 0 matches only at the start of the line, so a begin-change or end-change
    // report would fail here: this drag sends values alone.
    for (const std::string &s : sent) EXPECT_EQ(s.rfind("setvalue cells level ", 0), 0u) << s;
    EXPECT_LT(rows[0].value, 0.2);
    EXPECT_GE(slider->getSlider()->getValue(), 0.0);
}

TEST_F(GuiTableCells, ACellMadeDisabledWaitsForTheViewToEnableIt)
{
    fill({{"locked", 0, JCOLUMN_COMPONENT_CHECKBOX, kCellStartsDisabled}, {"plain", 0, 0}});
    auto *cell = cellOf<CheckBoxCustomComponent>(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isEnabled());
    calls();
    // The click reaches a disabled component, so the value must stay 0.
    click(centreOf(cells, 0));
    EXPECT_EQ(rows[0].value, 0);
    jdataview_enablecell(view, S("cells"), &rows[1], 1);  // a cell without a component
    jdataview_enablecell(view, S("cells"), &rows[0], 1);
    // Enabling works on the existing component; a rebuilt one would have another address.
    EXPECT_EQ(cellOf<CheckBoxCustomComponent>(0), cell) << "the component stays";
    EXPECT_TRUE(cell->isEnabled());
    time += 1000;
    click(centreOf(cells, 0));
    EXPECT_EQ(rows[0].value, 1);
}

TEST_F(GuiTableCells, CellComponentsExistForVisibleRowsOnlyAndServeTheRowsThatScrollIn)
{
    std::vector<Row> many;
    // Odd rows are on and even rows off, so a reused component that kept its old state would show
    // up in one of two neighbouring rows.
    for (int i = 0; i < 200; ++i) many.push_back({"r" + std::to_string(i), static_cast<double>(i % 2)});
    fill(std::move(many));
    auto count = [&] {
        int n = 0;
        for (int r = 0; r < table().getNumRows(); ++r) n += cellOf<DataTableComponent>(r) != nullptr;
        return n;
    };
    const int shown = count();
    EXPECT_GT(shown, 0);
    // The list keeps two rows more than its height holds.
    EXPECT_LE(shown, table().getHeight() / table().getRowHeight() + 2);
    std::vector<juce::Component *> before;
    // The list starts at the top, so the components in use are those of rows 0 to shown - 1. Their
    // addresses are kept only to recognise them again.
    for (int r = 0; r < shown; ++r) before.push_back(cellOf<DataTableComponent>(r));
    table().scrollToEnsureRowIsOnscreen(150);
    table().updateContent();
    EXPECT_EQ(count(), shown);
    EXPECT_EQ(cellOf<DataTableComponent>(0), nullptr);
    auto *now = cellOf<CheckBoxCustomComponent>(150);
    ASSERT_NE(cellOf<CheckBoxCustomComponent>(149), nullptr);
    ASSERT_NE(now, nullptr);
    // Finding the same address shows reuse, and the checks after it show that the component was
    // given the new row's id, number and value.
    EXPECT_NE(std::find(before.begin(), before.end(), now), before.end())
        << "a component of a row gone serves";
    EXPECT_EQ(now->getRowRef(), &rows[150]);
    EXPECT_EQ(now->getRow(), 150);
    EXPECT_EQ(now->getCheckBox()->getToggleState(), false);
    EXPECT_EQ(cellOf<CheckBoxCustomComponent>(149)->getCheckBox()->getToggleState(), true);
}

TEST_F(GuiTableCells, EditCellScrollsARowOffScreenIntoView)
{
    std::vector<Row> many;
    for (int i = 0; i < 100; ++i) many.push_back({"r" + std::to_string(i), 0});
    fill(std::move(many));
    EXPECT_EQ(cellOf<DataTableComponent>(90), nullptr);
    // The row and the section are left empty here and filled in on the next line, where
    // jdataview_row2id returns the row and writes the section through its pointer.
    celldesc d{0, jdataview_colname2id(view, S("cells")), nullptr, 0};
    d.row = jdataview_row2id(view, &rows[90], &d.section);
    // The row has no component when the message is sent, so handling it must first scroll the row
    // into view; the check after it needs no pass of the event loop.
    jdataview_notifycomponents(view, S("editcell"), &d);
    EXPECT_NE(cellOf<DataTableComponent>(90), nullptr);
}

TEST_F(GuiTableCells, TheInformationButtonFollowsTheTextShowsTheClueAndOnlyInTheActiveWindow)
{
    fill({{"hello", 0, 0, 0, "what it is"}, {"quiet", 0, 0, 0, ""}});
    jcolumn_setshowinfobutton(text, 1);
    jcolumn_setcellcluemsg(text, S("clue"));
    void *s = section();
    const int id = static_cast<int>(jcolumn_getid(text));
    const juce::Rectangle<int> cell = table().getCellPosition(id, 0, true);
    const juce::Rectangle<int> b =
        component->getSectionCellInfoButtonRect(s, 0, id, cell.getWidth(), cell.getHeight());
    const int textWidth = static_cast<int>(component->getSectionCellTextWidth(s, 0, id));
    // The button stands 7 pixels after the text, a fifth of the height down and half the height in
    // size. A cell 18 high gives a top of 3, cut from 3.6, and a 9-pixel square; in the 20-pixel
    // wide cell below, the right edge limits its left to 7.
    EXPECT_EQ(b, juce::Rectangle<int>(textWidth + 7, static_cast<int>(0.2 * cell.getHeight()),
                                      cell.getHeight() / 2, cell.getHeight() / 2));
    // Never closer than 4 pixels to the cell's right edge.
    EXPECT_EQ(component->getSectionCellInfoButtonRect(s, 0, id, 20, 18).getX(), 20 - (9 + 4));

    moveTo(centreOf(text, 0));
    InfoButtonComponent *button = component->getInfoButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isForCell(s, 0, id));
    EXPECT_FALSE(button->isOnDesktop()) << "it waits 200 ms";
    const juce::Point<int> origin = table().getScreenPosition();
    // The button will be a window of its own, so its bounds are screen coordinates: the cell's
    // rectangle plus the table's place on the screen and 2 pixels.
    EXPECT_EQ(button->getBounds(), b.translated(cell.getX() + origin.x + 2, cell.getY() + origin.y + 2));
    // The button may be deleted while the loop runs. The safe pointer then turns null, and the
    // condition tests it before using it.
    const juce::Component::SafePointer<InfoButtonComponent> kept(button);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return kept && kept->isOnDesktop() && kept->isVisible(); }));
    ASSERT_NE(kept.getComponent(), nullptr) << "the button went while it waited";
    moveTo(centreOf(text, 0) + juce::Point<float>(3, 0));
    EXPECT_EQ(component->getInfoButton(), button) << "the same cell keeps its button";

    // Called directly, because the button is on the desktop by itself and gets no events from the
    // peer of host.
    button->mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0,
                                        0, button, button, juce::Time(), {}, juce::Time(), 1, false));
    ASSERT_NE(button->getBubble(), nullptr);
    EXPECT_EQ(button->getBubble()->getText(), "what it is");
    // The bubble covers the row below until the pointer leaves the button.
    button->mouseExit(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0,
                                       0, button, button, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ(button->getBubble(), nullptr);

    moveTo(centreOf(text, 1));
    ASSERT_NE(component->getInfoButton(), nullptr);
    // Fetched again, since moving to another row may have replaced the button.
    button = component->getInfoButton();
    EXPECT_TRUE(button->isForCell(s, 1, id));
    button->mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0,
                                        0, button, button, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ(button->getBubble(), nullptr) << "no clue, no bubble";

    moveTo({5, 290});
    EXPECT_EQ(component->getInfoButton(), nullptr);
    // The hook from SetUp reads this flag, so the window counts as inactive from the next move on.
    g_windowActive = false;
    moveTo(centreOf(text, 0));
    EXPECT_EQ(component->getInfoButton(), nullptr) << "an inactive window shows none";
}

TEST_F(GuiTableCells, DraggedRowsCarryTheirObjectsWhenTheViewAllowsDragging)
{
    fill({{"a", 0, 0}, {"b", 0, 0}});
    juce::SparseSet<int> both;
    // The range excludes its end, so this covers rows 0 and 1.
    both.addRange({0, 2});
    EXPECT_TRUE(component->getSectionDragSourceDescription(section(), both).isVoid());
    jdataview_setdragenabled(view, 1);
    const juce::var description = component->getSectionDragSourceDescription(section(), both);
    // The description handed to JUCE is a string from which the drag object can be found again; it
    // holds one item per row.
    jdrag *drag = jdrag_fromstring(description.toString().toRawUTF8());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(jdrag_itemcount(drag), 2);
    // The item is the client because c_rowobject answers with it for each row.
    EXPECT_EQ(jdrag_getobject(drag, 0), &client->ob);
    // Drops: a client without a drag receiver takes none, and hears nothing of it.
    ConsoleCapture console;
    EXPECT_EQ(component->getDragReceiver(), nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
    EXPECT_EQ(component->getDragReference(), shown.view());
}

}  // namespace

namespace {

TEST_F(GuiTableCells, CutCopyAndPasteReachOnlyTheEditorOfTheCellBeingEdited)
{
    fill({{"a", 0}});
    auto *cell = cellOf<CheckBoxCustomComponent>(0);
    ASSERT_NE(cell, nullptr);
    juce::TextEditor inCell, elsewhere;
    // A text editor is placed in the check box's cell by hand; what counts for the view is that
    // the focused editor lies inside the cell being edited.
    cell->addAndMakeVisible(inCell);
    inCell.setBounds(0, 0, 40, 10);
    host.addAndMakeVisible(elsewhere);
    elsewhere.setBounds(0, 280, 100, 20);
    const int id = static_cast<int>(jcolumn_getid(cells));
    EXPECT_EQ(component->getCellTextEditor(), nullptr) << "no cell is being edited";
    // The second argument picks the question: 1 asks whether text can be pasted, 0 whether there
    // is selected text to cut or copy.
    EXPECT_EQ(jdataview_iscelltextselected(view, 1), 0);
    component->setEditingCell(section(), 0, id);
    // The editor is found through the keyboard focus, so these checks mean something only when the
    // window has it.
    if (focused) {
        elsewhere.grabKeyboardFocus();
        ASSERT_TRUE(elsewhere.hasKeyboardFocus(false));
        EXPECT_EQ(component->getCellTextEditor(), nullptr) << "a text editor outside the cell";
        inCell.grabKeyboardFocus();
        ASSERT_TRUE(inCell.hasKeyboardFocus(false));
        EXPECT_EQ(component->getCellTextEditor(), &inCell);
        inCell.setText("cut me");
        EXPECT_EQ(jdataview_iscelltextselected(view, 0), 0) << "nothing selected to cut or copy";
        EXPECT_EQ(jdataview_iscelltextselected(view, 1), 1) << "but somewhere to paste";
        inCell.selectAll();
        EXPECT_EQ(jdataview_iscelltextselected(view, 0), 1);
        jdataview_cellcopy(view);
        EXPECT_EQ(inCell.getText(), "cut me");
        // Copying left both the text and its selection in place, so the cut can follow without
        // selecting again.
        jdataview_cellcut(view);
        EXPECT_EQ(inCell.getText(), "");
    }
    component->clearEditingCell();
    EXPECT_EQ(component->getCellTextEditor(), nullptr);
    // Both editors are locals inside parents that live longer, so they are taken out before the
    // test returns.
    host.removeChildComponent(&elsewhere);
    cell->removeChildComponent(&inCell);
}

}  // namespace
