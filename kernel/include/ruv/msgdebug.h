// The message debugger: per-thread message stacks of the sends in progress (a node per
// send, with its receiver once delivery begins), the trace switch, and the stops inside
// a delivery that run a nested main loop until the user steps, continues or aborts.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/outlet.h"
#include "ruv/systhread.h"

RUV_BEGIN_C

// Most atoms a node keeps of its message.
#define MSG_STACK_MAXATOMS 256

typedef struct _msg_stack_node {
    object ob;
    struct _msg_stack_node *older;
    struct _msg_stack_node *newer;
    symbol *selector;
    long count;        // atoms kept, at most MSG_STACK_MAXATOMS
    atom *atoms;       // owned (sysmem_newptr), or `few` for a short message
    object *sender;    // the owner of the sending outlet
    object *receiver;  // the receiver of the delivery in progress; null before the first
    long outletindex;  // the sending outlet's place among its owner's outlets, from 0
    long inletindex;   // always 0
    long watchpoint;   // number of the watchpoint on the highlighted cord, 0 when none
    atom few[4];       // a short message's atoms, kept without an allocation
} t_msg_stack_node;

typedef struct _msg_stack {
    object ob;
    systhread thread;
    int64_t clients;
    t_msg_stack_node *base;  // oldest node, null when empty
    t_msg_stack_node *top;   // newest node
    systhread_mutex mutex;
} t_msg_stack;

// Registers the stack, node and statistics classes, makes the table of stacks, binds
// "__MSG_STACK_CURRENT__" to msg_stack_current and installs the debugger in delivery.
RUV_API void msg_stack_init(void);

// The calling thread's stack, made (and registered in "stack") on first use.
RUV_API t_msg_stack *msg_stack_current(void);
RUV_API t_msg_stack_node *msg_stack_push(t_msg_stack *x, object *receiver, symbol *selector, long count,
                                         atom *atoms);
RUV_API void msg_stack_pop(t_msg_stack *x);

// What delivery calls around each traced send and before each delivery.
RUV_API void message_debug_push_outlet(t_msg_stack *x, outlet *o, symbol *selector, long count, atom *atoms);
RUV_API void message_debug_outlet_target(t_msg_stack *x, void *unused, dll *connection);
RUV_API void message_debug_pop_outlet(t_msg_stack *x, outlet *o);

// The stop: a nested main loop until msg_debug_step ends it.
RUV_API void msg_stack_traceloop(t_msg_stack *x);
RUV_API void msg_debug_pollautostep(void);

RUV_API void msg_debug_step(void);
RUV_API void msg_debug_autocontinue(void);
// Abort wanted, then a step: every send still pending returns at once.
RUV_API void msg_debug_abort(void);
// Step mode on: the next delivery on the main thread stops.
RUV_API void msg_debug_pause(void);
// Automatic stepping every 2 seconds while stopped (non-zero) or not.
RUV_API void msg_debug_setautostep(long on);
RUV_API long msg_debug_canstep(void);
RUV_API long msg_debug_canpause(void);

// True when the object sent the oldest node's message or receives any node's.
RUV_API long msg_stack_contains_object(object *x);
RUV_API long msg_stack_objectcount(void);

RUV_API void trace_enable(long state);

RUV_END_C
