// The interface start-up: the "interfaces" folder (support folder, application
// folder or search path) and the colour themes read from it.
#include "ruv/jcolor.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"

void interface_init(void)
{
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) {
        cpost("no interfaces folder, you are in serious trouble!\n");
        return;
    }
    jcolor_initthemes(folder);
}

void interface_shutdown(void)
{
    jcolor_shutdown();
}
