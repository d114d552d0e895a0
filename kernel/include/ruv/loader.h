// Bundle loading: a NAME.rvq folder holding NAME.so is opened, its ext_main is called
// inside an install record so that old-style and class_new classes both get
// registered with their aliases; and making objects by class name through the loader.
#pragma once

#include "ruv/core.h"
#include "ruv/legacy.h"

RUV_BEGIN_C

// Suffix of a bundle folder and of its shared object.
#define BUNDLE_SUFFIX ".rvq"
#define BUNDLE_LIBRARY_SUFFIX ".so"
// Name of the entry every bundle exports.
#define BUNDLE_ENTRY "ext_main"

typedef void (*ext_main_fn)(void *reserved);

// Loads the bundle `file` (a NAME.rvq folder, or a path name) in folder `path` and
// runs its entry once; objectname is the class asked for (null: the file's object
// name). 0 when it was loaded (now or before) and its entry ran; -1 after posting the
// reason when it could not be loaded.
RUV_API short external_load(const char *file, short path, symbol *objectname);

// Non-zero when the bundle folder's shared object has been loaded. Loaded bundles
// stay loaded for the life of the process (their classes point into them).
RUV_API short external_isloaded(const char *file, short path);

// Finds the class in "box" (loading its bundle), makes an object with the atoms.
// Null, after an error line, when there is no such class.
RUV_API void *newload(symbol *classname, long argc, atom *argv);

RUV_END_C
