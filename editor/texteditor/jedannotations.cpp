// Code annotations: their container, placement over the editor and painting.
#include "editor/texteditor/jedannotations.h"

#include <cmath>

#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "ruv/dictionary.h"
#include "ruv/symbol.h"

namespace {

// The colour starts as the fallback, so that is what comes back if the lookup leaves it unset.
juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

}  // namespace

juce::String convertTabs(const juce::String &text, int tabSize)
{
    // Keeps the remainder below from dividing by zero.
    if (tabSize < 1) tabSize = 1;
    juce::String out;
    int column = 0;
    for (juce::juce_wchar c : text) {
        if (c == '\t') {
            // A tab fills up to the next stop and is never empty. With a tab size of 4, a tab at
            // column 1 becomes three spaces and one at column 4 becomes four, so "a\tb" gives "a",
            // three spaces and "b".
            const int spaces = tabSize - (column % tabSize);
            out << juce::String::repeatedString(" ", spaces);
            column += spaces;
        } else {
            out += juce::String::charToString(c);
            ++column;
        }
    }
    return out;
}

// ---- the marker and the bar ------------------------------------------------------

JedCodeAnnotationButtonComponent::JedCodeAnnotationButtonComponent(JedCodeAnnotation &annotation)
    : annotation_(annotation)
{
    // Keeps the marker above the editor, its sibling in the container, which covers the whole
    // area.
    setAlwaysOnTop(true);
}

void JedCodeAnnotationButtonComponent::paint(juce::Graphics &g)
{
    const juce::Font font = annotation_.container.getEditor().getFont();
    g.setFont(font);
    g.setColour(interface_colour("ruvwindow_errorbackground", juce::Colours::red));
    g.fillEllipse(getLocalBounds().toFloat().reduced(1.0f));
    g.setColour(interface_colour("ruvwindow_errortext", juce::Colours::white));
    // Centres the mark by starting half its width left of the middle. The vertical position is a
    // baseline, hence the font's ascent.
    const int x = (int)std::lround(getWidth() * 0.5 - font.getStringWidthFloat("!") * 0.5);
    g.drawSingleLineText("!", x, (int)font.getAscent() + 1);
}

void JedCodeAnnotationButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    if (e.eventComponent != this) return;
    // The state lives in the marker but shows in the bar, which reads it while painting, so the
    // bar is the one to repaint.
    expanded_ = !expanded_;
    if (annotation_.bar) annotation_.bar->repaint();
}

JedCodeAnnotationLineComponent::JedCodeAnnotationLineComponent(JedCodeAnnotation &annotation)
    : annotation_(annotation)
{
    setAlwaysOnTop(true);
    // Clicks on the bar go through to the editor beneath, so the covered row can still be edited.
    setInterceptsMouseClicks(false, false);
}

void JedCodeAnnotationLineComponent::paint(juce::Graphics &g)
{
    // A collapsed annotation keeps its bar component visible; it just paints nothing, so
    // updateComponents need not know about the state.
    if (!annotation_.marker || !annotation_.marker->isExpanded()) return;
    JedCodeEditorComponent &editor = annotation_.container.getEditor();
    const juce::Font font = editor.getFont();
    g.setFont(font);
    // The annotation counts lines from 1, the document from 0.
    const juce::String line = editor.getDocument().getLine(annotation_.line - 1);
    const int n = convertTabs(line, editor.getTabSize()).length();
    // The text starts two characters and 4 pixels beyond the length of the annotated line with its
    // tabs expanded. With a character width of 7 and a length of 10, x is 7 * 12 + 4 = 88,
    // measured from the left edge of the bar.
    const int x = (int)std::lround(editor.getCharWidth() * (n + 2)) + 4;
    g.setColour(interface_colour("ruvwindow_posttext", juce::Colours::black));
    const juce::Rectangle<int> room(x, 0, getWidth() - x, getHeight());
    // A description takes the place of the message. Either is drawn on one line against the right
    // edge, squeezed to no less than 85 percent of its width before it is cut short.
    if (annotation_.hasDescription)
        g.drawFittedText(annotation_.description, room, juce::Justification::centredRight, 1, 0.85f);
    else if (x < getWidth())
        g.drawFittedText(annotation_.message, room, juce::Justification::centredRight, 1, 0.85f);
    // Painted after the text and mostly transparent, so the glaze lies over the words. The stops
    // at 0.48 and 0.52 put a sharp change of shade at half height; in a bar 20 pixels high it
    // falls between 9.6 and 10.4.
    juce::ColourGradient glaze(
        juce::Colours::white.withAlpha((juce::uint8)204), 0.0f, 0.0f,
        juce::Colour((juce::uint8)46, (juce::uint8)46, (juce::uint8)46, (juce::uint8)25), 0.0f,
        (float)getHeight(), false);
    glaze.addColour(0.48,
                    juce::Colour((juce::uint8)193, (juce::uint8)193, (juce::uint8)193, (juce::uint8)38));
    glaze.addColour(0.52, juce::Colour((juce::uint8)46, (juce::uint8)46, (juce::uint8)46, (juce::uint8)25));
    g.setGradientFill(glaze);
    g.fillRect(getLocalBounds());
    g.setColour(juce::Colour(229, 229, 229));
    g.drawHorizontalLine(0, 0.0f, (float)getWidth());
    g.setColour(juce::Colour(209, 209, 209));
    g.drawHorizontalLine(getHeight(), 0.0f, (float)getWidth());
}

// ---- one annotation --------------------------------------------------------------

JedCodeAnnotation::JedCodeAnnotation(JedCodeAnnotationComponent &owner, int kind, const juce::String &text,
                                     int l, int c)
    : container(owner),
      marker(std::make_unique<JedCodeAnnotationButtonComponent>(*this)),
      bar(std::make_unique<JedCodeAnnotationLineComponent>(*this)),
      type(kind),
      message(text),
      line(l),
      column(c)
{
    // The annotation follows scrolling and font changes through the editor, so the editor must
    // outlive it: the destructor calls the editor again to sign off.
    container.getEditor().addJedListener(this);
}

JedCodeAnnotation::~JedCodeAnnotation()
{
    container.getEditor().removeJedListener(this);
}

// Empty text returns the bar to showing the message. Nothing is repainted here; the caller follows
// up with updateComponents.
void JedCodeAnnotation::setDescription(const juce::String &text)
{
    description = text;
    hasDescription = text.isNotEmpty();
}

void JedCodeAnnotation::updateComponents()
{
    JedCodeEditorComponent &editor = container.getEditor();
    const int first = editor.getFirstLineOnScreen();
    const int onScreen = editor.getNumLinesOnScreen();
    const int count = editor.getDocument().getNumLines();
    if (line <= first || line > std::min(count, first + onScreen + 1)) {
        marker->setVisible(false);
        bar->setVisible(false);
        return;
    }
    // The row below the annotated line: 0-based index equal to the 1-based number.
    const juce::Rectangle<int> ch =
        editor.getCharacterBounds(juce::CodeDocument::Position(editor.getDocument(), line, 0)) +
        editor.getPosition();
    // The bar runs from the first text column to the right edge, and the marker sits in the
    // line-number gutter on the same row.
    bar->setBounds(ch.getX(), ch.getY(), editor.getWidth() - ch.getX(), ch.getHeight());
    marker->setBounds(4, ch.getY(), editor.getLineHeight(), ch.getHeight());
    marker->setVisible(true);
    bar->setVisible(true);
    marker->repaint();
    bar->repaint();
}

// ---- the container -----------------------------------------------------------------

JedCodeAnnotationComponent::JedCodeAnnotationComponent(juce::CodeDocument &document,
                                                       juce::CodeTokeniser *tokeniser)
    : editor_(std::make_unique<JedCodeEditorComponent>(document, tokeniser))
{
    addAndMakeVisible(*editor_);
    // Without a command manager the editor is simply left unconnected to the program's menu
    // commands.
    if (auto *commands = static_cast<juce::ApplicationCommandManager *>(desktop_menubar_commandmanager()))
        editor_->setCommandManager(commands);
    resized();
    editor_->addJedListener(this);
}

JedCodeAnnotationComponent::~JedCodeAnnotationComponent()
{
    editor_->removeJedListener(this);
    // Each annotation signs off from the editor as it is destroyed, so all of them must go first.
    // The members alone would be destroyed in the reverse of their declaration, editor before
    // annotations.
    annotations_.clear();
    editor_.reset();
}

JedCodeAnnotation *JedCodeAnnotationComponent::addAnnotation(int type, const juce::String &message, int line,
                                                             int column)
{
    // The container owns the annotation, and the returned pointer is good until clearAnnotations.
    // Each one has its own allocation because its marker and bar refer back to it and it must not
    // move when the vector grows.
    annotations_.push_back(std::make_unique<JedCodeAnnotation>(*this, type, message, line, column));
    JedCodeAnnotation *a = annotations_.back().get();
    // Added without being made visible; updateComponents shows them only if the line is on screen.
    addChildComponent(*a->marker);
    addChildComponent(*a->bar);
    a->updateComponents();
    return a;
}

void JedCodeAnnotationComponent::clearAnnotations()
{
    // Destroying the annotations also takes their markers and bars out of the container and their
    // listeners off the editor.
    annotations_.clear();
}

void JedCodeAnnotationComponent::updateAnnotations()
{
    for (auto &a : annotations_) a->updateComponents();
}

void JedCodeAnnotationComponent::resized()
{
    editor_->setBounds(getLocalBounds());
    // Comes after the editor has its new bounds, because the placement depends on how many lines
    // it now shows.
    updateAnnotations();
}

void JedCodeAnnotationComponent::codeEditorFontChanged()
{
    resized();
    repaint();
}

bool JedCodeAnnotationComponent::isInActiveWindow() const
{
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    return window && window->isActiveWindow();
}

JedCodeAnnotation *annotation_component_add_annotation_to_editor(JedCodeAnnotationComponent *container,
                                                                 dictionary *d)
{
    if (!container || !d) return nullptr;
    symbol *type = gensym("");
    atom_long line = 1, column = -1;
    const char *message = "";
    const char *description = nullptr;
    dictionary_getsym(d, gensym("type"), &type);
    dictionary_getlong(d, gensym("line"), &line);
    dictionary_getlong(d, gensym("col"), &column);
    dictionary_getstring(d, gensym("msg"), &message);
    const bool described =
        dictionary_getstring(d, gensym("description"), &description) == 0 && description && *description;
    // The strings are copied into the annotation, which therefore does not depend on the
    // dictionary afterwards.
    JedCodeAnnotation *a = container->addAnnotation(
        type == gensym("warning") ? JedCodeAnnotation::warning : JedCodeAnnotation::error,
        juce::String::fromUTF8(message ? message : ""), (int)line, (int)column);
    // addAnnotation has already laid out and shown the annotation with its message, so it is
    // updated again to paint the description.
    if (described) {
        a->setDescription(juce::String::fromUTF8(description));
        a->updateComponents();
    }
    return a;
}
