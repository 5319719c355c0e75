// Frames per second of the whole engine on a scene of script-made sprites, against the least a
// frame of the same pixels can cost. The program starts on the built data folder in a window of
// the bench's own (1024 × 768 units on as many pixels); a script then replaces the demo scene by
// N sprites of 64 × 64 from four pictures (a quarter turned, a third at alpha 0.5, no backdrop)
// and moves every sprite one pixel a frame from the tree's tick hook, as a game script would.
// An engine frame is the tick walk (the script's update), the render walk through the graphics
// context and the renderer, and the present. The floor (bench/GlFloor.h) draws the same quads in
// plain OpenGL on a window and context of its own: one vertex buffer, one draw. Blocks of frames of
// the two alternate, so that a busy machine slows both alike, each block ended when its pixels
// exist; more blocks run while the spread of engine ÷ floor is wider than its distance from 1.
// The pictures of the two are compared at the end. The engine's frame must cost at most 1.15 times
// the floor's (the median of the blocks' ratios). A floor shown to be slower than the engine is a
// wrong floor and fails the bench as well: shown, when the engine's frame is the cheaper one in at
// least three blocks of four (the upper quartile of engine ÷ floor below 1). Where both frames are
// bound by the device's pixel fill (2,000 sprites on the software rasterizer: nearly all of either
// frame is the rasterizer's threads filling the same pixels), they cost the same, and the median of
// their ratios falls either side of 1 by noise alone; that is not a floor slower than the engine.
#include "BenchApp.h"

#include "GlFloor.h"

#include "engine/render/DeviceBuffer.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace NX2;
using NX2Bench::BenchApp;
using NX2Bench::readBackBuffer;
using Clock = std::chrono::steady_clock;

constexpr int warmUpFrames = 5;

// The scene's sprites, made by script; the pictures are the floor's, made here so that no change
// to the demo's content changes what is measured.
bool makeScene(benchmark::State& state, BenchApp& app, int count)
{
    Renderer* renderer = app.getRenderer();
    std::shared_ptr<Image> pictures[RawQuads::pictureCount];
    for (int p = 0; p < RawQuads::pictureCount; ++p) {
        pictures[p] = renderer->createImage("bench picture " + std::to_string(p), 0, RawQuads::pictureSize,
                                            RawQuads::pictureSize);
        const std::shared_ptr<ImageFrame> frame = pictures[p] ? pictures[p]->getFirstFrame() : nullptr;
        ImageData* data = frame ? frame->texture.get() : nullptr;
        if (!data || !data->lock(ImageData::LOCK_WRITE | ImageData::LOCK_DISCARD) || !data->getBits()) {
            state.SkipWithError("the scene's pictures could not be made");
            return false;
        }
        for (int y = 0; y < RawQuads::pictureSize; ++y)
            for (int x = 0; x < RawQuads::pictureSize; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data->getBits()) + y * data->getPitch())[x] =
                    RawQuads::picturePixel(p, x, y);
        data->unlock();
    }

    const std::string script = "local count, firstX, span = " + std::to_string(count) + ", " +
                               std::to_string(RawQuads::firstX) + ", " + std::to_string(RawQuads::xSpan) + R"(
gameTree:releaseChildren()
gameTree.onTick = nil
local sprites, xs = {}, {}
for i = 0, count - 1 do
    local x = firstX + (i * 37) % span
    sprites[i + 1] = gameTree:newChild{ class = "Sprite", anchor = "center", width = 64, height = 64,
        x = x, y = 32 + (i * 53) % 704,
        rotation = (i % 16 < 4) and (10 + i % 70) or 0,
        alpha = (i % 3 == 0) and 0.5 or 1 }
    xs[i + 1] = x
end
-- The game's update: every sprite one pixel to the right, back to the left edge at the right one.
gameTree.onTick = function(self, ms)
    for i = 1, count do
        local x = xs[i] + 1
        if x >= firstX + span then
            x = firstX
        end
        xs[i] = x
        sprites[i].x = x
    end
end
)";
    utf8string source(script);
    app.getLuaState()->runString(source);
    AnchorPoint centre;
    centre.type = AnchorPoint::CENTER;
    int made = 0;
    for (GameNode* node = app.getGameTree()->getFirstChild(); node; node = node->getSibling()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite)
            continue;
        sprite->setImage(pictures[made % RawQuads::pictureCount]);
        // Turned about its centre, as the floor turns its quads.
        sprite->setPivot(centre);
        ++made;
    }
    if (made == count)
        return true;
    state.SkipWithError("the script did not make the scene's sprites");
    return false;
}

// Pixels whose channels differ by more than a few steps.
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 4) {
                ++differing;
                break;
            }
    return differing;
}

void BM_SpriteScene(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int blockFrames = static_cast<int>(state.range(1));
    const int rounds = static_cast<int>(state.range(2));
    BenchApp app(true);
    if (!app.start(state))
        return;
    auto finish = [&app] {
        app.shutdown();
        app.finish();
    };
    auto* renderer = dynamic_cast<RendererD3D*>(app.getRenderer());
    gpu::Device* device = renderer ? renderer->getDevice() : nullptr;
    if (!device || !app.hasOwnWindow()) {
        state.SkipWithError("the bench's window is not 1024 x 768 pixels of as many units");
        return finish();
    }
    if (!makeScene(state, app, count))
        return finish();
    // A frame's quads share the renderer's buffers; what does not fit (16-bit indices, one index
    // slot kept free) is not drawn. The floor draws what the engine draws.
    const int room = std::min(renderer->getVertexBuffer()->getCapacity() / 4,
                              (renderer->getIndexBuffer()->getCapacity() - 1) / 6);
    const int drawnSprites = std::min(count, room);
    auto floor = std::make_unique<GlFloor::Scene>();
    if (!floor->open(drawnSprites)) {
        state.SkipWithError(("the floor could not be made: " + floor->error()).c_str());
        return finish();
    }

    int engineFrames = 0;
    int floorFrames = 0;
    auto engineFrame = [&] {
        app.getUpdateTask()->update(16);
        app.getRenderTask()->update(16);
        ++engineFrames;
    };
    auto floorFrame = [&] { floor->drawFrame(++floorFrames); };
    for (int f = 0; f < warmUpFrames; ++f) {
        engineFrame();
        floorFrame();
    }

    device->counters() = {};
    NX2Bench::Pairs pairs;
    for (auto _ : state) {
        pairs = NX2Bench::timePairs(rounds, 3 * rounds, [&] { return NX2Bench::timeFrames(blockFrames, floorFrame); },
                                    [&] { return NX2Bench::timeFrames(blockFrames, engineFrame); });
    }
    const uint64_t draws = device->counters().draws;
    const uint64_t driverDraws = device->counters().deviceDraws;
    const int timedFrames = static_cast<int>(pairs.measured.size()) * blockFrames;

    // What was measured happened: the script moved every sprite each frame, and the engine's
    // frame shows the floor's pixels (the same sprites, pictures and blending).
    const std::vector<uint32_t> engineFramePixels = readBackBuffer(device);
    const std::vector<uint32_t> floorFramePixels = floor->pixels();
    const auto* first = dynamic_cast<Sprite*>(app.getGameTree()->getFirstChild());
    const bool moved = first && first->getX() == static_cast<float>(RawQuads::xAt(0, engineFrames));
    const size_t drawn = static_cast<size_t>(std::count_if(engineFramePixels.begin(), engineFramePixels.end(),
                                                           [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
    const int differing = engineFramePixels.size() == floorFramePixels.size() && !engineFramePixels.empty()
                              ? differingPixels(engineFramePixels, floorFramePixels)
                              : -1;
    const double engine = pairs.measuredMedian();
    const double raw = pairs.baseMedian();
    const NX2Bench::Ratios& ratios = pairs.ratios;
    state.counters["frames"] = timedFrames;
    state.counters["fps"] = engine > 0.0 ? 1000.0 / engine : 0.0;
    state.counters["engine_ms"] = engine;
    state.counters["floor_ms"] = raw;
    state.counters["floor_fps"] = raw > 0.0 ? 1000.0 / raw : 0.0;
    ratios.report(state, "engine_to_floor");
    state.counters["draws_per_frame"] = static_cast<double>(draws) / timedFrames;
    state.counters["driver_draws_per_frame"] = static_cast<double>(driverDraws) / timedFrames;
    state.counters["differing_pixels"] = differing;
    state.counters["sprites_drawn"] = drawnSprites;
    std::fprintf(stderr, "sprite_scene %d sprites (%d drawn a frame): %d timed frames in blocks of %d; engine %.2f ms "
                         "(%.1f fps), floor %.2f ms (%.1f fps), engine / floor %.3f (median of %d blocks, quartiles "
                         "%.3f-%.3f); %d pixels differ; %.1f draws a frame, %.1f reach the driver\n",
                 count, drawnSprites, timedFrames, blockFrames, engine, 1000.0 / engine, raw, 1000.0 / raw,
                 ratios.median(), ratios.rounds(), ratios.lower(), ratios.upper(), differing,
                 static_cast<double>(draws) / timedFrames, static_cast<double>(driverDraws) / timedFrames);

    {
        NX2Bench::Limits limits(state, "sprite_scene " + std::to_string(count));
        limits.premise(engineFrames == floorFrames && moved, "the script's update did not move the sprites a pixel a frame");
        limits.premise(drawn >= engineFramePixels.size() / 4, "the engine's frame does not show the sprites");
        limits.premise(differing >= 0 && differing <= static_cast<int>(engineFramePixels.size() / 200),
                       "the floor's frame does not show the engine's pixels: not the same work");
        limits.premise(ratios.upper() >= 1.0, "the floor is slower than the engine's frame: a wrong floor");
        limits.atMost("engine_to_floor", ratios, 1.15);
    }
    floor.reset();
    finish();
}

// Arguments: sprites, frames a block, least rounds (pairs of blocks).
BENCHMARK(BM_SpriteScene)->ArgNames({"sprites", "block", "rounds"})->Args({2000, 2, 20})->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteScene)->ArgNames({"sprites", "block", "rounds"})->Args({10000, 1, 12})->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
