#include "game/level/Level.h"

#include "game/level/Layer.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Counter.h"
#include "game/restaurant/Customer.h"
#include "game/restaurant/Station.h"
#include "game/restaurant/Table.h"

using namespace NX2;

Station* Level::findStation(const utf8string& name) const
{
    return findInGameLayer<Station>(name);
}

Desk* Level::findDesk(const utf8string& name) const
{
    return findInGameLayer<Desk>(name);
}

Character* Level::findCharacter(const utf8string& name) const
{
    return findInGameLayer<Character>(name);
}

int32_t Level::collectCharacters(GameNode* node, NXVector<Character*>& list)
{
    return collectBelow(node, list, [](const Character&) { return true; });
}

int32_t Level::collectCustomers(GameNode* node, NXVector<Customer*>& list)
{
    return collectBelow(node, list, [](const Customer&) { return true; });
}

int32_t Level::collectTables(GameNode* node, NXVector<Table*>& list)
{
    return collectBelow(node, list, [](const Table&) { return true; });
}

int32_t Level::collectCounters(GameNode* node, NXVector<Counter*>& list)
{
    return collectBelow(node, list, [](const Counter&) { return true; });
}

int32_t Level::collectDesks(GameNode* node, NXVector<Desk*>& list)
{
    return collectBelow(node, list, [](const Desk&) { return true; });
}

int32_t Level::collectGameLayerCharacters(NXVector<Character*>& list) const
{
    list.clear();
    return collectCharacters(gameLayerNode(), list);
}

Desk* Level::findDeskQueuing(const QueuePosition* position) const
{
    // A position lies only in the lines of the queue that made it, and a queue belongs to the one
    // desk that made it: that desk is the answer when it stands directly in the game layer and
    // still holds the queue. Characters ask this for their values every frame, so the layer's
    // children are not walked.
    const GameNode* layer = gameLayerNode();
    const std::shared_ptr<Queue> queue = position && layer ? position->getQueue() : nullptr;
    auto* desk = queue ? dynamic_cast<Desk*>(queue->getOwner()) : nullptr;
    if (!desk || desk->getParent() != layer || desk->getQueue() != queue.get() || !queue->contains(position))
        return nullptr;
    return desk;
}
