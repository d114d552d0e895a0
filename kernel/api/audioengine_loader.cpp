// Opening the outside audio engine RuvAudioAPI at start-up: it is opened from the
// frameworks folder beside libruv with its symbols global, so that the audio drivers
// that link it find this same copy, and its start-up call binds its control object.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "kernel/system/library_file.h"
#include "ruv/loader.h"

namespace {

constexpr const char *kEngineFile = "frameworks/libRuvAudioAPI.so";

std::mutex g_lock;
void *g_engine = nullptr;

using engine_fn = void (*)();

void call(void *library, const char *name)
{
    if (auto fn = reinterpret_cast<engine_fn>(dlsym(library, name))) fn();
    dlerror();
}

}  // namespace

long audioengine_loadfrom(const char *library)
{
    if (!library || !*library) return -1;
    std::lock_guard guard(g_lock);
    if (g_engine) return 0;
    void *engine = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    if (!engine) {
        dlerror();
        return -1;
    }
    g_engine = engine;
    call(engine, "ruvaudio_init");
    return 0;
}

long audioengine_load(void)
{
    const std::string &file = ruv::library_file();
    if (file.empty()) return -1;
    size_t slash = file.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    return audioengine_loadfrom((folder + "/" + kEngineFile).c_str());
}

void audioengine_unload(void)
{
    std::lock_guard guard(g_lock);
    if (!g_engine) return;
    call(g_engine, "ruvaudio_shutdown");
    dlclose(g_engine);
    g_engine = nullptr;
}
