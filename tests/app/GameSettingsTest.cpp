/*
 * Tests how GameSettings loads, checks and saves registry.lua, whose table is nxf.registry. Each
 * test runs in the saved-data fixture and writes a file as text when it needs one. It then calls
 * load() and inspects the live table through the read helpers and the file through file(). A load
 * marks the run as unfinished by writing shutdowncorrect = false; only setShutdownCorrect(true)
 * followed by save() writes true. A file already marked false is left untouched, and files that
 * could not be read, or whose values were corrected, are set aside under different names.
 */
#include "SavedDataFixture.h"

#include "engine/app/GameSettings.h"
#include "engine/app/Log.h"

using namespace NX2;

namespace NX2::test {
namespace {

class GameSettingsTest : public SavedDataTest {
protected:
    // Reads the file back and returns the nxf.registry table it defines, so each call sees what is
    // on disk at that moment.
    LuaVar file() { return readBack("registry.lua", "nxf.registry"); }
};

TEST_F(GameSettingsTest, FirstStartUsesDefaultsAndWritesTheCrashMarkAtOnce)
{
    GameSettings settings(lua());
    settings.load();

    EXPECT_TRUE(readFullscreen(settings));
    EXPECT_TRUE(readUseHints(settings));
    EXPECT_TRUE(readCustomCursors(settings));
    EXPECT_EQ(readMusicVolume(settings), 1.0f);
    EXPECT_EQ(readSoundVolume(settings), 1.0f);
    // The volatile table holds one flag per known key, itself included. True is expected only for
    // the more-games and promo keys and for volatile.
    const LuaVar marks = settings.getTable()["volatile"].toLuaVar();
    const std::pair<const char*, bool> expected[] = {
        {"fullscreen", false}, {"usehints", false}, {"customcursors", false}, {"soundvolume", false},
        {"musicvolume", false}, {"onlinescores", false}, {"showmoregames", true}, {"showpromos", true},
        {"moregamesurl", true}, {"shutdowncorrect", false}, {"volatile", true}};
    for (const auto& [key, isVolatile] : expected)
        EXPECT_TRUE(marks[key].toLuaVar() == isVolatile) << key;

    // A first start writes the file during load, before any call to save.
    ASSERT_TRUE(exists("registry.lua"));
    EXPECT_TRUE(isScrambled("registry.lua", "nxf.registry"));
    EXPECT_TRUE(file()["shutdowncorrect"].toLuaVar() == false);
    EXPECT_TRUE(file()["fullscreen"].toLuaVar() == true);

    // The normal shutdown is the one place that writes true.
    settings.setShutdownCorrect(true);
    settings.save();
    EXPECT_TRUE(file()["shutdowncorrect"].toLuaVar() == true);
}

TEST_F(GameSettingsTest, StartAfterShutdownTakesTheFileAndMarksTheRun)
{
    write("registry.lua", "nxf.registry = { fullscreen = false, musicvolume = 0.25, shutdowncorrect = true, "
                          "mine = 'kept', volatile = { mine = true } }");
    GameSettings settings(lua());
    settings.load();

    // Values in the file override the defaults, while keys the file lacks, such as soundvolume,
    // keep theirs.
    EXPECT_FALSE(readFullscreen(settings));
    EXPECT_EQ(readMusicVolume(settings), 0.25f);
    EXPECT_EQ(readSoundVolume(settings), 1.0f);
    // The file's "volatile" replaces the default one rather than merging into it.
    EXPECT_TRUE(settings.getTable()["volatile"]["mine"].toLuaVar() == true);
    EXPECT_TRUE(settings.getTable()["volatile"]["fullscreen"].isNil());
    // Loading rewrote the file with shutdowncorrect false and kept the key the settings do not
    // know.
    EXPECT_TRUE(file()["shutdowncorrect"].toLuaVar() == false);
    EXPECT_EQ(file()["mine"].toString(), "kept");
}

TEST_F(GameSettingsTest, CrashMarkedFileTurnsFullScreenOffAndIsNotWritten)
{
    write("registry.lua", "nxf.registry = { fullscreen = true, shutdowncorrect = false }", true);
    // Taken before load, so the comparison below proves that load wrote nothing.
    const std::string before = bytes("registry.lua");
    GameSettings settings(lua());
    settings.load();

    // Full screen is turned off after an unfinished run, even though the file asks for it.
    EXPECT_FALSE(readFullscreen(settings));
    EXPECT_FALSE(settings.wasShutdownCorrect());
    EXPECT_EQ(bytes("registry.lua"), before);
}

TEST_F(GameSettingsTest, TruthRuleOfTheFlags)
{
    GameSettings settings(lua());
    struct Case {
        const char* code;
        bool expected;
    };
    // Only boolean true, nonzero numbers and the exact text 'true' count as true. 0, other texts
    // including '1', nil and tables are false, and both flags follow the same rule.
    const Case cases[] = {{"true", true}, {"1", true}, {"'true'", true}, {"-0.5", true}, {"false", false},
                          {"0", false},   {"'yes'", false}, {"'1'", false}, {"nil", false}, {"{}", false}};
    for (const Case& c : cases) {
        utf8string code = utf8string("return ") + c.code;
        settings.getTable()["fullscreen"] = lua()->runString(code);
        settings.getTable()["shutdowncorrect"] = lua()->runString(code);
        EXPECT_EQ(readFullscreen(settings), c.expected) << c.code;
        EXPECT_EQ(settings.wasShutdownCorrect(), c.expected) << c.code;
    }
}

// Volumes read as the file may hold them: a numeric text as its number, true as 1, unclamped.
TEST_F(GameSettingsTest, VolumesReadNumbersTextsAndBooleans)
{
    GameSettings settings(lua());
    struct Case {
        const char* code;
        float expected;
    };
    // 'loud', nil and tables read as 0, and 3 comes through as 3 because the reader does not
    // clamp.
    const Case cases[] = {{"0.25", 0.25f}, {"'0.25'", 0.25f}, {"true", 1.0f}, {"false", 0.0f},
                          {"3", 3.0f},     {"'loud'", 0.0f},  {"nil", 0.0f},  {"{}", 0.0f}};
    for (const Case& c : cases) {
        utf8string code = utf8string("return ") + c.code;
        settings.getTable()["musicvolume"] = lua()->runString(code);
        settings.getTable()["soundvolume"] = lua()->runString(code);
        EXPECT_FLOAT_EQ(readMusicVolume(settings), c.expected) << c.code;
        EXPECT_FLOAT_EQ(readSoundVolume(settings), c.expected) << c.code;
    }
    // The text comparison is case-sensitive, so upper-case TRUE reads as false.
    settings.getTable()["fullscreen"] = "TRUE";
    EXPECT_FALSE(readFullscreen(settings));
}

// The file is the player's to edit, and the game's own writer writes NaN as 0/0.
TEST_F(GameSettingsTest, VolumesFromTheFileAreCheckedAndTheFileAsItWasIsKept)
{
    // 0/0 gives NaN, and 1e308 lies far above the volume range.
    write("registry.lua", "nxf.registry = { soundvolume = 0/0, musicvolume = 1e308, shutdowncorrect = true }", true);
    const std::string before = bytes("registry.lua");
    std::vector<std::string> lines;
    // The hook captures lines by reference, so it is removed after load and installed again before
    // the second load.
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    GameSettings settings(lua());
    // Set before load, so a NaN in the file falls back to 0.5 instead of the built-in 1.
    settings.setDefault("soundvolume", 0.5, true);
    settings.load();
    setLogHook(nullptr);

    EXPECT_EQ(readSoundVolume(settings), 0.5f);
    EXPECT_EQ(readMusicVolume(settings), 1.0f);
    // The file is rewritten with the checked values: 0.5 in place of the NaN and 1 in place of the
    // overlarge volume.
    EXPECT_EQ(file()["soundvolume"].toLuaVar().toNumber(), 0.5);
    EXPECT_EQ(file()["musicvolume"].toLuaVar().toNumber(), 1.0);
    // One log line per corrected key, plus a summary that names the copy kept.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("'soundvolume' is not a number (NaN); it keeps its default"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("'musicvolume' is beyond its range 0..1: 1e+308; read as 1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("registry.lua: settings beyond their range were changed"), std::string::npos) << lines[2];
    // A file that was read is kept under a name that says so, not as an unreadable one.
    EXPECT_TRUE(setAside("registry.lua").empty());
    const auto aside = setAside("registry.lua", "as-read");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(lines[2].find(aside[0]), std::string::npos) << lines[2];
    std::ifstream kept(aside[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), before);

    // Values in range, and those the readers take as 0, go through untouched.
    write("registry.lua", "nxf.registry = { soundvolume = 0, musicvolume = 'loud', shutdowncorrect = true }", true);
    // Clearing the loaded table makes the second load start as a fresh run.
    lua()->getNxfTable()["registry"].setNil();
    lines.clear();
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    GameSettings again(lua());
    again.load();
    setLogHook(nullptr);
    // Neither a 0 volume nor a text the reader takes as 0 counts as out of range, so nothing is
    // logged.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(readSoundVolume(again), 0.0f);
    // 'loud' stays as text in the file rather than being rewritten as 0, and no second as-read
    // copy appears.
    EXPECT_EQ(file()["musicvolume"].toString(), "loud");
    EXPECT_EQ(setAside("registry.lua", "as-read").size(), 1u);
}

TEST_F(GameSettingsTest, FullScreenSwitchIsSavedAtOnce)
{
    GameSettings settings(lua());
    settings.load();
    // A switch message with a bool payload updates the table and saves it at once.
    settings.onMessage(Message(MSG_FULLSCREEN_SWITCHED, std::make_shared<TemplateMessageData<bool>>(false)));
    EXPECT_FALSE(readFullscreen(settings));
    EXPECT_TRUE(file()["fullscreen"].toLuaVar() == false);

    // Other messages, and the switch without its state, change nothing.
    writeFullscreen(settings, true);
    settings.onMessage(Message(MSG_FULLSCREEN_SWITCHED));
    settings.onMessage(Message(MSG_ACTIVATED, std::make_shared<TemplateMessageData<bool>>(false)));
    EXPECT_TRUE(readFullscreen(settings));
    EXPECT_TRUE(file()["fullscreen"].toLuaVar() == false);
}

TEST_F(GameSettingsTest, KeysOthersStoreInTheFileSurviveEverySave)
{
    write("registry.lua", "nxf.registry = { uniqueDeviceId = 'ABCDEFGH12345678', shutdowncorrect = true }", true);
    GameSettings settings(lua());
    settings.load();
    EXPECT_TRUE(settings.getTable()["uniqueDeviceId"].isString());
    // Removes the key only from the live table. The file still holds it.
    settings.getTable()["uniqueDeviceId"].setNil();

    settings.onMessage(Message(MSG_FULLSCREEN_SWITCHED, std::make_shared<TemplateMessageData<bool>>(false)));
    settings.setShutdownCorrect(true);
    settings.save();
    // Both the save triggered by the switch and the explicit save keep the file's value.
    EXPECT_EQ(file()["uniqueDeviceId"].toString(), "ABCDEFGH12345678");
}

TEST_F(GameSettingsTest, UnreadableFileIsSetAsideAndTheDefaultsStand)
{
    const char* const broken[] = {
        "nxf.registry = { fullscreen = os.exit() }", // a call: never run
        "nxf = { registry = {} }",                   // replaces a global other than the settings
        "\x1bLua\x51\x00",                           // bytecode
        "",
    };
    for (const char* text : broken) {
        write("registry.lua", text);
        lua()->getNxfTable()["registry"].setNil(); // each case is a fresh start
        const size_t asideBefore = setAside("registry.lua").size();
        GameSettings settings(lua());
        settings.load();
        // The defaults stand, and nxf keeps its functions, so the broken file could not replace
        // the global.
        EXPECT_TRUE(readFullscreen(settings)) << text;
        EXPECT_TRUE(lua()->getNxfTable()["messageBox"].isCallable()) << text;
        // Each broken file adds exactly one set-aside copy, so a later case does not overwrite an
        // earlier one.
        ASSERT_EQ(setAside("registry.lua").size(), asideBefore + 1) << text;
        // The fresh file does not replace what was set aside.
        EXPECT_TRUE(file()["shutdowncorrect"].toLuaVar() == false);
    }
    // Each set-aside copy differs in size from the fresh file, so none of them holds the rewritten
    // settings.
    for (const std::string& aside : setAside("registry.lua"))
        EXPECT_NE(std::filesystem::file_size(aside), std::filesystem::file_size(path("registry.lua")));
}

} // namespace
} // namespace NX2::test
