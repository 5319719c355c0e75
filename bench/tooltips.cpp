// The cost of tooltips on a frame of the whole engine: 2,000 sprites of 64 × 64 in the bench's own
// 1024 × 768 window, every fifth sprite with a tooltip text, drawn in blocks of frames (each ended
// when its pixels exist) alternately without and with a tooltip running (its per-frame search of
// the tree, its label shown over the sprite under the mouse). Warm-up frames stay out of the timed
// ones; reports the median frame time of each, the median ratio of a pair (at most 1.1) and the
// frames timed, and fails when the label did not show in the frames with it.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <memory>
#include <string>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;

constexpr int BLOCK_FRAMES = 2;
constexpr int ROUNDS = 30;

void BM_TooltipFrame(benchmark::State& state)
{
    BenchApp app(true);
    if (!NX2Bench::startSpriteScene(state, app, state.range(0)))
        return;

    // Every fifth sprite has a tooltip text (a description's "tooltip" names a text key; the
    // texts are the bench's own). The pointer rests on the centre of the last of them: the
    // tooltip found there is its.
    Sprite* target = nullptr;
    int index = 0;
    for (GameNode* node = app.getGameTree()->getFirstChild(); node; node = node->getSibling()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite || sprite->getImage() == nullptr)
            continue;
        if (index % 5 == 0) {
            sprite->setTooltip("sprite " + std::to_string(index));
            target = sprite;
        }
        ++index;
    }
    if (!target) {
        state.SkipWithError("no sprite has a tooltip");
        app.shutdown();
        app.finish();
        return;
    }
    SmartPtr<ToolTipLabel> label(new ToolTipLabel());
    utf8string description("return {font = 'sans', maxWidth = 200}");
    label->setup(app.getLuaState()->runString(description));
    auto tooltip = std::make_shared<Tooltip>(app.getGameTree(), SmartPtr<Sprite>(label.get()));
    tooltip->setShowDelay(0);
    // Shown for the whole run.
    tooltip->setRemoveDelay(1 << 30);
    tooltip->start();
    MouseMessageData mouse;
    mouse.x = target->getX();
    mouse.y = target->getY();
    tooltip->onMouseMoved(&mouse);

    auto* renderer = dynamic_cast<RendererD3D*>(app.getRenderer());
    gpu::Device* device = renderer ? renderer->getDevice() : nullptr;
    auto frame = [&app] {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
    };
    auto tippedFrame = [&] {
        tooltip->update(16);
        frame();
    };
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        frame();
        tippedFrame();
        label->setVisible(false);
    }

    // Hidden again after each frame with it, so that the next plain frame draws no label.
    auto tippedThenHidden = [&] {
        tippedFrame();
        label->setVisible(false);
    };
    NX2Bench::Pairs pairs;
    for (auto _ : state)
        pairs = NX2Bench::timePairs(ROUNDS, 3 * ROUNDS, [&] { return NX2Bench::timeFrames(BLOCK_FRAMES, frame); },
                                    [&] { return NX2Bench::timeFrames(BLOCK_FRAMES, tippedThenHidden); });
    const auto frames = static_cast<double>(pairs.base.size() * BLOCK_FRAMES);
    state.counters["frames_each"] = frames;
    state.counters["ms_without"] = pairs.baseMedian();
    state.counters["ms_with"] = pairs.measuredMedian();
    pairs.ratios.report(state, "ratio");

    // The tooltip was shown: the frame with it differs from the frame without it, where its label stands.
    frame();
    const std::vector<uint32_t> plainPixels = device ? NX2Bench::readBackBuffer(device) : std::vector<uint32_t>();
    tippedFrame();
    const bool shown = label->isVisible() && !label->getText().empty();
    const std::vector<uint32_t> tippedPixels = device ? NX2Bench::readBackBuffer(device) : std::vector<uint32_t>();
    size_t changed = 0;
    for (size_t i = 0; i < plainPixels.size() && i < tippedPixels.size(); ++i)
        changed += plainPixels[i] != tippedPixels[i];
    state.counters["label_pixels"] = static_cast<double>(changed);
    std::fprintf(stderr, "tooltips: %d frames each; label visible %d, text \"%s\", %zu pixels changed\n",
                 static_cast<int>(frames), label->isVisible() ? 1 : 0, label->getText().c_str(), changed);
    {
        NX2Bench::Limits limits(state, "tooltips");
        if (limits.premise(shown && changed != 0, "the tooltip's label was not shown"))
            limits.atMost("with_to_without", pairs.ratios, 1.1);
    }
    tooltip.reset();
    label = nullptr;
    app.shutdown();
    app.finish();
}

BENCHMARK(BM_TooltipFrame)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
