/*
 * Checks NXThread's start, join and stop rules, and the recursive locking of MutexWin32. Worker's
 * run counts its runs and waits until a stop is requested or release is set, then returns exit
 * code 7. This lets each check end a thread either way and verify the code it left.
 */
#include "engine/app/Mutex.h"
#include "engine/app/NXThread.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace NX2;

namespace {

// Works until asked to stop (or, with a budget, for that many runs of its loop).
class Worker : public NXThread {
public:
    ~Worker() override
    {
        // Stopping and joining here keeps a check that fails early from destroying the Worker
        // while its thread is still inside run().
        requestStop();
        join();
    }
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};

protected:
    int run() override
    {
        ++runs;
        while (!isStopRequested() && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 7;
    }
};

} // namespace

TEST(NXThread, JoinWithoutAThreadAnswersTrueAtOnce)
{
    Worker worker;
    EXPECT_FALSE(worker.isRunning());
    // Both the zero-timeout join and the unbounded join answer true when nothing was started.
    EXPECT_TRUE(worker.join(0));
    EXPECT_TRUE(worker.join());
}

TEST(NXThread, TimedOutJoinAnswersFalseAndKillsNothing)
{
    Worker worker;
    worker.setLogTimeout(true);
    ASSERT_TRUE(worker.start());
    {
        test::FakeClock clock;
        // The 50 ms join gives up and answers false; the checks after it show that it leaves a
        // stop request behind.
        EXPECT_FALSE(worker.join(50));
    }
    // Not killed: it was asked to stop and ends by itself, with its own exit code.
    EXPECT_TRUE(worker.isStopRequested());
    EXPECT_TRUE(worker.join());
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(worker.getExitCode(), 7);
}

TEST(NXThread, EndsByItselfAndStartsAgain)
{
    Worker worker;
    ASSERT_TRUE(worker.start());
    // Starting a thread that is already running answers false.
    EXPECT_FALSE(worker.start());
    worker.release = true;
    EXPECT_TRUE(worker.join());
    EXPECT_FALSE(worker.isRunning());
    EXPECT_NE(worker.getEndTime(), NXThread::UNKNOWN_TIME);

    worker.release = false;
    // The same object can start a new thread once the previous one ended; runs then reaches 2.
    ASSERT_TRUE(worker.start());
    worker.requestStop();
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(worker.runs, 2);
}

TEST(MutexWin32, SameThreadMayLockTwice)
{
    MutexWin32 mutex("InputHandler");
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.lock());
    // The owner's lock count rises with each lock and falls with each unlock.
    EXPECT_EQ(mutex.getLockCount(), 2);
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
    EXPECT_EQ(mutex.getLockCount(), 0);

    // Free again: another thread gets it.
    bool taken = false;
    std::thread other([&] {
        // If the two unlocks had not fully released the mutex, this thread would block here and
        // other.join() would not return.
        ScopedLock lock(&mutex);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}
