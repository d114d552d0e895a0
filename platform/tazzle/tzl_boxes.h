// The box classes of the engine's box layer beside "tzl.matrix": registered by the
// bundle tazzle.rvq as it loads.
#pragma once

#include "ruv/core.h"

// A method of any signature as the kernel's class tables take it.
template <typename F>
method tzl_box_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// One box class "tzl.gl.<x>" for each registered GL class "tzl_gl_<x>" a box can make
// (GL is started first); answers how many were added.
long tzl_gl_boxes_register(void);
// The render destination inside a patcher, "tzl.pwindow".
void tzl_pwindow_box_register(void);
// A scene with a window of its own that draws itself while enabled, "tzl.world".
void tzl_world_box_register(void);
