// The start-up folders: "init" (message files whose lines go to the objects bound to
// their first word, the application object for "ruv" lines, and patchers opened
// hidden) and "extensions" (bundles, and patchers opened hidden). A folder is loaded
// with its sub-folders, in name order, skipping sub-folders named "disabled"; other
// files are left alone. Each enabled package's folder of that name follows the
// application's, in package name order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/paths/path_internal.h"
#include "ruv/atom.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/startup.h"

char g_ruv_safemode = 0;

namespace {

constexpr long fourcc(char a, char b, char c, char d)
{
    return ((long)(unsigned char)a << 24) | ((long)(unsigned char)b << 16) | ((long)(unsigned char)c << 8) |
           (long)(unsigned char)d;
}

constexpr long kFolder = fourcc('f', 'o', 'l', 'd');
constexpr long kText = fourcc('T', 'E', 'X', 'T');
constexpr long kPatcher = fourcc('J', 'S', 'O', 'N');
constexpr long kPackedPatcher = fourcc('r', 'u', 'v', 'b');
constexpr long kBundle = fourcc('i', 'L', 'a', 'X');

// A start-up folder is at most this deep: a link that loops ends here.
constexpr int kMaxDepth = 32;

void open_hidden(const char *name, short path, long type)
{
    atom args[10];
    long count = 0;
    argpad(0, nullptr, &count, args);
    lowload_type(name, path, type, count, args, LOWLOAD_INVISIBLE);
}

long load_folder(short path, long kind, int depth)
{
    if (depth > kMaxDepth) return 0;
    long loaded = 0;
    for (const ruv::paths::FolderEntry &entry : ruv::paths::folder_entries(path)) {
        const char *name = entry.name.c_str();
        if (entry.type == kFolder) {
            if (entry.name == "disabled") continue;
            short sub = 0;
            if (path_getpath(path, name, &sub) == 0) loaded += load_folder(sub, kind, depth + 1);
            continue;
        }
        if (entry.type == kPatcher || entry.type == kPackedPatcher) {
            open_hidden(name, path, entry.type);
            ++loaded;
        } else if (kind == STARTUP_FOLDER_INIT && entry.type == kText) {
            if (textpreferences_read(name, path, 0) == 0) ++loaded;
        } else if (kind == STARTUP_FOLDER_EXTENSIONS && entry.type == kBundle) {
            if (external_load(name, path, nullptr) == 0) ++loaded;
        }
    }
    return loaded;
}

void load_named_folder(const char *name, long kind)
{
    short path = 0;
    if (path_sysnameinpath(name, &path) == 0 && path) startup_doload(path, kind);
    linklist *packages = packages_createsubpathlist(name, 0);
    if (!packages) return;
    for (long i = 0, n = linklist_getsize(packages); i < n; ++i) {
        const short folder = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(packages, i)));
        if (folder != path) startup_doload(folder, kind);
    }
    object_free(packages);
}

}  // namespace

long startup_doload(short path, long kind)
{
    return load_folder(path, kind, 0);
}

void startup_loadinit(void)
{
    load_named_folder("init", STARTUP_FOLDER_INIT);
}

void startup_loadextensions(void)
{
    load_named_folder("extensions", STARTUP_FOLDER_EXTENSIONS);
}
