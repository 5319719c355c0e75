#include "game/restaurant/CustomerGroup.h"

#include "engine/script/LuaBinding.h"
#include "game/restaurant/Customer.h"

using namespace NX2;

CustomerGroup::CustomerGroup()
{
    setLuaClass("CustomerGroup");
}

CustomerGroup::~CustomerGroup() = default;

void CustomerGroup::registerClass(LuaState* state)
{
    registerLuaClass(state, "CustomerGroup", "GameNode", &GameNode::registerClass, &CustomerGroup::exportToLua);
}

void CustomerGroup::exportToLua(LuaVar&) {}

void CustomerGroup::addCustomer(Customer* customer)
{
    if (!customer)
        return;
    for (const WeakRef<Customer>& member : m_customers) {
        if (member.getUnsafe() == customer)
            return;
    }
    m_customers.push_back(WeakRef<Customer>(customer));
    customer->setGroup(this);
}

Customer* CustomerGroup::getMain() const
{
    return m_customers.empty() ? nullptr : m_customers[0].peek();
}
