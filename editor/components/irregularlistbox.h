// A scrolling list whose rows differ in height: every row is a whole number of
// lines, as many as its model says. Selection, keys, mouse, recycled row components
// and drag snapshots follow the toolkit's fixed-height list box.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ruv/core.h"

namespace juce {

// A model has to supply the row count and the painting of a row. The other calls have bodies of
// their own, so a subclass overrides just those it needs.
class RUV_API IrregularListBoxModel {
public:
    virtual ~IrregularListBoxModel() = default;
    virtual int getNumRows() = 0;
    virtual int getLinesForRow(int row);
    virtual void paintListBoxItem(int row, Graphics &g, int width, int height, bool selected) = 0;
    virtual Component *refreshComponentForRow(int row, bool selected, Component *existing);
    virtual void listBoxItemClicked(int row, const MouseEvent &e);
    virtual void listBoxItemDoubleClicked(int row, const MouseEvent &e);
    // Row -1: the pointer is over no row.
    virtual void listBoxItemMouseMoved(int row, const MouseEvent &e);
    virtual void backgroundClicked(const MouseEvent &e);
    virtual void selectedRowsChanged(int lastRowSelected);
    virtual void deleteKeyPressed(int lastRowSelected);
    virtual void returnKeyPressed(int lastRowSelected);
    virtual void listWasScrolled();
    virtual var getDragSourceDescription(const SparseSet<int> &rows);
    virtual String getTooltipForRow(int row);
    virtual MouseCursor getMouseCursorForRow(int row);
    virtual void paintBackground(Graphics &g, int x, int y, int width, int height);
};

class RUV_API IrregularListBox : public Component, public SettableTooltipClient {
public:
    IrregularListBox(const String &name, IrregularListBoxModel *model);
    // Defined out of line because viewport is a unique_ptr to ListViewport, which is still an
    // incomplete type here. A destructor defaulted in this header would need the full class and
    // would not compile without it.
    ~IrregularListBox() override;

    // Hands out the plain pointer the box keeps. It does not become null when the model is
    // destroyed, so it is good only while the model lives.
    IrregularListBoxModel *getModel() const { return model; }
    void updateContent();
    void setLineHeight(int height);
    int getLineHeight() const { return lineHeight; }
    // Stores the flag and does no more: turning it off leaves a selection of several rows standing
    // until another call changes it.
    void setMultipleSelectionEnabled(bool enabled) { multipleSelection = enabled; }

    // ---- selection
    int getSelectedRow(int index = 0) const;
    // Returns a copy, so a caller can walk the rows while it selects or deselects others, and
    // changes made to the copy do not reach the box.
    SparseSet<int> getSelectedRows() const { return selected; }
    // Counts rows, not ranges: with rows 2 to 4 and row 7 selected, the set holds two ranges and
    // this gives 4.
    int getNumSelectedRows() const { return selected.size(); }
    bool isRowSelected(int row) const { return selected.contains(row); }
    int getLastRowSelected() const;
    void selectRow(int row, bool dontScroll = false, bool deselectOthersFirst = true);
    void selectRangeOfRows(int first, int last, bool dontScroll = false);
    void flipRowSelection(int row);
    void deselectRow(int row);
    void deselectAllRows();
    void selectRowsBasedOnModifierKeys(int row, ModifierKeys mods, bool isMouseUp);
    void selectRowInternal(int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick);

    // ---- geometry (content coordinates unless said otherwise)
    int getRowHeight(int row) const;
    // Rows differ in height, so a top is the sum of the rows above and not a product. With rows of
    // 1, 3 and 2 lines at 22 per line, row 2 starts at 22 + 66 = 88.
    int getRowTop(int row) const;
    int getTotalHeight() const;
    int calculateFirstVisibleRow(int y) const;
    int calculateRowContainingY(int y) const;
    int calculateVisibleRows(int y, int visibleHeight) const;
    int getRowContainingPosition(int x, int y) const;
    Rectangle<int> getRowPosition(int row, bool relativeToComponentTopLeft) const;
    int getVisibleRowWidth() const;
    int getNumRowsOnScreen() const;
    void scrollToEnsureRowIsOnscreen(int row);
    void repaintRow(int row);
    Viewport *getViewport() const;
    Component *getComponentForRowNumber(int row) const;

    // ---- drag
    void startDragAndDrop(const MouseEvent &e, const SparseSet<int> &rows, const var &description,
                          bool allowDraggingToOtherWindows);
    // Virtual, so a subclass can supply an image of its own. The image's position comes back
    // through the two references.
    virtual Image createSnapshotOfRows(const SparseSet<int> &rows, int &imageX, int &imageY);

    void paintBackground(Graphics &g);

    bool keyPressed(const KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void paint(Graphics &g) override;
    void resized() override;
    void visibilityChanged() override;
    void colourChanged() override;
    void parentHierarchyChanged() override;
    void mouseMove(const MouseEvent &e) override;
    void mouseExit(const MouseEvent &e) override;
    void mouseUp(const MouseEvent &e) override;
    void mouseWheelMove(const MouseEvent &e, const MouseWheelDetails &wheel) override;

private:
    class ListViewport;
    class RowComponent;
    friend class ListViewport;
    friend class RowComponent;

    void applyColours();

    IrregularListBoxModel *model;
    std::unique_ptr<ListViewport> viewport;
    SparseSet<int> selected;
    int totalRows = 0;
    // The height of one line, not of a row: a row of three lines takes 66 at this default.
    int lineHeight = 22;
    // -1 while there is no such row, so test it before using it as an index.
    int lastRowSelected = -1;
    bool multipleSelection = false;
    bool updatedOnce = false;
};

}  // namespace juce
