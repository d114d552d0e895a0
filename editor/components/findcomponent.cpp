// The find bar and its result labels.
#include "editor/components/findcomponent.h"

#include <cmath>

#include "editor/components/editor_look.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "kernel/system/translation_string.h"
#include "patcher/view/components/closebutton_component.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

// Null and an object that object_isnogood reports both count as gone. The bar keeps its master as
// a plain pointer and does not clear it by itself, so tell and resultLabelPressed ask this before
// they use it.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

}  // namespace

// ---- result labels -------------------------------------------------------------------

FindComponentLabel::FindComponentLabel(FindComponent &bar, const juce::String &name)
    : juce::Label(name, {}), bar_(bar)
{
    setFont(editor_system_font(14.0));
    setColour(juce::Label::textColourId, editor_theme_colour("ruvwindow_posttext", juce::Colours::black));
    setBorderSize(juce::BorderSize<int>(0, 3, 0, 3));
}

// The height must be set before this is called, since it is part of the width; resized does so. In
// a label 20 high, a text measuring 40.2 gives 41 + 20 + 6 = 67.
void FindComponentLabel::changeWidthToFitText()
{
    const int w = (int)std::ceil(getFont().getStringWidthFloat(getText()));
    setSize(w + getHeight() + 6, getHeight());
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &)
{
    bar_.resultLabelPressed(*this);
}

// ---- the bar ---------------------------------------------------------------------------

FindComponent::FindComponent(bool showSelectAll)
    : field_(false),
      selectAll_(String_tr("Select All")),
      prev_(String_tr("Prev")),
      next_(String_tr("Next")),
      result1_(*this, String_tr("TopResults")),
      result2_(*this, String_tr("SubpatcherResults")),
      selectAllShown_(showSelectAll)
{
    const juce::Colour background = editor_theme_colour("toolbar_searchbar_background", juce::Colours::white);
    const juce::Colour text = editor_theme_colour("toolbar_searchbar_text", juce::Colours::black);
    field_.setBackgroundColour(background);
    field_.setTextColour(text);
    field_.setMagnifyingGlassColour(text);
    field_.setHighlightBackgroundColour(
        editor_theme_colour("toolbar_searchbar_hilite", juce::Colours::lightblue));
    field_.setEmptyTextColour(editor_theme_colour("toolbar_searchbar_emptytext", juce::Colours::grey));
    field_.setHasClearButton(true);
    field_.setHasMagnifyingGlass(false);
    field_.setMargins(5, 1);
    field_.getEditor().addListener(this);

    for (UnderlinedButton *b : {&selectAll_, &prev_, &next_}) {
        b->setTextColour(text);
        b->addListener(this);
    }
    done_ = std::make_unique<CloseButton>(String_tr("Done"));
    done_->setColours(background, background.darker(0.2f), background.brighter(0.2f));
    done_->addListener(this);
    result2_.setFont(result2_.getFont().withStyle(juce::Font::underlined));

    addAndMakeVisible(result1_);
    addAndMakeVisible(result2_);
    addAndMakeVisible(field_);
    if (selectAllShown_) addAndMakeVisible(selectAll_);
    addAndMakeVisible(prev_);
    addAndMakeVisible(next_);
    addAndMakeVisible(*done_);
    // The width is left to the owner. The new height makes JUCE call resized at once, which uses
    // done_ and the other children, so this has to stay after they are set up.
    setSize(0, kHeight);
}

// Members are destroyed after this body, so the editor inside field_ still exists here and can
// drop the bar from its listeners before it goes down itself.
FindComponent::~FindComponent()
{
    field_.getEditor().removeListener(this);
}

juce::Button &FindComponent::getDoneButton()
{
    return *done_;
}

// False does nothing: it neither gives the focus back nor drops the selection.
void FindComponent::activateFind(bool activate)
{
    if (!activate) return;
    juce::TextEditor &ed = field_.getEditor();
    ed.selectAll();
    ed.grabKeyboardFocus();
}

juce::String FindComponent::getFindText() const
{
    return const_cast<ClearableTextEditor &>(field_).getEditor().getText();
}

// The false keeps JUCE from sending a change message, so a text set by the master does not come
// back to it as "findtextchanged".
void FindComponent::setFindText(const juce::String &text)
{
    field_.getEditor().setText(text, false);
}

// A new text changes the label's width, and the first label is placed against the left edge of the
// second, so the whole row is laid out again.
void FindComponent::setFindResult1Text(const juce::String &text)
{
    result1_.setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setFindResult2Text(const juce::String &text)
{
    result2_.setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setFindEnablement(bool enabled)
{
    for (UnderlinedButton *b : {&selectAll_, &prev_, &next_}) b->setEnabled(enabled);
}

void FindComponent::setSelectAllVisible(bool visible)
{
    if (visible == selectAllShown_) return;
    selectAllShown_ = visible;
    if (visible)
        addAndMakeVisible(selectAll_);
    else
        removeChildComponent(&selectAll_);
    // The button is a member and keeps its size while it is out of the bar; the new layout runs in
    // both cases.
    resized();
}

void FindComponent::resized()
{
    // The field, the text buttons and the labels are 6 lower than the bar: 26 gives 20.
    const int w = getWidth(), h = getHeight(), hb = h - 6;
    for (UnderlinedButton *b : {&selectAll_, &prev_, &next_}) {
        b->setSize(b->getTextWidth(), hb);
    }
    done_->setSize(13, 13);
    // What the buttons and 40 for gaps leave free; the field takes a third of it, held between 100
    // and 250. With a bar of 800 and buttons of 133 in all, f is 627 and the field 209. The limits
    // meet the third smoothly: 300 / 3 is 100 and 752 / 3 is 250.
    const int f = w - (selectAll_.getWidth() + next_.getWidth() + prev_.getWidth() + done_->getWidth()) - 40;
    const int fieldWidth = f > 752 ? 250 : f < 300 ? 100 : f / 3;
    field_.setSize(fieldWidth, hb);
    for (FindComponentLabel *l : {&result1_, &result2_}) {
        // Height first, because changeWidthToFitText adds it to the width.
        l->setSize(l->getWidth(), hb);
        l->changeWidthToFitText();
    }
    done_->setTopLeftPosition(w - 13 - 5, (int)(h / 2.0 - 6.5));
    field_.setTopLeftPosition(5, 3);
    // The select-all width counts even while the button is hidden.
    const int sa = selectAll_.getWidth();
    selectAll_.setTopLeftPosition(fieldWidth + 10, 3);
    prev_.setTopLeftPosition(fieldWidth + sa + 15, 3);
    next_.setTopLeftPosition(fieldWidth + sa + prev_.getWidth() + 20, 3);
    // The label reaches under the Done button, which was added last and so lies above it. The
    // extra width keeps the text clear: at height 20 the text ends about 28 from the right edge,
    // while Done starts at 18.
    result2_.setTopLeftPosition(w - 5 - result2_.getWidth(), 2);
    result1_.setTopLeftPosition(result2_.getX() - result1_.getWidth(), 2);
}

// Only a RuvLookAndFeel draws the background; under another look the bar paints nothing of its
// own.
void FindComponent::paint(juce::Graphics &g)
{
    if (auto *look = dynamic_cast<RuvLookAndFeel *>(&getLookAndFeel())) {
        g.reduceClipRegion(getLocalBounds());
        look->paintBarBackground(g, getWidth(), getHeight());
    }
}

// A message for a missing or dead master is dropped without notice.
void FindComponent::tell(const char *message)
{
    if (alive(master_)) object_method(master_, gensym(message));
}

void FindComponent::textEditorTextChanged(juce::TextEditor &)
{
    tell("findtextchanged");
}

void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    tell("findreturnkeypressed");
}

// Escape sends the same message as the Done button, so the master handles closing in one place.
void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    tell("finddoneclicked");
}

// The buttons are told apart by address, not by their translated texts; an unknown button sends
// nothing.
void FindComponent::buttonClicked(juce::Button *b)
{
    if (b == done_.get())
        tell("finddoneclicked");
    else if (b == &selectAll_)
        tell("findselectallclicked");
    else if (b == &next_)
        tell("findnextclicked");
    else if (b == &prev_)
        tell("findprevclicked");
}

// The master gets the screen position of the label's lower left corner, where it can open
// something right below the label.
void FindComponent::resultLabelPressed(FindComponentLabel &label)
{
    if (!alive(master_)) return;
    symbol *name = gensym(&label == &result1_ ? "findresults1clicked" : "findresults2clicked");
    // Called directly with two doubles; a master without the method hears nothing.
    if (!zgetfn(master_, name)) return;
    method m = object_method_direct_getmethod(master_, name);
    void *receiver = object_method_direct_getobject(master_, name);
    if (!m || m == reinterpret_cast<method>(nullfn) || !receiver) return;
    const juce::Rectangle<int> r = label.getScreenBounds();
    // The cast is unchecked: a master's handler for these two messages must take a pointer and
    // exactly two doubles, or it reads its arguments wrongly.
    reinterpret_cast<void (*)(void *, double, double)>(m)(receiver, (double)r.getX(), (double)r.getBottom());
}
