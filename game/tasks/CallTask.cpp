/*
 * Registers CallTask under Task; its start calls the table's "start" with the table.
 */
#include "game/tasks/CallTask.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"

using namespace NX2;

CallTask::CallTask()
{
    setLuaClass("CallTask");
}

void CallTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "CallTask", "Task", &Task::registerClass, nullptr);
}

bool CallTask::taskStart()
{
    // With no table there is nothing to call, so the start is accepted.
    if (!luaTable.isTable())
        return true;
    const LuaVar answer = LuaTableRef(luaTable, LuaVar(luaTable.getState(), "start")).toLuaVar().call(luaTable);
    // nil, true or any other answer accepts.
    return !(answer == false);
}
