// The text of a box with a text field, inside its box component: placed at the box's
// rectangle less the field's text margins, and drawn by the field itself at the
// view's zoom while no edit is open. It shows as a child only while an edit is open.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ruv/core.h"

class BoxComponent;

class RUV_API TextfieldComponent : public juce::Component {
public:
    explicit TextfieldComponent(BoxComponent &owner);
    ~TextfieldComponent() override;

    BoxComponent &getOwner() const { return owner_; }
    object *getTextField() const;
    // The toolkit's editor that an edit opens over the text; none while nothing is edited.
    juce::TextEditor *getEditor() const { return editor_.get(); }
    bool isEditing() const { return editor_ && editor_->isVisible(); }
    bool getEditWhenUnlocked() const { return editWhenUnlocked_; }
    void setEditWhenUnlocked(bool on) { editWhenUnlocked_ = on; }

    // The field's text, look or rules changed: show it again.
    void somethingChanged();
    // Places the component at the box less its text margins, in the owner's pixels;
    // the margins are read again after the field's margins changed.
    void updateComponentBounds(bool marginsChanged = false);
    // Only an open edit takes the mouse; otherwise clicks belong to the box.
    void updateMouseInterception();

    // Draws the field's text where this component lies in its box component, on the
    // box component's graphics.
    void paintText(juce::Graphics &g);

private:
    BoxComponent &owner_;
    std::unique_ptr<juce::TextEditor> editor_;
    bool editWhenUnlocked_ = false;
    // The field's text margins (left, top, right, bottom), read when they change: a
    // zoom places every box's text again.
    double margins_[4] = {0, 0, 0, 0};
};
