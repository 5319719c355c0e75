#pragma once
// A party of customers that arrives, waits, eats and pays as one. So far it only holds its members:
// the first is its main customer, whom the level lists the group by.

#include "engine/app/NXVector.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"

class Customer;

class CustomerGroup : public NX2::GameNode {
public:
    using CustomerGroupFactory = NX2::NodeFactoryOf<CustomerGroup>;

    CustomerGroup();
    ~CustomerGroup() override;

    // Declares "GameNode" first when missing, then "CustomerGroup" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Appends the customer and points it at this group; nothing for a null or listed customer.
    void addCustomer(Customer* customer);
    // The first member while it lives; null otherwise.
    Customer* getMain() const;
    const NX2::NXVector<NX2::WeakRef<Customer>>& getCustomers() const { return m_customers; }

private:
    NX2::NXVector<NX2::WeakRef<Customer>> m_customers;
};
