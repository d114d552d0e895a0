// Registering the interface box classes beside the built-in message objects.
#include "objects/ui/uiclasses.h"

void uiclasses_initclass(void)
{
    number_initclass();
    flonum_initclass();
    toggle_initclass();
    button_initclass();
    radiogroup_initclass();
    slider_initclass();
    rslider_initclass();
    message_initclass();
    textbutton_initclass();
    umenu_initclass();
    tab_initclass();
    fpic_initclass();
    attrui_initclass();
}
