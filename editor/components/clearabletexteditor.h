// The rounded one-line text field used for searching and naming throughout the editor:
// its own rounded background, an optional magnifying glass at the left and an optional
// circular clear button at the right that empties the text. Its inner editor can stay
// out of keyboard focus traversal until the user clicks into it. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

// A text editor that takes part in focus traversal only after a click into it, and
// leaves it again when it loses the focus.
class RUV_API UnfocusedTextEditor : public juce::TextEditor {
public:
    UnfocusedTextEditor();
    void mouseDown(const juce::MouseEvent &e) override;
    void focusLost(FocusChangeType cause) override;
};

class RUV_API ClearableTextEditor : public juce::Component, public juce::TextEditor::Listener {
public:
    static constexpr int kIconWidth = 18;

    explicit ClearableTextEditor(bool unfocused);
    ~ClearableTextEditor() override;

    // Users read and write the text through the inner editor and listen to it directly.
    juce::TextEditor &getEditor() { return *editor_; }
    void setMargins(int left, int top);
    void setTextColour(juce::Colour c);
    void setEmptyTextColour(juce::Colour c);
    void setEmptyText(const juce::String &text);
    void setHighlightBackgroundColour(juce::Colour c);
    void setBackgroundColour(juce::Colour c) { background_ = c; }
    void setMagnifyingGlassColour(juce::Colour c) { glass_ = c; }
    void setHasClearButton(bool has);
    void setHasMagnifyingGlass(bool has) { hasGlass_ = has; }

    bool hasClearButton() const { return hasClear_; }
    bool isClearButtonShown() const { return clearShown_; }
    juce::Rectangle<int> getClearButtonArea() const;

    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void focusOfChildComponentChanged(FocusChangeType) override { repaint(); }
    void textEditorTextChanged(juce::TextEditor &) override;

private:
    bool updateClearShown();
    void applyEmptyText();

    std::unique_ptr<juce::TextEditor> editor_;
    bool hasClear_ = false;
    bool clearShown_ = false;
    bool hasGlass_ = false;
    juce::Colour background_ = juce::Colours::white;
    juce::Colour glass_ = juce::Colours::transparentBlack;
    juce::Colour emptyTextColour_ = juce::Colours::black.brighter(0.75f);
    juce::Colour highlight_;
    juce::String emptyText_;
    bool clearPressed_ = false;
};
