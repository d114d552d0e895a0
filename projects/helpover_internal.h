// The help overlay's record, shared with its tests, which read the patcher it built.
#pragma once

#include "ruv/core.h"

struct t_helpover {
    object ob;
    object *patcher;  // owned
    object *view;     // the popup holder's view, or null
    object *box;
    object *ownerview;
    symbol *name;
    symbol *helpname;
    symbol *name_space;
    symbol *domain;
    object *markup;
    object *button;
    const char *description;  // the caller's
};
