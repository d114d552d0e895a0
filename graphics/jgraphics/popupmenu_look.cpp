// The application's popup-menu look: window flags, the background, item sizes and
// how an item is drawn (separator lines, highlight, icon recoloured to the text
// colour, tick, text, shortcut, submenu arrow).
#include "graphics/jgraphics/popupmenu_look.h"

#include <cmath>

#include "graphics/jgraphics/drawableremapper.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/plain_x11.h"
#include "ruv/prefs.h"

namespace {

constexpr float kCornerRadius = 3.0f;

// Cuts each rounded menu window to its corners as it takes its size.
struct MenuWindowShaper : juce::ComponentListener {
    void componentMovedOrResized(juce::Component &window, bool, bool wasResized) override
    {
        if (!wasResized) return;
        juce::Path outline;
        outline.addRoundedRectangle(window.getLocalBounds().toFloat(), kCornerRadius);
        plainx_shape_window(window, outline);
    }
    void componentBeingDeleted(juce::Component &window) override { window.removeComponentListener(this); }
};

}  // namespace

void PopupMenuLook::registerColours(juce::LookAndFeel &lf)
{
    lf.setColour(juce::PopupMenu::headerTextColourId, juce::Colours::grey);
    lf.setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    lf.setColour(menuBackgroundColourId,
                 juce::Colour(uint8_t(198), uint8_t(198), uint8_t(198)).withAlpha(0.95f));
}

juce::Font PopupMenuLook::defaultMenuFont()
{
    return juce::Font(jfont_resolve_family(preferences_getsystemfontname()->name), 14.0f, juce::Font::bold);
}

int PopupMenuLook::menuWindowFlags() const
{
    int flags = juce::ComponentPeer::windowIsSemiTransparent;
    if (menuStyle != 2) flags |= juce::ComponentPeer::windowHasDropShadow;
    return flags;
}

void PopupMenuLook::drawBackground(juce::LookAndFeel &lf, juce::Graphics &g, int width, int height) const
{
    g.setColour(lf.findColour(menuBackgroundColourId));
    if (menuStyle == 2) {
        g.fillRect(0, 0, width, height);
        g.setColour(lf.findColour(juce::PopupMenu::textColourId));
        g.drawRect(0, 0, width, height, 1);
    } else {
        g.fillRoundedRectangle(0.0f, 0.0f, float(width), float(height), kCornerRadius);
    }
}

void PopupMenuLook::prepareMenuWindow(juce::Component &window) const
{
    if (menuStyle == 2) return;
    static MenuWindowShaper shaper;
    window.addComponentListener(&shaper);
    shaper.componentMovedOrResized(window, false, true);
}

void PopupMenuLook::idealItemSize(const juce::Font &menuFont, const juce::String &text, bool isSeparator,
                                  int standardItemHeight, int &width, int &height) const
{
    if (isSeparator) {
        width = 50;
        height = standardItemHeight > 0 ? standardItemHeight / 2 : 10;
        return;
    }
    juce::Font font = menuFont;
    if (standardItemHeight > 0) {
        height = standardItemHeight;
        if (font.getHeight() > standardItemHeight / 1.5f) font.setHeight(standardItemHeight / 1.5f);
    } else {
        height = juce::roundToInt(font.getHeight() * menuItemHeightFactor);
    }
    width = 2 * margin(height) + juce::roundToInt(std::ceil(font.getStringWidthFloat(text)));
}

void PopupMenuLook::drawItem(juce::LookAndFeel &lf, juce::Graphics &g, const juce::Rectangle<int> &area,
                             const juce::Font &menuFont, bool isSeparator, bool isActive, bool isHighlighted,
                             bool isTicked, bool hasSubMenu, const juce::String &text,
                             const juce::String &shortcutText, const juce::Drawable *icon,
                             const juce::Colour *textColour) const
{
    const float w = float(area.getWidth()), h = float(area.getHeight());
    if (isSeparator) {
        g.setColour(juce::Colours::black.withAlpha(0x33 / 255.0f));
        g.drawLine(5.5f, h / 2, w - 5.5f, h / 2);
        g.setColour(juce::Colours::white.withAlpha(0x66 / 255.0f));
        g.drawLine(5.5f, h / 2 + 1, w - 5.5f, h / 2 + 1);
        return;
    }
    juce::Colour colour = textColour ? *textColour : lf.findColour(juce::PopupMenu::textColourId);
    if (isHighlighted) {
        g.setColour(lf.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(1.0f, 1.0f, w - 2, h - 2);
        colour = lf.findColour(juce::PopupMenu::highlightedTextColourId);
    }
    if (!isActive) colour = colour.withMultipliedAlpha(0.3f);

    juce::Font font = menuFont;
    if (font.getHeight() > h / 1.3f) font.setHeight(h / 1.3f);
    const int H = area.getHeight(), M = margin(H);

    if (icon) {
        DrawableRemapper remapper(icon);
        remapper.setSingleMapColor(colour);
        if (std::unique_ptr<juce::Drawable> tinted = remapper.createRemappedCopy()) {
            const juce::Rectangle<float> square(menuStyle == 2 ? float(M) : 2.0f, 2.0f, h - 4, h - 4);
            const auto placement = juce::RectanglePlacement(
                (menuStyle == 2 ? juce::RectanglePlacement::xLeft : juce::RectanglePlacement::xMid) |
                juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize);
            tinted->drawWithin(g, square, placement, 1.0f);
        }
    } else if (isTicked && menuStyle != 2) {
        const float ascent = font.getAscent();
        const juce::Path tick = lf.getTickShape(1.0f);
        const juce::Rectangle<float> box(2.0f, h / 2 - ascent / 2, float(M - 4), ascent);
        g.setColour(colour);
        g.fillPath(tick, tick.getTransformToScaleToFit(box, true));
    }

    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(text, M, 0, juce::jmax(0, area.getWidth() - 4 - M), H, juce::Justification::centredLeft,
                     1);

    if (shortcutText.isNotEmpty()) {
        g.setFont(font.withHeight(font.getHeight() * 0.75f).withHorizontalScale(0.95f));
        g.drawText(shortcutText, M, 0, juce::jmax(0, area.getWidth() - 8 - M), H,
                   juce::Justification::centredRight, true);
    }

    if (hasSubMenu) {
        const float arrow = 0.6f * font.getAscent();
        const float x = w - 0.6f * h;
        juce::Path p;
        p.addTriangle(x, h / 2 - arrow / 2, x, h / 2 + arrow / 2, x + 0.6f * arrow, h / 2);
        g.fillPath(p);
    }
}
