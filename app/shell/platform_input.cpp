// Keyboard and mouse state for the platform layer, read from the X server: the
// kernel's virtual key codes map to X key symbols, with Ctrl in the command role,
// Alt as option and Super as control, over the process's own X connection; without a
// display every key is up.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>

#include "app/shell/platform.h"
#include "graphics/jgraphics/x11_connection.h"

namespace {

using X11 = RuvX11;

X11 *x11()
{
    return ruv_x11();
}

// The kernel's virtual key codes (those of the keyboard layout the system was first
// described for) and the X key symbols in their places.
KeySym keysym_for(long code)
{
    static const KeySym table[] = {
        XK_a,
        XK_s,
        XK_d,
        XK_f,
        XK_h,
        XK_g,
        XK_z,
        XK_x,
        XK_c,
        XK_v,
        0,
        XK_b,
        XK_q,
        XK_w,
        XK_e,
        XK_r,  // 0-15
        XK_y,
        XK_t,
        XK_1,
        XK_2,
        XK_3,
        XK_4,
        XK_6,
        XK_5,
        XK_equal,
        XK_9,
        XK_7,
        XK_minus,
        XK_8,
        XK_0,  // 16-29
        XK_bracketright,
        XK_o,
        XK_u,
        XK_bracketleft,
        XK_i,
        XK_p,
        XK_Return,
        XK_l,
        XK_j,
        XK_apostrophe,  // 30-39
        XK_k,
        XK_semicolon,
        XK_backslash,
        XK_comma,
        XK_slash,
        XK_n,
        XK_m,
        XK_period,
        XK_Tab,
        XK_space,  // 40-49
        XK_grave,
        XK_BackSpace,
        0,
        XK_Escape,
        0,             // 50-54
        XK_Control_L,  // 55: command
        XK_Shift_L,    // 56
        XK_Caps_Lock,  // 57
        XK_Alt_L,      // 58: option
        XK_Super_L,    // 59: control
    };
    if (code < 0 || code >= (long)(sizeof table / sizeof table[0])) return 0;
    return table[code];
}

long keysym_down(KeySym sym)
{
    X11 *x = x11();
    if (!x || !sym) return 0;
    const KeyCode code = x->keysymToKeycode(x->display, sym);
    if (!code) return 0;
    char keys[32] = {};
    x->queryKeymap(x->display, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
}

}  // namespace

long cocoa_utils_keydown(long keycode)
{
    return keysym_down(keysym_for(keycode));
}

long cocoa_utils_optiondown(void)
{
    return cocoa_utils_keydown(58);
}

long cocoa_utils_shiftdown(void)
{
    return cocoa_utils_keydown(56);
}

long cocoa_utils_cmddown(void)
{
    return cocoa_utils_keydown(55);
}

long cocoa_utils_alphalockdown(void)
{
    return cocoa_utils_keydown(57);
}

long cocoa_utils_ctrldown(void)
{
    return cocoa_utils_keydown(59);
}

long cocoa_utils_leftmousebuttondown(void)
{
    X11 *x = x11();
    if (!x) return 0;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!x->queryPointer(x->display, x->defaultRootWindow(x->display), &root, &child, &rx, &ry, &wx, &wy,
                         &mask))
        return 0;
    return (mask & Button1Mask) ? 1 : 0;
}

// Only while this application is in front: the command-period of another program
// is none of ours.
long cocoa_utils_cmdperioddown(void)
{
    if (!ruv_platform_isforeground()) return 0;
    return cocoa_utils_keydown(47) && cocoa_utils_keydown(55) ? 1 : 0;
}
