// The selection of a canvas: an ordered set of selected boxes or patch cords that
// marks each member with the component property "selected", tells the view's
// clients, and gives selected boxes their sizing handles.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <unordered_set>
#include <vector>

#include "patcher/view/selectable_component.h"
#include "ruv/core.h"

class PatcherComponent;

class RUV_API SelectedComponentSet {
public:
    SelectedComponentSet() = default;
    virtual ~SelectedComponentSet() = default;
    SelectedComponentSet(const SelectedComponentSet &) = delete;
    SelectedComponentSet &operator=(const SelectedComponentSet &) = delete;

    void setOwner(PatcherComponent *owner) { owner_ = owner; }

    bool isSelected(const juce::Component *c) const;
    // Adds at the end; a component that refuses selection is left out.
    void select(SelectableComponent *c);
    void deselect(SelectableComponent *c);
    void deselectAll();
    // Makes the set exactly these components: the others go first, then the new ones
    // are added in the order given.
    void setSelectedComponents(const std::vector<SelectableComponent *> &components);
    const std::deque<SelectableComponent *> &items() const { return items_; }
    int size() const { return static_cast<int>(items_.size()); }

    // The selected objects as object atoms between `leading` and `trailing` empty
    // atoms. With *count 0 the atoms are allocated (the caller frees them); a smaller
    // non-zero count or a null argument answers -1 without writing.
    long getSelectedObjects(long *count, atom **atoms, long leading, long trailing) const;

    // A locked view keeps nothing selected; a presentation view only the boxes it shows.
    void updateSelectionForView();
    // Gives a box its sizing handles, or takes them away.
    void updateComponent(SelectableComponent *c);

protected:
    virtual void itemSelected(SelectableComponent *c);
    virtual void itemDeselected(SelectableComponent *c);

private:
    void notifySelectionChanged(SelectableComponent *c);
    void remove(SelectableComponent *c);

    PatcherComponent *owner_ = nullptr;
    // In the order selected; a deque, so that the components of a selection going one
    // by one from its start (a delete) leave in constant time.
    std::deque<SelectableComponent *> items_;
    // The same components, for asking whether one is among them.
    std::unordered_set<const juce::Component *> members_;
};
