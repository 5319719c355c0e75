#pragma once
// The restaurant's own tasks: the entertainer's work at a table (done from the table's entertain
// position), a character's walk out through an exit, and the marker that asks the level to send
// every character out at the end of the shift.

#include "engine/render/Geometry.h"
#include "engine/script/ObjectFactory.h"
#include "game/tasks/WorkTask.h"

#include <cstdint>
#include <limits>

class EntertainTask : public WorkTask {
public:
    using EntertainTaskFactory = NX2::SharedFactoryOf<EntertainTask>;

    EntertainTask();
    // Declares "WorkTask" first when missing, then "EntertainTask" on it.
    static void registerClass(NX2::LuaState* state);

    // The entertain position of a table; the empty target for any other work object or none.
    Target getWorkTarget() const override;
};

class ExitTask : public WorkTask {
public:
    using ExitTaskFactory = NX2::SharedFactoryOf<ExitTask>;

    // Both coordinates of an exit point that was never given.
    static constexpr float UNSET = std::numeric_limits<float>::max();

    ExitTask();
    // Declares "WorkTask" first when missing, then "ExitTask" on it.
    static void registerClass(NX2::LuaState* state);

    // The work task's keys, then "exit" ({x, y} or positions 1 and 2); "exitIdx" only when "exit"
    // is no table.
    void setup(const NX2::LuaVar& description) override;
    // The work start's hooks, then the actor leaves the level: always refused, so the task ends in
    // the step that starts it.
    bool taskStart() override;
    // The exit point when given; else the exit of the level's first area at exitIdx, drawn once at
    // random when out of range. No area or no exits: no target, so the character leaves where it
    // stands.
    Target getWorkTarget() const override;

    NX2::Point_t<float> exit{UNSET, UNSET};
    mutable int32_t exitIdx = -1;
};

class ExitAllCharactersTask : public Task {
public:
    using ExitAllCharactersTaskFactory = NX2::SharedFactoryOf<ExitAllCharactersTask>;

    ExitAllCharactersTask();
    // Declares "Task" first when missing, then "ExitAllCharactersTask" on it.
    static void registerClass(NX2::LuaState* state);

    // Both ask the current level to send every character out; the start is refused, so the task
    // never runs a frame, while a skipped task counts as done.
    bool taskStart() override;
    bool skip() override;
};
