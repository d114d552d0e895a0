// What the typed-call, attribute-argument and dictionary-attribute files share
// inside libruv: atoms a builder allocated, owned for the length of a call.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

namespace ruv_typedcall {

// Atoms a builder (atom_setparse, atom_setformat, a getter) allocated, freed when
// the holder goes out of scope.
struct Built {
    long count = 0;
    atom *values = nullptr;
    Built() = default;
    Built(const Built &) = delete;
    Built &operator=(const Built &) = delete;
    ~Built()
    {
        if (values) sysmem_freeptr(values);
    }
};

}  // namespace ruv_typedcall
