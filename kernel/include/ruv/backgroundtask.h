// Background tasks (a process-wide queue served by four worker threads; each request
// runs its task and then its completion on a worker) and asynchronous file requests
// (one file thread serving reads, writes, closes and end-of-file requests from a ring).
#pragma once

#include "ruv/core.h"
#include "ruv/sysfile.h"

RUV_BEGIN_C

// ---- background tasks --------------------------------------------------------------

enum { BACKGROUNDTASK_DONE = 0, BACKGROUNDTASK_QUEUED = 1, BACKGROUNDTASK_RUNNING = 2 };

typedef struct _backgroundtask t_backgroundtask;
typedef void (*backgroundtask_fn)(void *arguments, long value, t_backgroundtask *request);

struct _backgroundtask {
    void *userpointer;
    int64_t state;
    long reserved;
    void *arguments;
    long value;
    backgroundtask_fn task;
    backgroundtask_fn completion;
};

RUV_API long backgroundtask_execute(void *arguments, long value, backgroundtask_fn task,
                                    backgroundtask_fn completion, t_backgroundtask **request,
                                    void *userpointer);
RUV_API long backgroundtask_execute_method(object *taskobj, symbol *tasksel, long taskargc, atom *taskargv,
                                           object *doneobj, symbol *donesel, long doneargc, atom *doneargv,
                                           t_backgroundtask **request, void *userpointer);
// A queued request is taken back unrun (0); a running one is waited for until its
// completion has run (1).
RUV_API long backgroundtask_cancel(t_backgroundtask *request);
// 0 after waiting for the request, -1 when it was already gone.
RUV_API long backgroundtask_join(t_backgroundtask *request);
RUV_API void backgroundtask_purge_object(object *obj);
RUV_API void backgroundtask_join_object(object *obj);
// Stops the workers; requests still queued are freed unrun.
RUV_API void backgroundtask_terminate(void);

// ---- asynchronous files -------------------------------------------------------------

enum {
    ASYNCFILE_READ = 1,
    ASYNCFILE_WRITE = 2,
    ASYNCFILE_CLOSE = 3,
    ASYNCFILE_GETEOF = 4,
    ASYNCFILE_SETEOF = 5,
    ASYNCFILE_STOP = 116
};
enum { ASYNCFILE_FLAG_SYNCHRONOUS = 1 };
#define ASYNCFILE_RING_SIZE 4096

typedef struct _asyncfile_handle {
    sysfile *file;
    int32_t value;
    int32_t permission;
} t_asyncfile_handle;

typedef struct _asyncfile_params t_asyncfile_params;
typedef void (*asyncfile_callback)(t_asyncfile_params *params);

struct _asyncfile_params {
    t_asyncfile_handle *handle;
    int32_t type;
    int32_t flags;
    int64_t count;      // bytes to read or write
    int64_t countdone;  // bytes read or written
    void *buffer;
    int64_t position;  // from the start; the end of file for types 4 and 5
    asyncfile_callback callback;
    void *userpointer;
    int64_t result;
};

RUV_API short asyncfile_create(const char *name, short path, long permission, long typecode,
                               t_asyncfile_handle **handle, long value);
RUV_API long asyncfile_read(t_asyncfile_params *params);
RUV_API long asyncfile_write(t_asyncfile_params *params);
RUV_API long asyncfile_close(t_asyncfile_handle *handle);
RUV_API long asyncfile_geteof(t_asyncfile_handle *handle, int64_t *eof);
RUV_API long asyncfile_seteof(t_asyncfile_handle *handle, int64_t eof);
RUV_API t_asyncfile_params *asyncfile_params_new(void);
RUV_API void asyncfile_params_default(t_asyncfile_params *params);
RUV_API void asyncfile_params_free(t_asyncfile_params *params);
RUV_API asyncfile_callback asyncfile_callback_new(asyncfile_callback fn);
RUV_API void asyncfile_callback_free(asyncfile_callback fn);
RUV_API long asyncfile_makerequest(t_asyncfile_params *params);
RUV_API void asyncfile_init(void);
RUV_API void asyncfile_terminate(void);

RUV_END_C
