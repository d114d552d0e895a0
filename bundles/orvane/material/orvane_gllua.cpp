// C objects handed to Lua as values of a class whose methods the C side registers.
#include "tzl_gllua.h"

namespace {

// Values of a class: a userdata holding the object, with the class's metatable.
struct Boxed {
    void *object;
};

}  // namespace

void tzl_lua_class_register(lua_State *L, const char *classname, const luaL_Reg *methods)
{
    luaL_newmetatable(L, classname);
    lua_newtable(L);
    for (const luaL_Reg *m = methods; m && m->name; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

void tzl_lua_pushobject(lua_State *L, const char *classname, void *object)
{
    auto *b = static_cast<Boxed *>(lua_newuserdata(L, sizeof(Boxed)));
    b->object = object;
    luaL_getmetatable(L, classname);
    lua_setmetatable(L, -2);
}

void *tzl_lua_checkto(lua_State *L, int index, const char *classname)
{
    auto *b = static_cast<Boxed *>(lua_touserdata(L, index));
    if (!b || lua_islightuserdata(L, index) || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, classname);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? b->object : nullptr;
}

int tzl_lua_raise(lua_State *L, const char *text)
{
    lua_pushstring(L, text);
    return lua_error(L);
}
