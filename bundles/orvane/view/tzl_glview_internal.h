// What the view's own files share.
#pragma once

#include <vector>

#include "tzl_glview.h"

namespace tzl_glview_internal {

symbol *sym(const char *text);
symbol *empty();

// The symbols of the view's messages and of what it sends each frame, made once.
struct Symbols {
    symbol *dest_closing, *reshape, *update_name, *swap, *rebuild, *destroy, *tzl_pwindow, *tzl_gl_window,
        *tzl_matrix, *mouse, *mouseout, *mouseidle, *mouseidleout, *mousewheel, *getoffset, *vpoffset;
    symbol *empty, *begin_capture, *end_capture, *tomatrix, *getinfo, *update_frame, *keydown, *keyup;
};
const Symbols &ps();
// The class of views, made on first use.
t_tzl_class *view_class();
// Every view of the process, in the order made (made with the class or on first use).
extern std::vector<tzl_gl_context_view *> *g_tzl_gl_context_views;
std::vector<tzl_gl_context_view *> &views();
// Sends a capture message to a texture: 0 when it answered success.
long send_capture(void *texture, symbol *msg);
// The scene graph of a context name, or null (none for the empty name).
void *scenegraph_of(symbol *name);

}  // namespace tzl_glview_internal
