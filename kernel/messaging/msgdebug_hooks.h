// What the message debugger asks of the patcher model above it, which it may not call:
// the cord that carried a send and the watchpoint on a cord. The model fills the table
// in as the library loads; until then the debugger shows no cord.
#pragma once

#include "ruv/core.h"

struct MsgDebugHooks {
    object *(*cord)(object *patcher, object *sender, object *receiver, long outlet, long inlet);
    object *(*wiretap)(object *cord);
    long (*wiretap_id)(object *wiretap);
};

// The one table, constant-initialised so the model may fill it in from its own
// load-time initialisers.
RUV_API MsgDebugHooks &msgdebug_hooks();
