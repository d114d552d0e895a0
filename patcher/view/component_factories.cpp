// The factories of box and cord components.
#include "patcher/view/component_factories.h"

#include "patcher/view/components/viewholder_box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/jbox.h"
#include "ruv/jpatchline.h"
#include "ruv/symbol.h"

// The box itself decides the class: one that displays a contained view needs the view holder
// component, any other gets the plain one. The caller takes ownership of the new component.
BoxComponent *make_box_component(PatcherComponent &canvas, object *box)
{
    if (ViewHolderBoxComponent::displaysContainingView(box)) return new ViewHolderBoxComponent(canvas, box);
    return new BoxComponent(canvas, box);
}

PatchlineComponent *make_patchline_component(PatcherComponent &canvas, object *line)
{
    return new PatchlineComponent(canvas, line);
}
