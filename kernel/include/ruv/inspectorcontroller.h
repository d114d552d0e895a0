// The inspector windows: the controller that owns an inspector's window (the shared
// floating one and one per side bar), following the selection of a patcher view; the
// single inspector, a window over one object; and the building blocks of their window
// patchers (tab bar, separator line, attribute list, layout).
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// Registers "inspectorcontroller" and "singleinspector" (nobox), defines the inspector's
// preferences and makes the shared controller; the inspector box's registration calls it.
RUV_API void inspectorcontroller_initclass(void);
// The shared controller (null before the classes are registered).
RUV_API object *inspectorcontroller_shared(void);

// Inspects the view's selection in the shared window, or in the side bar of the view's
// window; answers the controller's own view.
RUV_API object *inspectorcontroller_open(object *view, long editname, long sidebar);
// The controller that now shows the objects (atoms of objects) for the view.
RUV_API object *inspectorcontroller_setup(object *view, long n, atom *objs, long sidebar);
RUV_API void inspectorcontroller_vis(object *ctl, long editname);
RUV_API void inspectorcontroller_checkselection(object *ctl, long force);
RUV_API void inspectorcontroller_activewindow(object *ctl, object *window);
// The target view becomes the view in the atom when flag is 1, else none.
RUV_API void inspectorcontroller_setactiveview(object *ctl, long flag, atom *view);
RUV_API void inspectorcontroller_settitle(object *ctl);

// The name of the objects of a list: each object's help name, else its class name
// (in box mode that of the object in the box); different names give "multiple
// objects", or none in a side bar. The empty symbol when there is no name.
RUV_API symbol *objectlist_objectname(struct _objectlist *list, long boxmode, long sidebar);

// A locked window patcher without menus for an inspector owned by `owner`.
RUV_API object *inspector_makepatcher(object *owner, rect *r, symbol *toolbarid);
// The attribute list box below a tab bar of height tabheight.
RUV_API object *inspector_makeinspector(object *owner, object *patcher, long n, atom *objs, jrgba *frgba,
                                        jrgba *brgba, double tabheight, long boxtarget, long attrvisible);
// The tab bar (and, with `line`, the separator line below it) of the window patcher.
RUV_API object *inspector_maketab(object *owner, object *patcher, object *list, object **line,
                                  double tabheight);
// Lays out tab bar, line and list in the patcher's first view.
RUV_API void inspector_resized(object *patcher, object *list, object *tab, double tabheight, object *line);

// A window inspecting one object, or the one it already has.
RUV_API object *singleinspector_new(object *client);

RUV_END_C
