// The count-up timer and the animation entry: their rules, descriptions and script interfaces.
#include "scene/SceneScriptFixture.h"

#include "game/level/Animation.h"
#include "game/level/Timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Registers the two shared factories so objects can be made by class name from script
// descriptions.
class TimerAnimationTest : public NX2::test::SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        app->getObjectFactory()->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
        app->getObjectFactory()->registerSharedFactory("Animation", std::make_shared<Animation::AnimationFactory>());
    }

    // Builds an object by class name from the table the description script returns; null when the
    // object made is not a T.
    template <typename T>
    std::shared_ptr<T> make(const char* className, const char* description = "return {}")
    {
        return std::dynamic_pointer_cast<T>(app->getObjectFactory()->createSharedByName(className, run(description)));
    }

    // Publishes the object's table as the global "o" for the script lines of a test.
    void publish(LuaObject& object) { state->getGlobals()["o"] = object.getLuaTable(); }
};

} // namespace

// Rows compare every derived value after a list of steps: 400 ms thrice against 1000 gives 1200,
// fraction 1.2, time left -200, with only the third update reporting the crossing.
TEST_F(TimerAnimationTest, TimerStepsReportTheCrossingOnceAndDeriveTheirValues)
{
    struct Row {
        const char* name;
        int32_t duration;
        bool active;
        std::vector<int32_t> steps;
        std::vector<bool> results;
        int32_t time;
        float fraction;
        float clampedFraction;
        int32_t clampedTime;
        int32_t timeLeft;
        int32_t clampedTimeLeft;
        bool expired;
        bool running;
    };
    // Two hundred of these steps add up to 3,355,443,000, past the int32 maximum 2147483647, where
    // the time stops; time left is then 1000 − 2147483647 = −2147482647.
    const int32_t big = 16777215;
    const std::vector<int32_t> skips(200, big);
    std::vector<bool> skipResults(200, false);
    skipResults[0] = true;
    const Row rows[] = {
        {"1000 in 400 ms steps", 1000, true, {400, 400, 400}, {false, false, true}, 1200, 1.2f, 1.0f, 1000, -200, 0,
         true, true},
        {"steps after expiry", 1000, true, {1200, 400}, {true, false}, 1600, 1.6f, 1.0f, 1000, -600, 0, true, true},
        {"reaching the duration exactly", 1000, true, {999, 1}, {false, true}, 1000, 1.0f, 1.0f, 1000, 0, 0, true, true},
        {"duration 0 is expired from the start", 0, true, {10, 10}, {false, false}, 20, 1.0f, 1.0f, 0, -20, 0, true, true},
        {"infinite", -1, true, {500}, {false}, 0, 1.0f, 1.0f, 0, 0, 0, false, false},
        {"inactive", 1000, false, {2000}, {false}, 0, 0.0f, 0.0f, 0, 1000, 1000, false, false},
        {"big steps saturate", 1000, true, skips, skipResults, 2147483647, 2147483.647f, 1.0f, 1000, -2147482647, 0,
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Timer timer(row.duration, row.active);
        std::vector<bool> results;
        for (int32_t step : row.steps)
            results.push_back(timer.update(step));
        EXPECT_EQ(results, row.results);
        EXPECT_EQ(timer.getTime(), row.time);
        EXPECT_FLOAT_EQ(timer.getFraction(), row.fraction);
        EXPECT_FLOAT_EQ(timer.getClampedFraction(), row.clampedFraction);
        EXPECT_EQ(timer.getClampedTime(), row.clampedTime);
        EXPECT_EQ(timer.getTimeLeft(), row.timeLeft);
        EXPECT_EQ(timer.getClampedTimeLeft(), row.clampedTimeLeft);
        EXPECT_EQ(timer.isExpired(), row.expired);
        EXPECT_EQ(timer.isRunning(), row.running);
    }

    // After a reset the next crossing reports again.
    Timer timer(1000, true);
    timer.update(1200);
    // Reset clears the time and the reported crossing, so reaching 1000 again returns true.
    timer.reset();
    EXPECT_FALSE(timer.isExpired());
    EXPECT_TRUE(timer.update(1000));
    // A duration set below the time expires the timer without a report.
    timer.reset();
    timer.update(300);
    // Lowering the duration to 200 under a time of 300 expires the timer, and the next update does
    // not report a crossing.
    timer.setDuration(200);
    EXPECT_TRUE(timer.isExpired());
    EXPECT_FALSE(timer.update(1));
}

TEST_F(TimerAnimationTest, ScriptsDriveTimersThroughTheirOwnTables)
{
    const std::shared_ptr<Timer> timer = make<Timer>("Timer", "return {duration = 1000}");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getDuration(), 1000);
    EXPECT_TRUE(timer->isActive());
    publish(*timer);

    // Script steps are truncated to whole milliseconds: 16.9 counts as 16.
    EXPECT_TRUE(check("return o:update(16.9) == false and o.time == 16 and o.running and not o.expired"));
    // 16 + 984 reaches 1000 exactly, the crossing.
    EXPECT_TRUE(check("return o:update(984) == true and o.expired and o.fraction == 1 and o.timeLeft == 0"));
    // Read-only values stay what the timer says.
    run("o.time = 5 o.expired = false");
    EXPECT_EQ(timer->getTime(), 1000);
    EXPECT_TRUE(check("return o.expired and rawget(o, 'time') == nil"));
    // Reset, then deactivation: an update counts nothing.
    run("o:reset() o.active = false");
    EXPECT_TRUE(check("return o:update(50) == false and o.time == 0 and not o.running"));
    // Any value but nil and false is true, 0 included.
    run("o.active = 0");
    EXPECT_TRUE(timer->isActive());
    run("o:setInfinite()");
    EXPECT_TRUE(check("return o.infinite and o.duration == -1 and o.clampedTimeLeft == 0"));
    // A fractional duration is truncated, 2500.7 becoming 2500.
    run("o.duration = 2500.7");
    EXPECT_EQ(timer->getDuration(), 2500);

    // A copy counts on from the same point with a table of its own; assignment keeps the target's table.
    Timer copy(*timer);
    EXPECT_EQ(copy.getDuration(), 2500);
    EXPECT_FALSE(copy.getLuaTable() == timer->getLuaTable());
    copy.update(100);
    EXPECT_EQ(timer->getTime(), 0);
    const LuaVar table = timer->getLuaTable();
    *timer = copy;
    EXPECT_EQ(timer->getTime(), 100);
    EXPECT_TRUE(timer->getLuaTable() == table);
    EXPECT_TRUE(check("return o.time == 100"));
}

// Positions follow name, cycles, frameTime, whenFinished, reversed, playDuringStory; defaults are
// cycles 0, frameTime −1, STAY, not reversed, UNDECIDED, and a lone string is the name.
TEST_F(TimerAnimationTest, AnimationEntriesReadTheirDescriptionsByKeyOrPosition)
{
    struct Row {
        const char* description;
        const char* name;
        int32_t cycles;
        int32_t frameTime;
        int32_t whenFinished;
        bool reversed;
        int32_t playDuringStory;
    };
    const Row rows[] = {
        {"return 'walk'", "walk", 0, -1, Animation::STAY, false, Animation::UNDECIDED},
        {"return {animation = 'walk', cycles = 3}", "walk", 3, -1, Animation::STAY, false, Animation::UNDECIDED},
        {"return {'idle', -1, 120, 'rewind', true, false}", "idle", -1, 120, Animation::REWIND, true,
         Animation::NOT_IN_STORY},
        // Keys win over elements; a key of the wrong type falls back to its element.
        {"return {'a', 2, 3, animation = 'b', cycles = 'x', frameTime = 40}", "b", 2, 40, Animation::STAY, false,
         Animation::UNDECIDED},
        {"return {animation = 'a', whenFinished = false, [4] = 'default'}", "a", 0, -1, Animation::DEFAULT, false,
         Animation::UNDECIDED},
        {"return {animation = 'a', whenFinished = 'loop', [4] = 'rewind'}", "a", 0, -1, Animation::STAY, false,
         Animation::UNDECIDED},
        {"return {animation = 'a', playDuringStory = false, [6] = true}", "a", 0, -1, Animation::STAY, false,
         Animation::NOT_IN_STORY},
        {"return {animation = 'a', playDuringStory = 1}", "a", 0, -1, Animation::STAY, false, Animation::IN_STORY},
        {"return {frameTime = 'calculate'}", "", 0, -2, Animation::STAY, false, Animation::UNDECIDED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // The direct constructor and the factory read the same description, so both must give the
        // same fields.
        for (bool fromFactory : {false, true}) {
            const std::shared_ptr<Animation> entry =
                fromFactory ? make<Animation>("Animation", row.description)
                            : std::make_shared<Animation>(run(row.description));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->animationName, row.name);
            EXPECT_EQ(entry->cycles, row.cycles);
            EXPECT_EQ(entry->frameTime, row.frameTime);
            EXPECT_EQ(entry->whenFinished, row.whenFinished);
            EXPECT_EQ(entry->reversed, row.reversed);
            EXPECT_EQ(entry->playDuringStory, row.playDuringStory);
        }
    }
}

// Script writes map names and numbers onto the fields, unknown names mostly keeping or resetting a
// value; reads turn codes back into names.
TEST_F(TimerAnimationTest, AnimationPropertiesFallBackToTheirCodes)
{
    const std::shared_ptr<Animation> entry = make<Animation>("Animation", "return {animation = 'walk', cycles = 3}");
    ASSERT_NE(entry, nullptr);
    publish(*entry);
    // UNDECIDED reads as nil.
    EXPECT_TRUE(check("return o.animation == 'walk' and o.cycles == 3 and o.frameTime == -1 and "
                      "o.whenFinished == 'stay' and o.reversed == false and o.playDuringStory == nil"));

    run("o.frameTime = 'calculate'");
    EXPECT_EQ(entry->frameTime, Animation::CALCULATE_FRAME_TIME);
    // An unknown frame-time name gives −1.
    run("o.frameTime = 'fast'");
    EXPECT_EQ(entry->frameTime, -1);
    // Numbers are truncated: 80.9 to 80, 2.5 to 2.
    run("o.frameTime = 80.9 o.cycles = 2.5");
    EXPECT_EQ(entry->frameTime, 80);
    EXPECT_EQ(entry->cycles, 2);
    // Clearing cycles gives −1, not the 0 a description without cycles gets.
    run("o.cycles = nil");
    EXPECT_EQ(entry->cycles, -1);
    run("o.cycles = 4 o:setInfinite()");
    EXPECT_TRUE(check("return o.cycles == -1"));
    // 'loop' is not a known name, so the REWIND just set stays.
    run("o.whenFinished = 'rewind' o.whenFinished = 'loop'");
    EXPECT_EQ(entry->whenFinished, Animation::REWIND);
    run("o.animation = 12");
    EXPECT_EQ(entry->animationName, "12");
    // A non-string, non-number name becomes empty.
    run("o.animation = {}");
    EXPECT_EQ(entry->animationName, "");
    // 0 is true in Lua, so reversed is set; false for playDuringStory reads back as false.
    run("o.reversed = 0 o.playDuringStory = false");
    EXPECT_TRUE(entry->reversed);
    EXPECT_TRUE(check("return o.playDuringStory == false"));
    run("o.playDuringStory = nil");
    EXPECT_EQ(entry->playDuringStory, Animation::UNDECIDED);
    // A code with no name reads as the empty string.
    entry->whenFinished = 7;
    EXPECT_TRUE(check("return o.whenFinished == ''"));

    // A copy has the six fields and its own table; assignment keeps the target's table.
    entry->whenFinished = Animation::DEFAULT;
    Animation copy(*entry);
    EXPECT_FALSE(copy.getLuaTable() == entry->getLuaTable());
    state->getGlobals()["c"] = copy.getLuaTable();
    run("c.animation = 'run' c.cycles = 9");
    // Writes through the copy's table reach only the copy; the entry's name is still the empty
    // string set above.
    EXPECT_EQ(entry->animationName, "");
    EXPECT_EQ(copy.cycles, 9);
    EXPECT_EQ(copy.whenFinished, Animation::DEFAULT);
    const LuaVar table = entry->getLuaTable();
    *entry = copy;
    EXPECT_EQ(entry->animationName, "run");
    EXPECT_TRUE(entry->getLuaTable() == table);
}
