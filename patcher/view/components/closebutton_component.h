// The small circular close button with a cross, drawn in theme colours, and the
// listener that turns its clicks into "click" messages to a kernel object.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class RUV_API CloseButtonBoxListener : public juce::Button::Listener {
public:
    explicit CloseButtonBoxListener(object *owner) : owner_(owner) {}
    void buttonClicked(juce::Button *) override;

private:
    object *owner_;  // not owned
};

// The toolkit's button already carries a settable tooltip.
class RUV_API CloseButton : public juce::Button {
public:
    explicit CloseButton(const juce::String &name);
    ~CloseButton() override;

    // Kept for callers that pass colours; the button always paints in the theme's.
    void setColours(juce::Colour normal, juce::Colour over, juce::Colour down);
    // Clicks send "click" to the object from now on (one listener at a time).
    void setOwner(object *owner);

    void paintButton(juce::Graphics &g, bool mouseOver, bool down) override;

private:
    std::unique_ptr<CloseButtonBoxListener> boxListener_;
};
