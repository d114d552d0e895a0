// The event probe of an outlet: while an object is set as the outlet's probe, the
// outlet keeps the last message it sends (read with outlet_cache_getdata) and the
// object is sent "setdata" on the main thread, once for however many messages passed
// since the last time.
#pragma once

#include "ruv/core.h"
#include "ruv/outlet.h"

RUV_BEGIN_C

// Sets the outlet's probe (null clears it; the kept message stays readable).
RUV_API void outlet_seteventprobe(outlet *x, object *probe);
RUV_API object *outlet_geteventprobe(outlet *x);

RUV_END_C
