// The desktop's facts that need no shell, and the table the shell fills in. The table
// is constant-initialised, so the shell may fill it in from its own load-time
// initialisers.
#include "graphics/jgraphics/desktop.h"

#include <cstdlib>

namespace {

constinit DesktopHooks g_hooks{};

}  // namespace

bool ruv_platform_hasdisplay()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

long cocoa_utils_getscrollbarpreference(void)
{
    return 1;
}

DesktopHooks &desktop_hooks()
{
    return g_hooks;
}

void desktop_menubar_update()
{
    if (g_hooks.menubar_update) g_hooks.menubar_update();
}

void *desktop_menubar_commandmanager()
{
    return g_hooks.menubar_commandmanager ? g_hooks.menubar_commandmanager() : nullptr;
}

void desktop_fontpanel_show(long show)
{
    if (g_hooks.fontpanel_show) g_hooks.fontpanel_show(show);
}

bool desktop_fontpanel_isvisible()
{
    return g_hooks.fontpanel_isvisible && g_hooks.fontpanel_isvisible() != 0;
}

void desktop_fontpanel_setselection(const char *fontname, const double *rgba, long fixedwidthonly,
                                    long multiple, double size)
{
    if (g_hooks.fontpanel_setselection)
        g_hooks.fontpanel_setselection(fontname, rgba, fixedwidthonly, multiple, size);
}

void desktop_colorpanel_init(object *receiver)
{
    if (g_hooks.colorpanel_init) g_hooks.colorpanel_init(receiver);
}

void desktop_colorpanel_show(const double *rgba, long showsalpha)
{
    if (g_hooks.colorpanel_show) g_hooks.colorpanel_show(rgba, showsalpha);
}

void desktop_colorpanel_setcolor(const double *rgba)
{
    if (g_hooks.colorpanel_setcolor) g_hooks.colorpanel_setcolor(rgba);
}
