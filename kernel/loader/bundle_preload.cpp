// Opening the shared objects of a folder's bundles ahead of their loading, on a thread
// of its own, so that the dynamic loader's work for them (mapping them and the system
// libraries they link, and binding every symbol of those) overlaps with the rest of the
// start-up. Nothing else happens here: no entry runs, no class is registered, nothing
// is posted. When the loader later loads such a bundle, the dynamic loader hands it the
// object already opened (or has it wait for its own lock while the object is still
// being opened), and the loader does all the rest in its own place and order, with its
// own console lines for a bundle that does not open. The shared objects are opened
// with the loader's own flags, so that its opening finds nothing left to do, and only
// from a folder bundles load from.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/loader/loader_internal.h"
#include "ruv/loader.h"

namespace {

struct Preload {
    std::thread thread;
    std::vector<void *> handles;  // written by the thread only, read once it is joined
};

std::mutex g_preload_lock;
Preload *g_preload = nullptr;

bool is_file(const std::string &file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The shared object NAME.rvq/NAME.so of every bundle folder directly inside `folder`,
// by name.
std::vector<std::string> bundle_libraries(const std::string &folder)
{
    std::vector<std::string> found;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return found;
    const std::string suffix = BUNDLE_SUFFIX;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= suffix.size() || name[0] == '.' ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string library =
            folder + "/" + name + "/" + name.substr(0, name.size() - suffix.size()) + BUNDLE_LIBRARY_SUFFIX;
        if (is_file(library)) found.push_back(std::move(library));
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

void open_all(Preload *preload, std::string folder)
{
    for (const std::string &library : bundle_libraries(folder))
        if (void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) preload->handles.push_back(handle);
}

// The preload taken out of the record, joined; its handles are closed by the caller.
Preload *take_finished()
{
    Preload *preload = nullptr;
    {
        std::lock_guard guard(g_preload_lock);
        preload = g_preload;
        g_preload = nullptr;
    }
    if (preload && preload->thread.joinable()) preload->thread.join();
    return preload;
}

void release(Preload *preload)
{
    if (!preload) return;
    // What the loader opened meanwhile stays open through its own handles.
    for (void *handle : preload->handles) dlclose(handle);
    delete preload;
}

}  // namespace

void external_preload(const char *folder)
{
    release(take_finished());
    if (!folder || folder[0] != '/') return;
    // Only code the loader would run: no constructor of a bundle it refuses runs here.
    if (!ruv_loader::bundle_folder_allowed(folder)) return;
    auto *preload = new Preload;
    try {
        preload->thread = std::thread(open_all, preload, std::string(folder));
    } catch (...) {
        // Without a thread the loader opens everything itself, as it would anyway.
        delete preload;
        return;
    }
    std::lock_guard guard(g_preload_lock);
    g_preload = preload;
}

void external_preload_finish(void)
{
    release(take_finished());
}
