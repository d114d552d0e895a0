// Registers the classes of the parameter tool windows.
#include "params/windows/paramwindows.h"

#include "ruv/parameter.h"

void paramwindows_initclass(void)
{
    param_hub_window_init();
    param_banks_window_init();
    param_map_window_init();
}
