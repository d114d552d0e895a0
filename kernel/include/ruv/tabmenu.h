// The action menu of a patcher window's tab: filled from the interface menu
// "tab_actionmenu", with entries that the patcher view lists when the menu opens, and
// carried out by sending the view the chosen item's command. Defined by the projects
// layer, which gives the patcher view its "tabmenu" and "tabmenu_result" answers.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jpopupmenu;

// Slots of the item table: a menu that yields more items shows the first ones only.
enum { TABMENU_MAXITEMS = 200 };

// Fills the popup menu (and the item table) for the view; the text is ignored.
RUV_API void tabmenu_popup(object *view, symbol *text, struct _jpopupmenu *menu);
// Sends the view the command of the item with that id (one-based) of the last fill;
// an id the last fill did not give does nothing.
RUV_API void tabmenu_result(object *view, symbol *text, struct _jpopupmenu *menu, long id);
// Gives the patcher view class its "tabmenu" and "tabmenu_result" answers (idempotent).
RUV_API void tabmenu_init(void);

RUV_END_C
