// Kernel start-up and shutdown: the ordered early start-up every program and test
// main calls before using the kernel, and the step that brings up the application
// object's kernel part (the new-object table and the names bound at start).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Brings the kernel up on the calling thread, which becomes the main thread. A
// second call returns at once.
RUV_API void ruv_early_startup(void);

// The main start-up, after the early one (scheduler, and the later layers' steps,
// ending with the timer thread). 0 on success; a second call returns 0 at once.
RUV_API long ruv_startup(void);

// Undoes, in reverse order, what the start-up steps that ran can undo (at the end
// of the process). The kernel is not started a second time in one process.
RUV_API void ruv_shutdown_kernel(void);

// Non-zero between ruv_early_startup and ruv_shutdown_kernel.
RUV_API short ruv_kernel_started(void);

// The application object's start-up step: makes the new-object table "#N" and binds
// "#N", "g_ruv_newest", "tazzle" and "tzl". m_obj_shutdown unbinds them.
RUV_API void m_obj_init(void);
RUV_API void m_obj_shutdown(void);

RUV_END_C
