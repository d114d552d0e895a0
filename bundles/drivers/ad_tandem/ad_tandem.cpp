// The ReWire audio driver "ad_tandem": loaded by the audio engine like every audio
// driver. The driver's class comes with the driver itself; until then the bundle
// carries the link and its server.
#include "ruv/core.h"

RUV_BEGIN_C
RUV_API void ext_main(void *r);
RUV_END_C

void ext_main(void *r)
{
    (void)r;
}
