#pragma once
// The shift's time line: named triggers, each due some milliseconds of level time after the one
// before it, handed to the level script ("fireTrigger") once the level's clock reaches them. The
// list is sorted by due time and never shrinks; firing only moves the index of the next trigger.
// The level makes the system from its description, sets itself as the owner and puts it under the
// system layer, whose tick fires the triggers after the objects have moved.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/SpriteExt.h"

#include <cstdint>
#include <memory>

class Level;

// One scheduled trigger: its name, when it is due, and the whole entry the script gets back.
class Trigger : public NX2::BaseObject {
public:
    Trigger(const NX2::utf8string& name, int32_t dueTime, const NX2::LuaVar& value)
        : name(name), dueTime(dueTime), value(value)
    {
    }

    NX2::utf8string name;
    int32_t dueTime;
    NX2::LuaVar value;
};

class TriggerSystem : public SpriteExt {
public:
    using TriggerSystemFactory = NX2::NodeFactoryOf<TriggerSystem>;

    TriggerSystem();
    ~TriggerSystem() override;

    // Declares "SpriteExt" first when missing, then "TriggerSystem" on it.
    static void registerClass(NX2::LuaState* state);

    // Without an owner the system schedules and fires nothing: the level answers every question
    // scheduling and firing ask (vetoes, tuning values, the clock, the script that fires).
    void setOwner(Level* owner);
    Level* getOwner() const;

    // Schedules the "triggers" list of the system's own table, each entry counting from the latest
    // due time scheduled so far.
    void addTriggers();
    // One entry due baseTime plus its delay, after every trigger of the same or an earlier due time
    // and never before the next trigger to fire (one that is already late fires on the next tick).
    void scheduleTrigger(const NX2::LuaVar& entry, int32_t baseTime);
    // The due time of the last trigger, -1 without any.
    int32_t getLastDueTime() const;

    const NX2::NXVector<std::shared_ptr<Trigger>>& getTriggers() const { return m_triggers; }
    int32_t getNext() const { return m_next; }

    void tick(int ms) override;

private:
    NX2::WeakRef<Level> m_owner;
    NX2::NXVector<std::shared_ptr<Trigger>> m_triggers;
    int32_t m_next = 0;
};
