// Building popup menus: items with colours, icons and shortcuts, submenus, headers,
// separators and owner-drawn items; colours, fonts and the two standard styles; the
// look and feel behind every menu, the process-wide item callback and the
// ready-styled menu for editor code.
#include <utility>

#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "graphics/jgraphics/svg_internal.h"
#include "ruv/dispatch.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

// The theme's colours, when the application has them.
extern "C" __attribute__((weak)) long jcolor_getcolor(symbol *name, jrgba *first, jrgba *second);

namespace {

// Theme colours as toolkit colours: channels truncated to bytes, the alpha a fraction.
bool theme_juce_colour(const char *name, juce::Colour &out)
{
    // The lookup runs on each call and nothing is cached, so a menu styled earlier keeps the
    // colours it was given then.
    jrgba c{};
    if (!jpopupmenu_themecolor(name, &c)) return false;
    // The cast cuts the fraction off instead of rounding: 0.5 gives 127.5 and so 127. The alpha
    // must stay a float, because juce::Colour also has a constructor whose fourth argument is a
    // byte alpha.
    auto byte = [](double v) { return static_cast<juce::uint8>(static_cast<int>(v * 255.0)); };
    out = juce::Colour(byte(c.red), byte(c.green), byte(c.blue), static_cast<float>(c.alpha));
    return true;
}

// A size of exactly 0 selects the fallback, so a caller can pass its own size argument straight
// through.
juce::Font bold_system_font(double size, double fallback)
{
    return juce::Font(jfont_resolve_family(preferences_getsystemfontname()->name),
                      static_cast<float>(size != 0 ? size : fallback), juce::Font::bold);
}

// A null text becomes an empty string, which lets the building calls below take null for a text or
// shortcut. Going through fromUTF8 keeps characters outside ASCII intact.
juce::String utf8(const char *text)
{
    return text ? juce::String::fromUTF8(text) : juce::String();
}

}  // namespace

bool jpopupmenu_themecolor(const char *name, jrgba *out)
{
    // The weak jcolor_getcolor has a null address when nothing in the process defines it, so it
    // has to be tested before it is called. A result of 0 counts as found.
    return jcolor_getcolor && name && out && jcolor_getcolor(gensym(name), out, nullptr) == 0;
}

// ---- the look and feel ----

JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : menuFont(defaultMenuFont()) {}

// The base class measures with getPopupMenuFont(), which this class overrides to give menuFont;
// the width is then only ever raised. With fixedWidth 200, an item of 120 becomes 200 and one of
// 260 stays 260.
void JPopupMenuLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                                      int standardMenuItemHeight, int &idealWidth,
                                                      int &idealHeight)
{
    RuvLookAndFeel::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth,
                                              idealHeight);
    if (fixedWidth > idealWidth) idealWidth = fixedWidth;
}

// ---- the item callback ----

JPopupMenuCallback &JPopupMenuCallback::instance()
{
    // Allocated once and never deleted, so a highlight that arrives while static objects are being
    // destroyed still finds a live object.
    static JPopupMenuCallback *callback = new JPopupMenuCallback;
    return *callback;
}

void JPopupMenuCallback::set(t_jpopupmenu_itemcallback fn, void *data)
{
    fn_ = fn;
    data_ = data;
}

// Compares the data first, so an owner that goes away late does not remove a callback someone else
// has set since.
void JPopupMenuCallback::forget(const void *data)
{
    if (data_ == data) set(nullptr, nullptr);
}

void JPopupMenuCallback::mouseOverMenuItem(const juce::PopupMenu::Item &item) const
{
    if (!fn_) return;
    // The text pointer belongs to the item's string: a callback that wants it later has to copy
    // it.
    fn_(data_, item.text.toRawUTF8(), item.itemID, item.isEnabled, item.isTicked, item.isSeparator,
        item.customComponent.get());
}

// There is one callback for the whole process, so setting a new one replaces the last, and a null
// function switches it off.
void jpopupmenu_setitemcallback(t_jpopupmenu_itemcallback fn, void *data)
{
    JPopupMenuCallback::instance().set(fn, data);
}

// ---- the ready-styled menu ----

DarkStylePopupMenu::DarkStylePopupMenu(double fontSize, std::optional<juce::Colour> headerColour)
    : lookandfeel_(std::make_unique<JPopupMenuLookAndFeel>())
{
    JPopupMenuLookAndFeel &lf = *lookandfeel_;
    lf.menuFont = bold_system_font(fontSize, 10.5);
    struct Role {
        int id;
        const char *name;
    };
    const Role roles[] = {{PopupMenuLook::menuBackgroundColourId, "menu_background"},
                          {juce::PopupMenu::textColourId, "menu_text"},
                          {juce::PopupMenu::headerTextColourId, "menu_headertext"},
                          {juce::PopupMenu::highlightedBackgroundColourId, "menu_highlighted_background"},
                          {juce::PopupMenu::highlightedTextColourId, "menu_highlighted_text"}};
    for (const Role &r : roles) {
        juce::Colour c;
        // A header colour from the caller wins, and the theme is then not asked for that role.
        if (r.id == juce::PopupMenu::headerTextColourId && headerColour)
            lf.setColour(r.id, *headerColour);
        else if (theme_juce_colour(r.name, c))
            lf.setColour(r.id, c);
    }
    // The menu only refers to the look; lookandfeel_ owns it.
    setLookAndFeel(&lf);
}

DarkStylePopupMenu::~DarkStylePopupMenu()
{
    // Members are destroyed before the base class, so without this the juce::PopupMenu part would
    // for a moment outlive the look it refers to.
    setLookAndFeel(nullptr);
}

DarkStylePopupMenu &DarkStylePopupMenu::operator=(const juce::PopupMenu &other)
{
    juce::PopupMenu::operator=(other);
    // The base assignment also takes over the other menu's look, so this menu's own has to be set
    // again afterwards.
    setLookAndFeel(lookandfeel_.get());
    return *this;
}

// ---- building ----

t_jpopupmenu *jpopupmenu_create(void)
{
    // The record owns both the menu and its look, and jpopupmenu_destroy() frees them together.
    auto *m = new t_jpopupmenu;
    m->lookandfeel = std::make_unique<JPopupMenuLookAndFeel>();
    m->menu.setLookAndFeel(m->lookandfeel.get());
    return m;
}

void jpopupmenu_destroy(t_jpopupmenu *menu)
{
    delete menu;
}

void jpopupmenu_clear(t_jpopupmenu *menu)
{
    // Only the items go; colours, font, style and margin live in the look and apply to whatever is
    // added next.
    if (menu) menu->menu.clear();
}

void jpopupmenu_additem(t_jpopupmenu *menu, long id, const char *text, const jrgba *textcolor, long checked,
                        long disabled, t_jsurface *icon)
{
    jpopupmenu_additemwithshortcut(menu, id, text, textcolor, checked, disabled, icon, nullptr, nullptr);
}

// An icon takes precedence over the svg even when its image is invalid or empty, in which case the
// item has no picture at all. The id is narrowed to int and should not be 0, since 0 is also the
// answer for a dismissed menu.
void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, long id, const char *text, const jrgba *textcolor,
                                    long checked, long disabled, t_jsurface *icon, t_jsvg *svg,
                                    const char *shortcut)
{
    if (!menu) return;
    juce::PopupMenu::Item item(utf8(text));
    item.itemID = static_cast<int>(id);
    if (textcolor) item.colour = juce_color_from_jrgba(textcolor);
    if (icon) {
        if (icon->image.isValid() && !icon->image.getBounds().isEmpty()) {
            auto image = std::make_unique<juce::DrawableImage>();
            image->setImage(icon->image);
            item.image = std::move(image);
        }
    } else if (juce::Drawable *d = jsvg_get_drawable(svg)) {
        // The item gets a copy of its own, so it does not share the svg's drawable.
        item.image = d->createCopy();
    }
    item.isEnabled = disabled == 0;
    item.isTicked = checked != 0;
    const juce::String keys = utf8(shortcut);
    if (keys.isNotEmpty()) {
        // Only the last character counts, so "S" and "Ctrl+S" give the same description: the
        // command modifier with S. This is display text; no key is bound by it.
        const juce::juce_wchar last = keys.getLastCharacter();
        item.shortcutKeyDescription =
            "shortcut: " + juce::KeyPress(static_cast<int>(last), juce::ModifierKeys::commandModifier, last)
                               .getTextDescription();
    }
    menu->menu.addItem(std::move(item));
}

void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu, long disabled)
{
    if (!menu || !submenu) return;
    // The toolkit takes the submenu by value, so fill it before this call: items added to it later
    // do not appear here.
    menu->menu.addSubMenu(utf8(text), submenu->menu, disabled == 0);
}

void jpopupmenu_addseparator(t_jpopupmenu *menu)
{
    if (menu) menu->menu.addSeparator();
}

void jpopupmenu_addseperator(t_jpopupmenu *menu)
{
    jpopupmenu_addseparator(menu);
}

void jpopupmenu_addheader(t_jpopupmenu *menu, const char *text)
{
    if (menu) menu->menu.addSectionHeader(utf8(text));
}

// The owner answers the message by filling in the component and the trigger flag; if it leaves the
// component null, no item is added.
void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, long id, object *owner)
{
    if (!menu || !owner) return;
    juce::Component *component = nullptr;
    char triggers = 0;
    object_method(owner, gensym("createitemcomponent"), menu, &component, &triggers);
    if (!component) return;
    // A plain component is shown at its present size, so the owner must have sized it already; a
    // CustomComponent may replace these numbers with its ideal size.
    int width = component->getWidth(), height = component->getHeight();
    if (auto *custom = dynamic_cast<juce::PopupMenu::CustomComponent *>(component))
        custom->getIdealSize(width, height);
    // The component is passed by reference and the toolkit does not take ownership, so it has to
    // outlive its use in the menu.
    menu->menu.addCustomItem(static_cast<int>(id), *component, width, height, triggers != 0);
}

// ---- colours, fonts, styles ----

void jpopupmenu_setfixedwidth(t_jpopupmenu *menu, long width)
{
    // A width of 0 takes the minimum away again.
    if (menu) menu->lookandfeel->fixedWidth = static_cast<int>(width);
}

// A colour with alpha 0 means "leave this role as it is", which jpopupmenu_setstandardstyle()
// relies on for colours the theme lacks. A fully transparent colour therefore cannot be set here.
void jpopupmenu_setcolors(t_jpopupmenu *menu, jrgba text, jrgba bg, jrgba highlightedtext,
                          jrgba highlightedbg)
{
    if (!menu) return;
    const std::pair<int, const jrgba *> roles[] = {
        {juce::PopupMenu::textColourId, &text},
        {PopupMenuLook::menuBackgroundColourId, &bg},
        {juce::PopupMenu::highlightedTextColourId, &highlightedtext},
        {juce::PopupMenu::highlightedBackgroundColourId, &highlightedbg}};
    for (const auto &[id, colour] : roles)
        if (colour->alpha != 0) menu->lookandfeel->setColour(id, juce_color_from_jrgba(colour));
}

// Unlike jpopupmenu_setcolors(), this applies a colour with alpha 0 as given; only a null pointer
// leaves the header as it was.
void jpopupmenu_setheadercolor(t_jpopupmenu *menu, const jrgba *hc)
{
    if (menu && hc)
        menu->lookandfeel->setColour(juce::PopupMenu::headerTextColourId, juce_color_from_jrgba(hc));
}

void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font)
{
    // menuFont is a juce::Font value held by the look, so the menu does not hold on to the
    // t_jfont.
    if (menu && font) menu->lookandfeel->menuFont = jfont_juce_font(font);
}

// Style 1 sets font and colours, style 2 only the font, so colours set before stay. An unknown
// style returns before the style number or margin is touched. A margin of 0 keeps the present
// margin and height factor rather than resetting them.
void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, long margin, double fontsize)
{
    if (!menu) return;
    JPopupMenuLookAndFeel &lf = *menu->lookandfeel;
    if (style == 1) {
        lf.menuFont = bold_system_font(fontsize, 10.5);
        const jrgba none{0, 0, 0, 0};
        jrgba c[4] = {none, none, none, none};
        // The names stand in the parameter order of jpopupmenu_setcolors(); changing one order
        // without the other would swap colours.
        const char *names[4] = {"menu_text", "menu_background", "menu_highlighted_text",
                                "menu_highlighted_background"};
        for (int i = 0; i < 4; ++i)
            if (!jpopupmenu_themecolor(names[i], &c[i])) c[i] = none;
        jpopupmenu_setcolors(menu, c[0], c[1], c[2], c[3]);
    } else if (style == 2) {
        lf.menuFont = juce::Font(jfont_resolve_family("Varnbek Sans Medium"),
                                 static_cast<float>(fontsize != 0 ? fontsize : 9.5), juce::Font::plain);
    } else {
        warn("no menu style %d defined", static_cast<int>(style));
        return;
    }
    lf.menuStyle = static_cast<int>(style);
    if (margin != 0) {
        lf.menuItemHeightFactor = 1.4;
        lf.menuLeftMargin = static_cast<int>(margin);
    }
}

long jpopupmenu_standardstyle_fontheight(t_jpopupmenu *, double fontsize)
{
    // Answers for the font of style 1, whatever font the menu has now. The cast truncates, so a
    // size of 0 gives 10.5 and returns 10.
    return static_cast<long>(bold_system_font(fontsize, 10.5).getHeight());
}

juce::PopupMenu *jpopupmenu_getjucemenu(t_jpopupmenu *menu)
{
    // Borrowed from the record: the pointer is good only until jpopupmenu_destroy().
    return menu ? &menu->menu : nullptr;
}

juce::PopupMenu *jpopupmenu_copyjucemenu(t_jpopupmenu *menu)
{
    // The copy has its own item list but refers to the same look, which still belongs to the
    // original record.
    return menu ? new juce::PopupMenu(menu->menu) : nullptr;
}
