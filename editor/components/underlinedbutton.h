// A link-style text button that opens nothing: its clicks only reach its listeners.
// Shown by the save-by-name overlay ("View in Browser") and the find bar's buttons.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class RUV_API UnderlinedButton : public juce::HyperlinkButton {
public:
    // The text is used as it stands (callers translate it); the system font at 14
    // points, bold, left-aligned, as wide as the text.
    explicit UnderlinedButton(const juce::String &text);
    void setTextColour(juce::Colour c) { setColour(juce::HyperlinkButton::textColourId, c); }
    // The width of the text in the button's font.
    int getTextWidth() const;
    void fitWidthToText() { setSize(getTextWidth(), getHeight()); }

    juce::Font getButtonFont() const { return font_; }

protected:
    void clicked() override {}

private:
    juce::Font font_;
};
