/*
 * Tests how the script state loads code from files and strings: byte order marks, scrambled
 * sources, returning the first result, re-running remembered files, and finding files through
 * archives. Each test writes its files into a temporary folder owned by the fixture and passes the
 * returned path to runFile or isValidFile. scrambled() produces scrambled bytes by running
 * scrambleBuffer over a copy of plain text. Tests that resolve names through archives install an
 * Application instance and clear it again before returning.
 */
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/resources/Package.h"
#include "engine/resources/Scrambler.h"

#include "ScriptFixture.h"
#include "support/FileFixtures.h"

using NX2::LuaVar;
using NX2::utf8string;

namespace {

class ScriptFilesTest : public NX2::test::ScriptTest {
protected:
    // Returns what dir.write returns, which the tests pass straight to runFile or isValidFile as
    // the file's path.
    std::string write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }

    // Takes the text by value, so scrambleBuffer works on a private copy and the caller's string
    // stays plain.
    static std::string scrambled(std::string text)
    {
        NX2::scrambleBuffer(text.data(), int64_t(text.size()));
        return text;
    }

    NX2Test::TempFolder dir;
};

} // namespace

TEST_F(ScriptFilesTest, ByteOrderMarkIsSkippedOnlyAtTheStart)
{
    EXPECT_EQ(state->runFile(write("bom.lua", "\xEF\xBB\xBFreturn 5"), 0, true).toInt(), 5);
    EXPECT_TRUE(state->runFile(write("late.lua", "return 5 \xEF\xBB\xBF"), 0, true).isNil());
    // Once the mark is skipped, nothing is left, and an empty chunk compiles.
    EXPECT_TRUE(state->isValidFile(write("bom-only.lua", "\xEF\xBB\xBF")));
    // A partial mark is not skipped, so these stray bytes make the file invalid.
    EXPECT_FALSE(state->isValidFile(write("one.lua", "\xEF")));
    EXPECT_FALSE(state->isValidFile(write("two.lua", "\xEF\xBB")));
    // A mark at the start of the second 512-byte chunk is not skipped.
    std::string longer(600, ' ');
    // Places the three mark bytes at offsets 512 to 514 of 600 spaces, which is just past the
    // first 512 bytes.
    longer.replace(512, 3, "\xEF\xBB\xBF");
    EXPECT_FALSE(state->isValidFile(write("chunk.lua", longer)));

    utf8string code = "\xEF\xBB\xBFreturn 6";
    // runString skips a leading mark as runFile does.
    EXPECT_EQ(state->runString(code).toInt(), 6);
}

TEST_F(ScriptFilesTest, ScrambledFilesRunAfterOneFailedCompile)
{
    std::vector<utf8string> logged;
    // Collects every log line so the test can check that a scrambled file loads without logging
    // anything.
    NX2::setLogHook([&](const utf8string& line) { logged.push_back(line); });
    // The scrambled bytes are not valid Lua as written; the test expects the load to still return
    // 42 and to log nothing.
    EXPECT_EQ(state->runFile(write("s.lua", scrambled("return 42")), 0, true).toInt(), 42);
    EXPECT_TRUE(state->isValidFile(dir.str("s.lua")));
    EXPECT_TRUE(logged.empty());

    // A real syntax error fails twice and logs the plain text's message, not the garbled one's.
    EXPECT_TRUE(state->runFile(write("bad.lua", "return +"), 0, true).isNil());
    EXPECT_FALSE(state->isValidFile(dir.str("bad.lua")));
    // The hook is cleared before the assertions, so a failing ASSERT cannot leave it capturing a
    // vector that is about to be destroyed.
    NX2::setLogHook(nullptr);
    ASSERT_FALSE(logged.empty());
    // Only one line is expected for both the failed run and the failed validity check of bad.lua.
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].str().find("bad.lua\"]:1: unexpected symbol near '+'"), std::string::npos) << logged[0];

    // A missing file gives nil and counts as invalid.
    EXPECT_TRUE(state->runFile(dir.str("missing.lua"), 0, true).isNil());
    EXPECT_FALSE(state->isValidFile(dir.str("missing.lua")));
}

TEST_F(ScriptFilesTest, CodeStringsAreNeverChangedInPlace)
{
    utf8string bad = "return +";
    EXPECT_TRUE(state->runString(bad).isNil());
    // A failed compile must leave the caller's buffer untouched.
    EXPECT_EQ(bad, "return +");
    EXPECT_FALSE(state->isValidBuffer(bad));
    EXPECT_EQ(bad, "return +");

    utf8string hidden = scrambled("return 7");
    // Keeps a copy so the test can show that validating and running did not descramble the
    // caller's buffer in place.
    const utf8string stored = hidden;
    EXPECT_TRUE(state->isValidBuffer(hidden));
    EXPECT_EQ(state->runString(hidden).toInt(), 7);
    EXPECT_EQ(hidden, stored);
}

TEST_F(ScriptFilesTest, FirstResultOnly)
{
    EXPECT_EQ(state->runFile(write("two.lua", "return 1, 2"), 0, true).toInt(), 1);
    const LuaVar nothing = state->runFile(write("none.lua", "local x = 1"), 0, true);
    EXPECT_TRUE(nothing.isNil());
    // Running a file must leave the Lua stack as it found it.
    EXPECT_EQ(state->getTop(), 0);
}

TEST_F(ScriptFilesTest, RememberedFilesRerunInFirstRememberedOrder)
{
    NX2::Application app;
    // addArchive and name lookup run through this instance; it is cleared at the end so later
    // tests never see a destroyed object.
    NX2::Application::setInstance(&app);
    write("a.lua", "order = (order or '') .. 'a'");
    write("b.lua", "order = (order or '') .. 'b'");
    write("c.lua", "order = (order or '') .. 'c'; nxf.loadfile('a.lua')");
    write("once.lua", "order = (order or '') .. 'o'");
    // Maps the folder as an archive so bare names such as "b.lua" resolve.
    app.addArchive("work", dir.str());

    // Trace: b adds "b", c adds "c" and then "a" through loadfile, a adds "a", b adds "b", once
    // adds "o", giving "bcaabo". The list holds b, c and a; once.lua, passed 0, is not remembered,
    // and the second b call adds no new entry.
    state->runFile("b.lua", 1, true);
    state->runFile("c.lua", 1, true);
    state->runFile("a.lua", 1, true);
    state->runFile("b.lua", 1, false);
    state->runFile("once.lua", 0, true);
    ASSERT_EQ(state->getScripts().size(), 3u);
    // The entry keeps the flag from b.lua's first call (true), not from the later call that passed
    // false.
    EXPECT_TRUE(state->getScripts()[0].mustExist);
    EXPECT_EQ(global("order").toString(), "bcaabo");

    run("order = ''");
    state->rerunScripts();
    // a.lua ran through c.lua's nxf.loadfile this pass, so it is not run a second time.
    EXPECT_EQ(global("order").toString(), "bca");
    NX2::Application::setInstance(nullptr);
}

TEST_F(ScriptFilesTest, ScriptsLoadThroughEveryArchiveKind)
{
    NX2::Application app;
    NX2::Application::setInstance(&app);
    NX2::PackageWriter package;
    package.addFile("script/p.lua", "return 'package'");
    package.addFile("script/broken.lua", "return +");
    ASSERT_TRUE(package.write(dir.str("main.dat")));
    ASSERT_TRUE(NX2Test::writeZip(dir.str("z.zip"), {{"script/z.lua", scrambled("return 'zip'")}}));
    // Same kind of content as z.zip, but this archive is registered with the extra true argument.
    ASSERT_TRUE(NX2Test::writeZip(dir.str("enc.zip"), {{"script/e.lua", scrambled("return 'enc'")}}));
    app.addArchive("main_pkg", dir.str("main.dat"));
    app.addArchive("zip", dir.str("z.zip"));
    app.addArchive("enc", dir.str("enc.zip"), true);

    EXPECT_EQ(state->runFile("script/p.lua", 0, true).toString(), "package");
    // The mixed-case name still finds script/z.lua in the zip.
    EXPECT_EQ(state->runFile("Script/Z.lua", 0, true).toString(), "zip");
    EXPECT_EQ(state->runFile("script/e.lua", 0, true).toString(), "enc");
    // Package contents count as valid without a compile.
    EXPECT_TRUE(state->isValidFile("script/broken.lua"));
    // The broken package script still fails when it runs.
    EXPECT_TRUE(state->runFile("script/broken.lua", 0, true).isNil());
    NX2::Application::setInstance(nullptr);
}
