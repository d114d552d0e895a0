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
// ending with the timer thread). 0 on success, -1 when the start-up failed (then the
// shutdown undoes what ran); a second call answers the same without running again.
RUV_API long ruv_startup(void);

// Undoes, in reverse order, what the start-up steps that ran can undo (at the end
// of the process). The kernel is not started a second time in one process.
RUV_API void ruv_shutdown(void);

// The second start-up phase, after the command line's documents were handed over:
// the document-opening service is ready from here on.
RUV_API void ruv_startup_phase2(void);
RUV_API short ruv_startup_phase2_done(void);

// The option that prints each start-up and shutdown step on standard output as it
// runs ("startup: start <step> (<owner>)", "startup: stop <step> (<owner>)").
#define RUV_STARTUP_TRACE_OPTION "-trace-startup"

// The option "-startup-fail-after=<step>": the start-up stops after that step as if
// it had failed (ruv_startup answers -1) and the program shuts down from there.
#define RUV_STARTUP_FAILAFTER_OPTION "-startup-fail-after="

// Reads the options ("-..." arguments) that must be known before the early start-up
// (the trace switch, the test root of the folders). Documents are not looked at.
RUV_API void ruv_startup_setoptions(int argc, char **argv);
// Prints the steps as they run (non-zero) or only records them (0).
RUV_API void ruv_startup_settrace(long print);
// The steps that ran so far, in order, one line each as the trace prints them
// ("start <step> (<owner>)" or "stop <step> (<owner>)"); null past the end.
RUV_API long ruv_startup_tracecount(void);
RUV_API const char *ruv_startup_traceline(long index);

// ---- start-up folders ----

// Set at start when safe mode is asked for: package folders are then skipped.
RUV_API extern char g_ruv_safemode;

enum {
    STARTUP_FOLDER_INIT = 0,       // message files ("ruv ..." lines) and patchers
    STARTUP_FOLDER_EXTENSIONS = 1  // bundles and patchers
};
// Loads every start-up file of the folder and of its sub-folders (name order;
// sub-folders named "disabled" are skipped). Answers the number of files loaded.
RUV_API long startup_doload(short path, long kind);
// The application's own "init" and "extensions" folders (found with
// path_sysnameinpath); nothing when there is none.
RUV_API void startup_loadinit(void);
RUV_API void startup_loadextensions(void);

// Non-zero between ruv_early_startup and ruv_shutdown.
RUV_API short ruv_kernel_started(void);

// The application object's start-up step: makes the new-object table "#N" and binds
// "#N", "g_ruv_newest", "tazzle" and "tzl". m_obj_shutdown unbinds them.
RUV_API void m_obj_init(void);
RUV_API void m_obj_shutdown(void);

// The interface start-up: finds the "interfaces" folder and reads the interface
// definitions and colour themes from it. interface_shutdown frees them.
RUV_API void interface_init(void);
RUV_API void interface_shutdown(void);

RUV_END_C
