// The console window controller: the object that builds the console's locked patcher
// (the viewer box and the search rows), opens a view on it (the standalone window,
// at most one, or a side-bar view), answers the console's commands, keeps the console
// preferences and follows the active patcher. Main thread only.
#pragma once

#include "editor/console/console.h"
#include "editor/console/searchrow.h"
#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class with its commands, the font panel's client protocol and the
// five console preferences, and frees the standalone controller at shutdown.
RUV_API void ruvwindowcontroller_initclass(void);
// A controller with its patcher built (not shown yet).
RUV_API object *ruvwindowcontroller_new(long sidebar);
// Shows the controller's view (a window for the standalone console); the view.
RUV_API object *ruvwindowcontroller_vis(object *controller);
// A side-bar controller, shown; its patcher view.
RUV_API object *ruvwindowcontroller_drawer(void);
// The standalone controller, or null.
RUV_API object *ruvwindowcontroller_getstandalone(void);
// For the standalone (or a null) controller the font preferences follow (the name
// when not null, the size when above 0); then the viewer box takes the font.
RUV_API void ruvwindowcontroller_setfont(object *controller, symbol *name, double size);
// One search row, Object is obj, in place of all others.
RUV_API void ruvwindowcontroller_filterbyobject(object *controller, object *obj);
// The front tab's view of the root patcher view, or null without a root view.
RUV_API object *ruvwindowcontroller_getactivepatcherview(object *controller);
RUV_API object *ruvwindowcontroller_getactivepatcher(object *controller);
RUV_API void ruvwindowcontroller_updateactivepatcher(object *controller, object *patcher);
// Empties the model's lists and fills them from the search rows; then the list is
// rebuilt.
RUV_API void ruvwindowcontroller_searchchanged(object *controller);
RUV_API void ruvwindowcontroller_resized(object *controller);

RUV_API object *ruvwindowcontroller_getpatcher(object *controller);
RUV_API object *ruvwindowcontroller_getview(object *controller);
RUV_API object *ruvwindowcontroller_getviewerbox(object *controller);
// The rows, top to bottom (the controller's array); the count.
RUV_API long ruvwindowcontroller_getsearchrows(object *controller, t_searchrow ***rows);
// The row's place from the top, or -1.
RUV_API long ruvwindowcontroller_searchrowindex(object *controller, t_searchrow *row);
// The width the rows are laid out in: the view's.
RUV_API double ruvwindowcontroller_viewwidth(object *controller);
// Set while a search row's menu is open.
RUV_API char *ruvwindowcontroller_menubusy(object *controller);

RUV_END_C
