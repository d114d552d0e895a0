// The console viewer box ("ruvviewerbox"): the box that shows the console list inside
// a patcher, with its row colours, filters and the calls a console window makes on
// the selected rows. Main thread only.
#pragma once

#include "editor/console/console.h"
#include "ruv/core.h"

RUV_BEGIN_C

// Registers the box class among the "box" classes (once).
RUV_API void ruvviewerbox_initclass(void);

// Each does nothing, or answers null or 0, while the box has no list on screen.
RUV_API Postrow *ruvviewerbox_firstselected(object *box);
RUV_API long ruvviewerbox_numselectedrows(object *box);
RUV_API void ruvviewerbox_reveal(object *box);
// The selected rows in index order, in a block the caller frees with sysmem_freeptr;
// answers the count (no block when 0).
RUV_API long ruvviewerbox_makeselectedarray(object *box, Postrow ***rows);
// The selected rows' text (sysmem_freeptr), or null.
RUV_API char *ruvviewerbox_getselectedtext(object *box);
RUV_API void ruvviewerbox_deleteselectedrows(object *box);
RUV_API void ruvviewerbox_selectallrows(object *box);
// Selects the shown rows whose object is obj.
RUV_API void ruvviewerbox_selectbyreferent(object *box, object *obj);
RUV_API void ruvviewerbox_setfont(object *box, symbol *name, double size);
RUV_API void ruvviewerbox_refresh(object *box);

RUV_END_C

#ifdef __cplusplus
class RuvWindowEventViewerModel;
class EventViewerComponent;
// The box's list model and the current view's list component (null for other objects).
RUV_API RuvWindowEventViewerModel *ruvviewerbox_getmodel(object *box);
RUV_API EventViewerComponent *ruvviewerbox_getcomponent(object *box);
// The console window controller the box works for.
RUV_API void ruvviewerbox_setcontroller(object *box, object *controller);
#endif
