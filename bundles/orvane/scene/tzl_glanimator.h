// The animator "tzl_anim_animator": the companion through which an interactive GL object
// (its owner) takes part in the frame clock and the pointer events of a render context.
// The owner adds the class as an interface, so the animator's attributes and messages
// are the owner's. Animators without a scene graph wait in one list of the process and
// try to join at each set-up of a scene graph owned by a render object.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_ANIM_ANIMATOR_API __attribute__((visibility("default")))

// Registers the class (once; later calls answer 0).
TZL_ANIM_ANIMATOR_API long tzl_anim_animator_init(void);
// A new animator working for the owner, waiting to join; null on failure.
TZL_ANIM_ANIMATOR_API void *tzl_anim_animator_new(void *owner);
// The waiting animators try to join their scene graphs: whether any joined.
TZL_ANIM_ANIMATOR_API long tzl_gl_scenegraph_check_animators(void);

#ifdef __cplusplus
}
#endif
