// The label of a text cell and the button beside it. BoxyLabel edits its text in place
// and, for numeric cells, changes the number when dragged vertically, by a step that
// depends on the digit pressed; the pointer is hidden while it drags and kept away from
// the screen's edges. BoxyTextButton is a text button with a font of its own. Both talk
// to the table view component through the cell they belong to. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "graphics/jgraphics/lookandfeel.h"
#include "ruv/core.h"

class DataTableComponent;

// Frames the label with a thin line and shows its text at full strength even when
// the label is disabled.
class RUV_API BoxyLabelLookAndFeel : public RuvLookAndFeel {
public:
    void drawLabel(juce::Graphics &g, juce::Label &label) override;
};

class RUV_API BoxyLabel : public juce::Label, public juce::Timer {
public:
    // Keeps the characters of a text out of the editor, typed or pasted.
    class RUV_API DisallowedCharactersInputFilter : public juce::TextEditor::InputFilter {
    public:
        explicit DisallowedCharactersInputFilter(const juce::String &refused) : refused(refused) {}
        juce::String filterNewText(juce::TextEditor &editor, const juce::String &input) override;

    private:
        juce::String refused;
    };

    BoxyLabel(const juce::String &name, const juce::String &text, DataTableComponent *cell,
              juce::Label::Listener *listener);
    ~BoxyLabel() override;

    // The cell sets these from its options.
    bool dragEnabled = false;
    bool dragFloat = false;

    // Opens the editor when the label is enabled and the cell editable, recording the
    // cell as the table's editing cell; closing clears it.
    void showEditor();
    void hideEditor(bool discard);
    // The owner forgets the label: an open editor then closes without telling it.
    void forgetListener() { listener = nullptr; }
    bool isDragging() const { return dragging; }

    // The float step of a press at x in a label showing the text in the font, whose
    // horizontal borders add up to borders.
    static double incrementFor(const juce::String &text, const juce::Font &font, int borders, float x);

    // Where the hidden pointer is moved to (the desktop's pointer by default); tests
    // put in a recorder. Null restores the default.
    using PointerMover = void (*)(juce::Point<int> screen);
    static void setPointerMover(PointerMover mover);

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void inputAttemptWhenModal() override;
    void timerCallback() override;

protected:
    juce::TextEditor *createEditorComponent() override;
    void textWasEdited() override;
    void editorShown(juce::TextEditor *editor) override;
    void editorAboutToBeHidden(juce::TextEditor *editor) override;

private:
    void beginDrag(const juce::MouseEvent &e);
    void endDrag(const juce::MouseEvent &e);
    void keepPointerOnScreen(const juce::MouseEvent &e);
    bool cellEditable() const;

    DataTableComponent *cell;
    juce::Label::Listener *listener;
    bool dragging = false;
    bool released = true;
    int lastScreenY = 0;
    int intValue = 0;
    double floatValue = 0;
    double increment = 0.01;
    juce::MouseCursor savedCursor;
    std::unique_ptr<BoxyLabelLookAndFeel> look;
};

class RUV_API BoxyTextButton : public juce::TextButton {
public:
    class RUV_API BoxyTextButtonLookAndFeel : public RuvLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &button, int buttonHeight) override;
    };

    // The button's text is its name.
    BoxyTextButton(const juce::String &name, const juce::String &tooltip);
    ~BoxyTextButton() override;

private:
    std::unique_ptr<BoxyTextButtonLookAndFeel> look;
};
