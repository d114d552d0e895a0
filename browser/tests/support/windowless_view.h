// For the browser's view tests: a locked patcher shown in a patcher view without a
// window, and the component that view shows for one of its boxes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruvtest {

inline object *locked_patcher()
{
    auto *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (patcher) object_attr_setlong(patcher, gensym("locked"), 1);
    return patcher;
}

inline object *windowless_view(object *patcher)
{
    atom av[2];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, gensym(""));
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
}

// What the view's box component holds for the box (null when it holds nothing).
inline juce::Component *contained_component(object *view, object *box)
{
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    BoxComponent *c = canvas && box ? canvas->boxComponentFromBox(box) : nullptr;
    return c ? c->getContainedComponent() : nullptr;
}

}  // namespace ruvtest
