// The dialog window with the platform's title bar and its modal run.
#include "editor/dialogs/nativedialogwindow.h"

// Shows a caller's component in a modal window that lives on the stack of showModalDialog, with
// the close button ending the loop there.
NativeDialogWindow::NativeDialogWindow(const juce::String &title, juce::Colour background, bool escapeCloses)
    : juce::DialogWindow(title, background, escapeCloses, true)
{
    setUsingNativeTitleBar(true);
}

void NativeDialogWindow::closeButtonPressed()
{
    exitModalState(0);
    setVisible(false);
}

int NativeDialogWindow::showModalDialog(const juce::String &title, juce::Component *content,
                                        juce::Component *centreAround, juce::Colour background,
                                        bool escapeCloses, bool resizable, bool cornerResizer)
{
    // Null content opens no window and gives 0, the same result as the close button.
    if (!content) return 0;
    NativeDialogWindow window(title, background, escapeCloses);
    window.setContentNonOwned(content, true);
    window.centreAroundComponent(centreAround, window.getWidth(), window.getHeight());
    window.setResizable(resizable, cornerResizer);
    window.setVisible(true);
    const int result = window.runModalLoop();
    // The content belongs to the caller, so it is let go before the window is destroyed.
    window.clearContentComponent();
    return result;
}
