// The snapshot list view box "snapshotlistview": the snapshots of one snapshot object
// as a sectioned list with a last row "New...", and what the snapshot window and the
// tests need to reach of its toolkit side.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/components/hierarchicallistbox.h"
#include "ruv/core.h"
#include "ruv/jbox.h"

struct t_snapshotlistview;
class SnapshotListBoxModel;

// The in-place name editor of one row.
class RUV_API SnapshotLabel : public juce::Label {
public:
    explicit SnapshotLabel(t_snapshotlistview *box);
    int leftInset = 0;

    void parentHierarchyChanged() override;
    void resized() override;
    void editorAboutToBeHidden(juce::TextEditor *) override;

private:
    t_snapshotlistview *box_;
};

class RUV_API SnapshotListBox : public HierarchicalListBox {
public:
    SnapshotListBox(SnapshotListBoxModel *model);
    HierarchicalListBoxModel *getModel() const override;
    void selectNext() override;
    void fixSelection();
    // The selected row within the section, -1 when none.
    int getSelectedSnapshot();
    bool keyPressed(const juce::KeyPress &key) override;

private:
    SnapshotListBoxModel *model_;
};

class RUV_API SnapshotListBoxModel : public HierarchicalListBoxModel {
public:
    explicit SnapshotListBoxModel(t_snapshotlistview *box);
    ~SnapshotListBoxModel() override;

    int getNumSections() override { return 1; }
    void *getSectionAtIndex(int) override;
    bool sectionHeaderIsSelectable(void *) override { return false; }
    bool isSectionOpen(void *) override { return true; }
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *) override { return true; }
    int getNumRowsForSection(void *) override;
    int getSectionDefaultShowingItemCount(void *) override { return 30; }
    bool getSectionHeaderShowItemCount(void *) override { return false; }
    juce::String getSectionHeaderName(void *) override { return "Snapshots"; }
    int getRowHeight() override { return 24; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
    juce::Font getSectionItemFont(void *, int) override;
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    void getSectionItem(void *, int row, juce::Image &icon, juce::Image *second, juce::String &text,
                        juce::String &detail) override;
    bool paintSectionRowItem(void *, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *, juce::Graphics &g, int width, int height, bool selected) override;
    void sectionItemClicked(void *, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *, int row) override;
    void deleteKeyPressed(void *, int row) override;
    void returnKeyPressed(void *, int row) override;
    juce::Component *refreshComponentForSectionRow(void *, int row, bool selected,
                                                   juce::Component *existing) override;
    juce::var getSectionDragSourceDescription(void *, const juce::SparseSet<int> &rows) override;

    t_snapshotlistview *box;
    int editRow = -1;
    SnapshotListBox *list = nullptr;
    // The icon of a row (1 to 7), possibly null.
    const juce::Image &icon(int n) const { return icons_[n - 1]; }
    bool isNewRow(int row);

private:
    void popup(int row, const juce::MouseEvent &e);
    void takeBack(juce::Component *existing);

    std::unique_ptr<SnapshotLabel> parked_;
    juce::Component::SafePointer<SnapshotLabel> handed_;
    juce::Image icons_[7];
};

class RUV_API SnapshotListViewComponent : public juce::Component {
public:
    explicit SnapshotListViewComponent(t_snapshotlistview *box);
    ~SnapshotListViewComponent() override;
    void resized() override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    // Tells the box when the list gains or loses the keyboard focus.
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    SnapshotListBoxModel *model;
    SnapshotListBox *list;
};

// The box's component in the last view that showed it (null before).
RUV_API SnapshotListViewComponent *snapshotlistview_component(object *box);
// Registers "snapshotlistview" (box), with the snapshot window that shows it.
RUV_API void snapshotlistview_initclass();
// The snapshot window's maker registers the box class through this.
void snapshotlistview_makeclass();
// Rebuilds the rows from the snapshot object.
RUV_API void snapshotlistview_refresh(object *box);
// The move of a drag from `from` to the insertion row `insertion`, as a drop does it.
RUV_API void snapshotlistview_drop(object *box, long from, long insertion);
