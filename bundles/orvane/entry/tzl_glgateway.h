// The GL function gateway: code outside the bundle runs a GL function of the bundle by
// name. The caller calls the gateway as it would call the function, with the name in
// front; the function receives the caller's other arguments exactly (floats stay floats)
// and its result is the gateway's. A caller with float or double arguments calls
// through a pointer of the function's own type with a `symbol *` put first, since a
// call through the variadic declaration below would widen its floats.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs the function named; a name the bundle has no function for answers 0.
long orvanestatus_gl_function(symbol *name, ...);

// Interns the function names in table order and makes the lookup by name. Runs once,
// at the bundle's entry.
void orvanestatus_gl_function_init(void);

#ifdef __cplusplus
}
#endif
