// The canvas's editing settings, off until the application object turns them on.
#include "patcher/view/canvas_settings.h"

char g_ruv_autoboxedit_patching = 0;
char g_ruv_selecttextonclick_patching = 0;
