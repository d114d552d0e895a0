// The text label cell of the table view.
#include "editor/tableview/labelcell.h"

#include <cstring>
#include <optional>
#include <vector>

#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "kernel/system/translation_string.h"
#include "patcher/view/zoom.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpopupmenu.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Bytes given to a cell's text, terminator included: the whole room in values_text, and in
// setState the fallback when the view can't tell the length.
constexpr int kTextRoom = 2048;

std::optional<juce::Colour> menu_header_colour()
{
    juce::Colour c;
    if (jcolor_getjucecolor(gensym("inspector_menuheader"), c)) return c;
    return std::nullopt;
}

// Joins the first count atoms into one text. setState passes the number of atoms less one for the
// unit, so 0 and -1 do arrive here and give an empty string, as a failed conversion does.
juce::String values_text(long count, atom *values)
{
    if (count <= 0) return {};
    char buffer[kTextRoom];
    buffer[0] = 0;
    // The conversion is handed this stack buffer and its size, so the result is read from buffer
    // and there is nothing to free.
    char *text = buffer;
    long size = kTextRoom;
    if (atom_gettext(count, values, &size, &text, 0) != 0) return {};
    buffer[kTextRoom - 1] = 0;
    return juce::String::fromUTF8(buffer);
}

}  // namespace

LabelCustomComponent::LabelCustomComponent(DataViewComponent *o, long options, symbol *l)
    : DataTableComponent(o, options, l)
{
    // The pointer entering or leaving this cell is not the table's business.
    stopReportingPointer();
    // The label starts empty; its text comes from setState. The cell passes itself in, which is
    // why the destructor has to call forgetListener.
    label = std::make_unique<BoxyLabel>(juce::String(), juce::String(), this, this);
    addAndMakeVisible(*label);
    // A single click doesn't open the editor; a double click does unless the option forbids it.
    // The last false means that losing focus keeps the typed text instead of discarding it.
    label->setEditable(false, (options & kLabelNoDoubleClickEdit) == 0, false);
    if (o) label->setFont(o->getFont());
    // kLabelButton decides whether there is a button; the other bits only pick its kind, the first
    // match winning. Options 0x18 give a "choose" button 60 wide, while 0x8 alone falls through to
    // "edit" at 40.
    if (options & kLabelButton) {
        juce::String caption;
        if (options & kLabelChooseButton) {
            caption = String_tr("choose");
            buttonWidth = 60;
        } else if (options & kLabelSetClearButton) {
            caption = "set";  // the label is still empty
            buttonWidth = 60;
        } else {
            caption = String_tr((options & kLabelViewButton)   ? "view"
                                : (options & kLabelScanButton) ? "scan"
                                                               : "edit");
            buttonWidth = 40;
        }
        button = std::make_unique<BoxyTextButton>(caption, juce::String());
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    // Integer dragging wins when both drag bits are set. kLabelUnit implies float dragging,
    // whereas kLabelUnitNoDrag is not tested here and leaves the label's drag settings alone.
    if (options & kLabelDragsInteger) {
        label->dragEnabled = true;
        label->dragFloat = false;
    } else if (options & (kLabelDragsFloat | kLabelUnit)) {
        label->dragEnabled = true;
        label->dragFloat = true;
    }
}

LabelCustomComponent::~LabelCustomComponent()
{
    // An editor still open keeps its text in the label but sends nothing: this cell is
    // going, and the table may be in the middle of rebuilding itself.
    label->forgetListener();
    if (button) button->removeListener(this);
}

// Places the label in what the other parts leave free. The tests exclude one another: an icon
// takes 20 pixels on the left and beats a button, and a button beats a unit or choices.
void LabelCustomComponent::resized()
{
    juce::Rectangle<int> area = getLocalBounds();
    const long options = getOptions();
    if (options & kLabelIcon) {
        area = area.withTrimmedLeft(20);
    } else if (options & kLabelButton) {
        if (button) button->setBounds(area.getX(), area.getY(), buttonWidth, area.getHeight());
        area = area.withTrimmedLeft(buttonWidth);
    } else if (options & (kLabelUnit | kLabelChoices | kLabelUnitNoDrag)) {
        // The label gets 60 percent of the width, at most 60 pixels: a cell 80 wide gives 48, one
        // 200 wide gives 60. unitX() and doMouseDown() repeat this sum plus 12, so the three must
        // change together.
        area.setWidth(juce::jmin(juce::roundToInt(0.6 * getWidth()), 60));
        // Moves the label clear of the arrows that paint() draws at x 6 in a choices cell.
        if (options & kLabelChoices) area.translate(10, 0);
    }
    label->setBounds(area);
}

// Reloads the label from the view. The text is set without notification, so a refresh is not sent
// back to the view as if the user had typed it.
void LabelCustomComponent::setState()
{
    DataViewComponent *o = getOwner();
    juce::String text;
    // The last atom of such a value is the unit, which paint() draws beside the label. The values
    // 440 Hz arrive as two atoms, and only the first goes into the label.
    if (o && hasUnit()) {
        atom values[kMaxValues];
        long count = kMaxValues;
        if (o->getSectionCellValues(getSection(), getRow(), getColumn(), &count, values) == 0)
            text = values_text(juce::jlimit(0L, kMaxValues, count) - 1, values);
    } else if (o) {
        int length = 0;
        const bool known = o->getSectionCellTextLength(getSection(), getRow(), getColumn(), &length) == 0;
        // The length leaves out the terminator, so a text of 5 bytes needs room for 6. A known
        // length of 0 skips the read below and leaves the text empty.
        const int room = known ? length + 1 : kTextRoom;
        if (!known || length > 0) {
            std::vector<char> buffer(static_cast<size_t>(room), 0);
            if (o->getSectionCellText(getSection(), getRow(), getColumn(), buffer.data(), room) == 0) {
                // Ends the text inside the buffer even if the view filled it to the last byte.
                buffer.back() = 0;
                text = juce::String::fromUTF8(buffer.data());
            }
        }
    }
    label->setText(text, juce::dontSendNotification);
    // The caption follows the same test that buttonClicked() makes: with text in the label a click
    // clears it, without text a click opens the file dialog.
    if (button && (getOptions() & kLabelSetClearButton))
        button->setButtonText(text.isEmpty() ? "set" : "clear");
}

// True when the column has its own paint method, the same condition under which paint() hands the
// whole cell over to it.
bool LabelCustomComponent::shouldNotPaint()
{
    DataViewComponent *o = getOwner();
    jcolumn *c = o && o->getView() ? jdataview_id2column(o->getView(), getColumn()) : nullptr;
    return c && c->custompaint;
}

// Where the arrows beside the unit begin, 12 pixels past the label's width from resized(). A cell
// 80 wide gives 48 + 12 = 60; from 100 upwards the limit of 72 holds.
float LabelCustomComponent::unitX() const
{
    return static_cast<float>(juce::jmin(juce::roundToInt(0.6 * getWidth()) + 12, 72));
}

void LabelCustomComponent::paint(juce::Graphics &g)
{
    DataViewComponent *o = getOwner();
    if (!o || !o->getView()) return;
    void *section = getSection();
    const int row = getRow(), column = getColumn();
    // A custom painted column draws the whole cell itself. The early return also skips the base
    // class's paint.
    if (jcolumn *c = jdataview_id2column(o->getView(), column); c && c->custompaint) {
        o->customPaint(c->custompaint, g, section, row, column, getWidth(), getHeight(),
                       o->getTable() && o->getTable()->isRowSelectedInSection(section, row));
        return;
    }
    const juce::Colour textColour = o->getSectionCellTextColour(section, row, column);
    // The label is a child component, drawn after this method, so the colour and style of this row
    // must be put on it here.
    label->setColour(juce::Label::textColourId, textColour);
    const long style = o->getSectionCellTextStyle(section, row, column);
    // Compared first so that a new font is built only when the style really differs, not at each
    // repaint.
    if (label->getFont().getStyleFlags() != static_cast<int>(style))
        label->setFont(label->getFont().withStyle(static_cast<int>(style)));
    const long options = getOptions();
    if (options & kLabelIcon) {
        t_jsurface *icon = nullptr;
        o->getSectionCellIcon(section, row, column, &icon);
        if (icon) {
            ZoomController *zoom = o->getZoomController();
            // Puts the graphics transform back at the end of this block. Without it the one pixel
            // shift for the icon would also move the unit text and arrows drawn below.
            juce::Graphics::ScopedSaveState saved(g);
            g.addTransform(juce::AffineTransform::translation(1.0f, 1.0f));
            if (t_jgraphics *jg = jgraphics_create_internal(
                    g, zoom ? zoom->getTransform() : juce::AffineTransform(), getWidth(), getHeight())) {
                jgraphics_image_surface_draw_fast(jg, icon);
                jgraphics_destroy(jg);
            }
        }
    }
    if (hasUnit()) {
        const float x = unitX();
        atom values[kMaxValues];
        long count = kMaxValues;
        if (o->getSectionCellValues(section, row, column, &count, values) == 0 && count > 0) {
            count = juce::jmin(count, kMaxValues);
            // Draws the last atom as the unit, 10 pixels right of where the arrows start, in the
            // width that remains. In a cell 200 wide it starts at 82 and has 118 pixels. A
            // disabled cell draws it at half strength.
            o->drawTextInCell(g, textColour.withAlpha(isEnabled() ? 1.0f : 0.5f),
                              juce::String::fromUTF8(atom_string(values + count - 1)), x + 10.0f,
                              static_cast<float>(getWidth()) - (x + 10.0f), static_cast<float>(getHeight()),
                              style, false);
        }
        drawArrows(g, x);
    }
    if (options & kLabelChoices) drawArrows(g, 6.0f);
    DataTableComponent::paint(g);
}

// While the owner has a menu up, a press must not open a second one.
void LabelCustomComponent::mouseDown(const juce::MouseEvent &)
{
    DataViewComponent *o = getOwner();
    if ((o && o->menuShowing) || labelJustWentAway()) return;
    doMouseDown();
}

// In a choices cell a drag opens the menu. It goes straight to doMouseDown(), without the two
// tests that mouseDown() makes first.
void LabelCustomComponent::notifyDrag()
{
    if (getOptions() & kLabelChoices) doMouseDown();
}

// Shows the menu of units or choices and writes the pick into the last atom of the value. Cells
// with neither kind of menu, and disabled ones, return before notifyClicked().
void LabelCustomComponent::doMouseDown()
{
    const long options = getOptions();
    if (!isEnabled() || !(options & (kLabelUnit | kLabelChoices | kLabelUnitNoDrag))) return;
    // Taken before notifyClicked() because that call may lead to this cell being deleted; no
    // member may be touched afterwards until self has been tested.
    juce::Component::SafePointer<LabelCustomComponent> self(this);
    notifyClicked();
    DataViewComponent *o = self ? getOwner() : nullptr;
    if (!o) return;
    void *section = getSection();
    // Kept in locals so that the change goes to the place the menu was opened for, even if the
    // cell is given another place meanwhile.
    const int row = getRow(), column = getColumn();

    // The units array is freed here on each way out once it has been fetched; the choices live in
    // the vector. items only points at whichever of the two is in use.
    atom *units = nullptr;
    std::vector<atom> choices;
    atom *items = nullptr;
    long count = 0;
    int ticked = -1;
    int shift = 0;
    if (hasUnit()) {
        o->getSectionCellUnitSyms(section, row, column, &count, &units);
        items = units;
        atom values[kMaxValues];
        long n = kMaxValues;
        if (units && count > 0 && o->getSectionCellValues(section, row, column, &n, values) == 0 && n > 0) {
            // The current unit is the last atom, and the first equal entry gets the tick. With
            // units Hz, ms, dB and the value 10 ms, ticked becomes 1.
            const atom *last = values + juce::jmin(n, kMaxValues) - 1;
            for (long i = 0; i < juce::jmin(count, kMaxItems); ++i)
                if (atom_equal(units + i, last)) {
                    ticked = static_cast<int>(i);
                    break;
                }
        }
        shift = juce::jmin(juce::roundToInt(0.6 * getWidth()) + 12, 72);
    } else {
        choices.resize(kMaxItems);
        count = kMaxItems;
        char *enabled = nullptr;
        o->getSectionCellMenu(section, row, column, &count, choices.data(), &enabled, &ticked);
        // The enabled flags are released unread: the items added below are all enabled.
        if (enabled) sysmem_freeptr(enabled);
        items = choices.data();
    }
    if (!items) count = 0;
    count = juce::jlimit(0L, kMaxItems, count);
    // A tick outside the list counts as none. In a choices menu the tick then falls on "Other...".
    if (ticked >= count) ticked = -1;
    if (count == 0) {
        if (units) sysmem_freeptr(units);
        return;
    }

    DarkStylePopupMenu menu(0, menu_header_colour());
    // Item ids are the index plus one, because JUCE returns 0 for a menu closed without a choice.
    // The way back is items[chosen - 1].
    for (long i = 0; i < count; ++i)
        menu.addItem(static_cast<int>(i + 1), juce::String::fromUTF8(atom_string(items + i)), true,
                     i == ticked);
    const bool choicesMenu = (options & kLabelChoices) != 0;
    // "Other..." follows the last choice: with 3 choices it has id 4, and its zero-based row is 3,
    // which is what shownTicked holds when nothing matches.
    const int otherId = static_cast<int>(count + 1);
    if (choicesMenu) menu.addItem(otherId, String_tr("Other..."), true, ticked < 0);
    const int shownTicked = ticked >= 0 ? ticked : (choicesMenu ? static_cast<int>(count) : -1);

    juce::Rectangle<int> r = getScreenBounds();
    calculateScreenRect(r, shownTicked, shift,
                        static_cast<float>(jpopupmenu_standardstyle_fontheight(nullptr, 0)), 0.0f);
    const int chosen = runMenu(menu, juce::PopupMenu::Options().withTargetScreenArea(r));
    // The cell can be deleted while the menu is up. The units must still be freed, but nothing of
    // this object may be used.
    if (!self) {
        if (units) sysmem_freeptr(units);
        return;
    }
    // "Other..." changes nothing by itself. It opens the label's editor, and the typed text is
    // then sent by labelTextChanged().
    if (choicesMenu && chosen == otherId) {
        returnKeyPressed();
    } else if (chosen > 0 && chosen <= count) {
        // The calls below may delete the view, so the pointer is tested again before each later
        // one.
        juce::Component::SafePointer<DataViewComponent> owner(o);
        atom values[kMaxValues];
        long n = kMaxValues;
        // Read anew after the menu, since the value may have changed while it was open. If this
        // fails or gives no atoms, nothing is sent.
        if (o->getSectionCellValues(section, row, column, &n, values) == 0 && n > 0) {
            n = juce::jmin(n, kMaxValues);
            // Only the last atom is replaced: 440 Hz with kHz picked becomes 440 kHz, the number
            // itself not converted. A value of one atom is replaced whole.
            values[n - 1] = items[chosen - 1];
            o->notifyBeginChange(section, row, column);
            if (owner) owner->setSectionCellValues(section, row, column, n, values);
            if (owner) owner->notifyEndChange(section, row, column);
            if (self) {
                setState();
                repaint();
            }
        }
    }
    // Freed only now, because items may point into this array and the chosen atom was copied from
    // it above.
    if (units) sysmem_freeptr(units);
}

// The label must be set first, since labelTextChanged() takes the text it sends from the label and
// not from an argument.
void LabelCustomComponent::takeText(const juce::String &text)
{
    label->setText(text, juce::sendNotification);
    labelTextChanged(label.get());
}

void LabelCustomComponent::chooseFile(bool allowFolder)
{
    DataViewComponent *o = getOwner();
    if (!o) return;
    long count = 0;
    uint32_t *types = nullptr;
    char mustFree = 0;
    o->getSectionCellFileTypes(getSection(), getRow(), getColumn(), &count, &types, &mustFree);
    // The file dialog takes the number of types as a short, hence the limit of 32767. A null list
    // counts as no types.
    const long n = types ? juce::jlimit(0L, 32767L, count) : 0;
    // Copies the types, widened to long as the dialog wants them, so that the view's array can be
    // released at once when mustFree asks for it.
    std::vector<long> typelist(types, types + n);
    if (types && mustFree) sysmem_freeptr(types);
    char full[MAX_PATH_CHARS];
    full[0] = 0;
    // The folder dialog appears only when folder is the sole type. A list that names folder among
    // other types goes to the file dialog.
    if (allowFolder && n == 1 && typelist[0] == static_cast<long>(FILETYPE_FOLDER)) {
        short folder = 0;
        if (getfolder(&folder) != 0) return;
        if (path_topathname(folder, "", full) != 0) return;
        takeText(juce::String::fromUTF8(full));
        return;
    }
    char name[MAX_FILENAME_CHARS];
    name[0] = 0;
    short folder = 0;
    long type = 0;
    // A nonzero result leaves the label and the cell's value as they were.
    if (open_dialog(name, &folder, &type, typelist.empty() ? nullptr : typelist.data(),
                    static_cast<short>(n)) != 0)
        return;
    // The name alone when looking it up by name finds this very file again.
    char found[MAX_FILENAME_CHARS];
    // The search gets its own copy, so name still holds what the dialog returned. strncpy adds no
    // terminator to a name that fills the buffer, so the last byte is set by hand.
    std::strncpy(found, name, sizeof found - 1);
    found[sizeof found - 1] = 0;
    short foundFolder = 0;
    long foundType = 0;
    // The folders must match too: if a file of the same name in another folder is found first, the
    // bare name would point to that one, so the full path is sent instead.
    if (path_insearchpath(folder) && locatefile_extended(found, &foundFolder, &foundType, nullptr, 0) == 0 &&
        foundFolder == folder) {
        takeText(juce::String::fromUTF8(name));
        return;
    }
    if (path_topathname(folder, name, full) != 0) return;
    takeText(juce::String::fromUTF8(full));
}

void LabelCustomComponent::buttonClicked(juce::Button *)
{
    const long options = getOptions();
    DataViewComponent *o = getOwner();
    if (!o) return;
    if (options & kLabelChooseButton) {
        chooseFile(true);
    } else if (options & kLabelSetClearButton) {
        // One button does both jobs: with text in the label it sends an empty text, otherwise it
        // asks for a file, and unlike the choose button it never offers a folder.
        if (label->getText().isNotEmpty())
            takeText({});
        else
            chooseFile(false);
    } else if (options & kLabelViewButton) {
        // shows nothing of its own
    } else if (options & kLabelEditButton) {
        char description[DataViewComponent::kCellDescription];
        o->getSectionCellDescription(getSection(), getRow(), getColumn(), description);
        // Without a hook for the text editor the click ends here, before the view enters its modal
        // state.
        auto edit = desktop_hooks().modal_text_edit;
        if (!edit) return;
        juce::Component::SafePointer<LabelCustomComponent> self(this);
        jdataview *view = o->getView();
        char *out = nullptr;
        // The view is held in a local so that its modal state can be ended below without asking
        // this cell, which may be gone by then.
        jdataview_entermodalstate(view, 1);
        const long answer =
            edit(static_cast<juce::Component *>(o), label->getText().toRawUTF8(), description, 1, &out);
        jdataview_entermodalstate(view, 0);
        if (answer && out && self) takeText(juce::String::fromUTF8(out));
        // The returned text is freed whether or not it was taken, so a cancelled edit or a
        // vanished cell does not leak it.
        if (out) sysmem_freeptr(out);
    } else if (options & kLabelScanButton) {
        label->setText(String_tr("scanning..."), juce::dontSendNotification);
    }
}

// Sends the label's text to the view between begin-change and end-change. Typing, file choices and
// the modal editor all end up here.
void LabelCustomComponent::labelTextChanged(juce::Label *)
{
    juce::Component::SafePointer<DataViewComponent> owner(getOwner());
    if (!owner) return;
    void *section = getSection();
    const int row = getRow(), column = getColumn();
    // Read before notifyBeginChange(), since a refresh during that call would overwrite the label
    // and lose what was typed.
    const juce::String text = label->getText();
    const long options = getOptions();
    owner->notifyBeginChange(section, row, column);
    if (owner && hasUnit()) {
        atom values[kMaxValues];
        long count = kMaxValues;
        // If the old value can't be read there is no unit to keep, and the typed atoms become the
        // whole value.
        if (owner->getSectionCellValues(section, row, column, &count, values) != 0) count = 0;
        count = juce::jlimit(0L, kMaxValues, count);
        long parsedCount = 0;
        atom *parsed = nullptr;
        // Text that yields no atoms, such as an empty label, sets nothing, so the old value stays;
        // end-change is still sent.
        if (atom_setparse(&parsedCount, &parsed, text.toRawUTF8()) == 0 && parsedCount > 0) {
            // The unit takes the last place of the value.
            const long room = count > 0 ? kMaxValues - 1 : kMaxValues;
            // With a unit to keep, room is 15: 20 typed atoms are cut to 15, and the unit makes
            // 16, exactly the size of out.
            if (parsedCount > room) {
                object_warn(reinterpret_cast<object *>(owner->getView()),
                            "a value holds at most %ld atoms: %ld typed atoms cut to %ld", kMaxValues,
                            parsedCount, room);
                parsedCount = room;
            }
            atom out[kMaxValues];
            std::memcpy(out, parsed, static_cast<size_t>(parsedCount) * sizeof(atom));
            long n = parsedCount;
            // Puts the old unit back at the end: 440 typed over 220 Hz is sent as 440 Hz.
            if (count > 0) out[n++] = values[count - 1];
            owner->setSectionCellValues(section, row, column, n, out);
        }
        if (parsed) sysmem_freeptr(parsed);
    } else if (owner) {
        owner->setSectionCellTextValue(section, row, column, text.toRawUTF8(),
                                       (options & kLabelSendsSymbol) != 0,
                                       (options & kLabelSendsString) != 0);
    }
    if (owner) owner->notifyEndChange(section, row, column);
}

// Opens the editor, also for "Other..." in the choices menu. It returns false when the editor is
// already open.
bool LabelCustomComponent::returnKeyPressed()
{
    if (label->isBeingEdited()) return false;
    label->showEditor();
    return true;
}

void LabelCustomComponent::edit()
{
    label->showEditor();
}

bool LabelCustomComponent::isEditing()
{
    return label->isBeingEdited();
}

void LabelCustomComponent::lookAndFeelChanged()
{
    // This drops the row's own style from the label's font; paint() notices the difference and
    // puts it back.
    if (DataViewComponent *o = getOwner()) label->setFont(o->getFont());
}
