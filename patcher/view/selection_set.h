// An ordered set of selected canvas components (boxes or cords) that marks each
// member with the component property "selected".
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ruv/core.h"

class PatcherComponent;

class RUV_API SelectedComponentSet {
public:
    void setOwner(PatcherComponent *owner) { owner_ = owner; }

    bool isSelected(juce::Component *c) const;
    void select(juce::Component *c);
    void deselect(juce::Component *c);
    void deselectAll();
    const std::vector<juce::Component *> &items() const { return items_; }
    int size() const { return static_cast<int>(items_.size()); }

    // A locked view keeps nothing selected; a presentation view only what it shows.
    void updateSelectionForView();

private:
    PatcherComponent *owner_ = nullptr;
    std::vector<juce::Component *> items_;
};
