#pragma once
// A task that calls the script function "start" of its table when it starts and is otherwise a
// plain task: it ends with its timer, at its first update by default. It puts a script call at a
// point of an actor's sequence of tasks.

#include "engine/script/ObjectFactory.h"
#include "game/tasks/Task.h"

class CallTask : public Task {
public:
    using CallTaskFactory = NX2::SharedFactoryOf<CallTask>;

    CallTask();

    // Declares "Task" first when missing, then "CallTask" on it.
    static void registerClass(NX2::LuaState* state);

    // "start" is called even when the table has none (the bridge reports the failed call); only
    // an answer of false refuses the start.
    bool taskStart() override;
};
