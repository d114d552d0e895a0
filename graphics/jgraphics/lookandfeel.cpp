// The application look and feel (see lookandfeel.h): every colour is an interface
// colour asked for by name while painting.
#include "graphics/jgraphics/lookandfeel.h"

#include <algorithm>
#include <cmath>

#include "graphics/jgraphics/cursor_hiding.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/private_fonts.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

// The shared look, made by getInstance() on demand and set back to null by its own destructor, so
// that a deleted look is never handed out.
RuvLookAndFeel *s_instance = nullptr;

// Asks for the colour anew on each call, so a changed interface colour shows at the next paint
// without anything here being told.
juce::Colour theme(const char *name)
{
    return jcolor_juce(name, juce::Colours::black);
}

juce::Font system_font(float size, bool bold)
{
    symbol *name = preferences_getsystemfontname();
    // A null symbol and an empty name both fall back to the fixed font name.
    return jfont_make_juce_font(name && *name->name ? name->name : "Arial", false, bold, size);
}

// A component whose top-level parent is not a juce::TopLevelWindow counts as inactive, because the
// cast gives null.
bool window_is_active(const juce::Component &c)
{
    auto *top = dynamic_cast<const juce::TopLevelWindow *>(c.getTopLevelComponent());
    return top && top->isActiveWindow();
}

}  // namespace

// Traces the outline clockwise from the top left. A square corner gets an offset of 0 and no arc,
// so the two straight lines meet in the corner itself.
void createRoundedPath(juce::Path &path, bool roundTopLeft, bool roundTopRight, bool roundBottomLeft,
                       bool roundBottomRight, float x, float y, float width, float height, float radius)
{
    // The radius is held between 0 and half the shorter side, so that arcs on neighbouring corners
    // cannot overlap: a radius of 20 in a 30 by 10 box becomes 5.
    const float r = std::max(0.0f, std::min(radius, std::min(width, height) / 2));
    const float pi = juce::MathConstants<float>::pi;
    const float right = x + width, bottom = y + height;
    path.startNewSubPath(x + (roundTopLeft ? r : 0), y);
    path.lineTo(right - (roundTopRight ? r : 0), y);
    // Arc angles run clockwise from twelve o'clock, so this corner spans 0 to pi/2 and each
    // following corner starts a quarter turn further on. Every arc begins where the line before it
    // ended.
    if (roundTopRight) path.addCentredArc(right - r, y + r, r, r, 0, 0, pi / 2);
    path.lineTo(right, bottom - (roundBottomRight ? r : 0));
    if (roundBottomRight) path.addCentredArc(right - r, bottom - r, r, r, 0, pi / 2, pi);
    path.lineTo(x + (roundBottomLeft ? r : 0), bottom);
    if (roundBottomLeft) path.addCentredArc(x + r, bottom - r, r, r, 0, pi, 1.5f * pi);
    path.lineTo(x, y + (roundTopLeft ? r : 0));
    if (roundTopLeft) path.addCentredArc(x + r, y + r, r, r, 0, 1.5f * pi, 2 * pi);
    path.closeSubPath();
}

RuvLookAndFeel::RuvLookAndFeel()
{
    registerColours(*this);
}

void RuvLookAndFeel::drawPopupMenuBackground(juce::Graphics &g, int width, int height)
{
    drawBackground(*this, g, width, height);
}

// Measures with the font drawPopupMenuItem() draws with. getPopupMenuFont() is virtual, so a
// derived look that overrides it changes both together; measuring with another font would leave
// items too narrow or too wide for their text.
void RuvLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                               int standardMenuItemHeight, int &idealWidth, int &idealHeight)
{
    idealItemSize(getPopupMenuFont(), text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void RuvLookAndFeel::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String &text, const juce::String &shortcutKeyText,
                                       const juce::Drawable *icon, const juce::Colour *textColour)
{
    drawItem(*this, g, area, getPopupMenuFont(), isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
             text, shortcutKeyText, icon, textColour);
}

juce::MouseCursor RuvLookAndFeel::getMouseCursorFor(juce::Component &component)
{
    // Tested first, so a hidden cursor stays hidden over components that ask for a cursor of their
    // own.
    if (desktop_cursor_hidden()) return juce::MouseCursor::NoCursor;
    return juce::LookAndFeel_V1::getMouseCursorFor(component);
}

RuvLookAndFeel::~RuvLookAndFeel()
{
    // Other objects of this class and of classes derived from it, such as the look each popup menu
    // owns, come and go too; only the shared one may clear the pointer.
    if (s_instance == this) s_instance = nullptr;
}

RuvLookAndFeel &RuvLookAndFeel::getInstance()
{
    // Once the shared look has been deleted, the next call makes a new one.
    if (!s_instance) s_instance = new RuvLookAndFeel();
    return *s_instance;
}

namespace {

// The toolkit's default look is reset and the application's deleted when the
// toolkit's GUI shuts down.
void delete_default_look()
{
    // The toolkit must let go of the look before it is deleted, or it would keep a pointer to
    // freed memory. A default look that someone else has set since is left alone.
    if (s_instance && &juce::LookAndFeel::getDefaultLookAndFeel() == s_instance)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    // The destructor sets s_instance to null, and deleting null does nothing, so a second call is
    // harmless.
    delete s_instance;
}

// Declared ahead because the destructor below uses s_owner, whose type is this struct.
struct DefaultLookOwner;
DefaultLookOwner *s_owner = nullptr;

// Ties the look's life to the toolkit's: objects of this kind still alive when the GUI shuts down
// are deleted by it. The destructor is thus reached either that way or through uninstallDefault(),
// and both paths delete the look.
struct DefaultLookOwner : juce::DeletedAtShutdown {
    ~DefaultLookOwner() override
    {
        // Cleared so that a later uninstallDefault() deletes null instead of an owner the toolkit
        // has already deleted.
        if (s_owner == this) s_owner = nullptr;
        delete_default_look();
    }
};

bool s_installed = false;

}  // namespace

// Repeated calls do nothing until uninstallDefault() has run, so there is one owner at a time.
void RuvLookAndFeel::installAsDefault()
{
    if (s_installed) return;
    s_installed = true;
    juce::LookAndFeel::setDefaultLookAndFeel(&getInstance());
    s_owner = new DefaultLookOwner();
}

// Any reference obtained from getInstance() is dead after this.
void RuvLookAndFeel::uninstallDefault()
{
    if (!s_installed) return;
    s_installed = false;
    // Deleting the owner deletes the look.
    delete s_owner;
}

// ---- fonts ---------------------------------------------------------------------------

juce::Typeface::Ptr RuvLookAndFeel::getTypefaceForFont(const juce::Font &font)
{
    // The toolkit's list of this system's fonts never holds the application's own.
    if (juce::Typeface::Ptr own =
            ruv::fonts::private_typeface(font.getTypefaceName(), font.getTypefaceStyle()))
        return own;
    // Only this exact name is replaced, by the toolkit's own default sans serif name; height and
    // style flags carry over. Other names go to the base class unchanged.
    if (font.getTypefaceName() == "Sans Serif") {
        juce::Font plain(juce::Font::getDefaultSansSerifFontName(), font.getHeight(), font.getStyleFlags());
        return LookAndFeel_V1::getTypefaceForFont(plain);
    }
    return LookAndFeel_V1::getTypefaceForFont(font);
}

juce::Font RuvLookAndFeel::getTooltipFont() const
{
    return system_font(13, false);
}

// ---- buttons -------------------------------------------------------------------------

void RuvLookAndFeel::drawButtonBackground(juce::Graphics &g, juce::Button &button, const juce::Colour &,
                                          bool highlighted, bool)
{
    // The highlighted outline is stroked 2 wide instead of 1, so it moves in by another half pixel
    // to stay inside the button. At a width of 100 the plain outline runs from 0.5 to 99.5 and the
    // highlighted one from 1 to 99; with their strokes both cover 0 to 100.
    const float d = highlighted ? 0.5f : 0.0f;
    // With a neighbour on the right the outline is one pixel longer. At a width of 100 the plain
    // right edge then lies at 100.5, outside the button, and the neighbour's left edge serves as
    // the line between them.
    const float width = (float)button.getWidth() - 2 * d - (button.isConnectedOnRight() ? 0.0f : 1.0f);
    const float height = (float)button.getHeight() - 2 * (2.5f + d);
    // A button too small for its insets has no outline; at a height of 5 or less nothing is left
    // to stroke.
    if (width <= 0 || height <= 0) return;
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path outline;
    // A corner is rounded only when neither side that meets there is joined to another button, so
    // a row of joined buttons is rounded just at its two ends.
    createRoundedPath(outline, !(left || top), !(right || top), !(left || bottom), !(right || bottom),
                      0.5f + d, 2.5f + d, width, height, 0.43f * height);
    float alpha = 1.0f;
    // Being disabled goes before being in an inactive window: a disabled button is drawn at 0.5 in
    // either case.
    if (!button.isEnabled())
        alpha = 0.5f;
    else if (!window_is_active(button))
        alpha = 0.85f;
    g.setColour(theme("ruvwindow_posttext").withMultipliedAlpha(alpha));
    g.strokePath(outline, juce::PathStrokeType(highlighted ? 2.0f : 1.0f));
}

void RuvLookAndFeel::drawButtonText(juce::Graphics &g, juce::TextButton &button, bool highlighted, bool down)
{
    juce::Colour text = theme("ruvwindow_posttext");
    if (highlighted && button.isEnabled()) text = text.brighter(0.1f);
    // This runs while painting, and a changed colour makes the button ask for another repaint.
    // Setting it only when it differs keeps painting from triggering itself over and over.
    if (button.findColour(juce::TextButton::textColourOffId) != text)
        button.setColour(juce::TextButton::textColourOffId, text);
    if (button.findColour(juce::TextButton::textColourOnId) != text)
        button.setColour(juce::TextButton::textColourOnId, text);
    // The base class picks the on or the off colour by the toggle state; both were just set to the
    // same colour, so the text looks alike in either.
    LookAndFeel_V1::drawButtonText(g, button, highlighted, down);
}

juce::CaretComponent *RuvLookAndFeel::createCaretComponent(juce::Component *owner)
{
    return new RuvCaretComponent(owner);
}

// ---- toolbars ------------------------------------------------------------------------

juce::Button *RuvLookAndFeel::createToolbarMissingItemsButton(juce::Toolbar &)
{
    // The toolbar takes ownership of the button it gets from here. Without keyboard focus, tabbing
    // through the window does not stop on it.
    auto *b = new DummyButton("DummyToolbarMissingItemsButton");
    b->setWantsKeyboardFocus(false);
    return b;
}

void RuvLookAndFeel::paintToolbarBackground(juce::Graphics &g, int width, int height, juce::Toolbar &)
{
    paintBarBackground(g, width, height);
}

// The background goes first, as it would cover the lines. The upper line is on row 1, not row 0,
// and the lower one on the last row: rows 1 and 23 at a height of 24. fillTabButtonShape() puts
// its lines on the same rows of a tab, so they join up when tab and bar are equally high.
void RuvLookAndFeel::paintBarBackground(juce::Graphics &g, int width, int height)
{
    g.fillAll(theme("patcher_inactive_tab"));
    g.setColour(theme("patcher_tab_top_line"));
    g.fillRect(0, 1, width, 1);
    g.setColour(theme("patcher_tab_bottom_line"));
    g.fillRect(0, height - 1, width, 1);
}

// ---- other widgets -------------------------------------------------------------------

juce::Label *RuvLookAndFeel::createSliderTextBox(juce::Slider &slider)
{
    auto *label = new juce::Label();
    label->setJustificationType(juce::Justification::centred);
    label->setFont(jfont_make_juce_font("Arial", false, false, 14));
    const juce::Colour text = slider.findColour(juce::Slider::textBoxTextColourId);
    const juce::Colour background = slider.findColour(juce::Slider::textBoxBackgroundColourId);
    const juce::Colour outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
    label->setColour(juce::Label::textColourId, text);
    // The label hands its text editor colours to the editor it opens when the value is typed in,
    // so both sets of colours are stored on the label.
    label->setColour(juce::TextEditor::textColourId, text);
    // In a bar style the text lies over the bar itself, so the label has no background there;
    // while editing, a background of 0.7 alpha keeps the typed text readable with the bar still
    // showing through.
    label->setColour(juce::Label::backgroundColourId,
                     slider.isBar() ? juce::Colours::transparentBlack : background);
    label->setColour(juce::Label::outlineColourId, outline);
    label->setColour(juce::TextEditor::outlineColourId, outline);
    label->setColour(juce::TextEditor::backgroundColourId,
                     background.withAlpha(slider.isBar() ? 0.7f : 1.0f));
    return label;
}

void RuvLookAndFeel::drawResizableWindowBorder(juce::Graphics &g, int width, int height,
                                               const juce::BorderSize<int> &border, juce::ResizableWindow &)
{
    // The thickness of the top border is used for all four sides. A stroke is centred on its path,
    // so the path is moved in by half of it: with a border of 4 it runs 2 from each edge and the
    // stroke covers 0 to 4.
    const float t = (float)border.getTop();
    g.setColour(juce::Colours::darkgrey);
    g.drawRoundedRectangle(t / 2, t / 2, (float)width - t, (float)height - t, 15.0f, t);
}

// ---- tabs -----------------------------------------------------------------------------

int RuvLookAndFeel::getTabButtonBestWidth(juce::TabBarButton &button, int)
{
    const juce::String name = button.getButtonText().trim();
    const juce::Font font = jfont_make_juce_font("Lucida Grande", false, true, 13.6);
    // The padding of 30 covers both sides together. Names of two or more characters get at least
    // 60, while a single character may be narrower: a text 20.3 wide gives 21 + 30 = 51, raised to
    // 60 for "ab" but kept for one wide letter.
    int width = (int)std::ceil(font.getStringWidthFloat(name)) + 30;
    if (name.length() >= 2) width = std::max(width, 60);
    return width;
}

void RuvLookAndFeel::createTabButtonShape(juce::TabBarButton &button, juce::Path &path, bool, bool)
{
    // The shape is the whole button in its own coordinates, the same in every mouse state.
    // fillTabButtonShape() takes its line positions from the bounds of this path.
    path.addRectangle(0.0f, 0.0f, (float)button.getWidth(), (float)button.getHeight());
}

void RuvLookAndFeel::fillTabButtonShape(juce::TabBarButton &button, juce::Graphics &g, const juce::Path &path,
                                        bool, bool)
{
    const bool front = button.isFrontTab();
    g.setColour(theme(front ? "patcher_active_tab" : "patcher_inactive_tab"));
    g.fillPath(path);
    const juce::Rectangle<int> r = path.getBounds().getSmallestIntegerContainer();
    g.setColour(theme("patcher_tab_top_line"));
    g.fillRect(r.getX(), r.getY() + 1, r.getWidth(), 1);
    // Tabs behind the front one get a divider at their right edge, 3 pixels short at top and
    // bottom: rows 3 to 20 at a height of 24. The maximum keeps the length from going negative on
    // tabs lower than 6. It has the colour of the top line, so it is drawn before the colour
    // changes.
    if (!front) g.fillRect(r.getRight() - 1, r.getY() + 3, 1, std::max(0, r.getHeight() - 6));
    g.setColour(theme("patcher_tab_bottom_line"));
    g.fillRect(r.getX(), r.getBottom() - 1, r.getWidth(), 1);
}

void RuvLookAndFeel::drawTabButtonText(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver,
                                       bool isMouseDown)
{
    juce::Font font = system_font(12.6f, true);
    // The underline is what shows that the tab has the keyboard focus.
    font.setUnderline(button.hasKeyboardFocus(false));
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    // On a bar at the left or right the tab's thickness is its width, so that is the measure used
    // for the number of lines.
    const bool sideways =
        orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    const int depth = sideways ? button.getWidth() : button.getHeight();
    juce::Colour colour =
        theme(button.isFrontTab() ? "patcher_tab_text_active" : "patcher_tab_text_inactive");
    if (isMouseOver || isMouseDown) colour = colour.brighter(0.37f);
    g.setColour(colour);
    g.setFont(font);
    // One line of text is allowed for every 12 pixels of depth: 24 gives two lines, and 11 would
    // give none but is raised to one.
    g.drawFittedText(button.getButtonText().trim(), button.getLocalBounds(), juce::Justification::centred,
                     std::max(1, depth / 12));
}

void RuvLookAndFeel::drawTabButton(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver,
                                   bool isMouseDown)
{
    // The shape is handed from one step to the next, and the text comes last because the fill
    // would cover it.
    juce::Path shape;
    createTabButtonShape(button, shape, isMouseOver, isMouseDown);
    fillTabButtonShape(button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

// ---- table headers -----------------------------------------------------------------

void RuvLookAndFeel::drawTableHeaderBackground(juce::Graphics &g, juce::TableHeaderComponent &header)
{
    const int width = header.getWidth(), height = header.getHeight();
    g.fillAll(theme("toolbar_background_active"));
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.fillRect(0, height - 1, width, 1);
    // Counts visible columns only, and getColumnPosition() takes an index among those same visible
    // columns. The dividers stop one row above the bottom line: the white is translucent, and
    // blending it twice where they cross would leave a brighter dot.
    for (int i = 0; i < header.getNumColumns(true); ++i) {
        const juce::Rectangle<int> column = header.getColumnPosition(i);
        g.fillRect(column.getRight() - 1, 0, 1, height - 1);
    }
}

void RuvLookAndFeel::drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &,
                                           const juce::String &name, int, int width, int height, bool,
                                           bool isMouseDown, int flags)
{
    if (isMouseDown) g.fillAll(theme("toolbar_background_active"));
    // The right limit of the text, which the sort arrow moves further left when there is one.
    float textRight = (float)width - 6;
    const bool forwards = (flags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (flags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards) {
        // The arrow scales with the height. For a cell of 100 by 20, textRight is 94, w is 6 and x
        // is 86.5, so the arrow spans 86.5 to 92.5. Sorted forwards, its base is at 12 and its tip
        // at 8, pointing up; backwards swaps the two.
        const float w = 0.3f * (float)height;
        const float x = textRight - 1.25f * w;
        const float base = (forwards ? 0.6f : 0.4f) * (float)height;
        const float apex = (forwards ? 0.4f : 0.6f) * (float)height;
        juce::Path triangle;
        triangle.addTriangle(x, base, x + w, base, x + w / 2, apex);
        g.setColour(theme("toolbar_enabled_on"));
        g.fillPath(triangle);
        textRight = x;
    }
    // Checked after the arrow, so a column without a name still shows how it is sorted.
    if (name.isEmpty()) return;
    g.setColour(theme("ruvwindow_posttext"));
    g.setFont(system_font(14, true));
    // The cast and the maximum keep the width at 0 or more when the column is narrower than its
    // margins and arrow. In the example above the text gets 86 - 8 = 78.
    g.drawFittedText(name, juce::Rectangle<int>(8, 0, std::max(0, (int)textRight - 8), height),
                     juce::Justification::centredLeft, 1);
}

// ---- scroll bars -----------------------------------------------------------------------

void RuvLookAndFeel::drawScrollbar(juce::Graphics &g, juce::ScrollBar &bar, int x, int y, int, int,
                                   bool isVertical, int thumbStart, int thumbSize, bool isMouseOver,
                                   bool isMouseDown)
{
    if (thumbSize <= 0) return;
    // Bars that hide themselves when not needed fade; the others stay.
    const bool fading = bar.autoHides();
    // The inset is measured across the bar, from its left edge when vertical and from its top edge
    // when horizontal.
    const float thickness = fading ? 7.0f : 8.0f, inset = fading ? 2.0f : 4.0f;
    // The thumb is cut by 4 at each end along the bar: a start of 10 and a size of 30 give 14 to
    // 36. At a size of 8 or less nothing is left, which the test below catches.
    const juce::Rectangle<float> thumb =
        isVertical
            ? juce::Rectangle<float>((float)x + inset, (float)thumbStart + 4, thickness, (float)thumbSize - 8)
            : juce::Rectangle<float>((float)thumbStart + 4, (float)y + inset, (float)thumbSize - 8,
                                     thickness);
    if (thumb.getWidth() <= 0 || thumb.getHeight() <= 0) return;
    juce::Path shape;
    shape.addRoundedRectangle(thumb, 4.0f);
    const bool active = isMouseOver || isMouseDown;
    if (fading) {
        g.setColour(theme(active ? "scrollbar_fading_mouseover" : "scrollbar_fading_nonmouseover"));
        g.fillPath(shape);
        // The pale outline keeps the thumb visible on dark content.
        g.setColour(juce::Colours::white.withAlpha(0.92f));
        g.strokePath(shape, juce::PathStrokeType(0.4f));
        return;
    }
    const juce::Range<double> total = bar.getRangeLimit();
    // A bar that stays in place shows its thumb only when there is something to scroll: with a
    // range of 100 and a visible part of 100, nothing is drawn.
    if (total.getLength() > bar.getCurrentRangeSize()) {
        const juce::uint8 grey = active ? 125 : 193;
        g.setColour(juce::Colour(grey, grey, grey));
        g.fillPath(shape);
    }
}

// ---- the application's lists -------------------------------------------------------

void RuvLookAndFeel::paintRowItem(juce::Graphics &g, int width, int height, bool, bool,
                                  const juce::Font &font, const juce::Image &icon,
                                  const juce::Image &secondIcon, const juce::String &text,
                                  const juce::String &secondaryText, bool dashSeparator)
{
    // fillAll() without an argument uses the colour already set in the context, so the caller
    // chooses the row's background by setting it before this call. The two unnamed flags have no
    // effect here.
    g.fillAll();
    g.setColour(theme("ruvwindow_posttext"));
    // Text starts at 18, and each icon that is present pushes it on to the end of its 18 pixel
    // slot. The slots are fixed: with the second icon alone, the text still starts at 54 and the
    // first slot stays blank.
    int x = 18;
    if (icon.isValid()) {
        g.drawImageAt(icon, 18, 4);
        x = 36;
    }
    if (secondIcon.isValid()) {
        g.drawImageAt(secondIcon, 36, 4);
        x = 54;
    }
    if (x >= width) return;
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(text, x, 0, width - x, height, juce::Justification::centredLeft, true);
    // The secondary text starts where the bold text ends, so the width has to be measured with the
    // bold font; the plain one would usually come out narrower and let the two overlap. When the
    // main text already fills the row, the secondary text is dropped.
    const int after = x + (int)std::ceil(bold.getStringWidthFloat(text));
    if (after >= width || secondaryText.isEmpty()) return;
    g.setFont(font);
    g.drawText((dashSeparator ? " - " : " ") + secondaryText, after, 0, width - after, height,
               juce::Justification::centredLeft, true);
}

void RuvLookAndFeel::fillHeaderBackground(juce::Graphics &g, int width, int height, bool selected,
                                          bool bottomLine)
{
    // Every colour of the header goes through this helper, the edge lines included, so a selected
    // header is darker as a whole.
    auto c = [selected](juce::uint8 r, juce::uint8 gr, juce::uint8 b) {
        const juce::Colour colour(r, gr, b);
        return selected ? colour.darker(0.4f) : colour;
    };
    juce::ColourGradient gradient(c(236, 237, 250), 0.0f, 0.0f, c(189, 192, 212), 0.0f, (float)(height - 1),
                                  false);
    // Two stops this close together make a visible step at the middle of the height, between two
    // smooth halves.
    gradient.addColour(0.5, c(225, 228, 243));
    gradient.addColour(0.51, c(219, 221, 239));
    g.setGradientFill(gradient);
    g.fillRect(0, 0, width, height);
    g.setColour(c(153, 153, 153));
    g.fillRect(0, 0, width, 1);
    if (bottomLine) g.fillRect(0, height - 1, width, 1);
}

// Open, the triangle points down and spans x + 9 to x + 18; closed, it points right and spans x +
// 10 to x + 17. Both are centred on the middle of the height.
void RuvLookAndFeel::drawDisclosureTriangle(juce::Graphics &g, juce::Colour colour, float x, float height,
                                            bool isOpen)
{
    const float c = height / 2;
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle(x + 9, c - 4, x + 13.5f, c + 4, x + 18, c - 4);
    else
        triangle.addTriangle(x + 10, c - 4.5f, x + 17, c, x + 10, c + 4.5f);
    g.setColour(colour);
    g.fillPath(triangle);
}

void RuvLookAndFeel::paintSectionHeader(juce::Graphics &g, int width, int height, bool selected,
                                        const juce::String &title, bool showsTriangle, bool isOpen,
                                        const juce::Font &font, const juce::String &extraText,
                                        bool bottomLine)
{
    fillHeaderBackground(g, width, height, selected, bottomLine);
    const juce::Colour colour = theme(selected ? "toolbar_enabled_off" : "toolbar_disabled_active");
    if (showsTriangle) drawDisclosureTriangle(g, colour, 0, (float)height, isOpen);
    // With x at 0 the triangle ends at 18 at the latest, so a title starting at 23 stays clear of
    // it.
    const int x = showsTriangle ? 23 : 4;
    g.setColour(colour);
    g.setFont(font);
    g.drawText(title, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
    // The extra text belongs to open sections only; a closed one shows just its title.
    if (!isOpen || extraText.isEmpty()) return;
    const int extraWidth = (int)std::ceil(font.getStringWidthFloat(extraText));
    // The extra text ends 5 pixels from the right edge. At a width of 300 and a text width of 50
    // it starts at 245; a title 100 wide that starts at 23 ends at 123, so there is room. If the
    // two would meet, the title stays and the extra text is left out entirely rather than
    // shortened.
    const int extraX = width - 5 - extraWidth;
    // Only when it does not touch the title.
    if (extraX <= x + (int)std::ceil(font.getStringWidthFloat(title))) return;
    g.drawText(extraText, extraX, 0, extraWidth, height, juce::Justification::centredRight, false);
}
