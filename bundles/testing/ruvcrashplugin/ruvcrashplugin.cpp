// The crashing test plug-in: loading its library ends the loading process by a fault.
// The entry points a host looks for are there, so that only the crash tells it apart.
#include <signal.h>

namespace {

[[gnu::constructor]] void crash_at_load()
{
    ::raise(SIGSEGV);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] bool ModuleEntry(void *)
{
    return true;
}

extern "C" [[gnu::visibility("default")]] bool ModuleExit()
{
    return true;
}

extern "C" [[gnu::visibility("default")]] void *GetPluginFactory()
{
    return nullptr;
}
