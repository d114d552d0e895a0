// Stand-ins for the outside note sequencer's classes, for a program without it:
// "zirerareeventlist" ("nobox"), a list of timed note events of eight doubles each
// (onset ms, pitch, velocity, duration ms, four more values) kept in onset order,
// and "zirerare" ("box"), a box class that holds nothing.
//
// The event list binds itself to the name given with "@name" (global-symbol binding
// under its class name) and answers, by untyped method call: "getsize", "getindex",
// "getid", "getcopy", "find", "findregion", "cloneevent", "removeevent",
// "modifyevent", "getduration" and "truncate" (which does nothing); "modifyeventvalue"
// is a direct method taking a double. Every change notifies the attached clients with
// "eventlist_changed". An event handle stays valid once its event is removed (until
// the list is freed): "getcopy" still copies it, so that cut notes can be pasted,
// while changing or removing it again does nothing.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers both classes unless they are known already. Once.
RUV_API void zirerare_initclass(void);
// Frees the event lists still alive (at shutdown); each unbinds its name first.
RUV_API void zirerare_freelists(void);

RUV_END_C
