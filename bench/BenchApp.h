#pragma once
// What the whole-engine benchmarks share: the program's application on the build's data folder,
// presenting without waiting for the display, and a main that runs them headless with user
// folders of the run's own.

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Files.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <string>
#include <time.h>

namespace NX2Bench {

// The processor time this thread has used, in seconds: steadier than wall time on a shared machine.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The middle value (the upper one of an even count); the order of values changes. 0 for none.
inline double median(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

class BenchApp : public NX2::Application {
public:
    // Window units and pixels of a bench that sets up its own window, whatever the demo's window entry says.
    static constexpr int ownWidth = 1024;
    static constexpr int ownHeight = 768;

    // ownWindow: the window is ownWidth × ownHeight pixels showing as many units, so that the
    // bench's scene is drawn at one pixel a unit; else the window the application script asks for.
    explicit BenchApp(bool ownWindow = true) : m_ownWindow(ownWindow) { setInstance(this); }
    ~BenchApp() override { setInstance(nullptr); }

    // Whether the window shows ownWidth × ownHeight units on as many pixels.
    bool hasOwnWindow() const
    {
        const NX2::GameWindow* window = getGameWindow();
        return window && window->getWidth() == ownWidth && window->getHeight() == ownHeight &&
               window->getUnitWidth() == static_cast<float>(ownWidth) &&
               window->getUnitHeight() == static_cast<float>(ownHeight);
    }

    // Starts the program as main() does; false (the benchmark skipped) when it could not draw.
    bool start(benchmark::State& state)
    {
        init();
        if (!isRunning() || !getRenderer() || !getRenderTask()) {
            state.SkipWithError("the program did not start (no data folder or no display)");
            finish();
            return false;
        }
        if (m_ownWindow && !hasOwnWindow()) {
            state.SkipWithError("the bench's own window was not made: its scene would be drawn at another scale");
            finish();
            return false;
        }
        return true;
    }

protected:
    // The built data folder, with the generated pictures and fonts, not the sources' data/ that
    // the search would find first from the build's bench folder.
    NX2::utf8string getExecutableFolder() const override { return NX2::getExecutableFolder() + "/../data"; }
    std::shared_ptr<NX2::Renderer> createRenderer() override
    {
        std::shared_ptr<NX2::Renderer> renderer = NX2::Application::createRenderer();
        if (auto* device = dynamic_cast<NX2::RendererD3D*>(renderer.get()))
            device->setVsync(false);
        return renderer;
    }
    // The window is exactly the size the application script asks for.
    void getScreenSize(int& width, int& height) const override
    {
        width = 1920;
        height = 1080;
    }
    std::shared_ptr<NX2::GameWindow> createGameWindow(const NX2::utf8string& title, int width, int height,
                                                      int unitWidth, int unitHeight, int builtForWidth,
                                                      int builtForHeight) override
    {
        if (m_ownWindow)
            return NX2::Application::createGameWindow(title, ownWidth, ownHeight, ownWidth, ownHeight, ownWidth,
                                                      ownHeight);
        return NX2::Application::createGameWindow(title, width, height, unitWidth, unitHeight, builtForWidth,
                                                  builtForHeight);
    }

private:
    bool m_ownWindow;
};

// Starts the program and replaces the demo scene by count sprites of 64 x 64 from three pictures
// (every fourth turned, every third faded) over a background. False, and the benchmark skipped,
// when the program did not start or the sprites did not get their pictures (a scene without
// them measures nothing worth comparing). extraFields is Lua added to every sprite's description
// (it may use i).
inline bool startSpriteScene(benchmark::State& state, BenchApp& app, int64_t count, const std::string& extraFields = "")
{
    if (!app.start(state))
        return false;
    NX2::utf8string scene("local count = " + std::to_string(count) + R"(
gameTree:releaseChildren()
gameTree.onTick = nil
gameTree:newChild{ class = "Sprite", draw = "color", color = { r = 0.1, g = 0.1, b = 0.15 }, width = 1024, height = 768 }
local images = { "checker:default", "button:default", "character:default" }
for i = 0, count - 1 do
    gameTree:newChild{ class = "Sprite", image = images[i % 3 + 1], anchor = "center", width = 64, height = 64,
        x = 32 + (i * 37) % 960, y = 32 + (i * 53) % 704,
        rotation = (i % 4 == 0) and (i % 360) or 0,
        alpha = (i % 3 == 0) and 0.5 or 1,
        )" + extraFields + R"( }
end
)");
    app.getLuaState()->runString(scene);
    int64_t drawn = 0;
    for (NX2::GameNode* node = app.getGameTree()->getFirstChild(); node; node = node->getSibling()) {
        if (auto* sprite = dynamic_cast<NX2::Sprite*>(node); sprite && sprite->getImage())
            ++drawn;
    }
    if (drawn == count)
        return true;
    state.SkipWithError("the scene's sprites did not get their pictures");
    app.finish();
    return false;
}

// The back buffer of a device, 0xAARRGGBB rows top-down; empty when it cannot be read.
inline std::vector<uint32_t> readBackBuffer(NX2::gpu::Device* device)
{
    std::vector<uint32_t> pixels;
    NX2::gpu::Ref<NX2::gpu::Surface> back;
    NX2::gpu::Ref<NX2::gpu::Surface> copy;
    if (device->getBackBuffer(back.out()) != NX2::gpu::Result::Ok ||
        device->createOffscreenPlainSurface(back->width(), back->height(), back->format(), NX2::gpu::Pool::SystemMem,
                                            copy.out()) != NX2::gpu::Result::Ok ||
        device->getRenderTargetData(back.get(), copy.get()) != NX2::gpu::Result::Ok)
        return pixels;
    NX2::gpu::LockedRect locked;
    if (copy->lockRect(locked, nullptr, NX2::gpu::LockReadOnly) != NX2::gpu::Result::Ok)
        return pixels;
    pixels.resize(static_cast<size_t>(back->width()) * static_cast<size_t>(back->height()));
    for (int y = 0; y < back->height(); ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(back->width()),
                    static_cast<const uint8_t*>(locked.bits) + y * locked.pitch,
                    static_cast<size_t>(back->width()) * 4);
    copy->unlockRect();
    return pixels;
}

inline int runBenchmarks(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The program saves its settings and player list on shutdown: into a folder of this run's own.
    std::string home = (std::filesystem::temp_directory_path() / "nx2bench-XXXXXX").string();
    if (mkdtemp(home.data())) {
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"})
            setenv(var, home.c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}

} // namespace NX2Bench
