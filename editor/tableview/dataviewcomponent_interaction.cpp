// The table view component under the mouse and the keyboard: what clicks select and
// report, the keys of a table with type-ahead, "editcell", the reports of the pointer
// moving over cells with the information button some columns show, tooltips, and the
// table as a drag source.
#include <algorithm>
#include <atomic>

#include "editor/tableview/dataviewcells.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Milliseconds in 32 bits, so the count wraps to 0 after about 49.7 days. typeAheadKey only looks
// at unsigned differences, which stay right across the wrap. It is a plain function so that its
// address can be stored as a Clock.
uint32_t approximate_ms()
{
    return juce::Time::getApproximateMillisecondCounter();
}

// The nearest top-level window is the active one when it is a toolkit window that says
// so, or else when its window has the keyboard focus.
bool window_is_active(juce::Component &top)
{
    if (auto *window = dynamic_cast<juce::TopLevelWindow *>(&top)) return window->isActiveWindow();
    juce::ComponentPeer *peer = top.getPeer();
    return peer && peer->isFocused();
}

// Both hooks are process-wide and shared by all table views. They start at the defaults above and
// are never null, because the setters swap null for the default, so they are called without a
// check.
std::atomic<DataViewComponent::Clock> g_clock{&approximate_ms};
std::atomic<DataViewComponent::ActiveWindowTest> g_active{&window_is_active};

// How long typed keys add to the same type-ahead text.
constexpr uint32_t kTypeAheadMs = 1000;
constexpr int kInfoButtonDelayMs = 200;

}  // namespace

// Replaces the time source of type-ahead for every table view; null brings back the real clock. A
// replacement has to count in milliseconds, since its differences are compared with kTypeAheadMs.
void DataViewComponent::setClock(Clock clock)
{
    g_clock.store(clock ? clock : &approximate_ms);
}

void DataViewComponent::setActiveWindowTest(ActiveWindowTest test)
{
    g_active.store(test ? test : &window_is_active);
}

// A component whose top-level parent is not on the desktop counts as inactive without asking the
// test, so the test always gets a component that is on the desktop.
bool DataViewComponent::inActiveWindow()
{
    juce::Component *top = getTopLevelComponent();
    if (!top || !top->isOnDesktop()) return false;
    return g_active.load()(*top);
}

// ---- clicks ---------------------------------------------------------------------------------------

void DataViewComponent::sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!view || !table) return;
    table->grabKeyboardFocus();
    repaint();
    symbol *colname = jdataview_id2colname(view, column);
    const bool selected = table->isRowSelectedInSection(section, row);
    void *rowid = jdataview_id2row(view, section, row);
    // A click can leave its row unselected, for example when it toggled the row off. Then no
    // selection is reported, and the cell click below carries a null row id.
    if (selected) jdataview_selected(view, colname, rowid);
    // The column is looked up only after the client has been told of the selection, since that
    // call may change the columns. An id that is gone gives null and ends the click here.
    jcolumn *c = jdataview_id2column(view, column);
    if (c && jcolumn_getcellclickmsg(c))
        jdataview_cellclick(view, colname, selected ? rowid : nullptr, e.x, e.y);
}

// Unlike sectionCellClicked, this one makes the selection itself, from the modifier keys held at
// the moment of the call, and then reports it.
void DataViewComponent::notifySectionCellClicked(void *section, int row, int column)
{
    if (!view || !table) return;
    const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiers();
    const bool multiple = jdataview_getcanselectmultiple(view) != 0;
    // Both modifier tests depend on multiple. In a table with single selection command and shift
    // are ignored, and each click goes to the else branch with true as the last argument.
    if (multiple && mods.isCommandDown()) {
        table->flipRowSelectionInSection(section, row);
        // The flip may have turned the row off, and a row that is no longer selected is not
        // reported.
        if (!table->isRowSelectedInSection(section, row)) return;
    } else {
        table->selectRowInSection(section, row, true, !(multiple && mods.isShiftDown()));
    }
    jdataview_selected(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row));
}

// The row is selected before the client hears of the click, so a client that asks for the
// selection while handling it finds this row.
void DataViewComponent::notifySectionCellContextualClicked(void *section, int row, int column)
{
    if (!view || !table) return;
    table->selectRowInSection(section, row, true, true);
    jdataview_contextualclick(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row));
}

void DataViewComponent::sectionCellDoubleClicked(void *section, int row, int column, const juce::MouseEvent &)
{
    if (view)
        jdataview_doubleclick(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row));
}

void DataViewComponent::backgroundClicked(const juce::MouseEvent &)
{
    deselect();
}

void DataViewComponent::selectedRowsChangedInSection(void *section, int row)
{
    // A negative row stands for no row; it has no id to report. A selection that becomes empty is
    // reported by allRowsUnselected.
    if (view && row >= 0) jdataview_selectedrow(view, jdataview_id2row(view, section, row));
}

void DataViewComponent::allRowsUnselected()
{
    if (view) jdataview_unselected(view);
}

// ---- keys -------------------------------------------------------------------------------------------

bool DataViewComponent::returnKeyToCell(void *section, int row, int column)
{
    auto *cell = dynamic_cast<DataTableComponent *>(table->getSectionCellComponent(section, column, row));
    return cell && cell->returnKeyPressed();
}

void DataViewComponent::returnKeyPressedInSection(void *section, int row)
{
    if (!view || !table || row < 0 || !table->isRowSelectedInSection(section, row)) return;
    // A column named for the return key gets it alone. If its cell does not take the key, no other
    // column is tried.
    if (jcolumn *c = jdataview_getreturnkeycolumn(view)) {
        returnKeyToCell(section, row, static_cast<int>(c->id));
        return;
    }
    juce::TableHeaderComponent &header = table->getHeader();
    // Without such a column the visible ones are tried in header order, and the first cell that
    // takes the key ends the search. Hidden columns are not asked.
    for (int i = 0; i < header.getNumColumns(true); ++i)
        if (returnKeyToCell(section, row, header.getColumnIdOfIndex(i, true))) return;
}

// The section and row of the key press are ignored because the deletion works on the whole
// selection.
void DataViewComponent::deleteKeyPressedInSection(void *, int)
{
    if (view && jdataview_getenabledeletekey(view)) jdataview_deleteselectedrows(view);
}

// Type-ahead: what is typed within a second of the last key is one text to look for.
// Tab, and the space bar over a selection, are taken and do nothing; other keys are
// left to whoever handles them next, also after navigating.
bool DataViewComponent::typeAheadKey(const juce::KeyPress &key, bool rowSelected)
{
    if (!view) return false;
    const uint32_t now = g_clock.load()();
    // The comparison is strict, so a gap of exactly 1000 ms still continues the text. With "a"
    // typed at 5000 and "b" at 5900 the table looks for "ab"; a "c" at 7000 comes 1100 ms after
    // the last key and starts again as "c". The clearing is done by whichever key comes first
    // after the pause, even one that types nothing.
    if (now - lastKeyTime > kTypeAheadMs) {
        typeAhead.clear();
        jdataview_keynavigate(view, "");
    }
    if (key.isKeyCode(juce::KeyPress::tabKey) || (rowSelected && key.isKeyCode(juce::KeyPress::spaceKey)))
        return true;
    // Keys that type nothing, such as the arrows, have a text character of 0. They add nothing to
    // the text.
    const juce::juce_wchar c = key.getTextCharacter();
    const juce::String typed = c ? juce::String::charToString(c) : juce::String();
    // Whitespace neither extends the text nor renews the time, so a space typed between two
    // letters is dropped, and the second letter must still come within the limit counted from the
    // first.
    if (typed.containsNonWhitespaceChars()) {
        typeAhead += typed.toStdString();
        lastKeyTime = now;
        jdataview_keynavigate(view, typeAhead.c_str());
    }
    return false;
}

bool DataViewComponent::otherKeyPressedInSection(const juce::KeyPress &key, void *section, int)
{
    // A section pointer is present only when a row is selected, so it serves as the flag that lets
    // the space bar be swallowed.
    return typeAheadKey(key, section != nullptr);
}

bool DataViewComponent::keyPressedWhenNothingSelected(const juce::KeyPress &key)
{
    // Plain return is passed on before typeAheadKey sees it, so it cannot clear the text collected
    // so far. Mouse buttons count as modifiers in JUCE and are masked out, so a button held down
    // does not make the return key look modified.
    if (key.isKeyCode(juce::KeyPress::returnKey) &&
        key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
        return false;
    return typeAheadKey(key, false);
}

// ---- editing -----------------------------------------------------------------------------------------

void DataViewComponent::editSectionCell(void *section, int row, int column)
{
    if (!table) return;
    juce::Component *c = table->getSectionCellComponent(section, column, row);
    if (!c) {
        table->scrollToEnsureSectionRowIsOnscreen(section, row);
        // Rows that come on screen get their components when the list box updates.
        table->updateContent();
        c = table->getSectionCellComponent(section, column, row);
    }
    if (auto *cell = dynamic_cast<DataTableComponent *>(c)) cell->edit();
}

// The three fields name the one cell being edited. getSectionCellTextEditor answers for no other
// cell.
void DataViewComponent::setEditingCell(void *section, int row, int column)
{
    editingSection = section;
    editingRow = row;
    editingColumn = column;
}

// The column of -1 alone marks that nothing is edited, because getSectionCellTextEditor tests it
// first. The row keeps its last value.
void DataViewComponent::clearEditingCell()
{
    editingSection = nullptr;
    editingColumn = -1;
}

// Finds the editor through the keyboard focus instead of keeping a pointer, so no pointer can
// outlive the editor. The answer is null as soon as the focus is elsewhere, even while the cell is
// still recorded as edited.
juce::TextEditor *DataViewComponent::getSectionCellTextEditor(void *section, int row, int column)
{
    if (!table || editingRow == -1 || editingColumn == -1) return nullptr;
    if (section != editingSection || row != editingRow || column != editingColumn) return nullptr;
    juce::Component *cell = table->getSectionCellComponent(section, column, row);
    auto *editor = dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
    // isParentOf looks through all levels, so the editor may sit deeper than a direct child of the
    // cell.
    return cell && editor && cell->isParentOf(editor) ? editor : nullptr;
}

// ---- hover ----------------------------------------------------------------------------------------------

juce::String DataViewComponent::getCellClue(void *section, int row, int column)
{
    if (!view) return {};
    char *text = nullptr;
    jdataview_getcellclue(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row),
                          &text);
    juce::String clue = text ? juce::String::fromUTF8(text) : juce::String();
    // The text was allocated for the caller, so it is released here once the string holds its own
    // copy.
    if (text) sysmem_freeptr(text);
    return clue;
}

// Places a square button of half the cell height right after the text, or at the right edge when
// the text is too long. For a cell of 100 by 20 the side is 10, y is 4 and byEdge is 86. A text 30
// wide without indent gives byText 37, so x is 37; a text 120 wide gives 127, so x is 86. The 7
// pixels are the 4 that drawTextInCell leaves before the text and a gap of 3.
juce::Rectangle<int> DataViewComponent::getSectionCellInfoButtonRect(void *section, int row, int column,
                                                                     int cellWidth, int cellHeight)
{
    const double h = 0.5 * cellHeight;
    const int side = static_cast<int>(h);
    const int y = static_cast<int>(0.2 * cellHeight);
    const int byEdge = static_cast<int>(cellWidth - (h + 4));
    const int byText = static_cast<int>(getSectionCellTextWidth(section, row, column)) +
                       getSectionCellIndent(section, row, column) + 7;
    return {std::min(byEdge, byText), y, side, side};
}

// The caller has checked that view and table exist, and has removed any earlier button.
void DataViewComponent::showInfoButton(void *section, int row, int column)
{
    const juce::Rectangle<int> cell = table->getSectionCellPosition(section, column, row, true);
    // A cell with no area on screen gets no button.
    if (cell.isEmpty()) return;
    const juce::Rectangle<int> button =
        getSectionCellInfoButtonRect(section, row, column, cell.getWidth(), cell.getHeight());
    // The button is placed in screen coordinates, while the cell position is relative to the
    // table, so the table's screen origin is added. mouseExitedSectionCell relies on this when it
    // compares the button with the screen position of the mouse.
    const juce::Point<int> origin = table->getScreenPosition();
    const juce::Rectangle<int> bounds(cell.getX() + button.getX() + origin.x + 2,
                                      cell.getY() + button.getY() + origin.y + 2, button.getWidth(),
                                      button.getHeight());
    infoButton =
        std::make_unique<InfoButtonComponent>(this, bounds, getSectionCellTextColour(section, row, column),
                                              rowColour(jdataview_id2row(view, section, row), row % 2));
    infoButton->setCell(section, row, column);
    infoButton->startTimer(kInfoButtonDelayMs);
    // The cell has to be painted again because its text gives up room on the right while the
    // button belongs to it.
    repaint();
}

void DataViewComponent::mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!view) return;
    jdataview_cellenter(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row), e.x,
                        e.y);
    // The hover cell is stored before the tests for the button, which may return early. Otherwise
    // the next move in the same cell would report a second enter.
    hoverSection = section;
    hoverRow = row;
    hoverColumn = column;
    jcolumn *c = jdataview_id2column(view, column);
    if (!table || !c || !jcolumn_getshowinfobutton(c) || !inActiveWindow()) return;
    // Entering the cell that already owns the button, as when the mouse comes back from the
    // button, keeps it instead of building it again and restarting its timer.
    if (infoButton && infoButton->isForCell(section, row, column)) return;
    infoButton.reset();
    showInfoButton(section, row, column);
}

void DataViewComponent::mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!view) return;
    symbol *colname = jdataview_id2colname(view, column);
    void *rowid = jdataview_id2row(view, section, row);
    // A move can arrive in a cell that was never entered, or after the exit of another cell has
    // cleared the hover fields. Then the enter is reported first, so the client always gets
    // cellenter for a cell before its cellmove.
    if (section != hoverSection || row != hoverRow || column != hoverColumn) {
        hoverSection = section;
        hoverRow = row;
        hoverColumn = column;
        jdataview_cellenter(view, colname, rowid, e.x, e.y);
    }
    jdataview_cellmove(view, colname, rowid, e.x, e.y);
}

void DataViewComponent::mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &e)
{
    if (!view) return;
    jdataview_cellexit(view, jdataview_id2colname(view, column), jdataview_id2row(view, section, row), e.x,
                       e.y);
    hoverSection = nullptr;
    hoverRow = hoverColumn = -1;
    // Moving from the cell onto its own button keeps the button.
    if (infoButton && !infoButton->getScreenBounds().contains(e.getScreenPosition())) {
        infoButton.reset();
        // With the button gone the text of its cell may use the full width again.
        repaint();
    }
}

// ---- tooltips and dragging --------------------------------------------------------------------------

juce::String DataViewComponent::getSectionCellTooltip(void *section, int row, int column)
{
    if (!view || !table) return {};
    const juce::Rectangle<int> cell = table->getSectionCellPosition(section, column, row, true);
    // The table view gets the cell's place through a pointer, in doubles and relative to the
    // table. Any answer other than 0 means there is no tooltip, and the buffer is then not read.
    rect where{static_cast<double>(cell.getX()), static_cast<double>(cell.getY()),
               static_cast<double>(cell.getWidth()), static_cast<double>(cell.getHeight())};
    char text[2048];
    if (jdataview_getcelltooltip(view, jdataview_id2colname(view, column),
                                 jdataview_id2row(view, section, row), &where, text, sizeof text) != 0)
        return {};
    return juce::String::fromUTF8(text);
}

// Builds one drag out of the objects behind the selected rows. A void result tells JUCE that there
// is nothing to drag.
juce::var DataViewComponent::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows)
{
    if (!view || !jdataview_getdragenabled(view)) return {};
    jdrag *drag = nullptr;
    static symbol *const candrag = gensym("candrag");
    for (int i = 0; i < rows.size(); ++i) {
        object *o = jdataview_getrowobject(view, jdataview_id2row(view, section, rows[i]));
        if (!o) continue;
        // An object with a candrag method can refuse by answering 0. One without the method can be
        // dragged.
        if (zgetfn(o, candrag) && !object_method(o, candrag)) continue;
        // The drag is made at the first object that may be dragged, so a selection in which every
        // row is skipped creates none and gives a void result.
        if (!drag) drag = jdrag_new();
        jdrag_addsource(drag, o, nullptr);
    }
    return drag ? juce::var(juce::String(jdrag_tostring(drag))) : juce::var();
}

// Asked at every drag that passes over the table: a client without a receiver is not
// sent the message.
object *DataViewComponent::getDragReceiver()
{
    static symbol *const dragreceiver = gensym("dragreceiver");
    object *client = view ? jdataview_getclient(view) : nullptr;
    return client && zgetfn(client, dragreceiver) ? jdataview_getdragreceiver(view) : nullptr;
}

void *DataViewComponent::getDragReference()
{
    return patcherView;
}
