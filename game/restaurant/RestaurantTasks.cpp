/*
 * Lua-visible restaurant tasks, each registered as a Lua class on top of its base task class.
 * EntertainTask sends the worker to a table's entertain position. ExitTask aims at an exit point
 * given in its description, or else at one of the first area's exits, and marks its actor obsolete
 * as soon as it starts. ExitAllCharactersTask only raises a request flag on the current level,
 * whether it is started or skipped.
 */
#include "game/restaurant/RestaurantTasks.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Random.h"
#include "engine/script/LuaBinding.h"
#include "game/level/Level.h"
#include "game/objects/Area.h"
#include "game/objects/Object.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/Actor.h"

using namespace NX2;

namespace {

void requestExitOfAllCharacters()
{
    // Only a CorLevel carries the flag; on any other level the task does nothing.
    if (auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr()))
        level->exitAllCharactersRequested = true;
}

} // namespace

// ---- EntertainTask --------------------------------------------------------------------------------

EntertainTask::EntertainTask()
{
    setLuaClass("EntertainTask");
}

void EntertainTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "EntertainTask", "WorkTask", &WorkTask::registerClass, nullptr);
}

Target EntertainTask::getWorkTarget() const
{
    const auto* table = dynamic_cast<const Table*>(getWorkObject());
    return table ? Target::point(table->entertainPosition) : Target();
}

// ---- ExitTask -------------------------------------------------------------------------------------

ExitTask::ExitTask()
{
    setLuaClass("ExitTask");
}

void ExitTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "ExitTask", "WorkTask", &WorkTask::registerClass, nullptr);
}

void ExitTask::setup(const LuaVar& description)
{
    WorkTask::setup(description);
    if (!description.isTable())
        return;
    const LuaVar point = description["exit"].toLuaVar();
    if (point.isTable()) {
        // An explicit exit point wins, and exitIdx is then not read.
        exit = luabind::point(point);
        return;
    }
    description["exitIdx"].toLuaVar().readAsInt("exitIdx", exitIdx);
}

bool ExitTask::taskStart()
{
    WorkTask::taskStart();
    if (auto* object = dynamic_cast<Object*>(getActor()))
        object->setObsolete(true);
    return false;
}

Target ExitTask::getWorkTarget() const
{
    // Either coordinate being set counts as a given point.
    if (exit.x != UNSET || exit.y != UNSET)
        return Target::point(exit);
    const Level* level = Level::getLevelPtr();
    const Area* area = level && !level->getAreas().empty() ? level->getAreas()[0].get() : nullptr;
    // Walking toward the unset point would aim far off the walk grid.
    if (!area || area->getExits().empty())
        return Target();
    const auto& exits = area->getExits();
    const auto count = static_cast<int32_t>(exits.size());
    if (exitIdx < 0 || exitIdx >= count)
        exitIdx = getOrMakeRandom()->nextInt(0, 10000 * count) / 10000;
    return Target::point(exits[exitIdx]);
}

// ---- ExitAllCharactersTask -----------------------------------------------------------------------

ExitAllCharactersTask::ExitAllCharactersTask()
{
    setLuaClass("ExitAllCharactersTask");
}

void ExitAllCharactersTask::registerClass(LuaState* state)
{
    registerLuaClass(state, "ExitAllCharactersTask", "Task", &Task::registerClass, nullptr);
}

bool ExitAllCharactersTask::taskStart()
{
    requestExitOfAllCharacters();
    return false;
}

bool ExitAllCharactersTask::skip()
{
    requestExitOfAllCharacters();
    return true;
}
