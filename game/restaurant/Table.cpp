#include "game/restaurant/Table.h"

#include "engine/script/LuaBinding.h"
#include "game/restaurant/CustomerGroup.h"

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

void Table::exportToLua(LuaVar&) {}

CustomerGroup* Table::getGroup() const
{
    return m_group.peek();
}

void Table::setGroup(CustomerGroup* group)
{
    m_group.reset(group);
}
