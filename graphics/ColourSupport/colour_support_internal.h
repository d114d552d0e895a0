// Set-up shared by the colour panel's files.
#pragma once

#include "ruv/core.h"

// Registers the "colorselector" box class (once).
RUV_API void colorselector_initclass(void);
