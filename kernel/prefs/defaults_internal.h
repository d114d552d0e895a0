// What the defaults objects read from the registration table inside kernel/prefs.
#pragma once

#include "ruv/core.h"

namespace ruv_prefs {

// The class recorded for (class name, attribute name), or null.
ruvclass *defaults_registered_class(symbol *classname, symbol *attrname);

}  // namespace ruv_prefs
