// The attribute inspector: the box class "inspector", which lists the attributes of
// the objects it is given as rows of a table view, and its rows, the attribute editors.
#pragma once

#include "ruv/core.h"
#include "ruv/objectlist.h"

RUV_BEGIN_C

// Registers "inspector" (box), "attreditor" (nobox) and the inspector's small classes.
RUV_API void jinspector_initclass(void);
// The row's category: its "category", else the class name of objects of one class,
// else "Uncategorized".
RUV_API symbol *attreditor_category(object *editor);
// 1 when the row has revert values and the first object's value differs from them.
RUV_API long attreditor_changed(object *editor);

RUV_END_C

RUV_BEGIN_C

// ---- views: 0 Basic, 1 the owner's common tab, 2 Recent, 3 All, 4 one category ----
RUV_API void jinspector_selectview(object *inspector, long view);
RUV_API void jinspector_selectcategory(object *inspector, symbol *name);
// The tab name of a view; the empty symbol for view 4 and above.
RUV_API symbol *jinspector_viewname(object *inspector, long view);
// The tab bar's drag callback: the tab under the pointer (null when the drag ends) and
// its offset within the bar. A drag onto the All tab pops up the category menu; the
// chosen category's section is then the only one open.
RUV_API void jinspector_tabdrag(object *inspector, object *tab, symbol *name, double offset);
// Filters of the views: 1 when the editor's row belongs to the view.
RUV_API long jinspector_basic_filter(object *editor);
RUV_API long jinspector_common_filter(object *editor);
RUV_API long jinspector_color_filter(object *editor);
RUV_API long jinspector_recent_filter(object *editor);
RUV_API long jinspector_all_filter(object *editor);
RUV_API long jinspector_category_filter(object *editor);
// 1 when the editor passes the inspector's search text.
RUV_API long jinspector_textfilter(object *editor);
// The row order: 1 when a sorts before b or with it (ascending).
RUV_API long attreditor_sort(object *a, object *b);

// ---- recently changed attributes, shared by all inspectors ----
RUV_API void jinspector_addrecent(object *x, symbol *name, long box);
RUV_API long jinspector_isrecent(object *x, symbol *name, long box);
// The preference client: 1 loads "inspector_recent.ruvpref" from the folder, 2 saves it.
RUV_API void jinspector_preferences(long event, short path);
// The tab remembered for the objects' class, and for a single object in its extension.
RUV_API void objectlist_savetabpreference(objectlist *x, symbol *tab);

RUV_END_C

RUV_BEGIN_C

// ---- tools on one row (an attribute editor) of an inspector ----
// Adds "untitled_attr_<n>" to every inspectee and a row for it (the editor is unused).
RUV_API void jinspector_tool_addinstance(object *inspector, object *editor);
RUV_API void jinspector_tool_removeinstance(object *inspector, object *editor);
RUV_API void jinspector_tool_revert(object *inspector, object *editor);
RUV_API void jinspector_tool_default(object *inspector, object *editor);
RUV_API void jinspector_tool_settonamedvalue(object *inspector, object *editor);
RUV_API void jinspector_tool_settofrozenvalue(object *inspector, object *editor);
// Freezes the row's attribute on every object, or unfreezes all when any is frozen.
RUV_API void jinspector_tool_freeze(object *inspector, object *editor);
RUV_API void jinspector_tool_unfreeze(object *inspector, object *editor);
// The selected row's attribute, or the selected cell text, to the clipboard.
RUV_API void jinspector_copy(object *inspector);
// The clipboard's attribute onto the selected row's objects (one step "pasteattr").
RUV_API void jinspector_paste(object *inspector);
RUV_API void objectlist_apply(objectlist *x, symbol *name, dictionary *attributes);
// A message box "<name> $1" in the patcher, joined to the box's left inlet when given.
RUV_API object *attreditor_makeobject(object *editor, object *patcher, object *box);

RUV_END_C
