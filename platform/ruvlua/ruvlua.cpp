// The Lua framework's states, its `require` over the modules registered in the process,
// the protected-call wrapper and the classes "lua" and "lua_module".
//
// A state opens the base, string, table and math libraries and nothing else: no files,
// no processes, no loading of native code. The base library's file loaders go too, so a
// script reaches nothing outside the state but what the C side hands it. Modules come
// only from lua_module objects, through package.preload.
#include "platform/ruvlua/ruvlua.h"

#include <lauxlib.h>
#include <lualib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

struct t_lua {
    object ob;
    lua_State *L;
};

struct t_lua_module {
    object ob;
    symbol *name;
};

// One registered module source; the newest registration of a name is the one in force.
struct ModuleSource {
    const t_lua_module *owner;
    symbol *name;
    std::string text;
};

// What every state of the process shares: the registered modules and the live states
// that must hear of a module coming or going.
struct Registry {
    std::mutex lock;
    std::vector<ModuleSource> modules;
    std::vector<lua_State *> states;
};

Registry &registry()
{
    static Registry r;
    return r;
}

ruvclass *g_lua_class = nullptr;
ruvclass *g_module_class = nullptr;

// Keys of the registry table where a state keeps its own package tables, so that a
// script replacing the global `package` does not unhook `require`.
const char kLoadedKey[] = "ruvlua.loaded";
const char kPreloadKey[] = "ruvlua.preload";
// The value package.loaded holds for a module while its loader runs.
const char kLoadingKey[] = "ruvlua.loading";

std::string join_lines(const char *const *lines)
{
    std::string text;
    if (!lines) return text;
    for (const char *const *p = lines; *p; ++p) {
        text += *p;
        text += '\n';
    }
    return text;
}

// The loader in package.preload: compiles the module's text (upvalue 1) under its name
// (upvalue 2) and runs it with the name, as `require` asks.
int module_loader(lua_State *L)
{
    size_t length = 0;
    const char *text = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char *name = lua_tostring(L, lua_upvalueindex(2));
    lua_pushfstring(L, "=%s", name);
    const int status = luaL_loadbuffer(L, text, length, lua_tostring(L, -1));
    if (status != 0) return lua_error(L);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    return 1;
}

void push_registry_table(lua_State *L, const char *key)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
}

// Puts the module's loader (or nil) into the state's preload table.
void set_preload(lua_State *L, symbol *name, const std::string *text)
{
    push_registry_table(L, kPreloadKey);
    if (text) {
        lua_pushlstring(L, text->data(), text->size());
        lua_pushstring(L, name->name);
        lua_pushcclosure(L, module_loader, 2);
    } else {
        lua_pushnil(L);
    }
    lua_setfield(L, -2, name->name);
    lua_pop(L, 1);
}

// The newest source registered under the name, or null. The caller holds the lock.
const ModuleSource *current_source(Registry &r, symbol *name)
{
    for (auto it = r.modules.rbegin(); it != r.modules.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

// require(name): the value package.loaded keeps for it, else the result of its
// loader in package.preload (true when the loader answers nothing). A loader that fails
// leaves the module unloaded, so that a later require tries again.
int lua_require(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    push_registry_table(L, kLoadedKey);  // 2
    lua_getfield(L, 2, name);
    if (lua_touserdata(L, -1) == kLoadingKey) return luaL_error(L, "loop or previous error loading module '%s'", name);
    if (lua_toboolean(L, -1)) return 1;
    lua_pop(L, 1);
    push_registry_table(L, kPreloadKey);
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) return luaL_error(L, "module '%s' not found", name);
    lua_pushlightuserdata(L, const_cast<char *>(kLoadingKey));
    lua_setfield(L, 2, name);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pushnil(L);
        lua_setfield(L, 2, name);
        return lua_error(L);
    }
    if (!lua_isnil(L, -1)) lua_setfield(L, 2, name);
    lua_getfield(L, 2, name);
    if (lua_touserdata(L, -1) == kLoadingKey) {
        lua_pushboolean(L, 1);
        lua_pushvalue(L, -1);
        lua_setfield(L, 2, name);
    }
    return 1;
}

void open_library(lua_State *L, lua_CFunction open, const char *name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// The package table: loaded (holding the open libraries) and preload, also kept in the
// registry for `require`.
void open_package(lua_State *L)
{
    lua_createtable(L, 0, 2);  // package
    lua_createtable(L, 0, 8);  // loaded
    static const char *const kLibraries[] = {"_G", "string", "table", "math"};
    for (const char *lib : kLibraries) {
        lua_getfield(L, LUA_GLOBALSINDEX, lib);
        lua_setfield(L, -2, lib);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    lua_setfield(L, -2, "loaded");
    lua_newtable(L);  // preload
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kPreloadKey);
    lua_setfield(L, -2, "preload");
    lua_setfield(L, LUA_GLOBALSINDEX, "package");
    lua_pushcfunction(L, lua_require);
    lua_setfield(L, LUA_GLOBALSINDEX, "require");
}

lua_State *new_state()
{
    lua_State *L = luaL_newstate();
    if (!L) return nullptr;
    open_library(L, luaopen_base, "");
    open_library(L, luaopen_string, LUA_STRLIBNAME);
    open_library(L, luaopen_table, LUA_TABLIBNAME);
    open_library(L, luaopen_math, LUA_MATHLIBNAME);
    for (const char *file_loader : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, file_loader);
    }
    open_package(L);
    lua_settop(L, 0);
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (const ModuleSource &m : r.modules)
        if (current_source(r, m.name) == &m) set_preload(L, m.name, &m.text);
    r.states.push_back(L);
    return L;
}

void close_state(lua_State *L)
{
    if (!L) return;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        r.states.erase(std::remove(r.states.begin(), r.states.end(), L), r.states.end());
    }
    lua_close(L);
}

// ---- the class "lua" ----

void *lua_object_new()
{
    auto *x = static_cast<t_lua *>(object_alloc(g_lua_class));
    if (!x) return nullptr;
    x->L = new_state();
    if (!x->L) {
        object_error(&x->ob, "unable to make a Lua state");
        object_free(x);
        return nullptr;
    }
    return x;
}

void lua_object_free(t_lua *x)
{
    close_state(x->L);
    x->L = nullptr;
}

void *lua_getstate(t_lua *x)
{
    return x->L;
}

// Runs the pcall and posts its error as the object's.
long run_protected(t_lua *x, int nargs, int nresults)
{
    symbol *error = nullptr;
    if (lua_ruv_pcall(x->L, nargs, nresults, &error) == 0) return 0;
    object_error(&x->ob, "%s", error->name);
    return RUV_ERR_GENERIC;
}

void push_atom(lua_State *L, const atom *a)
{
    switch (atom_gettype(a)) {
        case atomtype_long:
            lua_pushinteger(L, static_cast<lua_Integer>(atom_getlong(a)));
            break;
        case atomtype_float:
            lua_pushnumber(L, atom_getfloat(a));
            break;
        case atomtype_sym:
            lua_pushstring(L, atom_getsym(a)->name);
            break;
        case atomtype_obj:
            lua_pushlightuserdata(L, atom_getobj(a));
            break;
        default:
            lua_pushnil(L);
            break;
    }
}

// The most atoms "call" hands on: well inside what a Lua stack may grow to.
constexpr long kMaxCallAtoms = 4096;

void lua_call_global(t_lua *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) {
        object_error(&x->ob, "call: needs the name of a global");
        return;
    }
    lua_State *L = x->L;
    if (argc > kMaxCallAtoms || !lua_checkstack(L, static_cast<int>(argc) + 1)) {
        object_error(&x->ob, "call: too many arguments");
        return;
    }
    lua_getfield(L, LUA_GLOBALSINDEX, atom_getsym(argv)->name);
    for (long i = 1; i < argc; ++i) push_atom(L, argv + i);
    run_protected(x, static_cast<int>(argc - 1), LUA_MULTRET);
}

long lua_dolisting(t_lua *x, const char *const *lines, const char *chunkname)
{
    const std::string text = join_lines(lines);
    std::string name = "=";
    name += chunkname && *chunkname ? chunkname : "listing";
    if (luaL_loadbuffer(x->L, text.data(), text.size(), name.c_str()) != 0) {
        object_error(&x->ob, "%s", lua_tostring(x->L, -1));
        lua_pop(x->L, 1);
        return RUV_ERR_GENERIC;
    }
    return run_protected(x, 0, 0);
}

void lua_clearstack(t_lua *x)
{
    lua_settop(x->L, 0);
}

const char *lua_tostring_at(t_lua *x, long index)
{
    lua_State *L = x->L;
    const int top = lua_gettop(L);
    if (index == 0 || index > top || -index > top) return nullptr;
    if (lua_type(L, static_cast<int>(index)) != LUA_TSTRING && lua_type(L, static_cast<int>(index)) != LUA_TNUMBER)
        return nullptr;
    return lua_tostring(L, static_cast<int>(index));
}

// ---- the class "lua_module" ----

void *lua_module_new(symbol *name, const char *const *lines)
{
    if (!name || !*name->name) {
        object_error(nullptr, "lua_module: needs a name");
        return nullptr;
    }
    auto *x = static_cast<t_lua_module *>(object_alloc(g_module_class));
    if (!x) return nullptr;
    x->name = name;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.modules.push_back({x, name, join_lines(lines)});
    const std::string &text = r.modules.back().text;
    for (lua_State *L : r.states) set_preload(L, name, &text);
    return x;
}

void lua_module_free(t_lua_module *x)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.modules.erase(std::remove_if(r.modules.begin(), r.modules.end(),
                                   [x](const ModuleSource &m) { return m.owner == x; }),
                    r.modules.end());
    const ModuleSource *now = current_source(r, x->name);
    for (lua_State *L : r.states) set_preload(L, x->name, now ? &now->text : nullptr);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

}  // namespace

int lua_ruv_pcall(lua_State *L, int nargs, int nresults, symbol **error)
{
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (status == 0) return 0;
    const char *text = lua_tostring(L, -1);
    if (error) *error = gensym(text ? text : "(error object is not a string)");
    lua_pop(L, 1);
    return status;
}

void ruv_lua_init(void)
{
    if (g_lua_class) return;
    symbol *nobox = gensym("nobox");
    ruvclass *c = class_new("lua", M(lua_object_new), M(lua_object_free), sizeof(t_lua), nullptr, 0);
    class_addmethod(c, M(lua_getstate), "getstate", atomtype_cant, 0);
    class_addmethod(c, M(lua_call_global), "call", atomtype_gimme, 0);
    class_addmethod(c, M(lua_dolisting), "dolisting", atomtype_cant, 0);
    class_addmethod(c, M(lua_clearstack), "clearstack", atomtype_cant, 0);
    class_addmethod(c, M(lua_tostring_at), "lua_tostring", atomtype_cant, 0);
    class_register(nobox, c);
    g_lua_class = c;

    ruvclass *m = class_new("lua_module", M(lua_module_new), M(lua_module_free), sizeof(t_lua_module), nullptr,
                            atomtype_cant, 0);
    class_register(nobox, m);
    g_module_class = m;
}
