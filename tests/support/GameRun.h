#pragma once
// What the runs of the whole program at fixed 16 ms frames share: the clock such a run keeps, the
// program on a fixed screen, its generator seeded from the application script, the frames a test
// steps and the scene shown now.

#include "engine/app/Application.h"
#include "engine/render/Quad.h"
#include "engine/resources/Scrambler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Label.h"
#include "game/shell/CorApp.h"
#include "platform/os/Clock.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace NX2Test {

// Everything in the folder removed, the folder kept: the saved data of a computer the game never ran on.
inline void emptyFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// The player list the program reads as it starts (Lua table bodies), scrambled as the game saves it.
inline void writePlayers(const std::filesystem::path& savedData, const std::string& profiles)
{
    std::string text = "playerManager = { players = {" + profiles + "} }";
    NX2::scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
    std::ofstream(savedData / "players.dtt", std::ios::binary) << text;
}

// A file's whole text; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The data folder's application script, given as it was first read, written again asking for a
// window of the size; false when it has no window entry to change.
inline bool askForWindow(const std::filesystem::path& dataFolder, const std::string& script, int width, int height)
{
    const std::string entry = "width = 1024, height = 768";
    std::string text = script;
    const size_t at = text.find(entry);
    if (at == std::string::npos)
        return false;
    text.replace(at, entry.size(), "width = " + std::to_string(width) + ", height = " + std::to_string(height));
    std::ofstream(dataFolder / "script" / "Application.lua", std::ios::binary | std::ios::trunc) << text;
    return true;
}

// The settings of a game that last ran in a window and ended well, scrambled as the game saves them.
inline void writeWindowedSettings(const std::filesystem::path& savedData)
{
    std::string registry = "nxf.registry = { fullscreen = false, shutdowncorrect = true }";
    NX2::scrambleBuffer(registry.data(), static_cast<int64_t>(registry.size()));
    std::ofstream(savedData / "registry.lua", std::ios::binary) << registry;
}

// A private copy of the built data folder, in a new temporary folder named after the run: the
// program writes into its data folder and tests change their copy. Empty when none could be made.
inline std::filesystem::path copyBuiltData(const std::string& run)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("nx2" + run + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    std::filesystem::copy(std::filesystem::path(binaryDir()) / "data", pattern,
                          std::filesystem::copy_options::recursive);
    return pattern;
}

// The run's time: it moves only when the test's thread steps a frame or sleeps. Helper threads
// (the telemetry uploader, the audio output) sleep for real and leave it alone, so their timing
// cannot reach the run.
class FrameClock : public NX2::os::Clock {
public:
    explicit FrameClock(uint64_t start) : m_now(start), m_owner(std::this_thread::get_id()) { NX2::os::setClock(this); }
    ~FrameClock() override { NX2::os::setClock(nullptr); }

    uint64_t nowMs() override { return m_now; }
    void sleepMs(uint64_t ms) override
    {
        if (std::this_thread::get_id() == m_owner)
            m_now += ms;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(ms, 5)));
    }
    void advance(uint64_t ms) { m_now += ms; }

private:
    std::atomic<uint64_t> m_now;
    std::thread::id m_owner;
};

// The game's application as main() makes it, started from the given folder on a screen of the
// given width. A screen wider than 1400 pixels is 1080 high, else 1024: either way the window is
// exactly the 1024 x 768 the application script asks for, whatever the machine's own screen.
class GameProgram : public CorApp {
public:
    GameProgram(const std::filesystem::path& folder, int screenWidth)
        : m_folder(folder.string()), m_screenWidth(screenWidth)
    {
        setInstance(this);
    }
    ~GameProgram() override { setInstance(nullptr); }

protected:
    NX2::utf8string getExecutableFolder() const override { return m_folder; }
    void getScreenSize(int& width, int& height) const override
    {
        width = m_screenWidth;
        height = m_screenWidth > 1400 ? 1080 : 1024;
    }

private:
    NX2::utf8string m_folder;
    int m_screenWidth;
};

// The program ended as a player ends it, and gone.
inline void endProgram(std::unique_ptr<GameProgram>& app)
{
    if (!app)
        return;
    app->shutdown();
    app->finish();
    app.reset();
}

// The application's generator of a data folder takes its seed from the application script, not
// from the clock at the moment start-up reaches it.
inline void seedTheGenerator(const std::filesystem::path& dataFolder, int seed)
{
    const std::filesystem::path script = dataFolder / "script/Application.lua";
    std::ifstream in(script);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string entry = "{ name = \"Random\" }";
    const size_t at = text.find(entry);
    if (at == std::string::npos)
        return;
    text.replace(at, entry.size(), "{ name = \"Random\", seed = { value = " + std::to_string(seed) + " } }");
    std::ofstream(script) << text;
}

// A run's own frames: every call of frame is one frame of the program.
struct Steps {
    std::function<void()> frame;

    void operator()(int n) const
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Frames until the condition holds (at most limit); whether it does.
    bool until(const std::function<bool()>& done, int limit) const
    {
        for (int i = 0; i < limit && !done(); ++i)
            frame();
        return done();
    }
};

// The scene shown now, by name: "" when none, or while a transition to it runs (it takes no input
// until then).
inline std::string sceneName(NX2::Application& app)
{
    const NX2::SceneManager* manager = app.getSceneManager();
    const NX2::SmartPtr<NX2::Scene> scene = manager ? manager->getCurrentScene() : NX2::SmartPtr<NX2::Scene>();
    if (!scene || scene != manager->getCurrentSceneOrTransition())
        return std::string();
    return scene->getName().str();
}

// Makes the scene of that name pending (unless it is shown or coming already) and steps frames until
// it is shown, active, with nothing pending; whether it is, within 600 frames.
inline bool showScene(NX2::Application& app, const char* name, const std::function<void()>& frame)
{
    NX2::SceneManager* scenes = app.getSceneManager();
    const NX2::SmartPtr<NX2::Scene>& now = scenes->getCurrentSceneOrTransition();
    if (now && now->getName() != name) {
        const NX2::SmartPtr<NX2::Scene> next = scenes->createSceneByName(name, name);
        if (!next)
            return false;
        scenes->setPendingScene(next);
    }
    for (int i = 0; i < 600; ++i) {
        const NX2::SmartPtr<NX2::Scene>& shown = scenes->getCurrentSceneOrTransition();
        if (shown && shown->getName() == name && shown->getState() == NX2::SCENE_ACTIVE && !scenes->getPendingScene())
            return true;
        frame();
    }
    return false;
}

} // namespace NX2Test
