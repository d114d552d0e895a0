// The pop-up menu that the MIDI manager, below the drawing layer, shows to choose a
// port: its items at the mouse, through the manager's hook.
#include "media/midi/sysmidi_hooks.h"
#include "ruv/jmouse.h"
#include "ruv/jpopupmenu.h"

namespace {

long menu_at_mouse(const SysmidiMenuItem *items, long count, long defitem, double dx, double dy)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return 0;
    for (long i = 0; i < count; ++i)
        if (items[i].id == 0)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, items[i].id, items[i].text, nullptr, items[i].checked, 0, nullptr);
    long x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    const long item = jpopupmenu_popup(menu, defitem, double(x) + dx, double(y) + dy);
    jpopupmenu_destroy(menu);
    return item;
}

[[maybe_unused]] const bool g_menu_installed = (sysmidi_hooks().menu_at_mouse = menu_at_mouse, true);

}  // namespace
