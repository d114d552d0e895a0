// The table of the components of the dictionary view, results list and play indicator.
// It is constant-initialised, so the layers above may fill it in from their load-time
// initialisers.
#include "objects/ui/uiface_boxes.h"

#include "ruv/dispatch.h"
#include "ruv/symbol.h"

UiBoxFaces &ui_box_faces()
{
    static constinit UiBoxFaces faces{};
    return faces;
}

void *ui_box_component(void *watch)
{
    const UiBoxFaces &faces = ui_box_faces();
    return watch && faces.watched ? faces.watched(watch) : nullptr;
}

bool ui_box_hand_over(object *box, object *view, void *component, void **watch)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!component) return false;
    if (!faces.watch || !object_method(view, gensym("setcontainedcomponent"), box, component)) {
        if (faces.free_component) faces.free_component(component);
        return false;
    }
    ui_box_forget(watch);
    *watch = faces.watch(component);
    return true;
}

void ui_box_forget(void **watch)
{
    if (*watch && ui_box_faces().forget) ui_box_faces().forget(*watch);
    *watch = nullptr;
}
