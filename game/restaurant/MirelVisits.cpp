// The child's table visits: which table she crawls to, what she does at its child position, and
// what the visit does to the group seated there and to her own mood.
#include "game/restaurant/Mirel.h"

#include "engine/app/Random.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/ScriptValues.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/CallTask.h"
#include "game/tasks/Target.h"
#include "game/tasks/WalkToTask.h"

#include <utility>

using namespace NX2;

namespace {

// Hands the chosen table's child position to the walk.
const char* const SCRATCH = "tempVartempVartempVartempVartempVartempVar";
// Lua key holding the result picked on arrival at a table, read back by visitResult.
const char* const SELECTED_RESULT = "addOnLeaveCustomerMoodAtTable_selected";

bool isZero(const Point_t<float>& point)
{
    // A table whose child position is (0, 0) counts as having none.
    return point.x == 0.0f && point.y == 0.0f;
}

} // namespace

std::shared_ptr<CallTask> Mirel::makeCallTask(std::function<void(Mirel&)> step)
{
    auto task = std::make_shared<CallTask>();
    LuaState* lua = luaTable.getState();
    // Without a Lua state the task comes back with no function in it; otherwise the same function
    // is stored under both "start" and "func".
    if (!lua)
        return task;
    // The task may outlive her: it holds her weakly.
    const WeakRef<Mirel> link(this);
    const LuaVar function = makeLuaFunction(lua, [link, step = std::move(step)]() {
        if (const SmartPtr<Mirel> child = link.lock())
            step(*child);
    });
    LuaVar table = task->getLuaTable();
    table["start"] = function;
    table["func"] = function;
    return task;
}

std::shared_ptr<WalkToTask> Mirel::makeWalkHome(const Point_t<float>& point)
{
    auto walk = std::make_shared<WalkToTask>(Target::point(point));
    // Used for both the walk home and the walk to a table: on arrival she plays her default
    // animation and takes direction 1.
    walk->setPlayDefaultOnFinish(true);
    walk->setDirectionOnFinish(1);
    return walk;
}

bool Mirel::chooseVisitTable(bool occupiedOnly)
{
    NXVector<Table*> tables;
    if (Level* level = Level::getLevelPtr())
        Level::collectTables(level->getGameLayer(), tables);
    const std::shared_ptr<Random> random = getOrMakeRandom();
    // Shuffles the tables in place from the back, so the first match in each pass below depends on
    // the draw.
    for (int32_t i = static_cast<int32_t>(tables.size()) - 1; i > 0; --i)
        std::swap(tables[i], tables[random->nextInt(0, i + 1)]);

    const Table* current = m_targetTable.peek();
    const bool allowMultiple = luaTable["allowMultipleVisitsFromMirel"].isTrue();
    // Occupied tables are tried first unless the field compares equal to false.
    const bool checkOccupied = fieldNotEquals(luaTable["firstCheckOccupiedTables"], false);
    const Object* place = getMirelPlace();
    Point_t<float> position;
    bool chosen = false;
    if (checkOccupied) {
        for (Table* table : tables) {
            // Her own place, the table she is already headed for, and tables not used in gameplay
            // are never picked.
            if (table == place || table == current || !table->usedInGameplay)
                continue;
            const CustomerGroup* group = table->getGroup();
            // A table qualifies only with someone seated, and a group she has already visited only
            // when multiple visits are allowed.
            if (!group || !group->isAnyCustomerSeated() || (group->mirelVisited && !allowMultiple))
                continue;
            // The first qualifying table becomes the target even when it has no child position;
            // then chosen stays false and the search falls through to free tables.
            m_targetTable.reset(table);
            position = table->mirelPos;
            chosen = !isZero(position);
            break;
        }
    }
    if (!chosen) {
        // With occupiedOnly there is no fallback to free tables: the result is true and the
        // scratch position is left as it was.
        if (occupiedOnly)
            return true;
        for (Table* table : tables) {
            // Free tables are those with no group at all.
            if (table == place || table == current || table->getGroup() || !table->usedInGameplay)
                continue;
            m_targetTable.reset(table);
            position = table->mirelPos;
            break;
        }
        // False when no free table was found or the one found has no child position; in the latter
        // case the target has already moved to it.
        if (isZero(position))
            return false;
    }
    // The stored value is read, given the position's x and y, and written back, for
    // walkToCustomerSpot to read.
    LuaVar spot = luaTable[SCRATCH].toLuaVar();
    setVector2Fields(position, spot);
    luaTable[SCRATCH] = spot;
    return true;
}

void Mirel::walkToCustomerSpot()
{
    cancelOwnTasks();
    Point_t<float> spot;
    fieldToVector2(luaTable[SCRATCH], spot);
    addTask(makeWalkHome(spot));
    addTask(makeCallTask([](Mirel& child) { child.setMirelState(STATE_AT_SPOT); }));
}

CustomerGroup* Mirel::getVisitedGroup() const
{
    const Table* table = m_targetTable.peek();
    CustomerGroup* group = table ? table->getGroup() : nullptr;
    // A table whose group has no one seated gives no group.
    return group && group->isAnyCustomerSeated() ? group : nullptr;
}

bool Mirel::retestTarget()
{
    const Table* target = m_targetTable.peek();
    if (!target)
        return false;
    const CustomerGroup* group = target->getGroup();
    if (group && group->isAnyCustomerSeated())
        return false;
    // Otherwise only occupied tables are searched again; since that search skips the current
    // target, any match replaces it and the result is true.
    chooseVisitTable(true);
    return m_targetTable.peek() != target;
}

void Mirel::enterCustomerSpot()
{
    setMood(tablePose(m_walkMood));
    playDefaultAnimation();
    // The last visit's group and faced flag are cleared first, so a visit without a busy group
    // carries no result.
    m_visitGroup = WeakRef<CustomerGroup>();
    m_visitFaced = false;
    CustomerGroup* group = getVisitedGroup();
    if (group && group->isBusyAtTable()) {
        playAnimation("face-customers", -1, Animation::SPRITE_FRAME_TIME, Animation::STAY, false);
        m_stateTimer.setDuration(intSetting("faceCustomersDuration"));
        m_stateTimer.reset();
        const Customer* main = group->getMain();
        const LuaVar row = luaTable["addOnLeaveCustomerMoodAtTable"].toLuaVar();
        // Rows are indexed by mood + 1 for Lua's 1-based tables, columns by the main customer's
        // lovesMirelFactor: at mood 2 and factor 3 the result is
        // addOnLeaveCustomerMoodAtTable[3][3]; a missing row, column or main customer gives 0.
        const LuaVar results = row.isTable() ? row[m_walkMood + 1].toLuaVar() : LuaVar();
        const int32_t result = results.isTable() && main ? results[main->lovesMirelFactor].toInt() : 0;
        luaTable[SELECTED_RESULT] = result;
        m_visitGroup.reset(group);
        m_visitFaced = true;
        group->lookAtMirel(luaTable, result);
    } else if (m_walkMood >= 2) {
        playAnimation("atpenn1_idle1", -1, 160, Animation::STAY, false);
        playSample("mirel_entertain_wiggles:sound", 1.0f, 0.0f, 1.0f);
    }
}

int32_t Mirel::visitResult() const
{
    // Zero whenever the group did not face her on this visit.
    return m_visitFaced ? luaTable[SELECTED_RESULT].toInt() : 0;
}

void Mirel::addHeart()
{
    applyVisitMood();
}

void Mirel::applyVisitMood()
{
    // Goes by the table's group now, which may differ from the one that faced her on arrival.
    const SmartPtr<CustomerGroup> group(getVisitedGroup());
    if (!group)
        return;
    // A group that did not face her on this visit takes no result: the stored one belongs to
    // another group.
    if (m_visitGroup.peek() != group.get())
        m_visitFaced = false;
    m_visitGroup = WeakRef<CustomerGroup>();
    const int32_t result = visitResult();
    // A zero result changes nothing and is not counted.
    if (result == 0)
        return;
    if (auto* level = dynamic_cast<CorLevel*>(Level::getLevelPtr()))
        ++(result > 0 ? level->mirelMoodUpCount : level->mirelMoodDownCount);
    group->updateMood(result);
}

void Mirel::moveOnFromGroup(const SmartPtr<CustomerGroup>& group)
{
    // The group stops waiting for her before she starts walking about.
    if (group)
        group->mirelVisiting = false;
    setMirelState(STATE_WALKING_AROUND);
}

// ---- the visit's steps -------------------------------------------------------------------------------

void Mirel::stepAtSpot(int ms)
{
    // The timer was set by enterCustomerSpot when a group faced her; once it runs out the result
    // is applied and the heart step waits 1000 ms.
    m_stateTimer.update(ms);
    if (!m_stateTimer.isExpired())
        return;
    setMirelState(STATE_AT_SPOT_ADD_HEART);
    addHeart();
    m_stateTimer.reset();
    m_stateTimer.setDuration(1000);
}

void Mirel::stepAddHeart(int ms)
{
    m_stateTimer.update(ms);
    if (!m_stateTimer.isExpired())
        return;
    // The mood step waits 2000 ms by default and 1000 ms when there is no group or the result is
    // positive; a negative result keeps 2000 while she loses mood.
    m_stateTimer.setDuration(2000);
    m_stateTimer.reset();
    setMirelState(STATE_AT_SPOT_ADD_MOOD);
    if (!getVisitedGroup()) {
        m_stateTimer.setDuration(1000);
        m_stateTimer.reset();
        return;
    }
    // Read after addHeart, which clears the faced flag when the group has changed, so a new group
    // at the table yields 0 here.
    const int32_t result = visitResult();
    if (result < 0) {
        loseMoodAtTable();
    } else if (result > 0) {
        m_stateTimer.setDuration(1000);
        m_stateTimer.reset();
        setMood("attable5");
        playDefaultAnimation();
    } else {
        setMood("attable3");
        playDefaultAnimation();
    }
}

void Mirel::loseMoodAtTable()
{
    // At mood 0 she cannot drop further: her tasks are dropped, she becomes upset and cries.
    if (m_walkMood < 1) {
        cancelOwnTasks();
        setMirelState(STATE_UPSET);
        cry(true);
        return;
    }
    setMood("attable1");
    // One mood step is lost: the cloud shows the old mood blinking over the new one, and the mood
    // timer starts again.
    const int32_t oldMood = m_walkMood;
    --m_walkMood;
    updateWalkingMood();
    showMoodCloud(oldMood, 0);
    setWalkingMoodTimer();
    m_moodTimer.reset();
    playDefaultAnimation();
    playSoundAtSprite(this, "mirel_mooddrop:sound", 1.0f, 1.0f);
}

void Mirel::stepAddMood(int ms)
{
    const SmartPtr<CustomerGroup> group(getVisitedGroup());
    m_stateTimer.update(ms);
    // When the wait runs out she looks for any table; finding one lets her move on from the group.
    if (m_stateTimer.isExpired()) {
        if (chooseVisitTable(false))
            moveOnFromGroup(group);
        else if (group)
            // She keeps looking for a table, but the group she visited need not wait for her.
            group->mirelVisiting = false;
    }
    // Her walking mood keeps running down on every step, whatever the state timer does.
    m_moodTimer.update(ms);
    updateWalkingMood();
}
