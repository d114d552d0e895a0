// The menu cell of the table view.
#include "editor/tableview/menucell.h"

#include <optional>

#include "editor/components/fontpanel.h"
#include "editor/tableview/dataviewcomponent.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "kernel/system/translation_string.h"
#include "ruv/atom.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/jpopupmenu.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The most atoms of a cell's value that are read here. Only the first of them is shown or
// compared.
constexpr long kMaxValues = 16;

std::optional<juce::Colour> menu_header_colour()
{
    juce::Colour c;
    if (jcolor_getjucecolor(gensym("inspector_menuheader"), c)) return c;
    // Without a defined colour the menu is built with no header colour.
    return std::nullopt;
}

// The keys of a font list, sorted by name.
std::vector<symbol *> sorted_names(dictionary *d)
{
    std::vector<symbol *> out;
    // A missing dictionary gives an empty list, so the menu then leaves out that section.
    if (!d) return out;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) == 0 && keys) {
        // The symbol pointers are copied because the key array goes back to the dictionary on the
        // next line.
        out.assign(keys, keys + count);
        dictionary_freekeys(d, count, keys);
    }
    if (!out.empty()) symbolarray_sort(static_cast<long>(out.size()), out.data());
    return out;
}

}  // namespace

MenuCustomComponent::MenuCustomComponent(DataViewComponent *o, long options, symbol *label)
    : DataTableComponent(o, options, label)
{
}

// Only index cells keep a state of their own, shownIndex, which must be fresh before a repaint.
// The others read their value from the view while painting, and plain ones are drawn by the view
// itself.
void MenuCustomComponent::setState()
{
    const long options = getOptions();
    DataViewComponent *o = getOwner();
    if (o && (options & kMenuIndex) && !(options & kMenuPlain))
        shownIndex = o->getSectionCellIntegerValue(getSection(), getRow(), getColumn());
}

// Gives the current font or style name for the menu, or null when there is no owner, the read
// fails or the value is empty. Other atoms are turned into symbols, so the number 12 becomes the
// symbol "12".
symbol *MenuCustomComponent::firstValueAsSymbol()
{
    DataViewComponent *o = getOwner();
    atom values[kMaxValues];
    long count = kMaxValues;
    if (!o || o->getSectionCellValues(getSection(), getRow(), getColumn(), &count, values) != 0 || count < 1)
        return nullptr;
    if (atom_gettype(values) == atomtype_sym) return atom_getsym(values);
    return gensym(atom_string(values));
}

// An index cell shows the menu entry at shownIndex, as last read by setState(); other cells show
// the first atom of their value. Failures give an empty text, which paint() treats as a cell with
// arrows only.
juce::String MenuCustomComponent::currentText()
{
    DataViewComponent *o = getOwner();
    if (!o) return {};
    void *section = getSection();
    const int row = getRow(), column = getColumn();
    const long options = getOptions();
    if (options & kMenuIndex) {
        std::vector<atom> items(kMaxItems);
        long count = kMaxItems;
        char *enabled = nullptr;
        int ticked = -1;
        o->getSectionCellMenu(section, row, column, &count, items.data(), &enabled, &ticked);
        // Only the item names matter here, so the enabled flags are released unread.
        if (enabled) sysmem_freeptr(enabled);
        count = juce::jlimit(0L, kMaxItems, count);
        // An index outside the menu shows nothing: 4 in a menu of 4 entries is already past the
        // end.
        if (shownIndex >= 0 && shownIndex < count)
            return juce::String::fromUTF8(atom_string(&items[shownIndex]));
        return {};
    }
    atom values[kMaxValues];
    long count = kMaxValues;
    if (o->getSectionCellValues(section, row, column, &count, values) != 0 || count < 1) return {};
    char buffer[2048];
    buffer[0] = 0;
    char *text = buffer;
    long size = sizeof buffer;
    // The count of 1 limits the text to the first atom, however many the value holds.
    if (atom_gettext(1, values, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != 0) return {};
    buffer[sizeof buffer - 1] = 0;
    return juce::String::fromUTF8(buffer);
}

void MenuCustomComponent::paint(juce::Graphics &g)
{
    DataViewComponent *o = getOwner();
    if (!o || !o->getView()) return;
    void *section = getSection();
    const int row = getRow(), column = getColumn();
    // A plain cell leaves its text to the view's own cell painting and draws no arrows, though a
    // click still opens its menu.
    if (getOptions() & kMenuPlain) {
        o->paintSectionCell(g, section, row, column, getWidth(), getHeight(),
                            o->getTable() && o->getTable()->isRowSelectedInSection(section, row));
    } else {
        const juce::String text = currentText();
        if (text.isNotEmpty()) {
            const float indent = static_cast<float>(o->getSectionCellIndent(section, row, column));
            // Text begins 8 pixels right of the arrows: with an indent of 10 the arrows stand at
            // 16 and the text at 24.
            const float x = indent + 14.0f;
            o->drawTextInCell(
                g, o->getSectionCellTextColour(section, row, column).withAlpha(isEnabled() ? 1.0f : 0.5f),
                text, x, static_cast<float>(getWidth()) - x, static_cast<float>(getHeight()),
                o->getSectionCellTextStyle(section, row, column), false);
            drawArrows(g, indent + 6.0f);
        } else {
            // With no text to show, the arrows are drawn without the cell's indent.
            drawArrows(g, 6.0f);
        }
    }
    DataTableComponent::paint(g);
}

void MenuCustomComponent::mouseDown(const juce::MouseEvent &)
{
    DataViewComponent *o = getOwner();
    // A press while the owner's menu is up must not open another on top of it.
    if (o && o->menuShowing) return;
    popupMenu();
}

bool MenuCustomComponent::returnKeyPressed()
{
    popupMenu();
    return true;
}

// Fills the font menu and returns the zero-based row of the ticked font, or -1. It also refreshes
// recentFonts and favoriteFonts, which popupMenu() later uses to turn the chosen id back into a
// name, so both must keep the order of the items.
int MenuCustomComponent::populateFontMenu(juce::PopupMenu &menu, symbol *current, int &headerCount)
{
    const long options = getOptions();
    const bool clear = (options & kMenuFontClear) != 0;
    menu.addItem(kShowFontsId, String_tr("Show Fonts"), (options & kMenuFontNoPanel) == 0, false);
    if (clear) menu.addItem(kClearId, String_tr("Clear"), true, false);
    // An empty name stands for "no font": it is not one to remember.
    const bool named = current && current->name && *current->name;
    // Added before the recent list is fetched, so that the current font can appear there and get
    // the tick.
    if (named) fontpanel_addrecent(current);
    recentFonts = sorted_names(fontpanel_getrecent((options & kMenuFontFixedWidth) ? 1 : 0));
    int ticked = -1;
    if (!recentFonts.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(String_tr("Recently Used") + ":");
        // Ids of recent fonts begin at 2, or at 3 when there is a Clear item. popupMenu()
        // subtracts the same number, so the two must change together.
        int id = clear ? 3 : 2;
        for (size_t i = 0; i < recentFonts.size(); ++i, ++id) {
            const bool isCurrent = recentFonts[i] == current;
            menu.addItem(id, juce::String::fromUTF8(recentFonts[i]->name), true, isCurrent);
            // This is a row, not an id, and the separator and header above count as rows. With
            // Clear present the third recent font has id 5 but row 3 + 2 + 1 = 6.
            if (isCurrent) ticked = 3 + static_cast<int>(i) + (clear ? 1 : 0);
        }
    }
    dictionary *favorites = fontpanel_getfavorites();
    favoriteFonts = sorted_names(favorites);
    if (!favoriteFonts.empty()) {
        menu.addSeparator();
        menu.addSectionHeader(String_tr("Favorites") + ":");
        // Favorites have their own range of ids, which is how popupMenu() tells them from recent
        // fonts. They carry no tick, even when one is the current font.
        int id = kFirstFavoriteId;
        for (symbol *name : favoriteFonts)
            menu.addItem(id++, juce::String::fromUTF8(name->name), true, false);
    }
    // Offered only for a real font name that is not yet a favorite; a missing dictionary counts as
    // not containing it.
    if (named && !(favorites && dictionary_hasentry(favorites, current))) {
        if (!favoriteFonts.empty()) menu.addSeparator();
        menu.addItem(kAddFavoriteId,
                     String_tr("Add %s to Favorites").replace("%s", juce::String::fromUTF8(current->name)),
                     true, false);
    }
    // Only recent fonts can be ticked, and just one section header stands above them, so the count
    // is 1 with a tick and 0 without.
    headerCount = ticked >= 0 ? 1 : 0;
    return ticked;
}

// Builds the menu for the cell's kind, runs it, and sends the choice to the view between
// begin-change and end-change. A disabled cell shows nothing.
void MenuCustomComponent::popupMenu()
{
    DataViewComponent *o = getOwner();
    if (!isEnabled() || !o) return;
    void *section = getSection();
    const int row = getRow(), column = getColumn();
    const long options = getOptions();
    DarkStylePopupMenu menu(0, menu_header_colour());
    int ticked = -1, headers = 0;
    symbol *current = nullptr;
    std::vector<atom> items;
    long count = 0;
    object *context = o->getContext();
    if (options & kMenuFont) {
        current = firstValueAsSymbol();
        ticked = populateFontMenu(menu, current, headers);
    } else if (options & kMenuStyle) {
        current = firstValueAsSymbol();
        long row64 = -1, section64 = 0;
        if (t_jpopupmenu *styles = style_getmenu(context, current, 0, &row64, &section64)) {
            // The JUCE menu is copied out because the popup that owns it is destroyed on the next
            // line.
            if (juce::PopupMenu *m = jpopupmenu_getjucemenu(styles)) menu = *m;
            jpopupmenu_destroy(styles);
            ticked = static_cast<int>(row64);
            headers = static_cast<int>(section64);
        }
    } else {
        items.resize(kMaxItems);
        count = kMaxItems;
        // May stay null, in which case all items count as enabled.
        char *enabled = nullptr;
        o->getSectionCellMenu(section, row, column, &count, items.data(), &enabled, &ticked);
        count = juce::jlimit(0L, kMaxItems, count);
        // With fewer than two entries there is nothing to choose between, so no menu opens.
        if (count < 2) {
            if (enabled) sysmem_freeptr(enabled);
            return;
        }
        if (ticked >= count) ticked = -1;
        for (long i = 0; i < count; ++i) {
            const char *text = atom_string(&items[i]);
            // A lone dash becomes a separator but still uses up its number. In the list A, -, B
            // the ids are 1 and 3, so chosen - 1 finds the right atom without any correction.
            if (juce::String(text) == "-")
                menu.addSeparator();
            else
                menu.addItem(static_cast<int>(i + 1), juce::String::fromUTF8(text),
                             !enabled || enabled[i] != 0, i == ticked);
        }
        if (enabled) sysmem_freeptr(enabled);
    }

    juce::Rectangle<int> r = getScreenBounds();
    // With nothing ticked, the target is a single pixel at the cell's lower left corner, so the
    // menu opens below the cell.
    if (ticked < 0)
        r = juce::Rectangle<int>(r.getX(), r.getBottom(), 1, 1);
    else
        calculateScreenRect(r, ticked, 0, static_cast<float>(jpopupmenu_standardstyle_fontheight(nullptr, 0)),
                            static_cast<float>(headers));
    // Both the cell and the view may be deleted while the menu runs or during the change calls
    // after it, so they are tested again before use.
    juce::Component::SafePointer<MenuCustomComponent> self(this);
    juce::Component::SafePointer<DataViewComponent> owner(o);
    const int chosen = runMenu(menu, juce::PopupMenu::Options().withTargetScreenArea(r));
    // A cell that went while its menu was up takes no choice.
    if (chosen == 0 || !owner || !self) return;

    // Sent only once something was chosen, so a dismissed menu leaves no trace of a change in the
    // view.
    owner->notifyBeginChange(section, row, column);
    // Stays empty for choices that change no value, such as opening the font panel or adding a
    // favorite. End-change is sent for these all the same.
    std::optional<atom> value;
    if (options & kMenuIndex) {
        // Turns the one-based item id into the zero-based index the cell stores: the third entry
        // is sent as 2.
        if (owner) owner->setSectionCellIntegerValue(section, row, column, chosen - 1);
    } else if (options & kMenuFont) {
        const bool clear = (options & kMenuFontClear) != 0;
        atom a;
        if (chosen == kShowFontsId) {
            if (owner) jdataview_updatefontpanelforclient(owner->getView(), 1);
        } else if (chosen == kClearId && clear) {
            atom_setsym(&a, gensym(""));
            value = a;
        } else if (chosen == kAddFavoriteId) {
            if (current) fontpanel_addfavorite(current);
        } else if (chosen < kFirstFavoriteId) {
            // Undoes the numbering of populateFontMenu(): with Clear present, id 5 gives index 2.
            // The range test drops ids that match no recent font.
            const int index = chosen - (clear ? 3 : 2);
            if (index >= 0 && index < static_cast<int>(recentFonts.size())) {
                atom_setsym(&a, recentFonts[static_cast<size_t>(index)]);
                value = a;
            }
        } else {
            const int index = chosen - kFirstFavoriteId;
            if (index >= 0 && index < static_cast<int>(favoriteFonts.size())) {
                atom_setsym(&a, favoriteFonts[static_cast<size_t>(index)]);
                value = a;
            }
        }
    } else if (options & kMenuStyle) {
        symbol *name = nullptr;
        style_handlemenu(context, chosen, &name);
        // If no name comes back, the choice leaves the cell's value as it was.
        if (name) {
            atom a;
            atom_setsym(&a, name);
            value = a;
        }
    } else if (chosen >= 1 && chosen <= count) {
        value = items[static_cast<size_t>(chosen - 1)];
    }
    // The choice replaces the whole value with a single atom.
    if (value && owner) owner->setSectionCellValues(section, row, column, 1, &*value);
    if (owner) owner->notifyEndChange(section, row, column);
    if (self) {
        // Must come before the repaint, because an index cell draws from shownIndex and would
        // otherwise show the old entry.
        setState();
        repaint();
    }
}
