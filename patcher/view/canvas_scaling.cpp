// The canvas's box scaling overlay: made by the scale commands, one at a time, and
// removed by the same command again; while one scales, the selected boxes show no
// sizing handles.
#include "patcher/view/components/box_scaling_component.h"
#include "patcher/view/patcher_component.h"

void PatcherComponent::handle_scale_menu(int mode)
{
    const bool same = scaling_ && scaling_->getScaleMode() == mode;
    deleteScalingComponent();
    if (!same) scaling_ = std::make_unique<BoxScalingComponent>(this, mode, 0, nullptr, true);
    updateSelectedBoxesForView();
}

void PatcherComponent::deleteScalingComponent()
{
    if (!scaling_) return;
    // A drag under way ends with the overlay, closing its undo step.
    if (scaling_->isDragging()) endMoveBoxes();
    scaling_.reset();
}

bool PatcherComponent::isScaleActive() const
{
    return scaling_ && scaling_->getScaleMode() == BoxScalingComponent::ScaleMode;
}

bool PatcherComponent::isScaleSpaceActive() const
{
    return scaling_ && scaling_->getScaleMode() == BoxScalingComponent::ScaleSpacingMode;
}
