// The table of what the patcher model asks of the layers above it. It is constant-
// initialised, so the layers may fill it in from their own load-time initialisers.
#include "patcher/document/jpatcher_hooks.h"

namespace {

constinit PatcherHooks g_hooks{};

}  // namespace

PatcherHooks &patcher_hooks()
{
    return g_hooks;
}
