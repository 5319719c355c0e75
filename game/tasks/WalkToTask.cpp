#include "game/tasks/WalkToTask.h"

#include "engine/scene/GameNode.h"
#include "engine/script/LuaBinding.h"
#include "game/tasks/Actor.h"

using namespace NX2;

WalkToTask::WalkToTask()
{
    setLuaClass("WalkToTask");
}

WalkToTask::WalkToTask(const Target& target) : m_target(target)
{
    setLuaClass("WalkToTask");
}

WalkToTask::WalkToTask(Actor* actor, const Target& target) : Task(actor), m_target(target)
{
    setLuaClass("WalkToTask");
}

void WalkToTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "WalkToTask", "Task", &Task::registerClass, &WalkToTask::exportToLua);
}

void WalkToTask::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("playDefaultOnFinish", [](WalkToTask* task) { return task->m_playDefaultOnFinish; });
    binder.propertySetter("playDefaultOnFinish", [](WalkToTask* task, bool play) { task->m_playDefaultOnFinish = play; });
    binder.propertySetter("target", [](WalkToTask* task, LuaVar value) { task->m_target = Target::fromScript(value); });
}

bool WalkToTask::taskStart()
{
    const Actor* actor = getActor();
    if (!actor)
        return false;
    // Walks end on whole numbers: a walker standing exactly there has arrived already.
    const Point_t<float> at = actor->getPosition();
    const Point_t<float> goal = m_target.getRoundedPosition();
    return !(at.x == goal.x && at.y == goal.y);
}

bool WalkToTask::updateTimer(int)
{
    if (auto* node = dynamic_cast<GameNode*>(getActor())) {
        const Point_t<float> goal = m_target.getRoundedPosition();
        node->setLocation(goal.x, goal.y);
    }
    return true;
}
