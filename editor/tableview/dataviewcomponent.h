// The table view's component: one per patcher view that shows a table view. It owns
// a sectioned table list box and is its model, turning the list box's sections, rows
// and column ids into the table view's row ids and column names; the table view tells
// it of every change through handleNotification. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

#include "editor/components/hierarchicaltablelistbox.h"
#include "editor/tableview/jdataview.h"
#include "patcher/view/components/drag_recipient.h"

struct _dictionary;
class ZoomController;
class InfoButtonComponent;
class DataTableComponent;

class RUV_API DataViewComponent : public juce::Component,
                                  public DragRecipient,
                                  public HierarchicalTableListBoxModel,
                                  public juce::ComponentListener,
                                  public juce::TableHeaderComponent::Listener {
public:
    explicit DataViewComponent(jdataview *view);
    ~DataViewComponent() override;

    void patchervis(object *patcherView);
    void patcherinvis(object *patcherView);
    void obscuring(object *patcherView, bool closing);
    void handleNotification(jdataview *view, symbol *message, void *data);

    object *getPatcherView() const { return patcherView; }
    // The table view is being freed while this component still shows: from now on the
    // component shows nothing and asks nothing.
    void detachView();
    // Set once the table view is being freed in the middle of a cell change: cells then
    // send no end of their change.
    bool wantsFree() const { return wantFree; }
    HierarchicalTableListBox *getTable() const { return table.get(); }
    jdataview *getView() const { return view; }

    // Queries of the table view's functions; null or 0 before the list box exists.
    void **getSelection();
    void **getRowsForSection(void *section, long *count);
    long selectedRowCount();
    void deselect();
    long getSortColumn();
    int getColumnIdOfIndex(int index, bool onlyVisible);
    juce::ScrollBar *getHorizScrollBar();
    juce::ScrollBar *getVertScrollBar();
    void appendColumnInfo(struct _dictionary *d);
    // The zoom of the canvas that shows the table (null without one): cells the client
    // paints are drawn through its transform and self-sizing columns grow with it.
    ZoomController *getZoomController();
    // The cell whose text editor is open, recorded by the cell's label while it edits;
    // closing clears the section and the column.
    void setEditingCell(void *section, int row, int column);
    void clearEditingCell();
    // The text editor holding the keys in that cell, when the given cell is the one
    // recorded and has a component; null otherwise.
    juce::TextEditor *getSectionCellTextEditor(void *section, int row, int column);
    juce::TextEditor *getCellTextEditor()
    {
        return getSectionCellTextEditor(editingSection, editingRow, editingColumn);
    }
    void setScrollBarsShown(bool vertical, bool horizontal);
    void scrollToCell(void *section, long row, long columnId);
    void scrollToSectionHeader(void *section);
    void selectRowInSection(void *section, long row, bool replace);

    // Cell values for the cell components.
    int getSectionCellText(void *section, int row, int column, char *out, int size);
    juce::Colour getSectionCellTextColour(void *section, int row, int column);
    long getSectionCellTextStyle(void *section, int row, int column);
    int getSectionCellIndent(void *section, int row, int column);
    bool canEditSectionCell(void *section, int row, int column);
    int getSectionCellIntegerValue(void *section, int row, int column);
    double getSectionCellDoubleValue(void *section, int row, int column);
    void setSectionCellIntegerValue(void *section, int row, int column, int v);
    void setSectionCellDoubleValue(void *section, int row, int column, double v);
    void setSectionCellValues(void *section, int row, int column, long count, atom *values);
    void setSectionCellTextValue(void *section, int row, int column, const char *text, bool asSymbol,
                                 bool asString);
    int getSectionCellTextLength(void *section, int row, int column, int *length);
    int getSectionCellValues(void *section, int row, int column, long *count, atom *values);
    int getSectionCellUnitSyms(void *section, int row, int column, long *count, atom **units);
    int getSectionCellMenu(void *section, int row, int column, long *count, atom *items, char **enabled,
                           int *ticked);
    int getSectionCellFileTypes(void *section, int row, int column, long *count, uint32_t **types,
                                char *mustFree);
    juce::String getSectionCellFilterVal(void *section, int row, int column);
    // out must hold kCellDescription bytes; it is emptied first.
    int getSectionCellDescription(void *section, int row, int column, char *out);
    static constexpr int kCellDescription = 4096;
    int getSectionCellIcon(void *section, int row, int column, struct _jsurface **icon);
    void notifyBeginChange(void *section, int row, int column);
    void notifyEndChange(void *section, int row, int column);

    // The cell component of a kind (check box 1, text label 2, slider 3, colour 4, menu 5),
    // disabled when the options ask for it; null for the kinds this table does not make.
    juce::Component *newCustomComponent(int kind, long options, symbol *label);
    const juce::Font &getFont() const { return font; }
    // The cell's clue from the client; empty without one.
    juce::String getCellClue(void *section, int row, int column);

    // Reports of the cell components, which take their clicks themselves.
    void notifySectionCellClicked(void *section, int row, int column);
    void notifySectionCellContextualClicked(void *section, int row, int column);
    // The "editcell" notification: a row off screen is scrolled to first.
    void editSectionCell(void *section, int row, int column);
    // Where the information button sits in a cell of that size.
    juce::Rectangle<int> getSectionCellInfoButtonRect(void *section, int row, int column, int cellWidth,
                                                      int cellHeight);
    InfoButtonComponent *getInfoButton() const { return infoButton.get(); }
    // True when the nearest window holding the component is the active one.
    bool inActiveWindow();

    // Seams for tests: the millisecond clock of type-ahead, and the test of whether a
    // window is the active one (a bare X server has no window manager to say so).
    using Clock = uint32_t (*)();
    static void setClock(Clock clock);
    using ActiveWindowTest = bool (*)(juce::Component &topLevel);
    static void setActiveWindowTest(ActiveWindowTest test);

    // Painting shared with the cell components.
    int drawTextInCell(juce::Graphics &g, juce::Colour colour, const juce::String &text, float x, float width,
                       float height, long style, bool infoButton);
    float getSectionCellTextWidth(void *section, int row, int column);
    void customPaint(symbol *message, juce::Graphics &g, void *section, int row, int column, int width,
                     int height, bool selected);
    bool shouldDrawBottomLine(void *section, int row, int column);

    // juce::Component
    void lookAndFeelChanged() override;
    void paint(juce::Graphics &g) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;

    // DragRecipient: drops go to the client's drag receiver, with the patcher view.
    object *getDragReceiver() override;
    void *getDragReference() override;

    // HierarchicalTableListBoxModel
    int getNumRowsForSection(void *section) override;
    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    juce::Image getSectionHeaderIcon(void *section) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    void paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width, int height,
                                   bool selected) override;
    void paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width, int height,
                          bool selected) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    void getSectionHeaderOutline(bool &top, bool &bottom) override;
    bool sectionHeaderDrawsGradient(void *section) override;
    juce::Colour getSectionHeaderBackgroundColour(void *section, bool selected) override;
    juce::Colour getSectionHeaderTextColour(void *section, bool selected) override;
    juce::Colour getSectionHeaderOutlineColour(void *section, bool selected) override;
    juce::Font getSectionHeaderFont(void *section) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    juce::Component *refreshComponentForSectionCell(void *section, int row, int column, bool selected,
                                                    juce::Component *existing) override;
    void sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &e) override;
    void sectionCellDoubleClicked(void *section, int row, int column, const juce::MouseEvent &e) override;
    void backgroundClicked(const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    void allRowsUnselected() override;
    void returnKeyPressedInSection(void *section, int row) override;
    void deleteKeyPressedInSection(void *section, int row) override;
    bool otherKeyPressedInSection(const juce::KeyPress &key, void *section, int row) override;
    bool keyPressedWhenNothingSelected(const juce::KeyPress &key) override;
    bool ignoreAllKeyPresses() override { return ignoreKeys; }
    juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;
    int getColumnAutoSizeWidthForSection(void *section, int column) override;
    juce::String getSectionCellTooltip(void *section, int row, int column) override;
    void mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &e) override;
    void mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &e) override;
    void mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &e) override;
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;

    // juce::ComponentListener, juce::TableHeaderComponent::Listener
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void tableColumnsChanged(juce::TableHeaderComponent *header) override;
    void tableColumnsResized(juce::TableHeaderComponent *) override {}
    void tableSortOrderChanged(juce::TableHeaderComponent *) override {}

    // The view's context: the menu cells' style menus are built for it.
    object *getContext() const { return context; }
    // Set while a popup menu of the table or of one of its cells is up.
    bool menuShowing = false;
    // The cell whose colour popup is open, or null.
    DataTableComponent *popupCell = nullptr;
    // A transparent screen over the whole table that sends the target "clickinscreen"
    // at the first press (replacing any screen before it); deleting removes it.
    void addClickScreen(object *target);
    void deleteClickScreen();
    juce::Component *getClickScreen() const { return clickScreen.get(); }

    // Where the pointer is (-1 and null for no cell).
    int getHoverRow() const { return hoverRow; }
    int getHoverColumn() const { return hoverColumn; }

private:
    void rebuildFont();
    void initializeTable();
    void addColumn(jcolumn *column);
    int determineColumnFlags(jcolumn *column);
    void showInvisibleColumns();
    void updateColumnVisibility();
    void sortColumn(int id, bool forward);
    void resort();
    void refreshCustomComponentsForRowInSection(void *section, int row, bool selected);
    void refreshCell(void *section, int row, int column);
    void enableRowInSection(void *section, int row, bool enabled);
    void setSectionCellEnabled(void *section, int row, int column, bool enabled);
    void applyContainerSize();
    bool hasKeyFocus();
    void followFocus();
    juce::Colour rowColour(void *rowid, long parity);
    void whiteInsetLines(juce::Graphics &g, int x, int width, int height);
    bool typeAheadKey(const juce::KeyPress &key, bool rowSelected);
    bool returnKeyToCell(void *section, int row, int column);
    void showInfoButton(void *section, int row, int column);
    bool act(symbol *message, void *data, bool &update, bool &repaint);

    jdataview *view;
    object *patcherView = nullptr;
    std::unique_ptr<HierarchicalTableListBox> table;
    juce::Font font;
    bool wantFree = false;
    object *context = nullptr;
    double rowHeight = 18;
    float fontSize = 14;
    symbol *fontName = nullptr;
    juce::Component::SafePointer<juce::Component> patcherComponent;
    int hoverRow = -1, hoverColumn = -1;
    void *hoverSection = nullptr;
    bool ignoreKeys = false;
    bool useFontHeight = true;
    bool hadFocus = false;  // this component or a child held the keyboard focus
    void *editingSection = nullptr;
    int editingRow = -1, editingColumn = -1;
    uint32_t lastKeyTime = 0;
    std::string typeAhead;
    std::unique_ptr<InfoButtonComponent> infoButton;
    std::unique_ptr<juce::Component> clickScreen;
};
