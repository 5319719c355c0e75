#pragma once
// A character's wait in a queue, as work: its place is the character's queue spot, and when it
// starts, its work object becomes the object that the spot's queue position stands at.

#include "engine/script/ObjectFactory.h"
#include "game/tasks/WorkTask.h"

class QueueTask : public WorkTask {
public:
    using QueueTaskFactory = NX2::SharedFactoryOf<QueueTask>;

    QueueTask();

    // Declares "WorkTask" first when missing, then "QueueTask" on it.
    static void registerClass(NX2::LuaState* state);

    // Tells the character it waits, takes the position's object, then starts as work does.
    bool taskStart() override;
    // The character's queue spot; a target to nowhere without one.
    Target getWorkTarget() const override;
};
