// What a threshold sprite costs to draw while its progress stands still, against a plain sprite of
// the same picture: the program starts on the built data folder, a script replaces the demo scene
// by the demo's 512 × 512 shift clock twice over, once as a plain sprite and once revealed half way
// through its mask, and frames alternate between showing one and the other so that both see the
// same machine. Each frame is the whole render task (the render walk, the renderer, the present).
// Reported: the median frame time of each and their ratio, threshold_to_plain, after a few untimed
// frames of each.
#include "BenchApp.h"

#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/ThresholdSprite.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;
using NX2Bench::median;

template <typename T>
T* nodeOf(BenchApp& app, const char* global)
{
    return dynamic_cast<T*>(LuaObject::fromLink(app.getLuaState()->getGlobals()[global].toLuaVar().getCppPointer()));
}

void BM_ThresholdSpriteStill(benchmark::State& state)
{
    BenchApp app;
    if (!app.start(state))
        return;
    // The engine application alone does not know the game's classes.
    app.getObjectFactory()->registerFactory("ThresholdSprite", std::make_shared<ThresholdSprite::ThresholdSpriteFactory>());
    utf8string scene(R"(
gameTree:releaseChildren()
gameTree.onTick = nil
plain = gameTree:newChild{ class = "Sprite", image = "clock:level", x = 256, y = 128 }
threshold = gameTree:newChild{ class = "ThresholdSprite", image = "clock:level", thresholdMask = "clock_mask:level",
    progress = 0.5, x = 256, y = 128 }
)");
    app.getLuaState()->runString(scene);
    auto* plain = nodeOf<Sprite>(app, "plain");
    auto* threshold = nodeOf<ThresholdSprite>(app, "threshold");
    const std::shared_ptr<ImageFrame> frame =
        threshold && threshold->getImage() ? threshold->getImage()->getFirstFrame() : nullptr;
    if (!plain || !plain->getImage() || !frame || frame->width != 512 || frame->height != 512 ||
        !threshold->getThresholdMask() || threshold->getImage() == plain->getImage()) {
        state.SkipWithError("the demo's shift clock or its mask did not load");
        app.finish();
        return;
    }
    // The one render of this progress happens in the first frame that shows the sprite.
    plain->setVisible(false);
    app.getRenderTask()->update(16);

    using Clock = std::chrono::steady_clock;
    auto timedFrame = [&app](Sprite* shown, Sprite* hidden) {
        shown->setVisible(true);
        hidden->setVisible(false);
        const Clock::time_point start = Clock::now();
        app.getRenderTask()->update(16);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (int i = 0; i < 5; ++i) {
        timedFrame(plain, threshold);
        timedFrame(threshold, plain);
    }
    std::vector<double> plainMs, thresholdMs;
    for (auto _ : state) {
        plainMs.push_back(timedFrame(plain, threshold));
        thresholdMs.push_back(timedFrame(threshold, plain));
    }
    const double plainMedian = median(plainMs);
    const double thresholdMedian = median(thresholdMs);
    state.counters["plain_ms"] = plainMedian;
    state.counters["threshold_ms"] = thresholdMedian;
    state.counters["threshold_to_plain"] = plainMedian > 0.0 ? thresholdMedian / plainMedian : 0.0;
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_ThresholdSpriteStill)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return NX2Bench::runBenchmarks(argc, argv);
}
