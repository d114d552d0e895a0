// The frame's inner components that no one outside it touches: the focus container
// that keeps keyboard focus inside the frame, and the click screen.
#pragma once

#include "patcher/view/patcher_frame.h"

class PatcherFrameComponent::FocusContainer : public juce::Component, private juce::FocusChangeListener {
public:
    explicit FocusContainer(PatcherFrameComponent &owner);
    ~FocusContainer() override;
    void focusGained(FocusChangeType) override;
    void focusOfChildComponentChanged(FocusChangeType) override;

private:
    void globalFocusChanged(juce::Component *focused) override;
    PatcherFrameComponent &owner_;
    juce::Component::SafePointer<juce::Component> lastFocused_;
};

class PatcherFrameComponent::ClickScreen : public juce::Component {
public:
    ClickScreen(PatcherFrameComponent &owner, object *target);
    void mouseDown(const juce::MouseEvent &) override;

private:
    object *target_;
};
