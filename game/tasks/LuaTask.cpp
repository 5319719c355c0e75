#include "game/tasks/LuaTask.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/objects/Object.h"

using namespace NX2;

namespace {

// The functions a description may give, in the order they are taken.
const char* const DESCRIBED_FUNCTIONS[] = {"start", "update", "finish", "cancel", "click"};

// The "finish" that the class "Modifier" binds, which every task table reaches without one of its own.
LuaVar modifierFinish(LuaState* state)
{
    const LuaVar modifierClass = state->getGlobals()["getClass"].toLuaVar().call("Modifier");
    return modifierClass.isTable() ? modifierClass.rawGet("finish") : LuaVar();
}

} // namespace

LuaTask::LuaTask()
{
    setLuaClass("LuaTask");
}

void LuaTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "LuaTask", "Task", &Task::registerClass, nullptr);
}

void LuaTask::setup(const LuaVar& description)
{
    Modifier::setup(description);
    if (!luaTable.isTable() || !description.isTable())
        return;
    for (const char* name : DESCRIBED_FUNCTIONS) {
        const LuaVar given = description[name].toLuaVar();
        if (given.isNil())
            continue;
        // The common setup copied the field as it stood: what gives no function must not stay,
        // or the step would call it instead of keeping its default.
        luaTable.rawSet(name, LuaVar());
        evaluateLuaExpression(description, name, luaTable);
    }
}

LuaVar LuaTask::function(const char* name) const
{
    if (!luaTable.isTable())
        return LuaVar();
    return LuaTableRef(luaTable, LuaVar(luaTable.getState(), name)).toLuaVar();
}

bool LuaTask::taskStart()
{
    const LuaVar start = function("start");
    return !start.isTrue() || !(start.call(luaTable) == false);
}

bool LuaTask::update(int dt)
{
    return function("update").call(luaTable, dt).isTrue();
}

void LuaTask::taskFinish()
{
    const LuaVar finish = function("finish");
    if (finish.isTrue() && !(finish == modifierFinish(luaTable.getState())))
        finish.call(luaTable);
}

bool LuaTask::click(float x, float y)
{
    const LuaVar click = function("click");
    return click.isTrue() && click.call(luaTable, x, y).isTrue();
}

bool LuaTask::skip()
{
    const LuaVar skip = function("skip");
    return !skip.isTrue() || !(skip.call(luaTable) == false);
}

Target LuaTask::getWorkTarget() const
{
    const LuaVar target = function("getWorkTarget");
    return target.isTrue() ? Target::fromScript(target.call(luaTable)) : Target();
}

SmartPtr<Object> LuaTask::getMouseOverObject() const
{
    const LuaVar hovered = function("getMouseOverObject");
    if (!hovered.isTrue())
        return SmartPtr<Object>();
    const LuaVar answer = hovered.call(luaTable);
    const void* link = answer.isTable() || answer.isLightUserdata() ? answer.getCppPointer() : nullptr;
    return SmartPtr<Object>(dynamic_cast<Object*>(LuaObject::fromLink(link)));
}
