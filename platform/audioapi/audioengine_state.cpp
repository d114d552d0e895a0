// The engine's state calls: there is no signal chain here, so the rate is the default.
#include "platform/audioapi/audioapi.h"

float sys_getsr(void)
{
    return 44100.0f;
}
