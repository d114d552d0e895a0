// The two factories that make the canvas components of boxes and cords.
#pragma once

#include "patcher/view/components/box_component.h"
#include "patcher/view/patchline_component.h"
#include "patcher/view/zoom.h"
#include "ruv/core.h"

class PatcherComponent;

// The one place box and cord components are made.
BoxComponent *make_box_component(PatcherComponent &canvas, object *box);
PatchlineComponent *make_patchline_component(PatcherComponent &canvas, object *line);
