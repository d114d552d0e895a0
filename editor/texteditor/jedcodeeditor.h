// The code editor of the text editor window and the code box: the toolkit's code
// editor with our paste rule (offered to the owner object first), automatic
// indentation on Return, interface colours, the system clipboard, and listeners told
// of evaluation requests, scrolling and font changes. Main thread only.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

#include "ruv/core.h"

class RUV_API JedCodeEditorComponent : public juce::CodeEditorComponent, public juce::ChangeBroadcaster {
public:
    class JedListener {
    public:
        virtual ~JedListener() = default;
        // Command-Return.
        virtual void evaluate() {}
        virtual void codeEditorFirstLineChanged() {}
        virtual void codeEditorFontChanged() {}
    };

    JedCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~JedCodeEditorComponent() override;

    // The kernel object that hears "paste" and "finddoneclicked"; not owned.
    void setOwner(object *owner) { owner_ = owner; }
    object *getOwner() const { return owner_; }

    // Each listener is added once; listeners are not owned.
    void addJedListener(JedListener *listener);
    void removeJedListener(JedListener *listener);

    void updateColors();
    // Inserts the clipboard's text at the caret, unpacking compressed patcher text.
    void handlePaste();
    bool isInActiveWindow() const;
    // True when the rest of the caret's line (its line break included) is white space.
    bool whitespaceUntilEnd() const;

    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;
    void insertNewLine(const juce::String &newLineCharacters) override;
    bool copyToClipboard() override;
    bool cutToClipboard() override;
    bool pasteFromClipboard() override;

private:
    template <typename F>
    void callListeners(F call);

    object *owner_ = nullptr;
    std::vector<JedListener *> listeners_;
    int cachedFirstLine_ = 0;
    juce::Font cachedFont_;
    juce::CodeTokeniser *tokeniser_;
};
