/*
 * Exercises calling Lua values from C++: calling an empty value or a missing method, the error
 * path with its traceback and the log's summing of repeated errors, how results and arguments
 * cross over, and keeping the Lua stack at the height it had. A last case checks how ToStringable
 * trims class names and prints an object. The fixture supplies state, run, global, countOf and the
 * log hook used throughout.
 */
#include "ScriptFixture.h"

#include "engine/app/Log.h"
#include "engine/script/ToStringable.h"

#include <lua.hpp>

namespace NX2::test {
namespace {

using LuaCallTest = ScriptTest;

TEST_F(LuaCallTest, CallingEmptyYieldsNilAndOneTraceback)
{
    // An empty value bound to the state: calling it gives nil tied to the same state and prints
    // exactly one traceback on stderr.
    LuaVar empty;
    empty.reset(state.get());
    testing::internal::CaptureStderr();
    const LuaVar result = empty.call();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.isNil());
    EXPECT_EQ(result.getState(), state.get());
    EXPECT_EQ(countOf(printed, "stack traceback:"), 1);
}

// A call that fails every frame writes its error and traceback together, on the error stream,
// a few times; then the log holds the pair back and sums it up by the error.
TEST_F(LuaCallTest, ARepeatedFailureIsLoggedWithItsTracebackAFewTimes)
{
    const LuaVar fails = run("return function() error('every frame') end");
    std::string logged;
    setLogHook([&logged](const utf8string& line) { logged += line.str(); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The same error 300 times: the expected counts show three full reports, on stderr and through
    // the log hook alike, and the remaining 300 - 3 = 297 summed in one line.
    for (int frame = 0; frame < 300; ++frame)
        fails.call();
    log("the frames end\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    setLogHook({});
    // Errors go to stderr only; stdout stays empty.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(countOf(errors, "stack traceback:"), 3);
    EXPECT_EQ(countOf(logged, "stack traceback:"), 3);
    const size_t summary = errors.find("every frame \u2026 repeated 297 times\n");
    ASSERT_NE(summary, std::string::npos) << errors;
    // The summary is cut from the start of its own line, which must begin with the "Lua: LuaState
    // error: " prefix.
    const std::string summaryLine = errors.substr(errors.rfind('\n', summary) + 1);
    EXPECT_EQ(summaryLine.rfind("Lua: LuaState error: ", 0), 0u) << summaryLine;
    // Each traceback ends its line: the next message starts on a line of its own.
    EXPECT_NE(errors.find("\nthe frames end\n"), std::string::npos);
}

TEST_F(LuaCallTest, Results)
{
    // No result gives nil, and one result comes back as itself; two or more are packed into a
    // table indexed from 1.
    EXPECT_TRUE(run("return function() end").call().isNil());
    EXPECT_EQ(run("return function(a) return a * 2 end").call(21).toInt(), 42);
    const LuaVar two = run("return function() return 'x', 'y' end").call();
    ASSERT_TRUE(two.isTable());
    EXPECT_EQ(two[1].toString(), "x");
    EXPECT_EQ(two[2].toString(), "y");
    EXPECT_EQ(two.countEntries(), 2);
}

TEST_F(LuaCallTest, StackHeightIsKept)
{
    lua_State* L = state->getLuaState();
    // Two values pushed before the calls must still be there after a success, after a failing
    // call, and after calling the number 5, which gives nil.
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    const LuaVar ok = run("return function(...) return ... end");
    const LuaVar fails = run("return function() error('boom') end");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ok.call(1, 2, 3).countEntries(), 3);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(fails.call("a").isNil());
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(run("return 5").call().isNil());
    EXPECT_EQ(lua_gettop(L), 2);
    testing::internal::GetCapturedStdout();
    // Drops the two pushed values so the fixture sees an empty stack.
    lua_settop(L, 0);
}

TEST_F(LuaCallTest, ArgumentsArriveAsLuaValues)
{
    const LuaVar echo = run("return function(...) return {n = select('#', ...), ...} end");
    // n counts all six arguments, including the trailing nils from an empty LuaVar and nullptr;
    // the string with an embedded zero reads back as "ab".
    const std::string withZero("ab\0cd", 5);
    const LuaVar result = echo.call(withZero, utf8string("u"), 1.5, true, LuaVar(), nullptr);
    EXPECT_EQ(result["n"].toInt(), 6);
    EXPECT_EQ(result[1].toString(), "ab");
    EXPECT_EQ(result[2].toString(), "u");
    EXPECT_EQ(result[3].toFloat(), 1.5f);
    EXPECT_TRUE(result[4].toBool());
    EXPECT_TRUE(result[5].isNil());
    EXPECT_TRUE(result[6].isNil());

    const LuaVar object = run("return {value = 3, get = function(self, extra) return self.value + (extra or 0) end}");
    // callMethod on a slot passes the slot's table as self. callWith does the same and adds its
    // arguments (3 + 4 = 7). callMethod by name with nullptr passes nil as extra, so `extra or 0`
    // gives 3.
    EXPECT_EQ(object["get"].callMethod().toInt(), 3);
    EXPECT_EQ(object["get"].callWith(4).toInt(), 7);
    EXPECT_EQ(object.callMethod("get", nullptr).toInt(), 3);
}

// A method the table does not have, called by its name from the engine: the error says which one
// (the interpreter, handed nil, cannot), and nothing is called.
TEST_F(LuaCallTest, AMissingMethodIsReportedByItsName)
{
    std::string logged;
    setLogHook([&logged](const utf8string& message) { logged += message.str(); });
    const LuaVar object = run("return {value = 3}");
    testing::internal::CaptureStderr();
    // Three ways of reaching a missing entry: a plain call, callMethod on the slot, and callMethod
    // by name. Each returns nil, and the log line names the key in quotes.
    EXPECT_TRUE(object["doWrongAnimation"].call(object, 1).isNil());
    EXPECT_TRUE(object["spin"].callMethod().isNil());
    EXPECT_TRUE(object.callMethod("wave", nullptr).isNil());
    testing::internal::GetCapturedStderr();
    setLogHook({});
    for (const char* name : {"'doWrongAnimation'", "'spin'", "'wave'"})
        EXPECT_NE(logged.find(std::string("attempt to call a nil value (the function ") + name), std::string::npos)
            << logged;
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaCallTest, ReentrantCalls)
{
    run("function inner(x) return x + 1 end");
    // outer receives inner from C++ and calls it from Lua, 4 + 1 = 5, and the stack is empty after
    // the nested call.
    const LuaVar outer = run("return function(f, x) return f(f == nil and 0 or x) end");
    EXPECT_EQ(outer.call(global("inner"), 4).toInt(), 5);
    EXPECT_EQ(state->getTop(), 0);
}

struct Printable : ToStringable {};
struct OtherPrintable : ToStringable {};

TEST(ToStringableTest, ClassNameAndIdentity)
{
    // printableClassName drops a leading "class " and the NX2:: namespace only where it starts the
    // name; an NX2 nested inside another namespace stays.
    EXPECT_EQ(printableClassName("NX2::ModifierAlpha"), "ModifierAlpha");
    EXPECT_EQ(printableClassName("class NX2::ModifierAlpha"), "ModifierAlpha");
    EXPECT_EQ(printableClassName("CorLevel"), "CorLevel");
    EXPECT_EQ(printableClassName("Outer::NX2::Inner"), "Outer::NX2::Inner");

    Printable a;
    Printable b;
    // toString gives the class name with its namespaces, then a space, then a 0x-prefixed value of
    // ten characters that differs between two objects.
    const std::string textA = a.toString().str();
    const std::string textB = b.toString().str();
    const size_t blank = textA.rfind(' ');
    EXPECT_EQ(textA.substr(0, blank), "test::(anonymous namespace)::Printable");
    EXPECT_NE(textA, textB);
    EXPECT_EQ(textA.substr(blank + 1, 2), "0x");
    EXPECT_EQ(textA.size() - blank - 1, 10u);
}

} // namespace
} // namespace NX2::test
