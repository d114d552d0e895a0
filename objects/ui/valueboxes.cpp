// The registration of the value boxes, beside the other built-in classes.
#include "objects/ui/valueboxes.h"

void valueboxes_initclass(void)
{
    number_initclass();
    flonum_initclass();
    toggle_initclass();
    button_initclass();
    radiogroup_initclass();
    slider_initclass();
    rslider_initclass();
}
