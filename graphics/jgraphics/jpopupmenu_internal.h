// The C++ side of popup menus: the record behind a menu, its look and feel, the
// ready-styled menu for editor code, and showing any toolkit menu the way the drawing
// API does (taking the focus when no window of ours has it, closing on a click
// outside, telling the item callback of highlights), waiting for the choice or not.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

#include "graphics/jgraphics/lookandfeel.h"
#include "ruv/jpopupmenu.h"

namespace juce {
// Told whenever an item of any toolkit menu becomes the highlighted one (a patch of
// ours to the toolkit).
JUCE_API void setPopupMenuHighlightListener(std::function<void(const PopupMenu::Item &)> listener);
}  // namespace juce

// The look of the drawing API's menus: the application's look with a menu font of
// its own and a minimum item width.
class RUV_API JPopupMenuLookAndFeel : public RuvLookAndFeel {
public:
    JPopupMenuLookAndFeel();

    juce::Font menuFont;
    int fixedWidth = 0;

    juce::Font getPopupMenuFont() override { return menuFont; }
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                   int &idealWidth, int &idealHeight) override;
};

struct _jpopupmenu {
    juce::PopupMenu menu;
    std::unique_ptr<JPopupMenuLookAndFeel> lookandfeel;
};

// The process-wide item callback (made on first use); every menu shown through the
// calls below hears highlights through it.
class RUV_API JPopupMenuCallback {
public:
    static JPopupMenuCallback &instance();
    void set(t_jpopupmenu_itemcallback fn, void *data);
    // Clears the callback when it was set with this data, which is going away.
    void forget(const void *data);
    void mouseOverMenuItem(const juce::PopupMenu::Item &item) const;

private:
    t_jpopupmenu_itemcallback fn_ = nullptr;
    void *data_ = nullptr;
};

// A toolkit menu in the theme's menu colours with a bold system font of the size
// (10.5 when 0); a role the theme lacks keeps the look's own colour.
class RUV_API DarkStylePopupMenu : public juce::PopupMenu {
public:
    explicit DarkStylePopupMenu(double fontSize = 0, std::optional<juce::Colour> headerColour = std::nullopt);
    ~DarkStylePopupMenu();
    DarkStylePopupMenu(const DarkStylePopupMenu &) = delete;
    DarkStylePopupMenu &operator=(const DarkStylePopupMenu &) = delete;
    // Copies the items and keeps this menu's look.
    DarkStylePopupMenu &operator=(const juce::PopupMenu &other);

    JPopupMenuLookAndFeel &look() { return *lookandfeel_; }

private:
    std::unique_ptr<JPopupMenuLookAndFeel> lookandfeel_;
};

// The theme's colour of the name; false (out untouched) when the theme has none.
RUV_API bool jpopupmenu_themecolor(const char *name, jrgba *out);

RUV_API juce::PopupMenu *jpopupmenu_getjucemenu(t_jpopupmenu *menu);
// A new copy of the toolkit menu; the caller owns it.
RUV_API juce::PopupMenu *jpopupmenu_copyjucemenu(t_jpopupmenu *menu);

// The size the toolkit's menu window takes for the menu with these options.
RUV_API juce::Rectangle<int> jpopupmenu_measure(const juce::PopupMenu &menu, juce::LookAndFeel &lf,
                                                const juce::PopupMenu::Options &options);
// Shows the menu and calls done with the chosen id (0 when dismissed) once it
// closes; done is called at once with 0 when no menu can be shown (no display, not
// the main thread).
RUV_API void jpopupmenu_show_async(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options,
                                   std::function<void(int)> done);
// Shows the menu and waits for the choice.
RUV_API int jpopupmenu_show(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options);
