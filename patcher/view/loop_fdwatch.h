// Watching file descriptors from the toolkit's message loop. Libraries opened at run
// time (the web view's) cannot reach the toolkit's event-loop calls, which stay hidden
// inside libruv; these two carry them across.
#pragma once

#include <functional>

#include "ruv/core.h"

// Calls `ready(fd)` on the main thread whenever poll reports any of `events` (POLLIN,
// POLLOUT...) on `fd`. One callback per descriptor: watching it again replaces it.
RUV_API void ruv_loop_watchfd(int fd, short events, std::function<void(int)> ready);

// Stops watching `fd`; a descriptor not watched is ignored.
RUV_API void ruv_loop_unwatchfd(int fd);
