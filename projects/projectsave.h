// "projectsave": the owner of a frame's save-by-name overlay that duplicates a project
// under the typed name, proposing the first free "<name> Copy" in the projects folder.
#pragma once

#include "ruv/core.h"
#include "ruv/project.h"

class PatcherFrameComponent;

RUV_BEGIN_C
// An owner for one showing of the overlay, shown at once when a frame is given; none
// is made within a second after an overlay reported its disappearance.
RUV_API object *projectsave_new(object *owner, PatcherFrameComponent *frame, symbol *command, project *p);
RUV_API void projectsave_initclass(void);
RUV_END_C
