// Window objects: the kernel object ("jwind" in "nobox") that stands for one top-level
// document window of an owner (normally a patcher view), and the window-list services
// the rest of the application uses: counting and iterating the windows, the native
// front-to-back order, the active window and the names of untitled documents.
// Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class (once); made in the application's start-up step.
RUV_API void jwind_initclass(void);
// The class's constructor: one object atom, the owner. Null without one. Callers
// make window objects with object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a)
// where a holds the owner.
RUV_API void *jwind_new(symbol *s, long argc, atom *argv);

// All top-level windows of the toolkit (of every kind).
RUV_API long jwind_getcount(void);
// The window object of the top-level window at that index, or null when that window
// is no document window or the index is out of range.
RUV_API object *jwind_getat(long index);
RUV_API object *jwind_getactive(void);
RUV_API object *jwind_gettopwindow(void);
RUV_API object *jwind_fromsyswind(void *native);
// Stepping through the platform's window order; null when it runs out.
RUV_API object *jwind_getnext(object *w);
RUV_API object *jwind_getprev(object *w);
// Clears the application object's "activewindow" when it is w.
RUV_API void jwind_checkactive(object *w);
// 0 while any window object is zoomed, else 1.
RUV_API long jwind_canfullscreen(void);

// "Untitled1", "Untitled2" ...
RUV_API symbol *jwind_nextuntitled(void);
// A document read back with an untitled name reserves its number.
RUV_API void jwind_setuntitlednum_inuse(long n);
RUV_API const char *jwind_getuntitledprefix(void);

RUV_API void jwind_close_temporaries(void);
RUV_API void jwind_refreshscrollbarmode(void);
RUV_API void jwind_notifyprocessactive(long flag);

RUV_END_C

#ifdef __cplusplus
namespace juce {
class Component;
}
class RuvTopLevelWindow;

RUV_API bool jwind_isactivenonfloatingwindow(juce::Component *toplevel);
RUV_API bool jwind_isfloating(juce::Component *toplevel);
// The native window of a window object (null for anything else).
RUV_API RuvTopLevelWindow *jwind_gettoplevel(object *w);
#endif
