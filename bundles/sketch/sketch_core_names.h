// The class names of the sketch's private GL core. Every file of the core is compiled
// with this header ahead of its own text: the engine calls that make, find or name a
// class go through the mapping below, so that the core's classes ("tzl_gl_<x>") are
// registered, made and found as "tzl_gl_<x>_sketch", while the core's own comparisons
// of class names keep reading the plain names. A class of orvane's build, which has
// no suffix, is seen under a name none of the core's comparisons uses.
#pragma once

#ifdef __cplusplus
#include "platform/tazzle/tazzleapi.h"

extern "C" {
// The registered name of a core class: "tzl_gl_<x>" becomes "tzl_gl_<x>_sketch"; any
// other name is left as it is.
const char *sketch_core_class_cname(const char *name);
symbol *sketch_core_class_sym(symbol *name);
// The name as the core compares it: "tzl_gl_<x>_sketch" is "tzl_gl_<x>", and a plain
// "tzl_gl_<x>" (orvane's) is "orvane:tzl_gl_<x>".
symbol *sketch_core_class_seen(symbol *name);
}

#define tzl_class_new(name, ...) tzl_class_new(sketch_core_class_cname(name), __VA_ARGS__)
#define tzl_class_findbyname(name) tzl_class_findbyname(sketch_core_class_sym(name))
#define tzl_object_new(name, ...) tzl_object_new(sketch_core_class_sym(name) __VA_OPT__(, ) __VA_ARGS__)
#define tzl_object_classname(x) sketch_core_class_seen(tzl_object_classname(x))
#define tzl_class_name(c) sketch_core_class_seen(tzl_class_name(c))
#endif
