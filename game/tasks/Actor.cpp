/*
 * The native side of an actor. Construction ties it to the current level's task system, and update
 * decides each frame whether the scheduler has to run for it. The remaining methods read or trim
 * the running list that the task system fills through appendRunningTask. That list holds weak
 * pointers, so each reader locks every entry and passes over tasks that have gone. Scripts meet
 * the hooks from both sides: onTaskUpdate looks for a script override first, and exportToLua binds
 * the native defaults so a script may call them.
 */
#include "game/tasks/Actor.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/level/Level.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"

#include <lua.hpp>

#include <algorithm>

using namespace NX2;

namespace {

// Whether table[key] holds a true value (metatables honoured), without taking a reference.
bool fieldIsTrue(const LuaVar& table, const char* key)
{
    // A value that is not a table counts as having no override, so onTaskUpdate falls back to the
    // native default.
    if (!table.isTable())
        return false;
    lua_State* L = table.getState()->getLuaState();
    LuaStackGuard guard(table.getState());
    table.push();
    // lua_getfield honours __index, so a hook inherited from a script class counts. lua_toboolean
    // treats only nil and false as false, and the guard pops what was pushed once the bool has
    // been read.
    lua_getfield(L, -1, key);
    return lua_toboolean(L, -1) != 0;
}

} // namespace

Actor::Actor() : m_lockable(std::make_shared<Lockable>())
{
    // The weak reference is taken from whichever level is current at this moment.
    m_taskSystem.reset(Level::getCurrentTaskSystem());
}

Actor::~Actor()
{
    TaskSystem* system = getTaskSystem();
    // Both must still exist: a gone system makes getTaskSystem null, and then the call is skipped.
    if (system && Level::getCurrentTaskSystem())
        system->removeActorFromAnimations(this);
    // Its tasks live on without an actor; the task system cancels them at its next tick.
    TaskSystem::noteActorDeath();
}

// ---- scheduler side ------------------------------------------------------------------------------

int Actor::update(int dt)
{
    TaskSystem* system = getTaskSystem();
    // Every actor comes here every frame: one with no task and nothing on offer has nothing to
    // do, held or not, and is done without the scheduler.
    if (!system || (m_runningTasks.empty() && system->offersNothingTo(*this)) || getLockCount() >= 1)
        return dt;
    system->updateActor(this, dt);
    // dt comes back unchanged on every path.
    return dt;
}

bool Actor::taskAdded(Task* task)
{
    return task && task->onAdded();
}

bool Actor::acceptsTask(Task* task)
{
    // A task addressed to another actor is refused even while this actor accepts.
    return m_acceptingTasks && task && task->getActor() == this;
}

TaskSystem* Actor::getTaskSystem() const
{
    return m_taskSystem.peek();
}

Task* Actor::addTask(const std::shared_ptr<Task>& task)
{
    if (!task)
        return nullptr;
    // Without a system the task is addressed but never queued. The pointer returned stays valid
    // only while the caller's shared_ptr holds the task.
    task->setActor(this);
    if (TaskSystem* system = getTaskSystem())
        system->addTask(task);
    return task.get();
}

void Actor::removeRunningTask(const Task* task)
{
    // Dead entries are pruned in the same pass; for example, removing B from [A, dead, B] leaves
    // [A].
    m_runningTasks.erase(std::remove_if(m_runningTasks.begin(), m_runningTasks.end(),
                                        [task](const std::weak_ptr<Task>& entry) {
                                            const std::shared_ptr<Task> held = entry.lock();
                                            return !held || held.get() == task;
                                        }),
                         m_runningTasks.end());
}

std::shared_ptr<Task> Actor::getCurrentTask() const
{
    // Dead entries before the first live one are skipped but kept; [dead, A, B] gives A.
    for (const std::weak_ptr<Task>& entry : m_runningTasks)
        if (std::shared_ptr<Task> task = entry.lock())
            return task;
    return nullptr;
}

bool Actor::onTaskUpdate(Task* task, int dt)
{
    const LuaVar& table = getLuaVar();
    if (fieldIsTrue(table, "onTaskUpdate")) {
        const LuaTableRef hook(table, LuaVar(table.getState(), "onTaskUpdate"));
        // Only a true answer from the hook gives true; nil or false give false.
        return hook.toLuaVar().call(table, static_cast<const LuaObject*>(task), dt).isTrue();
    }
    return default_onTaskUpdate(task, dt);
}

bool Actor::isIdle() const
{
    if (!m_runningTasks.empty())
        return false;
    TaskSystem* system = getTaskSystem();
    // With no system there is no queue, so the actor counts as idle. The const_cast exists only
    // because findAcceptedTask takes a non-const actor.
    return !system || !system->findAcceptedTask(const_cast<Actor*>(this));
}

LockHolder Actor::lock()
{
    // Every holder shares this actor's lockable, whose count update checks.
    return LockHolder(m_lockable, LOCK_FLAGS);
}

void Actor::cancelTasks()
{
    TaskSystem* system = getTaskSystem();
    if (!system)
        return;
    // The list as it stood: cancelling takes entries out of it.
    std::vector<std::shared_ptr<Task>> tasks;
    // The owning copies also keep each task alive through its own cancellation.
    tasks.reserve(m_runningTasks.size());
    for (const std::weak_ptr<Task>& entry : m_runningTasks)
        if (std::shared_ptr<Task> task = entry.lock())
            tasks.push_back(std::move(task));
    for (const std::shared_ptr<Task>& task : tasks)
        system->cancelTaskOf(task.get(), this);
}

// ---- script interface ----------------------------------------------------------------------------

void Actor::exportToLua(LuaVar& classTable)
{
    // Each binding forwards to the virtual, so a C++ subclass's override is what scripts reach.
    // The update default is bound only as default_onTaskUpdate, so onTaskUpdate finds a function
    // under "onTaskUpdate" only when a script supplies one.
    LuaBinder binder(classTable);
    binder.method("acceptsTask", [](Actor* actor, Task* task) { return actor->acceptsTask(task); });
    binder.method("onTaskAssigned", [](Actor* actor, Task* task) { actor->onTaskAssigned(task); });
    binder.method("onTaskStart", [](Actor* actor, Task* task) { return actor->onTaskStart(task); });
    binder.method("default_onTaskUpdate",
                  [](Actor* actor, Task* task, int dt) { return actor->default_onTaskUpdate(task, dt); });
    binder.method("onTaskFinishing", [](Actor* actor, Task* task) { actor->onTaskFinishing(task); });
    binder.method("onTaskFinished", [](Actor* actor, Task* task) { actor->onTaskFinished(task); });
    binder.method("onTaskCancel", [](Actor* actor, Task* task) { actor->onTaskCancel(task); });
    binder.method("cancelTasks", [](Actor* actor) { actor->cancelTasks(); });
}
