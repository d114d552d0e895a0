// Popup menus without a window: the items a menu is built with (read back from the
// toolkit menu), owner-drawn items, colours, fonts and the standard styles, the sizes
// the look gives, how the look paints (read back from an image, and written as a
// picture of a styled menu for a person to look at), the ready-styled menu, and
// showing without a display.
#include "ruv/jpopupmenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "graphics/jgraphics/svg_internal.h"
#include "pictures.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "surface_pixels.h"

namespace {

namespace fs = std::filesystem;

// Owns one menu for the length of a scope. Copying is off because two copies would destroy the
// same menu, and as the deleted copy constructor suppresses the implicit default one, that is
// asked for by name. A reference from look() is good for as long as the object lives.
struct Menu {
    t_jpopupmenu *m = jpopupmenu_create();
    ~Menu() { jpopupmenu_destroy(m); }
    Menu() = default;
    Menu(const Menu &) = delete;
    Menu &operator=(const Menu &) = delete;
    JPopupMenuLookAndFeel &look() { return *m->lookandfeel; }
    // Reads the toolkit menu back as copies, so a list taken here still holds after the menu is
    // cleared. The iterator has to be advanced before its first item is read, which is why next()
    // is the loop's condition. Submenus are not walked into; their entries are reached through
    // subMenu.
    std::vector<juce::PopupMenu::Item> items()
    {
        std::vector<juce::PopupMenu::Item> out;
        for (juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(m)); it.next();)
            out.push_back(it.getItem());
        return out;
    }
};

const char *kSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
    "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>";

TEST(PopupMenuBuild, ItemsKeepWhatTheyWereGiven)
{
    Menu menu;
    const jrgba green{0, 1, 0, 1};
    t_jsurface *icon = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    t_jsurface empty;  // a surface whose image is empty
    t_jsvg *svg = jsvg_create_from_xmlstring(kSquareSvg);
    ASSERT_NE(svg, nullptr);

    jpopupmenu_additem(menu.m, 1, "Plain", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(menu.m, 2, "Ticked \xc3\xa9", &green, 1, 1, icon);
    jpopupmenu_additemwithshortcut(menu.m, 3, "Save", nullptr, 0, 0, &empty, svg, "Cmd-S");
    jpopupmenu_additemwithshortcut(menu.m, 4, "Drawing", nullptr, 0, 0, nullptr, svg, "");
    jpopupmenu_addseparator(menu.m);
    jpopupmenu_addheader(menu.m, "Section");
    jpopupmenu_addseperator(menu.m);
    // The surface and the drawing are released before the items are read, so the items must keep
    // hold of their images by themselves.
    jgraphics_surface_destroy(icon);
    jsvg_destroy(svg);

    const std::vector<juce::PopupMenu::Item> items = menu.items();
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].itemID, 1);
    EXPECT_EQ(items[0].text, "Plain");
    EXPECT_TRUE(items[0].isEnabled);
    EXPECT_FALSE(items[0].isTicked);
    EXPECT_EQ(items[0].colour, juce::Colour());
    EXPECT_EQ(items[0].image, nullptr);

    // The two bytes c3 a9 are one character in UTF-8; read byte by byte they would give two.
    EXPECT_EQ(items[1].text, juce::String::fromUTF8("Ticked \xc3\xa9"));
    EXPECT_TRUE(items[1].isTicked);
    EXPECT_FALSE(items[1].isEnabled);
    EXPECT_EQ(items[1].colour, juce::Colour(0xff00ff00));
    ASSERT_NE(dynamic_cast<juce::DrawableImage *>(items[1].image.get()), nullptr);

    // A surface without an image gives no icon, even with a drawing beside it.
    EXPECT_EQ(items[2].image, nullptr);
    EXPECT_EQ(items[2].shortcutKeyDescription, "shortcut: ctrl + S");
    // Without a surface the drawing is copied; an empty shortcut text gives none.
    ASSERT_NE(items[3].image, nullptr);
    EXPECT_EQ(items[3].image->getDrawableBounds(), juce::Rectangle<float>(0, 0, 10, 10));
    EXPECT_TRUE(items[3].shortcutKeyDescription.isEmpty());

    EXPECT_TRUE(items[4].isSeparator);
    EXPECT_TRUE(items[5].isSectionHeader);
    EXPECT_EQ(items[5].text, "Section");
    EXPECT_TRUE(items[6].isSeparator);

    jpopupmenu_clear(menu.m);
    EXPECT_TRUE(menu.items().empty());
}

TEST(PopupMenuBuild, SubmenusAreCopiesAndNullsAreIgnored)
{
    Menu menu;
    {
        // The submenu is cleared and then destroyed at the end of this scope, before the parent is
        // read. The one entry found afterwards shows that its items were copied when it was added;
        // later changes to it do not reach the parent.
        Menu sub;
        jpopupmenu_additem(sub.m, 7, "Inner", nullptr, 0, 0, nullptr);
        jpopupmenu_addsubmenu(menu.m, "More", sub.m, 0);
        jpopupmenu_addsubmenu(menu.m, "Off", sub.m, 1);
        jpopupmenu_clear(sub.m);
    }
    const std::vector<juce::PopupMenu::Item> items = menu.items();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_NE(items[0].subMenu, nullptr);
    EXPECT_EQ(items[0].subMenu->getNumItems(), 1);
    EXPECT_TRUE(items[0].isEnabled);
    EXPECT_FALSE(items[1].isEnabled);

    // The caller owns the copy, hence the unique_ptr.
    std::unique_ptr<juce::PopupMenu> copy(jpopupmenu_copyjucemenu(menu.m));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumItems(), 2);

    // Null menus, fonts and submenus have to be passed over without effect; the count of 2 at the
    // end shows that no entry was added on the way.
    jpopupmenu_addsubmenu(menu.m, "none", nullptr, 0);
    jpopupmenu_additem(nullptr, 1, "x", nullptr, 0, 0, nullptr);
    jpopupmenu_addheader(nullptr, "x");
    jpopupmenu_setcolors(nullptr, {}, {}, {}, {});
    jpopupmenu_setfont(menu.m, nullptr);
    jpopupmenu_destroy(nullptr);
    EXPECT_EQ(jpopupmenu_getjucemenu(nullptr), nullptr);
    EXPECT_EQ(menu.items().size(), 2u);
}

// An owner that makes a component of a given size, or none.
struct Owner {
    // Must stay the first member: the kernel handles an Owner as a plain object, and the casts to
    // object * below rely on the two sharing an address.
    object ob;
    juce::Component *component;
    char triggers;
};
ruvclass *g_owner_class = nullptr;

// Answers the menu's request for a component through the two out parameters. The method is
// registered through a cast and without argument types, so the compiler does not compare this
// signature with the call; it has to match what the menu passes.
void owner_createitemcomponent(Owner *x, t_jpopupmenu *, juce::Component **out, char *triggers)
{
    *out = x->component;
    *triggers = x->triggers;
}

Owner *new_owner(juce::Component *component, char triggers)
{
    // The class is made and registered on the first call and kept in the global, so all owners
    // share one registration.
    if (!g_owner_class) {
        g_owner_class = class_new("popuptest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(g_owner_class, reinterpret_cast<method>(owner_createitemcomponent),
                        "createitemcomponent", atomtype_cant, 0);
        class_register(gensym("nobox"), g_owner_class);
    }
    auto *x = static_cast<Owner *>(object_alloc(g_owner_class));
    x->component = component;
    x->triggers = triggers;
    return x;
}

// States a size of its own, unlike the plain component in the test, whose 40 by 12 comes from its
// bounds. Together they cover both ways an owner-drawn item gets its size.
struct IdealSized : juce::PopupMenu::CustomComponent {
    void getIdealSize(int &w, int &h) override
    {
        w = 120;
        h = 33;
    }
};

TEST(PopupMenuBuild, OwnerDrawnItemsTakeTheOwnersComponent)
{
    Menu menu;
    juce::Component plain;
    plain.setSize(40, 12);
    IdealSized custom;
    Owner *none = new_owner(nullptr, 1);
    Owner *withPlain = new_owner(&plain, 1);
    Owner *withCustom = new_owner(&custom, 0);
    // This owner hands out no component, so no item is added: three calls leave two items, with
    // the ids 6 and 7.
    jpopupmenu_addownerdrawitem(menu.m, 5, reinterpret_cast<object *>(none));
    jpopupmenu_addownerdrawitem(menu.m, 6, reinterpret_cast<object *>(withPlain));
    jpopupmenu_addownerdrawitem(menu.m, 7, reinterpret_cast<object *>(withCustom));
    object_free(none);
    object_free(withPlain);
    object_free(withCustom);

    const std::vector<juce::PopupMenu::Item> items = menu.items();
    ASSERT_EQ(items.size(), 2u);
    struct Want {
        int id, w, h;
        bool triggers;
    };
    const Want want[] = {{6, 40, 12, true}, {7, 120, 33, false}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(items[i].itemID, want[i].id);
        ASSERT_NE(items[i].customComponent, nullptr);
        int w = 0, h = 0;
        items[i].customComponent->getIdealSize(w, h);
        EXPECT_EQ(w, want[i].w);
        EXPECT_EQ(h, want[i].h);
        EXPECT_EQ(items[i].customComponent->isTriggeredAutomatically(), want[i].triggers);
    }
}

TEST(PopupMenuLook, StandardStylesFontsAndFactors)
{
    struct Case {
        long style, margin;
        double size;
        double factor;
        int leftMargin, menuStyle;
        float fontHeight;
        bool bold;
    };
    // A size of 0 asks for the style's own font height, 10.5 for style 1 and 9.5 for style 2. In
    // these rows the height factor follows the margin and not the style: 1.5 without a margin, 1.4
    // with one.
    const Case cases[] = {{1, 0, 0, 1.5, 0, 1, 10.5f, true},
                          {1, 8, 12, 1.4, 8, 1, 12.0f, true},
                          {2, 6, 0, 1.4, 6, 2, 9.5f, false},
                          {2, 0, 11, 1.5, 0, 2, 11.0f, false}};
    for (const Case &c : cases) {
        Menu menu;
        jpopupmenu_setstandardstyle(menu.m, c.style, c.margin, c.size);
        EXPECT_EQ(menu.look().menuItemHeightFactor, c.factor) << c.style << " " << c.margin;
        EXPECT_EQ(menu.look().menuLeftMargin, c.leftMargin);
        EXPECT_EQ(menu.look().menuStyle, c.menuStyle);
        EXPECT_FLOAT_EQ(menu.look().menuFont.getHeight(), c.fontHeight);
        EXPECT_EQ(menu.look().menuFont.isBold(), c.bold);
    }

    Menu menu;
    const juce::Font before = menu.look().menuFont;
    ConsoleCapture console;
    // An unknown style is reported on the console and leaves the look alone, even though a font
    // size of 20 is passed with it; style 1 and factor 1.5 are what a new menu starts with.
    jpopupmenu_setstandardstyle(menu.m, 3, 6, 20);
    EXPECT_EQ(console.texts(2), std::vector<std::string>{"no menu style 3 defined"});
    EXPECT_EQ(menu.look().menuStyle, 1);
    EXPECT_EQ(menu.look().menuItemHeightFactor, 1.5);
    EXPECT_EQ(menu.look().menuFont, before);

    EXPECT_EQ(jpopupmenu_standardstyle_fontheight(nullptr, 0),
              jpopupmenu_standardstyle_fontheight(nullptr, 10.5));
    EXPECT_LT(jpopupmenu_standardstyle_fontheight(nullptr, 9),
              jpopupmenu_standardstyle_fontheight(nullptr, 20));

    t_jfont *font = jfont_create("Courier", 1, 0, 17);
    jpopupmenu_setfont(menu.m, font);
    EXPECT_EQ(menu.look().getPopupMenuFont(), jfont_juce_font(font));
    jfont_destroy(font);
}

TEST(PopupMenuLook, ColoursChangeOnlyWhereGiven)
{
    Menu menu;
    JPopupMenuLookAndFeel &lf = menu.look();
    // The look's own menu background, not the toolkit's.
    EXPECT_EQ(lf.findColour(PopupMenuLook::menuBackgroundColourId),
              juce::Colour(198, 198, 198).withAlpha(0.95f));
    EXPECT_EQ(lf.findColour(juce::PopupMenu::backgroundColourId), juce::Colours::transparentBlack);

    // The last one, none, has a grey in it but an alpha of 0, which is what marks a colour as not
    // given.
    const jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1}, black{0, 0, 0, 1},
        none{0.3, 0.3, 0.3, 0};
    jpopupmenu_setcolors(menu.m, red, blue, white, black);
    // The order is text, background, highlighted text, highlighted background, so this call
    // replaces the third and leaves the other three from the call before. An alpha of 0.5 is 127.5
    // of 255 and rounds up to 0x80.
    jpopupmenu_setcolors(menu.m, none, none, {0, 1, 0, 0.5}, none);
    EXPECT_EQ(lf.findColour(juce::PopupMenu::textColourId), juce::Colours::red);
    EXPECT_EQ(lf.findColour(PopupMenuLook::menuBackgroundColourId), juce::Colour(0xff0000ff));
    EXPECT_EQ(lf.findColour(juce::PopupMenu::highlightedTextColourId), juce::Colour(0x8000ff00));
    EXPECT_EQ(lf.findColour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colours::black);

    // The header colour is set whatever its alpha.
    jpopupmenu_setheadercolor(menu.m, &none);
    EXPECT_EQ(lf.findColour(juce::PopupMenu::headerTextColourId), juce::Colour(0x004d4d4d));

    // Without theme colours style 1 leaves the colours as they are.
    jpopupmenu_setstandardstyle(menu.m, 1, 0, 0);
    EXPECT_EQ(lf.findColour(juce::PopupMenu::textColourId), juce::Colours::red);
}

TEST(PopupMenuLook, ItemSizes)
{
    Menu menu;
    JPopupMenuLookAndFeel &lf = menu.look();
    int w = 0, h = 0;
    // A separator is 50 by 10 when no standard height is given (-1); otherwise it takes half of
    // that height, 22 / 2 = 11.
    lf.getIdealPopupMenuItemSize("", true, -1, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 10);
    lf.getIdealPopupMenuItemSize("", true, 22, w, h);
    EXPECT_EQ(h, 11);

    // A 14-high font: items 21 high, and the margin on both sides as much as that.
    lf.getIdealPopupMenuItemSize("Open", false, -1, w, h);
    EXPECT_EQ(h, 21);
    const int text = juce::roundToInt(std::ceil(lf.menuFont.getStringWidthFloat("Open")));
    // Both margins together: 2 · 21 = 42 here, and 2 · 6 = 12 once a left margin of 6 is set.
    EXPECT_EQ(w, text + 42);
    lf.menuLeftMargin = 6;
    lf.getIdealPopupMenuItemSize("Open", false, -1, w, h);
    EXPECT_EQ(w, text + 12);
    // A standard height wins, with the font shrunk to two thirds of it.
    lf.getIdealPopupMenuItemSize("Open", false, 15, w, h);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(w, juce::roundToInt(std::ceil(lf.menuFont.withHeight(10.0f).getStringWidthFloat("Open"))) + 12);

    // The fixed width is checked as a lower bound, because a long text may need more than 200.
    jpopupmenu_setfixedwidth(menu.m, 200);
    for (const char *t : {"a", "Open", "A much longer item text than two hundred units would hold, surely"}) {
        lf.getIdealPopupMenuItemSize(t, false, -1, w, h);
        EXPECT_GE(w, 200) << t;
    }
    // The window flags: a shadow only for style 1.
    EXPECT_EQ(lf.getMenuWindowFlags(),
              juce::ComponentPeer::windowIsSemiTransparent | juce::ComponentPeer::windowHasDropShadow);
    lf.menuStyle = 2;
    EXPECT_EQ(lf.getMenuWindowFlags(), juce::ComponentPeer::windowIsSemiTransparent);
    EXPECT_EQ(lf.getPopupMenuBorderSize(), 1);
}

// Paints the look's background and rows into an image the way the menu window does.
struct Row {
    juce::String text = {}, shortcut = {};
    bool separator = false, active = true, highlighted = false, ticked = false, submenu = false;
    const juce::Drawable *icon = nullptr;
};

// Works in two passes, since the image needs its height before anything is drawn: the first
// measures the rows with the look, the second paints the background and then the rows from the top
// down. One pixel is kept free around the rows, which is where the starting total of 2, the first
// top of 1 and the width less 2 come from. tops, if given, receives the rows' upper edges in image
// coordinates.
juce::Image paint_menu(JPopupMenuLookAndFeel &lf, const std::vector<Row> &rows, int width,
                       std::vector<int> *tops)
{
    std::vector<int> heights;
    int total = 2;
    for (const Row &r : rows) {
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize(r.text, r.separator, -1, w, h);
        heights.push_back(h);
        total += h;
    }
    // Cleared to transparent, so places the look leaves unpainted, such as a rounded corner, can
    // be told by their alpha.
    juce::Image image(juce::Image::ARGB, width, total, true);
    juce::Graphics g(image);
    lf.drawPopupMenuBackground(g, width, total);
    int y = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        if (tops) tops->push_back(y);
        // Restores origin and clip after the row. Without it the origins would add up from row to
        // row, and the clip would shrink to nothing.
        juce::Graphics::ScopedSaveState save(g);
        g.setOrigin(1, y);
        g.reduceClipRegion(0, 0, width - 2, heights[i]);
        lf.drawPopupMenuItem(g, {0, 0, width - 2, heights[i]}, r.separator, r.active, r.highlighted, r.ticked,
                             r.submenu, r.text, r.shortcut, r.icon, nullptr);
        y += heights[i];
    }
    return image;
}

// Searches an area because the exact pixels of glyphs and icons depend on the font and the
// rendering. The right and bottom edges are not included.
bool any_pixel(const juce::Image &image, juce::Rectangle<int> area, std::function<bool(juce::Colour)> test)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test(image.getPixelAt(x, y))) return true;
    return false;
}

TEST(PopupMenuLook, PaintsBackgroundsAndItems)
{
    Menu menu;
    JPopupMenuLookAndFeel &lf = menu.look();
    jpopupmenu_setcolors(menu.m, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1});
    t_jsvg *svg = jsvg_create_from_xmlstring(kSquareSvg);
    const std::vector<Row> rows = {{.text = "Plain"},
                                   {.text = "Chosen", .highlighted = true},
                                   {.separator = true},
                                   {.text = "Ticked", .ticked = true},
                                   {.text = "Sub", .submenu = true},
                                   {.text = "Icon", .icon = jsvg_get_drawable(svg)}};
    std::vector<int> tops;
    const juce::Image image = paint_menu(lf, rows, 160, &tops);
    // Row height of the default font, 14 · 1.5. With the separator at 10, the tops are 1, 22, 43,
    // 53, 74 and 95.
    const int H = 21;
    // Builds a test for one colour. The inner lambda holds its colour by value, as it is used
    // after this call has returned. The slack of 2 per channel takes in rounding, and the alpha
    // limit keeps transparent pixels from counting as black.
    auto is = [](juce::Colour want) {
        return [want](juce::Colour c) {
            return std::abs(c.getRed() - want.getRed()) <= 2 &&
                   std::abs(c.getGreen() - want.getGreen()) <= 2 &&
                   std::abs(c.getBlue() - want.getBlue()) <= 2 && c.getAlpha() > 250;
        };
    };
    // Style 1: rounded, so the very corner is not filled; the middle is the background.
    EXPECT_LT(image.getPixelAt(0, 0).getAlpha(), 128);
    EXPECT_EQ(image.getPixelAt(150, tops[0] + H / 2), juce::Colours::white);
    // The highlighted row is filled one pixel in from its edges.
    EXPECT_EQ(image.getPixelAt(150, tops[1] + H / 2), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(1, tops[1]), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(2, tops[1] + 1), juce::Colours::blue);
    // White text on the highlight, black elsewhere.
    EXPECT_TRUE(any_pixel(image, {H, tops[1], 60, H}, is(juce::Colours::white)));
    EXPECT_TRUE(any_pixel(image, {H, tops[0], 60, H}, is(juce::Colours::black)));
    // The separator's dark line at its middle, faint.
    const float line = image.getPixelAt(80, tops[2] + 5).getBrightness();
    EXPECT_LT(line, 0.97f);
    EXPECT_GT(line, 0.8f);
    EXPECT_EQ(image.getPixelAt(80, tops[2] + 2), juce::Colours::white);
    // A tick left of the text; none on a plain row.
    EXPECT_TRUE(any_pixel(image, {3, tops[3], H - 4, H}, is(juce::Colours::black)));
    EXPECT_FALSE(any_pixel(image, {3, tops[0], H - 4, H}, is(juce::Colours::black)));
    // The submenu arrow near the right edge.
    const int arrow = 1 + juce::roundToInt(158 - 0.6 * H) + 2;
    // With 0.6 · 21 = 12.6 the sum above is 1 + 145 + 2 = 148, so a strip 4 wide and 9 high from x
    // = 148 is searched.
    EXPECT_TRUE(any_pixel(image, {arrow, tops[4] + 6, 4, 9}, is(juce::Colours::black)));
    // The red icon is painted in the text colour.
    EXPECT_TRUE(any_pixel(image, {3, tops[5] + 3, H - 6, H - 6}, is(juce::Colours::black)));
    EXPECT_FALSE(any_pixel(image, {0, tops[5], 160, H}, is(juce::Colours::red)));

    // Style 2: square, with a border in the text colour.
    lf.menuStyle = 2;
    const juce::Image square = paint_menu(lf, {{.text = "Plain"}}, 100, nullptr);
    EXPECT_EQ(square.getPixelAt(0, 0), juce::Colours::black);
    EXPECT_EQ(square.getPixelAt(99, 10), juce::Colours::black);
    EXPECT_EQ(square.getPixelAt(90, 10), juce::Colours::white);
    jsvg_destroy(svg);
}

TEST(PopupMenuLook, DisabledItemsAreFaint)
{
    Menu menu;
    jpopupmenu_setcolors(menu.m, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1});
    const juce::Image image = paint_menu(menu.look(), {{.text = "Disabled", .active = false}}, 160, nullptr);
    float darkest = 1.0f;
    // Glyph edges are blended, so the darkest pixel is the one nearest to the full text colour: 1
    // - 0.3 = 0.7. Columns 21 to 99 stay clear of the rounded corners, whose unpainted pixels have
    // a brightness of 0 and would win.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 21; x < 100; ++x) darkest = std::min(darkest, image.getPixelAt(x, y).getBrightness());
    // Black at 0.3 over white.
    EXPECT_NEAR(darkest, 0.7f, 0.05f);
}

TEST(PopupMenuLook, PictureOfAStyledMenu)
{
    Menu menu;
    // A margin sets the factor to 1.4, so the rows are 13 · 1.4 = 18.2, that is 18 high. The
    // second row then starts at 1 + 18 = 19 and its middle is at 28, the line read back at the
    // end.
    jpopupmenu_setstandardstyle(menu.m, 1, 8, 13);
    jpopupmenu_setcolors(menu.m, {0.1, 0.1, 0.12, 1}, {0.93, 0.93, 0.95, 1}, {1, 1, 1, 1},
                         {0.2, 0.45, 0.85, 1});
    t_jsvg *svg = jsvg_create_from_xmlstring(kSquareSvg);
    const std::vector<Row> rows = {
        {.text = "New Patcher", .shortcut = "ctrl + N"},
        {.text = juce::String::fromUTF8("Open\xe2\x80\xa6"), .shortcut = "ctrl + O", .highlighted = true},
        {.separator = true},
        {.text = "Show Grid", .ticked = true},
        {.text = "Recent Files", .submenu = true},
        {.text = "Colour", .icon = jsvg_get_drawable(svg)},
        {.text = "Unavailable", .active = false}};
    const juce::Image image = paint_menu(menu.look(), rows, 220, nullptr);
    jsvg_destroy(svg);

    // The picture is loaded again from the file, so the writing is tested along with the painting.
    // The expected colour is the highlight in bytes: 0.2, 0.45 and 0.85 of 255 are 51, 115 and
    // 217.
    ASSERT_TRUE(ruvtest::write_picture(image, "popup_menu.png"));
    const fs::path file = ruvtest::pictures_folder() / "popup_menu.png";
    const juce::Image back = juce::ImageFileFormat::loadFrom(juce::File(file.string()));
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getWidth(), 220);
    // The highlighted row, right of its shortcut.
    EXPECT_EQ(back.getPixelAt(214, 1 + 18 + 9), juce::Colour(51, 115, 217));
}

TEST(PopupMenuDarkStyle, KeepsItsLookAndItsOwnColoursWithoutATheme)
{
    // The theme has none of the menu colours here: every role keeps the look's own
    // colour rather than the one looked up before it.
    const JPopupMenuLookAndFeel plain;
    DarkStylePopupMenu dark(0, juce::Colours::orange);
    const int ids[] = {PopupMenuLook::menuBackgroundColourId, juce::PopupMenu::textColourId,
                       juce::PopupMenu::highlightedBackgroundColourId,
                       juce::PopupMenu::highlightedTextColourId};
    for (int id : ids) EXPECT_EQ(dark.look().findColour(id), plain.findColour(id)) << std::hex << id;
    EXPECT_EQ(dark.look().findColour(juce::PopupMenu::headerTextColourId), juce::Colours::orange);
    EXPECT_FLOAT_EQ(dark.look().menuFont.getHeight(), 10.5f);
    EXPECT_TRUE(dark.look().menuFont.isBold());

    juce::PopupMenu other;
    other.addItem(3, "three");
    other.addItem(4, "four");
    dark = other;
    EXPECT_EQ(dark.getNumItems(), 2);

    DarkStylePopupMenu sized(16);
    EXPECT_FLOAT_EQ(sized.look().menuFont.getHeight(), 16.0f);
    EXPECT_EQ(sized.look().findColour(juce::PopupMenu::headerTextColourId),
              plain.findColour(juce::PopupMenu::headerTextColourId));
}

TEST(PopupMenuShow, AnswersZeroAtOnceWithoutADisplay)
{
    if (std::getenv("DISPLAY")) GTEST_SKIP() << "has a display";
    Menu menu;
    jpopupmenu_additem(menu.m, 1, "One", nullptr, 0, 0, nullptr);
    const rect r{10, 10, 50, 20};
    // The calls must come back with 0 instead of waiting for a click that cannot come. A null box
    // and a null menu get the same answer.
    EXPECT_EQ(jpopupmenu_popup(menu.m, 1, 10, 10), 0);
    EXPECT_EQ(jpopupmenu_popup_belowrect(menu.m, 0, &r), 0);
    EXPECT_EQ(jpopupmenu_popup_aboverect(menu.m, 0, &r), 0);
    EXPECT_EQ(jpopupmenu_popup_leftofpt(menu.m, 0, 1, 300, 300), 0);
    EXPECT_EQ(jpopupmenu_popup_centered(menu.m, 0, 300, 300), 0);
    EXPECT_EQ(jpopupmenu_popup_nearbox(menu.m, nullptr, nullptr, 0), 0);
    EXPECT_EQ(jpopupmenu_popup(nullptr, 0, 0, 0), 0);
    // Starts at -1 to tell a callback with 0 from one that did not run. The value is read straight
    // after the call, with no loop in between, so the answer has to be given before
    // jpopupmenu_show_async returns.
    int answered = -1;
    jpopupmenu_show_async(*jpopupmenu_getjucemenu(menu.m), {}, [&](int id) { answered = id; });
    EXPECT_EQ(answered, 0);
    // The compact flag is kept for later showings.
    EXPECT_EQ(menu.look().menuItemHeightFactor, 1.3);
    EXPECT_EQ(menu.look().menuLeftMargin, 5);
}

}  // namespace
