#pragma once
// A restaurant table where one customer group sits. It links its chairs (and the level's decoration
// sprites named in its table) once the level's objects exist, shows a plate at each occupied chair
// while the group eats and dirty plates with an exclamation after the meal, and counts a click on a
// guest seated alone as a click on itself. The seated customers' top parts are drawn over it.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>

namespace NX2 {
class Sprite;
}

class Chair;
class Character;
class Customer;
class CustomerGroup;
class WorkTask;

class Table : public Object {
public:
    using TableFactory = NX2::NodeFactoryOf<Table>;

    // Plate states, by their script names "empty", "occupied", "busy" and "dirty".
    enum PlateState : int32_t { EMPTY = 0, OCCUPIED = 1, BUSY = 2, DIRTY = 3 };
    static const char* const PLATE_STATE_NAMES[4];
    static constexpr int32_t PLATES_EMPTY = EMPTY;
    static constexpr int32_t PLATES_OCCUPIED = OCCUPIED;
    static constexpr int32_t PLATES_BUSY = BUSY;
    static constexpr int32_t PLATES_DIRTY = DIRTY;

    Table();
    ~Table() override;
    // Every table alive, in the order they were made, wherever they stand.
    static const NX2::NXVector<Table*>& liveTables();

    // Declares "Object" first when missing, then "Table" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // A guest seated alone on one of its chairs counts as the table; else the sprite's own test.
    bool def_isInside(float x, float y) const override;

    // ---- the table's own operations, in the order subclasses know them
    // Finds the chairs named after the table (name + "_chair1", "_chair2", ... up to the first
    // missing one), links them to it and orders them by world floor, then by name; then moves the
    // decorations its table names ("decoration1" to "decoration9") under it, keeping their place on
    // screen. An obsolete table does nothing.
    virtual void onLevelInitialized();

    // Whether the character may work here: never the entertainer at scenery, else what the script
    // class "Object" (the table class's super) answers.
    virtual bool allowWork(Character* character);
    // Entertaining, cleaning, a reservation or serving, by who works and the table's state
    // (TableWork.cpp); any other work is the object's.
    bool onWorkStart(WorkTask* task) override;
    void onWorkFinish(WorkTask* task) override;
    // Only the cleaning loop stops: the table stays dirty.
    void onWorkCancel(WorkTask* task) override;

    // The group while it lives; null for a free table.
    CustomerGroup* getGroup() const;
    void setGroup(CustomerGroup* group);
    bool isOccupied() const { return getGroup() != nullptr; }
    int32_t getNumChairs() const { return m_chairs.size(); }
    const NX2::NXVector<NX2::SmartPtr<Chair>>& getChairs() const { return m_chairs; }

    // The only way the plate state changes: plates appear at the occupied chairs for busy and dirty
    // (dirty ones show their second frame) and go for empty and occupied; dirty tells the level's
    // "fireTrigger" of "tableDirty" and shows the exclamation overhead. Writing the same state runs
    // every step again. The table's "onTableStateChanged" hears of each write.
    void setPlateState(int32_t state);
    // The chair named name + "_chair" + (index + 1); null when none was linked.
    Chair* getChairByIndex(int32_t index) const;
    // The first chair whose first occupant is the character.
    Chair* getChairOfOccupant(const NX2::GameNode* character) const;
    // Every seated first occupant stands up, hears "onLeaveStation", goes to the chair's work
    // position and leaves the chair.
    void standUpCustomers();
    // The seated customers' top parts become the table's last children again, in chair order, so
    // they are drawn over the table and its plates.
    void attachTopParts();

    const NX2::NXVector<NX2::SmartPtr<NX2::Sprite>>& getPlates() const { return m_plates; }
    const NX2::SmartPtr<NX2::GameNode>& getPlatesNode() const { return m_platesNode; }

    int32_t plateState = EMPTY;
    NX2::utf8string cleanAnimation = "clean";
    int32_t cleanDirection = 0;
    NX2::Point_t<float> entertainPosition;
    NX2::Point_t<float> sparklePosition;
    NX2::Point_t<float> mirelPos;
    // False makes the table scenery: no group sits there.
    bool usedInGameplay = true;
    NX2::utf8string place = "table";
    bool skipThink = false;
    // Dirty becomes empty: the table never waits for cleaning.
    bool autoClean = false;
    bool noPlates = false;
    int32_t minGroupSize = 1;

private:
    // Chair lookup for scripts: nothing or nil is chair 1, a number n chair n, the link of a live
    // customer its chair; anything else nil.
    Chair* getChair(const NX2::LuaVar& argument) const;
    void linkChairs();
    void linkDecorations();
    void makePlates();
    // The plate's picture name for the seated customer: "plate" unless the level's
    // getDirtyStateImage answers a text.
    NX2::utf8string plateNameFor(Customer* customer) const;

    NX2::NXVector<NX2::SmartPtr<Chair>> m_chairs;
    NX2::NXVector<NX2::SmartPtr<NX2::Sprite>> m_plates;
    NX2::WeakRef<CustomerGroup> m_group;
    NX2::SmartPtr<NX2::GameNode> m_platesNode;
};
