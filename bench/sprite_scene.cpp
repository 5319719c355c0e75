// Frames per second of the whole engine on a scene of script-made sprites at 1024 × 768: the
// program starts on the built data folder as usual, a script then replaces the demo scene by N
// sprites of 64 × 64 from three pictures (every fourth turned, every third faded), and each
// frame runs the tick walk, the render walk through the graphics context and the renderer, and
// the present. Comparable with other engines drawing the same scene.
#include <benchmark/benchmark.h>

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Files.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/scene/Sprite.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace NX2;

// The program's application on the build's data folder, presenting without waiting for the display.
class BenchApp : public Application {
public:
    BenchApp() { setInstance(this); }
    ~BenchApp() override { setInstance(nullptr); }

protected:
    // The built data folder, with the generated pictures, not the sources' data/ that the
    // search would find first from the build's bench folder.
    utf8string getExecutableFolder() const override { return NX2::getExecutableFolder() + "/../data"; }
    std::shared_ptr<Renderer> createRenderer() override
    {
        std::shared_ptr<Renderer> renderer = Application::createRenderer();
        if (auto* device = dynamic_cast<RendererD3D*>(renderer.get()))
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

// Runs after "local count = N".
const char* const kScene = R"(
gameTree:releaseChildren()
gameTree.onTick = nil
gameTree:newChild{ class = "Sprite", draw = "color", color = { r = 0.1, g = 0.1, b = 0.15 }, width = 1024, height = 768 }
local images = { "checker:default", "button:default", "character:default" }
for i = 0, count - 1 do
    gameTree:newChild{ class = "Sprite", image = images[i % 3 + 1], anchor = "center", width = 64, height = 64,
        x = 32 + (i * 37) % 960, y = 32 + (i * 53) % 704,
        rotation = (i % 4 == 0) and (i % 360) or 0,
        alpha = (i % 3 == 0) and 0.5 or 1 }
end
)";

void BM_SpriteScene(benchmark::State& state)
{
    BenchApp app;
    app.init();
    if (!app.isRunning() || !app.getRenderer() || !app.getRenderTask()) {
        state.SkipWithError("the program did not start (no data folder or no display)");
        app.finish();
        return;
    }
    utf8string scene("local count = " + std::to_string(state.range(0)) + kScene);
    app.getLuaState()->runString(scene);
    // A scene without its pictures would measure nothing worth comparing.
    int64_t drawn = 0;
    for (GameNode* node = app.getGameTree()->getFirstChild(); node; node = node->getSibling()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->getImage())
            ++drawn;
    }
    if (drawn != state.range(0)) {
        state.SkipWithError("the scene's sprites did not get their pictures");
        app.finish();
        return;
    }

    int frames = 0;
    for (auto _ : state) {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_SpriteScene)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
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
