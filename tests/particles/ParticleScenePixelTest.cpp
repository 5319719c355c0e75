// Effect nodes in a tree drawn by the frame tasks on the off-screen device: where their particles
// show for the node's scale, alpha and emitter, and that a warm frame of them allocates nothing.
#include "render/AllocationCounter.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "particles/ParticleApp.h"
#include "platform/particles/ParticleSystem.h"
#include "support/FileFixtures.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;
using namespace ParticleTest;

namespace {

// White untextured particles of 8 units that stand where they are born and live ten seconds:
// "still" sends out about 50 of them at once, "single" one, "trail" 2,000 a second for ever.
particles::EffectFile standingFile()
{
    particles::EffectFile f = effectFile();
    struct Emission {
        const char* name;
        float rate, duration;
    };
    for (const Emission& emission : {Emission{"still", 200.0f, 0.25f}, Emission{"single", 100.0f, 0.01f},
                                     Emission{"trail", 2000.0f, 0.0f}}) {
        particles::Emitter e = minimalEmitter(emission.name);
        e.curve(1) = curve({{0, emission.rate}});
        e.curve(2) = curve({{0, emission.duration}});
        particles::Layer l = minimalLayer("white");
        l.flag8 = true;
        l.curve(1) = curve({{0, 10}});
        l.curve(3) = curve({{0, 8}});
        l.curve(4) = curve({{0, 1}});
        l.curve(9) = curve({{0, 1}});
        l.curve(10) = curve({{0, 1}});
        e.layers.push_back(std::move(l));
        f.emitters.push_back(std::move(e));
    }
    // "sparks": 100 a second for ever, each carrying a trail of its own (a sub-emitter of 50 a second).
    particles::Emitter sparks = minimalEmitter("sparks");
    sparks.curve(1) = curve({{0, 100}});
    particles::Layer spark = minimalLayer("spark");
    spark.curve(1) = curve({{0, 0.2f}});
    spark.curve(2) = curve({{0, 60}});
    spark.curve(3) = curve({{0, 6}});
    spark.curve(6) = curve({{0, 360}});
    spark.curve(10) = curve({{0, 1}});
    particles::Emitter trail = minimalEmitter("trail");
    trail.curve(1) = curve({{0, 50}});
    particles::Layer dot = minimalLayer("dot");
    dot.curve(1) = curve({{0, 0.1f}});
    dot.curve(3) = curve({{0, 3}});
    dot.curve(10) = curve({{0, 1}});
    trail.layers.push_back(std::move(dot));
    spark.subEmitters.push_back(std::move(trail));
    sparks.layers.push_back(std::move(spark));
    f.emitters.push_back(std::move(sparks));
    f.resolveReferences();
    return f;
}

struct ParticleScene : ::testing::Test {
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    NX2Test::TempFolder dir;
    std::unique_ptr<ParticleApp> app;
    std::shared_ptr<ParticleLibrary> fx;
    SmartPtr<GameTree> root;

    void SetUp() override
    {
        // Room for a frame of the program's size.
        ASSERT_EQ(screen.open(sender, "particle scene", 1024, 768, false, 40000), 0);
        const std::vector<uint8_t> bytes = bytesOf(standingFile());
        dir.write("fx.pyro", std::string(bytes.begin(), bytes.end()));
        app = std::make_unique<ParticleApp>(dir.str(), screen.renderer.get());
        fx = std::make_shared<ParticleLibrary>(app->getParticleManager());
        ASSERT_EQ(fx->load("fx.pyro"), 0);
        root = new GameTree();
        // A grey floor under everything: the frames draw over the last one.
        SmartPtr<Sprite> floor(new Sprite(0, 0, 1024, 768));
        floor->setDrawStyle(GraphicsSettings::DRAW_COLOR);
        floor->setFullColor(Color(1.0f, 0.5f, 0.5f, 0.5f));
        root->addChild(floor.get());
    }
    void TearDown() override
    {
        root = nullptr;
        fx.reset();
        app.reset();
    }

    SmartPtr<ParticleEffect> add(const char* emitter, float x, float y)
    {
        SmartPtr<ParticleEffect> effect(new ParticleEffect(fx, emitter));
        effect->setLocation(x, y);
        effect->start();
        root->addChild(effect.get());
        return effect;
    }

    void frames(int count, const std::function<void(int)>& before = {})
    {
        TaskTickUpdate ticks(root, nullptr);
        TaskRender render(root, screen.renderer.get());
        for (int i = 0; i < count; ++i) {
            if (before)
                before(i);
            ticks.update(16);
            render.update(16);
        }
    }

    // The red channel of a pixel: grey floor 128, white particles 255.
    int red(int x, int y) const { return static_cast<int>(NX2Test::BackBufferCopy(*screen.renderer).at(x, y) >> 16 & 0xFF); }
};

TEST_F(ParticleScene, ScaleAndAlphaOfTheNodeShapeItsParticles)
{
    // Particles of 8 units turned every way: solid within 4 units of their place, never past 5.7.
    // Scaled by 2, solid within 8 and never past 11.4.
    SmartPtr<ParticleEffect> plain = add("still", 200, 200);
    SmartPtr<ParticleEffect> scaled = add("still", 400, 200);
    scaled->setUniformScale(2.0f);
    // One particle at half alpha over the floor (more would cover each other up to white).
    SmartPtr<ParticleEffect> faded = add("single", 600, 200);
    faded->setAlpha(0.5f);
    SmartPtr<ParticleEffect> single = add("single", 700, 200);
    frames(20);
    ASSERT_TRUE(scaled->getInstance());
    EXPECT_GE(scaled->getInstance()->getParticleCount(), 50);

    const NX2Test::BackBufferCopy back(*screen.renderer);
    const auto r = [&back](int x, int y) { return static_cast<int>(back.at(x, y) >> 16 & 0xFF); };
    EXPECT_NEAR(r(200, 200), 255, 3);
    EXPECT_NEAR(r(203, 200), 255, 3);
    EXPECT_NEAR(r(207, 200), 128, 3);
    EXPECT_NEAR(r(400, 200), 255, 3);
    EXPECT_NEAR(r(407, 200), 255, 3);
    EXPECT_NEAR(r(400, 193), 255, 3);
    EXPECT_NEAR(r(413, 200), 128, 3);
    EXPECT_NEAR(r(400, 187), 128, 3);
    // Nothing where the unscaled place would be doubled: the effect draws around its own place.
    EXPECT_NEAR(r(800, 400), 128, 3);
    // Half alpha: half way from the floor to white.
    ASSERT_EQ(faded->getInstance()->getParticleCount(), 1);
    EXPECT_NEAR(r(600, 200), 191, 4);
    EXPECT_NEAR(r(608, 200), 128, 3);
    EXPECT_NEAR(r(700, 200), 255, 3);
}

TEST_F(ParticleScene, AMovingEmitterLeavesATrailWhileTheNodeStays)
{
    SmartPtr<ParticleEffect> effect = add("trail", 100, 400);
    // 40 units a frame to the right, from the node's place to 400 units past it.
    frames(11, [&effect](int i) { ParticleEffect::setEmitterPosition(effect.get(), 40.0f * i, 0.0f, true, true); });
    EXPECT_EQ(effect->getLocation(), (PointF{100.0f, 400.0f}));
    for (int x = 100; x <= 500; x += 10)
        EXPECT_NEAR(red(x, 400), 255, 3) << x;
    EXPECT_NEAR(red(100, 412), 128, 3);
    EXPECT_NEAR(red(520, 400), 128, 3);
    EXPECT_NEAR(red(90, 400), 128, 3);
}

TEST_F(ParticleScene, AWarmFrameOfTenEffectsAllocatesNothing)
{
    std::vector<SmartPtr<ParticleEffect>> effects;
    // Textured particles, and particles with trails of their own.
    for (int i = 0; i < 10; ++i)
        effects.push_back(add(i % 2 ? "sparks" : "steady", 60.0f + 90.0f * i, 300.0f));
    TaskTickUpdate ticks(root, nullptr);
    TaskRender render(root, screen.renderer.get());
    const auto frame = [&] {
        const long before = allocationCount();
        ticks.update(16);
        render.update(16);
        return allocationCount() - before;
    };
    // Warm: the particles' lists and the frame's batch reach their size.
    for (int i = 0; i < 40; ++i)
        frame();
    // More frames than a block of the message queue holds of the presents' messages.
    long made = 0;
    for (int i = 0; i < 40; ++i)
        made += frame();
    EXPECT_EQ(made, 0);
    for (const auto& effect : effects)
        EXPECT_GT(effect->getInstance()->getParticleCount(), 10);
}

} // namespace
