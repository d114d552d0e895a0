// The bundle's entry: the kernel's pre-made symbols, the status class through which
// the engine later starts GL, and the window box when the windows are built in.
#include "orvane_status.h"
#include "ruv/common_symbols.h"

extern "C" long orvane_windowbox_init(void) __attribute__((weak));

extern "C" RUV_API void ext_main(void *)
{
    common_symbols_init();
    orvanestatus_init();
    if (orvane_windowbox_init) orvane_windowbox_init();
}
