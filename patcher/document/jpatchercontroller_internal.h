// What the controller's files share about its record: the editor log it keeps.
#pragma once

#include "ruv/jpatchercontroller.h"
#include "ruv/path.h"

// The controller's editor log: the folder's path id (0: none) and the file name.
struct EditorLogFile {
    short path;
    char name[MAX_FILENAME_CHARS];
};

EditorLogFile *jpatchercontroller_logfile(jpatchercontroller *c);
