// The character's side of waiting queues: taking a spot, and the first arrival at it.
#include "game/objects/Character.h"

#include "game/objects/Queue.h"

void Character::takeQueueSpot(const std::shared_ptr<QueuePosition>& position)
{
    if (!position)
        return;
    m_arrivedAtQueueSpot = false;
    auto spot = std::make_shared<QueueSpot>(position, this);
    // The position names the new spot before the old one goes: the old one's queue closes up as it
    // ends and could otherwise move another waiting character onto this place as well.
    position->setSpot(spot);
    m_queueSpot = std::move(spot);
    resetTimeCounter();
    onQueueWaitStart();
}

void Character::onArrived()
{
    if (m_arrivedAtQueueSpot)
        return;
    m_arrivedAtQueueSpot = true;
    const std::shared_ptr<QueuePosition> position = m_queueSpot ? m_queueSpot->getPosition() : nullptr;
    if (const std::shared_ptr<Queue> queue = position ? position->getQueue() : nullptr)
        queue->updateSpots();
}
