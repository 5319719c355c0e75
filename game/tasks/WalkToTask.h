#pragma once
// Walks its actor to a target. For now the walk is a single step: the actor is put on the
// target's rounded position at its first update. A walker that already stands there has nowhere
// to go: its start answers false, so the task system cancels the walk.

#include "engine/script/ObjectFactory.h"
#include "game/tasks/Target.h"
#include "game/tasks/Task.h"

class WalkToTask : public Task {
public:
    using WalkToTaskFactory = NX2::SharedFactoryOf<WalkToTask>;

    WalkToTask();
    explicit WalkToTask(const Target& target);
    WalkToTask(Actor* actor, const Target& target);

    // Declares "Task" first when missing, then "WalkToTask" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    bool taskStart() override;
    bool updateTimer(int dt) override;

    const Target& getTarget() const { return m_target; }
    void setTarget(const Target& target) { m_target = target; }
    bool getPlayDefaultOnFinish() const { return m_playDefaultOnFinish; }
    void setPlayDefaultOnFinish(bool play) { m_playDefaultOnFinish = play; }

private:
    Target m_target;
    bool m_playDefaultOnFinish = false;
};
