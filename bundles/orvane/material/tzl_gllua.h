// The material system's side of Lua: its built-in texts split into the lines the Lua
// framework takes, the registration of its modules, and the binding of C objects to Lua
// (a class of methods by name, objects pushed as values of that class and taken back).
#pragma once

#include <lua.h>
#include <lauxlib.h>

#ifdef __cplusplus
#include <string>
#include <vector>

// A text as lines without line ends, with the null-ended array of their starts that the
// framework's "dolisting" and lua_module take.
struct tzl_lua_lines {
    std::vector<std::string> lines;
    std::vector<const char *> pointers;
    explicit tzl_lua_lines(const char *text);
    const char **data() { return pointers.data(); }
};

extern "C" {
#endif

#define TZL_LUA_API __attribute__((visibility("default")))

// Registers the material system's modules with the Lua framework once per process.
TZL_LUA_API void tzl_gl_material_lua_register_modules(void);

// Methods of a class for values pushed with tzl_lua_pushobject; registering again
// replaces them.
TZL_LUA_API void tzl_lua_class_register(lua_State *L, const char *classname, const luaL_Reg *methods);
// Pushes a value of the class that stands for the object.
TZL_LUA_API void tzl_lua_pushobject(lua_State *L, const char *classname, void *object);
// The object behind the value at the index when it is of the class, else null.
TZL_LUA_API void *tzl_lua_checkto(lua_State *L, int index, const char *classname);

#ifdef __cplusplus
}
#endif
