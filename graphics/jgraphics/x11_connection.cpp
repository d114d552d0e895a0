// The process's own X connection, opened once on first use.
#include "graphics/jgraphics/x11_connection.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace {

// Looks a symbol up in an opened library and keeps it under the pointer's own type. A null library
// gives a null pointer and false, so callers can pass on a failed dlopen unchecked.
template <typename Function>
bool load(void *library, Function &fn, const char *symbol)
{
    fn = library ? reinterpret_cast<Function>(dlsym(library, symbol)) : nullptr;
    return fn != nullptr;
}

// The shape extension is optional: without it windows keep their rectangles.
void load_shape(RuvX11 &x)
{
    // Needs x.display to be open already, since the query at the end of the chain asks the server
    // itself. A missing library makes the first load fail.
    void *library = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
    Bool (*query)(Display *, int *, int *) = nullptr;
    int event = 0, error = 0;
    // The chain stops at the first failure, so the server is queried only once every pointer is
    // set.
    const bool all = load(library, query, "XShapeQueryExtension") &&
                     load(library, x.shapeCombineRectangles, "XShapeCombineRectangles") &&
                     load(library, x.shapeCombineMask, "XShapeCombineMask") &&
                     load(library, x.shapeGetRectangles, "XShapeGetRectangles") &&
                     query(x.display, &event, &error);
    if (all) return;
    // A failure late in the chain leaves earlier pointers filled. Clearing all three keeps them
    // set together or null together, so testing one is enough.
    x.shapeCombineRectangles = nullptr;
    x.shapeCombineMask = nullptr;
    x.shapeGetRectangles = nullptr;
}

}  // namespace

// Loading and connecting are tried once per process; a failure is remembered and later calls
// return null without another try.
RuvX11 *ruv_x11()
{
    static RuvX11 x;
    static std::once_flag once;
    std::call_once(once, [] {
        const char *name = getenv("DISPLAY");
        if (!name || !*name) return;
        void *l = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        // One missing symbol leaves display null, even though the pointers before it are already
        // filled.
        const bool all =
            load(l, x.openDisplay, "XOpenDisplay") && load(l, x.defaultRootWindow, "XDefaultRootWindow") &&
            load(l, x.queryPointer, "XQueryPointer") && load(l, x.warpPointer, "XWarpPointer") &&
            load(l, x.flush, "XFlush") && load(l, x.internAtom, "XInternAtom") &&
            load(l, x.getWindowProperty, "XGetWindowProperty") && load(l, x.free, "XFree") &&
            load(l, x.queryKeymap, "XQueryKeymap") && load(l, x.keysymToKeycode, "XKeysymToKeycode") &&
            load(l, x.sync, "XSync") && load(l, x.defaultScreen, "XDefaultScreen") &&
            load(l, x.getSelectionOwner, "XGetSelectionOwner") &&
            load(l, x.getInputFocus, "XGetInputFocus") && load(l, x.setInputFocus, "XSetInputFocus") &&
            load(l, x.getWindowAttributes, "XGetWindowAttributes") && load(l, x.getImage, "XGetImage") &&
            load(l, x.setErrorHandler, "XSetErrorHandler") &&
            load(l, x.createSimpleWindow, "XCreateSimpleWindow") && load(l, x.destroyWindow, "XDestroyWindow") &&
            load(l, x.mapWindow, "XMapWindow") && load(l, x.unmapWindow, "XUnmapWindow") &&
            load(l, x.setTransientForHint, "XSetTransientForHint") &&
            load(l, x.getTransientForHint, "XGetTransientForHint") &&
            load(l, x.deleteProperty, "XDeleteProperty") &&
            load(l, x.translateCoordinates, "XTranslateCoordinates") &&
            load(l, x.raiseWindow, "XRaiseWindow") && load(l, x.selectInput, "XSelectInput") &&
            load(l, x.pending, "XPending") && load(l, x.nextEvent, "XNextEvent") &&
            load(l, x.connectionNumber, "XConnectionNumber");
        if (all) x.display = x.openDisplay(nullptr);
        if (x.display) load_shape(x);
    });
    // An open display is the mark of success: it is set only after every libX11 pointer was found.
    return x.display ? &x : nullptr;
}
