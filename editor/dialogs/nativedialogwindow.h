// A dialog window with the platform's own title bar, and the modal run of a content
// component in one. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NativeDialogWindow : public juce::DialogWindow {
public:
    NativeDialogWindow(const juce::String &title, juce::Colour background, bool escapeCloses);

    // The close button hides the window, which ends its modal loop with 0.
    void closeButtonPressed() override;

    // Shows the content (not owned) in a window sized to it, centred around the
    // component (the screen when none), and waits: the modal loop's result.
    static int showModalDialog(const juce::String &title, juce::Component *content,
                               juce::Component *centreAround, juce::Colour background, bool escapeCloses,
                               bool resizable, bool cornerResizer);
};
