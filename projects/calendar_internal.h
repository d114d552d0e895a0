// What the calendar's files share: the clock it reads (which tests replace to fix the
// date), the reading flag that keeps loading from saving, and the window of a view.
#pragma once

#include <cstdint>

#include "ruv/core.h"

namespace calendar_detail {

using Clock = uint64_t (*)();
// The clock the calendar reads, in system seconds; null restores the system's.
RUV_API void set_clock(Clock clock);
uint64_t now();

// The calendar window open for the patcher view, or null.
RUV_API object *window_of(object *ownerview);

// While set, changes do not save the calendar.
void set_reading(bool reading);
bool reading();

}  // namespace calendar_detail
