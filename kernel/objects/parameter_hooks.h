// What the kernel asks of the parameter system, which lives above it: setting it up
// with the object extension store, making a value-holding box class
// parameter-capable as it registers, and preparing each new instance of one. The
// parameter system fills the table in as the library loads; an empty entry is
// skipped.
#pragma once

#include "ruv/core.h"

struct ParameterHooks {
    void (*init)();
    void (*shutdown)();
    long (*class_init)(ruvclass *c);
    long (*object_alloc)(object *x);
};

RUV_API ParameterHooks &parameter_hooks();
