// Start-up and shutdown of the real application over saved files left by an earlier run.
#include "SavedDataFixture.h"

#include "engine/app/GameSettings.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "support/HeadlessGameApp.h"
#include "support/TestPaths.h"

using namespace NX2;
namespace fs = std::filesystem;

namespace NX2::test {
namespace {

// Each test gets a data folder of its own in the temp directory. It holds a copy of the engine's
// core.lua and an application script that builds settings, tasks, a full-screen 1024 x 768 window,
// sound and players. The inherited application is then reset, so the only application running over
// the saved-data folder is the HeadlessGameApp a test builds on `data`.
class SavedStartupTest : public SavedDataTest {
protected:
    void SetUp() override
    {
        SavedDataTest::SetUp();
        // TearDown sets this directory back before it deletes `data`, so the process never works
        // inside a removed folder.
        m_saved = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "nx2saved-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself with a unique suffix and returns that
        // same buffer, which is why the pattern is a non-const string passed through data().
        data = fs::path(mkdtemp(pattern.data()));
        fs::create_directories(data / "engine");
        fs::create_directories(data / "script");
        fs::copy_file(fs::path(NX2Test::sourceDir()) / "data/engine/core.lua", data / "engine/core.lua");
        // The window entry asks for full screen on purpose: the first test checks that a saved
        // `fullscreen = false` overrides it.
        std::ofstream(data / "script/Application.lua") << R"(return {
            { name = "SettingsManager" },
            { name = "TaskManager" },
            { name = "GameWindow", width = 1024, height = 768, fullScreen = true },
            { name = "SoundManager" },
            { name = "PlayerManager" },
        })";
        // The application under test replaces the fixture's, over the same saved-data folder.
        app.reset();
    }
    void TearDown() override
    {
        // The steps run in the reverse order of SetUp: the directory is restored, then the folder
        // is removed, then the base fixture is torn down last.
        fs::current_path(m_saved);
        fs::remove_all(data);
        SavedDataTest::TearDown();
    }

    fs::path data;

private:
    fs::path m_saved;
};

TEST_F(SavedStartupTest, SavedChoicesApplyAndShutdownMarksACleanEnd)
{
    write("registry.lua",
          "nxf.registry = { fullscreen = false, musicvolume = 1.5, soundvolume = -0.5, shutdowncorrect = true }", true);
    write("players.dtt", "playerManager = { players = { { class = 'CorPlayer', _name = 'Ann', _rev = 2 } } }", true);
    {
        HeadlessGameApp running(data);
        Application::setInstance(&running);
        // The running application must resolve the same saved-data folder the fixture wrote into,
        // or the files written above would never be read.
        ASSERT_EQ(getSavedDataDir().str(), folder);
        running.init();
        ASSERT_TRUE(running.isRunning());

        // The entry asks for full screen; the player's saved choice wins.
        ASSERT_NE(running.getGameWindow(), nullptr);
        EXPECT_FALSE(running.getGameWindow()->isFullscreen());
        ASSERT_NE(running.getSoundManager(), nullptr);
        // A saved volume of 1.5 comes back as 1.0, and -0.5 comes back as 0.0 below: saved volumes
        // end up inside 0..1.
        EXPECT_EQ(running.getSoundManager()->getMusicVolume(), 1.0f);
        EXPECT_EQ(running.getSoundManager()->getSoundVolume(), 0.0f);

        // == compares the Lua values, so the script's nxf.settings and the GameSettings table must
        // be one and the same table.
        EXPECT_TRUE(running.getLuaState()->getNxfTable()["settings"].toLuaVar() == running.getGameSettings()->getTable());
        const auto& current = running.getPlayerManager()->getCurrentPlayer();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->getName(), "Ann");
        EXPECT_TRUE(running.getLuaState()->getGlobals()["player"].toLuaVar() == current->getLuaTable());

        // While the application runs, the file on disk already says the shutdown was not clean,
        // and a 16-character uniqueDeviceId has been added; only a completed shutdown sets the
        // mark back to true.
        EXPECT_TRUE(readBack("registry.lua", "nxf.registry")["shutdowncorrect"].toLuaVar() == false);
        EXPECT_EQ(readBack("registry.lua", "nxf.registry")["uniqueDeviceId"].toString().length(), 16);

        running.shutdown();
        running.finish();
    }
    // This is read after the block closes, once shutdown and finish have both run and `running` is
    // gone.
    const LuaVar after = readBack("registry.lua", "nxf.registry");
    EXPECT_TRUE(after["shutdowncorrect"].toLuaVar() == true);
    EXPECT_TRUE(after["fullscreen"].toLuaVar() == false);
    EXPECT_EQ(after["uniqueDeviceId"].toString().length(), 16);
    // Lua arrays start at 1, so players[1] is the single saved profile.
    EXPECT_EQ(readBack("players.dtt", "playerManager")["players"][1]["_name"].toString(), "Ann");
}

// Every read and save of the settings would find a folder in the file's place again: the run says
// so once, and leaves the folder as it is.
TEST_F(SavedStartupTest, AFolderInTheSettingsFilesPlaceIsReportedOnce)
{
    // A non-empty folder is made under the settings file's name, so the file can be neither read
    // nor replaced.
    fs::create_directories(fs::path(path("registry.lua")) / "inside");
    std::vector<std::string> lines;
    // Only log lines that mention the settings file are collected, so unrelated start-up logging
    // does not change the expected list.
    setLogHook([&lines](const utf8string& line) {
        if (line.str().find("registry.lua") != std::string::npos)
            lines.push_back(line.str());
    });
    {
        HeadlessGameApp running(data);
        Application::setInstance(&running);
        running.init();
        ASSERT_TRUE(running.isRunning());
        // Forty calls of runTasks(16), the explicit save and the shutdown each give the settings a
        // chance to be read or written again; all of them together must still produce a single log
        // line.
        for (int frame = 0; frame < 40; ++frame)
            running.getTaskManager()->runTasks(16);
        running.getGameSettings()->save();
        running.shutdown();
        running.finish();
    }
    // The hook captures `lines` by reference, so it is removed before the comparison and before
    // `lines` leaves scope.
    setLogHook(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"Saved file " + path("registry.lua") +
                                               " cannot be read nor written: it is a folder\n"}));
    // The folder and what it contains are left untouched.
    EXPECT_TRUE(fs::is_directory(fs::path(path("registry.lua")) / "inside"));
}

} // namespace
} // namespace NX2::test
