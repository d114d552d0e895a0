// The desktop's facts that need no shell, and the table the shell fills in. The table
// is constant-initialised, so the shell may fill it in from its own load-time
// initialisers.
#include "graphics/jgraphics/desktop.h"

#include <cstdlib>

namespace {

// The empty braces make every entry null, the state each call below tests for before using its
// entry.
constinit DesktopHooks g_hooks{};

}  // namespace

bool ruv_platform_hasdisplay()
{
    const char *display = std::getenv("DISPLAY");
    // A variable that is set but empty counts as no display. Only the environment is read; no
    // connection is tried, so a true answer doesn't prove that the display can be opened.
    return display && *display;
}

long cocoa_utils_getscrollbarpreference(void)
{
    return 1;
}

DesktopHooks &desktop_hooks()
{
    // Handed out by reference, so the shell writes straight into the table and may fill in some
    // entries and leave others null. Each call below looks at its entry anew, so a later change
    // takes effect at once.
    return g_hooks;
}

void desktop_menubar_update()
{
    if (g_hooks.menubar_update) g_hooks.menubar_update();
}

void *desktop_menubar_commandmanager()
{
    // Null can mean that the entry is unfilled or that the shell has no manager, so callers must
    // test the result either way.
    return g_hooks.menubar_commandmanager ? g_hooks.menubar_commandmanager() : nullptr;
}

void desktop_menubar_makemodel()
{
    if (g_hooks.menubar_makemodel) g_hooks.menubar_makemodel();
}

void desktop_menubar_forget(struct _jm *menu)
{
    if (g_hooks.menubar_forget) g_hooks.menubar_forget(menu);
}

void desktop_menubar_replace(struct _jm *earlier, struct _jm *menu)
{
    if (g_hooks.menubar_replace) g_hooks.menubar_replace(earlier, menu);
}

void desktop_menubar_setshortcut(int64_t commandid, long kind, long key, long modifiers, long fkey)
{
    if (g_hooks.menubar_setshortcut)
        g_hooks.menubar_setshortcut(nullptr, commandid, kind, key, modifiers, fkey);
}

void desktop_menubar_insert(struct _jm *menu, long position)
{
    if (g_hooks.menubar_insert) g_hooks.menubar_insert(menu, position);
}

void desktop_menubar_setbar(void *model)
{
    if (g_hooks.menubar_setbar) g_hooks.menubar_setbar(model);
}

void *desktop_menubar_getbar()
{
    return g_hooks.menubar_getbar ? g_hooks.menubar_getbar() : nullptr;
}

void desktop_menubar_destroybar(void *model)
{
    if (g_hooks.menubar_destroybar) g_hooks.menubar_destroybar(model);
}

void desktop_menubar_popup(struct _jm *menu, void *view, long x, long y, long item, long *position,
                           long *command)
{
    // Both outputs are cleared before the entry is tested, so without a shell the caller reads
    // "nothing chosen" and not leftover values. Either pointer may be null here, and is passed on
    // as it is.
    if (position) *position = 0;
    if (command) *command = 0;
    if (g_hooks.menubar_popup) g_hooks.menubar_popup(menu, view, x, y, item, position, command);
}

object *desktop_topnonfloatingwindow()
{
    return g_hooks.top_nonfloating_window ? g_hooks.top_nonfloating_window() : nullptr;
}

void desktop_fontpanel_show(long show)
{
    if (g_hooks.fontpanel_show) g_hooks.fontpanel_show(show);
}

bool desktop_fontpanel_isvisible()
{
    // The entry answers with a long; any value but 0 counts as visible, and an unfilled entry as
    // hidden.
    return g_hooks.fontpanel_isvisible && g_hooks.fontpanel_isvisible() != 0;
}

void desktop_fontpanel_setselection(const char *fontname, const double *rgba, long fixedwidthonly,
                                    long multiple, double size)
{
    // The pointers go through unexamined, null included.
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
