// Registers the classes of the parameter tool windows, each made when a window of its
// kind is first asked for by name (or the box classes are listed): a patch that never
// opens one does not pay for making them.
#include "params/windows/paramwindows.h"

#include "kernel/objects/class_internal.h"
#include "ruv/parameter.h"
#include "ruv/symbol.h"

void paramwindows_initclass(void)
{
    const struct {
        const char *window, *windata;
        void (*make)(void);
    } kinds[] = {
        {"param_hub_window", "param_hub_windata", param_hub_window_init},
        {"param_banks_window", "param_banks_windata", param_banks_window_init},
        {"parameter_map_window", "parameter_map_windata", param_map_window_init},
    };
    for (const auto &k : kinds) {
        class_register_deferred(gensym("nobox"), gensym(k.window), k.make);
        class_register_deferred(gensym("box"), gensym(k.windata), k.make);
    }
}
