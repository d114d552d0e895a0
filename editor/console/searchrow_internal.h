// The search rows' menus apart from their popping up: the items a menu shows, the
// values behind them, and what choosing an item does.
#pragma once

#include <string>
#include <vector>

#include "editor/console/searchrow.h"

// "Class", "Patcher", "Object" (items 1 to 3).
RUV_API void searchrow_criterionmenu(std::vector<std::string> &items);
// Item 1 "Any", then one item per entry of the console's tables for the row's
// criterion; list holds the value of item k at k - 2.
RUV_API void searchrow_valuemenu(t_searchrow *row, object *activepatcher, std::vector<std::string> &items,
                                 std::vector<atom> &list);
RUV_API void searchrow_choosecriterion(t_searchrow *row, long item);
RUV_API void searchrow_choosevalue(t_searchrow *row, long item, object *activepatcher,
                                   const std::vector<atom> &list);
