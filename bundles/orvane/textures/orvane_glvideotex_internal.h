// What the video-texture files share: the symbol and method shorthands of their class
// tables.
#pragma once

#include "ruv/symbol.h"

namespace tzl_glvideo {

inline symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

}  // namespace tzl_glvideo
