// The bundle entry: the workspace and search entry classes.
#include "findwell.h"

#include "ruv/common_symbols.h"

FINDWELL_EXPORT void ext_main(void *)
{
    common_symbols_init();
    findwell::workspace_initclass();
    findwell::searchentry_initclass();
}
