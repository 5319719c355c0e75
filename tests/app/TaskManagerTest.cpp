/*
 * Checks the frame timing of TaskManagerTimed and the task list rules of TaskManager, using a fake
 * clock and tasks that log each call. RecordingTask appends "name:event" strings to a shared
 * journal and keeps every step it is given, so a check can compare the exact order of start,
 * update and stop across tasks. runFrame moves the clock, stamps the frame and then ticks, the
 * order a timed manager needs. Each timed check stamps once first, so the first frame has a
 * previous stamp to measure from.
 */
#include "engine/app/Task.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Journal = std::vector<std::string>;

class RecordingTask : public iTask {
public:
    RecordingTask(const char* name, Journal& journal) : iTask(name), m_journal(journal) {}
    void start() override { note("start"); }
    void stop() override { note("stop"); }
    void update(int ms) override
    {
        steps.push_back(ms);
        note("update");
        // onUpdate runs after the update is logged, so a check can change the manager from inside
        // an update and see where the effects land in the journal.
        if (onUpdate)
            onUpdate();
    }
    std::vector<int> steps;
    std::function<void()> onUpdate;

private:
    void note(const char* what) { m_journal.push_back(getName().str() + ":" + what); }
    Journal& m_journal;
};

// Stamps a frame that took ms since the previous one and runs it.
void runFrame(TaskManager& manager, test::FakeClock& clock, uint64_t ms)
{
    clock.advance(ms);
    manager.stampFrame(clock.nowMs());
    manager.tick();
}

} // namespace

TEST(TaskManagerTimed, ShortFrameWaitsForTheMinimumAndRunsWithTheMeasuredStep)
{
    test::FakeClock clock;
    Journal journal;
    TaskManagerTimed manager;
    auto task = std::make_shared<RecordingTask>("a", journal);
    manager.addTask(task);
    manager.stampFrame(clock.nowMs());

    clock.setSleepOvershoot(1);
    // A 5 ms frame is short of the 16 ms minimum, so the manager sleeps 11 ms. The clock
    // oversleeps by 1 ms, and the task gets the measured 5 + 11 + 1 = 17 ms, not the minimum.
    runFrame(manager, clock, 5);
    EXPECT_EQ(clock.sleeps(), (std::vector<uint64_t>{11}));
    EXPECT_EQ(task->steps, (std::vector<int>{17}));
    // The current stamp is taken after the sleep, so it matches the clock's time.
    EXPECT_EQ(manager.getCurrentStamp(), clock.nowMs());

    // maxFps 30: a 33 ms minimum.
    clock.clearSleeps();
    manager.setMinFrameTime(1000 / 30);
    runFrame(manager, clock, 20);
    // The sleep fills the frame up to the new minimum: 33 - 20 = 13 ms.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint64_t>{13}));
}

TEST(TaskManagerTimed, LongFramePassesAtMost100MsToEveryTask)
{
    test::FakeClock clock;
    Journal journal;
    TaskManagerTimed manager;
    auto a = std::make_shared<RecordingTask>("a", journal);
    auto b = std::make_shared<RecordingTask>("b", journal);
    manager.addTask(a);
    manager.addTask(b);
    manager.stampFrame(clock.nowMs());
    // A 2000 ms frame is past the minimum, so nothing sleeps, and each task's step is capped at
    // 100 ms.
    runFrame(manager, clock, 2000);
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_EQ(a->steps, (std::vector<int>{100}));
    EXPECT_EQ(b->steps, (std::vector<int>{100}));
}

TEST(TaskManagerTimed, StampsThatGoBackNeverSleepLongOrStepBackwards)
{
    test::FakeClock clock(5000);
    Journal journal;
    TaskManagerTimed manager;
    auto task = std::make_shared<RecordingTask>("a", journal);
    manager.addTask(task);
    manager.stampFrame(clock.nowMs());
    // This second stamp is 3000 ms before the first, so the measured time is negative. The checks
    // accept any sleep up to the 16 ms minimum and any step from 0 to 100.
    manager.stampFrame(clock.nowMs() - 3000);
    manager.tick();
    ASSERT_EQ(clock.sleeps().size(), 1u);
    EXPECT_LE(clock.sleeps()[0], 16u);
    ASSERT_EQ(task->steps.size(), 1u);
    EXPECT_GE(task->steps[0], 0);
    EXPECT_LE(task->steps[0], 100);
}

TEST(TaskManagerTimed, StatisticsRestartEveryInterval)
{
    test::FakeClock clock;
    TaskManagerTimed manager;
    manager.stampFrame(clock.nowMs());
    manager.resetStatistics();
    // 49 frames of 20 ms make 980 ms, which is short of the 1000 ms window. No average exists yet
    // (-1), while shortest and longest both track 20.
    for (int frame = 1; frame < 50; ++frame)
        runFrame(manager, clock, 20);
    EXPECT_EQ(manager.getAverageFrameTime(), -1.0f);
    EXPECT_EQ(manager.getShortestStep(), 20);
    EXPECT_EQ(manager.getLongestStep(), 20);

    // The 50th frame closes the 1000 ms window.
    runFrame(manager, clock, 20);
    // The average divides the 1000 ms window by 49. Shortest and longest then restart at their
    // empty values, 0x7FFFFFFF and -1, while the frame count keeps going (50).
    EXPECT_FLOAT_EQ(manager.getAverageFrameTime(), 1000.0f / 49.0f);
    EXPECT_EQ(manager.getShortestStep(), 0x7FFFFFFF);
    EXPECT_EQ(manager.getLongestStep(), -1);
    EXPECT_EQ(manager.getFrameCount(), 50u);
}

TEST(TaskManager, TaskAddedDuringAFrameFirstRunsInTheNext)
{
    Journal journal;
    TaskManager manager;
    auto a = std::make_shared<RecordingTask>("a", journal);
    auto late = std::make_shared<RecordingTask>("late", journal);
    // a adds late twice from inside its own update.
    a->onUpdate = [&] {
        manager.addTask(late);
        manager.addTask(late);
    };
    manager.addTask(a);
    // Adding the same task twice leaves one entry.
    manager.addTask(a);
    manager.runTasks(16);
    // late, added mid-frame, is neither started nor updated in that frame.
    EXPECT_EQ(journal, (Journal{"a:start", "a:update"}));
    a->onUpdate = nullptr;
    journal.clear();
    manager.runTasks(16);
    // late starts just before its first update, after a has run; the double adds left only two
    // tasks.
    EXPECT_EQ(journal, (Journal{"a:update", "late:start", "late:update"}));
    EXPECT_EQ(manager.getTasks().size(), 2u);
}

TEST(TaskManager, TaskRemovedByAnEarlierOneIsStoppedAtOnceAndStillUpdated)
{
    Journal journal;
    TaskManager manager;
    auto a = std::make_shared<RecordingTask>("a", journal);
    auto b = std::make_shared<RecordingTask>("b", journal);
    manager.addTask(a);
    manager.addTask(b);
    manager.runTasks(16);
    journal.clear();
    // a removes b after b has started, during the same frame that b will still be visited.
    a->onUpdate = [&] { manager.removeTask(b.get()); };
    manager.runTasks(16);
    // b is stopped at the moment a removes it, yet it still gets its update in that frame.
    EXPECT_EQ(journal, (Journal{"a:update", "b:stop", "b:update"}));
    journal.clear();
    a->onUpdate = nullptr;
    manager.runTasks(16);
    // From the next frame on, b is gone.
    EXPECT_EQ(journal, (Journal{"a:update"}));
}

TEST(TaskManager, RemovalRequestsDisablingAndClear)
{
    Journal journal;
    TaskManager manager;
    auto a = std::make_shared<RecordingTask>("a", journal);
    auto b = std::make_shared<RecordingTask>("b", journal);
    manager.addTask(a);
    manager.addTask(b);
    a->setEnabled(false);
    b->requestRemoval();
    manager.runTasks(16);
    // Neither stopped nor updated; the disabled one waits to be started.
    EXPECT_TRUE(journal.empty());
    // b was never started, so it is dropped without a stop; disabled a stays listed.
    EXPECT_EQ(manager.getTasks().size(), 1u);
    a->setEnabled(true);
    manager.runTasks(16);
    // Once enabled, a is started on the next run, before its first update.
    EXPECT_EQ(journal, (Journal{"a:start", "a:update"}));
    journal.clear();
    manager.clear();
    // clear stops each started task, detaches it from the manager and empties the list.
    EXPECT_EQ(journal, (Journal{"a:stop"}));
    EXPECT_EQ(a->getManager(), nullptr);
    EXPECT_TRUE(manager.getTasks().empty());
}
