// The sectioned table list box, its section model's defaults and the section header row.
#include "editor/components/hierarchicaltablelistbox.h"

#include <algorithm>
#include <cstdio>

#include "editor/components/sectionrows.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

// Falls back to Arial when the preferences give no symbol, a symbol without a name or an empty
// name. The tests run in that order because each one reads through the pointer checked before it.
juce::Font header_font()
{
    symbol *name = preferences_getsystemfontname();
    return juce::Font(juce::String(name && name->name && *name->name ? name->name : "Arial"), 15.0f,
                      juce::Font::bold);
}

// Shared by every list box: main thread only, refilled by each call.
juce::SparseSet<int> &transformed_rows()
{
    static juce::SparseSet<int> rows;
    return rows;
}

}  // namespace

// ---- model defaults ----------------------------------------------------------------------

bool HierarchicalTableListBoxModel::sectionShowsMoreOrLess(void *section)
{
    // A default count of 0 means the section has no short form, so there is no switch. Otherwise
    // the section must hold more rows than the default: with a default of 20, 20 rows give false
    // and 21 give true. Whether all rows are showing now plays no part, which keeps the switch
    // available in both directions.
    const int d = getSectionDefaultShowingItemCount(section);
    return d != 0 && d < getNumRowsForSection(section);
}

juce::String HierarchicalTableListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    char text[64];
    const int d = getSectionDefaultShowingItemCount(section);
    if (sectionShowsAll(section)) {
        std::snprintf(text, sizeof text, "Show First %d Results", d);
    } else {
        const int n = getNumRowsForSection(section);
        // With a default of 20 and 57 rows this reads "Show 37 More"; once all are showing, the
        // branch above offers the way back with "Show First 20 Results". When nothing is hidden
        // the count is 0, not a negative number.
        std::snprintf(text, sizeof text, "Show %d More", d != 0 && d < n ? n - d : 0);
    }
    return text;
}

// ---- the list box ---------------------------------------------------------------------------

HierarchicalTableListBox::HierarchicalTableListBox(const juce::String &name,
                                                   HierarchicalTableListBoxModel *model)
    : juce::TableListBox(name, nullptr), sectionModel(model)
{
    // The model base is complete only now.
    setModel(this);
    // The initializer list has already stored sectionModel when setModel runs, which matters
    // because the table may ask getNumRows straight away. The row height is read only here, so a
    // model that changes it later needs another setRowHeight call.
    if (model) setRowHeight(model->getRowHeight());
}

int HierarchicalTableListBox::getNumRows()
{
    return sectionModel ? sectionrows::numRows(*sectionModel) : 0;
}

int HierarchicalTableListBox::sectionRowCount(void *section)
{
    return sectionModel ? sectionrows::sectionRowCount(*sectionModel, section) : 0;
}

void HierarchicalTableListBox::rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader)
{
    const sectionrows::Place p = placeOf(row);
    section = p.section;
    rowInSection = p.row;
    isHeader = p.header;
}

int HierarchicalTableListBox::sectionAndRowToRow(void *section, int row)
{
    if (!sectionModel) return 0;
    int start = 0, h = 0;
    if (!sectionrows::sectionStart(*sectionModel, section, start, h)) return 0;
    // Rows of a closed section have no flat number. The addressing helpers further down take a
    // negative result to mean there is nothing to act on.
    if (!sectionModel->isSectionOpen(section)) return -1;
    // start is the section's first flat row and h the space its header takes. With start 5 and h
    // 1, row 0 becomes flat row 6 and row -1 is the header itself at 5. The row is not checked
    // against the section's row count.
    return start + row + h;
}

// The result refers to the one set shared by the list boxes, so it holds only until the next call
// on any of them. Use it at once or copy it. section is filled in along with the rows.
const juce::SparseSet<int> &HierarchicalTableListBox::transformRows(const juce::SparseSet<int> &rows,
                                                                    void *&section)
{
    juce::SparseSet<int> &out = transformed_rows();
    sectionrows::transformRows(rows, out, section, [this](int row) { return placeOf(row); });
    return out;
}

void HierarchicalTableListBox::getSelectedRowsAndSection(juce::SparseSet<int> &rows, void *&section)
{
    // The assignment copies the shared set, so the caller's rows stay valid after later
    // translations.
    rows = transformRows(getSelectedRows(), section);
}

// ---- model calls ------------------------------------------------------------------------------

void HierarchicalTableListBox::paintRowBackground(juce::Graphics &g, int row, int width, int height,
                                                  bool selected)
{
    // Testing the section also covers a missing model, since placeOf gives an empty place without
    // one. The other cell callbacks rely on this too, so placeOf must keep that behaviour. Header
    // rows are left out because their component fills its own background.
    const auto [s, i, header] = placeOf(row);
    if (s && !header) sectionModel->paintSectionRowBackground(g, s, i, width, height, selected);
}

void HierarchicalTableListBox::paintCell(juce::Graphics &g, int row, int columnId, int width, int height,
                                         bool selected)
{
    const auto [s, i, header] = placeOf(row);
    if (s && !header) sectionModel->paintSectionCell(g, s, i, columnId, width, height, selected);
}

juce::Component *HierarchicalTableListBox::refreshComponentForCell(int row, int columnId, bool selected,
                                                                   juce::Component *existing)
{
    const auto [s, i, header] = placeOf(row);
    // The table hands over ownership of the existing component, so each path must return it, pass
    // it on or delete it. A row that no longer belongs to a section needs no component.
    if (!s) {
        delete existing;
        return nullptr;
    }
    if (header) {
        delete existing;
        // Only the first visible column carries the header component; the other columns of that
        // row stay empty so that it can stretch across them. The index counts visible columns, so
        // the header moves along when columns are reordered or hidden.
        if (getHeader().getColumnIdOfIndex(0, true) != columnId) return nullptr;
        // Row, section and selection are fixed when the component is built, so a fresh one is made
        // at each refresh and the old one is not updated.
        return new HTLBSectionHeaderComponent(row, this, sectionModel, s, selected);
    }
    // Opening or closing a section shifts the rows, so a cell that held a header can now be an
    // item. The header component is removed here because the section model would otherwise be
    // asked to reuse a component it did not create.
    if (dynamic_cast<HTLBSectionHeaderComponent *>(existing)) {
        delete existing;
        existing = nullptr;
    }
    return sectionModel->refreshComponentForSectionCell(s, i, columnId, selected, existing);
}

void HierarchicalTableListBox::cellClicked(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    // Clicks on a header row are not passed on as cell clicks; the header component deals with
    // them in its own mouseDown.
    if (s && !header) sectionModel->sectionCellClicked(s, i, columnId, e);
}

void HierarchicalTableListBox::cellDoubleClicked(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    if (s && !header) sectionModel->sectionCellDoubleClicked(s, i, columnId, e);
}

void HierarchicalTableListBox::mouseEnteredCell(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    if (s && !header && i >= 0) sectionModel->mouseEnteredSectionCell(s, i, columnId, e);
}

void HierarchicalTableListBox::mouseExitedCell(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    if (s && i >= 0) sectionModel->mouseExitedSectionCell(s, i, columnId, e);
}

void HierarchicalTableListBox::mouseMovedInCell(int row, int columnId, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    if (s && i >= 0) sectionModel->mouseMovedInSectionCell(s, i, columnId, e);
}

juce::String HierarchicalTableListBox::getCellTooltip(int row, int columnId)
{
    const auto [s, i, header] = placeOf(row);
    if (!s || header) return {};
    return sectionModel->getSectionCellTooltip(s, i, columnId);
}

void HierarchicalTableListBox::selectedRowsChanged(int lastRowSelected)
{
    if (!sectionModel) return;
    const auto [s, i, header] = placeOf(lastRowSelected);
    // Selecting a header counts as having no item selected, just like an empty selection, so both
    // end in allRowsUnselected.
    if (s && !header)
        sectionModel->selectedRowsChangedInSection(s, i);
    else
        sectionModel->allRowsUnselected();
}

void HierarchicalTableListBox::returnKeyPressed(int lastRowSelected)
{
    const auto [s, i, header] = placeOf(lastRowSelected);
    // Header rows are let through here, unlike in the cell callbacks, so the model can be given
    // row -1 and must expect it.
    if (s) sectionModel->returnKeyPressedInSection(s, i);
}

void HierarchicalTableListBox::deleteKeyPressed(int lastRowSelected)
{
    const auto [s, i, header] = placeOf(lastRowSelected);
    if (s)
        sectionModel->deleteKeyPressedInSection(s, i);
    else if (sectionModel)
        sectionModel->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::deleteKey));
}

bool HierarchicalTableListBox::keyPressed(const juce::KeyPress &key)
{
    // The table gets the key first, for its own navigation, return and delete handling. Only what
    // it declines goes on, with a row of -1 when nothing is selected.
    if (juce::TableListBox::keyPressed(key)) return true;
    return otherKeyPressed(key, getLastRowSelected());
}

bool HierarchicalTableListBox::otherKeyPressed(const juce::KeyPress &key, int row)
{
    if (!sectionModel) return false;
    const auto [s, i, header] = placeOf(row);
    // This comes before the arrow keys, so with no row in a section even up and down go to the
    // model and do not start a selection.
    if (!s) return sectionModel->keyPressedWhenNothingSelected(key);
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    return sectionModel->otherKeyPressedInSection(key, s, i);
}

int HierarchicalTableListBox::getColumnAutoSizeWidth(int columnId)
{
    // Starting from 0 means that a table with no sections, or whose sections give no width,
    // reports 0, which the table takes as no width to apply.
    int widest = 0;
    if (!sectionModel) return 0;
    const int n = sectionModel->getNumSections();
    for (int k = 0; k < n; ++k)
        widest = std::max(widest, sectionModel->getColumnAutoSizeWidthForSection(
                                      sectionModel->getSectionAtIndex(k), columnId));
    return widest;
}

void HierarchicalTableListBox::backgroundClicked(const juce::MouseEvent &e)
{
    if (sectionModel) sectionModel->backgroundClicked(e);
}

void HierarchicalTableListBox::sortOrderChanged(int columnId, bool forwards)
{
    if (sectionModel) sectionModel->sortOrderChanged(columnId, forwards);
}

bool HierarchicalTableListBox::ignoreAllKeyPresses()
{
    return sectionModel && sectionModel->ignoreAllKeyPresses();
}

void HierarchicalTableListBox::paintBackground(juce::Graphics &g, int x, int y, int width, int height)
{
    if (sectionModel) sectionModel->paintBackground(g, x, y, width, height);
}

juce::var HierarchicalTableListBox::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    if (!sectionModel) return {};
    void *s;
    const juce::SparseSet<int> &within = transformRows(rows, s);
    // within is the shared set. A model that calls getSelectedRowsAndSection while building its
    // description refills that set and must read what it needs from the rows first.
    return sectionModel->getSectionDragSourceDescription(s, within);
}

// ---- addressing by section ---------------------------------------------------------------------

juce::Component *HierarchicalTableListBox::getSectionCellComponent(void *section, int columnId, int row)
{
    const int flat = sectionAndRowToRow(section, row);
    return flat < 0 ? nullptr : getCellComponent(columnId, flat);
}

juce::Rectangle<int> HierarchicalTableListBox::getSectionCellPosition(void *section, int columnId, int row,
                                                                      bool relativeToTable)
{
    const int flat = sectionAndRowToRow(section, row);
    // A closed section gives an empty rectangle, so callers should test for that before placing
    // anything over the cell.
    return flat < 0 ? juce::Rectangle<int>() : getCellPosition(columnId, flat, relativeToTable);
}

juce::Component *HierarchicalTableListBox::getSectionRowComponent(void *section, int row)
{
    const int flat = sectionAndRowToRow(section, row);
    return flat < 0 ? nullptr : getComponentForRowNumber(flat);
}

void HierarchicalTableListBox::selectRowInSection(void *section, int row, bool dontScroll,
                                                  bool deselectOthersFirst)
{
    const int flat = sectionAndRowToRow(section, row);
    if (flat >= 0) selectRow(flat, dontScroll, deselectOthersFirst);
}

void HierarchicalTableListBox::flipRowSelectionInSection(void *section, int row)
{
    const int flat = sectionAndRowToRow(section, row);
    if (flat >= 0) flipRowSelection(flat);
}

bool HierarchicalTableListBox::isRowSelectedInSection(void *section, int row)
{
    const int flat = sectionAndRowToRow(section, row);
    return flat >= 0 && isRowSelected(flat);
}

void HierarchicalTableListBox::scrollToEnsureSectionRowIsOnscreen(void *section, int row)
{
    const int flat = sectionAndRowToRow(section, row);
    if (flat >= 0) scrollToEnsureRowIsOnscreen(flat);
}

// ---- sections ------------------------------------------------------------------------------------

void HierarchicalTableListBox::toggleHeaderOpen(void *section)
{
    // The new state is worked out from what the model reports now. A model that ignores
    // sectionSetOpen therefore gets the same request on each toggle.
    if (sectionModel) setHeaderOpen(section, !sectionModel->isSectionOpen(section));
}

void HierarchicalTableListBox::setHeaderOpen(void *section, bool open)
{
    if (sectionModel) sectionrows::setOpen(*this, *sectionModel, section, open);
}

void HierarchicalTableListBox::toggleMoreOrLess(void *section)
{
    if (!sectionModel) return;
    // The flag is stored first, then the model is told, and only then does the table recount.
    // updateContent asks getNumRows, which depends on the model, so refreshing any earlier would
    // show the old number of rows.
    sectionModel->sectionSetShowsAll(section, !sectionModel->sectionShowsAll(section));
    sectionModel->sectionShowsAllChanged(section);
    updateContent();
    repaint();
}

void HierarchicalTableListBox::scrollToSectionHeader(void *section)
{
    const int total = getNumRows();
    const int shown = getNumRowsOnScreen();
    const int first =
        std::max(0, sectionAndRowToRow(section, 0) -
                        (sectionModel && section && sectionModel->isSectionHeaderVisible(section) ? 1 : 0));
    // The position is a fraction of the rows that can scroll out of view. With 100 rows, 20 on
    // screen and an open section whose header is at row 40, it is 40 / 80 = 0.5, which puts the
    // header at the top. When everything fits, 0 avoids dividing by zero or by a negative number.
    const double position = total > shown ? static_cast<double>(first) / (total - shown) : 0.0;
    // A header near the end can exceed 1: row 90 of the same list gives 90 / 80 = 1.125. It is
    // held at 1, so the last page is shown with the header somewhere inside it.
    setVerticalPosition(std::clamp(position, 0.0, 1.0));
}

sectionrows::Place HierarchicalTableListBox::placeOf(int row)
{
    return sectionModel ? sectionrows::rowToSectionAndRow(*sectionModel, row) : sectionrows::Place{};
}

bool HierarchicalTableListBox::selectable(int row)
{
    const auto [s, i, header] = placeOf(row);
    // Rows outside the sections cannot be selected, and headers only if the model allows it.
    // selectNext and selectPrevious use this test to step over the rest.
    return s && (!header || sectionModel->sectionHeaderIsSelectable(s));
}

void HierarchicalTableListBox::selectNext()
{
    if (!sectionModel) return;
    // The walk starts from the lowest selected row, or -1 when there is none, even if several are
    // selected. nextRow only works out the target; apply then carries it out on the list and the
    // model.
    sectionrows::Walk w{getSelectedRow(0), getNumRows(), sectionModel->selectionIsCircular,
                        sectionModel->topIsSelectable, [this](int r) { return selectable(r); }};
    sectionrows::apply(*this, sectionModel, sectionrows::nextRow(w));
}

void HierarchicalTableListBox::selectPrevious()
{
    if (!sectionModel) return;
    sectionrows::Walk w{getSelectedRow(0), getNumRows(), sectionModel->selectionIsCircular,
                        sectionModel->topIsSelectable, [this](int r) { return selectable(r); }};
    sectionrows::apply(*this, sectionModel, sectionrows::previousRow(w));
}

// ---- the section header row ---------------------------------------------------------------------

HTLBSectionHeaderComponent::HTLBSectionHeaderComponent(int r, HierarchicalTableListBox *o,
                                                       HierarchicalTableListBoxModel *m, void *s, bool sel)
    : row(r), owner(o), model(m), section(s), selected(sel)
{
}

void HTLBSectionHeaderComponent::resized()
{
    // The table sizes this component to one column, and setSize below calls resized again. The
    // flag makes that nested call return at once.
    if (resizing || !owner) return;
    resizing = true;
    setSize(owner->getWidth(), getHeight());
    resizing = false;
}

void HTLBSectionHeaderComponent::drawDisclosureTriangle(void *s, juce::Graphics &g, int, int height,
                                                        bool open, bool sel)
{
    // The shapes are centred on the row's height: at height 20 the open triangle runs from y 6 to
    // 14 and points down, while the closed one points right. The model is used without a test, so
    // the caller must have checked it, as paint does.
    const float cy = static_cast<float>(height) / 2.0f;
    juce::Path p;
    if (open)
        p.addTriangle(9.0f, cy - 4.0f, 13.5f, cy + 4.0f, 18.0f, cy - 4.0f);
    else
        p.addTriangle(10.0f, cy - 4.5f, 17.0f, cy, 10.0f, cy + 4.5f);
    g.setColour(model->getSectionHeaderTextColour(s, sel));
    g.fillPath(p);
}

void HTLBSectionHeaderComponent::paint(juce::Graphics &g)
{
    if (!model) return;
    const int w = getWidth(), h = getHeight();
    const bool sel = model->sectionHeaderIsSelectable(section);
    const juce::Colour c = model->getSectionHeaderBackgroundColour(section, sel);
    if (model->sectionHeaderDrawsGradient(section)) {
        // The gradient is made from the colours of rows 1 and 2, lightened at the top and darkened
        // at the bottom. The row numbers are fixed, so the model must answer for them even in a
        // section with fewer rows.
        const juce::Colour top = model->getSectionItemBackgroundColour(section, 1, false).brighter(0.1f);
        const juce::Colour bottom = model->getSectionItemBackgroundColour(section, 2, false).darker(0.1f);
        g.setGradientFill(juce::ColourGradient(top, 0, 0, bottom, 0, static_cast<float>(h), false));
        g.fillAll();
    } else {
        g.fillAll(c);
    }
    // Both start as false because the model's default leaves them untouched, which means no
    // outline.
    bool topLine = false, bottomLine = false;
    model->getSectionHeaderOutline(topLine, bottomLine);
    if (topLine || bottomLine) {
        g.setColour(model->getSectionHeaderOutlineColour(section, sel));
        if (topLine) g.fillRect(0, 0, w, 1);
        if (bottomLine) g.fillRect(0, h - 1, w, 1);
    }
    g.setColour(c);
    drawDisclosureTriangle(section, g, w, h, model->isSectionOpen(section), selected);
    g.setFont(header_font());
    g.setColour(model->getSectionHeaderTextColour(section, selected));
    int x = 26;
    const juce::Image icon = model->getSectionHeaderIcon(section);
    if (icon.isValid()) {
        g.drawImage(
            icon, juce::Rectangle<float>(26.0f, 2.0f, static_cast<float>(h - 4), static_cast<float>(h - 4)));
        // The icon is h - 4 wide and starts at 26, so it ends at h + 22 and the name follows after
        // a gap of 10. At height 20 the icon covers 26 to 42 and the name starts at 52.
        x = h + 32;
    }
    if (x < w)
        g.drawText(model->getSectionHeaderName(section), x, 0, w - x, h - 1, juce::Justification::centredLeft,
                   true);
    if (model->isSectionOpen(section) && model->sectionShowsMoreOrLess(section)) {
        const juce::String more = model->getSectionHeaderShowMoreText(section);
        // The switch is set against the right edge with a margin of 5: in a width of 300, a text
        // 60 wide starts at 235. The start is kept for mouseDown, so the measuring must use the
        // font the text is drawn in.
        showMoreX = static_cast<float>(w) - 5.0f - g.getCurrentFont().getStringWidthFloat(more);
        g.drawText(
            more,
            juce::Rectangle<float>(showMoreX, 0.0f, static_cast<float>(w) - showMoreX, static_cast<float>(h)),
            juce::Justification::centredLeft, false);
    }
}

void HTLBSectionHeaderComponent::mouseDown(const juce::MouseEvent &e)
{
    if (!owner || !model) return;
    // The first 18 pixels, 0 to 17, belong to the triangle. Either toggle can refresh the table,
    // and refreshComponentForCell then deletes this component, so no member may be touched after
    // the call.
    if (e.x <= 17)
        owner->toggleHeaderOpen(section);
    else if (model->sectionShowsMoreOrLess(section) && static_cast<float>(e.x) > showMoreX)
        owner->toggleMoreOrLess(section);
}

void HTLBSectionHeaderComponent::mouseDoubleClick(const juce::MouseEvent &)
{
    if (owner) owner->toggleHeaderOpen(section);
}
