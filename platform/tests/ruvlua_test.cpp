// The Lua framework: what a state opens, the protected-call wrapper, the "lua" object's
// messages and the modules that lua_module objects register for `require`.
#include <gtest/gtest.h>

#include <lauxlib.h>

#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_atoms.h"
#include "platform/ruvlua/ruvlua.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::aobj;
using ruvtest::asym;
using ruvtest::S;

// Holds one fresh "lua" object and its state for each test. The helpers treat the Lua stack
// differently: eval empties it when done, while call and the raw Lua functions leave their values
// for the test to check.
class RuvLua : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs again before each test in the same process, so the framework has to accept repeated
        // initialisation. The object_new calls below it depend on the classes being there.
        ruv_lua_init();
        lua_ = object_new(S("nobox"), S("lua"));
        ASSERT_NE(lua_, nullptr);
        L_ = static_cast<lua_State *>(object_method(lua_, S("getstate")));
        ASSERT_NE(L_, nullptr);
    }
    void TearDown() override
    {
        // Modules go before the state, because freeing one also takes its preload entry out of a
        // living state.
        for (void *m : modules_) object_free(m);
        object_free(lua_);
    }

    // Runs the lines through "dolisting": 0 or the error status.
    long run(std::vector<const char *> lines)
    {
        // The listing has no count, so the null entry is what ends it.
        lines.push_back(nullptr);
        return reinterpret_cast<long>(object_method(lua_, S("dolisting"), lines.data()));
    }
    // The value of a Lua expression as text ("nil" and the like for non-strings).
    std::string eval(const std::string &expression)
    {
        // Wrapping in tostring turns nil, booleans and numbers into text that can be compared.
        // This wrapper also shows up in the chunk name of errors raised by the expression.
        const std::string chunk = "return tostring(" + expression + ")";
        // Loading and running both leave their message on top of the stack, so one branch handles
        // syntax and run-time errors.
        if (luaL_loadstring(L_, chunk.c_str()) != 0 || lua_pcall(L_, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L_, -1);
            lua_settop(L_, 0);
            return "error: " + error;
        }
        // The text is copied before the stack is cleared, because Lua may collect the string once
        // nothing on the stack refers to it. Clearing to 0 also drops anything the test had pushed
        // earlier.
        std::string text = lua_tostring(L_, -1);
        lua_settop(L_, 0);
        return text;
    }
    // A module that was made belongs to the fixture. A test that wants it gone early has to use
    // drop_module.
    void *module(const char *name, std::vector<const char *> lines)
    {
        lines.push_back(nullptr);
        void *m = object_new(S("nobox"), S("lua_module"), S(name), lines.data());
        if (m) modules_.push_back(m);
        return m;
    }
    void drop_module(void *m)
    {
        // Taken off the list first, so that TearDown does not free it a second time.
        std::erase(modules_, m);
        object_free(m);
    }
    // "call" answers nothing: its results are on the stack.
    void call(std::vector<atom> atoms)
    {
        object_method_typed(lua_, S("call"), static_cast<long>(atoms.size()), atoms.data(), nullptr);
    }
    const char *text_at(long index)
    {
        return static_cast<const char *>(object_method(lua_, S("lua_tostring"), index));
    }

    void *lua_ = nullptr;
    lua_State *L_ = nullptr;
    std::vector<void *> modules_;
};

TEST_F(RuvLua, StateOpensBaseStringTableAndMathOnly)
{
    const struct {
        const char *expression;
        const char *type;
    } cases[] = {
        {"type(print)", "function"},     {"type(string.format)", "function"}, {"type(table.concat)", "function"},
        {"type(math.floor)", "function"}, {"type(require)", "function"},       {"type(package.preload)", "table"},
        {"type(io)", "nil"},             {"type(os)", "nil"},                 {"type(debug)", "nil"},
        {"type(dofile)", "nil"},         {"type(loadfile)", "nil"},           {"type(package.loadlib)", "nil"},
        {"package.loaded.string == string", "true"},
    };
    // The last row compares two tables, so its expected text is a boolean and not a type name.
    for (const auto &c : cases) EXPECT_EQ(eval(c.expression), c.type) << c.expression;
}

TEST_F(RuvLua, ProtectedCallAnswersTheErrorAsASymbolAndPopsIt)
{
    symbol *error = nullptr;
    // Level 0 keeps the "chunk:line:" prefix off the message, so the symbol is exactly "broken".
    luaL_loadstring(L_, "error('broken', 0)");
    EXPECT_NE(lua_ruv_pcall(L_, 0, 0, &error), 0);
    EXPECT_EQ(error, S("broken"));
    EXPECT_EQ(lua_gettop(L_), 0);

    // The error value is a table here, which has no text of its own, so the wrapper puts a fixed
    // message in its place.
    luaL_loadstring(L_, "error({})");
    EXPECT_NE(lua_ruv_pcall(L_, 0, 0, &error), 0);
    EXPECT_EQ(error, S("(error object is not a string)"));
    EXPECT_EQ(lua_gettop(L_), 0);

    luaL_loadstring(L_, "return 1, 2");
    // Cleared because the failure above left a symbol in it; a successful call has to leave it
    // null.
    error = nullptr;
    EXPECT_EQ(lua_ruv_pcall(L_, 0, 2, &error), 0);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(lua_gettop(L_), 2);
}

TEST_F(RuvLua, CallHandsAtomsAsLuaValuesAndLeavesTheResults)
{
    // The extra parentheses around select cut its results to the single value at i; without them
    // every later argument would be passed along too.
    ASSERT_EQ(run({"function describe(...)", "  local parts = {}",
                   "  for i = 1, select('#', ...) do parts[i] = type((select(i, ...))) .. ':' .. "
                   "tostring((select(i, ...))) end",
                   "", "  return table.concat(parts, ' '), select('#', ...)", "end"}),
              0);
    // The first atom names the global function and the other four are its arguments, which is why
    // the count it returns is 4.
    call({asym("describe"), along(7), afloat(2.5), asym("word"), aobj(lua_)});
    ASSERT_EQ(lua_gettop(L_), 2);
    const std::string described = text_at(1);
    // The first 40 characters end right after the word "userdata". What follows is the printed
    // address, which differs from run to run.
    EXPECT_EQ(described.substr(0, 40), "number:7 number:2.5 string:word userdata");
    EXPECT_STREQ(text_at(-1), "4");
    // With two results on the stack, index 3 lies above the top and index 0 names no slot, so both
    // answer null.
    EXPECT_EQ(text_at(3), nullptr);
    EXPECT_EQ(text_at(0), nullptr);

    object_method(lua_, S("clearstack"));
    EXPECT_EQ(lua_gettop(L_), 0);
    lua_pushboolean(L_, 1);
    EXPECT_EQ(text_at(-1), nullptr);  // not a string nor a number
    object_method(lua_, S("clearstack"));
}

TEST_F(RuvLua, FailingCallsAndListingsPostTheirErrorAndLeaveTheStack)
{
    ConsoleCapture console;
    // A marker under all the failures: the depth of 1 checked at the end shows that none of them
    // left anything behind or popped too much.
    lua_pushinteger(L_, 1);
    call({asym("missing_function")});
    ASSERT_EQ(run({"function fails() error('no good', 0) end"}), 0);
    call({asym("fails"), along(1)});
    call({along(3)});
    // One name and 4999 arguments. The expected error is about the count and not "no good", so the
    // function is refused before it runs.
    std::vector<atom> many(5000, along(1));
    many[0] = asym("fails");
    call(many);
    EXPECT_EQ(run({"x = = 1"}), -1);
    EXPECT_EQ(run({"", "error('at run time')"}), -1);
    EXPECT_EQ(lua_gettop(L_), 1);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{"attempt to call a nil value", "no good",
                                                          "call: needs the name of a global",
                                                          "call: too many arguments",
                                                          "listing:1: unexpected symbol near '='",
                                                          "listing:2: at run time"}));
}

TEST_F(RuvLua, ListingKeepsEmptyLinesAndRunsToTheNullEntry)
{
    ConsoleCapture console;
    // Lines before the failing one have taken effect, so a + b is 3, while d on the line after it
    // stays nil.
    ASSERT_EQ(run({"a = 1", "", "b = 2", "c = no_such_function()", "d = 4"}), -1);
    EXPECT_EQ(eval("a + b"), "3");
    EXPECT_EQ(eval("d"), "nil");
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"listing:4: attempt to call global 'no_such_function' (a nil value)"});
    // Just the null entry: an empty listing succeeds.
    ASSERT_EQ(run({}), 0);
}

TEST_F(RuvLua, RequireFindsRegisteredModulesOnceAndForgetsFreedOnes)
{
    // The chunk receives the name it is required under as its argument, and its table becomes the
    // module's value.
    void *named = module("named", {"local name = ...", "return {name = name}"});
    EXPECT_EQ(eval("require('named').name"), "named");
    EXPECT_EQ(eval("require('named') == package.loaded.named"), "true");
    EXPECT_EQ(eval("type(package.preload.named)"), "function");

    // A module made after the state was made reaches it too; one that answers nothing
    // is loaded as true, and runs once.
    module("quiet", {"quiet_runs = (quiet_runs or 0) + 1"});
    EXPECT_EQ(eval("require('quiet')"), "true");
    // This is the second require of "quiet". The counter still reads 1, so the stored value was
    // used and the chunk did not run again.
    EXPECT_EQ(eval("require('quiet') and quiet_runs"), "1");

    drop_module(named);
    EXPECT_EQ(eval("package.preload.named"), "nil");
    EXPECT_EQ(eval("require('nowhere')"), "error: [string \"return tostring(require('nowhere'))\"]:1: module 'nowhere' not found");

    // A state made later sees the modules there are.
    void *second = object_new(S("nobox"), S("lua"));
    auto *L2 = static_cast<lua_State *>(object_method(second, S("getstate")));
    // Globals belong to one state, so the counter starts over here and reads 1 instead of 2.
    luaL_loadstring(L2, "return require('quiet') and quiet_runs");
    ASSERT_EQ(lua_pcall(L2, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L2, -1), "1");
    object_free(second);
}

TEST_F(RuvLua, FailedOrLoopingModulesLoadAgainLater)
{
    // Each attempt raises the counter before failing, so "broken module 2" shows that the chunk
    // really ran again.
    module("broken", {"tries = (tries or 0) + 1", "error('broken module ' .. tries, 0)"});
    EXPECT_EQ(eval("require('broken')"), "error: broken module 1");
    EXPECT_EQ(eval("require('broken')"), "error: broken module 2");
    // The inner require arrives while the outer one is still loading the same name. The "self:1:"
    // prefix shows that a module's chunk is named after the module.
    module("self", {"require('self')"});
    EXPECT_EQ(eval("require('self')"), "error: self:1: loop or previous error loading module 'self'");
    module("syntax", {"return {"});
    EXPECT_EQ(eval("require('syntax')"), "error: syntax:2: unexpected symbol near '<eof>'");
    EXPECT_EQ(eval("package.loaded.broken"), "nil");
}

TEST_F(RuvLua, TheNewestModuleOfANameIsInForceUntilFreed)
{
    module("which", {"return 'first'"});
    void *second = module("which", {"return 'second'"});
    // Calls the preload function directly. Going through require would store "second" in
    // package.loaded and hide the change after the newer module is freed.
    EXPECT_EQ(eval("package.preload.which('which')"), "second");
    drop_module(second);
    EXPECT_EQ(eval("package.preload.which('which')"), "first");
    ConsoleCapture console;
    EXPECT_EQ(object_new(S("nobox"), S("lua_module"), S(""), nullptr), nullptr);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"lua_module: needs a name"});
}

}  // namespace
