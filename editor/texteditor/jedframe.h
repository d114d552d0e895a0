// What sits between the objects that edit code and the code editor: the text editor
// record (document, tokeniser and the annotation container, reporting edits as the
// owner's "dirty"), the text editor window's content (a find bar over the record's
// editor, above the status line) and the status line (the lines under the pointer and of the caret,
// and the owner's error status, clickable to jump to the line it names).
// Main thread only.
#pragma once

#include <memory>

#include "editor/components/findcomponent.h"
#include "editor/texteditor/jedannotations.h"

class RUV_API JedTextEditor : public juce::CodeDocument::Listener {
public:
    // owner: the kernel object whose "syntax" chooses the tokeniser and whose "dirty"
    // follows the document's save point; not owned.
    explicit JedTextEditor(object *owner);
    ~JedTextEditor() override;

    // Replaces the whole text; with resetUndo also clears the undo history, sets the
    // save point and the owner's "dirty" to 0. The caret goes to 0.
    void setText(const juce::String &text, bool unused, bool resetUndo);
    void setCaretPosition(int index);
    // Every CR LF pair and lone CR becomes one LF, as one undoable edit.
    void normalize();

    juce::CodeDocument &getDocument() { return document_; }
    JedCodeAnnotationComponent &getContainer() { return *container_; }
    JedCodeEditorComponent &getEditor() { return container_->getEditor(); }
    juce::CodeTokeniser *getTokeniser() { return tokeniser_.get(); }

    void codeDocumentTextInserted(const juce::String &, int) override { noteEdit(); }
    void codeDocumentTextDeleted(int, int) override { noteEdit(); }

private:
    void noteEdit();

    object *owner_;
    juce::CodeDocument document_;
    std::unique_ptr<juce::CodeTokeniser> tokeniser_;
    std::unique_ptr<JedCodeAnnotationComponent> container_;
};

class RUV_API JedLineComponent : public juce::Component, public juce::ChangeListener {
public:
    JedLineComponent(object *jed, JedTextEditor &record);

    // Re-reads the caret's line; true when it changed.
    bool getCaretPosition();
    juce::String getErrorStatus() const;
    int errorStatusWidth(const juce::String &text) const;
    bool mouseOverErrorStatus(const juce::MouseEvent &e) const;
    void selectErrorStatusLine();

    int getHoveredLine() const { return hoveredLine_; }
    int getCaretLine() const { return caretLine_; }
    bool isOverStatus() const { return overStatus_; }

    void paint(juce::Graphics &g) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

private:
    juce::Font statusFont() const;

    object *jed_;
    JedTextEditor &record_;
    int hoveredLine_ = -1;
    int caretLine_ = -1;
    bool overStatus_ = false;
};

class RUV_API JedFrameComponent : public juce::Component {
public:
    explicit JedFrameComponent(object *jed);
    ~JedFrameComponent() override;

    static constexpr int kFindHeight = 26;

    // Makes a new text editor record, find bar and status line (replacing earlier ones).
    void makeEditorComponents();
    JedTextEditor *getTextEditor() { return record_.get(); }
    FindComponent *getFindComponent() { return find_.get(); }
    object *getJed() const { return jed_; }
    // Shows (and activates) or hides the find bar; the editor makes room for it.
    void setFindVisible(bool visible);
    JedLineComponent *getStatusLine() { return status_.get(); }

    void resized() override;

private:
    void dropEditorComponents();

    std::unique_ptr<JedTextEditor> record_;
    std::unique_ptr<FindComponent> find_;
    object *jed_;
    std::unique_ptr<JedLineComponent> status_;
};
