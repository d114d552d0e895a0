// Small helpers the windows' sources share: symbols by text, methods by pointer, and
// one-atom messages.
#pragma once

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace orvane_windows {

inline symbol *S(const char *text)
{
    return gensym(text);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

// A typed message of one integer to an engine object.
inline void sendLong(void *x, const char *selector, long value)
{
    atom a;
    atom_setlong(&a, value);
    tzl_object_method_typed(x, S(selector), 1, &a, nullptr);
}

}  // namespace orvane_windows
