// The search and naming field with its rounded background, magnifying glass and
// clear button.
#include "editor/components/clearabletexteditor.h"

#include <algorithm>
#include <cmath>

#include "editor/components/editor_look.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

// ---- the editor that waits for a click ----------------------------------------------

UnfocusedTextEditor::UnfocusedTextEditor() : juce::TextEditor(juce::String())
{
    // The field starts outside focus traversal, so tabbing passes it by until mouseDown() turns
    // the flag on.
    setWantsKeyboardFocus(false);
}

void UnfocusedTextEditor::mouseDown(const juce::MouseEvent &e)
{
    // The true argument counts focus held by a child component too, so a click in an editor
    // already in use changes nothing here. Otherwise the flag has to be set before the grab,
    // because a component that does not want the focus does not take it. The base handler then
    // places the caret for the same click.
    if (!hasKeyboardFocus(true)) {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    juce::TextEditor::mouseDown(e);
}

void UnfocusedTextEditor::focusLost(FocusChangeType cause)
{
    setWantsKeyboardFocus(false);
    juce::TextEditor::focusLost(cause);
}

// ---- the field ----------------------------------------------------------------------

ClearableTextEditor::ClearableTextEditor(bool unfocused)
{
    if (unfocused)
        editor_ = std::make_unique<UnfocusedTextEditor>();
    else
        editor_ = std::make_unique<juce::TextEditor>();
    // Light blue is the starting value that the lookup may replace. The result serves twice:
    // behind selected text and as the focus ring in paint().
    highlight_ = juce::Colours::lightblue;
    jcolor_getjucecolor(gensym("standardappletexthilite"), highlight_);
    juce::TextEditor &ed = *editor_;
    // A transparent background lets the rounded shape painted by this component show through the
    // inner editor.
    ed.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // The field draws its own outline and focus ring.
    ed.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    ed.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    ed.setColour(juce::TextEditor::highlightColourId, highlight_);
    ed.addListener(this);
    ed.setPopupMenuEnabled(false);
    ed.setIndents(5, 3);
    ed.setFont(editor_system_font(14.0));
    addAndMakeVisible(ed);
}

ClearableTextEditor::~ClearableTextEditor()
{
    // The listener registered in the constructor is taken off while the editor still exists.
    editor_->removeListener(this);
}

void ClearableTextEditor::setMargins(int left, int top)
{
    editor_->setIndents(left, top);
}

void ClearableTextEditor::setTextColour(juce::Colour c)
{
    // With alpha 0 the editor still paints no background of its own, so the rounded shape stays
    // visible behind the text.
    editor_->setColour(juce::TextEditor::backgroundColourId, c.withAlpha(0.0f));
    editor_->setColour(juce::TextEditor::textColourId, c);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, c);
    editor_->setColour(juce::CaretComponent::caretColourId, c);
    // Setting textColourId affects only text inserted later; text already in the editor keeps its
    // colour until it is recoloured here.
    editor_->applyColourToAllText(c);
}

void ClearableTextEditor::applyEmptyText()
{
    // The toolkit takes the placeholder and its colour in one call, so each setter stores its half
    // and passes both through here.
    editor_->setTextToShowWhenEmpty(emptyText_, emptyTextColour_);
}

void ClearableTextEditor::setEmptyTextColour(juce::Colour c)
{
    emptyTextColour_ = c;
    applyEmptyText();
}

void ClearableTextEditor::setEmptyText(const juce::String &text)
{
    emptyText_ = text;
    applyEmptyText();
}

void ClearableTextEditor::setHighlightBackgroundColour(juce::Colour c)
{
    // The copy is kept for the focus ring, which paint() draws itself.
    highlight_ = c;
    editor_->setColour(juce::TextEditor::highlightColourId, c);
}

bool ClearableTextEditor::updateClearShown()
{
    // Returns true only when the button's visibility flips. Typing "a" into an empty field gives
    // true, going on to "ab" gives false, and emptying the field gives true again, so ordinary
    // typing does not repaint the whole field.
    const bool shown = hasClear_ && !editor_->isEmpty();
    if (shown == clearShown_) return false;
    clearShown_ = shown;
    return true;
}

void ClearableTextEditor::setHasClearButton(bool has)
{
    hasClear_ = has;
    updateClearShown();
    repaint();
}

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &)
{
    if (hasClear_ && updateClearShown()) repaint();
}

juce::Rectangle<int> ClearableTextEditor::getClearButtonArea() const
{
    // A 12 pixel square, 6 pixels from the right edge and centred vertically: in a field of 200 by
    // 24 it covers x 182 to 194 and y 6 to 18. in_clear_zone() repeats these numbers and must
    // change with them.
    return {getWidth() - 18, getHeight() / 2 - 6, 12, 12};
}

void ClearableTextEditor::resized()
{
    juce::Rectangle<int> r = getLocalBounds();
    // Space goes by the two flags and not by whether the button shows just now, so the text does
    // not shift when the first character is typed. At a width of 200 with both flags the editor
    // spans 18 to 182. At 30 the left strip takes 18 and the right one the remaining 12, leaving
    // width 0.
    if (hasGlass_) r.removeFromLeft(std::min(r.getWidth(), kIconWidth));
    if (hasClear_) r.removeFromRight(std::min(r.getWidth(), kIconWidth));
    editor_->setBounds(r);
}

void ClearableTextEditor::paint(juce::Graphics &g)
{
    // Text set without notification shows its button too.
    updateClearShown();
    const float w = (float)getWidth(), h = (float)getHeight();
    // The radius is 40% of the shorter side, rounded to a whole pixel. A field of 200 by 24 gets
    // 10, which on an outline 20 high makes fully round ends.
    const float corner = (float)std::min(std::lround(0.4 * w), std::lround(0.4 * h));
    juce::Path outline;
    outline.addRoundedRectangle(2.0f, 2.0f, w - 4.0f, h - 4.0f, corner);
    g.setColour(background_);
    g.fillPath(outline);
    // The ring is 2.5 wide and centred on an outline inset by 2, so it stays within the component.
    // focusOfChildComponentChanged() repaints when the inner editor gains or loses the focus.
    if (editor_->hasKeyboardFocus(true)) {
        g.setColour(highlight_);
        g.strokePath(outline, juce::PathStrokeType(2.5f));
    }
    if (hasGlass_) {
        const int y0 = getHeight() / 2 - 6;
        g.setColour(glass_);
        g.drawEllipse(7.0f, (float)y0 + 1.0f, 8.0f, 8.0f, 2.0f);
        g.drawLine(14.0f, (float)y0 + 8.0f, 18.0f, (float)y0 + 12.0f, 2.0f);
    }
    if (clearShown_) {
        const juce::Rectangle<float> b = getClearButtonArea().toFloat();
        g.setColour(clearPressed_ ? glass_.darker(0.4f) : glass_);
        g.fillEllipse(b);
        const juce::Point<float> c = b.getCentre();
        const float d = 3.0f;
        // The cross is drawn in the background colour, which makes it look cut out of the disc.
        g.setColour(background_);
        g.drawLine(c.x - d, c.y - d, c.x + d, c.y + d, 1.0f);
        g.drawLine(c.x - d, c.y + d, c.x + d, c.y - d, 1.0f);
    }
}

namespace {

bool in_clear_zone(const juce::Component &c, juce::Point<int> p)
{
    const int w = c.getWidth(), h = c.getHeight();
    // The upper bounds are exclusive, so this accepts the same 12 by 12 pixels that
    // getClearButtonArea() returns.
    return p.x >= w - 18 && p.x < w - 6 && p.y >= h / 2 - 6 && p.y < h / 2 + 6;
}

}  // namespace

void ClearableTextEditor::mouseDown(const juce::MouseEvent &e)
{
    // Clicks on the inner editor go to that component, so this handler sees those in the strips
    // beside it.
    if (in_clear_zone(*this, e.getPosition())) {
        clearPressed_ = true;
        repaint();
    }
}

void ClearableTextEditor::mouseUp(const juce::MouseEvent &e)
{
    // The press is ended whatever happens next. The text is emptied only if both press and release
    // fall in the zone, so dragging off the button cancels the click. Passing true announces the
    // change to the editor's listeners, this field included.
    const bool wasPressed = clearPressed_;
    clearPressed_ = false;
    if (wasPressed && in_clear_zone(*this, e.getPosition())) editor_->setText({}, true);
    repaint();
}
