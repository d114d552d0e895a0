// A keeper that puts the default search folder back as a test found it.
#pragma once

#include "ruv/path.h"

namespace ruvtest {

// Setting the default to what path_getdefault answered does not restore it when the
// list was empty: PATH_DEFAULT then names the current default's first folder, so the
// folder a test set would stay the default of every later test in the process, and its
// files would be found by name.
class DefaultFolderKept {
public:
    DefaultFolderKept() : before_(path_getdefault()) {}
    ~DefaultFolderKept()
    {
        if (before_ != PATH_DEFAULT) {
            path_setdefault(before_, 0);
            return;
        }
        const short now = path_getdefault();
        if (now != PATH_DEFAULT) path_remove(PATH_LIST_DEFAULT, now, 1);
    }
    DefaultFolderKept(const DefaultFolderKept &) = delete;
    DefaultFolderKept &operator=(const DefaultFolderKept &) = delete;

private:
    short before_;
};

}  // namespace ruvtest
