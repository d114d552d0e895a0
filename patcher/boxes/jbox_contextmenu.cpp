// A box's context menu in a locked view: the items its object offers through
// "locked_contextmenu", shown near the box, the choice handed back to the object.
//
// The object's method is called twice with (long *, char **): first with the number
// 0, when it sets the number to its item count and points the slots at its item
// texts (kept alive until the second call); then, after a choice, with the chosen
// item's number (counted from 1 in the object's own list) and the same slots. An item
// "---" is a separator; its number is not offered.
#include <cstring>
#include <vector>

#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpopupmenu.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

constexpr long kMaxItems = 256;

jrgba theme_or(const char *name, jrgba fallback)
{
    jrgba c = fallback;
    if (!jpopupmenu_themecolor(name, &c)) c = fallback;
    return c;
}

}  // namespace

long jbox_boxcontextmenu(jbox *b, object *view)
{
    if (!b) return 0;
    object *o = jbox_getobject(b);
    static symbol *locked_contextmenu = gensym("locked_contextmenu");
    if (!o || !zgetfn(o, locked_contextmenu)) return 0;
    long count = 0;
    std::vector<char *> items(kMaxItems, nullptr);
    object_method(o, locked_contextmenu, &count, items.data());
    count = count > kMaxItems ? kMaxItems : count < 0 ? 0 : count;
    if (count == 0) return 0;

    t_jpopupmenu *menu = jpopupmenu_create();
    t_jfont *font = jfont_create(preferences_getsystemfontname()->name, 0, 0, 10.5);
    jpopupmenu_setfont(menu, font);
    jfont_destroy(font);
    const jrgba text = theme_or("control_fg", {0, 0.019608, 0.078431, 1});
    const jrgba background = theme_or("control_text_bg", {0.909804, 0.909804, 0.909804, 1});
    const jrgba selection = theme_or("selection", {0.976471, 0.823529, 0.054902, 1});
    jpopupmenu_setcolors(menu, text, background, text, selection);
    for (long i = 0; i < count; ++i) {
        const char *item = items[i];
        if (!item) continue;
        if (std::strcmp(item, "---") == 0)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, i + 1, item, nullptr, 0, 0, nullptr);
    }
    long chosen = jpopupmenu_popup_nearbox(menu, reinterpret_cast<object *>(b), view, 0);
    jpopupmenu_destroy(menu);
    if (chosen > 0) object_method(o, locked_contextmenu, &chosen, items.data());
    return count;
}
