// What a threshold sprite costs to draw while its progress stands still, against a plain sprite of
// the same picture: the program starts on the built data folder, a script replaces the demo scene
// by the demo's 512 × 512 shift clock twice over, once as a plain sprite and once revealed half way
// through its mask, and frames alternate between showing one and the other so that both see the
// same machine. Each frame is the whole render task (the render walk, the renderer, the present);
// a block of frames ends when its pixels exist. Reported: the median frame time of each and the
// median ratio of a pair of blocks, threshold_to_plain, after a few untimed blocks of each; the
// bound is 1.05.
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

constexpr int BLOCK_FRAMES = 10;
constexpr int ROUNDS = 30;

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

    // A block of frames showing one of the two.
    auto timedFrames = [&app](Sprite* shown, Sprite* hidden) {
        shown->setVisible(true);
        hidden->setVisible(false);
        return NX2Bench::timeFrames(BLOCK_FRAMES, [&app] { app.getRenderTask()->update(16); });
    };
    for (int i = 0; i < 2; ++i) {
        timedFrames(plain, threshold);
        timedFrames(threshold, plain);
    }
    for (auto _ : state) {
        const NX2Bench::Pairs pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS, [&] { return timedFrames(plain, threshold); },
                                                          [&] { return timedFrames(threshold, plain); });
        state.counters["plain_ms"] = pairs.baseMedian();
        state.counters["threshold_ms"] = pairs.measuredMedian();
        pairs.ratios.report(state, "threshold_to_plain");
        NX2Bench::Limits(state, "threshold_sprite").atMost("threshold_to_plain", pairs.ratios, 1.05);
    }
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_ThresholdSpriteStill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
