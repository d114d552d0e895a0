// What the library remembers about messages an object does not answer: a
// process-wide count of the changes that can make an object or a class answer a
// message it did not answer before (a method, an attribute or a decorator added to a
// class or to one object, a method list replaced, a class made a subclass), and the
// test that asks an object only when that count has moved since it last found
// nothing there. A question that most receivers never answer (one every new box asks
// its patcher) then costs a comparison instead of a search of the receiver's methods
// and attributes.
#pragma once

#include <atomic>
#include <cstdint>

#include "ruv/core.h"

namespace ruv_answers {

extern std::atomic<uint64_t> g_changes;

// Called after every change that can make a receiver answer a selector it did not:
// after, so that a search that ran before the change is never kept past it.
inline void changed()
{
    g_changes.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace ruv_answers

// True when object_method(x, selector, ...) is known to find nothing of x's to call
// (no method of its class or of its own, no attribute accessor, no decorator to
// follow) and so answers null without calling anything. False when it may call
// something, and for an object that is not live (the call then reports it). A
// "nothing" found is remembered per thread until the count of changes moves.
bool object_known_silent(object *x, symbol *selector);

// The method object_method(x, selector, ...) calls straight on its first hop (x's own
// entry or its class's), or null when it would do anything else there (forward,
// call an attribute accessor or a decorator) or x is not live. It holds while x's
// class and the count of changes stay as they were.
method object_method_direct(object *x, symbol *selector);

// object_method(x, selector, a1, a2, a3) for a receiver that is sent one selector many
// times (a connection's monitor, once per message): the method it finds straight in x
// is kept per thread while x's class and the count of changes stay as they were, so
// the search runs once. Anything that is not a plain method of x (forwarding, an
// attribute, a decorator) goes through object_method as before. x is live: the caller
// has tested it.
void *object_method_kept(object *x, symbol *selector, void *a1, void *a2, void *a3);
