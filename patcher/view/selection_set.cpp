// Selected components of a canvas, in the order they were selected: marking, the
// notifications every change sends, the objects as atoms, and which sizing handles a
// selected box shows.
#include "patcher/view/selection_set.h"

#include <algorithm>
#include <unordered_set>

#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/two_ended_find.h"
#include "ruv/atom.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Answers from both the shared "selected" property and this set's own members_, since the property
// alone doesn't tell which set a component belongs to. Every change below keeps items_ (the order)
// and members_ (the lookup) in step and does so before anyone is notified, so a callback that asks
// sees the new state. Null answers false.
bool SelectedComponentSet::isSelected(const juce::Component *c) const
{
    return c && static_cast<bool>(c->getProperties()[SelectableComponent::selectedProperty()]) &&
           members_.count(c) != 0;
}

void SelectedComponentSet::select(SelectableComponent *c)
{
    // Only the property is tested here, so a component already marked is neither moved to the end
    // nor announced again.
    if (!c || c->isSelected()) return;
    items_.push_back(c);
    members_.insert(c);
    itemSelected(c);
}

void SelectedComponentSet::remove(SelectableComponent *c)
{
    // The lookup turns away a non-member before items_ is searched at all.
    if (!members_.erase(c)) return;
    auto it = find_from_both_ends(items_, [c](SelectableComponent *x) { return x == c; });
    if (it != items_.end()) items_.erase(it);
}

void SelectedComponentSet::deselect(SelectableComponent *c)
{
    if (!c || !c->isSelected()) return;
    // Leaves the set before the notifications go out, so listeners no longer count it.
    remove(c);
    itemDeselected(c);
}

void SelectedComponentSet::deselectAll()
{
    std::deque<SelectableComponent *> gone;
    // Emptied before the first notification; the loop walks a private list that callbacks changing
    // the selection can't disturb.
    gone.swap(items_);
    members_.clear();
    for (SelectableComponent *c : gone) itemDeselected(c);
    if (owner_) owner_->deleteRetiredHandles();
}

void SelectedComponentSet::setSelectedComponents(const std::vector<SelectableComponent *> &components)
{
    // The usual request is the selection as it stands with more after it: nothing
    // goes, and only the components after the present ones are looked at.
    const bool grows = components.size() >= items_.size() &&
                       std::equal(items_.begin(), items_.end(), components.begin());
    size_t from = items_.size();
    if (!grows) {
        // With A, B, C selected and B, D requested, A and C go, B stays and D is added. Members
        // that stay keep their old order: asking for B, A while A, B is selected leaves A, B.
        const std::unordered_set<SelectableComponent *> wanted(components.begin(), components.end());
        std::deque<SelectableComponent *> gone, kept;
        for (SelectableComponent *c : items_) (wanted.count(c) ? kept : gone).push_back(c);
        items_.swap(kept);
        for (SelectableComponent *c : gone) members_.erase(c);
        for (SelectableComponent *c : gone) itemDeselected(c);
        // The old size no longer marks a matching start, so the whole request is passed to select,
        // which skips null, repeated and already selected components.
        from = 0;
    }
    for (size_t i = from; i < components.size(); ++i) select(components[i]);
    if (owner_ && !grows) owner_->deleteRetiredHandles();
}

void SelectedComponentSet::itemSelected(SelectableComponent *c)
{
    if (!c->canSelect()) {
        // Undoes what select just added. The property was never set, so a refusal sends no
        // deselection.
        remove(c);
        return;
    }
    c->getProperties().set(SelectableComponent::selectedProperty(), true);
    c->selectionStatusChanged(true);
    c->repaint();
    notifySelectionChanged(c);
}

void SelectedComponentSet::itemDeselected(SelectableComponent *c)
{
    // Must be cleared before the notification below, where updateComponent reads it to decide
    // whether the box gets handles again.
    c->getProperties().set(SelectableComponent::selectedProperty(), false);
    c->selectionStatusChanged(false);
    c->repaint();
    notifySelectionChanged(c);
}

void SelectedComponentSet::notifySelectionChanged(SelectableComponent *c)
{
    symbol *type = c->getType();
    const bool box = type == gensym("box");
    // A cord comes to the front without taking keyboard focus, on deselection as well; boxes keep
    // their stacking order.
    if (!box) c->toFront(false);
    if (owner_) {
        if (patcherview *v = patcherview_cast(owner_->getView()))
            patcherview_notify_attr(v, gensym(box ? "selectedboxes" : "selectedlines"));
    }
    updateComponent(c);
    if (owner_) owner_->notifySelectionChanged(type, c);
}

long SelectedComponentSet::getSelectedObjects(long *count, atom **atoms, long leading, long trailing) const
{
    if (!count || !atoms || leading < 0 || trailing < 0) return -1;
    // With 1 leading, 3 selected and 2 trailing, 6 atoms are needed: objects land at 1 to 3, empty
    // atoms at 0, 4 and 5. A larger buffer is accepted and *count is lowered to 6.
    const long needed = leading + static_cast<long>(items_.size()) + trailing;
    if (*count != 0 && *count < needed) return -1;
    if (*count == 0) {
        *atoms = needed > 0 ? static_cast<atom *>(sysmem_newptrclear(needed * sizeof(atom))) : nullptr;
        if (needed > 0 && !*atoms) return -1;
    } else if (!*atoms) {
        return -1;
    }
    *count = needed;
    auto clear = [](atom *a) {
        atom_setlong(a, 0);
        a->type = atomtype_none;
    };
    for (long i = 0; i < leading; ++i) clear(*atoms + i);
    for (size_t i = 0; i < items_.size(); ++i) atom_setobj(*atoms + leading + i, items_[i]->getObject());
    for (long i = needed - trailing; i < needed; ++i) clear(*atoms + i);
    return 0;
}

void SelectedComponentSet::updateSelectionForView()
{
    if (!owner_) return;
    if (owner_->getLocked()) {
        deselectAll();
        return;
    }
    if (owner_->getPresentation()) {
        // Runs backwards because deselect erases entry i. The bounds check covers notifications
        // that shrink the set further.
        for (size_t i = items_.size(); i-- > 0;) {
            if (i >= items_.size()) continue;
            SelectableComponent *c = items_[i];
            auto *b = c->getType() == gensym("box") ? reinterpret_cast<jbox *>(c->getObject()) : nullptr;
            if (!b || !b->presentation) deselect(c);
        }
    }
    for (size_t i = items_.size(); i-- > 0;) updateComponent(items_[i]);
}

void SelectedComponentSet::updateComponent(SelectableComponent *c)
{
    auto *boxc = dynamic_cast<BoxComponent *>(c);
    if (!boxc || !owner_) return;
    // Old handles go first, so repeated calls never pile them up and a deselected box ends with
    // none.
    owner_->freeBoxSizingComponentsForBoxComponent(boxc);
    if (!boxc->isSelected() || owner_->isScaleActive() || owner_->isScaleSpaceActive()) return;
    auto *b = reinterpret_cast<jbox *>(boxc->getBox());
    if (!b) return;
    const bool growy = b->growy, growboth = b->growboth;
    auto make = [&](int mode, int position) { owner_->createBoxSizingComponent(boxc, mode, position); };
    if (owner_->getPresentation()) {
        // In presentation, a box with neither flag gets only 3 and 7, one with growy alone only
        // the corners, and one with growboth alone all eight.
        if (!growy) make(3, 3), make(7, 7);
        if (growboth) make(1, 1), make(5, 5);
        if (growy || growboth)
            for (int corner : {0, 2, 4, 6}) make(corner, corner);
        return;
    }
    if (growy || growboth) {
        for (int corner : {0, 2, 4, 6}) make(corner, corner);
    } else {
        // All four corner positions show a handle, but each works in mode 3 or 7 instead of a
        // corner mode.
        make(7, 0), make(3, 2), make(3, 4), make(7, 6);
    }
}
