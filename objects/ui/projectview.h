// What the tree component of the "projectview" box reads from its box: the model it asks,
// the filter it applies, the row height every project window shares, and where a drag
// that starts in the tree leaves its name and role for the drop target to read.
#pragma once

#include "ruv/core.h"

// The project the box shows, or none.
RUV_API object *projectview_model(object *box);
// The filter text (never none).
RUV_API symbol *projectview_filtertext(object *box);
// The patcher view the box's newest component was made for, or none.
RUV_API object *projectview_view(object *box);
// The item row height shared by every project window, as set by "size".
RUV_API double projectview_rowheight(void);
// A drag out of the tree: the box answers "getname" and "dragrole" with these.
RUV_API void projectview_setdrag(object *box, symbol *name, symbol *role);

// One dependency the model lists for an item: its category and name. The model makes
// each record with sysmem_newptr; whoever asked frees it.
struct projectview_dependency {
    void *category;
    symbol *name;
};
