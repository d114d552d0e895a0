// The break into a debugger behind "debug" and "debugbreak": the trap is raised only
// while a tracer is attached, because without one it would end the program.
#include "app/shell/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

long ruv_debugger_attached(void)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return tracer != 0 ? 1 : 0;
}

void ruv_debugger_break(void)
{
    if (ruv_debugger_attached()) std::raise(SIGTRAP);
}
