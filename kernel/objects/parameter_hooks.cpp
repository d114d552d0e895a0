// The table of what the kernel asks of the parameter system; constant-initialised so
// that the parameter system may fill it in from its own load-time initialiser.
#include "kernel/objects/parameter_hooks.h"

namespace {

constinit ParameterHooks g_hooks{};

}  // namespace

ParameterHooks &parameter_hooks()
{
    return g_hooks;
}
