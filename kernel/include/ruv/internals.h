// The built-in message-object classes: their registration (the early operator set-up
// and the main start-up's registration of the others), the conventions they share
// (the standard cold-inlet answer, the double-click label), and the named bus that
// send, receive and every sender by name go through.
#pragma once

#include "ruv/core.h"
#include "ruv/sched.h"

RUV_BEGIN_C

// ---- registration ----------------------------------------------------------

// Registers the seventeen operators in their integer and float forms, with their word
// names as file and help names. Early start-up; a second call does nothing.
RUV_API void obj2_init(void);

// Registers the built-in message-object classes in their fixed order. Main start-up,
// once the scheduler's timer thread runs; a second call does nothing.
RUV_API void internals_initclass(void);

// Makes the global event notifier bound to "##eventnotifier##", which input events
// are told to. 1 when it exists afterwards; a second call does nothing.
RUV_API long global_eventnotifier_init(void);

// The registration routines internals_initclass calls.
RUV_API void send_initclass(void);
RUV_API void receive_initclass(void);
RUV_API void through_initclass(void);
RUV_API void pack_initclass(void);
RUV_API void unpack_initclass(void);
RUV_API void trigger_initclass(void);

// ---- shared conventions ----------------------------------------------------

// Size of the text buffer an "assist" method writes into.
#define ASSIST_BUFSIZE 2048
// Kinds of an "assist" question.
enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };

// The standard "inletinfo" answer: every inlet but the leftmost is cold (*flag = 1).
RUV_API void stdinletinfo(object *x, void *box, long index, char *flag);

// Gives the class's "dblclick" method the label shown for a locked box's double-click
// action. Call after the method was added.
RUV_API void internals_dblclick_label(ruvclass *c, const char *label);

// ---- the named bus ---------------------------------------------------------

// A bus master or peer: an object of class "through" ("nobox"). Opaque.
typedef struct _through through;

// Called once the last delivery of a message sent with it has run.
typedef void (*through_done_fn)(void *data);

// Flags of the senders: bit 0 skips receivers that could only be served later by
// their own scheduler.
enum { THROUGH_FLAG_IMMEDIATE_ONLY = 0x1 };

// The master bound to the name, made and bound when nothing is; one reference more.
// Null after "%s: already exists" when the name is bound to another kind of object.
RUV_API through *through_new(symbol *name);
// One reference fewer; the last frees the master and unbinds the name.
RUV_API void through_detach(through *master);
// Connects a receiver's outlet: to the peer of the scheduler (made on first use), or
// with no scheduler to the master itself (served at once on the sender's thread).
RUV_API void through_add(through *master, scheduler *s, void *receiver_outlet);
RUV_API void through_rm(through *master, scheduler *s, void *receiver_outlet);

// Sends one message to every receiver of the bus. `source` is the sender's scheduler;
// receivers of another scheduler get a copy by their scheduler's clock at the sender's
// logical time. `handler` (may be null) is sent "handlesend" afterwards. `done` runs
// once the last delivery has run.
RUV_API void through_scheduler_sendit_extended(through *master, scheduler *source, object *handler,
                                               long flags, symbol *selector, long argc, atom *argv,
                                               through_done_fn done, void *donedata);
RUV_API void through_scheduler_sendit(through *master, scheduler *source, object *handler, long flags,
                                      symbol *selector, long argc, atom *argv);
RUV_API void through_scheduler_bang(through *master, scheduler *source, object *handler, long flags);
RUV_API void through_scheduler_int(through *master, scheduler *source, object *handler, long flags,
                                   atom_long n);
RUV_API void through_scheduler_float(through *master, scheduler *source, object *handler, long flags,
                                     double f);
RUV_API void through_scheduler_list(through *master, scheduler *source, object *handler, long flags,
                                    long argc, atom *argv);
RUV_API void through_scheduler_anything(through *master, scheduler *source, object *handler, long flags,
                                        symbol *selector, long argc, atom *argv);
// Outputs one message from the bus object's outlet at once.
RUV_API void through_sendit(through *peer, symbol *selector, long argc, atom *argv);

// Queries: the bus's name, its reference count, its number of peers (a master's),
// and the peer serving a scheduler (null when there is none).
RUV_API symbol *through_getname(through *x);
RUV_API long through_getrefcount(through *x);
RUV_API long through_peercount(through *master);
RUV_API through *through_findpeer(through *master, scheduler *s);

// The shared value a master keeps for value objects: (re)sizes it and copies the
// atoms in; the getter hands back the master's own array (not a copy).
RUV_API void through_setdata(through *master, long argc, atom *argv);
RUV_API void through_getdata(through *master, long *argc, atom **argv);

RUV_END_C
