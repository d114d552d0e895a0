// What the bundle's classes share: the exported entry, the class set-up of the
// workspace and of the search entry, and the desktop services the workspace calls.
#pragma once

#include <string>

#include "ruv/object.h"

#define FINDWELL_EXPORT extern "C" __attribute__((visibility("default")))

namespace findwell {

void workspace_initclass();
void searchentry_initclass();

// Starts a program found on PATH (or given by a path) with one argument, without a
// shell and without waiting for it. False (with the reason in *why) when it could not
// start.
bool launch(const std::string &program, const std::string &argument, std::string *why);

// Asks the desktop's file manager on the session bus to show the file; false when no
// file manager answered.
bool show_in_file_manager(const std::string &abspath);

}  // namespace findwell
