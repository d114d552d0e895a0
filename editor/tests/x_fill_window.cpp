// Filling a window with a colour on a connection of its own (the X headers are kept
// apart from the toolkit's).
#include "x_fill_window.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace editortest {

namespace {

// Looks up the Xlib entry points at run time through one cached dlopen handle, then uses them to
// open a connection, fill the window and close again. When the library cannot be loaded, the
// lookups give null and fill_window returns false.
void *x11()
{
    static void *library = dlopen("libX11.so.6", RTLD_NOW);
    return library;
}

template <typename F>
F call(const char *name)
{
    return x11() ? reinterpret_cast<F>(dlsym(x11(), name)) : nullptr;
}

}  // namespace

bool fill_window(unsigned long window, unsigned long rgb)
{
    auto open = call<Display *(*)(const char *)>("XOpenDisplay");
    auto creategc = call<GC (*)(Display *, Drawable, unsigned long, XGCValues *)>("XCreateGC");
    auto fore = call<int (*)(Display *, GC, unsigned long)>("XSetForeground");
    auto fill = call<int (*)(Display *, Drawable, GC, int, int, unsigned, unsigned)>("XFillRectangle");
    auto freegc = call<int (*)(Display *, GC)>("XFreeGC");
    auto sync = call<int (*)(Display *, Bool)>("XSync");
    auto close = call<int (*)(Display *)>("XCloseDisplay");
    if (!open || !creategc || !fore || !fill || !freegc || !sync || !close || !window) return false;
    Display *d = open(nullptr);
    if (!d) return false;
    GC gc = creategc(d, window, 0, nullptr);
    fore(d, gc, rgb);
    fill(d, window, gc, 0, 0, 4000, 4000);
    // XSync sends the buffered requests and waits until the server has handled them, so the fill
    // is done before the function returns.
    sync(d, False);
    freegc(d, gc);
    close(d);
    return true;
}

}  // namespace editortest
