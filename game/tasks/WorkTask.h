#pragma once
// An actor's work on a level object: the actor walks to the object's work target, then the object's
// work hooks run the work. The task holds the object weakly; work on an object that has gone ends.

#include "engine/scene/RefCount.h"
#include "game/tasks/Task.h"

class Object;

class WorkTask : public Task {
public:
    WorkTask(Actor* actor, Object* workObject);

    // The object's "onWorkStart"; its truth starts the work.
    bool taskStart() override;
    // Ends when the object says so, when the timer runs out, or at once when the object has gone.
    bool update(int dt) override;
    void taskFinish() override;
    void taskCancel() override;
    bool click(float x, float y) override;
    Target getWorkTarget() const override;

    // Null once the object has gone.
    Object* getWorkObject() const;

private:
    NX2::WeakRef<Object> m_workObject;
};
