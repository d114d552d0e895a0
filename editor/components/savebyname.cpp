// The save-by-name overlay of patcher window frames.
#include "editor/components/savebyname.h"

#include "editor/components/editor_look.h"
#include "kernel/system/translation_string.h"
#include "patcher/view/patcher_frame.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

// Null is tested first, so the object check runs only on a real pointer. Messages to the owner in
// this file are sent only after this test passes.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

}  // namespace

SaveByNameComponent::SaveByNameComponent(PatcherFrameComponent *frame)
    : frame_(frame), field_(false), link_(String_tr("View in Browser"))
{
    field_.setHasClearButton(true);
    field_.setHasMagnifyingGlass(false);
    addAndMakeVisible(field_);
    addChildComponent(link_);
    field_.getEditor().addListener(this);
    link_.addListener(this);
    // The pointer resting on the name field or the link still rests on the overlay.
    addMouseListener(this, true);
}

// The owner is forgotten before it hears "cleanup", so an owner that calls back into the overlay
// meanwhile finds none. An overlay that has already faded has a null owner here, so "cleanup" is
// not sent twice.
SaveByNameComponent::~SaveByNameComponent()
{
    stopTimer();
    stopListeningToFrame();
    field_.getEditor().removeListener(this);
    link_.removeListener(this);
    removeMouseListener(this);
    object *owner = owner_;
    owner_ = nullptr;
    if (alive(owner)) object_method(owner, gensym("cleanup"));
}

// The flag makes a second call harmless: activate(false) and the destructor both come here, and a
// frame that was never listened to is left alone.
void SaveByNameComponent::stopListeningToFrame()
{
    if (listening_ && frame_) frame_->removeComponentListener(this);
    listening_ = false;
}

void SaveByNameComponent::setOwner(object *owner)
{
    owner_ = owner;
    // An owner that writes no count leaves 1, and the link appears only for counts above 1.
    long count = 1;
    if (alive(owner_)) object_method(owner_, gensym("getcount"), &count);
    count_ = count;
}

juce::String SaveByNameComponent::ownerText(const char *message) const
{
    if (!alive(owner_)) return {};
    const char *text = static_cast<const char *>(object_method(owner_, gensym(message)));
    return text ? juce::String::fromUTF8(text) : juce::String();
}

void SaveByNameComponent::activate(bool on)
{
    if (on) {
        // One overlay serves many saves and fade() leaves it hidden, so opacity and visibility are
        // both restored before asking again.
        setAlpha(1.0f);
        if (frame_) frame_->addAndMakeVisible(this);
        field_.setBackgroundColour(editor_theme_colour("toolbar_searchbar_background", juce::Colours::white));
        field_.setTextColour(editor_theme_colour("toolbar_searchbar_text", juce::Colours::black));
        field_.setHighlightBackgroundColour(
            editor_theme_colour("toolbar_searchbar_hilite", juce::Colours::lightblue));
        char *text = nullptr;
        if (alive(owner_)) object_method(owner_, gensym("gettext"), &text);
        field_.getEditor().setText(text ? juce::String::fromUTF8(text) : juce::String(), false);
        layout();
        field_.setVisible(true);
        link_.setVisible(false);
        // Clearing these makes getPhaseText() give the description again and lets fieldFocusLost()
        // cancel this new round.
        done_ = returned_ = cancelled_ = fadePending_ = false;
        field_.getEditor().selectAll();
        // A component that is not on screen cannot take keyboard focus.
        if (isShowing()) field_.getEditor().grabKeyboardFocus();
        // The frame is followed only while a name is being asked for; the flag keeps a repeated
        // activate(true) from starting that twice.
        if (frame_ && !listening_) {
            frame_->addComponentListener(this);
            listening_ = true;
        }
        return;
    }
    stopListeningToFrame();
    field_.setVisible(false);
    // A cancelled save shows its message for 1000 ms, any other ending for 3000 ms. The callers
    // set returned_ or cancelled_ beforehand, as the choice is made here.
    startTimer(cancelled_ ? kCancelledMs : kShownMs);
    done_ = true;
    if (count_ > 1 && !cancelled_) {
        link_.setVisible(true);
        // resized() skips hidden children, so the link gets its bounds only once it is visible.
        resized();
    }
    repaint();
    if (alive(owner_))
        object_method(owner_, gensym("disappeartime"),
                      reinterpret_cast<void *>((intptr_t)juce::Time::currentTimeMillis()));
}

// Puts the overlay at the right edge of the command's toolbar item, in a strip of the item's
// height along the frame's bottom. Without a live owner, a command or an item, the old bounds
// stay.
void SaveByNameComponent::layout()
{
    if (!alive(owner_) || !frame_) return;
    symbol *command = nullptr;
    object_method(owner_, gensym("getcmd"), &command);
    juce::Component *item = command ? frame_->getToolbarItemForCommand(command) : nullptr;
    if (!item) return;
    const juce::Rectangle<int> screen = item->getScreenBounds();
    const juce::Point<int> corner(screen.getRight(),
                                  frame_->getScreenY() + frame_->getHeight() - screen.getHeight());
    const juce::Point<int> p = frame_->getLocalPoint(nullptr, corner);
    // Kept inside the right edge: in a frame 1000 wide, p.x 800 would end at 1110, so x becomes
    // 690.
    const int x = p.x + kWidth > frame_->getWidth() ? frame_->getWidth() - kWidth : p.x;
    setBounds(x, p.y, kWidth, screen.getHeight());
}

// Reached from the timer, the pointer's exit or the link. Stopping the timer matters for the link,
// which can be clicked while the timer still runs and would otherwise lead to a second fade.
void SaveByNameComponent::fade()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeMs);
    object *owner = owner_;
    owner_ = nullptr;
    if (alive(owner)) object_method(owner, gensym("cleanup"));
}

void SaveByNameComponent::resized()
{
    textX_ = 18;
    // At width 310, c is 103: the field starts there and is 189 wide, which leaves 18 free on the
    // right.
    const int c = getWidth() / 3;
    if (field_.isVisible()) field_.setBounds(c, 6, getWidth() - c - 18, getHeight() - 12);
    if (link_.isVisible()) link_.setBounds(c + 50, 6, getWidth() - c - 18, getHeight() - 12);
}

juce::String SaveByNameComponent::getPhaseText() const
{
    if (!done_) return ownerText("savebynamedescriptionstring");
    // Cancelling is answered here without asking the owner, whose success text is only for a save
    // that was not cancelled.
    if (cancelled_) return String_tr("Save cancelled");
    return ownerText("savebynamesuccessstring");
}

void SaveByNameComponent::paint(juce::Graphics &g)
{
    g.fillAll(editor_theme_colour("toolbar_overlay_background", juce::Colours::lightgrey));
    g.setColour(editor_theme_colour("ruvwindow_posttext", juce::Colours::black));
    symbol *name = preferences_getsystemfontname();
    g.setFont(
        jfont_make_juce_font(name && name->name && *name->name ? name->name : "Arial", false, false, 14.0));
    g.drawText(getPhaseText(), textX_, 0, 100, getHeight(), juce::Justification::centredLeft, true);
}

void SaveByNameComponent::textEditorReturnKeyPressed(juce::TextEditor &ed)
{
    // The temporary string lives until the call returns, so the owner may read the pointer during
    // the message but must copy the text to keep it.
    if (alive(owner_))
        object_method(owner_, gensym("savebynamereturnkey"), const_cast<char *>(ed.getText().toRawUTF8()));
    // Set before activate(false), because hiding the field can call fieldFocusLost(), which would
    // otherwise turn the save into a cancel.
    returned_ = true;
    activate(false);
}

void SaveByNameComponent::fieldFocusLost()
{
    // Hiding the field after Return takes its focus too: that ends nothing again.
    if (alive(owner_))
        object_method(owner_, gensym("savebynamefocuslost"),
                      const_cast<char *>(field_.getEditor().getText().toRawUTF8()));
    if (returned_ || cancelled_) return;
    // Also set first: the focus loss caused by hiding the field then stops at the test above, and
    // activate() picks the shorter time.
    cancelled_ = true;
    activate(false);
}

void SaveByNameComponent::buttonClicked(juce::Button *)
{
    // Sent before fade(), which drops the owner.
    if (alive(owner_)) object_method(owner_, gensym("editclicked"));
    fade();
}

void SaveByNameComponent::timerCallback()
{
    // Toolkit timers repeat until stopped; this one must fire once. With the pointer inside, the
    // fade is left to mouseExit().
    stopTimer();
    if (pointerInside_)
        fadePending_ = true;
    else
        fade();
}

void SaveByNameComponent::mouseEnter(const juce::MouseEvent &)
{
    pointerInside_ = true;
}

void SaveByNameComponent::mouseExit(const juce::MouseEvent &e)
{
    // Onto a child is not out of the overlay.
    if (getScreenBounds().contains(e.getScreenPosition())) return;
    pointerInside_ = false;
    if (fadePending_) fade();
}
