// The two views of a drag list as the drag list drives them, and the makers that the
// file browser's views install for it (they live in a layer above this one).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

// The list: one row per item of the owner.
class RUV_API DragListTree : public juce::Component {
public:
    virtual void regenerateTree() = 0;
    virtual void setRowHeight(double height) = 0;
    virtual void setBackgroundColour(const jrgba &colour) = 0;
    // The invisible item whose children are the rows.
    virtual juce::TreeViewItem *getRoot() = 0;
    virtual object *getView() const = 0;
};

// The picture grid: one cell per item of the owner.
class RUV_API DragListGrid : public juce::Viewport {
public:
    virtual void regenerateContent() = 0;
};

struct DragListViews {
    DragListTree *(*makeTree)(object *view, object *draglist, object *owner) = nullptr;
    DragListGrid *(*makeGrid)(object *draglist, object *owner, object *view) = nullptr;
};

RUV_API DragListViews &draglist_views();

// The colour of the drag list's last "bgcolor" (transparent before one).
RUV_API jrgba draglist_bgcolor(object *draglist);
