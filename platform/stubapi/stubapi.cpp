// The stand-in RuvAPI framework: one setter "fset_<name>" per kernel function the real
// framework takes, each storing the pointer it is given, and two queries that say what
// arrived (in order) so a test can compare it with the kernel's own exports.
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#define STUBAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::vector<std::pair<std::string, void *>> g_received;

void receive(const char *name, void *function)
{
    std::lock_guard guard(g_lock);
    for (auto &entry : g_received)
        if (entry.first == name) {
            entry.second = function;
            return;
        }
    g_received.emplace_back(name, function);
}

}  // namespace

#define STUBAPI_SETTER(name) \
    STUBAPI_EXPORT void fset_##name(void *function) { receive(#name, function); }

STUBAPI_SETTER(spawn_new)
STUBAPI_SETTER(spawn_kill)
STUBAPI_SETTER(sched_idledequeue)
STUBAPI_SETTER(getbytes16)
STUBAPI_SETTER(freebytes16)
STUBAPI_SETTER(asyncfile_create)
STUBAPI_SETTER(bitwrap_interp)
STUBAPI_SETTER(bitwrap_filter_default)
STUBAPI_SETTER(bitwrap_wrap_gworld)
STUBAPI_SETTER(soundfile_info)
STUBAPI_SETTER(sndfile_info)
STUBAPI_SETTER(sndfile_writeheader)

// The function last handed for `name`, or null when none was.
STUBAPI_EXPORT void *ruvapi_stub_received(const char *name)
{
    if (!name) return nullptr;
    std::lock_guard guard(g_lock);
    for (const auto &entry : g_received)
        if (entry.first == name) return entry.second;
    return nullptr;
}

// The number of functions received, and the name of the i-th (in arrival order).
STUBAPI_EXPORT long ruvapi_stub_count(void)
{
    std::lock_guard guard(g_lock);
    return (long)g_received.size();
}

STUBAPI_EXPORT const char *ruvapi_stub_name(long i)
{
    std::lock_guard guard(g_lock);
    if (i < 0 || i >= (long)g_received.size()) return nullptr;
    return g_received[(size_t)i].first.c_str();
}

// Forgets what arrived (a test that binds again starts clean).
STUBAPI_EXPORT void ruvapi_stub_reset(void)
{
    std::lock_guard guard(g_lock);
    g_received.clear();
}
