// What the MIDI manager asks of the layers above it: the boxes of a patcher, to tell
// their objects of port changes, and the count of patchers alive (the patcher
// model's), and a pop-up menu at the mouse, to choose a port (the drawing layer's).
// Each fills in its entries as the library loads; until then a patcher has no boxes
// and no menu is shown.
#pragma once

#include "ruv/core.h"

// An item of the port menu: id 0 is a separator.
struct SysmidiMenuItem {
    long id;
    const char *text;
    long checked;
};

struct SysmidiHooks {
    // The first box of a patcher, the box after a box, and the object in a box.
    object *(*first_box)(object *patcher);
    object *(*next_box)(object *box);
    object *(*box_object)(object *box);
    // How many patchers are alive: while none is, no box can hear a notice, and the
    // registry of every named object is not walked to look for one.
    long (*patcher_count)(void);
    // Shows the items in a pop-up menu with the item defitem under the mouse, moved by
    // (dx, dy): the id chosen (with the menu's flag bits), 0 when none.
    long (*menu_at_mouse)(const SysmidiMenuItem *items, long count, long defitem, double dx, double dy);
};

RUV_API SysmidiHooks &sysmidi_hooks();
