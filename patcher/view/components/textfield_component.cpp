// Box text inside the box component: where it sits, the field drawing it on a
// drawing context in canvas units that the view holds only while it draws, and the
// in-place edit: the editor's set-up from the field and the box, the change hook that
// lets the box grow while typing, and the hand-back at the end.
#include "patcher/view/components/textfield_component.h"

#include <cmath>
#include <utility>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jmouse_internal.h"
#include "objects/ui/textfield_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/mouse_hider.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

// The field's margins: left, top, right, bottom, in canvas units.
void text_margins(object *field, double m[4])
{
    // The zeros stand when there is no field. A value that is not finite is dropped by itself
    // while the other three are kept, so no NaN from a margin reaches the rounding in
    // updateComponentBounds.
    m[0] = m[1] = m[2] = m[3] = 0;
    if (field) object_attr_getdouble_array(field, gensym("textmargins"), 4, m);
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(m[i])) m[i] = 0;
}

// A missing field answers false, so callers can pass getTextField() without a check of their own.
bool field_flag(object *field, const char *name)
{
    return field && object_attr_getchar(field, S(name)) != 0;
}

juce::Colour colour_of(const jrgba &c)
{
    // Maps 0..1 to 0..255 and cuts off the fraction: 0.5 gives 127.5 and so 127. NaN passes
    // through clamp unchanged and converting it to an integer is undefined, so values that are not
    // finite become 0 first; an infinite channel is therefore 0 too, not 255.
    auto channel = [](double v) {
        if (!std::isfinite(v)) v = 0;
        return static_cast<juce::uint8>(std::clamp(v, 0.0, 1.0) * 255);
    };
    return juce::Colour(channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha));
}

// The justification flags of the field as the toolkit's.
juce::Justification justification_of(long flags)
{
    // Flag 2 wins over 4, and 16 over 32 below, so contradictory flags still give one placement.
    // 36 (4 + 32) centres the text both ways, 6 (2 + 4) gives right and top, and 0 gives left and
    // top.
    int j = flags & 2   ? juce::Justification::right
            : flags & 4 ? juce::Justification::horizontallyCentred
                        : juce::Justification::left;
    j |= flags & 16   ? juce::Justification::bottom
         : flags & 32 ? juce::Justification::verticallyCentred
                      : juce::Justification::top;
    return juce::Justification(j);
}

TextfieldAutoCompletionMaker g_autocompletion_maker = nullptr;

}  // namespace

TextfieldAutoCompletionMaker textfield_set_autocompletion_maker(TextfieldAutoCompletionMaker maker)
{
    // The maker is looked up when createAutoCompletion runs, so a list that already exists is not
    // touched by the exchange.
    return std::exchange(g_autocompletion_maker, maker);
}

// The owner must already be able to answer for its box and canvas, since the margins and the click
// rule are read here. The component does not add itself to the owner: beginEdit does that.
TextfieldComponent::TextfieldComponent(BoxComponent &owner) : owner_(owner)
{
    text_margins(getTextField(), margins_);
    // The focus belongs to the editor that an edit lays over this component, not to the component
    // itself.
    setWantsKeyboardFocus(false);
    // The box paints its own background: the text lies over it.
    setOpaque(false);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    updateMouseInterception();
}

TextfieldComponent::~TextfieldComponent()
{
    // The list watches the editor: it goes first.
    removeAutoCompletion();
    // Without this, a focus loss during the editor's destruction would come back through
    // textEditorFocusLost and ask the owner to end an edit on a component that is being destroyed.
    if (editor_) editor_->removeListener(this);
    editor_.reset();
}

object *TextfieldComponent::getTextField() const
{
    // Asked of the box at each call and not kept here. The result can be null, which the callers
    // allow for.
    return jbox_get_textfield(owner_.getBox());
}

// ---- the edit ----

void TextfieldComponent::beginEdit(const juce::KeyPress *firstKey)
{
    // A second call during an open edit just takes the focus back; its firstKey is not typed.
    if (editor_) {
        if (editor_->isShowing()) editor_->grabKeyboardFocus();
        return;
    }
    object *field = getTextField();
    const bool selectAll = field_flag(field, "selectallonedit");
    // The field is one of the box's children only while an edit is open, below
    // whatever else the box holds.
    if (getParentComponent() != &owner_) owner_.addChildComponent(*this, 0);
    setVisible(true);
    editor_ = std::make_unique<TextfieldTextEditor>(owner_, *this);
    changed_ = false;
    // The component's bounds already leave out the field's margins. An inset of the editor's own
    // would shift the text away from where the margins put it.
    editor_->setIndents(0, 0);
    editor_->setBorder(juce::BorderSize<int>(0));
    addAndMakeVisible(*editor_);
    editor_->addListener(this);
    initTextEditor();
    // What has been loaded becomes the state that later changes are compared with. The selection
    // made on the next line is not part of it.
    editor_->acceptCurrentState();
    if (selectAll) editor_->setHighlightedRegion({0, std::max(0, editor_->getTotalNumChars())});
    updateMouseInterception();
    if (editor_->isShowing()) editor_->grabKeyboardFocus();
    // Set-up and the focus grab do not count as typing. The first key comes after this reset, so
    // text it inserts does mark the edit as changed.
    changed_ = false;
    // The list is made after the text is loaded and before the first key, so it misses the loading
    // but hears that key.
    createAutoCompletion();
    // The first key goes through the editor's full key handling, which can end the edit and free
    // this component. The other box's endEdit below is guarded for the same reason.
    juce::Component::SafePointer<TextfieldComponent> alive(this);
    if (firstKey) MouseHider::getInstance()->hideUntilMouseMoves();
    // Return just opens the edit. Passed on, it would commit at once in a field that does not want
    // Return, or add a line break in one that does.
    if (firstKey && firstKey->getKeyCode() != juce::KeyPress::returnKey) editor_->keyPressed(*firstKey);
    if (!alive) return;
    object *view = owner_.getCanvas().getView();
    if (field) object_method(field, S("seteditview"), view);
    PatcherComponent &canvas = owner_.getCanvas();
    // One box at a time is edited under a top-level patcher. The other edit is closed before this
    // box is recorded as the current one, and since its hand-back can rebuild boxes, both this
    // component and its owner are checked afterwards.
    BoxComponent *other = canvas.getTopLevelPatcherComponent()->getEditBoxAnywhere();
    if (other && other != &owner_) {
        juce::Component::SafePointer<BoxComponent> self(&owner_);
        other->endEdit();
        if (!self || !alive) return;
    }
    canvas.setCurrentEditBox(&owner_);
}

void TextfieldComponent::endEdit()
{
    // The editor is the sign of an open edit, so a nested call, such as one caused by the focus
    // moving during the close, stops here.
    if (!editor_) return;
    // The last steps need the view, box and controller after this component may have been freed,
    // so they are fetched into locals now.
    PatcherComponent &canvas = owner_.getCanvas();
    object *view = canvas.getView();
    object *box = owner_.getBox();
    object *field = getTextField();
    auto *controller = reinterpret_cast<jpatchercontroller *>(canvas.getController());
    if (autocompletion_) {
        const juce::String actual = autocompletion_->getActualText();
        if (actual.isNotEmpty() && actual != editor_->getText()) {
            juce::Component::SafePointer<TextfieldComponent> alive(this);
            // The text goes in through the change hook, so the box hears it and changed_ is set
            // even if nothing was typed. The hook can also end the edit or free this component,
            // hence the check that follows.
            editor_->setTextSynchronous(actual);
            if (!alive || !editor_) return;
        }
    }
    removeAutoCompletion();
    editor_->removeListener(this);
    // Deleting the editor while it has the focus hands the focus around: the edit is
    // over by then, so nothing of that may end it a second time.
    std::unique_ptr<TextfieldTextEditor> gone = std::move(editor_);
    gone.reset();
    setVisible(false);
    owner_.removeChildComponent(this);
    // Cleared only while it still names this box: another box may have become the current one in
    // the meantime.
    if (canvas.getCurrentEditBox() == &owner_) canvas.setCurrentEditBox(nullptr);
    if (field) object_method(field, S("seteditview"), nullptr);
    updateMouseInterception();
    // Unchanged text takes the short way out: the box gets its own entertext message if it has
    // such a method, and neither the controller nor the enter method is called.
    if (!changed_) {
        if (zgetfn(box, S("entertext"))) object_method(box, S("entertext"));
        return;
    }
    // Reset before the hand-back, because members may no longer exist after it.
    changed_ = false;
    bool fixWidth = false;
    if (view && !patcherview_get_locked(view)) {
        // The preference and the field's attribute must both be on, and a held Alt key turns the
        // result round: with the preference off, Alt gives true. In a locked view, or with no
        // view, this is not reached and fixWidth stays false whatever keys are down.
        fixWidth = preferences_getlong(S("autofixwidth")) && field_flag(field, "autofixwidth");
        if (ruv_modifiers_from_juce_modifier_keys(juce::ModifierKeys::getCurrentModifiersRealtime(), 0) &
            eAltKey)
            fixWidth = !fixWidth;
    }
    // From here the box may be made again from its text, which frees this component.
    if (editWhenUnlocked_) {
        if (controller) {
            atom a;
            atom_setobj(&a, box);
            // The controller is given the view just for the entertext call and has it taken away
            // again right after.
            jpatchercontroller_setpatcherview(controller, view);
            jpatchercontroller_entertext(controller, &a, fixWidth ? 1 : 0, nullptr);
            jpatchercontroller_setpatcherview(controller, nullptr);
        }
    } else if (zgetfn(box, S("enter"))) {
        object_method(box, S("enter"));
    }
    // The hand-back can run code of the box, so the view is tested again before it is sent a
    // message.
    if (view && !object_isnogood(view) && zgetfn(view, S("updatefind"))) object_method(view, S("updatefind"));
}

void TextfieldComponent::editorKeyPressed(const juce::KeyPress &key)
{
    if (autocompletion_) autocompletion_->notifyKeyPressed(key);
}

void TextfieldComponent::editorMouseDown()
{
    if (autocompletion_) autocompletion_->notifyMouseDown();
}

void TextfieldComponent::createAutoCompletion()
{
    // Calling this again during an edit is harmless: an existing list is kept. A locked view or a
    // box without a completer also leaves the edit without one.
    if (autocompletion_ || !editor_ || !g_autocompletion_maker) return;
    if (owner_.getCanvas().getLocked()) return;
    object *completer = jbox_get_autocompletion(owner_.getBox());
    if (!completer) return;
    const double zoom = owner_.getZoomController().getZoomFactor();
    // The offset is the bottom text margin in pixels: a margin of 4 at zoom 1.5 gives 6.
    const int offset = static_cast<int>(std::lround(margins_[3] * zoom));
    // The maker returns a bare pointer, and from here this component owns the list.
    autocompletion_.reset(g_autocompletion_maker(owner_, *editor_, completer, offset));
}

void TextfieldComponent::removeAutoCompletion()
{
    // Its window leaves the desktop before the editor it watches can go.
    std::unique_ptr<TextfieldAutoCompletion> gone = std::move(autocompletion_);
    // autocompletion_ is already null at this point, so a callback that arrives while the window
    // closes finds no list to notify.
    if (gone) gone->removeListBox();
}

bool TextfieldComponent::canCutOrCopy() const
{
    return editor_ && !editor_->getHighlightedRegion().isEmpty();
}

void TextfieldComponent::textEditorTextChangedSync(juce::TextEditor &editor)
{
    // Loading the field's text during set-up arrives here as well. It must not open a typing step
    // or mark the edit as changed.
    if (initialising_) return;
    MouseHider::getInstance()->hideUntilMouseMoves();
    // Runs at the first change of an edit, before the box hears the new text. Later changes skip
    // it, so one beginentertext here pairs with the one entertext in endEdit, however much is
    // typed.
    if (!changed_) {
        auto *controller = reinterpret_cast<jpatchercontroller *>(owner_.getCanvas().getController());
        if (editWhenUnlocked_ && controller) {
            atom a;
            atom_setobj(&a, owner_.getBox());
            jpatchercontroller_beginentertext(controller, &a);
        }
        changed_ = true;
    }
    juce::Component::SafePointer<TextfieldComponent> alive(this);
    // The UTF-8 pointer belongs to a temporary string and is valid until this call returns. The
    // call can also free this component, which is why alive is checked next.
    owner_.textfieldComponentNotifyTextChanged(editor.getText().toRawUTF8());
    if (!alive || !autocompletion_) return;
    autocompletion_->textEditorTextChanged();
    // The list's first callback may itself change the text or end the edit, so both conditions are
    // tested again.
    if (alive && autocompletion_) autocompletion_->notifyTextChanged();
}

void TextfieldComponent::textEditorSelectionChanged(juce::TextEditor &)
{
    // canCutOrCopy depends on the selection, so the view is told to update its commands when the
    // selection moves.
    object *view = owner_.getCanvas().getView();
    if (view && zgetfn(view, S("commandupdate"))) object_method(view, S("commandupdate"));
}

void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    owner_.endEdit();
}

void TextfieldComponent::textEditorFocusLost(juce::TextEditor &)
{
    owner_.endEdit();
}

// ---- the editor's set-up ----

void TextfieldComponent::initTextEditor()
{
    // The previous value is put back at the end instead of false, so a nested set-up does not lift
    // the guard too early. Text is loaded last because the editor gives newly set text its current
    // font and colour.
    const bool was = initialising_;
    initialising_ = true;
    initTextEditorParams();
    editor_->setBounds(getLocalBounds());
    initTextEditorFont();
    updateTextEditorText(true);
    initialising_ = was;
}

void TextfieldComponent::initTextEditorParams()
{
    object *field = getTextField();
    editor_->setPopupMenuEnabled(false);
    editor_->setReadOnly(field_flag(field, "readonly"));
    // The editor is multi-line even for short texts; the field decides just whether lines wrap.
    editor_->setMultiLine(true, field_flag(field, "wordwrap"));
    // Return commits unless the field wants it: the key handler decides before the
    // editor sees it.
    editor_->setReturnKeyStartsNewLine(true);
    // Without this the toolkit's editor leaves Tab unused. The key handler commits on a plain Tab
    // before this matters, unless the field wants tabs.
    editor_->setTabKeyUsedAsCharacter(true);
    editor_->setScrollbarsShown(false);
    editor_->setScrollToShowCursor(field_flag(field, "autoscroll"));
    editor_->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::white.withAlpha(0.0f));
    editor_->setJustification(justification_of(field ? object_attr_getlong(field, S("justification")) : 0));
}

void TextfieldComponent::initTextEditorFont()
{
    object *box = owner_.getBox();
    const int caret = editor_->getCaretPosition();
    const juce::Range<int> highlight = editor_->getHighlightedRegion();
    symbol *name = jbox_get_fontname(box);
    double size = jbox_get_fontsize(box);
    // A size that is zero, negative or not finite would give an unusable font, so 12 stands in for
    // it.
    if (!std::isfinite(size) || size <= 0) size = 12;
    const long face = object_attr_getlong(box, S("fontface"));
    const double zoom = owner_.getZoomController().getZoomFactor();
    const char *family = name && name->name[0] ? name->name : "Courier";
    // Faces 1 and 2 switch on one style each, 3 switches on both, and other values leave both off.
    // The size is in pixels: 12 at zoom 1.5 with a font scale of 1 gives 18, which is why the font
    // is made again when the zoom changes.
    const juce::Font font = jfont_make_juce_font(family, face == 2 || face == 3, face == 1 || face == 3,
                                                 zoom * size * jgraphics_getfontscale());
    editor_->setFont(font);
    // Must come before the font is applied: applyFontToAllText also recolours the existing text
    // with the editor's current text colour.
    initTextEditorColors();
    editor_->applyFontToAllText(font, true);
    // Setting the caret clears the selection, so the saved highlight is put back after it.
    editor_->setCaretPosition(caret);
    if (!highlight.isEmpty()) editor_->setHighlightedRegion(highlight);
    object *view = owner_.getCanvas().getView();
    if (view && zgetfn(view, S("commandupdate"))) object_method(view, S("commandupdate"));
}

void TextfieldComponent::initTextEditorColors()
{
    object *box = owner_.getBox();
    // Opaque black is the starting value, kept if the box writes nothing into it. The caret below
    // starts from the text's colour and differs only if the box supplies its own.
    jrgba text{0, 0, 0, 1};
    if (zgetfn(box, S("gettextdisplaycolor")))
        object_method(box, S("gettextdisplaycolor"), &text);
    else
        object_attr_getjrgba(box, S("textcolor"), &text);
    jrgba caret = text;
    if (zgetfn(box, S("getcaretcolor"))) object_method(box, S("getcaretcolor"), &caret);
    const juce::Colour textColour = colour_of(text), caretColour = colour_of(caret);
    juce::Colour highlight = juce::Colours::lightblue;
    // Selected text keeps its own colour, so the highlight is picked to suit it: white text has
    // brightness 1 and takes patcher_box_selection, black has 0 and takes text_editingcolor.
    jcolor_getjucecolor(
        textColour.getBrightness() > 0.6f ? S("patcher_box_selection") : S("text_editingcolor"), highlight);
    editor_->setColour(juce::TextEditor::textColourId, textColour);
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.0f));
    editor_->setColour(juce::TextEditor::highlightColourId, highlight);
    editor_->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, textColour);
    editor_->setColour(juce::CaretComponent::caretColourId, caretColour);
}

void TextfieldComponent::updateTextEditorText(bool forView)
{
    object *field = getTextField();
    if (!field) return;
    object *view = forView ? owner_.getCanvas().getView() : nullptr;
    const auto *text = static_cast<const char *>(object_method(field, S("getptr_forview"), view));
    if (!text) return;
    const juce::String now = juce::String::fromUTF8(text);
    // Equal text is left alone, so a mere change of look does not replace what is being edited.
    if (now != editor_->getText()) editor_->setTextSynchronous(now);
}

void TextfieldComponent::somethingChanged()
{
    repaint();
    if (!editor_) return;
    initTextEditorParams();
    editor_->setBounds(getLocalBounds());
    initTextEditorFont();
    updateTextEditorText(false);
}

// ---- place, mouse and paint ----

void TextfieldComponent::updateComponentBounds(bool marginsChanged)
{
    // The cached margins serve when just the zoom or the box's place changed, which saves reading
    // the attribute again.
    if (marginsChanged) text_margins(getTextField(), margins_);
    const double *m = margins_;
    double x = 0, y = 0, w = 0, h = 0;
    owner_.getBoundsCanvasRelative(x, y, w, h);
    const double zoom = owner_.getZoomController().getZoomFactor();
    // This margin is in pixels, while kMargin below is in canvas units and is taken off before the
    // zoom is applied.
    const int margin = owner_.getMarginForScreen();
    // The box fits its width to the measured text exactly, but the editor keeps room
    // for its caret at the right edge and would wrap the last word onto a line the
    // box does not show: the editing area reaches up to 3 units into the right margin.
    // The editor's caret room is in pixels, so under a small zoom the reach is at least
    // 3 pixels (still inside the box's own margin around its rectangle).
    const double right = m[2] >= 3 ? m[2] - 3 : m[2];
    const double width = w - 2 * BoxComponent::kMargin - m[0] - right;
    const double height = h - 2 * BoxComponent::kMargin - m[1] - m[3];
    const double reachPixels = (m[2] - right) * zoom;
    // Take a rectangle 100 wide, a left margin of 3 and a right margin of 5: right is 2 and width
    // 95. At zoom 2 the reach is 6 pixels, nothing is added and the result is 190. At zoom 0.5 the
    // reach is 1.5 pixels, so 1.5 is added to 47.5, giving 49. A right margin under 3 gets neither
    // the reach nor the extra.
    const double extraPixels = m[2] >= 3 && reachPixels < 3 ? 3 - reachPixels : 0;
    const int left = margin + static_cast<int>(std::lround(m[0] * zoom));
    const int top = margin + static_cast<int>(std::lround(m[1] * zoom));
    // Margins larger than the box would make the size negative, so it stops at zero. A change of
    // size runs resized, which brings an open editor to the new zoom.
    setBounds(left, top, std::max(0, static_cast<int>(std::lround(width * zoom + extraPixels))),
              std::max(0, static_cast<int>(std::lround(height * zoom))));
}

void TextfieldComponent::resized()
{
    if (!editor_) return;
    editor_->setBounds(getLocalBounds());
    // The font size contains the zoom, and a new zoom arrives here as a new size.
    initTextEditorFont();
}

// The result is stored in the component and not worked out per click, so this has to run again
// after the editor comes or goes, the view is locked or unlocked, or editonclick changes.
void TextfieldComponent::updateMouseInterception()
{
    const bool takes =
        editor_ != nullptr || (field_flag(getTextField(), "editonclick") && owner_.getCanvas().getLocked());
    setInterceptsMouseClicks(takes, takes);
}

void TextfieldComponent::mouseDown(const juce::MouseEvent &e)
{
    if (!editor_ && field_flag(getTextField(), "editonclick")) {
        beginEdit(nullptr);
        beganByClick_ = true;
    }
    if (editor_) {
        // The press that opened the edit is also passed on, in the editor's own coordinates, so
        // the caret lands where the user clicked.
        editor_->mouseDown(e.getEventRelativeTo(editor_.get()));
        editorMouseDown();
    }
}

void TextfieldComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (editor_) editor_->mouseDrag(e.getEventRelativeTo(editor_.get()));
}

void TextfieldComponent::mouseUp(const juce::MouseEvent &e)
{
    if (editor_) {
        editor_->mouseUp(e.getEventRelativeTo(editor_.get()));
        // The opening press placed the caret and so undid the selection made by beginEdit; it is
        // made again on release. A drag is left alone because the user selected a range with it.
        // The editor is tested again since its own mouseUp can lead to the end of the edit.
        if (editor_ && field_flag(getTextField(), "selectallonedit") && beganByClick_ &&
            !e.mouseWasDraggedSinceMouseDown()) {
            editor_->moveCaretToEnd();
            editor_->setHighlightedRegion({0, editor_->getTotalNumChars()});
        }
    }
    // Cleared on release, so later clicks in the same edit place the caret normally.
    beganByClick_ = false;
}

void TextfieldComponent::paintText(juce::Graphics &g)
{
    object *field = getTextField();
    object *view = owner_.getCanvas().getView();
    // During an edit the editor shows the text, and drawing it here too would show it twice.
    if (!field || !view || isEditing()) return;
    // Three answers are possible: 0 hides the text, a positive value shows it, and a negative one
    // leaves the decision to the field's visible attribute.
    const int visible = textfield_visible(field);
    if (visible == 0 || (visible < 0 && !field_flag(field, "visible"))) return;
    const double zoom = owner_.getZoomController().getZoomFactor();
    // Written as a negation so that a NaN zoom is refused along with zero and negative ones; the
    // zoom is a divisor below.
    if (!(zoom > 0) || getWidth() <= 0 || getHeight() <= 0) return;
    const juce::Graphics::ScopedSaveState saved(g);
    // The graphics belong to the box component, so the origin moves to this component's corner and
    // the clip keeps the text inside it. The saved state undoes both on return.
    g.setOrigin(getPosition());
    g.reduceClipRegion(getLocalBounds());
    // The field draws in canvas units: 200 pixels at zoom 2 become a context 100 wide, scaled up
    // by 2.
    t_jgraphics *context = jgraphics_create_internal(
        g, juce::AffineTransform::scale(static_cast<float>(zoom)), getWidth() / zoom, getHeight() / zoom);
    if (!context) return;
    patcherview_set_jgraphics(view, context);
    static symbol *const paint = gensym("paint");
    object_method(field, paint, view);
    // The view lets go of the context before it is destroyed, so it is not left holding a dead
    // pointer.
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(context);
}
