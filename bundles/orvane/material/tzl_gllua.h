// The binding of C objects to the material system's Lua state: a class of methods by
// name, objects pushed as values of that class and taken back.
#pragma once

#include <lauxlib.h>
#include <lua.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_LUA_API __attribute__((visibility("default")))

// Methods of a class for values pushed with tzl_lua_pushobject; registering again
// replaces them.
TZL_LUA_API void tzl_lua_class_register(lua_State *L, const char *classname, const luaL_Reg *methods);
// Pushes a value of the class that stands for the object.
TZL_LUA_API void tzl_lua_pushobject(lua_State *L, const char *classname, void *object);
// The object behind the value at the index when it is of the class, else null.
TZL_LUA_API void *tzl_lua_checkto(lua_State *L, int index, const char *classname);

// Raises the text as the Lua error, as it stands (no position before it).
TZL_LUA_API int tzl_lua_raise(lua_State *L, const char *text);

#ifdef __cplusplus
}
#endif
