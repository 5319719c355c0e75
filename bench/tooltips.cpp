// The cost of tooltips on a frame of the whole engine: the sprite scene of sprite_scene.cpp
// (2,000 sprites of 64 × 64 at 1024 × 768), every fifth sprite with a tooltip text, drawn frame by
// frame alternately without and with a tooltip running (its per-frame search of the tree, its
// label shown over the sprite under the mouse). Reports both frame times and their ratio.
#include "BenchApp.h"

#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Message.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/widgets/ToolTipLabel.h"
#include "engine/widgets/Tooltip.h"

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;


void BM_TooltipFrame(benchmark::State& state)
{
    BenchApp app;
    if (!NX2Bench::startSpriteScene(state, app, state.range(0), "tooltip = (i % 5 == 0) and (\"sprite \" .. i) or nil"))
        return;

    SmartPtr<ToolTipLabel> label(new ToolTipLabel());
    utf8string description("return {font = 'sans', maxWidth = 200}");
    label->setup(app.getLuaState()->runString(description));
    auto tooltip = std::make_shared<Tooltip>(app.getGameTree(), SmartPtr<Sprite>(label.get()));
    tooltip->setShowDelay(0);
    // Shown for the whole run.
    tooltip->setRemoveDelay(1 << 30);
    tooltip->start();
    MouseMessageData mouse;
    mouse.x = 512;
    mouse.y = 384;
    tooltip->onMouseMoved(&mouse);

    using Clock = std::chrono::steady_clock;
    Clock::duration without{};
    Clock::duration with{};
    for (auto _ : state) {
        const auto start = Clock::now();
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        const auto middle = Clock::now();
        tooltip->update(16);
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        // Hidden again, so the next plain frame draws no label.
        label->setVisible(false);
        const auto end = Clock::now();
        without += middle - start;
        with += end - middle;
    }
    const double plain = std::chrono::duration<double, std::milli>(without).count();
    const double tipped = std::chrono::duration<double, std::milli>(with).count();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["ms_without"] = plain / frames;
    state.counters["ms_with"] = tipped / frames;
    state.counters["ratio"] = plain > 0.0 ? tipped / plain : 0.0;
    tooltip.reset();
    label = nullptr;
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_TooltipFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return NX2Bench::runBenchmarks(argc, argv);
}
