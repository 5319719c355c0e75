/*
 * Relays the level's tick, pointer input and questions to the event's Lua table. The class binds
 * do-nothing defaults for the shift hooks and getProductNames, and an onClick that answers false,
 * so onObjectClicked and getProductNames call theirs directly. Every other hook goes through
 * callIfPresent and answers nil when the script lacks it.
 */
#include "game/level/Event.h"

#include "engine/script/LuaBinding.h"
#include "game/level/Level.h"

using namespace NX2;

Event::Event()
{
    setLuaClass("Event");
}

Event::~Event() = default;

void Event::registerClass(LuaState* state)
{
    registerLuaClass(state, "Event", "LuaObject", &LuaObject::registerClass, &Event::exportToLua);
}

void Event::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    for (const char* hook : {"onShiftStart", "onShiftClose", "onShiftFinish", "onShiftPendingFinish", "onStep",
                             "getProductNames", "onShiftFinishStart"})
        binder.method(hook, [] {});
    binder.method("onClick", [] { return false; });
}

void Event::setup(const LuaVar& description)
{
    LuaObject::setup(description);
    description.readFloat("inactivityWarningFraction", inactivityWarningFraction);
    description.readFloat("inactivityWarningProgress", inactivityWarningProgress);
}

template <typename... Args>
LuaVar Event::callIfPresent(const char* hook, const Args&... args)
{
    // Without a table, or with a hook that is nil or false, nothing is called and the answer is
    // nil, which the callers read as false.
    const LuaVar function = luaTable.isTable() ? luaTable[hook].toLuaVar() : LuaVar();
    if (!function.isTrue())
        return LuaVar();
    return function.call(luaTable, args...);
}

void Event::update(int32_t ms)
{
    callIfPresent("onTick", ms);
    if (inactivityWarningFraction < 0.0f)
        return;
    const Level* level = Level::getLevelPtr();
    if (!level)
        return;
    const float fraction = level->getElapsedTimeFraction();
    if (fraction < inactivityWarningFraction)
        return;
    const float progress = callIfPresent("getProgress").toFloat();
    if (progress > inactivityWarningProgress)
        return;
    // A true answer turns the warning off for good; any other answer asks again next tick.
    // Example: with fraction 0.5 and progress 0.2, a tick at 60% of the level time with progress
    // 0.1 calls onInactivity.
    if (callIfPresent("onInactivity", fraction).isTrue())
        inactivityWarningFraction = -1.0f;
}

bool Event::onMouseMoved(float x, float y, bool leftButtonHeld)
{
    return callIfPresent("onMouseMoved", x, y, leftButtonHeld).isTrue();
}

bool Event::onMouseDown(float x, float y)
{
    return callIfPresent("onMouseDown", x, y).isTrue();
}

bool Event::onMouseUp(float x, float y)
{
    return callIfPresent("onMouseUp", x, y).isTrue();
}

bool Event::onObjectClicked(const LuaObject* object)
{
    return luaTable["onClick"].toLuaVar().call(luaTable, object).isTrue();
}

bool Event::onGuiIconClick()
{
    return callIfPresent("onGuiIconClick").isTrue();
}

NXVector<utf8string> Event::getProductNames()
{
    NXVector<utf8string> names;
    // The class default returns nothing, so a script without its own getProductNames yields an
    // empty list.
    const LuaVar result = luaTable["getProductNames"].toLuaVar().call(luaTable);
    if (result.isTable()) {
        for (const auto& item : result)
            names.push_back(item.value.toString());
    } else if (result.isString()) {
        names.push_back(result.toString());
    }
    return names;
}
