/*
 * Keeps a facing as an index in Character's direction range and shows it to scripts by name. The
 * start turns a Character actor to that facing and leaves any other actor untouched.
 */
#include "game/tasks/DirectionTask.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/objects/Character.h"

using namespace NX2;

DirectionTask::DirectionTask(int32_t direction) : m_direction(direction)
{
    setLuaClass("DirectionTask");
}

void DirectionTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "DirectionTask", "Task", &Task::registerClass, &DirectionTask::exportToLua);
}

void DirectionTask::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    LuaState* state = classTable.getState();
    binder.propertyGetter("direction",
                          [state](DirectionTask* task) { return directionToScript(state, task->m_direction); });
    binder.propertySetter("direction",
                          [](DirectionTask* task, LuaVar value) { task->m_direction = directionFromScript(value); });
}

int32_t DirectionTask::directionFromScript(const LuaVar& value)
{
    if (!value.isString())
        return NO_DIRECTION;
    const utf8string name = value.toString();
    // Matches the string against Character::DIRECTION_NAMES from UP to RIGHT. A string matching
    // none of them, or a number, gives NO_DIRECTION.
    for (int32_t direction = Character::UP; direction <= Character::RIGHT; ++direction)
        if (name == Character::DIRECTION_NAMES[direction])
            return direction;
    return NO_DIRECTION;
}

LuaVar DirectionTask::directionToScript(LuaState* state, int32_t direction)
{
    const char* name = Character::directionName(direction);
    // A facing whose name is empty, or a null state, gives nil.
    return state && *name ? LuaVar(state, name) : LuaVar();
}

bool DirectionTask::taskStart()
{
    auto* character = dynamic_cast<Character*>(getActor());
    // The range check keeps NO_DIRECTION and stray values away from setDirection; a task set to
    // NO_DIRECTION turns nothing.
    if (character && m_direction >= Character::UP && m_direction < NO_DIRECTION)
        character->setDirection(m_direction);
    return false;
}
