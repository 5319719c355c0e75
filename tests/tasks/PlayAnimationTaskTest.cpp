// The animation task: its entry's script properties, when it ends (by time, or waiting for the
// sprite's cycles), frame times fitted to its duration, skipping, and its looping sound.
#include "tasks/ScriptedTaskFixture.h"

#include "level/SilentSoundFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;
using NX2::test::TestActor;

namespace {

class PlayAnimationTaskTest : public NX2::test::WithSilentSound<NX2::test::ScriptedTaskTest> {
protected:
    void SetUp() override
    {
        WithSilentSound::SetUp();
        // Frames are 20 x 10: "b" is a still picture, "b_wave" six frames.
        folder.write("gfx/still.png", NX2Test::makeSolidPng(20, 10, 255, 0, 0, 255));
        folder.write("gfx/six.png", NX2Test::makeSolidPng(120, 10, 0, 255, 0, 255));
        folder.write("anim.lua", R"(resourceList = {
            {class = "Image", id = "b", file = "gfx/still.png", cols = 1, sections = "a"},
            {class = "Image", id = "b_wave", file = "gfx/six.png", cols = 6, sections = "a"},
        })");
        resources->addResourceFile("anim.lua");
        resources->readResourceList();
        // A level made after the list knows its section.
        level = makeLevelWithLayers();
        system = level->createTaskSystem().get();
        noteSystemHooks();
        cook = actor("cook");
        cook->setDefaultSection("a");
        cook->setBaseAnimation("b");
    }
    void TearDown() override
    {
        cook.reset();
        WithSilentSound::TearDown();
    }

    // Queues the task described for the cook; it starts in the next frame.
    void queue(const char* fields)
    {
        run((std::string("t = taskSystem:addTask({class = 'PlayAnimationTask', name = 't', actor = cook, ") + fields +
             "})")
                .c_str());
    }
    bool running() const { return !cook->getRunningTasks().empty(); }
    // Updates (frames after the starting one) until the task ends; -1 when it runs past the limit.
    int updatesUntilEnd(int limit = 200)
    {
        for (int updates = 1; updates <= limit; ++updates) {
            frame();
            if (!running())
                return updates;
        }
        return -1;
    }

    SmartPtr<TestActor> cook;
};

} // namespace

TEST_F(PlayAnimationTaskTest, WithoutDurationOrWaitItEndsAtOnceAndTheSpritePlaysOn)
{
    queue("animation = 'wave', cycles = -1, frameTime = 20");
    frame();
    ASSERT_TRUE(running());
    EXPECT_EQ(cook->getCurrentAnimationEntry().animationName, "wave");
    EXPECT_EQ(updatesUntilEnd(), 1);
    const int32_t shown = cook->getFrame();
    frames(3);
    EXPECT_NE(cook->getFrame(), shown);
}

TEST_F(PlayAnimationTaskTest, AWaitingTaskEndsWithTheLastCycleButNotBeforeItsDuration)
{
    // Three cycles of six 20 ms frames outlast the duration: the task ends with the sprite's
    // last cycle, in the frame the sprite plays it out.
    queue("animation = 'wave', cycles = 3, frameTime = 20, wait = true, duration = 100");
    frame();
    for (int guard = 0; running() && guard < 100; ++guard) {
        const int32_t left = cook->getCurrentAnimationEntry().cycles;
        frame();
        if (running())
            EXPECT_GT(cook->getCurrentAnimationEntry().cycles, 0);
        else
            EXPECT_GT(left, 0);
    }
    EXPECT_EQ(cook->getCurrentAnimationEntry().cycles, 0);

    // One short cycle: the duration holds it (63 updates of 16 ms reach 1000).
    queue("animation = 'wave', cycles = 1, frameTime = 20, wait = true, duration = 1000");
    frame();
    EXPECT_EQ(updatesUntilEnd(), 63);

    // Any assignment to setInfinite makes the animation endless, which never holds the task.
    queue("animation = 'wave', cycles = 3, frameTime = 20, wait = true, duration = 100");
    run("t.setInfinite = false");
    frame();
    EXPECT_EQ(cook->getCurrentAnimationEntry().cycles, -1);
    EXPECT_EQ(updatesUntilEnd(), 7);
}

TEST_F(PlayAnimationTaskTest, ACalculatedFrameTimeFillsTheDurationWithTheCycles)
{
    struct Case {
        int32_t duration;
        int32_t cycles;
        bool fitted;
    };
    const Case cases[] = {{1800, 2, true}, {0, 2, false}, {1800, -1, false}, {1800, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " ms, cycles " + std::to_string(c.cycles));
        // What the sprite makes of the entry by itself.
        cook->playAnimationEntry(Animation("wave", c.cycles, Animation::CALCULATE_FRAME_TIME, Animation::STAY, false));
        const int32_t unfitted = cook->getCurrentAnimationEntry().frameTime;
        cook->playDefaultAnimation();
        queue(("animation = 'wave', frameTime = 'calculate', duration = " + std::to_string(c.duration) +
               ", cycles = " + std::to_string(c.cycles))
                  .c_str());
        frame();
        EXPECT_EQ(cook->getCurrentAnimationEntry().frameTime, c.fitted ? 150 : unfitted);
        EXPECT_NE(unfitted, 150);
        cook->cancelTasks();
    }
}

TEST_F(PlayAnimationTaskTest, TheLoopSoundGoesThroughTheSpritesScriptAndStopsAtTheFinishOnly)
{
    run(R"(local native = cook.loopSample
           function cook:loopSample(...)
               got = {self = self, n = select('#', ...), ...}
               return native(self, (...))
           end)");
    queue("animation = 'wave', cycles = -1, loopSound = 'ping', volume = 0.5, duration = 50");
    frame();
    EXPECT_TRUE(check("return got.self == cook and got.n == 4 and got[1] == 'ping' and got[2] == 0.5 "
                      "and got[3] == nil and got[4] == nil"));
    EXPECT_EQ(cook->getLoopSampleName(), "ping");
    EXPECT_GT(updatesUntilEnd(), 0);
    EXPECT_EQ(cook->getLoopSampleName(), "");

    queue("animation = 'wave', cycles = -1, loopSound = 'ping', duration = -1");
    frame();
    cook->cancelTasks();
    EXPECT_EQ(cook->getLoopSampleName(), "ping");
}

TEST_F(PlayAnimationTaskTest, SkippingEndsTheAnimationAsItsEntrySays)
{
    queue("animation = 'wave', cycles = 3, frameTime = 20, wait = true, duration = 5000, whenFinished = 'rewind'");
    frame();
    frames(2);
    ASSERT_NE(cook->getFrame(), 0);
    system->setSkipping(true);
    EXPECT_EQ(updatesUntilEnd(), 1);
    EXPECT_EQ(cook->getFrame(), 0);
    EXPECT_EQ(cook->getCurrentAnimationEntry().cycles, 0);
}

TEST_F(PlayAnimationTaskTest, ScriptPropertiesReadAndWriteTheEntry)
{
    PlayAnimationTask made(Animation("wave", 2, 40, Animation::DEFAULT, true), 300);
    EXPECT_TRUE(made.getWait());
    EXPECT_EQ(made.getDuration(), 300);
    EXPECT_EQ(made.getEntry().whenFinished, Animation::DEFAULT);

    auto task = std::make_shared<PlayAnimationTask>();
    state->getGlobals()["p"] = task->getLuaTable();
    struct Case {
        const char* write;
        const char* read;
        const char* expected;
    };
    const Case cases[] = {
        {"", "p.playDuringStory", "nil"},
        {"p.playDuringStory = false", "p.playDuringStory", "false"},
        {"p.playDuringStory = nil", "p.playDuringStory", "nil"},
        {"", "p.whenFinished", "stay"},
        {"p.whenFinished = 'rewind'", "p.whenFinished", "rewind"},
        {"p.whenFinished = 'bogus'", "p.whenFinished", "rewind"},
        {"p.cycles = 3.7", "p.cycles", "3"},
        {"p.cycles = 'many'", "p.cycles", "-1"},
        {"p.frameTime = 'calculate'", "p.frameTime", "-2"},
        {"p.frameTime = 'slow'", "p.frameTime", "-1"},
        {"p.animation = 'wave'", "p.animation", "wave"},
        {"p.animation = 7", "p.animation", "wave"},
        {"", "p.wait", "false"},
        {"p.loopSound = 'ping'", "p.loopSound", "ping"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        run(c.write);
        EXPECT_EQ(run((std::string("return tostring(") + c.read + ")").c_str()).toString(), c.expected);
    }
}
