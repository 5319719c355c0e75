#include "game/restaurant/Customer.h"

#include "engine/script/LuaBinding.h"
#include "game/restaurant/CustomerGroup.h"

using namespace NX2;

Customer::Customer()
{
    setLuaClass("Customer");
}

Customer::~Customer() = default;

void Customer::registerClass(LuaState* state)
{
    registerLuaClass(state, "Customer", "CorCharacter", &CorCharacter::registerClass, &Customer::exportToLua);
}

void Customer::exportToLua(LuaVar&) {}

CustomerGroup* Customer::getGroup() const
{
    return m_group.peek();
}

void Customer::setGroup(CustomerGroup* group)
{
    m_group.reset(group);
}
