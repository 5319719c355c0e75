#pragma once
// A seat at a table: a station for one customer. Placing a customer makes it sit down facing the
// chair's direction with the chair's sit animation; standing up puts it back at the chair's work
// position. The table links its chairs and places each seat's plate at the chair's plate position.

#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/restaurant/Station.h"

#include <cstdint>

class Table;

class Chair : public Station {
public:
    using ChairFactory = NX2::NodeFactoryOf<Chair>;

    Chair();
    ~Chair() override;

    // Declares "Station" first when missing, then "Chair" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The station's keys, then "platePosition" when set.
    void setup(const NX2::LuaVar& description) override;

    // A restaurant character sits down, with its sound unless "playSoundOnPlace" is false.
    void onPlace(Character* character) override;
    // Where a task works at the chair: at the seated customer's work position, else the chair's.
    Target getTarget() const override;

    // Stored as given.
    virtual void setDirection(int32_t direction) { m_direction = direction; }

    // The first occupant stands up and goes to the chair's work position; no leave hook but the
    // character's own, and no level hook.
    void standUp();

    // Null without a table or once it has gone.
    Table* getTable() const;
    void setTable(Table* table);
    int32_t getDirection() const { return m_direction; }
    const NX2::utf8string& getSitAnimation() const { return m_sitAnimation; }
    void setSitAnimation(const NX2::utf8string& name) { m_sitAnimation = name; }
    const NX2::Point_t<float>& getPlatePosition() const { return m_platePosition; }

private:
    // A number (truncated) or a direction name; anything else, or a negative number, is ignored.
    void setDirectionFromScript(const NX2::LuaVar& value);

    NX2::WeakRef<Table> m_table;
    int32_t m_direction = 3;
    NX2::utf8string m_sitAnimation = "sit";
    NX2::Point_t<float> m_platePosition;
};
