// Debug statistics: the calls through which code records counters, answered here in
// the kernel, where the code that records them lives. No debug-settings class exists
// in this system: counters are neither kept nor asked for.
#include "ruv/mainthread.h"

long ruvdebug_setformat(symbol *, const char *, ...)
{
    return 0;
}

long ruvdebug_setatoms(symbol *, long, atom *)
{
    return -1;
}

long ruvdebug_isenabled(void)
{
    return 0;
}
