// The folders of one name that the application and its packages provide. No package
// is installed or enabled here yet, so a list holds at most the application's own.
#include "ruv/packages.h"

#include <cstdint>

#include "ruv/linklist.h"
#include "ruv/path.h"
#include "ruv/startup.h"

linklist *packages_createsubpathlist(const char *name, long includeapp)
{
    linklist *list = linklist_new();
    if (!list) return nullptr;
    linklist_flags(list, ELEMENT_PLAIN);
    if (g_ruv_safemode || !name || !*name) return list;
    if (includeapp) {
        short support = path_getsupportpath();
        short folder = 0;
        if (support && path_getpath(support, name, &folder) == 0 && folder)
            linklist_append(list, reinterpret_cast<void *>(static_cast<intptr_t>(folder)));
    }
    return list;
}
