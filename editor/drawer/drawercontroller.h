// The drawer controller of a patcher view: which tool view the window's sidebar shows
// (made on demand and kept for the life of the window), the tab it is on, and how
// wide the drawer opens. The console tab ("Ruv") is the one built here.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class and lets every patcher view make its controller.
RUV_API void drawercontroller_initclass(void);
RUV_API object *drawercontroller_new(object *view);
// "Inspector" when the view has its "dialog" command enabled, else "Ruv": clicked.
RUV_API void drawercontroller_defaulttab(object *controller);
// A tab's title clicked: the host of the patcher may take it; else the tab opens.
RUV_API void drawercontroller_clicked(object *controller, symbol *title);
// The console's drawer view, made once, shown in the drawer.
RUV_API void drawercontroller_ruvwindow(object *controller);
RUV_API void drawercontroller_openview(object *controller, object *view);
// The "Search" tab's view comes from the file browser above the editor, which hands in
// the function that makes it; the drawer keeps the view it answers.
typedef object *(*drawercontroller_viewmaker)(void);
RUV_API void drawercontroller_setsearchmaker(drawercontroller_viewmaker maker);

RUV_END_C
