// The bundle entry: the workspace class.
#include "findwell.h"

#include "ruv/common_symbols.h"

FINDWELL_EXPORT void ext_main(void *)
{
    common_symbols_init();
    findwell::workspace_initclass();
}
