// The canvas's part in editing a box's text: opening an edit on a box, closing it and
// finding the box again after its text made it anew, and the selection and caret of
// the text being edited.
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/patcher.h"

BoxComponent *PatcherComponent::getEditBoxAnywhere() const
{
    if (editBoxOwner_) return editBoxOwner_->getCurrentEditBox();
    return getCurrentEditBox();
}

void PatcherComponent::beginEditBox(object *box, const char *text)
{
    // A message stopped in the debugger holds the kernel: no edit may start then.
    if (msg_debug_canstep()) return;
    BoxComponent *c = box ? boxComponentFromBox(box) : nullptr;
    if (!c) return;
    deselectAll();
    setGroupIndividualSelection(nullptr);
    juce::Component::SafePointer<BoxComponent> alive(c);
    c->beginEdit(nullptr);
    if (alive && text) c->insertText(text);
}

BoxComponent *PatcherComponent::endEditBox()
{
    BoxComponent *edit = getCurrentEditBox();
    if (!edit) return nullptr;
    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    dictionary *moniker = jpatcher_monikerforobject(p, edit->getBox());
    juce::Component::SafePointer<PatcherComponent> alive(this);
    edit->endEdit();
    BoxComponent *after = nullptr;
    if (alive && moniker) {
        if (object *again = jpatcher_objectformoniker(p, reinterpret_cast<object *>(moniker)))
            after = boxComponentFromBox(again);
    }
    if (moniker) object_free(moniker);
    return after;
}

void PatcherComponent::setEditBoxHighlightedRegion(int start, int end)
{
    if (BoxComponent *edit = getCurrentEditBox())
        edit->setTextHighlightedRegion(start, end < 0 ? -1 : end - start);
}

void PatcherComponent::setEditBoxCaretPosition(int position)
{
    if (BoxComponent *edit = getCurrentEditBox()) edit->setTextCaretPosition(position);
}
