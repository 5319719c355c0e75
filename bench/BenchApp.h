#pragma once
// What the whole-engine benchmarks share: the program's application on the build's data folder,
// presenting without waiting for the display, and a main that runs them headless with user
// folders of the run's own.

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Files.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace NX2Bench {

class BenchApp : public NX2::Application {
public:
    BenchApp() { setInstance(this); }
    ~BenchApp() override { setInstance(nullptr); }

    // Starts the program as main() does; false (the benchmark skipped) when it could not draw.
    bool start(benchmark::State& state)
    {
        init();
        if (isRunning() && getRenderer() && getRenderTask())
            return true;
        state.SkipWithError("the program did not start (no data folder or no display)");
        finish();
        return false;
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
    // The window is exactly the 1024 x 768 the application script asks for.
    void getScreenSize(int& width, int& height) const override
    {
        width = 1920;
        height = 1080;
    }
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
