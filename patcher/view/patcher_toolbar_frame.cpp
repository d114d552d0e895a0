// Toolbars in a patcher window's frame: what a toolbar asks, answered by the frame,
// and the four toolbars made for a new frame.
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"

namespace {

// Answers a toolbar's questions by passing each one straight on to the patcher window's frame, and
// builds the four toolbars of a new frame. The adapter holds nothing but a reference to the frame,
// so its answers always reflect the frame's current state. Each toolbar made here owns its own
// adapter, and installToolbars hands the finished toolbars to the frame, one for each edge.
class FrameToolbarHost : public PatcherToolbarHost {
public:
    explicit FrameToolbarHost(PatcherFrameComponent &frame) : frame_(frame) {}

    juce::Component &getToolbarHostComponent() override { return frame_; }
    int getToolbarMode() const override { return static_cast<int>(frame_.getToolbarMode()); }
    object *getActivePatcherview() override { return frame_.getActivePatcherview(); }
    object *getFramePatcherview() override { return frame_.getPatcherview(); }
    juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() override
    {
        return frame_.getBoundsForPatcherAndVisibleBars();
    }
    int getHeightOfAllTopBars() override { return frame_.getHeightOfAllTopBars(); }
    int getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() override
    {
        return frame_.getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar();
    }
    bool anyTopBarsHaveFocus() override { return frame_.anyTopBarsHaveFocus(); }
    bool topBarsCoverTabs() override { return frame_.topBarsCoverTabs(); }
    bool isWindowAnimating() const override { return frame_.isWindowAnimating(); }
    void cancelCurrentWindowAnimation() override { frame_.cancelCurrentWindowAnimation(); }
    void notifyToolbarPinChanged(PatcherToolbarComponent *toolbar) override
    {
        frame_.notifyToolbarPinChanged(toolbar);
    }
    PatcherToolbarComponent *getPatcherToolbarComponent(int position) override
    {
        // Positions arrive as plain ints, so anything outside bottom to right is turned into null
        // before the cast to the enum.
        if (position < PatcherFrameToolbar::bottom || position > PatcherFrameToolbar::right) return nullptr;
        // The frame's slots hold the PatcherFrameToolbar interface; a slot that is empty or filled
        // with another kind of toolbar gives null, so callers must check.
        return dynamic_cast<PatcherToolbarComponent *>(
            frame_.getPatcherToolbarComponent(static_cast<PatcherFrameToolbar::Position>(position)));
    }

private:
    PatcherFrameComponent &frame_;
};

}  // namespace

std::unique_ptr<PatcherToolbarComponent> PatcherToolbarComponent::createForFrame(PatcherFrameComponent &frame,
                                                                                 Position p)
{
    auto host = std::make_unique<FrameToolbarHost>(frame);
    auto toolbar = std::make_unique<PatcherToolbarComponent>(host.get(), p);
    // The toolbar already has the raw pointer from its constructor; moving the owner leaves the
    // address unchanged. ownedHost_ is the toolbar's first declared member, so it outlives the
    // listeners and the pin button during destruction.
    toolbar->ownedHost_ = std::move(host);
    return toolbar;
}

void PatcherToolbarComponent::installToolbars(PatcherFrameComponent &frame)
{
    for (Position p : {bottom, top, left, right}) frame.setToolbar(p, createForFrame(frame, p));
}
