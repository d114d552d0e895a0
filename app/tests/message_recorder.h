// A receiver for outlets in tests: every message it gets becomes one line of text,
// the selector and its atoms (integers as integers, floats with up to six digits).
#pragma once

#include <string>
#include <vector>

#include "ruv/core.h"

namespace apptest {

// Made with its own log; freed with object_free.
object *recorder_new();
std::vector<std::string> &recorder_lines(object *recorder);
// Connects outlet `index` (from the left) of x to a new recorder.
object *record_outlet(object *x, long index);

}  // namespace apptest
