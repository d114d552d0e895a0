// How a project leaves its folder and comes back: a clone under a new name, a
// snapshot packed into a ".ruvzip" archive (a zipped device document for a device
// project), a device document exported from its one top-level patcher, and a packed
// project unpacked into the default projects folder. Defined by the projects layer.
#pragma once

#include "ruv/core.h"
#include "ruv/project.h"
#include "ruv/systime.h"

RUV_BEGIN_C

// A copy of the project's folder under the new name in the folder (0: the default
// projects folder), its document renamed and rewritten, opened with no auto-open and
// no database registration; the caller frees it. Null after the error "could not
// duplicate project %s" when the name is not a plain folder name, that folder exists
// already, or the copy or its document fails.
RUV_API project *project_clone(project *x, const char *newname, short folder);
// Asks where to put a snapshot and writes it: the project cloned into the temporary
// folder and packed into a ".ruvzip"; a device project frozen into a zipped device
// document.
RUV_API void project_snapshot(project *x);
// The proposed name of a snapshot taken at that time (room for MAX_FILENAME_CHARS).
RUV_API void project_snapshot_defaultname(const char *name, long device, const t_datetime *when, char *out);
// Exports the project's one top-level patcher as a device document: 0, -1 when no
// device type is set.
RUV_API long project_do_exportvrvd(project *x);
// 1 when the project has exactly one top-level item and its file can be located.
RUV_API long project_exportvrvd_enabled(project *x);
// Unpacks a packed project into the default projects folder and, when the
// application opens unpacked projects, loads it; the loaded project or null.
RUV_API project *project_unpack(const char *name, short path);
// Writes the device document of a device project, frozen with its dependencies, under
// the device file name, and packs it into the archive in the folder. 0, non-zero.
RUV_API long project_freezedevice_and_ziptofile(project *x, const char *devicename, short folder,
                                                const char *archivename);

RUV_END_C
