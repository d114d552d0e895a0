// The material template's call through the Lua framework: `material("get_name")` sent
// 100,000 times as "call" to a "lua" object (then "clearstack"), against the same call
// made by lua_pcall on a bare lua_State; the milliseconds of each and their ratio (the
// goal: the object's call within 1.5 times the bare one).
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lualib.h>

#include <chrono>

#include "platform/ruvlua/ruvlua.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

constexpr int kCalls = 100000;

// A template module's entry of the same shape: a function name, then its arguments.
const char *const kMaterial[] = {
    "local settings = {name = 'mtl_phong_blinn'}",
    "function material(fn, ...)",
    "  if fn == 'get_name' then return settings.name end",
    "  return nil",
    "end",
    nullptr,
};

double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_MaterialGetName(benchmark::State &state)
{
    ruv_lua_init();
    void *lua = object_new(gensym("nobox"), gensym("lua"));
    object_method(lua, gensym("dolisting"), kMaterial);
    lua_State *bare = luaL_newstate();
    luaL_openlibs(bare);
    std::string listing;
    for (const char *const *line = kMaterial; *line; ++line) (listing += *line) += '\n';
    luaL_dostring(bare, listing.c_str());

    symbol *call = gensym("call"), *clearstack = gensym("clearstack");
    atom args[2];
    atom_setsym(args, gensym("material"));
    atom_setsym(args + 1, gensym("get_name"));
    double through_object = 0, through_pcall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            object_method_typed(lua, call, 2, args, nullptr);
            object_method(lua, clearstack);
        }
        through_object += milliseconds_since(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            lua_getfield(bare, LUA_GLOBALSINDEX, "material");
            lua_pushstring(bare, "get_name");
            lua_pcall(bare, 1, LUA_MULTRET, 0);
            lua_settop(bare, 0);
        }
        through_pcall += milliseconds_since(start);
    }
    const double runs = (double)state.iterations();
    state.counters["lua_call_ms"] = through_object / runs;
    state.counters["lua_pcall_ms"] = through_pcall / runs;
    state.counters["ratio"] = through_pcall > 0 ? through_object / through_pcall : 0;
    lua_close(bare);
    object_free(lua);
}
BENCHMARK(BM_MaterialGetName)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
