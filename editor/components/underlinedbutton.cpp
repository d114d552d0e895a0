// The link-style button that opens nothing.
#include "editor/components/underlinedbutton.h"

#include <cmath>

#include "editor/components/editor_look.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

UnderlinedButton::UnderlinedButton(const juce::String &text) : juce::HyperlinkButton(text, juce::URL())
{
    // font_ is assigned before getTextWidth() runs below, since the width is measured with it.
    font_ = editor_system_font(14.0, true);
    setFont(font_, false, juce::Justification::centredLeft);
    setTextColour(editor_theme_colour("favicolor", juce::Colours::blue));
    setSize(getTextWidth(), 20);
}

int UnderlinedButton::getTextWidth() const
{
    // Rounded up so that the last glyph keeps its room: 61.2 pixels become 62.
    return (int)std::ceil(font_.getStringWidthFloat(getButtonText()));
}
