#pragma once
// A guest of the restaurant. So far it knows the group it belongs to.

#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/restaurant/CorCharacter.h"

class CustomerGroup;

class Customer : public CorCharacter {
public:
    using CustomerFactory = NX2::NodeFactoryOf<Customer>;

    Customer();
    ~Customer() override;

    // Declares "CorCharacter" first when missing, then "Customer" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The group while it lives; null otherwise.
    CustomerGroup* getGroup() const;
    void setGroup(CustomerGroup* group);

private:
    NX2::WeakRef<CustomerGroup> m_group;
};
