// Registering the box classes with a face beside the built-in message objects.
#include "objects/ui/uiclasses.h"

void uiclasses_initclass(void)
{
    textbutton_initclass();
    umenu_initclass();
    tab_initclass();
    fpic_initclass();
    attrui_initclass();
}
