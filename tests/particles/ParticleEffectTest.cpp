// Particle libraries, file access and the effect node: load results, emitter names, textures shared
// through the device cache, how a frame is cut into steps, when an effect finishes, and its script
// side.
#include "engine/app/Application.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/Log.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/media/ParticleManager.h"
#include "engine/media/PyroFileFile.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceParticle.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "particles/ParticleApp.h"
#include "platform/particles/ParticleSystem.h"
#include "support/FileFixtures.h"
#include "support/FrameDriver.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>

using namespace NX2;
using namespace ParticleTest;

namespace {

// Writes the effect file and a copy cut to its first 100 bytes into a temporary folder, then
// builds the application over that folder. Tests therefore open the files by bare name.
struct ParticleAppTest : ::testing::Test {
    NX2Test::TempFolder dir;
    std::unique_ptr<ParticleApp> app;

    void SetUp() override
    {
        const std::vector<uint8_t> bytes = bytesOf(effectFile());
        dir.write("fx.pyro", std::string(bytes.begin(), bytes.end()));
        dir.write("broken.pyro", std::string(bytes.begin(), bytes.begin() + 100));
        app = std::make_unique<ParticleApp>(dir.str());
    }
    // The application is released in TearDown, while the temporary folder still exists.
    void TearDown() override { app.reset(); }

    // Loads a library through the application's particle manager and expects 0, the success code.
    std::shared_ptr<ParticleLibrary> library(const char* file = "fx.pyro")
    {
        auto made = std::make_shared<ParticleLibrary>(app->getParticleManager());
        EXPECT_EQ(made->load(file), 0);
        return made;
    }
};

// Records every step the effect hands its instance.
struct Step {
    float total, step, x, y;
    bool emitting;
};

// An emitter instance that simulates nothing. It records every move, counts restarts, and reports
// particles only while alive is set by the test.
class RecordingInstance : public particles::EmitterInstance {
public:
    static const particles::Emitter& nothing()
    {
        // A function-local static gives the base class an emitter reference that outlives every
        // instance.
        static const particles::Emitter empty;
        return empty;
    }
    RecordingInstance() : EmitterInstance(nothing(), 1) {}
    void move(float total, float step, float x, float y, float, bool emitting) override
    {
        steps.push_back({total, step, x, y, emitting});
    }
    void advance(float, float) override {}
    void restart() override { ++restarts; }
    bool hasParticles() const override { return alive; }
    int32_t getParticleCount() const override { return alive ? 1 : 0; }

    std::vector<Step> steps;
    bool alive = false;
    int restarts = 0;
};

// A library without a manager that accepts any emitter name. Each createEmitter makes a fresh
// instance and keeps it as last, so a test reads the steps of the effect it just started.
class RecordingLibrary : public ParticleLibrary {
public:
    RecordingLibrary() : ParticleLibrary(nullptr) {}
    std::shared_ptr<particles::EmitterInstance> createEmitter(const utf8string&) override
    {
        last = std::make_shared<RecordingInstance>();
        // Each instance takes the library's current aliveFromStart at the moment it is created.
        last->alive = aliveFromStart;
        return last;
    }
    bool hasEmitter(const utf8string&) const override { return true; }

    std::shared_ptr<RecordingInstance> last;
    bool aliveFromStart = false;
};

} // namespace

TEST_F(ParticleAppTest, LibraryLoadResultsAndEmitterNames)
{
    auto loaded = std::make_shared<ParticleLibrary>(app->getParticleManager());
    EXPECT_EQ(loaded->load("fx.pyro"), 0);
    // Loading the same library a second time answers -1 and keeps what the first load read.
    EXPECT_EQ(loaded->load("fx.pyro"), -1);
    EXPECT_EQ(loaded->getEmitterCount(), 2);
    EXPECT_EQ(loaded->getEmitterName(1), utf8string("burst"));
    // Out-of-range indices on either side give an empty name rather than failing.
    EXPECT_EQ(loaded->getEmitterName(-1), utf8string());
    EXPECT_EQ(loaded->getEmitterName(2), utf8string());
    EXPECT_TRUE(loaded->createEmitter("steady"));
    EXPECT_FALSE(loaded->createEmitter("missing"));

    // Failures answer their codes; a file that is there but cannot be read says why.
    std::string logged;
    setLogHook([&logged](const utf8string& message) { logged += message.str(); });
    // Without a manager the answer is -2. A missing file and a truncated one both answer -3.
    EXPECT_EQ(std::make_shared<ParticleLibrary>(nullptr)->load("fx.pyro"), -2);
    EXPECT_EQ(std::make_shared<ParticleLibrary>(app->getParticleManager())->load("none.pyro"), -3);
    auto broken = std::make_shared<ParticleLibrary>(app->getParticleManager());
    EXPECT_EQ(broken->load("broken.pyro"), -3);
    setLogHook({});
    // rfind with position 0 equal to 0 checks that the log starts with the message.
    EXPECT_EQ(logged.rfind("Particle file 'broken.pyro' cannot be read: Archive serialization error: Cannot read", 0), 0u)
        << logged;
    // Exactly one line was logged, so only the truncated file logs. The null manager and the
    // missing file stay silent.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
    // The failed library has no emitters to name or create.
    EXPECT_EQ(broken->getEmitterName(0), utf8string());
    EXPECT_FALSE(broken->createEmitter("steady"));

    // A second library of the same file takes its textures from the device's cache.
    const size_t textures = app->recording.registrySize();
    auto second = library();
    EXPECT_EQ(app->recording.registrySize(), textures);
    const particles::Shape& a = loaded->getFile()->shapes[0];
    const particles::Shape& b = second->getFile()->shapes[0];
    ASSERT_TRUE(a.frames[0].texture && b.frames[0].texture);
    EXPECT_NE(a.frames[0].texture.get(), b.frames[0].texture.get());
}

// A picture the texture pass cannot use is named in the log with why; the library still loads.
TEST_F(ParticleAppTest, PicturesThatCannotBeDecodedAreNamedInTheLog)
{
    particles::EffectFile f = effectFile();
    // The PNG header claims 4000 x 4000 pixels around real 8 x 8 data, and the mesh bitmap's bytes
    // are not a picture format the decoder accepts.
    f.shapes[0].frames[0].image = pngClaiming(tools::encodePng(picture(8, 8)), 4000, 4000);
    f.mesh.bitmaps.emplace_back().image = {'D', 'D', 'S', ' ', 0, 0, 0, 0};
    const std::vector<uint8_t> bytes = bytesOf(f);
    dir.write("lying.pyro", std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    setLogHook([&lines](const utf8string& message) { lines.push_back(message.str()); });
    auto lying = std::make_shared<ParticleLibrary>(app->getParticleManager());
    EXPECT_EQ(lying->load("lying.pyro"), 0);
    setLogHook({});
    // One line for each bad picture, the shape frame first and then the mesh bitmap. The load
    // still answers 0.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Particle file 'lying.pyro': picture 'lying.pyro, shape=0, frame=0' is not used, nor are "
                             "its shape's later frames: a PNG of 4000x4000 cannot be held in its ",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Particle file 'lying.pyro': picture 'lying.pyro, bitmap=0' is left without pixels: neither "
                        "PNG, JPEG nor TGA\n");
    EXPECT_EQ(lying->getEmitterCount(), 2);
}

TEST_F(ParticleAppTest, FileAccessSeeksWithinTheFile)
{
    std::shared_ptr<ArchiveFile> file = Application::readFile("fx.pyro");
    ASSERT_TRUE(file);
    const int64_t size = file->size();
    PyroFileFile io(file);
    // With whence 2, a positive offset counts back from the end. Past the end from the start
    // clamps to the size; back beyond the start clamps to 0.
    EXPECT_EQ(io.seek(0, 2), size);
    EXPECT_EQ(io.seek(size + 10, 0), size);
    EXPECT_EQ(io.seek(size + 10, 2), 0);
    EXPECT_EQ(io.seek(4, 0), 4);
    uint8_t b[8];
    EXPECT_EQ(io.read(b, 8), 8u);
    EXPECT_EQ(io.tell(), 12);
    // Two back from the end leaves two bytes, so a read of 8 gets 2.
    io.seek(2, 2);
    EXPECT_EQ(io.read(b, 8), 2u);
}

// After the manager is dropped, the library reports none and the effect still ticks. Then the
// library and the effect are released in that order.
TEST_F(ParticleAppTest, ALibraryOutlivesItsManagerAndDropsItsFileQuietly)
{
    auto kept = library();
    SmartPtr<ParticleEffect> effect(new ParticleEffect(kept, "steady"));
    effect->start();
    effect->tick(16);
    EXPECT_TRUE(effect->isPlaying());
    app->dropParticleManager();
    EXPECT_EQ(kept->getManager(), nullptr);
    effect->tick(16);
    kept.reset();
    effect = nullptr;
}

TEST(ParticleEffectSteps, AFrameIsCutIntoTheStepsTheRulesGive)
{
    struct Case {
        const char* what;
        std::function<void(ParticleEffect&)> before;
        int ms;
        std::vector<Step> expected;
    };
    // A still emitter takes 16 ms as one step and 50 ms as five steps of 0.01 s. A moved one is
    // cut into 0.01 s steps with the position spread evenly over them, 10 and then 20. When
    // disabled it jumps at once and does not emit. Speed scales the time, and a negative speed
    // gives zero.
    const Case cases[] = {
        {"16 ms", nullptr, 16, {{0.016f, 0.016f, 0, 0, true}}},
        {"50 ms", nullptr, 50,
         {{0.05f, 0.01f, 0, 0, true}, {0.05f, 0.01f, 0, 0, true}, {0.05f, 0.01f, 0, 0, true},
          {0.05f, 0.01f, 0, 0, true}, {0.05f, 0.01f, 0, 0, true}}},
        {"moved 20 units", [](ParticleEffect& e) { ParticleEffect::setEmitterPosition(&e, 20, 0, true, true); }, 16,
         {{0.016f, 0.01f, 10, 0, true}, {0.016f, 0.006f, 20, 0, true}}},
        {"moved while disabled",
         [](ParticleEffect& e) {
             e.setEmitterEnabled(false);
             ParticleEffect::setEmitterPosition(&e, 20, 0, true, true);
         },
         16, {{0.016f, 0.016f, 20, 0, false}}},
        {"speed 2", [](ParticleEffect& e) { e.setSpeedMultiplier(2.0f); }, 16, {{0.032f, 0.032f, 0, 0, true}}},
        {"negative speed", [](ParticleEffect& e) { e.setSpeedMultiplier(-1.0f); }, 16, {{0, 0, 0, 0, true}}},
    };
    for (const Case& c : cases) {
        auto library = std::make_shared<RecordingLibrary>();
        SmartPtr<ParticleEffect> effect(new ParticleEffect(library, "x"));
        effect->start();
        effect->tick(0);
        // The zero tick takes the start's first step, and clearing drops it, so only the case's
        // own tick is checked.
        library->last->steps.clear();
        // The first step after a start never interpolates: this one stands at (0, 0).
        if (c.before)
            c.before(*effect);
        effect->tick(c.ms);
        const auto& steps = library->last->steps;
        ASSERT_EQ(steps.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_NEAR(steps[i].total, c.expected[i].total, 1e-6) << c.what << " " << i;
            EXPECT_NEAR(steps[i].step, c.expected[i].step, 1e-6) << c.what << " " << i;
            EXPECT_FLOAT_EQ(steps[i].x, c.expected[i].x) << c.what << " " << i;
            EXPECT_EQ(steps[i].emitting, c.expected[i].emitting) << c.what << " " << i;
        }
    }
}

TEST(ParticleEffectSteps, ReenablingAStartAndAPreRollDoNotInterpolate)
{
    auto library = std::make_shared<RecordingLibrary>();
    SmartPtr<ParticleEffect> effect(new ParticleEffect(library, "x"));
    // A position set before start is taken as is: the first step stands at 50.
    ParticleEffect::setEmitterPosition(effect.get(), 50, 0, true, false);
    effect->start();
    effect->tick(16);
    ASSERT_EQ(library->last->steps.size(), 1u);
    EXPECT_FLOAT_EQ(library->last->steps[0].x, 50.0f);

    // After a disabled tick, re-enabling and moving to 90 gives one step straight at 90.
    effect->setEmitterEnabled(false);
    effect->tick(16);
    effect->setEmitterEnabled(true);
    ParticleEffect::setEmitterPosition(effect.get(), 90, 0, true, false);
    library->last->steps.clear();
    effect->tick(16);
    ASSERT_EQ(library->last->steps.size(), 1u);
    EXPECT_FLOAT_EQ(library->last->steps[0].x, 90.0f);

    // 250 ms of pre-roll at the start: 25 steps of 0.01 s, each at total time 0.25.
    SmartPtr<ParticleEffect> early(new ParticleEffect(library, "x"));
    // Pre-roll added before start is run during start itself.
    early->addInitialTime(250);
    early->start();
    const auto& steps = library->last->steps;
    ASSERT_EQ(steps.size(), 25u);
    for (const Step& s : steps) {
        EXPECT_NEAR(s.step, 0.01f, 1e-6);
        EXPECT_NEAR(s.total, 0.25f, 1e-6);
    }
    // 90 ms: ten sub-steps, the last about nothing, all at one total time.
    library->last->steps.clear();
    early->tick(90);
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_NEAR(steps[9].step, 0.0f, 1e-6);
    // total is the scaled frame time, not a running sum, so every sub-step of one tick carries the
    // same value.
    EXPECT_EQ(steps[0].total, steps[9].total);
}

// A pre-roll near the int limit or a huge speed from a script: the step is cut into at most
// MAX_SUB_STEPS equal parts that still add up to it.
TEST(ParticleEffectSteps, AHugeStepIsCutIntoAtMostTheMostSubSteps)
{
    auto library = std::make_shared<RecordingLibrary>();
    SmartPtr<ParticleEffect> effect(new ParticleEffect(library, "x"));
    // 2147483647 ms is 2147483.647 s, far more than MAX_SUB_STEPS steps of 0.01 s could cover, so
    // the step grows instead.
    effect->addInitialTime(2147483647);
    effect->start();
    const auto& steps = library->last->steps;
    const auto expectCut = [&](double seconds) {
        ASSERT_EQ(steps.size(), size_t(ParticleEffect::MAX_SUB_STEPS));
        double sum = 0.0;
        for (const Step& s : steps)
            sum += s.step;
        // The tolerances are relative because the sums are so large.
        EXPECT_NEAR(sum, seconds, seconds * 1e-3);
        EXPECT_NEAR(steps.front().step, seconds / ParticleEffect::MAX_SUB_STEPS, seconds * 1e-6);
    };
    expectCut(2147483.647);

    library->last->steps.clear();
    // 1e36 × 0.016 s = 1.6e34 s, cut the same way.
    effect->setSpeedMultiplier(1e36f);
    effect->tick(16);
    expectCut(1.6e34);
}

TEST(ParticleEffectFinishing, IdleTimeLoopAndNeverIdle)
{
    auto library = std::make_shared<RecordingLibrary>();
    SmartPtr<GameNode> parent(new GameNode());
    SmartPtr<ParticleEffect> effect(new ParticleEffect(library, "x"));
    parent->addChild(effect.get());
    effect->start();
    // The instance is alive for one tick so that idle time counts from that step.
    library->last->alive = true;
    effect->tick(16);
    library->last->alive = false;
    // Idle ms after the last live step: 16, 32, ... ; the first above 100 ends the effect.
    int ticks = 0;
    while (effect->isPlaying() && ticks < 50) {
        effect->tick(16);
        ++ticks;
    }
    // Idle grows 16, 32, 48, 64, 80, 96 and 112 ms. The default limit is 100, so the seventh tick
    // ends the effect.
    EXPECT_EQ(ticks, 7);
    EXPECT_FALSE(effect->getInstance());
    // An ended effect with a parent drops its instance and marks itself obsolete.
    EXPECT_TRUE(effect->isObsolete());

    // Never alive: never finishes.
    SmartPtr<ParticleEffect> dull(new ParticleEffect(library, "x"));
    dull->start();
    for (int i = 0; i < 200; ++i)
        dull->tick(16);
    EXPECT_TRUE(dull->isPlaying());

    // Looping: back to time 0 in place, the instance kept and restarted.
    SmartPtr<ParticleEffect> looping(new ParticleEffect(library, "x"));
    // A looping effect keeps its instance through the end: it restarts it and goes back to time 0
    // without being marked obsolete.
    looping->setLoop(true);
    looping->addInitialTime(30);
    looping->start();
    RecordingInstance* instance = library->last.get();
    instance->alive = true;
    looping->tick(16);
    instance->alive = false;
    for (int i = 0; i < 20 && instance->restarts == 0; ++i)
        looping->tick(16);
    EXPECT_EQ(instance->restarts, 1);
    EXPECT_EQ(looping->getInstance().get(), instance);
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_EQ(looping->getTime(), 0.0f);
    EXPECT_FALSE(looping->isObsolete());

    // Switching idle ending off stores -1000.
    dull->neverMaxIdleTime();
    EXPECT_EQ(dull->getMaxIdleTime(), -1000);
}

TEST_F(ParticleAppTest, ScriptPropertiesMethodsAndDescriptionKeys)
{
    LuaState& lua = *app->getLuaState();
    // The resource list maps fx.pyro to the id fx in section particles, which descriptions then
    // name.
    dir.write("list.lua", R"(resourceList = { ["fx.pyro"] = { class = "Pyro", id = "fx", sections = "particles" } })");
    app->getResourceManager()->addResourceFile("list.lua");
    app->getResourceManager()->readResourceList();
    // Runs a description as Lua that returns a table and lets the object factory build the node.
    // It gives null if the result is not a ParticleEffect.
    auto make = [&](const char* description) {
        const LuaVar table = lua.run(utf8string(std::string("return ") + description), 1);
        return SmartPtr<ParticleEffect>::dynamicCast(app->getObjectFactory()->create(table));
    };
    struct Case {
        const char* description;
        const char* emitter;
        bool playing;
        int32_t maxIdle;
        float initial;
        bool loop;
    };
    // Rows show: initialTime in milliseconds becomes seconds, "id:section" names a library, an
    // emitter can be named by index (0 is steady, 1 is burst), and a missing library gives no
    // emitter and no play.
    const Case cases[] = {
        {"{class = 'ParticleEffect', library = 'fx', section = 'particles', emitter = 'burst', maxIdleTime = 250,"
         " initialTime = 100}",
         "burst", false, 250, 0.1f, false},
        {"{class = 'ParticleEffect', particle = 'fx', default = 1, play = false, loop = true}", "burst", false, 100,
         0.0f, true},
        {"{class = 'ParticleEffect', library = 'fx:particles', loop = true, neverIdle = 1}", "steady", true, -1000,
         0.0f, true},
        // An emitter the file lacks leaves the name as it was (none), so nothing starts; a negative
        // maxIdleTime is kept as it stands: -20 seconds.
        {"{class = 'ParticleEffect', library = 'fx', emitter = 'none', start = true, maxIdleTime = -20}", "", false,
         -20000, 0.0f, false},
        {"{class = 'ParticleEffect', library = 'fx', emitter = 0, start = true}", "steady", true, 100, 0.0f, false},
        {"{class = 'ParticleEffect', library = 'missing', play = true}", "", false, 100, 0.0f, false},
    };
    for (const Case& c : cases) {
        SmartPtr<ParticleEffect> effect = make(c.description);
        ASSERT_TRUE(effect) << c.description;
        EXPECT_EQ(effect->getEmitterName(), utf8string(c.emitter)) << c.description;
        EXPECT_EQ(effect->isPlaying(), c.playing) << c.description;
        EXPECT_EQ(effect->getMaxIdleTime(), c.maxIdle) << c.description;
        EXPECT_NEAR(effect->getInitialTime(), c.initial, 1e-6) << c.description;
        EXPECT_EQ(effect->getLoop(), c.loop) << c.description;
    }

    SmartPtr<ParticleEffect> effect = make("{class = 'ParticleEffect', library = 'fx', emitter = 'steady'}");
    ASSERT_TRUE(effect);
    lua.getGlobals()["e"] = effect->getLuaTable();
    // Each result is stored in a Lua global and checked from C++ afterwards.
    lua.run(R"(
        same = e.play == e.start
        e.maxIdleTime = -3.7
        idle = e.maxIdleTime
        e:neverMaxIdleTime()
        never = e.maxIdleTime
        e.speedMultiplier = 2
        e.emitterEnabled = nil
        e.removeWhenFinished = 0
        before = e.playing
        e:play()
        after = e.playing
        e.playing = false
        kept = e.playing
        e:addInitialTime(50.9)
        e:stop()
        stopped = e.playing
    )", 1);
    const LuaVar globals = lua.getGlobals();
    EXPECT_TRUE(globals["same"].toBool());
    // The fractional maxIdleTime -3.7 is read back as -3.
    EXPECT_EQ(globals["idle"].toInt(), -3);
    EXPECT_EQ(globals["never"].toInt(), -1000);
    EXPECT_FALSE(globals["before"].toBool());
    EXPECT_TRUE(globals["after"].toBool());
    // Assigning false to playing does not stop the effect; stop does.
    EXPECT_TRUE(globals["kept"].toBool());
    EXPECT_FALSE(globals["stopped"].toBool());
    EXPECT_FLOAT_EQ(effect->getSpeedMultiplier(), 2.0f);
    // Assigning nil disables the emitter. The number 0 is true in Lua, so removeWhenFinished
    // becomes set.
    EXPECT_FALSE(effect->isEmitterEnabled());
    EXPECT_TRUE(effect->getRemoveWhenFinished());
    EXPECT_NEAR(effect->getInitialTime(), 0.1f, 1e-6);
}

TEST_F(ParticleAppTest, AFinishedEffectGoesEvenWhenItsHandlerStartsItAgain)
{
    LuaState& lua = *app->getLuaState();
    dir.write("list.lua", R"(resourceList = { ["fx.pyro"] = { class = "Pyro", id = "fx", sections = "particles" } })");
    app->getResourceManager()->addResourceFile("list.lua");
    app->getResourceManager()->readResourceList();
    const LuaVar description = lua.run("return { class = 'ParticleEffect', library = 'fx', emitter = 'burst' }", 1);
    SmartPtr<ParticleEffect> effect = SmartPtr<ParticleEffect>::dynamicCast(app->getObjectFactory()->create(description));
    ASSERT_TRUE(effect);
    SmartPtr<GameNode> parent(new GameNode());
    parent->addChild(effect.get());
    lua.getGlobals()["e"] = effect->getLuaTable();
    // The handler counts its calls and restarts the effect from inside the finish.
    lua.run("finished = 0 function e:onFinished() finished = finished + 1 self:start() end", 1);
    effect->start();
    int ticks = 0;
    for (; ticks < 200 && !effect->isObsolete(); ++ticks)
        effect->tick(16);
    // The burst finishes within 200 ticks and its handler runs exactly once.
    EXPECT_LT(ticks, 200);
    EXPECT_EQ(lua.getGlobals()["finished"].toInt(), 1);
    // The handler's start stands, but the effect leaves all the same.
    EXPECT_TRUE(effect->isPlaying());
    // The purge still removes the effect: its obsolete mark stands even though the handler started
    // it again.
    GameTree::purgeObsolete(parent.get());
    EXPECT_EQ(parent->getFirstChild(), nullptr);
}

TEST_F(ParticleAppTest, BurstsFromStepsLeaveTheirClientAndTimedOnesNeverPileUp)
{
    const std::shared_ptr<ParticleLibrary> fx = library();
    SmartPtr<GameNode> root(new GameNode());
    SmartPtr<Sprite> once(new Sprite());
    SmartPtr<Sprite> timed(new Sprite());
    root->addChild(once.get());
    root->addChild(timed.get());
    NX2::test::FrameDriver driver;
    // One modifier fires a single burst under once, and the other fires timed bursts under timed.
    driver.tree().add(makeModifierParticles(once.get(), fx, "burst", 3.0f, 4.0f, 1.0f));
    driver.tree().add(makeModifierParticlesTimed(timed.get(), fx, "burst", 0.0f, 0.0f, -1, 1.0f));
    // Counts a node's direct children by walking the sibling chain.
    const auto children = [](GameNode& node) {
        size_t count = 0;
        for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
            ++count;
        return count;
    };
    size_t most = 0;
    bool burstSeen = false;
    int burstGoneAt = -1;
    // One minute of 16 ms frames: steps, node ticks, then the purge, as the frame tasks run them.
    for (int frame = 0; frame < 3750; ++frame) {
        driver.frame(16);
        TaskTickUpdate::tickTree(root.get(), 16);
        GameTree::purgeObsolete(root.get());
        // The burst's effect is the first child of once. The first frame with no effect there
        // records when it was purged.
        if (auto* effect = dynamic_cast<ParticleEffect*>(once->getFirstChild()))
            burstSeen = burstSeen || (effect->getInstance() && effect->getInstance()->hasParticles());
        else if (burstGoneAt < 0)
            burstGoneAt = frame;
        most = std::max(most, children(*timed));
    }
    EXPECT_TRUE(burstSeen);
    // 0.1 s of emission, 0.2 s of life and 0.1 s idle: gone within half a second.
    EXPECT_GT(burstGoneAt, 0);
    // 32 frames of 16 ms are 512 ms.
    EXPECT_LT(burstGoneAt, 32);
    // A new burst every second, each gone within half a second.
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, 1u);
}

TEST_F(ParticleAppTest, ResourcesOfOneFileAndANodesLibraryAcrossAnUnload)
{
    dir.write("list.lua", R"(resourceList = {
        { class = "Pyro", id = "fx", file = "fx.pyro", sections = "particles" },
        { class = "Pyro", id = "again", file = "fx.pyro", sections = "particles" } })");
    ResourceManager& resources = *app->getResourceManager();
    resources.addResourceFile("list.lua");
    resources.readResourceList();
    // Two resource ids over one file each load their own library. Asking for "again:particles"
    // names the section explicitly.
    std::shared_ptr<ParticleLibrary> first = resources.getParticleLibrary("fx");
    ASSERT_TRUE(first && first->getFile());
    const size_t textures = app->recording.registrySize();
    // Two libraries, the second textured from the device's cache.
    const std::shared_ptr<ParticleLibrary> second = resources.getParticleLibrary("again:particles");
    ASSERT_TRUE(second && second->getFile());
    EXPECT_NE(first, second);
    EXPECT_EQ(app->recording.registrySize(), textures);

    // A node keeps its library through an unload; the reload takes it back without the file.
    SmartPtr<ParticleEffect> effect(new ParticleEffect(first, "steady"));
    const std::shared_ptr<ResourceObject> resource = resources.findResource("fx");
    ASSERT_TRUE(resource);
    // Only the raw pointer is kept, so that the node's hold alone keeps the library alive through
    // the unload.
    const ParticleLibrary* kept = first.get();
    first.reset();
    resource->unload();
    EXPECT_EQ(effect->getLibrary().get(), kept);
    // Deleting the file shows the reload does not read it again.
    ASSERT_TRUE(std::filesystem::remove(dir.path() / "fx.pyro"));
    resources.loadResource(resource);
    // After the reload the resource hands back the very library the node kept, and reports no
    // error.
    EXPECT_EQ(resources.getParticleLibrary("fx").get(), kept);
    EXPECT_EQ(resource->getError(), ResourceObject::ErrorNone);
    effect->start();
    EXPECT_TRUE(effect->isPlaying());
}
