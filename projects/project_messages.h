// The project object's messages to its window and its tree, and the window itself: a
// patcher built in code holding the tree, a search field, a divider and a details pane.
#pragma once

#include "ruv/project.h"

struct ruvclass;

// Installs the window, inspector, command and tree messages and their attributes.
void project_messages_addmethods(ruvclass *c);
// Shuts the project's window (if any) before the project goes.
void project_window_free(project *x);
// The window's tree shows the items afresh (nothing while the window is shut).
void project_refreshview(project *x);
// Lays the window out from its view's rectangle.
RUV_API void project_resized(project *x);
// The window patcher, or none while it is shut.
RUV_API object *project_getwindow(project *x);
