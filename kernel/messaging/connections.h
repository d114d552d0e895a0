// What the rest of the library asks of the connection layer beyond the public outlet
// calls: room for many connections that are about to be made, and giving back what
// they did not take.
#pragma once

#include <cstddef>

namespace ruv_messaging {

// Makes room in the table of receivers for that many more, so that making a
// document's cords never grows it on the way; a hint only (nothing changes when
// memory runs out). As connections are removed the table shrinks as before.
void reserve_receivers(size_t more);
// Gives back what of that room the connections made since did not take.
void trim_receivers();

}  // namespace ruv_messaging
