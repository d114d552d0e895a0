// The process's own X connection, opened once on first use.
#include "graphics/jgraphics/x11_connection.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <type_traits>

RuvX11 *ruv_x11()
{
    static RuvX11 x;
    static std::once_flag once;
    std::call_once(once, [] {
        const char *name = getenv("DISPLAY");
        if (!name || !*name) return;
        void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto get = [library](auto &fn, const char *symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, symbol));
            return fn != nullptr;
        };
        const bool all = get(x.openDisplay, "XOpenDisplay") &&
                         get(x.defaultRootWindow, "XDefaultRootWindow") &&
                         get(x.queryPointer, "XQueryPointer") && get(x.warpPointer, "XWarpPointer") &&
                         get(x.flush, "XFlush") && get(x.internAtom, "XInternAtom") &&
                         get(x.getWindowProperty, "XGetWindowProperty") && get(x.free, "XFree") &&
                         get(x.queryKeymap, "XQueryKeymap") && get(x.keysymToKeycode, "XKeysymToKeycode");
        if (all) x.display = x.openDisplay(nullptr);
    });
    return x.display ? &x : nullptr;
}
