// The redraw queue's test for callers that do work only to set an element: whether
// the element already waits for the next pass.
#pragma once

#include "ruv/object.h"

// True while `element` (a redraw-queue element) waits for a pass. What the caller
// wrote before the test is seen by the pass that takes the element when the answer is
// true; when it is false, the caller sets the element as before.
bool sysqelem_waiting(object *element);
