// Registering the editor's small user-interface box classes at start-up, and putting
// the icons shipped with the application where boxes find them by name.
#include "objects/ui/uiboxes.h"

#include "graphics/jgraphics/clickscreen.h"
#include "ruv/path.h"

void editorboxes_initclass(void)
{
    comment_initclass();
    panel_initclass();
    clickscreen_initclass();
    svgcolor_initclass();
    closebutton_initclass();
    jdatatreetest_initclass();
    short icons = 0;
    if (short resources = path_getsupportpath();
        resources && path_getpath(resources, "icons", &icons) == 0 && icons)
        path_addpath(icons, 0, 0);
}
