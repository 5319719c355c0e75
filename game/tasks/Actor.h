#pragma once
// Everything in a level that performs tasks. An actor watches its running tasks (the task system
// owns them), keeps a weak link to the task system of the level it was made in, may refuse tasks
// altogether, and carries a lock through which a scripted animation holds it still.
//
// The task hooks are looked up by name on the actor's script table, where the class binds these
// native defaults under the same names, so a script class or object replaces only what it needs.

#include "engine/app/Interface.h"
#include "engine/app/Lockable.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "game/tasks/Target.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {
class LuaVar;
} // namespace NX2

class GridNode;
class Task;
class TaskSystem;

class Actor : public NX2::Interface {
public:
    // The flags an actor's lock is taken with.
    static constexpr uint32_t LOCK_FLAGS = 1;

    Actor();
    ~Actor() override;

    // ---- virtual operations, in the order subclasses know them
    // Runs the scheduler for this actor unless its task system has gone or the actor is held; dt back.
    virtual int update(int dt);
    // Asked when a task already addressed to this actor is queued; the task's own answer by default.
    virtual bool taskAdded(Task* task);
    virtual bool acceptsTask(Task* task);
    virtual void onTaskAssigned(Task*) {}
    virtual bool onTaskStart(Task*) { return false; }
    virtual bool default_onTaskUpdate(Task*, int) { return false; }
    virtual void onTaskFinishing(Task*) {}
    virtual void onTaskFinished(Task*) {}
    virtual void onTaskCancel(Task*) {}
    virtual const NX2::LuaVar& getLuaVar() const = 0;
    // The same table as getLuaVar.
    virtual const NX2::LuaVar& getLuaObject() const = 0;
    // Where the actor counts as being for others.
    virtual Target getTarget() const = 0;
    virtual GridNode* getGridNode() const { return getTarget().getGridNode(); }
    virtual NX2::Point_t<float> getPosition() const = 0;

    // Null once the task system has gone (or when no level was current at construction).
    TaskSystem* getTaskSystem() const;
    // Makes this the task's actor and queues it in the task system when there is one; the task
    // either way (null for null).
    Task* addTask(const std::shared_ptr<Task>& task);
    // Drops the task and every entry whose task has gone; the others keep their order.
    void removeRunningTask(const Task* task);
    // The script's "onTaskUpdate" when the table holds a true value there, else default_onTaskUpdate.
    bool onTaskUpdate(Task* task, int dt);
    // No running task and nothing queued that the actor accepts.
    bool isIdle() const;
    NX2::LockHolder lock();
    // Cancels each task of the running list as it stood at the call, once.
    void cancelTasks();

    // Binds the task hooks' defaults and "cancelTasks" into an actor class's table.
    static void exportToLua(NX2::LuaVar& classTable);

    bool isAcceptingTasks() const { return m_acceptingTasks; }
    void setAcceptingTasks(bool accepting) { m_acceptingTasks = accepting; }
    const std::vector<std::weak_ptr<Task>>& getRunningTasks() const { return m_runningTasks; }
    void appendRunningTask(const std::shared_ptr<Task>& task) { m_runningTasks.push_back(task); }
    // The first running task that still exists; null when none does.
    std::shared_ptr<Task> getCurrentTask() const;
    int getLockCount() const { return m_lockable ? m_lockable->getLockCount() : 0; }
    const std::shared_ptr<NX2::Lockable>& getLockable() const { return m_lockable; }

    // The task system's note that no queued task was on offer to this actor at that queue state.
    uint64_t getQuietOfferEpoch() const { return m_quietOfferEpoch; }
    void setQuietOfferEpoch(uint64_t epoch) { m_quietOfferEpoch = epoch; }

private:
    std::vector<std::weak_ptr<Task>> m_runningTasks;
    NX2::WeakRef<TaskSystem> m_taskSystem;
    bool m_acceptingTasks = true;
    std::shared_ptr<NX2::Lockable> m_lockable;
    uint64_t m_quietOfferEpoch = 0;
};
