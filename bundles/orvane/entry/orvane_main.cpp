// The bundle's entry: the kernel's pre-made symbols, then the status class through which
// the engine later starts GL.
#include "orvane_status.h"
#include "ruv/common_symbols.h"

extern "C" RUV_API void ext_main(void *)
{
    common_symbols_init();
    orvanestatus_init();
}
