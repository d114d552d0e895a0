// Tree items that take the mouse themselves. Each row of such an item is a component
// of the item's own over the toolkit's row: on a mouse-down it asks the item whether
// it wants the click, and an item that does hears the down and the up, with the event
// in the coordinates of the tree's content, and is neither selected nor clicked; an
// item that wants moves hears enter, move and exit, and one that wants drags hears
// them, each relative to its row. Otherwise the row selects, clicks and starts drags
// as the tree itself would.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class RUV_API MouseHookTreeItem : public juce::TreeViewItem {
public:
    virtual void itemDrag(const juce::MouseEvent &) {}
    virtual void itemMouseDown(const juce::MouseEvent &) {}
    virtual void itemMouseUp(const juce::MouseEvent &) {}
    virtual void itemMouseEnter(const juce::MouseEvent &) {}
    virtual void itemMouseMove(const juce::MouseEvent &) {}
    virtual void itemMouseExit(const juce::MouseEvent &) {}
    virtual bool wantsMouseClick(const juce::MouseEvent &) { return false; }
    virtual bool wantsMouseDrag(const juce::MouseEvent &) { return false; }
    virtual bool wantsMouseMove(const juce::MouseEvent &) { return false; }
    // The picture a drag of the row shows; none: a faded picture of the row.
    virtual juce::Image getDragImage() { return {}; }

    std::unique_ptr<juce::Component> createItemComponent() override;
};
