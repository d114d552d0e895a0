// The application's look for the toolkit's standard widgets (buttons, scroll bars,
// tabs, table headers, toolbars, slider text boxes, window borders, carets) and the
// rows and section headers of the application's lists. Colours are the theme's
// interface colours, looked up at paint time, so a theme change shows at the next
// repaint. It is the toolkit's default once the first window opens, and the base of
// the more specialised looks. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics/popupmenu_look.h"
#include "ruv/core.h"

// Adds a rectangle whose chosen corners are quarter circles of the radius (clockwise
// from the top-left corner) to the path, and closes it.
RUV_API void createRoundedPath(juce::Path &path, bool roundTopLeft, bool roundTopRight, bool roundBottomLeft,
                               bool roundBottomRight, float x, float y, float width, float height,
                               float radius);

// A button that ignores every mouse event and click and paints nothing.
class RUV_API DummyButton : public juce::Button {
public:
    explicit DummyButton(const juce::String &name) : juce::Button(name)
    {
        setInterceptsMouseClicks(false, false);
    }
    void paintButton(juce::Graphics &, bool, bool) override {}
    void mouseDown(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void clicked() override {}
    // Clicks triggered in code arrive as this message.
    void handleCommandMessage(int) override {}
};

// A text caret always one pixel wide.
class RUV_API RuvCaretComponent : public juce::CaretComponent {
public:
    explicit RuvCaretComponent(juce::Component *owner) : juce::CaretComponent(owner) {}
    void setCaretPosition(const juce::Rectangle<int> &area) override
    {
        setBounds(area.getX(), area.getY(), 1, area.getHeight());
    }
};

// The pop-up menu operations go to the application's popup-menu look, whose settings
// (item height factor, left margin, menu style) derived looks change.
class RUV_API RuvLookAndFeel : public juce::LookAndFeel_V1, public PopupMenuLook {
public:
    RuvLookAndFeel();
    ~RuvLookAndFeel() override;

    // ---- pop-up menus ----
    int getMenuWindowFlags() override { return menuWindowFlags(); }
    int getPopupMenuBorderSize() override { return menuBorderSize(); }
    juce::Font getPopupMenuFont() override { return defaultMenuFont(); }
    void drawPopupMenuBackground(juce::Graphics &g, int width, int height) override;
    void preparePopupMenuWindow(juce::Component &window) override { prepareMenuWindow(window); }
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                   int &idealWidth, int &idealHeight) override;
    void drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String &text, const juce::String &shortcutKeyText,
                           const juce::Drawable *icon, const juce::Colour *textColour) override;

    // ---- scroll bars ----
    void drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int, int, int, bool, bool, bool) override {}
    void drawScrollbar(juce::Graphics &g, juce::ScrollBar &bar, int x, int y, int width, int height,
                       bool isVertical, int thumbStart, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    juce::ImageEffectFilter *getScrollbarEffect() override { return nullptr; }
    int getDefaultScrollbarWidth() override { return 15; }
    int getScrollbarButtonSize(juce::ScrollBar &) override { return 0; }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &font) override;
    void playAlertSound() override {}
    // No pointer for any component while the pointer is hidden for typing.
    juce::MouseCursor getMouseCursorFor(juce::Component &component) override;

    // ---- buttons ----
    void drawButtonBackground(juce::Graphics &g, juce::Button &button, const juce::Colour &background,
                              bool isHighlighted, bool isDown) override;
    void drawButtonText(juce::Graphics &g, juce::TextButton &button, bool isHighlighted,
                        bool isDown) override;
    juce::CaretComponent *createCaretComponent(juce::Component *owner) override;

    // ---- other widgets ----
    juce::Label *createSliderTextBox(juce::Slider &slider) override;
    juce::Font getTooltipFont() const;
    void drawResizableWindowBorder(juce::Graphics &g, int width, int height,
                                   const juce::BorderSize<int> &border,
                                   juce::ResizableWindow &window) override;

    // ---- tabs ----
    int getTabButtonSpaceAroundImage() override { return 0; }
    int getTabButtonOverlap(int) override { return 0; }
    int getTabButtonBestWidth(juce::TabBarButton &button, int tabDepth) override;
    void drawTabButton(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver,
                       bool isMouseDown) override;
    void drawTabButtonText(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver,
                           bool isMouseDown) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int, int) override {}
    void createTabButtonShape(juce::TabBarButton &button, juce::Path &path, bool isMouseOver,
                              bool isMouseDown) override;
    void fillTabButtonShape(juce::TabBarButton &button, juce::Graphics &g, const juce::Path &path,
                            bool isMouseOver, bool isMouseDown) override;

    // ---- table headers ----
    void drawTableHeaderBackground(juce::Graphics &g, juce::TableHeaderComponent &header) override;
    void drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &header,
                               const juce::String &name, int columnId, int width, int height,
                               bool isMouseOver, bool isMouseDown, int flags) override;

    // ---- toolbars ----
    void paintToolbarBackground(juce::Graphics &g, int width, int height, juce::Toolbar &toolbar) override;
    juce::Button *createToolbarMissingItemsButton(juce::Toolbar &toolbar) override;
    void paintToolbarButtonBackground(juce::Graphics &, int, int, bool, bool,
                                      juce::ToolbarItemComponent &) override
    {
    }

    // ---- the application's lists ----
    void paintRowItem(juce::Graphics &g, int width, int height, bool selected, bool highlighted,
                      const juce::Font &font, const juce::Image &icon, const juce::Image &secondIcon,
                      const juce::String &text, const juce::String &secondaryText, bool dashSeparator);
    void paintSectionHeader(juce::Graphics &g, int width, int height, bool selected,
                            const juce::String &title, bool showsTriangle, bool isOpen,
                            const juce::Font &font, const juce::String &extraText, bool bottomLine);
    void fillHeaderBackground(juce::Graphics &g, int width, int height, bool selected, bool bottomLine);
    void drawDisclosureTriangle(juce::Graphics &g, juce::Colour colour, float x, float height, bool isOpen);
    void paintBarBackground(juce::Graphics &g, int width, int height);

    // The application's look, made on first use.
    static RuvLookAndFeel &getInstance();
    // Makes it the toolkit's default (once; the first window does it).
    static void installAsDefault();
    // Undoes installAsDefault: the toolkit's own look is the default again and the
    // application's is deleted (components that use the default follow at once).
    static void uninstallDefault();
};
