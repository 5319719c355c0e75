#pragma once
// A restaurant floor for customer groups: the group, the child, orders and timers registered, the
// mood hearts' pictures, and helpers that make groups and tables and run frames.

#include "RestaurantFixture.h"

#include "game/orders/Order.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/Mirel.h"
#include "game/restaurant/Table.h"

#include <string>

namespace NX2::test {

class CustomerGroupTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::CustomerGroupFactory>());
        factory->registerFactory("Mirel", std::make_shared<Mirel::MirelFactory>());
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        factory->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
        folder.write("hearts.lua", R"(resourceList = {
            {class = "Image", id = "mood_heart", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mood_heart_empty", file = "gfx/icon.png", sections = "icons"},
        })");
        resources->addResourceFile("hearts.lua");
        resources->readResourceList();
    }

    // A restaurant floor whose tuning values are the plain numbers given.
    SmartPtr<CorLevel> floorWith(const std::string& values, const std::string& extra = "")
    {
        return makeFloor((", getDifficultyValue = same, values = {" + values + "}" + extra).c_str());
    }

    // A group made by the level's script as a child of the level node, held in the global "g".
    SmartPtr<CustomerGroup> group(const std::string& fields, int customers = 1)
    {
        std::string list;
        for (int i = 0; i < customers; ++i)
            list += "{class = 'Customer', name = 'c" + std::to_string(i + 1) + "'},";
        run(("g = level:newChild{class = 'CustomerGroup', customers = {" + list + "}, " + fields + "}").c_str());
        return SmartPtr<CustomerGroup>::dynamicCast(SmartPtr<GameNode>(dynamic_cast<GameNode*>(
            LuaObject::fromLink(run("return g").getRawCpp().getCppPointer()))));
    }

    SmartPtr<Table> table(const char* name, const char* where = "table")
    {
        return place<Table>(name, std::string("{class = 'Table', name = '") + name + "', place = '" + where + "'}");
    }

    void ticks(int ms, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            play(ms);
    }

    std::string text(const char* expression) { return run((std::string("return ") + expression).c_str()).toString().str(); }
};

} // namespace NX2::test
