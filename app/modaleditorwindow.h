// The small modal dialogue in which a longer text is edited: a prompt, a multi-line
// editor and the buttons "OK" and "Cancel", placed beside the component it was opened
// for and following it when it moves. The caller runs its modal loop (1 OK, 0 Cancel),
// reads the text and deletes it. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class ModalEditorComponent;

class RUV_API ModalEditorWindow : public juce::ResizableWindow, private juce::ComponentMovementWatcher {
public:
    static constexpr int kWidth = 418;
    static constexpr int kHeight = 260;
    static constexpr int kOffset = 25;

    ModalEditorWindow(juce::Component *relatedComponent, const juce::String &text, const juce::String &prompt,
                      bool returnConfirms);
    ~ModalEditorWindow() override;

    void getEditorText(juce::String &text) const;
    // The parts of the dialogue, for those that drive it.
    juce::TextEditor &editor();
    juce::Button &okButton();
    juce::Button &cancelButton();
    juce::Label &promptLabel();

    void paint(juce::Graphics &g) override;

private:
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::Component::SafePointer<juce::Component> relatedComponent_;
    std::unique_ptr<ModalEditorComponent> editorComponent_;
};

// Runs the dialogue over the component: 1 with *out (a new block the caller frees with
// sysmem_freeptr) when confirmed, 0 when cancelled or without a display.
long modal_editor_run(juce::Component *relatedComponent, const char *text, const char *prompt,
                      bool returnConfirms, char **out);
