// The box class "codebox": code kept as UTF-8 text in the box and saved under
// "code", shown and edited in every patcher view through a code box component of its
// own, with compiler errors as annotations in every view and a compile request sent
// on to its compile target. Main thread only.
#pragma once

#include "ruv/core.h"

class CodeBoxComponent;

RUV_BEGIN_C
// Registers the class in the box namespace (once).
RUV_API void codebox_initclass(void);
RUV_END_C

// The component the box made for the view, or null.
RUV_API CodeBoxComponent *codebox_component_for_view(object *box, object *view);
// The compile target ("compile" goes there); nothing in the class sets one itself.
RUV_API void codebox_setcompiletarget(object *box, object *target);
