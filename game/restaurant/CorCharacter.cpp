#include "game/restaurant/CorCharacter.h"

#include "engine/script/LuaBinding.h"
#include "game/objects/Queue.h"
#include "game/tasks/QueueTask.h"

using namespace NX2;

CorCharacter::CorCharacter()
{
    setLuaClass("CorCharacter");
}

void CorCharacter::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorCharacter", "Character", &Character::registerClass, &CorCharacter::exportToLua);
}

void CorCharacter::exportToLua(LuaVar& classTable)
{
    using C = CorCharacter;
    LuaBinder binder(classTable);
    binder.method("enterQueue", [](C* c, Queue* queue) { return c->enterQueue(queue); });
    binder.method("setQueueSpot", [](C* c, QueuePosition* position) { c->setQueueSpot(position); });
}

bool CorCharacter::releasesQueueSpotOnWalk()
{
    return getState() == STATE_LEAVING;
}

bool CorCharacter::enterQueue(Queue* queue)
{
    const std::shared_ptr<QueuePosition> position = queue ? queue->findBestPosition() : nullptr;
    if (!position)
        return false;
    takeQueueSpot(position);
    addTask(std::make_shared<QueueTask>());
    return true;
}

void CorCharacter::setQueueSpot(QueuePosition* position)
{
    // Only a position its queue owns can be held.
    if (const std::shared_ptr<QueuePosition> held = position ? position->sharedFromThis<QueuePosition>() : nullptr)
        takeQueueSpot(held);
}
