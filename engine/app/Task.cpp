/*
 * Runs the listed tasks once per frame. The main loop stamps each frame with stampFrame, then tick
 * turns the gap between the last two stamps into a step and hands it to runTasks. runTasks starts
 * each enabled task on its first turn and then updates it, inside a Walk guard so that adds and
 * removals made during the turn land after it. It also counts frames and closes a statistics
 * window once it has lasted the interval.
 */
#include "engine/app/Task.h"

#include "platform/os/Clock.h"

#include <algorithm>

namespace NX2 {

TaskManager::TaskManager() : m_currentStamp(os::nowMs()) {}

TaskManager::~TaskManager()
{
    clear();
}

void TaskManager::resetStatistics()
{
    // Only the average is marked as unmeasured (-1) until runTasks next closes a window; the
    // shortest and longest step are kept.
    m_windowStart = m_currentStamp;
    m_windowStartFrame = m_frameCount;
    m_averageFrameTime = -1.0f;
}

void TaskManager::stampFrame(uint64_t nowMs)
{
    m_previousStamp = m_currentStamp;
    m_currentStamp = nowMs;
}

void TaskManager::tick()
{
    // The base manager neither paces nor caps, so the whole gap since the previous stamp is the
    // step.
    runTasks(static_cast<int>(static_cast<uint32_t>(m_currentStamp - m_previousStamp)));
}

void TaskManager::recordStep(int64_t elapsed)
{
    m_longestStep = std::max(m_longestStep, elapsed);
    m_shortestStep = std::min(m_shortestStep, elapsed);
}

void TaskManagerTimed::tick()
{
    // The stamps come from a 64-bit monotonic clock; should they ever run backwards the frame
    // counts as instant rather than as a negative step or a sleep of weeks.
    auto elapsedSince = [this] {
        return getCurrentStamp() >= getPreviousStamp() ? static_cast<int64_t>(getCurrentStamp() - getPreviousStamp())
                                                       : int64_t(0);
    };
    int64_t elapsed = elapsedSince();
    // Example: with the 16 ms minimum and 5 ms gone, it sleeps 11 ms and restamps, so the step
    // becomes about 16 ms; the next stampFrame moves this new stamp to previous.
    if (elapsed < getMinFrameTime()) {
        os::sleepMs(static_cast<uint64_t>(getMinFrameTime() - elapsed));
        setCurrentStamp(os::nowMs());
        elapsed = elapsedSince();
    }
    // The real step is recorded before the cap, so the bounds show stalls the tasks never saw.
    recordStep(elapsed);
    // A 350 ms stall passes as 100.
    runTasks(static_cast<int>(std::min(elapsed, MAX_STEP)));
}

void TaskManager::addTask(const std::shared_ptr<iTask>& task)
{
    if (!task)
        return;
    m_tasks.add(task);
    task->m_manager = this;
}

void TaskManager::addTaskAfter(const std::shared_ptr<iTask>& task, const iTask* after)
{
    if (!task)
        return;
    // Matched by address; with no match the anchor stays null, and addAfter then appends.
    std::shared_ptr<iTask> anchor;
    for (const auto& listed : m_tasks.items())
        if (listed.get() == after)
            anchor = listed;
    m_tasks.addAfter(task, anchor);
    task->m_manager = this;
}

void TaskManager::removeTask(iTask* task)
{
    const auto& items = m_tasks.items();
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& entry) { return entry.get() == task; });
    if (it == items.end())
        return;
    // Keep it alive through stop() even if stop drops the last outside reference.
    std::shared_ptr<iTask> keep = *it;
    keep->stop();
    m_tasks.remove(keep);
}

void TaskManager::clear()
{
    // Copied: a task's stop may touch the list.
    auto tasks = m_tasks.items();
    for (const auto& task : tasks) {
        task->m_manager = nullptr;
        task->stop();
    }
    m_tasks.clear();
}

void TaskManager::runTasks(int stepMs)
{
    {
        DeferredList<std::shared_ptr<iTask>>::Walk walk(m_tasks);
        const auto& items = m_tasks.items();
        for (size_t i = 0; i < items.size(); ++i) {
            // Held for the turn: the task may remove itself.
            std::shared_ptr<iTask> task = items[i];
            // A task asked to leave is dropped without stop or update.
            if (task->m_removalRequested) {
                m_tasks.remove(task);
                continue;
            }
            if (!task->m_enabled || !task->m_manager)
                continue;
            if (!task->m_started) {
                task->start();
                task->m_started = true;
            }
            task->update(stepMs);
        }
    }

    // Example: with a 1000 ms interval, a window opened at 5000 closes at the first frame stamped
    // 6000 or later, and 60 frames over 1004 ms give about 16.7 ms. The first check keeps the
    // unsigned difference from wrapping.
    if (m_statisticsInterval > 0 && m_currentStamp >= m_windowStart &&
        static_cast<int64_t>(m_currentStamp - m_windowStart) >= m_statisticsInterval) {
        const uint64_t frames = m_frameCount - m_windowStartFrame;
        if (frames > 0)
            m_averageFrameTime = static_cast<float>(m_currentStamp - m_windowStart) / static_cast<float>(frames);
        m_windowStart = m_currentStamp;
        m_windowStartFrame = m_frameCount;
        m_shortestStep = 0x7FFFFFFF;
        m_longestStep = -1;
    }
    // Counted after the window closes, so the frame that closed it belongs to the next window.
    ++m_frameCount;
}

} // namespace NX2
