// The editor over a box's text while it is edited: which keys commit the edit and
// which reach the text, text typed through the platform's input replayed as keys,
// and the changes of text and selection reported to the field as they happen.
#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using K = juce::KeyPress;

symbol *S(const char *text)
{
    return gensym(text);
}

// Held mouse buttons are ignored, but Shift or another modifier makes the key not plain. That is
// why keyPressed strips Shift from Return before it asks.
bool plain(const K &key, int code)
{
    return key.getKeyCode() == code && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys();
}

// Tells text that arrives during a key event from text inserted by other means. No event context
// counts as no.
bool keyboard_event_under_way()
{
    const eventcontext *e = eventcontext_get();
    return e && e->variant == EVENTCONTEXT_VARIANT_KEYBOARD;
}

bool letter_or_digit(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

}  // namespace

TextfieldTextEditor::TextfieldTextEditor(BoxComponent &box, TextfieldComponent &field)
    : juce::TextEditor(juce::String(), 0), box_(&box), field_(&field)
{
}

TextfieldTextEditor::~TextfieldTextEditor() = default;

void TextfieldTextEditor::setTextSynchronous(const juce::String &text)
{
    // The toolkit's own notification is switched off because it would come later; reportChanges
    // tells the field at once.
    setText(text, false);
    reportChanges();
}

void TextfieldTextEditor::acceptCurrentState()
{
    reportedText_ = getText();
    reportedSelection_ = getHighlightedRegion();
    reportedCaret_ = getCaretPosition();
}

void TextfieldTextEditor::reportChanges()
{
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    const juce::String text = getText();
    if (text != reportedText_) {
        // Recorded before the call, so a nested report of the same text finds no difference and
        // does not call the field again.
        reportedText_ = text;
        // keyPressed compares this count before and after a key to learn whether the field has
        // already heard of a change.
        ++textChanges_;
        field_->textEditorTextChangedSync(*this);
        if (!alive) return;
    }
    // Read after the text hook, which may itself have moved the caret or the selection.
    const juce::Range<int> selection = getHighlightedRegion();
    const int caret = getCaretPosition();
    if (selection != reportedSelection_ || caret != reportedCaret_) {
        reportedSelection_ = selection;
        reportedCaret_ = caret;
        field_->textEditorSelectionChanged(*this);
    }
}

void TextfieldTextEditor::mouseEnter(const juce::MouseEvent &e)
{
    juce::TextEditor::mouseEnter(e);
}

void TextfieldTextEditor::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    juce::TextEditor::mouseDown(e);
    if (!alive) return;
    reportChanges();
    if (!alive || isEmpty()) return;
    const juce::String text = getText();
    const int caret = getCaretPosition();
    // A caret behind the last character has none of its own, so the last one is reported: in "abc"
    // caret 3 looks at index 2, while the caret passed on stays 3. The text is not empty here, so
    // the index is at least 0.
    const int at = caret < text.length() ? caret : text.length() - 1;
    box_->textfieldComponentMouseDownOnCharacter(caret, static_cast<int>(text[at]), getWordAtIndex(caret));
}

void TextfieldTextEditor::mouseDrag(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    juce::TextEditor::mouseDrag(e);
    if (alive) reportChanges();
}

void TextfieldTextEditor::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    juce::TextEditor::mouseUp(e);
    if (alive) reportChanges();
}

juce::String TextfieldTextEditor::getWordAtIndex(int index) const
{
    const juce::String text = getText();
    const int length = text.length();
    // Runs right from the index to the end of the word, then left from there to its start. In
    // "cycle~ 440" index 2 gives "cycle", and so does 5, the "~" just behind it; index 6, the
    // space after "~", gives an empty string.
    int end = std::clamp(index, 0, length);
    while (end < length && letter_or_digit(text[end])) ++end;
    int start = end;
    while (start > 0 && letter_or_digit(text[start - 1])) --start;
    return text.substring(start, end);
}

bool TextfieldTextEditor::keyPressed(const juce::KeyPress &key)
{
    // The list, the box's filter and endEdit can each destroy this editor. After each of them the
    // method returns true without touching a member.
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    // The completion list takes the arrows while it shows, and hears of deletion keys,
    // Escape and Space before the editor changes the text.
    bool told = false;
    if (TextfieldAutoCompletion *ac = field_->getAutoCompletion()) {
        const int code = key.getKeyCode();
        if ((code == K::upKey || code == K::downKey) && ac->listBoxVisible()) {
            ac->notifyKeyPressed(key);
            return true;
        }
        if (code == K::upKey || code == K::downKey || code == K::backspaceKey || code == K::deleteKey ||
            code == K::escapeKey || code == K::leftKey || code == K::rightKey) {
            // With the list hidden, Up and Down go to the editor and the list is not told. They
            // still count as told, so the notification at the end skips them as well.
            if (code != K::upKey && code != K::downKey) ac->notifyKeyPressed(key);
            told = true;
        } else if (key.getTextCharacter() == ' ' && !key.getModifiers().isCommandDown()) {
            ac->handleSpaceBar();
            told = true;
        }
        if (!alive) return true;
    }
    juce::KeyPress filtered = key;
    // The filter works on a copy that it may change, and false means the key goes no further. From
    // here filtered decides what happens, while key still knows what was really pressed.
    if (!box_->keyPressedFilter(filtered)) return true;
    if (!alive) return true;

    object *field = field_->getTextField();
    bool wantsReturn = field && object_attr_getchar(field, S("wantsreturn"));
    const bool wantsTab = field && object_attr_getchar(field, S("wantstab"));
    object *box = box_->getBox();
    symbol *cls = object_classname(box);

    if (filtered.getKeyCode() == K::returnKey && filtered.getModifiers().isShiftDown()) {
        // Shift turns the Return rule round: a comment that normally commits gets a line break,
        // and a field that wants Return commits. In a newobj it changes nothing here, so
        // Shift-Return still commits there.
        if (cls != S("newobj")) wantsReturn = !wantsReturn;
        filtered = K(K::returnKey, juce::ModifierKeys(), filtered.getTextCharacter());
    }
    const bool commitReturn = plain(filtered, K::returnKey) && !wantsReturn;
    const bool commitTab = plain(filtered, K::tabKey) && !wantsTab;
    if (commitReturn || commitTab) {
        // Return and Tab accept a completion shown in the text.
        if (TextfieldAutoCompletion *ac = field_->getAutoCompletion()) ac->notifyKeyPressed(filtered);
        if (!alive) return true;
        PatcherComponent &canvas = box_->getCanvas();
        juce::Component::SafePointer<PatcherComponent> canvasAlive(&canvas);
        const bool textBox = cls == S("newobj") || cls == S("message") || cls == S("comment");
        // Other classes, and boxes in a locked view, just end the edit; selecting the box again
        // and opening the next one are for unlocked text boxes.
        if (!textBox || canvas.getLocked()) {
            box_->endEdit();
            return true;
        }
        auto *patcher = reinterpret_cast<jpatcher *>(canvas.getPatcher());
        object *view = canvas.getView();
        // The box may be made again from its text during endEdit, which leaves the old pointer
        // useless. The moniker taken beforehand finds its successor.
        dictionary *moniker = jpatcher_monikerforobject(patcher, box);
        // Read from the original key, since Shift has been stripped from filtered.
        const bool shiftHeld = key.getModifiers().isShiftDown();
        box_->endEdit();
        // Return leaves the box selected, Tab does not. This editor is gone after endEdit, so
        // locals are used from here on.
        if (canvasAlive && commitReturn && moniker) {
            if (object *again = jpatcher_objectformoniker(patcher, reinterpret_cast<object *>(moniker))) {
                atom a;
                atom_setobj(&a, again);
                canvas.setSelectedBoxes(1, &a);
            }
        }
        // The moniker belongs to this method and is freed before the canvas check, so the early
        // return does not leak it.
        if (moniker) object_free(moniker);
        if (!canvasAlive) return true;
        if (commitReturn && shiftHeld && preferences_getlong(S("patchingmechanics")) && view &&
            !object_attr_getlong(view, S("presentation")) && cls == S("newobj")) {
            // Shift-Return in a newobj goes on as if Shift-N had been typed on the canvas, when
            // the preference is on and the view is not in presentation.
            canvas.keyPressedFromContentComponent(K('N', juce::ModifierKeys::shiftModifier, 'N'));
            return true;
        }
        // Takes the focus back from a child of the canvas. If the focus is outside the canvas it
        // stays there.
        if (!canvas.hasKeyboardFocus(false) && canvas.hasKeyboardFocus(true)) canvas.grabKeyboardFocus();
        return true;
    }

    const unsigned before = textChanges_;
    // The toolkit inserts typed characters through insertTextAtCaret. The raised depth makes it
    // insert them directly instead of replaying them as keys, which would recurse.
    ++replayDepth_;
    const bool used = juce::TextEditor::keyPressed(filtered);
    if (!alive) return true;
    --replayDepth_;
    reportChanges();
    if (!alive) return true;
    // A key that changed the text has been heard through the change.
    if (box_ && !told && !plain(key, K::tabKey) && textChanges_ == before) field_->editorKeyPressed(key);
    return used;
}

void TextfieldTextEditor::insertTextAtCaret(const juce::String &text)
{
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    // Text from the platform's input during a key event is replayed one character at a time, so
    // the box's filter and the commit rules apply to it. An "a" becomes key code "A" with the text
    // character "a".
    if (replayDepth_ == 0 && keyboard_event_under_way()) {
        for (const juce::juce_wchar c : text) {
            int code = static_cast<int>(juce::CharacterFunctions::toUpperCase(c));
            if (c == 13 || c == 10)
                code = K::returnKey;
            else if (c == 9)
                code = K::tabKey;
            else if (c == 32)
                code = K::spaceKey;
            keyPressed(K(code, juce::ModifierKeys(), c));
            // A replayed Return or Tab can commit and end the editor; the characters after it are
            // then dropped.
            if (!alive) return;
        }
        return;
    }
    ++replayDepth_;
    juce::TextEditor::insertTextAtCaret(text);
    if (!alive) return;
    --replayDepth_;
    // Inside a key press the report is left to keyPressed, so the field hears of the change once,
    // after the key is done.
    if (replayDepth_ == 0) reportChanges();
}
