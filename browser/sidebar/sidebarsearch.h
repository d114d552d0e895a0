// The side bar's search page and its server. The page (class "sidebarsearch") is a
// hidden locked patcher whose web view shows "q31search.client.html" and whose search
// handler carries out what the page asks; the server ("sidebarsearchserver", one for
// the process, freed at quit) is a hidden patcher running "node.script
// q31search.server.js", whose reported port every page hands to its web view.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The side bar's "Search" tab and the patcher view's "showsidebarsearch" command reach
// the page through these; once, at start-up.
RUV_API void sidebarsearch_install(void);
// A new page; its patcher view, which the side bar keeps (the view's owner is the page).
RUV_API object *sidebarsearch_create_and_make_view(void);
// The single server object, made on first use.
RUV_API object *sidebarsearchserver_getinstance(void);
// Starts the server's script unless it runs already.
RUV_API void sidebarsearchserver_start(void);

RUV_END_C
