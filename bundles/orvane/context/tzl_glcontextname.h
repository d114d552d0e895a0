// Context names: the name under which a context view is registered and drawn into is
// also the key of its scene graph, which is bound to the name's render symbol.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// The render symbol's text, "tzl_r3nd3r_" and the name, has room for 255 bytes with its
// terminator: context names have at most this many characters.
#define TZL_GL_CONTEXT_NAME_MAX 243

// The render symbol of a context name ("tzl_r3nd3r_" followed by the name), whose bound
// object is the name's scene graph. Null for a null or empty name; a name longer than
// TZL_GL_CONTEXT_NAME_MAX characters is refused with a console error and gives null.
symbol *tzl_gl_scenegraph_getscenegraph_sym(symbol *name);

#ifdef __cplusplus
}
#endif
