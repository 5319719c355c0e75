#pragma once
// Frame tasks and the task manager that runs them once per frame in insertion order.

#include "engine/app/DeferredList.h"
#include "engine/app/utf8string.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class TaskManager;

class iTask {
public:
    explicit iTask(const utf8string& name) : m_name(name) {}
    virtual ~iTask() = default;

    // Called once, at the task's first enabled turn.
    virtual void start() {}
    virtual void update(int /*elapsedMs*/) {}
    // Called when the task leaves its manager.
    virtual void stop() {}
    // A disabled task is skipped without being stopped.
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }

    const utf8string& getName() const { return m_name; }
    bool isEnabled() const { return m_enabled; }
    bool isStarted() const { return m_started; }
    // The manager drops the task at its next turn, without stop or update.
    void requestRemoval() { m_removalRequested = true; }
    bool isRemovalRequested() const { return m_removalRequested; }
    TaskManager* getManager() const { return m_manager; }

protected:
    void setName(const utf8string& name) { m_name = name; }

private:
    friend class TaskManager;

    utf8string m_name;
    bool m_enabled = true;
    bool m_removalRequested = false;
    TaskManager* m_manager = nullptr;
    bool m_started = false;
};

class TaskManager {
public:
    TaskManager();
    // Stops and releases every task.
    virtual ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    virtual void resetStatistics();
    // One frame: runs the tasks with the time since the previous stamp.
    virtual void tick();

    // Listed once; while the list runs the task joins after the walk. The task belongs to this
    // manager from now on.
    void addTask(const std::shared_ptr<iTask>& task);
    // The same, placed right after the task after (appended when that is not listed).
    void addTaskAfter(const std::shared_ptr<iTask>& task, const iTask* after);
    // Stops a listed task at once; it leaves the list (after the walk when one runs).
    void removeTask(iTask* task);
    // Clears every task's manager, stops it, and drops all tasks and pending changes.
    void clear();
    void runTasks(int stepMs);

    // The main loop moves the current stamp to the previous one and stamps the new frame.
    void stampFrame(uint64_t nowMs);
    uint64_t getCurrentStamp() const { return m_currentStamp; }
    uint64_t getPreviousStamp() const { return m_previousStamp; }
    void setCurrentStamp(uint64_t stamp) { m_currentStamp = stamp; }

    uint64_t getFrameCount() const { return m_frameCount; }
    int64_t getShortestStep() const { return m_shortestStep; }
    int64_t getLongestStep() const { return m_longestStep; }
    float getAverageFrameTime() const { return m_averageFrameTime; }
    int64_t getMinFrameTime() const { return m_minFrameTime; }
    void setMinFrameTime(int64_t ms) { m_minFrameTime = ms; }
    int64_t getStatisticsInterval() const { return m_statisticsInterval; }
    void setStatisticsInterval(int64_t ms) { m_statisticsInterval = ms; }

    const std::vector<std::shared_ptr<iTask>>& getTasks() const { return m_tasks.items(); }

protected:
    void recordStep(int64_t elapsed);

private:
    uint64_t m_frameCount = 0;
    uint64_t m_currentStamp;
    uint64_t m_previousStamp = 0;
    int64_t m_shortestStep = 0x7FFFFFFF;
    int64_t m_longestStep = -1;
    float m_averageFrameTime = -1.0f;
    int64_t m_minFrameTime = 16;
    int64_t m_statisticsInterval = 1000;
    uint64_t m_windowStart = 0;
    uint64_t m_windowStartFrame = 0;
    DeferredList<std::shared_ptr<iTask>> m_tasks;
};

// Paces frames to the minimum frame time and passes at most 100 ms per frame, so a long
// stall (a load, a dragged window) advances the game by one ordinary step.
class TaskManagerTimed : public TaskManager {
public:
    static constexpr int64_t MAX_STEP = 100;
    void tick() override;
};

} // namespace NX2
