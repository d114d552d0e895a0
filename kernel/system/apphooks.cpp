// The application's answers to the kernel, kept as one table set once at load.
#include "kernel/system/apphooks.h"

#include <atomic>

namespace {

// constinit sets the null before any run-time initialiser runs, so a table installed during
// loading is not overwritten later by this variable's own initialisation.
constinit std::atomic<const AppHooks *> g_hooks{nullptr};

// The acquire load pairs with the release store in apphooks_set: a thread that sees the table also
// sees its entries filled in.
const AppHooks *hooks()
{
    return g_hooks.load(std::memory_order_acquire);
}

}  // namespace

void apphooks_set(const AppHooks *table)
{
    g_hooks.store(table, std::memory_order_release);
}

object *apphooks_appobject()
{
    // The pointer is loaded once and kept, so a table removed between the test and the call cannot
    // turn h into null.
    const AppHooks *h = hooks();
    return h && h->appobject ? h->appobject() : nullptr;
}

const char *apphooks_commandline()
{
    const AppHooks *h = hooks();
    return h && h->commandline ? h->commandline() : nullptr;
}

bool apphooks_quitting()
{
    const AppHooks *h = hooks();
    return h && h->quitting && h->quitting();
}

void apphooks_lockoverdrive(bool lock)
{
    const AppHooks *h = hooks();
    if (h && h->lockoverdrive) h->lockoverdrive(lock ? 1 : 0);
}

void apphooks_reveal(object *obj)
{
    const AppHooks *h = hooks();
    if (h && h->reveal) h->reveal(obj);
}

void apphooks_overdrivechanged(char on)
{
    const AppHooks *h = hooks();
    if (h && h->overdrive_changed) h->overdrive_changed(on);
}
