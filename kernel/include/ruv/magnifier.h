// The patcher magnifier: a round, always-on-top lens showing the patcher under the
// mouse (or under itself) at twice its size, live. One per process.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Shows the magnifier when hidden, hides it when shown (nothing without a display).
RUV_API void magnifier_toggle(void);
// The process-wide magnifier object (class "magnifier"), or null before the first toggle.
RUV_API object *magnifier_get(void);

RUV_END_C
