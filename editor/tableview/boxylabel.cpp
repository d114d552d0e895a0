// The label and the button of the table view's text cells.
#include "editor/tableview/boxylabel.h"

#include "editor/components/editor_look.h"
#include "editor/tableview/datatablecomponent.h"
#include "editor/tableview/dataviewcomponent.h"
#include "ruv/prefs.h"

namespace {

// Option bit of a cell that refuses certain characters. createEditorComponent tests it, then asks
// the table which characters those are.
constexpr long kRefusesCharacters = 0x2000;
// How long the button must stay down before timerCallback reports a drag of the cell.
constexpr int kHoldMs = 200;
// Pixels kept free on each side of the display while a value is dragged.
constexpr int kEdgeMargin = 10;

void desktop_pointer_mover(juce::Point<int> screen)
{
    juce::Desktop::setMousePosition(screen);
}

// Shared by all labels and never null, since setPointerMover puts the desktop's mover back when it
// is given null.
BoxyLabel::PointerMover g_pointerMover = &desktop_pointer_mover;

}  // namespace

// ---- look ---------------------------------------------------------------------------------

void BoxyLabelLookAndFeel::drawLabel(juce::Graphics &g, juce::Label &label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    juce::Colour frame = juce::Colours::transparentBlack;
    if (!label.isBeingEdited()) {
        const juce::Font f = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withAlpha(1.0f));
        g.setFont(f);
        const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
        // As many lines as fit, but at least one: 40 pixels with a 15-pixel font give 2, and 10
        // pixels give 1 rather than 0.
        const int lines =
            juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / f.getHeight()));
        g.drawFittedText(label.getText(), area, label.getJustificationType(), lines,
                         label.getMinimumHorizontalScale());
        frame = label.findColour(juce::Label::outlineColourId).withAlpha(1.0f);
    } else if (label.isEnabled()) {
        frame = label.findColour(juce::Label::outlineColourId);
    }
    g.setColour(frame);
    g.drawRect(label.getLocalBounds(), 1);
}

// ---- input filter -------------------------------------------------------------------------------

juce::String BoxyLabel::DisallowedCharactersInputFilter::filterNewText(juce::TextEditor &,
                                                                       const juce::String &input)
{
    return refused.isEmpty() ? input : input.removeCharacters(refused);
}

// ---- label ----------------------------------------------------------------------------------------

BoxyLabel::BoxyLabel(const juce::String &name, const juce::String &text, DataTableComponent *c,
                     juce::Label::Listener *l)
    : juce::Label(name, text), cell(c), listener(l), look(std::make_unique<BoxyLabelLookAndFeel>())
{
    // The look belongs to this label, and JUCE keeps only a pointer to it. The destructor
    // therefore unsets it before the member is destroyed.
    setLookAndFeel(look.get());
}

BoxyLabel::~BoxyLabel()
{
    // The editor's text is kept, and the table forgets the editing cell, while the
    // look and the timer are still there.
    listener = nullptr;
    // The editor is closed here, while calls still reach this class's editorAboutToBeHidden. Once
    // the base destructor runs they no longer would. The listener is already cleared, so
    // textWasEdited reports nothing.
    if (isBeingEdited()) juce::Label::hideEditor(false);
    stopTimer();
    setLookAndFeel(nullptr);
}

void BoxyLabel::setPointerMover(PointerMover mover)
{
    g_pointerMover = mover ? mover : &desktop_pointer_mover;
}

// Asks the table anew each time, so a cell that becomes read-only is respected at the next click.
// A label without a cell or an owner is not editable.
bool BoxyLabel::cellEditable() const
{
    DataViewComponent *owner = cell ? cell->getOwner() : nullptr;
    return owner && owner->canEditSectionCell(cell->getSection(), cell->getRow(), cell->getColumn());
}

void BoxyLabel::mouseDown(const juce::MouseEvent &e)
{
    // Telling the cell about a click may delete this label, so the pointer is checked after each
    // such call before any member is touched.
    juce::Component::SafePointer<juce::Component> self(this);
    if (cell) cell->notifyClicked();
    if (!self) return;
    if (isEnabled() && cellEditable()) {
        if (dragEnabled) beginDrag(e);
        if (e.mods.isPopupMenu() && cell) cell->notifyContextualClicked();
        if (!self) return;
    }
    // Starts the hold timer again for this press. timerCallback reports a drag only if released is
    // still false when it fires.
    startTimer(kHoldMs);
    released = false;
}

void BoxyLabel::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<juce::Component> self(this);
    // endDrag tells the table, which may delete the label, so self is tested before the base class
    // gets the event.
    if (dragging) endDrag(e);
    if (!self) return;
    released = true;
    juce::Label::mouseUp(e);
}

void BoxyLabel::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (isEditableOnDoubleClick() && isEnabled() && !e.mods.isPopupMenu()) showEditor();
}

void BoxyLabel::timerCallback()
{
    // Fires once per press. A quick click does not stop the timer, but released is true by then
    // and nothing is reported.
    stopTimer();
    if (!isBeingEdited() && !released && cell) cell->notifyDrag();
}

// ---- dragging ---------------------------------------------------------------------------------------

double BoxyLabel::incrementFor(const juce::String &text, const juce::Font &font, int borders, float x)
{
    const int point = text.lastIndexOfChar('.');
    if (point < 0) return 0.01;
    float left = static_cast<float>(borders);
    if (x < left) return 1.0;
    for (int i = 0; i < text.length(); ++i) {
        const float right = left + font.getStringWidthFloat(juce::String::charToString(text[i]));
        if (x < right) {
            if (i < point) return 1.0;
            if (i == point) return 0.1;
            return 1.0 / (10.0 * static_cast<double>(i - point));
        }
        left = right;
    }
    return 0.01;
}

void BoxyLabel::beginDrag(const juce::MouseEvent &e)
{
    DataViewComponent *owner = cell ? cell->getOwner() : nullptr;
    if (!owner) return;
    // Set only after an owner was found, and mouseDrag and endDrag rely on it. The
    // notifyBeginChange below is matched by notifyEndChange in endDrag.
    dragging = true;
    lastScreenY = e.getScreenY();
    void *section = cell->getSection();
    const int row = cell->getRow(), column = cell->getColumn();
    owner->notifyBeginChange(section, row, column);
    if (dragFloat) {
        const juce::BorderSize<int> border = getBorderSize();
        increment = incrementFor(getText(), getLookAndFeel().getLabelFont(*this),
                                 border.getLeft() + border.getRight(), e.position.x);
        floatValue = owner->getSectionCellDoubleValue(section, row, column);
    } else {
        intValue = owner->getSectionCellIntegerValue(section, row, column);
    }
    savedCursor = getMouseCursor();
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void BoxyLabel::mouseDrag(const juce::MouseEvent &e)
{
    if (!dragging) return;
    juce::Component::SafePointer<DataViewComponent> owner(cell ? cell->getOwner() : nullptr);
    juce::Component::SafePointer<juce::Component> self(this);
    // Moving up raises the value: from y 200 to 197 delta is 3, which adds 3 to an integer or 0.3
    // with an increment of 0.1.
    const int delta = lastScreenY - e.getScreenY();
    lastScreenY = e.getScreenY();
    void *section = cell->getSection();
    const int row = cell->getRow(), column = cell->getColumn();
    if (owner && delta != 0) {
        if (dragFloat) {
            floatValue += delta * increment;
            owner->setSectionCellDoubleValue(section, row, column, floatValue);
            // The value is read back because the table may have changed what it was given, and the
            // next step must start from what it holds. Setting it may also delete the table or
            // this label, hence both checks.
            if (owner && self) floatValue = owner->getSectionCellDoubleValue(section, row, column);
        } else {
            intValue += delta;
            owner->setSectionCellIntegerValue(section, row, column, intValue);
            if (owner && self) intValue = owner->getSectionCellIntegerValue(section, row, column);
        }
    }
    if (self) keepPointerOnScreen(e);
}

void BoxyLabel::keepPointerOnScreen(const juce::MouseEvent &e)
{
    // The display is the one where the press happened, so a pointer that wanders to another screen
    // counts as outside.
    const juce::Point<int> down = e.getMouseDownScreenPosition();
    const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(down);
    if (!d) return;
    const juce::Rectangle<int> user = d->userArea;
    const int w = juce::jmax(0, user.getWidth() - 2 * kEdgeMargin);
    const int h = juce::jmax(0, user.getHeight() - 2 * kEdgeMargin);
    const juce::Rectangle<int> inner(user.getX() + kEdgeMargin, user.getY() + kEdgeMargin, w, h);
    if (inner.contains(e.getScreenPosition())) return;
    const juce::Point<int> centre(inner.getX() + w / 2, inner.getY() + h / 2);
    g_pointerMover(centre);
    // The jump must not count as movement. If the pointer is sent from y 995 to a centre at 500,
    // the next event at 498 gives a delta of 2 and not 497.
    lastScreenY = centre.y;
}

void BoxyLabel::endDrag(const juce::MouseEvent &e)
{
    dragging = false;
    // Here the pointer never came apart from the mouse, so nothing re-couples it.
    g_pointerMover(e.getMouseDownScreenPosition());
    setMouseCursor(savedCursor);
    DataViewComponent *owner = cell ? cell->getOwner() : nullptr;
    // Comes last because the table may delete the label in response, and nothing here touches a
    // member afterwards.
    if (owner) owner->notifyEndChange(cell->getSection(), cell->getRow(), cell->getColumn());
}

// ---- editing -------------------------------------------------------------------------------------------

void BoxyLabel::showEditor()
{
    // A double click comes through here too, so on a disabled label or a read-only cell it opens
    // no editor.
    if (!isEnabled() || !cellEditable()) return;
    juce::Label::showEditor();
}

void BoxyLabel::hideEditor(bool discard)
{
    juce::Label::hideEditor(discard);
}

// Tells the table which cell is being edited. editorAboutToBeHidden takes that back, so the two
// must stay paired.
void BoxyLabel::editorShown(juce::TextEditor *)
{
    if (DataViewComponent *owner = cell ? cell->getOwner() : nullptr)
        owner->setEditingCell(cell->getSection(), cell->getRow(), cell->getColumn());
}

void BoxyLabel::editorAboutToBeHidden(juce::TextEditor *)
{
    if (DataViewComponent *owner = cell ? cell->getOwner() : nullptr) owner->clearEditingCell();
}

// Builds the text editor that JUCE's Label then owns. Font, border and justification are the
// label's own, so the text does not shift when editing starts.
juce::TextEditor *BoxyLabel::createEditorComponent()
{
    auto *ed = new juce::TextEditor(getName());
    ed->setFont(getFont());
    ed->applyFontToAllText(getFont());
    ed->setBorder(getBorderSize());
    ed->setJustification(getJustificationType());
    DataViewComponent *owner = cell ? cell->getOwner() : nullptr;
    if (owner)
        ed->setColour(juce::TextEditor::backgroundColourId,
                      owner->getSectionItemBackgroundColour(cell->getSection(), cell->getRow() + 1, false));
    const juce::Colour text = editor_theme_colour("toolbar_searchbar_text", juce::Colours::black);
    ed->setColour(juce::TextEditor::textColourId, text);
    // The same colour as normal text, so a selection changes only the background.
    ed->setColour(juce::TextEditor::highlightedTextColourId, text);
    ed->setColour(juce::CaretComponent::caretColourId, text);
    ed->setColour(juce::TextEditor::highlightColourId,
                  editor_theme_colour("toolbar_searchbar_hilite", juce::Colours::lightblue));
    // Alpha 0 hides the editor's own outlines, since drawLabel already draws the frame.
    const juce::Colour outline =
        editor_theme_colour("inspector_background", juce::Colours::white).withAlpha(0.0f);
    ed->setColour(juce::TextEditor::outlineColourId, outline);
    ed->setColour(juce::TextEditor::focusedOutlineColourId, outline);
    if (owner && cell && (cell->getOptions() & kRefusesCharacters)) {
        const juce::String refused =
            owner->getSectionCellFilterVal(cell->getSection(), cell->getRow(), cell->getColumn());
        // The editor takes ownership of the filter through the last argument. An empty list needs
        // no filter.
        if (refused.isNotEmpty()) ed->setInputFilter(new DisallowedCharactersInputFilter(refused), true);
    }
    return ed;
}

void BoxyLabel::textWasEdited()
{
    if (listener) listener->labelTextChanged(this);
}

void BoxyLabel::inputAttemptWhenModal()
{
    // The base class may close the editor and the label may be deleted on the way, so the cell is
    // told only if the label is still there.
    juce::Component::SafePointer<juce::Component> self(this);
    juce::Label::inputAttemptWhenModal();
    if (self && cell) cell->labelWentAway();
}

void BoxyLabel::paint(juce::Graphics &g)
{
    if (cell && cell->shouldNotPaint()) return;
    juce::Label::paint(g);
}

// ---- button ------------------------------------------------------------------------------------------

juce::Font BoxyTextButton::BoxyTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &button, int)
{
    // The font is 0.6 of the button's height, capped at 15: a height of 20 gives 12, and anything
    // from 25 up gives 15.
    return editor_system_font(juce::jmin(0.6 * button.getHeight(), 15.0), true);
}

BoxyTextButton::BoxyTextButton(const juce::String &name, const juce::String &tooltip)
    : juce::TextButton(name, tooltip), look(std::make_unique<BoxyTextButtonLookAndFeel>())
{
    setLookAndFeel(look.get());
}

BoxyTextButton::~BoxyTextButton()
{
    // As with the label, the look must be unset before the member that owns it is destroyed.
    setLookAndFeel(nullptr);
}
