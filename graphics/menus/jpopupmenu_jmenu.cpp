// Popup menus made from the application's menu descriptions: each item's text, check
// mark and header flag as its platform menu shows them, its position as its id.
#include "graphics/menus/jm_menu.h"
#include "ruv/jmenu.h"
#include "ruv/jpopupmenu.h"
#include "ruv/linklist.h"
#include "ruv/object.h"

namespace {

// The text colour of the items being added; alpha 0 leaves the menu's own.
jrgba s_textcolor = {0, 0, 0, 0};

t_jm *platform_item(t_jmenuitem *item)
{
    if (!item->parent || !item->parent->sysmenu || item->index < 1) return nullptr;
    return static_cast<t_jm *>(linklist_getindex(item->parent->sysmenu->items, item->index - 1));
}

}  // namespace

void jpopupmenu_addjmenuitem(t_jmenuitem *item, t_jpopupmenu *menu)
{
    if (!item || !menu) return;
    if (item->kind == JMENUITEM_SEPARATOR) {
        jpopupmenu_addseparator(menu);
        return;
    }
    t_jm *shown = platform_item(item);
    const char *text = shown && shown->text ? shown->text->name : "";
    if (shown && shown->header) {
        jpopupmenu_addheader(menu, text);
        return;
    }
    jpopupmenu_additem(menu, item->index, text, s_textcolor.alpha != 0 ? &s_textcolor : nullptr,
                       shown && shown->ticked ? 1 : 0, item->enabled ? 0 : 1, nullptr);
}

t_jpopupmenu *jpopupmenu_makefromjmenu(t_jmenu *description, const jrgba *textcolor, const jrgba *headercolor)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return nullptr;
    s_textcolor = textcolor ? *textcolor : jrgba{0, 0, 0, 0};
    if (headercolor) jpopupmenu_setheadercolor(menu, headercolor);
    if (!description || !description->items) return menu;
    const long n = linklist_getsize(description->items);
    for (long i = 0; i < n; ++i)
        jpopupmenu_addjmenuitem(static_cast<t_jmenuitem *>(linklist_getindex(description->items, i)), menu);
    return menu;
}
