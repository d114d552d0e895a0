// The material system's side of Lua: its modules registered with the Lua framework, and
// C objects handed to Lua as values of a class whose methods the C side registers.
#include "tzl_gllua.h"

#include <cstring>

#include "orvane_material_lua_texts.h"
#include "platform/ruvlua/ruvlua.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

tzl_lua_lines::tzl_lua_lines(const char *text)
{
    const char *p = text ? text : "";
    for (;;) {
        const char *end = std::strchr(p, '\n');
        if (!end) {
            if (*p) lines.emplace_back(p);
            break;
        }
        lines.emplace_back(p, static_cast<size_t>(end - p));
        p = end + 1;
    }
    for (const std::string &l : lines) pointers.push_back(l.c_str());
    pointers.push_back(nullptr);
}

void tzl_gl_material_lua_register_modules(void)
{
    // The module objects live as long as the process: the modules stay registered.
    static std::vector<void *> *const modules = [] {
        ruv_lua_init();
        auto *made = new std::vector<void *>;
        for (const tzl_material_lua_text *t = tzl_material_lua_modules; t->name; ++t) {
            tzl_lua_lines lines(t->text);
            made->push_back(object_new(gensym("nobox"), gensym("lua_module"), gensym(t->name), lines.data()));
        }
        return made;
    }();
    (void)modules;
}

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
