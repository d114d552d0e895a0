// The check box and slider cells of the table view and its information button.
#include "editor/tableview/dataviewcells.h"

#include "editor/components/editor_look.h"
#include "editor/tableview/dataviewcomponent.h"
#include "patcher/view/components/bubble.h"
#include "patcher/view/components/message_bar.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

// ---- check box -------------------------------------------------------------------------------

CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent *o, long options, symbol *label)
    : DataTableComponent(o, options, label), checkBox(std::make_unique<CheckBoxToggleButton>(juce::String()))
{
    checkBox->colorName = gensym("ruvwindow_posttext");
    // The font is taken once, when the cell is made, and only from an owner; without one the box
    // keeps its own font, and setState shows it as off.
    if (o) checkBox->font = o->getFont();
    checkBox->addListener(this);
    checkBox->setWantsKeyboardFocus(false);
    checkBox->setClickingTogglesState(true);
    checkBox->setTriggeredOnMouseDown(true);
    addAndMakeVisible(*checkBox);
}

CheckBoxCustomComponent::~CheckBoxCustomComponent()
{
    checkBox->removeListener(this);
}

void CheckBoxCustomComponent::resized()
{
    checkBox->setBounds(getLocalBounds().reduced(2));
}

void CheckBoxCustomComponent::setState()
{
    DataViewComponent *o = getOwner();
    // Kept as the box shows it: a client's 7 is on, and the pointer passing over the
    // box must not send it back as 1.
    value = o && o->getSectionCellIntegerValue(getSection(), getRow(), getColumn()) != 0 ? 1 : 0;
    checkBox->setToggleState(value != 0, juce::dontSendNotification);
}

bool CheckBoxCustomComponent::returnKeyPressed()
{
    // The click is posted to the message queue, so the toggle and the sending of the value happen
    // after this has returned. True tells the caller that the key is used up.
    checkBox->triggerClick();
    return true;
}

void CheckBoxCustomComponent::buttonClicked(juce::Button *)
{
    // A toggling JUCE button reports the click before the state change, so the click is only noted
    // here; buttonStateChanged sends the new value first and then passes the click on.
    clicked = true;
}

// Sending the value may make the client rebuild the table, deleting this cell and even
// the table's component: each step looks again before it touches either.
void CheckBoxCustomComponent::buttonStateChanged(juce::Button *)
{
    juce::Component::SafePointer<juce::Component> self(this);
    // JUCE also calls this when the pointer enters, leaves or presses the box. Comparing with the
    // kept value lets only a real toggle through: with value 1 and the box still on, nothing is
    // sent.
    const int now = checkBox->getToggleState() ? 1 : 0;
    if (now != value) {
        // Stored before anything is sent, so that a further state change arriving during the calls
        // below finds no difference and sends nothing again.
        value = now;
        juce::Component::SafePointer<DataViewComponent> owner(getOwner());
        // Copied out of the cell first, because the cell may be gone after the first call while
        // the owner still needs all three for the next ones.
        void *section = getSection();
        const int row = getRow(), column = getColumn();
        if (owner) owner->notifyBeginChange(section, row, column);
        if (owner) owner->setSectionCellIntegerValue(section, row, column, now);
        if (owner) owner->notifyEndChange(section, row, column);
    }
    if (self && clicked) {
        clicked = false;
        notifyClicked();
    }
}

// ---- slider ---------------------------------------------------------------------------------------

SliderCustomComponent::SliderCustomComponent(DataViewComponent *o, long options, symbol *label)
    : DataTableComponent(o, options, label), slider(std::make_unique<juce::Slider>(juce::String()))
{
    slider->setSliderStyle(juce::Slider::LinearHorizontal);
    if (options & kCellSliderNoTextBox) slider->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // Without this bit the slider keeps JUCE's own default range of 0 to 10.
    if (options & kCellSliderUnitRange) slider->setRange(0.0, 1.0);
    slider->setWantsKeyboardFocus(false);
    slider->addListener(this);
    addAndMakeVisible(*slider);
}

SliderCustomComponent::~SliderCustomComponent()
{
    slider->removeListener(this);
}

void SliderCustomComponent::resized()
{
    slider->setBounds(getLocalBounds().reduced(2));
}

void SliderCustomComponent::setState()
{
    DataViewComponent *o = getOwner();
    // The slider holds what it shows within its range: with the unit range a client's 1.5 appears
    // as 1.0, and the client keeps its 1.5 until the user moves the slider.
    const double v = o ? o->getSectionCellDoubleValue(getSection(), getRow(), getColumn()) : 0.0;
    // The client's own value is shown, not sent back to it.
    slider->setValue(v, juce::dontSendNotification);
}

void SliderCustomComponent::sliderValueChanged(juce::Slider *)
{
    if (DataViewComponent *o = getOwner())
        o->setSectionCellDoubleValue(getSection(), getRow(), getColumn(), slider->getValue());
}

// ---- information button ------------------------------------------------------------------------

InfoButtonComponent::InfoButtonComponent(DataViewComponent *o, juce::Rectangle<int> screenBounds,
                                         juce::Colour text, juce::Colour rowc)
    : owner(o), rowColour(rowc), textColour(text)
{
    setOpaque(false);
    // These are screen coordinates, since the button gets no parent: timerCallback puts it on the
    // desktop as a window of its own.
    setBounds(screenBounds);
}

InfoButtonComponent::~InfoButtonComponent()
{
    stopTimer();
    bubble.reset();
}

void InfoButtonComponent::setCell(void *s, int r, int c)
{
    section = s;
    row = r;
    column = c;
}

bool InfoButtonComponent::isForCell(void *s, int r, int c) const
{
    return section == s && row == r && column == c;
}

void InfoButtonComponent::timerCallback()
{
    // The timer serves as a single delay, so the first tick stops it. A button that is already on
    // the desktop is left as it is.
    stopTimer();
    if (isOnDesktop()) return;
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
}

void InfoButtonComponent::paint(juce::Graphics &g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour(isMouseOver() ? textColour.darker(0.3f) : textColour);
    g.fillEllipse(area);
    symbol *face = preferences_getsystemfontname_style(1, 1);
    const juce::String name = face && face->name && *face->name ? face->name : "Arial";
    g.setFont(juce::Font(name, 11.5f, juce::Font::bold | juce::Font::italic));
    g.setColour(rowColour);
    g.drawText("i", area.withTrimmedTop(1.0f).withHeight(area.getHeight() - 1.0f),
               juce::Justification::centred, false);
}

void InfoButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    showBubble();
    repaint();
}

void InfoButtonComponent::mouseExit(const juce::MouseEvent &)
{
    bubble.reset();
    repaint();
}

void InfoButtonComponent::showBubble()
{
    // The old bubble goes before the clue is asked for, so a cell with no clue, or a button with
    // no owner, shows none instead of the previous one.
    bubble.reset();
    const juce::String clue = owner ? owner->getCellClue(section, row, column) : juce::String();
    if (clue.isEmpty()) return;
    bubble = std::make_unique<MyBubbleMessageComponent>();
    bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                         juce::ComponentPeer::windowIgnoresKeyPresses |
                         juce::ComponentPeer::windowIgnoresMouseClicks);
    bubble->setAlwaysOnTop(true);
    bubble->setFadeTimes(0, 0);
    bubble->setShowArrow(true);
    bubble->centerMode = true;
    const juce::Colour back = editor_theme_colour("assistance_background", juce::Colours::lightyellow);
    bubble->setColours(back, back, back.darker(0.15f).withAlpha(1.0f));
    bubble->textColour = editor_theme_colour("assistance_text", juce::Colours::black);
    bubble->setRound(4);
    const juce::Rectangle<int> screen = getScreenBounds();
    // The bubble is given the middle of the button's lower edge: a button at x 100 that is 15 wide
    // gives 100 + 7 = 107.
    bubble->showAt(screen.getX() + screen.getWidth() / 2, screen.getBottom(), screen, clue);
}
