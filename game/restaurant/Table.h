#pragma once
// A restaurant table where one customer group sits. So far it knows its chairs, whether play uses
// it, the group seated there and the place it belongs to, and draws the top parts of its seated
// customers over itself.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

class Chair;
class CustomerGroup;

class Table : public Object {
public:
    using TableFactory = NX2::NodeFactoryOf<Table>;

    static constexpr int32_t PLATES_EMPTY = 0;
    static constexpr int32_t PLATES_OCCUPIED = 1;
    static constexpr int32_t PLATES_BUSY = 2;
    static constexpr int32_t PLATES_DIRTY = 3;

    Table();
    ~Table() override;

    // Declares "Object" first when missing, then "Table" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The group while it lives; null for a free table.
    CustomerGroup* getGroup() const;
    void setGroup(CustomerGroup* group);
    // Until the table finds its chairs there are none.
    int32_t getNumChairs() const { return m_numChairs; }
    void setNumChairs(int32_t count) { m_numChairs = count; }

    // Finds the chairs named after the table (name + "_chair1", "_chair2", ... up to the first
    // missing one), links them to it and orders them by world floor, then by name. An obsolete
    // table does nothing.
    virtual void onLevelInitialized();
    // The seated customers' top parts become the table's last children again, in chair order, so
    // they are drawn over the table and its plates.
    void attachTopParts();
    const NX2::NXVector<NX2::SmartPtr<Chair>>& getChairs() const { return m_chairs; }
    // So far only the state changes: plates and the dirty look come with the work at tables.
    virtual void setPlateState(int32_t state) { plateState = state; }
    // The first occupant of every occupied chair stands up at the chair's work position.
    void standUpCustomers();

    // False makes the table scenery: no group sits there.
    bool usedInGameplay = true;
    NX2::utf8string place = "table";
    // 3 while dirty plates stand on it.
    int32_t plateState = 0;

private:
    NX2::NXVector<NX2::SmartPtr<Chair>> m_chairs;
    NX2::WeakRef<CustomerGroup> m_group;
    int32_t m_numChairs = 0;
};
