// The reference window: a small patcher built in code that shows one class's
// documentation (or a code-generator namespace's operator list) with back and forward
// history, following the selection of the patcher window whose drawer holds it.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void refbarwindow_initclass(void);

RUV_END_C
