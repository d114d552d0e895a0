// The file libruv itself was loaded from, as the dynamic loader names it: the
// application's folders and the outside API framework are found beside it.
#pragma once

#include <string>

namespace ruv {

// The path of libruv as loaded (empty when it cannot be told). Found once, from the
// loaded objects' address ranges: asking for the symbol nearest an address would walk
// the library's whole symbol table each time.
const std::string &library_file();

}  // namespace ruv
