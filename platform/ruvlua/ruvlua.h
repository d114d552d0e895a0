// The Lua interpreter framework RuvLua: Lua 5.1 states that open the base, string, table
// and math libraries only, a `require` that finds modules registered in the process by
// name (never files), the protected-call wrapper, and two kernel classes of the "nobox"
// namespace that ruv_lua_init registers:
//
// "lua": one interpreter.
//   "getstate"     (no arguments)                 answers the lua_State
//   "call"         typed: global name, atoms...   calls the global with the atoms as Lua
//                                                 values (integers and floats as numbers,
//                                                 symbols as strings, objects as light
//                                                 userdata), leaving its results on the
//                                                 stack; a failure posts its error and
//                                                 leaves the stack as it was
//   "dolisting"    (const char **lines, const char *chunk name or null)
//                                                 runs the lines (without line ends,
//                                                 ended by a null entry) as one chunk;
//                                                 0, or -1 with the error posted
//   "clearstack"   (no arguments)                 empties the stack
//   "lua_tostring" (long index)                   the text of that stack entry (a string
//                                                 or a number), null for anything else;
//                                                 valid while the entry stays
//
// "lua_module" (symbol *name, const char **lines): registers the module's source under
// its name in package.preload of every state, present and future, for as long as the
// object lives; a later module of the same name replaces it.
#pragma once

#include <lua.h>

#include "ruv/core.h"

#define RUVLUA_API extern "C" __attribute__((visibility("default")))

// Registers the classes "lua" and "lua_module"; calling it again does nothing.
RUVLUA_API void ruv_lua_init(void);

// lua_pcall that answers 0 on success; on an error it pops the error message, writes it
// into *error as a symbol (when error is not null) and answers the non-zero status.
RUVLUA_API int lua_ruv_pcall(lua_State *L, int nargs, int nresults, symbol **error);
