// Calls of the internal classes' methods with plain arguments (doubles included): the
// function a message would reach is looked up and called with its own signature. A
// missing method answers the given fallback.
#pragma once

#include "ruv/dispatch.h"
#include "ruv/symbol.h"

namespace ruv {

template <typename R, typename... A>
R direct_call(void *x, symbol *selector, R fallback, A... args)
{
    if (!x) return fallback;
    method m = object_method_direct_getmethod(x, selector);
    if (!m || m == reinterpret_cast<method>(nullfn)) return fallback;
    void *target = object_method_direct_getobject(x, selector);
    return reinterpret_cast<R (*)(void *, A...)>(m)(target, args...);
}

template <typename... A>
void direct_call_void(void *x, symbol *selector, A... args)
{
    if (!x) return;
    method m = object_method_direct_getmethod(x, selector);
    if (!m || m == reinterpret_cast<method>(nullfn)) return;
    void *target = object_method_direct_getobject(x, selector);
    reinterpret_cast<void (*)(void *, A...)>(m)(target, args...);
}

}  // namespace ruv
