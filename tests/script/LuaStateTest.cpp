/*
 * Covers what LuaState installs and provides: the engine globals set at init, nxf.messageBox
 * passing its arguments to the fixture's hook, recreating a non-table nxf, building a traceback
 * and rewriting its chunk names, stack dumps, type names and garbage collection, loading a file
 * without remembering it, and LuaStackGuard restoring the stack height. Most cases end by checking
 * that getTop is back to zero, because each helper must leave the stack as it found it.
 */
#include "ScriptFixture.h"

#include <lua.hpp>

#include <filesystem>
#include <fstream>

namespace NX2::test {
namespace {

using LuaStateTest = ScriptTest;

TEST_F(LuaStateTest, InitInstallsEngineGlobals)
{
    testing::internal::CaptureStdout();
    // print in this state writes nothing to stdout.
    run("print('hello')");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // null is a light userdata holding a null pointer, so it compares unequal to any table.
    EXPECT_TRUE(global("null").isLightUserdata());
    EXPECT_EQ(global("null").getCppPointer(), nullptr);
    EXPECT_FALSE(run("return null == {}").isTrue());
    EXPECT_TRUE(global("isDebug").isBoolean());
    EXPECT_FALSE(global("isDebug").isTrue());
    EXPECT_TRUE(global("Windows").isTrue());
    EXPECT_TRUE(global("allowBreakHere").isCFunction());
    EXPECT_TRUE(global("breakHere").isCFunction());
    EXPECT_TRUE(global("_ALERT").isCFunction());
    EXPECT_TRUE(run("return debug.traceback").isFunction());
}

TEST_F(LuaStateTest, MessageBoxArgumentsReachTheHook)
{
    // A plain string becomes the text, with caption "Lua message" and kind 0; the call returns the
    // fixture's answer, 1 at first and 4 once boxAnswer is set.
    EXPECT_EQ(run("return nxf.messageBox('plain')").toInt(), 1);
    boxAnswer = 4;
    // A table supplies msg, head and style; style "yes_no" maps to kind 2.
    EXPECT_EQ(run("return nxf.messageBox{msg = 'text', head = 'caption', style = 'yes_no'}").toInt(), 4);
    // Array entries stand for text and caption, and an unknown style falls back to kind 0.
    run("nxf.messageBox{'first', 'second', style = 'sideways'}");
    // A non-string msg leaves the text empty, and "abort_retry_ignore" maps to kind 4.
    run("nxf.messageBox{msg = 5, head = 'h', style = 'abort_retry_ignore'}");
    // A number as the only argument also gives empty text with the default caption.
    run("nxf.messageBox(12)");
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, "plain");
    EXPECT_EQ(boxes[0].caption, "Lua message");
    EXPECT_EQ(boxes[0].kind, 0);
    EXPECT_EQ(boxes[1].text, "text");
    EXPECT_EQ(boxes[1].caption, "caption");
    EXPECT_EQ(boxes[1].kind, 2);
    EXPECT_EQ(boxes[2].text, "first");
    EXPECT_EQ(boxes[2].caption, "second");
    EXPECT_EQ(boxes[2].kind, 0);
    EXPECT_EQ(boxes[3].text, "");
    EXPECT_EQ(boxes[3].kind, 4);
    EXPECT_EQ(boxes[4].text, "");
    EXPECT_EQ(boxes[4].caption, "Lua message");
}

TEST_F(LuaStateTest, NxfTableReplacesANonTable)
{
    run("nxf = 5");
    // getNxfTable replaces a non-table nxf with a new empty table and stores it back in the
    // global.
    LuaVar nxf = state->getNxfTable();
    EXPECT_TRUE(nxf.isTable());
    EXPECT_TRUE(global("nxf") == nxf);
    EXPECT_EQ(nxf.countEntries(), 0);
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaStateTest, TracebackLinesAreRewritten)
{
    // A replaced debug.traceback feeds getTraceback a fixed set of lines to rewrite.
    run("debug.traceback = function(msg, level) return msg .. "
        "'\\nstack traceback:\\n\\tscript/levels/x.lua:40: in function f\\n\\t[C]: ?\\n"
        "\\t[string \"a/b.lua\"]:3: in main chunk\\n\\n C:\\\\x\\\\a.lua:3: in g \\n\\t/abs/c.lua:7: in h ' end");
    const utf8string text = LuaState::getTraceback(state->getLuaState(), "boom");
    const std::string cwd = std::filesystem::current_path().string();
    // Relative "path:line:" becomes cwd/path(line) : , after a [string "..."] wrapper is
    // unwrapped. Tabs and blank lines go, lines are trimmed, and drive-letter or absolute paths
    // are only trimmed. The text starts with a newline before the message.
    const std::string expected = "\nboom\nstack traceback:\n" + cwd + "/script/levels/x.lua(40) : in function f\n[C]: ?\n" + cwd
        + "/a/b.lua(3) : in main chunk\nC:\\x\\a.lua:3: in g\n/abs/c.lua:7: in h";
    EXPECT_EQ(text.str(), expected);
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaStateTest, TracebackWithoutDebugLibrary)
{
    // With no debug table, or with a traceback that raises, the fallback text comes back and the
    // stack stays empty.
    run("debug = nil");
    testing::internal::CaptureStdout();
    EXPECT_EQ(LuaState::getTraceback(state->getLuaState(), "x"), "<no traceback available>\n");
    testing::internal::GetCapturedStdout();
    run("debug = {traceback = function() error('broken') end}");
    EXPECT_EQ(LuaState::getTraceback(state->getLuaState(), "x"), "<no traceback available>\n");
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(LuaStateTest, CleanChunkName)
{
    // The [string "..."] wrapper is cut where it closes, keeping the text around it; without the
    // closing quote and bracket the input comes back unchanged.
    EXPECT_EQ(LuaState::cleanChunkName("abc[string \"name.lua\"]:rest"), "abcname.lua:rest");
    EXPECT_EQ(LuaState::cleanChunkName("[string \"x\"]"), "x");
    EXPECT_EQ(LuaState::cleanChunkName("no marker"), "no marker");
    EXPECT_EQ(LuaState::cleanChunkName("[string \"unterminated"), "[string \"unterminated");
}

TEST_F(LuaStateTest, StackDump)
{
    testing::internal::CaptureStdout();
    // On an empty stack the dump starts with the no-items line and appends a traceback;
    // nxf.traceback gives the same text from script.
    const utf8string empty = state->dumpStack();
    EXPECT_EQ(empty.str().rfind("No items on the stack. (# = 0)\n", 0), 0u) << empty;
    EXPECT_NE(empty.str().find("stack traceback:"), std::string::npos);

    const LuaVar fromScript = run("return nxf.traceback()");
    EXPECT_EQ(fromScript.toString().str().rfind("No items on the stack. (# = 0)\n", 0), 0u) << fromScript.toString();

    lua_State* L = state->getLuaState();
    lua_pushinteger(L, 5);
    lua_pushstring(L, "x");
    lua_newtable(L);
    // Each item is listed with a tab, its index and a CRLF ending; strings are quoted and tables
    // are opened over lines. The dump leaves the three pushed values where they are.
    const utf8string dump = state->dumpStack();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dump.str().rfind("Items on the stack: (# = 3)\n\t1: 5\r\n\t2: \"x\"\r\n\t3: {\n\t}\n", 0), 0u) << dump;
    EXPECT_EQ(state->getTop(), 3);
    state->setTop(0);
}

TEST_F(LuaStateTest, TypeNamesAndGarbage)
{
    // typeName takes Lua type codes: -1 is none, 2 is light userdata and 7 is userdata, while 9,
    // past the last standard type, gives "unknown".
    EXPECT_EQ(LuaState::typeName(-1), "no variable");
    EXPECT_EQ(LuaState::typeName(2), "light user data");
    EXPECT_EQ(LuaState::typeName(7), "user data");
    EXPECT_EQ(LuaState::typeName(9), "unknown");
    run("garbage = {} for i = 1, 20000 do garbage[i] = {i} end garbage = nil");
    // After 20000 small tables are dropped, collectGarbage reports a positive amount.
    EXPECT_GT(state->collectGarbage(), 0);
}

TEST_F(LuaStateTest, LoadFileIsNeverRemembered)
{
    const std::string path = (std::filesystem::temp_directory_path() / "nx2_loadfile_test.lua").string();
    // The file starts with a UTF-8 byte order mark, which loading must get past for the chunk to
    // run.
    std::ofstream(path) << "\xEF\xBB\xBFloaded = (loaded or 0) + 1 return 'done'";
    const std::string code = "return nxf.loadfile('" + path + "', true)";
    // The chunk's result "done" comes back and loaded becomes 1, yet the state's script list stays
    // empty.
    EXPECT_EQ(run(code.c_str()).toString(), "done");
    EXPECT_EQ(global("loaded").toInt(), 1);
    EXPECT_TRUE(state->getScripts().empty());
    // A file that does not exist gives nil.
    EXPECT_TRUE(run("return nxf.loadfile('no/such/file.lua')").isNil());
    std::filesystem::remove(path);
}

TEST_F(LuaStateTest, StackGuardRestoresHeight)
{
    lua_State* L = state->getLuaState();
    // The stack starts at height 3, and each guard restores it, both after pushes and after a
    // shrink to 1.
    lua_settop(L, 3);
    {
        LuaStackGuard guard(state.get());
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
    }
    EXPECT_EQ(lua_gettop(L), 3);
    {
        LuaStackGuard guard(state.get());
        lua_settop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);
}

} // namespace
} // namespace NX2::test
