#pragma once
// A restaurant level for the customer-group benchmarks: the bench level with the restaurant's
// object classes registered, a `CorLevel` with its top layer, the script global `level`, and the
// groups the level holds.

#include "BenchLevel.h"

#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/restaurant/Table.h"
#include "game/shift/CorLevel.h"

#include <memory>
#include <vector>

namespace NX2Bench {

class GroupLevel : public BenchLevel {
public:
    // drawnBy: as for the bench level, a started program that draws the level.
    explicit GroupLevel(NX2::Application* drawnBy = nullptr)
        : BenchLevel(drawnBy, [] {
            NX2::ObjectFactory* factory = NX2::Application::getInstance()->getObjectFactory();
            factory->registerFactory("CorLevel", std::make_shared<CorLevel::CorLevelFactory>());
            factory->registerFactory("Customer", std::make_shared<Customer::CustomerFactory>());
            factory->registerFactory("Character", std::make_shared<CorCharacter::CorCharacterFactory>());
            factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::CustomerGroupFactory>());
            factory->registerFactory("Table", std::make_shared<Table::TableFactory>());
            factory->registerFactory("Chair", std::make_shared<Chair::ChairFactory>());
            factory->registerFactory("Desk", std::make_shared<Desk::DeskFactory>());
            factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
            return new CorLevel();
        })
    {
        m_level->setTopLayer(m_level->getLayers()[Layer::TOP]);
        state()->getGlobals()["level"] = m_level->getLuaTable();
    }

    CorLevel& level() { return *dynamic_cast<CorLevel*>(m_level.get()); }

    std::vector<CustomerGroup*> groups()
    {
        std::vector<CustomerGroup*> list;
        for (NX2::GameNode* node = m_level->getFirstChild(); node; node = node->getSibling()) {
            if (auto* group = dynamic_cast<CustomerGroup*>(node))
                list.push_back(group);
        }
        return list;
    }
};

} // namespace NX2Bench
