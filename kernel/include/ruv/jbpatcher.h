// The embedded patcher box "bpatcher": a box showing a whole patcher, loaded from a
// patcher file by name or embedded in the document that holds the box.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the box class "bpatcher"; a second call does nothing.
RUV_API void jbpatcher_initclass(void);

RUV_END_C
