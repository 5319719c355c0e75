#include "game/restaurant/Table.h"

#include "engine/script/LuaBinding.h"
#include "game/level/Level.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/CustomerGroup.h"

#include <algorithm>
#include <string>

using namespace NX2;

Table::Table()
{
    setLuaClass("Table");
}

Table::~Table() = default;

void Table::registerClass(LuaState* state)
{
    registerLuaClass(state, "Table", "Object", &Object::registerClass, &Table::exportToLua);
}

void Table::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("cpp_onLevelInitialized", [](Table* t) { t->onLevelInitialized(); });
    binder.method("standUpCustomers", [](Table* t) { t->standUpCustomers(); });
    binder.propertyGetter("group", [](Table* t) { return t->getGroup(); });
    binder.propertyGetter("place", [](Table* t) { return t->place; });
    binder.propertySetter("place", [](Table* t, utf8string place) { t->place = place; });
    binder.guard({"group"});
}

void Table::onLevelInitialized()
{
    if (isObsolete())
        return;
    // Linked afresh each time: scripts may call this again.
    for (const SmartPtr<Chair>& chair : m_chairs)
        chair->setTable(nullptr);
    m_chairs.clear();
    const Level* level = Level::getLevelPtr();
    for (int k = 1; level; ++k) {
        auto* chair = dynamic_cast<Chair*>(level->findStation(getName() + "_chair" + std::to_string(k).c_str()));
        if (!chair)
            break;
        m_chairs.push_back(SmartPtr<Chair>(chair));
        chair->setTable(this);
    }
    std::stable_sort(m_chairs.begin(), m_chairs.end(), [](const SmartPtr<Chair>& a, const SmartPtr<Chair>& b) {
        const float floorA = a->getWorldFloor();
        const float floorB = b->getWorldFloor();
        if (floorA != floorB)
            return floorA < floorB;
        return a->getName().str() < b->getName().str();
    });
    m_numChairs = m_chairs.size();
}

void Table::attachTopParts()
{
    for (const SmartPtr<Chair>& chair : m_chairs) {
        for (int32_t i = 0; i < chair->numOccupants(); ++i) {
            const auto* sitter = dynamic_cast<const CorCharacter*>(chair->getOccupant(i));
            if (CorCharacter* top = sitter ? sitter->getTopPart() : nullptr)
                addChild(top);
        }
    }
}

CustomerGroup* Table::getGroup() const
{
    return m_group.peek();
}

void Table::setGroup(CustomerGroup* group)
{
    m_group.reset(group);
}

void Table::standUpCustomers()
{
    const SmartPtr<Table> self(this);
    // A copy: standing up changes the chairs' occupants, and hooks may change the table.
    const NXVector<SmartPtr<Chair>> chairs = m_chairs;
    for (const SmartPtr<Chair>& chair : chairs)
        chair->standUp();
}
