// The whole engine's frame with the modifier tree at work, as the sprite scene benchmark runs it:
// 2,000 script-made sprites (the sprite scene's), each with one endless step: a fraction function
// setting its alpha, a frame animation, or a walk round a closed path. In one run, blocks of frames
// (each ended when its pixels exist) alternate between the steps paused (their group is held, so
// the tree passes over it) and running, and the median ratio of a pair, at most 1.3, is reported
// with the tree's own tick in nanoseconds per step and the allocations of steady frames: the
// tree's own tick and purge allocate nothing; the whole frame's count includes what the other
// frame tasks allocate. The bench fails when the steps left the sprites as they were.
#include "BenchApp.h"

#include "engine/app/FrameTasks.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/render/Polygon.h"
#include "render/AllocationCounter.h"

#include <chrono>
#include <vector>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;
using NX2Bench::startSpriteScene;

// Enough alternating pairs of blocks that a busy machine evens out between the two kinds of frame.
constexpr int BLOCK_FRAMES = 2;
constexpr int ROUNDS = 20;

// The step of the sprite with the given index.
using StepMaker = std::shared_ptr<Modifier> (*)(Sprite* sprite, int index);

std::shared_ptr<Modifier> makeFrames(Sprite* sprite, int index);

void runModifierFrame(benchmark::State& state, StepMaker makeStep, const char* name)
{
    BenchApp app;
    const int count = static_cast<int>(state.range(0));
    if (!startSpriteScene(state, app, count))
        return;
    if (!app.getAnimTree()) {
        state.SkipWithError("the program has no animation tree");
        app.finish();
        return;
    }

    AnimTree& tree = *app.getAnimTree();
    auto fades = tree.addGroup("bench fades");
    int steps = 0;
    for (GameNode* node = app.getGameTree()->getFirstChild(); node; node = node->getSibling()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite || !sprite->getImage())
            continue; // the background
        fades->add(makeStep(sprite, steps));
        ++steps;
    }
    auto runFrame = [&] {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        app.getPurgeTask()->update(16);
    };
    for (int i = 0; i < 5; ++i)
        runFrame();
    // What the steps change on a sprite: its alpha, its location or its frame (so a frame step is
    // watched on a picture that has frames to step through).
    Sprite* watched = nullptr;
    for (GameNode* node = app.getGameTree()->getFirstChild(); node && !watched; node = node->getSibling()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite && sprite->getImage() && (makeStep != &makeFrames || sprite->getFrameCount() >= 2))
            watched = sprite;
    }
    const auto look = [watched] {
        return watched ? std::vector<float>{watched->getFullColor().alpha, watched->getX(), watched->getY(),
                                            static_cast<float>(watched->getFrame())}
                       : std::vector<float>{};
    };
    const std::vector<float> initial = look();

    using Clock = std::chrono::steady_clock;
    int64_t frames = 0;
    long allocations = 0;
    // Looked at after each running block, outside the timed spans: frames run in a cycle and may
    // stand where they began at the end.
    bool changed = false;
    NX2Bench::Pairs pairs;
    for (auto _ : state) {
        pairs = NX2Bench::timePairs(
            ROUNDS, 3 * ROUNDS,
            [&] {
                fades->setPaused(true);
                return NX2Bench::timeFrames(BLOCK_FRAMES, runFrame);
            },
            [&] {
                fades->setPaused(false);
                const long before = allocationCount();
                const double ms = NX2Bench::timeFrames(BLOCK_FRAMES, runFrame);
                allocations += allocationCount() - before;
                frames += BLOCK_FRAMES;
                changed = changed || look() != initial;
                return ms;
            });
    }
    const bool stepsSeen = watched && changed;
    if (steps != count || !stepsSeen) {
        state.SkipWithError("the steps did not change the sprites");
        fades.reset();
        app.shutdown();
        app.finish();
        return;
    }
    // The tree alone, running: its tick, then its tick and purge for the allocations.
    constexpr int treeFrames = 200;
    auto t0 = Clock::now();
    for (int i = 0; i < treeFrames; ++i)
        tree.tickChildren(16, tree.nextFrameStamp());
    const double treeNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    const long treeBefore = allocationCount();
    for (int i = 0; i < treeFrames; ++i) {
        tree.tickChildren(16, tree.nextFrameStamp());
        Modifier::purge(app.getAnimTree()->sharedFromThis<Modifier>());
    }
    const double treeAllocations = static_cast<double>(allocationCount() - treeBefore) / static_cast<double>(treeFrames);
    state.counters["tree_allocations_per_frame"] = treeAllocations;
    state.counters["frame_ms_steps_held"] = pairs.baseMedian();
    state.counters["frame_ms_steps_running"] = pairs.measuredMedian();
    pairs.ratios.report(state, "ratio_running_to_held");
    state.counters["tree_ns_per_step"] = treeNs / (static_cast<double>(treeFrames) * steps);
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    NX2Bench::Limits limits(state, name);
    limits.atMost("tree_allocations_per_frame", treeAllocations, 0.0);
    limits.atMost("running_to_held", pairs.ratios, 1.3);
    fades.reset();
    app.shutdown();
    app.finish();
}

std::shared_ptr<Modifier> makeFade(Sprite* sprite, int index)
{
    auto fade = makeModifierFractionFunc(1000 + index % 700, 0,
                                         [sprite](float f) { sprite->setAlpha(0.25f + 0.75f * f); });
    fade->setRepeatCount(0);
    fade->setBackAndForth(true);
    fade->setClient(sprite);
    return fade;
}

// A frame every 16 ms, without end.
std::shared_ptr<Modifier> makeFrames(Sprite* sprite, int)
{
    return makeModifierFrame(sprite, 16, -1, ModifierFrame::FORWARD, false);
}

// Round a closed square of side 40 from where the sprite stands, again and again.
std::shared_ptr<Modifier> makePath(Sprite* sprite, int index)
{
    auto path = std::make_shared<Polygon>();
    const PointF at = sprite->getLocation();
    for (const PointF corner : {PointF{0, 0}, PointF{40, 0}, PointF{40, 40}, PointF{0, 40}}) {
        Vertex& vertex = path->addDefaultVertex();
        vertex.x = at.x + corner.x;
        vertex.y = at.y + corner.y;
    }
    path->closed = true;
    return makeModifierLocationPolygonicPath(sprite, path, 2000 + index % 700, -1, makeCurvePair(0), 0);
}

void BM_ModifierFrame(benchmark::State& state)
{
    runModifierFrame(state, &makeFade, "modifier_frame fades");
}

void BM_ModifierFrameAnimations(benchmark::State& state)
{
    runModifierFrame(state, &makeFrames, "modifier_frame animations");
}

void BM_ModifierFramePaths(benchmark::State& state)
{
    runModifierFrame(state, &makePath, "modifier_frame paths");
}

BENCHMARK(BM_ModifierFrame)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModifierFrameAnimations)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModifierFramePaths)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
