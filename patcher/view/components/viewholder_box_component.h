// The component of a box that shows a whole patcher view inside itself (an embedded
// patcher box): the contained view does the drawing and takes the clicks; the box
// draws only its frame over it.
#pragma once

#include "patcher/view/components/box_component.h"

class RUV_API ViewHolderBoxComponent : public BoxComponent {
public:
    ViewHolderBoxComponent(PatcherComponent &canvas, object *box);
    ~ViewHolderBoxComponent() override;

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    using BoxComponent::paint;
    using BoxComponent::paintOverChildren;
    bool doesDisplayPatcherView() const override { return true; }
    void forgetContainedComponent() override;
    // Whether a locked command-shift drag scrolls the contents.
    bool lockedDragScroll() const;

    // Whether the canvas makes this component for the box.
    static bool displaysContainingView(object *box);

private:
    // While a locked command-shift drag would scroll the contents, the contained view
    // takes no clicks, so that the press reaches the box; then it takes them again.
    void holdContentClicks(bool hold);
    bool holdingContentClicks_ = false;
    bool savedClicks_ = true, savedChildClicks_ = true;
};
