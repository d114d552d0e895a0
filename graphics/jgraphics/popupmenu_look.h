// The application's look for the toolkit's popup menus: its settings (item height
// factor, left margin, menu style) and its drawing rules for the menu window, the
// menu background and the items. A look and feel keeps one and forwards its popup-menu
// operations to it, giving itself for the colours.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

class RUV_API PopupMenuLook {
public:
    // The application's own menu background colour, set from the theme's
    // "menu_background" (the toolkit's popup background stays transparent).
    static constexpr int menuBackgroundColourId = 0x2740001;

    // Items are this many times the menu font high when the menu gives no standard
    // item height.
    double menuItemHeightFactor = 1.5;
    // Room left of the text for ticks and icons; 0 means as much as the item is high.
    int menuLeftMargin = 0;
    // 1: rounded menus with a shadow; 2: square menus with a one-pixel border.
    int menuStyle = 1;

    // The colours the look reads, at their starting values.
    static void registerColours(juce::LookAndFeel &lf);
    // The system font, bold, 14 high.
    static juce::Font defaultMenuFont();

    int menuWindowFlags() const;
    static int menuBorderSize() { return 1; }
    void drawBackground(juce::LookAndFeel &lf, juce::Graphics &g, int width, int height) const;
    // A menu window with rounded corners is cut to them where nothing composites it,
    // whatever size it takes.
    void prepareMenuWindow(juce::Component &window) const;
    void idealItemSize(const juce::Font &menuFont, const juce::String &text, bool isSeparator,
                       int standardItemHeight, int &width, int &height) const;
    void drawItem(juce::LookAndFeel &lf, juce::Graphics &g, const juce::Rectangle<int> &area,
                  const juce::Font &menuFont, bool isSeparator, bool isActive, bool isHighlighted,
                  bool isTicked, bool hasSubMenu, const juce::String &text, const juce::String &shortcutText,
                  const juce::Drawable *icon, const juce::Colour *textColour) const;

private:
    int margin(int itemHeight) const { return menuLeftMargin != 0 ? menuLeftMargin : itemHeight; }
};
