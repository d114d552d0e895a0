// The reference bar's face: a sectioned list over the box's categories, one section per
// category, its rows the entries the box's last filter kept.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/components/hierarchicallistbox.h"
#include "ruv/core.h"

// Answers a sectioned list's questions straight from the box, keeping no copy of categories, rows
// or open states. The list gets a section pointer from getSectionAtIndex and passes it back to the
// other methods, which read or change the category behind it. Double clicks and selection changes
// are forwarded to the box along with that category and the row. refbarComponent owns one such
// model together with the list that reads it, and the list must be told to update when the box's
// categories change.
class RUV_API refbar : public HierarchicalListBoxModel {
public:
    explicit refbar(object *box) : box_(box) {}

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return 150; }
    bool getSectionHeaderShowItemCount(void *) override { return false; }
    juce::Font getSectionHeaderFont(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &icon, juce::Image *second, juce::String &text,
                        juce::String &detail) override;
    // A single click needs no action of its own: selection arrives through
    // selectedRowsChangedInSection, and opening through the double click.
    void sectionItemClicked(void *, int, const juce::MouseEvent &) override {}
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool selected) override;
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    int getRowHeight() override { return 24; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }

private:
    // Borrowed, never deleted here; it must outlive the model, which goes back to it for its
    // sections.
    object *box_;
};

class RUV_API refbarComponent : public juce::Component {
public:
    explicit refbarComponent(object *box);
    ~refbarComponent() override;
    void resized() override;

    HierarchicalListBox &list() { return *list_; }

private:
    // Declared before list_ so that it is built first: the constructor passes its address to the
    // list.
    std::unique_ptr<refbar> model_;
    std::unique_ptr<HierarchicalListBox> list_;
};
