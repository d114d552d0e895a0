// Native view windows on the process's own X connection (kept apart from the toolkit
// headers, which the X headers' macros would break).
#include "patcher/view/components/native_child_window.h"

#include "graphics/jgraphics/x11_connection.h"

unsigned long native_child_window_create()
{
    RuvX11 *x = ruv_x11();
    if (!x || !x->createSimpleWindow) return 0;
    const Window w =
        x->createSimpleWindow(x->display, x->defaultRootWindow(x->display), 0, 0, 100, 100, 0, 0, 0);
    x->flush(x->display);
    return w;
}

void native_child_window_destroy(unsigned long window)
{
    RuvX11 *x = ruv_x11();
    if (!x || !window) return;
    x->destroyWindow(x->display, window);
    x->flush(x->display);
}

void native_child_window_show(unsigned long window, bool shown)
{
    RuvX11 *x = ruv_x11();
    if (!x || !window) return;
    if (shown)
        x->mapWindow(x->display, window);
    else
        x->unmapWindow(x->display, window);
    x->flush(x->display);
}
