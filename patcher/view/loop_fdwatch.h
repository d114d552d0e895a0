// Watching file descriptors from the toolkit's message loop. Libraries opened at run
// time (the web view's) cannot reach the toolkit's event-loop calls, which stay hidden
// inside libruv; these two carry them across.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Calls `ready(fd, context)` on the main thread whenever poll reports any of `events`
// (POLLIN, POLLOUT...) on `fd`. One callback per descriptor: watching it again
// replaces it.
RUV_API void ruv_loop_watchfd(int fd, short events, void (*ready)(int fd, void *context), void *context);

// Stops watching `fd`; a descriptor not watched is ignored.
RUV_API void ruv_loop_unwatchfd(int fd);

RUV_END_C
