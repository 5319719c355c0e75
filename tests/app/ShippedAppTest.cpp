// The application as the program entry makes it, started on a data folder of the test's own:
// what the running program does without anything put in place by a test.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindowSDL.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/shell/CorApp.h"
#include "platform/gpu/Gpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "support/TestPaths.h"

using namespace NX2;
namespace fs = std::filesystem;

namespace {

const char* const kGameId = "ShippedTest";

// A script entry that ends the main loop after three frames.
const char* const kThreeFrames =
    "local left = 3\n"
    "gameTree.onTick = function() left = left - 1 if left <= 0 then nxf.exitApp() end end\n";

std::string readWhole(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ShippedAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_start = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "nx2shipped-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data = pattern;
        for (const char* script : {"core.lua", "sprites.lua", "modifiers.lua"})
            write("engine/" + std::string(script), readWhole(fs::path(NX2Test::sourceDir()) / "data/engine" / script));
        write("script/frames.lua", kThreeFrames);
        // Started in its data folder, as `make run` starts the program.
        fs::current_path(data);
    }

    void TearDown() override
    {
        app.reset();
        setLogHook(nullptr);
        fs::current_path(m_start);
        fs::remove_all(data);
        if (!saved.empty())
            fs::remove_all(saved);
    }

    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((data / name).parent_path());
        std::ofstream(data / name, std::ios::binary) << text;
    }

    // The program entry's application; its saved-data folder (named by the game id the script
    // gives) is made known before the script runs, so that tests can leave files there.
    void makeApp()
    {
        app = std::make_unique<CorApp>();
        Application::setInstance(app.get());
        app->setName(kGameId);
        saved = getSavedDataDir().str();
        fs::remove_all(saved);
        fs::create_directories(saved);
    }

    // Start-up, the frames until the script ends them, shutdown: run() without the tear-down,
    // so that the state can be looked at afterwards.
    void runUntilExit()
    {
        app->init();
        ASSERT_TRUE(app->isRunning());
        app->mainLoop();
        app->shutdown();
    }

    LuaVar global(const char* name) const { return app->getLuaGlobal(name).toLuaVar(); }

    // The saved table a file holds, read by the data-only reader into a state of its own.
    LuaVar readBack(const std::string& file, const char* name)
    {
        reader = std::make_unique<LuaState>();
        std::string bytes = readWhole(fs::path(saved) / file);
        EXPECT_TRUE(loadLuaDataAs(reader.get(), bytes, name)) << file;
        return reader->getGlobals()[name].toLuaVar();
    }

    fs::path data;
    std::string saved;
    std::unique_ptr<Application> app;
    std::unique_ptr<LuaState> reader;
    fs::path m_start;
};

std::string frameEntries(const std::string& more)
{
    return "return {\n"
           "  { name = \"Application\", gameId = \"" + std::string(kGameId) + "\" },\n"
           "  { name = \"GameTree\" },\n"
           "  { name = \"TaskManager\" },\n"
           "  { name = \"Lua\", files = { { file = \"script/frames.lua\" } } },\n"
           "  { name = \"GameWindow\", width = 320, height = 240, fullScreen = false },\n" + more + "}\n";
}

TEST_F(ShippedAppTest, SavedProfilesSurviveAStartAndShutdown)
{
    write("script/Application.lua", frameEntries("  { name = \"PlayerManager\" },\n"));
    makeApp();
    const std::string file = "playerManager = { players = { { class = \"CorPlayer\", _name = \"Chef\", _rev = 2 } } }";
    std::ofstream(fs::path(saved) / "players.dtt", std::ios::binary) << file;

    runUntilExit();
    EXPECT_TRUE(global("player").isTable());
    app->finish();

    const LuaVar players = readBack("players.dtt", "playerManager")["players"].toLuaVar();
    ASSERT_EQ(players.length(), 1);
    const LuaVar profile = players.at(1);
    EXPECT_EQ(profile["class"].toString(), "CorPlayer");
    EXPECT_EQ(profile["_name"].toString(), "Chef");
    EXPECT_EQ(profile["_rev"].toLuaVar().toNumber(), 2);
    // Nothing of the player's was set aside.
    for (const auto& entry : fs::directory_iterator(saved)) {
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
        EXPECT_EQ(entry.path().filename().string().find("as-read"), std::string::npos) << entry.path();
    }
}

TEST_F(ShippedAppTest, AProfileThatCannotBeRebuiltIsKeptBeforeTheSaveLeavesItOut)
{
    write("script/Application.lua", frameEntries("  { name = \"PlayerManager\" },\n"));
    makeApp();
    const std::string file = "playerManager = { players = {"
                             " { class = \"Stranger\", _name = \"Ghost\", _rev = 4 },"
                             " { class = \"CorPlayer\", _name = \"Chef\", _rev = 2 } } }";
    std::ofstream(fs::path(saved) / "players.dtt", std::ios::binary) << file;
    std::vector<std::string> lines;
    setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });

    runUntilExit();
    app->finish();

    const LuaVar players = readBack("players.dtt", "playerManager")["players"].toLuaVar();
    ASSERT_EQ(players.length(), 1);
    EXPECT_EQ(players.at(1)["_name"].toString(), "Chef");

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(saved))
        if (entry.path().filename().string().rfind("players.dtt.as-read-", 0) == 0)
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "the file as read is kept once";
    EXPECT_EQ(readWhole(kept[0]), file);
    bool named = false;
    for (const std::string& line : lines)
        named = named || (line.find("'Ghost'") != std::string::npos && line.find("Stranger") != std::string::npos
                          && line.find(kept[0].filename().string()) != std::string::npos);
    EXPECT_TRUE(named) << "a log line names the profile, why, and where the file is kept";
}

// Numbers in the player file that no int field holds: beyond the range they stay at its ends, NaN
// leaves the field its default with a line naming the key, and the file as read is kept before the
// save rewrites it.
TEST_F(ShippedAppTest, NumbersBeyondTheIntRangeInThePlayerFileAreReadAtTheRangesEndsAndTheFileIsKept)
{
    write("script/Application.lua", frameEntries("  { name = \"PlayerManager\" },\n"));
    makeApp();
    const std::string file = "playerManager = { players = { { class = \"CorPlayer\", _name = \"Chef\", _rev = 2,"
                             " _money = 1e308, lmss = -1e999, _unlockedShift = 0/0, _unlockedEpisode = 2 } } }";
    std::ofstream(fs::path(saved) / "players.dtt", std::ios::binary) << file;
    std::vector<std::string> lines;
    setLogHook([&lines](const utf8string& line) { lines.push_back(line.str()); });

    runUntilExit();
    EXPECT_TRUE(global("player").isTable());
    app->finish();

    const LuaVar players = readBack("players.dtt", "playerManager")["players"].toLuaVar();
    ASSERT_EQ(players.length(), 1);
    const LuaVar profile = players.at(1);
    EXPECT_EQ(profile["_money"].toLuaVar().toNumber(), 2147483647.0);
    EXPECT_EQ(profile["lmss"].toLuaVar().toNumber(), -2147483648.0);
    EXPECT_EQ(profile["_unlockedShift"].toLuaVar().toNumber(), 1.0);
    EXPECT_EQ(profile["_unlockedEpisode"].toLuaVar().toNumber(), 2.0);

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(saved))
        if (entry.path().filename().string().rfind("players.dtt.as-read-", 0) == 0)
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "the file as read is kept once";
    EXPECT_EQ(readWhole(kept[0]), file);
    bool namedNaN = false;
    for (const std::string& line : lines)
        namedNaN = namedNaN || (line.find("'_unlockedShift'") != std::string::npos && line.find("NaN") != std::string::npos);
    EXPECT_TRUE(namedNaN) << "a log line names the key that read NaN";
}

TEST_F(ShippedAppTest, NumbersUseTheLanguagesSymbolsOnEveryThread)
{
    write("script/texts.lua", "texts = { CTEXT_DIGIT_GROUPING_SYMBOL = \".\", CTEXT_FRACTION_SYMBOL = \",\" }\n");
    write("script/Application.lua",
          "return {\n"
          "  { name = \"Application\", gameId = \"ShippedTest\" },\n"
          "  { name = \"TaskManager\" },\n"
          "  { name = \"Lua\", files = { { file = \"script/texts.lua\" } } },\n"
          "  { name = \"GameWindow\", width = 320, height = 240, fullScreen = false },\n"
          "}\n");
    makeApp();
    app->init();
    ASSERT_TRUE(app->isRunning());

    utf8string code("shown = { nxf.getText('CTEXT_DIGIT_GROUPING_SYMBOL'), nxf.toNumberString(1234.5, 1) }");
    app->getLuaState()->runString(code);
    EXPECT_EQ(global("shown").at(1).toString(), ".");
    EXPECT_EQ(global("shown").at(2).toString(), "1.234,5");
    EXPECT_EQ(parseInt("1.250"), 1250);

    // Formatting away from the window thread sees the same symbols without touching the script state.
    utf8string elsewhere;
    std::thread([&elsewhere] { elsewhere = toLocalizedNumberString(1234.5f, 1); }).join();
    EXPECT_EQ(elsewhere, "1.234,5");
    app->finish();
    // Without the application's texts the engine's own symbols apply again.
    EXPECT_EQ(toLocalizedNumberString(1234.5f, 1), "1,234.5");
}

TEST_F(ShippedAppTest, ScriptArchivesFollowTheScriptsLanguage)
{
    write("loc/English.lproj/script/greeting.lua", "greeting = 'Hello'\n");
    write("loc/French.lproj/script/greeting.lua", "greeting = 'Bonjour'\n");
    write("script/Application.lua",
          "return {\n"
          "  { name = \"Application\", gameId = \"ShippedTest\", language = \"French\" },\n"
          "  { name = \"ArchiveManager\", archives = { { id = \"x\", path = \"loc/%l\" } } },\n"
          "  { name = \"TaskManager\" },\n"
          "  { name = \"Lua\", files = { { file = \"script/greeting.lua\" } } },\n"
          "  { name = \"GameWindow\", width = 320, height = 240, fullScreen = false },\n"
          "}\n");
    makeApp();
    app->init();
    ASSERT_TRUE(app->isRunning());
    EXPECT_EQ(global("greeting").toString(), "Bonjour");
    EXPECT_EQ(getUserLanguage(), "French");
    app->finish();
}

TEST_F(ShippedAppTest, ResizeWindowGivesAResizableFrame)
{
    for (const bool resizable : {true, false}) {
        SCOPED_TRACE(resizable ? "RESIZE_WINDOW = true" : "no RESIZE_WINDOW");
        write("script/window.lua", resizable ? "RESIZE_WINDOW = true\n" : "\n");
        write("script/Application.lua",
              "return {\n"
              "  { name = \"Application\", gameId = \"ShippedTest\" },\n"
              "  { name = \"TaskManager\" },\n"
              "  { name = \"Lua\", files = { { file = \"script/window.lua\" } } },\n"
              "  { name = \"GameWindow\", width = 320, height = 240, fullScreen = false },\n"
              "}\n");
        makeApp();
        app->init();
        ASSERT_TRUE(app->isRunning());
        const auto* window = dynamic_cast<GameWindowSDL*>(app->getGameWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->getPlatformWindow(), nullptr);
        EXPECT_EQ(window->isResizable(), resizable);
        app->finish();
        app.reset();
    }
}

// The window goes last: the device, and the textures and buffers made on its OpenGL context (a
// cursor picture the window itself keeps among them), go while the window still stands.
TEST_F(ShippedAppTest, GpuObjectsGoBeforeTheWindow)
{
    write("script/Application.lua", frameEntries("  { name = \"Renderer\" },\n"));
    makeApp();
    const uint64_t before = gpu::callsOnDestroyedWindows();
    runUntilExit();
    Renderer* renderer = app->getRenderer();
    ASSERT_NE(renderer, nullptr);
    {
        const std::shared_ptr<Image> cursor = renderer->createImage("cursor", 0, 16, 16);
        ASSERT_TRUE(cursor);
        app->getGameWindow()->setCustomCursor(CURSOR_CUSTOM_FIRST, cursor, {0, 0}, 100);
    }
    app->finish();
    app.reset();
    EXPECT_EQ(gpu::callsOnDestroyedWindows(), before);
}

// Needs a process whose video system has not started yet: the check runs in a fresh copy of the
// test program.
TEST_F(ShippedAppTest, WithoutAUsableDisplayTheCheckSaysNoDriverFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write("script/Application.lua",
          "return {\n"
          "  { name = \"Application\", gameId = \"ShippedTest\" },\n"
          "  { name = \"Lua\", files = { { file = \"script/texts.lua\" } } },\n"
          "  { name = \"HardwareCheck\", usingBuffering = true },\n"
          "  { name = \"TaskManager\" },\n"
          "}\n");
    write("script/texts.lua", "texts = { CTEXT_ERROR_NO_DRIVER = 'No display.', CTEXT_ERROR_HELP = 'Code:',"
                              " CTEXT_ERROR = 'Error' }\n");
    EXPECT_EXIT(
        {
            // SDL's driver without any output stands for a machine without a display.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            std::vector<std::string> shown;
            setMessageBoxHook([&shown](const MessageBoxRequest& request) {
                shown.push_back(request.text.str());
                return MessageBoxOk;
            });
            makeApp();
            app->init();
            const bool stopped = !app->isRunning();
            app->finish();
            // This copy of the program ends here, without the fixture's tear-down.
            fs::current_path(m_start);
            fs::remove_all(data);
            fs::remove_all(saved);
            std::exit(stopped && shown.size() == 1 && shown[0] == "No display.\n\nCode: ND" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
