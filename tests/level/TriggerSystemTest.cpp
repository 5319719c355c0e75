// The shift's time line: scheduling from the description's list and at run time, firing from the
// node tick on level time, and the level's duration after the last trigger.
#include "RunningLevelFixture.h"

#include "engine/script/LuaBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

// Each fired name is appended to "fired"; an entry with yield makes fireTrigger return 'yield'.
class TriggerSystemTest : public NX2::test::RunningLevelTest {
protected:
    void SetUp() override
    {
        RunningLevelTest::SetUp();
        run("fired = {} function level:fireTrigger(name, entry) table.insert(fired, name) "
            "if entry.yield then return 'yield' end end");
    }

    // Due times in list order, the order triggers fire in.
    static std::vector<int32_t> dueTimes(const TriggerSystem& system)
    {
        std::vector<int32_t> times;
        for (const auto& trigger : system.getTriggers())
            times.push_back(trigger->dueTime);
        return times;
    }

    std::string fired() { return run("return table.concat(fired, ' ')").toString().str(); }

    // The system's tick at that much level time.
    void tickAt(TriggerSystem& system, float elapsed)
    {
        level->elapsedTime = elapsed;
        system.tick(16);
    }
};

} // namespace

// Delays add up from the latest due time: 1000, 2000, 500 give 1000, 3000, 3500; the tuning values
// clamp or scale each delay.
TEST_F(TriggerSystemTest, EachDelayCountsFromTheLatestDueTimeAndIsClampedByTheTuningValues)
{
    struct Row {
        const char* values;
        const char* triggers;
        std::vector<int32_t> due;
    };
    const Row rows[] = {
        {"", "{{delay = 1000}, {delay = 2000}, {delay = 500}}", {1000, 3000, 3500}},
        {"level.values = {spawnDelayMinimum = 800}", "{{delay = 300}}", {800}},
        {"", "{{delay = 5000}, {delay = 300}}", {5000, 5300}},
        // A table is resolved by the level's converter; anything else that is not a number is 0.
        {"", "{{delay = {1200}}, {delay = 'soon'}, {}}", {1200, 1200, 1200}},
        // The spawn delay never goes below the minimum, which defaults to at most 1000.
        {"level.values = {spawnDelay = 50}", "{{delay = 2000}}", {1000}},
        {"level.valueMultipliers = {spawnDelay = 2}", "{{delay = 2000}}", {4000}},
        {"", "{}", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.triggers);
        // The level is shared by all rows, so tuning tables from the last row are cleared first.
        run("level.values = nil level.valueMultipliers = nil");
        run(row.values);
        SmartPtr<TriggerSystem> system = makeTriggers(row.triggers);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(dueTimes(*system), row.due);
        EXPECT_EQ(system->getLastDueTime(), row.due.empty() ? -1 : row.due.back());
    }
}

// Only false from shouldCreateTrigger drops an entry; nil and true keep it, and entries without
// delay add 0.
TEST_F(TriggerSystemTest, OnlyFalseVetoesAndEqualDueTimesFireInSchedulingOrder)
{
    run(R"(asked = {}
        function level:shouldCreateTrigger(name, entry)
            table.insert(asked, name .. ':' .. tostring(entry.delay))
            if name == 'no' then return false end
            if name == 'maybe' then return nil end
            return true
        end)");
    SmartPtr<TriggerSystem> system = makeTriggers(
        "{{trigger = 'first', delay = 1000}, {trigger = 'no', delay = 1}, {trigger = 'maybe'}, {trigger = 'second'}}");
    EXPECT_EQ(run("return table.concat(asked, ' ')").toString(), "first:1000 no:1 maybe:nil second:nil");
    EXPECT_EQ(dueTimes(*system), (std::vector<int32_t>{1000, 1000, 1000}));
    // Scheduled later with the same due time: after all of them.
    system->scheduleTrigger(run("return {trigger = 'third'}"), 1000);
    EXPECT_EQ(system->getTriggers()[0]->name, "first");

    // 999.5 is still short of 1000, so nothing fires.
    tickAt(*system, 999.5f);
    EXPECT_EQ(fired(), "");
    tickAt(*system, 1000.0f);
    EXPECT_EQ(fired(), "first maybe second third");
    // The next index points past the four fired triggers.
    EXPECT_EQ(system->getNext(), 4);

    // A missing fireTrigger still counts the trigger as fired.
    SmartPtr<TriggerSystem> silent = makeTriggers("{{trigger = 'x', delay = 10}, {trigger = 'y', delay = 10}}");
    run("level.fireTrigger = nil");
    // The second system is owned by the same level, which now lacks fireTrigger; its triggers
    // still count as fired and "fired" is unchanged.
    tickAt(*silent, 1000.0f);
    EXPECT_EQ(silent->getNext(), 2);
    EXPECT_EQ(fired(), "first maybe second third");
}

// At elapsed time 0 even a trigger due at 0 waits; a story blocks all firing; a 'yield' result
// leaves the remaining due triggers for the next tick.
TEST_F(TriggerSystemTest, NothingFiresAtTimeZeroOrDuringAStoryAndYieldDefersTheRest)
{
    SmartPtr<TriggerSystem> system =
        makeTriggers("{{trigger = 'zero'}, {trigger = 'a', delay = 100, yield = true}, {trigger = 'b'}, {trigger = 'c'}}");
    ASSERT_EQ(dueTimes(*system), (std::vector<int32_t>{0, 100, 100, 100}));
    tickAt(*system, 0.0f);
    EXPECT_EQ(fired(), "");
    tickAt(*system, 0.5f);
    EXPECT_EQ(fired(), "zero");

    level->startStory(false, false);
    tickAt(*system, 150.0f);
    EXPECT_EQ(fired(), "zero");
    level->endStory(false);

    tickAt(*system, 150.0f);
    EXPECT_EQ(fired(), "zero a");
    tickAt(*system, 150.0f);
    EXPECT_EQ(fired(), "zero a b c");
}

// Run-time triggers are placed among the unfired ones by due time, 500 and 1200 going before 2000;
// one due before an already fired trigger still fires on the next tick.
TEST_F(TriggerSystemTest, ARunTimeTriggerDueBeforeAFiredOneFiresOnTheNextTickAndNothingFiresTwice)
{
    SmartPtr<TriggerSystem> system = makeTriggers("{{trigger = 'a', delay = 1000}, {trigger = 'b', delay = 1000}}");
    tickAt(*system, 1500.0f);
    EXPECT_EQ(fired(), "a");

    system->scheduleTrigger(run("return {trigger = 'late', delay = 500}"), 0);
    system->scheduleTrigger(run("return {trigger = 'between', delay = 200}"), 1000);
    EXPECT_EQ(dueTimes(*system), (std::vector<int32_t>{1000, 500, 1200, 2000}));
    tickAt(*system, 1500.0f);
    EXPECT_EQ(fired(), "a late between");
    tickAt(*system, 2000.0f);
    EXPECT_EQ(fired(), "a late between b");
    tickAt(*system, 9000.0f);
    EXPECT_EQ(fired(), "a late between b");
}

// Without an owner the entries are never offered to shouldCreateTrigger, run-time scheduling is
// ignored and ticks fire nothing.
TEST_F(TriggerSystemTest, WithoutAnOwnerNothingIsScheduledOrFired)
{
    run("function level:shouldCreateTrigger() asked = true end");
    SmartPtr<TriggerSystem> system = makeTriggers("{{trigger = 'a', delay = 10}}", false);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getName(), "TRIGGERSYSTEM");
    system->scheduleTrigger(run("return {trigger = 'b'}"), 0);
    EXPECT_TRUE(system->getTriggers().empty());
    EXPECT_TRUE(run("return asked").isNil());
    level->elapsedTime = 100.0f;
    system->tick(16);
    EXPECT_EQ(fired(), "");
}

// Read from the rows: the duration is the close delay plus the last due time, 5000 + 60000 =
// 65000, or 5000 − 1 = 4999 with no triggers; without a trigger system it is the close delay
// alone, and 1 without one.
TEST_F(TriggerSystemTest, TheLevelLastsTheCloseDelayPastTheLastTrigger)
{
    struct Row {
        const char* values;
        const char* triggers;  // nil: the level has no trigger system
        int32_t duration;
    };
    const Row rows[] = {
        {"", "nil", 1},
        {"level.values = {closeDelay = 5000}", "nil", 5000},
        {"level.values = {closeDelay = 5000}", "{{delay = 60000}}", 65000},
        // A system without triggers counts its last due time as -1.
        {"level.values = {closeDelay = 5000}", "{}", 4999},
        {"", "{}", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.values) + " " + row.triggers);
        // Each row gets a fresh level with an identity converter, so earlier rows leave nothing
        // behind.
        level = makeLevel();
        run("function level:getDifficultyValue(e) return e end");
        run(row.values);
        if (std::string(row.triggers) != "nil")
            level->createTriggerSystem(run((std::string("return {class = 'TriggerSystem', triggers = ") +
                                            row.triggers + "}").c_str()));
        level->calcLevelDuration();
        EXPECT_EQ(level->levelDuration, row.duration);
    }
}

TEST_F(TriggerSystemTest, ATriggerThatReplacesTheLevelEndsTheOldLevelsTurn)
{
    SmartPtr<Level> next;
    // The C++ lambda is callable from Lua and stores the new level through the reference to
    // "next".
    state->getGlobals()["loadNext"] = makeLuaFunction(state, [&]() { next = makeLevel(); });
    SmartPtr<TriggerSystem> system = makeTriggers("{{trigger = 'load', delay = 10}, {trigger = 'b', delay = 10}}");
    run("function level:fireTrigger(name) table.insert(fired, name) if name == 'load' then loadNext() end end");
    // 'b' is due at 20 too but does not fire once 'load' has replaced the level.
    tickAt(*system, 20.0f);
    EXPECT_EQ(fired(), "load");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Level::getLevelPtr(), next.get());
    // Nor on later ticks: its triggers are no longer the game's.
    tickAt(*system, 40.0f);
    EXPECT_EQ(fired(), "load");
}
