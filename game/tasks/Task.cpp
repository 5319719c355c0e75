/*
 * Implements a task's two faces. The modifier-tree calls start, tick and finish are forwarded to
 * the level's task system, which runs the task's own virtual steps and the actor's hooks. The task
 * holds its task system and its actor's node only weakly, so both getters return null once those
 * have gone. The bindings expose the actor, duration, skip flags, timer and work target to script.
 */
#include "game/tasks/Task.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Level.h"
#include "game/objects/Object.h"
#include "game/tasks/Actor.h"
#include "game/tasks/TaskSystem.h"

using namespace NX2;

namespace {

// Staff characters a level may not have: a task addressed to a missing one is over at once.
bool isOptionalStaffName(const utf8string& name)
{
    return name == "entertainer" || name == "cleaner";
}

} // namespace

Task::Task()
{
    // The system is taken once, at construction; a task built with no current level stays without
    // one.
    m_taskSystem.reset(Level::getCurrentTaskSystem());
    setLuaClass("Task");
}

Task::Task(Actor* actor) : Task()
{
    setActor(actor);
}

Task::Task(int32_t duration) : Task()
{
    m_timer.setDuration(duration);
}

Task::~Task() = default;

// ---- class ---------------------------------------------------------------------------------------

void Task::registerClass(LuaState* state)
{
    registerLuaClass(state, "Task", "Modifier", &Modifier::registerClass, &Task::exportToLua);
}

void Task::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    LuaState* state = classTable.getState();
    binder.propertyGetter("actor", [](Task* task) {
        const Actor* actor = task->getActor();
        return actor ? actor->getLuaObject() : LuaVar();
    });
    binder.propertySetter("actor", [](Task* task, LuaVar value) { task->setActorFromScript(value); });
    binder.propertyGetter("duration", [](Task* task) { return task->m_timer.getDuration(); });
    binder.propertySetter("duration", [](Task* task, int duration) { task->m_timer.setDuration(duration); });
    binder.propertyGetter("skippable", [](Task* task) { return task->m_skippable; });
    binder.propertySetter("skippable", [](Task* task, bool skippable) { task->m_skippable = skippable; });
    binder.propertyGetter("skipped", [](Task* task) { return task->m_skipped; });
    binder.propertySetter("skipped", [](Task* task, bool skipped) { task->m_skipped = skipped; });
    // The state is captured when the class is exported, and each read builds a new script value
    // from the current work target.
    binder.propertyGetter("workTarget", [state](Task* task) { return task->getWorkTarget().toLua(state); });
    binder.propertyGetter("timer", [](Task* task) { return task->m_timer.getLuaTable(); });
    binder.guard({"workTarget", "timer"});
    // The step alone: whether it is done, without finishing the task.
    binder.method("update", [](Task* task, int dt) { return task->updateTimer(dt); });
}

// ---- modifier side -------------------------------------------------------------------------------

int Task::tick(int ms)
{
    // A task already done returns the whole step; finish itself returns at once, because the task
    // is already done.
    if (isDone()) {
        finish();
        return ms;
    }
    TaskSystem* system = getTaskSystem();
    // -1 is returned both when the system is missing and while the step is not yet done, so a task
    // without a task system never completes through tick.
    if (!system)
        return -1;
    // The system's step may end the task through a hook; hold it until the step is over.
    const std::shared_ptr<Task> self = sharedFromThis<Task>();
    if (!system->updateTask(this, getActor(), ms))
        return -1;
    // finish goes through isDone first, so the system's finishTask runs at most once per task from
    // this path.
    finish();
    return ms;
}

void Task::start()
{
    Actor* actor = getActor();
    // The condition is only evaluated when there is an actor, a script table and a true
    // "condition" entry; otherwise the task goes straight to the task system.
    if (actor && luaTable.isTable() && luaTable["condition"].isTrue()) {
        const LuaVar met = luaTable["evaluateActorSetting"].callWith(LuaVar(luaTable.getState(), "condition"));
        if (!met.isTrue()) {
            setStatus(DONE);
            return;
        }
    }
    TaskSystem* system = getTaskSystem();
    // sharedFromThis can come back empty when no shared_ptr owns the task; such a task is marked
    // done without being started.
    const std::shared_ptr<Task> self = sharedFromThis<Task>();
    if (!system || !self || !system->startTask(self, actor))
        setStatus(DONE);
}

void Task::finish()
{
    if (isDone())
        return;
    setStatus(DONE);
    if (TaskSystem* system = getTaskSystem())
        system->finishTask(this, getActor());
}

// ---- the task's own ------------------------------------------------------------------------------

// Unlike the timer's own answer, which comes once, this stays true once the time is up.
bool Task::updateTimer(int dt)
{
    m_timer.update(dt);
    return m_timer.isExpired();
}

SmartPtr<Object> Task::getMouseOverObject() const
{
    return SmartPtr<Object>();
}

// ---- actor ---------------------------------------------------------------------------------------

Actor* Task::getActor() const
{
    // A remembered actor pointer is handed out only while its node reference can still be peeked.
    return m_actor && m_actorNode.peek() ? m_actor : nullptr;
}

void Task::setActor(Actor* actor)
{
    // The actor is stored only together with its node, so the liveness check in getActor always
    // has a node to test.
    auto* node = dynamic_cast<GameNode*>(actor);
    m_actor = node ? actor : nullptr;
    m_actorNode.reset(node);
    // Any change of actor can change which actor the queue may offer this task to, so the offer
    // epoch is signalled.
    TaskSystem::noteOfferChange();
}

void Task::setActorFromScript(const LuaVar& value)
{
    // An empty name changes nothing. A node that is not an actor clears the actor. A missing
    // "cleaner" or "entertainer" ends the task but keeps its current actor.
    if (value.isString()) {
        const utf8string name = value.toString();
        if (name.empty())
            return;
        Level* level = Level::getLevelPtr();
        GameNode* node = level ? level->findChild(name, true) : nullptr;
        if (auto* actor = dynamic_cast<Actor*>(node)) {
            setActor(actor);
        } else if (!node && isOptionalStaffName(name)) {
            setStatus(DONE);
        } else {
            setActor(nullptr);
        }
        return;
    }
    // Values that are neither a table nor a light userdata resolve to a null link, and the task
    // ends up with no actor.
    const void* link = value.isTable() || value.isLightUserdata() ? value.getCppPointer() : nullptr;
    setActor(dynamic_cast<Actor*>(LuaObject::fromLink(link)));
}

TaskSystem* Task::getTaskSystem() const
{
    return m_taskSystem.peek();
}
