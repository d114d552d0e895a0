// The shipped interface definitions as the program reads them: the interface file and
// the default theme put into the private resources folder and read at start-up.
#pragma once

namespace apptest {

// False when there is no resources folder to put them into.
bool read_shipped_interface();

}  // namespace apptest
