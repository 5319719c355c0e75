/*
 * Implements helpers who return to a wait position. tick drives the idle timer, taskAdded thins
 * out walk orders, and the destructor unpublishes the helper's script global. resetStationaryTimer
 * starts the timer. Every tick restarts it while a work task runs, and backToWaitPosition stops it
 * and leaves the walk to the script. tick applies these rules only in a CorLevel whose shift runs,
 * with no story running and stationaryActive on.
 */
#include "game/restaurant/StationaryCharacter.h"

#include "engine/script/LuaVar.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WalkToTask.h"

#include <cmath>

using namespace NX2;

namespace {

// The worth the "helper" appearance is worn with.
constexpr uint32_t HELPER_WORTH = 8;

// Null when there is no level or when the level is of another kind. tick then skips its rules.
CorLevel* corLevel()
{
    return dynamic_cast<CorLevel*>(Level::getLevelPtr());
}

bool storyRuns()
{
    const Level* level = Level::getLevelPtr();
    return level && level->getStoryCount() > 0;
}

} // namespace

StationaryCharacter::StationaryCharacter()
{
    setLuaClass("StationaryCharacter");
}

// stationaryActive and helperType are not copied, so they take their defaults.
StationaryCharacter::StationaryCharacter(const StationaryCharacter& other)
    : CorCharacter(other), waitPosition(other.waitPosition), stationaryTimer(other.stationaryTimer)
{
    setLuaClass("StationaryCharacter");
}

StationaryCharacter::~StationaryCharacter()
{
    // Only these two helper types have a global. Any other type leaves the globals alone.
    const char* global = helperType == "entertainer" ? "entertainer" : helperType == "cleaner" ? "cleaner" : nullptr;
    LuaState* state = LuaState::getMain();
    // The script state or its table may already be gone when the helper is destroyed.
    if (!global || !state || !state->getLuaState() || !luaTable.isTable())
        return;
    // A level loaded meanwhile has published its own helper under that name.
    LuaVar globals = state->getGlobals();
    if (globals[global].toLuaVar() == luaTable)
        globals[global].setNil();
}

void StationaryCharacter::registerClass(LuaState* state)
{
    registerLuaClass(state, "StationaryCharacter", "CorCharacter", &CorCharacter::registerClass,
                     &StationaryCharacter::exportToLua);
}

void StationaryCharacter::exportToLua(LuaVar& classTable)
{
    using S = StationaryCharacter;
    LuaBinder binder(classTable);
    // Builds a fresh table on each read, so changing the returned table does not move the spot.
    binder.propertyGetter("waitPosition", [](S* s) {
        LuaVar point = s->getLuaTable().newTable();
        point["x"] = s->waitPosition.x;
        point["y"] = s->waitPosition.y;
        return point;
    });
    binder.propertyGetter("stationaryActive", [](S* s) { return s->stationaryActive; });
    binder.propertyGetter("helperType", [](S* s) { return s->helperType; });
    // A value that is no table is ignored, and the old position stays.
    binder.propertySetter("waitPosition", [](S* s, LuaVar point) {
        if (point.isTable())
            s->waitPosition = luabind::point(point);
    });
    binder.propertySetter("stationaryActive", [](S* s, bool on) { s->stationaryActive = on; });
    // The setter goes through setHelperType, so the appearance follows the type.
    binder.propertySetter("helperType", [](S* s, utf8string type) { s->setHelperType(type); });
    binder.method("resetStationaryTimer", [](S* s) { s->resetStationaryTimer(); });
}

void StationaryCharacter::setup(const LuaVar& description)
{
    CorCharacter::setup(description);
    const LuaVar position = description.isTable() ? description["waitPosition"].toLuaVar() : LuaVar();
    if (position.isTable())
        waitPosition = luabind::point(position);
    else
        waitPosition = {getX(), getY()};
    // A description that is no table reads as nil, so the timer keeps its length.
    const LuaVar duration = description.isTable() ? description["backToSpotDuration"].toLuaVar() : LuaVar();
    if (duration.isNumber()) {
        stationaryTimer.setDuration(numberToInt(duration.toNumber()));
        // The reset after setDuration makes the new length count from now.
        stationaryTimer.reset();
    }
}

SmartPtr<CorCharacter> StationaryCharacter::clone() const
{
    return SmartPtr<CorCharacter>(new StationaryCharacter(*this));
}

void StationaryCharacter::setHelperType(const utf8string& type)
{
    setAppearance("helper", type, &HELPER_WORTH);
    helperType = type;
}

void StationaryCharacter::resetStationaryTimer()
{
    stationaryTimer.reset();
    // Reset alone does not restart a timer that backToWaitPosition has stopped.
    stationaryTimer.setActive(true);
}

void StationaryCharacter::backToWaitPosition()
{
    // The timer stops before the script is called, so it cannot fire again on every tick while the
    // walk runs.
    stationaryTimer.setActive(false);
    const LuaVar table = luaTable;
    table["backToWaitPosition"].call(table);
}

void StationaryCharacter::tick(int ms)
{
    // The base tick or a script may release the helper, so a reference is held for the whole tick.
    const SmartPtr<StationaryCharacter> self(this);
    CorCharacter::tick(ms);
    const CorLevel* level = corLevel();
    if (!level || storyRuns() || !stationaryActive || !level->isShiftRunning())
        return;
    // A running work task keeps restarting the timer. With a length of 4000, the helper turns back
    // only after 4000 ms without work.
    if (hasWorkTask()) {
        resetStationaryTimer();
        return;
    }
    if (stationaryTimer.isActive()) {
        stationaryTimer.update(ms);
        if (stationaryTimer.isExpired())
            backToWaitPosition();
    }
}

bool StationaryCharacter::taskAdded(Task* task)
{
    // Only walk orders count. The helper's tasks are cancelled before the base takes the new walk.
    if (dynamic_cast<WalkToTask*>(task) && stationaryActive && !storyRuns()) {
        if (TaskSystem* tasks = getTaskSystem())
            tasks->cancelAllTasksFor(this, true);
    }
    return CorCharacter::taskAdded(task);
}

void StationaryCharacter::setSelected(bool selected)
{
    // Returns when the state does not change, so the tables are not toggled again.
    if (selected == isSelected())
        return;
    CorCharacter::setSelected(selected);
    CorLevel* level = corLevel();
    if (!level || level->getEntertainer() != this)
        return;
    NXVector<Table*> tables;
    level->collectTables(tables);
    for (Table* table : tables) {
        // A table with no group, or with an obsolete one, is deselected, and every table is
        // deselected when the entertainer is.
        const bool withGuests = selected && table->getGroup() && !table->getGroup()->isObsolete();
        if (const std::shared_ptr<ObjectController>& controller = table->getObjectController())
            controller->setSelected(withGuests);
    }
}
