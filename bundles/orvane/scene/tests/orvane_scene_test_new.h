// Cameras and nodes made the way boxes make them: by class name from atoms, the
// destination name first.
#pragma once

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace scenetest {

template <typename T>
T *new_with_destination(const char *classname, const char *dest)
{
    atom a;
    atom_setsym(&a, gensym(dest));
    return static_cast<T *>(tzl_object_new(gensym(classname), 1L, &a));
}

}  // namespace scenetest
