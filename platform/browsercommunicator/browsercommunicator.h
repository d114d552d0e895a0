// The stand-in for the browser communicator, the object bound to
// `unibrowser_communicator` that the browser backend hands its pages' requests to. It
// forwards what the application can do: the package operations to the package
// services, opening files, help and documentation to the application object; what no
// service does here it does not understand (0 or no dictionary to the backend).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class "browsercommunicator" ("nobox") and binds an instance to
// `unibrowser_communicator`, unless something is bound there already. Once.
RUV_API void browsercommunicator_init(void);
// Takes the instance off the symbol (when it is still the one bound) and frees it.
RUV_API void browsercommunicator_free(void);

RUV_END_C
