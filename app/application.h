// The application's entry in libruv: the Ruv program hands its command line over to it.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Runs the application on the calling thread (the main thread) and returns the
// process's exit status.
RUV_API int ruv_application_main(int argc, char **argv);

RUV_END_C
