// What the loader's files share: the record a loading event context carries, the
// tables of openers by type, how a document's type is found, and the "cannot open"
// report.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "ruv/core.h"

namespace ruv_loader {

// The data of a loading event context around one document.
struct LoadRecord {
    const char *name;
    short path;
    long type;
};

// Functions registered by document type (the openers of files, the openers of
// data); a null function removes the type's. Safe from any thread.
template <typename Fn>
class OpenerTable {
public:
    void set(long type, Fn fn)
    {
        std::lock_guard guard(lock_);
        if (fn)
            table_[type] = fn;
        else
            table_.erase(type);
    }

    Fn get(long type)
    {
        std::lock_guard guard(lock_);
        auto it = table_.find(type);
        return it == table_.end() ? nullptr : it->second;
    }

private:
    std::mutex lock_;
    std::map<long, Fn> table_;
};

// A type code as its four characters ('?' for those that do not print).
std::string type_text(long type);

// The document's type: its suffix, then the type recorded for the file, then a look
// at its first bytes (a patcher). 0 when none of them tells.
long document_type(const char *name, short path);

// A patcher document named `name` (or `name` with the patcher suffix) along the search
// path loaded as an abstraction with the arguments; *found says whether there was such
// a file. A file already in the chain of abstractions being loaded is refused (null).
void *load_abstraction(const char *name, long argc, atom *argv, bool *found);

// "%s: cannot open document of type %s".
void cannot_open(const char *name, long type);

// True when bundles may be loaded from the folder (an absolute, normalised path): a
// folder of the search path or inside one, or one of the application's own folders.
bool bundle_folder_allowed(const std::string &folder);
// The same for a folder already in normal form.
bool normal_bundle_folder_allowed(const std::string &folder);
// The bundles that come with the application: "bundles" beside libruv's folder.
std::string application_bundles_folder();

// The application's own bundles are on no search path: a bundle file name
// ("findwell" or "findwell.rvq", one plain name) found among them gives their folder's
// path id in *path, the bundle's name with its suffix in file (MAX_PATH_CHARS) and 0;
// -1 when there is none.
short own_bundle_path(char *file, short *path);

}  // namespace ruv_loader
