// The irregular list box: row geometry summed from the model's line counts, the
// viewport that places one recycled row component per row on screen, the selection
// rules, keys, mouse gestures and drag snapshots.
#include "editor/components/irregularlistbox.h"

#include <algorithm>
#include <climits>

namespace juce {

// ---- model defaults -----------------------------------------------------------------------

int IrregularListBoxModel::getLinesForRow(int)
{
    // With one line per row the list behaves as a plain list of equal rows.
    return 1;
}
Component *IrregularListBoxModel::refreshComponentForRow(int, bool, Component *)
{
    // Null means no component of its own: the row then shows just what paintListBoxItem draws.
    return nullptr;
}
void IrregularListBoxModel::listBoxItemClicked(int, const MouseEvent &) {}
void IrregularListBoxModel::listBoxItemDoubleClicked(int, const MouseEvent &) {}
void IrregularListBoxModel::listBoxItemMouseMoved(int, const MouseEvent &) {}
void IrregularListBoxModel::backgroundClicked(const MouseEvent &) {}
void IrregularListBoxModel::selectedRowsChanged(int) {}
void IrregularListBoxModel::deleteKeyPressed(int) {}
void IrregularListBoxModel::returnKeyPressed(int) {}
void IrregularListBoxModel::listWasScrolled() {}
var IrregularListBoxModel::getDragSourceDescription(const SparseSet<int> &)
{
    // A void description means the row can't be dragged; see RowComponent::mouseDrag.
    return {};
}
String IrregularListBoxModel::getTooltipForRow(int)
{
    return {};
}
MouseCursor IrregularListBoxModel::getMouseCursorForRow(int)
{
    return MouseCursor::NormalCursor;
}
void IrregularListBoxModel::paintBackground(Graphics &, int, int, int, int) {}

// ---- one row ------------------------------------------------------------------------------

class IrregularListBox::RowComponent final : public Component, public TooltipClient {
public:
    explicit RowComponent(IrregularListBox &list) : owner(list) {}

    // Points this recycled component at a row. The model is handed the current custom component
    // and may return it, return another, or return null. The row owns what it gets: a replaced
    // component is deleted here, so the model must not delete it as well.
    void update(int newRow, bool nowSelected)
    {
        if (row != newRow || selected != nowSelected) {
            repaint();
            row = newRow;
            selected = nowSelected;
        }
        IrregularListBoxModel *m = owner.model;
        setMouseCursor(m->getMouseCursorForRow(row));
        Component *c = m->refreshComponentForRow(newRow, nowSelected, custom.get());
        // The comparison matters: resetting a unique_ptr to the pointer it already holds would
        // delete the component still in use.
        if (c != custom.get()) custom.reset(c);
        if (custom) {
            addAndMakeVisible(custom.get());
            custom->setBounds(getLocalBounds());
        }
    }

    void paint(Graphics &g) override
    {
        owner.model->paintListBoxItem(row, g, getWidth(), getHeight(), selected);
    }
    void resized() override
    {
        if (custom) custom->setBounds(getLocalBounds());
    }
    String getTooltip() override { return owner.model->getTooltipForRow(row); }

    void mouseMove(const MouseEvent &e) override
    {
        if (isEnabled()) owner.model->listBoxItemMouseMoved(row, e);
    }
    void mouseExit(const MouseEvent &e) override
    {
        // Row -1 tells the model that the mouse is over no row.
        if (isEnabled()) owner.model->listBoxItemMouseMoved(-1, e);
    }

    void mouseDown(const MouseEvent &e) override
    {
        dragging = draggingToScroll = selectOnMouseUp = false;
        if (!isEnabled()) return;
        Viewport *vp = owner.getViewport();
        // An unselected row is selected at once. A selected one waits for mouseUp, so that
        // pressing on one of several selected rows can start a drag of them all; so does any row
        // when dragging scrolls the viewport, since the press may be the start of a scroll.
        if (!selected && !(vp && vp->getScrollOnDragMode() == Viewport::ScrollOnDragMode::all && vp->canScrollVertically()))
            performSelection(e, false);
        else
            selectOnMouseUp = true;
    }

    void mouseDrag(const MouseEvent &e) override
    {
        if (isEnabled() && e.mouseWasDraggedSinceMouseDown() && !dragging) {
            SparseSet<int> rows;
            // Dragging a selected row takes the whole selection along; dragging an unselected one
            // takes only that row and leaves the selection alone.
            if (owner.isRowSelected(row))
                rows = owner.getSelectedRows();
            else
                rows.addRange(Range<int>::withStartAndLength(row, 1));
            if (rows.size() > 0) {
                const var description = owner.model->getDragSourceDescription(rows);
                // A void or empty description refuses the drag. dragging then stays false, so the
                // model is asked again on the next drag event.
                if (!(description.isVoid() || (description.isString() && description.toString().isEmpty()))) {
                    dragging = true;
                    owner.startDragAndDrop(e, rows, description, true);
                }
            }
        }
        // Once true it stays true until the next mouseDown, so a scroll that has stopped before
        // the release still doesn't count as a click.
        if (!draggingToScroll)
            if (Viewport *vp = owner.getViewport()) draggingToScroll = vp->isCurrentlyScrollingOnDrag();
    }

    void mouseUp(const MouseEvent &e) override
    {
        if (isEnabled() && selectOnMouseUp && !(dragging || draggingToScroll)) performSelection(e, true);
    }

    void mouseDoubleClick(const MouseEvent &e) override
    {
        if (isEnabled()) owner.model->listBoxItemDoubleClicked(row, e);
    }

    IrregularListBox &owner;
    std::unique_ptr<Component> custom;
    // No real row is -1, so the first update always repaints.
    int row = -1;
    bool selected = false;
    bool dragging = false, draggingToScroll = false, selectOnMouseUp = false;

private:
    void performSelection(const MouseEvent &e, bool isMouseUp)
    {
        // Selection comes first, so the model hears selectedRowsChanged, if anything changed,
        // before listBoxItemClicked.
        owner.selectRowsBasedOnModifierKeys(row, e.mods, isMouseUp);
        owner.model->listBoxItemClicked(row, e);
    }
};

// ---- the viewport -------------------------------------------------------------------------

class IrregularListBox::ListViewport final : public Viewport {
public:
    explicit ListViewport(IrregularListBox &list) : owner(list)
    {
        // Neither the viewport nor its content takes the focus; it stays with the list, which
        // handles the keys.
        setWantsKeyboardFocus(false);
        auto *content = new Component();
        content->setWantsKeyboardFocus(false);
        // True hands the content component to the viewport, which deletes it.
        setViewedComponent(content, true);
    }

    // A row lives in slot row % n. With five components and firstIndex 7, rows 7 to 11 sit in
    // slots 2, 3, 4, 0, 1; after scrolling down one row, row 12 takes slot 2 from row 7 and the
    // other four keep their components. Null for a row that has no component now.
    RowComponent *componentForRow(int row) const
    {
        const int n = static_cast<int>(rows.size());
        if (n == 0 || row < firstIndex || row >= firstIndex + n) return nullptr;
        return rows[static_cast<size_t>(row % n)].get();
    }

    void visibleAreaChanged(const Rectangle<int> &) override
    {
        updateVisibleArea(true);
        owner.model->listWasScrolled();
    }

    // Sizes the content to the whole list and then places the rows if asked to.
    void updateVisibleArea(bool relayRows)
    {
        // setBounds below can come back through visibleAreaChanged and place the rows already; the
        // flag then saves doing it twice.
        updated = false;
        Component &content = *getViewedComponent();
        const int visibleHeight = getMaximumVisibleHeight();
        const int total = owner.getTotalHeight();
        // The content's y is zero or negative when scrolled. With 100 pixels visible, y at -80 and
        // a total that shrinks to 150, the content would end at 70, so y becomes -50.
        int y = content.getY();
        // A list that shrinks while scrolled to the bottom keeps its last row there.
        if (y + total < visibleHeight && total > visibleHeight) y = visibleHeight - total;
        content.setBounds(content.getX(), y, getMaximumVisibleWidth(), total);
        if (relayRows && !updated) updateContents();
    }

    // Makes exactly as many row components as there are rows on screen and gives each its row,
    // place and state. It never scrolls, so it also serves to show a changed selection.
    void updateContents()
    {
        updated = true;
        Component &content = *getViewedComponent();
        const int y = getViewPositionY();
        const int visibleHeight = getMaximumVisibleHeight();
        firstIndex = owner.calculateFirstVisibleRow(y);
        // Adding one line less a pixel skips a first row that is cut off at the top. With one-line
        // rows of 20 and the view at 30, firstIndex is 1 and firstWholeIndex is 2.
        firstWholeIndex = owner.calculateFirstVisibleRow(y + owner.lineHeight - 1);
        // The row that reaches the bottom edge, which may itself be cut off there. In the same
        // view, 100 pixels high, it is row 6, so rows 1 to 6 need six components.
        lastWholeIndex = owner.calculateFirstVisibleRow(y + visibleHeight - 1);
        // An empty list gives firstIndex -1 and needs none.
        const int needed = owner.totalRows > 0 && firstIndex >= 0 ? lastWholeIndex - firstIndex + 1 : 0;
        if (static_cast<int>(rows.size()) > needed) rows.resize(static_cast<size_t>(needed));
        while (static_cast<int>(rows.size()) < needed) {
            rows.push_back(std::make_unique<RowComponent>(owner));
            content.addAndMakeVisible(*rows.back());
        }
        // Found once and then carried along by adding heights, as getRowTop sums from row 0 on
        // every call.
        int top = needed > 0 ? owner.getRowTop(firstIndex) : 0;
        for (int k = 0; k < needed; ++k) {
            const int row = firstIndex + k;
            const int height = owner.getRowHeight(row);
            // rows.size() equals needed by now, so this is the same slot componentForRow looks in.
            // When the count changes, rows may land in other slots, and update sets each one
            // right.
            RowComponent *c = rows[static_cast<size_t>(row % needed)].get();
            // Bounds come before update, which fits the custom component to them.
            c->setBounds(0, top, content.getWidth(), height);
            c->update(row, owner.isRowSelected(row));
            top += height;
        }
    }

    // Scrolls a newly selected row into view and refreshes the row components. lastSelectedRow is
    // the selection before this one, so the caller must pass it before overwriting it.
    void selectRow(int row, bool dontScroll, int lastSelectedRow, int totalRows, bool isMouseClick)
    {
        updated = false;
        const int height = owner.getRowHeight(row);
        // A row clicked at either edge, even if partly cut off, is left where it is instead of
        // moving under the mouse.
        const bool keepClickedRow = isMouseClick && height > 1;
        if (!dontScroll && row <= firstWholeIndex) {
            if (!(row == firstWholeIndex && keepClickedRow))
                setViewPosition(getViewPositionX(), owner.getRowTop(row));
        } else if (!dontScroll && row >= lastWholeIndex) {
            const int rowsOnScreen = lastWholeIndex - firstWholeIndex;
            // A jump down by a screen or more, other than by mouse, puts the row at the top. With
            // 10 rows on screen and the last selection at 5, going to row 20 passes 15 and scrolls
            // row 20 to the top; in a list of 100 the top row is held to 90 at most. Shorter moves
            // just bring the row in at the bottom.
            if (rowsOnScreen < totalRows - 1 && row >= lastSelectedRow + rowsOnScreen && !isMouseClick) {
                const int n = jlimit(0, jmax(0, totalRows - rowsOnScreen), row);
                setViewPosition(getViewPositionX(), owner.getRowTop(n));
            } else if (!(row == lastWholeIndex && keepClickedRow)) {
                scrollBottomTo(row);
            }
        }
        // Scrolling may have updated the rows already. If nothing moved, they still need their new
        // selected state.
        if (!updated) updateContents();
    }

    void scrollToEnsureRowIsOnscreen(int row)
    {
        if (row < firstWholeIndex)
            setViewPosition(getViewPositionX(), owner.getRowTop(row));
        else if (row >= lastWholeIndex)
            scrollBottomTo(row);
    }

    void paint(Graphics &g) override
    {
        if (isOpaque()) g.fillAll(owner.findColour(ListBox::backgroundColourId));
        owner.paintBackground(g);
    }

    bool keyPressed(const KeyPress &key) override
    {
        if (Viewport::respondsToKey(key)) {
            // Shift is let through as well when several rows may be selected, since it extends the
            // selection. With other modifiers the viewport handles the key itself.
            const int allowed = owner.multipleSelection ? ModifierKeys::shiftModifier : 0;
            // These go up to the list, which moves the selection.
            if ((key.getModifiers().getRawFlags() & ~allowed) == 0) return false;
        }
        return Viewport::keyPressed(key);
    }

    IrregularListBox &owner;
    // Slot i holds the row whose number modulo the size is i; updateContents keeps the size equal
    // to the number of rows on screen.
    std::vector<std::unique_ptr<RowComponent>> rows;
    int firstIndex = 0, firstWholeIndex = 0, lastWholeIndex = 0;
    // Set by updateContents and cleared before a step that may scroll, to tell whether that step
    // has already placed the rows.
    bool updated = false;

private:
    void scrollBottomTo(int row)
    {
        const int bottom = owner.getRowTop(row) + owner.getRowHeight(row);
        // A row whose bottom is at 260 in a view 100 high scrolls to 160; one near the top of the
        // list would give a negative position and is held at 0.
        setViewPosition(getViewPositionX(), jmax(0, bottom - getMaximumVisibleHeight()));
    }
};

// ---- the list -----------------------------------------------------------------------------

IrregularListBox::IrregularListBox(const String &name, IrregularListBoxModel *m) : Component(name), model(m)
{
    // The model is called without null checks throughout, so it must be given and must outlive its
    // use by the list.
    jassert(model != nullptr);
    // Must exist before applyColours, which sets its opacity.
    viewport = std::make_unique<ListViewport>(*this);
    addAndMakeVisible(viewport.get());
    setWantsKeyboardFocus(true);
    applyColours();
}

IrregularListBox::~IrregularListBox() = default;

Viewport *IrregularListBox::getViewport() const
{
    return viewport.get();
}

void IrregularListBox::applyColours()
{
    // An opaque component promises to fill all its pixels, so that is claimed only when the
    // background colour has no transparency. The viewport does the filling in its paint.
    const bool opaque = findColour(ListBox::backgroundColourId).isOpaque();
    setOpaque(opaque);
    viewport->setOpaque(opaque);
    repaint();
}

void IrregularListBox::colourChanged()
{
    applyColours();
}

void IrregularListBox::parentHierarchyChanged()
{
    // Colours can come from a parent's look and feel, so a new parent may change the background.
    applyColours();
}

// To be called after the model's rows or line counts change. totalRows is a cached count that the
// geometry and selection code rely on until the next call.
void IrregularListBox::updateContent()
{
    updatedOnce = true;
    totalRows = model->getNumRows();
    bool trimmed = false;
    // The set is sorted, so its last entry is the highest selected row. With rows 2 and 7 selected
    // and the count down to 6, row 7 is dropped and lastRowSelected becomes 2.
    if (!selected.isEmpty() && selected[selected.size() - 1] >= totalRows) {
        selected.removeRange({totalRows, INT_MAX});
        lastRowSelected = selected.isEmpty() ? -1 : selected[0];
        trimmed = true;
    }
    // A hidden list doesn't ask for its rows to be placed; visibilityChanged does that when it is
    // shown.
    viewport->updateVisibleArea(isVisible());
    viewport->resized();
    // Told last, when the rows on screen already match the new content.
    if (trimmed) model->selectedRowsChanged(lastRowSelected);
}

void IrregularListBox::setLineHeight(int height)
{
    // At least one pixel, so that a row with lines always has some height.
    lineHeight = jmax(1, height);
    viewport->setSingleStepSizes(20, lineHeight);
    updateContent();
}

// ---- geometry -----------------------------------------------------------------------------

int IrregularListBox::getRowHeight(int row) const
{
    // A row of 3 lines at a line height of 18 is 54 pixels high. The model is asked each time; no
    // heights are stored.
    return lineHeight * model->getLinesForRow(row);
}

// Sums the rows above, so the cost grows with the row number. A negative row gives 0, and anything
// from totalRows up gives the height of the whole list, which getTotalHeight uses.
int IrregularListBox::getRowTop(int row) const
{
    int top = 0;
    for (int r = 0; r < row && r < totalRows; ++r) top += getRowHeight(r);
    return top;
}

int IrregularListBox::getTotalHeight() const
{
    return getRowTop(totalRows);
}

// Finds the first row whose bottom reaches y. With heights 20, 40 and 20, y = 20 still gives row 0
// and y = 21 gives row 1. A y past the end gives the last row, and an empty list gives -1.
int IrregularListBox::calculateFirstVisibleRow(int y) const
{
    if (totalRows <= 0) return -1;
    int sum = 0;
    for (int r = 0; r < totalRows; ++r) {
        sum += getRowHeight(r);
        if (sum >= y) return r;
    }
    return totalRows - 1;
}

// The strict version for hit tests: a row holds its top edge but not its bottom one. With heights
// 20, 40 and 20, y = 20 gives row 1, and a y above or below all rows gives -1.
int IrregularListBox::calculateRowContainingY(int y) const
{
    int top = 0;
    for (int r = 0; r < totalRows; ++r) {
        const int h = getRowHeight(r);
        if (y >= top && y < top + h) return r;
        top += h;
    }
    return -1;
}

// Counts rows from the first visible one until their full heights fill the view, then adds one.
// With heights 20, 40 and 20 and a view of 50 from the top, two rows reach 60, so the answer is 3.
// An empty list answers 1.
int IrregularListBox::calculateVisibleRows(int y, int visibleHeight) const
{
    int row = calculateFirstVisibleRow(y);
    int added = 0, sum = 0;
    if (row >= 0)
        while (sum < visibleHeight && row < totalRows) {
            sum += getRowHeight(row++);
            ++added;
        }
    return added + 1;
}

int IrregularListBox::getRowContainingPosition(int x, int y) const
{
    if (x < 0 || x >= getWidth()) return -1;
    // Turns y from the list's coordinates into the content's by adding the scroll offset and
    // taking off the viewport's own position.
    return calculateRowContainingY(y + viewport->getViewPositionY() - viewport->getY());
}

Rectangle<int> IrregularListBox::getRowPosition(int row, bool relativeToComponentTopLeft) const
{
    int y = viewport->getY() + getRowTop(row);
    // Without this the position ignores scrolling, as if the view were at the top.
    if (relativeToComponentTopLeft) y -= viewport->getViewPositionY();
    return {viewport->getX(), y, viewport->getViewedComponent()->getWidth(), getRowHeight(row)};
}

int IrregularListBox::getVisibleRowWidth() const
{
    return viewport->getViewWidth();
}

int IrregularListBox::getNumRowsOnScreen() const
{
    return calculateVisibleRows(viewport->getViewPositionY(), viewport->getMaximumVisibleHeight());
}

void IrregularListBox::scrollToEnsureRowIsOnscreen(int row)
{
    viewport->scrollToEnsureRowIsOnscreen(row);
}

void IrregularListBox::repaintRow(int row)
{
    repaint(getRowPosition(row, true));
}

Component *IrregularListBox::getComponentForRowNumber(int row) const
{
    RowComponent *c = viewport->componentForRow(row);
    // Null both for a row that is off screen and for one that has no custom component.
    return c ? c->custom.get() : nullptr;
}

// ---- selection ----------------------------------------------------------------------------

int IrregularListBox::getSelectedRow(int index) const
{
    // index counts through the selected rows in ascending order; it is not a row number.
    return isPositiveAndBelow(index, selected.size()) ? selected[index] : -1;
}

int IrregularListBox::getLastRowSelected() const
{
    return isRowSelected(lastRowSelected) ? lastRowSelected : -1;
}

void IrregularListBox::selectRow(int row, bool dontScroll, bool deselectOthersFirst)
{
    selectRowInternal(row, dontScroll, deselectOthersFirst, false);
}

// The single way a row becomes selected. Setting the row, scrolling, remembering it and telling
// the model happen in that order. A row out of range clears the selection if the others were to
// go, and otherwise does nothing.
void IrregularListBox::selectRowInternal(int row, bool dontScroll, bool deselectOthersFirst,
                                         bool isMouseClick)
{
    if (!multipleSelection) deselectOthersFirst = true;
    // Nothing would change: no scroll and no call to the model. It goes on when other selected
    // rows still have to be cleared.
    if (isRowSelected(row) && !(deselectOthersFirst && getNumSelectedRows() > 1)) return;
    if (isPositiveAndBelow(row, totalRows)) {
        if (deselectOthersFirst) selected.clear();
        selected.addRange({row, row + 1});
        // An unsized list has no view to scroll a row into.
        if (getHeight() == 0 || getWidth() == 0) dontScroll = true;
        viewport->selectRow(row, dontScroll, lastRowSelected, totalRows, isMouseClick);
        // Only now, as the viewport compares the row with the previous selection.
        lastRowSelected = row;
        model->selectedRowsChanged(row);
    } else if (deselectOthersFirst) {
        deselectAllRows();
    }
}

// Adds a range to the selection without removing anything, and makes last the row that later moves
// start from. In single selection only last is selected.
void IrregularListBox::selectRangeOfRows(int first, int last, bool dontScroll)
{
    if (multipleSelection && first != last) {
        const int maxRow = jmax(0, totalRows - 1);
        // Callers may pass rows beyond either end, such as -1 or INT_MAX; both ends are brought
        // into the list here.
        first = jlimit(0, maxRow, first);
        last = jlimit(0, maxRow, last);
        selected.addRange({jmin(first, last), jmax(first, last) + 1});
        // last is taken out again because selectRowInternal returns early for a selected row. From
        // 2 to 5, rows 2 to 4 are set here, and row 5 then goes through the full path with its
        // scroll and its single call to the model.
        selected.removeRange({last, last + 1});
    }
    selectRowInternal(last, dontScroll, false, true);
}

void IrregularListBox::flipRowSelection(int row)
{
    if (isRowSelected(row))
        deselectRow(row);
    else
        selectRowInternal(row, false, false, true);
}

void IrregularListBox::deselectRow(int row)
{
    if (!isRowSelected(row)) return;
    selected.removeRange({row, row + 1});
    // The lowest row still selected takes over, or -1 if none is left.
    if (row == lastRowSelected) lastRowSelected = getSelectedRow(0);
    viewport->updateContents();
    model->selectedRowsChanged(lastRowSelected);
}

void IrregularListBox::deselectAllRows()
{
    if (selected.isEmpty()) return;
    selected.clear();
    lastRowSelected = -1;
    viewport->updateContents();
    model->selectedRowsChanged(lastRowSelected);
}

// Command flips the row, shift extends from the last selected row, and a plain click selects the
// row alone.
void IrregularListBox::selectRowsBasedOnModifierKeys(int row, ModifierKeys mods, bool isMouseUp)
{
    if (multipleSelection && mods.isCommandDown()) {
        flipRowSelection(row);
    } else if (multipleSelection && mods.isShiftDown() && lastRowSelected >= 0) {
        selectRangeOfRows(lastRowSelected, row);
    } else if (!mods.isPopupMenu() || !isRowSelected(row)) {
        // A press on a row that is already selected keeps the others; the release then clears them
        // and leaves this row alone.
        selectRowInternal(row, false, !(multipleSelection && !isMouseUp && isRowSelected(row)), true);
    }
}

// ---- keys and mouse -----------------------------------------------------------------------

bool IrregularListBox::keyPressed(const KeyPress &key)
{
    // Page moves go by the number of rows counted from the current scroll position, which varies
    // with the heights of the rows there.
    const int page = getNumRowsOnScreen();
    // Shift extends only when there is a row to extend from; otherwise the key moves the selection
    // as usual. Extending passes rows without clamping, as selectRangeOfRows does that, while the
    // plain moves clamp for themselves.
    const bool extend = multipleSelection && lastRowSelected >= 0 && key.getModifiers().isShiftDown();
    const int last = lastRowSelected;
    if (key.isKeyCode(KeyPress::upKey)) {
        if (extend)
            selectRangeOfRows(last, last - 1);
        else
            selectRow(jmax(0, last - 1));
    } else if (key.isKeyCode(KeyPress::downKey)) {
        if (extend)
            selectRangeOfRows(last, last + 1);
        else
            selectRow(jmin(totalRows - 1, jmax(0, last) + 1));
    } else if (key.isKeyCode(KeyPress::pageUpKey)) {
        if (extend)
            selectRangeOfRows(last, last - page);
        else
            selectRow(jmax(0, jmax(0, last) - page));
    } else if (key.isKeyCode(KeyPress::pageDownKey)) {
        if (extend)
            selectRangeOfRows(last, last + page);
        else
            selectRow(jmin(totalRows - 1, jmax(0, last) + page));
    } else if (key.isKeyCode(KeyPress::homeKey)) {
        if (extend)
            selectRangeOfRows(last, 0);
        else
            selectRow(0);
    } else if (key.isKeyCode(KeyPress::endKey)) {
        if (extend)
            selectRangeOfRows(last, totalRows - 1);
        else
            selectRow(totalRows - 1);
    } else if (key.isKeyCode(KeyPress::returnKey) && isRowSelected(last)) {
        model->returnKeyPressed(last);
    } else if ((key.isKeyCode(KeyPress::deleteKey) || key.isKeyCode(KeyPress::backspaceKey)) &&
               isRowSelected(last)) {
        model->deleteKeyPressed(last);
    } else if (multipleSelection && key == KeyPress('a', ModifierKeys::commandModifier, 0)) {
        // INT_MAX stands for the last row and is clamped to it.
        selectRangeOfRows(0, INT_MAX);
    } else {
        // Lets the key go on to the parent components.
        return false;
    }
    return true;
}

bool IrregularListBox::keyStateChanged(bool isKeyDown)
{
    // Claims the state change while one of these keys is held, so that a parent doesn't act on it
    // as well.
    return isKeyDown && (KeyPress::isKeyCurrentlyDown(KeyPress::upKey) ||
                         KeyPress::isKeyCurrentlyDown(KeyPress::pageUpKey) ||
                         KeyPress::isKeyCurrentlyDown(KeyPress::downKey) ||
                         KeyPress::isKeyCurrentlyDown(KeyPress::pageDownKey) ||
                         KeyPress::isKeyCurrentlyDown(KeyPress::homeKey) ||
                         KeyPress::isKeyCurrentlyDown(KeyPress::endKey) ||
                         KeyPress::isKeyCurrentlyDown(KeyPress::returnKey));
}

void IrregularListBox::mouseMove(const MouseEvent &e)
{
    model->listBoxItemMouseMoved(-1, e);
}

void IrregularListBox::mouseExit(const MouseEvent &e)
{
    model->listBoxItemMouseMoved(-1, e);
}

void IrregularListBox::mouseUp(const MouseEvent &e)
{
    // Leaves out the release that ends a drag.
    if (e.mouseWasClicked()) model->backgroundClicked(e);
}

void IrregularListBox::mouseWheelMove(const MouseEvent &e, const MouseWheelDetails &wheel)
{
    // One event may move both bars. If neither visible bar takes it, the default handling passes
    // it to the parent, so a short list inside a larger scrolling view doesn't block the wheel.
    bool used = false;
    if (wheel.deltaX != 0.0f && viewport->getHorizontalScrollBar().isVisible()) {
        used = true;
        viewport->getHorizontalScrollBar().mouseWheelMove(e, wheel);
    }
    if (wheel.deltaY != 0.0f && viewport->getVerticalScrollBar().isVisible()) {
        used = true;
        viewport->getVerticalScrollBar().mouseWheelMove(e, wheel);
    }
    if (!used) Component::mouseWheelMove(e, wheel);
}

// ---- painting and layout ------------------------------------------------------------------

void IrregularListBox::paint(Graphics &)
{
    // Loads the rows on the first paint if nobody has called updateContent by then.
    if (!updatedOnce) updateContent();
}

void IrregularListBox::paintBackground(Graphics &g)
{
    model->paintBackground(g, 0, 0, getWidth(), getHeight());
}

void IrregularListBox::resized()
{
    viewport->setBounds(getLocalBounds());
    viewport->setSingleStepSizes(20, lineHeight);
    // False leaves placing the rows to visibleAreaChanged, which a change in the visible area sets
    // off.
    viewport->updateVisibleArea(false);
}

void IrregularListBox::visibilityChanged()
{
    viewport->updateVisibleArea(true);
}

// ---- drag ---------------------------------------------------------------------------------

Image IrregularListBox::createSnapshotOfRows(const SparseSet<int> &rows, int &imageX, int &imageY)
{
    // The first pass finds the area covered by the dragged rows on screen, and the second draws
    // them into an image of that size. Rows scrolled out of view have no component and are left
    // out.
    Rectangle<int> area;
    const int first = calculateFirstVisibleRow(viewport->getViewPositionY());
    // Reaching a little too far does no harm, as componentForRow answers null there. In an empty
    // list first is -1 and neither loop runs.
    const int count = getNumRowsOnScreen() + 2;
    for (int row = first; row >= 0 && row < first + count; ++row) {
        if (!rows.contains(row)) continue;
        if (RowComponent *c = viewport->componentForRow(row)) {
            const auto pos = getLocalPoint(c, Point<int>());
            area = area.getUnion({pos.x, pos.y, c->getWidth(), c->getHeight()});
        }
    }
    // Cuts off the parts of edge rows that lie outside the list.
    area = area.getIntersection(getLocalBounds());
    imageX = area.getX();
    imageY = area.getY();
    // At least one pixel each way, so the image is valid even when no dragged row is on screen. It
    // starts out cleared, which leaves gaps between rows transparent.
    Image snapshot(Image::ARGB, jmax(1, area.getWidth()), jmax(1, area.getHeight()), true);
    for (int row = first; row >= 0 && row < first + count; ++row) {
        if (!rows.contains(row)) continue;
        if (RowComponent *c = viewport->componentForRow(row)) {
            // A new context for each row, so one row's origin and clip don't carry over to the
            // next.
            Graphics g(snapshot);
            g.setOrigin(getLocalPoint(c, Point<int>()) - area.getPosition());
            if (g.reduceClipRegion(c->getLocalBounds())) {
                g.beginTransparencyLayer(0.6f);
                c->paintEntireComponent(g, false);
                g.endTransparencyLayer();
            }
        }
    }
    return snapshot;
}

void IrregularListBox::startDragAndDrop(const MouseEvent &e, const SparseSet<int> &rows,
                                        const var &description, bool allowDraggingToOtherWindows)
{
    auto *container = DragAndDropContainer::findParentDragContainerFor(this);
    // Without a drag container among the parents no drag starts, although the row already counts
    // as dragging and its mouseUp won't select.
    if (!container) return;
    int x = 0, y = 0;
    const Image snapshot = createSnapshotOfRows(rows, x, y);
    // The image's corner relative to the mouse, which keeps the picture under the pointer where
    // the rows were. With the image at (0, 40) and the mouse at (30, 50) it is (-30, -10).
    const auto p = Point<int>(x, y) - e.getEventRelativeTo(this).getPosition();
    container->startDragging(description, this, ScaledImage(snapshot), allowDraggingToOtherWindows, &p,
                             &e.source);
}

}  // namespace juce
