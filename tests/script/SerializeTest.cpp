/*
 * Tests saving Lua tables with LuaVar::serialize and reading them back through loadLuaDataFile,
 * loadLuaData, loadLuaDataAs and readSavedTableFile. SetUp defines a Lua function, canonical, that
 * renders any value with its keys sorted. A round trip passes when the canonical text after
 * loading matches the text from before. Each test works in its own folder under the system temp
 * directory, named after the process id and removed in TearDown. The tests cover plain and
 * scrambled files, a stock lua5.1 reading the output, the reader refusing anything but literal
 * data, reasons for failure, key order, and failures leaving existing files untouched.
 */
#include "ClassFixture.h"

#include "engine/app/Log.h"
#include "engine/app/SavedFile.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaDataReader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace NX2::test {
namespace {

// A canonical text of a value (sorted keys), the same in any Lua 5.1 interpreter.
const char* const g_canonical = R"(
function canonical(v)
  if type(v) ~= 'table' then
    if type(v) == 'string' then return string.format('%q', v) end
    if v ~= v then return 'number:nan' end -- the sign of a NaN is not kept
    return type(v) .. ':' .. tostring(v)
  end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return canonical(a) < canonical(b) end)
  local out = {}
  for _, k in ipairs(keys) do out[#out + 1] = canonical(k) .. '=' .. canonical(v[k]) end
  return '{' .. table.concat(out, ',') .. '}'
end)";

// The deepest nesting a saved file may hold: the outer table and 63 more levels.
std::string nestedToTheLimit()
{
    // Inside g_sample's outer table this field reaches exactly SAVED_TABLE_MAX_DEPTH levels; with
    // a limit of 64 it is 63 opening braces followed by 63 closing ones.
    return "deep = " + std::string(SAVED_TABLE_MAX_DEPTH - 1, '{') + std::string(SAVED_TABLE_MAX_DEPTH - 1, '}') + ",";
}

// The keys and values cover string escapes and raw bytes, a keyword used as a key ('end'), keys
// that need brackets, number and boolean keys, NaN, both infinities, extreme magnitudes, hex
// literals and a table nested to the limit.
const std::string g_sample = "return {" + nestedToTheLimit() + "nan = 0/0, "
                             "name = 'quote \" back \\\\ nl \\n cr \\r tab \\t zero \\0 bell \\7 del \\127 e\\195\\169',"
                             "['end'] = 1, ['with space'] = 2, [3] = 'three', [2.5] = 'half', [-7] = -7,"
                             "[true] = 'yes', [false] = false, big = 1e300, tiny = 1.5e-300, third = 1/3,"
                             "inf = math.huge, ninf = -math.huge, list = {1, 2, {3, {4}}}, empty = {},"
                             "hex = 0x7fffffff, neg = -0.25}";

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file in binary mode; a missing file yields an empty string.
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class SerializeTest : public ClassTest {
protected:
    void SetUp() override
    {
        ClassTest::SetUp();
        // Defines the global canonical before any test calls canonical().
        run(g_canonical);
        // The process id keeps concurrent test processes from sharing one folder.
        folder = std::filesystem::temp_directory_path() / ("nx2serialize-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ClassTest::TearDown();
    }
    std::string canonical(const LuaVar& value) { return global("canonical").call(value).toString().str(); }
    std::string path(const char* name) { return (folder / name).string(); }

    std::filesystem::path folder;
};

TEST_F(SerializeTest, RoundTripPlainAndScrambled)
{
    const LuaVar sample = run(g_sample.c_str());
    const std::string expected = canonical(sample);
    // In both passes the returned text must match the file's length. It matches the file's bytes
    // only when nothing was scrambled, so scrambling keeps the size but changes every file.
    for (bool scramble : {false, true}) {
        SCOPED_TRACE(scramble);
        const std::string file = path(scramble ? "scrambled.lua" : "plain.lua");
        const LuaVar text = sample.serialize("saved", file, scramble);
        ASSERT_TRUE(text.isString());
        const std::string bytes = readBytes(file);
        EXPECT_EQ(bytes.size(), text.toString().byteLength());
        EXPECT_EQ(bytes == text.toString().str(), !scramble);
        // Clears saved so that only the loader can set it again.
        run("saved = nil");
        utf8string error;
        ASSERT_TRUE(loadLuaDataFile(state.get(), file, &error)) << error;
        EXPECT_EQ(canonical(global("saved")), expected);
    }
    // Nested names assign a field, as running the text would.
    ASSERT_TRUE(sample.serialize("nxf.registry", path("registry.lua"), true).isString());
    ASSERT_TRUE(loadLuaDataFile(state.get(), path("registry.lua")));
    EXPECT_EQ(canonical(state->getNxfTable()["registry"].toLuaVar()), expected);
}

TEST_F(SerializeTest, TheRealInterpreterReadsWhatWeWrite)
{
    // Skips when no lua5.1 is on the shell's path, since the check runs the saved file outside the
    // engine.
    if (std::system("command -v lua5.1 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "lua5.1 is not installed";
    const LuaVar sample = run(g_sample.c_str());
    const std::string file = path("plain.lua");
    ASSERT_TRUE(sample.serialize("saved", file, false).isString());
    const std::string script = path("check.lua");
    // The script defines the same canonical function, loads the saved file with dofile and prints
    // canonical(saved). The output must equal the engine's own rendering.
    std::ofstream(script) << g_canonical << "\ndofile('" << file << "')\nio.write(canonical(saved))\n";
    std::string output;
    // If popen fails, output stays empty and the comparison below fails.
    if (FILE* pipe = popen(("lua5.1 " + script).c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    EXPECT_EQ(output, canonical(sample));
}

TEST_F(SerializeTest, ReaderRefusesAnythingButData)
{
    // Each text is refused for one reason: a call, arithmetic, an infinity or a NaN built by
    // division, a name reference, a non-table value, two or trailing statements, a return, a nil
    // key, a broken string, a bytecode header, long brackets, a field of an absent table, or
    // nothing at all.
    const char* refused[] = {
        "x = {os.execute('true')}",
        "x = {1 + 2}",
        "x = {1/0}",
        "x = {0/0.5}",
        "x = {[0/0] = 1}",
        "x = {a = b}",
        "x = 'text'",
        "x = {} y = {}",
        "x = {}; os.exit()",
        "return {}",
        "x = {[nil] = 1}",
        "x = {\"unterminated}",
        "\x1bLuaQ\x00\x01\x04\x08",
        "x = {[[long string]]}",
        "missing.field = {}",
        "",
    };
    // Sentinel value: every refused load must leave x unchanged.
    run("x = 'untouched'");
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(loadLuaData(state.get(), text));
        std::string scrambled = text;
        scrambleBuffer(scrambled.data(), static_cast<int64_t>(scrambled.size()));
        // The scrambled form of each text must be refused as well.
        EXPECT_FALSE(loadLuaData(state.get(), scrambled));
        EXPECT_EQ(global("x").toString(), "untouched");
    }
    // One hundred open braces go past the depth limit and are never closed.
    std::string deep = "x = ";
    for (int i = 0; i < 100; ++i)
        deep += "{";
    EXPECT_FALSE(loadLuaData(state.get(), deep));
    LuaDataLimits small;
    small.maxItems = 3;
    // Four list items exceed maxItems of 3.
    EXPECT_FALSE(loadLuaData(state.get(), "x = {1, 2, 3, 4}", nullptr, small));
    small.maxBytes = 4;
    // "x = {}" is 6 bytes, over maxBytes of 4; maxItems stays 3 here.
    EXPECT_FALSE(loadLuaData(state.get(), "x = {}", nullptr, small));

    // Accepted: a leading mark, a comment, ',' and ';' separators, a trailing separator, a hex
    // literal (0x10 is 16), an exponent (-1.5e2 is -150) and a final semicolon.
    EXPECT_TRUE(loadLuaData(state.get(), "\xEF\xBB\xBF -- saved\nx = { 1, 'two'; three = 0x10, [4] = -1.5e2, } ;"));
    EXPECT_EQ(global("x")["three"].toInt(), 16);
    EXPECT_EQ(global("x")[4].toInt(), -150);
    EXPECT_EQ(global("x")[2].toString(), "two");
    // Loading must leave the Lua stack empty.
    EXPECT_EQ(state->getTop(), 0);
}

// A broken file says what is wrong with it whether it was stored scrambled or plain: the reason is
// that of the reading that got further, never the garbled one's "at byte 0".
TEST_F(SerializeTest, ABrokenFileGivesTheSameReasonScrambledOrPlain)
{
    for (const char* text : {"x = {1 + 2}", "x = {\"unterminated}", "x = {} y = {}", "x = {a = 1,, b = 2}"}) {
        SCOPED_TRACE(text);
        utf8string plainReason, scrambledReason;
        std::string scrambled = text;
        scrambleBuffer(scrambled.data(), static_cast<int64_t>(scrambled.size()));
        EXPECT_FALSE(loadLuaData(state.get(), text, &plainReason));
        EXPECT_FALSE(loadLuaData(state.get(), scrambled, &scrambledReason));
        // A scrambled text must give the same reason as its plain form.
        EXPECT_EQ(scrambledReason, plainReason);
        EXPECT_EQ(plainReason.str().find("at byte 0"), std::string::npos) << plainReason.str();
    }
    utf8string reason;
    std::string misnamed = "y = {}";
    scrambleBuffer(misnamed.data(), static_cast<int64_t>(misnamed.size()));
    // The file assigns y, but the caller asks for x, so the load fails with a reason naming both.
    EXPECT_FALSE(loadLuaDataAs(state.get(), misnamed, "x", &reason));
    EXPECT_EQ(reason, "'y' is assigned where 'x' was expected");
}

// A save that cannot be written says why on one line; a folder in a saved file's place is
// reported when the file is read, once however often it is read again.
TEST_F(SerializeTest, AFailedSaveNamesTheReason)
{
    const std::string file = path("taken");
    // A folder stands where the file should go, so writing it fails.
    std::filesystem::create_directory(file);
    std::vector<std::string> lines;
    setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });
    // serialize returns nil when the file cannot be written.
    EXPECT_TRUE(run("return {a = 1}").serialize("x", file, true).isNil());
    for (int read = 0; read < 3; ++read)
        EXPECT_FALSE(readSavedTableFile(state.get(), file, "x"));
    setLogHook(nullptr);
    // Exactly two lines are expected: one from the failed save, and one shared by all three reads.
    EXPECT_EQ(lines, (std::vector<std::string>{"Save: could not write " + file + ": Is a directory\n",
                                               "Saved file " + file + " cannot be read nor written: it is a folder\n"}));
    // Neither the save nor the reads remove the folder.
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// Saved files list their keys in one order whatever the table's history: numbers from the lowest,
// then texts in byte order, then false and true, nested tables alike.
TEST_F(SerializeTest, KeysAreWrittenNumbersFirstThenTextsThenBooleans)
{
    // zeta is removed and added again so the table's insertion history differs from its literal
    // order; the written order must not depend on it.
    const LuaVar mixed = run("local t = {zeta = 1, [10] = 'a', [2] = 'b', alpha = true, [true] = 1, [false] = 2, "
                             "[-1.5] = 3, ['with space'] = 4, Zed = {[3] = 'c', [1] = 'a'}} "
                             "t.zeta = nil t.zeta = 6 return t");
    const LuaVar text = mixed.serialize("saved", path("mixed.lua"), false);
    ASSERT_TRUE(text.isString());
    // Numbers compare by value (-1.5, 2, 10); "Zed" comes before "alpha" because uppercase bytes
    // are lower; false comes before true. Entries are indented with tabs and each is followed by a
    // comma.
    EXPECT_EQ(text.toString().str(), "saved = {\n\t[-1.5] = 3,\n\t[2] = \"b\",\n\t[10] = \"a\",\n"
                                     "\tZed = {\n\t\t[1] = \"a\",\n\t\t[3] = \"c\",\n\t},\n"
                                     "\talpha = true,\n\t[\"with space\"] = 4,\n\tzeta = 6,\n\t[false] = 2,\n"
                                     "\t[true] = 1,\n}\n");
}

TEST_F(SerializeTest, FailedSerialisationWritesNothing)
{
    const LuaVar table = run("return {a = 1}");
    const std::string file = path("out.lua");
    // While serializeTable is replaced by a function that returns 'partial', true, serialize is
    // expected to return nil and create no file.
    run("local real = serializeTable serializeTable = function(...) return 'partial', true end");
    EXPECT_TRUE(table.serialize("x", file, true).isNil());
    EXPECT_FALSE(std::filesystem::exists(file));
    // With serializeTable missing entirely, serialize must also fail without writing.
    run("serializeTable = nil");
    EXPECT_TRUE(table.serialize("x", file, true).isNil());
    EXPECT_FALSE(std::filesystem::exists(file));

    // A table that holds itself cannot be written; the old file stays.
    std::ofstream(file) << "x = {old = true}";
    // Loads the engine's core.lua from the source tree, so the following calls no longer run with
    // serializeTable removed.
    state->runFile(NX2Test::sourcePath("/data/engine/core.lua"), 0, true);
    EXPECT_TRUE(run("local t = {} t.t = t return t").serialize("x", file, false).isNil());
    EXPECT_EQ(readBytes(file), "x = {old = true}");
    // Serialising a nil value fails and keeps the old file as well.
    EXPECT_TRUE(LuaVar().serialize("x", file, false).isNil());

    // A table nested deeper than saved files may be is refused before anything is written.
    std::vector<std::string> lines;
    setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });
    std::ofstream(file) << "x = {old = true}";
    // The outer table plus SAVED_TABLE_MAX_DEPTH inner ones is one level more than
    // nestedToTheLimit builds.
    const std::string tooDeep = "return {" + std::string(SAVED_TABLE_MAX_DEPTH, '{') + std::string(SAVED_TABLE_MAX_DEPTH, '}') + "}";
    EXPECT_TRUE(run(tooDeep.c_str()).serialize("x", file, false).isNil());
    setLogHook(nullptr);
    EXPECT_EQ(readBytes(file), "x = {old = true}");
    ASSERT_EQ(lines.size(), 1u);
    // The single log line must name the limit of 64.
    EXPECT_NE(lines[0].find("nest deeper than 64"), std::string::npos) << lines[0];
}

} // namespace
} // namespace NX2::test
