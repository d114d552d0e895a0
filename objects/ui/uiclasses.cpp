// Registering the interface box classes beside the built-in message objects. Each is
// made when a patch first names it (or something lists the box classes): a document
// uses few of them, and making all at start-up would delay every patch's first output.
#include "objects/ui/uiclasses.h"

#include "kernel/objects/class_internal.h"
#include "ruv/symbol.h"

void uiclasses_initclass(void)
{
    static const struct {
        const char *name;
        void (*make)(void);
    } kClasses[] = {
        {"number", number_initclass},
        {"flonum", flonum_initclass},
        {"toggle", toggle_initclass},
        {"button", button_initclass},
        {"radiogroup", radiogroup_initclass},
        {"slider", slider_initclass},
        {"rslider", rslider_initclass},
        {"message", message_initclass},
        {"textbutton", textbutton_initclass},
        {"umenu", umenu_initclass},
        {"tab", tab_initclass},
        {"preset", preset_initclass},
        {"fpic", fpic_initclass},
        {"attrui", attrui_initclass},
    };
    symbol *box = gensym("box");
    for (const auto &c : kClasses) class_register_deferred(box, gensym(c.name), c.make);
}
