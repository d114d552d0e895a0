// What the rest of the library asks of the connection layer beyond the public outlet
// calls: room for many connections that are about to be made, and giving back what
// they did not take; and, for tests, a table of receivers that cannot grow.
#pragma once

#include <cstddef>

#include "ruv/core.h"

// While refuse is non-zero the table of receivers cannot grow, as when its memory
// cannot be had: a connection to a new receiver that needs more room is then refused.
// Tests of memory running out set it around the connections they make.
RUV_BEGIN_C
RUV_API void connections_refuse_growth(long refuse);
RUV_END_C

namespace ruv_messaging {

// Makes room in the table of receivers for that many more, so that making a
// document's cords never grows it on the way; a hint only (nothing changes when
// memory runs out). As connections are removed the table shrinks as before.
void reserve_receivers(size_t more);
// Gives back what of that room the connections made since did not take.
void trim_receivers();

}  // namespace ruv_messaging
