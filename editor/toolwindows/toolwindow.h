// What the tool windows' table boxes and window patchers share: the locked window
// patcher made from attribute text, the table's linked interface colours, the box's
// three colour attributes, and filling the window's content.
#pragma once

#include <string>

#include "editor/tableview/jdataview.h"
#include "ruv/core.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace toolwindow {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline symbol *S(const char *s)
{
    return gensym(s);
}

inline bool live(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// A locked "jpatcher" without scrolling from attribute text (its defrect, title,
// background and toolbar), that `client` is attached to; null when none is made.
object *make_patcher(object *client, const double rect[4], const char *title, const char *toolbarid);

// The table view's colours linked to the inspector's interface colours.
void link_colors(jdataview *dv);

// The box colours "brgba", "frgba" and "frgba2" (four 64-bit floats each at the
// offsets, with their defaults), painting the box when changed.
void add_colour_attrs(ruvclass *c, const long offsets[3], const char *const defaults[3]);

// The box takes its container's size less its position: "containersizechange".
long fill_container(object *box, double *width, double *height, double cw, double ch);

// The text quoted for attribute text.
std::string quoted(const char *text);

// The window's one table box of class `ruvclass` filling the patcher, in the system
// font at 14 points with rows 21 high, the given text colour on white; null when none
// is made.
object *make_viewer(object *patcher, const char *ruvclass, const double frgba[4]);

}  // namespace toolwindow
