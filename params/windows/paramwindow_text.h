// What the Parameters window shows in its cells and offers in its menus, and how the
// value a cell hands back becomes an attribute's atoms: the parts of the table box
// that need no window, kept apart so they can be read and tested on their own.
#pragma once

#include <string>
#include <vector>

#include "params/param_internal.h"

namespace paramwindow {

struct MenuItem {
    const char *text;
    bool enabled;
};

// The number lists the menu columns show and set.
enum ListKind { kTypeList, kModModeList, kVisibilityList, kUnitStyleList };
const std::vector<const char *> &list_names(ListKind kind);
// The number a name sets: its place in the list, else the list's default.
long list_number(ListKind kind, symbol *name);

std::string cell_text(params::ParamObject *p, symbol *column);
// Fills at most *argc atoms (the caller's room) and sets *argc to how many.
void cell_value(params::ParamObject *p, symbol *column, bool numeric, long *argc, atom *argv);
std::vector<MenuItem> cell_menu(params::ParamObject *p, symbol *column);

// Setter kinds, in the order of the window's Setter enumeration: integer, float, the
// atoms unchanged, one symbol, then the four menu lists.
std::vector<atom> convert(int setter, long argc, atom *argv);

}  // namespace paramwindow
