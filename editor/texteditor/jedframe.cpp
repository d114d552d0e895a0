// The text editor record, the text editor window's content and its status line.
#include "editor/texteditor/jedframe.h"

#include <cstdio>
#include <cstring>

#include "editor/texteditor/tokenisers.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Holds one edited text together with its editor, and lays that editor out between a find bar and
// a status line. Text changes come back through the document's listener and become the owner's
// "dirty", while the status line hears the editor's mouse events and change messages and asks the
// object for its error status on demand. The status line refers to the record, and the editor to
// the record's document and tokeniser, so the parts go in the reverse of the order they are made.
// The kernel objects are not owned and pass alive() before a message or attribute is sent to them.
symbol *S(const char *name)
{
    return gensym(name);
}

bool alive(object *o)
{
    return o && !object_isnogood(o);
}

juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    // Preset, so the fallback is the result whenever the lookup leaves c as it is.
    juce::Colour c = fallback;
    jcolor_getjucecolor(S(name), c);
    return c;
}

constexpr int kStatusHeight = 20;

}  // namespace

// ---- the text editor record ---------------------------------------------------------

JedTextEditor::JedTextEditor(object *owner) : owner_(owner)
{
    // Return inserts the system's own line break; files are written with it too.
    document_.setNewLineCharacters("\n");
    // A null or dead owner gives a null syntax, which jed_maketokeniser answers with no tokeniser:
    // plain text.
    symbol *syntax = alive(owner) ? object_attr_getsym(owner, S("syntax")) : nullptr;
    tokeniser_ = jed_maketokeniser(syntax);
    container_ = std::make_unique<JedCodeAnnotationComponent>(document_, tokeniser_.get());
    container_->getEditor().setOwner(owner);
    document_.addListener(this);
}

JedTextEditor::~JedTextEditor()
{
    document_.removeListener(this);
    // The editor reads its tokeniser while it goes, so the container goes first.
    container_.reset();
    tokeniser_.reset();
}

void JedTextEditor::noteEdit()
{
    // Asks the document rather than writing 1, so undoing back to the save point clears "dirty"
    // again.
    if (alive(owner_)) object_attr_setchar(owner_, S("dirty"), document_.hasChangedSinceSavePoint() ? 1 : 0);
}

void JedTextEditor::setText(const juce::String &text, bool, bool resetUndo)
{
    document_.replaceAllContent(text);
    if (resetUndo) {
        document_.clearUndoHistory();
        document_.setSavePoint();
        // replaceAllContent has already reported the edit through noteEdit. Setting the save point
        // changes no text and so brings no further report; the 0 has to be written here.
        if (alive(owner_)) object_attr_setchar(owner_, S("dirty"), 0);
    }
    setCaretPosition(0);
}

void JedTextEditor::setCaretPosition(int index)
{
    getEditor().moveCaretTo(juce::CodeDocument::Position(document_, index), false);
}

void JedTextEditor::normalize()
{
    const juce::String text = document_.getAllContent();
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\r') {
            // The LF of a pair is swallowed with its CR, or it would come out as a second line
            // break: "a\r\nb\rc" becomes "a\nb\nc". After a CR at the very end, *p reads the
            // string's terminator.
            if (*p == '\n') ++p;
            out += "\n";
        } else {
            out += juce::String::charToString(c);
        }
    }
    document_.replaceAllContent(out);
    setCaretPosition(0);
}

// ---- the status line ---------------------------------------------------------------

JedLineComponent::JedLineComponent(object *jed, JedTextEditor &record) : jed_(jed), record_(record)
{
    // Fills caretLine_ for the first paint; the result does not matter before anything is drawn.
    getCaretPosition();
}

juce::Font JedLineComponent::statusFont() const
{
    symbol *name = preferences_getsystemfontname();
    return jfont_make_juce_font(name && name->name ? name->name : "Arial", false, false, 13.0);
}

bool JedLineComponent::getCaretPosition()
{
    const int line = record_.getEditor().getCaretPos().getLineNumber();
    if (line == caretLine_) return false;
    caretLine_ = line;
    return true;
}

juce::String JedLineComponent::getErrorStatus() const
{
    char *text = nullptr;
    // The object answers through the pointer. Without an answer it stays null and the status is
    // empty.
    if (alive(jed_)) object_method(jed_, S("geterrorstatus"), &text);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

int JedLineComponent::errorStatusWidth(const juce::String &text) const
{
    const int w = (int)std::ceil(statusFont().getStringWidthFloat(text));
    return w + 15 > getWidth() / 2 ? getWidth() : w + 15;
}

bool JedLineComponent::mouseOverErrorStatus(const juce::MouseEvent &e) const
{
    const juce::String status = getErrorStatus();
    return status.containsIgnoreCase("line") && e.x > getWidth() - errorStatusWidth(status);
}

void JedLineComponent::selectErrorStatusLine()
{
    const std::string status = getErrorStatus().toStdString();
    const size_t at = status.find("line");
    if (at == std::string::npos || at + 5 > status.size()) return;
    int line = 0;
    if (std::sscanf(status.c_str() + at + 5, "%d", &line) == 1 && alive(jed_))
        object_method(jed_, S("selectline"), reinterpret_cast<void *>((intptr_t)line));
}

// Hears two components: moves over itself update the link look of the error status, moves over the
// editor update the hovered line. Each repaints only on a change, since moves arrive in quick
// succession.
void JedLineComponent::mouseMove(const juce::MouseEvent &e)
{
    JedCodeEditorComponent &editor = record_.getEditor();
    if (e.eventComponent == this) {
        const bool over = mouseOverErrorStatus(e);
        if (over != overStatus_) {
            overStatus_ = over;
            repaint();
        }
        setMouseCursor(over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    } else if (e.eventComponent == &editor) {
        const juce::MouseEvent local = e.getEventRelativeTo(&editor);
        const int line = editor.getPositionAt(local.x, local.y).getLineNumber();
        if (line != hoveredLine_) {
            hoveredLine_ = line;
            repaint();
        }
    }
}

// Runs on leaving either the status line or the editor, and clears what both kinds of move have
// set.
void JedLineComponent::mouseExit(const juce::MouseEvent &)
{
    const bool changed = overStatus_ || hoveredLine_ != -1;
    overStatus_ = false;
    hoveredLine_ = -1;
    if (changed) repaint();
}

void JedLineComponent::mouseUp(const juce::MouseEvent &e)
{
    if (e.eventComponent == this) {
        // Relies on the last mouseMove having set overStatus_; the position is not tested again
        // here.
        if (overStatus_) selectErrorStatusLine();
    } else if (e.eventComponent == &record_.getEditor() && getCaretPosition()) {
        repaint();
    }
}

void JedLineComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (getCaretPosition()) repaint();
}

void JedLineComponent::paint(juce::Graphics &g)
{
    g.fillAll(interface_colour(record_.getContainer().isInActiveWindow() ? "toolbar_background_active"
                                                                         : "toolbar_background_inactive",
                               juce::Colours::lightgrey));
    g.setColour(interface_colour("jed_linenumber_text", juce::Colours::grey));
    const juce::Font font = statusFont();
    g.setFont(font);
    juce::String left;
    // Line numbers are kept from 0, with -1 for none, and shown from 1: a hovered line of 11 reads
    // as 12.
    if (hoveredLine_ != -1)
        left << juce::String::fromUTF8(str_tr("Cursor Line")) << ": " << (hoveredLine_ + 1) << "   ";
    if (caretLine_ != -1)
        left << juce::String::fromUTF8(str_tr("Insertion Point Line")) << ": " << (caretLine_ + 1);
    if (left.isNotEmpty()) {
        const int w = (int)std::ceil(font.getStringWidthFloat(left));
        g.drawText(left, 10, 0, w + 5, getHeight(), juce::Justification::centredLeft, true);
    }
    const juce::String status = getErrorStatus();
    if (status.isNotEmpty()) {
        const int s = errorStatusWidth(status);
        g.setFont(overStatus_ ? font.withStyle(juce::Font::underlined) : font);
        // The box ends 15 pixels short of the right edge, the margin errorStatusWidth added.
        g.drawText(status, getWidth() - s, 0, s - 15, getHeight(), juce::Justification::centredRight, true);
    }
}

// ---- the frame ---------------------------------------------------------------------

JedFrameComponent::JedFrameComponent(object *jed) : jed_(jed)
{
    makeEditorComponents();
    resized();
}

JedFrameComponent::~JedFrameComponent()
{
    dropEditorComponents();
}

// The listeners come off while the editor and the status line both still exist. The status line
// goes before the record because it holds a reference to it. Does nothing on the first call, when
// there is no record yet.
void JedFrameComponent::dropEditorComponents()
{
    if (record_) {
        record_->getEditor().removeAllChangeListeners();
        if (status_) record_->getEditor().removeMouseListener(status_.get());
    }
    status_.reset();
    find_.reset();
    record_.reset();
}

// Gives the new parts no bounds; the constructor calls resized() for that afterwards.
void JedFrameComponent::makeEditorComponents()
{
    dropEditorComponents();
    record_ = std::make_unique<JedTextEditor>(jed_);
    addAndMakeVisible(record_->getContainer());
    find_ = std::make_unique<FindComponent>(false);
    find_->setFindMaster(jed_);
    addChildComponent(*find_);
    status_ = std::make_unique<JedLineComponent>(jed_, *record_);
    addAndMakeVisible(*status_);
    // false: events of the editor's own child components are not passed on, only those of the
    // editor itself.
    record_->getEditor().addMouseListener(status_.get(), false);
    record_->getEditor().addChangeListener(status_.get());
}

void JedFrameComponent::setFindVisible(bool visible)
{
    if (!find_) return;
    // Read before the bar is hidden, since a hidden component loses the focus. The editor takes
    // the focus back only if the bar had it, so hiding the bar does not steal it from elsewhere.
    const bool hadFocus = find_->hasKeyboardFocus(true);
    find_->setVisible(visible);
    resized();
    if (visible)
        find_->activateFind(true);
    else if (hadFocus && record_ && record_->getEditor().isShowing())
        record_->getEditor().grabKeyboardFocus();
}

void JedFrameComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int b = find_ && find_->isVisible() ? kFindHeight : 0;
    if (find_) find_->setBounds(0, 0, w, b);
    // With a height of 300 and the find bar shown, the editor starts at 26 and is 254 high, and
    // the status line starts at 280. The clamp keeps a very low window from giving a negative
    // height.
    if (record_) record_->getContainer().setBounds(0, b, w, std::max(0, h - b - kStatusHeight));
    if (status_) status_->setBounds(0, h - kStatusHeight, w, kStatusHeight);
}
