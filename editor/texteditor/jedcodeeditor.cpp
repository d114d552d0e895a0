// The code editor component of the text editor window and the code box.
#include "editor/texteditor/jedcodeeditor.h"

#include <algorithm>

#include "graphics/jgraphics/jcolor_juce.h"
#include "ruv/atom.h"
#include "ruv/clipboard.h"
#include "ruv/compression.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *name)
{
    return gensym(name);
}

juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(S(name), c);
    return c;
}

// The colour the editor paints its second highlight with; the toolkit names no
// identifier for it.
constexpr int kSecondHighlightColourId = juce::CodeEditorComponent::lineNumberTextId + 1;

}  // namespace

JedCodeEditorComponent::JedCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser)
    : juce::CodeEditorComponent(document, tokeniser), tokeniser_(tokeniser)
{
    // Set on the editor itself so that it does not take on the look and feel of whatever component
    // contains it. The destructor takes it off again, as the toolkit expects before a component
    // goes away.
    setLookAndFeel(&juce::Desktop::getInstance().getDefaultLookAndFeel());
    // The false keeps real tab characters when the tab key is pressed, in line with the tabs
    // insertNewLine adds.
    setTabSize(4, false);
    updateColors();
}

JedCodeEditorComponent::~JedCodeEditorComponent()
{
    setLookAndFeel(nullptr);
}

void JedCodeEditorComponent::addJedListener(JedListener *listener)
{
    // Null and repeated listeners are ignored, so each is called once per event and a single
    // removal is enough.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void JedCodeEditorComponent::removeJedListener(JedListener *listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// From the last listener to the first, re-reading the list after each call: a
// listener may remove itself or others while it is called.
template <typename F>
void JedCodeEditorComponent::callListeners(F call)
{
    // With three listeners, if the one at 2 removes itself the size drops to 2 and the next index
    // is min(1, 1) = 1. If it removes all of them, the index becomes -1 and the loop ends.
    for (int i = (int)listeners_.size() - 1; i >= 0; i = std::min(i - 1, (int)listeners_.size() - 1))
        call(*listeners_[(size_t)i]);
}

void JedCodeEditorComponent::updateColors()
{
    // Without a tokeniser there is no colour scheme to set, and the text keeps the default colour
    // set below.
    if (tokeniser_) setColourScheme(tokeniser_->getDefaultColourScheme());
    const juce::Colour text = interface_colour("jed_defaulttext", juce::Colours::black);
    const juce::Colour hilite = interface_colour("jed_hilite", juce::Colour(0xffb4d5fe));
    setColour(backgroundColourId, interface_colour("jed_background", juce::Colours::white));
    setColour(highlightColourId, hilite);
    setColour(defaultTextColourId, text);
    setColour(lineNumberBackgroundId,
              interface_colour("toolbar_background_active", juce::Colours::lightgrey));
    setColour(lineNumberTextId, interface_colour("jed_linenumber_text", juce::Colours::grey));
    setColour(kSecondHighlightColourId, hilite);
    // On the editor itself, which its caret inherits from, rather than on the shared
    // look and feel: other text fields keep their own caret colour.
    setColour(juce::CaretComponent::caretColourId, text);
    repaint();
}

bool JedCodeEditorComponent::isInActiveWindow() const
{
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    return window && window->isActiveWindow();
}

// The document's line includes its line break, which counts as whitespace, so this holds for a
// caret at the end of the visible text.
bool JedCodeEditorComponent::whitespaceUntilEnd() const
{
    const juce::CodeDocument::Position caret = getCaretPos();
    const juce::String line = getDocument().getLine(caret.getLineNumber());
    for (int i = caret.getIndexInLine(); i < line.length(); ++i)
        if (!juce::CharacterFunctions::isWhitespace(line[i])) return false;
    return true;
}

// Carries the indentation over to the new line, but only with a tokeniser and with nothing but
// whitespace after the caret. Splitting a line in the middle inserts the bare line break.
void JedCodeEditorComponent::insertNewLine(const juce::String &newLineCharacters)
{
    if (!tokeniser_) {
        insertTextAtCaret(newLineCharacters);
        return;
    }
    const juce::CodeDocument::Position caret = getCaretPos();
    // A copy taken before the insertion, so the tabs and braces counted below are those of the
    // line being left.
    const juce::String line = getDocument().getLine(caret.getLineNumber());
    const int n = line.length();
    if (!whitespaceUntilEnd() && caret.getIndexInLine() < n - 1) {
        insertTextAtCaret(newLineCharacters);
        return;
    }
    int tabs = 0;
    while (tabs < n && line[tabs] == '\t') ++tabs;
    // Each opening brace on the line adds one level to its leading tabs: after "\tif (a) {" the
    // new line starts with 1 + 1 = 2 tabs.
    int braces = 0;
    for (int i = 0; i < n; ++i)
        if (line[i] == '{') ++braces;
    insertTextAtCaret(newLineCharacters);
    for (int k = 0; k < tabs + braces; ++k) insertTextAtCaret("\t");
}

bool JedCodeEditorComponent::keyPressed(const juce::KeyPress &key)
{
    if (key == juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0) ||
        key == juce::KeyPress(juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0)) {
        // The paste keys do not paste here; they ask the owner to, passing this component so it
        // knows which editor is meant. The key counts as used even when there is no owner, so the
        // toolkit's own paste does not run.
        if (owner_ && !object_isnogood(owner_)) {
            atom self, result;
            atom_setobj(&self, this);
            object_method_typed(owner_, S("paste"), 1, &self, &result);
        }
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().isCommandDown()) {
        callListeners([](JedListener &l) { l.evaluate(); });
        return true;
    }
    // Comparing the caret before and after the toolkit handles the key catches typing as well as
    // navigation, and change listeners hear only of keys that moved it.
    const int before = getCaretPos().getPosition();
    const bool used = juce::CodeEditorComponent::keyPressed(key);
    // Escape also closes the find bar, if the owner has the method for it. It runs after the
    // normal handling of the key and does not alter the returned value.
    if (key == juce::KeyPress::escapeKey && owner_ && !object_isnogood(owner_) &&
        zgetfn(owner_, S("finddoneclicked")))
        object_method(owner_, S("finddoneclicked"));
    if (getCaretPos().getPosition() != before) sendChangeMessage();
    return used;
}

void JedCodeEditorComponent::paint(juce::Graphics &g)
{
    // Chosen at each paint, so the gutter follows the window as it becomes active or inactive.
    setColour(lineNumberBackgroundId, interface_colour(isInActiveWindow() ? "toolbar_background_active"
                                                                          : "toolbar_background_inactive",
                                                       juce::Colours::lightgrey));
    // Scrolling is noticed here, by comparing with the line seen at the last paint. Listeners are
    // told before the text is drawn, and annotations move to their new rows at that point. The
    // cached value is updated first so that a paint without scrolling tells nobody.
    if (getFirstLineOnScreen() != cachedFirstLine_) {
        cachedFirstLine_ = getFirstLineOnScreen();
        callListeners([](JedListener &l) { l.codeEditorFirstLineChanged(); });
    }
    // Font changes are noticed in the same way, since the rows and the character width change with
    // the font.
    if (getFont() != cachedFont_) {
        cachedFont_ = getFont();
        callListeners([](JedListener &l) { l.codeEditorFontChanged(); });
    }
    juce::CodeEditorComponent::paint(g);
}

void JedCodeEditorComponent::handlePaste()
{
    object *clip = clipboard_new();
    if (!clip) return;
    ruv_handle text = sysmem_newhandle(0);
    if (!text) {
        object_free(clip);
        return;
    }
    // A non-null answer means the clipboard could not give text. The size test then makes sure
    // there is a last byte to write to.
    if (object_method(clip, S("getdata"), text, reinterpret_cast<void *>((intptr_t)CLIPBOARD_TEXT)) !=
            nullptr ||
        sysmem_handlesize(text) < 1) {
        sysmem_freehandle(text);
        object_free(clip);
        return;
    }
    // The last byte of the handle is taken as the terminator, so the text is size - 1 long: "abc"
    // with its zero has size 4 and length 3.
    const long size = sysmem_handlesize(text);
    (*text)[size - 1] = 0;
    juce::String pasted = juce::String::fromUTF8(*text);
    // Compressed JSON is expanded before it is inserted. If that fails, the text is pasted as it
    // came.
    if (compression_istextcompressedjson(*text, size - 1)) {
        if (ruv_handle plain = sysmem_newhandle(0)) {
            if (compression_decompressjson(*text, size - 1, plain) == 0)
                pasted = juce::String::fromUTF8(*plain);
            sysmem_freehandle(plain);
        }
    }
    insertTextAtCaret(pasted);
    sysmem_freehandle(text);
    object_free(clip);
}

// The editor's own shortcuts share the system clipboard the rest of the program uses.
bool JedCodeEditorComponent::copyToClipboard()
{
    const juce::String selection = getTextInRange(getHighlightedRegion());
    // With nothing selected the clipboard keeps what it holds.
    if (selection.isNotEmpty()) {
        const juce::CharPointer_UTF8 utf8 = selection.toUTF8();
        // The byte size includes the terminating zero, which is taken off. An "é" alone counts 3
        // and is stored as 2 bytes. The pointer belongs to the selection string, which must stay
        // alive until the call is done.
        systemclip_puttext(utf8.getAddress(), (long)utf8.sizeInBytes() - 1);
    }
    return true;
}

bool JedCodeEditorComponent::cutToClipboard()
{
    // Copying comes first, while the selection still exists. In a read-only editor the cut ends
    // there and acts as a copy.
    copyToClipboard();
    if (!isReadOnly()) insertTextAtCaret({});
    return true;
}

bool JedCodeEditorComponent::pasteFromClipboard()
{
    // A read-only editor ignores the paste but still reports it as handled.
    if (!isReadOnly()) handlePaste();
    return true;
}
