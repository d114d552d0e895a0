// The bundle's GL function gateway called as the named function would be, with the
// name in front.
#pragma once

#include "bundles/orvane/entry/tzl_glgateway.h"
#include "ruv/symbol.h"

template <typename R = long, typename... A>
R gateway(const char *name, A... args)
{
    using Call = R (*)(symbol *, A...);
    return reinterpret_cast<Call>(&orvanestatus_gl_function)(gensym(name), args...);
}
