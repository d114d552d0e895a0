// The playlist tree: the list view of a drag list. A flat tree of rows, one per item
// of the owner object, which paints each row itself and hears every gesture, change
// of selection, contextual click, tooltip request, drag and drop on a row as a named
// message with the item's index; the tree only lays the rows out and rebuilds itself
// when asked.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "browser/views/mousehooktreeitem.h"
#include "editor/components/draglistviews.h"
#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

class PlaylistComponent;

class RUV_API PlaylistItem : public MouseHookTreeItem {
public:
    PlaylistItem(PlaylistComponent *component, object *owner, object *view, int index);

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDrag(const juce::MouseEvent &e) override;
    void itemMouseDown(const juce::MouseEvent &e) override;
    void itemMouseUp(const juce::MouseEvent &e) override;
    void itemMouseEnter(const juce::MouseEvent &e) override;
    void itemMouseMove(const juce::MouseEvent &e) override;
    void itemMouseExit(const juce::MouseEvent &e) override;
    bool wantsMouseClick(const juce::MouseEvent &e) override;
    bool wantsMouseDrag(const juce::MouseEvent &e) override;
    bool wantsMouseMove(const juce::MouseEvent &) override { return true; }
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex) override;

    int getIndex() const { return index_; }
    double getPaintedWidth() const { return paintedWidth_; }

protected:
    // The owner's answer to a gesture message: index, point in the row, painted width
    // and modifier flags. Mouse-downs and -ups come in the content's coordinates.
    long tell(const char *message, const juce::MouseEvent &e, bool inContent = false);
    // Where a drop lands: the insert index on the root, this row's index on a row.
    int dropPosition(int insertIndex) const;

    PlaylistComponent *component_;
    object *owner_;
    object *view_;
    int index_;
    double paintedWidth_ = 0;
};

class RUV_API PlaylistRootItem : public PlaylistItem {
public:
    PlaylistRootItem(PlaylistComponent *component, object *owner, object *view);
    bool mightContainSubItems() override { return true; }
};

class RUV_API PlaylistComponent : public DragListTree {
public:
    PlaylistComponent(object *view, object *draglist, object *owner);
    ~PlaylistComponent() override;

    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &) override { return false; }
    void resized() override;

    void showTreeView();
    void regenerateTree() override;
    juce::TreeViewItem *getRoot() override { return root_.get(); }
    void setRowHeight(double height) override { rowHeight_ = height; }
    void setBackgroundColour(const jrgba &colour) override { background_ = colour; }
    object *getView() const override { return view_; }

    double getRowHeight() const { return rowHeight_; }
    juce::TreeView *getTree() const { return tree_.get(); }
    object *getOwner() const { return owner_; }

private:
    std::unique_ptr<PlaylistRootItem> root_;
    std::unique_ptr<juce::TreeView> tree_;
    object *view_;
    object *owner_;
    jrgba background_{0, 0, 0, 0};
    jrgba element_{0, 0, 0, 0};
    double rowHeight_ = 30;
};
