// The float number box "flonum": the number box holding a float, shown without its
// trailing zeros, whose vertical drag steps by the digit pressed.
#include "kernel/objects/class_internal.h"
#include "objects/ui/number_internal.h"
#include "objects/ui/uiclasses.h"

void flonum_initclass(void)
{
    DeferredMaker making(flonum_initclass);
    if (!making.first()) return;
    numberbox_makeclass("flonum", true);
}
