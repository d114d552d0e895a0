// A list box of collapsible sections, each an optional header row (a disclosure
// triangle, its name, a row count and a "Show More" / "Show Less" switch) followed by
// its rows while open. It is its own list model: flat row numbers become (section,
// row within the section) and everything else is asked of a section model. Palettes,
// completion lists and side bars are models or subclasses of it. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/components/sectionrows.h"
#include "ruv/core.h"

class RUV_API HierarchicalListBoxModel {
public:
    virtual ~HierarchicalListBoxModel() = default;

    virtual int getNumSections() { return 0; }
    virtual void *getSectionAtIndex(int) { return nullptr; }
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    virtual bool isSectionOpen(void *) { return false; }
    virtual void sectionSetOpen(void *, bool) {}
    virtual bool sectionShowsAll(void *) { return false; }
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *) { return false; }
    virtual void topWasSelected() {}
    virtual int getNumRowsForSection(void *) { return 0; }
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    virtual int getSectionDefaultShowingItemCount(void *) { return 20; }
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual bool getSectionHeaderShowItemCount(void *) { return true; }
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *section);
    // The row's icon, a second icon (may be null), its text and a detail drawn after it.
    virtual void getSectionItem(void *, int, juce::Image &icon, juce::Image *, juce::String &text,
                                juce::String &detail)
    {
        icon = {};
        text.clear();
        detail.clear();
    }
    virtual juce::Font getSectionItemFont(void *section, int row);
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowingAllChanged(void *) {}
    virtual void sectionItemSelected(void *, int) {}
    virtual void sectionItemClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionHeaderSelected(void *) {}
    // True when the model handled the click itself.
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    // True when the model painted the row itself.
    virtual bool paintSectionRowItem(void *, int, juce::Graphics &, int, int, bool) { return false; }
    virtual bool paintSectionHeader(void *, juce::Graphics &, int, int, bool) { return false; }
    virtual void drawDisclosureTriangle(void *section, juce::Graphics &g, int width, int height, bool open,
                                        bool selected, bool);
    virtual void drawMoreOrLess(void *section, juce::Graphics &g, int width, int height);
    virtual juce::Component *refreshComponentForSectionRow(void *, int, bool, juce::Component *existing)
    {
        delete existing;
        return nullptr;
    }
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool) { return juce::Colours::lightgrey; }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool) { return juce::Colours::darkgrey; }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool) { return juce::Colours::black; }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int row, bool selected);
    virtual int getRowHeight() { return 20; }
    virtual bool otherKeyPressed(const juce::KeyPress &, int) { return false; }
    virtual void deleteKeyPressed(void *, int) {}
    virtual void returnKeyPressed(void *, int) {}
    virtual bool getSelectionIsCircular() { return true; }
    virtual bool getTopIsSelectable() { return false; }
    virtual juce::var getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) { return {}; }
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
};

// (The toolkit's list box is already a settable tooltip client.)
class RUV_API HierarchicalListBox : public juce::ListBox, public juce::ListBoxModel {
public:
    HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model);
    ~HierarchicalListBox() override = default;

    virtual HierarchicalListBoxModel *getModel() const { return sectionModel; }

    // Row mapping: a header row is row -1 of its section; rows outside every section
    // have a null section.
    int getNumRows() override;
    void rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader);
    int sectionRowCount(void *section);
    // The flat row of a row within a listed section; 0 for a section the model lacks.
    int sectionAndRowToRow(void *section, int row);

    void toggleHeaderOpen(void *section);
    void setHeaderOpen(void *section, bool open);
    void toggleMoreOrLess(void *section);
    void scrollToSectionHeader(void *section);
    virtual void selectNext();
    virtual void selectPrevious();
    // Keys handed to the list from outside (a search field above it): up and down move
    // the selection, anything else goes to the model.
    virtual bool otherKeyPressed(const juce::KeyPress &key, int row);
    // Flat ranges as rows within a section, each translated from its own first row.
    const juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows, void *&section);

    // juce::ListBoxModel
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void deleteKeyPressed(int row) override;
    void returnKeyPressed(int row) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    void selectedRowsChanged(int lastRow) override;

private:
    sectionrows::Place placeOf(int row);
    bool selectable(int row);
    void paintHeader(void *section, juce::Graphics &g, int width, int height, bool selected);
    void paintItem(void *section, int row, juce::Graphics &g, int width, int height, bool selected);

    HierarchicalListBoxModel *sectionModel;
};
