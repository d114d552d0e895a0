// A stand-in for the outside script engine's box class "node.script", for a program
// without the engine. It knows one script, "q31search.server.js": "script start <path>
// <port> ..." runs it as a server in this process, listening on 127.0.0.1 only at the
// first free port from the one given (8080 when none is), and reports "port n" out of
// outlet 0. The server answers nothing but "GET /search?q=<text>", with the search's
// result dictionary as JSON; the search itself is the function the layer above hands
// in. Any other script posts "node.script: no script engine". The attribute "running"
// is 1 while the server listens.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The search the server runs for each request (called on the server's thread): 0 and
// the result filled, or non-zero when the text searches nothing.
typedef long (*nodescript_searchfn)(const char *text, dictionary *result);

// Registers "node.script" ("box") unless a class of that name is known already.
RUV_API void nodescript_initclass(void);
// The function every server answers searches with (null: none, answered 503).
RUV_API void nodescript_setsearch(nodescript_searchfn fn);

RUV_END_C
