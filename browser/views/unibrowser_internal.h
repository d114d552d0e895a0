// What the browser window's files share: its three kinds and their page addresses.
#pragma once

#include <string>

#include "ruv/core.h"
#include "ruv/symbol.h"

namespace unibrowser {

// The kinds: "file" and "pman" are themselves, anything else is "docs".
enum Kind { kDocs, kFile, kPman, kKinds };

Kind kind_of(symbol *kind);
symbol *kind_symbol(Kind k);

// The "file://" address of the kind's entry page; empty when none was found.
std::string &base_url(Kind k);

}  // namespace unibrowser
