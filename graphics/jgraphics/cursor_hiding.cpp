// The table of the shell's pointer hiding and its two calls.
#include "graphics/jgraphics/cursor_hiding.h"

namespace {

CursorHidingHooks g_hooks{};
bool g_hidden = false;

}  // namespace

CursorHidingHooks &cursor_hiding_hooks()
{
    return g_hooks;
}

void desktop_cursor_hide()
{
    if (!g_hooks.hide) return;
    g_hidden = true;
    g_hooks.hide();
}

void desktop_cursor_show()
{
    g_hidden = false;
    if (g_hooks.show) g_hooks.show();
}

bool desktop_cursor_hidden()
{
    return g_hidden;
}
