// The canvas's near-mouse state and its listeners: each change of what is under the
// mouse reaches the listeners as the exit of the old kind and the enter of the new.
#include "patcher/view/patcher_component.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"

namespace {

using Notify = void (PatcherComponentListener::*)(PatcherComponent *);

// Picks the listener call that announces the end of a near state. A state without a case gives
// null, and updateMouseNearParameters then sends nothing.
Notify exit_of(long state)
{
    switch (state) {
        case PatcherComponent::HitBox:
            return &PatcherComponentListener::mouseExitBox;
        case PatcherComponent::HitInlet:
            return &PatcherComponentListener::mouseExitInletArea;
        case PatcherComponent::HitOutlet:
            return &PatcherComponentListener::mouseExitOutletArea;
        case PatcherComponent::HitLine:
            return &PatcherComponentListener::mouseExitLine;
        case PatcherComponent::HitLineLocked:
            return &PatcherComponentListener::mouseExitLineLocked;
        default:
            return nullptr;
    }
}

// Mirror of exit_of. Keep the two switches in step: a state with a case in only one of them would
// give listeners an enter without its exit, or the reverse.
Notify enter_of(long state)
{
    switch (state) {
        case PatcherComponent::HitBox:
            return &PatcherComponentListener::mouseEnterBox;
        case PatcherComponent::HitInlet:
            return &PatcherComponentListener::mouseEnterInletArea;
        case PatcherComponent::HitOutlet:
            return &PatcherComponentListener::mouseEnterOutletArea;
        case PatcherComponent::HitLine:
            return &PatcherComponentListener::mouseEnterLine;
        case PatcherComponent::HitLineLocked:
            return &PatcherComponentListener::mouseEnterLineLocked;
        default:
            return nullptr;
    }
}

}  // namespace

void PatcherComponent::addPatcherComponentListener(std::unique_ptr<PatcherComponentListener> listener)
{
    // The canvas takes ownership of the listener; a null one is dropped, so the list holds no
    // empty entries.
    if (listener) listeners_.push_back(std::move(listener));
}

void PatcherComponent::updateMouseNearParameters(long state, juce::Component *component, long index)
{
    // All three values must match to count as no change. Going from inlet 0 to inlet 1 of one box
    // keeps state and component but changes the index, so listeners get an exit and then an enter.
    if (state == nearState_ && component == nearComponent_.getComponent() && index == nearIndex_) return;
    // The exit goes out while the fields still hold the old component and index, so a listener
    // that asks the canvas sees what is being left. The enter below runs after they are stored,
    // for the same reason.
    if (Notify exit = exit_of(nearState_))
        notifyListeners([this, exit](PatcherComponentListener &l) { (l.*exit)(this); });
    nearState_ = state;
    nearComponent_ = component;
    nearIndex_ = index;
    if (Notify enter = enter_of(state))
        notifyListeners([this, enter](PatcherComponentListener &l) { (l.*enter)(this); });
    // Entering a box shows its annotation.
    if (state == HitBox)
        if (auto *box = dynamic_cast<BoxComponent *>(component)) box->showAnnotation();
}
