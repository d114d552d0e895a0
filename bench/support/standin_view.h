// A stand-in patcher view for benchmarks that paint a box without a window: locked or
// not, in presentation or not, painting into the graphics context it holds ("locked",
// "presentation" and "jgraphics", the attributes a box's paint asks its view for).
#pragma once

#include <cstddef>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruvbench {

struct StandinView {
    object ob;
    char locked;
    char presentation;
    object *jgraphics;
};

// The stand-in's class, made and registered once under the name given at the first call.
inline ruvclass *standin_view_class(const char *name)
{
    static ruvclass *c = [name] {
        ruvclass *k = class_new(name, nullptr, nullptr, sizeof(StandinView), nullptr, 0);
        class_addattr(k, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(StandinView, locked)));
        class_addattr(k, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(StandinView, presentation)));
        class_addattr(k, attr_offset_new("jgraphics", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(StandinView, jgraphics)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace ruvbench
