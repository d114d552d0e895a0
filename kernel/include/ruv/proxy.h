// Inlet proxies: small objects that take any message arriving at an extra inlet and
// hand it to their owner's ordinary methods while the owner can ask through which
// inlet it came (proxy_getinlet, held per thread, or the owner's number location).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Defines the "proxy" class in "nobox" (start-up; also done on first use).
RUV_API void proxy_initclass(void);

// A proxy numbered `number` for the owner and an inlet record targeting it at the
// head of the owner's inlet list. `location`, when given, holds the number while a
// message is delivered through the proxy. Null when the proxy cannot be made.
RUV_API void *proxy_new(void *owner, long number, long *location);
// The same with the record at the tail.
RUV_API void *proxy_append(void *owner, long number, long *location);
// The same with the record behind the inlet of `after`, or at the head when null.
RUV_API void *proxy_insert(void *owner, long number, long *location, void *after);
// A proxy without a record of its own; `existing`, when given, is retargeted to it.
RUV_API void *proxy_new_forinlet(void *owner, long number, long *location, struct inlet *existing);

// Retargets the proxy's old record (if any) to the owner, binds the new one and
// retargets it to the proxy; answers the old record.
RUV_API struct inlet *proxy_setinletptr(void *proxy, struct inlet *record);
RUV_API struct inlet *proxy_getinletptr(void *proxy);
// Deletes the proxy's record (when it has one) and frees the proxy.
RUV_API void proxy_delete(void *proxy);

// The number of the proxy through which the message now being delivered on this
// thread reached x; 0 for the leftmost inlet or a message from elsewhere.
RUV_API long proxy_getinlet(object *x);

// Around a send from an owner's outlets: hides the inlet number while the message
// travels and restores it afterwards.
RUV_API long proxy_enteroutlet_formaster(object *owner);
RUV_API void proxy_exitoutlet_formaster(object *owner, long kept);

RUV_END_C
