// What the view's own files share.
#pragma once

#include <vector>

#include "tzl_glview.h"

namespace tzl_glview_internal {

symbol *sym(const char *text);
symbol *empty();
// The class of views, made on first use.
t_tzl_class *view_class();
// Every view of the process, in the order made (made with the class or on first use).
extern std::vector<tzl_gl_context_view *> *g_tzl_gl_context_views;
std::vector<tzl_gl_context_view *> &views();
// Sends a capture message to a texture: 0 when it answered success.
long send_capture(void *texture, const char *msg);
// The scene graph of a context name, or null (none for the empty name).
void *scenegraph_of(symbol *name);

}  // namespace tzl_glview_internal
