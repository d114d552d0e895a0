// Small system services: quit tasks run at shutdown, modal alerts, modifier-key and
// mouse-button queries, a strictly increasing tick count, system information, the
// symbol FIFO, and the retired entry points kept so that old bundles still bind.
#pragma once

#include "ruv/core.h"
#include "ruv/post.h"

RUV_BEGIN_C

// ---- quit tasks ------------------------------------------------------------------------

typedef void (*quittask_fn)(void *arg);
typedef struct _quittask {
    struct _quittask *next;
    quittask_fn fn;
    void *arg;
} t_quittask;

// Adds a task in front of the others; answers its record.
RUV_API t_quittask *quittask_install(quittask_fn fn, void *arg);
// Remove the first task with that function (and argument).
RUV_API void quittask_remove(quittask_fn fn);
RUV_API void quittask_remove2(quittask_fn fn, void *arg);
// Runs the tasks from the front, newest first, until none is left (tasks added
// meanwhile run too).
RUV_API void quittask_exec(void);

RUV_END_C

RUV_BEGIN_C

// ---- alerts ----------------------------------------------------------------------------

// Shows the message (at most 255 characters) with "OK"; from another thread the
// message waits for the main thread (a second one while one waits is dropped).
RUV_API void ouchstring(const char *format, ...) RUV_PRINTF(1, 2);
// "Yes", "No", "Cancel": 1, 3 or 2.
RUV_API short advise(const char *format, ...) RUV_PRINTF(1, 2);
RUV_API short advise_explain(const char *message, const char *informative, const char *button1,
                             const char *button2, const char *button3);
// "Save", "Cancel", "Don't Save" on the window: 1, 3 or 2.
RUV_API short wind_advise(object *window, const char *format, ...) RUV_PRINTF(2, 3);
RUV_API short wind_advise_explain(object *window, const char *message, const char *informative,
                                  const char *button1, const char *button2, const char *button3);
RUV_API void wind_nocancel(void);
RUV_API void wind_nosave(void);
// The no-cancel flag (the no-save flag is g_ruv_advise_nosave); the window-closing
// code reads and clears them.
RUV_API extern char g_ruv_advise_nocancel;
RUV_API void memouch(void);
RUV_API void readerror(const char *name);

// ---- input state -----------------------------------------------------------------------

RUV_API short CmdPeriodDown(void);
RUV_API short OptionKeyDown(void);
RUV_API short ShiftKeyDown(void);
RUV_API short CmdKeyDown(void);
RUV_API short CtrlKeyDown(void);
// Command 256, shift 512, caps lock 1024, option 2048, control 4096.
RUV_API short CurrentOptionKeysDown(void);
RUV_API short IsKeyDown(long keycode);
RUV_API short IsLeftMouseButtonDown(void);
RUV_API short AnyKeyDown(void);
// Sixtieths of a second; each call answers more than the one before.
RUV_API unsigned long UniqueTickCount(void);

// ---- system information ----------------------------------------------------------------

RUV_API void sysinfo_acquire(void);
RUV_API void sysinfo_getappname(void);
// "Linux <release> <machine>".
RUV_API const char *sysinfo_getosversionstring(void);
RUV_API void sysinfo_getosversion(long *major, long *minor, long *bugfix);
RUV_API void sysinfo_gestalt_get_sysvers(long *major, long *minor, long *bugfix);
// One binary-coded-decimal byte per part: 6.1.0 gives 0x060100.
RUV_API long sysinfo_gestalt_get_sysv(void);
RUV_API symbol *sysinfo_gestalt_get_systemversion(void);
RUV_API long sysinfo_gestalt_get_pid(void);
RUV_API symbol *sysinfo_gestalt_get_processname(void);
RUV_API long sysinfo_gestalt_get_processorcount(void);
RUV_API int64_t sysinfo_gestalt_get_physicalmemory(void);
RUV_API symbol *sysinfo_gestalt_get_hostname(void);
RUV_API struct _atomarray *sysinfo_gestalt_get_arguments(void);
RUV_API dictionary *sysinfo_gestalt_get_environment(void);

// ---- the symbol FIFO -------------------------------------------------------------------

typedef struct _fifo {
    object ob;
    linklist *items;  // newest first; never frees its symbols
    long capacity;
    long flags;
} t_fifo;

enum { FIFO_FROMATOMS_UNIQUE = 2, FIFO_FROMATOMS_FORWARD = 4 };

RUV_API t_fifo *fifo_new(long capacity);
RUV_API symbol *fifo_add(t_fifo *x, symbol *s);
RUV_API void fifo_add_unique(t_fifo *x, symbol *s);
RUV_API long fifo_contains(t_fifo *x, symbol *s);
RUV_API long fifo_getitemcount(t_fifo *x);
RUV_API void fifo_deleteindex(t_fifo *x, long index);
RUV_API void fifo_clear(t_fifo *x);
RUV_API void fifo_getall_newestfirst(t_fifo *x, long *count, symbol ***symbols);
RUV_API void fifo_symbols_toatoms_newestfirst(t_fifo *x, long *count, atom **atoms);
RUV_API void fifo_symbols_fromatoms(t_fifo *x, long count, atom *atoms, long flags);

// ---- retired and empty entry points ------------------------------------------------------

RUV_API void plug_setloopfun(void *fn);
RUV_API void CopyFromGWorld(void);
RUV_API void GWorldFromPict(void);
RUV_API void drawstr(const char *text);
RUV_API void ruvupdatechecker_init(void);
RUV_API void ruvupdatechecker_startcheck(void);
RUV_API void *ruvupdatechecker_new(void);
RUV_API void wind_setcursor(short type);
RUV_API void movecursor(long point);
RUV_API void *ed_new(object *owner);
RUV_API void ed_settext(void *editor, const char *text);
RUV_API void ed_vis(void *editor);
RUV_API long ruv_cef_isavailable(void);
RUV_API long ruv_cef_startup(void);
RUV_API long ruv_cef_shutdown(void);
RUV_API void cweb_getproxyurlfromfile(void);

RUV_END_C
