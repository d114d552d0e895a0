// The project window's tree: one header row per category with the project's items below
// it and, in the explicit view, each item's dependencies below the item. Every row is
// asked of the box's model by name; clicks, selections, menus, drags and drops go back
// to it the same way, so the tree itself holds no project state.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class ProjectViewComponent;

// Orders item rows by name, ignoring case; descending when asked.
struct ProjectItemComparator {
    bool descending = false;
    int compareElements(juce::TreeViewItem *a, juce::TreeViewItem *b) const;
};

class RUV_API ProjectCategoryHeaderItem : public juce::TreeViewItem {
public:
    ProjectCategoryHeaderItem(ProjectViewComponent &owner, object *model, void *category, bool root);
    ~ProjectCategoryHeaderItem() override = default;

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged(bool) override {}
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 24; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                              bool) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex) override;

    void *category() const { return category_; }
    bool isRoot() const { return root_; }
    // The name of the model's item at that index of the category, or none.
    symbol *itemNameFromIndex(int index) const;

private:
    void fillBackground(juce::Graphics &g, juce::Rectangle<int> area) const;
    // The root row has no model of its own: it asks the one the box has now.
    object *model() const;

    ProjectViewComponent &owner_;
    object *model_;
    void *category_;
    bool root_;
};

class RUV_API ProjectItem : public juce::TreeViewItem {
public:
    ProjectItem(ProjectViewComponent &owner, object *model, void *category, symbol *name);
    ~ProjectItem() override = default;

    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                              bool) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &) override { return false; }
    void filesDropped(const juce::StringArray &, int) override {}
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &) override { return false; }
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &, int) override {}

    void cacheSelection();
    void deleteSelf();
    void *category() const { return category_; }
    symbol *name() const { return name_; }

private:
    void fillBackground(juce::Graphics &g, juce::Rectangle<int> area, bool selected, bool odd) const;

    ProjectViewComponent &owner_;
    object *model_;
    void *category_;
    symbol *name_;
};

class RUV_API ProjectViewTreeView : public juce::TreeView {
public:
    explicit ProjectViewTreeView(ProjectViewComponent &owner);
    void mouseDown(const juce::MouseEvent &e) override;

private:
    ProjectViewComponent &owner_;
};

class RUV_API ProjectViewComponent : public juce::Component {
public:
    ProjectViewComponent(object *box, object *view, object *model);
    ~ProjectViewComponent() override;

    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void resized() override;

    void showTreeView();
    void regenerateTree();
    // The selected item's category and name; both left alone when no item row is selected.
    void getSelection(void **category, symbol **name) const;
    void restoreSelection(void *category, symbol *name);
    void deselectSelection();

    ProjectViewTreeView &tree() { return *tree_; }
    ProjectCategoryHeaderItem &root() { return *root_; }
    object *box() const { return box_; }
    object *view() const { return view_; }
    object *model() const;  // the box's model, read afresh
    // The model's "viewmode": non-zero shows every item flat.
    bool flat() const { return flat_; }

private:
    object *box_;
    object *view_;
    bool flat_ = false;
    std::unique_ptr<ProjectCategoryHeaderItem> root_;
    std::unique_ptr<ProjectViewTreeView> tree_;
};
