// The graphics test box's drawing samples, shared by the box and by tests that paint
// them without a patcher: each draws with a context at a width and height.
#pragma once

#include "ruv/jgraphics.h"

#define JGRAPHICS_TESTER_SAMPLES 31

typedef void (*jgraphics_tester_sample)(t_jgraphics *g, double width, double height);

// Sample 0 to 30, or null.
RUV_API jgraphics_tester_sample jgraphics_tester_getsample(long n);
// The text of the text-layout sample: the painting box's, else the box's default.
RUV_API const char *jgraphics_tester_text(void);
// The scrolling sample's shared surface, released.
RUV_API void jgraphics_tester_freesamples(void);
