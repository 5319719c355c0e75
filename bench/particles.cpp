// Particle effects at scale: N effect nodes of M live particles each (1,000 to 16,000 particles in
// all), every frame simulated by the nodes' own ticks and drawn by the program's render task
// through the particle device into the frame's shared vertex buffer. That buffer holds 40,000
// vertices, so a case of more particles draws its effects over several frames of at most 6,000
// particles each, one step of simulation to all of them. The three cases take turns frame by
// frame in one run, each frame followed by the same frame without particles (as many renders of
// the backdrop and presents), each ended when its pixels exist; a case's cost is net of its empty
// frame. The bench reports net nanoseconds per particle of each, the net cost per particle of
// 16,000 over that of 1,000 over the whole run (at most 1.3; the spread of rounds of 20 frames
// beside it), and the allocations of steady frames (none). It fails when a draw was refused or drew fewer particles than live, or
// when the effects emitted nothing.
#include "BenchApp.h"

#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/media/ParticleManager.h"
#include "platform/particles/EffectFile.h"
#include "platform/particles/ParticleSystem.h"
#include "render/AllocationCounter.h"
#include "tools/common/ImageEncode.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace {

using namespace NX2;
namespace fs = std::filesystem;

// Drawn particles and refused draws of every effect, counted by the effect's own draw.
struct DrawCount {
    int64_t particles = 0;
    int64_t refused = 0;
};

// The node's draw as it is, with the particle layer's answer kept: a full frame buffer refuses.
class CountedEffect : public ParticleEffect {
public:
    CountedEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitter, DrawCount& count)
        : ParticleEffect(std::move(library), emitter), m_count(count)
    {
    }

    void draw(Graphics& graphics) override
    {
        Sprite::draw(graphics);
        ParticleManager* manager = getLibrary() ? getLibrary()->getManager() : nullptr;
        particles::ParticleLibrary* kit = manager ? manager->getKitLibrary() : nullptr;
        if (!getInstance() || !kit)
            return;
        manager->setGraphics(std::shared_ptr<Graphics>(std::shared_ptr<Graphics>(), &graphics));
        if (getInstance()->render(*kit))
            m_count.particles += getInstance()->getParticleCount();
        else
            ++m_count.refused;
        manager->setGraphics(nullptr);
    }

private:
    DrawCount& m_count;
};

particles::Curve curve(float value)
{
    particles::Curve c;
    c.keys.push_back({0.0f, value, {}});
    return c;
}

// Emitters "m100" and "m400": 100 and 400 particles a second for ever, each living a second, so
// that about that many live at once; textured dots of 6 units flying out at 20 units a second
// every way, turning, fading out at the end.
std::vector<uint8_t> benchEffectFile()
{
    particles::EffectFile f;
    tools::Picture dot(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dot.at(x, y) = {255, 220, 160, static_cast<uint8_t>((x > 1 && x < 6 && y > 1 && y < 6) ? 255 : 96)};
    particles::Shape& shape = f.shapes.emplace_back();
    shape.id = 1;
    shape.name = "dot";
    shape.frames.emplace_back().image = tools::encodePng(dot);
    for (const int rate : {100, 400}) {
        particles::Emitter e;
        e.name = "m" + std::to_string(rate);
        for (int n = 1; n <= 19; ++n)
            e.curve(n) = curve(0.0f);
        e.curve(1) = curve(static_cast<float>(rate));
        particles::Layer l;
        l.name = "dots";
        l.hasShape = true;
        l.shapeId = 1;
        l.flag8 = true;
        l.color.keys = {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.6f, 0.3f, 1.0f}};
        for (int n = 1; n <= 38; ++n)
            l.curve(n) = curve(0.0f);
        l.curve(1) = curve(1.0f);
        l.curve(2) = curve(20.0f);
        l.curve(3) = curve(6.0f);
        l.curve(4) = curve(1.0f);
        l.curve(6) = curve(360.0f);
        l.curve(7) = curve(90.0f);
        l.curve(9).keys = {{0.0f, 1.0f, {}}, {0.8f, 1.0f, {}}, {1.0f, 0.0f, {}}};
        l.curve(10) = curve(1.0f);
        e.layers.push_back(std::move(l));
        f.emitters.push_back(std::move(e));
    }
    f.resolveReferences();
    return particles::writeEffectFile(f, particles::EFFECT_FILE_VERSION);
}

// One case: its effects in groups of at most 6,000 particles, each group drawn in a frame of its own.
struct Case {
    int effects;
    int perEffect;
    std::vector<SmartPtr<GameNode>> groups;
    std::vector<CountedEffect*> nodes;
    DrawCount count;
    std::chrono::steady_clock::duration time{};
    int64_t simulated = 0;
    int64_t frames = 0;
    int64_t allocations = 0;

    int total() const { return effects * perEffect; }
};

constexpr int GROUP_PARTICLES = 6000;
constexpr int ROUND_FRAMES = 20;
constexpr int ROUNDS = 15;

void runParticles(benchmark::State& state)
{
    NX2Bench::BenchApp app(true);
    if (!app.start(state))
        return;
    const auto stop = [&app](benchmark::State& s, const char* error) {
        if (error)
            s.SkipWithError(error);
        app.shutdown();
        app.finish();
    };
    if (!app.hasOwnWindow() || !app.getParticleManager())
        return stop(state, "the program has no window of the bench's own or no particle manager");

    std::string folder = (fs::temp_directory_path() / "nx2particles-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return stop(state, "no folder for the effect file");
    {
        const std::vector<uint8_t> bytes = benchEffectFile();
        std::ofstream(fs::path(folder) / "bench.pyro", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    app.addArchive("bench", folder);
    auto library = std::make_shared<ParticleLibrary>(app.getParticleManager());
    const int32_t loaded = library->load("bench.pyro");
    fs::remove_all(folder);
    if (loaded != 0)
        return stop(state, "the bench's effect file did not load");

    utf8string clear("gameTree:releaseChildren() gameTree.onTick = nil "
                     "gameTree:newChild{ class = 'Sprite', draw = 'color', color = { r = 0.1, g = 0.1, b = 0.15 },"
                     " width = 1024, height = 768 }");
    app.getLuaState()->runString(clear);
    GameTree* tree = app.getGameTree();

    std::vector<Case> cases = {{10, 100, {}, {}, {}, {}, 0, 0, 0},
                               {10, 400, {}, {}, {}, {}, 0, 0, 0},
                               {40, 400, {}, {}, {}, {}, 0, 0, 0}};
    for (Case& c : cases) {
        const int perGroup = GROUP_PARTICLES / c.perEffect;
        for (int i = 0; i < c.effects; ++i) {
            if (i % perGroup == 0) {
                c.groups.push_back(SmartPtr<GameNode>(new GameNode()));
                c.groups.back()->setVisible(false);
                tree->addChild(c.groups.back().get());
            }
            auto* effect = new CountedEffect(library, utf8string("m" + std::to_string(c.perEffect)), c.count);
            effect->setLocation(64.0f + static_cast<float>((i * 97) % 896), 64.0f + static_cast<float>((i * 61) % 640));
            effect->start();
            c.groups.back()->addChild(effect);
            c.nodes.push_back(effect);
        }
    }

    iTask* render = app.getRenderTask();
    using Clock = std::chrono::steady_clock;
    // The messages a present posts are delivered as the program's loop delivers them.
    const auto frame = [render, &app](Case& c) {
        for (const SmartPtr<GameNode>& group : c.groups)
            TaskTickUpdate::tickTree(group.get(), 16);
        for (const SmartPtr<GameNode>& group : c.groups) {
            group->setVisible(true);
            render->update(16);
            group->setVisible(false);
            app.processQueue();
        }
    };
    const auto live = [](const Case& c) {
        int64_t n = 0;
        for (const CountedEffect* effect : c.nodes)
            n += effect->getInstance() ? effect->getInstance()->getParticleCount() : 0;
        return n;
    };
    // Two seconds untimed: every particle list at its steady length, the frame's batch sized.
    for (int i = 0; i < 120; ++i)
        for (Case& c : cases)
            frame(c);
    for (Case& c : cases)
        c.count = {};

    // The same frame without particles: as many renders (the backdrop and the present each) with
    // every group hidden. A case's cost is net of it, so the frame's fixed cost, spread over more
    // particles in the big case, does not flatter the ratio.
    const auto emptyFrame = [render, &app](const Case& c) {
        for (size_t g = 0; g < c.groups.size(); ++g) {
            render->update(16);
            app.processQueue();
        }
    };
    // Rounds of frames: each frame of a case, then its empty frame, each ended when its pixels
    // exist. The figure is the net cost per particle over the whole run, big case over small; each
    // round's own ratio gives the spread, and more rounds run while it is wider than the effect.
    const auto round = [&] {
        double net[3] = {};
        int64_t roundLive[3] = {};
        for (int f = 0; f < ROUND_FRAMES; ++f) {
            for (size_t k = 0; k < cases.size(); ++k) {
                Case& c = cases[k];
                const long before = allocationCount();
                const auto t0 = Clock::now();
                frame(c);
                NX2Bench::waitForPixels();
                const auto t1 = Clock::now();
                c.allocations += allocationCount() - before;
                emptyFrame(c);
                NX2Bench::waitForPixels();
                const auto t2 = Clock::now();
                c.time += (t1 - t0) - (t2 - t1);
                net[k] += std::chrono::duration<double, std::nano>((t1 - t0) - (t2 - t1)).count();
                const int64_t n = live(c);
                c.simulated += n;
                roundLive[k] += n;
                ++c.frames;
            }
        }
        // A round whose small case came out at no net cost tells nothing of the ratio.
        if (roundLive[0] <= 0 || roundLive[2] <= 0 || net[0] <= 0.0 || net[2] <= 0.0)
            return std::numeric_limits<double>::quiet_NaN();
        return (net[2] / static_cast<double>(roundLive[2])) / (net[0] / static_cast<double>(roundLive[0]));
    };
    std::vector<double> roundRatios;
    for (auto _ : state) {
        for (int r = 0; r < 3 * ROUNDS; ++r) {
            const double ratio = round();
            if (ratio == ratio)
                roundRatios.push_back(ratio);
            if (r + 1 >= ROUNDS && !roundRatios.empty() && !NX2Bench::Ratios(roundRatios).wide())
                break;
        }
    }
    const NX2Bench::Ratios spread(roundRatios);

    double nsPerParticle[3] = {};
    int64_t allocations = 0, frames = 0;
    bool drawnAll = true;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        nsPerParticle[k] =
            std::chrono::duration<double, std::nano>(c.time).count() / static_cast<double>(std::max<int64_t>(c.simulated, 1));
        allocations += c.allocations;
        frames += c.frames;
        const double meanLive = static_cast<double>(c.simulated) / static_cast<double>(std::max<int64_t>(c.frames, 1));
        state.counters["ns_per_particle_" + std::to_string(c.total())] = nsPerParticle[k];
        state.counters["live_" + std::to_string(c.total())] = meanLive;
        std::fprintf(stderr,
                     "particles: %d effects x %d: %.0f live on average, %.1f ns a particle, %zu frames a step, "
                     "%lld allocations\n",
                     c.effects, c.perEffect, meanLive, nsPerParticle[k], c.groups.size(),
                     static_cast<long long>(c.allocations));
        // Every particle simulated was drawn, and about as many live as the rate and life give.
        drawnAll = drawnAll && c.count.refused == 0 && c.count.particles == c.simulated &&
                   meanLive > 0.9 * c.total() && meanLive < 1.1 * c.total();
    }
    const double ratio = nsPerParticle[0] > 0.0 ? nsPerParticle[2] / nsPerParticle[0] : 0.0;
    state.counters["ratio_16000_to_1000"] = ratio;
    state.counters["round_ratio_spread"] = spread.spread();
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    std::fprintf(stderr, "particles: net of the empty frame, 16,000 cost %.2f times 1,000 a particle (rounds' ratios: "
                         "quartiles %.2f-%.2f over %d rounds with a net cost); %lld allocations in %lld frames\n",
                 ratio, spread.lower(), spread.upper(), spread.rounds(), static_cast<long long>(allocations),
                 static_cast<long long>(frames));
    {
        NX2Bench::Limits limits(state, "particles");
        limits.premise(drawnAll, "a draw was refused, or the effects did not hold or draw their particles");
        limits.premise(nsPerParticle[0] > 0.0 && nsPerParticle[2] > 0.0, "the particles showed no net cost");
        limits.atMost("steady_frame_allocations", static_cast<double>(allocations), 0.0);
        limits.atMost("net_per_particle_16000_to_1000", ratio, 1.3);
    }
    for (Case& c : cases)
        c.groups.clear();
    library.reset();
    stop(state, nullptr);
}

BENCHMARK(runParticles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

NX2_BENCHMARK_MAIN()
