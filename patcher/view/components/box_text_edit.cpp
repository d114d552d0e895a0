// A box component's side of editing its text in place: when an edit may open, the
// focus and stacking order around it, the text, selection and caret set from
// outside, the edit-menu commands while it is open, and the typed text handed to the
// box as it changes.
#include <algorithm>

#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

}  // namespace

// The text methods below rely on this test before they use textfield_ or its editor without a null
// check.
bool BoxComponent::isEditing() const
{
    return textfield_ && !doesDisplayPatcherView() && textfield_->isEditing();
}

// A locked canvas or a field that allows editing while unlocked is enough. Otherwise the box must
// be unselected and the canvas must agree through getAutoLockUnselected.
bool BoxComponent::canEdit() const
{
    if (!textfield_ || doesDisplayPatcherView()) return false;
    if (textfield_->getEditWhenUnlocked() || canvas_.getLocked()) return true;
    auto *self = const_cast<BoxComponent *>(this);
    return !isSelected() && canvas_.getAutoLockUnselected(self);
}

// False means no edit was tried. True is returned even when the box component was deleted while
// the edit opened, so a caller must not assume that it still exists.
bool BoxComponent::beginEdit(const juce::KeyPress *firstKey)
{
    if (!canEdit()) return false;
    // The box stops taking keyboard focus so that a click on it does not pull the keys away from
    // the text editor.
    setMouseClickGrabsKeyboardFocus(false);
    setWantsKeyboardFocus(false);
    toFront(false);
    juce::Component::SafePointer<BoxComponent> alive(this);
    textfield_->beginEdit(firstKey);
    // Opening the edit can delete this component; past this point no member may be touched unless
    // it is alive.
    if (!alive) return true;
    repaint();
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
    return true;
}

// Closing the edit can delete this component and even the canvas, so what is needed afterwards is
// copied into locals first and each of the two is checked separately.
void BoxComponent::endEdit()
{
    if (!textfield_ || doesDisplayPatcherView() || !textfield_->isEditing()) return;
    juce::Component::SafePointer<BoxComponent> alive(this);
    PatcherComponent &canvas = canvas_;
    juce::Component::SafePointer<PatcherComponent> canvasAlive(&canvas);
    object *box = box_;
    notify_canhilite(canvas.getLocked());
    textfield_->endEdit();
    if (!canvasAlive) return;
    if (alive) canvas.boxnotify_zorder(box);
    // The keys go back to the canvas of the window that has the focus.
    juce::Component *content = canvas.getContentComponent();
    // Focus is taken only when no component holds it and the canvas's window is the focused one;
    // otherwise this would steal the keys from whatever the user clicked to end the edit.
    if (content && !content->hasKeyboardFocus(true) && !juce::Component::getCurrentlyFocusedComponent() &&
        canvas.getPeer() && canvas.getPeer()->isFocused())
        canvas.grabKeyboardFocus();
}

// A negative length selects to the end. The start is clamped before the length is added: with 10
// characters, 8 and 5 select 8 to 10, while -3 and 5 select 0 to 5.
void BoxComponent::setTextHighlightedRegion(int start, int length)
{
    if (!isEditing()) return;
    juce::TextEditor *editor = textfield_->getEditor();
    const int total = editor->getTotalNumChars();
    start = std::clamp(start, 0, total);
    const int end = length < 0 ? total : std::clamp(start + length, start, total);
    editor->setHighlightedRegion({start, end});
    textfield_->getEditor()->reportChanges();
}

void BoxComponent::setTextCaretPosition(int position)
{
    if (!isEditing()) return;
    textfield_->getEditor()->setCaretPosition(position);
    textfield_->getEditor()->reportChanges();
}

void BoxComponent::insertText(const char *text)
{
    if (!isEditing() || !text) return;
    TextfieldTextEditor *editor = textfield_->getEditor();
    juce::Component::SafePointer<TextfieldTextEditor> alive(editor);
    // Setting the text may take the editor away, so it is checked before the caret moves.
    editor->setTextSynchronous(juce::String::fromUTF8(text));
    if (!alive) return;
    editor->moveCaretToEnd();
    editor->reportChanges();
}

bool BoxComponent::canCutOrCopyTextEditing() const
{
    return isEditing() && textfield_->canCutOrCopy();
}

void BoxComponent::menu_cut()
{
    if (!isEditing()) return;
    TextfieldTextEditor *editor = textfield_->getEditor();
    juce::Component::SafePointer<TextfieldTextEditor> alive(editor);
    editor->copyToClipboard();
    editor->cutToClipboard();
    // Cutting changes the text, which may close the editor, so the changes are reported only if it
    // survived.
    if (alive) editor->reportChanges();
}

void BoxComponent::menu_copy()
{
    // Copying leaves the text as it is, so there are no changes to report.
    if (isEditing()) textfield_->getEditor()->copyToClipboard();
}

void BoxComponent::menu_paste()
{
    if (!isEditing()) return;
    TextfieldTextEditor *editor = textfield_->getEditor();
    juce::Component::SafePointer<TextfieldTextEditor> alive(editor);
    editor->paste();
    if (alive) editor->reportChanges();
}

void BoxComponent::menu_clear()
{
    // Goes through the editor's key handling, so it acts as a typed Delete does.
    if (isEditing()) textfield_->getEditor()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
}

void BoxComponent::textfieldComponentNotifyTextChanged(const char *text)
{
    // Only a box that has a settext method is sent the text, and null arrives as an empty string.
    // The bounds are updated afterwards, as the new text may change the box's size.
    if (zgetfn(box_, S("settext"))) object_method(box_, S("settext"), text ? text : "");
    updateComponentBounds();
    if (annotationShowing_) showAnnotation();
}

void BoxComponent::textfieldComponentMouseDownOnCharacter(int caret, int character, const juce::String &word)
{
    if (zgetfn(box_, S("mousedownonchar")))
        object_method(box_, S("mousedownonchar"), reinterpret_cast<void *>(static_cast<intptr_t>(caret)),
                      reinterpret_cast<void *>(static_cast<intptr_t>(character)),
                      const_cast<char *>(word.toRawUTF8()));
    textfield_->editorMouseDown();
}
