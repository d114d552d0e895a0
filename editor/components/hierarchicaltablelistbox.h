// A table list box whose rows are grouped into collapsible sections. It is its own
// table model: flat row numbers become (section, row within the section) and every
// cell operation goes to a section model. Each visible section header is one row
// drawn by a header component as wide as the table.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
// The toolkit build's cell hover calls of table models.
#include <juce_gui_basics/widgets/juce_TableListBoxCellHover.h>

#include "editor/components/sectionrows.h"
#include "ruv/core.h"

class HierarchicalTableListBox;

// Sections are opaque pointers chosen by the model. The list box only hands them back and never
// looks inside, but it takes null to mean no section, so a real section needs a non-null pointer
// that stays the same between calls. The defaults describe an empty table.
class RUV_API HierarchicalTableListBoxModel {
public:
    virtual ~HierarchicalTableListBoxModel() = default;

    // Both flags are read afresh at each selectNext and selectPrevious, so they can be changed at
    // any time without telling the list box.
    bool selectionIsCircular = true;
    bool topIsSelectable = false;

    virtual int getNumSections() { return 0; }
    virtual void *getSectionAtIndex(int) { return nullptr; }
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    // A model with collapsible sections must override this together with sectionSetOpen. The
    // default setter stores nothing, so its sections would stay open whatever the user clicks.
    virtual bool isSectionOpen(void *) { return true; }
    virtual void sectionSetOpen(void *, bool) {}
    // The same pairing holds here: toggleMoreOrLess reads this, then passes the opposite to
    // sectionSetShowsAll, which has to remember it.
    virtual bool sectionShowsAll(void *) { return true; }
    virtual void sectionSetShowsAll(void *, bool) {}
    // Headers are off by default, and without one a section has no triangle or switch to click.
    virtual bool isSectionHeaderVisible(void *) { return false; }
    virtual void topWasSelected() {}
    virtual bool sectionHeaderDrawsGradient(void *) { return true; }
    // This must be the full count, even while only the first rows are showing. The "Show More"
    // text subtracts the default count from it, and the switch disappears if the two are equal.
    virtual int getNumRowsForSection(void *) { return 0; }
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    // 0 means no limit, so by default there is no "Show More" switch.
    virtual int getSectionDefaultShowingItemCount(void *) { return 0; }
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *) { return juce::Font(15.0f, juce::Font::bold); }
    // The numbers are the row within the section, the column id, the width and the height,
    // followed by whether the row is selected.
    virtual void paintSectionCell(juce::Graphics &, void *, int, int, int, int, bool) {}
    virtual void paintSectionRowBackground(juce::Graphics &, void *, int, int, int, bool) {}
    // The model takes ownership of the existing component and must either return it for reuse or
    // delete it, as done here. It may be null, but it is not one of the section header components,
    // which the list box removes first.
    virtual juce::Component *refreshComponentForSectionCell(void *, int, int, bool, juce::Component *existing)
    {
        delete existing;
        return nullptr;
    }
    virtual void sectionOpeningChanged(void *) {}
    // Called once the new state is stored but before the table recounts its rows, so a model can
    // still rebuild its row list here.
    virtual void sectionShowsAllChanged(void *) {}
    virtual void sectionHeaderSelected(void *) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void sectionCellClicked(void *, int, int, const juce::MouseEvent &) {}
    virtual void sectionCellDoubleClicked(void *, int, int, const juce::MouseEvent &) {}
    virtual void backgroundClicked(const juce::MouseEvent &) {}
    virtual void sortOrderChanged(int, bool) {}
    virtual juce::String getSectionCellTooltip(void *, int, int) { return {}; }
    // The rows count from the section's own first row. The set is shared and soon refilled, so
    // copy it if it is needed after the call.
    virtual juce::var getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) { return {}; }
    virtual void mouseEnteredSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void mouseExitedSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void mouseMovedInSectionCell(void *, int, int, const juce::MouseEvent &) {}
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
    virtual void returnKeyPressedInSection(void *, int) {}
    virtual void deleteKeyPressedInSection(void *, int) {}
    // Up and down do not arrive here, because the list box uses them to move the selection. Return
    // true if the key was used.
    virtual bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) { return false; }
    // Also receives the delete key when the selection is outside every section.
    virtual bool keyPressedWhenNothingSelected(const juce::KeyPress &) { return false; }
    virtual bool ignoreAllKeyPresses() { return false; }
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool) { return juce::Colours::lightgrey; }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool) { return juce::Colours::darkgrey; }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool) { return juce::Colours::black; }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int, bool) { return juce::Colours::white; }
    // The first flag is the line along the top, the second the one along the bottom. Both come in
    // as false.
    virtual void getSectionHeaderOutline(bool &, bool &) {}
    virtual juce::Colour getSectionHeaderOutlineColour(void *, bool) { return juce::Colours::grey; }
    virtual int getRowHeight() { return 20; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    // Also called when the row last selected is a section header, so it does not prove that the
    // table's selection is empty.
    virtual void allRowsUnselected() {}
    virtual int getColumnAutoSizeWidthForSection(void *, int) { return 0; }
};

// The row of a section header: lives in the first visible column but spans the table.
class RUV_API HTLBSectionHeaderComponent : public juce::Component {
public:
    HTLBSectionHeaderComponent(int row, HierarchicalTableListBox *owner, HierarchicalTableListBoxModel *model,
                               void *section, bool selected);
    ~HTLBSectionHeaderComponent() override = default;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void drawDisclosureTriangle(void *section, juce::Graphics &g, int width, int height, bool open,
                                bool selected);

    void *getSection() const { return section; }
    int getRow() const { return row; }

private:
    int row;
    HierarchicalTableListBox *owner;
    HierarchicalTableListBoxModel *model;
    void *section;
    // The state at the time of building. It does not follow later changes; a new selection shows
    // up through a replacement component.
    bool selected;
    bool resizing = false;
    // Left edge of the switch as last painted, in this component's coordinates. paint writes it
    // and mouseDown compares clicks with it, so it is only as recent as the last paint that drew
    // the switch.
    float showMoreX = 0;
};

// This object is both the view and its own table model, so a subclass that overrides a table
// callback replaces the translation to sections for that callback. Section-specific behaviour
// belongs in the section model instead.
class RUV_API HierarchicalTableListBox : public juce::TableListBox,
                                         public juce::TableListBoxModel,
                                         public juce::TableListBoxCellHover {
public:
    HierarchicalTableListBox(const juce::String &name, HierarchicalTableListBoxModel *model);
    ~HierarchicalTableListBox() override = default;

    // Null if the list box was built without a model; it then reports no rows.
    HierarchicalTableListBoxModel *getSectionModel() const { return sectionModel; }

    bool keyPressed(const juce::KeyPress &key) override;

    // Table model operations, turned into section operations.
    int getNumRows() override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void backgroundClicked(const juce::MouseEvent &e) override;
    void paintRowBackground(juce::Graphics &g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics &g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component *refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component *existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent &e) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent &e) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    int getColumnAutoSizeWidth(int columnId) override;
    juce::String getCellTooltip(int row, int columnId) override;
    // Public so that another component, such as a search field, can forward keys along with the
    // row they apply to.
    virtual bool otherKeyPressed(const juce::KeyPress &key, int row);
    virtual bool ignoreAllKeyPresses();
    void mouseEnteredCell(int row, int columnId, const juce::MouseEvent &e) override;
    void mouseExitedCell(int row, int columnId, const juce::MouseEvent &e) override;
    void mouseMovedInCell(int row, int columnId, const juce::MouseEvent &e) override;
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    // Row mapping.
    void rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader);
    // Gives 0 when there is no section model.
    int sectionRowCount(void *section);
    // -1 for a closed section, 0 for one the model does not list.
    int sectionAndRowToRow(void *section, int row);

    // Addressing by section.
    juce::Component *getSectionCellComponent(void *section, int columnId, int row);
    juce::Rectangle<int> getSectionCellPosition(void *section, int columnId, int row, bool relativeToTable);
    juce::Component *getSectionRowComponent(void *section, int row);
    // Does nothing for a closed section; open it first if the row has to be selected.
    void selectRowInSection(void *section, int row, bool dontScroll, bool deselectOthersFirst);
    void flipRowSelectionInSection(void *section, int row);
    bool isRowSelectedInSection(void *section, int row);
    void scrollToEnsureSectionRowIsOnscreen(void *section, int row);
    void getSelectedRowsAndSection(juce::SparseSet<int> &rows, void *&section);

    void toggleHeaderOpen(void *section);
    void setHeaderOpen(void *section, bool open);
    void toggleMoreOrLess(void *section);
    void scrollToSectionHeader(void *section);
    void selectNext();
    void selectPrevious();

private:
    const juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows, void *&section);
    bool selectable(int row);
    sectionrows::Place placeOf(int row);

    // Not owned and never deleted here, so the model must outlive the list box. It is set in the
    // constructor and may be null, which the methods using it have to allow for.
    HierarchicalTableListBoxModel *sectionModel;
};
