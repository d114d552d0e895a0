// Event contexts: the per-thread chain that says what kind of event the running
// code serves (start-up, user interface, queue, scheduler, redraw queue, audio,
// MIDI, loading) and which object it came from.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Kinds of event (the record's type).
enum {
    EVENTCONTEXT_CLASS_UNSPECIFIED = 0,
    EVENTCONTEXT_CLASS_STARTUP = 1,
    EVENTCONTEXT_CLASS_UI = 2,
    EVENTCONTEXT_CLASS_QUEUE = 3,
    EVENTCONTEXT_CLASS_SCHEDULER = 4,
    EVENTCONTEXT_CLASS_SYSQUEUE = 5,  // the redraw queue
    EVENTCONTEXT_CLASS_AUDIO = 6,
    EVENTCONTEXT_CLASS_MIDI = 7,
    EVENTCONTEXT_CLASS_LOADING = 8,
    EVENTCONTEXT_CLASS_TRANSPORT = 11,  // a transport clock; the source is the transport
    EVENTCONTEXT_CLASS_BACKGROUND = 14
};

// Variants.
enum {
    EVENTCONTEXT_VARIANT_NONE = 0,
    EVENTCONTEXT_VARIANT_COMMAND = 256,
    EVENTCONTEXT_VARIANT_MOUSE = 512,
    EVENTCONTEXT_VARIANT_KEYBOARD = 768,
    EVENTCONTEXT_VARIANT_ENTERTEXT = 769,
    EVENTCONTEXT_VARIANT_PAINT = 770,
    EVENTCONTEXT_VARIANT_WINDOW = 771,
    EVENTCONTEXT_VARIANT_CONSTRUCTION = 1024,
    EVENTCONTEXT_VARIANT_LOADBANG = 1025,
    EVENTCONTEXT_VARIANT_DEVICEHOST = 1026,
    EVENTCONTEXT_VARIANT_DEVICEDOCUMENT = 1027
};

// Records of the thread's chain. Only the owning thread reads or changes its chain.
typedef struct _eventcontext {
    long type;       // EVENTCONTEXT_CLASS_*
    long variant;    // EVENTCONTEXT_VARIANT_*
    void *data;      // given by the beginner
    object *source;  // the object the event came from; cleared when it is freed
    int64_t id;      // process-wide, from 1
    struct _eventcontext *enclosing;
    int32_t poolflag;  // 1 while a pool record is in use (0 for allocated records, -1 for the caller's)
} eventcontext;

// Records in the pool; more contexts at once are allocated one by one.
#define EVENTCONTEXT_POOLSIZE 256

// Begins a context on the calling thread (it becomes current; the previous current
// one becomes its enclosing context) and answers it.
RUV_API eventcontext *eventcontext_begin(long type, long variant, void *data, object *source);
// Ends the current context: its enclosing one becomes current. With no current
// context, nothing happens.
RUV_API void eventcontext_end(void);
// Begins a context in a record the caller owns and keeps until it ends it with
// eventcontext_end_record (a record on the caller's stack, for contexts begun and
// ended many times a second): as eventcontext_begin, without claiming a record.
RUV_API void eventcontext_begin_record(eventcontext *record, long type, long variant, void *data,
                                       object *source);
// Ends the context begun in record, and any begun inside it and left current:
// record's enclosing context becomes current. Nothing happens when record is not in
// the calling thread's chain.
RUV_API void eventcontext_end_record(eventcontext *record);
// The calling thread's current context, or null.
RUV_API eventcontext *eventcontext_get(void);
// Makes ctx current and answers the previous one.
RUV_API eventcontext *eventcontext_set(eventcontext *ctx);
// The innermost context of the calling thread of the given type, or null.
RUV_API eventcontext *eventcontext_findtype(long type);
// Clears every source equal to obj in the calling thread's chain (object freeing).
RUV_API void eventcontext_purge(object *obj);
// Early start-up: clears the pool.
RUV_API void eventcontext_startup(void);

RUV_END_C

#ifdef __cplusplus
// Begins a context for the lifetime of the guard; ends it also when the scope is
// left by an exception.
class EventContextScope {
public:
    EventContextScope(long type, long variant, void *data, object *source)
    {
        eventcontext_begin(type, variant, data, source);
    }
    ~EventContextScope() { eventcontext_end(); }
    EventContextScope(const EventContextScope &) = delete;
    EventContextScope &operator=(const EventContextScope &) = delete;
};
#endif
