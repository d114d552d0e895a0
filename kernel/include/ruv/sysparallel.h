// Parallel worker tasks (one function run on several threads at once, the caller
// taking a share itself) and the dependency graph with its scheduler and parallel
// iterator.
#pragma once

#include "ruv/core.h"
#include "ruv/object.h"

RUV_BEGIN_C

#define SYSPARALLEL_MAX_WORKERS 64

// Priority flags of a task.
enum {
    SYSPARALLEL_PRIORITY_LOW = 0,
    SYSPARALLEL_PRIORITY_MEDIUM = 4,
    SYSPARALLEL_PRIORITY_HIGH = 8,  // real-time workers
    SYSPARALLEL_PRIORITY_TASK_LOCAL = 0x20,
    SYSPARALLEL_PRIORITY_TASK_LOCAL_ALT = 0x80
};

// Run flags: bit 0 keeps the work off the pool threads (only the last worker runs).
enum { SYSPARALLEL_RUN_CALLER_ONLY = 1 };

struct _sysparallel_worker;
typedef void (*sysparallel_workerproc)(struct _sysparallel_worker *worker);
typedef struct _sysparallel_pool t_sysparallel_pool;

typedef struct _sysparallel_task {
    object ob;
    void *obex;
    void *data;
    method workerproc;
    atom_long workercount;
    struct _sysparallel_worker **workers;  // SYSPARALLEL_MAX_WORKERS entries
    char priority;
    char benchmark;
    atom_long iteration;
    double begintime;
    double endtime;
    volatile long cancel;
    t_sysparallel_pool *pool;  // the task's own pool, made on first need
    atom_long maxworkercount;
    unsigned long runflags;
} t_sysparallel_task;

typedef struct _sysparallel_worker {
    object ob;
    void *obex;
    void *data;
    method workerproc;
    t_sysparallel_task *task;
    atom_long id;
    double begintime;
    double endtime;
} t_sysparallel_worker;

RUV_API void sysparallel_init(void);
RUV_API long sysparallel_processorcount(void);
RUV_API t_sysparallel_task *sysparallel_task_new(void *data, method workerproc, long workers);
RUV_API long sysparallel_task_workercount(t_sysparallel_task *task, long workers);
// 0, or -1 when the task's pool is running another execution.
RUV_API long sysparallel_task_execute(t_sysparallel_task *task);
RUV_API long sysparallel_task_cancel(t_sysparallel_task *task);
RUV_API void sysparallel_task_free(t_sysparallel_task *task);
RUV_API void sysparallel_task_benchprint(t_sysparallel_task *task);
RUV_API t_sysparallel_worker *sysparallel_worker_new(void *data, method workerproc, t_sysparallel_task *task);
RUV_API long sysparallel_worker_execute(t_sysparallel_worker *worker);
RUV_API void sysparallel_worker_free(t_sysparallel_worker *worker);

// ---- the dependency graph ------------------------------------------------------------

// Ownership flags of node and edge data.
enum { MULTIGRAPH_DATA_KEEP = 1, MULTIGRAPH_DATA_KEEP_ALT = 2, MULTIGRAPH_DATA_MEMORY = 4 };

// Flags of multinode_iterfun.
enum {
    MULTINODE_ITER_UPSTREAM = 0x01,
    MULTINODE_ITER_EDGES = 0x02,
    MULTINODE_ITER_DATA = 0x04,
    MULTINODE_ITER_ONCE = 0x08,
    MULTINODE_ITER_STOP = 0x10,
    MULTINODE_ITER_NEIGHBOURS = 0x20,
    MULTINODE_ITER_SELF = 0x40
};

typedef struct _multinode {
    object ob;
    long flags;
    void *data;
    long numinputs;
    linklist **inputs;
    long numincoming;
    long numoutputs;
    linklist **outputs;
    long numoutgoing;
    int32_t volatile donecount;  // predecessors done in the current run (atomic)
} t_multinode;

typedef struct _multiedge {
    object ob;
    long flags;
    void *data;
    t_multinode *src;
    long outlet;
    t_multinode *dst;
    long inlet;
} t_multiedge;

typedef struct _multigraph {
    object ob;
    long flags;
    void *owner;
    linklist *nodes;
    linklist *edges;
    linklist *sources;
    linklist *sinks;
    // The graph's own: where each node and edge stands in the lists above, so that
    // keeping them needs no search.
    struct _multigraph_index *index;
} t_multigraph;

typedef struct _multigraph_scheduler t_multigraph_scheduler;
typedef struct _multigraph_parallel_iterator t_multigraph_parallel_iterator;
typedef void (*multigraph_iterator_fn)(t_sysparallel_worker *worker, t_multinode *node, void *userdata);

RUV_API t_multinode *multinode_new(long inputs, long outputs, void *data, long flags);
RUV_API t_multiedge *multinode_connect(t_multinode *src, long outlet, t_multinode *dst, long inlet,
                                       void *data, long flags);
RUV_API t_multiedge *multinode_disconnect(t_multinode *src, long outlet, t_multinode *dst, long inlet);
RUV_API void multiedge_disconnect(t_multiedge *edge, t_multinode *except);
RUV_API long multinode_resizeio(t_multinode *node, long inputs, long outputs);
RUV_API long multinode_iterfun(t_multinode *node, long flags, long (*fn)(void *item, void *arg), void *arg);
RUV_API long multinode_hasdescendant(t_multinode *node, t_multinode *other);
// The order (a new list the caller frees with linklist_chuck) in which every node
// comes after those it depends on; null with *cyclenode set when a cycle closes.
RUV_API linklist *multinode_dependency_chain(t_multinode *node, t_multinode **cyclenode);

RUV_API t_multigraph *multigraph_new(void *owner, long flags);
RUV_API long multigraph_add(t_multigraph *graph, t_multinode *node);
RUV_API void multigraph_remove(t_multigraph *graph, t_multinode *node);
RUV_API void multigraph_disconnectnode(t_multigraph *graph, t_multinode *node);
RUV_API long multigraph_connect(t_multigraph *graph, t_multinode *src, long outlet, t_multinode *dst,
                                long inlet, void *data, long flags);
RUV_API long multigraph_connect_relaxed(t_multigraph *graph, t_multinode *src, long outlet, t_multinode *dst,
                                        long inlet, void *data, long flags);
RUV_API long multigraph_disconnect(t_multigraph *graph, t_multinode *src, long outlet, t_multinode *dst,
                                   long inlet);
RUV_API linklist *multigraph_dependency_chain(t_multigraph *graph, t_multinode **cyclenode);

RUV_API t_multigraph_scheduler *multigraph_scheduler_new(t_multigraph *graph);
RUV_API t_multinode *multigraph_scheduler_acquire(t_multigraph_scheduler *s);
RUV_API void multigraph_scheduler_release(t_multigraph_scheduler *s, t_multinode *node);
RUV_API void multigraph_scheduler_complete(t_multigraph_scheduler *s);

RUV_API t_multigraph_parallel_iterator *multigraph_parallel_iterator_new(t_multigraph_scheduler *s,
                                                                         void *userdata,
                                                                         multigraph_iterator_fn fn,
                                                                         long workers, long priorityflags);
RUV_API void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator *it,
                                                    t_multigraph_scheduler *s);
RUV_API void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator *it, void *userdata);
RUV_API long multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator *it);
RUV_API void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator *it);

RUV_END_C
