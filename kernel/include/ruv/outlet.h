// Outlets and connections: the outlet record and the connection record ("dll"),
// making outlets, connecting and disconnecting receivers with the type check,
// the queries of patchers and patch cords, connection monitors, the sending
// entries with their recursion guard, the list, grab and atom helpers, the seams
// that the patcher and the message debugger fill in, and the per-thread state.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

// A connection: one receiver of an outlet, with the receiver's method for the
// outlet's declared type. A kernel object (class "dll") of the reduced header (method
// list and magic only). Its monitors (under keys such as "monitor") are kept beside it,
// made when the first one is added.
typedef struct _dll {
    messlist *mlist;
    long magic;
    struct _dll *next;  // the outlet's next (older) connection
    void *receiver;     // receiving object or inlet record
    method fn;          // cached method for the declared type; null on untyped outlets
    // Kept by the connection layer: the receiver's chain of incoming connections,
    // so that freeing a receiver cuts every connection that still reaches it.
    struct _dll *rnext;
    struct _dll *rprev;
    // The outlet this connection belongs to, with the connection's flags (DLL_FLAG_*)
    // in its four lowest bits (outlet records are 16-byte aligned): read it through
    // dll_source and dll_flags.
    uintptr_t source_flags;
} dll;

// Connection flags. Bits 0 and 1 are the monitor's; the dead bit marks a connection
// removed while a send may still be walking past it on this thread. A monitor that
// has nothing to do while message tracing is off (a watchpoint) adds DLL_FLAG_TRACED:
// it is then called only while tracing is on, and sends through its connection keep
// the fast path the rest of the time. A connection keeps these four bits only.
enum {
    DLL_FLAG_MONITOR = 0x1,  // call the monitor on every delivery
    DLL_FLAG_BREAK = 0x2,    // stop in the message debugger
    DLL_FLAG_DEAD = 0x4,
    DLL_FLAG_TRACED = 0x8  // call the monitor only while tracing is on
};
#define DLL_FLAG_BITS ((uintptr_t)0xf)

// The connection's flags (DLL_FLAG_*) and its outlet (null while it is in no outlet's
// list), read as one word: other threads may change the flags meanwhile.
static inline int64_t dll_flags(const dll *c)
{
    return (int64_t)(__atomic_load_n(&c->source_flags, __ATOMIC_RELAXED) & DLL_FLAG_BITS);
}
static inline struct outlet *dll_source(const dll *c)
{
    return (struct outlet *)(__atomic_load_n(&c->source_flags, __ATOMIC_RELAXED) & ~DLL_FLAG_BITS);
}

// Outlet flags.
enum {
    OUTLET_FLAG_DISABLED = 0x10,
    // In the probe state while a probe keeps the last-message record; in the flags
    // as well while none of the probe's methods serves the outlet.
    OUTLET_FLAG_CACHED = 0x20
};

// An outlet record. Reduced header: method list and magic only, the magic in the
// low half of its word (an object's magic is told by its low 32 bits), the outlet's
// flags word in the high half: what every send compares as one with the magic.
typedef struct outlet {
    messlist *mlist;
    uint32_t magic;  // OBJECT_MAGIC while valid, 0 after free
    char flags;      // OUTLET_FLAG_*
    // Kept by delivery: which sending entry the cached methods serve (from the type),
    // and the key that lets a send skip the checks that do not apply to this outlet.
    char kind;
    uint16_t fastkey;
    dll *connections;     // first connection (the newest), or null
    object *owner;        // the object that sends through it; may be null
    // The declared type (null for an untyped outlet), read through outlet_gettype. Once
    // the outlet has the part that few outlets need, the word holds that part with
    // bit 0 set, and the part holds the type: the state of an event probe with the
    // last-message records of the threads sending here, and, for the ports of
    // subpatchers, where a number sent here ends up after the records that only pass
    // it on. Made on its first use and freed with the outlet.
    uintptr_t type_extra;
    struct outlet *next;  // next outlet of the same owner
    // The only connection's receiver and cached method, while the outlet has exactly
    // one connection without monitor flags (fast_fn null otherwise).
    void *fast_receiver;
    method fast_fn;
} outlet;

// The outlet's declared type, or null for an untyped outlet.
RUV_API symbol *outlet_gettype(const outlet *x);

// ---- creation ------------------------------------------------------------------

// An outlet with the declared type gensym(type) (null: untyped) at the head of the
// owner's outlet list.
RUV_API outlet *outlet_new(void *owner, const char *type);
RUV_API outlet *bangout(void *owner);
RUV_API outlet *intout(void *owner);
RUV_API outlet *floatout(void *owner);
RUV_API outlet *listout(void *owner);
// At the tail of the owner's list; `name` is not used.
RUV_API outlet *outlet_append(object *owner, symbol *name, symbol *type);
// Behind `previous`, or at the head when it is null; `name` is not used.
RUV_API outlet *outlet_insert_after(object *owner, symbol *name, symbol *type, outlet *previous);

// ---- connections ---------------------------------------------------------------

// 0 when the connection was made, 1 when it was refused (already connected, or the
// receiver does not take the declared type). The newest connection is delivered to
// first.
RUV_API long outlet_add(outlet *x, void *receiver);
// True when outlet_add would succeed; makes nothing and posts nothing.
RUV_API long outlet_canadd(outlet *x, void *receiver);
RUV_API void outlet_rm(outlet *x, void *receiver);

// Steps of chainapply.
enum { CHAIN_CHECK = 0, CHAIN_ADD = 1, CHAIN_REMOVE = 2 };
// One step for an outlet and a receiver: 0 done (or accepted), 1 refused.
RUV_API long chainapply(outlet *x, void *receiver, long step, long verbose);

// ---- queries -------------------------------------------------------------------

RUV_API long outlet_count(object *x);
RUV_API outlet *outlet_nth(object *x, long n);  // from 0
RUV_API void *outlet_get(outlet *x);            // receiver of the first connection
RUV_API long outlet_connected(outlet *x, object *receiver);
RUV_API long outlet_getorder(outlet *x, void *receiver);  // from 0 at the head, -1
RUV_API long outlet_ordinal(outlet *x);
// The inlet whose target the outlet is, as inlet_chain made it (a patcher's inlet that
// feeds its inlet box's outlet), or null.
RUV_API struct inlet *outlet_feeder(outlet *x);
RUV_API long outlet_hasmultipleconnections(outlet *x);
// True for an outlet record.
RUV_API long outlet_isoutlet(void *x);
// The last-message record; answers whether it holds data. With a non-zero *count and
// an array, at most *count atoms are copied; otherwise an array is allocated with
// sysmem_newptr for the caller to free.
RUV_API long outlet_cache_getdata(outlet *x, symbol **selector, long *count, atom **atoms, int64_t *stamp);
// Makes the mutex of the last-message records (object start-up).
RUV_API void outlet_cache_init(void);

// Disables (0) or enables an outlet: a disabled outlet sends nothing.
RUV_API void outlet_enable(outlet *x, long on);

// ---- monitors ------------------------------------------------------------------

// Sets the flags word of the connection to the receiver, and stores the monitor
// under `key` in the connection's store (replacing, without freeing, what was there).
// 0 when there is no such connection.
RUV_API long outlet_addmonitor(outlet *x, object *monitor, void *receiver, symbol *key, int64_t flags);
// Clears the flag bits and removes the entry under `key`; 0 when not connected.
RUV_API long outlet_removemonitor(outlet *x, void *receiver, symbol *key, int64_t flags);
// Sends the object stored under `key` the message `key` with (selector, count, atoms).
RUV_API void dll_notify(dll *connection, symbol *key, symbol *selector, long count, atom *atoms);

// ---- connection records ----------------------------------------------------------

RUV_API void dll_initclass(void);
RUV_API dll *dll_new(dll *next);
RUV_API void dll_free(dll *x);

// ---- notification of patch-cord changes ------------------------------------------

// Tells the owner ("userconnect") that cords of the outlet changed, or the objects
// upstream when the outlet is fed by an inlet.
RUV_API void outlet_notify(outlet *x);
RUV_API void checkchain(outlet *x);

// ---- freeing -------------------------------------------------------------------

// Free function of the outlet class: disconnects everything and unlinks the outlet.
RUV_API void outlet_free(outlet *x);
// Removes the patch cords drawn for the outlet first, then frees it.
RUV_API void outlet_delete(outlet *x);
// Frees every outlet of the object (its free step).
RUV_API void outlet_freeall(object *x);
// Cuts every connection whose receiver is x (an object or a record) from the outlets
// that reach it. Called when x is freed.
RUV_API void outlet_disconnect_receiver(void *x);

// ---- sending -------------------------------------------------------------------
//
// Every entry answers (void *)1 when the message went out and 0 when nothing was
// sent (null or disabled outlet, recursion guard, debugger abort). Counts are read
// as signed 16-bit values.

RUV_API void *outlet_bang(outlet *x);
RUV_API void *outlet_int(outlet *x, atom_long n);
RUV_API void *outlet_float(outlet *x, double f);
RUV_API void *outlet_list(outlet *x, symbol *selector, long count, atom *atoms);
RUV_API void *outlet_anything(outlet *x, symbol *selector, long count, atom *atoms);
RUV_API void *outlet_anything_exact(outlet *x, symbol *selector, long count, atom *atoms);
// What each receiver emits during the message goes to the substitute outlets'
// connections (the grab object).
RUV_API void *outlet_substmess(outlet *x, outlet *substitutes, symbol *selector, long count, atom *atoms);
// outlet_substmess on each receiver, which must be an outlet.
RUV_API void *outlet_fanmess(outlet *x, outlet *substitutes, symbol *selector, long count, atom *atoms);
// Chooses the entry from the atoms: int, float, a symbol selector or a list.
RUV_API void *outlet_atoms(outlet *x, long count, atom *atoms);

// For each connection into an inlet record whose holder has the class name: sends
// the holder object_method(holder, selector, a1, a2).
RUV_API void outlet_msg(outlet *x, symbol *classname, symbol *selector, void *a1, void *a2);

// ---- delivery helpers ----------------------------------------------------------

// How a list reaches an object: its list method, else spread over its inlets.
RUV_API void stdlist(object *x, symbol *selector, long count, atom *atoms);
// The object's int method with the value truncated toward zero.
RUV_API void stdfloat(object *x, double f);
// Reports a message the receiver has no method for.
RUV_API void nomess(object *x, symbol *selector);
// Sends the receiver the message while its outlets use the substitutes' connections.
RUV_API void substmess(object *receiver, outlet *sending, outlet *substitutes, symbol *selector, long count,
                       atom *atoms);

// ---- the recursion guard and the top-level patcher -------------------------------

// Disables the outlets of the object's top-level patcher until its error bar is
// dismissed.
RUV_API void object_patcher_disableoutlets(object *x);
RUV_API object *object_top_patcher(object *x);
RUV_API object *object_top_patcher_with_fallback(object *x);

// The text of the error bar after a runaway feedback loop.
#define OUTLET_STACK_OVERFLOW_TEXT "stack overflow -- outlets are disabled until this message is cleared"

// What delivery needs from the patcher. Any hook may be null; without
// outletsdisabled no patcher can be disabled.
typedef struct _outlet_patcher_hooks {
    // The top-level patcher of a patcher (a top-level patcher answers itself).
    object *(*toppatcher)(object *patcher);
    // The address of the top-level patcher's outlets-disabled byte, or null.
    char *(*outletsdisabled)(object *toppatcher);
    // Shows the text as an error bar owned by `owner` (main thread) and answers 1;
    // when the user dismisses it the patcher sends the owner "errordismissed". A
    // patcher without a view posts the text on obj instead and answers 0: nobody can
    // dismiss a bar there, so its outlets are enabled again at once.
    long (*error_obtrusive_owner)(object *patcher, object *obj, const char *text, object *owner);
} outlet_patcher_hooks;

// Installs the patcher's hooks (copied); null removes them.
RUV_API void outlet_set_patcher_hooks(const outlet_patcher_hooks *hooks);

// Process-wide count of pending overflows and disabled patchers.
RUV_API long outlet_overflow_count(void);

// ---- the message debugger's seam ---------------------------------------------------

// The trace switch the message debugger turns on; delivery reads it once per send.
RUV_API void outlet_trace_set(long on);
RUV_API long outlet_trace_get(void);

// What delivery asks of the message debugger while tracing. Null hooks are skipped.
typedef struct _outlet_debug_hooks {
    long (*active)(void);    // true when this thread may step (main thread, or no other can)
    long (*stepping)(void);  // true while the step loop runs
    long (*abortwanted)(void);
    void (*clearabort)(void);
    void (*push_outlet)(outlet *x, symbol *selector, long count, atom *atoms);
    void (*pop_outlet)(outlet *x);
    long (*toppushedby)(object *owner);  // true when the top node was pushed by owner
    void (*popall)(void);
    void (*outlet_target)(dll *connection);
} outlet_debug_hooks;

RUV_API void outlet_set_debug_hooks(const outlet_debug_hooks *hooks);
// A copy of the hooks installed now.
RUV_API void outlet_get_debug_hooks(outlet_debug_hooks *hooks);

// ---- per-thread state ----------------------------------------------------------

// Frees the calling thread's delivery state (the thread layer calls it when a timer
// thread ends, and any thread that sent calls it as it ends); a later send makes it
// again.
RUV_API void outlet_thread_destroy(void);

// Sending entries running on the calling thread.
RUV_API long outlet_thread_depth(void);

RUV_END_C

#ifdef __cplusplus
// Every box has an outlet or more, so the record is kept within four pool granules.
static_assert(offsetof(outlet, magic) == 8 && offsetof(outlet, flags) == 12 && offsetof(outlet, kind) == 13 &&
                  offsetof(outlet, fastkey) == 14 && offsetof(outlet, connections) == 16 &&
                  offsetof(outlet, type_extra) == 32 && offsetof(outlet, next) == 40 &&
                  offsetof(outlet, fast_fn) == 56 && sizeof(outlet) == 64,
              "outlet layout");
// One per cord: four pool granules.
static_assert(offsetof(dll, next) == 16 && offsetof(dll, rnext) == 40 && offsetof(dll, source_flags) == 56 &&
                  sizeof(dll) == 64,
              "connection layout");
#endif
