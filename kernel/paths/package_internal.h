// What the files of the package layer share beyond the public interface: the table's
// entries, the set of packages removed during this run, the watcher's pause, the user
// package folder and the start-up flag.
#pragma once

#include "ruv/core.h"

namespace ruv::packages {

// The table's information dictionary of a package, null when it has none.
dictionary *table_entry(symbol *name);
// Takes the package out of the table (freeing its entry).
void table_delete(symbol *name);

// Packages removed while the application runs stay out of every rebuild until a
// package of that name is installed again.
void removed_add(symbol *name);
void removed_erase(symbol *name);

// Stops (or starts again) every file watcher on the package roots, so that the
// layer's own changes to the roots trigger no rebuilds.
void watchers_pause(bool paused);

// The user package folder, PACKAGE_PATH_UNSET when it does not exist (yet).
short user_root();

// True from program load until the scheduled installs and removals have been carried
// out: nothing is then scheduled, nor are "extensions" folders loaded on enable.
bool in_startup();
// Adds the archive of the folder to the installs of the next start, copying it into
// the schedule folder.
void schedule_install(const char *archive, short folder);
void set_in_startup(bool starting);

}  // namespace ruv::packages
