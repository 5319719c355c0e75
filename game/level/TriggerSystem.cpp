/*
 * Schedules and fires the level's named triggers. addTriggers reads the "triggers" list from the
 * system's own Lua table and passes each entry to scheduleTrigger, which asks the owning level for
 * a veto and for tuned delays, then inserts the trigger in due-time order at or after m_next. tick
 * compares the level's elapsed time with the trigger at m_next and hands each due one to the level
 * script's fireTrigger. The owner is held weakly, and without it both paths do nothing.
 */
#include "game/level/TriggerSystem.h"

#include "engine/app/Numeric.h"
#include "engine/script/LuaBinding.h"
#include "game/level/Level.h"

#include <algorithm>

using namespace NX2;

TriggerSystem::TriggerSystem()
{
    setName("TRIGGERSYSTEM");
    setLuaClass("TriggerSystem");
}

TriggerSystem::~TriggerSystem() = default;

void TriggerSystem::registerClass(LuaState* state)
{
    registerLuaClass(state, "TriggerSystem", "SpriteExt", &SpriteExt::registerClass, nullptr);
}

void TriggerSystem::setOwner(Level* owner)
{
    m_owner.reset(owner);
}

Level* TriggerSystem::getOwner() const
{
    return m_owner.lock().get();
}

int32_t TriggerSystem::getLastDueTime() const
{
    return m_triggers.empty() ? -1 : m_triggers.back()->dueTime;
}

void TriggerSystem::addTriggers()
{
    if (!getOwner())
        return;
    const LuaVar list = luaTable.isTable() ? luaTable["triggers"].toLuaVar() : LuaVar();
    if (!list.isTable())
        return;
    const int32_t count = list.countEntries();
    // Grows the storage once for the whole list rather than once per push.
    if (m_triggers.size() + count > m_triggers.capacity())
        m_triggers.reserve(m_triggers.size() + count);
    for (const auto& item : list)
        scheduleTrigger(item.value, std::max(getLastDueTime(), 0));
}

void TriggerSystem::scheduleTrigger(const LuaVar& entry, int32_t baseTime)
{
    const SmartPtr<Level> owner = m_owner.lock();
    if (!owner)
        return;
    const LuaVar& ownerTable = owner->getLuaTable();
    const LuaVar triggerName = entry.isTable() ? entry["trigger"].toLuaVar() : LuaVar();

    // Asked only when the level has a script table that defines shouldCreateTrigger. Only an
    // answer equal to false drops the entry; nil or any other value keeps it.
    if (ownerTable.isTrue()) {
        const LuaVar veto = ownerTable["shouldCreateTrigger"].toLuaVar();
        if (veto.isTrue() && veto.call(ownerTable, triggerName, entry) == false)
            return;
    }

    const utf8string name = triggerName.isString() ? triggerName.toString() : utf8string();
    const LuaVar delayValue = entry.isTable() ? entry["delay"].toLuaVar() : LuaVar();
    int32_t delay = 0;
    // A table delay is resolved by the level script's getDifficultyValue, a number is taken as it
    // stands, and anything else means no delay.
    if (delayValue.isTable())
        delay = ownerTable["getDifficultyValue"].toLuaVar().call(ownerTable, delayValue).toInt();
    else if (delayValue.isNumber())
        delay = delayValue.toInt();

    // The minimum defaults to the delay capped at 1000 ms, so with neither key tuned the delay
    // stays as given. With delay 3000 and a tuned spawnDelay of 200, the result is max(200, 1000)
    // = 1000.
    const int32_t minimum = owner->getDifficultyValueInt("spawnDelayMinimum", std::min(delay, 1000), nullptr);
    const int32_t spawn = owner->getDifficultyValueInt("spawnDelay", delay, nullptr);
    delay = std::max(spawn, minimum);

    // The due time saturates rather than wrapping when base plus delay leaves the int range.
    auto trigger = std::make_shared<Trigger>(name, saturateToInt(static_cast<int64_t>(baseTime) + delay), entry);
    // Before the first later trigger, so equal due times keep their scheduling order; never before
    // next, so a late trigger neither goes unfired nor pushes a fired one back under next.
    int32_t at = m_next;
    while (at < m_triggers.size() && m_triggers[at]->dueTime <= trigger->dueTime)
        ++at;
    m_triggers.push_back(std::move(trigger));
    // Appending and then rotating the new last element into place shifts the later triggers up by
    // one. Due times 100 and 300 with a new 200 become 100, 200, 300.
    std::rotate(m_triggers.begin() + at, m_triggers.end() - 1, m_triggers.end());
}

void TriggerSystem::tick(int ms)
{
    SpriteExt::tick(ms);
    const SmartPtr<Level> owner = m_owner.lock();
    if (!owner || !owner->isPlaying())
        return;
    const float now = owner->elapsedTime;
    // Nothing fires until the level clock is positive, so a trigger due at 0 waits for the first
    // tick with time elapsed.
    if (now <= 0.0f)
        return;
    const LuaVar& ownerTable = owner->getLuaTable();
    // By index: a fired trigger may schedule more, which moves the list's contents.
    while (m_next < m_triggers.size() && static_cast<float>(m_triggers[m_next]->dueTime) <= now) {
        // A trigger that loaded the next level ends this one's turn: the rest would run on the new
        // level's globals.
        if (Level::getLevelPtr() != owner.get())
            return;
        // Held by a shared pointer so the trigger stays alive while the script may add triggers
        // during the call.
        const std::shared_ptr<Trigger> trigger = m_triggers[m_next];
        const LuaVar result = ownerTable["fireTrigger"].toLuaVar().call(ownerTable, trigger->name, trigger->value);
        ++m_next;
        // A "yield" answer leaves the remaining due triggers for a later tick.
        if (result == "yield")
            return;
    }
}
