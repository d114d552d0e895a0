// What the loader's files share: the record a loading event context carries, how a
// document's type is found, and the "cannot open" report.
#pragma once

#include <string>

#include "ruv/core.h"

namespace ruv_loader {

// The data of a loading event context around one document.
struct LoadRecord {
    const char *name;
    short path;
    long type;
};

// A type code as its four characters ('?' for those that do not print).
std::string type_text(long type);

// The document's type: its suffix, then the type recorded for the file, then a look
// at its first bytes (a patcher). 0 when none of them tells.
long document_type(const char *name, short path);

// "%s: cannot open document of type %s".
void cannot_open(const char *name, long type);

// True when bundles may be loaded from the folder (an absolute, normalised path): a
// folder of the search path or inside one, or one of the application's own folders.
bool bundle_folder_allowed(const std::string &folder);

}  // namespace ruv_loader
