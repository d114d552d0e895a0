// The inspector button of the canvas: shown while the mouse is over the strip at the
// left edge of an unlocked box that has an action menu, one at a time, and the menu
// it opens.
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/inspector_button.h"
#include "patcher/view/components/post_circular_menu.h"
#include "patcher/view/patcher_component.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// A box whose object is an inner object of its own, or that takes drags.
bool has_action_menu(object *box)
{
    object *o = jbox_get_object(box);
    if (o && o != box) return true;
    if (!o || !zgetfn(o, gensym("dragtarget"))) return false;
    return object_method(o, gensym("dragtarget")) != nullptr;
}

}  // namespace

void PatcherComponent::updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, long hit)
{
    const bool show = box && !getPresentation() && !e.mods.isShiftDown() && !e.mods.isAltDown() &&
                      !e.mods.isCommandDown() && (hit == HitBox || hit == HitBoxEdit) && !box->isEditing() &&
                      boxselectcount() <= 1 && has_action_menu(box->getBox()) &&
                      PostCircularMenu::isPointOverButton(box, e);
    if (!show) {
        removeInspectorButton();
        return;
    }
    if (inspectorButton_ && inspectorButton_->getBoxComponent() == box) return;
    removeInspectorButton();
    inspectorButton_ = std::make_unique<InspectorButtonComponent>(box);
    getToolsLayer()->addAndMakeVisible(inspectorButton_.get());
    inspectorButton_->updateComponentBounds();
}

void PatcherComponent::removeInspectorButton()
{
    inspectorButton_.reset();
}

void PatcherComponent::showCircleMenuFor(BoxComponent *box)
{
    juce::Component::SafePointer<PatcherComponent> alive(this);
    PostCircularMenu::show(box, this);
    if (!alive) return;
    removeInspectorButton();
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    if (!source.isDragging()) source.triggerFakeMove();
}
