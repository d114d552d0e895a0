// The table of the shell's pointer hiding and its two calls.
#include "graphics/jgraphics/cursor_hiding.h"

namespace {

CursorHidingHooks g_hooks{};

}  // namespace

CursorHidingHooks &cursor_hiding_hooks()
{
    return g_hooks;
}

void desktop_cursor_hide()
{
    if (g_hooks.hide) g_hooks.hide();
}

void desktop_cursor_show()
{
    if (g_hooks.show) g_hooks.show();
}
