// Frames per second of the whole engine on a scene of script-made sprites at 1024 × 768: the
// program starts on the built data folder as usual, a script then replaces the demo scene by N
// sprites of 64 × 64 from three pictures (every fourth turned, every third faded), and each
// frame runs the tick walk, the render walk through the graphics context and the renderer, and
// the present. Comparable with other engines drawing the same scene.
#include "BenchApp.h"

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/scene/Sprite.h"

#include <string>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;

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
    if (!app.start(state))
        return;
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
    return NX2Bench::runBenchmarks(argc, argv);
}
