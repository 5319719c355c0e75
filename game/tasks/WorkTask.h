#pragma once
// An actor's work on a level object. The task names the object's own target as the place to walk
// to first, and tells the level, the object and the actor through their script hooks when it is
// added, started, stepped, finished, cancelled and clicked. It holds the object weakly: every step
// finds out first whether the object still exists, and work on an object that has gone ends
// without any hook. A work task may also hold a lock on one walk-grid cell for as long as it lives,
// and may keep the level's pointer on its object while it runs.

#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/tasks/Task.h"

#include <memory>

class GridLock;
class Object;

class WorkTask : public Task {
public:
    using WorkTaskFactory = NX2::SharedFactoryOf<WorkTask>;

    // No actor, no work object: the script factory's task, given both by its description.
    WorkTask();
    WorkTask(Actor* actor, Object* workObject);
    ~WorkTask() override;

    // Declares "Task" first when missing, then "WorkTask" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The task's keys, then "target" (an object target becomes the work object) and "positionLock".
    void setup(const NX2::LuaVar& description) override;

    // The object's "onAddWorkTaskOn" refuses only with the boolean false.
    bool onAdded() override;
    // The level's "onWorkStart" decides unless it answers false; then the object's decides, and the
    // actor hears its answer.
    bool taskStart() override;
    // The timer, then the object's work step; done when either says so, or at once without object.
    bool updateTimer(int dt) override;
    void taskFinish() override;
    void taskCancel() override;
    bool click(float x, float y) override;
    // The object's own target; the empty target without an object.
    Target getWorkTarget() const override;
    // The object while its table asks to block the level's input during the work.
    NX2::SmartPtr<Object> getMouseOverObject() const override;

    // The work object while it lives; null otherwise.
    virtual Object* getWorkObject() const;
    void setWorkObject(Object* object);

    // A position lock on the cell under the target; a target on no cell of the current level's
    // grid leaves the task without a lock.
    void setPositionLock(const Target& target);
    const std::shared_ptr<GridLock>& getPositionLock() const { return m_positionLock; }

private:
    NX2::WeakRef<Object> m_workObject;
    std::shared_ptr<GridLock> m_positionLock;
};
