#pragma once
// Turns its character to face one way. The turn happens in the start, which always answers
// false: the task system then cancels the task at once (its cancel hooks run), and the task never
// becomes a running one. In a scripted animation the refused start marks it done.

#include "engine/script/ObjectFactory.h"
#include "game/tasks/Task.h"

#include <cstdint>

class DirectionTask : public Task {
public:
    using DirectionTaskFactory = NX2::SharedFactoryOf<DirectionTask>;

    // A facing of the tasks that end in one: 4 (or more) turns nothing.
    static constexpr int32_t NO_DIRECTION = 4;

    // The script factory's task faces down.
    explicit DirectionTask(int32_t direction = 1);

    // Declares "Task" first when missing, then "DirectionTask" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // A facing by its script name; NO_DIRECTION for any other value.
    static int32_t directionFromScript(const NX2::LuaVar& value);
    // The script name of a facing; nil for none.
    static NX2::LuaVar directionToScript(NX2::LuaState* state, int32_t direction);

    bool taskStart() override;

    int32_t getDirection() const { return m_direction; }
    void setDirection(int32_t direction) { m_direction = direction; }

private:
    int32_t m_direction;
};
