// The find bar of patcher windows and text windows: a search field, "Select All"
// (optional), "Prev", "Next", a circular "Done" button and two clickable result labels.
// It searches nothing itself: every gesture goes as a message to its find master (the
// patcher view or the text editor window), which searches and writes the results
// back. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/components/clearabletexteditor.h"
#include "editor/components/underlinedbutton.h"
#include "ruv/core.h"

class CloseButton;
class FindComponent;

// A result label: its text in the system font, and every press reported to its bar.
class RUV_API FindComponentLabel : public juce::Label {
public:
    FindComponentLabel(FindComponent &bar, const juce::String &name);
    // Width: the text in the label's font, plus the height, plus 6.
    void changeWidthToFitText();
    void mouseDown(const juce::MouseEvent &e) override;

private:
    FindComponent &bar_;
};

class RUV_API FindComponent : public juce::Component,
                              public juce::TextEditor::Listener,
                              public juce::Button::Listener {
public:
    static constexpr int kHeight = 26;

    explicit FindComponent(bool showSelectAll);
    ~FindComponent() override;

    void setFindMaster(object *master) { master_ = master; }
    object *getFindMaster() const { return master_; }
    // With true, the whole search text is selected and the field takes the focus.
    void activateFind(bool activate);
    juce::String getFindText() const;
    void setFindText(const juce::String &text);
    unsigned long getFindFlags() const { return flags_; }
    void setFindFlags(unsigned long flags) { flags_ = flags; }
    void setFindResult1Text(const juce::String &text);
    void setFindResult2Text(const juce::String &text);
    void setFindEnablement(bool enabled);
    void setSelectAllVisible(bool visible);
    bool isSelectAllVisible() const { return selectAllShown_; }

    ClearableTextEditor &getSearchField() { return field_; }
    UnderlinedButton &getSelectAllButton() { return selectAll_; }
    UnderlinedButton &getPrevButton() { return prev_; }
    UnderlinedButton &getNextButton() { return next_; }
    juce::Button &getDoneButton();
    FindComponentLabel &getResult1Label() { return result1_; }
    FindComponentLabel &getResult2Label() { return result2_; }

    // A press on one of the result labels.
    void resultLabelPressed(FindComponentLabel &label);

    void resized() override;
    void paint(juce::Graphics &g) override;
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void buttonClicked(juce::Button *b) override;

private:
    void tell(const char *message);

    object *master_ = nullptr;
    ClearableTextEditor field_;
    UnderlinedButton selectAll_, prev_, next_;
    std::unique_ptr<CloseButton> done_;
    FindComponentLabel result1_, result2_;
    unsigned long flags_ = 0xffff;
    bool selectAllShown_;
};
