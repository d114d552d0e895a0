// The Lua texts of the material system, built in: the main script it runs once in its
// Lua state, and the modules that script requires, by name (ended by a null name).
#pragma once

struct tzl_material_lua_text {
    const char *name;
    const char *text;
};

extern const char *const tzl_material_lua_main;
extern const tzl_material_lua_text tzl_material_lua_modules[];
