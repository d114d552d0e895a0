// The text of a box with a text field, inside its box component: placed at the box's
// rectangle less the field's text margins, and drawn by the field itself at the
// view's zoom while no edit is open. An edit lays a text editor over it: keys go
// through the box's key filter, every change reaches the box at once, and the end of
// the edit hands the text back, for box texts as one undoable typing step.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class BoxComponent;
class TextfieldComponent;
class TextfieldTextEditor;

// The completion list of an edit (made by a layer above the canvas): the field hands
// it the keys, presses and text changes of its editor and asks it before the edit
// ends. It is removed before the editor goes.
class RUV_API TextfieldAutoCompletion {
public:
    virtual ~TextfieldAutoCompletion() = default;
    virtual void tryToComplete(bool autofill) = 0;
    // A key before the editor takes it (arrows, Tab, Return, deletion keys, Escape) or
    // after it took a typed character.
    virtual void notifyKeyPressed(const juce::KeyPress &key) = 0;
    virtual void notifyMouseDown() = 0;
    virtual void notifyTextChanged() = 0;
    // Every change of the editor's text, as it happens.
    virtual void textEditorTextChanged() = 0;
    virtual int handleSpaceBar() = 0;
    // The text to end the edit with instead of the editor's; empty to keep the editor's.
    virtual juce::String getActualText() = 0;
    virtual bool listBoxVisible() = 0;
    virtual void removeListBox() = 0;
};

// Makes the completion list of a box's edit: (box component, editor, the object that
// answers the completion queries, vertical offset). Installed as the library loads;
// setting one answers the one it replaces (null: edits complete nothing).
using TextfieldAutoCompletionMaker = TextfieldAutoCompletion *(*)(BoxComponent &box, TextfieldTextEditor &editor,
                                                                  object *completer, int verticalOffset);
RUV_API TextfieldAutoCompletionMaker textfield_set_autocompletion_maker(TextfieldAutoCompletionMaker maker);

// The editor that exists only while a box's text is edited.
class RUV_API TextfieldTextEditor : public juce::TextEditor {
public:
    TextfieldTextEditor(BoxComponent &box, TextfieldComponent &field);
    ~TextfieldTextEditor() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void insertTextAtCaret(const juce::String &text) override;
    // The run of letters and digits at the index (empty on a non-letter after none).
    juce::String getWordAtIndex(int index) const;

    // Replaces the whole text; the field hears of the change before this returns.
    void setTextSynchronous(const juce::String &text);
    // Tells the field of a change of the text or of the selection since it last heard:
    // the toolkit reports text changes only later, and selection changes not at all.
    void reportChanges();
    // The state the field last heard of: what an edit starts from.
    void acceptCurrentState();

private:
    BoxComponent *box_;
    TextfieldComponent *field_;
    int replayDepth_ = 0;
    juce::String reportedText_;
    juce::Range<int> reportedSelection_;
    int reportedCaret_ = 0;
    unsigned textChanges_ = 0;
};

class RUV_API TextfieldComponent : public juce::Component, public juce::TextEditor::Listener {
public:
    explicit TextfieldComponent(BoxComponent &owner);
    ~TextfieldComponent() override;

    BoxComponent &getOwner() const { return owner_; }
    object *getTextField() const;
    // The editor an edit opens over the text; none while nothing is edited.
    TextfieldTextEditor *getEditor() const { return editor_.get(); }
    bool isEditing() const { return editor_ != nullptr; }
    bool getEditWhenUnlocked() const { return editWhenUnlocked_; }
    void setEditWhenUnlocked(bool on) { editWhenUnlocked_ = on; }
    bool getChanged() const { return changed_; }

    // Opens an edit; the key that began it, when given and not Return, is typed.
    void beginEdit(const juce::KeyPress *firstKey);
    // Closes the edit and hands its text back. This component and its box component
    // may be gone when it returns (the box can be made again from its new text).
    void endEdit();
    // A key the editor took: the completion list hears of it.
    void editorKeyPressed(const juce::KeyPress &key);
    // Makes the completion list of the edit when the box answers completion queries
    // and the view is unlocked (and a maker is installed).
    void createAutoCompletion();
    TextfieldAutoCompletion *getAutoCompletion() const { return autocompletion_.get(); }
    void editorMouseDown();
    bool canCutOrCopy() const;

    // The field's text, look or rules changed: show it again, in the editor too.
    void somethingChanged();
    // Places the component at the box less its text margins, in the owner's pixels;
    // the margins are read again after the field's margins changed.
    void updateComponentBounds(bool marginsChanged = false);
    // Clicks belong to an open edit, or to the text of a locked view's box that edits
    // on click; otherwise they fall through to the box.
    void updateMouseInterception();

    // Draws the field's text where this component lies in its box component, on the
    // box component's graphics.
    void paintText(juce::Graphics &g);

    // Every change of the editor's text, before the editor goes on.
    void textEditorTextChangedSync(juce::TextEditor &editor);
    void textEditorSelectionChanged(juce::TextEditor &editor);
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &editor) override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override;

private:
    void initTextEditor();
    void initTextEditorParams();
    void initTextEditorFont();
    void initTextEditorColors();
    void updateTextEditorText(bool forView);

    void removeAutoCompletion();

    BoxComponent &owner_;
    std::unique_ptr<TextfieldTextEditor> editor_;
    std::unique_ptr<TextfieldAutoCompletion> autocompletion_;
    bool initialising_ = false;
    bool changed_ = false;
    bool editWhenUnlocked_ = false;
    bool beganByClick_ = false;
    // The field's text margins (left, top, right, bottom), read when they change: a
    // zoom places every box's text again.
    double margins_[4] = {0, 0, 0, 0};
};
