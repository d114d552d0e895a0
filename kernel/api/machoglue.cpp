// The hand-over of kernel functions to the outside API framework RuvAPI: the framework
// cannot link libruv itself, so at early start-up it is opened from the frameworks
// folder beside libruv and each function it asks for is given to it through its setter
// "fset_<name>". Functions are found by their exported name, so a function of a layer
// that is not built yet is simply not handed over. A missing framework is no error.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "kernel/system/library_file.h"
#include "ruv/loader.h"

namespace {

// The functions the framework calls back into, by name.
constexpr const char *kHandedFunctions[] = {
    "spawn_new",           "spawn_kill",       "sched_idledequeue", "getbytes16",
    "freebytes16",         "asyncfile_create", "bitwrap_interp",    "bitwrap_filter_default",
    "bitwrap_wrap_gworld", "soundfile_info",   "sndfile_info",      "sndfile_writeheader",
};

constexpr const char *kFrameworkFile = "libRuvAPI.so";
constexpr const char *kFrameworksFolder = "frameworks";

std::mutex g_lock;
void *g_framework = nullptr;

// The folder of libruv itself.
std::string library_folder()
{
    const std::string &file = ruv::library_file();
    if (file.empty()) return {};
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// libruv's own handle, so that lookups find only the kernel's exports.
void *kernel_handle()
{
    const std::string &file = ruv::library_file();
    return file.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

using setter_fn = void (*)(void *);

}  // namespace

long machoglue_bind(const char *library)
{
    if (!library || !*library) return -1;
    std::lock_guard guard(g_lock);
    // Binding again replaces the framework bound before.
    if (g_framework) {
        dlclose(g_framework);
        g_framework = nullptr;
    }
    void *framework = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!framework) {
        dlerror();
        return -1;
    }
    void *kernel = kernel_handle();
    long handed = 0;
    for (const char *name : kHandedFunctions) {
        void *function = kernel ? dlsym(kernel, name) : nullptr;
        if (!function) continue;
        std::string setter_name = std::string("fset_") + name;
        void *setter = dlsym(framework, setter_name.c_str());
        if (!setter) continue;
        reinterpret_cast<setter_fn>(setter)(function);
        handed++;
    }
    dlerror();
    if (kernel) dlclose(kernel);
    g_framework = framework;
    return handed;
}

void machoglue_init(void)
{
    std::string folder = library_folder();
    if (folder.empty()) return;
    machoglue_bind((folder + "/" + kFrameworksFolder + "/" + kFrameworkFile).c_str());
}

void machoglue_release(void)
{
    std::lock_guard guard(g_lock);
    if (!g_framework) return;
    dlclose(g_framework);
    g_framework = nullptr;
}
