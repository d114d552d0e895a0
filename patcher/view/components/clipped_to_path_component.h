// A component that shows another one (its content) cut to the shape of a path and
// framed by a 5-pixel outline, while the content works as if it were in a window of
// its own: it gets the mouse, the keyboard focus and repaints. The content sits in an
// invisible holder on the desktop whose window peer has no native window and maps
// everything to this component. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class PeerHolderComp;

class RUV_API ClippedToPathComponent : public juce::Component {
public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    // Not owned; null takes the content away.
    void setContentComponent(juce::Component *content);
    juce::Component *getContentComponent() const { return content_; }
    // In this component's coordinates.
    void setClippingPath(const juce::Path &path);
    const juce::Path &getClippingPath() const { return path_; }
    // The content or the holder: events and focus changes of the clipped content.
    bool isComponentContentComponentOrHolderComponent(juce::Component *c) const;

    juce::Component *getHolder() const;
    juce::ComponentPeer *getHolderPeer() const { return peer_; }

    void resized() override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;

private:
    void pass(const juce::MouseEvent &e, juce::ModifierKeys mods);

    std::unique_ptr<PeerHolderComp> holder_;
    juce::Component *content_ = nullptr;
    juce::Path path_;
    juce::ComponentPeer *peer_ = nullptr;
};
