// Drag lists: a box shows its items as a list (and, when asked, as a grid of
// pictures) in each patcher view that shows it. The box is the list's owner: it keeps
// the items, paints them and hears every gesture on them as a message. The box
// hands the drag list "newpatcherview" and "freepatcherview" as its views come and go,
// and tells it "refresh", "size", "bgcolor" and "showview". Main thread only.
#pragma once

#include "ruv/core.h"

// What the owner answers (each optional; `index` is the item's, 0-based; `point`
// points to a pt in the row or cell, `width` to the painted width (double),
// `modifiers` to the kernel's modifier flags (long)):
// - "getnumitems" () -> the number of items.
// - "paintitem" (view, index, position, double width, double height), called
//   directly: paints the row into the view's current drawing context.
// - "itemclicked", "itemdoubleclicked", "itemmousedown", "itemmouseup",
//   "itemmouseenter", "itemmousemove", "itemmouseexit", "itemdragged"
//   (index, point, width, modifiers); "wantsmouseclick", "wantsmousedrag" (the same)
//   -> non-zero to take the click or the drag from the list.
// - "itemselected" (index, or 0 when deselected); "getitemhint" (index, const char **).
// - "getcontextualmenu" (index, long *count, symbol ***entries);
//   "contextualmenuresult" (index, the chosen entry's position).
// - "getdragdescription" (index, symbol **name, symbol **role) -> non-zero when the
//   item drags; the owner is then told "setname" (name) and its "dragrole" is set.
// - "candropfiles" (index, count, atoms) -> non-zero to take files; "dropfiles"
//   (long position, long onitem, long count, atom *files), called directly -> non-zero
//   to rebuild; "item_acceptsdrag" (0, 0, jdrag *) and "item_dragdrop" (onitem,
//   position, jdrag *) alike for the system's own drags.
// - For the grid: "getitem_source" (index) -> a full path name or a file name to look
//   for; "photomanagecontent" () -> non-zero when the owner paints every cell with
//   "paintphoto" (view, index, 0, double width, double height), called directly;
//   "photomousedown", "photomouseup", "photomousedrag", "photomouseenter",
//   "photomouseexit", "photomousemove" (index, point, width, modifiers).
// - Attributes "bgcolor" and "elementcolor" (the background and the row lines).

RUV_BEGIN_C

// A drag list for the box `owner`; with `withgrid` non-zero each view also gets the
// picture grid, hidden until "showview" 1. Freed with object_free.
RUV_API object *draglist_new(object *owner, long withgrid);
// The "draglist" class (namespace "nobox"); draglist_new makes it when needed.
RUV_API void draglist_initclass(void);

RUV_END_C
