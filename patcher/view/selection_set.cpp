// Selected components of a canvas, in the order they were selected.
#include "patcher/view/selection_set.h"

#include <algorithm>

#include "patcher/view/patcher_component.h"

namespace {

const juce::Identifier &selected_id()
{
    static const juce::Identifier id("selected");
    return id;
}

}  // namespace

bool SelectedComponentSet::isSelected(juce::Component *c) const
{
    return std::find(items_.begin(), items_.end(), c) != items_.end();
}

void SelectedComponentSet::select(juce::Component *c)
{
    if (!c || isSelected(c)) return;
    items_.push_back(c);
    c->getProperties().set(selected_id(), true);
    c->repaint();
}

void SelectedComponentSet::deselect(juce::Component *c)
{
    auto it = std::find(items_.begin(), items_.end(), c);
    if (it == items_.end()) return;
    items_.erase(it);
    c->getProperties().set(selected_id(), false);
    c->repaint();
}

void SelectedComponentSet::deselectAll()
{
    std::vector<juce::Component *> gone;
    gone.swap(items_);
    for (juce::Component *c : gone) {
        c->getProperties().set(selected_id(), false);
        c->repaint();
    }
}

void SelectedComponentSet::updateSelectionForView()
{
    if (!owner_) return;
    if (owner_->getLocked()) {
        deselectAll();
        return;
    }
    if (!owner_->getPresentation()) return;
    std::vector<juce::Component *> keep = items_;
    for (juce::Component *c : keep)
        if (!c->isVisible()) deselect(c);
}
